// Three-fold symmetry filter: candidates built from known screw motions (a
// turn about an axis that misses the origin, plus a rise along it) are
// decomposed into docking angles and must pass exactly when the motion
// closes a ring of three copies; the centre-triangle test is checked at its
// angle bounds on triangles laid out around their centroid.
#include "vok_fit.h"
#include "vok_test_geom.h"
#include "vok_threefold.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct candidate {
  double R, beta_r, gamma_r, alpha_l, beta_l, gamma_l;
};

// The screw: turn by turn_deg about the line through q along axis, then rise
// along the axis by rise times the origin's distance from that line.
rigid_transform screw(vector3 axis, point3 q, double turn_deg, double rise) {
  vector3 a = v_unit(axis);
  double rho = d_ptl(pt_zero(), {q, a});
  rigid_transform turn = tf_tftf(tf_tftf(tf_origin(q), tf_rotv(a, deg2rad(turn_deg))), tf_1_point(q));
  return tf_tftf(turn, tf_v(v_lambdav(rise * rho, a)));
}

// The docking angles whose relation is B: the ligand copy sits at B^-1.
candidate candidate_of(rigid_transform B) {
  candidate c;
  polar_ligand_tf(tf_inverse(B), &c.R, &c.beta_r, &c.gamma_r, &c.alpha_l, &c.beta_l, &c.gamma_l);
  return c;
}

rigid_transform relation_of(candidate c) {
  return vok_threefold_relation(c.R, c.beta_r, c.gamma_r, c.alpha_l, c.beta_l, c.gamma_l);
}

int check(candidate c) { return vok_check_threefold(c.R, c.beta_r, c.gamma_r, c.alpha_l, c.beta_l, c.gamma_l); }

// Centres of the reference copy and its images under B and B^-1.
int centre_triangle(rigid_transform B) {
  point3 o = pt_zero();
  return vok_threefold_triangle(o, pt_tfpt(B, o), pt_tfpt(tf_inverse(B), o));
}

// Rise (per unit distance of the origin from the axis) at which a screw of
// this turn puts the three centres exactly at an equilateral triangle:
// 2 (1 - cos t)(-1 - 2 cos t) = 3 rise^2, real for turns of 120 to 240.
double equilateral_rise(double turn_deg) {
  double c = std::cos(deg2rad(turn_deg));
  return std::sqrt(2.0 * (1.0 - c) * (-1.0 - 2.0 * c) / 3.0);
}

struct screw_row {
  const char *name;
  vector3 axis;
  point3 q;
  double turn, rise;
  int ring;      // expected result of the whole filter
  int triangle;  // expected result of the centre triangle alone
};

void run_screws(const screw_row *rows, int n) {
  for (int i = 0; i < n; i++) {
    const screw_row &r = rows[i];
    rigid_transform B = screw(r.axis, r.q, r.turn, r.rise);
    candidate c = candidate_of(B);
    // The angles must give back the motion they were taken from, or the
    // rest of the row tests something else.
    expect_tf(relation_of(c), B, 1e-9, r.name);
    EXPECT_EQ(check(c), r.ring) << r.name;
    EXPECT_EQ(centre_triangle(B), r.triangle) << r.name;
  }
}

