// Picks in the main view with Mesa's software OpenGL under a private Xvfb,
// in a 732 x 532 view: the largest bundled complex (2SNI, 2,436 atoms) in
// wireframe, atom identification (pointer mode 3).
//   BM_pick_centre: a click at the view's centre at zoom 1: one selection
//     pass of the scene and the report of the chosen atom.
//   BM_pick_dense/first: zoomed out to 0.1, so that the whole complex lies
//     under the pick window; the selection buffer starts at `first` words
//     and grows eightfold on each overflow (512 was the old fixed buffer,
//     which dropped this pick; 4096 is the default).
#include <benchmark/benchmark.h>  // before X11

#include "bench_view.h"
#include "vok_main.h"
#include "vok_molecule.h"
#include "vok_pointer.h"
#include "vok_render.h"
#include "vok_render_pick.h"
#include "vok_scene.h"
#include "vok_scene_view.h"
#include "vok_state.h"


// The complex in pointer mode 3, once; 0 when no GL context or no molecule.
static int complex_view(void) {
  static int ready = -1;
  if (ready >= 0) return ready;
  ready = 0;
  if (!bench_open_view(732, 532)) return 0;
  if (!open_the_complex(example_file("2SNI", "_target.pdb").c_str())) return 0;
  vok_scene_setup();
  app.display_axes = 0, app.display_score = 0;
  change_pointer(3);
  draw_main_scene(0);
  glFinish();
  return ready = 1;
}

static void BM_pick_centre(benchmark::State &state) {
  if (!complex_view()) {
    state.SkipWithError("no GL context or no molecule");
    return;
  }
  app.zoom_factor = 1.0;
  vok_pick_buffer_limits(4096, 1 << 22);
  for (auto _ : state) {
    benchmark::DoNotOptimize(vok_render_selection(1, 366.0, 266.0));
    glFinish();
  }
  state.counters["picks/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_pick_centre)->Unit(benchmark::kMillisecond);

static void BM_pick_dense(benchmark::State &state) {
  if (!complex_view()) {
    state.SkipWithError("no GL context or no molecule");
    return;
  }
  app.zoom_factor = 0.1;
  vok_pick_buffer_limits((int)state.range(0), 1 << 22);
  for (auto _ : state) {
    benchmark::DoNotOptimize(vok_render_selection(1, 366.0, 266.0));
    glFinish();
  }
  app.zoom_factor = 1.0;
  vok_pick_buffer_limits(4096, 1 << 22);
  state.counters["picks/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_pick_dense)->Arg(512)->Arg(4096)->Arg(32768)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
