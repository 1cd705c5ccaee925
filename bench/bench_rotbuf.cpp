// The rotation cache of a docking stage and the twist series of its inner
// loop. The cache turns the receptor's and the ligand's shape vectors (sigma
// and tau) for every sample of the 812-point sets (812 poles and their 1620
// dual nodes each side) at the scan and search orders. The twist series is
// what the one-dimensional engine does per sample pair: reduce the receptor
// and ligand rows into the Fourier coefficients, then evaluate the series on
// the full circle of 64 twists (FFT or direct sums) or on a window of 17.
#include "bench_dock_run.h"
#include "vok_anlm.h"
#include "vok_dock_state.h"
#include "vok_fft.h"
#include "vok_log.h"
#include "vok_platonic.h"
#include "vok_rotbuf.h"
#include "vok_twist.h"
#include "vok_vm.h"

#include <benchmark/benchmark.h>

#include <random>

// The run state for order N with one shape set and the 812-point sample sets.
static bool make_run(int N) {
  if (!bench_dock_run(N, 1, 0)) return false;
  std::mt19937 g(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (double *v : {dock.m1_sig, dock.m1_tau, dock.bnlm_sig, dock.bnlm_tau})
    for (int i = 0; i < dock.nv; i++) v[i] = u(g);
  return true;
}

static void BM_RotationCache812(benchmark::State &state) {
  int N = (int)state.range(0);
  if (!make_run(N)) {
    state.SkipWithError("no run state");
    return;
  }
  for (auto _ : state) {
    setup_rot_buffers(1, 0, N, dock.n_ar, dock.n_al);
    benchmark::DoNotOptimize(dock.anlm_sas);
  }
  // Vectors turned per pass: sigma and tau of every receptor and ligand sample.
  state.SetItemsProcessed(state.iterations() * 2 * (int64_t)(dock.n_ar + dock.n_al));
  state.counters["samples"] = dock.n_ar;
  dock_run_free(&dock);
}
BENCHMARK(BM_RotationCache812)->Arg(18)->Arg(25)->Unit(benchmark::kMillisecond)->Iterations(3);

// One reduction and one series per sample pair, over a spread of ligand rows.
static void twist_pairs(benchmark::State &state, int span, int fft) {
  const int N = 25, n = 64;
  if (!make_run(N) || setup_rot_buffers(1, 0, N, 64, 64) != 0 || alloc_alpha_cache(n) != 0) {
    state.SkipWithError("no run state");
    return;
  }
  dock.docking_fft = fft;
  int j = 0;
  for (auto _ : state) {
    const double *a1 = dock.anlm_sas, *a2 = dock.anlm_tas;
    const double *b1 = dock.bnlm_sas + (size_t)j * dock.nh, *b2 = dock.bnlm_tas + (size_t)j * dock.nh;
    vok_docker_reduce(1, N, a1, a2, b1, b2, dock.lam1, dock.lam2, dock.fsh1, dock.fsh2);
    vok_twist_scan(N, n, span, dock.fsh1, dock.fsh2, dock.t_twist);
    benchmark::DoNotOptimize(dock.t_twist[0]);
    j = (j + 1) & 63;
  }
  state.SetItemsProcessed(state.iterations());
  vok_fft_free();
  dock_run_free(&dock);
}

static void BM_TwistFullCircleFFT(benchmark::State &state) { twist_pairs(state, 64, 1); }
static void BM_TwistFullCircleDirect(benchmark::State &state) { twist_pairs(state, 64, 0); }
static void BM_TwistWindow17(benchmark::State &state) { twist_pairs(state, 17, 1); }
BENCHMARK(BM_TwistFullCircleFFT);
BENCHMARK(BM_TwistFullCircleDirect);
BENCHMARK(BM_TwistWindow17);

// The reduction alone, the part shared by every twist evaluation.
static void BM_DockerReduce(benchmark::State &state) {
  const int N = 25;
  if (!make_run(N)) {
    state.SkipWithError("no run state");
    return;
  }
  for (auto _ : state) {
    vok_docker_reduce(1, N, dock.m1_sig, dock.m1_tau, dock.bnlm_sig, dock.bnlm_tau, dock.lam1, dock.lam2, dock.fsh1,
                      dock.fsh2);
    benchmark::DoNotOptimize(dock.fsh1[0]);
  }
  state.SetItemsProcessed(state.iterations());
  dock_run_free(&dock);
}
BENCHMARK(BM_DockerReduce);
