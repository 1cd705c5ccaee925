// "Animation Control".
#include "vok_animation_panel.h"

#include "vok_display.h"
#include "vok_panel_state.h"
#include "vok_post.h"
#include "vok_widgets.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>

#include <algorithm>

namespace {

// A plain menu row.
#define ITEM(label) {label, 0, nullptr, nullptr, 0, 0, 0, 0, 0}

gui_panel *panel = nullptr;

const Fl_Menu_Item kMovieType[] = {ITEM("Docking Models"), ITEM("Receptor Models"), ITEM("Ligand Models"),
                                   ITEM(nullptr)};
const Fl_Menu_Item kCycle[] = {ITEM("Once"), ITEM("Forever"), ITEM(nullptr)};

void choice_cb(Fl_Widget *w, void *keyword) { post_int((const char *)keyword, ((Fl_Choice *)w)->value()); }
void slider_cb(Fl_Widget *w, void *keyword) { post_double((const char *)keyword, ((Fl_Valuator *)w)->value()); }
void spin_cb(Fl_Widget *w, void *) { post_int("ENABLE_SPIN", ((Fl_Button *)w)->value()); }
void start_cb(Fl_Widget *, void *) { post_int("ACTIVATE_MOVIE", 1); }
void stop_cb(Fl_Widget *, void *) { post_int("ACTIVATE_MOVIE", 0); }
void dismiss_cb(Fl_Widget *, void *) { panel->hide(); }

// Rates and angles are felt while the handle moves, so these two sliders
// post every value they pass, whatever the drag mode.
gui_slider *live_slider(const char *label, double value, double max, const char *keyword) {
  gui_slider *s = new gui_slider(label, value, 1, max, 0, slider_cb);
  s->user_data((void *)keyword);
  s->when(FL_WHEN_CHANGED);
  gui_show_state(s, keyword);
  return s;
}

// A choice 20 pixels high, as the pen makes them, shows its item in the
// labels' font 3 pixels in from its frame and cuts it at its arrow box (as
// high as the choice less the frame). The width that shows every item of
// `items` whole, or `width` when that is more.
const int kChoiceHeight = 20;

int fit_choice(const Fl_Menu_Item *items, int width) {
  int frame = Fl::box_dx(FL_DOWN_BOX), arrow = std::min(kChoiceHeight - 2 * Fl::box_dy(FL_DOWN_BOX), 20);
  for (const Fl_Menu_Item *item = items; item && item->text; item = item->next())
    width = std::max(width, gui_label_width(item->text) + 6 + arrow + 2 * frame);
  return width;
}

// A choice at the pen, widened to `width` when the pen's is less, and still
// right-aligned there.
gui_choice *wide_choice(const char *label, const Fl_Menu_Item *items, int width, const char *keyword) {
  gui_choice *c = new gui_choice(label, 0, items, choice_cb);
  Fl_Widget *widget = c;
  if (width > widget->w()) c->resize(widget->x() + widget->w() - width, widget->y(), width, kChoiceHeight);
  c->user_data((void *)keyword);
  gui_show_state(c, keyword);
  return c;
}

void build(void) {
  // The choices show their longest item ("Receptor Models") whole, and the
  // panel is wide enough for them and their labels.
  static const char *const kChoiceLabels[] = {"Movie Type", "Cycle Movie"};
  const int choice_w = fit_choice(kCycle, fit_choice(kMovieType, 0));
  const int w = gui_fit_panel(kChoiceLabels, 2, choice_w, 220), h = 222;
  panel = new gui_panel("Animation Control", w, h);
  Fl_Group *group = new Fl_Group(0, 0, w, h);
  wide_choice("Movie Type", kMovieType, choice_w, "MOVIE_TYPE");
  wide_choice("Cycle Movie", kCycle, choice_w, "MOVIE_CYCLE");
  live_slider("Frame Rate", 10, 60, "MOVIE_RATE");
  gui_show_state(new gui_toggle("Enable Spinning", 0, spin_cb), "ENABLE_SPIN");
  live_slider("Spin Angle", 10, 45, "SPIN_ANGLE");
  int y = panel->ypos();
  int action_w = gui_get_pen().w_action;
  new gui_action(10, y, gui_fit_label("Start Movie", action_w), 20, "Start Movie", start_cb);
  new gui_action(w - 10 - action_w, y, "Stop", stop_cb);
  group->end();
  gui_register_block(group);
  new gui_action("Dismiss", dismiss_cb);
  panel->end();
}

}  // namespace

void gui_create_movie(void) {
  if (!panel) build();
  panel->show();
}

void gui_install_animation_panel(void) { gui_register_panel("Animation", gui_create_movie); }

Fl_Window *gui_animation_panel(void) { return panel; }
