// Hydrogens, atom typing and bonds of PDB structures.
#include "vok_pdbchem.h"

#include "vok_chem.h"
#include "vok_htemplate.h"
#include "vok_load.h"
#include "vok_log.h"
#include "vok_mol.h"
#include "vok_text.h"
#include "vok_vm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

enum { MAX_NEIGHBOURS = 8, MAX_POLAR = 64, BRUTE_FORCE_ATOMS = 64 };

// Whether the file being finished had CONECT pairs: residues the bond
// templates do not know then rely on them rather than on distances.
bool conect_in_file = false;

// Atoms of residue r: first..last inclusive (the residue being built ends at
// the last atom read).
void residue_range(const mol_store *s, int r, int *first, int *last) {
  *first = s->residues->first_atom[r];
  *last = s->residues->first_atom[r + 1] - 1;
}

int find_in_residue(const mol_store *s, int r, const char *name) {
  int first, last;
  residue_range(s, r, &first, &last);
  return mol_match_atom(name, first, last);
}

bool is_residue(const mol_store *s, int r, const char *name) {
  return r >= 0 && r < s->residues->count && strcmp(s->residues->name[r], name) == 0;
}

// The chain holding residue r (0-based chain index), by the chains' ranges.
int chain_of_residue(const mol_store *s, int r) {
  const chain_table *c = s->chains;
  int k = (int)(std::upper_bound(c->first_residue, c->first_residue + c->count, r) - c->first_residue);
  return k > 0 ? k - 1 : 0;
}

char chain_id_of(const mol_store *s, int r) {
  return s->chains->count ? s->chains->id[chain_of_residue(s, r)] : '_';
}

// ---------------------------------------------------------------------------
// Hydrogens

// Renames the first atom of residue r named `from`.
void rename_atom(mol_store *s, int r, const char *from, const char *to) {
  int i = find_in_residue(s, r, from);
  if (i >= 0) snprintf(s->atoms->iname[i], sizeof s->atoms->iname[0], "%s", to);
}

// The form a histidine's hydrogens name: both ring N-H (HIP), only NE2-H
// (HIE), only ND1-H (HID); the residue keeps HIS when the file shows neither.
void name_histidine(mol_store *s, int r) {
  char *name = s->residues->name[r];
  if (strcmp(name, "HIS") != 0) return;
  bool hd1 = find_in_residue(s, r, "HD1") >= 0, he2 = find_in_residue(s, r, "HE2") >= 0;
  const char *form = hd1 && he2 ? "HIP" : he2 ? "HIE" : hd1 ? "HID" : nullptr;
  if (form) snprintf(name, 5, "%s", form);
}

// Places the hydrogen of template row `row` in residue r, its X and X1 found
// in r and X2 in residue r2. False when a reference atom is missing.
bool add_hydrogen(mol_store *s, int r, int r2, int row) {
  char h[CHEM_NAME], ext[CHEM_NAME], x[CHEM_NAME], x1[CHEM_NAME], x2[CHEM_NAME];
  if (!vok_get_template(row, h, ext, x, x1, x2)) return true;
  if (find_in_residue(s, r, h) >= 0) return true;
  int a = find_in_residue(s, r, x), a1 = find_in_residue(s, r, x1), a2 = find_in_residue(s, r2, x2);
  if (a < 0 || a1 < 0 || a2 < 0) return false;
  point3 p;
  const atom_table *at = s->atoms;
  vok_apply_template(&p, row, at->base_pt[a], at->base_pt[a1], at->base_pt[a2]);
  char name[CHEM_NAME];
  snprintf(name, sizeof name, "%s", s->residues->name[r]);
  pdb_insert_atom(name, h, ext, -1, p, ' ', at->kind[a], 1.0f, 99.99f);
  return true;
}

// Hydrogens of every row of a terminal template (NTER, CTER, 5TER, 3TER).
bool add_terminal(mol_store *s, int r, const char *group) {
  bool complete = true;
  for (int row = vok_match_template(0, group); row >= 0; row = vok_match_template(row + 1, group))
    complete &= add_hydrogen(s, r, r, row);
  return complete;
}

