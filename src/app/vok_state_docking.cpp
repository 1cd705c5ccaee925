// States of the docking and matching parameters, the jobs, browsing the
// solutions of the last job and the results files.
//
// The parameter states change the search blocks `ds` and `ss`, which a job
// reads when it starts; nothing here runs a search but the job states. The
// solution and results-file states act on what the last job left in
// `docking`; the writers report their own failures.
#include "vok_state_cases.h"

#include "vok_cache.h"
#include "vok_dock_keys.h"
#include "vok_edits.h"
#include "vok_general_state.h"
#include "vok_htemplate.h"
#include "vok_jobs.h"
#include "vok_log.h"
#include "vok_mol.h"
#include "vok_molecule.h"
#include "vok_pdb_write.h"
#include "vok_piper.h"
#include "vok_reports.h"
#include "vok_scene.h"
#include "vok_search_params.h"
#include "vok_search_settings.h"
#include "vok_tm.h"

#include <cmath>

enum { SLOT_RECEPTOR = 0, SLOT_LIGAND = 1 };

static const double kRadians = M_PI / 180.0;

// The slot's shape, probe and electrostatic expansions of every model, which
// the next job then computes again.
static void drop_expansions(molecule_slot *m) {
  delete_molecule_gto(m, -1);
  delete_molecule_eto(m, -1);
}

// ---------------------------------------------------------------------------
// Angular sampling

static search_params *block_of(int id) {
  switch (id) {
    case 104: case 105: case 106: case 357: case 358: case 359: return &ss;
    default: return &ds;
  }
}

// The docking sample counts record the step they lead to, so that a lesson
// replays them through the step-size states; the matching ones record the
// sample count kept. A step outside the step-size clamp [5.5, 30] would
// replay as another sampling (12 points as 42, a count of 1280 or more as
// the 5.5 degree set), so those record the count itself.
static void samples_state(int id, const state_args *a, const vok_keyword *row) {
  static const vok_keyword kCount[] = {{nullptr, 30, "i", "docking_ligand_samples %d"},
                                       {nullptr, 31, "i", "docking_receptor_samples %d"}};
  int role = id == 31 || id == 105 ? 0 : 1;
  search_params *p = block_of(id);
  int n = p == &ds && a->i[0] > DOCK_SAMPLES_CAP ? DOCK_SAMPLES_CAP : a->i[0];
  double step = angular_samples(p, role, n, p == &ds ? DOCK_SAMPLES_CAP : 0);
  if (p != &ds) state_record_int(row, role == 0 ? p->receptor_samples : p->ligand_samples);
  else if (step >= 5.5 && step <= 30.0) state_record_double(row, step);
  else state_record_int(&kCount[role == 0 ? 1 : 0], n);
}

// The twist sample counts ignore their value: the twist has one sampling.
static void twist_samples_state(int id, const state_args *, const vok_keyword *row) {
  search_params *p = block_of(id);
  twist_samples(p);
  state_record_double(row, p->alpha_stepsize);
}

static void stepsize_state(int id, const state_args *a, const vok_keyword *row) {
  int role = id == 354 || id == 357 ? 0 : id == 355 || id == 358 ? 1 : ROLE_TWIST;
  state_record_double(row, angular_stepsize(block_of(id), role, a->d[0]));
}

// ---------------------------------------------------------------------------
// Ranges, separations and search kinds

// The angular ranges are given in whole degrees and kept in radians. A
// partial twist range cannot be searched by the FFT over the twist angle.
static void range_angle_state(int id, const state_args *a, const vok_keyword *row) {
  int n = a->i[0];
  if (id == 160) {
    state_record(row, a);
    if (n > 359) {
      vok_msg("Full twist angle search: will use FFT.\n");
    } else {
      vok_msg("Twist angle search limited to +/- %.2f degrees from starting orientation.\n",
              n / 2.0);
      vok_wrn("Partial twist angles searches cannot exploit the FFT.\n");
    }
    ds.twist_range_angle = n * kRadians;
    return;
  }
  if (id == 161) ds.receptor_range_angle = n * kRadians;
  else ds.ligand_range_angle = n * kRadians;
  state_record(row, a);
}

