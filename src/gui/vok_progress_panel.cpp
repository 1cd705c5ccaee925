// The progress panel and the progress callback: see vok_progress_panel.h.
#include "vok_progress_panel.h"

#include "vok_cmd.h"
#include "vok_display.h"
#include "vok_gui.h"
#include "vok_progress.h"
#include "vok_state.h"
#include "vok_widgets.h"

#include "vok_system.h"

#include <FL/Fl.H>
#include <FL/Fl_Progress.H>

namespace {

enum { N_BARS = 5, PANEL_W = 220, PANEL_H = 252 };

// A search reports far more often than a person can see (a docking of
// seconds sends some hundred thousand reports), and an event pass costs more
// than the search's work between two reports: events pass at most this
// often, which still moves the bars smoothly and answers Abort at once.
const double EVENT_INTERVAL = 0.03;  // seconds
// How long a start waits for the panel to be on the screen; only a window
// manager that never shows it makes the wait run out.
const double EXPOSE_WAIT = 2.0, EXPOSE_WAIT_STEP = 0.05;  // seconds

double (*progress_clock)(void) = vok_monotonic_seconds;
double last_pass = 0.0;

int enable_progress = 1;
int popup_progress = 1;
int progress_active = 0;
int abort_flag = 0;

// The panel notes each time it has drawn itself, so that a start can wait
// until it is on the screen.
class progress_window : public gui_panel {
public:
  progress_window(int x, int y, int w, int h) : gui_panel("Vok Progress", x, y, w, h) {}
  int drawn = 0;
  void draw() override {
    gui_panel::draw();
    drawn = 1;
  }
};

progress_window *panel = nullptr;
gui_action *abort_button = nullptr;
gui_action *dismiss_button = nullptr;
gui_toggle *enable_toggle = nullptr;
gui_toggle *popup_toggle = nullptr;
Fl_Progress *bars[N_BARS] = {};

const char *const kBarLabels[N_BARS] = {"Fourier Transform", "Steric Scan", "Final Search", "Refinement",
                                        "Total Dockings"};

// The bar a stage moves: stages 5 to 2 are the search's phases in order,
// 1 the count of dockings done.
int bar_of_stage(int stage) { return stage >= 1 && stage <= 5 ? 5 - stage : -1; }

void post_flag(const char *keyword, int on) {
  const vok_keyword *k = vok_find_keyword(keyword);
  if (k) vok_update_state(k->id, on);
}

void enable_cb(Fl_Widget *w, void *) { post_flag("ENABLE_PROGRESS", ((Fl_Button *)w)->value()); }
void popup_cb(Fl_Widget *w, void *) { post_flag("POPUP_PROGRESS", ((Fl_Button *)w)->value()); }

// The search stops at its next look at the flag; the runtime's flag is
// raised at once, so that worker tasks busy in their share hear it too.
void abort_cb(Fl_Widget *w, void *) {
  abort_flag = 1;
  vok_progress_abort();
  w->deactivate();
}

void dismiss_cb(Fl_Widget *, void *) { panel->dismiss(); }

// "Enable Progress" off hides the bars; the panel keeps Abort and the rest.
void show_bars(int on) {
  for (Fl_Progress *b : bars) {
    if (!b) continue;
    if (on)
      b->show();
    else
      b->hide();
  }
}

void set_bar(int i, float percent) {
  if (bars[i]->value() == percent) return;
  bars[i]->value(percent);
  bars[i]->redraw();
}

void make_progress_panel(void) {
  if (panel) return;
  panel = new progress_window((Fl::w() - PANEL_W) / 2, (Fl::h() - PANEL_H) / 2, PANEL_W, PANEL_H);
  enable_toggle = new gui_toggle("Enable Progress", enable_progress, enable_cb);
  gui_register_block(enable_toggle);
  popup_toggle = new gui_toggle("Pop Up When Active", popup_progress, popup_cb);
  int y0 = panel->ypos();
  for (int i = 0; i < N_BARS; i++) {
    bars[i] = new Fl_Progress(10, y0 + 34 * i, 200, 24, kBarLabels[i]);
    bars[i]->align(FL_ALIGN_INSIDE);
    bars[i]->selection_color(FL_BLUE);
  }
  abort_button = new gui_action(10, y0 + 170, "Abort", abort_cb);
  abort_button->tooltip("Stop at next safe checkpoint");
  abort_button->color(fl_rgb_color(240, 240, 240));
  abort_button->deactivate();
  dismiss_button = new gui_action(PANEL_W - 10 - abort_button->w(), y0 + 170, "Dismiss", dismiss_cb);
  panel->end();
}

// Shows the panel and draws it before returning: the search's first phase
// (the expansions' coefficients) sends no report for a second or two, and a
// panel mapped but not yet exposed would stay blank all that while. A panel
// already on the screen is drawn again; one just mapped draws on its first
// Expose, which the wait lets in. The wait is bounded, where FLTK's own
// wait for a mapped window is not.
void show_drawn(void) {
  panel->drawn = 0;
  panel->show();
  panel->redraw();
  Fl::flush();
  double give_up = vok_monotonic_seconds() + EXPOSE_WAIT;
  while (panel->shown() && !panel->drawn && vok_monotonic_seconds() < give_up) {
    Fl::wait(EXPOSE_WAIT_STEP);
    Fl::flush();
  }
}

// Events pass on a start or an end, when a phase completes, and otherwise
// once EVENT_INTERVAL has gone by since the last pass.
bool events_due(int stage, float percent) {
  double now = progress_clock();
  if (stage > 0 && percent < 100.0f && now - last_pass < EVENT_INTERVAL) return false;
  last_pass = now;
  return true;
}

void start_report(float percent) {
  abort_flag = 0;
  make_progress_panel();
  abort_button->activate();
  show_bars(enable_progress);
  for (int i = 0; i < N_BARS; i++) {
    bars[i]->value(percent);
    bars[i]->redraw();
  }
  if (popup_progress && enable_progress) show_drawn();
  progress_active = 1;
}

// A phase that begins fills the bar of the one before it.
void stage_report(int stage, float percent) {
  int bar = bar_of_stage(stage);
  if (bar < 0) return;
  if (stage >= 2 && stage <= 4 && bars[bar - 1]->value() != 100.0f) set_bar(bar - 1, 100.0f);
  set_bar(bar, percent);
}

// The job's last event pass comes before the panel goes: a press on the
// menu bar in it still counts as one during the job and brings the panel
// up, which would otherwise stay after the job.
void end_report(float percent) {
  abort_button->deactivate();
  if (events_due(0, percent)) gui_process_events(-1.0);
  if (panel->shown()) panel->dismiss();
  progress_active = 0;
}

// The report itself, on the lead. Showing, drawing and putting away the panel
// and the event pass all go through the X library.
void report(int stage, float percent) {
  if (stage == -1)
    start_report(percent);
  else if (!progress_active)
    return;
  else if (stage == 0)
    return end_report(percent);
  else
    stage_report(stage, percent);
  if (events_due(stage, percent)) gui_process_events(-1.0);
}

}  // namespace

// With progress off the panel neither pops up nor shows its bars, but the
// report runs all the same: its event pass is what keeps the window alive
// during a search (the view draws, a press on the menu bar brings up the
// panel and its Abort, Q quits at once).
int gui_progress(int stage, float percent) {
  report(stage, percent);
  return abort_flag;
}

void gui_create_progress(void) {
  make_progress_panel();
  panel->show();
}

void gui_post_progress_enable(int on) {
  enable_progress = on;
  show_bars(on);
}
void gui_post_progress_popup(int on) { popup_progress = on; }

void gui_progress_clock(double (*clock)(void)) { progress_clock = clock ? clock : vok_monotonic_seconds; }

void gui_progress_install_hooks(void) {
  post_progress_enable = gui_post_progress_enable;
  post_progress_popup = gui_post_progress_popup;
  gui_register_panel("Progress", gui_create_progress);
}

Fl_Widget *gui_progress_widget(int which) {
  if (!panel) return nullptr;
  if (which >= 0 && which < N_BARS) return bars[which];
  Fl_Widget *const rest[] = {abort_button, dismiss_button, enable_toggle, popup_toggle, panel};
  return which >= N_BARS && which < N_BARS + 5 ? rest[which - N_BARS] : nullptr;
}
