// The soft molecular-mechanics refinement on a real pair: the unbound
// trypsin and inhibitor of 1PPE, placed for docking as a run places them, at
// the orientation that restores their placement in the files (all angles 0,
// R12 the distance of their centres), which the unbound structures share with
// the complex. The energy kernel alone (pairs per second over the pair list
// of that orientation), and one whole refinement call per level.
#include "bench_mol_files.h"

#include "vok_model.h"
#include "vok_molecule.h"
#include "vok_refine.h"
#include "vok_refine_mm.h"
#include "vok_surface_hooks.h"
#include "vok_threefold.h"

namespace {

struct pair_setup {
  molecule_slot *m;
  double r12;
};

const pair_setup &real_pair() {
  static pair_setup p = [] {
    quiet_run_in_tree();
    vok_surface_install_hooks();
    molecule_slot *m = vok_molecule_slots();
    open_molecule(&m[0], 0, 1, VOK_SOURCE_DIR "/examples/1PPE/1PPE_r_u.pdb");
    open_molecule(&m[1], 1, 2, VOK_SOURCE_DIR "/examples/1PPE/1PPE_l_u.pdb");
    vok_model_setup_two(&m[0], &m[1], 0);
    return pair_setup{m, m[1].origin.z - m[0].origin.z};
  }();
  return p;
}

void BM_MMEnergy(benchmark::State &state) {
  const pair_setup &p = real_pair();
  mm_setup(&p.m[0], &p.m[1], 1, 1, 11.0, 1);
  int pairs = mm_pairs(vok_threefold_relation(p.r12, 0, 0, 0, 0, 0));
  double e = 0.0;
  for (auto _ : state) benchmark::DoNotOptimize(e = mm_energy(mm_moved(0), mm_positions(1)));
  state.SetItemsProcessed(state.iterations() * (int64_t)pairs);
  state.counters["pairs"] = pairs;
  state.counters["atoms_r"] = mm_atoms(0);
  state.counters["atoms_l"] = mm_atoms(1);
  state.counters["E"] = e;
  mm_free();
}
BENCHMARK(BM_MMEnergy)->Unit(benchmark::kMicrosecond);

// One orientation at level 1 (bumps), 2 (energy) or 3 (minimisation),
// everything of the call included: atoms read, tables built, pair list.
void BM_RefineOne(benchmark::State &state) {
  const pair_setup &p = real_pair();
  int level = (int)state.range(0);
  float e_total, e_shape = 0.0f, e_force = 0.0f, r12, angles[1][5];
  int16_t bumps;
  double elapsed;
  for (auto _ : state) {
    r12 = (float)p.r12;
    for (float &a : angles[0]) a = 0.0f;
    vok_refine(&p.m[0], &p.m[1], 1, 1, level, 1, &e_total, &e_shape, &e_force, &r12, angles, &bumps, &elapsed,
               11.0, 1.0);
  }
  state.counters["E"] = e_force;
  state.counters["bumps"] = bumps;
  state.counters["R12"] = r12;
}
BENCHMARK(BM_RefineOne)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
