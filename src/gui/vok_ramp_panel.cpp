// The twin colour-ramp editors (see the header).
#include "vok_ramp_panel.h"

#include "vok_colour_panel.h"
#include "vok_mesh_ramps.h"
#include "vok_post.h"
#include "vok_state_surface.h"
#include "vok_surface_ramps.h"
#include "vok_widgets.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// What differs between the twins.
struct ramp_kind {
  const char *title;
  colour_ramp *(*get)(colour_ramp *out, int n);  // n: -1 current, -2 reset
  const char *values;                             // the Apply state
  const char *colour_titles[3];
  int colour_ids[3];
};

const ramp_kind kinds[2] = {
    {"Solid Surface Ramp",
     vok_get_mramp,
     "MESH_RAMP_VALUES",
     {"Surface Min Colour", "Surface Mid Colour", "Surface Max Colour"},
     {292, 293, 294}},
    {"Harmonic Surface Ramp",
     vok_get_sramp,
     "SURFACE_RAMP_VALUES",
     {"Harmonic Min Colour", "Harmonic Mid Colour", "Harmonic Max Colour"},
     {330, 331, 332}},
};

struct ramp_editor {
  const ramp_kind *kind;
  colour_ramp ramp;
  int ramp_digits;
  char min_text[64], max_text[64];
  gui_panel *panel;
  gui_box *min_label, *name_label, *max_label;
  gui_vscale *lscale, *rscale;
  gui_gradient *gradient;
};

