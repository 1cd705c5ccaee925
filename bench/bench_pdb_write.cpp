// Writing PDB files: the measure pass and the write pass of mol_write_pdb
// over a slot holding a real entry (the 2SNI complex of the examples, 3,080
// atoms once Vok has added its hydrogens) repeated as NMR-style models; 10,
// 20 and 41 models show whether writing stays linear in the atoms.
#include "bench_mol_files.h"
#include "vok_model.h"
#include "vok_molecule.h"
#include "vok_pdb_write.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

void BM_write_pdb(benchmark::State &state) {
  quiet_run_in_tree();
  std::string in = scratch_path("write_in.pdb"), out = scratch_path("write_out.pdb");
  write_entry_copies(in, (int)state.range(0));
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
