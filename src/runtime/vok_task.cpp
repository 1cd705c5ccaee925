// Worker tasks and signal handling: see vok_task.h.
#include "vok_task.h"

#include "vok_file.h"
#include "vok_lock.h"
#include "vok_log.h"
#include "vok_progress.h"
#include "vok_replace.h"
#include "vok_system.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/sem.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const int kMaxTasks = VOK_MAX_TASKS;
// Two interrupts closer than this end an interactive run.
const double kDoubleInterrupt = 0.2;

// The tasks of the current stage. The SIGCHLD handler writes done and status,
// so those are sig_atomic_t; the lead writes pid and count with SIGCHLD
// blocked.
struct task_state {
  int ntask;                                  // fixed at start-up, 0..16
  pid_t lead_pid;
  int lead_iam;                               // 1 in the lead, 0 in a task
  pid_t child_pid[kMaxTasks];
  volatile sig_atomic_t child_done[kMaxTasks];    // reaped
  volatile sig_atomic_t child_status[kMaxTasks];  // its wait status
  volatile sig_atomic_t nchild;
  task_exit_fn exit_handler;
  task_abort_fn abort_handler;
  task_end_fn end_handler;
};

task_state ts = {0, 0, 1, {0}, {0}, {0}, 0, nullptr, nullptr, nullptr};

void close_nothing(void) {}

close_messages_fn close_messages_hook = close_nothing;
cpu_count_fn cpu_probe = vok_cpus_online;

// The monotonic clock keeps the gap between interrupts honest when the wall
// clock is adjusted.
double monotonic_seconds(void) {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}
seconds_fn interrupt_clock = monotonic_seconds;

// Times of the last two interrupts, seconds since the first one of the run;
// the start values are far apart so that no first interrupt ends the run.
const double kRingStart[2] = {-1000.0, 1000.0};
double int_ring[2] = {kRingStart[0], kRingStart[1]};
int int_index = 0;
int int_started = 0;
double int_origin = 0.0;

int pipe_reported = 0;

// How long the main flow has to look at an ending before the alarm ends the
// run itself.
const unsigned kEndingFallback = 3;  // seconds

// What the ending handlers record. The handlers write these and the main
// flow reads them, so they are sig_atomic_t; the pipe is made once.
enum ending_kind { END_NONE, END_INTERRUPT, END_TERMINATE, END_TASK_REPORT, END_FATAL };

struct ending_state {
  volatile sig_atomic_t kind;       // ending_kind: what asked the run to end
  volatile sig_atomic_t sig;        // the signal that did
  volatile sig_atomic_t status;     // the status the alarm ends with
  volatile sig_atomic_t started;    // the main flow is ending the run
  volatile sig_atomic_t hint;       // a lone interrupt waits for its answer
  volatile sig_atomic_t pipe_lost;  // a broken pipe waits for its report
  volatile sig_atomic_t single_interrupt;  // one interrupt ends the run
  int wake[2];                      // the wake-up pipe, -1 before it is made
};

ending_state ends = {END_NONE, 0, 0, 0, 0, 0, 0, {-1, -1}};

struct fatal_row {
  int sig;
  const char *text;
};

const fatal_row fatal_signals[] = {
    {SIGBUS, "\n** SIGBUS received.\n"},   {SIGILL, "\n** SIGILL received.\n"},
    {SIGSEGV, "\n** SIGSEGV received.\n"}, {SIGTERM, "\n** SIGTERM received.\n"},
    {SIGFPE, "\n** SIGFPE received.\n"},   {SIGINT, "\n** SIGINT received.\n"},
    {SIGHUP, "\n** SIGHUP received.\n"},
};
const int kFatalRows = sizeof fatal_signals / sizeof fatal_signals[0];

// Faults take the fatal path; the endings are held back once a run is on its
// way out.
const int kFaultSignals[] = {SIGBUS, SIGILL, SIGSEGV, SIGFPE};
const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

