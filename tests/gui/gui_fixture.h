// A private X server for the window's tests, with FLTK on it and the
// program's hooks installed; lessons read back line by line.
#pragma once

#include "../runtime/vok_capture.h"
#include "vok_cmd.h"
#include "vok_display.h"
#include "vok_gl_server.h"
#include "vok_gui_shims.h"
#include "vok_main.h"
#include "vok_state.h"
#include "vok_visual.h"

#include <FL/Fl.H>
#include <FL/x.H>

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
