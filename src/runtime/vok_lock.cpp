// Shared-memory segments and hand-off locks: see vok_lock.h.
#include "vok_lock.h"

#include "vok_file.h"
#include "vok_log.h"
#include "vok_task.h"
#include "vok_vm.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <unistd.h>

namespace {

const int kSegments = 12;
const int kLocks = 4;
const int kFlags = 16;
const int kSems = 2 * kLocks + kFlags;  // flag f is semaphore 8 + f
const int64_t kMB = 1048576;
// A blocked wait wakes this often to ask whether its partners still live.
const long kSliceNs = 200000000;
// The semaphore set's key names the run that made it: a tag in the top bits
// and the maker's pid below (Linux pids stay below 2^22). A run killed
// outright cannot remove its set; the next run recognises it by the key.
const int kKeyPidBits = 22;
const int kKeyPidMask = (1 << kKeyPidBits) - 1;
const int kKeyTag = 0x1d6;

struct sm_slot {
  int id;        // System V id; -1 = free row
  size_t size;   // bytes
  void *addr;    // attach address in this process
};

struct sm_state {
  sm_slot *table;      // kSegments rows, made on first use
  int64_t allocated;   // bytes held
  int64_t tops;        // peak of allocated
  int64_t report;      // whole-MB total at the last report
  int flag;            // report level
};

sm_state sm = {nullptr, 0, 0, 0, 0};

struct lock_set {
  int sid;        // semaphore set id; -1 when there is none
  pid_t parent;   // the process that created the set
};

lock_set ls = {-1, 0};

// The four lock operations, each one semop on the pair (A, B) = (2n, 2n + 1):
// from the start state (1, 1) write acquire gives (0, 0), write release (0, 1),
// read acquire (0, 0) and read release (1, 1) again. An operation of 0 waits
// for the semaphore to be 0.
enum { write_acquire, write_release, read_acquire, read_release };

struct lock_op_row {
  const char *name;
  short a, b;
  const char *fail;
};

const lock_op_row lock_ops[] = {
    {"vok_write_acquire", -1, -1, "Failed to acquire write lock %d.\n [%s]\n"},
    {"vok_write_release", 0, 1, "Failed to release write lock %d.\n [%s]\n"},
    {"vok_read_acquire", 0, -1, "Failed to acquire read lock %d.\n [%s]\n"},
    {"vok_read_release", 1, 1, "Failed to release read lock %d.\n [%s]\n"},
};

int never_gone(void) { return 0; }
void nothing_left(void) {}

lock_watch_fn watch_hook = never_gone;
lock_abandon_fn abandon_hook = nothing_left;

// Outcomes of one wait besides 0 (done).
enum { wait_abandoned = -1, wait_failed = -2, wait_orphaned = -3 };

}  // namespace

// ---------------------------------------------------------------------------
// Fatal exit
// ---------------------------------------------------------------------------

// The lead leaves through exit, so its handlers stop the tasks and remove the
// semaphores and segments; a task leaves through _exit, so it never removes
// what the lead still uses nor writes the log's closing banner.
[[noreturn]] static void so_long_world(void) {
  int lead = ls.parent == 0 || getpid() == ls.parent;
  vok_fflush(nullptr);
  vok_msg(lead ? "Lead process exiting.\n" : "Child process exiting.\n");
  vok_msg("Please try running the \"vok_ipcrm\" script.\n");
  vok_fflush(nullptr);
  if (lead) exit(1);
  _exit(1);
}

// ---------------------------------------------------------------------------
// Shared-memory segments
// ---------------------------------------------------------------------------

static unsigned long addr_hex(const void *p) { return (unsigned long)(uintptr_t)p; }

static sm_slot *sm_rows(void) {
  if (sm.table) return sm.table;
  sm.table = (sm_slot *)vok_vm_get_0(kSegments * sizeof(sm_slot));
  if (!sm.table) return nullptr;
  for (int i = 0; i < kSegments; i++) sm.table[i].id = -1;
  return sm.table;
}

