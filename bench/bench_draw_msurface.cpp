// Drawing the displayed surface of the largest bundled receptor (2SNI,
// subtilisin, 0.6 Angstrom spacing, no hydrogens) with Mesa's software
// OpenGL under a private Xvfb: the solid style in atom colours (depth sort
// and triangle stream), the same made transparent, and the points style.
// The surface and its colours are made once; each iteration draws the
// surface and waits for GL to finish. Counter: triangles per second.
#include <benchmark/benchmark.h>  // before X11

#include "bench_mol_files.h"
#include "vok_draw_msurface.h"
#include "vok_general_state.h"
#include "bench_gl.h"
#include "vok_mesh_ramps.h"
#include "vok_molecule.h"
#include "vok_msurface.h"
#include "vok_surface_hooks.h"

// The receptor in slot 0 with its displayed surface made, and a GL context;
// null when either cannot be had.
static molecule_slot *receptor(void) {
  static molecule_slot *slot = nullptr;
  if (slot) return slot;
  quiet_run_in_tree();
  vok_surface_install_hooks();
  vok_general_state_init();
  vok_make_mramps();
  if (!bench_start_server(256, 256)) return nullptr;
  glMatrixMode(GL_PROJECTION);
  glOrtho(-30, 30, -30, 30, -100, 100);
  glMatrixMode(GL_MODELVIEW);
  slot = &vok_molecule_slots()[0];
  open_molecule(slot, 0, 1, VOK_SOURCE_DIR "/examples/2SNI/2SNI_r_u.pdb");
  slot->mesh = {1, 0, 0, 0.6, 1.0, 0.0, 1.4, 1.4, 1, 0, 1, 0, 0, 1.0};
  vok_calculate_msurface(slot);
  return slot;
}

static void draw_surface(benchmark::State &state, int style, double alpha) {
  molecule_slot *slot = receptor();
  if (!slot || slot->surfaces[SURFACE_SHOWN].n_triangles <= 0) {
    state.SkipWithError("no GL context or no surface");
    return;
  }
  slot->mesh.mesh_style = style;
  slot->mesh.mesh_alpha = alpha;
  delete_molecule_vcolours(slot);
  vok_msurface_colour(slot);
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    vok_draw_msurface(slot);
    glFinish();
  }
  double n = slot->surfaces[SURFACE_SHOWN].n_triangles;
  state.counters["triangles"] = n;
  state.counters["triangles/s"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate);
}

static void BM_draw_solid(benchmark::State &state) { draw_surface(state, 1, 1.0); }
static void BM_draw_transparent(benchmark::State &state) { draw_surface(state, 1, 0.5); }
static void BM_draw_points(benchmark::State &state) { draw_surface(state, 3, 1.0); }
BENCHMARK(BM_draw_solid)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_draw_transparent)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_draw_points)->Unit(benchmark::kMillisecond)->UseRealTime();
