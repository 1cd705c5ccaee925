// The coefficient gate from scratch at order 25 on a 0.6 A skin grid, as a
// docking run of correlation types 1 and 3 pays for it: every shape,
// electrostatic and probe vector, with the skin surfaces contoured anew.
// Two cases: the largest bundled receptor (2SNI) alone, and the 2SNI pair
// (receptor and ligand on one shared skin grid, the ligand reporting three
// probes). Serial in the lead (0 tasks) and with 2, 4 and 8 worker tasks,
// which share the skin integration; the rest of the work stays serial.
#include "bench_mol_files.h"

#include "vok_coeffs.h"
#include "vok_lock.h"
#include "vok_model.h"
#include "vok_molecule.h"
#include "vok_search_settings.h"
#include "vok_surface_hooks.h"
#include "vok_task.h"

namespace {

const int kOrder = 25;
const double kGrid = 0.6;

molecule_slot *slots() {
  static molecule_slot *s = [] {
    quiet_run_in_tree();
    vok_surface_install_hooks();
    molecule_slot *m = vok_molecule_slots();
    for (int i = 0; i < 2; i++) m[i].mesh = {0, 0, 0, 0.75, 1.0, 0.0, 1.4, 1.4, 1, 0, 1, 0, 0, 1.0};  // start-up settings
    return m;
  }();
  return s;
}

// The receptor in slot 0, and the ligand in slot 1 when asked for; both
// placed for docking as a run places them.
void load(molecule_slot *m, bool pair) {
  open_molecule(&m[0], 0, 1, VOK_SOURCE_DIR "/examples/2SNI/2SNI_r_u.pdb");
  if (!pair) {
    close_molecule(&m[1]);
    vok_model_setup_one(&m[0]);
    return;
  }
  open_molecule(&m[1], 1, 2, VOK_SOURCE_DIR "/examples/2SNI/2SNI_l_u.pdb");
  report_three_probes(&m[1]);
  vok_model_setup_two(&m[0], &m[1], 1);
}

void BM_CoeffsFromScratch(benchmark::State &state) {
  bool pair = state.range(0) != 0;
  int ntask = (int)state.range(1);
  molecule_slot *m = slots();
  load(m, pair);
  vok_setup_tasks(ntask, 0);
  if (ntask > 0) {
    vok_alloc_locks();
    vok_alloc_shared_mem();
  }
  search_params p;
  vok_search_defaults(&p, SEARCH_DOCKING);
  p.main_search = kOrder;
  p.grid_size = kGrid;
  for (auto _ : state) {
    for (int i = 0; i < 2; i++) {
      delete_molecule_gto(&m[i], -1);
      delete_molecule_eto(&m[i], -1);
      delete_molecule_mesh(&m[i]);
    }
    int rc = 0;
    for (int type : {1, 3}) {
      p.electrostatics = type;
      rc |= vok_coeffs(&p, &m[0], &m[1]);
    }
    if (rc != 0) {
      state.SkipWithError("the gate failed");
      break;
    }
    benchmark::DoNotOptimize(m[0].models[1].coeffs.shape[0][1]);
  }
  if (ntask > 0) {
    vok_free_shared_mem();
    vok_free_locks();
  }
  vok_setup_tasks(0, 0);
}

BENCHMARK(BM_CoeffsFromScratch)
    ->ArgNames({"pair", "tasks"})
    ->ArgsProduct({{0, 1}, {0, 2, 4, 8}})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