static void sm_stat(void) {
  if (sm.flag < 1) return;
  int64_t d = sm.allocated - sm.report;
  if (d > kMB || d < -kMB) {
    sm.report = sm.allocated / kMB * kMB;
    vok_msg("sm: %.2lf KB.\n", (double)sm.report / 1024);
  }
}

// Detaches the row's segment and frees the row. The segment was marked for
// removal when it was made, so the kernel frees it once no process has it
// attached: here, or when the last task holding it ends. An id is never
// removed again after the detach, when it may already name another segment.
static void sm_release(sm_slot *row) {
  shmdt(row->addr);
  row->id = -1;
  row->size = 0;
  row->addr = nullptr;
}

void *vok_sm_get(size_t size) {
  sm_slot *rows = sm_rows();
  if (!rows) return nullptr;
  sm_slot *row = nullptr;
  for (int i = 0; i < kSegments && !row; i++)
    if (rows[i].id == -1) row = &rows[i];
  if (!row) {
    vok_err("Too many shared memory segments.\n");
    return nullptr;
  }
  int id = shmget(IPC_PRIVATE, size, 0600 | IPC_CREAT);
  if (id == -1) {
    vok_err("Failed to get shared memory (%d bytes).\n** [%s]\n", (int)size, strerror(errno));
    return nullptr;
  }
  void *addr = shmat(id, nullptr, 0);
  if (addr == (void *)-1) {
    vok_err("Failed to attach shared memory.\n** [%s]\n", strerror(errno));
    shmctl(id, IPC_RMID, nullptr);
    return nullptr;
  }
  // Marked for removal at once: the segment stays usable by this process and
  // by every task that inherits the attachment, and the kernel frees it when
  // the last of them detaches or ends, however the run ends (even by SIGKILL).
  shmctl(id, IPC_RMID, nullptr);
  *row = sm_slot{id, size, addr};
  sm.allocated += (int64_t)size;
  if (sm.allocated > sm.tops) sm.tops = sm.allocated;
  if (sm.flag > 1) vok_msg("vok_sm_get:  %lx(%d)\n", addr_hex(addr), (int)size);
  sm_stat();
  return addr;
}

void vok_sm_free(void *addr) {
  if (!sm.table) return;
  for (int i = 0; i < kSegments; i++) {
    sm_slot *row = &sm.table[i];
    if (row->id == -1 || !row->size || !row->addr) continue;
    if (addr != VOK_SM_ALL && addr != row->addr) continue;
    if (sm.flag > 1) vok_msg("vok_sm_free: %lx(%d)\n", addr_hex(row->addr), (int)row->size);
    sm.allocated -= (int64_t)row->size;
    sm_release(row);
    sm_stat();
  }
}

void vok_sm_exit(void) {
  if (!sm.table) return;
  for (int i = 0; i < kSegments; i++) {
    if (sm.table[i].id == -1) continue;
    sm.allocated -= (int64_t)sm.table[i].size;
    sm_release(&sm.table[i]);
  }
}

int vok_sm_id(const void *addr) {
  if (!sm.table) return -1;
  for (int i = 0; i < kSegments; i++)
    if (sm.table[i].id != -1 && sm.table[i].addr == addr) return sm.table[i].id;
  return -1;
}

void *vok_sm_attach(int id) {
  void *addr = shmat(id, nullptr, 0);
  return addr == (void *)-1 ? nullptr : addr;
}

int vok_sm_detach(void *addr) { return shmdt(addr); }

int64_t vok_sm_total(void) { return sm.allocated / 1024; }

int64_t vok_sm_max(void) { return sm.tops / 1024; }

void vok_sm_debug(int level) { sm.flag = level; }

// ---------------------------------------------------------------------------
// The semaphore set
// ---------------------------------------------------------------------------

// Locks start free (both semaphores 1), flags lowered (0).
static int set_start_values(void) {
  unsigned short values[kSems];
  for (int i = 0; i < kSems; i++) values[i] = i < 2 * kLocks ? 1 : 0;
  return semctl(ls.sid, 0, SETALL, values);
}

