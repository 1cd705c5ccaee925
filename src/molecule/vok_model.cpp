// Models of a slot: transforms, setup for display and docking, spawning,
// clones, names and label flags.
#include "vok_model.h"

#include "vok_log.h"
#include "vok_mol.h"
#include "vok_vm.h"

#include <cstdio>
#include <cstring>

namespace {

// Shared by every call of vok_model_name, so each returned text is overwritten by the next call;
// snprintf cuts any longer name to fit.
char name_buffer[2 * MOL_TEXT + 32];

bool has_record(const molecule_slot *slot, int k) {
  // Records run from 0 to n_models inclusive: record 0 stands for the whole molecule, so the array
  // holds n_models + 1 entries.
  return slot && slot->loaded && slot->models && k >= 0 && k <= slot->n_models;
}

const model_record *record(const molecule_slot *slot, int k) {
  return has_record(slot, k) ? &slot->models[k] : nullptr;
}

// A missing record yields identity, so transforms built for an unloaded slot compose to identity
// rather than failing.
rigid_transform model_tf(const molecule_slot *slot, int k) {
  const model_record *m = record(slot, k);
  return m ? m->model_tf : tf_identity();
}

// Rk, then R0, then T(origin): where the slot draws model k.
rigid_transform drawn_at(const molecule_slot *slot, int k) {
  rigid_transform out;
  vok_model_transform(&out, slot, k);
  return tf_tftf(out, tf_v(v_pt(slot->origin)));
}

// Appends record n+1: zeroed, transforms identity, id its index, the atom
// range of `range_of`. Null when memory runs out (the slot is unchanged).
model_record *append_record(molecule_slot *slot, const model_record *range_of) {
  // The new record's index is n_models + 1, so the array must grow to k + 1 entries to cover
  // indices 0..k.
  int k = slot->n_models + 1;
  // The range is read before the array moves, because range_of may point into slot->models itself
  // (vok_model_spawn passes record 0) and would dangle after the resize.
  int first = range_of->first_atom, last = range_of->last_atom;
  void *grown = vok_vm_mod(slot->models, sizeof(model_record) * (size_t)(k + 1));
  // The allocator signals failure by returning the old pointer; n_models is raised only after
  // success, so the slot keeps its old count.
  if (grown == slot->models) return nullptr;
  slot->models = (model_record *)grown;
  slot->n_models = k;
  model_record *m = &slot->models[k];
  // Zeroing leaves the record disabled, non-canonical and centred at the origin until the caller
  // fills it in.
  memset(m, 0, sizeof *m);
  m->model_tf = m->docking_tf = m->third_tf = m->canonical_tf = tf_identity();
  m->id = k;
  m->first_atom = first;
  m->last_atom = last;
  snprintf(m->label, sizeof m->label, "N/A");
  return m;
}

// Everything built on the models' placement: expansions, surfaces, lists,
// and the canonical orientation found on the old coordinates (the next
// normalisation must look at the molecule as it now stands).
void drop_placed_data(molecule_slot *slot) {
  // Every record from 0 to n loses its canonical flag, not just the moved one, since any placement
  // change shifts the whole slot.
  for (int k = 0; slot->models && k <= slot->n_models; k++) slot->models[k].canonical = 0;
  delete_molecule_gto(slot, -1);
  delete_molecule_eto(slot, -1);
  delete_molecule_gnome(slot, -1);
  delete_molecule_ylm(slot, -1);
  delete_molecule_samples(slot);
  delete_molecule_mesh(slot);
  delete_molecule_gsurface(slot);
  delete_molecule_normals(slot);
  delete_atom_dlist(slot);
  delete_mesh_dlist(slot);
  delete_gnome_dlist(slot);
  delete_dots_dlist(slot);
}

// The store transform becomes tf; returns the store's centroid under it.
point3 place_store(const molecule_slot *slot, rigid_transform tf) {
  // Selecting the store has a lasting side effect: it stays the current store after this returns,
  // and callers such as labels_ready rely on that selection.
  mol_select(slot->store);
  mol_transform(tf);
  return mol_centroid();
}

// Creates the label flags on first use, one zero byte per atom of the store.
bool labels_ready(molecule_slot *slot) {
  if (!slot->loaded) return false;
  if (slot->labels) return true;
  int atoms = 0;
  mol_select(slot->store);
  // The atom count comes back through the third out-parameter and sizes the flag buffer.
  mol_structure(nullptr, nullptr, &atoms, nullptr);
  // At least one byte is allocated, so a store without atoms still gets a buffer and later calls
  // find the flags ready.
  slot->labels = (unsigned char *)vok_vm_get_0((size_t)(atoms > 0 ? atoms : 1));
  return slot->labels != nullptr;
}

bool label_in_range(const molecule_slot *slot, int atom) {
  // The buffer's allocated size is the bound, so an index past the atoms counted at creation reads
  // as unlabelled.
  return slot->labels && atom >= 0 && (size_t)atom < vok_vm_size(slot->labels);
}

}  // namespace

