// A private X server for the window's tests, with FLTK on it and the
// program's hooks installed; lessons read back line by line.
#pragma once

#include "../runtime/vok_capture.h"
#include "vok_cmd.h"
#include "vok_display.h"
#include "vok_gui.h"
#include "vok_gl_server.h"
#include "vok_gui_shims.h"
#include "vok_main.h"
#include "vok_state.h"
#include "vok_visual.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

inline gl_server &gui_server() {
  static gl_server server;
  return server;
}

// Starts the server (a screen the size of a real one) once, points FLTK at
// it with an OpenGL visual, installs the hooks and sets Vok up.
inline bool gui_start(void) {
  gl_server &s = gui_server();
  if (s.dpy) return true;
  s.screen = "1280x1024x24";
  if (!s.start(64)) {
    s.stop();
    return false;
  }
  setenv("DISPLAY", s.display.c_str(), 1);
  setenv("VOK_ROOT", VOK_SOURCE_DIR, 0);
  message_capture quiet;
  gui_install_hooks();
  if (!gui_open_visual(0)) return false;
  return vok_setup() == 1;
}

// The lines learnt since learning went on.
inline std::vector<std::string> lesson_lines(void) {
  std::vector<std::string> lines;
  const char *text = vok_lesson_text();
  std::istringstream in(text ? text : "");
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// Tests of the main window and its panels: the window built once, learning
// on for each test (so what the widgets post can be read from the lesson).
// Include gtest before this header.
struct window_test : ::testing::Test {
  static void SetUpTestSuite() {
    if (gui_start()) gui_build_main_window();
  }
  void SetUp() override {
    ASSERT_NE(gui_main_window(), nullptr) << "no X server with GLX, or Vok could not be set up";
    vok_open_cmd();
  }
  void TearDown() override { vok_close_cmd(); }
};

// A picture of the main view, read back as RGB rows (bottom row first).
struct view_shot {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  const unsigned char *at(int x, int y) const { return &rgb[3 * ((size_t)y * w + x)]; }
  static bool near(const unsigned char *p, int r, int g, int b, int tol) {
    return std::abs(p[0] - r) <= tol && std::abs(p[1] - g) <= tol && std::abs(p[2] - b) <= tol;
  }
  // Pixels within tol of the colour, from row from_row up.
  long count(int r, int g, int b, int tol = 2, int from_row = 0) const {
    long n = 0;
    for (int i = from_row * w; i < w * h; i++) n += near(&rgb[3 * i], r, g, b, tol);
    return n;
  }
  // Pixels that differ from the corner's colour (the background).
  long drawn(int tol = 2) const {
    if (rgb.empty()) return 0;
    const unsigned char *bg = at(0, 0);
    return (long)w * h - count(bg[0], bg[1], bg[2], tol);
  }
  // Width and height of the box holding every drawn pixel (0 when none).
  void extent(int *dx, int *dy, int tol = 2) const {
    int x0 = w, x1 = -1, y0 = h, y1 = -1;
    if (!rgb.empty()) {
      const unsigned char *bg = at(0, 0);
      int r = bg[0], g = bg[1], b = bg[2];
      for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
          if (!near(at(x, y), r, g, b, tol)) {
            x0 = std::min(x0, x), x1 = std::max(x1, x);
            y0 = std::min(y0, y), y1 = std::max(y1, y);
          }
    }
    *dx = x1 < 0 ? 0 : x1 - x0 + 1;
    *dy = y1 < 0 ? 0 : y1 - y0 + 1;
  }
  // Mean of r+g+b over the drawn pixels.
  double brightness(int tol = 2) const {
    if (rgb.empty()) return 0;
    const unsigned char *bg = at(0, 0);
    double sum = 0;
    long n = 0;
    for (int i = 0; i < w * h; i++) {
      const unsigned char *p = &rgb[3 * i];
      if (near(p, bg[0], bg[1], bg[2], tol)) continue;
      sum += p[0] + p[1] + p[2], n++;
    }
    return n ? sum / n : 0;
  }
  // Pixels that differ between two pictures of the same size, from row
  // from_row up.
  long differing(const view_shot &o, int tol = 2, int from_row = 0) const {
    if (o.w != w || o.h != h) return -1;
    long n = 0;
    for (int i = from_row * w; i < w * h; i++)
      n += !near(&rgb[3 * i], o.rgb[3 * i], o.rgb[3 * i + 1], o.rgb[3 * i + 2], tol);
    return n;
  }
  // The bottom rows that hold the frame-rate line, which differs from one
  // frame to the next: comparisons of scenes start above them.
  static const int kRateRows = 40;
};

// Shows the main window (once), draws its view as a frame of the program
// would, and reads the back buffer before any swap. Lists the frame marks
// stale are rebuilt by drawing twice.
inline view_shot shoot_view(void) {
  view_shot shot;
  Fl_Window *win = gui_main_window();
  gui_ogl *view = gui_view();
  if (!win || !view) return shot;
  if (!win->shown()) win->show();
  for (int i = 0; i < 1000 && !view->shown(); i++) Fl::wait(0.01);
  Fl::flush();
  view->make_current();
  for (int pass = 0; pass < 2; pass++) view->draw();
  glFinish();
  shot.w = view->w(), shot.h = view->h();
  shot.rgb.resize((size_t)3 * shot.w * shot.h);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, shot.w, shot.h, GL_RGB, GL_UNSIGNED_BYTE, shot.rgb.data());
  return shot;
}