// ---------------------------------------------------------------------------
// Bookkeeping of the stage's tasks
// ---------------------------------------------------------------------------

static void block_signal(int sig, sigset_t *old) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_BLOCK, &set, old);
}

static void block_sigchld(sigset_t *old) { block_signal(SIGCHLD, old); }

static void restore_mask(const sigset_t *old) { sigprocmask(SIG_SETMASK, old, nullptr); }

static void add_endings(sigset_t *set);

// Across the forks of a stage, the signals that end a run or a task wait
// too. A child takes the lead's handlers with it and only becomes a task a
// few calls later: an ending signal taken before then (a terminal signals
// every process of its job at once) would run the lead's way out in the
// child, and a SIGTSTP from the lead would stop it for good, holding the
// lead's pipes. The lead, for its part, must have noted a child before it
// can stop it on the way out.
static void block_for_fork(sigset_t *old) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGCHLD);
  sigaddset(&set, SIGTSTP);
  sigaddset(&set, SIGUSR1);
  add_endings(&set);
  sigprocmask(SIG_BLOCK, &set, old);
}

static void note_ended(pid_t pid, int status) {
  for (int i = 0; i < ts.nchild; i++) {
    if (ts.child_pid[i] != pid) continue;
    ts.child_status[i] = status;
    ts.child_done[i] = 1;
  }
}

// Reaps every finished child without ever blocking on a live one (a task, a
// pipe child or the message window), recording the stage's tasks.
static void reap_children(int) {
  int saved = errno;
  int status;
  pid_t pid;
  while ((pid = waitpid(-1, &status, WNOHANG)) > 0) note_ended(pid, status);
  vok_signal(SIGCHLD, reap_children);
  errno = saved;
}

// Looks at each task not yet known to have ended. One reaped by some other
// wait (its status lost) counts as a normal end.
static void refresh_tasks(void) {
  sigset_t old;
  block_sigchld(&old);
  for (int i = 0; i < ts.nchild; i++) {
    if (ts.child_done[i]) continue;
    int status = 0;
    pid_t r = waitpid(ts.child_pid[i], &status, WNOHANG);
    if (r == ts.child_pid[i] || (r == -1 && errno == ECHILD)) {
      ts.child_status[i] = r == -1 ? 0 : status;
      ts.child_done[i] = 1;
    }
  }
  restore_mask(&old);
}

static int ended_badly(int i) {
  int st = ts.child_status[i];
  return ts.child_done[i] && !(WIFEXITED(st) && WEXITSTATUS(st) == 0);
}

static int live_tasks(void) {
  int live = 0;
  for (int i = 0; i < ts.nchild; i++) live += !ts.child_done[i];
  return live;
}

static double seconds_since(const timespec &t0) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)(now.tv_sec - t0.tv_sec) + 1e-9 * (double)(now.tv_nsec - t0.tv_nsec);
}

// Polls until every task of the stage has ended or the time is up; 1 when
// none is left. Tasks past their end marker leave within microseconds, so the
// pauses start short and double up to 10 ms.
static int await_tasks(double seconds) {
  timespec start, pause = {0, 20000};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    refresh_tasks();
    if (!live_tasks()) return 1;
    if (seconds_since(start) >= seconds) return 0;
    nanosleep(&pause, nullptr);
    if (pause.tv_nsec < 10000000) pause.tv_nsec *= 2;
  }
}

// Sends sig to every task still running; the number signalled.
static int signal_tasks(int sig) {
  int sent = 0;
  for (int i = 0; i < ts.nchild; i++) {
    if (ts.child_done[i] || ts.child_pid[i] <= 0) continue;
    kill(ts.child_pid[i], sig);
    sent++;
  }
  return sent;
}

