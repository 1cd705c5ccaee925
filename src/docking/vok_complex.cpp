// Comparing a molecule with the reference complex.
#include "vok_complex.h"

#include "vok_colours.h"
#include "vok_log.h"
#include "vok_mol.h"

#include <cmath>
#include <cstring>

namespace {

// Sums of squared distances of one residue's atoms from the complex's
// same-named atoms, by class ('b' backbone, 's' side chain).
struct residue_deviation {
  double bb2, sc2;
  int n_bb, n_sc;
};

// One compared residue of the slot: its name, number and atom range in the
// slot's store, and its RMS deviations.
struct residue_row {
  char name[5], number[6];
  int first, last;
  double bb, sc, scfit;
};

double rms(double sum2, int n) { return n > 0 ? std::sqrt(sum2 / n) : 0.0; }

// Positions are read under each store's own transform, so the slot is
// selected for its atoms and the complex for their partners.
residue_deviation residue_deviations(const molecule_slot *complex, const molecule_slot *slot,
                                     rigid_transform T, int first, int last, int cfirst,
                                     int clast) {
  residue_deviation d{};
  for (int i = first; i <= last; i++) {
    mol_select(slot->store);
    char cls = mol_atom_class(i);
    if (cls != 'b' && cls != 's') continue;
    point3 p = pt_tfpt(T, mol_atom_pt(i));
    char name[5];
    strncpy(name, mol_atom_iname(i), 4);
    name[4] = 0;
    mol_select(complex->store);
    int j = mol_match_atom(name, cfirst, clast);
    if (j < 0) continue;
    double e2 = d2_ptpt(p, mol_atom_pt(j));
    if (cls == 'b')
      d.bb2 += e2, d.n_bb++;
    else
      d.sc2 += e2, d.n_sc++;
  }
  return d;
}

// Residue k of the slot's chain c (id `chain`) against the residue of the
// same number in the complex's chain of that id. False for a glycine, which
// has no side chain to compare, and for a residue the complex lacks. The
// side-chain deviation after a backbone fit is not computed yet and reads 0.
bool compare_residue(const molecule_slot *complex, const molecule_slot *slot, rigid_transform T,
                     int c, char chain, int k, residue_row *r) {
  mol_select(slot->store);
  mol_resnum_info(c, k, r->name, r->number, &r->first, &r->last);
  if (strcmp(r->name, "GLY") == 0 || r->first < 0) return false;
  mol_select(complex->store);
  char cname[5], cnumber[6];
  int cfirst, clast;
  int cc = mol_lookup_chain(chain);
  mol_resnum_info(cc, mol_lookup_resnum(cc, r->number), cname, cnumber, &cfirst, &clast);
  if (cfirst < 0) return false;
  residue_deviation d = residue_deviations(complex, slot, T, r->first, r->last, cfirst, clast);
  r->bb = rms(d.bb2, d.n_bb);
  r->sc = rms(d.sc2, d.n_sc);
  r->scfit = 0.0;
  return true;
}

void colour_atoms(int first, int last, int colour) {
  for (int i = first; i <= last; i++) mol_atom_set_colour(i, colour);
}

}  // namespace

void vok_deviations(molecule_slot *complex, molecule_slot *slot, rigid_transform T, double threshold) {
  if (!complex || !slot || !complex->loaded || !slot->loaded) return;
  int white = vok_rgb_s2n("white"), pink = vok_rgb_s2n("pink1");
  int atoms = 0;
  mol_select(slot->store);
  mol_structure(nullptr, nullptr, &atoms, nullptr);
  colour_atoms(0, atoms - 1, white);
  bool headed = false;
  char id[2];
  int residues = 0;
  for (int c = 1; mol_select(slot->store), mol_chain(c, id, &residues, nullptr, nullptr), residues > 0;
       c++) {
    for (int k = 1; k <= residues; k++) {
      residue_row r;
      if (!compare_residue(complex, slot, T, c, id[0], k, &r)) continue;
      if (r.bb <= threshold && r.sc <= threshold && r.scfit <= threshold) continue;
      if (!headed)
        vok_msg("Backbone & Sidechain RMS deviations wrt complex (threshold=%4.2lf).\n"
                "              BB    SC    SC(backbone fit)\n",
                threshold);
      headed = true;
      vok_msg("%c %5s:%-4s %5.2lf %5.2lf %5.2lf\n", id[0], r.number, r.name, r.bb, r.sc, r.scfit);
      mol_select(slot->store);
      colour_atoms(r.first, r.last, pink);
    }
  }
  mol_select(slot->store);
}
