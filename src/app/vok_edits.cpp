// Placing the molecules: pending edits, their commit, and fitting the ligand.
#include "vok_edits.h"

#include "vok_complex.h"
#include "vok_jobs.h"
#include "vok_log.h"
#include "vok_model.h"
#include "vok_molecule.h"
#include "vok_state.h"

#include <cstring>

enum { RECEPTOR = 0, LIGAND = 1, COMPLEX = 2, CLONE = 3 };

static int is_open(int slot) { return molecule && molecule[slot].loaded; }

static int is_identity(const rigid_transform &t) {
  rigid_transform id = tf_identity();
  return memcmp(&t, &id, sizeof t) == 0;
}

static vector3 translation_of(const rigid_transform &t) {
  return v_make(t.m[0][3], t.m[1][3], t.m[2][3]);
}

// Writes one slot's edits. The coordinates are turned by the rotation edit
// and then moved by minus the origin shift o, while the origin point is
// moved by the translation edit and plus o: the atoms stay where they are
// drawn when only the origin moves within the molecule.
static void commit_slot(int i) {
  molecule_slot *slot = &molecule[i];
  vector3 o = translation_of(app.edit_origin[i]);
  rigid_transform coords = tf_tftf(app.edit_rotation[i], tf_v(v_neg(o)));
  rigid_transform origin = tf_tftf(app.edit_translation[i], tf_v(o));
  if (!is_identity(coords)) vok_transform_model(slot, 0, coords);
  slot->origin = pt_tfpt(origin, slot->origin);
}

// Turns every open slot, coordinates and origin, by E about the scene's
// origin: a rigid turn of the whole scene.
static void turn_scene(rigid_transform E) {
  if (is_identity(E)) return;
  for (int i = 0; i < MOL_N_SLOTS; i++) {
    if (!is_open(i)) continue;
    vok_transform_model(&molecule[i], 0, E);
    molecule[i].origin = pt_tfpt(E, molecule[i].origin);
  }
}

// The ligand's origin seen from the receptor's, in polar form (r, theta,
// phi): E = euler(0, -theta, -phi) turns first by -phi about z, taking the
// direction into the x-z plane, then by -theta about y, onto +z. The
// separation is r.
static void align_pair(void) {
  if (!is_open(RECEPTOR) || !is_open(LIGAND)) {
    app.molecule_separation = app.start_separation = app.molecule_shift = 0.0;
    return;
  }
  polar_point d = pp_pt(pt_v(v_ptpt(molecule[RECEPTOR].origin, molecule[LIGAND].origin)));
  app.molecule_separation = app.start_separation = d.r;
  app.molecule_shift = 0.0;
  turn_scene(tf_euler(0.0, -d.theta, -d.phi));
}

// The complex follows the receptor, and the ligand is measured against it
// at the separation just taken.
static void place_complex(void) {
  app.reference_rms = -1.0f;
  if (!is_open(COMPLEX)) return;
  if (is_open(RECEPTOR)) {
    delete_atom_dlist(&molecule[COMPLEX]);
    vok_complex_receptor(&molecule[COMPLEX], &molecule[RECEPTOR]);
  }
  if (is_open(LIGAND)) {
    delete_atom_dlist(&molecule[LIGAND]);
    app.reference_rms = (float)vok_complex_ligand(&molecule[COMPLEX], &molecule[LIGAND],
                                                app.molecule_separation);
  }
}

void clear_mol_transformations(int slot) {
  for (int i = 0; i < MOL_N_SLOTS; i++) {
    if (slot >= 0 && i != slot) continue;
    app.edit_rotation[i] = app.edit_translation[i] = app.edit_origin[i] = tf_identity();
  }
}

void commit_mol_edits(int force) {
  if (!force && !app.edits_pending) return;
  if (!molecule) return;
  for (int i = 0; i < MOL_N_SLOTS; i++)
    if (is_open(i)) commit_slot(i);
  align_pair();
  if (is_open(CLONE)) vok_model_commit_clone(&molecule[CLONE]);
  place_complex();
  clear_mol_transformations(-1);
  // Results do not survive an edit of the coordinates.
  app.job_kind = 0;
  delete_docking_solutions(&docking);
  select_solution(-1);
  app.edits_pending = 0;
}

int apply_ligand_fitting(void) {
  if (!is_open(LIGAND) || !is_open(COMPLEX)) {
    vok_wrn("Fitting ligand to complex requires both to be open.\n");
    return 0;
  }
  commit_mol_edits(0);
  molecule[LIGAND].origin_atom[0] = molecule[LIGAND].origin_atom[1] = -1;
  rigid_transform F;
  tf_fit_ligand_complex(&F, &molecule[COMPLEX], &molecule[LIGAND], app.molecule_separation);
  // The fit is a turn about the ligand's centre, then a move of its origin.
  rigid_transform turn = F;
  turn.m[0][3] = turn.m[1][3] = turn.m[2][3] = 0.0;
  app.edit_rotation[LIGAND] = turn;
  app.edit_translation[LIGAND] = tf_v(translation_of(F));
  app.edits_pending = 1;
  commit_mol_edits(1);
  return 1;
}

void setup_molecules(void) {
  if (!molecule) return;
  app.edits_pending = 0;
  clear_mol_transformations(-1);
  for (int i = 0; i < MOL_N_SLOTS; i++)
    if (is_open(i)) vok_model_setup_one(&molecule[i]);
  if (is_open(RECEPTOR) && is_open(LIGAND))
    vok_model_setup_two(&molecule[RECEPTOR], &molecule[LIGAND], app.auto_positioning);
  commit_mol_edits(1);
}