// One terminal pass (N or C) of residue r.
bool terminal_pass(mol_store *s, int r, bool n_pass, int is_nterm) {
  const char *name = s->residues->name[r];
  if (vok_is_aa(name)) {
    if (find_in_residue(s, r, "H") >= 0 && is_nterm) return true;
    return add_terminal(s, r, n_pass ? "NTER" : "CTER");
  }
  if (vok_is_dna(name)) {
    // A 5' phosphate leaves no 5'-hydroxyl to complete; the 3' end keeps
    // its own phosphate and still ends in a hydroxyl.
    if (n_pass && find_in_residue(s, r, "P") >= 0) return true;
    return add_terminal(s, r, n_pass ? "5TER" : "3TER");
  }
  return true;
}

bool add_polar(mol_store *s, int r, int is_nterm) {
  char polar[MAX_POLAR][CHEM_NAME];
  char name[CHEM_NAME];
  snprintf(name, sizeof name, "%s", s->residues->name[r]);
  int n = vok_atom_polar_hydrogens(name, polar, MAX_POLAR);
  bool aa = vok_is_aa(name), complete = true;
  for (int k = 0; k < n; k++) {
    if (find_in_residue(s, r, polar[k]) >= 0) continue;
    int row = vok_lookup_template(name, polar[k], nullptr, nullptr, nullptr, nullptr);
    if (row < 0) continue;
    if (aa && strcmp(polar[k], "H") == 0) {
      // The amide hydrogen lies in the plane of the peptide bond, so its
      // third reference is the C of the residue before; a chain's first
      // residue has none (it takes the N-terminal hydrogens instead).
      if (is_nterm || r == 0) continue;
      complete &= add_hydrogen(s, r, r - 1, row);
    } else {
      complete &= add_hydrogen(s, r, r, row);
    }
  }
  return complete;
}

// ---------------------------------------------------------------------------
// Typing

// The atom-type entries tried for residue r, in order.
int type_sources(const mol_store *s, int r, int first_term, int last_term, const char *list[8]) {
  int n = 0, t = pdb_residue_type(r);
  if (t == 1 || t == 2) {
    if (r == first_term) list[n++] = "5TER";
    if (r == last_term) list[n++] = "3TER";
  }
  if (t == 2) list[n++] = "RNAP";
  if (t == 3) {
    const char *group = r == first_term          ? "NTER"
                        : r == last_term          ? "CTER"
                        : is_residue(s, r - 1, "ter") ? "NTER"
                        : is_residue(s, r + 1, "ter") ? "CTER"
                                                      : nullptr;
    if (group) list[n++] = group;
  }
  list[n++] = s->residues->name[r];
  list[n++] = "elm";
  list[n++] = "UNK";
  return n;
}

bool type_from(mol_store *s, int i, const char *residue, const char *atom) {
  atom_table *at = s->atoms;
  char cls;
  int opls, donor, acceptor;
  if (!vok_atom_data(residue, atom, &at->radius[i], &at->charge[i], &cls, &opls, &donor, &acceptor))
    return false;
  at->atom_class[i] = cls;
  at->opls[i] = (short)opls;
  at->donor[i] = (unsigned char)donor;
  at->acceptor[i] = (unsigned char)acceptor;
  return true;
}

// An atom no entry lists: its element letters, then its first letter, as an
// element or an unknown residue's atom; else a neutral atom of radius 1.5.
void type_unknown(mol_store *s, int r, int i) {
  atom_table *at = s->atoms;
  char letters[CHEM_NAME], first[2] = {at->iname[i][0], 0};
  str_alpha(at->iname[i], letters);
  if (!type_from(s, i, "elm", letters) && !type_from(s, i, "UNK", letters) &&
      !type_from(s, i, "elm", first) && !type_from(s, i, "UNK", first)) {
    at->radius[i] = 1.5f;
    at->charge[i] = 0.0f;
  }
  vok_wrn("Assigned R=%.2f, Q=%.2f to unknown atom %c %s:%s(%s)\n", at->radius[i], at->charge[i],
          chain_id_of(s, r), s->residues->number[r], s->residues->name[r], at->iname[i]);
}

// Nearest integer, halves away from zero.
double nearest(double x) { return x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5); }

