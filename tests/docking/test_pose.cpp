// The pose of a solution against rotations written out by hand: the
// ligand's z-y-z turn, the lift along z, then the receptor's turn undone.
#include "vok_molecule.h"
#include "vok_test_geom.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const float Q = (float)(M_PI / 2);  // a quarter turn

struct pose_case {
  const char *name;
  docking_solution s;
  point3 in, out;
};

docking_solution solution(float r12, float a, float b, float g, float rb, float rg) {
  docking_solution s{};
  s.r12 = r12;
  s.ligand_alpha = a, s.ligand_beta = b, s.ligand_gamma = g;
  s.receptor_beta = rb, s.receptor_gamma = rg;
  return s;
}

// Rz(q) takes x to y; Ry(q) takes z to x and x to -z.
const pose_case Cases[] = {
    {"NoTurnLiftsAlongZ", solution(10, 0, 0, 0, 0, 0), {1, 2, 3}, {1, 2, 13}},
    {"LigandAlphaTurnsAboutZ", solution(5, Q, 0, 0, 0, 0), {1, 0, 0}, {0, 1, 5}},
    // Rz(alpha) Ry(beta) Rz(gamma): gamma first takes x to y, beta leaves y,
    // alpha takes y to -x.
    {"LigandAnglesComposeZYZ", solution(0, Q, Q, Q, 0, 0), {1, 0, 0}, {-1, 0, 0}},
    // The receptor's Ry(q) undone: the lift (0, 0, 7) goes to (-7, 0, 0).
    {"ReceptorBetaIsUndone", solution(7, 0, 0, 0, Q, 0), {0, 0, 0}, {-7, 0, 0}},
    // Undoing Ry(q) Rz(q): first Ry(-q) takes (0, 0, 2) to (-2, 0, 0), then
    // Rz(-q) takes it to (0, 2, 0).
    {"ReceptorGammaIsUndoneLast", solution(2, 0, 0, 0, Q, Q), {0, 0, 0}, {0, 2, 0}},
};

TEST(solution_pose, MapsPointsAsTheTurnsWrittenOut) {
  for (const pose_case &c : Cases) {
    SCOPED_TRACE(c.name);
    expect_pt(pt_tfpt(vok_solution_pose(&c.s, c.s.r12), c.in), c.out, 1e-6);
  }
}

}  // namespace
