// Three-fold symmetry filter: the relation of a candidate, the triangle of
// the three copy centres and the turn of the relation.
#include "vok_threefold.h"

// Half-width of the window about 120 degrees for the angles of the centre
// triangle and for the turn of the relation, and the smallest share of the
// largest centroid distance a corner may have.
static const double kAngleWindow = 7.5;
static const double kMinDistanceShare = 0.75;
// The bounds are included, but the angles are computed: the relation is
// composed from Euler angles and its turn read back through an arc cosine of
// the trace, which lands some 1e-14 degrees to either side of an exact
// bound (a pure turn of 112.5 degrees reads 112.49999999999999). This slack,
// far below any angle that matters, lets a value on the bound pass.
static const double kRoundingSlack = 1e-9;

static bool near_120(double degrees) {
  return degrees >= 120.0 - kAngleWindow - kRoundingSlack && degrees <= 120.0 + kAngleWindow + kRoundingSlack;
}

rigid_transform vok_threefold_relation(double R, double beta_r, double gamma_r, double alpha_l, double beta_l,
                                       double gamma_l) {
  rigid_transform Rr = tf_euler(0.0, beta_r, gamma_r);
  rigid_transform Rl = tf_euler(alpha_l, beta_l, gamma_l);
  return tf_tftf(tf_tftf(Rr, tf_v(v_make(0.0, 0.0, -R))), tf_transpose(Rl));
}

int vok_threefold_triangle(point3 c0, point3 c1, point3 c2) {
  const point3 corner[3] = {c0, c1, c2};
  point3 c = pt_average(3, corner);
  double d[3], dmax = 0.0;
  for (int i = 0; i < 3; i++) {
    // Coincident corners give an angle of 0 at c and so fail here.
    if (!near_120(rad2deg(a_ptptpt(corner[i], c, corner[(i + 1) % 3])))) return 0;
    d[i] = d_ptpt(c, corner[i]);
    if (d[i] > dmax) dmax = d[i];
  }
  // The corners' offsets from c sum to zero, so by the law of sines each
  // distance is proportional to the sine of the angle between the other two
  // corners; inside the window that keeps them above 0.86 of the largest,
  // and this test only guards against a wider window.
  for (double di : d)
    if (di < kMinDistanceShare * dmax) return 0;
  return 1;
}

int vok_check_threefold(double R, double beta_r, double gamma_r, double alpha_l, double beta_l, double gamma_l) {
  rigid_transform B = vok_threefold_relation(R, beta_r, gamma_r, alpha_l, beta_l, gamma_l);
  // B^3 = I needs a turn of 120 degrees (240 reads as 120 about the reversed
  // axis). The triangle alone cannot see this: a two-fold screw whose rise is
  // 2 / sqrt(3) times the reference centre's distance from its axis also puts
  // the three centres at an equilateral triangle, yet its copies form a
  // helix, never a ring.
  if (!near_120(rad2deg(axis_tf(B).angle))) return 0;
  // The reference copy's centre is the origin; as B is affine, the centres of
  // its images are B(0) and B^-1(0).
  point3 o = pt_zero();
  return vok_threefold_triangle(o, pt_tfpt(B, o), pt_tfpt(tf_inverse(B), o));
}
