// The pose of a docking solution.
#include "vok_pose.h"

rigid_transform vok_solution_pose(const docking_solution *s) {
  rigid_transform lig = tf_euler(s->ligand_alpha, s->ligand_beta, s->ligand_gamma);
  // The receptor's alpha is always 0 here; only its beta and gamma enter the pose.
  rigid_transform rec = tf_euler(0.0, s->receptor_beta, s->receptor_gamma);
  // Chains the ligand rotation, a shift of r12 along z, then the transposed receptor rotation.
  return tf_tftf(tf_tftf(lig, tf_v({0.0, 0.0, s->r12})), tf_transpose(rec));
}
