// Store accessors: small, total queries on the current record.
#include "vok_mol.h"

#include <cstring>

namespace {

// Default probe-name hook: it gives the empty string for any probe code, so `probe_name` can
// always be called.
const char *no_probe_name(int) { return ""; }

// Turns a stored probe code into the text that `mol_probe_name` returns. `mol_set_probe_name_hook`
// replaces it, and a null hook puts this default back.
probe_name_hook probe_name = no_probe_name;

// The current record when it holds tables, else null (every accessor then
// answers its neutral value).
const mol_store *cur() {
  const mol_store *s = mol_current();
  return s && s->atoms ? s : nullptr;
}

// Writable view of the same record. The setters call it only after `atom_at` has succeeded, so the
// result is not null there.
mol_store *cur_rw() { return const_cast<mol_store *>(cur()); }

// Returns the whole atom table, not an entry, when i is in 0..count-1; callers then index a column
// with i. With 10 atoms, i = 9 passes and i = 10 gives null.
const atom_table *atom_at(int i) {
  const mol_store *s = cur();
  return s && i >= 0 && i < s->atoms->count ? s->atoms : nullptr;
}

// Entry i of one atom column as the accessor's type, or the accessor's
// neutral value when i names no atom of the current record.
template <typename R, typename T> R atom_column(int i, T *atom_table::*column, R neutral) {
  const atom_table *at = atom_at(i);
  // The member pointer picks the column, for example `&atom_table::charge`, and the cast turns its
  // entry into the accessor's return type.
  return at ? (R)(at->*column)[i] : neutral;
}

// Residues are 0-based: r must be in 0..count-1.
const residue_table *residue_at(int r) {
  const mol_store *s = cur();
  return s && r >= 0 && r < s->residues->count ? s->residues : nullptr;
}

// Chains are 1-based: c must be in 1..count. Chain c spans `first_residue[c-1]` up to
// `first_residue[c]-1` (likewise for atoms and bonds), so these offset arrays are also read at
// index count.
const chain_table *chain_at(int c) {
  const mol_store *s = cur();
  return s && c >= 1 && c <= s->chains->count ? s->chains : nullptr;
}

// Models are 1-based, m in 1..count. The columns use different offsets: id and label at m-1,
// `first_atom` at m-1 and m, `shd` at m.
const model_table *model_at(int m) {
  const mol_store *s = cur();
  return s && m >= 1 && m <= s->models->count ? s->models : nullptr;
}

// Energy points are 0-based: i must be in 0..count-1.
const energy_table *energy_at(int i) {
  const mol_store *s = cur();
  return s && i >= 0 && i < s->energies->count ? s->energies : nullptr;
}

// The last index k in 0..n-1 with first[k] <= x, for a non-decreasing array;
// -1 when x < first[0]. The entry found is the one whose range holds x, since
// ranges are contiguous and empty ones share their start with the next.
int last_at_or_below(const int *first, int n, int x) {
  // Trace for first = {0,3,3,7}, n = 4, x = 5. mid 1: 3 <= 5, so found = 1. mid 2: 3 <= 5, so
  // found = 2. mid 3: 7 > 5, so hi = 2 and the loop stops. The result is 2, which skips the empty
  // range at index 1.
  int lo = 0, hi = n - 1, found = -1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    if (first[mid] <= x) {
      found = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return found;
}

// Index (0-based) of residue k (1-based) of chain c, or -1.
int chain_residue(int c, int k) {
  const chain_table *ch = chain_at(c);
  // A chain's residue count is the difference of its two offsets. With `first_residue`
  // {0,120,250}, chain 2 holds 130 residues: k = 1 gives 120, and k = 131 gives -1.
  if (!ch || k < 1 || k > ch->first_residue[c] - ch->first_residue[c - 1]) return -1;
  return ch->first_residue[c - 1] + k - 1;
}

// Bond index of bond k (1-based) of chain c, or -1.
int chain_bond(int c, int k) {
  const chain_table *ch = chain_at(c);
  // Same rule over the bond offsets; the result indexes the atom table's `bonds` and `bond_flag`.
  if (!ch || k < 1 || k > ch->first_bond[c] - ch->first_bond[c - 1]) return -1;
  return ch->first_bond[c - 1] + k - 1;
}

// Copies at most size-1 characters and always terminates. A null out does nothing. Callers in this
// file pass buffer sizes 5 (names) and 6 (numbers).
void copy_text(char *out, const char *text, size_t size) {
  if (!out) return;
  strncpy(out, text, size - 1);
  // `strncpy` leaves no terminator when text has size-1 or more characters, so it is written here.
  out[size - 1] = 0;
}

// Writes only through a non-null out pointer, so callers may pass null for any result they do not
// want.
template <typename T> void put(T *out, T v) {
  if (out) *out = v;
}

// Applies the record's `combined_tf` to a stored point. It reads `cur()` without a check, so every
// caller first makes sure a record exists.
point3 transformed(point3 p) { return pt_tfpt(cur()->combined_tf, p); }

// Kind 2 selects the bio operators; every other kind selects the crystal ones. With no symmetry
// table it returns null and leaves *count untouched.
const rigid_transform *symmetry_list(const mol_store *s, int *count) {
  const symmetry_table *t = s->symmetry;
  if (!t) return nullptr;
  *count = s->symmetry_kind == 2 ? t->bio_count : t->crystal_count;
  return s->symmetry_kind == 2 ? t->bio : t->crystal;
}

}  // namespace

// A null hook restores the default, so `probe_name` is never null.
void mol_set_probe_name_hook(probe_name_hook hook) { probe_name = hook ? hook : no_probe_name; }

// ---------------------------------------------------------------------------
// The record as a whole

const char *mol_filename(void) {
  // Uses `mol_current` rather than `cur`, so a record without atom tables still answers. It gives
  // the empty string when there is no record or no file name.
  const mol_store *s = mol_current();
  return s && s->file_name ? s->file_name : "";
}

const char *mol_code(void) {
  const mol_store *s = mol_current();
  return s && s->id_code ? s->id_code : "";
}

// Radius of the current record, or 0 with no record; `mol_radius_sym` adds symmetry copies to it.
double mol_radius(void) {
  const mol_store *s = mol_current();
  return s ? s->radius : 0.0;
}

// The user transform is returned only when atom tables exist; otherwise the identity is returned.
rigid_transform mol_get_transform(void) {
  const mol_store *s = mol_current();
  return s && s->atoms ? s->user_tf : tf_identity();
}

// All four counts are 0 without a record. The bond count is kept in the atom table.
void mol_structure(int *chains, int *residues, int *atoms, int *bonds) {
  const mol_store *s = cur();
  put(chains, s ? s->chains->count : 0);
  put(residues, s ? s->residues->count : 0);
  put(atoms, s ? s->atoms->count : 0);
  put(bonds, s ? s->atoms->bond_count : 0);
}

// ---------------------------------------------------------------------------
// Chains and models

void mol_chain(int i, char *id_out, int *residues, int *atoms, int *bonds) {
  // id_out needs room for two characters: the chain id and a terminator. An invalid chain gives an
  // empty id and zero counts.
  const chain_table *ch = chain_at(i);
  if (id_out) {
    id_out[0] = ch ? ch->id[i - 1] : 0;
    id_out[1] = 0;
  }
  put(residues, ch ? ch->first_residue[i] - ch->first_residue[i - 1] : 0);
  put(atoms, ch ? ch->first_atom[i] - ch->first_atom[i - 1] : 0);
  put(bonds, ch ? ch->first_bond[i] - ch->first_bond[i - 1] : 0);
}

// Returns 0 for an invalid chain.
char mol_chain_id(int i) {
  const chain_table *ch = chain_at(i);
  return ch ? ch->id[i - 1] : 0;
}

// Returns -1 for an invalid chain, which is also what `mol_atom_colour` passes on in chain mode.
int mol_chain_colour(int i) {
  const chain_table *ch = chain_at(i);
  return ch ? ch->colour[i - 1] : -1;
}

int mol_models(void) {
  const mol_store *s = cur();
  return s ? s->models->count : 0;
}

// Returns 0 outside 1..count; `fill_models` calls this with 0 for its whole-record slot.
int mol_model_id(int m) {
  const model_table *mt = model_at(m);
  return mt ? mt->id[m - 1] : 0;
}

// Model 0 stands for the whole record and is labelled with the id code. Any other invalid model,
// or 0 with no record, gives "N/A".
const char *mol_model_label(int m) {
  if (m == 0 && cur()) return mol_code();
  const model_table *mt = model_at(m);
  return mt ? mt->label[m - 1] : "N/A";
}

// A valid model covers `first_atom[m-1]` through `first_atom[m]-1`. Any other m, including 0, gets
// the whole record (0..count-1). With no record the answer is 0..-1, an empty range.
void mol_model_atoms(int m, int *first, int *last) {
  const model_table *mt = model_at(m);
  if (mt) {
    put(first, mt->first_atom[m - 1]);
    put(last, mt->first_atom[m] - 1);
    return;
  }
  const mol_store *s = cur();
  put(first, 0);
  put(last, s ? s->atoms->count - 1 : -1);
}

// For m = 0: with several models it returns `shd[0]`; with exactly one it returns that model's
// `shd[1]`; with none it returns null. Other m must pass `model_at` and read `shd[m]`.
shd_set *mol_model_shd(int m) {
  const mol_store *s = cur();
  if (!s) return nullptr;
  const model_table *mt = s->models;
  if (m == 0) return mt->count > 1 ? mt->shd[0] : (mt->count == 1 ? mt->shd[1] : nullptr);
  return model_at(m) ? mt->shd[m] : nullptr;
}

// Scans the models in order and returns the first (1-based) whose atom range holds i. It returns 0
// when i is not an atom or no model holds it. s is non-null once `atom_at` has succeeded.
int mol_atom_model(int i) {
  const mol_store *s = cur();
  if (!atom_at(i)) return 0;
  for (int m = 1; m <= s->models->count; m++) {
    int first, last;
    mol_model_atoms(m, &first, &last);
    if (i >= first && i <= last) return m;
  }
  return 0;
}

// Returns the first matching chain, 1-based; with duplicate ids the later chains are never found.
// Returns -1 when no chain matches.
int mol_lookup_chain(char c) {
  const mol_store *s = cur();
  if (!s) return -1;
  for (int i = 0; i < s->chains->count; i++)
    if (s->chains->id[i] == c) return i + 1;
  return -1;
}

// Labels must match exactly. The result is 1-based, or -1.
int mol_lookup_model(const char *label) {
  const mol_store *s = cur();
  if (!s || !label) return -1;
  for (int m = 0; m < s->models->count; m++)
    if (strcmp(s->models->label[m], label) == 0) return m + 1;
  return -1;
}

// ---------------------------------------------------------------------------
// Residues

int mol_lookup_resnum(int chain, const char *number) {
  // Residue numbers are compared as text within the chain's range. The result is the position in
  // the chain: a chain starting at residue 120 that matches at r = 125 gives 6. `cur()` is
  // non-null because `chain_at` succeeded.
  const chain_table *ch = chain_at(chain);
  if (!ch || !number) return -1;
  const residue_table *rt = cur()->residues;
  for (int r = ch->first_residue[chain - 1]; r < ch->first_residue[chain]; r++)
    if (strcmp(rt->number[r], number) == 0) return r - ch->first_residue[chain - 1] + 1;
  return -1;
}

int mol_resnum_residue(int chain, int k) { return chain_residue(chain, k); }

// An invalid chain or k gives empty texts and -1 bounds; otherwise the call goes on with the
// global residue index.
void mol_resnum_info(int chain, int k, char *name_out, char *number_out, int *first, int *last) {
  int r = chain_residue(chain, k);
  if (r < 0) {
    copy_text(name_out, "", 5);
    copy_text(number_out, "", 6);
    put(first, -1);
    put(last, -1);
    return;
  }
  mol_residue_name(r, name_out, number_out);
  mol_residue_atoms(r, first, last);
}

// Binary search over the chain start offsets, then a bound check against the next offset. With
// `first_residue` {0,120,250}: r = 130 gives chain 2, and r = 260 finds c = 1 but fails 260 < 250,
// so it gives -1.
int mol_residue_chain(int r) {
  const residue_table *rt = residue_at(r);
  if (!rt) return -1;
  const chain_table *ch = cur()->chains;
  int c = last_at_or_below(ch->first_residue, ch->count, r);
  return c >= 0 && r < ch->first_residue[c + 1] ? c + 1 : -1;
}

// Residue r spans `first_atom[r]` through `first_atom[r+1]-1`; an invalid r gives -1 for both.
void mol_residue_atoms(int r, int *first, int *last) {
  const residue_table *rt = residue_at(r);
  put(first, rt ? rt->first_atom[r] : -1);
  put(last, rt ? rt->first_atom[r + 1] - 1 : -1);
}

// The name goes into a 5-byte buffer and the number into a 6-byte buffer, truncated to fit; an
// invalid r gives empty texts.
void mol_residue_name(int r, char *name_out, char *number_out) {
  const residue_table *rt = residue_at(r);
  copy_text(name_out, rt ? rt->name[r] : "", 5);
  copy_text(number_out, rt ? rt->number[r] : "", 6);
}

// ---------------------------------------------------------------------------
// Atoms: identity

int mol_atom_residue(int i) {
  // The same search over residue atom offsets returns the 0-based residue holding atom i, or -1.
  if (!atom_at(i)) return -1;
  const residue_table *rt = cur()->residues;
  int r = last_at_or_below(rt->first_atom, rt->count, i);
  return r >= 0 && i < rt->first_atom[r + 1] ? r : -1;
}

// An invalid atom gives -1, which `mol_residue_chain` turns into -1 again.
int mol_atom_chain(int i) { return mol_residue_chain(mol_atom_residue(i)); }

// Position of the atom's residue within its chain, 1-based, or -1.
int mol_atom_resnum(int i) {
  int r = mol_atom_residue(i), c = mol_residue_chain(r);
  return c < 0 ? -1 : r - cur()->chains->first_residue[c - 1] + 1;
}

// Returns 0 with every output untouched when the atom has no chain. name_out receives the
// residue's name, not the atom's.
int mol_atom_id(int i, char *chain_out, char *number_out, char *name_out) {
  int r = mol_atom_residue(i), c = mol_residue_chain(r);
  if (c < 0) return 0;
  if (chain_out) {
    chain_out[0] = mol_chain_id(c);
    chain_out[1] = 0;
  }
  copy_text(number_out, cur()->residues->number[r], 6);
  copy_text(name_out, cur()->residues->name[r], 5);
  return 1;
}

// A leading blank in the stored name is skipped; only one character is dropped.
const char *mol_atom_name(int i) {
  const atom_table *at = atom_at(i);
  if (!at) return nullptr;
  const char *e = at->ename[i];
  return e[0] == ' ' ? e + 1 : e;
}

// Null when i names no atom.
const char *mol_atom_ename(int i) { return atom_column(i, &atom_table::ename, (const char *)nullptr); }

const char *mol_atom_iname(int i) { return atom_column(i, &atom_table::iname, (const char *)nullptr); }

// Returns the first atom in first..last whose internal name matches, 0-based. last is clamped to
// the final atom; a first past the end finds nothing and gives -1.
int mol_match_atom(const char *name, int first, int last) {
  const mol_store *s = cur();
  if (!s || !name || first < 0 || first > last) return -1;
  if (last >= s->atoms->count) last = s->atoms->count - 1;
  for (int i = first; i <= last; i++)
    if (strcmp(s->atoms->iname[i], name) == 0) return i;
  return -1;
}

// ---------------------------------------------------------------------------
// Atoms: properties

double mol_atom_charge(int i) { return atom_column(i, &atom_table::charge, 0.0); }
// Invalid atoms get each column's neutral value: charge and radius 0, occupancy 1, temperature
// 99.99, opls -1.
double mol_atom_radius(int i) { return atom_column(i, &atom_table::radius, 0.0); }
double mol_atom_occupancy(int i) { return atom_column(i, &atom_table::occupancy, 1.0); }
double mol_atom_temperature(int i) { return atom_column(i, &atom_table::temperature, 99.99); }
int mol_atom_opls(int i) { return atom_column(i, &atom_table::opls, -1); }
// pr reads the donor column and lp reads the acceptor column; both give 0 for an invalid atom.
int mol_atom_pr(int i) { return atom_column(i, &atom_table::donor, 0); }
int mol_atom_lp(int i) { return atom_column(i, &atom_table::acceptor, 0); }

// Gives 'h' for an invalid atom. An atom whose kind is 'T' reports 'T' whatever its stored class.
char mol_atom_class(int i) {
  const atom_table *at = atom_at(i);
  if (!at) return 'h';
  return at->kind[i] == 'T' ? 'T' : at->atom_class[i];
}

char mol_atom_hetatm(int i) { return atom_column(i, &atom_table::kind, 'H'); }
char mol_atom_altatm(int i) { return atom_column(i, &atom_table::altloc, ' '); }
int mol_atom_access(int i) { return atom_column(i, &atom_table::access, 0); }

// Stored as unsigned char, so v wraps modulo 256: 300 is stored as 44.
void mol_atom_set_access(int i, int v) {
  if (atom_at(i)) cur_rw()->atoms->access[i] = (unsigned char)v;
}

// Stored as short; a negative colour makes `mol_atom_colour` fall back to the atom's own colour.
void mol_atom_set_colour(int i, int c) {
  if (atom_at(i)) cur_rw()->atoms->user_colour[i] = (short)c;
}

// Uses `mol_current`, so the mode can be set even on a record without atom tables.
void mol_colour_mode(int mode) {
  mol_store *s = mol_current();
  if (s) s->colour_mode = mode;
}

// Mode 0 uses the user colour when it is 0 or more, else the atom's own colour. Mode 1 uses its
// chain's colour. Any other mode, or an invalid atom, gives -1.
int mol_atom_colour(int i) {
  const atom_table *at = atom_at(i);
  if (!at) return -1;
  int mode = cur()->colour_mode;
  if (mode == 0) return at->user_colour[i] >= 0 ? at->user_colour[i] : at->colour[i];
  if (mode == 1) return mol_chain_colour(mol_atom_chain(i));
  return -1;
}

// True when the internal name starts with 'H' and its second character is not 'g'.
int mol_is_h(int i) {
  const atom_table *at = atom_at(i);
  return at && at->iname[i][0] == 'H' && at->iname[i][1] != 'g';
}

// Polar means the internal name starts with N, O or S. An invalid atom gives 0, so `mol_is_apolar`
// reports 1 for it.
int mol_is_polar(int i) {
  const atom_table *at = atom_at(i);
  if (!at) return 0;
  char c = at->iname[i][0];
  return c == 'N' || c == 'O' || c == 'S';
}

int mol_is_apolar(int i) { return !mol_is_polar(i); }

// `nbr_index[i]` holds an offset into the shared pool and a length. list points into the pool
// itself. With no pool or an empty one, list is null and the result is 0.
int mol_atom_atoms(int i, const int **list) {
  const atom_table *at = atom_at(i);
  if (!at || !at->nbr_pool || at->nbr_count == 0) {
    put(list, (const int *)nullptr);
    return 0;
  }
  put(list, (const int *)at->nbr_pool + at->nbr_index[i][0]);
  return at->nbr_index[i][1];
}

// Both ends are -1 when the chain or k names no bond.
void mol_bond_atoms(int chain, int k, int *a, int *b) {
  int bond = chain_bond(chain, k);
  const atom_table *at = bond >= 0 ? cur()->atoms : nullptr;
  put(a, at ? at->bonds[bond][0] : -1);
  put(b, at ? at->bonds[bond][1] : -1);
}

// Gives 0 when the chain or k names no bond.
int mol_bond_flag(int chain, int k) {
  int bond = chain_bond(chain, k);
  return bond >= 0 ? cur()->atoms->bond_flag[bond] : 0;
}

// ---------------------------------------------------------------------------
// Positions

point3 mol_atom_basept(int i) { return atom_column(i, &atom_table::base_pt, pt_zero()); }

// Stores the untransformed point; `mol_atom_pt` applies `combined_tf` when it is read.
void mol_atom_set_basept(int i, point3 p) {
  if (atom_at(i)) cur_rw()->atoms->base_pt[i] = p;
}

// The atom's base point seen through `combined_tf`; the origin for an invalid atom.
point3 mol_atom_pt(int i) {
  const atom_table *at = atom_at(i);
  return at ? transformed(at->base_pt[i]) : pt_zero();
}

point3 mol_centroid(void) {
  const mol_store *s = cur();
  return s ? transformed(s->centre) : pt_zero();
}

// Accepts m from 0 to count, unlike `model_at`, which rejects 0.
point3 mol_model_cog(int m) {
  const mol_store *s = cur();
  return s && m >= 0 && m <= s->models->count ? transformed(s->models->cog[m]) : pt_zero();
}

// Same range as the centre of gravity, 0..count.
point3 mol_model_coh(int m) {
  const mol_store *s = cur();
  return s && m >= 0 && m <= s->models->count ? transformed(s->models->coh[m]) : pt_zero();
}

// ---------------------------------------------------------------------------
// Energy points and probes

int mol_energies(void) {
  const mol_store *s = cur();
  return s ? s->energies->count : 0;
}

// The slot code, or -1 for an invalid index.
int mol_energy_code(int i) {
  const energy_table *et = energy_at(i);
  return et ? et->slot[i] : -1;
}

double mol_energy_value(int i) {
  const energy_table *et = energy_at(i);
  return et ? et->value[i] : 0.0;
}

// Gives colour 1 for an invalid index and for a slot outside 0..MOL_N_PROBES-1.
int mol_energy_colour(int i) {
  const energy_table *et = energy_at(i);
  if (!et) return 1;
  int slot = et->slot[i];
  return slot >= 0 && slot < MOL_N_PROBES ? et->probe_colour[slot] : 1;
}

point3 mol_energy_pt(int i) {
  const energy_table *et = energy_at(i);
  return et ? transformed(et->point[i]) : pt_zero();
}

// Counts the probe slots not set to -1 across all MOL_N_PROBES entries; 0 without a record.
int mol_num_probes(void) {
  const mol_store *s = cur();
  int n = 0;
  for (int k = 0; s && k < MOL_N_PROBES; k++)
    if (s->energies->probe[k] != -1) n++;
  return n;
}

// i is 1-based and checked against the count of used slots; the hook then receives the code stored
// at slot i-1.
const char *mol_probe_name(int i) {
  if (i < 1 || i > mol_num_probes()) return "";
  return probe_name(cur()->energies->probe[i - 1]);
}

// ---------------------------------------------------------------------------
// Symmetry

int mol_nsymmetry(void) {
  // Gives 1 without a record or symmetry table, and for any kind other than 1 or 2.
  const mol_store *s = cur();
  if (!s || !s->symmetry) return 1;
  if (s->symmetry_kind == 1) return s->symmetry->crystal_count;
  if (s->symmetry_kind == 2) return s->symmetry->bio_count;
  return 1;
}

// Accepts k from 0 through count inclusive. Outside that range, or with no list, it returns the
// identity.
rigid_transform mol_get_symmetry(int k) {
  const mol_store *s = cur();
  int count = 0;
  const rigid_transform *list = s ? symmetry_list(s, &count) : nullptr;
  return list && k >= 0 && k <= count ? list[k] : tf_identity();
}

// Kind 0 or no operators gives the plain radius. Otherwise it bounds the centres of all copies,
// operators 0..count each followed by `user_tf`, and adds half of `d_box` of that box.
double mol_radius_sym(void) {
  const mol_store *s = cur();
  if (!s) return 0.0;
  int count = 0;
  const rigid_transform *list = symmetry_list(s, &count);
  if (s->symmetry_kind == 0 || !list) return s->radius;
  // Each copy's centre: operator k, then the user transform.
  bounding_box box = box_pt(pt_tfpt(s->user_tf, pt_tfpt(list[0], s->centre)));
  for (int k = 1; k <= count; k++)
    box = box_boxpt(box, pt_tfpt(s->user_tf, pt_tfpt(list[k], s->centre)));
  // The record radius plus half the box measure.
  return s->radius + 0.5 * d_box(box);
}
