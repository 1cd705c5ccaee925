// "Vok Progress": five bars that follow a long search, an Abort button, and
// the progress callback that drives them.
//
// The GUI road registers gui_progress as the runtime's progress callback
// (vok_progress.h). Each call moves the bars, lets the window's pending
// events through (so the windows stay alive and Abort can be pressed during
// the search) and returns the abort flag, which the search polls. Events
// pass on every start and end report and when a phase reaches 100 %, and
// otherwise at most once every 30 ms: an event pass costs more than the
// search's work between two of its reports. Stages:
// -1 start, 0 end, 5 Fourier transform, 4 steric scan, 3 final search, 2
// refinement, 1 total; percentages 0..100 as the bars' values.
//
// Statics: the enable and pop-up flags (1 at start), whether a search is
// between its start and end reports, the abort flag (cleared only by the
// next start), and the panel, built once on first use and never freed.
#pragma once

class Fl_Widget;

// The progress callback: a report other than a start while no search is
// active returns the abort flag at once; otherwise the bars move, pending
// events are handled when due (see above) and the abort flag is returned. A
// start report shows the panel (when it pops up) drawn before it returns.
// With reports disabled ("Enable Progress" off) the bars are hidden and the
// panel does not pop up; the events pass and Abort answers all the same.
int gui_progress(int stage, float percent);
// The clock that spaces the event passes (seconds, any origin; default the
// monotonic clock); a test may replace it (null restores the default).
void gui_progress_clock(double (*clock)(void));
// Builds the panel when needed and shows it (File > Progress).
void gui_create_progress(void);
// Mirrors of ENABLE_PROGRESS and POPUP_PROGRESS: store the flag only.
void gui_post_progress_enable(int on);
void gui_post_progress_popup(int on);
// Installs the two mirrors and registers the panel's opener as "Progress".
void gui_progress_install_hooks(void);

// The panel's parts, for tests: 0..4 the bars (Fourier Transform, Steric
// Scan, Final Search, Refinement, Total Dockings), 5 Abort, 6 Dismiss, 7
// "Enable Progress", 8 "Pop Up When Active", 9 the window; null before the
// panel is built.
Fl_Widget *gui_progress_widget(int which);
