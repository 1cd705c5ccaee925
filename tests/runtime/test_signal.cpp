// Signal handling of a whole run, and what a run leaves behind: each case runs
// a small lead process (a forked child of the test) and signals it from here.
#include "vok_child.h"
#include "vok_handoff_fixture.h"
#include "vok_lock.h"
#include "vok_log.h"
#include "vok_replace.h"
#include "vok_socket.h"
#include "vok_task.h"
#include "vok_test_ipc.h"
#include "vok_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>
#include <sys/mman.h>
#include <sys/shm.h>
#include <sys/socket.h>

namespace {

using handoff::hit_block;

void say_exit(void) { printf("exit handler\n"); }

void say_abort(const char *message) { printf("abort handler:%s", message); }

// Idles with every signal held back except while suspended waiting for one of
// sigs, and reports each of those once its handler has returned and the main
// flow has looked at what it recorded, as a run's main flow does at its next
// look (an ending ends the run there). One that comes while the report is
// being written stays pending until the next suspend, so each is reported
// exactly once, and nothing else (a task ending) passes for one of them.
[[noreturn]] void idle_reporting(child_ends e, std::initializer_list<int> sigs) {
  sigset_t all, open;
  sigfillset(&all);
  sigfillset(&open);
  for (int sig : sigs) sigdelset(&open, sig);
  sigprocmask(SIG_BLOCK, &all, nullptr);
  child_report(e, "r", 1);
  for (;;) {
    sigsuspend(&open);
    vok_signal_look();
    child_report(e, "h", 1);
  }
}

// The clock a foreground run times its interrupts by: a number in memory
// shared with the test, which moves it on instead of waiting.
volatile double *interrupt_now = (volatile double *)mmap(nullptr, sizeof(double), PROT_READ | PROT_WRITE,
                                                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);

double shared_clock(void) { return *interrupt_now; }

// A foreground run idling between interrupts, on the shared clock.
void interactive_run(child_ends e) {
  vok_task_interrupt_clock(shared_clock);
  vok_task_handlers(say_exit, say_abort);
  vok_setup_signals(0);
  idle_reporting(e, {SIGINT});
}

// Sends sig and waits until the child says it handled it; false when the child
// ended instead.
bool signal_handled(child_run &c, int sig) {
  kill(c.pid, sig);
  char handled;
  return child_read(c, &handled, 1);
}

// Gaps between interrupts longer than the run's limit of 0.2 s.
const double kLongGap = 0.5;

// Each run gets some interrupts kLongGap apart on its clock (each confirmed
// by the run before the clock moves on and the next is sent), then two with
// the clock standing still. Only the close pair ends it. The pair's first
// interrupt is confirmed too, as two SIGINTs still pending together would
// merge into one.
struct interrupts_row {
  const char *name;
  int apart;     // interrupts kLongGap apart before the close pair
  int warnings;  // "** Use ^C^C to really abort." lines
};

TEST(Signals, TwoCloseTogetherEndTheRun) {
  interrupts_row rows[] = {
      {"a close pair", 0, 0},
      {"one alone, then a close pair", 1, 1},
      {"two apart, then a close pair", 2, 2},
  };
  for (const interrupts_row &r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_NE(interrupt_now, MAP_FAILED);
    *interrupt_now = 100.0;
    child_run c = child_start(interactive_run);
    char ready;
    ASSERT_TRUE(child_read(c, &ready, 1));
    for (int k = 0; k < r.apart; k++) {
      ASSERT_TRUE(signal_handled(c, SIGINT)) << "ended after interrupt " << k + 1;
      *interrupt_now += kLongGap;
    }
    EXPECT_TRUE(signal_handled(c, SIGINT)) << "ended on the first of the close pair";
    kill(c.pid, SIGINT);
    int st = child_finish(c, 10.0);
    EXPECT_EQ(exit_code(st), 0) << c.out;
    EXPECT_EQ(occurrences(c.out, "** Use ^C^C to really abort.\n"), (size_t)r.warnings) << c.out;
    EXPECT_EQ(occurrences(c.out, "exit handler\n"), 1u) << c.out;
  }
}

// A run whose output is redirected ends on one interrupt, with the shell's
// status for it (once 1, as for a crash).
TEST(Signals, BackgroundRunEndsOnOneAndShrugsOffHangUp) {
  // The run reports each signal it survived; SIGINT it does not survive.
  child_run c = child_start([](child_ends e) {
    vok_setup_signals(1);
    idle_reporting(e, {SIGHUP, SIGQUIT, SIGINT});
  });
  char ready;
  ASSERT_TRUE(child_read(c, &ready, 1));
  EXPECT_TRUE(signal_handled(c, SIGHUP)) << "a hang-up ended the run";
  EXPECT_TRUE(signal_handled(c, SIGQUIT)) << "SIGQUIT ended the run";
  kill(c.pid, SIGINT);
  EXPECT_EQ(exit_code(child_finish(c, 5.0)), 130);
  EXPECT_NE(c.out.find("\n** SIGINT received.\n"), std::string::npos) << c.out;
}

// Faults end the run with status 1, from their handler; a termination asked
// for from outside with the shell's status for the signal, 128 + its number,
// at the main flow's next look.
TEST(Signals, FatalSignalsGoThroughTheAbortHandler) {
  struct row {
    int sig;
    const char *text;
    int status;
  } rows[] = {
      {SIGBUS, "abort handler:\n** SIGBUS received.\n", 1},
      {SIGILL, "abort handler:\n** SIGILL received.\n", 1},
      {SIGSEGV, "abort handler:\n** SIGSEGV received.\n", 1},
      {SIGFPE, "abort handler:\n** SIGFPE received.\n", 1},
      {SIGTERM, "abort handler:\n** SIGTERM received.\n", 143},
      {SIGHUP, "abort handler:\n** SIGHUP received.\n", 129},
  };
  for (const row &r : rows) {
    child_run c = child_start([&](child_ends) {
      vok_task_handlers(say_exit, say_abort);
      vok_setup_signals(0);
      raise(r.sig);
      vok_signal_look();
    });
    EXPECT_EQ(exit_code(child_finish(c, 5.0)), r.status) << r.text;
    EXPECT_EQ(c.out, r.text);
  }
}

bool default_disposition(int sig) {
  struct sigaction now;
  return sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_DFL;
}

// The run's setup leaves SIGSYS and SIGCONT alone; their handlers, called
// directly, report through the same paths as the installed ones.
TEST(Signals, SysAndContHandlersAreLeftOutOfTheSetup) {
  child_run c = child_start([](child_ends e) {
    vok_task_handlers(say_exit, say_abort);
    vok_setup_signals(0);
    int untouched = default_disposition(SIGSYS) && default_disposition(SIGCONT);
    child_report(e, &untouched, sizeof untouched);
    vok_sigcont_handler(SIGCONT);
    int reinstalled = vok_signal(SIGCONT, SIG_DFL) == vok_sigcont_handler;
    child_report(e, &reinstalled, sizeof reinstalled);
    vok_sigsys_handler(SIGSYS);
  });
  int untouched = 0, reinstalled = 0;
  EXPECT_TRUE(child_read(c, &untouched, sizeof untouched));
  EXPECT_TRUE(child_read(c, &reinstalled, sizeof reinstalled));
  EXPECT_EQ(untouched, 1);
  EXPECT_EQ(reinstalled, 1);
  EXPECT_EQ(exit_code(child_finish(c, 5.0)), 1);
  EXPECT_EQ(c.out, "Vok process ID " + std::to_string(c.pid) + " received SIGCONT\nabort handler:\n** SIGSYS received.\n");
}

int closed_messages = 0;
void close_messages(void) { closed_messages++; }

// The handler only notes the broken pipe; the main flow's next look closes
// the message window's link and says so once. A pipe that breaks on the way
// out, with no look left, is reported as the run ends.
TEST(Signals, BrokenMessagePipeClosesTheWindowAndGoesOn) {
  for (bool at_exit : {false, true}) {
    SCOPED_TRACE(at_exit ? "on the way out" : "while running");
    closed_messages = 0;
    child_run c = child_start([&](child_ends) {
      vok_task_close_messages(close_messages);
      vok_setup_signals(0);
      int ends[2];
      if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends)) _exit(3);
      close(ends[1]);
      if (at_exit) {
        vok_socket_send(ends[0], "lost\n", 5);
        exit(0);
      }
      for (int k = 0; k < 3; k++) {
        vok_socket_send(ends[0], "lost\n", 5);
        vok_signal_look();
      }
      vok_msg("still running, closed %d times\n", closed_messages);
      exit(0);
    });
    EXPECT_EQ(exit_code(child_finish(c, 5.0)), 0);
    EXPECT_EQ(c.out, at_exit ? "*Error* SIGPIPE received. Trying to continue...\n"
                             : "*Error* SIGPIPE received. Trying to continue...\nstill running, closed 3 times\n");
  }
}

