// Writing PDB files: the measure pass and the write pass of mol_write_pdb
// over a slot holding a real entry (the 2SNI complex of the examples, 3,080
// atoms once Vok has added its hydrogens) repeated as NMR-style models; 10,
// 20 and 41 models show whether writing stays linear in the atoms.
#include "vok_file.h"
#include "vok_log.h"
#include "vok_model.h"
#include "vok_mol.h"
#include "vok_molecule.h"
#include "vok_pdb_write.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

int quiet(const char *) { return 0; }

// `copies` models of the entry's atom records in one file.
void write_copies(const std::string &path, int copies) {
  std::vector<std::string> entry;
  std::ifstream in(VOK_SOURCE_DIR "/examples/2SNI/2SNI_target.pdb");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("ATOM", 0) == 0 || line.rfind("HETATM", 0) == 0 || line.rfind("TER", 0) == 0)
      entry.push_back(line + "\n");
  file_stream *fs = vok_fopen(path.c_str(), "w");
  for (int m = 1; m <= copies; m++) {
    vok_fprintf(fs, "MODEL     %4d\n", m);
    for (const std::string &line : entry) vok_fwrite(fs, line.data(), (int)line.size());
    vok_fprintf(fs, "ENDMDL\n");
  }
  vok_fclose(fs);
}

void BM_write_pdb(benchmark::State &state) {
  if (!getenv("VOK_ROOT")) setenv("VOK_ROOT", VOK_SOURCE_DIR, 1);
  vok_logger_callback(quiet);
  std::string in = "/tmp/vok_bench_write_in.pdb", out = "/tmp/vok_bench_write_out.pdb";
  write_copies(in, (int)state.range(0));
  molecule_slot *slots = vok_molecule_slots();
  open_molecule(&slots[0], 0, 1, in.c_str());
  vok_model_setup_one(&slots[0]);
  int atoms = 0;
  mol_structure(nullptr, nullptr, &atoms, nullptr);
  for (auto _ : state) vok_save_pdb(out.c_str(), nullptr, 0, &slots[0], &slots[1], -1, 0, 0.0);
  close_molecule(&slots[0]);
  mol_close(1);
  remove(in.c_str());
  remove(out.c_str());
  vok_logger_callback(nullptr);
  state.counters["atoms"] = atoms;
  state.counters["atoms/s"] =
      benchmark::Counter((double)atoms, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_write_pdb)->Arg(10)->Arg(20)->Arg(41)->Unit(benchmark::kMillisecond);