// ---------------------------------------------------------------------------
// Counts, names and ranges

int vok_n_models(const molecule_slot *slot) { return slot && slot->loaded ? slot->n_models : 1; }

// Examples: dock_model 0 with 3 models gives 1..3, dock_model 2 gives 2..2, and dock_model 5 gives
// 0..0. An unloaded slot counts 0 models and gives 0..0.
int vok_docking_model_range(const molecule_slot *slot, int *first, int *last) {
  int n = slot && slot->loaded ? slot->n_models : 0;
  int k = slot ? slot->dock_model : 0;
  *first = *last = 0;
  if (k <= 0 && n > 0)
    *first = 1, *last = n;
  else if (k >= 1 && k <= n)
    *first = *last = k;
  return n;
}

const char *vok_model_label(const molecule_slot *slot, int k) {
  // A negative k maps to record 0, the whole-molecule record.
  const model_record *m = record(slot, k < 0 ? 0 : k);
  return m ? m->label : "N/A";
}

int vok_model_id(const molecule_slot *slot, int k) {
  const model_record *m = record(slot, k < 0 ? 0 : k);
  return m ? m->id : 0;
}

void vok_model_atoms(const molecule_slot *slot, int k, int *first, int *last) {
  const model_record *m = record(slot, k);
  *first = m ? m->first_atom : -1;
  *last = m ? m->last_atom : -1;
}

const char *vok_model_name(const molecule_slot *slot, int k) {
  // Example: kind 1, code "XYZ", record 2 with id 2 and label "B" gives "XYZ-[2:B]"; with k = 0
  // the same slot gives "XYZ-ALL".
  if (!slot || !slot->loaded || slot->model_kind < 0 || slot->model_kind > 3)
    snprintf(name_buffer, sizeof name_buffer, "N/A");
  else if (slot->model_kind == 0)
    snprintf(name_buffer, sizeof name_buffer, "%s", slot->code);
  else if (k > 0 && has_record(slot, k))
    snprintf(name_buffer, sizeof name_buffer, "%s-[%d:%s]", slot->code, slot->models[k].id,
             slot->models[k].label);
  else if (k > 0)
    snprintf(name_buffer, sizeof name_buffer, "N/A");
  else
    snprintf(name_buffer, sizeof name_buffer, "%s-ALL", slot->code);
  return name_buffer;
}

// ---------------------------------------------------------------------------
// Transforms

void vok_model_transform(rigid_transform *out, const molecule_slot *slot, int k) {
  // k is clamped into 1..n. A loaded slot with no models ends at k = 0, which selects the record-0
  // branch below.
  if (k < 1) k = 1;
  if (slot && slot->loaded && k > slot->n_models) k = slot->n_models;
  *out = k >= 1 ? tf_tftf(model_tf(slot, k), model_tf(slot, 0)) : model_tf(slot, 0);
}

void vok_mol_to_origin(rigid_transform *out, const molecule_slot *slot, int k) {
  rigid_transform placed;
  vok_model_transform(&placed, slot, k);
  // An unloaded slot uses the zero point, so the result reduces to the model transform.
  point3 centre = slot && slot->loaded ? slot->centre : pt_zero();
  *out = tf_tftf(tf_origin(centre), placed);
}

