// Jobs and the solutions they leave.
#include "vok_jobs.h"

#include "vok_busy.h"
#include "vok_cluster.h"
#include "vok_docker.h"
#include "vok_docking_settings.h"
#include "vok_edits.h"
#include "vok_log.h"
#include "vok_matcher_driver.h"
#include "vok_model.h"
#include "vok_molecule.h"
#include "vok_pointer.h"
#include "vok_progress.h"
#include "vok_reports.h"
#include "vok_restraint.h"
#include "vok_rotamer.h"
#include "vok_search_settings.h"
#include "vok_sort.h"
#include "vok_state.h"
#include "vok_state_actions.h"
#include "vok_state_surface.h"

#include <cstdint>

static job_view_hooks hooks;
static int job_running = 0;

static int no_window(void) { return 0; }
int (*gui_enabled)(void) = no_window;
void (*post_vok_job)(int job) = nullptr;

void vok_set_job_view_hooks(const job_view_hooks *h) { hooks = h ? *h : job_view_hooks{}; }
const job_view_hooks *vok_job_view_hooks(void) { return &hooks; }

static void show_docking_solution(int n) {
  if (hooks.docking_solution) hooks.docking_solution(n);
}
static void show_matching_solution(int n) {
  if (hooks.matching_solution) hooks.matching_solution(n);
}
void show_distance_value(double r) {
  if (hooks.distance_value) hooks.distance_value(r);
}

void set_scene_distance(double d) {
  if (hooks.scene_distance) hooks.scene_distance(d);
  else vok_place_partner(d);
}

// The range of the job's browser, as show_browsers picks the browser.
static void show_numbers(int n) {
  void (*max)(int) = app.job_kind == 1 ? hooks.matching_max : hooks.docking_max;
  if (max) max(n);
}

static void redraw(void) {
  if (hooks.redraw) hooks.redraw();
}

static int cluster_view(void) { return cs.sort_mode == 1 && cs.cluster_mode == 1; }

static int is_open(int slot) { return molecule && molecule[slot].loaded; }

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

int solution_numbers(void) { return cluster_view() ? docking.n_clusters : docking.n_solutions; }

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

// ---------------------------------------------------------------------------
// Selection

// The model a slot shows: the solution's own (model 0 stands for the first),
// else the slot's display model, 0 being all of them; an assembly receptor
// without a solution shows its first orientation, the one the others were
// spawned around.
static int model_to_show(int slot, int s) {
  const molecule_slot &m = molecule[slot];
  if (s >= 0) {
    const docking_solution &d = docking.solutions[s];
    int k = slot == 0 ? d.receptor_model : d.ligand_model;
    return k > 0 ? k : 1;
  }
  if (slot == 0 && m.model_kind == 2) return 1;
  return m.display_model > 0 ? m.display_model : 0;
}

static void show_models(int s) {
  for (int slot = 0; slot < 2; slot++) {
    if (!is_open(slot)) continue;
    molecule_slot *m = &molecule[slot];
    int k = model_to_show(slot, s);
    if (k == m->current_model) continue;
    delete_gnome_dlist(m);
    delete_atom_dlist(m);
    delete_dots_dlist(m);
    m->current_model = k;
  }
}

// Job kind 1 is the matching problem of the default settings; docking jobs
// are 2 and 3 (assemblies).
void show_solution_browsers(void) {
  int kind = app.job_kind;
  show_matching_solution(kind == 1 ? app.selected_solution : -1);
  show_docking_solution(kind == 2 || kind == 3 ? app.selected_solution : -1);
}

// An assembly docking (kind 3) measures R12 between the paired orientations,
// not between the slots' origins, so the scene keeps its start separation.
static void show_separation(int s) {
  if (s >= 0 && (app.job_kind == 1 || app.job_kind == 2))
    app.molecule_separation = docking.solutions[s].r12;
  else
    app.molecule_separation = app.start_separation;
  set_scene_distance(app.molecule_separation + app.molecule_shift);
  show_distance_value(app.molecule_separation);
}

static void install_side_chains(int s) {
  for (int slot = 0; slot < 2; slot++)
    if (is_open(slot) && vok_install_rotamers(&docking, &molecule[slot], s))
      delete_atom_dlist(&molecule[slot]);
}

int select_solution(int n) {
  int s = solution_for(n);
  app.selected_solution = s < 0 ? -1 : n;
  app.current_solution = s;
  if (molecule) {
    show_models(s);
    show_solution_browsers();
    show_separation(s);
    install_side_chains(s);
  }
  refresh_hbonds();
  return format_solution();
}

void apply_clustering(int recluster) {
  if (docking.n_solutions < 1 || !molecule) return;
  gui_busy_cursor(1);
  int before = app.current_solution;
  if (recluster) {
    vok_restraint(&ds, &docking, &molecule[0], &molecule[1]);
    vok_cluster(&docking, &molecule[0], &molecule[1], cs.cluster_window, cs.max_clusters,
                cs.cluster_bumps, cs.cluster_threshold);
    // An aborted job drops its solutions (run_job): none is shown meanwhile.
    if (vok_progress_aborted()) {
      gui_busy_cursor(0);
      return;
    }
  }
  if (cs.sort_mode)
    order_by_cluster();
  else
    order_as_found();
  select_solution(0);
  show_numbers(solution_numbers());
  if (recluster) print_solutions();
  if (app.current_solution != before) print_solution();
  gui_busy_cursor(0);
}

