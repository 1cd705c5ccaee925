// Shared-memory segments and hand-off locks between the lead and forked tasks.
#include "lock_fixture.h"
#include "vok_capture.h"
#include "vok_child.h"
#include "vok_lock.h"
#include "vok_task.h"
#include "vok_test_ipc.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <vector>

namespace {

bool segment_exists(int id) {
  shmid_ds ds;
  return shmctl(id, IPC_STAT, &ds) == 0;
}

bool semaphores_exist(int id) { return id != -1 && semctl(id, 0, GETVAL) != -1; }

struct SharedMemory : ::testing::Test {
  void TearDown() override { vok_sm_free(VOK_SM_ALL); }
};

TEST_F(SharedMemory, TwelveSegmentsThenTheThirteenthIsRefused) {
  message_capture cap;
  std::vector<char *> held;
  std::vector<int> ids;
  for (int i = 0; i < 12; i++) {
    char *p = (char *)vok_sm_get(4096);
    ASSERT_NE(p, nullptr) << "segment " << i;
    EXPECT_EQ(p[0] + p[4095], 0) << "a new segment is zero-filled";
    p[0] = (char)i;
    held.push_back(p);
    ids.push_back(vok_sm_id(p));
    EXPECT_NE(ids.back(), -1);
  }
  EXPECT_EQ(vok_sm_total(), 48);
  EXPECT_EQ(cap.text(), "");

  EXPECT_EQ(vok_sm_get(4096), nullptr);
  EXPECT_EQ(cap.text(), "*Error* Too many shared memory segments.\n");

  // Freeing one segment frees its row for the next request.
  vok_sm_free(held[5]);
  EXPECT_FALSE(segment_exists(ids[5]));
  EXPECT_EQ(vok_sm_id(held[5]), -1);
  EXPECT_EQ(vok_sm_total(), 44);
  EXPECT_NE(vok_sm_get(100), nullptr);

  vok_sm_free(VOK_SM_ALL);
  EXPECT_EQ(vok_sm_total(), 0);
  EXPECT_GE(vok_sm_max(), 48);
  for (int id : ids) EXPECT_FALSE(segment_exists(id));
}

TEST_F(SharedMemory, FailedRequestLeavesTheTableAlone) {
  message_capture cap;
  int64_t before = vok_sm_total();
  EXPECT_EQ(vok_sm_get((size_t)1 << 60), nullptr);
  EXPECT_EQ(cap.text().rfind("*Error* Failed to get shared memory (", 0), 0u) << cap.text();
  EXPECT_EQ(vok_sm_total(), before);
  for (int i = 0; i < 12; i++) ASSERT_NE(vok_sm_get(64), nullptr) << "all twelve rows stay free";
}

TEST_F(SharedMemory, AttachByIdSeesTheSameBytes) {
  int *p = (int *)vok_sm_get(64);
  ASSERT_NE(p, nullptr);
  p[3] = 1234;
  int *q = (int *)vok_sm_attach(vok_sm_id(p));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q[3], 1234);
  EXPECT_EQ(vok_sm_detach(q), 0);
  EXPECT_EQ(vok_sm_attach(-5), nullptr);
}

// What the lead and its tasks share in the lock tests.
struct board {
  int writes;
  int last_writer;
  int reads_released;     // the lead's read releases so far
  int seen_released[2];   // reads_released as each task found it on acquiring
  int reader_was_waiting; // the task found the lead blocked in its read
};

// Lock 0 is the semaphore pair (0, 1): a read acquire waits for semaphore 0 to
// reach zero, a write acquire for it to grow.
const int kLock0 = 0;

struct HandOff : lock_fixture<board> {
  void write_once(int t) {
    vok_write_acquire(0);
    shared->seen_released[t] = shared->reads_released;
    shared->writes++;
    shared->last_writer = t;
    vok_write_release(0);
  }
};

// The task writes only once it has seen the lead blocked in its read, so a
// read that returns with the write in place waited for it.
TEST_F(HandOff, ReadBeforeAnyWriteWaitsForTheWriter) {
  int t = vok_start_tasks(1);
  if (t >= 0) {
    shared->reader_was_waiting = someone_waits(kLock0, GETZCNT);
    write_once(t);
    vok_end_task(t);
  }
  ASSERT_EQ(vok_read_acquire(0), 0);
  EXPECT_EQ(shared->reader_was_waiting, 1) << "the read did not wait";
  EXPECT_EQ(shared->writes, 1);
  vok_read_release(0);
  EXPECT_EQ(vok_wait_tasks(), 0);
}

// Each writer notes how many reads the lead had released when it got in: the
// one that came second must have found the first read released, even though
// it was already waiting before the lead released it.
TEST_F(HandOff, SecondWriterWaitsUntilTheLeadHasRead) {
  int t = vok_start_tasks(2);
  if (t >= 0) {
    write_once(t);
    vok_end_task(t);
  }
  ASSERT_EQ(vok_read_acquire(0), 0);
  EXPECT_EQ(shared->writes, 1);
  int first = shared->last_writer;
  EXPECT_TRUE(someone_waits(kLock0, GETNCNT)) << "the second writer never waited";
  EXPECT_EQ(shared->writes, 1) << "a second write went in before the first was read";
  shared->reads_released++;
  vok_read_release(0);
  ASSERT_EQ(vok_read_acquire(0), 0);
  EXPECT_EQ(shared->writes, 2);
  int second = shared->last_writer;
  EXPECT_NE(second, first);
  EXPECT_EQ(shared->seen_released[first], 0);
  EXPECT_EQ(shared->seen_released[second], 1) << "the second writer got in before the first read was released";
  vok_read_release(0);
  EXPECT_EQ(vok_wait_tasks(), 0);
}

