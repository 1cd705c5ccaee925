// Applying and composing rigid transforms: the inner loops of molecule
// placement, docking pose evaluation and superposition.
#include <benchmark/benchmark.h>

#include <vector>

#include "vok_transform.h"

// Transforms n points from one array into another.
static void BM_TransformPoints(benchmark::State &state) {
  const int n = (int)state.range(0);
  std::vector<point3> in(n), out(n);
  for (int i = 0; i < n; i++) in[i] = pt_make(0.01 * i, 0.37 * (i % 97), -0.21 * (i % 31));
  rigid_transform tf = tf_tftf(tf_euler(0.3, 1.1, 2.9), tf_v(v_make(4, -5, 6)));
  for (auto _ : state) {
    for (int i = 0; i < n; i++) out[i] = pt_tfpt(tf, in[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TransformPoints)->Arg(100000);

// A chain of compositions, each depending on the last.
static void BM_ComposeTransforms(benchmark::State &state) {
  rigid_transform step = tf_tftf(tf_euler(1e-3, 2e-3, 3e-3), tf_v(v_make(1e-3, 0, 0)));
  rigid_transform acc = tf_identity();
  for (auto _ : state) {
    acc = tf_tftf(acc, step);
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ComposeTransforms);

// Building a rotation from Euler angles and reading the angles back.
static void BM_EulerRoundTrip(benchmark::State &state) {
  double a = 0.3, b = 1.1, g = 2.9;
  for (auto _ : state) {
    euler_tf(tf_euler(a, b, g), a, b, g);
    benchmark::DoNotOptimize(a);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EulerRoundTrip);