void post_clustering(int recluster) {
  apply_clustering(recluster);
  redraw();
}

void browse_solutions(int key) {
  int n;
  switch (key) {
    case SOLUTION_PREVIOUS: n = app.selected_solution - 1; break;
    case SOLUTION_NEXT: n = app.selected_solution + 1; break;
    case SOLUTION_LAST: n = solution_numbers() - 1; break;
    default: n = -1; break;
  }
  clear_mol_transformations(-1);
  select_solution(n);
  print_solution();
  redraw();
}

// ---------------------------------------------------------------------------
// Jobs

// Both slots must be open for a job, and each model to dock must be one
// of its molecule's (0 or less: all of them); else says why, with the
// job's word. The model to dock may have been set before the molecule was
// opened, and a number past the last would dock nothing.
static int ready_for(const char *job) {
  if (!both_molecules()) {
    vok_err("%s needs both a Receptor and a Ligand to be open.\n", job);
    return 0;
  }
  for (int slot = 0; slot < 2; slot++) {
    const molecule_slot &m = molecule[slot];
    if (m.dock_model <= m.n_models) continue;
    vok_err("The %s has no model %d to dock: it has %d. %s is not run.\n",
            slot == 0 ? "receptor" : "ligand", m.dock_model, m.n_models, job);
    return 0;
  }
  return 1;
}

int prepare_docking(void) {
  if (!ready_for("Docking")) return 0;
  app.job_kind = molecule[0].model_kind == 2 && molecule[1].model_kind == 2 ? 3 : 2;
  select_solution(-1);
  ds.problem_type = app.job_kind;
  ds.separation = app.job_kind == 3 ? ms.macro_docking_separation : app.molecule_separation;
  return 1;
}

// A matching superposes the two molecules from coincident centres, so its
// separation window starts at 0 whatever the scene shows.
int prepare_matching(void) {
  if (!ready_for("Matching")) return 0;
  select_solution(-1);
  ss.separation = 0.0;
  app.job_kind = ss.problem_type;
  return 1;
}

int activate_docking(void) { return prepare_docking() ? vok_run_job(1) : 0; }
int activate_matching(void) { return prepare_matching() ? vok_run_job(2) : 0; }

int vok_job_running(void) { return job_running; }

static int run_job(int job) {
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
  if (!vok_progress_aborted()) return 1;
  // Aborted while clustering: the list is the search's whole answer but its
  // clusters are half made, and an aborted job keeps nothing.
  delete_docking_solutions(&docking);
  vok_msg("Job aborted while clustering: no solutions kept.\n");
  return 0;
}

int vok_refuse_during_job(const char *what) {
  if (!job_running) return 0;
  vok_msg("A job is running: %s must wait until it has ended.\n", what);
  return 1;
}

static void note_job_running(int on) {
  job_running = on;
  if (hooks.job_running) hooks.job_running(on);
}

// A second search inside the first would rebuild the slots' expansions, the
// worker tasks and the results the first is still using. The job's progress
// frames the search and the clustering after it, so Abort is heard in both.
int vok_run_job(int job) {
  if (vok_refuse_during_job(job == 1 ? "Docking" : "Matching")) return 0;
  note_job_running(1);
  vok_progress_start();
  int ran = run_job(job);
  vok_progress_end();
  note_job_running(0);
  return ran;
}

// ---------------------------------------------------------------------------
// Slots

static int store_of(int slot) { return is_open(slot) ? molecule[slot].store : -1; }

int get_receptor_id(void) { return store_of(0); }
int get_ligand_id(void) { return store_of(1); }

int n_molecules(void) {
  int n = 0;
  for (int slot = 0; slot < MOL_N_SLOTS; slot++) n += is_open(slot) ? 1 : 0;
  return n;
}

int both_molecules(void) { return is_open(0) && is_open(1); }

const char *get_model_name(int slot, int model) {
  if (!molecule || slot < 0 || slot >= MOL_N_SLOTS) return "N/A";
  return vok_model_name(&molecule[slot], model);
}

void remove_molecule_lists(int slot) {
  if (!molecule) return;
  for (int i = 0; i < MOL_N_SLOTS; i++) {
    if (slot >= 0 && i != slot) continue;
    molecule_slot *m = &molecule[i];
    delete_gnome_dlist(m);
    delete_mesh_dlist(m);
    delete_cartoon_dlist(m);
    delete_atom_dlist(m);
    delete_normal_dlist(m);
    delete_dots_dlist(m);
  }
}

void remove_all_lists(void) {
  remove_molecule_lists(-1);
  if (remove_test_lists) remove_test_lists();
}
