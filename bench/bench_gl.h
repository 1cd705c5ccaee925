// The drawing benchmarks' private X server with an OpenGL context: one a
// process, stopped when the process ends (benchmark's main has no end hook).
#pragma once

#include "vok_gl_server.h"

#include <cstdlib>

inline gl_server &bench_server() {
  static gl_server server;
  return server;
}

inline void bench_stop_server(void) { bench_server().stop(); }

// Starts the server (its screen as set beforehand) with a w x h GL window;
// false without one.
inline bool bench_start_server(int w, int h) {
  atexit(bench_stop_server);
  return bench_server().start(w, h);
}