TEST_F(HandOff, OnlyTheCreatorRemovesLocksAndSegments) {
  int sid = vok_lock_id();
  int shm = vok_sm_id(shared);
  int t = vok_start_tasks(1);
  if (t >= 0) {
    vok_free_locks();
    vok_sm_free(VOK_SM_ALL);
    vok_sm_exit();
    vok_end_task(t);
  }
  EXPECT_EQ(vok_wait_tasks(), 0);
  EXPECT_TRUE(semaphores_exist(sid));
  EXPECT_TRUE(segment_exists(shm));
  // Still usable by the lead.
  shared->writes = 7;
  EXPECT_EQ(vok_write_acquire(0), 0);
  EXPECT_EQ(vok_write_release(0), 0);
  EXPECT_EQ(vok_read_acquire(0), 0);
  EXPECT_EQ(vok_read_release(0), 0);

  vok_free_locks();
  EXPECT_FALSE(semaphores_exist(sid));
  EXPECT_EQ(vok_lock_id(), -1);
}

TEST_F(HandOff, FlagsCountUpAndDown) {
  EXPECT_EQ(vok_flag_set(15), 0);
  EXPECT_EQ(vok_flag_set(15), 0);
  EXPECT_EQ(semctl(vok_lock_id(), 8 + 15, GETVAL), 2);
  EXPECT_EQ(vok_flag_wait(15), 0);
  EXPECT_EQ(semctl(vok_lock_id(), 8 + 15, GETVAL), 1);
}

TEST_F(HandOff, BadNumbersAreRefused) {
  struct row {
    int (*op)(int);
    int n;
    const char *text;
  } rows[] = {
      {vok_write_acquire, 4, "*Error* Bad lock number (4) in vok_write_acquire.\n"},
      {vok_write_release, 4, "*Error* Bad lock number (4) in vok_write_release.\n"},
      {vok_read_acquire, 9, "*Error* Bad lock number (9) in vok_read_acquire.\n"},
      {vok_read_release, -1, "*Error* Bad lock number (-1) in vok_read_release.\n"},
      {vok_flag_wait, 16, "*Error* Bad flag number (16) in vok_flag_wait.\n"},
      {vok_flag_set, 16, "*Error* Bad flag number (16) in vok_flag_set.\n"},
  };
  for (const row &r : rows) {
    message_capture cap;
    EXPECT_EQ(r.op(r.n), -1) << r.text;
    EXPECT_EQ(cap.text(), r.text);
  }
  // Nothing was taken: a full hand-off still works.
  EXPECT_EQ(vok_write_acquire(0), 0);
  EXPECT_EQ(vok_write_release(0), 0);
  EXPECT_EQ(vok_read_acquire(0), 0);
  EXPECT_EQ(vok_read_release(0), 0);
}

// ---------------------------------------------------------------------------
// Locks left by runs killed outright

// The pid of a process that has ended and been reaped.
pid_t dead_pid() {
  fflush(nullptr);
  pid_t p = fork();
  if (p == 0) _exit(0);
  waitpid(p, nullptr, 0);
  return p;
}

// Starting a run's locks removes the sets of this user's dead runs and
// nothing else: not another user's (which root could remove), not one whose
// process still lives, not a set of another size or under another key.
TEST(StaleLocks, OnlySetsOfThisUsersDeadRunsAreRemoved) {
  struct row {
    const char *name;
    int key;
    int nsems;
    uid_t owner;
    bool removed;
  } rows[] = {
      {"a dead run of this user", vok_lock_key(dead_pid()), 24, geteuid(), true},
      {"a dead run of another user", vok_lock_key(dead_pid()), 24, 65534, false},
      {"a live process", vok_lock_key(getppid()), 24, geteuid(), false},
      {"another size", vok_lock_key(dead_pid()), 5, geteuid(), false},
      {"another key", (int)(0x2a5u << 22 | (unsigned)dead_pid()), 24, geteuid(), false},
  };
  std::vector<int> ids;
  for (const row &r : rows) {
    int id = semget(r.key, r.nsems, 0600 | IPC_CREAT | IPC_EXCL);
    ASSERT_NE(id, -1) << r.name << ": " << strerror(errno);
    ids.push_back(id);
    semid_ds ds;
    ASSERT_EQ(semctl(id, 0, IPC_STAT, &ds), 0);
    ds.sem_perm.uid = r.owner;
    ASSERT_EQ(semctl(id, 0, IPC_SET, &ds), 0) << r.name;
  }
  std::string said;
  {
    message_capture cap;
    vok_alloc_locks();
    said = cap.text();
  }
  EXPECT_EQ(semaphore_set_of_key(vok_lock_key(getpid())), vok_lock_id()) << "the run's own set is named by its pid";
  vok_free_locks();
  for (size_t i = 0; i < ids.size(); i++) {
    const row &r = rows[i];
    SCOPED_TRACE(r.name);
    EXPECT_EQ(semaphores_exist(ids[i]), !r.removed);
    if (r.removed) continue;
    // Another run starting meanwhile may have removed the dead run's set
    // first; what this run says never names a set that stays.
    EXPECT_EQ(said.find(std::to_string(r.key & 0x3fffff) + ","), std::string::npos) << said;
    semctl(ids[i], 0, IPC_RMID);
  }
}

}  // namespace
