// Worker tasks: the task count, streaming hits through the hand-off lock, dead
// tasks, and the ways out of a task.
#include "lock_fixture.h"
#include "vok_capture.h"
#include "vok_child.h"
#include "vok_handoff_fixture.h"
#include "vok_lock.h"
#include "vok_task.h"
#include "vok_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sys/sem.h>
#include <sys/shm.h>
#include <tuple>

namespace {

using handoff::hit;
using handoff::hit_block;

int fake_online = 1;
int fake_cpus(void) { return fake_online; }

TEST(TaskCount, FollowsTheOptionsAndTheMachine) {
  struct row {
    int ntask, cpus, online, expected;
  } rows[] = {
      {0, 0, 8, 0},    {0, 1, 8, 0},     // no processor request: no tasks
      {0, -1, 6, 6},   {0, -1, 40, 16},  // every online processor, at most 16
      {0, 8, 4, 4},    {0, 8, 1, 0},     // the smaller of request and machine
      {0, 3, 8, 3},    {0, 2, 2, 2},
      {20, 0, 4, 16},  {3, 0, 1, 3},     // the task option wins, at most 16
      {3, 8, 64, 3},   {0, -1, -1, 0},   // a failed processor query gives none
  };
  vok_task_cpu_probe(fake_cpus);
  for (const row &r : rows) {
    fake_online = r.online;
    EXPECT_EQ(vok_setup_tasks(r.ntask, r.cpus), r.expected)
        << "ntask " << r.ntask << ", cpus " << r.cpus << ", online " << r.online;
    EXPECT_EQ(vok_get_ntask(), r.expected);
  }
  vok_task_cpu_probe(nullptr);
  EXPECT_EQ(vok_setup_tasks(0, 0), 0);
  EXPECT_EQ(vok_lead_iam(), 1);
}

TEST(TaskCount, NoTasksMeansNoFork) {
  EXPECT_EQ(vok_start_tasks(0), -1);
  EXPECT_EQ(vok_start_tasks(-3), -1);
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a process was forked";
  EXPECT_EQ(errno, ECHILD);
}

TEST(TaskCount, StoppingWithNothingRunningDoesNotWait) {
  double start = child_now();
  vok_kill_tasks();
  EXPECT_LT(child_now() - start, 0.5);
}

// Sorted by energy, ties by id: the order a search ranks its hits in.
std::vector<std::tuple<float, uint32_t, int32_t, float, float>> ranked(const std::vector<hit> &hits) {
  std::vector<std::tuple<float, uint32_t, int32_t, float, float>> out;
  for (const hit &h : hits) out.emplace_back(h.e1, h.id, h.aux, h.e2, h.e3);
  std::sort(out.begin(), out.end());
  return out;
}

struct Stage : lock_fixture<hit_block> {};

const int kItems = 3000;
const int kFlushAt = 50;  // small blocks, so every task hands over many times

TEST_F(Stage, HitsStreamedByTasksMatchTheSerialLoop) {
  for (int ntask : {1, 2, 4, 16}) {
    SCOPED_TRACE("tasks " + std::to_string(ntask));
    int t = vok_start_tasks(ntask);
    if (t >= 0) {
      handoff::stream_items(shared, kFlushAt, t, ntask, kItems);
      vok_end_task(t);
    }
    std::vector<hit> hits;
    std::vector<int> totals;
    ASSERT_EQ(handoff::collect(shared, ntask, &hits, &totals), 0);
    EXPECT_EQ(vok_wait_tasks(), 0);

    // Every item's hit exactly once, from the task that owns the item.
    std::map<uint32_t, int> seen;
    for (const hit &h : hits) {
      seen[h.id]++;
      EXPECT_EQ(h.aux, (int32_t)(h.id % ntask)) << "item " << h.id;
    }
    std::vector<hit> serial = handoff::serial_hits(kItems, ntask);
    EXPECT_EQ(seen.size(), serial.size());
    for (const auto &s : seen) EXPECT_EQ(s.second, 1) << "item " << s.first;

    // One end marker per task, carrying the number of items it evaluated.
    std::vector<int> expected;
    for (int k = 0; k < ntask; k++) expected.push_back((kItems - k + ntask - 1) / ntask);
    std::sort(totals.begin(), totals.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(totals, expected);

    EXPECT_EQ(ranked(hits), ranked(serial));
  }
}

// The ways a task can fail to finish its stream.
enum fault { killed_holding_lock, killed_between_blocks, left_without_marker };

[[noreturn]] void faulty_task(hit_block *shared, fault f) {
  handoff::local_block()->n = 0;
  for (int i = 0; i < 3 * kFlushAt; i++) handoff::post(shared, kFlushAt, handoff::item_hit(i, 1));
  if (f == killed_holding_lock) vok_write_acquire(0);
  if (f != left_without_marker) raise(SIGKILL);
  vok_end_task(1);
}

// Ends a hung test binary without leaving its tasks or IPC objects behind.
void hung_lead(int) {
  vok_kill_tasks();
  vok_free_locks();
  vok_sm_free(VOK_SM_ALL);
  _exit(2);
}

TEST_F(Stage, LeadSurvivesATaskThatDiesBeforeItsEndMarker) {
  struct row {
    const char *name;
    fault f;
    const char *report;
  } rows[] = {
      {"killed holding the lock", killed_holding_lock, "Worker task 1 (pid "},
      {"killed between blocks", killed_between_blocks, "was killed by signal 9.\n"},
      {"left without its end marker", left_without_marker,
       "*Error* Worker tasks ended before handing over all their results.\n"},
  };
  // A lead that waits for ever on a dead task would hang the suite: the alarm
  // ends the test binary instead.
  signal(SIGALRM, hung_lead);
  alarm(60);
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    message_capture cap;
    const int ntask = 4;
    int t = vok_start_tasks(ntask);
    if (t == 1) faulty_task(shared, r.f);
    if (t >= 0) {
      handoff::stream_items(shared, kFlushAt, t, ntask, kItems);
      vok_end_task(t);
    }
    double start = child_now();
    EXPECT_EQ(handoff::collect(shared, ntask, nullptr, nullptr), -1);
    EXPECT_LT(child_now() - start, 5.0);
    EXPECT_NE(cap.text().find(r.report), std::string::npos) << cap.text();
    EXPECT_NE(cap.text().find("*Warning* Stage stopped: its results are incomplete.\n"), std::string::npos);
    // Every task of the stage is gone and reaped.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);

    // The locks were reset: the next stage runs through them cleanly.
    t = vok_start_tasks(2);
    if (t >= 0) {
      handoff::stream_items(shared, kFlushAt, t, 2, 300);
      vok_end_task(t);
    }
    std::vector<hit> hits;
    EXPECT_EQ(handoff::collect(shared, 2, &hits, nullptr), 0);
    EXPECT_EQ(hits.size(), handoff::serial_hits(300, 2).size());
    EXPECT_EQ(vok_wait_tasks(), 0);
  }
  alarm(0);
  signal(SIGALRM, SIG_DFL);
}

// A task leaves by _exit whichever way it goes, so the lead's exit handlers
// (here one that prints, besides the removal of the locks and segments) run
// only in the lead.
void lead_handler(void) { printf("lead exit handlers ran\n"); }

enum task_end { stray_exit, stopped, semaphores_removed };

void task_ends_scenario(child_ends e, task_end how) {
  vok_setup_tasks(1, 0);
  vok_alloc_locks();
  void *seg = vok_sm_get(64);
  atexit(vok_sm_exit);
  atexit(vok_free_locks);
  atexit(vok_kill_tasks);
  atexit(lead_handler);
  int ids[2] = {vok_lock_id(), vok_sm_id(seg)};
  // The task says when it is running, so that on a busy machine the lead
  // never stops it or removes its semaphores before it has begun waiting.
  int ready[2];
  if (pipe(ready) != 0) exit(2);
  int t = vok_start_tasks(1);
  if (t >= 0) {
    char go = 1;
    if (write(ready[1], &go, 1) != 1) _exit(2);
    if (how == stray_exit) exit(3);
    if (how == semaphores_removed) vok_flag_wait(0);  // never raised
    pause();
    vok_end_task(t);
  }
  char go;
  if (read(ready[0], &go, 1) != 1) exit(2);
  // The removal is meant to pull the set from under a waiting task: flag 0
  // is semaphore 8 of the set.
  if (how == semaphores_removed) someone_waits(8, GETNCNT);
  if (how == stopped) vok_kill_tasks();
  if (how == semaphores_removed) vok_free_locks();
  vok_wait_tasks();
  shmid_ds ds;
  int alive[2] = {semctl(ids[0], 0, GETVAL) != -1, shmctl(ids[1], IPC_STAT, &ds) != -1};
  child_report(e, alive, sizeof alive);
  exit(0);
}

TEST(TaskExit, WorkersNeverRunTheLeadsExitHandlers) {
  struct row {
    const char *name;
    task_end how;
    const char *says;
    int locks_left;
  } rows[] = {
      {"stray exit", stray_exit, "", 1},
      {"stopped", stopped, "*Error* Child task received \"STOP\": aborting.\n", 1},
      {"semaphores removed", semaphores_removed, "Child process exiting.\n", 0},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    child_run c = child_start([&](child_ends e) { task_ends_scenario(e, r.how); });
    int alive[2] = {-1, -1};
    EXPECT_TRUE(child_read(c, alive, sizeof alive));
    EXPECT_EQ(exit_code(child_finish(c)), 0) << c.out;
    EXPECT_EQ(alive[0], r.locks_left) << "semaphore set";
    EXPECT_EQ(alive[1], 1) << "segment";
    EXPECT_EQ(occurrences(c.out, "lead exit handlers ran"), 1u) << c.out;
    EXPECT_NE(c.out.find(r.says), std::string::npos) << c.out;
    if (r.how == semaphores_removed) {
      // The set vanishes under the waiting task ("Identifier removed") or,
      // should it fall between two slices of the wait, before the next slice
      // starts ("Invalid argument").
      EXPECT_TRUE(c.out.find("*Error* Failed to wait on flag 0.\n [Identifier removed]\n") != std::string::npos ||
                  c.out.find("*Error* Failed to wait on flag 0.\n [Invalid argument]\n") != std::string::npos)
          << c.out;
      EXPECT_EQ(c.out.find("Lead process exiting."), std::string::npos) << c.out;
    }
  }
}

}  // namespace
