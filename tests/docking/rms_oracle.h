// A docked orientation's RMS from the reference complex, scored by hand for
// tests whose complex shares the crystal frame of both molecules (the bound
// 1PPE files, or a molecule matched against a copy of itself): the complex's
// ligand is then the ligand's own store coordinates taken through the
// receptor model's docking frame, and the docked ligand is its atoms in the
// ligand model's docking frame moved by the solution's pose. Both frames are
// the ones the expansions are read in (vok_docking_frame_set); the RMS runs
// over the ligand model's CA atoms.
#pragma once

#include "vok_docking_frame.h"
#include "vok_model.h"
#include "vok_mol.h"
#include "vok_molecule.h"

#include <cmath>
#include <cstring>
#include <vector>

// angles: ligand alpha, beta, gamma, receptor beta, gamma (radians); R in
// Angstrom. The CA count goes to *atoms when given.
inline double rms_by_hand(const molecule_slot &receptor, const molecule_slot &ligand, int rm, int lm, double R,
                          const float angles[5], int *atoms = nullptr) {
  rigid_transform saved = vok_docking_frame_set(&receptor, rm);
  rigid_transform in_receptor = mol_get_transform();
  vok_docking_frame_restore(&receptor, saved);
  std::vector<int> ca;
  int first, last;
  vok_model_atoms(&ligand, lm, &first, &last);
  saved = vok_docking_frame_set(&ligand, lm);
  for (int i = first; i <= last; i++)
    if (std::strcmp(mol_atom_name(i), "CA") == 0) ca.push_back(i);
  std::vector<point3> docked;
  for (int i : ca) docked.push_back(mol_atom_pt(i));
  mol_transform(tf_identity());
  std::vector<point3> crystal;
  for (int i : ca) crystal.push_back(mol_atom_pt(i));
  vok_docking_frame_restore(&ligand, saved);
  if (atoms) *atoms = (int)ca.size();
  docking_solution s{};
  s.ligand_alpha = angles[0], s.ligand_beta = angles[1], s.ligand_gamma = angles[2];
  s.receptor_beta = angles[3], s.receptor_gamma = angles[4];
  rigid_transform pose = vok_solution_pose(&s, R);
  double sum = 0.0;
  for (size_t j = 0; j < ca.size(); j++) {
    point3 a = pt_tfpt(pose, docked[j]), b = pt_tfpt(in_receptor, crystal[j]);
    sum += (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
  }
  return ca.empty() ? -1.0 : std::sqrt(sum / (double)ca.size());
}
