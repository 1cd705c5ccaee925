// Jobs and the solutions they leave.
#include "vok_jobs.h"

#include "vok_cluster.h"
#include "vok_docker.h"
#include "vok_docking_settings.h"
#include "vok_log.h"
#include "vok_matcher_driver.h"
#include "vok_molecule.h"
#include "vok_reports.h"
#include "vok_restraint.h"
#include "vok_search_settings.h"
#include "vok_sort.h"
#include "vok_state.h"
#include "vok_state_actions.h"

#include <cstdint>

static int cluster_view(void) { return cs.sort_mode == 1 && cs.cluster_mode == 1; }

int solution_for(int n) {
  if (!docking.solutions) return -1;
  if (cluster_view()) {
    if (n < 0 || n >= docking.n_clusters) return -1;
    for (int i = 0; i < docking.n_solutions; i++)
      if (docking.cluster_of[docking.order[i]] == n) return docking.order[i];
    return -1;
  }
  return n >= 0 && n < docking.n_solutions ? docking.order[n] : -1;
}

// The display order by cluster id; the radix sort is stable, so within a
// cluster the solutions keep their search order.
static void order_by_cluster(void) {
  vok_sortl((const int32_t *)docking.cluster_of, docking.n_solutions, docking.order);
}

static void order_as_found(void) {
  for (int i = 0; i < docking.n_solutions; i++) docking.order[i] = i;
}

typedef void (*search_fn)(const search_params *, docking_results *, molecule_slot *, molecule_slot *);

// One search over the receptor and ligand slots into the global results: 1
// when it kept solutions, 0 when it kept none (an abort, or a run the driver
// refused and reported).
static int run_search(search_fn search, const search_params *params) {
  search(params, &docking, &molecule[0], &molecule[1]);
  return docking.n_solutions > 0 ? 1 : 0;
}

// The matching kinds, by ss.search_mode: shape density, shape + skin (the
// docker's matching problem, scored as docking scores), charge density,
// potential, and the rotation-fit test.
static const search_fn kMatchKinds[] = {vok_matcher, vok_docker, vok_matcher, vok_matcher, vok_matcher_test};
enum { MATCH_KINDS = (int)(sizeof kMatchKinds / sizeof kMatchKinds[0]) };

int select_solution(int n) {
  int s = solution_for(n);
  app.selected_solution = s < 0 ? -1 : n;
  vok_shown_solution = s;
  if (s >= 0 && (app.job_kind == 1 || app.job_kind == 2))
    app.molecule_separation = docking.solutions[s].r12;
  else
    app.molecule_separation = app.start_separation;
  refresh_hbonds();
  return s;
}

void apply_clustering(int recluster) {
  if (docking.n_solutions < 1 || !molecule) return;
  int before = vok_shown_solution;
  if (recluster) {
    vok_restraint(&ds, &docking, &molecule[0], &molecule[1]);
    vok_cluster(&docking, &molecule[0], &molecule[1], cs.cluster_window, cs.max_clusters,
                cs.cluster_bumps, cs.cluster_threshold);
  }
  if (cs.sort_mode)
    order_by_cluster();
  else
    order_as_found();
  select_solution(0);
  if (recluster) print_solutions();
  if (vok_shown_solution != before) print_solution();
}

// Both slots must be open for a job; else says so with the job's word.
static int both_open(const char *job) {
  if (molecule && molecule[0].loaded && molecule[1].loaded) return 1;
  vok_msg("%s needs both a Receptor and a Ligand to be open.\n", job);
  return 0;
}

int activate_docking(void) {
  if (!both_open("Docking")) return 0;
  app.job_kind = molecule[0].model_kind == 2 && molecule[1].model_kind == 2 ? 3 : 2;
  select_solution(-1);
  ds.problem_type = app.job_kind;
  ds.separation = app.job_kind == 3 ? ms.macro_docking_separation : app.molecule_separation;
  return vok_run_job(1);
}

// A matching superposes the two molecules from coincident centres, so its
// separation window starts at 0 whatever the scene shows.
int activate_matching(void) {
  if (!both_open("Matching")) return 0;
  select_solution(-1);
  ss.separation = 0.0;
  app.job_kind = ss.problem_type;
  return vok_run_job(2);
}

int vok_run_job(int job) {
  int ran;
  if (job == 1) {
    ran = run_search(vok_docker, &ds);
  } else if (job == 2) {
    int kind = ss.search_mode;
    if (kind < 0 || kind >= MATCH_KINDS) {
      vok_err("Matching kind %d is not one of 0 to %d: no search run.\n", kind, MATCH_KINDS - 1);
      return 0;
    }
    ran = run_search(kMatchKinds[kind], &ss);
  } else {
    return 0;
  }
  if (ran < 1) return ran;
  apply_clustering(1);
  return 1;
}