// Kills what is left of the stage and reaps it; SIGKILL cannot be caught, so
// the blocking waits end.
static void kill_stage(void) {
  sigset_t old;
  block_sigchld(&old);
  signal_tasks(SIGKILL);
  for (int i = 0; i < ts.nchild; i++) {
    if (ts.child_done[i]) continue;
    int status = 0;
    pid_t r;
    while ((r = waitpid(ts.child_pid[i], &status, 0)) == -1 && errno == EINTR) {
    }
    ts.child_status[i] = r == ts.child_pid[i] ? status : 0;
    ts.child_done[i] = 1;
  }
  restore_mask(&old);
}

static void report_dead_task(int i) {
  int st = ts.child_status[i];
  if (WIFSIGNALED(st))
    vok_err("Worker task %d (pid %d) was killed by signal %d.\n", i, (int)ts.child_pid[i], WTERMSIG(st));
  else
    vok_err("Worker task %d (pid %d) ended with status %d.\n", i, (int)ts.child_pid[i], WEXITSTATUS(st));
}

// Watch hook of the lock waits. In the lead: the stage cannot complete once a
// task died abnormally (it may have died holding a lock, which has no undo)
// or once every task has ended. In a task: its lead is gone.
//
// The lead waits on its tasks for most of a forked stage, and a task may fill
// no block for many seconds: while the stage goes on, each look also sends
// the last progress report again, so that the window stays alive and an
// Abort pressed meanwhile raises the flag the tasks watch. The tasks are
// looked at first: the report may print (the hint of a lone ^C) or pass
// events, and output that waits must not keep the lead from seeing that
// its tasks have ended.
static int stage_lost(void) {
  if (!ts.lead_iam) return getppid() != ts.lead_pid;
  if (ts.nchild < 1) return 0;
  // A run asked to end ends here, before its stopped tasks count as lost.
  if (ends.kind != END_NONE) vok_signal_look();
  refresh_tasks();
  for (int i = 0; i < ts.nchild; i++)
    if (ended_badly(i)) return 1;
  if (!live_tasks()) return 1;
  vok_progress_poll();
  return 0;
}

// Abandon hook: the lead gave up waiting on its tasks. What the stage
// handed over is only part of its answer, so the computation it belongs to
// fails: it stops as an aborted one does, keeping nothing.
static void end_stage(void) {
  int bad = 0;
  for (int i = 0; i < ts.nchild; i++)
    if (ended_badly(i)) {
      report_dead_task(i);
      bad++;
    }
  if (!bad) vok_err("Worker tasks ended before handing over all their results.\n");
  kill_stage();
  vok_wrn("Stage stopped: its results are incomplete.\n");
  vok_progress_fail();
}

// ---------------------------------------------------------------------------
// Task side
// ---------------------------------------------------------------------------

// A task never runs the exit handlers, so it removes the temporaries of any
// file it was writing itself.
[[noreturn]] static void leave_task(int status) {
  vok_fflush(nullptr);
  vok_replace_cleanup();
  _exit(status);
}

// Any exit() inside a task ends here first, so the handlers inherited from
// the lead (removing the shared memory and semaphores, writing the log's
// closing banner) never run in a task.
static void task_exit_guard(int status, void *) { leave_task(status); }

// Writes n bytes to standard output without ever waiting: a handler that
// waited on a pipe nobody reads, or on a terminal held by ^S, would keep the
// run from ending, and the alarm's handler runs with every signal held. A
// file takes the bytes at once. A pipe or a terminal is written through a
// non-blocking description of its own, opened anew, so that the flags of
// the one the run shares with its shell stay as they are; a socket takes a
// send that does not wait. A line that does not fit is dropped.
static void write_without_waiting(const char *bytes, size_t n) {
  struct stat st;
  if (fstat(STDOUT_FILENO, &st) != 0) return;
  ssize_t r;
  if (S_ISREG(st.st_mode)) {
    r = write(STDOUT_FILENO, bytes, n);
  } else if (S_ISSOCK(st.st_mode)) {
    r = send(STDOUT_FILENO, bytes, n, MSG_DONTWAIT | MSG_NOSIGNAL);
  } else {
    int fd = open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    r = write(fd, bytes, n);
    close(fd);
  }
  (void)r;
}

