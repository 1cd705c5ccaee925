// Rotation of one anlm coefficient vector, at order 25 and 30.
//
// "cached" repeats one angle triple, so each iteration is the products alone;
// "new angles" changes beta and gamma every iteration, so the matrices are
// rebuilt each time as in a docking scan over rotational samples. A dense
// rotation needs sum over n, l < n of (2l+1)^2 multiply-adds (140,725 at
// order 25, 288,145 at order 30); the counter madd/s relates the time to that
// count, to be set against the machine's peak rate; the split into cosine and
// sine blocks performs half of them (70,525 and 144,305).
#include <benchmark/benchmark.h>

#include <vector>

#include "vok_anlm.h"
#include "vok_jab.h"

static double madds(int N) {
  double s = 0.0;
  for (int n = 1; n <= N; n++)
    for (int l = 0; l < n; l++) s += (2.0 * l + 1.0) * (2.0 * l + 1.0);
  return s;
}

static void rotation(benchmark::State &state, bool new_angles, double alpha) {
  int N = (int)state.range(0);
  std::vector<double> in(anlm_size(N)), out(anlm_size(N));
  for (size_t i = 0; i < in.size(); i++) in[i] = 1.0 / (1.0 + i);
  double beta = 0.7, gamma = 0.3;
  for (auto _ : state) {
    if (new_angles) {
      beta += 1e-4;
      gamma += 1e-3;
    }
    anlm_rotate(N, in.data(), out.data(), alpha, beta, gamma);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["madd/s"] = benchmark::Counter(madds(N), benchmark::Counter::kIsIterationInvariantRate);
}

static void BM_RotateCached(benchmark::State &state) { rotation(state, false, 1.1); }
static void BM_RotateNewAngles(benchmark::State &state) { rotation(state, true, 1.1); }
// The docking scans' pattern (0, beta, gamma) needs no turn about z after B.
static void BM_RotateDockingNewAngles(benchmark::State &state) { rotation(state, true, 0.0); }
BENCHMARK(BM_RotateCached)->Arg(25)->Arg(30);
BENCHMARK(BM_RotateNewAngles)->Arg(25)->Arg(30);
BENCHMARK(BM_RotateDockingNewAngles)->Arg(25)->Arg(30);

// A turn about z alone (beta = 0) takes the shortcut without matrices.
static void BM_RotateAboutZ(benchmark::State &state) {
  int N = (int)state.range(0);
  std::vector<double> in(anlm_size(N), 0.5), out(anlm_size(N));
  double gamma = 0.3;
  for (auto _ : state) {
    gamma += 1e-3;
    anlm_rotate(N, in.data(), out.data(), 1.1, 0.0, gamma);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_RotateAboutZ)->Arg(25);
