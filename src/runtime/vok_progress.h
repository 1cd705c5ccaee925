// Progress and abort hook of long computations.
//
// A long computation reports how far it is through the one registered
// progress_callback and learns from its result whether the user asked to
// stop: a non-zero result is an abort request. In GUI mode the callback
// updates the progress panel and lets pending events through; in batch mode
// none is registered and every report does nothing.
// Stages are the caller's numbers; percentages are whole numbers 0..100.
//
// Computations nest: a job opens one around its search and the clustering
// after it, and the search opens its own inside. Only the outermost start
// and end reach the callback, so the panel stays up, and Abort stays
// reachable, from the job's first phase to its last.
//
// The abort flag: raised by vok_progress_abort (the window's Abort button)
// or by a callback's non-zero answer, lowered by the outermost start, and
// heard only while a computation is open. It lives in a page shared with
// the worker tasks the computation forks, so a task sees its lead's raise at
// its next look; a look (vok_progress_aborted) is one relaxed atomic load,
// cheap enough for a task to make once per item of its share. Every report
// returns the flag, callback or not.
//
// A computation that lost a worker task (vok_task.h) stops like an abort
// too: its results would be part of the answer, which must not pass for the
// whole. vok_progress_fail raises the flag and notes why, for the closing
// lines; the outermost start lowers both.
//
// A run asked to end by a signal (vok_task.h) stops like an abort, at once:
// vok_progress_stop_run raises the flag and a word of its own that no start
// lowers, so that the tasks stop at their next look and the lead unwinds
// from wherever it is, in or out of a computation. In the lead every report
// and every look at the flag first gives the ending its chance
// (vok_signal_look), so the run ends there, from the main flow.
#pragma once

// (stage, percent 0..100) -> non-zero to ask for an abort. Stage -1 opens a
// computation, stage 0 with 100 closes it.
typedef int (*progress_callback)(int stage, float percent);

// Registers the callback (null removes it).
void vok_progress_callback(progress_callback cb);
// Each report below first looks at a pending ending (vok_signal_look).
// Opens a computation. The outermost start lowers the abort flag and returns
// callback(-1, 0) (-1 without a callback); a nested one returns the flag.
int vok_progress_start(void);
// Closes a computation: the outermost end (or an end without a start)
// returns callback(0, 100) (0 without one); a nested end returns the flag.
int vok_progress_end(void);
// callback(stage, percent) with percent = fraction x 100 rounded half up,
// clamped to 0..100; non-zero when the callback asked to stop or the flag
// is up.
int vok_progress1(int stage, double fraction);
// vok_progress1(stage, done / total); a total of 0 counts as finished (100).
int vok_progress2(int stage, double done, double total);
// The last report again (nothing before the first): for a lead that waits
// on its tasks, so that the window stays alive and Abort is heard. As
// vok_progress1.
int vok_progress_poll(void);
// Raises the abort flag.
void vok_progress_abort(void);
// Raises the abort flag for a computation that cannot complete (a worker
// task was lost): it stops as an aborted one does, and vok_progress_failed
// tells its closing lines why. Lead only.
void vok_progress_fail(void);
// 1 when vok_progress_fail was called since the last outermost start.
int vok_progress_failed(void);
// 1 when the flag is up and a computation is open (in a worker task: was
// open when it was forked), or once the run is to end; else 0. In the lead a
// run that is to end ends here (vok_signal_look).
int vok_progress_aborted(void);
// 1 when an abort was asked for since the last outermost start, whether or
// not the computation is still open: the flag stays up until the next start.
int vok_progress_abort_asked(void);
// For a signal handler (async-signal-safe): the run is to end. Raises the
// flag, for good.
void vok_progress_stop_run(void);
