// The bounded BFGS minimiser on cheap objectives, so the figures are the
// solver's own cost (line search, gradient probes, inverse-Hessian update)
// per call: the docking refinement's shape (six parameters, two iterations)
// and full runs on a six-parameter bowl and on Rosenbrock's valley.
#include "vok_bfgs.h"

#include <benchmark/benchmark.h>

#include <cmath>

static long evaluations;

static double bowl6(int n, const double *x, int) {
  evaluations++;
  double f = 0;
  for (int i = 0; i < n; i++) f += (i + 1) * (x[i] - 0.3) * (x[i] - 0.3);
  return f;
}

static double rosenbrock(int, const double *x, int) {
  evaluations++;
  return 100 * (x[1] - x[0] * x[0]) * (x[1] - x[0] * x[0]) + (1 - x[0]) * (1 - x[0]);
}

static void run(benchmark::State &state, bfgs_objective f, int n, int iterations, const double *start) {
  double lo[6] = {-2, -2, -2, -2, -2, -2}, hi[6] = {2, 2, 2, 2, 2, 2}, step[6] = {0.4, 0.4, 0.4, 0.4, 0.4, 0.4};
  double out[6];
  evaluations = 0;
  for (auto _ : state) {
    double v = bfgs_solver(f, n, iterations, start, lo, hi, step, out, 1e-9);
    benchmark::DoNotOptimize(v);
  }
  state.counters["evals/call"] = benchmark::Counter((double)evaluations / state.iterations());
}

static void BM_bfgs_refinement_shape(benchmark::State &state) {
  const double start[6] = {0, 0, 0, 0, 0, 0};
  run(state, bowl6, 6, 2, start);
}
BENCHMARK(BM_bfgs_refinement_shape);

static void BM_bfgs_bowl6_30_iterations(benchmark::State &state) {
  const double start[6] = {1.5, -1.5, 1.0, -1.0, 0.5, -0.5};
  run(state, bowl6, 6, 30, start);
}
BENCHMARK(BM_bfgs_bowl6_30_iterations);

static void BM_bfgs_rosenbrock_50_iterations(benchmark::State &state) {
  const double start[2] = {-1.2, 1.0};
  run(state, rosenbrock, 2, 50, start);
}
BENCHMARK(BM_bfgs_rosenbrock_50_iterations);