void vok_model_to_origin(rigid_transform *out, const molecule_slot *slot, int k) {
  // Spawned orientations share model 1's atoms and centre, so each is centred the way model 1 is.
  vok_mol_to_origin(out, slot, slot && slot->model_kind == 2 ? 1 : k);
}

void vok_origin_to_pdb(rigid_transform *out, const molecule_slot *slot, int k) {
  rigid_transform to_origin;
  vok_mol_to_origin(&to_origin, slot, k);
  rigid_transform frame = slot && slot->loaded ? slot->pdb_frame : tf_identity();
  *out = tf_tftf(tf_inverse(to_origin), frame);
}

void vok_model_centroid(point3 *out, const molecule_slot *slot, int k) {
  rigid_transform placed;
  vok_model_transform(&placed, slot, k);
  // The record is looked up unclamped, unlike the transform. An absent record contributes the zero
  // point, so the result is just the placed frame's translation.
  const model_record *m = record(slot, k);
  *out = pt_tfpt(placed, m ? m->centre : pt_zero());
}

void vok_transform_model(molecule_slot *slot, int k, rigid_transform X) {
  if (!slot || !slot->loaded || !slot->models) return;
  // Single-model slots, and any k outside 1..n, move the whole molecule through record 0.
  int target = slot->model_kind == 0 || k < 1 || k > slot->n_models ? 0 : k;
  model_record *m = &slot->models[target];
  // Shifting the centre to the origin, applying X, then shifting back turns the molecule about its
  // own centre rather than about the frame origin.
  rigid_transform about = tf_tftf(tf_tftf(tf_origin(m->centre), X), tf_1_point(m->centre));
  // X is appended after the existing transform, so successive calls accumulate.
  m->model_tf = tf_tftf(m->model_tf, about);
  drop_placed_data(slot);
}

// ---------------------------------------------------------------------------
// Setting molecules up

void vok_model_setup_one(molecule_slot *slot) {
  if (!slot || !slot->loaded) return;
  // With an identity store transform, the centroid is taken in file coordinates and becomes the
  // centre subtracted by vok_mol_to_origin.
  slot->centre = place_store(slot, tf_identity());
  slot->origin = pt_zero();
  slot->pdb_frame = tf_identity();
  reset_molecule_model(slot, -1);
  drop_placed_data(slot);
  vok_set_mol_vol(slot);
}

void vok_model_setup_two(molecule_slot *receptor, molecule_slot *ligand, int pull) {
  if (!receptor || !ligand || !receptor->loaded || !ligand->loaded) return;
  double radii = receptor->sym_radius + ligand->sym_radius;
  point3 cr = place_store(receptor, tf_identity());
  point3 cl = place_store(ligand, tf_identity());
  // E turns the direction from receptor to ligand onto +z.
  polar_point d = pp_pt(pt_v(v_ptpt(cr, cl)));
  rigid_transform E = tf_euler(0.0, -d.theta, -d.phi);
  molecule_slot *slots[2] = {receptor, ligand};
  point3 centres[2] = {cr, cl};
  for (int i = 0; i < 2; i++) {
    // The store transform itself moves each centroid to the origin and applies the turn; this is
    // why the centre is then set to zero.
    place_store(slots[i], tf_tftf(tf_origin(centres[i]), E));
    vok_set_mol_vol(slots[i]);
    slots[i]->centre = pt_zero();
  }
  // Example: radii 30 at distance 50 with pull set gives s = 24. At distance 20, or without pull,
  // s is the true distance.
  double s = pull && radii < d.r ? 0.8 * radii : d.r;
  receptor->origin = pt_make(0.0, 0.0, -0.5 * s);
  ligand->origin = pt_make(0.0, 0.0, 0.5 * s);
  // Both slots take the receptor's frame: undo E with its transpose, then translate back to the
  // receptor centroid cr.
  receptor->pdb_frame = ligand->pdb_frame = tf_tftf(tf_transpose(E), tf_1_point(cr));
}