// The separation settings print the distances the job will then try.
static void r12_state(int id, const state_args *a, const vok_keyword *row) {
  switch (id) {
    case 204: ds.r12_step = a->d[0]; break;
    case 205: ds.r12_range = a->i[0]; break;
    case 316: ds.r12_substeps = a->i[0]; break;
    case 108: ss.r12_range = a->i[0]; break;
    default: ss.r12_step = a->d[0]; break;
  }
  state_record(row, a);
  if (id == 108 || id == 109) print_info_matching();
  else print_info_docking();
}

static void docking_search_mode_state(int, const state_args *a, const vok_keyword *row) {
  int m = a->i[0];
  state_record(row, a);
  ds.search_mode = m;
  if (m == 1 || m == 2) {
    vok_msg(m == 1 ? "\nDocking by translating the ligand (3D+ search).\n"
                   : "\nDocking by orbiting the ligand about the receptor (4D+ search).\n");
    vok_msg("Ignoring Receptor search parameters.\n");
    vok_msg("The ligand can be \"wobbled\" by setting a small value for the Twist Angle Range.\n");
    vok_msg("If in doubt, don't do docking this way!\n\n");
  } else {
    vok_msg("\nDocking will be done by an optimal rotational search.\n\n");
  }
}

static void matching_search_mode_state(int, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  matching_search_mode(a->i[0]);
}

// ---------------------------------------------------------------------------
// Correlation

static void docking_correlation_state(int, const state_args *a, const vok_keyword *row) {
  docking_correlation(a->i[0]);
  state_record(row, a);
}

static void matching_electrostatics_state(int, const state_args *a, const vok_keyword *row) {
  ss.electrostatics = a->i[0];
  vok_msg(a->i[0] > 0 ? "Matching with electrostatics.\n" : "Matching without electrostatics.\n");
  state_record(row, a);
}

static void factor_state(int id, const state_args *a, const vok_keyword *row) {
  static const struct {
    int id;
    void (*set)(double);
  } kFactors[] = {{166, anlm_cross_q}, {176, anlm_cross_e}, {182, anlm_cross_f},
                  {183, anlm_cross_g}, {186, anlm_cross_p}, {351, anlm_cross_z}};
  state_record(row, a);
  for (const auto &f : kFactors)
    if (f.id == id) f.set(a->d[0]);
}

static void piper_weights_state(int, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  set_piper_weights(a->d[0], a->d[1], a->d[2], a->d[3]);
}

static void threefold_state(int, const state_args *a, const vok_keyword *row) {
  ds.threefold_hack = a->i[0] ? 1 : 0;
  state_record(row, a);
}

// ---------------------------------------------------------------------------
// Grids and probes

// Docking and matching share the expansions of the receptor and the ligand,
// so a spacing that differs from either block's makes both slots' stale.
static void grid_state(int id, const state_args *a, const vok_keyword *row) {
  double v = a->d[0];
  state_record(row, a);
  double search_params::*field =
      id == 313 ? &search_params::potential_grid_size : &search_params::grid_size;
  if (v != ss.*field || v != ds.*field) {
    if (molecule)
      for (int slot = SLOT_RECEPTOR; slot <= SLOT_LIGAND; slot++) drop_expansions(&molecule[slot]);
  }
  if (id == 107) ss.grid_size = v;
  else ds.*field = v;
}

// The probe radius of the dot and harmonic surfaces: everything built on the
// old radius goes, slot by slot.
static void probe_size_state(int, const state_args *a, const vok_keyword *row) {
  double r = a->d[0];
  state_record(row, a);
  if (!molecule) return;
  for (int slot = SLOT_RECEPTOR; slot <= SLOT_LIGAND; slot++) {
    molecule_slot *m = &molecule[slot];
    if (m->dots.probe_radius == r) continue;
    m->dots.probe_radius = r;
    delete_molecule_gnome(m, -1);
    delete_molecule_gsurface(m);
    delete_gnome_dlist(m);
    delete_molecule_normals(m);
    drop_expansions(m);
    state_redraw();
  }
}

