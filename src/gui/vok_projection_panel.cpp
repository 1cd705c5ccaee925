// The projection panel.
#include "vok_projection_panel.h"

#include "vok_display.h"
#include "vok_panel_state.h"
#include "vok_scene.h"
#include "vok_state.h"
#include "vok_view.h"
#include "vok_widgets.h"

namespace {

// The core's state numbers this panel posts. defaults_cb opens a group of posts with
// S_BUNDLE_UPDATES and closes it with S_FLUSH_UPDATES.
enum {
  S_FLUSH_UPDATES = 12,
  S_BUNDLE_UPDATES = 13,
  S_PROJECTION_TYPE = 14,
  S_ORTHO_WIDTH = 15,
  S_Z_NEAR_FAR = 16,
  S_DISPLAY_BACKGROUND = 248,
  S_ENABLE_PARALLAX = 280,
  S_PIXEL_PARALLAX = 281,
};

// How far the other plane moves when one is pushed onto or past it.
const double kPlaneGap = 10;
// Defaults always resets the parallax to this, while the width and the planes go back to whatever
// gui_projection_set_viewport last stored.
const double kDefaultPixel = 7.0;

// The values in force. The mirrors keep them while no panel exists, so a panel built later starts
// its widgets from them.
int use_projection = 0, use_background = 0, use_parallax = 0;
double use_pixel = kDefaultPixel;
double use_zn = 5.0, use_zf = 20.0, use_width = 10.0;
// The defaults restored by Defaults. Each gui_projection_set_viewport call overwrites them along
// with the values in force.
double def_zn = 5.0, def_zf = 20.0, def_width = 10.0;

// Built once by gui_create_projection and never freed. While it is null, set_toggle and
// gui_projection_set_viewport change only the statics.
gui_panel *panel = nullptr;
gui_toggle *proj_toggle = nullptr, *back_toggle = nullptr, *para_toggle = nullptr;
gui_slider *para_scale = nullptr, *near_scale = nullptr, *far_scale = nullptr, *width_scale = nullptr;

// Each switch reads its button's new mark into its static and posts it as 0 or 1.
void proj_cb(Fl_Widget *w, void *) {
  use_projection = ((Fl_Button *)w)->value();
  vok_update_state(S_PROJECTION_TYPE, use_projection);
}

void back_cb(Fl_Widget *w, void *) {
  use_background = ((Fl_Button *)w)->value();
  vok_update_state(S_DISPLAY_BACKGROUND, use_background);
}

void para_cb(Fl_Widget *w, void *) {
  use_parallax = ((Fl_Button *)w)->value();
  vok_update_state(S_ENABLE_PARALLAX, use_parallax);
}

// The parallax slider has the fixed range -15..20, which gui_projection_set_viewport leaves alone.
void pixel_cb(Fl_Widget *w, void *) {
  use_pixel = ((Fl_Valuator *)w)->value();
  vok_update_state(S_PIXEL_PARALLAX, use_pixel);
}

void width_cb(Fl_Widget *w, void *) {
  use_width = ((Fl_Valuator *)w)->value();
  vok_update_state(S_ORTHO_WIDTH, use_width);
}

// Setting the mark through value() does not run the toggle's callback, so a mirror that calls this
// posts nothing back to the core.
void set_toggle(int *store, gui_toggle *toggle, int on) {
  *store = on;
  if (toggle) toggle->value(on);
}

// The near plane stays in front of the far one: near moved onto or past
// far pushes far out, far moved past near pulls near in. Far set exactly
// onto near is not past it and moves neither.
void near_cb(Fl_Widget *, void *) {
  // Both sliders are read, because the other one may have moved since its own callback ran.
  use_zn = near_scale->value(), use_zf = far_scale->value();
  // For example, near moved to 25 with far at 20 makes far 35, and both are posted.
  if (use_zn >= use_zf) {
    use_zf = use_zn + kPlaneGap;
    far_scale->value(use_zf);
  }
  vok_update_state(S_Z_NEAR_FAR, use_zn, use_zf);
}

void far_cb(Fl_Widget *, void *) {
  use_zn = near_scale->value(), use_zf = far_scale->value();
  // For example, far moved to 12 with near at 15 makes near 2. Far moved to exactly 15 changes
  // neither.
  if (use_zn > use_zf) {
    use_zn = use_zf - kPlaneGap;
    near_scale->value(use_zn);
  }
  vok_update_state(S_Z_NEAR_FAR, use_zn, use_zf);
}

// The widgets and their statics back to the defaults, then one bundle of
// states: one redraw, one group in a lesson.
void defaults_cb(Fl_Widget *, void *) {
  // Without a panel there are no widgets to reset, and the statics keep their values.
  if (!panel) return;
  set_toggle(&use_parallax, para_toggle, 0);
  set_toggle(&use_projection, proj_toggle, 0);
  set_toggle(&use_background, back_toggle, 0);
  use_pixel = kDefaultPixel, use_width = def_width, use_zn = def_zn, use_zf = def_zf;
  para_scale->value(use_pixel);
  width_scale->value(use_width);
  near_scale->value(use_zn);
  far_scale->value(use_zf);
  // The six posts below sit between the bundle and the flush, so the core handles them as one
  // group.
  vok_update_state(S_BUNDLE_UPDATES);
  vok_update_state(S_ENABLE_PARALLAX, 0);
  vok_update_state(S_PROJECTION_TYPE, 0);
  vok_update_state(S_DISPLAY_BACKGROUND, 0);
  vok_update_state(S_PIXEL_PARALLAX, kDefaultPixel);
  vok_update_state(S_ORTHO_WIDTH, def_width);
  vok_update_state(S_Z_NEAR_FAR, def_zn, def_zf);
  vok_update_state(S_FLUSH_UPDATES);
}

void dismiss_cb(Fl_Widget *, void *) {
  if (panel) panel->dismiss();
}

// The range is 0.5 to 4 times the new value, e.g. 20 gives 10..80. The bounds are set first so
// that the value falls inside them.
void set_scale(gui_slider *s, double value) {
  s->bounds(0.5 * value, 4 * value);
  s->value(value);
}

}  // namespace

