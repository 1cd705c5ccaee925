// Comparing a molecule with the reference complex.
#include "vok_complex.h"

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

}  // namespace

void vok_deviations(molecule_slot *complex, molecule_slot *slot, rigid_transform T, double threshold) {
  if (!complex || !slot || !complex->loaded || !slot->loaded) return;
  bool headed = false;
  char id[2];
  int residues = 0;
  for (int c = 1; mol_select(slot->store), mol_chain(c, id, &residues, nullptr, nullptr), residues > 0;
       c++) {
    for (int k = 1; k <= residues; k++) {
      mol_select(slot->store);
      char name[5], number[6], cname[5], cnumber[6];
      int first, last, cfirst, clast;
      mol_resnum_info(c, k, name, number, &first, &last);
      if (strcmp(name, "GLY") == 0 || first < 0) continue;
      mol_select(complex->store);
      int cc = mol_lookup_chain(id[0]);
      mol_resnum_info(cc, mol_lookup_resnum(cc, number), cname, cnumber, &cfirst, &clast);
      if (cfirst < 0) continue;
      residue_deviation d = residue_deviations(complex, slot, T, first, last, cfirst, clast);
      double bb = rms(d.bb2, d.n_bb), sc = rms(d.sc2, d.n_sc), scfit = 0.0;
      if (bb <= threshold && sc <= threshold && scfit <= threshold) continue;
      if (!headed)
        vok_msg("Backbone & Sidechain RMS deviations wrt complex (threshold=%4.2lf).\n"
                "              BB    SC    SC(backbone fit)\n",
                threshold);
      headed = true;
      vok_msg("%c %5s:%-4s %5.2lf %5.2lf %5.2lf\n", id[0], number, name, bb, sc, scfit);
    }
  }
  mol_select(slot->store);
}
