// Loading SD and ASD files into a store. The SD file repeats the hetero
// groups of the 7DDO entry as Open Babel wrote them (a zinc ion and four
// N-acetylglucosamines with hydrogens, 117 atoms in 5 records); 250, 500 and
// 1000 copies show whether loading stays linear in the atoms. The ASD file
// holds one surface expansion of order 32 per record (1089 values, ten to a
// line), the descriptors the docking code reads.
#include "bench_mol_files.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string ligands() { return slurp(VOK_SOURCE_DIR "/tests/molecule/data/7ddo_ligands.sdf"); }

std::string harmonic_record(int k) {
  std::string r =
      "shape\n  bench\nrecord " + std::to_string(k) + "\n\n> <SPHERICAL_HARMONIC_SURFACE>\n";
  for (int L = 0; L <= 32; L++) {
    r += std::to_string(L);
    for (int m = 0; m < 2 * L + 1; m++) r += (m % 10 == 9) ? " 0.123456\n" : " 0.123456";
    r += "\n";
  }
  return r + "RMSD = 0.01\n\n$$$$\n";
}

void write(const std::string &path, const std::string &record, int copies) {
  file_stream *fs = vok_fopen(path.c_str(), "w");
  for (int k = 0; k < copies; k++) vok_fwrite(fs, record.data(), (int)record.size());
  vok_fclose(fs);
}

void BM_load_sdf(benchmark::State &state) {
  std::string path = scratch_path(std::to_string(state.range(0)) + ".sdf");
  write(path, ligands(), (int)state.range(0));
  time_mol_open(state, path, "atoms", 117.0 * (double)state.range(0));
}

void BM_load_asd_harmonics(benchmark::State &state) {
  std::string path = scratch_path(std::to_string(state.range(0)) + ".asd");
  write(path, harmonic_record(1), (int)state.range(0));
  time_mol_open(state, path, "coefficients", 1089.0 * (double)state.range(0));
}

}  // namespace

BENCHMARK(BM_load_sdf)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_load_asd_harmonics)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