void check_charge(mol_store *s, int r, bool terminal) {
  int t = pdb_residue_type(r);
  if (t == 0) return;
  int first, last;
  residue_range(s, r, &first, &last);
  double sum = 0.0;
  for (int i = first; i <= last; i++) sum += s->atoms->charge[i];
  if (std::fabs(nearest(sum) - sum) <= 0.11) return;
  // Nucleic-acid ends may carry half a phosphate's charge.
  if (terminal && t != 3 && std::fabs(nearest(2.0 * sum) - 2.0 * sum) <= 0.22) return;
  vok_wrn(terminal ? "Fractional charge (%.2f) for terminal residue: %c %s:%s\n"
                   : "Fractional charge (%.2f) for non-terminal residue: %c %s:%s\n",
          sum, chain_id_of(s, r), s->residues->number[r], s->residues->name[r]);
  for (int i = first; i <= last; i++)
    vok_msg("   %s:%-4s Radius = %4.2lf, Charge = %4.2lf\n", s->residues->name[r],
            s->atoms->iname[i], (double)s->atoms->radius[i], (double)s->atoms->charge[i]);
}

// First and last residue of chain c (0-based) that is nucleic or amino acid.
void terminal_residues(const mol_store *s, int c, int *first_term, int *last_term) {
  *first_term = *last_term = -1;
  for (int r = s->chains->first_residue[c]; r < s->chains->first_residue[c + 1]; r++)
    if (pdb_residue_type(r) > 0) {
      if (*first_term < 0) *first_term = r;
      *last_term = r;
    }
}

void type_chain(mol_store *s, int c) {
  int first_term, last_term;
  terminal_residues(s, c, &first_term, &last_term);
  for (int r = s->chains->first_residue[c]; r < s->chains->first_residue[c + 1]; r++) {
    if (is_residue(s, r, "ter")) continue;
    const char *sources[8];
    int n = type_sources(s, r, first_term, last_term, sources);
    int first, last;
    residue_range(s, r, &first, &last);
    for (int i = first; i <= last; i++) {
      if (!s->atoms->iname[i][0]) continue;
      int k = 0;
      while (k < n && !type_from(s, i, sources[k], s->atoms->iname[i])) k++;
      if (k == n) type_unknown(s, r, i);
    }
    bool terminal = r == first_term || r == last_term ||
                    (pdb_residue_type(r) == 3 && (is_residue(s, r - 1, "ter") || is_residue(s, r + 1, "ter")));
    check_charge(s, r, terminal);
  }
}

// ---------------------------------------------------------------------------
// Bonds

bool single_atom(const mol_store *s, int r, const char *name) {
  int first, last;
  residue_range(s, r, &first, &last);
  return first == last && strcmp(s->atoms->iname[first], name) == 0;
}

// Links residue r to the chain so far and returns the atom the next residue
// links to (-1: none); *trace follows P-only or CA-only residues.
int link_residue(mol_store *s, int r, int link, bool first_in_chain, bool *trace) {
  int t = pdb_residue_type(r);
  if (t == 0) return -1;
  bool nucleic = t != 3;
  const char *trace_atom = nucleic ? "P" : "CA";
  char chain = chain_id_of(s, r);
  if (!first_in_chain) {
    int target = find_in_residue(s, r, nucleic ? "P" : (*trace ? "CA" : "N"));
    if (*trace)
      mol_add_bond(link, target, 0);
    else
      mol_try_bond(link, target, 0);
  }
  if (single_atom(s, r, trace_atom)) {
    if (first_in_chain)
      vok_wrn(nucleic ? "Chain %c looks like a Phosphate-trace.\n" : "Chain %c looks like a CA-trace.\n",
              chain);
    *trace = true;
    return s->residues->first_atom[r];
  }
  *trace = false;
  return find_in_residue(s, r, nucleic ? "O3*" : "C");
}

struct chain_pair {
  int chain, a, b;
};

// CONECT pairs inside one chain, as (chain, a < b), sorted and without the
// repeats that listing a bond from both of its atoms gives.
chain_pair *chain_pairs(const mol_store *s, const pdb_summary *sum, int *n) {
  *n = 0;
  if (!sum->n_conect) return nullptr;
  chain_pair *p = (chain_pair *)vok_vm_get(sizeof(chain_pair) * (size_t)sum->n_conect);
  if (!p) return nullptr;
  const residue_table *rt = s->residues;
  for (int k = 0; k < sum->n_conect; k++) {
    int a = std::min(sum->conect[k][0], sum->conect[k][1]);
    int b = std::max(sum->conect[k][0], sum->conect[k][1]);
    if (a < 0 || b >= s->atoms->count || a == b) continue;
    // The residue of each atom, then the chain of each residue.
    int ra = (int)(std::upper_bound(rt->first_atom, rt->first_atom + rt->count, a) - rt->first_atom) - 1;
    int rb = (int)(std::upper_bound(rt->first_atom, rt->first_atom + rt->count, b) - rt->first_atom) - 1;
    int ca = chain_of_residue(s, ra), cb = chain_of_residue(s, rb);
    if (ca == cb) p[(*n)++] = {ca, a, b};
  }
  std::sort(p, p + *n, [](const chain_pair &x, const chain_pair &y) {
    return x.chain != y.chain ? x.chain < y.chain : x.a != y.a ? x.a < y.a : x.b < y.b;
  });
  *n = (int)(std::unique(p, p + *n, [](const chain_pair &x, const chain_pair &y) {
               return x.a == y.a && x.b == y.b;
             }) - p);
  return p;
}

