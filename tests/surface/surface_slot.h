// Molecule slots bound to small stores built in code, for surface tests.
#pragma once

#include "../molecule/mol_fixture.h"
#include "vok_mol.h"
#include "vok_molecule.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

// A slot bound to store record `store` as opening binds it, after the
// fixture has filled the record.
inline void bind(molecule_slot *slot, int store) {
  close_molecule(slot);
  slot->loaded = 1;
  slot->store = store;
  snprintf(slot->code, sizeof slot->code, "1abc");
  mol_select(store);
  slot->n_models = mol_models();
  ASSERT_EQ(allocate_molecule_model(slot), 1);
  for (int k = 0; k <= slot->n_models; k++) mol_model_atoms(k, &slot->models[k].first_atom, &slot->models[k].last_atom);
}

struct atom_spec {
  const char *name;
  point3 at;
  float radius;
  char altloc;
  int access;
  char chain = 'A';
};

// One model; each run of atoms of one chain id is a chain of one residue.
// Bound to slot.
inline void make_molecule(molecule_slot *slot, const std::vector<atom_spec> &atoms) {
  mol_fixture f(1);
  f.model(1, "1");
  char chain = 0;
  for (const atom_spec &a : atoms) {
    if (a.chain != chain) {
      chain = a.chain;
      f.chain(chain);
      f.residue("ALA", "1");
    }
    int i = f.atom(a.name, a.at);
    f.s->atoms->radius[i] = a.radius;
    f.s->atoms->altloc[i] = a.altloc;
    f.s->atoms->access[i] = (unsigned char)a.access;
  }
  f.finish();
  bind(slot, 1);
}
