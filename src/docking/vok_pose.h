// The pose of a docking solution: where it puts the ligand relative to the
// receptor.
//
// A solution stores the receptor's turn (0, beta_r, gamma_r), the ligand's
// turn (alpha_l, beta_l, gamma_l), both z-y-z Euler angles in radians, and
// the separation R12 (Angstrom) of the two expansion centres along z. The
// search turned both molecules and set them R12 apart on z; undoing the
// receptor's turn afterwards expresses the ligand in the receptor's docking
// frame, so that every solution of a job shares one frame and poses can be
// compared point by point. Clustering and restraint scoring both place the
// ligand this way.
#pragma once

#include "vok_molecule.h"
#include "vok_transform.h"

// The pose P taking a point of the ligand model's docking frame into the
// receptor model's docking frame:
//   P = Rz(0)Ry(beta_r)Rz(gamma_r)^T  .  T(0, 0, R12)  .  E(alpha_l, beta_l, gamma_l)
// applied right to left (the ligand's turn first, then the lift along z,
// then the receptor's turn undone).
rigid_transform vok_solution_pose(const docking_solution *s);
