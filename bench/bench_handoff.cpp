// Hand-off throughput: hits per second streamed from 1 to 8 worker tasks to the
// lead through hand-off lock 0, in blocks of the search block's full size and
// in small blocks where the lock itself dominates. Each iteration is a whole
// stage, as a search runs it: fork the tasks, stream, collect every end
// marker, reap the tasks.
#include "../tests/runtime/vok_handoff_fixture.h"
#include "vok_lock.h"
#include "vok_task.h"

#include <benchmark/benchmark.h>

namespace {

const int kItems = 300000;
const int kHits = kItems - kItems / 3;  // item i gives a hit unless i mod 3 = 1

// One stage of nitems items (0: only the end markers, the cost of forking,
// collecting and reaping the tasks).
void run_stages(benchmark::State &state, int ntask, int flush_at, int nitems, int64_t stage_hits) {
  vok_alloc_locks();
  handoff::hit_block *shared = (handoff::hit_block *)vok_sm_get(sizeof(handoff::hit_block));
  if (!shared) {
    state.SkipWithError("no shared memory");
    vok_free_locks();
    return;
  }
  int64_t hits = 0;
  for (auto _ : state) {
    int t = vok_start_tasks(ntask);
    if (t >= 0) {
      handoff::stream_items(shared, flush_at, t, ntask, nitems);
      vok_end_task(t);
    }
    if (handoff::collect(shared, ntask, nullptr, nullptr) != 0) {
      state.SkipWithError("stage lost");
      break;
    }
    vok_wait_tasks();
    hits += stage_hits;
  }
  if (stage_hits) state.SetItemsProcessed(hits);
  vok_free_locks();
  vok_sm_free(VOK_SM_ALL);
}

void BM_HandOff(benchmark::State &state) {
  run_stages(state, (int)state.range(0), (int)state.range(1), kItems, kHits);
}

void BM_EmptyStage(benchmark::State &state) { run_stages(state, (int)state.range(0), 1, 0, 0); }

BENCHMARK(BM_EmptyStage)->ArgName("tasks")->DenseRange(1, 8)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_HandOff)
    ->ArgNames({"tasks", "block"})
    ->ArgsProduct({{1, 2, 4, 8}, {handoff::kMaxHits, 64}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