// Writes the two texts as one line, which is all a handler may do to speak:
// the standard streams and the message window's link may be half-way
// through a write of the code it interrupted.
static void say_from_handler(const char *a, const char *b) {
  char line[256];
  size_t n = 0;
  const char *texts[2] = {a, b};
  for (const char *t : texts)
    for (; t && *t && n < sizeof line; t++) line[n++] = *t;
  write_without_waiting(line, n);
}

// A task's way out from a handler: its line, its temporaries removed, _exit.
// What the standard streams still buffer is a part line at most (the lead
// makes standard output line-buffered) and is dropped.
[[noreturn]] static void task_leaves_now(const char *a, const char *b, int status) {
  if (a) say_from_handler(a, b);
  vok_replace_cleanup();
  _exit(status);
}

static void task_stop(int) { task_leaves_now("*Error* Child task received \"STOP\": aborting.\n", nullptr, 1); }

// The lead is quitting at its user's request: nothing went wrong, so the
// task leaves without a word.
static void task_quit(int) { task_leaves_now(nullptr, nullptr, 0); }

// A task told to end (SIGTERM, SIGHUP) or faulting: its lead hears of it by
// SIGTERM and takes the fatal path.
[[noreturn]] static void task_aborts_now(const char *text) {
  say_from_handler("*Error* Child task aborting: ", text);
  kill(ts.lead_pid, SIGTERM);
  task_leaves_now(nullptr, nullptr, 1);
}

// Runs with SIGINT held back since the fork: the terminal's ^C reaches the
// tasks too (one process group), and the lead alone answers it. Ignoring it
// before the mask opens discards one already pending.
static void become_task(const sigset_t *mask) {
  ts.lead_iam = 0;
  ts.nchild = 0;
  // A task ends with its lead, however the lead ends: a task busy in its
  // share of the work never looks at the lead, and one left running would
  // hold the shared memory for nothing. SIGKILL, as the task has nothing to
  // clean up. A lead gone before the request is seen through getppid.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != ts.lead_pid) _exit(1);
  // An ending the lead has yet to look at is the lead's: the task hears it
  // through the abort flag.
  ends.kind = END_NONE, ends.hint = 0, ends.pipe_lost = 0;
  for (int &fd : ends.wake) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  vok_signal(SIGINT, SIG_IGN);
  vok_signal(SIGALRM, SIG_IGN);
  vok_signal(SIGTSTP, task_stop);
  vok_signal(SIGUSR1, task_quit);
  close(0);
  on_exit(task_exit_guard, nullptr);
  // A task now: signals held since the fork reach the task's handlers.
  restore_mask(mask);
}

// ---------------------------------------------------------------------------
// Signal handlers
// ---------------------------------------------------------------------------

static const char *signal_text(int sig) {
  for (int i = 0; i < kFatalRows; i++)
    if (fatal_signals[i].sig == sig) return fatal_signals[i].text;
  return "\n** Fatal signal received.\n";
}

static void add_endings(sigset_t *set) {
  for (int sig : kEndingSignals) sigaddset(set, sig);
}

// The alarm of an ending the main flow did not carry out in time: the run
// ends here, with what a handler may do. The tasks are killed (they would
// die with the lead anyway, but not before it is reaped), the semaphore set
// is removed (the segments go with their last process), the temporaries of
// unfinished saves are unlinked.
static void ending_fallback(int) {
  for (int i = 0; i < ts.nchild; i++)
    if (!ts.child_done[i] && ts.child_pid[i] > 0) kill(ts.child_pid[i], SIGKILL);
  int sid = vok_lock_id();
  if (sid != -1) semctl(sid, 0, IPC_RMID);
  vok_replace_cleanup();
  if (ends.sig) say_from_handler(signal_text(ends.sig), nullptr);
  _exit(ends.status);
}

static void wake_main_flow(void) {
  if (ends.wake[1] < 0) return;
  ssize_t r = write(ends.wake[1], "!", 1);  // a full pipe already wakes it
  (void)r;
}

