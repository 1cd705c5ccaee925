// Atom access switches, pick flags and water culling on a molecule slot.
#include "vok_access.h"

#include "vok_log.h"
#include "vok_model.h"
#include "vok_mol.h"
#include "vok_system.h"
#include "vok_vm.h"

#include <cstring>

static int store_atoms(void) {
  int atoms;
  mol_structure(nullptr, nullptr, &atoms, nullptr);
  return atoms;
}

static int store_residues(void) {
  int residues;
  mol_structure(nullptr, &residues, nullptr, nullptr);
  return residues;
}

// ---------------------------------------------------------------------------
// Walks and the release of derived data

// Calls visit(residue name, first atom, last atom) for every residue, chain by
// chain, of the current store record.
template <class Visit> static void each_residue(Visit &&visit) {
  int chains;
  mol_structure(&chains, nullptr, nullptr, nullptr);
  for (int c = 1; c <= chains; c++) {
    char id[2];
    int nres, nat, nb;
    mol_chain(c, id, &nres, &nat, &nb);
    for (int k = 1; k <= nres; k++) {
      char name[5], number[6];
      int first, last;
      mol_resnum_info(c, k, name, number, &first, &last);
      if (first >= 0) visit(name, first, last);
    }
  }
}

// Everything built from the atoms that are switched on.
static void drop_derived(molecule_slot *slot) {
  delete_atom_dlist(slot);
  delete_mesh_dlist(slot);
  delete_molecule_samples(slot);
  delete_molecule_mesh(slot);
  delete_molecule_gto(slot, -1);
  delete_molecule_eto(slot, -1);
}

// Sets atom i's access byte to on; true when it changed.
static bool set_access(int i, int on) {
  if ((mol_atom_access(i) != 0) == (on != 0)) return false;
  mol_atom_set_access(i, on ? 1 : 0);
  return true;
}

// Switches every atom whose class is one of `classes`; true when any changed.
static bool switch_classes(int on, const char *classes) {
  bool changed = false;
  each_residue([&](const char *, int first, int last) {
    for (int i = first; i <= last; i++) {
      char c = mol_atom_class(i);
      if (c && strchr(classes, c)) changed |= set_access(i, on);
    }
  });
  return changed;
}

static void enable_classes(molecule_slot *slot, int on, const char *classes) {
  mol_select(slot->store);
  if (switch_classes(on, classes)) drop_derived(slot);
}

// ---------------------------------------------------------------------------
// Switches

void vok_enable_hetero(molecule_slot *slot, int on) {
  if (slot && slot->loaded) enable_classes(slot, on, "hH");
}

void vok_enable_solvent(molecule_slot *slot, int on) {
  if (!slot || !slot->loaded) return;
  enable_classes(slot, on, "w");
  slot->solvent_culled = 0;
}

// Main-chain atoms and CB stay as they are; the rest of the side chain is
// what reaches out into the solvent.
static bool is_backbone_or_cb(const char *iname) {
  static const char *const kept[] = {"CA", "CB", "C", "O", "N", "H"};
  for (const char *k : kept)
    if (iname && strcmp(iname, k) == 0) return true;
  return false;
}

void vok_enable_arglys(molecule_slot *slot, int on) {
  if (!slot || !slot->loaded) return;
  mol_select(slot->store);
  int found = 0;
  each_residue([&](const char *name, int first, int last) {
    if (strcmp(name, "ARG") != 0 && strcmp(name, "LYS") != 0) return;
    found++;
    for (int i = first; i <= last; i++)
      if (!is_backbone_or_cb(mol_atom_iname(i))) set_access(i, on);
  });
  if (!on) vok_msg("Disabled %d Arg and Lys side chains.\n", found);
  if (found) drop_derived(slot);
}

void vok_toggle_picks(molecule_slot *slot) {
  if (!slot || !slot->loaded || !slot->picks) return;
  mol_select(slot->store);
  int n = store_atoms() < slot->n_picks ? store_atoms() : slot->n_picks, toggled = 0;
  for (int i = 0; i < n; i++)
    if (slot->picks[i]) {
      slot->picks[i] = 0;
      mol_atom_set_access(i, mol_atom_access(i) ? 0 : 1);
      toggled++;
    }
  slot->solvent_culled = 0;
  if (toggled) drop_derived(slot);
}

unsigned char *vok_pick_flags(molecule_slot *slot) {
  if (!slot || !slot->loaded) return nullptr;
  mol_select(slot->store);
  int n = store_atoms();
  if (slot->picks && slot->n_picks == n) return slot->picks;
  vok_vm_free(slot->picks);
  slot->picks = (unsigned char *)vok_vm_get_0((size_t)(n > 0 ? n : 1));
  slot->n_picks = slot->picks ? n : 0;
  return slot->picks;
}

