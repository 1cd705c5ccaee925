// The about window.
#include "vok_about_panel.h"

#include "vok_display.h"
#include "vok_system.h"
#include "vok_widgets.h"

#include <cstdio>

namespace {

// Built on the first request and kept; later requests only show it again.
gui_panel *panel = nullptr;

const char kCredits[] =
    "Protein docking and molecular graphics.\n"
    "\n"
    "Written by the Vok developers, with thanks to everyone\n"
    "who sent structures, bug reports and ideas.\n"
    "\n"
    "The window is built with FLTK, the pictures with OpenGL.";

void ok_cb(Fl_Widget *, void *) {
  // Dismissed rather than deleted, so the panel can be shown again.
  if (panel) panel->dismiss();
}

}  // namespace

const char *gui_about_text(void) {
  static char text[sizeof kCredits + 64] = "";
  // Built once on first use. The 64 spare bytes hold the version prefix, and snprintf cuts off a
  // longer version instead of overflowing.
  if (!*text) snprintf(text, sizeof text, "Vok version %s\n\n%s", vok_version_only(), kCredits);
  return text;
}

void gui_create_about(void) {
  if (panel) {
    panel->show();
    return;
  }
  panel = new gui_panel("About Vok", 520, 360);
  gui_box *box = new gui_box(5, 5, 515, 316, gui_about_text());
  box->labelfont(0);
  box->labelsize(13);
  new gui_action(235, 321, 50, 24, "OK", ok_cb);
  panel->end();
  panel->show();
}

// Makes gui_create_about reachable under the name "About".
void gui_install_about_panel(void) { gui_register_panel("About", gui_create_about); }
