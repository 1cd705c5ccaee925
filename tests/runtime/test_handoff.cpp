// What a parallel stage relies on: the twelve shared segments made before the
// fork are seen by every task at the same addresses, and each of the four
// hand-off locks carries every task's buffer to the lead exactly once. The
// locks themselves are the only handshake; nothing here waits for a time.
#include "lock_fixture.h"
#include "vok_lock.h"
#include "vok_task.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

enum { TASKS = 3, LOCKS = 4, SEGMENTS = 12 };

// One hand-off buffer per lock.
struct mailbox {
  int32_t from[LOCKS];    // the writer's index + 1
  int32_t writes[LOCKS];  // writes through that lock so far
};

struct Stage : lock_fixture<mailbox> {};

// Each task marks its column of every extra segment, then posts its index
// through the four locks in turn.
[[noreturn]] void run_task(int t, mailbox *box, const std::vector<int32_t *> &segments) {
  for (size_t s = 0; s < segments.size(); s++) segments[s][t] = (int32_t)(100 * s + t);
  for (int n = 0; n < LOCKS; n++) {
    vok_write_acquire(n);
    box->from[n] = t + 1;
    box->writes[n]++;
    vok_write_release(n);
  }
  vok_end_task(t);
}

}  // namespace

TEST_F(Stage, EveryLockHandsEachTaskOverOnceAndSegmentsAreShared) {
  // The fixture holds one segment; eleven more fill the table.
  std::vector<int32_t *> segments;
  for (int s = 1; s < SEGMENTS; s++) {
    int32_t *p = (int32_t *)vok_sm_get(TASKS * sizeof(int32_t));
    ASSERT_NE(p, nullptr) << "segment " << s;
    segments.push_back(p);
  }
  int t = vok_start_tasks(TASKS);
  if (t >= 0) run_task(t, shared, segments);

  for (int n = 0; n < LOCKS; n++) {
    std::vector<int> seen(TASKS, 0);
    for (int k = 0; k < TASKS; k++) {
      ASSERT_EQ(vok_read_acquire(n), 0) << "lock " << n;
      EXPECT_EQ(shared->writes[n], k + 1) << "lock " << n << ": one buffer per hand-off";
      int from = shared->from[n];
      ASSERT_TRUE(from >= 1 && from <= TASKS) << "lock " << n << " from " << from;
      seen[from - 1]++;
      vok_read_release(n);
    }
    for (int i = 0; i < TASKS; i++) EXPECT_EQ(seen[i], 1) << "lock " << n << " task " << i;
  }
  EXPECT_EQ(vok_wait_tasks(), 0);
  for (size_t s = 0; s < segments.size(); s++)
    for (int i = 0; i < TASKS; i++) EXPECT_EQ(segments[s][i], (int32_t)(100 * s + i)) << "segment " << s;
}