TEST(Signals, ReapsFinishedChildrenWithoutWaitingForLiveOnes) {
  child_run c = child_start([](child_ends e) {
    vok_setup_signals(0);
    fflush(nullptr);
    pid_t slow = fork();
    if (slow == 0)
      for (;;) pause();  // lives until killed below
    // Three children end while SIGCHLD is held back, so their signals merge
    // into one: a handler that waits once per signal would leave zombies.
    sigset_t chld, old;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    sigprocmask(SIG_BLOCK, &chld, &old);
    pid_t quick[3];
    for (pid_t &q : quick)
      if ((q = fork()) == 0) _exit(0);
    // Waits until each has ended without reaping it (WNOWAIT leaves the
    // zombie for the handler).
    for (pid_t q : quick) {
      siginfo_t info;
      while (waitid(P_PID, (id_t)q, &info, WEXITED | WNOWAIT) == -1 && errno == EINTR) {
      }
    }
    // The SIGCHLD held back is delivered before sigprocmask returns.
    sigprocmask(SIG_SETMASK, &old, nullptr);
    int reaped = 0;
    for (pid_t q : quick) reaped += waitpid(q, nullptr, WNOHANG) == -1 && errno == ECHILD;
    int running = waitpid(slow, nullptr, WNOHANG) == 0;
    kill(slow, SIGKILL);
    child_report(e, &reaped, sizeof reaped);
    child_report(e, &running, sizeof running);
    exit(0);
  });
  int reaped = 0, running = 0;
  EXPECT_TRUE(child_read(c, &reaped, sizeof reaped)) << "the run blocked on a live child";
  EXPECT_TRUE(child_read(c, &running, sizeof running));
  EXPECT_EQ(reaped, 3);
  EXPECT_EQ(running, 1);
  EXPECT_EQ(exit_code(child_finish(c, 5.0)), 0);
}

