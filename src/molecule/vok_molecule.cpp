// The four molecule slots: opening, closing and dropping derived data.
#include "vok_molecule.h"

#include "vok_log.h"
#include "vok_mol.h"
#include "vok_vm.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>

// Array of MOL_N_SLOTS slots, created on the first call to `vok_molecule_slots`.
molecule_slot *molecule = nullptr;
// Shared store for docking solutions, filled by `allocate_docking_solutions`.
docking_results docking = {};

namespace {

// Default hooks do nothing and report level 0, so the calls work before any hook is set.
void no_msurface_free(msurface_record *) {}
void no_gsurface_free(gsurface_record *) {}
int no_debug(void) { return 0; }

msurface_free_hook msurface_free = no_msurface_free;
gsurface_free_hook gsurface_free = no_gsurface_free;
debug_level_hook debug_level = no_debug;

// Characters of a chain sequence printed per message (a message holds at most
// 256 characters, so a long chain is printed in pieces).
enum { SEQUENCE_PIECE = 64 };

// Frees and then nulls the caller's own pointer, so later null checks see it as gone.
template <typename T> void free_ptr(T *&p) {
  vok_vm_free((void *)p);
  p = nullptr;
}

// Null text becomes empty; the text is truncated to MOL_TEXT-1 characters and terminated.
void copy_text(char *out, const char *text) {
  strncpy(out, text ? text : "", MOL_TEXT - 1);
  out[MOL_TEXT - 1] = 0;
}

// The records that `model` names: all of them for -1, one in 0..n, none else.
bool model_span(const molecule_slot *slot, int model, int *k0, int *k1) {
  // Records run 0..n_models, n_models+1 of them. With n_models = 3: -1 gives 0..3, 2 gives 2..2,
  // and 4 gives false. An unloaded slot or one without records names none.
  if (!slot->loaded || !slot->models) return false;
  if (model < 0) {
    *k0 = 0, *k1 = slot->n_models;
    return true;
  }
  if (model > slot->n_models) return false;
  *k0 = *k1 = model;
  return true;
}

// Frees the shape and probe coefficient arrays and clears `function_built`.
void free_shape_probe(model_record *m) {
  for (double *&v : m->coeffs.shape) free_ptr(v);
  m->function_built = 0;
  for (double *&v : m->coeffs.probe) free_ptr(v);
}

void free_elec(model_record *m) {
  for (double *&v : m->coeffs.elec) free_ptr(v);
}

// Resets `shd` entries 5 and 6 and clears `harmonic_surface`.
void free_ylm(model_record *m) {
  vok_shd_reset(m->shd, 5);
  vok_shd_reset(m->shd, 6);
  m->harmonic_surface = 0;
}

void free_gnome(model_record *m) { free_ptr(m->gnome); }

// Sets all four transforms to the identity and leaves the other fields as allocated.
void reset_record(model_record *m) {
  m->model_tf = m->docking_tf = m->third_tf = tf_identity();
  m->canonical_tf = tf_identity();
}

// Applies op to the records that `model` names.
void each_model(molecule_slot *slot, int model, void (*op)(model_record *)) {
  int k0, k1;
  if (!model_span(slot, model, &k0, &k1)) return;
  for (int k = k0; k <= k1; k++) op(&slot->models[k]);
}

// Zero means no list, so only a nonzero id is deleted. Zeroing it makes a second call harmless.
void delete_list(unsigned int *id) {
  if (*id) glDeleteLists(*id, 1);
  *id = 0;
}

// Walks chains from 1 until `mol_chain` reports no residues; an out-of-range chain gives 0, and so
// does a chain with none. Each sequence gets residues+1 bytes. A 150-residue chain prints pieces
// of 64, 64 and 22 characters.
void print_sequences(const char *code) {
  char id[2];
  int residues = 0;
  for (int c = 1; mol_chain(c, id, &residues, nullptr, nullptr), residues > 0; c++) {
    char *seq = (char *)vok_vm_get((size_t)residues + 1);
    // If the allocation fails, the remaining chains are not printed.
    if (!seq) return;
    mol_chain_sequence(c, seq, residues + 1);
    if (seq[0]) {
      vok_msg(">%s %s\n", code, id);
      for (size_t at = 0, n = strlen(seq); at < n; at += SEQUENCE_PIECE)
        vok_msg("%.*s", (int)SEQUENCE_PIECE, seq + at);
      vok_msg("\n");
    }
    vok_vm_free(seq);
  }
}

// Record 0 receives the whole-record answers: id 0, the id code as label, all atoms, and
// `mol_model_shd(0)`.
void fill_models(molecule_slot *slot) {
  for (int k = 0; k <= slot->n_models; k++) {
    model_record *m = &slot->models[k];
    m->id = mol_model_id(k);
    m->enabled = 1;
    strncpy(m->label, mol_model_label(k), sizeof m->label - 1);
    mol_model_atoms(k, &m->first_atom, &m->last_atom);
    m->shd = mol_model_shd(k);
  }
}

// Restraint residues: the atoms of the matched words, ascending, as residues.
int parse_airs(const char *text, int **out) {
  // Words are split on spaces and commas, and each is looked up as an atom. The buffer holds
  // len/2+1 entries: "A1,B2" has length 5 and gets 3. Two words in the same residue produce that
  // residue twice.
  size_t len = strlen(text);
  char *copy = vok_vm_strdup(text);
  int *atoms = (int *)vok_vm_get(sizeof(int) * (len / 2 + 1));  // at most one word per 2 chars
  int n = 0;
  if (copy && atoms) {
    char *save = nullptr;
    for (char *w = strtok_r(copy, " ,", &save); w; w = strtok_r(nullptr, " ,", &save)) {
      int i = mol_lookup_pattern(w, 0);
      if (i < 0)
        vok_wrn("Failed to match restraint residue: %s\n", w);
      else
        atoms[n++] = i;
    }
    // Residue indices rise with atom indices, so sorting the atoms leaves the residues ascending.
    std::sort(atoms, atoms + n);
    for (int k = 0; k < n; k++) atoms[k] = mol_atom_residue(atoms[k]);
  }
  vok_vm_free(copy);
  // n is also 0 when an allocation failed; out is then null.
  if (n == 0) free_ptr(atoms);
  *out = atoms;
  return n;
}

// head is a format whose %s takes the role. Each residue is printed as chain id, a dash and the
// residue number.
void print_airs(const char *head, const char *role, const int *residues, int n) {
  vok_msg(head, role);
  for (int k = 0; k < n; k++) {
    char name[5], number[6];
    mol_residue_name(residues[k], name, number);
    vok_msg(" %c-%s", mol_chain_id(mol_residue_chain(residues[k])), number);
  }
  vok_msg("\n");
}

}  // namespace

