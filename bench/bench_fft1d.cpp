// The one-dimensional refinement of a scan's survivors: 10^4 pair ids at
// order 25 over the 812-point receptor and ligand sample sets, three
// separations and 64 twists on the full circle (the FFT series). Per id the
// engine turns and moves the receptor when it changes, reduces the ligand
// row against it and picks the twist minima; the ids are spread as a scan
// leaves them, so most of them bring a receptor of their own. The figure is
// ids per second; the translation matrices of the three separations are
// made once before timing into a scratch disk cache, which then serves
// them; the directory is removed at the end.
#include "../tests/runtime/cache_fixture.h"
#include "bench_dock_run.h"
#include "vok_anlm.h"
#include "vok_dock_state.h"
#include "vok_fft.h"
#include "vok_fft1d.h"
#include "vok_log.h"
#include "vok_pairid.h"
#include "vok_platonic.h"
#include "vok_rotbuf.h"
#include "vok_solutions.h"
#include "vok_tm.h"
#include "vok_twist.h"
#include "vok_vm.h"

#include <benchmark/benchmark.h>

#include <random>
#include <set>
#include <vector>

static const double kSeparations[] = {10.0, 12.5, 15.0};

// The run state for order N with one shape set, the 812-point sets and the
// ids; the caches hold the samples the ids name.
static bool make_run(int N, int count, std::vector<uint32_t> &ids) {
  if (!bench_dock_run(N, 1, 0)) return false;
  std::mt19937 g(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (double *v : {dock.m1_sig, dock.m1_tau, dock.bnlm_sig, dock.bnlm_tau})
    for (int i = 0; i < dock.nv; i++) v[i] = u(g) / (1 + i / 100);
  std::uniform_int_distribution<int> rec(0, dock.n_ar - 1), lig(0, dock.n_al - 1), sep(0, 2);
  ids.clear();
  for (int k = 0; k < count; k++) ids.push_back(vok_vid_pack(lig(g), rec(g), vok_did_r12(kSeparations[sep(g)])));
  translation_handle h;
  tm_init(&h);
  for (double R : kSeparations) tm_get_gto(N, &h, -R);
  tm_free(&h);
  return reset_rot_buffers(1, 0, N, dock.n_ar, dock.n_al, count, ids.data()) == 0;
}

static void BM_Refine1D(benchmark::State &state) {
  const int N = 25, nfft = 64, count = (int)state.range(0);
  cache_dir dir;
  std::vector<uint32_t> ids;
  if (!make_run(N, count, ids) || alloc_alpha_cache(nfft) != 0) {
    state.SkipWithError("no run state");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    alloc_soln(count * 4);
    soln_buffer.t_crit = 1e30;
    state.ResumeTiming();
    benchmark::DoNotOptimize(vok_1d_refine(N, nfft, nfft, count, ids.data()));
  }
  free_soln();
  state.SetItemsProcessed(state.iterations() * (int64_t)count);
  // Receptor preparations per pass: one per distinct (separation, receptor).
  std::set<uint32_t> receptors;
  for (uint32_t id : ids) receptors.insert(id >> 11);
  state.counters["receptors"] = (double)receptors.size();
  vok_fft_free();
  dock_run_free(&dock);
}
BENCHMARK(BM_Refine1D)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