// A set left by a dead run: the tag, this user's, the lock set's size, and
// no process with the maker's pid (a live one, even of another user or a
// zombie, keeps it). Asked again by id just before removal, so a row read
// from the listing cannot stand for a set made since.
static int stale_set(int key, int semid, int nsems, unsigned uid) {
  if (key >> kKeyPidBits != kKeyTag || nsems != kSems || uid != (unsigned)geteuid()) return 0;
  pid_t maker = (pid_t)(key & kKeyPidMask);
  if (maker == getpid() || kill(maker, 0) == 0 || errno != ESRCH) return 0;
  semid_ds ds;
  if (semctl(semid, 0, IPC_STAT, &ds) == -1) return 0;
  return ds.sem_perm.__key == key && ds.sem_perm.uid == geteuid() && (int)ds.sem_nsems == kSems;
}

// Removes the semaphore sets that runs of this user left when they were
// killed outright; reports each.
static void sweep_stale_sets(void) {
  FILE *f = fopen("/proc/sysvipc/sem", "r");
  if (!f) return;
  char line[256];
  if (!fgets(line, sizeof line, f)) line[0] = '\0';  // the header
  while (fgets(line, sizeof line, f)) {
    int key, semid, perms, nsems;
    unsigned uid;
    if (sscanf(line, "%d %d %o %d %u", &key, &semid, &perms, &nsems, &uid) != 5) continue;
    if (!stale_set(key, semid, nsems, uid)) continue;
    if (semctl(semid, 0, IPC_RMID) == 0)
      vok_wrn("Removed the locks left by process %d, which ended without removing them.\n", key & kKeyPidMask);
  }
  fclose(f);
}

// A new set under this process's key; should the key be taken (a set of an
// earlier process with the same pid that is not recognisably stale), a
// private set that carries no name.
static int make_set(void) {
  int id = semget(vok_lock_key(getpid()), kSems, 0600 | IPC_CREAT | IPC_EXCL);
  if (id == -1 && errno == EEXIST) id = semget(IPC_PRIVATE, kSems, 0600 | IPC_CREAT);
  return id;
}

// Makes this process's set with every lock free; a failure is fatal.
static void open_set(void) {
  ls.parent = getpid();
  ls.sid = make_set();
  if (ls.sid == -1) {
    vok_err("Failed to create locks.\n [%s]\n", strerror(errno));
    so_long_world();
  }
  if (set_start_values() == -1) {
    vok_err("Failed to initialise locks.\n [%s]\n", strerror(errno));
    so_long_world();
  }
}

void vok_alloc_locks(void) {
  if (ls.sid != -1) return;
  sweep_stale_sets();
  open_set();
}

void vok_free_locks(void) {
  if (ls.sid == -1 || getpid() != ls.parent) return;
  if (semctl(ls.sid, 0, IPC_RMID) == -1) vok_err("Failed to free locks.\n [%s]\n", strerror(errno));
  ls.sid = -1;
}

int vok_lock_id(void) { return ls.sid; }

void vok_reset_locks(void) {
  if (ls.sid == -1 || getpid() != ls.parent) return;
  if (set_start_values() == -1) {
    vok_err("Failed to initialise locks.\n [%s]\n", strerror(errno));
    so_long_world();
  }
}

int vok_lock_key(int pid) { return kKeyTag << kKeyPidBits | (pid & kKeyPidMask); }

// The set is made anew under this process's key, so that the next run does
// not take it for one left by the process that made it, which is about to
// go. No task runs yet, so nothing waits on the old set. The segments need
// nothing: the kernel frees them when the last process detaches.
void vok_lock_adopt(void) {
  if (ls.sid == -1 || ls.parent == getpid()) return;
  int old = ls.sid;
  open_set();
  semctl(old, 0, IPC_RMID);
}

