// A test fixture for the lead and its forked tasks: the hand-off locks and one
// shared-memory block of T, made before each test; afterwards the tasks are
// waited for and the locks and every segment freed, so a failed test leaves no
// IPC objects behind for the next.
#pragma once

#include <gtest/gtest.h>

#include "vok_lock.h"
#include "vok_task.h"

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
