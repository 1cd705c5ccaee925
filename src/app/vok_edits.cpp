// Placing the molecules: pending edits, their commit, and fitting the ligand.
#include "vok_edits.h"

#include "vok_complex.h"
#include "vok_jobs.h"
#include "vok_log.h"
#include "vok_model.h"
#include "vok_mol.h"
#include "vok_molecule.h"
#include "vok_pointer.h"
#include "vok_state.h"
#include "vok_view.h"

#include <cmath>
#include <cstdio>
#include <cstring>

enum { RECEPTOR = 0, LIGAND = 1, COMPLEX = 2, CLONE = 3 };

static int is_open(int slot) { return molecule && molecule[slot].loaded; }

// Compared by value: a turn by zero angles may hold -0.0 where the identity
// holds 0.0, and it must not count as a turn (a turn drops every surface and
// expansion of the slot).
static int is_identity(const rigid_transform &t) {
  rigid_transform id = tf_identity();
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 4; j++)
      if (t.m[i][j] != id.m[i][j]) return 0;
  return 1;
}

static vector3 translation_of(const rigid_transform &t) {
  return v_make(t.m[0][3], t.m[1][3], t.m[2][3]);
}

// Makes slot i's store current and puts its atoms in the frame that the
// commit turns and shifts (the frame of the origin edit): the store's
// coordinates as the molecule's own transform places them (opening centres
// and turns them there), then about the slot's centre and turned by its
// model transforms. Returns the molecule's own transform, for the caller
// to put back.
static rigid_transform enter_origin_frame(int i) {
  molecule_slot *m = &molecule[i];
  mol_select(m->store);
  rigid_transform saved = mol_get_transform();
  rigid_transform to_origin;
  vok_mol_to_origin(&to_origin, m, 0);
  mol_transform(tf_tftf(saved, to_origin));
  return saved;
}

// "A-GLY:219-CA": chain, residue name, residue number and atom name.
static void atom_words(int atom, char *out, size_t size) {
  char chain[2] = "", number[6] = "", residue[5] = "";
  mol_atom_id(atom, chain, number, residue);
  const char *name = mol_atom_iname(atom);
  snprintf(out, size, "%s-%s:%s-%s", chain, residue, number, name ? name : "");
}

// With snapping on, an origin moved within the receptor or the ligand
// settles on the middle of the bond nearest to it (hydrogens' bonds left
// out), so that it stays at the same place in the chemistry whatever the
// molecule's turn.
static void snap_origin(int i) {
  vector3 o = translation_of(app.edit_origin[i]);
  if (!app.snap_origins || (i != RECEPTOR && i != LIGAND) || mag_vector(o) == 0.0) return;
  rigid_transform saved = enter_origin_frame(i);
  int chain = -1, k = -1, a = -1, b = -1;
  mol_pt_bond(1, pt_v(o), &chain, &k);
  mol_bond_atoms(chain, k, &a, &b);
  if (a >= 0 && b >= 0) {
    point3 pa = mol_atom_pt(a), pb = mol_atom_pt(b);
    app.edit_origin[i] = tf_v(v_make(0.5 * (pa.x + pb.x), 0.5 * (pa.y + pb.y), 0.5 * (pa.z + pb.z)));
    char wa[40], wb[40];
    atom_words(a, wa, sizeof wa);
    atom_words(b, wb, sizeof wb);
    vok_msg("Setting %s origin between %s", i == RECEPTOR ? "receptor" : "ligand", wa);
    vok_msg(" and %s\n", wb);
  }
  mol_transform(saved);
}

// Writes one slot's edits. The coordinates are turned by the rotation edit
// and then moved by minus the origin shift o, while the origin point is
// moved by the translation edit and plus o: the atoms stay where they are
// drawn when only the origin moves within the molecule.
static rigid_transform origin_move(int i) {
  return tf_tftf(app.edit_translation[i], tf_v(translation_of(app.edit_origin[i])));
}

static void commit_slot(int i) {
  molecule_slot *slot = &molecule[i];
  snap_origin(i);
  vector3 o = translation_of(app.edit_origin[i]);
  rigid_transform coords = tf_tftf(app.edit_rotation[i], tf_v(v_neg(o)));
  if (!is_identity(coords)) vok_transform_model(slot, 0, coords);
  slot->origin = edited_origin(i);
}

