// The fixture for a docking kernel run serially or by forked tasks: the
// hand-off locks and one shared block of T (from lock_fixture), the lookup
// through which the tasks find the shared hit blocks, and afterwards the
// check that neither the semaphore set nor any segment this process made is
// left in the system.
//
// A test file installs its own lookup in SetUp (after calling this SetUp) and
// clears its block pointers in TearDown (before calling this TearDown).
#pragma once

#include "../runtime/lock_fixture.h"
#include "vok_progress.h"
#include "vok_solutions.h"
#include "vok_task.h"
#include "vok_test_ipc.h"

// After a run has freed its locks and segments: the set sem is gone and no
// segment made by this process remains.
inline void expect_ipc_released(int sem) {
  EXPECT_TRUE(semaphore_set_gone(sem)) << "the semaphore set is gone";
  EXPECT_EQ(segments_made_here(), 0);
}

template <class T>
struct ipc_fixture : lock_fixture<T> {
  int sem_id = -1;
  void SetUp() override {
    lock_fixture<T>::SetUp();
    sem_id = vok_lock_id();
  }
  void TearDown() override {
    vok_progress_callback(nullptr);
    vok_setup_tasks(0, 0);
    vok_hit_block_lookup(nullptr);
    lock_fixture<T>::TearDown();
    expect_ipc_released(sem_id);
  }
};
