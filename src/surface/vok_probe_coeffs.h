// Probe-energy and probe-density coefficients of a model.
//
// For the probe-potential correlations each model carries two families of
// Gauss-Laguerre (GTO) expansions, order N, anlm layout, in the model's
// docking frame (vok_docking_frame.h):
//   probe energies 1..3 (model_coeffs probe[0..2]): the molecule's own GRID
//     energy points, each standing for a cube of side g, E g^3 h_nl y_lm
//     summed per probe slot (kJ/mol Angstrom^3);
//   probe densities 1..3 (probe[4..6]): for probe i of the partner molecule,
//     the density (weight 1 per atom) of this model's atoms that the probe
//     table lists under the opposite of that probe. A partner's "N3+" (donor)
//     probe marks where donors bind it, so this model's donors, listed under
//     "O::", answer it; "DRY" answers "DRY".
// probe[3] and probe[7] stay zero. All eight vectors must be allocated
// zero-filled for order N beforehand.
#pragma once

#include "vok_molecule.h"

// Probe energy vectors of model k from the energy points within 1 .. 2R
// Angstrom of its origin; g is the potential grid size (Angstrom). Returns at
// once for an unloaded slot, after a message for a molecule without points.
int vok_ge_calc3(molecule_slot *slot, int k, int N, double g, double R);
// Probe density vectors of model k for the probes of the partner slot.
int vok_gtau_calc3(molecule_slot *slot, int k, molecule_slot *partner, int N);
// Prints the atoms of model 1 of slot that the table matches with the
// partner's probes, one line each.
void vok_test_grid_data(molecule_slot *slot, molecule_slot *partner);
