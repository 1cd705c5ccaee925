// The lighting panel.
#include "vok_light_panel.h"

#include "vok_display.h"
#include "vok_panel_state.h"
#include "vok_state.h"
#include "vok_widgets.h"

namespace {

enum {
  S_FLUSH_UPDATES = 12,
  S_BUNDLE_UPDATES = 13,
  S_LIGHT_POSITION = 244,
  S_LIGHT_COLOUR = 245,
  S_LIGHT_EXPONENT = 246,
  S_LIGHT_SPECULAR = 257,
};

// The last values posted from the panel, in slider order: the light's
// direction, its colour, the specular strength and exponent.
enum { X, Y, Z, RED, GREEN, BLUE, SPECULAR, EXPONENT, N_VALUES };
const double kDefaults[N_VALUES] = {0, 0, 1.0, 0.95, 0.95, 0.95, 0.2, 60};
double use[N_VALUES] = {0, 0, 1.0, 0.95, 0.95, 0.95, 0.2, 60};

gui_panel *panel = nullptr;
gui_slider *sliders[N_VALUES];

void post_position(void) { vok_update_state(S_LIGHT_POSITION, use[X], use[Y], use[Z]); }
void post_colour(void) { vok_update_state(S_LIGHT_COLOUR, use[RED], use[GREEN], use[BLUE]); }
void post_specular(void) { vok_update_state(S_LIGHT_SPECULAR, use[SPECULAR]); }
void post_exponent(void) { vok_update_state(S_LIGHT_EXPONENT, use[EXPONENT]); }

struct slider_spec {
  const char *label;
  double min, max;
  int precision;
  void (*post)(void);
};

// One row per value; a moved slider posts the whole state it belongs to,
// so dragging Y posts the current X and Z with it.
const slider_spec kSliders[N_VALUES] = {
    {"X Position", -1, 1, 1, post_position}, {"Y Position", -1, 1, 1, post_position},
    {"Z Position", -1, 1, 1, post_position}, {"Red", 0, 1, 2, post_colour},
    {"Green", 0, 1, 2, post_colour},         {"Blue", 0, 1, 2, post_colour},
    {"Specular", 0, 1, 2, post_specular},    {"Exponent", 1, 127, 0, post_exponent},
};

// data: the slider's row. The others of its state go with it as they show,
// which is the light in force.
void slider_cb(Fl_Widget *, void *data) {
  int k = (int)(long)data;
  for (int j = 0; j < N_VALUES; j++) use[j] = sliders[j]->value();
  kSliders[k].post();
}

// Each slider's state and the value of it that the slider shows.
const struct {
  int state, arg;
} kShows[N_VALUES] = {{S_LIGHT_POSITION, 0}, {S_LIGHT_POSITION, 1}, {S_LIGHT_POSITION, 2},
                      {S_LIGHT_COLOUR, 0},   {S_LIGHT_COLOUR, 1},   {S_LIGHT_COLOUR, 2},
                      {S_LIGHT_SPECULAR, 0}, {S_LIGHT_EXPONENT, 0}};

// The four changes are one bundle: one redraw, one group in a lesson.
void defaults_cb(Fl_Widget *, void *) {
  for (int k = 0; k < N_VALUES; k++) {
    use[k] = kDefaults[k];
    sliders[k]->value(use[k]);
  }
  vok_update_state(S_BUNDLE_UPDATES);
  post_position();
  post_colour();
  post_specular();
  post_exponent();
  vok_update_state(S_FLUSH_UPDATES);
}

void dismiss_cb(Fl_Widget *, void *) {
  if (panel) panel->dismiss();
}

}  // namespace

void gui_create_lighting(void) {
  if (panel) {
    panel->show();
    return;
  }
  panel = new gui_panel("Lighting Control", 208, 322);
  for (int k = 0; k < N_VALUES; k++) {
    const slider_spec &s = kSliders[k];
    sliders[k] = new gui_slider(s.label, use[k], s.min, s.max, s.precision, slider_cb);
    sliders[k]->user_data((void *)(long)k);
    gui_show_id(sliders[k], kShows[k].state, SHOWS_ROW, nullptr, 0, kShows[k].arg);
    gui_register_drag(sliders[k]);
  }
  int y = panel->ypos();
  gui_action *defaults = new gui_action(10, y, "Defaults", defaults_cb);
  new gui_action(208 - 10 - defaults->w(), y, "Dismiss", dismiss_cb);
  panel->end();
  panel->show();
}

void gui_install_light_panel(void) { gui_register_panel("Lighting", gui_create_lighting); }
