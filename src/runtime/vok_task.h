// Worker tasks and signal handling.
//
// Long searches are split over worker tasks: processes that each parallel
// stage forks afresh, that see a copy of the lead's memory at the fork, and
// that return results only through shared memory under the hand-off locks of
// vok_lock. The task count is fixed once at start-up (0..16; 0 means the lead
// runs every stage serially). Task t takes the loop items i with
// i mod n = t, streams its results to the lead, ends its stream with an entry
// whose id is VOK_TASK_END (its auxiliary value carries the task's total) and
// leaves with vok_end_task. The lead does no items; it collects until it has
// seen one end marker per task. The stream's records belong to the stage.
//
// A task never runs the lead's exit handlers: every way out of a task (its end,
// its fatal paths, and even a stray exit() deep in shared code) flushes the
// standard streams and leaves through _exit with the same status.
//
// Dead tasks: the module records every task of the current stage that ends
// (the SIGCHLD handler reaps with non-blocking waits until no finished child
// is left, and the lock waits poll the stage too). When the lead is blocked
// on a hand-off and a task has died abnormally (a signal, a non-zero status),
// or every task has ended without the stream being complete, the wait gives
// up: the dead tasks are reported, the rest of the stage is stopped and
// reaped, the locks are reset, and vok_read_acquire returns -1, which ends the
// stage's collection with what it received. That is only part of the
// stage's answer: the computation it belongs to fails (vok_progress_fail)
// and stops as an aborted one does, keeping nothing. While it waits, the
// lead looks at its tasks and then sends the last progress report again
// (vok_progress_poll) several times a second, so that the window stays alive
// and an abort is heard; the tasks watch the abort flag themselves and end
// their streams early.
//
// Signals (vok_setup_signals): two interrupts less than 0.2 s apart end the
// run through the registered exit handler, which leaves with the shell's
// status for an interrupt, 130 (without a handler the run ends with 0), a
// single one prints
// "** Use ^C^C to really abort.\n"; bus errors, illegal instructions,
// segmentation faults and arithmetic errors take the fatal path; a broken
// pipe closes the message window (through the hook the GUI installs), is
// reported once, and the run goes on. SIGTERM and SIGHUP from outside end the
// lead as the fatal path does but with the shell's status for that signal,
// 143 and 129: tasks stopped, semaphores and segments removed, log closed. A
// SIGTERM that one of the lead's own tasks sent (its report of a crash) is
// the fatal path, status 1. With a non-zero flag (output redirected) a single
// interrupt ends the run the same way, with 130. Interrupts are heard at
// every moment of a run, while the lead waits on its tasks too; the tasks
// ignore them, and the lead stops them on its way out.
//
// The handlers of these signals only record: a signal may land anywhere in
// the lead, inside the allocator, the standard streams, the X library or an
// exit handler, and an ending run there would wait for ever on a lock the
// interrupted code holds. A handler notes the signal and the status it ends
// with, raises the abort flag (vok_progress_stop_run), writes a byte to the
// wake-up pipe (vok_signal_fd) and arms an alarm. The run ends from its main
// flow at the next look (vok_signal_look): every progress report and abort
// check of a search, each wait of the lead on its tasks, each macro line, and
// in the window each event pass and the wake-up pipe, which FLTK watches.
// Should the main flow not look within 3 seconds (a long computation with
// no look in it, an exit handler that is stuck, a write blocked on a pipe
// nobody reads), the alarm ends the run itself with the same status, doing
// only what a handler may: the stage's tasks killed, the semaphore set
// removed, the pending temporaries unlinked, the signal's line written
// without waiting (dropped when standard output cannot take it at once),
// _exit. The segments need nothing:
// they are marked for removal when made. Once an ending is under way a
// further ending signal changes nothing. A fault cannot wait for a look (its
// instruction would fault again): the fatal path runs in its handler, with
// the same alarm as its bound.
//
// A task asked to stop (SIGTSTP) or to quit (SIGUSR1) by its lead, or told
// to end from outside, leaves from its handler: it writes its one line (as
// the alarm does, without waiting), removes its temporaries and leaves by
// _exit.
//
// Lead gone: every task asks the kernel for SIGKILL when its lead ends, so no
// task outlives its lead, even a lead killed outright.
#pragma once

#include <csignal>

// The id that ends a task's stream of results.
#define VOK_TASK_END (-1)
// The most worker tasks a run forks.
enum { VOK_MAX_TASKS = 16 };

typedef void (*task_exit_fn)(void);
typedef void (*task_abort_fn)(const char *message);
typedef void (*task_end_fn)(const char *message, int status);
typedef void (*close_messages_fn)(void);
typedef int (*cpu_count_fn)(void);
typedef double (*seconds_fn)(void);
typedef void (*signal_fn)(int);

