// The 3D FFT search engine at the docking defaults: a 64 x 24 x 48 transform
// (twist, ligand beta, ligand gamma) per (distance, receptor sample), at the
// scan order 18 and the search order 25.
//
// BM_Fft3dPerSample runs the serial engine over one distance and 24 cached
// receptor samples and reports the time of each part per sample (counters in
// milliseconds: rotate = turning and translating the receptor, accumulate,
// fill, fft, scan; setup = tables, G, LM and the plan, once per call;
// matrices = the translation matrices of the distance, computed afresh).
// BM_Transform64x24x48 is the transform alone, the engine's single-precision
// KISS FFT plan beside FFTW's (measured plan), on the same in-place data.
// BM_Fft3dTasks runs the forked engine over 8 distances and 96 samples at 1,
// 2, 4 and 8 worker tasks and reports orientations per second over the whole
// call; the translation matrices come from a scratch disk cache, filled by
// one untimed serial pass first, as in a run whose cache is warm. The cut-off is set below every energy, so the figures are those of
// the engine and not of the hit traffic.
#include "../tests/runtime/cache_fixture.h"
#include "bench_dock_run.h"
#include "vok_anlm.h"
#include "vok_cache.h"
#include "vok_dft.h"
#include "vok_dock_state.h"
#include "vok_fft3d.h"
#include "vok_lock.h"
#include "vok_log.h"
#include "vok_platonic.h"
#include "vok_rotbuf.h"
#include "vok_solutions.h"
#include "vok_task.h"
#include "vok_vm.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <random>

// The scratch matrix cache of the whole benchmark, removed at exit.
static cache_dir &scratch_cache() {
  static cache_dir dir;
  return dir;
}

static const int kSamples = 24, kTaskSamples = 96;

// The run state for order N, one shape set, the 812-point sample sets, the
// first kSamples receptor samples cached and the rest not needed.
static bool make_run(int N) {
  scratch_cache();  // the cache probe must not make a directory where the benchmark runs
  vok_cache_mode(0);
  if (!bench_dock_run(N, 3, 1)) return false;
  dock.r12_delta = 0.75;
  bench_random_shapes(N, 11);
  if (setup_rot_buffers(1, 0, N, kTaskSamples, 1) != 0) return false;
  return true;
}

// The default grid: distances r0..r1, 64 x 24 x 48.
struct grid {
  int fmin[6] = {0, 1, 1, -31, -11, -23};
  int fmax[6] = {0, 1, 1, 31, 12, 23};
  int fdim[6] = {1, 1, 1, 64, 24, 48};
  int mesh[3] = {kSamples, 1, 1};
  grid(int r0, int r1) { fmin[0] = r0, fmax[0] = r1, fdim[0] = r1 - r0 + 1; }
};

static void BM_Fft3dPerSample(benchmark::State &state) {
  int N = (int)state.range(0);
  if (!make_run(N)) {
    state.SkipWithError("no run state");
    return;
  }
  grid g(16, 16);
  fft3d_times sum = {};
  for (auto _ : state) {
    alloc_soln(1000);
    soln_buffer.t_crit = -1e30;
    vok_3d_search(N, 0, 1.0, g.fmin, g.fmax, g.fdim, g.mesh, nullptr, 3.141592653589793);
    fft3d_times t;
    vok_fft3d_last_times(&t);
    sum.transforms += t.transforms;
    sum.setup += t.setup, sum.matrices += t.matrices, sum.rotate += t.rotate, sum.accumulate += t.accumulate;
    sum.fill += t.fill, sum.fft += t.fft, sum.scan += t.scan;
    free_soln();
  }
  double per = sum.transforms > 0 ? 1000.0 / sum.transforms : 0;
  state.counters["rotate_ms"] = sum.rotate * per;
  state.counters["accumulate_ms"] = sum.accumulate * per;
  state.counters["fill_ms"] = sum.fill * per;
  state.counters["fft_ms"] = sum.fft * per;
  state.counters["scan_ms"] = sum.scan * per;
  state.counters["matrices_ms_per_distance"] = 1000.0 * sum.matrices / (double)state.iterations();
  state.counters["setup_ms"] = 1000.0 * sum.setup / (double)state.iterations();
  state.SetItemsProcessed((int64_t)sum.transforms * 64 * 24 * 48);
  dock_run_free(&dock);
}
BENCHMARK(BM_Fft3dPerSample)->Arg(18)->Arg(25)->Unit(benchmark::kMillisecond)->Iterations(3);

static search_block *shared_search;
static scan_block *shared_scan;
static void *lookup(int i) { return i == 4 ? (void *)shared_search : i == 3 ? (void *)shared_scan : nullptr; }

static void BM_Fft3dTasks(benchmark::State &state) {
  int N = (int)state.range(0), ntask = (int)state.range(1);
  if (!make_run(N)) {
    state.SkipWithError("no run state");
    return;
  }
  vok_alloc_locks();
  shared_search = (search_block *)vok_sm_get(sizeof(search_block));
  shared_scan = (scan_block *)vok_sm_get(sizeof(scan_block));
  vok_hit_block_lookup(lookup);
  grid g(16, 23);
  g.mesh[0] = kTaskSamples;
  scratch_cache();
  vok_cache_mode(1);
  {
    grid warm(16, 23);
    warm.mesh[0] = 1;
    alloc_soln(1000);
    soln_buffer.t_crit = -1e30;
    vok_3d_search(N, 0, 1.0, warm.fmin, warm.fmax, warm.fdim, warm.mesh, nullptr, 3.141592653589793);
    free_soln();
  }
  vok_setup_tasks(ntask, 0);
  for (auto _ : state) {
    alloc_soln(1000);
    soln_buffer.t_crit = -1e30;
    vok_3d_search_fork(N, 0, 1.0, g.fmin, g.fmax, g.fdim, g.mesh, nullptr, 3.141592653589793);
    free_soln();
  }
  state.SetItemsProcessed(state.iterations() * 8 * kTaskSamples * (int64_t)(64 * 24 * 48));
  state.counters["tasks"] = ntask;
  vok_setup_tasks(0, 0);
  vok_cache_mode(0);
  vok_hit_block_lookup(nullptr);
  vok_free_locks();
  vok_sm_free(VOK_SM_ALL);
  dock_run_free(&dock);
}
BENCHMARK(BM_Fft3dTasks)
    ->ArgsProduct({{18, 25}, {1, 2, 4, 8}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

static void BM_Transform64x24x48(benchmark::State &state) {
  int dims[3] = {64, 24, 48}, n = 64 * 24 * 48;
  bool fftw = state.range(0) != 0;
  time_transform(state, fftw, 3, dims, n);
}
BENCHMARK(BM_Transform64x24x48)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