// --- What a run leaves behind ------------------------------------------------

// A segment the run left behind: one still there. A segment goes when the
// last process holding it ends, so the cases look once the lead and every
// task have ended.
bool segment_left(int id) {
  shmid_ds ds;
  return shmctl(id, IPC_STAT, &ds) == 0;
}

enum run_end { normal_exit, error_exit, double_interrupt, waiting_interrupt, killed_worker, lead_crash, worker_crash,
               terminated, hung_up };

const int kTasks = 3;

struct run_ids {
  int sem, shm[2];
};

// What the program's entry sets up in a lead: its tasks and locks, the exit
// handlers that remove them, and the ending handlers (the interrupt clock
// shared with the test).
void set_up_lead(void) {
  vok_setup_tasks(kTasks, 0);
  vok_alloc_locks();
  atexit(vok_sm_exit);
  atexit(vok_free_locks);
  atexit(vok_kill_tasks);
  vok_task_handlers(nullptr, nullptr);
  vok_setup_signals(0);
  vok_task_interrupt_clock(shared_clock);
}

// A lead set up as the program entry sets one up, then ended one way.
void lead_run(child_ends e, run_end how) {
  set_up_lead();
  hit_block *shared = (hit_block *)vok_sm_get(sizeof(hit_block));
  void *box = vok_sm_get(12);

  run_ids ids = {vok_lock_id(), {vok_sm_id(shared), vok_sm_id(box)}};
  int t = vok_start_tasks(kTasks);
  if (t >= 0) {
    // The tasks start work when the lead raises flag 0, which it never does
    // in the runs that end while they wait.
    vok_flag_wait(0);
    if (t == 1 && how == killed_worker) raise(SIGKILL);
    if (t == 1 && how == worker_crash) raise(SIGSEGV);
    handoff::stream_items(shared, 50, t, kTasks, 2000);
    vok_end_task(t);
  }
  // Tell the test the ids and wait until it has looked them up.
  child_report(e, &ids, sizeof ids);
  child_wait_go(e);

  if (how == double_interrupt) idle_reporting(e, {SIGINT});
  if (how == terminated) idle_reporting(e, {SIGTERM});
  if (how == hung_up) idle_reporting(e, {SIGHUP});
  if (how == lead_crash) raise(SIGSEGV);
  // Interrupted while it waits for results that never come: the tasks wait
  // for a start that is never given.
  if (how == waiting_interrupt) child_report(e, "w", 1);
  else
    for (int k = 0; k < kTasks; k++) vok_flag_set(0);
  int r = handoff::collect(shared, kTasks, nullptr, nullptr);
  if (how == error_exit) {
    vok_err("Giving up.\n");
    exit(1);
  }
  printf("collected: %d\n", r);
  exit(0);
}