void vok_lock_hooks(lock_watch_fn watch, lock_abandon_fn abandon) {
  watch_hook = watch ? watch : never_gone;
  abandon_hook = abandon ? abandon : nothing_left;
}

// ---------------------------------------------------------------------------
// Waits
// ---------------------------------------------------------------------------

// The operations if they can go at once; -1 with errno EAGAIN if they would wait.
static int try_now(sembuf *ops, int nops) {
  for (int i = 0; i < nops; i++) ops[i].sem_flg |= IPC_NOWAIT;
  int r = semop(ls.sid, ops, nops);
  for (int i = 0; i < nops; i++) ops[i].sem_flg &= ~IPC_NOWAIT;
  return r;
}

// Runs the operations, waiting in slices so that a wait whose partners died
// cannot last for ever. An interrupted call is retried at once (the watch is
// asked first): the lead sees SIGCHLD whenever a task ends.
static int sem_wait_loop(sembuf *ops, int nops) {
  timespec slice = {0, kSliceNs};
  for (;;) {
    // An ending signal taken just before the wait (while the lead forked
    // its tasks, say) interrupts no wait: it is looked at before each slice.
    vok_signal_look();
    if (semtimedop(ls.sid, ops, nops, &slice) == 0) return 0;
    if (errno != EINTR && errno != EAGAIN) return wait_failed;
    if (!watch_hook()) continue;
    // The partners are gone, but what they handed over before leaving is
    // still there to take.
    if (try_now(ops, nops) == 0) return 0;
    if (errno != EAGAIN && errno != EINTR) return wait_failed;
    return getpid() == ls.parent ? wait_abandoned : wait_orphaned;
  }
}

// One semaphore operation. The wait leaves SIGINT alone: a semop either
// does all its operations or none, so an interrupt cannot break a hand-off
// half-way, and the lead waits on its tasks for most of a search, where an
// interrupt that went unheard would leave ^C^C no way to end the run. The
// handler runs while the wait is suspended (it may end the run there, its
// exit handlers stopping the tasks and removing the set); when it returns,
// the wait goes on.
static int sem_run(sembuf *ops, int nops, const char *fail, int number) {
  if (try_now(ops, nops) == 0) return 0;
  int err = errno;
  int r = wait_failed;
  if (err == EAGAIN || err == EINTR) {
    r = sem_wait_loop(ops, nops);
    err = errno;
  }
  if (r == 0) return 0;
  if (r == wait_abandoned) {
    abandon_hook();
    vok_reset_locks();
    return -1;
  }
  if (r == wait_failed)
    vok_err(fail, number, strerror(err));
  else
    vok_err("The lead process has gone.\n");
  so_long_world();
}

static int lock_op(int kind, int n) {
  const lock_op_row *op = &lock_ops[kind];
  if (n < 0 || n >= kLocks) {
    vok_err("Bad lock number (%d) in %s.\n", n, op->name);
    return -1;
  }
  sembuf ops[2] = {{(unsigned short)(2 * n), op->a, 0}, {(unsigned short)(2 * n + 1), op->b, 0}};
  return sem_run(ops, 2, op->fail, n);
}

int vok_write_acquire(int n) { return lock_op(write_acquire, n); }
int vok_write_release(int n) { return lock_op(write_release, n); }
int vok_read_acquire(int n) { return lock_op(read_acquire, n); }
int vok_read_release(int n) { return lock_op(read_release, n); }

static int flag_op(int f, short delta, const char *name, const char *fail) {
  if (f < 0 || f >= kFlags) {
    vok_err("Bad flag number (%d) in %s.\n", f, name);
    return -1;
  }
  sembuf op = {(unsigned short)(2 * kLocks + f), delta, 0};
  return sem_run(&op, 1, fail, f);
}

int vok_flag_wait(int f) { return flag_op(f, -1, "vok_flag_wait", "Failed to wait on flag %d.\n [%s]\n"); }
int vok_flag_set(int f) { return flag_op(f, 1, "vok_flag_set", "Failed to raise flag %d.\n [%s]\n"); }