int vok_solvent_culled(const molecule_slot *slot) { return slot ? slot->solvent_culled : 0; }

// ---------------------------------------------------------------------------
// Water culling

// The atoms of the current record in the docking frame of model 1, with what
// each cycle needs. Waters are counted as molecules (their residues), so a
// water with hydrogens counts once.
struct cull_work {
  int n, n_residues;
  float (*xyz)[3];
  float *radius;
  unsigned char *flags;
  unsigned char *water;
  unsigned char *seen;     // per residue: counted among the waters
  unsigned char *culled;   // per residue: counted among the culled
  bounding_box box;
};

static void cull_free(cull_work *w) {
  vok_vm_free(w->xyz);
  vok_vm_free(w->radius);
  vok_vm_free(w->flags);
  vok_vm_free(w->water);
  vok_vm_free(w->seen);
  vok_vm_free(w->culled);
}

static int cull_open(cull_work *w, const molecule_slot *slot) {
  *w = {};
  w->n = store_atoms();
  w->n_residues = store_residues();
  size_t n = (size_t)(w->n > 0 ? w->n : 1), nr = (size_t)(w->n_residues > 0 ? w->n_residues : 1);
  w->xyz = (float(*)[3])vok_vm_get(sizeof(float) * 3 * n);
  w->radius = (float *)vok_vm_get(sizeof(float) * n);
  w->flags = (unsigned char *)vok_vm_get(n);
  w->water = (unsigned char *)vok_vm_get(n);
  w->seen = (unsigned char *)vok_vm_get_0(nr);
  w->culled = (unsigned char *)vok_vm_get_0(nr);
  if (!(w->xyz && w->radius && w->flags && w->water && w->seen && w->culled)) {
    cull_free(w);
    return -1;
  }
  rigid_transform saved = mol_get_transform(), origin;
  vok_model_to_origin(&origin, slot, 1);
  mol_transform(origin);
  w->box = {0, 0, 0, 0, 0, 0};
  for (int i = 0; i < w->n; i++) {
    point3 p = mol_atom_pt(i);
    floatv_pt(p, w->xyz[i]);
    w->radius[i] = (float)mol_atom_radius(i);
    w->water[i] = mol_atom_class(i) == 'w';
    w->box = box_boxpt(w->box, p);
  }
  mol_transform(saved);
  return 0;
}

// Counts atom i's water molecule once into `marks`; 1 when it is new.
static int count_water(cull_work *w, unsigned char *marks, int i) {
  int r = mol_atom_residue(i);
  if (r < 0 || r >= w->n_residues) return 1;
  if (marks[r]) return 0;
  return marks[r] = 1;
}

// One accessibility run over the atoms switched on; switches off the waters
// it finds accessible and counts them. -1 when the run fails.
static int cull_cycle(cull_work *w, int *culled) {
  for (int i = 0; i < w->n; i++) w->flags[i] = mol_atom_access(i) != 0;
  if (vok_accessibility(w->n, 92, w->box, w->xyz, w->radius, w->flags, 1.4) < 0) return -1;
  int cleared = 0;
  for (int i = 0; i < w->n; i++)
    if (w->water[i] && w->flags[i]) {
      mol_atom_set_access(i, 0);
      *culled += count_water(w, w->culled, i);
      cleared++;
    }
  return cleared;
}

// The culling proper; -1 when an accessibility run fails (the slot is then
// not marked, so the cull can be asked for again).
static int cull_layers(molecule_slot *slot, cull_work *w) {
  int waters = 0, water_atoms = 0;
  for (int i = 0; i < w->n; i++)
    if (w->water[i] && mol_atom_access(i)) {
      water_atoms++;
      waters += count_water(w, w->seen, i);
    }
  if (water_atoms == 0) {
    vok_msg("No solvent to cull.\n");
    return 0;
  }
  int timer = note_time(), culled = 0, cycles = 0, cleared;
  do {
    cleared = cull_cycle(w, &culled);
    cycles++;
  } while (cleared > 0);
  if (cleared < 0) {
    if (culled) drop_derived(slot);
    return -1;
  }
  double seconds = timer >= 0 ? delta_time(timer) : 0.0;
  vok_msg("Culled %d water molecules (out of %d) in %d cycles: %6.3lf seconds.\n", culled, waters,
          cycles, seconds);
  if (culled) drop_derived(slot);
  return 0;
}

void vok_cull_solvent(molecule_slot *slot) {
  if (!slot || !slot->loaded) return;
  if (vok_solvent_culled(slot)) {
    vok_msg("Already culled.\n");
    return;
  }
  mol_select(slot->store);
  cull_work w;
  if (cull_open(&w, slot) < 0) return;
  int done = cull_layers(slot, &w);
  cull_free(&w);
  if (done == 0) slot->solvent_culled = 1;
}
