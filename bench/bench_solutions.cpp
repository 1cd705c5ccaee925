// Candidates per second through the culled solution buffer, the way a search
// engine feeds it: every candidate is tested against the threshold and only
// those below it are pushed. Two streams: energies in random order (most are
// turned away once the first culls have lowered the threshold) and energies
// that keep improving (every candidate is pushed, so the buffer culls as often
// as it can). A third figure times the fetch that ends a stage.
#include "vok_log.h"
#include "vok_solutions.h"
#include "vok_vm.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

static int drop_messages(const char *) { return 0; }

static std::vector<float> random_energies(int n) {
  std::mt19937 g(2024);
  std::normal_distribution<float> e(-20.0f, 15.0f);
  std::vector<float> v(n);
  for (float &x : v) x = std::round(e(g) * 100.0f) / 100.0f;
  return v;
}

static std::vector<float> improving_energies(int n) {
  std::vector<float> v(n);
  for (int i = 0; i < n; i++) v[i] = 50.0f - 0.001f * (float)i;
  return v;
}

static void run_stream(benchmark::State &state, const std::vector<float> &energies) {
  vok_logger_callback(drop_messages);
  int size = (int)state.range(0);
  for (auto _ : state) {
    alloc_soln(size);
    soln_buffer.t_crit = 100.0;
    for (size_t i = 0; i < energies.size(); i++) {
      float e = energies[i];
      if (e < soln_buffer.t_crit) push_search((pair_id)i, (int)(i & 63), e, e, 0.0);
    }
    benchmark::DoNotOptimize(soln_buffer.vid_count);
    free_soln();
  }
  vok_logger_callback(nullptr);
  state.SetItemsProcessed(state.iterations() * (int64_t)energies.size());
}

static void BM_buffer_random(benchmark::State &state) { run_stream(state, random_energies(1000000)); }
BENCHMARK(BM_buffer_random)->Arg(2000)->Arg(25000)->Arg(1000000)->Unit(benchmark::kMillisecond);

static void BM_buffer_improving(benchmark::State &state) { run_stream(state, improving_energies(1000000)); }
BENCHMARK(BM_buffer_improving)->Arg(2000)->Arg(25000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The hand-out at the end of a stage (fetch_soln), the buffer filled outside
// the timing from the random stream with every id repeated about four times
// (the twist minima of one orientation), so that the buffer has culled and
// holds repeats when it is fetched.
static void BM_buffer_fetch(benchmark::State &state) {
  vok_logger_callback(drop_messages);
  int size = (int)state.range(0);
  std::vector<float> energies = random_energies(1000000);
  for (auto _ : state) {
    state.PauseTiming();
    alloc_soln(size);
    soln_buffer.t_crit = 100.0;
    for (size_t i = 0; i < energies.size(); i++) {
      float e = energies[i];
      if (e < soln_buffer.t_crit) push_search((pair_id)(i / 4), (int)(i & 63), e, e, 0.0);
    }
    state.ResumeTiming();
    pair_id *ids;
    uint16_t *auxs;
    float *t, *s, *f;
    int n = fetch_soln(&ids, &auxs, &t, &s, &f);
    benchmark::DoNotOptimize(n);
    for (void *p : {(void *)ids, (void *)auxs, (void *)t, (void *)s, (void *)f}) vok_vm_free(p);
  }
  vok_logger_callback(nullptr);
}
BENCHMARK(BM_buffer_fetch)->Arg(25000)->Arg(1000000)->Unit(benchmark::kMillisecond);