// The docking skin's probe radii, for the slots that gs.mesh_scope names (a
// negative scope: receptor and ligand).
static void skin_probe_state(int id, const state_args *a, const vok_keyword *row) {
  double r = a->d[0];
  state_record(row, a);
  if (!molecule) return;
  for (int slot = SLOT_RECEPTOR; slot <= SLOT_LIGAND; slot++) {
    if (gs.mesh_scope >= 0 && gs.mesh_scope != slot) continue;
    molecule_slot *m = &molecule[slot];
    double &probe = id == 349 ? m->mesh.polar_probe : m->mesh.apolar_probe;
    if (probe == r) continue;
    probe = r;
    delete_molecule_mesh(m);
    drop_expansions(m);
  }
  state_redraw();
}

// ---------------------------------------------------------------------------
// The matrix cache, motion and obsolete modes

static void disc_cache_state(int, const state_args *a, const vok_keyword *row) {
  int v = a->i[0];
  state_record(row, a);
  if (v == 1 || v == 0) vok_cache_mode(v);
  if (v == 0) vok_msg("Disc cache disabled.\n");
  else if (vok_cache_type() == 1) vok_msg("Disc Cache enabled. Using directory: %s\n", vok_cache_path());
  else if (v == 1)
    // Asked for and not had: an error, as for a VOK_CACHE that names no
    // usable directory, and the run goes on without the cache.
    vok_err("Cannot enable Disc Cache because VOK_CACHE is not set.\n");
  else vok_msg("The Disc Cache is disabled.\n");
}

static void docking_motion_state(int, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  vok_note_docking_motion(a->i[0]);
  if (vok_set_scene_motion) vok_set_scene_motion(a->i[0]);
  state_redraw();
}

static void r12_calculate_state(int, const state_args *, const vok_keyword *) {
  vok_msg("R12_CALCULATE is obsolete.\n");
}

static void radial_filter_state(int, const state_args *, const vok_keyword *) {
  vok_wrn("docking_radial_filter: This mode has been obseleted.\n");
}

// ---------------------------------------------------------------------------
// Jobs

// With the window up and no macro running, the job goes to the event loop
// so that the window stays live; otherwise it runs here, to its end. A job
// refused, or one that kept no solution, is a failure of the run.
//
// A job asked for while one runs is refused before anything is recorded or
// prepared: preparing unselects the solution and sets the separation the
// running search works from, and a lesson must not replay a job that never
// ran.
static void job_state(int id, const state_args *a, const vok_keyword *row) {
  int job = id == 26 ? 1 : 2;
  if (vok_refuse_during_job(job == 1 ? "Docking" : "Matching")) {
    vok_note_failure();
    return;
  }
  state_record(row, a);
  change_pointer(-1);  // a job leaves any edit mode first
  if (!(job == 1 ? prepare_docking() : prepare_matching())) {
    vok_note_failure();
    return;
  }
  if (gui_enabled() && !vok_macro_running() && post_vok_job) post_vok_job(job);
  else vok_run_counted_job(job);
  state_redraw();
}

// VIEW_DOCKING_SOLUTION and VIEW_MATCHING_SOLUTION take numbers from 1. A
// number of a job of the other kind, or the one already on show, changes
// no solution; the browser that posted it goes back to the number on view
// (none without a job of its kind), so it never shows a solution that is
// not drawn.
static void view_solution_state(int id, const state_args *a, const vok_keyword *row) {
  int n = a->i[0];
  state_record(row, a);
  int kind = app.job_kind;
  int ours = id == 97 ? kind == 2 || kind == 3 : kind == 1;
  if (!ours || n - 1 == app.selected_solution) {
    show_solution_browsers();
    return;
  }
  clear_mol_transformations(-1);
  select_solution(n - 1);
  print_solution();
  state_redraw();
}