// ---------------------------------------------------------------------------
// Hooks

void vok_set_surface_hooks(msurface_free_hook ms, gsurface_free_hook gs) {
  // A null hook puts the matching default back.
  msurface_free = ms ? ms : no_msurface_free;
  gsurface_free = gs ? gs : no_gsurface_free;
}

void vok_set_debug_hook(debug_level_hook hook) { debug_level = hook ? hook : no_debug; }

int vok_debug_level(void) { return debug_level(); }

// ---------------------------------------------------------------------------
// Slots, opening and closing

molecule_slot *vok_molecule_slots(void) {
  // Built once. The enable flags are set before `close_molecule`, which keeps them, so they
  // survive as defaults. An allocation failure returns null and the next call tries again.
  if (molecule) return molecule;
  molecule = (molecule_slot *)vok_vm_get_0(sizeof(molecule_slot) * MOL_N_SLOTS);
  if (!molecule) return nullptr;
  for (int s = 0; s < MOL_N_SLOTS; s++) {
    molecule_slot *m = &molecule[s];
    m->enable_solvent = m->enable_hetero = m->enable_arglys = 1;
    close_molecule(m);
  }
  return molecule;
}

int open_molecule(molecule_slot *slot, int role, int store, const char *path) {
  // The file is read aside first: a file that fails leaves the slot and its
  // store as they were.
  if (!mol_read(path)) return 0;
  // Runs only after a successful read, so the old data goes only when the new file is usable. A
  // failed install leaves the slot closed.
  close_molecule(slot);
  if (!mol_install(store)) return 0;
  slot->loaded = 1;
  slot->role = role;
  slot->store = store;
  // Until docking sets up its frames, the docking frame is the file's own, so
  // a molecule written straight after opening keeps its coordinates.
  slot->pdb_frame = tf_identity();
  // The display radius is three quarters of the record radius.
  slot->display_radius = 0.75 * mol_radius();
  copy_text(slot->code, mol_code());
  copy_text(slot->file_name, mol_filename());
  print_sequences(slot->code);
  slot->n_models = mol_models();
  slot->n_energies = mol_energies();
  // More than one model sets `model_kind` to 1; otherwise it stays at the 0 left by
  // `close_molecule`.
  if (slot->n_models > 1) slot->model_kind = 1;
  // On failure the slot is closed again, so a half-filled slot is never left loaded.
  if (!allocate_molecule_model(slot)) {
    close_molecule(slot);
    return 0;
  }
  fill_models(slot);
  return 1;
}

