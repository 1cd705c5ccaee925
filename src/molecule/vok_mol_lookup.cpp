// Store lookups: atom patterns, nearest atom and bond, chain sequences.
#include "vok_mol.h"

#include "vok_chem.h"
#include "vok_log.h"

#include <cstdio>
#include <cstring>

namespace {

// Every scanned part is bounded at 15 characters: longer than any stored
// field (residue number 5, residue name and atom name 4), so a cut-short part
// still never matches.
enum { PART = 16 };

#define CHAIN "%15[^:-]"
#define WORD "%15[A-Z0-9]"
#define ATOM "%15[A-Z0-9*'\"]"
#define SKIP "%*c"

struct pattern_parts {
  char chain[PART], number[PART], name[PART], atom[PART];
};

struct atom_range {
  int first, last;
};

// The search range and the pattern text after an optional "[label]" prefix.
const char *model_prefix(const char *text, atom_range *range) {
  mol_model_atoms(1, &range->first, &range->last);
  if (text[0] != '[' || !strchr(text, ']')) return text;
  char label[PART + 1] = "";
  if (sscanf(text, "%*c%16[^]]", label) < 1) label[0] = 0;
  vok_msg("found model_id = %s\n", label);
  int m = mol_lookup_model(label);
  if (m > 0) mol_model_atoms(m, &range->first, &range->last);
  return strchr(text, ']') + 1;
}

// Atom of residue `number` in `chain` named `atom`; a null atom name takes
// the residue's reference atom: C1* for a nucleotide of the residue table
// (which has no CA), CA for anything else, so a ligand that happens to hold
// a C1* atom is not mistaken for a nucleotide. A non-null `name` must equal
// the residue's name.
int residue_atom(int chain, const char *number, const char *name, const char *atom) {
  int k = mol_lookup_resnum(chain, number);
  char rname[5], rnum[6];
  int first, last;
  mol_resnum_info(chain, k, rname, rnum, &first, &last);
  if (first < 0) return -1;
  if (name && strcmp(name, rname) != 0) return -1;
  if (atom) return mol_match_atom(atom, first, last);
  return mol_match_atom(vok_is_dna(rname) ? "C1*" : "CA", first, last);
}

// Steps of the pattern grammar, tried in order; the first whose scan fills
// all its parts decides. Returns the atom or -1 and leaves the parts read.
int match_parts(const char *p, pattern_parts *q) {
  if (sscanf(p, CHAIN SKIP WORD SKIP WORD SKIP ATOM, q->chain, q->number, q->name, q->atom) == 4)
    return residue_atom(mol_lookup_chain(q->chain[0]), q->number, q->name, q->atom);
  *q = pattern_parts{};
  if (sscanf(p, CHAIN SKIP WORD SKIP ATOM, q->chain, q->number, q->atom) == 3)
    return residue_atom(mol_lookup_chain(q->chain[0]), q->number, nullptr, q->atom);
  *q = pattern_parts{};
  if (sscanf(p, CHAIN SKIP WORD, q->chain, q->number) == 2) {
    int i = residue_atom(mol_lookup_chain(q->chain[0]), q->number, nullptr, nullptr);
    if (i >= 0) return i;
    // "45:CA" scans as chain "45"; read it again as residue and atom of chain 1.
    *q = pattern_parts{};
    if (sscanf(p, WORD SKIP ATOM, q->number, q->atom) == 2)
      return residue_atom(1, q->number, nullptr, q->atom);
    return -1;
  }
  *q = pattern_parts{};
  if (sscanf(p, WORD, q->number) == 1) return residue_atom(1, q->number, nullptr, nullptr);
  return -1;
}

// Squared distance of the bond's midpoint from p.
double bond_d2(const atom_table *at, int bond, point3 p) {
  point3 a = at->base_pt[at->bonds[bond][0]], b = at->base_pt[at->bonds[bond][1]];
  return d2_ptpt(pt_midpt(a, b), p);
}

bool is_h(const atom_table *at, int i) { return at->iname[i][0] == 'H' && at->iname[i][1] != 'g'; }

// A residue of a chain's polymer: an amino or nucleic acid by the residue
// table, or any residue written as ATOM records (a modified residue).
bool polymer_residue(int r, const char *name) {
  if (vok_is_aa(name) || vok_is_dna(name)) return true;
  int first, last;
  mol_residue_atoms(r, &first, &last);
  return first >= 0 && mol_atom_hetatm(first) == 'A';
}

}  // namespace