// Without solutions the browsing keys step through the models of the
// receptor and then the ligand: previous not below 0 (the whole molecule),
// next wrapping past the last to 0, first 0, last the last model. Assembly
// orientations (model kind 2) pair the two slots model by model, so the
// partner follows, and has then been stepped: stepping it again would skip
// every other pair.
static void step_models(int key) {
  if (!molecule) return;
  for (int slot = SLOT_RECEPTOR; slot <= SLOT_LIGAND; slot++) {
    molecule_slot *m = &molecule[slot];
    if (!m->loaded || m->n_models < 2) continue;
    int k = m->display_model;
    switch (key) {
      case SOLUTION_PREVIOUS: k = k > 0 ? k - 1 : 0; break;
      case SOLUTION_NEXT: k = k + 1 > m->n_models ? 0 : k + 1; break;
      case SOLUTION_NONE: k = 0; state_redraw(); break;
      default: k = m->n_models; break;
    }
    if (k == m->display_model) continue;
    m->display_model = k;
    int paired = m->model_kind == 2;
    if (paired) {
      molecule[1 - slot].display_model = k;
      remove_molecule_lists(-1);
    }
    select_solution(app.selected_solution);
    state_redraw();
    if (paired) return;
  }
}

// The browsing keys act only while the pointer moves the scene or
// identifies atoms.
static void browse_state(int id, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  if (app.pointer_mode != 1 && app.pointer_mode != 3) return;
  int key;
  switch (id) {
    case 132: case 326: key = SOLUTION_PREVIOUS; break;
    case 133: case 327: key = SOLUTION_NEXT; break;
    case 144: case 324: key = SOLUTION_NONE; break;
    default: key = SOLUTION_LAST; break;
  }
  if (app.job_kind > 0) browse_solutions(key);
  else step_models(key);
}

// ---------------------------------------------------------------------------
// Results files

// A save that wrote nothing, or failed, is a failure of the run; the writer
// has said which.
static void count_unsaved(int rc) {
  if (rc <= 0) vok_note_failure();
}

static void save_results_state(int id, const state_args *a, const vok_keyword *row) {
  const char *path = a->s[0] ? a->s[0] : "";
  state_record(row, a);
  count_unsaved(id == 231 ? save_solutions(path) : save_matrix(path, id == 318 ? 0 : 1));
}

// A range of orientation numbers that names none of the results saves
// nothing, which is a failure the run must explain: an error says why. The
// writer itself says so when no job has run; a job that kept no solution
// gets the writer's words here.
static bool range_has_solutions(int first, int last) {
  int n = solution_numbers();
  if (app.job_kind < 1) return true;
  if (n < 1)
    vok_err("There are no docking solutions to save.\n");
  else if (first > last)
    vok_err("SAVE_RANGE %d %d names no orientation: the first comes after the last. Nothing is "
            "saved.\n", first, last);
  else if (last < 1 || first > n)
    vok_err("SAVE_RANGE %d %d names no orientation of the results, which are numbered 1 to %d. "
            "Nothing is saved.\n", first, last, n);
  else
    return true;
  return false;
}

// One file of models when models are unified, except for the three-fold
// variant, whose third molecule needs a file of its own per orientation.
// A file needs a name beyond its number: the prefix or the extension for
// numbered files, the prefix for the one file (which has no number). The
// directory may be empty, meaning the current one.
static void save_range_state(int, const state_args *a, const vok_keyword *row) {
  const char *dir = a->s[2] ? a->s[2] : "", *prefix = a->s[3] ? a->s[3] : "";
  const char *ext = a->s[4] ? a->s[4] : "";
  const bool single = app.unify_models && !ds.threefold_hack;
  const char *missing = single && !*prefix  ? "a file prefix"
                        : !*prefix && !*ext ? "a file prefix or an extension"
                                            : nullptr;
  if (missing) {
    vok_err("SAVE_RANGE %d %d needs %s: nothing is saved.\n", a->i[0], a->i[1], missing);
    return;
  }
  state_record(row, a);
  int first = a->i[0], last = a->i[1];
  if (!range_has_solutions(first, last)) {
    vok_note_failure();
    return;
  }
  // The numbers the results hold, so that a range such as 1 to 2147483647
  // saves them all without counting through the rest.
  int n = solution_numbers();
  auto save = single ? save_range_single : save_range_multi;
  count_unsaved(save(first < 1 ? 1 : first, last > n ? n : last, dir, prefix, ext));
}

