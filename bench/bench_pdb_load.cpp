// Loading PDB files: the whole road a structure takes into a store (reading,
// hydrogens, typing, bonds, neighbour table), plain and gzip-compressed.
// The file is a real entry (the 2SNI complex of the examples, 2,436 atoms)
// repeated as MODEL blocks: 41 copies make 99,876 atom records. Sizes of a
// quarter, half and all of that show whether loading stays linear; the
// atoms/s counter counts the file's atom records.
#include "vok_file.h"
#include "vok_log.h"
#include "vok_mol.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

int quiet(const char *) { return 0; }

std::vector<std::string> entry_records() {
  std::vector<std::string> lines;
  std::ifstream in(VOK_SOURCE_DIR "/examples/2SNI/2SNI_target.pdb");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("ATOM", 0) == 0 || line.rfind("HETATM", 0) == 0 || line.rfind("TER", 0) == 0)
      lines.push_back(line + "\n");
  return lines;
}

// Writes `copies` models of the entry to path (gzip when it ends ".gz");
// the number of atom records.
int write_copies(const std::string &path, int copies) {
  static const std::vector<std::string> entry = entry_records();
  file_stream *fs = vok_fopen(path.c_str(), "w");
  if (!fs) return 0;
  int atoms = 0;
  for (int m = 1; m <= copies; m++) {
    vok_fprintf(fs, "MODEL     %4d\n", m);
    for (const std::string &line : entry) {
      vok_fwrite(fs, line.data(), (int)line.size());
      atoms += line.rfind("TER", 0) != 0;
    }
    vok_fprintf(fs, "ENDMDL\n");
  }
  vok_fprintf(fs, "END\n");
  vok_fclose(fs);
  return atoms;
}

void load(benchmark::State &state, const char *suffix) {
  if (!getenv("VOK_ROOT")) setenv("VOK_ROOT", VOK_SOURCE_DIR, 1);
  vok_logger_callback(quiet);
  int copies = (int)state.range(0);
  std::string path = "/tmp/vok_bench_pdb_" + std::to_string(copies) + suffix;
  int atoms = write_copies(path, copies);
  mol_open(1, path.c_str());  // the tables load once, outside the timing
  for (auto _ : state) benchmark::DoNotOptimize(mol_open(1, path.c_str()));
  mol_close(1);
  remove(path.c_str());
  vok_logger_callback(nullptr);
  state.counters["atoms"] = atoms;
  state.counters["atoms/s"] = benchmark::Counter((double)atoms, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_load_pdb_plain(benchmark::State &state) { load(state, ".pdb"); }
void BM_load_pdb_gzip(benchmark::State &state) { load(state, ".pdb.gz"); }

}  // namespace

BENCHMARK(BM_load_pdb_plain)->Arg(10)->Arg(20)->Arg(41)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_load_pdb_gzip)->Arg(10)->Arg(20)->Arg(41)->Unit(benchmark::kMillisecond);
