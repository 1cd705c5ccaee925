// Comparing a molecule with the reference complex.
//
// When a known structure of the complex is loaded (slot 2), the docking layer
// measures molecules and solutions against it. This module starts with the
// per-residue deviation report that colours a molecule by how far its
// residues lie from the complex; superposition onto the complex and the RMS of
// docking solutions join it later.
#pragma once

#include "vok_molecule.h"

// Per-residue backbone (BB) and side-chain (SC) RMS deviations of the slot's
// atoms, moved by T, from the same-named atoms of the same residues of
// `complex` (chains matched by id, residues by number string, glycines
// skipped). Residues over the threshold are listed under "Backbone &
// Sidechain RMS deviations wrt complex (threshold=%4.2lf).\n" (the side-chain
// deviation after a backbone fit reads 0.00 until that fit is available).
// The slot's atoms are coloured by the threshold: every atom of a listed
// residue "pink1", all others "white"; the complex keeps its colours. Does
// nothing unless both slots are loaded.
void vok_deviations(molecule_slot *complex, molecule_slot *slot, rigid_transform T, double threshold);
