// The molecule store: the pool of records, opening, memory and transforms.
#include "vok_mol.h"

#include "vok_file.h"
#include "vok_log.h"
#include "vok_system.h"
#include "vok_path.h"
#include "vok_vm.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

mol_store *pool = nullptr;     // MOL_N_RECORDS records, numbered from 1
mol_store *current = nullptr;

// One parallel array of a family: where its pointer lives, the size of an
// element and how many entries it holds beyond the family's count (the
// first_ arrays and per-slot model arrays hold one more).
struct mol_array {
  void **p;
  size_t elem;
  int extra;
};

enum { MAX_FAMILY_ARRAYS = 20 };

// Every array of one family with its count and capacity, so that allocation,
// growth, trimming and release walk one table instead of repeating the list.
struct family_view {
  int *count;
  int *capacity;
  int n;
  mol_array a[MAX_FAMILY_ARRAYS];
};

template <typename T> void add(family_view &v, T *&p, int extra = 0) {
  v.a[v.n++] = {reinterpret_cast<void **>(&p), sizeof(T), extra};
}

const int family_step[MOL_N_FAMILIES] = {10000, 10000, 2000, 2000, 2000, 5000, 20000};

// The arrays of family f; false when the store has no tables.
bool view_of(mol_store *s, mol_family f, family_view &v) {
  v.n = 0;
  atom_table *at = s->atoms;
  const void *table[MOL_N_FAMILIES] = {s->atoms,  s->atoms,    s->residues, s->chains,
                                       s->models, s->energies, s->atoms};
  if (f < 0 || f >= MOL_N_FAMILIES || !table[f]) return false;
  switch (f) {
  case MOL_ATOMS:
    v.count = &at->count, v.capacity = &at->capacity;
    add(v, at->iname), add(v, at->ename), add(v, at->radius), add(v, at->charge);
    add(v, at->base_pt), add(v, at->occupancy), add(v, at->temperature);
    add(v, at->atom_class), add(v, at->access), add(v, at->kind), add(v, at->altloc);
    add(v, at->colour), add(v, at->user_colour), add(v, at->opls);
    add(v, at->donor), add(v, at->acceptor), add(v, at->nbr_index);
    break;
  case MOL_BONDS:
    v.count = &at->bond_count, v.capacity = &at->bond_capacity;
    add(v, at->bonds, 1), add(v, at->bond_flag, 1);
    break;
  case MOL_NEIGHBOURS:
    v.count = &at->nbr_count, v.capacity = &at->nbr_capacity;
    add(v, at->nbr_pool);
    break;
  case MOL_RESIDUES: {
    residue_table *r = s->residues;
    v.count = &r->count, v.capacity = &r->capacity;
    add(v, r->name), add(v, r->ss), add(v, r->number), add(v, r->first_atom, 1);
    break;
  }
  case MOL_CHAINS: {
    chain_table *c = s->chains;
    v.count = &c->count, v.capacity = &c->capacity;
    add(v, c->id), add(v, c->colour);
    add(v, c->first_residue, 1), add(v, c->first_bond, 1), add(v, c->first_atom, 1);
    break;
  }
  case MOL_MODELS: {
    model_table *m = s->models;
    v.count = &m->count, v.capacity = &m->capacity;
    add(v, m->id), add(v, m->label);
    add(v, m->first_atom, 1), add(v, m->cog, 1), add(v, m->coh, 1), add(v, m->shd, 1);
    break;
  }
  case MOL_ENERGIES: {
    energy_table *e = s->energies;
    v.count = &e->count, v.capacity = &e->capacity;
    add(v, e->slot), add(v, e->point), add(v, e->value);
    break;
  }
  default:
    return false;
  }
  return true;
}

// Bytes for `entries` entries of an array; never 0, so every array exists.
size_t array_bytes(const mol_array &a, int entries) {
  int n = entries + a.extra;
  return a.elem * (size_t)(n > 0 ? n : 1);
}

// Resizes every array of the view to hold `entries` (+ extra), zeroing new
// bytes. False when memory ran out; arrays resized so far keep their size,
// which is never below what they held.
bool resize_family(family_view &v, int entries) {
  for (int i = 0; i < v.n; i++) {
    mol_array &a = v.a[i];
    size_t want = array_bytes(a, entries);
    if (!*a.p) {
      *a.p = vok_vm_get_0(want);
      if (!*a.p) return false;
      continue;
    }
    size_t had = array_bytes(a, *v.capacity);
    void *q = vok_vm_mod(*a.p, want);
    if (q == *a.p) return false;  // the allocator reported the failure
    if (want > had) memset((char *)q + had, 0, want - had);
    *a.p = q;
  }
  *v.capacity = entries;
  return true;
}

