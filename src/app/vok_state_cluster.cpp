// States of clustering and ordering the solutions, the distance restraints,
// the sampling of assembly start orientations and the models a slot shows
// and docks.
//
// The clustering states re-cluster the results of the last job only when a
// value changes; the restraint states always store, and re-score only while
// restraints are on, so that a lesson may prepare them before switching
// them on. The assembly states drop the receptor's normals, which the next
// use makes again from the new settings.
#include "vok_state_cases.h"

#include "vok_docking_settings.h"
#include "vok_edits.h"
#include "vok_jobs.h"
#include "vok_log.h"
#include "vok_access.h"
#include "vok_molecule.h"
#include "vok_normals.h"
#include "vok_reports.h"
#include "vok_search_settings.h"
#include "vok_state_actions.h"
#include "vok_view.h"

enum { SLOT_RECEPTOR = 0, SLOT_LIGAND = 1, MODEL_KIND_ASSEMBLY = 2 };

void (*post_normal_auto)(int on) = nullptr;
void (*post_display_model)(int slot) = nullptr, (*post_docking_model)(int slot) = nullptr;

static bool in_scope(int scope, int slot) { return scope < 0 || scope == slot; }

// ---------------------------------------------------------------------------
// Clustering and order

// A setting of the clustering that records first and, when it changes,
// re-clusters: the order alone (flag 0) or the clusters too (flag 1).
static void cluster_int_state(int id, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  int *field = id == 217 ? &cs.sort_mode : id == 218 ? &cs.cluster_mode : &cs.cluster_bumps;
  if (a->i[0] == *field) return;
  *field = a->i[0];
  post_clustering(id == 220);
}

static void cluster_threshold_state(int, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  if (a->d[0] == cs.cluster_threshold) return;
  cs.cluster_threshold = a->d[0];
  post_clustering(1);
}

// The window is at least one solution; a wide one makes the clustering
// quadratic in it, so it warns before the work starts.
static void cluster_window_state(int, const state_args *a, const vok_keyword *row) {
  int w = a->i[0] < 1 ? 1 : a->i[0];
  state_record_int(row, w);
  if (w == cs.cluster_window) return;
  cs.cluster_window = w;
  if (w > 200) vok_wrn("Clustering will be slow with a cluster window of: %d\n", w);
  post_clustering(1);
}

static void max_clusters_state(int, const state_args *a, const vok_keyword *row) {
  int n = a->i[0] < 1 ? 1 : a->i[0];
  state_record_int(row, n);
  cs.max_clusters = n;
  post_clustering(1);
}

// ---------------------------------------------------------------------------
// Restraints

static void restraints_changed(void) {
  if (ds.restraint_enable) post_clustering(1);
}

static void restraint_value_state(int id, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  if (id == 341) ds.restraint_distance = a->d[0];
  else ds.restraint_energy = a->d[0];
  restraints_changed();
}

// The residue lists report the words that match no residue themselves.
static void restraint_residues_state(int id, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  int slot = id == 343 || id == 344 ? SLOT_RECEPTOR : SLOT_LIGAND;
  int active = id == 343 || id == 345;
  if (molecule) allocate_molecule_airs(&molecule[slot], active, a->s[0]);
  restraints_changed();
}

static void restraint_enable_state(int, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  ds.restraint_enable = a->i[0];
  post_clustering(1);
}

// ---------------------------------------------------------------------------
// Assembly normals

static void normal_display_state(int id, const state_args *a, const vok_keyword *row) {
  if (id == 206) ms.macro_normal_display = a->i[0];
  else ms.macro_sphere_display = a->i[0];
  state_record(row, a);
  if (molecule) delete_normal_dlist(&molecule[SLOT_RECEPTOR]);
  state_redraw();
}

// The normals as made no longer answer the settings: the next use makes them
// again.
static void drop_normals(void) {
  if (molecule) delete_molecule_normals(&molecule[SLOT_RECEPTOR]);
  state_redraw();
}

static void normal_length_state(int id, const state_args *a, const vok_keyword *row) {
  double *field = id == 207   ? &ms.macro_docking_separation
                  : id == 211 ? &ms.macro_sphere_radius
                              : &ms.macro_weighting;
  *field = a->d[0];
  state_record(row, a);
  drop_normals();
}

// A count of normals chosen by hand ends the automatic coverage; the same
// count again is no change at all, and leaves no line.
static void min_coverage_state(int, const state_args *a, const vok_keyword *row) {
  if (a->i[0] == ms.macro_min_coverage) return;
  ms.macro_min_coverage = a->i[0];
  ms.macro_auto_coverage = 0;
  if (post_normal_auto) post_normal_auto(0);
  state_record(row, a);
  drop_normals();
}

static void auto_coverage_state(int, const state_args *a, const vok_keyword *row) {
  ms.macro_auto_coverage = a->i[0];
  state_record(row, a);
  drop_normals();
}

// Both chain states keep the one copy of the chain labels; only the chains
// to match change where the normals lie.
static void macro_chains_state(int id, const state_args *a, const vok_keyword *row) {
  set_macro_chains(a->s[0]);
  state_record(row, a);
  if (id == 215) drop_normals();
}

// ---------------------------------------------------------------------------
// Models

// Collapses the spawned or committed models of receptor and ligand to one;
// the results of a job on the old models go with them. 1 when a slot
// collapsed.
static int collapse_models(void) {
  int receptor = blast_molecule_model(&molecule[SLOT_RECEPTOR]);
  int ligand = blast_molecule_model(&molecule[SLOT_LIGAND]);
  if (!receptor && !ligand) return 0;
  app.job_kind = 0;
  stop_solution_movie();
  delete_docking_solutions(&docking);
  select_solution(-1);
  return 1;
}

