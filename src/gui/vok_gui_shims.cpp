// GUI services that the lower layers call.
#include "vok_gui_shims.h"

#include "vok_cluster_panel.h"
#include "vok_colour_panel.h"
#include "vok_animation_panel.h"
#include "vok_display.h"
#include "vok_dock_panel.h"
#include "vok_match_panel.h"
#include "vok_file_browser.h"
#include "vok_gl.h"
#include "vok_graphics_hooks.h"
#include "vok_hook_check.h"
#include "vok_gui.h"
#include "vok_harmonic_panel.h"
#include "vok_ramp_panel.h"
#include "vok_log.h"
#include "vok_orient_panel.h"
#include "vok_panel_state.h"
#include "vok_models_panel.h"
#include "vok_pointer.h"
#include "vok_range_panel.h"
#include "vok_render_pick.h"
#include "vok_state.h"
#include "vok_style_panels.h"
#include "vok_task.h"
#include "vok_messages.h"
#include "vok_progress_panel.h"
#include "vok_view.h"
#include "vok_view_panels.h"
#include "vok_visual.h"

#include <FL/gl.h>

#include <cstring>

// A blank's width in the current GL font (a quarter of its height when the
// font reports none).
static double blank_width(void) {
  double blank = gl_width(" ");
  return blank > 0 ? blank : gl_height() / 4.0;
}

// FLTK's GL text moves nothing for a blank with the X fonts of some
// systems (words ran together on screen, and a picture's labels lost a
// character for each blank). The runs between blanks are drawn as they are;
// each blank is an empty bitmap that moves the raster position by a blank's
// width, so every character, blank or not, leaves one bitmap behind.
int gui_write_glfont(const char *text) {
  if (!text) return 1;
  double blank = blank_width();
  while (*text) {
    size_t run = strcspn(text, " ");
    if (run) gl_draw(text, (int)run);
    for (text += run; *text == ' '; text++) glBitmap(0, 0, 0, 0, (GLfloat)blank, 0, nullptr);
  }
  return 1;
}

// The runs as gl_draw measures them, each blank as wide as the drawer moves.
double gui_glfont_width(const char *text, int n) {
  if (!text || n <= 0) return 0.0;
  double blank = blank_width(), width = 0.0;
  for (int i = 0; i < n && text[i];) {
    int run = 0;
    while (i + run < n && text[i + run] && text[i + run] != ' ') run++;
    if (run) width += gl_width(text + i, run);
    for (i += run; i < n && text[i] == ' '; i++) width += blank;
  }
  return width;
}

void gui_install_hooks(void) {
  gui_note_hook_defaults();
  vok_gl_set_text_hook(gui_write_glfont);
  vok_gl_set_text_width_hook(gui_glfont_width);
  gui_messages_install_hooks();
  gui_progress_install_hooks();
  gui_sticky_fsb = fsb_set_sticky;
  gui_pointer_mode = gui_display_pointer_mode;
  gui_edit_mode = gui_display_edit_mode;
  gui_origin_mode = gui_display_origin_mode;
  gui_install_display_hooks();
  gui_install_shell_hooks();
  gui_open_sramp = gui_open_harmonic_ramp;
  gui_install_style_panels();
  gui_install_docking_panel();
  gui_install_matching_panel();
  vok_graphics_install_hooks();
  vok_window_stereo = gui_have_stereo;
  render_main_selection = gui_pick;
  gui_install_orientation_panel();
  gui_install_colour_panel();
  gui_install_cluster_panels();
  gui_install_models_panel(), gui_install_animation_panel();
  gui_install_harmonic_panel(), gui_install_range_panel();
  gui_install_view_panels();
  gui_install_panel_state();
}