TEST(RunEnd, NoSegmentOrSemaphoreSetIsLeftBehind) {
  struct row {
    const char *name;
    run_end how;
    int status;
    const char *says;
  } rows[] = {
      {"normal exit", normal_exit, 0, "collected: 0\n"},
      {"error exit", error_exit, 1, "*Error* Giving up.\n"},
      {"^C^C", double_interrupt, 0, ""},
      {"^C^C while the lead waits on its tasks", waiting_interrupt, 0, ""},
      {"killed worker", killed_worker, 0, "was killed by signal 9.\n"},
      {"crash in the lead", lead_crash, 1, "\n** SIGSEGV received.\n"},
      {"crash in a worker", worker_crash, 1, "Child task aborting: \n** SIGSEGV received.\n"},
      {"SIGTERM to the lead", terminated, 143, "\n** SIGTERM received.\n"},
      {"SIGHUP to the lead", hung_up, 129, "\n** SIGHUP received.\n"},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    child_run c = child_start([&](child_ends e) { lead_run(e, r.how); });
    run_ids ids;
    ASSERT_TRUE(child_read(c, &ids, sizeof ids)) << "no ids from the run";
    std::set<int> shm = ipcs_ids("-m"), sem = ipcs_ids("-s");
    EXPECT_TRUE(sem.count(ids.sem)) << "ipcs does not list the run's semaphore set";
    EXPECT_TRUE(shm.count(ids.shm[0]) && shm.count(ids.shm[1]));
    std::vector<pid_t> tasks = children_of(c.pid);
    EXPECT_EQ(tasks.size(), (size_t)kTasks);
    process_watch watch(tasks);
    *interrupt_now = 100.0;  // stands still: any two interrupts are close
    child_go(c);
    if (r.how == waiting_interrupt) {
      // Once the lead sleeps it is in its wait for the tasks' results (once
      // the wait ignored interrupts, and the run went on waiting for ever).
      char waiting;
      EXPECT_TRUE(child_read(c, &waiting, 1));
      EXPECT_TRUE(process_sleeping(c.pid));
      kill(c.pid, SIGINT);
      EXPECT_TRUE(signal_taken(c.pid, SIGINT));
      kill(c.pid, SIGINT);
    }
    if (r.how == double_interrupt) {
      char ready;
      EXPECT_TRUE(child_read(c, &ready, 1));
      EXPECT_TRUE(signal_handled(c, SIGINT));
      kill(c.pid, SIGINT);
    }
    if (r.how == terminated || r.how == hung_up) {
      char ready;
      EXPECT_TRUE(child_read(c, &ready, 1));
      kill(c.pid, r.how == terminated ? SIGTERM : SIGHUP);
    }
    int st = child_finish(c, 20.0);
    EXPECT_EQ(exit_code(st), r.status) << c.out;
    EXPECT_NE(c.out.find(r.says), std::string::npos) << c.out;
    EXPECT_TRUE(watch.all_end(10.0)) << "a task outlived the run";

    sem = ipcs_ids("-s");
    EXPECT_FALSE(sem.count(ids.sem)) << "semaphore set left behind";
    EXPECT_FALSE(segment_left(ids.shm[0]) || segment_left(ids.shm[1])) << "segment left behind";
  }
}

// A lead that cannot look at the ending a signal asked for (it waits on a
// terminal's input, say) is ended by the alarm a few seconds later, with
// the signal's status, by what a handler may do: its tasks killed, its
// semaphore set removed, the temporary of its unfinished save unlinked, the
// signal's line written. Its segments go with the last process holding them.
[[noreturn]] void deaf_lead(child_ends e, const std::string &save) {
  set_up_lead();
  void *box = vok_sm_get(64);
  run_ids ids = {vok_lock_id(), {vok_sm_id(box), -1}};
  int t = vok_start_tasks(kTasks);
  if (t >= 0) {
    vok_flag_wait(0);  // never raised
    vok_end_task(t);
  }
  int fd = -1;
  vok_replacement *pending = vok_replace_open(save.c_str(), &fd);
  if (!pending) exit(3);
  child_report(e, &ids, sizeof ids);
  child_wait_go(e);  // never given: the read goes on after each handler
  exit(4);
}

