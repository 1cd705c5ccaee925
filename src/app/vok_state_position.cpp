// States that place the receptor and the ligand before a docking: their
// separation and shift, a set, canonical, random or fitted orientation, the
// atoms chosen as origins and interfaces, automatic positioning, origin
// snapping, and the buried-water and picked-atom operations.
//
// Orientations go through the pending edits of vok_pointer.h and their
// commit (vok_edits.h); what the orientation panel shows goes through the
// pointer hooks, which do nothing without a window.
#include "vok_access.h"
#include "vok_busy.h"
#include "vok_edits.h"
#include "vok_jobs.h"
#include "vok_log.h"
#include "vok_mol.h"
#include "vok_molecule.h"
#include "vok_pointer.h"
#include "vok_reports.h"
#include "vok_special.h"
#include "vok_state_actions.h"
#include "vok_state_cases.h"
#include "vok_view.h"

#include <cmath>

static const pointer_hooks &panel(void) { return *vok_pointer_hooks(); }

// ---------------------------------------------------------------------------
// Separation

// In an editing mode, with no solution shown, the separation set is where
// the next docking starts; otherwise it only moves the pair as shown.
static void separation_state(int, const state_args *a, const vok_keyword *row) {
  double d = a->d[0];
  state_record(row, a);
  int editing = app.pointer_mode == 4 || app.pointer_mode == 5;
  if (editing && app.current_solution < 0) {
    app.start_separation = d;
    app.edits_pending = 1;
  }
  app.molecule_separation = d;
  set_scene_distance(d + app.molecule_shift);
  show_distance_value(d);
  refresh_hbonds();
  format_solution();
  state_redraw();
}

static void shift_state(int, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  app.molecule_shift = a->d[0];
  set_scene_distance(app.molecule_separation + app.molecule_shift);
  if (panel().shift_value) panel().shift_value(app.molecule_shift);
  state_redraw();
}

static void default_separation_state(int, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  clear_mol_transformations(-1);
  select_solution(app.selected_solution);
  state_redraw();
}

// ---------------------------------------------------------------------------
// Orientations

// Degrees as given are recorded; the turn is taken modulo a full turn
// (alpha, gamma) and half a turn (beta).
static void set_rotation_state(int, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  double alpha = mod_angle(deg2rad(a->d[0]), 2.0 * M_PI);
  double beta = mod_angle(deg2rad(a->d[1]), M_PI);
  double gamma = mod_angle(deg2rad(a->d[2]), 2.0 * M_PI);
  rigid_transform R = tf_euler(alpha, beta, gamma);
  int s = app.moving_molecule;
  if (s >= 0 && s < MOL_N_SLOTS) {
    app.edit_rotation[s] = R;
    app.edits_pending = 1;
  } else {
    app.scene_rotation = R;
  }
  state_redraw();
}

static void normalise_state(int, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  int n = a->i[0];
  if (n == 0 || n == 1) canonicalise_molecule(n);
  else app.scene_rotation = tf_identity();
  state_redraw();
}

static void randomise_state(int, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  if (app.moving_molecule == -1) {
    vok_wrn("A recptor or ligand must be selected to randomise.\n");
    return;
  }
  randomise_molecule();
  state_redraw();
}

static void fit_ligand_state(int, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  apply_ligand_fitting();
  state_redraw();
}

// The planes move by d in units of the view's mean extent.
static void move_normal_state(int, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  double unit = sqrt(app.translation_scale_x * app.translation_scale_y);
  shift_clipping_planes(a->d[0] * unit);
  state_redraw();
}

// ---------------------------------------------------------------------------
// Origins and interfaces

static void snap_origins_state(int, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  vok_msg(a->i[0] ? "Molecular origins will snap to atoms.\n"
                  : "Molecular origins dont snap to atoms.\n");
  app.snap_origins = a->i[0];
}

static void auto_positioning_state(int, const state_args *a, const vok_keyword *row) {
  app.auto_positioning = a->i[0];
  if (panel().autoposition) panel().autoposition(a->i[0]);
  state_record(row, a);
  vok_msg(a->i[0] ? "Auto positioning molecules on.\n" : "Auto positioning molecules off.\n");
}

// Which slot an origin or interface state names, and whether it names the
// interface atom.
struct atom_choice {
  int id, slot, interface;
};
static const atom_choice kAtomChoices[] = {
    {223, 0, 0}, {225, 0, 0}, {224, 1, 0}, {226, 1, 0}, {338, 0, 1}, {339, 1, 1},
};

// The atom a pattern names in the slot's molecule, and the input's status
// on the panel: an empty pattern clears the choice (0), one that matches
// accepts it (1), one that matches nothing is marked (-1; the lookup has
// said "No Match"). A slot without a molecule has no atom to match.
static int look_up_atom(int slot, const char *pattern, int *status) {
  if (!pattern || !*pattern) {
    *status = 0;
    return -1;
  }
  int atom = -1;
  if (state_slot_open(slot)) {
    mol_select(molecule[slot].store);
    atom = mol_lookup_pattern(pattern, 1);
  }
  *status = atom >= 0 ? 1 : -1;
  return atom;
}

static void atom_choice_state(int id, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  const atom_choice *c = nullptr;
  for (const atom_choice &k : kAtomChoices)
    if (k.id == id) c = &k;
  if (!c || !molecule) return;
  int status = 0;
  int atom = look_up_atom(c->slot, a->n > 0 ? a->s[0] : nullptr, &status);
  molecule_slot *m = &molecule[c->slot];
  if (c->interface) {
    m->interface_atom = atom;
    if (panel().interface_atom) panel().interface_atom(c->slot, status);
    set_the_interface(c->slot);
  } else {
    m->origin_atom = atom;
    if (panel().origin_atom) panel().origin_atom(c->slot, status);
    set_the_origin(c->slot);
  }
  state_redraw();
}

// ---------------------------------------------------------------------------
// Buried water and picked atoms

static void access_state(int id, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  int cull = id == 124;
  if (cull) gui_busy_cursor(1);
  for (int s = 0; s < MOL_N_SLOTS; s++) {
    if (app.solvent_scope >= 0 && s != app.solvent_scope) continue;
    if (!state_slot_open(s)) continue;
    if (cull) vok_cull_solvent(&molecule[s]);
    else vok_toggle_picks(&molecule[s]);
    remove_molecule_lists(s);
  }
  if (cull) gui_busy_cursor(0);
  state_redraw();
}

// ---------------------------------------------------------------------------

const state_case vok_position_states[] = {
    {54, separation_state},        {361, shift_state},        {194, default_separation_state},
    {57, set_rotation_state},      {60, normalise_state},     {165, randomise_state},
    {169, fit_ligand_state},       {126, move_normal_state},  {222, snap_origins_state},
    {227, auto_positioning_state}, {223, atom_choice_state},  {224, atom_choice_state},
    {225, atom_choice_state},      {226, atom_choice_state},  {338, atom_choice_state},
    {339, atom_choice_state},      {124, access_state},       {125, access_state},
};
const int vok_n_position_states =
    (int)(sizeof vok_position_states / sizeof vok_position_states[0]);