// Turns every open slot by E, a rigid turn of the whole scene: each slot's
// coordinates about its origin here, the origins through the scene's hook,
// which turns them about the scene's centre and the view with them, so that
// the picture stays where it was.
static void turn_scene(rigid_transform E) {
  if (is_identity(E)) return;
  for (int i = 0; i < MOL_N_SLOTS; i++)
    if (is_open(i)) vok_transform_model(&molecule[i], 0, E);
  vok_rotate_scene(&E);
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

void turn_slot_origins(const rigid_transform *q) {
  for (int i = 0; molecule && i < MOL_N_SLOTS; i++)
    if (is_open(i)) molecule[i].origin = pt_tfpt(*q, molecule[i].origin);
}

point3 edited_origin(int slot) {
  if (!molecule || slot < 0 || slot >= MOL_N_SLOTS) return pt_zero();
  return pt_tfpt(origin_move(slot), molecule[slot].origin);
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
  show_distance_value(app.molecule_separation);
  if (vok_pointer_hooks()->shift_value) vok_pointer_hooks()->shift_value(app.molecule_shift);
  update_molecule_rotation();
  // Results do not survive an edit of the coordinates.
  app.job_kind = 0;
  stop_solution_movie();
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
  molecule_slot *ligand = &molecule[LIGAND];
  ligand->interface_atom = -1;
  mol_select(ligand->store);
  ligand->interface_radius = mol_radius();
  if (vok_pointer_hooks()->interface_atom) vok_pointer_hooks()->interface_atom(1, 0);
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
  // A home view kept for other molecules does not fit the new ones.
  app.home_rotation = app.home_translation = tf_identity();
  for (int i = 0; i < MOL_N_SLOTS; i++)
    if (is_open(i)) vok_model_setup_one(&molecule[i]);
  if (is_open(RECEPTOR) && is_open(LIGAND))
    vok_model_setup_two(&molecule[RECEPTOR], &molecule[LIGAND], app.auto_positioning);
  // The renderer turns the scene about the new molecules (nothing in a
  // batch run, where the scene stays closed).
  vok_setup_scene();
  commit_mol_edits(1);
}

// ---------------------------------------------------------------------------
// Origins and interfaces

// Atom i of slot n in the frame the commit turns and shifts.
static vector3 origin_frame_point(int n, int i) {
  rigid_transform saved = enter_origin_frame(n);
  vector3 p = v_pt(mol_atom_pt(i));
  mol_transform(saved);
  return p;
}

// The turn that points direction d along the docking axis: the receptor's
// interface faces +z, the ligand's -z, so that the two face each other. With
// d at polar angles (theta, phi): first -phi about z, into the x-z plane,
// then about y by -theta (onto +z) or by pi - theta (onto -z).
static rigid_transform facing_turn(int n, vector3 d) {
  polar_point q = pp_pt(pt_v(d));
  double beta = n == RECEPTOR ? -q.theta : M_PI - q.theta;
  return tf_euler(0.0, beta, -q.phi);
}

// Automatic positioning: when both molecules have an interface atom, slot n
// moves along the line between the centres until they lie the two interface
// radii plus 4 Angstrom apart (towards the partner when too far, away when
// too near).
static vector3 positioning_shift(int n) {
  int other = 1 - n;
  if (!app.auto_positioning || !is_open(RECEPTOR) || !is_open(LIGAND)) return v_zero();
  if (molecule[n].interface_atom < 0 || molecule[other].interface_atom < 0) return v_zero();
  double want = molecule[RECEPTOR].interface_radius + 4.0 + molecule[LIGAND].interface_radius;
  vector3 d = v_ptpt(molecule[n].origin, molecule[other].origin);
  double present = mag_vector(d);
  if (present <= 0.0) return v_zero();
  return v_lambdav((present - want) / present, d);
}

// Makes atom `centre` (-1: the centre stays) the centre of slot n and,
// with atom `face` (-1: none), turns the slot so that the line from the
// centre to that atom lies on the docking axis, facing the partner; then
// commits. The commit turns the coordinates by the rotation edit and
// shifts them by minus the origin edit o while the slot's origin point moves
// by o and the translation edit. With both molecules open the new centre
// takes the old centre's place (the pair keeps its separation); with one,
// the molecule stays where it is drawn.
static void place_slot(int n, int centre, int face) {
  molecule_slot *m = &molecule[n];
  vector3 p = centre >= 0 ? origin_frame_point(n, centre) : v_zero();
  rigid_transform R = tf_identity();
  if (face >= 0) {
    vector3 d = v_sub(origin_frame_point(n, face), p);
    m->interface_radius = mag_vector(d);
    R = facing_turn(n, d);
  } else {
    mol_select(m->store);
    m->interface_radius = mol_radius();
  }
  vector3 o = v_pt(pt_tfpt(R, pt_v(p)));
  vector3 t = is_open(RECEPTOR) && is_open(LIGAND) ? v_neg(o) : v_sub(p, o);
  if (face >= 0) t = v_add(t, positioning_shift(n));
  app.edit_origin[n] = tf_v(o);
  app.edit_rotation[n] = R;
  app.edit_translation[n] = tf_v(t);
  app.edits_pending = 1;
  commit_mol_edits(1);
}

void set_the_origin(int n) {
  if (n < RECEPTOR || n > LIGAND || !is_open(n)) return;
  const molecule_slot *m = &molecule[n];
  if (m->origin_atom < 0) return;
  place_slot(n, m->origin_atom, m->interface_atom);
}

void set_the_interface(int n) {
  if (n < RECEPTOR || n > LIGAND || !is_open(n)) return;
  const molecule_slot *m = &molecule[n];
  if (m->interface_atom < 0) return;
  place_slot(n, -1, m->interface_atom);
}
