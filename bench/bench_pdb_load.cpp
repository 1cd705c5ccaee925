// Loading PDB files: the whole road a structure takes into a store (reading,
// hydrogens, typing, bonds, neighbour table), plain and gzip-compressed.
// The file is a real entry (the 2SNI complex of the examples, 2,436 atoms)
// repeated as MODEL blocks: 41 copies make 99,876 atom records. Sizes of a
// quarter, half and all of that show whether loading stays linear; the
// atoms/s counter counts the file's atom records.
#include "bench_mol_files.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void load(benchmark::State &state, const char *suffix) {
  int copies = (int)state.range(0);
  std::string path = scratch_path("pdb_" + std::to_string(copies) + suffix);
  int atoms = write_entry_copies(path, copies);
  time_mol_open(state, path, "atoms", atoms);
}

void BM_load_pdb_plain(benchmark::State &state) { load(state, ".pdb"); }
void BM_load_pdb_gzip(benchmark::State &state) { load(state, ".pdb.gz"); }

}  // namespace

BENCHMARK(BM_load_pdb_plain)->Arg(10)->Arg(20)->Arg(41)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_load_pdb_gzip)->Arg(10)->Arg(20)->Arg(41)->Unit(benchmark::kMillisecond);
