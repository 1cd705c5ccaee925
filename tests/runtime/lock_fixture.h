// A test fixture for the lead and its forked tasks: the hand-off locks and one
// shared-memory block of T, made before each test; afterwards the tasks are
// waited for and the locks and every segment freed, so a failed test leaves no
// IPC objects behind for the next.
#pragma once

#include <gtest/gtest.h>
#include <sys/sem.h>
#include <time.h>

#include "vok_child.h"
#include "vok_lock.h"
#include "vok_task.h"

// Waits until a process is blocked on semaphore sem of the lock set, waiting
// for it to reach zero (count GETZCNT) or to grow (GETNCNT); false after a
// minute without one. The semaphore's own count of waiters is the handshake:
// a blocked process cannot say that it is blocked.
inline bool someone_waits(int sem, int count) {
  double end = child_now() + 60.0;
  // Read every millisecond: the interval between reads of a count, not a
  // wait for the other process.
  const timespec interval = {0, 1000000};
  while (semctl(vok_lock_id(), sem, count) < 1) {
    if (child_now() > end) return false;
    nanosleep(&interval, nullptr);
  }
  return true;
}

template <class T>
struct lock_fixture : ::testing::Test {
  T *shared = nullptr;
  void SetUp() override {
    vok_alloc_locks();
    shared = (T *)vok_sm_get(sizeof(T));
    ASSERT_NE(shared, nullptr);
  }
  void TearDown() override {
    vok_wait_tasks();
    vok_free_locks();
    vok_sm_free(VOK_SM_ALL);
  }
};