// ---------------------------------------------------------------------------
// Spawned orientations and clones

int vok_model_spawn(molecule_slot *a, molecule_slot *b, point3 p, point3 q) {
  if (!a || !b || !a->loaded || !b->loaded || !a->models || !b->models) return 0;
  // Kind 3 (committed clones) is refused as well, even though the warning mentions only NMR
  // structures.
  if (a->model_kind == 1 || a->model_kind == 3 || b->model_kind == 1 || b->model_kind == 3) {
    vok_wrn("New model orientations cannot be created for NMR structures.\n");
    return 0;
  }
  polar_point d = pp_pt(pt_v(v_ptpt(p, q)));
  rigid_transform E = tf_euler(d.phi, d.theta, 0.0);
  rigid_transform placed_b1;
  vok_model_transform(&placed_b1, b, 1);
  // Only the rotation of b's model 1 placement is kept; the position is set from q below.
  rigid_transform rot1 = tf_rtf(placed_b1);
  rigid_transform a1 = model_tf(a, 1);
  // Adding a's origin minus b's puts b at q when seen from a's origin.
  vector3 shift = v_add(v_pt(q), v_sub(v_pt(a->origin), v_pt(b->origin)));
  // The trailing inverse of R0 cancels the R0 that vok_model_transform appends, so b's new model
  // is drawn as rot1, then E, then the shift.
  rigid_transform b_new =
      tf_tftf(tf_tftf(tf_tftf(rot1, E), tf_v(shift)), tf_inverse(model_tf(b, 0)));

  model_record *mb = append_record(b, &b->models[0]);
  if (!mb) return 0;
  model_record *ma = append_record(a, &a->models[0]);
  if (!ma) {
    // The array stays grown, but lowering the count leaves both slots with the same number of
    // records.
    b->n_models--;  // keep the slots in step
    return 0;
  }
  if (a->model_kind == 0) a->model_kind = 2;
  if (b->model_kind == 0) b->model_kind = 2;
  mb->enabled = 1;
  mb->model_tf = b_new;
  // a's record only carries the docking view for the new orientation; it is disabled, and its
  // placement copies model 1's.
  ma->enabled = 0;
  ma->model_tf = a1;
  ma->docking_tf = tf_tftf(tf_origin(p), tf_euler(0.0, -d.theta, -d.phi));
  // Storing p mapped back through a1 then R0 makes vok_model_centroid return exactly p for this
  // record.
  ma->centre = pt_tfpt(tf_inverse(tf_tftf(a1, model_tf(a, 0))), p);
  return 1;
}

void vok_model_make_clone(molecule_slot *source, int k, int source_model, molecule_slot *clone,
                          int role) {
  if (!clone) return;
  molecule_slot *previous = clone->loaded ? clone->clone_source : nullptr;
  // The previous clone's source record was presumably hidden while the clone existed, so it is
  // shown again before the clone is discarded.
  if (previous && has_record(previous, clone->source_model))
    previous->models[clone->source_model].enabled = 1;
  close_molecule(clone);
  if (k < 1) k = 1;
  // The clone has already been closed at this point, so an invalid source leaves it empty.
  if (!source || !source->loaded || !has_record(source, k)) return;

  clone->role = role;
  clone->source_model = source_model;
  clone->clone_source = source;
  clone->loaded = 1;
  clone->style = source->style;
  clone->style.molecule_display = 1;
  clone->dots = source->dots;
  clone->poly = source->poly;
  clone->centre = source->centre;
  // The clone shares the source's store number and therefore draws the same atoms.
  clone->store = source->store;
  memcpy(clone->code, source->code, sizeof clone->code);
  memcpy(clone->file_name, source->file_name, sizeof clone->file_name);
  clone->n_models = 1;
  // With n_models set to 1, allocation provides records 0 and 1.
  if (!allocate_molecule_model(clone)) {
    close_molecule(clone);
    return;
  }
  for (int i = 0; i <= 1; i++) {
    model_record *m = &clone->models[i];
    m->id = i;
    m->enabled = 1;
    m->first_atom = source->models[k].first_atom;
    m->last_atom = source->models[k].last_atom;
  }
  // Split where the source draws model k into rotation and shift, so the
  // clone turns about its own origin yet starts exactly there.
  rigid_transform P = drawn_at(source, k);
  // Record 0 takes only the rotation and the origin takes the shift. Record 1 stays identity, so
  // drawn_at(clone, 1) reproduces P.
  clone->models[0].model_tf = tf_rtf(P);
  clone->origin = pt_v(v_tf(P));
}