// Many delete calls return early unless `loaded` is set, so they must run before the memset clears
// it.
void close_molecule(molecule_slot *slot) {
  if (!slot) return;
  delete_molecule_airs(slot, -1);
  delete_molecule_mesh(slot);
  delete_molecule_samples(slot);
  delete_molecule_normals(slot);
  delete_molecule_gsurface(slot);
  delete_gnome_dlist(slot);
  delete_mesh_dlist(slot);
  delete_cartoon_dlist(slot);
  delete_atom_dlist(slot);
  delete_dots_dlist(slot);
  deallocate_molecule_model(slot);
  vok_delete_rotamers(&slot->rotamers);
  vok_delete_rotamers(&slot->saved);
  free_ptr(slot->labels);
  free_ptr(slot->picks);
  // Everything else goes, the style blocks stay, and so does the model to
  // dock: a setting a macro may give before it opens the molecule, which
  // the job checks against the molecule it docks.
  int dock_model = slot->dock_model;
  style_block style = slot->style;
  dots_block dots = slot->dots;
  poly_block poly = slot->poly;
  solid_block solid = slot->solid;
  cartoon_block cartoon = slot->cartoon;
  mesh_block mesh = slot->mesh;
  int enable[3] = {slot->enable_solvent, slot->enable_hetero, slot->enable_arglys};
  // Zeroes `loaded`, the counts and the pointers, which were freed above.
  memset(slot, 0, sizeof *slot);
  slot->style = style, slot->dots = dots, slot->poly = poly;
  slot->solid = solid, slot->cartoon = cartoon, slot->mesh = mesh;
  slot->enable_solvent = enable[0], slot->enable_hetero = enable[1];
  slot->enable_arglys = enable[2];
  slot->dock_model = dock_model;
  // These indices and orders are reset to -1 rather than left at the memset's 0.
  slot->origin_atom = slot->interface_atom = -1;
  slot->shape_order = slot->elec_order = slot->probe_order = -1;
}

// `mol_radius_sym` depends on the symmetry type, so the type is set from the style for these reads
// and then put back to 0 for every other query.
void vok_set_mol_vol(molecule_slot *slot) {
  if (!slot->loaded) return;
  mol_select(slot->store);
  mol_symmetry_type(slot->style.symmetry_type);
  slot->sym_radius = mol_radius_sym();
  slot->sym_centre = mol_centroid();
  mol_symmetry_type(0);
}

// ---------------------------------------------------------------------------
// Model records

int allocate_molecule_model(molecule_slot *slot) {
  // Allocates n+1 records, slot 0 plus one per model: n_models = 3 gives 4.
  if (!slot->loaded) return 0;
  int n = slot->n_models > 0 ? slot->n_models : 0;  // dropping the old records zeroes the count
  deallocate_molecule_model(slot);
  slot->models = (model_record *)vok_vm_get_0(sizeof(model_record) * (size_t)(n + 1));
  if (!slot->models) return 0;
  slot->n_models = n;
  for (int k = 0; k <= n; k++) reset_record(&slot->models[k]);
  return 1;
}

