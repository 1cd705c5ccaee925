// The matcher's serial passes over one distance of the 92-sample sets (92
// poles and their dual nodes each side): the low-resolution scan at order 6
// and the main search at order 12 with 64 twists, the defaults of a matching
// job. Items are orientations times twists, the figure the passes report.
// The translation of the distance is made once per pass (the disk cache is
// whatever the environment says).
#include "vok_anlm.h"
#include "vok_log.h"
#include "vok_matcher.h"
#include "vok_platonic.h"
#include "vok_vm.h"

#include <benchmark/benchmark.h>

#include <random>

static int drop_messages(const char *) { return 0; }

static bool make_pair(int N) {
  vok_logger_callback(drop_messages);
  setup_platonic();
  match_run *m = &matcher;
  if (vok_matcher_alloc_work(m, N, 64) != 0) return false;
  m->basis = 1;
  m->n_ar = platonic_samples(92, &m->ar_samples);
  m->n_al = platonic_samples(92, &m->al_samples);
  m->ar_flags = (int32_t *)vok_vm_get_0(sizeof(int32_t) * m->n_ar);
  m->al_flags = (int32_t *)vok_vm_get_0(sizeof(int32_t) * m->n_al);
  m->r12_delta = 0.25;
  m->r12_zero = 10.0;
  m->vid_zero = vok_vid_pack(0, 0, vok_did_r12(10.0));
  m->expected_scans = m->expected_searches = 1e9;
  std::mt19937 g(3);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int i = 0; i < m->nc; i++) m->m1_vector[i] = u(g) / 10, m->m2_vector[i] = u(g) / 10;
  return m->ar_flags && m->al_flags && vok_matcher_alpha_cache(64) == 0 &&
         vok_matcher_rot_setup(N, m->n_ar, m->n_al, 3.1426, 3.1426) == 0;
}

static void pass(benchmark::State &state, int N, bool scan) {
  if (!make_pair(N)) {
    state.SkipWithError("no matcher state");
    return;
  }
  for (auto _ : state) {
    matcher.s_crit = 0.0;
    vok_matcher_buffer(100000);
    if (scan)
      vok_matcher_scan(N, matcher.n_ar, matcher.n_al, 64, 64, 40, 40);
    else
      vok_matcher_search(N, matcher.n_ar, matcher.n_al, 64, 64, 40, 40);
    vok_matcher_buffer_free();
  }
  state.SetItemsProcessed(state.iterations() * (int64_t)matcher.n_ar * matcher.n_al * 64);
  vok_matcher_free_run(&matcher);
}

static void BM_MatcherScanN6(benchmark::State &state) { pass(state, 6, true); }
static void BM_MatcherSearchN12(benchmark::State &state) { pass(state, 12, false); }
BENCHMARK(BM_MatcherScanN6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatcherSearchN12)->Unit(benchmark::kMillisecond);