ramp_editor editors[2] = {{&kinds[0], {}, 2, "", "", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
                          {&kinds[1], {}, 2, "", "", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}};

void redraw_gradient(ramp_editor &e) {
  e.gradient->set_ramp(e.ramp);
  e.gradient->redraw();
}

// The end label of a value in a field 7 wide with the editor's decimals.
void format_end(char *out, size_t n, const char *word, double value, int digits) {
  snprintf(out, n, "%s %7.*f", word, digits, value);
}

void refresh_gradient(ramp_editor &e) {
  if (!e.panel) return;
  // Vertical scales run from their minimum at the top: the ramp's maximum
  // goes there.
  e.lscale->bounds(e.ramp.max, e.ramp.min);
  e.rscale->bounds(e.ramp.max, e.ramp.min);
  e.lscale->value(e.ramp.band_low);
  e.rscale->value(e.ramp.band_high);
  format_end(e.min_text, sizeof e.min_text, "Min", e.ramp.min, e.ramp_digits);
  format_end(e.max_text, sizeof e.max_text, "Max", e.ramp.max, e.ramp_digits);
  e.min_label->label(e.min_text);
  e.max_label->label(e.max_text);
  e.name_label->label(e.ramp.name);
  e.min_label->redraw();
  e.max_label->redraw();
  e.name_label->redraw();
  redraw_gradient(e);
}

void update_range(ramp_editor &e) {
  e.ramp_digits = gui_ramp_digits(e.ramp.min, e.ramp.max);
  refresh_gradient(e);
}

void store(ramp_editor &e, const colour_ramp *ramp) {
  if (!ramp) return;
  e.ramp = *ramp;
  update_range(e);
}

ramp_editor &editor_of(void *data) { return editors[data == &editors[1] ? 1 : 0]; }

// One callback for both scales: the band's edges never cross, so a scale
// moved past the other takes it along. Nothing is posted until Apply.
void scale_cb(Fl_Widget *w, void *data) {
  ramp_editor &e = editor_of(data);
  double v = ((Fl_Valuator *)w)->value();
  if (w == e.lscale && v != e.ramp.band_low) {
    e.ramp.band_low = v;
    if (v > e.ramp.band_high) {
      e.ramp.band_high = v;
      e.rscale->value(v);
    }
  } else if (w == e.rscale && v != e.ramp.band_high) {
    e.ramp.band_high = v;
    if (v < e.ramp.band_low) {
      e.ramp.band_low = v;
      e.lscale->value(v);
    }
  } else {
    return;
  }
  redraw_gradient(e);
}

const char *const colour_buttons[3] = {"Min Col", "Mid Col", "Max Col"};

void colour_cb(Fl_Widget *w, void *data) {
  ramp_editor &e = editor_of(data);
  for (int c = 0; c < 3; c++)
    if (!strcmp(w->label(), colour_buttons[c]))
      gui_fancy_colour_chooser(e.kind->colour_titles[c], e.kind->colour_ids[c]);
}

// Reloads the ramp with its made colours (the core's current ramp too) and
// centres the band; the edges are then read back from the scales so the
// copy holds what they show.
void reset_cb(Fl_Widget *, void *data) {
  ramp_editor &e = editor_of(data);
  e.kind->get(&e.ramp, -2);
  e.ramp.band_low = e.ramp.band_high = 0.5 * (e.ramp.min + e.ramp.max);
  update_range(e);
  e.ramp.band_high = e.rscale->value();
  e.ramp.band_low = e.lscale->value();
}

void apply_cb(Fl_Widget *, void *data) {
  ramp_editor &e = editor_of(data);
  const double values[4] = {e.ramp.min, e.ramp.band_low, e.ramp.band_high, e.ramp.max};
  post_args(kw(e.kind->values), 4, nullptr, values, nullptr);
}

void dismiss_cb(Fl_Widget *, void *data) {
  ramp_editor &e = editor_of(data);
  if (e.panel) e.panel->dismiss();
}

void build(ramp_editor &e) {
  e.panel = new gui_panel(e.kind->title, 316, 262);
  e.min_label = new gui_box(10, 10, 90, 12);
  e.min_label->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
  e.name_label = new gui_box(103, 10, 110, 12);
  e.max_label = new gui_box(216, 10, 90, 12);
  e.max_label->align(FL_ALIGN_INSIDE | FL_ALIGN_RIGHT);
  for (int c = 0; c < 3; c++) new gui_action(10 + 118 * c, 32, 60, 20, colour_buttons[c], colour_cb);
  e.lscale = new gui_vscale(10, 62, 28, 160, nullptr, e.ramp.band_low, e.ramp.min, e.ramp.max, scale_cb);
  e.gradient = new gui_gradient(48, 62, 220, 160);
  e.gradient->box(FL_DOWN_FRAME);
  e.rscale = new gui_vscale(278, 62, 28, 160, nullptr, e.ramp.band_high, e.ramp.min, e.ramp.max, scale_cb);
  new gui_action(10, 232, 60, 20, "Reset", reset_cb);
  new gui_action(128, 232, 60, 20, "Apply", apply_cb);
  new gui_action(246, 232, 60, 20, "Dismiss", dismiss_cb);
  e.panel->end();
  // Every widget's callback finds its editor through the user data.
  for (int i = 0; i < e.panel->children(); i++) e.panel->child(i)->user_data(&e);
}

void create(ramp_editor &e) {
  if (!e.panel) {
    e.kind->get(&e.ramp, -1);
    e.ramp_digits = gui_ramp_digits(e.ramp.min, e.ramp.max);
    build(e);
    refresh_gradient(e);
  }
  e.panel->show();
}

}  // namespace

int gui_ramp_digits(double min, double max) {
  double span = max - min;
  // A span of 0 or less (or not a number) has no logarithm to size the
  // decimals by: show all four.
  if (!(span > 0) || !std::isfinite(span)) return 4;
  double d = std::trunc(4 - std::log10(span));
  return d >= 4 ? 4 : d < 0 ? 0 : (int)d;
}

void gui_create_mramp(void) { create(editors[0]); }
void gui_create_sramp(void) { create(editors[1]); }
void gui_open_harmonic_ramp(void) { gui_create_sramp(); }
void gui_mramp_mirror(const colour_ramp *ramp) { store(editors[0], ramp); }
void gui_sramp_mirror(const colour_ramp *ramp) { store(editors[1], ramp); }

void gui_install_ramp_panels(void) {
  post_mramp_gui = gui_mramp_mirror;
  post_sramp_gui = gui_sramp_mirror;
}

Fl_Window *gui_ramp_panel(int which) { return editors[which ? 1 : 0].panel; }
const colour_ramp *gui_ramp_copy(int which) { return &editors[which ? 1 : 0].ramp; }
int gui_ramp_precision(int which) { return editors[which ? 1 : 0].ramp_digits; }
