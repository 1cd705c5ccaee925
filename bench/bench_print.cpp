// A vector PostScript picture through the export driver, under a private
// Xvfb with Mesa's software OpenGL: the wireframe of the 2SNI complex (the
// largest bundled one) in a 732 x 532 view. Each iteration is what
// PRINT_EPS does for a line scene: drop the lists, render into the feedback
// buffer, depth-sort and write, drop the lists again. Counter: primitives
// per second (the lines of one feedback pass, counted once beforehand).
#include <benchmark/benchmark.h>  // before X11

#include "bench_mol_files.h"
#include "vok_draw_mol.h"
#include "bench_gl.h"
#include "vok_main.h"
#include "vok_model.h"
#include "vok_prim.h"
#include "vok_print.h"

static const int W = 732, H = 532;
static molecule_slot *slot = nullptr;

static void wireframe_scene(int) {
  glViewport(0, 0, W, H);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  mol_select(slot->store);
  gl_ortho_view(1.2 * mol_radius() + 2, 400);
  draw_molecule(slot, 0);
}

// The GL context with the complex open; false when either cannot be had.
static bool scene(void) {
  static int ready = -1;
  if (ready < 0) {
    quiet_run_in_tree();
      ready = vok_setup() == 1 && bench_start_server(W, H);
    if (ready) {
      vok_create_primitives(0);
      slot = &molecule[0];
      ready = open_molecule(slot, 0, 1, example_file("2SNI", "_target.pdb").c_str()) == 1;
      vok_model_setup_one(slot);
      vok_print_set_drawer(wireframe_scene);
    }
  }
  return ready == 1;
}

static void BM_vector_eps_through_driver(benchmark::State &state) {
  if (!scene()) {
    state.SkipWithError("no GL context or no complex");
    return;
  }
  auto items = feedback([] { wireframe_scene(0); }, 1 << 23, GL_3D_COLOR);
  int primitives = count(items, GL_LINE_TOKEN) + count(items, GL_LINE_RESET_TOKEN) + count(items, GL_POINT_TOKEN) +
                   count(items, GL_POLYGON_TOKEN);
  std::string path = scratch_path("bench_print.eps");
  for (auto _ : state) vok_print_scene_gl(path.c_str(), 0, 1);
  state.counters["primitives"] = primitives;
  state.counters["primitives/s"] = benchmark::Counter(primitives, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_vector_eps_through_driver)->Unit(benchmark::kMillisecond)->UseRealTime();
