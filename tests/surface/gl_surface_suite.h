// The start of a drawing suite over the surface layer: its hooks, the colour
// tables the drawings read, and one Xvfb server with a GL context for the
// whole suite (stopped again when none could be had, which each test then
// reports).
#pragma once

#include <gtest/gtest.h>  // before X11

#include "vok_colours.h"
#include "vok_gl_server.h"
#include "vok_surface_hooks.h"

inline void start_surface_gl_suite(gl_server &server) {
  vok_surface_install_hooks();
  ASSERT_EQ(vok_rgb_open(VOK_SOURCE_DIR "/data/rgb_colours.dat"), 1);
  ASSERT_EQ(vok_open_chain_colours(VOK_SOURCE_DIR "/data/chain_colours.dat"), 1);
  if (!server.start(64)) server.stop();
}
