// Progress and abort hook of long computations.
//
// A long computation reports how far it is through the one registered
// progress_callback and learns from its result whether the user asked to
// stop: a non-zero result is an abort request. In GUI mode the callback
// updates the progress panel and lets pending events through; in batch mode
// none is registered, every report does nothing and never asks to stop.
// Stages are the caller's numbers; percentages are whole numbers 0..100.
#pragma once

// (stage, percent 0..100) -> non-zero to ask for an abort. Stage -1 opens a
// computation, stage 0 with 100 closes it.
typedef int (*progress_callback)(int stage, float percent);

// Registers the callback (null removes it).
void vok_progress_callback(progress_callback cb);
// callback(-1, 0); -1 without a callback.
int vok_progress_start(void);
// callback(0, 100); 0 without a callback.
int vok_progress_end(void);
// callback(stage, percent) with percent = fraction x 100 rounded half up,
// clamped to 0..100; 0 without a callback.
int vok_progress1(int stage, double fraction);
// vok_progress1(stage, done / total); a total of 0 counts as finished (100).
int vok_progress2(int stage, double done, double total);
