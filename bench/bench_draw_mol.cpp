// Drawing a molecule in each style with Mesa's software OpenGL under a
// private Xvfb: the 2SNI receptor (subtilisin, 1,938 atoms, no hydrogens)
// in wireframe (0), spheres (1), ball and stick (2), licorice (3) and
// cartoon (4), in a 732 x 532 view that holds the whole molecule.
//   BM_redraw_list/style: the style's display list is built once, then each
//     iteration clears, calls the list and waits for GL: frames per second.
//   BM_build_list/style: each iteration drops the list and builds it again
//     (compiled and drawn once), then waits for GL.
//   BM_draw_direct/style: each iteration draws the molecule without a list.
#include <benchmark/benchmark.h>  // before X11

#include "bench_mol_files.h"
#include "vok_draw_mol.h"
#include "bench_gl.h"
#include "vok_main.h"
#include "vok_molecule.h"
#include "vok_prim.h"
#include "vok_state.h"

#include <cstdlib>

// The receptor in slot 0 with every style shown, and a GL context; null
// when either cannot be had.
static molecule_slot *receptor(void) {
  static molecule_slot *slot = nullptr;
  if (slot) return slot;
  quiet_run_in_tree();
  if (!getenv("VOK_STRIDE")) setenv("VOK_STRIDE", VOK_SOURCE_DIR "/tools/stride_standin.sh", 1);
  if (!vok_setup()) return nullptr;
  if (!bench_start_server(732, 532)) return nullptr;
  glMatrixMode(GL_PROJECTION);
  glOrtho(-35, 35, -35 * 532.0 / 732.0, 35 * 532.0 / 732.0, -100, 100);
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHT0);
  vok_create_primitives(app.solid_resolution);  // as the renderer does before a frame
  molecule_slot *s = &molecule[0];
  if (!open_molecule(s, 0, 1, example_file("2SNI", "_r_u.pdb").c_str())) return nullptr;
  s->style.molecule_display = 1;
  s->solid.model_display = 1;
  s->cartoon.display_cartoon = 1;
  return slot = s;
}

static void drop_lists(molecule_slot *slot) {
  delete_atom_dlist(slot);
  delete_cartoon_dlist(slot);
}

static void BM_redraw_list(benchmark::State &state) {
  molecule_slot *slot = receptor();
  if (!slot) {
    state.SkipWithError("no GL context or no molecule");
    return;
  }
  int style = (int)state.range(0);
  drop_lists(slot);
  draw_mol_list(slot, style);
  glFinish();
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw_mol_list(slot, style);
    glFinish();
  }
  state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

static void BM_build_list(benchmark::State &state) {
  molecule_slot *slot = receptor();
  if (!slot) {
    state.SkipWithError("no GL context or no molecule");
    return;
  }
  int style = (int)state.range(0);
  for (auto _ : state) {
    drop_lists(slot);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw_mol_list(slot, style);
    glFinish();
  }
  drop_lists(slot);
}

static void BM_draw_direct(benchmark::State &state) {
  molecule_slot *slot = receptor();
  if (!slot) {
    state.SkipWithError("no GL context or no molecule");
    return;
  }
  int style = (int)state.range(0);
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw_molecule(slot, style);
    glFinish();
  }
  state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_redraw_list)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_build_list)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_draw_direct)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();
