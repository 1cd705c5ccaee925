// The unit sphere list called once per atom, as the sphere styles draw a
// molecule, for the largest bundled receptor (2SNI, 2,447 atoms)
// with Mesa's software OpenGL under a private Xvfb, lit, at each solid
// resolution level (mesh orders -1, 2, 4 and 6). Each frame clears, places
// and scales the sphere for every atom, and waits for GL to finish.
// Counters: frames and spheres per second.
#include <benchmark/benchmark.h>  // before X11

#include "bench_mol_files.h"
#include "bench_gl.h"
#include "vok_prim.h"

#include <vector>

// The receptor's atom positions and radii about their centre; empty when
// there is no GL context or no molecule.
struct sphere_set {
  std::vector<point3> at;
  std::vector<double> radius;
};

static const sphere_set &receptor(void) {
  static sphere_set set;
  static bool tried = false;
  if (tried) return set;
  tried = true;
  quiet_run_in_tree();
  if (!bench_start_server(256, 256)) return set;
  glMatrixMode(GL_PROJECTION);
  glOrtho(-40, 40, -40, 40, -100, 100);
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_COLOR_MATERIAL);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_NORMALIZE);
  molecule_slot *slot = &vok_molecule_slots()[0];
  if (open_molecule(slot, 0, 1, example_file("2SNI", "_r_u.pdb").c_str()) != 1) return set;
  mol_select(slot->store);
  point3 c = mol_centroid();
  int atoms = 0;
  mol_structure(nullptr, nullptr, &atoms, nullptr);
  for (int i = 0; i < atoms; i++) {
    set.at.push_back(pt_ptv(mol_atom_pt(i), v_neg(v_pt(c))));
    set.radius.push_back(mol_atom_radius(i));
  }
  return set;
}

// Argument: solid resolution level 0..3.
static void BM_unit_sphere_per_atom(benchmark::State &state) {
  const sphere_set &set = receptor();
  if (set.at.empty()) {
    state.SkipWithError("no GL context or no molecule");
    return;
  }
  vok_delete_primitives();
  vok_create_primitives((int)state.range(0));
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (size_t i = 0; i < set.at.size(); i++) {
      glPushMatrix();
      glTranslated(set.at[i].x, set.at[i].y, set.at[i].z);
      glScaled(set.radius[i], set.radius[i], set.radius[i]);
      prim_draw_unit_sphere();
      glPopMatrix();
    }
    glFinish();
  }
  vok_delete_primitives();
  state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["spheres/s"] =
      benchmark::Counter((double)set.at.size(), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_unit_sphere_per_atom)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
