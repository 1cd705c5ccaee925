// The docking panel and the search-panel machinery the matching panel uses.
#include "vok_dock_panel.h"

#include "vok_display.h"
#include "vok_jobs.h"
#include "vok_log.h"
#include "vok_panel_state.h"
#include "vok_post.h"
#include "vok_tm.h"

#include <FL/Fl_Group.H>

#include <cstdlib>

namespace {

// The solution sliders stop below this whatever the job found: stepping
// through more solutions one by one is what the browsing keys are for.
constexpr int kMaxShown = 128;

// Posts a keyword's one value in the kind its row asks for.
void post_value(const char *keyword, double v) {
  int i = (int)v;
  post_args(kw(keyword), 1, &i, &v, nullptr);
}

// The row count of a null-ended label list.
int row_count(const char *const *rows) {
  int n = 0;
  while (rows[n]) n++;
  return n;
}

// An FLTK menu of a choice's labels; built once per panel and never freed,
// as the panel is not.
Fl_Menu_Item *make_menu(const char *const *rows) {
  int n = row_count(rows);
  Fl_Menu_Item *menu = new Fl_Menu_Item[n + 1]();
  for (int k = 0; k < n; k++) menu[k].text = rows[k];
  return menu;
}

void choice_cb(Fl_Widget *w, void *data) {
  const search_choice *c = (const search_choice *)data;
  int row = ((Fl_Choice *)w)->value();
  if (row < 0 || row >= row_count(c->rows)) return;
  if (c->message) vok_msg(c->message, row);
  double v = c->index ? row : c->codes ? c->codes[row] : atof(c->rows[row]);
  post_value(c->keyword, v);
}

int slider_int(const gui_slider *s) { return (int)s->value(); }

void post_scan(const search_panel *p) { post_value(p->scan_keyword, p->scan_set ? p->scan_value : 0); }

void scan_toggle_cb(Fl_Widget *w, void *data) {
  search_panel *p = (search_panel *)data;
  p->scan_set = ((Fl_Button *)w)->value() ? 1 : 0;
  post_scan(p);
}

// The scan order never exceeds the final order: a scan past it is pulled
// back to it.
void scan_cb(Fl_Widget *, void *data) {
  search_panel *p = (search_panel *)data;
  int s = slider_int(p->scan), f = slider_int(p->final_order);
  if (s > f) {
    p->scan->value(f);
    s = f;
  }
  p->scan_value = s;
  post_scan(p);
}

// The final order never falls below the scan order: a final order under it
// is raised to it, as far as the expansion code reaches.
void final_cb(Fl_Widget *, void *data) {
  search_panel *p = (search_panel *)data;
  int f = slider_int(p->final_order), s = slider_int(p->scan);
  if (f < s) {
    f = s < p->top_cache ? s : p->top_cache;
    p->final_order->value(f);
  }
  post_value(p->search_keyword, f);
}

void soln_cb(Fl_Widget *, void *data) {
  search_panel *p = (search_panel *)data;
  p->current_solution = slider_int(p->soln);
  post_value(p->view_keyword, p->current_solution);
}

void activate_cb(Fl_Widget *, void *data) { post0(((search_panel *)data)->activate_keyword); }

void dismiss_cb(Fl_Widget *w, void *) { ((gui_panel *)w->window())->dismiss(); }

void width_preset(gui_panel *panel, char width) {
  if (width == 'b') panel->big();
  else if (width == 't') panel->tiny();
  else panel->normal();
}

// The rows of choices; a choice beside the one before shares its row.
void build_choices(search_panel *p) {
  int row_y = p->panel->ypos();
  for (int k = 0; k < p->n_choices; k++) {
    const search_choice &c = p->choices[k];
    if (!c.beside) row_y = p->panel->ypos();
    width_preset(p->panel, c.width);
    gui_choice *w = new gui_choice(c.x, row_y, c.label, c.initial, make_menu(c.rows), choice_cb);
    w->user_data((void *)&c);
    if (c.index) gui_show_state(w, c.keyword, SHOWS_ROW);
    else if (c.codes) gui_show_state(w, c.keyword, SHOWS_CODE, c.codes, row_count(c.rows));
    else gui_show_state(w, c.keyword, SHOWS_LABEL);
  }
}

// The steric-scan switch with the scan slider beside it, the final-order
// slider below, then the solution slider and Activate.
void build_orders(search_panel *p) {
  gui_panel *panel = p->panel;
  int row_y = panel->ypos();
  p->scan_toggle = new gui_toggle(10, row_y + 8, p->scan_label, p->scan_set, scan_toggle_cb);
  p->scan_toggle->user_data(p);
  panel->normal();
  int scan_max = p->scan_max ? p->scan_max : p->top_cache;
  p->scan = new gui_slider(p->x_slider, row_y, nullptr, p->scan_value, p->scan_min, scan_max, 0, scan_cb);
  p->scan->user_data(p);
  p->final_order = new gui_slider(p->x_slider, panel->ypos(), "Final Search", p->final_value, p->final_min,
                                  p->top_cache, 0, final_cb);
  p->final_order->user_data(p);
  panel->large();
  p->soln = new gui_slider(55, panel->ypos(), "Soln", p->current_solution, 0, p->top_solution, 0, soln_cb);
  p->soln->user_data(p);
  panel->normal();
  p->activate = new gui_action(10, panel->ypos(), "Activate", activate_cb);
  p->activate->user_data(p);
}

// The scan order in force: 0 is the scan switched off, which leaves the
// slider at the order it would scan at.
void show_scan(void *data) {
  search_panel *p = (search_panel *)data;
  int v = (int)gui_state_value(p->scan_keyword, -1);
  if (v < 0) return;
  p->scan_set = v > 0;
  p->scan_toggle->value(p->scan_set);
  if (v > 0) p->scan_value = v, p->scan->value(v);
}

void build(search_panel *p) {
  int top = tm_top();
  p->top_cache = top > 0 ? top : 25;
  p->panel = new gui_panel(p->title, p->w, p->h);
  Fl_Group *group = new Fl_Group(0, 0, p->w, p->h);
  build_choices(p);
  build_orders(p);
  group->end();
  gui_register_block(group);
  gui_show_state(p->final_order, p->search_keyword);
  gui_on_refresh(p->panel, show_scan, p);
  int y = p->activate->y();
  new gui_action(p->w - 10 - p->activate->w(), y, "Dismiss", dismiss_cb);
  p->panel->end();
}

// ---------------------------------------------------------------------------
// The docking panel's rows

const char *const kGrid[] = {"0.4", "0.5", "0.6", "0.75", "1.0", nullptr};
const char *const kRange[] = {"0", "15", "30", "45", "60", "75", "90", "180", nullptr};
const char *const kTwist[] = {"0", "15", "30", "60", "90", "180", "360", nullptr};
const char *const kCorrelation[] = {"Shape Only", "Shape+Electrostatics", nullptr};
const char *const kFft[] = {"1D Classic Vok", "3D Fast Lite", "5D Mega Memory", nullptr};
const int kFftCodes[] = {1, 3, 5};
const char *const kRefine[] = {"None", "Bumps + Volumes", "MM Energies", "MM Minimisation", nullptr};
const char *const kSolutions[] = {"100", "200", "500", "1000", "2000", "5000", "10000", "20000", "50000", nullptr};
const char *const kStep[] = {"5.5", "6.0", "6.5", "7.0", "7.5", "9.0", "10", "12", "15", nullptr};
const char *const kAlphaStep[] = {"2.8", "5.5", "6.0", "6.5", "7.0", "7.5", "9", "10", nullptr};
const char *const kDistance[] = {"1", "5", "10", "15", "20", "25", "30", "35", "40", "45", "50", "55", "60", nullptr};
const char *const kScanStep[] = {"0.25", "0.5", "0.75", "1.0", "1.5", "2.0", nullptr};
const char *const kSubSteps[] = {"0", "1", "2", "3", "4", "5", nullptr};

const search_choice kDockingChoices[] = {
    {"Correlation Type", 118, 'b', 0, kCorrelation, 0, "DOCKING_CORRELATION", 1, nullptr, "Button = %d\n"},
    {"FFT Mode", 118, 'b', 0, kFft, 1, "DOCKING_FFT_TYPE", 0, kFftCodes, nullptr},
    {"Post Processing", 118, 'b', 0, kRefine, 0, "DOCKING_REFINE", 1, nullptr, nullptr},
    {"Grid Dimension", 118, 't', 0, kGrid, 2, "DOCKING_GRID_SIZE", 0, nullptr, nullptr},
    {"Solutions", 238, 't', 1, kSolutions, 4, "MAX_DOCKING_SOLUTIONS", 0, nullptr, nullptr},
    {"Receptor Range", 118, 't', 0, kRange, 7, "RECEPTOR_RANGE_ANGLE", 0, nullptr, nullptr},
    {"Step Size", 238, 't', 1, kStep, 4, "DOCKING_RECEPTOR_STEPSIZE", 0, nullptr, nullptr},
    {"Ligand Range", 118, 't', 0, kRange, 7, "LIGAND_RANGE_ANGLE", 0, nullptr, nullptr},
    {"Step Size", 238, 't', 1, kStep, 4, "DOCKING_LIGAND_STEPSIZE", 0, nullptr, nullptr},
    {"Twist Range", 118, 't', 0, kTwist, 6, "TWIST_RANGE_ANGLE", 0, nullptr, nullptr},
    {"Step Size", 238, 't', 1, kAlphaStep, 1, "DOCKING_ALPHA_STEPSIZE", 0, nullptr, nullptr},
    {"Distance Range", 118, 't', 0, kDistance, 8, "DOCKING_R12_RANGE", 0, nullptr, nullptr},
    {"Scan Step", 118, 't', 0, kScanStep, 2, "DOCKING_R12_STEP", 0, nullptr, nullptr},
    {"SubSteps", 238, 't', 1, kSubSteps, 2, "DOCKING_R12_SUBSTEPS", 0, nullptr, nullptr},
};

search_panel docking_panel = {
    "Docking Control", 300, 418, 118, kDockingChoices, (int)(sizeof kDockingChoices / sizeof kDockingChoices[0]),
    " Steric Scan ", 12, 0, 25, 12, "DOCKING_MAIN_SCAN", "DOCKING_MAIN_SEARCH", "VIEW_DOCKING_SOLUTION",
    "ACTIVATE_DOCKING",
    1, 18, 0, 0, kMaxShown, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

// ---------------------------------------------------------------------------
// Search panels

void search_panel_open(search_panel *p) {
  if (!p->panel) build(p);
  p->panel->show();
}

void search_panel_solution(search_panel *p, int n) {
  int v = n + 1;
  if (v == p->current_solution || v >= kMaxShown) return;
  if (v > p->top_solution) v = p->top_solution;
  p->current_solution = v;
  if (p->soln) p->soln->value(v);
}

// A negative count (no job yet) offers nothing beyond 0.
void search_panel_max(search_panel *p, int n) {
  p->top_solution = n < 0 ? 0 : n > kMaxShown ? kMaxShown : n;
  if (p->soln) p->soln->maximum(p->top_solution);
}

// ---------------------------------------------------------------------------
// The docking panel

void gui_create_docking(void) { search_panel_open(&docking_panel); }
void post_docking_solution(int n) { search_panel_solution(&docking_panel, n); }
void post_docking_max(int n) { search_panel_max(&docking_panel, n); }
search_panel *gui_docking_panel(void) { return docking_panel.panel ? &docking_panel : nullptr; }

void gui_install_docking_panel(void) {
  gui_register_panel("Docking", gui_create_docking);
  job_view_hooks h = *vok_job_view_hooks();
  h.docking_solution = post_docking_solution;
  h.docking_max = post_docking_max;
  vok_set_job_view_hooks(&h);
}
