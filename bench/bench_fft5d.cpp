// The 5D FFT search engine per distance, at orders 12 and 16 with transforms
// whose frequency axes just hold the order (beta axes N, gamma and twist
// axes 2N): 12x24x24x12x24 and 16x32x32x16x32 complex floats.
//
// BM_Fft5dPerDistance runs two distances of a search pass and reports per
// distance (milliseconds): matrices (translation matrices, computed afresh),
// sm_load (coupling table S, shape only), fill (phases 0-2), fft, scan; the
// rates of phases 1 and 2 in millions of complex products per second; and
// the guarded allocator's peak in MB. BM_Transform5d is the transform
// alone, the engine's KISS FFT plan beside FFTW's (measured plan). The
// cut-off is below every energy, so no hit traffic is timed.
#include "../tests/runtime/cache_fixture.h"
#include "bench_dock_run.h"
#include "vok_anlm.h"
#include "vok_cache.h"
#include "vok_dft.h"
#include "vok_dock_state.h"
#include "vok_fft5d.h"
#include "vok_log.h"
#include "vok_solutions.h"
#include "vok_vm.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <random>

static bool make_run(int N) {
  vok_logger_callback(bench_drop_messages);
  static cache_dir dir;  // the cache probe must not make a directory where the benchmark runs
  vok_cache_mode(0);
  dock_run_free(&dock);
  dock.nh_sea = 1;
  dock.nh_scan = 1;
  dock.docking_fft = 5;
  if (dock_run_alloc_work(&dock, N) != 0) return false;
  dock.r12_delta = 0.75;
  bench_random_shapes(N, 11);
  return true;
}

// The grid of order N over distances r0..r1.
struct grid {
  int fmin[6], fmax[6], fdim[6];
  grid(int N, int r0, int r1) {
    int D[5] = {N, 2 * N, 2 * N, N, 2 * N};
    fmin[0] = r0, fmax[0] = r1, fdim[0] = r1 - r0 + 1;
    for (int k = 1; k <= 5; k++) {
      fdim[k] = D[k - 1];
      fmax[k] = D[k - 1] / 2;
      fmin[k] = fmax[k] - D[k - 1] + 1;
    }
  }
  int cells() const { return fdim[1] * fdim[2] * fdim[3] * fdim[4] * fdim[5]; }
};

static void BM_Fft5dPerDistance(benchmark::State &state) {
  int N = (int)state.range(0);
  if (!make_run(N)) {
    state.SkipWithError("no run state");
    return;
  }
  grid g(N, 16, 17);
  fft5d_stats sum = {};
  for (auto _ : state) {
    alloc_soln(1000);
    soln_buffer.t_crit = -1e30;
    vok_5d_search(N, 0, g.fmin, g.fmax, g.fdim, nullptr, nullptr, 3.141592653589793, 3.141592653589793);
    fft5d_stats t;
    vok_fft5d_last_stats(&t);
    sum.transforms += t.transforms;
    sum.matrices += t.matrices, sum.sm_load += t.sm_load, sum.phase0 += t.phase0, sum.phase1 += t.phase1;
    sum.phase2 += t.phase2, sum.fft += t.fft, sum.scan += t.scan;
    sum.products1 += t.products1, sum.products2 += t.products2;
    free_soln();
  }
  double per = sum.transforms > 0 ? 1000.0 / sum.transforms : 0;
  state.counters["matrices_ms"] = sum.matrices * per;
  state.counters["sm_load_ms"] = sum.sm_load * per;
  state.counters["fill_ms"] = (sum.phase0 + sum.phase1 + sum.phase2) * per;
  state.counters["fft_ms"] = sum.fft * per;
  state.counters["scan_ms"] = sum.scan * per;
  // products are counted in units of 1024
  state.counters["phase1_Mprod_s"] = sum.phase1 > 0 ? sum.products1 / 1024.0 / sum.phase1 : 0;
  state.counters["phase2_Mprod_s"] = sum.phase2 > 0 ? sum.products2 / 1024.0 / sum.phase2 : 0;
  state.counters["peak_MB"] = (double)vok_vm_max() / 1024.0;
  state.SetItemsProcessed((int64_t)sum.transforms * g.cells());
  dock_run_free(&dock);
}
BENCHMARK(BM_Fft5dPerDistance)->Arg(12)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_Transform5d(benchmark::State &state) {
  int N = (int)state.range(0);
  bool fftw = state.range(1) != 0;
  int dims[5] = {N, 2 * N, 2 * N, N, 2 * N}, n = 16 * N * N * N * N * N;
  time_transform(state, fftw, 5, dims, n);
}
BENCHMARK(BM_Transform5d)->ArgsProduct({{12, 16}, {0, 1}})->Unit(benchmark::kMillisecond);
