// Vok set up in-process for the drawing benchmarks: the graphics hooks
// installed and a private X server giving a w x h OpenGL view, with the
// program's viewport the same size and the window road's rules (not batch).
#pragma once

#include "bench_gl.h"
#include "bench_mol_files.h"
#include "vok_graphics_hooks.h"
#include "vok_main.h"
#include "vok_state.h"

#include <cstdlib>

// 0 when Vok cannot be set up or there is no GL context.
inline int bench_open_view(int w, int h) {
  quiet_run_in_tree();
  if (!getenv("VOK_STRIDE")) setenv("VOK_STRIDE", VOK_SOURCE_DIR "/tools/stride_standin.sh", 1);
  if (!vok_setup()) return 0;
  vok_graphics_install_hooks();
  if (!bench_start_server(w, h)) return 0;
  app.batch_mode = 0;
  app.viewport_width = w, app.viewport_height = h;
  return 1;
}