void free_family(family_view &v) {
  for (int i = 0; i < v.n; i++) {
    vok_vm_free(*v.a[i].p);
    *v.a[i].p = nullptr;
  }
}

void free_shd_sets(model_table *m) {
  if (!m || !m->shd) return;
  for (int k = 0; k <= m->capacity; k++) vok_shd_free(m->shd[k]);
}

// Frees everything the record holds, whatever its used flag, and zeroes it.
void release(mol_store *s) {
  free_shd_sets(s->models);
  for (int f = 0; f < MOL_N_FAMILIES; f++) {
    family_view v;
    if (view_of(s, (mol_family)f, v)) free_family(v);
  }
  if (s->symmetry) {
    vok_vm_free(s->symmetry->crystal);
    vok_vm_free(s->symmetry->bio);
  }
  void *tables[] = {s->atoms, s->residues, s->chains, s->models, s->energies, s->symmetry,
                    s->file_name, s->id_code};
  for (void *t : tables) vok_vm_free(t);
  memset(s, 0, sizeof *s);
}

rigid_transform *identity_list(int slots) {
  rigid_transform *list = (rigid_transform *)vok_vm_get(sizeof(rigid_transform) * (size_t)slots);
  if (list)
    for (int k = 0; k < slots; k++) list[k] = tf_identity();
  return list;
}

// The selected operator of the selected list (identity without a table).
rigid_transform selected_operator(const mol_store *s) {
  const symmetry_table *t = s->symmetry;
  if (!t) return tf_identity();
  const rigid_transform *list = s->symmetry_kind == 2 ? t->bio : t->crystal;
  return list ? list[s->symmetry_op] : tf_identity();
}

void update_combined(mol_store *s) { s->combined_tf = tf_tftf(selected_operator(s), s->user_tf); }

// Which reader the name asks for: true for SD (".sdf", ".asd"), false for
// PDB (".pdb", ".ent" and anything else). Four characters are compared, so
// "x.pdb.gz" is a PDB file and "x.sdf.bz2" an SD file.
bool is_sd_name(const char *path) {
  const char *ext = vok_extname(path);
  return strncasecmp(ext, ".SDF", 4) == 0 || strncasecmp(ext, ".ASD", 4) == 0;
}

bool pool_ready() {
  if (!pool) pool = (mol_store *)vok_vm_get_0(sizeof(mol_store) * MOL_N_RECORDS);
  return pool != nullptr;
}

}  // namespace

int mol_family_step(mol_family family) {
  return family >= 0 && family < MOL_N_FAMILIES ? family_step[family] : 0;
}

// ---------------------------------------------------------------------------
// Records and opening

void mol_select(int n) {
  if (!pool_ready()) return;
  if (n < 1 || n > MOL_N_RECORDS) n = 1;
  current = &pool[n - 1];
}

mol_store *mol_current(void) {
  if (!current) mol_select(1);
  return current;
}

mol_store *mol_record(int n) {
  if (n < 1 || n > MOL_N_RECORDS || !pool_ready()) return nullptr;
  return &pool[n - 1];
}

static mol_store spare;  // a file read aside, waiting for mol_install

// Says which reader the name asks for; true for SD.
static bool say_format(const char *path) {
  bool sd = is_sd_name(path);
  vok_msg(sd ? "Assuming %s is an SDF file...\n" : "Assuming %s is a PDB file...\n", path);
  return sd;
}

int mol_read(const char *path) {
  if (!path) path = "";
  bool sd = say_format(path);
  if (!pool_ready()) return 0;
  release(&spare);
  mol_store *was = mol_current();
  current = &spare;
  vok_logger_buffer(1);
  int ok = sd ? vok_load_sdf(path, &spare) : vok_load_pdb(path, &spare);
  vok_logger_buffer(0);
  current = was;
  if (!ok) release(&spare);
  return ok ? 1 : 0;
}

int mol_install(int n) {
  if (n < 1 || n > MOL_N_RECORDS || !pool_ready() || !spare.atoms) return 0;
  mol_store *s = &pool[n - 1];
  release(s);
  // The tables belong to whichever record holds the pointers, so a plain
  // copy moves them; the spare forgets them.
  *s = spare;
  memset(&spare, 0, sizeof spare);
  current = s;
  return n;
}

int mol_open(int n, const char *path) {
  if (n < 1 || n > MOL_N_RECORDS) {
    say_format(path ? path : "");
    return 0;
  }
  return mol_read(path) ? mol_install(n) : 0;
}

void mol_close(int n) {
  mol_store *s = mol_record(n);
  if (s) mol_mem_free(s);
}

