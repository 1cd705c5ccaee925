// Whole frames of the main scene renderer with Mesa's software OpenGL under
// a private Xvfb, in a 732 x 532 view: the bundled 1PPE pair docked by a
// hand-made solution, both in cartoons and the receptor with its mesh
// surface (solid, coloured by atom).
//   BM_frame_mono: one eye-0 frame from the cached lists: frames per second.
//   BM_frame_stereo: the two eyes of a stereo frame, each into the back
//     buffer, from the cached lists: frames per second. The window draws
//     the eyes into the left and right back buffers, and in Mesa the change
//     of draw buffer hands the left eye's drawing to the rasteriser before
//     the right eye's clear. Xvfb has no
//     stereo visual, so both eyes go to the one back buffer here and a
//     glFlush stands in for the switch: without it Mesa's software
//     rasteriser queues both eyes' clears and geometry as one batch, and the
//     pair costs about six mono frames instead of two.
//   BM_rebuild_lists: every list of both slots dropped and the frame drawn,
//     so each is compiled again (the surface itself is kept).
#include <benchmark/benchmark.h>  // before X11

#include "bench_view.h"
#include "vok_jobs.h"
#include "vok_main.h"
#include "vok_molecule.h"
#include "vok_prim.h"
#include "vok_render.h"
#include "vok_scene.h"
#include "vok_scene_view.h"
#include "vok_state.h"


// The docked pair, once; 0 when no GL context or no molecule can be had.
static int docked_pair(void) {
  static int ready = -1;
  if (ready >= 0) return ready;
  ready = 0;
  if (!bench_open_view(732, 532)) return 0;
  if (!open_the_receptor(example_file("1PPE", "_r_u.pdb").c_str())) return 0;
  if (!open_the_ligand(example_file("1PPE", "_l_u.pdb").c_str())) return 0;
  vok_scene_setup();
  if (!allocate_docking_solutions(&docking, 1)) return 0;
  docking.n_solutions = docking.n_clusters = 1;
  docking_solution &s = docking.solutions[0];
  s.receptor_beta = 0.8f, s.receptor_gamma = -1.2f;
  s.ligand_alpha = 2.1f, s.ligand_beta = 0.4f, s.ligand_gamma = 0.9f;
  s.r12 = 28.0f;
  app.job_kind = 2;
  select_solution(0);
  for (int slot = 0; slot < 2; slot++) {
    molecule[slot].style.molecule_display = 0;
    molecule[slot].cartoon.display_cartoon = 1;
  }
  molecule[0].mesh.mesh_display = 1;
  molecule[0].mesh.mesh_style = 1;
  molecule[0].mesh.mesh_colour = 1;
  app.projection_type = 1;
  draw_main_scene(0);  // builds the surface and every list
  finish_main_scene();
  glFinish();
  return ready = 1;
}

static void drop_lists(void) {
  for (int slot = 0; slot < 2; slot++) {
    delete_atom_dlist(&molecule[slot]);
    delete_cartoon_dlist(&molecule[slot]);
    delete_mesh_dlist(&molecule[slot]);
  }
}

static void BM_frame_mono(benchmark::State &state) {
  if (!docked_pair()) {
    state.SkipWithError("no GL context or no molecule");
    return;
  }
  app.enable_parallax = 0;
  for (auto _ : state) {
    draw_main_scene(0);
    finish_main_scene();
    glFinish();
  }
  state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_frame_mono)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_frame_stereo(benchmark::State &state) {
  if (!docked_pair()) {
    state.SkipWithError("no GL context or no molecule");
    return;
  }
  app.enable_parallax = 1;
  for (auto _ : state) {
    draw_main_scene(-1);
    glFlush();
    draw_main_scene(1);
    finish_main_scene();
    glFinish();
  }
  app.enable_parallax = 0;
  state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_frame_stereo)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_rebuild_lists(benchmark::State &state) {
  if (!docked_pair()) {
    state.SkipWithError("no GL context or no molecule");
    return;
  }
  for (auto _ : state) {
    drop_lists();
    draw_main_scene(0);
    finish_main_scene();
    glFinish();
  }
}
BENCHMARK(BM_rebuild_lists)->Unit(benchmark::kMillisecond)->UseRealTime();