// Records an ending (the first one only), stops the search and every task
// at their next look, wakes the main flow and arms the alarm.
static void ask_to_end(int kind, int sig, int status) {
  if (ends.kind != END_NONE) return;
  ends.sig = sig;
  ends.status = status;
  ends.kind = kind;
  vok_progress_stop_run();
  wake_main_flow();
  alarm(kEndingFallback);
}

// The lead's way out on the fatal path and on a termination: stop the tasks,
// tell the user (through the GUI's abort handler when there is one), and exit
// with status, so the exit handlers remove the locks and segments and close
// the log. The fatal path comes here from its handler: the alarm bounds it.
[[noreturn]] static void end_lead(const char *message, int status) {
  ask_to_end(END_FATAL, 0, status);
  ends.started = 1;
  vok_kill_tasks();
  // The abort handler leaves with status 1: a termination keeps its own.
  if (status != 1 && ts.end_handler)
    ts.end_handler(message, status);
  else if (ts.abort_handler)
    ts.abort_handler(message);
  else
    vok_msg("%s", message);
  vok_fflush(nullptr);
  exit(status);
}

static void fatal_signal(int sig) {
  if (!ts.lead_iam) task_aborts_now(signal_text(sig));
  ask_to_end(END_FATAL, sig, 1);
  vok_abort_tasks(signal_text(sig));
}

static int sent_by_task(const siginfo_t *info) {
  if (!info || info->si_code != SI_USER) return 0;
  for (int i = 0; i < ts.nchild; i++)
    if (ts.child_pid[i] == info->si_pid) return 1;
  return 0;
}

static double since_first_interrupt(void) {
  double now = interrupt_clock();
  if (!int_started) {
    int_started = 1;
    int_origin = now;
  }
  return now - int_origin;
}

// 1 when this interrupt and the one before came less than kDoubleInterrupt
// apart; else 0, with the hint asked for unless this is the run's first.
static int second_of_a_pair(void) {
  int_ring[int_index] = since_first_interrupt();
  int_index ^= 1;
  double gap = int_ring[0] - int_ring[1];
  if (gap < 0) gap = -gap;
  if (gap < kDoubleInterrupt) return 1;
  int first = int_ring[0] == kRingStart[0] || int_ring[1] == kRingStart[1];
  if (!first) ends.hint = 1;
  return 0;
}

// SIGTERM and SIGHUP, and SIGINT: a run told to end from outside (a plain
// kill, a job scheduler's time limit, timeout, a closed terminal, ^C^C, or
// one ^C with the output redirected) ends as the fatal path does, with the
// status a shell gives a process killed by the signal, 128 + the signal
// number. A SIGTERM from one of the lead's own tasks is that task's report of
// its own fatal signal: the fatal path and status 1. A task told to end takes
// the fatal path too, so its lead hears of it. Only recorded here: see the
// header.
static void ending_signal(int sig, siginfo_t *info, void *) {
  int saved = errno;
  if (!ts.lead_iam) task_aborts_now(signal_text(sig));
  if (sig != SIGINT || ends.single_interrupt)
    ask_to_end(sent_by_task(info) ? END_TASK_REPORT : END_TERMINATE, sig, sent_by_task(info) ? 1 : 128 + sig);
  else if (second_of_a_pair())
    ask_to_end(END_INTERRUPT, sig, 128 + sig);
  else if (ends.hint)
    wake_main_flow();
  errno = saved;
}

static void install_ending(int sig) {
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_sigaction = ending_signal;
  // The calls the signal lands in go on, as they would without it.
  sa.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&sa.sa_mask);
  add_endings(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
}

// The message window went away: noted for the main flow, which closes the
// redirection (later messages go to standard output) and reports it once.
static void lost_pipe(int) {
  ends.pipe_lost = 1;
  wake_main_flow();
}

