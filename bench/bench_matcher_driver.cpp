// A default matching (scan at order 6, picker at order 12, 92 and 162
// samples, 64 twists, a 10 A window in 0.25 A steps) of the 1PPE squash
// inhibitor against a copy of itself turned by 40 degrees, at 1, 2, 4 and 8
// worker tasks. The counter "orient_per_s" is the figure the matcher prints
// ("Average: ... orientations/sec."); wall time is real time per run. The
// coefficients are made once, before timing.
//
// On the 8-core development machine (others' builds running, load 6-10):
// 1 task 1.63 s (113 M orientations/s), 2 tasks 0.94 s (197 M, efficiency
// 87%), 4 tasks 0.65 s (285 M, 63%), 8 tasks 0.47 s (391 M, 43%); the lead
// does no search work, and the picker's share is dealt by distance span.
#include "vok_cache.h"
#include "vok_coeffs.h"
#include "vok_lock.h"
#include "vok_log.h"
#include "vok_matcher_driver.h"
#include "vok_model.h"
#include "vok_mol.h"
#include "vok_platonic.h"
#include "vok_surface_hooks.h"
#include "vok_task.h"
#include "vok_test_util.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

static double g_rate = 0.0;

// Keeps the last orientation rate the matcher reports.
static int rate_sink(const char *text) {
  const char *at = strstr(text, "Average: ");
  if (at) g_rate = atof(at + 9);
  return 0;
}

static bool open_slot(molecule_slot *slot, int role) {
  const char *path = VOK_SOURCE_DIR "/examples/1PPE/1PPE_l_u.pdb";
  if (open_molecule(slot, role, role + 1, path) != 1) return false;
  vok_model_setup_one(slot);
  slot->mesh = {0, 0, 0, 1.0, 1.0, 0.0, 1.4, 1.4, 1, 0, 1, 0, 0, 1.0};
  return true;
}

static void BM_MatchDefault(benchmark::State &state) {
  if (!getenv("VOK_ROOT")) setenv("VOK_ROOT", VOK_SOURCE_DIR, 1);
  vok_logger_callback(rate_sink);
  vok_surface_install_hooks();
  setup_platonic();
  static molecule_slot receptor{}, ligand{};
  static docking_results results{};
  static bool ready = false;
  search_params p;
  vok_search_defaults(&p, SEARCH_MATCHING);
  if (!ready) {
    if (!open_slot(&receptor, 0) || !open_slot(&ligand, 1)) {
      state.SkipWithError("cannot open the inhibitor");
      return;
    }
    point3 c = receptor.centre;
    rigid_transform U = tf_tftf(tf_tftf(tf_v(v_make(-c.x, -c.y, -c.z)), tf_euler(0.3, 0.7, 0.2)),
                                tf_v(v_make(c.x, c.y, c.z)));
    mol_select(receptor.store);
    mol_transform(U);
    vok_coeffs(&p, &receptor, &ligand);
    ready = true;
  }
  vok_alloc_locks();
  vok_alloc_shared_mem();
  vok_setup_tasks((int)state.range(0), 0);
  for (auto _ : state) vok_matcher(&p, &results, &receptor, &ligand);
  vok_setup_tasks(0, 0);
  vok_free_shared_mem();
  vok_free_locks();
  state.counters["orient_per_s"] = g_rate;
  state.counters["solutions"] = results.n_solutions;
  vok_logger_callback(nullptr);
}
BENCHMARK(BM_MatchDefault)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