TEST(ThreefoldFilter, ScrewMotionsPassOnlyWhenTheyCloseARing) {
  const screw_row rows[] = {
      {"three-fold about an offset z axis", {0, 0, 1}, {10, 0, 0}, 120, 0, 1, 1},
      {"three-fold turning 240 degrees", {1, 2, -0.5}, {3, -8, 5}, 240, 0, 1, 1},
      {"tilted three-fold far from the origin", {-1, 1, 1}, {0, 25, -4}, 120, 0, 1, 1},
      {"near three-fold turning 125 degrees", {0.3, -1, 0.2}, {6, 1, 2}, 125, 0, 1, 1},
      {"turn of 130 degrees pinches a corner", {0, 0, 1}, {10, 0, 0}, 130, 0, 0, 0},
      // The edges of the window for a pure turn. The copies sit on a circle
      // about the axis at 0 and +-t, so the centre triangle's angle between
      // the two images is 2 atan(3 cot(t/2)): 126.97 at t = 112.5, which the
      // turn window includes, and 111.89 at t = 127.5, below the triangle's
      // 112.5. A pure turn therefore passes from 112.5 to 126.97 degrees.
      {"pure turn on the low bound, read back a hair below it", {0, 0, 1}, {10, 0, 0}, 112.5, 0, 1, 1},
      {"tilted pure turn of 112.5 degrees", {1, -2, 0.5}, {-4, 9, 6}, 112.5, 0, 1, 1},
      {"pure turn of 126.9 degrees, just inside", {0.3, -1, 0.2}, {6, 1, 2}, 126.9, 0, 1, 1},
      {"pure turn of 127.5 degrees: its triangle angle is 111.89", {0, 0, 1}, {10, 0, 0}, 127.5, 0, 0, 0},
      {"three-fold with a helical rise", {0, 1, 0}, {8, 0, 3}, 120, 1.0, 0, 0},
      {"pure shift", {1, 0, 0}, {0, 3, 0}, 0, 2.0, 0, 0},
      {"axis through the reference copy", {0, 0, 1}, {0, 0, 5}, 120, 0, 0, 0},
  };
  run_screws(rows, (int)(sizeof rows / sizeof rows[0]));
}

// Screws turning 135 to 180 degrees with the rise that makes the centres of
// the three copies equilateral: the centre triangle alone lets them through,
// but applied three times they climb a helix instead of closing a ring.
TEST(ThreefoldFilter, HelicalScrewWithEquilateralCentresFails) {
  const screw_row rows[] = {
      {"two-fold screw", {0, 0, 1}, {10, 0, 0}, 180, 2.0 / std::sqrt(3.0), 0, 1},
      {"150 degree screw", {1, 1, 0}, {0, 0, 12}, 150, equilateral_rise(150), 0, 1},
      {"135 degree screw", {2, -1, 1}, {5, 5, 0}, 135, equilateral_rise(135), 0, 1},
  };
  run_screws(rows, (int)(sizeof rows / sizeof rows[0]));
}

// Corners at directions +-phi/2 and 180 degrees from c = shift: their centroid
// is c, the angle between the first two is phi, the other two 180 - phi/2.
int triangle_with_angle(double phi_deg, point3 shift) {
  double h = 0.5 * deg2rad(phi_deg), r = 7.0;
  vector3 u1 = v_make(r * std::cos(h), r * std::sin(h), 0.0);
  vector3 u2 = v_make(r * std::cos(h), -r * std::sin(h), 0.0);
  point3 c1 = pt_ptv(shift, u1), c2 = pt_ptv(shift, u2);
  point3 c0 = pt_ptv(shift, v_neg(v_add(u1, u2)));
  return vok_threefold_triangle(c0, c1, c2);
}

TEST(ThreefoldTriangle, AngleWindowIncludesItsBounds) {
  const double eps = 1e-6;
  struct row {
    double phi;
    int pass;
  } rows[] = {
      {120.0, 1}, {112.5 + eps, 1}, {112.5 - eps, 0}, {127.5 - eps, 1}, {127.5 + eps, 0}, {100.0, 0}, {140.0, 0},
  };
  for (const row &r : rows)
    for (point3 shift : {pt_make(0, 0, 0), pt_make(-30, 12, 55)})
      EXPECT_EQ(triangle_with_angle(r.phi, shift), r.pass) << r.phi << " degrees at x = " << shift.x;
}

TEST(ThreefoldTriangle, CoincidentCornersFail) {
  point3 p = pt_make(1, 2, 3);
  EXPECT_EQ(vok_threefold_triangle(p, p, p), 0);
  EXPECT_EQ(vok_threefold_triangle(p, p, pt_make(4, 2, 3)), 0);
}

}  // namespace