// Frees each record's arrays before the records themselves. `model_span` skips the per-record step
// on an unloaded slot.
void deallocate_molecule_model(molecule_slot *slot) {
  each_model(slot, -1, free_shape_probe);
  each_model(slot, -1, free_elec);
  each_model(slot, -1, free_ylm);
  each_model(slot, -1, free_gnome);
  free_ptr(slot->models);
  slot->n_models = 0;
}

// Acts only on model kinds 2 and 3 with at least two models. It frees the gto, eto and gnome data
// of every record, then keeps records 0 and 1.
int blast_molecule_model(molecule_slot *slot) {
  if (!slot->loaded || (slot->model_kind != 2 && slot->model_kind != 3) || slot->n_models < 2)
    return 0;
  delete_molecule_gto(slot, -1);
  delete_molecule_eto(slot, -1);
  delete_molecule_gnome(slot, -1);
  slot->model_kind = 0;
  slot->n_models = 1;
  slot->models = (model_record *)vok_vm_mod(slot->models, sizeof(model_record) * 2);
  return 1;
}

// Resets transforms and centre and frees shape, probe and elec data. `canonical_tf`, `shd` and
// gnome are kept.
void reset_molecule_model(molecule_slot *slot, int model) {
  int k0, k1;
  if (!model_span(slot, model, &k0, &k1)) return;
  for (int k = k0; k <= k1; k++) {
    model_record *m = &slot->models[k];
    m->model_tf = m->docking_tf = m->third_tf = tf_identity();
    m->centre = pt_zero();
    free_shape_probe(m);
    free_elec(m);
  }
}

// ---------------------------------------------------------------------------
// Restraint residues

void allocate_molecule_airs(molecule_slot *slot, int active, const char *text) {
  // active picks which list to replace; the other is kept. The store is selected first because the
  // pattern lookups read the current record.
  if (!slot->loaded) return;
  const char *role = slot->role == 0 ? "receptor" : slot->role == 1 ? "ligand" : "unknown";
  delete_molecule_airs(slot, active ? 1 : 0);
  mol_select(slot->store);
  int *residues = nullptr;
  int n = parse_airs(text ? text : "", &residues);
  if (active) {
    slot->active = residues, slot->n_active = n;
    print_airs("Active %s residues: ", role, residues, n);
  } else {
    slot->passive = residues, slot->n_passive = n;
    print_airs("Passive %s residues:", role, residues, n);
  }
}

// 0 frees only the passive list, 1 frees only the active list, and any other value, such as -1,
// frees both.
void delete_molecule_airs(molecule_slot *slot, int which) {
  if (which != 0) {
    free_ptr(slot->active);
    slot->n_active = 0;
  }
  if (which != 1) {
    free_ptr(slot->passive);
    slot->n_passive = 0;
  }
}

// ---------------------------------------------------------------------------
// Docking solutions

rigid_transform vok_solution_pose(const docking_solution *s, double r12) {
  // Builds the ligand rotation from all three angles and the receptor rotation with its alpha at
  // 0. It then chains the ligand rotation, a shift of r12 along z and the receptor's transpose
  // with `tf_tftf`.
  rigid_transform lig = tf_euler(s->ligand_alpha, s->ligand_beta, s->ligand_gamma);
  rigid_transform rec = tf_euler(0.0, s->receptor_beta, s->receptor_gamma);
  return tf_tftf(tf_tftf(lig, tf_v({0.0, 0.0, r12})), tf_transpose(rec));
}

// Returns 1 with nothing allocated when capacity is below 1. If any array fails, all are freed and
// it returns 0. order and `cluster_of` start as 0..capacity-1.
int allocate_docking_solutions(docking_results *results, int capacity) {
  delete_docking_solutions(results);
  if (capacity < 1) return 1;
  results->solutions = (docking_solution *)vok_vm_get_0(sizeof(docking_solution) * (size_t)capacity);
  results->order = (int *)vok_vm_get(sizeof(int) * (size_t)capacity);
  results->cluster_of = (int *)vok_vm_get(sizeof(int) * (size_t)capacity);
  if (!results->solutions || !results->order || !results->cluster_of) {
    delete_docking_solutions(results);
    return 0;
  }
  for (int i = 0; i < capacity; i++) results->order[i] = results->cluster_of[i] = i;
  results->capacity = capacity;
  return 1;
}

