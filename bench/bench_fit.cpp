// Superposition of point sets the size of a large complex (10,000 points by
// default): tf_fitpts (centroids, correlation, 3 x 3 eigen-problem) and the
// RMS deviation under the fitted transform, which the clustering and the
// comparison with a reference complex call once per solution.
#include "vok_fit.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

static void make_sets(int n, std::vector<point3> &moving, std::vector<point3> &fixed) {
  rigid_transform t = tf_tftf(tf_euler(0.4, 1.9, 5.1), tf_v({12.0, -3.5, 40.0}));
  moving.resize(n);
  fixed.resize(n);
  for (int i = 0; i < n; i++) {
    moving[i] = {20 * std::sin(0.7 * i), 20 * std::cos(1.3 * i), 20 * std::sin(2.9 * i + 1)};
    point3 p = pt_tfpt(t, moving[i]);
    fixed[i] = {p.x + 0.1 * std::sin(5.0 * i), p.y, p.z};
  }
}

static void BM_tf_fitpts(benchmark::State &state) {
  int n = (int)state.range(0);
  std::vector<point3> moving, fixed;
  make_sets(n, moving, fixed);
  for (auto _ : state) benchmark::DoNotOptimize(tf_fitpts(nullptr, n, moving.data(), fixed.data()));
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_tf_fitpts)->Arg(100)->Arg(10000);

static void BM_rms_tf_pts(benchmark::State &state) {
  int n = (int)state.range(0);
  std::vector<point3> moving, fixed;
  make_sets(n, moving, fixed);
  rigid_transform t = tf_fitpts(nullptr, n, moving.data(), fixed.data());
  for (auto _ : state) benchmark::DoNotOptimize(rms_tf_pts(n, t, moving.data(), fixed.data()));
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_rms_tf_pts)->Arg(10000);
