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

#include <FL/fl_draw.H>
#include <FL/gl.h>

#include <cstring>

// The view's one font.
static const Fl_Font kGlFace = FL_COURIER;
static const int kGlSize = 14;

void gui_use_glfont(void) { gl_font(kGlFace, kGlSize); }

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

// How far gl_draw moves the raster position for each printable ASCII
// character, in the font current when it was measured. gl_width cannot
// tell: it measures with FLTK's scalable font, while gl_draw draws the
// bitmaps of an X core font that only resembles it, and is wider (the
// view's score lines ran past its edge). The advances are measured once a
// font, by drawing each character with every colour and depth write off.
struct glyph_advances {
  Fl_Font face = -1;
  Fl_Fontsize size = -1;
  float advance[128] = {};
};

static bool measure_advances(glyph_advances *g) {
  GLint mode = GL_RENDER;
  glGetIntegerv(GL_RENDER_MODE, &mode);
  if (mode != GL_RENDER) return false;  // a pick or a print pass: nothing drawn may leak
  glPushAttrib(GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_TRANSFORM_BIT);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glDepthMask(GL_FALSE);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  bool valid = true;
  for (int c = 32; c < 127 && valid; c++) {
    char ch = (char)c;
    GLfloat from[4], to[4];
    GLboolean ok = GL_FALSE;
    glRasterPos2f(-1.0f, -1.0f);
    glGetFloatv(GL_CURRENT_RASTER_POSITION, from);
    gl_draw(&ch, 1);
    glGetFloatv(GL_CURRENT_RASTER_POSITION, to);
    glGetBooleanv(GL_CURRENT_RASTER_POSITION_VALID, &ok);
    valid = ok;
    g->advance[c] = to[0] - from[0];
  }
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopAttrib();
  if (valid) g->face = fl_font(), g->size = fl_size();
  return valid;
}

// The width of a run without blanks as gl_draw draws it: the measured
// advances while the font is the one they were measured in, else FLTK's
// measure.
static double run_width(const char *text, int n) {
  static glyph_advances g;
  bool known = g.face == fl_font() && g.size == fl_size();
  if (!known && !measure_advances(&g)) return gl_width(text, n);
  double width = 0.0;
  for (int i = 0; i < n; i++) {
    unsigned char c = (unsigned char)text[i];
    if (c < 32 || c > 126) return gl_width(text, n);
    width += g.advance[c];
  }
  return width;
}

// The runs as gl_draw draws them, each blank as wide as the drawer moves.
double gui_glfont_width(const char *text, int n) {
  if (!text || n <= 0) return 0.0;
  double blank = blank_width(), width = 0.0;
  for (int i = 0; i < n && text[i];) {
    int run = 0;
    while (i + run < n && text[i + run] && text[i + run] != ' ') run++;
    if (run) width += run_width(text + i, run);
    for (i += run; i < n && text[i] == ' '; i++) width += blank;
  }
  return width;
}

double gui_glfont_height(void) { return gl_height(); }

void gui_install_hooks(void) {
  gui_note_hook_defaults();
  vok_gl_set_text_hook(gui_write_glfont);
  vok_gl_set_text_width_hook(gui_glfont_width);
  vok_gl_set_text_height_hook(gui_glfont_height);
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