static void report_lost_pipe(void) {
  if (!ends.pipe_lost) return;
  ends.pipe_lost = 0;
  close_messages_hook();
  if (pipe_reported) return;
  pipe_reported = 1;
  vok_err("SIGPIPE received. Trying to continue...\n");
}

// A pipe that broke on the way out (the message window closed first) is
// still reported.
static void report_at_exit(void) {
  if (ts.lead_iam) report_lost_pipe();
}

// The main flow carries out the ending the handler recorded: a double
// interrupt through the exit handler, a termination or a task's report
// through end_lead.
[[noreturn]] static void carry_out_ending(void) {
  int sig = ends.sig;
  if (ends.kind == END_INTERRUPT) {
    if (ts.exit_handler) ts.exit_handler();
    vok_fflush(nullptr);
    exit(0);
  }
  end_lead(signal_text(sig), ends.kind == END_TASK_REPORT ? 1 : 128 + sig);
}

static void make_wake_pipe(void) {
  if (ends.wake[0] >= 0) return;
  if (pipe2(ends.wake, O_NONBLOCK | O_CLOEXEC) != 0) ends.wake[0] = ends.wake[1] = -1;
}

static void shrug(int sig) { vok_signal(sig, shrug); }

// ---------------------------------------------------------------------------
// Public functions
// ---------------------------------------------------------------------------

int vok_setup_tasks(int ntask, int cpus) {
  ts.lead_pid = getpid();
  ts.lead_iam = 1;
  int online = cpu_probe();
  int n;
  if (ntask >= 1)
    n = ntask;
  else if (cpus < 0)
    n = online;
  else if (cpus <= 1 || online <= 1)
    n = 0;
  else
    n = cpus < online ? cpus : online;
  if (n > kMaxTasks) n = kMaxTasks;
  ts.ntask = n < 0 ? 0 : n;
  return ts.ntask;
}

int vok_get_ntask(void) { return ts.ntask; }

int vok_lead_iam(void) { return ts.lead_iam; }

int vok_start_tasks(int n) {
  vok_fflush(nullptr);
  vok_wait_tasks();
  ts.nchild = 0;
  if (n < 1) return -1;
  if (n > kMaxTasks) n = kMaxTasks;
  // The forking process is the lead, whatever happened since start-up (a
  // background run forks itself after vok_setup_tasks).
  ts.lead_pid = getpid();
  vok_lock_hooks(stage_lost, end_stage);
  // Signals wait one fork at a time, and each task is recorded before they
  // are let through, so an interrupt during the forks finds every task its
  // way out must stop; two ^C typed while a stage starts stay two.
  for (int t = 0; t < n; t++) {
    // A run asked to end forks no more: a fork of a large lead takes a
    // while, and the signals held meanwhile interrupt no wait.
    vok_signal_look();
    sigset_t old;
    block_for_fork(&old);
    pid_t pid = fork();
    if (pid == -1) {
      vok_err("Vok failed to fork subtasks.\n [%s]\n", strerror(errno));
      restore_mask(&old);
      exit(1);
    }
    if (pid == 0) {
      become_task(&old);
      return t;
    }
    ts.child_pid[t] = pid;
    ts.child_status[t] = 0;
    ts.child_done[t] = 0;
    ts.nchild = t + 1;
    restore_mask(&old);
  }
  return -1;
}

void vok_end_task(int index) {
  (void)index;
  leave_task(0);
}

int vok_wait_tasks(void) {
  if (!ts.lead_iam || ts.nchild < 1) return 0;
  if (!await_tasks(2.0)) kill_stage();
  int bad = 0;
  for (int i = 0; i < ts.nchild; i++) bad += ended_badly(i);
  return bad;
}

// A task may be unable to act on the request (a signal that reached it
// inside a write holds the stream's lock its handler needs): what is left
// after the wait is killed and reaped, so that no task outlives the lead.
static void stop_tasks(int sig) {
  if (!ts.lead_iam || ts.nchild < 1) return;
  refresh_tasks();
  if (signal_tasks(sig) && !await_tasks(1.0)) kill_stage();
}

