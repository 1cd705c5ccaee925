// Scoring of docking solutions against ambiguous interaction restraints.
//
// The user may mark residues of the receptor or the ligand as active: each
// should end up in contact with the partner molecule. Marking passive
// residues on a molecule limits the partner's contacts to its passive and
// active residues; with no passive list every residue of a molecule may
// satisfy the partner's restraints. Residue lists are the slots' 0-based
// residue indices of the store (molecule_slot active and passive); an index
// outside the molecule is ignored. Hydrogens never take part.
//
// An active residue is satisfied when the effective surface distance
//   D = ( sum_a sum_b d_ab^-6 )^(-1/6),   d_ab = |a - b| - r_a - r_b,
// a over its heavy atoms and b over the partner's allowed heavy atoms (van der
// Waals radii r, Angstrom), lies below the restraint distance d0; each
// satisfied residue adds -w to the solution's restraint energy Eair, and
// every solution leaves with Etotal = Eshape + Eforce + Eair, restraints
// enabled or not. Positions are read in the receptor's docking frame: the
// receptor model's own, the ligand model's carried there by the solution's
// pose (vok_solution_pose).
//
// Nothing is kept between calls; the working arrays are guarded memory freed
// before return, and both stores' user transforms are the same after a call
// as before it.
#pragma once

#include "vok_molecule.h"
#include "vok_search_settings.h"

// Rescores every solution of results with the restraint switch, energy w and
// distance d0 of params (restraint_enable, restraint_energy,
// restraint_distance). Prints "\n" and then, when restraints are off or
// neither slot has an active residue, "No AIRs enabled or defined. Skipping
// restraint checks.\n"; otherwise "Applying AIRs to %d docking
// solutions...\n\n" and "Restraints done in %.2lf seconds.\n". Does nothing
// without solutions; a failed allocation is reported by the memory service
// and leaves Eair 0 everywhere.
void vok_restraint(const search_params *params, docking_results *results, molecule_slot *receptor,
                   molecule_slot *ligand);