static void activate_macro_model_state(int, const state_args *a, const vok_keyword *row) {
  commit_mol_edits(0);
  state_record(row, a);
  if (state_slot_open(SLOT_RECEPTOR) || state_slot_open(SLOT_LIGAND)) collapse_models();
  activate_macro_normals();
  state_redraw();
}

static void delete_models_state(int, const state_args *, const vok_keyword *) {
  if (!state_slot_open(SLOT_RECEPTOR) && !state_slot_open(SLOT_LIGAND)) return;
  if (!collapse_models()) {
    vok_msg("Only temporary models (e.g. Macro docking models) models may be deleted.\n");
    return;
  }
  delete_atom_dlist(&molecule[SLOT_RECEPTOR]);
  delete_atom_dlist(&molecule[SLOT_LIGAND]);
  state_redraw();
}

// A model number names one of the slot's models, or all of them when 0 or
// less. A number past the last model would read beyond the model table, so
// it is refused with an error and the slot keeps its model.
static int model_in_range(int slot, int m) {
  int last = state_slot_open(slot) ? molecule[slot].n_models : 0;
  if (m <= last) return 1;
  vok_err("The %s has no model %d.\n", slot == SLOT_RECEPTOR ? "receptor" : "ligand", m);
  return 0;
}

// The slots a model state sets: the one named and, for assembly models,
// whose receptor and ligand models pair up, its partner too. 0 when a slot
// has no such model.
static int model_slots(int slot, int m, int *n_slots) {
  if (!model_in_range(slot, m)) return 0;
  *n_slots = 1;
  if (state_slot_open(slot) && molecule[slot].model_kind == MODEL_KIND_ASSEMBLY) {
    if (!model_in_range(1 - slot, m)) return 0;
    *n_slots = 2;
  }
  return 1;
}

static void display_model_state(int id, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  int slot = id == 198 ? SLOT_RECEPTOR : SLOT_LIGAND, n = 0, m = a->i[0];
  if (!molecule || !model_slots(slot, m, &n)) return;
  for (int k = 0; k < n; k++) {
    int s = k == 0 ? slot : 1 - slot;
    molecule[s].display_model = m;
    remove_molecule_lists(s);
  }
  select_solution(app.selected_solution);
  state_redraw();
  for (int k = 0; k < n && post_display_model; k++) post_display_model(k == 0 ? slot : 1 - slot);
}

// The model to dock is a setting for the jobs to come, kept as given: a
// macro may set it before it opens the molecule, which keeps it, and the job
// checks it against the models the molecule has.
static void dock_model_state(int id, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  int slot = id == 200 ? SLOT_RECEPTOR : SLOT_LIGAND, m = a->i[0];
  if (!molecule) return;
  int n = state_slot_open(slot) && molecule[slot].model_kind == MODEL_KIND_ASSEMBLY ? 2 : 1;
  for (int k = 0; k < n; k++) molecule[k == 0 ? slot : 1 - slot].dock_model = m;
  for (int k = 0; k < n && post_docking_model; k++) post_docking_model(k == 0 ? slot : 1 - slot);
}

static void edit_model_scope_state(int, const state_args *a, const vok_keyword *row) {
  app.edit_model_scope = a->i[0];
  state_record(row, a);
}

static void unify_models_state(int, const state_args *a, const vok_keyword *row) {
  app.unify_models = a->i[0] != 0;
  state_record(row, a);
}

// ---------------------------------------------------------------------------
// Hydrogen bonds and side chains

static void display_hbonds_state(int, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  if (!molecule) return;
  for (int slot = 0; slot < MOL_N_SLOTS; slot++) {
    if (!in_scope(app.molecule_scope, slot)) continue;
    molecule[slot].style.display_hbonds = a->i[0];
    delete_atom_dlist(&molecule[slot]);
  }
  state_redraw();
  refresh_hbonds();
  format_solution();
}

static void enable_arglys_state(int, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  if (!molecule) return;
  for (int slot = SLOT_RECEPTOR; slot <= SLOT_LIGAND; slot++) {
    if (!in_scope(app.solvent_scope, slot)) continue;
    molecule[slot].enable_arglys = a->i[0];
    vok_enable_arglys(&molecule[slot], a->i[0]);
    remove_molecule_lists(slot);
  }
  state_redraw();
}

const state_case vok_cluster_states[] = {
    {217, cluster_int_state},          {218, cluster_int_state},
    {219, cluster_threshold_state},    {220, cluster_int_state},
    {321, cluster_window_state},       {360, max_clusters_state},
    {341, restraint_value_state},      {342, restraint_value_state},
    {343, restraint_residues_state},   {344, restraint_residues_state},
    {345, restraint_residues_state},   {346, restraint_residues_state},
    {347, restraint_enable_state},     {206, normal_display_state},
    {209, normal_display_state},       {207, normal_length_state},
    {211, normal_length_state},        {212, normal_length_state},
    {213, min_coverage_state},         {214, auto_coverage_state},
    {215, macro_chains_state},         {216, macro_chains_state},
    {210, activate_macro_model_state}, {208, delete_models_state},
    {198, display_model_state},        {199, display_model_state},
    {200, dock_model_state},           {201, dock_model_state},
    {203, edit_model_scope_state},     {315, unify_models_state},
    {196, display_hbonds_state},       {197, enable_arglys_state},
};
const int vok_n_cluster_states = (int)(sizeof vok_cluster_states / sizeof vok_cluster_states[0]);