void vok_kill_tasks(void) { stop_tasks(SIGTSTP); }

void vok_quit_tasks(void) { stop_tasks(SIGUSR1); }

void vok_abort_tasks(const char *message) {
  vok_fflush(nullptr);
  if (ts.lead_iam) end_lead(message, 1);
  vok_err("Child task aborting: %s", message);
  kill(ts.lead_pid, SIGTERM);
  leave_task(1);
}

void vok_task_handlers(task_exit_fn exit_fn, task_abort_fn abort_fn) {
  ts.exit_handler = exit_fn;
  ts.abort_handler = abort_fn;
}

void vok_task_end_handler(task_end_fn end_fn) { ts.end_handler = end_fn; }

void vok_setup_signals(int flag) {
  static bool once = false;
  if (!once) {
    once = true;
    make_wake_pipe();
    atexit(report_at_exit);
  }
  ends.single_interrupt = flag != 0;
  struct sigaction alarm_action;
  memset(&alarm_action, 0, sizeof alarm_action);
  alarm_action.sa_handler = ending_fallback;
  sigfillset(&alarm_action.sa_mask);
  sigaction(SIGALRM, &alarm_action, nullptr);
  vok_signal(SIGXFSZ, SIG_IGN);  // a file past the size limit fails its write (EFBIG), which the writer reports
  for (int sig : kFaultSignals) vok_signal(sig, fatal_signal);
  install_ending(SIGTERM);
  install_ending(SIGINT);
  vok_signal(SIGPIPE, lost_pipe);
  vok_signal(SIGCHLD, reap_children);
  if (!flag) {
    install_ending(SIGHUP);
    return;
  }
  vok_signal(SIGHUP, shrug);
  vok_signal(SIGQUIT, shrug);
}

void vok_signal_look(void) {
  if (!ts.lead_iam) return;
  if (ends.hint) {
    ends.hint = 0;
    vok_msg("** Use ^C^C to really abort.\n");
  }
  report_lost_pipe();
  if (ends.kind == END_NONE || ends.started) return;
  ends.started = 1;
  carry_out_ending();
}

int vok_signal_fd(void) { return ends.wake[0]; }

void vok_wait_input(int fd) {
  for (;;) {
    vok_signal_look();
    pollfd ready[2] = {{fd, POLLIN, 0}, {ends.wake[0], POLLIN, 0}};
    if (poll(ready, 2, -1) < 0 && errno != EINTR) return;
    if (ready[0].revents) return;
    char bytes[64];
    while (ends.wake[0] >= 0 && read(ends.wake[0], bytes, sizeof bytes) > 0) {
    }
  }
}

signal_fn vok_signal(int sig, signal_fn handler) { return signal(sig, handler); }

void vok_sigsys_handler(int) { vok_abort_tasks("\n** SIGSYS received.\n"); }

// Said from the handler alone: the continued process may have stopped inside
// any call of the message code.
void vok_sigcont_handler(int) {
  int saved = errno;
  char digits[24];
  int n = sizeof digits;
  digits[--n] = '\0';
  for (unsigned long pid = (unsigned long)getpid(); n > 0;) {
    digits[--n] = (char)('0' + pid % 10);
    if ((pid /= 10) == 0) break;
  }
  say_from_handler("Vok process ID ", digits + n);
  say_from_handler(" received SIGCONT\n", nullptr);
  vok_signal(SIGCONT, vok_sigcont_handler);
  errno = saved;
}

void vok_task_close_messages(close_messages_fn fn) { close_messages_hook = fn ? fn : close_nothing; }
close_messages_fn vok_task_close_messages_hook(void) { return close_messages_hook; }

void vok_task_cpu_probe(cpu_count_fn fn) { cpu_probe = fn ? fn : vok_cpus_online; }
void vok_task_interrupt_clock(seconds_fn fn) { interrupt_clock = fn ? fn : monotonic_seconds; }