// Deletes every solution's rotamer lists up to capacity, then the arrays, and zeroes the counts.
// It can also be called on empty results.
void delete_docking_solutions(docking_results *results) {
  for (int i = 0; results->solutions && i < results->capacity; i++)
    for (rotamer_record *&list : results->solutions[i].rotamers) vok_delete_rotamers(&list);
  free_ptr(results->solutions);
  free_ptr(results->order);
  free_ptr(results->cluster_of);
  results->capacity = results->n_solutions = results->n_clusters = 0;
}

// ---------------------------------------------------------------------------
// The delete family

void delete_molecule_gto(molecule_slot *slot, int model) {
  // Frees shape and probe data for the named records and marks their orders and function key as
  // unset.
  if (!slot->loaded) return;
  each_model(slot, model, free_shape_probe);
  slot->shape_order = slot->probe_order = -1;
  slot->function_key.set = 0;
}

// Frees elec data and marks its order unset.
void delete_molecule_eto(molecule_slot *slot, int model) {
  if (!slot->loaded) return;
  each_model(slot, model, free_elec);
  slot->elec_order = -1;
}

// No `loaded` check here; `model_span` refuses an unloaded slot.
void delete_molecule_ylm(molecule_slot *slot, int model) { each_model(slot, model, free_ylm); }

void delete_molecule_gnome(molecule_slot *slot, int model) { each_model(slot, model, free_gnome); }

// Frees both normal arrays and their display list.
void delete_molecule_normals(molecule_slot *slot) {
  if (!slot->loaded) return;
  free_ptr(slot->normal_a);
  free_ptr(slot->normal_b);
  slot->n_normals = 0;
  delete_normal_dlist(slot);
}

// Goes through the hook, which does nothing until `vok_set_surface_hooks` sets one.
void delete_molecule_gsurface(molecule_slot *slot) {
  if (slot->loaded) gsurface_free(&slot->gsurface);
}

// The hook runs before the colour and value arrays are freed; the fields then return to -1 and 0.
void delete_msurf(msurface_record *surface) {
  if (!surface) return;
  msurface_free(surface);
  free_ptr(surface->colours);
  for (float *&v : surface->values) free_ptr(v);
  surface->model = surface->kind = surface->cull = -1;
  surface->order = 0;
  surface->spacing = surface->softness = 0.0;
  surface->apolar_probe = surface->polar_probe = 0.0;
}

// Clears the skin and shown surfaces; the samples surface is cleared by `delete_molecule_samples`.
void delete_molecule_mesh(molecule_slot *slot) {
  if (!slot->loaded) return;
  delete_msurf(&slot->surfaces[SURFACE_SKIN]);
  delete_msurf(&slot->surfaces[SURFACE_SHOWN]);
}

void delete_molecule_samples(molecule_slot *slot) {
  if (slot->loaded) delete_msurf(&slot->surfaces[SURFACE_SAMPLES]);
}

// Frees only the colour arrays, of every surface.
void delete_molecule_vcolours(molecule_slot *slot) {
  if (!slot->loaded) return;
  for (msurface_record &s : slot->surfaces) free_ptr(s.colours);
}

// Deletes both atom display lists.
void delete_atom_dlist(molecule_slot *slot) {
  if (!slot->loaded) return;
  delete_list(&slot->atom_list[0]);
  delete_list(&slot->atom_list[1]);
}

void delete_cartoon_dlist(molecule_slot *slot) {
  if (slot->loaded) delete_list(&slot->cartoon_list);
}

// Clearing `mesh_built` goes with deleting the list.
void delete_mesh_dlist(molecule_slot *slot) {
  if (!slot->loaded) return;
  delete_list(&slot->mesh_list);
  slot->mesh_built = 0;
}

// Clearing `gnome_built` goes with deleting the list.
void delete_gnome_dlist(molecule_slot *slot) {
  if (!slot->loaded) return;
  delete_list(&slot->gnome_list);
  slot->gnome_built = 0;
}

// No `loaded` check, unlike most deletes; `delete_list` ignores a zero id.
void delete_dots_dlist(molecule_slot *slot) { delete_list(&slot->dots_list); }

void delete_normal_dlist(molecule_slot *slot) { delete_list(&slot->normals_list); }