static void save_both_state(int, const state_args *a, const vok_keyword *row) {
  const char *path = a->s[0] ? a->s[0] : "";
  state_record(row, a);
  if (!state_slot_open(SLOT_RECEPTOR) && !state_slot_open(SLOT_LIGAND)) {
    vok_err("No receptor or ligand to save: %s not written.\n", path);
    return;
  }
  auto save = ds.threefold_hack ? vok_save_pdbs_hack : vok_save_pdbs;
  count_unsaved(save(path, &docking, &molecule[SLOT_RECEPTOR], &molecule[SLOT_LIGAND],
                     app.current_solution, app.molecule_shift));
}

// The receptor and ligand as the scene shows them, turned a quarter about y
// into the frame the receiving program expects.
static void pipe_both_state(int, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  if (!molecule) return;
  rigid_transform frame = tf_tftf(app.scene_rotation, tf_roty(M_PI / 2.0));
  pipe_molecules(&docking, &molecule[SLOT_RECEPTOR], &molecule[SLOT_LIGAND], a->s[0] ? a->s[0] : "",
                 app.current_solution, app.save_symmetry, frame, app.molecule_shift);
}

static void dump_state(int id, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  if (molecule) dump_molecule(&molecule[id == 141 ? SLOT_RECEPTOR : SLOT_LIGAND], a->s[0] ? a->s[0] : "");
}

static void dump_template_state(int, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  if (!state_slot_open(SLOT_RECEPTOR)) return;
  mol_select(molecule[SLOT_RECEPTOR].store);
  vok_dump_template();
}

static void make_tm_state(int, const state_args *a, const vok_keyword *) {
  tm_make(a->i[0], a->d[1]);
}

const state_case vok_docking_states[] = {
    {4, probe_size_state},
    {27, twist_samples_state},         {106, twist_samples_state},
    {30, samples_state},               {31, samples_state},
    {104, samples_state},              {105, samples_state},
    {354, stepsize_state},             {355, stepsize_state},       {356, stepsize_state},
    {357, stepsize_state},             {358, stepsize_state},       {359, stepsize_state},
    {89, docking_motion_state},
    {103, matching_electrostatics_state},
    {107, grid_state},                 {150, grid_state},           {313, grid_state},
    {108, r12_state},                  {109, r12_state},            {204, r12_state},
    {205, r12_state},                  {316, r12_state},
    {110, matching_search_mode_state}, {149, docking_search_mode_state},
    {157, r12_calculate_state},        {261, radial_filter_state},
    {160, range_angle_state},          {161, range_angle_state},    {162, range_angle_state},
    {166, factor_state},               {176, factor_state},         {182, factor_state},
    {183, factor_state},               {186, factor_state},         {351, factor_state},
    {189, disc_cache_state},
    {193, docking_correlation_state},  {312, docking_correlation_state},
    {259, skin_probe_state},           {350, skin_probe_state},     {349, skin_probe_state},
    {314, threefold_state},            {352, piper_weights_state},
    {26, job_state},                   {172, job_state},
    {97, view_solution_state},         {48, view_solution_state},
    {132, browse_state},               {326, browse_state},         {133, browse_state},
    {327, browse_state},               {144, browse_state},         {324, browse_state},
    {145, browse_state},               {325, browse_state},
    {75, save_both_state},             {221, pipe_both_state},      {228, save_range_state},
    {231, save_results_state},         {262, save_results_state},   {317, save_results_state},
    {318, save_results_state},
    {141, dump_state},                 {142, dump_state},           {184, dump_template_state},
    {230, make_tm_state},
};
const int vok_n_docking_states = (int)(sizeof vok_docking_states / sizeof vok_docking_states[0]);
