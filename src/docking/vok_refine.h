// Soft molecular-mechanics refinement of docking orientations.
//
// The last stage of a pair's docking search hands its best orientations to
// vok_refine, which, by the post-processing level,
//   1  counts the main-chain bumps of each orientation (pairs of main-chain
//      atoms, class 'b' or named O, CB, O1P, O2P, closer than 1.5 A);
//   2  also re-scores it with a soft interaction energy (Eforce, and
//      Etotal = Eforce + Eshape);
//   3  also minimises that energy over a small rigid move of the ligand
//      (+-7.5 degrees, +-0.75 A) and writes the moved orientation back.
// The energy sums, over receptor-ligand atom pairs within 9 A, tabulated soft
// Lennard-Jones, Coulomb (distance-dependent dielectric) and 12-10
// hydrogen-bond terms per atom, adds them per residue and forgives the single
// worst residue of each molecule when it is repulsive; units kJ/mol.
//
// Orientations are the docking frame's: five angles per orientation (ligand
// alpha, beta, gamma, receptor beta, gamma; radians, z-y-z Euler) and the
// separation R12 (A) of the two expansion centres along z. The arrays are the
// caller's; only the entries processed are written.
//
// With worker tasks configured and the shared work blocks present, the
// orientations are spread over forked tasks (orientation s to task
// s mod ntask), which hand their results back through the search hit blocks
// of vok_solutions; the lead only collects. The result is the same as the
// serial path's, orientation by orientation.
//
// The tables and atom arrays (vok_refine_mm.h) live only during one call.
#pragma once

#include "vok_molecule.h"
#include "vok_solutions.h"

#include <cstdint>

// The post-processing levels.
enum { REFINE_NONE = 0, REFINE_BUMPS = 1, REFINE_ENERGY = 2, REFINE_MINIMISE = 3 };

// Refines count orientations of model receptor_model of `receptor` against
// model ligand_model of `ligand`: bumps at every level, Eforce and Etotal at
// levels 2 and 3, the angles and R12 at level 3. q_factor caps the soft core
// (the docking Q factor, 11 by default); es_scale is accepted and not used.
// Returns the number of orientations processed: count, or fewer when the
// progress hook asked to stop (serial path only); count at once, with
// *elapsed 0, for level <= 0. Reports its work and timing through vok_msg.
int vok_refine(const molecule_slot *receptor, const molecule_slot *ligand, int receptor_model, int ligand_model,
               int level, int count, float *e_total, const float *e_shape, float *e_force, float *r12,
               float (*angles)[5], int16_t *bumps, double *elapsed, double q_factor, double es_scale);

// The refinement takes its forked path only when shared work block 2 exists
// (vok_work_block(2): it marks that the program made the blocks the tasks
// report through).