void bond_chains(mol_store *s, const pdb_summary *sum) {
  int n_pairs;
  chain_pair *pairs = chain_pairs(s, sum, &n_pairs);
  int k = 0;
  chain_table *ch = s->chains;
  for (int c = 0; c < ch->count; c++) {
    int link = -1;
    bool trace = false;
    for (int r = ch->first_residue[c]; r < ch->first_residue[c + 1]; r++) {
      link = link_residue(s, r, link, r == ch->first_residue[c], &trace);
      int first, last;
      residue_range(s, r, &first, &last);
      pdb_make_bonds(s->residues->name[r], first, last);
    }
    for (; k < n_pairs && pairs[k].chain == c; k++) mol_try_bond(pairs[k].a, pairs[k].b, 2);
    ch->first_atom[c + 1] = s->residues->first_atom[ch->first_residue[c + 1]];
    ch->first_bond[c + 1] = s->atoms->bond_count;
  }
  vok_vm_free(pairs);
}

// The distance rule of mol_make_bonds for atoms i and j.
bool distance_bond(const atom_table *at, int i, int j) {
  char a = at->iname[i][0], b = at->iname[j][0];
  double d2 = d2_ptpt(at->base_pt[i], at->base_pt[j]);
  int h = (a == 'H') + (b == 'H');
  if (h == 2) return false;
  if (h == 1) return d2 < 3.0;
  if (a == 'S' || b == 'S' || a == 'P' || b == 'P') return d2 < 3.8;
  return d2 < 3.6;
}

// Distance bonding on a grid of 2 A cells (the longest rule bond is
// sqrt(3.8) < 1.95 A, so partners lie in the 27 cells around an atom's own)
// keeps large unknown residues linear. Cells are hashed into a power-of-two
// table of chains; distinct cells may share a slot, which costs a few wasted
// distance tests but must never list an atom twice.
struct bond_grid {
  int *head;   // first atom of each slot's chain, -1 for none
  int *next;   // next atom in the chain, indexed from the range's first atom
  int size;    // slots, a power of two
  int first;
};

const double GRID_CELL = 2.0;
// Cell indices are clamped to +-2^24 cells (some 33,000 km): a coordinate
// far outside any structure, or not a number, lands in an edge cell instead
// of overflowing the integer conversion. Distances are still measured on the
// true coordinates, so such atoms never bond to atoms near the structure.
const double GRID_LIMIT = 16777216.0;

int grid_index(double v) {
  double c = std::floor(v / GRID_CELL);
  if (!(c > -GRID_LIMIT)) return -(int)GRID_LIMIT;  // also NaN
  return c < GRID_LIMIT ? (int)c : (int)GRID_LIMIT;
}

int grid_slot(const bond_grid &g, int ix, int iy, int iz) {
  unsigned h = (unsigned)ix * 73856093u ^ (unsigned)iy * 19349663u ^ (unsigned)iz * 83492791u;
  return (int)(h & (unsigned)(g.size - 1));
}

// The distinct slots of the 27 cells around cell (ix, iy, iz), sorted; their
// count. Each atom sits in exactly one slot, so walking each slot once
// visits every candidate partner once.
int neighbour_slots(const bond_grid &g, int ix, int iy, int iz, int slots[27]) {
  int n = 0;
  for (int dx = -1; dx <= 1; dx++)
    for (int dy = -1; dy <= 1; dy++)
      for (int dz = -1; dz <= 1; dz++) slots[n++] = grid_slot(g, ix + dx, iy + dy, iz + dz);
  std::sort(slots, slots + n);
  return (int)(std::unique(slots, slots + n) - slots);
}