void vok_model_commit_clone(molecule_slot *clone) {
  if (!clone || !clone->loaded || !clone->models) return;
  molecule_slot *source = clone->clone_source;
  if (!source || !source->loaded || !source->models) return;
  // An existing record 1..n is overwritten. Otherwise a new record is appended with the atom range
  // the clone copied.
  model_record *target = has_record(source, clone->source_model) && clone->source_model >= 1
                             ? &source->models[clone->source_model]
                             : append_record(source, &clone->models[1]);
  if (!target) return;
  if (source->model_kind == 0) source->model_kind = 3;
  target->enabled = 1;
  target->canonical = 0;  // placed anew
  // The record stores the clone's drawn placement relative to where the source draws model 1.
  target->model_tf = tf_tftf(drawn_at(clone, 1), tf_inverse(drawn_at(source, 1)));
  target->docking_tf = tf_identity();
  target->centre = pt_zero();
  close_molecule(clone);
}

// ---------------------------------------------------------------------------
// Label flags and picked names

int molecule_atom_label(const molecule_slot *slot, int atom) {
  // Atoms without a flag buffer, or out of range, read as 0.
  return slot && label_in_range(slot, atom) ? slot->labels[atom] : 0;
}

void post_molecule_label(molecule_slot *slot, int atom, int value) {
  if (!slot || !labels_ready(slot)) return;
  int atoms = 0;
  mol_structure(nullptr, nullptr, &atoms, nullptr);
  if (atom >= 0 && atom < atoms) slot->labels[atom] = (unsigned char)value;
}

void post_molecule_residues(molecule_slot *slot, int value) {
  if (!slot || !labels_ready(slot)) return;
  int atoms = 0;
  mol_structure(nullptr, nullptr, &atoms, nullptr);
  // This scans every atom of the current store. "CA" covers amino-acid alpha carbons and "C1*" the
  // older nucleotide sugar name, giving one flagged atom per residue.
  for (int i = 0; i < atoms; i++) {
    const char *name = mol_atom_name(i);
    if (mol_atom_class(i) == 'b' && name && (strcmp(name, "CA") == 0 || strcmp(name, "C1*") == 0))
      slot->labels[i] = (unsigned char)value;
  }
}

void clear_molecule_labels(molecule_slot *slot) {
  // The flags are cleared, but the buffer is kept for reuse.
  if (slot && slot->labels) memset(slot->labels, 0, vok_vm_size(slot->labels));
}

int lookup_molecule_id(molecule_slot *slot, int chain, int residue, int atom, char *chain_name,
                       char *residue_name, char *residue_number, char *atom_name) {
  // Emptying all outputs first means every -1 return leaves blank names.
  chain_name[0] = residue_name[0] = residue_number[0] = atom_name[0] = 0;
  if (!slot || !slot->loaded) return -1;
  mol_select(slot->store);
  int residues = 0, first = -1, last = -1;
  // The chain's name and residue count are filled in; an unknown chain is expected to report no
  // residues.
  mol_chain(chain, chain_name, &residues, nullptr, nullptr);
  if (residues < 1) return -1;
  mol_resnum_info(chain, residue, residue_name, residue_number, &first, &last);
  // A residue whose atom range is empty or inverted counts as missing.
  if (first < 0 || last < first) return -1;
  const char *name = mol_atom_name(atom);
  // The atom index is passed through unchecked, and a null name gives an empty text. Five bytes
  // hold at most four characters.
  snprintf(atom_name, 5, "%s", name ? name : "");
  return atom;
}
