// The simple and the fancy colour chooser.
#include "vok_colour_panel.h"

#include "vok_colours.h"
#include "vok_display.h"
#include "vok_log.h"
#include "vok_state.h"
#include "vok_widgets.h"

#include <FL/Fl_Color_Chooser.H>
#include <FL/fl_show_colormap.H>

namespace {

enum { BACKGROUND_COLOUR = 41, FOREGROUND_COLOUR = 51 };

Fl_Color gui_colour_id = 49; // last colour picked in either chooser
int vok_colour_id = 0;       // last colour number posted
int the_target = 0;          // state the fancy chooser posts
gui_panel *panel = nullptr;
Fl_Color_Chooser *chooser = nullptr;
gui_colbox *colbox = nullptr;

// Posts state id with the named colour nearest to bytes. Without a colour
// table the nearest is a number with no name, so the message gives the
// number rather than print a null name.
void post_nearest(int id, const unsigned char rgb[3]) {
  vok_colour_id = vok_rgb_b2n(rgb);
  const char *name = vok_rgb_n2s(vok_colour_id);
  if (name)
    vok_msg("[%u,%u,%u] = %s\n", rgb[0], rgb[1], rgb[2], name);
  else
    vok_msg("[%u,%u,%u] = %d\n", rgb[0], rgb[1], rgb[2], vok_colour_id);
  vok_update_state(id, vok_colour_id);
}

void chooser_bytes(unsigned char rgb[3]) {
  gui_rgb_d2b(chooser->r(), chooser->g(), chooser->b(), rgb);
}

void preview_cb(Fl_Widget *, void *) {
  unsigned char rgb[3];
  chooser_bytes(rgb);
  colbox->rgb(rgb);
  colbox->redraw();
}

void apply_cb(Fl_Widget *, void *) { gui_colour_apply(); }
void dismiss_cb(Fl_Widget *, void *) { panel->dismiss(); }

void build_panel(const char *title) {
  panel = new gui_panel(title, 220, 195);
  chooser = new Fl_Color_Chooser(10, 10, 200, 95);
  chooser->callback(preview_cb);
  panel->resizable(chooser);
  colbox = new gui_colbox(10, 115, 200, 40);
  colbox->box(FL_ENGRAVED_FRAME);
  panel->little();
  new gui_action(10, 165, "Apply", apply_cb);
  new gui_action(140, 165, "Dismiss", dismiss_cb);
  panel->end();
}

void background_chooser(void) { gui_simple_colour_chooser(BACKGROUND_COLOUR); }
void foreground_chooser(void) { gui_simple_colour_chooser(FOREGROUND_COLOUR); }

} // namespace

void gui_simple_colour_chooser(int id) {
  gui_colour_id = fl_show_colormap(gui_colour_id);
  unsigned char rgba[4];
  gui_rgba_c2b(gui_colour_id, rgba);
  post_nearest(id, rgba);
}

void gui_fancy_colour_chooser(const char *title, int id) {
  the_target = id;
  if (!panel)
    build_panel(title);
  else
    panel->copy_label(title);
  unsigned char rgba[4];
  gui_rgba_c2b(gui_colour_id, rgba);
  double r, g, b;
  gui_rgb_b2d(rgba, &r, &g, &b);
  chooser->rgb(r, g, b);
  colbox->rgb(rgba);
  panel->show();
}

void gui_colour_apply(void) {
  if (!chooser)
    return;
  unsigned char rgb[3];
  chooser_bytes(rgb);
  gui_colour_id = gui_rgba_b2c(rgb);
  post_nearest(the_target, rgb);
}

void gui_install_colour_panel(void) {
  gui_register_panel("Background", background_chooser);
  gui_register_panel("Foreground", foreground_chooser);
}

unsigned int gui_colour_picked(void) { return gui_colour_id; }
int gui_colour_posted(void) { return vok_colour_id; }
gui_panel *gui_colour_panel(void) { return panel; }
Fl_Color_Chooser *gui_colour_chooser(void) { return chooser; }