// Fixes the task count: ntask when at least 1; else every online processor for
// a negative cpu request; none for a request of 0 or 1 or on a one-processor
// machine; else the smaller of the request and the online processors; never
// more than 16. Records this process as the lead. Returns the count.
int vok_setup_tasks(int ntask, int cpus);
// The count fixed by vok_setup_tasks.
int vok_get_ntask(void);
// 1 in the lead, 0 in a worker task.
int vok_lead_iam(void);
// Forks n tasks (at most 16) after flushing every standard stream and waiting
// for the previous stage's tasks. Returns -1 in the lead (and without forking
// for n < 1), the task index 0..n-1 in each task. A failed fork ends the run
// with status 1 after "Vok failed to fork subtasks.\n [%s]\n".
int vok_start_tasks(int n);
// Ends a task at once: flushes the standard streams and _exit(0).
[[noreturn]] void vok_end_task(int index);
// Lead only: waits for the current stage's tasks to end (after their end
// markers they are on their way out), stopping any still running after 2 s.
// Returns the number that ended abnormally.
int vok_wait_tasks(void);
// Lead only: stops the stage's tasks still running (SIGTSTP, on which a task
// reports and leaves with status 1) and waits up to 1 s for them.
void vok_kill_tasks(void);
// Lead only: stops the stage's tasks as vok_kill_tasks does, for a program
// that quits at its user's request: each task leaves at once, without a
// word and with status 0 (SIGUSR1).
void vok_quit_tasks(void);
// The fatal path, never returns. In the lead: stops the tasks, then runs the
// abort handler with the message (or prints it when none is registered) and
// exits 1. In a task: reports "Child task aborting: %s", sends SIGTERM to the
// lead and leaves with status 1.
[[noreturn]] void vok_abort_tasks(const char *message);
// Registers the function run on a double interrupt (it leaves with 130
// itself; should it return, the run ends with 0) and the one
// run by the lead before exit 1 on the fatal path (the GUI's exit and abort).
void vok_task_handlers(task_exit_fn exit_fn, task_abort_fn abort_fn);
// Registers the lead's way out for a run told to end from outside (SIGTERM,
// SIGHUP): it says the message and exits with the status given, 128 + the
// signal (the GUI closes its windows first). Without one the abort handler
// is used, which leaves with status 1; null takes it away.
void vok_task_end_handler(task_end_fn end_fn);
// Installs the signal handlers; flag 0 for a run with a terminal (double
// interrupt, SIGHUP ends the run), non-zero to end the run on a single
// interrupt (status 130) and ignore SIGHUP and SIGQUIT. Makes the wake-up
// pipe on the first call.
void vok_setup_signals(int flag);
// The main flow's look at what the handlers recorded; does nothing in a
// task. Prints the lone interrupt's "** Use ^C^C to really abort.\n",
// reports a broken pipe, and, when a signal asked the run to end, ends it
// and never returns: ^C^C through the exit handler, a termination through
// the end handler (or the abort handler), a task's report through the abort
// handler. An ending already under way is not started again.
void vok_signal_look(void);
// Waits until fd has something to read (or its end), looking at each
// signal that comes meanwhile (vok_signal_look): a run that waits for its
// user's input at a terminal still ends on ^C^C at once.
void vok_wait_input(int fd);
// The read end of the wake-up pipe (non-blocking; -1 before
// vok_setup_signals): readable once a handler recorded something. A window
// watches it, drains it and calls vok_signal_look.
int vok_signal_fd(void);
// Plain signal(): the previous handler.
signal_fn vok_signal(int sig, signal_fn handler);
// Handlers that vok_setup_signals leaves out; a caller may install them with
// vok_signal. SIGSYS takes the fatal path with "\n** SIGSYS received.\n".
// SIGCONT prints "Vok process ID %d received SIGCONT\n" with this process's
// id and re-installs itself.
[[noreturn]] void vok_sigsys_handler(int sig);
void vok_sigcont_handler(int sig);

// Hooks: the GUI installs gui_close_messages, run when the message window's
// pipe breaks (default: nothing). The processor probe defaults to
// vok_cpus_online; a test may replace it (null restores the default).
void vok_task_close_messages(close_messages_fn fn);
// The close-messages hook in force.
close_messages_fn vok_task_close_messages_hook(void);
void vok_task_cpu_probe(cpu_count_fn fn);
// The clock that times interrupts (seconds, any origin; default the
// monotonic clock); a test may replace it (null restores the default).
void vok_task_interrupt_clock(seconds_fn fn);