// Partners j > i of atom i by the distance rule, into found (room for the
// range's atoms), in index order as the pair scan lists them; their count.
int grid_partners(const atom_table *at, const bond_grid &g, int i, int *found) {
  point3 p = at->base_pt[i];
  int slots[27];
  int n_slots = neighbour_slots(g, grid_index(p.x), grid_index(p.y), grid_index(p.z), slots);
  int m = 0;
  for (int k = 0; k < n_slots; k++)
    for (int j = g.head[slots[k]]; j >= 0; j = g.next[j - g.first])
      if (j > i && distance_bond(at, i, j)) found[m++] = j;
  std::sort(found, found + m);
  return m;
}

void grid_bonds(const atom_table *at, int first, int last) {
  int n = last - first + 1;
  bond_grid g = {nullptr, nullptr, 16, first};
  while (g.size < 2 * n) g.size *= 2;
  g.head = (int *)vok_vm_get(sizeof(int) * (size_t)g.size);
  g.next = (int *)vok_vm_get(sizeof(int) * (size_t)n);
  int *found = (int *)vok_vm_get(sizeof(int) * (size_t)n);
  if (g.head && g.next && found) {
    for (int k = 0; k < g.size; k++) g.head[k] = -1;
    for (int i = last; i >= first; i--) {
      if (!at->iname[i][0]) continue;  // TER pseudo-atoms, second locations
      point3 p = at->base_pt[i];
      int k = grid_slot(g, grid_index(p.x), grid_index(p.y), grid_index(p.z));
      g.next[i - first] = g.head[k];
      g.head[k] = i;
    }
    for (int i = first; i <= last; i++) {
      if (!at->iname[i][0]) continue;
      int m = grid_partners(at, g, i, found);
      for (int q = 0; q < m; q++) mol_add_bond(i, found[q], 1);
    }
  }
  vok_vm_free(g.head), vok_vm_free(g.next), vok_vm_free(found);
}

}  // namespace

// ---------------------------------------------------------------------------
// Public operations

int pdb_residue_type(int r) {
  const mol_store *s = mol_current();
  if (!s || !s->residues || r < 0 || r >= s->residues->count) return 0;
  const char *name = s->residues->name[r];
  if (vok_is_dna(name)) return find_in_residue(s, r, "O2*") >= 0 ? 2 : 1;
  return vok_is_aa(name) ? 3 : 0;
}

void pdb_insert_hydrogens(int is_nterm, int is_cterm) {
  mol_store *s = mol_current();
  if (!s || !s->residues || s->residues->count == 0) return;
  int r = s->residues->count - 1;
  name_histidine(s, r);
  const char *name = s->residues->name[r];
  bool complete = true;
  if (vok_is_dna(name)) {
    if (is_nterm) rename_atom(s, r, "HO", "HO*5");
    if (is_cterm) rename_atom(s, r, "HO", "HO*3");
  }
  if (is_nterm) complete &= terminal_pass(s, r, true, is_nterm);
  if (is_cterm) complete &= terminal_pass(s, r, false, is_nterm);
  if (vok_is_dna(name) && find_in_residue(s, r, "O2*") >= 0 && find_in_residue(s, r, "HO*2") < 0) {
    int row = vok_lookup_template(name, "HO*2", nullptr, nullptr, nullptr, nullptr);
    if (row >= 0) complete &= add_hydrogen(s, r, r, row);
  }
  complete &= add_polar(s, r, is_nterm);
  if (!complete)
    vok_wrn("Can't add all hydrogens to incomplete residue: %c %s:%s\n", chain_id_of(s, r),
            s->residues->number[r], s->residues->name[r]);
}

int mol_add_bond(int a, int b, int flag) {
  mol_store *s = mol_current();
  if (a < 0 || b < 0 || a == b) return 0;
  atom_table *at = s->atoms;
  if (!mol_reserve_more(s, MOL_BONDS, at->bond_count, at->bond_capacity)) return -1;
  at->bonds[at->bond_count][0] = std::min(a, b);
  at->bonds[at->bond_count][1] = std::max(a, b);
  at->bond_flag[at->bond_count] = (unsigned char)flag;
  at->bond_count++;
  return 0;
}

