// Nearest-atom query and atom-pattern lookups on a store of 100,000 atoms.
#include "../tests/molecule/mol_fixture.h"
#include "vok_log.h"
#include "vok_mol.h"
#include "vok_test_util.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Four chains of 2500 residues of ten atoms each, spread over a 100 A box.
void build_store() {
  // Built once per process and shared by both benchmarks; nothing here closes the store, so later
  // runs reuse it as it stands.
  static bool built = false;
  if (built) return;
  built = true;
  vok_logger_callback(quiet_sink);  // the model prefix is said on every lookup
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-50.0, 50.0);
  const char *names[] = {"N", "CA", "C", "O", "CB", "CG", "CD", "H", "HA", "HB2"};
  mol_fixture f(1, "bench", 10000);
  f.model(1, "1");
  for (char chain : {'A', 'B', 'C', 'D'}) {
    f.chain(chain);
    for (int r = 1; r <= 2500; r++) {
      f.residue("LYS", std::to_string(r).c_str());
      for (const char *name : names) f.atom(name, {u(rng), u(rng), u(rng)});
    }
  }
  f.finish();
  // The whole store is rotated and shifted after it is finished, so the atoms no longer sit in the
  // axis-aligned ±50 A box their coordinates were drawn from.
  mol_transform(tf_tftf(tf_euler(0.3, 1.2, 2.2), tf_translate(v_make(4, 5, 6))));
}

std::vector<point3> query_points(int n) {
  std::mt19937 rng(5);
  // Query points span ±60 A, wider than the atoms' box, so some fall outside the store.
  std::uniform_real_distribution<double> u(-60.0, 60.0);
  std::vector<point3> p(n);
  for (point3 &q : p) q = pt_make(u(rng), u(rng), u(rng));
  return p;
}

void BM_nearest_atom(benchmark::State &state) {
  build_store();
  mol_select(1);
  auto points = query_points(64);
  int skip_h = (int)state.range(0);
  size_t i = 0;
  // The index wraps over the 64 fixed points, so every run queries the same sequence.
  for (auto _ : state) benchmark::DoNotOptimize(mol_pt_atom(skip_h, points[i++ % points.size()]));
  // Each query counts as all 100,000 atoms (4 chains × 2500 residues × 10 atoms), so the rate is
  // in atoms per second.
  state.SetItemsProcessed(state.iterations() * 100000);
  state.SetLabel(skip_h ? "hydrogens skipped" : "all atoms");
}
BENCHMARK(BM_nearest_atom)->Arg(0)->Arg(1);

void BM_atom_pattern(benchmark::State &state) {
  build_store();
  mol_select(1);
  static const char *patterns[] = {"A-1250:LYS-CB", "D-2500-HB2", "C-2000", "1777", "[1]B-42-CG",
                                   "D-9999"};
  // range(0) runs from 0 to 5 as DenseRange(0, 5) registers it, picking one pattern per run.
  const char *p = patterns[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(mol_lookup_pattern(p, 0));
  state.SetLabel(p);
}
BENCHMARK(BM_atom_pattern)->DenseRange(0, 5);

}  // namespace