TEST(RunEnd, ALeadThatCannotLookIsEndedByTheAlarm) {
  const struct {
    const char *name;
    int sig, times, status;
    const char *says;
  } kRows[] = {{"SIGTERM", SIGTERM, 1, 143, "\n** SIGTERM received.\n"},
               {"^C^C", SIGINT, 2, 130, "\n** SIGINT received.\n"}};
  for (const auto &r : kRows) {
    SCOPED_TRACE(r.name);
    scratch_dir dir("vok_deaf");
    std::string save = dir.file("saved.pdb");
    *interrupt_now = 100.0;  // stands still: two interrupts are a pair
    child_run c = child_start([&](child_ends e) { deaf_lead(e, save); });
    run_ids ids;
    ASSERT_TRUE(child_read(c, &ids, sizeof ids)) << "no ids from the run";
    EXPECT_EQ(folder_files(dir.path).size(), 1u) << "no temporary while saving";
    process_watch watch(children_of(c.pid));
    for (int k = 0; k < r.times; k++) {
      if (k) {
        EXPECT_TRUE(signal_taken(c.pid, r.sig));
      }
      kill(c.pid, r.sig);
    }
    EXPECT_EQ(exit_code(child_finish(c, 30.0)), r.status) << c.out;
    // Ends with the signal's line (a run's start may also report the locks
    // of a dead run it removed).
    EXPECT_GE(c.out.size(), strlen(r.says)) << c.out;
    EXPECT_EQ(c.out.substr(c.out.size() - std::min(c.out.size(), strlen(r.says))), r.says);
    EXPECT_TRUE(watch.all_end(10.0)) << "a task outlived the run";
    EXPECT_TRUE(semaphore_set_gone(ids.sem)) << "semaphore set left behind";
    EXPECT_FALSE(segment_left(ids.shm[0])) << "segment left behind";
    EXPECT_TRUE(folder_files(dir.path).empty()) << "temporary left behind";
  }
}

// A lead killed outright runs nothing: its tasks end with it (busy ones as
// well as ones waiting on a lock), its segments go with the last of them, and
// the semaphore set it could not remove is removed by the next run.
[[noreturn]] void killable_lead(child_ends e, bool busy) {
  vok_setup_tasks(kTasks, 0);
  vok_alloc_locks();
  void *box = vok_sm_get(64);
  run_ids ids = {vok_lock_id(), {vok_sm_id(box), -1}};
  int t = vok_start_tasks(kTasks);
  if (t >= 0) {
    if (busy)
      for (;;) pause();  // never looks at its lead
    vok_flag_wait(0);  // never raised
    vok_end_task(t);
  }
  child_report(e, &ids, sizeof ids);
  for (;;) pause();
}

TEST(RunEnd, TasksOfALeadKilledOutrightEndAndTheNextRunRemovesItsLocks) {
  for (bool busy : {true, false}) {
    SCOPED_TRACE(busy ? "tasks busy" : "tasks waiting on a lock");
    child_run c = child_start([&](child_ends e) { killable_lead(e, busy); });
    run_ids ids;
    ASSERT_TRUE(child_read(c, &ids, sizeof ids)) << "no ids from the run";
    std::vector<pid_t> tasks = children_of(c.pid);
    EXPECT_EQ(tasks.size(), (size_t)kTasks);
    process_watch watch(tasks);
    pid_t lead = c.pid;
    kill(lead, SIGKILL);
    child_finish(c, 10.0);
    EXPECT_TRUE(watch.all_end(10.0)) << "a task outlived its lead";
    EXPECT_FALSE(segment_left(ids.shm[0])) << "segment left behind";
    EXPECT_EQ(segments_made_by(lead), 0);
    // The next run (or any run starting meanwhile) removes the dead lead's set.
    child_run next = child_start([](child_ends) {
      vok_alloc_locks();
      vok_free_locks();
      exit(0);
    });
    EXPECT_EQ(exit_code(child_finish(next, 10.0)), 0) << next.out;
    EXPECT_EQ(semaphore_set_of_key(vok_lock_key(lead)), -1) << next.out;
    EXPECT_TRUE(semaphore_set_gone(ids.sem)) << "semaphore set left behind";
  }
}

}  // namespace
