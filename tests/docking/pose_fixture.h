// Small molecules built in code and bound to a slot, for the code that
// places a ligand by its docking solutions (clustering, restraints): each
// model is a list of residues, each residue a list of atoms with a name, a
// position (Angstrom), a van der Waals radius and a class. The slot is bound
// as setting a molecule up for docking leaves it: centre at the origin, every
// transform identity, so a model's docking frame is the store's own
// coordinates and the test knows every position a solution gives.
#pragma once

#include "../molecule/mol_fixture.h"
#include "vok_molecule.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

struct built_atom {
  const char *name;
  point3 p;
  double radius = 1.7;
  char cls = 'b';
  int donor = 0, acceptor = 0;  // hydrogen-bond codes
};

struct built_residue {
  const char *name;
  std::vector<built_atom> atoms;
  std::vector<std::pair<int, int>> bonds = {};  // atom positions within the residue
};

using built_model = std::vector<built_residue>;

// Builds store record `store` from the models and binds it to the slot.
inline void make_built_slot(molecule_slot *slot, int store, int role, const std::vector<built_model> &models) {
  close_molecule(slot);
  mol_fixture f(store, "9xyz");
  int m = 0;
  for (const built_model &model : models) {
    char label[12];
    snprintf(label, sizeof label, "M%d", ++m);
    f.model(m, label);
    f.chain('A');
    int number = 0;
    for (const built_residue &r : model) {
      f.residue(r.name, std::to_string(++number).c_str());
      int first = f.s->atoms->count;
      for (const built_atom &a : r.atoms) {
        int i = f.atom(a.name, a.p, a.cls);
        f.s->atoms->radius[i] = (float)a.radius;
        f.s->atoms->donor[i] = (unsigned char)a.donor;
        f.s->atoms->acceptor[i] = (unsigned char)a.acceptor;
      }
      for (const auto &b : r.bonds) f.bond(first + b.first, first + b.second);
    }
  }
  f.finish();
  slot->loaded = 1;
  slot->role = role;
  slot->store = store;
  slot->n_models = (int)models.size();
  slot->model_kind = models.size() > 1 ? 1 : 0;
  slot->pdb_frame = tf_identity();
  ASSERT_EQ(allocate_molecule_model(slot), 1);
  for (int k = 0; k <= slot->n_models; k++) {
    model_record *r = &slot->models[k];
    r->id = mol_model_id(k);
    r->enabled = 1;
    mol_model_atoms(k, &r->first_atom, &r->last_atom);
  }
}

// A solution that turns the ligand by (alpha, beta, gamma), the receptor by
// (0, rbeta, rgamma), and sets them r12 apart.
struct placed {
  float r12;
  float alpha = 0, beta = 0, gamma = 0, rbeta = 0, rgamma = 0;
  short bumps = 0;
  unsigned short ligand_model = 1, receptor_model = 1;
};

// Sizes results for the solutions and fills their placements.
inline void fill_results(docking_results *results, const std::vector<placed> &poses) {
  ASSERT_EQ(allocate_docking_solutions(results, (int)poses.size()), 1);
  results->n_solutions = (int)poses.size();
  for (size_t i = 0; i < poses.size(); i++) {
    docking_solution &s = results->solutions[i];
    const placed &p = poses[i];
    s.r12 = p.r12;
    s.ligand_alpha = p.alpha, s.ligand_beta = p.beta, s.ligand_gamma = p.gamma;
    s.receptor_beta = p.rbeta, s.receptor_gamma = p.rgamma;
    s.bumps = p.bumps;
    s.ligand_model = p.ligand_model;
    s.receptor_model = p.receptor_model;
  }
}
