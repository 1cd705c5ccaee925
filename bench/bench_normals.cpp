// Thinning the assembly normals: the 500 node centres of the order-4 mesh on
// a sphere of radius 18.6 (a receptor of radius 20), spheres of radius 15.
// Each pass of pairwise_overlaps is one sweep over the n(n-1)/2 pairs; auto
// coverage repeats it once per removed point, count mode likewise.
#include <benchmark/benchmark.h>

#include "vok_docking_settings.h"
#include "vok_geom.h"
#include "vok_mesh.h"
#include "vok_normals.h"
#include "vok_platonic.h"

#include <vector>

namespace {

struct node_overlaps {
  int n;
  std::vector<double> o;
  node_overlaps() {
    vok_open_mesh(4, 0.0, 18.6);
    n = vok_nnodes();
    o.assign((size_t)n * n, 0.0);
    double R = 15.0, scale = 0.23873241463784303 / (R * R * R);
    for (int i = 0; i < n; i++)
      for (int j = i + 1; j < n; j++)
        o[(size_t)i * n + j] = o[(size_t)j * n + i] =
            sphere_overlap_volume(R, R, d_ptpt(vok_node(i), vok_node(j))) * scale;
    vok_close_mesh();
  }
};

const node_overlaps &overlaps() {
  static node_overlaps o;
  return o;
}

void BM_PairwiseOverlaps(benchmark::State &state) {
  const node_overlaps &o = overlaps();
  vok_docking_settings_init();
  std::vector<int> enabled(o.n, 1);
  std::vector<double> shares(o.n);
  for (auto _ : state) benchmark::DoNotOptimize(pairwise_overlaps(o.n, enabled.data(), o.o.data(), shares.data()));
  state.counters["pairs/s"] =
      benchmark::Counter((double)o.n * (o.n - 1) / 2 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PairwiseOverlaps);

// Arg 1: auto coverage; arg 0: count mode down to 25 normals.
void BM_ThinNormals(benchmark::State &state) {
  const node_overlaps &o = overlaps();
  vok_docking_settings_init();
  ms.macro_auto_coverage = (int)state.range(0);
  std::vector<int> enabled(o.n);
  std::vector<double> shares(o.n);
  int kept = 0;
  for (auto _ : state) {
    for (int &e : enabled) e = 1;
    kept = thin_macro_normals(o.n, enabled.data(), o.o.data(), shares.data());
  }
  state.counters["kept"] = kept;
}
BENCHMARK(BM_ThinNormals)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
