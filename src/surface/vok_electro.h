// Electrostatic coefficients of a model: charge density and potential.
//
// For the electrostatic correlation each model carries two expansions in the
// exponential-Laguerre (ETO) radial basis of vok_rnl.h, order N, anlm layout:
// the charge density of its atoms' partial charges (units e, positions in
// Angstrom in the model's docking frame, vok_docking_frame.h) and the
// potential that density creates, in volts. The density is the projection
// of the point charges onto the basis; the potential solves the radial
// Poisson equation in the same basis, one (l, m) at a time.
//
// Both vectors belong to the model record (model_coeffs: elec[0] the
// potential, elec[1] the charge density) and must be allocated zero-filled
// for order N before vok_es_calc fills them. The three checks below compare
// against direct Coulomb sums; nothing in the program calls them.
#pragma once

#include "vok_molecule.h"

// 14.399765301595345: e^2 / (4 pi eps0) in eV Angstrom, turning a sum of
// charge over distance (e per Angstrom) into volts.
extern const double VOK_COULOMB_VOLTS;

// Fills model k's density and potential vectors of order N from the atoms
// within 2R of the model's origin (R the radius limit, Angstrom). Returns at
// once when the slot is not loaded; reports through vok_err and returns when
// the vectors are missing or work memory is short.
int vok_es_calc(molecule_slot *slot, int k, int N, double R);

// Positions of all atoms of the slot's molecule in the docking frame of
// model 0, as a new guarded block of 3 doubles per atom (*points, the
// caller frees it); the atom count, 0 (points null) when the slot is not
// loaded, holds no atoms or memory is short.
int vok_get_mol_pts(molecule_slot *slot, double **points);
// Prints the direct potential 14.3997... x sum q / |P - (0, 0, z)| for
// z = 0, 0.5, .. 40 Angstrom.
void vok_es_exact_potential(molecule_slot *slot);
// Prints, for each whole degree a = -180..179, the Coulomb energy between the
// receptor and the ligand turned by a about z and set d Angstrom along +z,
// over charged pairs 3 to 40 Angstrom apart.
void vok_es_exact_energy(molecule_slot *receptor, molecule_slot *ligand, double d);
