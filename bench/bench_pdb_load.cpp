// Loading PDB files: the whole road a structure takes into a store (reading,
// hydrogens, typing, bonds, neighbour table), plain and gzip-compressed.
// The file is a real entry (the 2SNI complex of the examples, 2,436 atoms)
// repeated as MODEL blocks: 41 copies make 99,876 atom records. Sizes of a
// quarter, half and all of that show whether loading stays linear; the
// atoms/s counter counts the file's atom records. The full file is also
// loaded with the data directory present (1) and missing (0): a missing
// table is looked for once per run, so both should take about as long.
#include "bench_mol_files.h"
#include "vok_chem.h"
#include "vok_colours.h"
#include "vok_htemplate.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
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

void forget_tables() {
  vok_close_chem_tables();
  vok_close_template();
  vok_close_colour_tables();
}

// An environment variable as it was, put back on destruction.
struct saved_env {
  const char *name;
  std::string value;
  bool set;
  explicit saved_env(const char *n) : name(n), set(getenv(n) != nullptr) {
    if (set) value = getenv(n);
  }
  ~saved_env() {
    if (set)
      setenv(name, value.c_str(), 1);
    else
      unsetenv(name);
  }
};

void BM_load_pdb_data_dir(benchmark::State &state) {
  std::string path = scratch_path("vok_bench_pdb_data_dir.pdb");
  int atoms = write_entry_copies(path, 41);
  saved_env root("VOK_ROOT"), data("VOK_DATA");
  forget_tables();
  if (state.range(0) == 0) {
    std::string nowhere = scratch_path("no_data_directory");
    setenv("VOK_ROOT", nowhere.c_str(), 1);
    setenv("VOK_DATA", nowhere.c_str(), 1);
  }
  time_mol_open(state, path, "atoms", atoms);
  forget_tables();  // the next load finds the tables again
}

}  // namespace

BENCHMARK(BM_load_pdb_plain)->Arg(10)->Arg(20)->Arg(41)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_load_pdb_gzip)->Arg(10)->Arg(20)->Arg(41)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_load_pdb_data_dir)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