int mol_lookup_pattern(const char *text, int verbose) {
  if (!text || !text[0]) return -1;
  atom_range range;
  const char *p = model_prefix(text, &range);
  pattern_parts q{};
  int i = match_parts(p, &q);
  if (i >= 0 && (i < range.first || i > range.last)) i = -1;
  if (verbose) {
    if (i >= 0) {
      char rname[5], rnum[6];
      mol_residue_name(mol_atom_residue(i), rname, rnum);
      vok_msg("Matched: %s -> %s-%s:%s-%s = atom %d\n", text, q.chain, rnum, rname,
              mol_atom_iname(i), i);
    } else {
      vok_wrn("No Match: %s -> %s-%s:%s-%s (Chain-ResidueID:ResidueName-AtomName)\n", text,
              q.chain, q.number, q.name, q.atom);
    }
  }
  return i;
}

int mol_pt_atom(int skip_h, point3 point) {
  const mol_store *s = mol_current();
  if (!s || !s->atoms || s->atoms->count < 1) return -1;
  const atom_table *at = s->atoms;
  point3 p = pt_tfpt(tf_inverse(s->combined_tf), point);
  const point3 *x = at->base_pt;
  int best = -1;
  double best_d2 = 0.0;
  for (int i = 0; i < at->count; i++) {
    double dx = x[i].x - p.x, dy = x[i].y - p.y, dz = x[i].z - p.z;
    double d2 = dx * dx + dy * dy + dz * dz;
    // Strict <: the first of equally near atoms wins.
    if ((best < 0 || d2 < best_d2) && !(skip_h && is_h(at, i))) {
      best = i;
      best_d2 = d2;
    }
  }
  return best;
}

void mol_pt_bond(int skip_h, point3 point, int *chain, int *k) {
  int best_c = -1, best_k = -1;
  const mol_store *s = mol_current();
  if (s && s->atoms) {
    const atom_table *at = s->atoms;
    const chain_table *ch = s->chains;
    point3 p = pt_tfpt(tf_inverse(s->combined_tf), point);
    int first, last;
    mol_model_atoms(1, &first, &last);
    double best_d2 = 0.0;
    for (int c = 1; c <= ch->count; c++)
      for (int bond = ch->first_bond[c - 1]; bond < ch->first_bond[c]; bond++) {
        int a = at->bonds[bond][0], b = at->bonds[bond][1];
        if (a < first || a > last || b < first || b > last) continue;
        if (skip_h && (is_h(at, a) || is_h(at, b))) continue;
        double d2 = bond_d2(at, bond, p);
        if (best_c < 0 || d2 < best_d2) {
          best_c = c;
          best_k = bond - ch->first_bond[c - 1] + 1;
          best_d2 = d2;
        }
      }
  }
  if (chain) *chain = best_c;
  if (k) *k = best_k;
}

void mol_chain_sequence(int chain, char *out, int size) {
  if (!out || size < 1) return;
  out[0] = 0;
  char id[2], name[5], number[6];
  int residues = 0;
  mol_chain(chain, id, &residues, nullptr, nullptr);
  if (residues < 1) return;
  // Only protein and nucleic-acid chains have a sequence; the first residue
  // decides, so a chain of waters or ligands prints nothing.
  mol_residue_name(mol_resnum_residue(chain, 1), name, number);
  if (!vok_is_aa(name) && !vok_is_dna(name)) return;
  int n = 0;
  bool after_ter = false;
  for (int k = 1; k <= residues && n < size - 1; k++) {
    int r = mol_resnum_residue(chain, k);
    mol_residue_name(r, name, number);
    // A TER inside a chain often marks a break (residues missing from the
    // model), not the chain's end: the residues of the same chain letter
    // after it still belong to the sequence. Only the hetero groups filed
    // after a TER (waters, ligands carrying the chain's letter) do not.
    if (strcmp(name, "ter") == 0) {
      after_ter = true;
      continue;
    }
    if (after_ter && !polymer_residue(r, name)) continue;
    out[n++] = vok_short_code(name);
  }
  out[n] = 0;
}