// ---------------------------------------------------------------------------
// Memory

int mol_mem_alloc(mol_store *store, int atoms, int bonds, int residues, int chains, int models,
                  int energies) {
  store->atoms = (atom_table *)vok_vm_get_0(sizeof(atom_table));
  store->residues = (residue_table *)vok_vm_get_0(sizeof(residue_table));
  store->chains = (chain_table *)vok_vm_get_0(sizeof(chain_table));
  store->models = (model_table *)vok_vm_get_0(sizeof(model_table));
  store->energies = (energy_table *)vok_vm_get_0(sizeof(energy_table));
  store->symmetry = (symmetry_table *)vok_vm_get_0(sizeof(symmetry_table));
  const int room[MOL_N_FAMILIES] = {atoms, bonds, residues, chains, models, energies, 0};
  bool ok = store->symmetry != nullptr;
  for (int f = 0; ok && f < MOL_N_FAMILIES; f++) {
    family_view v;
    ok = view_of(store, (mol_family)f, v) && resize_family(v, room[f] > 0 ? room[f] : 0);
  }
  if (ok) {
    store->symmetry->crystal = identity_list(MOL_N_SYMMETRY);
    store->symmetry->bio = identity_list(MOL_N_SYMMETRY);
    ok = store->symmetry->crystal && store->symmetry->bio;
  }
  if (!ok) {
    release(store);
    return -1;
  }
  for (int k = 0; k < MOL_N_PROBES; k++) store->energies->probe[k] = -1;
  store->user_tf = tf_identity();
  store->combined_tf = tf_identity();
  return 0;
}

int mol_mem_reserve(mol_store *store, mol_family family, int needed) {
  family_view v;
  if (!store || !view_of(store, family, v)) return -1;
  if (needed <= *v.capacity) return 0;
  int room = *v.capacity;
  while (room < needed) room += family_step[family];
  return resize_family(v, room) ? 0 : -1;
}

void mol_mem_realloc(mol_store *store) {
  for (int f = 0; f < MOL_N_FAMILIES; f++) {
    family_view v;
    if (!view_of(store, (mol_family)f, v)) return;
    // The harmonic sets past the final count would be lost with their slots.
    if (f == MOL_MODELS)
      for (int k = store->models->count + 1; k <= store->models->capacity; k++) {
        vok_shd_free(store->models->shd[k]);
        store->models->shd[k] = nullptr;
      }
    resize_family(v, *v.count);
  }
  symmetry_table *t = store->symmetry;
  if (!t) return;
  rigid_transform **lists[2] = {&t->crystal, &t->bio};
  int counts[2] = {t->crystal_count, t->bio_count};
  for (int i = 0; i < 2; i++) {
    void *q = vok_vm_mod(*lists[i], sizeof(rigid_transform) * (size_t)(counts[i] + 1));
    *lists[i] = (rigid_transform *)q;
  }
}

void mol_mem_free(mol_store *store) {
  if (!store || !store->used) return;
  release(store);
}

// ---------------------------------------------------------------------------
// Transforms and symmetry

void mol_transform(rigid_transform tf) {
  mol_store *s = mol_current();
  if (!s) return;
  s->user_tf = tf;
  update_combined(s);
}

void mol_symmetry_type(int kind) {
  mol_store *s = mol_current();
  if (!s) return;
  s->symmetry_kind = (kind == 1 || kind == 2) ? kind : 0;
  s->symmetry_op = 0;
  update_combined(s);
}

void mol_symmetry_num(int k) {
  mol_store *s = mol_current();
  if (!s || !s->symmetry) return;
  int count = s->symmetry_kind == 1 ? s->symmetry->crystal_count
              : s->symmetry_kind == 2 ? s->symmetry->bio_count
                                      : 0;
  if (s->symmetry_kind == 0) k = 0;
  if (k < 0 || k > count) return;
  s->symmetry_op = k;
  update_combined(s);
}

file_stream *mol_open_structure(const char *path, const char *kind, char *found) {
  if (!path) path = "";
  char examples[VOK_PATH_MAX + 1] = "";
  const char *root = vok_getenv("VOK_ROOT");
  if (root[0]) vok_path_format(examples, sizeof examples, "%s/examples", root);
  // A name, or the file found for it, too long to hold is refused by name.
  const char *hit = vok_findfile(path, 2, vok_getenv("VOK_PDB"), examples);
  if (!hit) {
    found[0] = 0;
    return nullptr;
  }
  memcpy(found, hit, strlen(hit) + 1);
  file_stream *fs = vok_fopen(found, "r");
  if (!fs) vok_err("Failed to open %s file: %s.\n** [%s]\n", kind, path, strerror(errno));
  return fs;
}
