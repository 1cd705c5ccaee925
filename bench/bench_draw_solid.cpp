// Solid peptide slabs with Mesa's software OpenGL under a private Xvfb: the
// ten models of ubiquitin 1D3Z (with hydrogens, so every residue but the
// last of each model has its slab: 740 slabs of six tiles), drawn alone
// (style 5 draws only the extras shared by every style) in a 732 x 532 view
// 300 A wide, which holds the models where the file puts them (about 50 A
// right of and 80 A below the origin).
//   BM_slabs_redraw_list: a list built once, then cleared, called and waited
//     for each iteration: frames per second.
//   BM_slabs_draw_direct: drawn without a list each iteration.
#include <benchmark/benchmark.h>  // before X11

#include "bench_mol_files.h"
#include "vok_draw_mol.h"
#include "bench_gl.h"
#include "vok_main.h"
#include "vok_molecule.h"

#include <cstdlib>

static molecule_slot *ubiquitin(void) {
  static molecule_slot *slot = nullptr;
  if (slot) return slot;
  quiet_run_in_tree();
  if (!vok_setup()) return nullptr;
  if (!bench_start_server(732, 532)) return nullptr;
  glMatrixMode(GL_PROJECTION);
  glOrtho(-150, 150, -150 * 532.0 / 732.0, 150 * 532.0 / 732.0, -150, 150);
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHT0);
  molecule_slot *s = &molecule[0];
  if (!open_molecule(s, 0, 1, VOK_SOURCE_DIR "/tests/molecule/data/1d3z.pdb.bz2")) return nullptr;
  s->solid.display_solid_peptides = 1;
  return slot = s;
}

static const int kSlabsOnly = 5;

static void BM_slabs_redraw_list(benchmark::State &state) {
  molecule_slot *slot = ubiquitin();
  if (!slot) {
    state.SkipWithError("no GL context or no molecule");
    return;
  }
  GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  draw_molecule(slot, kSlabsOnly);
  glEndList();
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glCallList(list);
    glFinish();
  }
  glDeleteLists(list, 1);
  state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

static void BM_slabs_draw_direct(benchmark::State &state) {
  molecule_slot *slot = ubiquitin();
  if (!slot) {
    state.SkipWithError("no GL context or no molecule");
    return;
  }
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw_molecule(slot, kSlabsOnly);
    glFinish();
  }
  state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_slabs_redraw_list)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_slabs_draw_direct)->Unit(benchmark::kMillisecond)->UseRealTime();
