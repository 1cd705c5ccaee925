// Cartoons of the largest bundled receptor (2SNI, subtilisin, 275 residues)
// with Mesa's software OpenGL under a private Xvfb, secondary structure from
// the stand-in assignment program. Building the display list (what a frame
// costs after a cartoon setting changes) by style and resolution, and
// replaying the built list (every other frame). Counters: residues per
// second for the build, frames per second for the replay.
#include <benchmark/benchmark.h>  // before X11

#include "bench_mol_files.h"
#include "vok_draw_mol.h"
#include "bench_gl.h"
#include "vok_stride.h"

// The receptor in slot 0 with its secondary structure assigned, and a GL
// context with one light; null when either cannot be had.
static molecule_slot *receptor(void) {
  static molecule_slot *slot = nullptr;
  if (slot) return slot;
  quiet_run_in_tree();
  setenv("VOK_STRIDE", VOK_SOURCE_DIR "/tools/stride_standin.sh", 1);
  if (!bench_start_server(256, 256)) return nullptr;
  glMatrixMode(GL_PROJECTION);
  glOrtho(-40, 40, -40, 40, -100, 100);
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_LIGHT0);
  glEnable(GL_COLOR_MATERIAL);
  glEnable(GL_DEPTH_TEST);
  slot = &vok_molecule_slots()[0];
  if (open_molecule(slot, 0, 1, example_file("2SNI", "_r_u.pdb").c_str()) != 1) return slot = nullptr;
  mol_select(slot->store);
  mol_residue_sstype(0);  // runs the program once, outside the timing
  point3 c = mol_centroid();
  glTranslated(-c.x, -c.y, -c.z);
  slot->cartoon.display_cartoon = 1;
  return slot;
}

static int atom_count(void) {
  int atoms = 0;
  mol_structure(nullptr, nullptr, &atoms, nullptr);
  return atoms;
}

static int residue_count(void) {
  int residues = 0;
  mol_structure(nullptr, &residues, nullptr, nullptr);
  return residues;
}

// Arguments: cartoon style (0 edged ribbons, 2 tubes), resolution 0..3.
static void BM_build_cartoon_list(benchmark::State &state) {
  molecule_slot *slot = receptor();
  if (!slot) {
    state.SkipWithError("no GL context or no molecule");
    return;
  }
  slot->cartoon.cartoon_style = (int)state.range(0);
  slot->cartoon.cartoon_resolution = (int)state.range(1);
  int last = atom_count() - 1;
  for (auto _ : state) {
    GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    draw_cartoons(slot, 0, last);
    glEndList();
    glDeleteLists(list, 1);
  }
  state.counters["residues/s"] =
      benchmark::Counter(residue_count(), benchmark::Counter::kIsIterationInvariantRate);
}

static void BM_replay_cartoon_list(benchmark::State &state) {
  molecule_slot *slot = receptor();
  if (!slot) {
    state.SkipWithError("no GL context or no molecule");
    return;
  }
  slot->cartoon.cartoon_style = (int)state.range(0);
  slot->cartoon.cartoon_resolution = (int)state.range(1);
  GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  draw_cartoons(slot, 0, atom_count() - 1);
  glEndList();
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glCallList(list);
    glFinish();
  }
  glDeleteLists(list, 1);
  state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_build_cartoon_list)
    ->ArgsProduct({{0, 2}, {0, 1, 3}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_replay_cartoon_list)->ArgsProduct({{0, 2}, {1}})->Unit(benchmark::kMillisecond)->UseRealTime();
