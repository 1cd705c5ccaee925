// A molecule slot bound to a small store built in code, as open_molecule
// binds a read file, so model and writer tests need no structure file.
#pragma once

#include "mol_fixture.h"
#include "vok_molecule.h"

#include <gtest/gtest.h>

#include <cstdio>

// A store of `models` models, each one chain of two residues (ALA with N and
// CA, GLY with CA), laid along x from `at`, bound to the slot as opening does.
inline void make_slot(molecule_slot *slot, int store, int models, point3 at = {0, 0, 0},
                      const char *code = "1abc") {
  close_molecule(slot);
  mol_fixture f(store, code);
  for (int m = 1; m <= models; m++) {
    char label[12];
    snprintf(label, sizeof label, "M%d", m);
    f.model(m + 10, label);
    f.chain('A');
    f.residue("ALA", "1");
    f.atom("N", {at.x, at.y, at.z});
    f.atom("CA", {at.x + 1.5, at.y, at.z});
    f.residue("GLY", "2");
    f.atom("CA", {at.x + 3.0, at.y, at.z});
  }
  f.finish();
  slot->loaded = 1;
  slot->store = store;
  snprintf(slot->code, sizeof slot->code, "%s", code);
  slot->n_models = models;
  slot->model_kind = models > 1 ? 1 : 0;
  slot->pdb_frame = tf_identity();  // as setting the molecule up leaves it
  ASSERT_EQ(allocate_molecule_model(slot), 1);
  for (int k = 0; k <= models; k++) {
    model_record *m = &slot->models[k];
    m->id = mol_model_id(k);
    m->enabled = 1;
    snprintf(m->label, sizeof m->label, "%s", mol_model_label(k));
    mol_model_atoms(k, &m->first_atom, &m->last_atom);
  }
}

// Binds the finished one-model store `store` to the slot as opening does,
// centred at the origin: model records 0 (the whole molecule) and 1, both
// enabled, with their atom ranges.
inline void bind_one_model(molecule_slot *slot, int store, const char *code) {
  slot->loaded = 1;
  slot->store = store;
  snprintf(slot->code, sizeof slot->code, "%s", code);
  slot->n_models = 1;
  slot->model_kind = 0;
  slot->centre = pt_zero();
  slot->pdb_frame = tf_identity();
  ASSERT_EQ(allocate_molecule_model(slot), 1);
  for (int k = 0; k <= 1; k++) {
    model_record *m = &slot->models[k];
    m->id = mol_model_id(k);
    m->enabled = 1;
    mol_model_atoms(k, &m->first_atom, &m->last_atom);
  }
}