int mol_try_bond(int a, int b, int flag) {
  const atom_table *at = mol_current()->atoms;
  if (a < 0 || b < 0 || a >= at->count || b >= at->count) return 0;
  if (d2_ptpt(at->base_pt[a], at->base_pt[b]) > 3.5 * 3.5) return 0;
  return mol_add_bond(a, b, flag);
}

void pdb_make_bonds(const char *name, int first, int last) {
  if (!name || strcmp(name, "ter") == 0 || first > last) return;
  int row0, row1;
  if (vok_match_bond_template(name, &row0, &row1)) {
    for (int row = row0; row <= row1; row++) {
      char a1[CHEM_NAME], a2[CHEM_NAME];
      vok_get_bond_template(row, a1, a2, nullptr);
      int i = mol_match_atom(a1, first, last), j = mol_match_atom(a2, first, last);
      if (i >= 0 && j >= 0) mol_add_bond(i, j, 0);
    }
    return;
  }
  // A single atom (an ion) gets no bond either way, but is still reported:
  // the warning tells the user which residues the templates do not know.
  if (conect_in_file) return;
  vok_wrn("Using distance heuristic for bonds in unknown residue: %s\n", name);
  mol_make_bonds(first, last);
}

void mol_make_bonds(int first, int last) {
  const atom_table *at = mol_current()->atoms;
  if (first < 0) first = 0;
  if (last >= at->count) last = at->count - 1;
  if (last - first + 1 > BRUTE_FORCE_ATOMS) {
    grid_bonds(at, first, last);
    return;
  }
  for (int i = first; i <= last; i++) {
    if (!at->iname[i][0]) continue;  // TER pseudo-atoms, second locations
    for (int j = i + 1; j <= last; j++)
      if (at->iname[j][0] && distance_bond(at, i, j)) mol_add_bond(i, j, 1);
  }
}

void mol_insert_table(void) {
  mol_store *s = mol_current();
  atom_table *at = s->atoms;
  int n = at->count;
  int *lists = (int *)vok_vm_get(sizeof(int) * MAX_NEIGHBOURS * (size_t)(n > 0 ? n : 1));
  int *count = (int *)vok_vm_get_0(sizeof(int) * (size_t)(n > 0 ? n : 1));
  if (!lists || !count) {
    vok_vm_free(lists), vok_vm_free(count);
    return;
  }
  auto add = [&](int a, int b) {
    int *l = lists + MAX_NEIGHBOURS * a;
    for (int k = 0; k < count[a]; k++)
      if (l[k] == b) return;
    if (count[a] < MAX_NEIGHBOURS) l[count[a]++] = b;  // further neighbours are dropped
  };
  for (int k = 0; k < at->bond_count; k++) {
    add(at->bonds[k][0], at->bonds[k][1]);
    add(at->bonds[k][1], at->bonds[k][0]);
  }
  int total = 0;
  for (int i = 0; i < n; i++) total += count[i];
  if (mol_mem_reserve(s, MOL_NEIGHBOURS, total) == 0) {
    int pos = 0;
    for (int i = 0; i < n; i++) {
      at->nbr_index[i][0] = pos;
      at->nbr_index[i][1] = count[i];
      memcpy(at->nbr_pool + pos, lists + MAX_NEIGHBOURS * i, sizeof(int) * (size_t)count[i]);
      pos += count[i];
    }
    at->nbr_count = total;
  }
  vok_vm_free(lists), vok_vm_free(count);
}

void pdb_finish(const pdb_summary *summary) {
  mol_store *s = mol_current();
  conect_in_file = summary->n_conect > 0;
  for (int c = 0; c < s->chains->count; c++) type_chain(s, c);
  bond_chains(s, summary);
  mol_insert_table();
  for (int r = 0; r < s->residues->count; r++) {
    char *name = s->residues->name[r];
    if (strcmp(name, "HIE") == 0 || strcmp(name, "HIP") == 0 || strcmp(name, "HID") == 0)
      snprintf(name, 5, "HIS");
  }
  vok_msg("Counted %d +ve and %d -ve formal charged residues: ", summary->n_pos, summary->n_neg);
  vok_msg("Net formal charge: %d\n", summary->n_pos - summary->n_neg);
  if (summary->conect_seen) vok_wrn("Using PDB CONECT records to define non-standard bonds.\n");
  if (summary->altloc_seen) vok_wrn("Ignoring alternate atom locations found in PDB file.\n");
}