// Later calls only show the panel, which keeps whatever its widgets last held.
void gui_create_projection(void) {
  if (panel) {
    panel->show();
    return;
  }
  panel = new gui_panel("Projection Control", 210, 245);
  proj_toggle = new gui_toggle("Perspective Projection", use_projection, proj_cb);
  back_toggle = new gui_toggle("Perspective Background", use_background, back_cb);
  para_toggle = new gui_toggle("Stereo Parallax", use_parallax, para_cb);
  para_scale = new gui_slider("Parallax", use_pixel, -15, 20, 0, pixel_cb);
  // Near and far share one range from half of near to four times far, e.g. 2.5..80 for 5 and 20.
  // After gui_projection_set_viewport, each slider gets its own range around its own value.
  near_scale = new gui_slider("Near Plane", use_zn, 0.5 * use_zn, 4 * use_zf, 0, near_cb);
  far_scale = new gui_slider("Far Plane", use_zf, 0.5 * use_zn, 4 * use_zf, 0, far_cb);
  width_scale = new gui_slider("Width", use_width, 0.5 * use_width, 4 * use_width, 0, width_cb);
  // The switches and the view's planes follow the core through their
  // mirrors (the keys flip the switches by states of their own).
  gui_show_id(para_scale, S_PIXEL_PARALLAX);
  gui_slider *scales[] = {para_scale, near_scale, far_scale, width_scale};
  for (gui_slider *s : scales) gui_register_drag(s);
  int y = panel->ypos();
  gui_action *defaults = new gui_action(10, y, "Defaults", defaults_cb);
  // Dismiss sits on the Defaults row, right-aligned 10 pixels inside the 210-pixel panel.
  new gui_action(210 - 10 - defaults->w(), y, "Dismiss", dismiss_cb);
  panel->end();
  panel->show();
}

void gui_projection_set_projection(int on) { set_toggle(&use_projection, proj_toggle, on); }
void gui_projection_set_background(int on) { set_toggle(&use_background, back_toggle, on); }
void gui_projection_set_parallax(int on) { set_toggle(&use_parallax, para_toggle, on); }

// Stores the view's values as both current and default, and rebounds the three sliders if they
// exist. Nothing is posted.
void gui_projection_set_viewport(int width, float z_near, float z_far) {
  def_width = use_width = width;
  def_zn = use_zn = z_near;
  def_zf = use_zf = z_far;
  if (!panel) return;
  set_scale(width_scale, use_width);
  set_scale(near_scale, use_zn);
  set_scale(far_scale, use_zf);
}

// The four gui_set_* hooks point at this file's mirrors, so the core's changes reach the statics
// whether or not the panel is open.
void gui_install_projection_panel(void) {
  gui_register_panel("Projection", gui_create_projection);
  gui_set_projection = gui_projection_set_projection;
  gui_set_background = gui_projection_set_background;
  gui_set_parallax = gui_projection_set_parallax;
  gui_set_viewport = gui_projection_set_viewport;
}
