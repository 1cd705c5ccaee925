// Grid function throughput: node values per second of one order-25 GTO
// expansion on a 64^3 grid (262,144 nodes at 0.7 A), serially in the lead
// (0 tasks) and forked by z-slice over 1, 2, 4 and 8 worker tasks. Each
// forked iteration is a whole stage: fork, compute, hand the 64 slices over,
// reap. Parallel efficiency at T tasks is the rate at T over T times the
// rate at 1.
#include "vok_anlm.h"
#include "vok_fnval.h"
#include "vok_lock.h"
#include "vok_log.h"
#include "vok_task.h"
#include "vok_test_util.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

const int kOrder = 25, kNodes = 64;
const double kSpacing = 0.7;

void BM_GridFunction(benchmark::State &state) {
  static const std::vector<double> a = random_vector(anlm_size(kOrder), 11u);
  std::vector<float> out((size_t)kNodes * kNodes * kNodes);
  const point3 o = {-kNodes * kSpacing / 2, -kNodes * kSpacing / 2, -kNodes * kSpacing / 2};
  int ntask = (int)state.range(0);
  vok_logger_callback(quiet_sink);
  vok_setup_tasks(ntask, 0);
  if (ntask > 0) vok_alloc_locks();
  for (auto _ : state) {
    if (vok_grid_fn(nullptr, 0, 1, kOrder, a.data(), o, kNodes, out.data(), kSpacing) != 0) {
      state.SkipWithError("grid function failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["nodes_per_s"] = benchmark::Counter((double)out.size(), benchmark::Counter::kIsIterationInvariantRate);
  if (ntask > 0) vok_free_locks();
  vok_setup_tasks(0, 0);
  vok_logger_callback(nullptr);
}

BENCHMARK(BM_GridFunction)->ArgName("tasks")->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
