// Molecules built in code for the expansion calculators: atoms with charges
// and residue names, GRID energy points with their probe codes, bound to a
// slot as opening a file binds it (one model, centre at the origin, every
// transform the identity, so the docking frame is the store's own), and the
// model's expansion vectors allocated zero-filled as the coefficient gate
// allocates them.
#pragma once

#include "../molecule/slot_fixture.h"
#include "vok_anlm.h"
#include "vok_mol.h"
#include "vok_molecule.h"
#include "vok_vm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

struct fixture_atom {
  const char *residue;  // a new residue starts when the name or number changes
  const char *number;
  const char *name;
  point3 p;
  float charge;
  char altloc;
  int access;
};

struct fixture_energy {
  point3 p;
  int slot;
  float value;
};

// Binds a molecule of the given atoms, energy points and probe codes (one per
// probe slot in use) to slot, from store record `store`.
inline void make_molecule(molecule_slot *slot, int store, const std::vector<fixture_atom> &atoms,
                          const std::vector<fixture_energy> &energies = {},
                          const std::vector<int> &probes = {}) {
  close_molecule(slot);
  mol_fixture f(store, store == 1 ? "1rec" : "1lig");
  f.model(1, "1");
  f.chain('A');
  const char *residue = "", *number = "";
  for (const fixture_atom &a : atoms) {
    if (strcmp(a.residue, residue) || strcmp(a.number, number)) f.residue(a.residue, a.number);
    residue = a.residue, number = a.number;
    int i = f.atom(a.name, a.p);
    f.s->atoms->charge[i] = a.charge;
    f.s->atoms->altloc[i] = a.altloc ? a.altloc : ' ';
    f.s->atoms->access[i] = (unsigned char)a.access;
  }
  energy_table *e = f.s->energies;
  mol_mem_reserve(f.s, MOL_ENERGIES, (int)energies.size() + 1);
  for (const fixture_energy &pt : energies) {
    e->point[e->count] = pt.p;
    e->slot[e->count] = (short)pt.slot;
    e->value[e->count++] = pt.value;
  }
  for (size_t k = 0; k < probes.size(); k++) e->probe[k] = probes[k];
  f.finish();
  slot->n_energies = e->count;
  bind_one_model(slot, store, f.s->id_code);
}

// Model k's electrostatic pair or its eight probe vectors, zero-filled for
// order N.
inline void alloc_vectors(double **v, int count, int N) {
  for (int i = 0; i < count; i++) {
    vok_vm_free(v[i]);
    v[i] = (double *)vok_vm_get_0(sizeof(double) * (size_t)anlm_size(N));
  }
}
inline void alloc_elec(molecule_slot *slot, int k, int N) { alloc_vectors(slot->models[k].coeffs.elec, 2, N); }
inline void alloc_probe(molecule_slot *slot, int k, int N) { alloc_vectors(slot->models[k].coeffs.probe, 8, N); }

inline std::vector<double> vec(const double *a, int N) { return std::vector<double>(a, a + anlm_size(N)); }

// The largest |a_i - b_i| over the largest |b_i|: agreement relative to the
// vector's size.
inline double rel_diff(const std::vector<double> &a, const std::vector<double> &b) {
  double d = 0.0, big = 0.0;
  for (size_t i = 0; i < b.size(); i++) {
    d = std::fmax(d, std::fabs(a[i] - b[i]));
    big = std::fmax(big, std::fabs(b[i]));
  }
  return big > 0.0 ? d / big : d;
}

// A serine with charges (receptor) and a lysine tip with one charge (ligand):
// a few Angstrom across, so a coarse grid holds them in a few thousand cells
// and expands them in a moment, and lopsided enough that orientations differ.
inline const std::vector<fixture_atom> kReceptor = {
    {"SER", "1", "N", {-1.4, 0.3, 0.0}, -0.3f, ' ', 1},  {"SER", "1", "CA", {0.0, 0.0, 0.2}, 0.1f, ' ', 1},
    {"SER", "1", "C", {0.6, 1.3, -0.4}, 0.5f, ' ', 1},   {"SER", "1", "O", {0.1, 2.4, 0.1}, -0.5f, ' ', 1},
    {"SER", "1", "CB", {0.7, -1.2, 0.6}, 0.0f, ' ', 1},  {"SER", "1", "OG", {2.0, -1.0, 1.1}, -0.4f, ' ', 1},
};
inline const std::vector<fixture_atom> kLigand = {
    {"LYS", "7", "CE", {0.0, 0.0, -0.8}, 0.0f, ' ', 1},
    {"LYS", "7", "NZ", {0.3, 0.2, 0.6}, 1.0f, ' ', 1},
    {"LYS", "7", "CD", {-0.9, 1.0, -1.4}, 0.0f, ' ', 1},
};
