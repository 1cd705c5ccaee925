// Rigid transforms, Euler angles and reference frames.
#include <gtest/gtest.h>

#include <string>

#include "../runtime/vok_capture.h"
#include "oracle_rows.h"
#include "vok_test_geom.h"
#include "vok_transform.h"

namespace {

// Written to full double precision because several checks compare angles exactly, such as the
// snapped beta in PoleSnapThreshold, which must equal PI bit for bit.
const double PI = 3.14159265358979323846;
// An absolute tolerance for coordinates, lengths and distances in the frame and rzr tests; the
// angle and matrix checks pass their own tolerances.
const double TOL = 1e-12;

// The rotation block of nine row-major numbers.
rigid_transform rows9(const double *r) {
  // Callers pass a pointer to where the nine numbers start in an oracle row: &r[3] after three
  // Euler angles, &r[4] after an axis and an angle, and &r[0] in the extraction rows.
  return tf_3_vectors(v_make(r[0], r[1], r[2]), v_make(r[3], r[4], r[5]), v_make(r[6], r[7], r[8]));
}

// Difference of two angles reduced into (-pi, pi].
double angle_diff(double a, double b) { return std::remainder(a - b, 2 * PI); }

// A general transform with rotation and translation.
rigid_transform sample_tf(double a, double b, double g, vector3 t) {
  // Because tf_tftf applies its first argument first, a point is rotated and then shifted by t, so
  // v_tf of the result gives t back, for example y = -5 in TranslationsAndBlocks.
  return tf_tftf(tf_euler(a, b, g), tf_v(t));
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

TEST(Transform, ElementaryRotationsAreRightHanded) {
  struct {
    const char *name;
    rigid_transform r;
    point3 from, to;
  } cases[] = {
      {"x turns y to z", tf_rotx(PI / 2), {0, 1, 0}, {0, 0, 1}},
      {"y turns z to x", tf_roty(PI / 2), {0, 0, 1}, {1, 0, 0}},
      {"z turns x to y", tf_rotz(PI / 2), {1, 0, 0}, {0, 1, 0}},
      {"about (1,1,1) cycles axes", tf_rotv(v_make(2, 2, 2), 2 * PI / 3), {1, 0, 0}, {0, 1, 0}},
  };
  // The last case gives the axis as (2, 2, 2), which is not of unit length, so it passes only if
  // tf_rotv uses the axis's direction alone; a third of a turn about the diagonal carries x to y.
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    expect_pt(c.to, pt_tfpt(c.r, c.from));
  }
}

TEST(Transform, TranslationsAndBlocks) {
  point3 p = pt_make(1, 2, 3);
  // tf_1_point(p) shifts by p, so (1, 2, 3) goes to (2, 4, 6), while tf_origin(p) shifts by -p and
  // sends p to the origin.
  expect_pt(pt_make(2, 4, 6), pt_tfpt(tf_1_point(p), p));
  expect_pt(pt_zero(), pt_tfpt(tf_origin(p), p));
  expect_pt(pt_make(1, 1, 1), pt_tfpt(tf_translate(v_make(0, -1, -2)), p));
  expect_pt(pt_make(3, 6, 9), pt_tfpt(tf_scale(3), p));
  // The three points fill the rotation rows in turn, so row 1 is (4, 5, 6), giving m[1][2] = 6,
  // and the translation column stays zero.
  rigid_transform rows = tf_3_points(pt_make(1, 2, 3), pt_make(4, 5, 6), pt_make(7, 8, 9));
  EXPECT_EQ(6, rows.m[1][2]);
  EXPECT_EQ(0, rows.m[2][3]);
  rigid_transform tf = sample_tf(0.3, 1.2, 2.0, v_make(4, -5, 6));
  // A tolerance of 0.0 requires an exact copy, not a recomputed one.
  expect_tf(tf, tf_copy(tf), 0.0);
  EXPECT_EQ(-5, v_tf(tf).y);
  // tf_rtf keeps the rotation block and zeroes the translation column.
  EXPECT_EQ(0, tf_rtf(tf).m[1][3]);
  EXPECT_EQ(tf.m[0][2], tf_transpose(tf).m[2][0]);
  // The vector form ignores the translation.
  EXPECT_NEAR(0.0, v_tfv(tf_v(v_make(9, 9, 9)), v_make(0, 0, 0)).x, 0.0);
}

TEST(Transform, EulerMatricesMatchOracle) {
  auto rows = oracle_rows("euler_matrices.txt");
  // With fewer rows than this the test stops, so a short oracle file cannot pass with nothing
  // checked.
  ASSERT_GE(rows.size(), 15u);
  for (auto &r : rows) {
    SCOPED_TRACE("alpha " + std::to_string(r[0]) + " beta " + std::to_string(r[1]));
    expect_tf(rows9(&r[3]), tf_euler(r[0], r[1], r[2]), 1e-15);
  }
}

TEST(Transform, EulerProductOrder) {
  // Rz(alpha) Ry(beta) Rz(gamma): gamma is applied first.
  rigid_transform want = tf_tftf(tf_rotz(0.4), tf_tftf(tf_roty(1.3), tf_rotz(2.2)));
  // In application order, want is Rz(0.4), then Ry(1.3), then Rz(2.2), so alpha = 2.2 is the last
  // turn and gamma = 0.4 the first.
  expect_tf(want, tf_euler(2.2, 1.3, 0.4));
  // Zero angles must give the identity exactly, not only to rounding.
  expect_tf(tf_identity(), tf_euler(0, 0, 0), 0.0);
}

TEST(Transform, AxisAngleMatricesMatchOracle) {
  auto rows = oracle_rows("axis_matrices.txt");
  ASSERT_GE(rows.size(), 10u);
  // Each axis row holds the axis in r[0..2], the angle in r[3] and the matrix after it. tf_rotv
  // takes the raw axis, while tf_axis takes an angle-first pair with a unit axis; both must build
  // the same matrix.
  for (auto &r : rows) {
    vector3 axis = v_make(r[0], r[1], r[2]);
    rigid_transform want = rows9(&r[4]);
    expect_tf(want, tf_rotv(axis, r[3]), 1e-15);
    expect_tf(want, tf_axis({r[3], v_unit(axis)}), 1e-15);
  }
}

// ---------------------------------------------------------------------------
// Composition and inversion

TEST(Transform, ComposeAppliesFirstThenSecond) {
  rigid_transform a = sample_tf(0.3, 1.2, 2.0, v_make(4, -5, 6));
  rigid_transform b = sample_tf(5.1, 0.4, 0.9, v_make(-1, 2, 0.5));
  point3 p = pt_make(0.7, -3.2, 1.9);
  // Applying a and then b point by point must equal the single composed transform.
  expect_pt(pt_tfpt(b, pt_tfpt(a, p)), pt_tfpt(tf_tftf(a, b), p));
  rigid_transform c = tf_rotx(0.77);
  expect_tf(tf_tftf(tf_tftf(a, b), c), tf_tftf(a, tf_tftf(b, c)));
}

TEST(Transform, InverseUndoesBothWays) {
  rigid_transform tf = sample_tf(4.0, 2.5, 1.0, v_make(10, -20, 30));
  // Both orders of composition are checked, so tf_inverse has to be a two-sided inverse.
  expect_tf(tf_identity(), tf_tftf(tf, tf_inverse(tf)));
  expect_tf(tf_identity(), tf_tftf(tf_inverse(tf), tf));
  point3 p = pt_make(1, 2, 3);
  expect_pt(p, pt_tfpt(tf_inverse(tf), pt_tfpt(tf, p)));
}

TEST(Transform, SplitsRecompose) {
  rigid_transform tf = sample_tf(1.0, 0.5, 3.0, v_make(1, -2, 3));
  vector3 t, v;
  rigid_transform r, r2;
  // tr_tf gives a rotation followed by a shift of t, and rt_tf gives a shift of v followed by the
  // rotation r2; each must rebuild tf.
  tr_tf(tf, t, r);
  expect_tf(tf, tf_tftf(r, tf_v(t)));
  rt_tf(tf, r2, v);
  expect_tf(tf, tf_tftf(tf_v(v), r2));
}

TEST(Transform, GraphicsFormRoundTrips) {
  rigid_transform tf = sample_tf(0.1, 0.2, 0.3, v_make(7, 8, 9));
  double gl[16];
  // gl_tf writes the matrix column by column, so the translation lands in slots 12 to 14, the
  // bottom row in slots 3, 7, 11 and 15, and m[1][0] in slot 1.
  gl_tf(tf, gl);
  EXPECT_EQ(7, gl[12]);
  EXPECT_EQ(8, gl[13]);
  EXPECT_EQ(9, gl[14]);
  EXPECT_EQ(1, gl[15]);
  EXPECT_EQ(0, gl[3]);
  EXPECT_EQ(tf.m[1][0], gl[1]);  // column-major
  EXPECT_EQ(tf.m[0][1], gl[4]);
  expect_tf(tf, tf_gl(gl), 0.0);
}

// ---------------------------------------------------------------------------
// Euler angles back from a rotation

TEST(EulerTf, RoundTripsAndLandsInRange) {
  // Only the first three numbers of each oracle row are used here. The grid adds 9 alphas, 13
  // betas from 0 to 3.0 and 7 gammas, 819 rows in all, including beta = 0 on a pole.
  auto rows = oracle_rows("euler_matrices.txt");
  for (double a = 0.0; a < 2 * PI; a += 0.7)
    for (double b = 0.0; b <= PI; b += 0.25)
      for (double g = 0.0; g < 2 * PI; g += 0.9) rows.push_back({a, b, g});
  for (auto &r : rows) {
    rigid_transform R = tf_euler(r[0], r[1], r[2]);
    double a, b, g;
    euler_tf(R, a, b, g);
    SCOPED_TRACE(std::to_string(r[0]) + " " + std::to_string(r[1]) + " " + std::to_string(r[2]));
    // Every extraction must fall in the canonical ranges, beta in [0, pi] and alpha and gamma in
    // [0, 2 pi], whatever range the inputs came from.
    EXPECT_GE(b, 0.0);
    EXPECT_LE(b, PI);
    EXPECT_GE(a, 0.0);
    EXPECT_LE(a, 2 * PI);
    EXPECT_GE(g, 0.0);
    EXPECT_LE(g, 2 * PI);
    // Outside the snapped polar caps the matrix comes back to rounding.
    if (std::fabs(std::cos(r[1])) < 0.999999) expect_tf(R, tf_euler(a, b, g), 1e-13);
  }
}

TEST(EulerTf, MatchesOracleAngles) {
  auto rows = oracle_rows("euler_extraction.txt");
  ASSERT_GE(rows.size(), 10u);
  for (auto &r : rows) {
    double a, b, g;
    // Extraction rows hold nine matrix entries, then the expected alpha, beta and gamma in
    // r[9..11]. alpha and gamma are compared through angle_diff, so an oracle value of -0.1
    // matches a returned 2 pi - 0.1.
    euler_tf(rows9(&r[0]), a, b, g);
    EXPECT_NEAR(0.0, angle_diff(r[9], a), 1e-12);
    EXPECT_NEAR(r[10], b, 1e-12);
    EXPECT_NEAR(0.0, angle_diff(r[11], g), 1e-12);
  }
}

// At the poles only alpha + gamma (beta = 0) or alpha - gamma (beta = pi) is
// defined; it comes back in alpha, with gamma = 0.
TEST(EulerTf, PolesComeBackInCanonicalForm) {
  struct {
    const char *name;
    double a, b, g;
    // No expected gamma is listed because the canonical pole form always returns gamma = 0.
    double want_a, want_b;
  } cases[] = {
      {"identity", 0, 0, 0, 0, 0},
      {"Rz(1)", 1.0, 0, 0, 1.0, 0},
      {"Rz(5)", 5.0, 0, 0, 5.0, 0},
      {"beta 0 sum", 1.0, 0, 2.0, 3.0, 0},
      {"beta 0 sum past 2 pi", 4.0, 0, 3.5, 7.5 - 2 * PI, 0},
      {"beta pi difference", 2.5, PI, 1.0, 1.5, PI},
      {"beta pi negative difference", 1.0, PI, 2.5, 2 * PI - 1.5, PI},
      {"beta pi only", 0, PI, 0, 0, PI},
  };
  // Worked cases: 4.0 + 3.5 = 7.5 wraps to 7.5 - 2 pi, about 1.217, and at beta = pi the
  // difference 1.0 - 2.5 = -1.5 comes back as 2 pi - 1.5.
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    rigid_transform R = tf_euler(c.a, c.b, c.g);
    double a, b, g;
    euler_tf(R, a, b, g);
    EXPECT_NEAR(c.want_a, a, 1e-12);
    // Exact equality is used because the poles snap beta to exactly 0 or PI.
    EXPECT_EQ(c.want_b, b);
    EXPECT_EQ(0.0, g);
    expect_tf(R, tf_euler(a, b, g));
  }
}

TEST(EulerTf, PoleSnapThreshold) {
  // cos(1e-3) = 0.9999995 is taken as the pole; cos(2e-3) = 0.999998 is not.
  double a, b, g;
  // A tilt of 1e-3 is dropped, so alpha takes the sum 0.5 + 0.7 = 1.2, and only to 1e-6 because
  // the lost tilt perturbs the matrix.
  euler_tf(tf_euler(0.5, 1e-3, 0.7), a, b, g);
  EXPECT_EQ(0.0, b);
  EXPECT_EQ(0.0, g);
  EXPECT_NEAR(1.2, a, 1e-6);
  // At 2e-3 there is no snap, and all three angles come back separately.
  euler_tf(tf_euler(0.5, 2e-3, 0.7), a, b, g);
  EXPECT_NEAR(2e-3, b, 1e-12);
  EXPECT_NEAR(0.5, a, 1e-9);
  EXPECT_NEAR(0.7, g, 1e-9);
  // Near beta = pi the difference 0.5 - 0.7 = -0.2 is wrapped to 2 pi - 0.2.
  euler_tf(tf_euler(0.5, PI - 1e-3, 0.7), a, b, g);
  EXPECT_EQ(PI, b);
  EXPECT_NEAR(2 * PI - 0.2, a, 1e-6);
}

// ---------------------------------------------------------------------------
// Axis and angle back from a rotation

TEST(AxisTf, RecoversAxisAndAngle) {
  auto rows = oracle_rows("axis_matrices.txt");
  for (auto &r : rows) {
    if (r[3] >= PI) continue;  // half turns: below
    // The expected axis is normalised, because axis_tf returns a unit axis whatever length the
    // oracle row used.
    vector3 u = v_unit(v_make(r[0], r[1], r[2]));
    axis_angle aa = axis_tf(rows9(&r[4]));
    EXPECT_NEAR(r[3], aa.angle, 1e-12);
    EXPECT_NEAR(u.x, aa.axis.x, 1e-12);
    EXPECT_NEAR(u.y, aa.axis.y, 1e-12);
    EXPECT_NEAR(u.z, aa.axis.z, 1e-12);
  }
}

TEST(AxisTf, IdentityHasTheDiagonalAxis) {
  // A zero turn has no axis of its own, so the result is pinned to the unit diagonal, 1/sqrt(3) in
  // each component.
  axis_angle aa = axis_tf(tf_identity());
  EXPECT_EQ(0.0, aa.angle);
  double s = 1.0 / std::sqrt(3.0);
  EXPECT_NEAR(s, aa.axis.x, 1e-15);
  EXPECT_NEAR(s, aa.axis.y, 1e-15);
  EXPECT_NEAR(s, aa.axis.z, 1e-15);
}

// A trace rounded past 3 used to give an arc cosine of NaN.
TEST(AxisTf, TraceRoundedPastThreeIsAngleZero) {
  rigid_transform r = tf_identity();
  // 1.0000000000000002 is the next double above 1, so the trace sits just past 3.
  r.m[2][2] = 1.0000000000000002;
  axis_angle aa = axis_tf(r);
  EXPECT_EQ(0.0, aa.angle);
  // Summing the components lets one isnan check catch a NaN in any of them.
  EXPECT_FALSE(std::isnan(aa.axis.x + aa.axis.y + aa.axis.z));
}

// For a half turn the axis comes from the diagonal; its component signs used
// to be read from r01 and r02 alone, which are zero for an axis perpendicular
// to x, so the turn about (0, 1, -1) came back about (0, 1, 1).
TEST(AxisTf, HalfTurnAxisPerpendicularToX) {
  struct {
    const char *name;
    vector3 axis;
  } cases[] = {
      {"(0, 1, -1)", {0, 1, -1}}, {"(0, 0, 1)", {0, 0, 1}}, {"(1, -2, 2)", {1, -2, 2}},
      {"(-3, 0, 4)", {-3, 0, 4}}, {"(0, -1, -1)", {0, -1, -1}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    rigid_transform R = tf_rotv(c.axis, PI);
    axis_angle aa = axis_tf(R);
    EXPECT_NEAR(PI, aa.angle, 1e-7);
    // A half turn about u equals one about -u, so only the absolute value of the dot product is
    // checked; rebuilding the matrix then confirms the axis.
    EXPECT_NEAR(1.0, std::fabs(dot_product(aa.axis, v_unit(c.axis))), 1e-12);
    expect_tf(R, tf_rotv(aa.axis, aa.angle), 1e-7);
  }
}

// ---------------------------------------------------------------------------
// Rotation, shift along z, rotation

TEST(RzrTf, RecomposesWithAShiftAlongZ) {
  // The second case has beta = 0 and a shift already along z, and the third has no shift, so dist
  // must come out as 0.
  rigid_transform cases[] = {
      sample_tf(0.3, 1.2, 2.0, v_make(4, -5, 6)),
      sample_tf(2.0, 0.0, 0.0, v_make(0, 0, -3)),
      sample_tf(1.0, 2.0, 3.0, v_make(0, 0, 0)),
  };
  for (auto &tf : cases) {
    rigid_transform r2, r1;
    double dist;
    // rzr_tf splits tf into a rotation r2 with no shift, a shift of dist along z, and a rotation
    // r1, applied in that order, as the rebuild below shows.
    rzr_tf(tf, r2, dist, r1);
    EXPECT_NEAR(mag_vector(v_tf(tf)), dist, TOL);
    EXPECT_NEAR(0.0, mag_vector(v_tf(r2)), 1e-12);
    expect_tf(tf, tf_tftf(r2, tf_tftf(tf_v(v_make(0, 0, dist)), r1)));
  }
}

// ---------------------------------------------------------------------------
// Reference frames

TEST(Frames, OriginAndZAxis) {
  // Each pair walks a different branch: d.y zero or not, d.x zero or not,
  // d.z negative, zero or positive.
  struct {
    const char *name;
    point3 p1, p2;
  } cases[] = {
      {"general", {1, 2, 3}, {4, -2, 8}},
      {"general below", {1, 2, 3}, {-2, 5, -1}},
      {"in the xz plane, z below", {0, 0, 0}, {2, 0, -1}},
      {"in the xz plane, z above", {0, 0, 0}, {2, 0, 1}},
      {"along -x", {1, 1, 1}, {-2, 1, 1}},
      {"along +x", {0, 0, 0}, {3, 0, 0}},
      {"along y", {0, 0, 0}, {0, 2, 0}},
      {"x zero", {5, 0, 0}, {5, -2, 7}},
      {"already on -z", {0, 0, 0}, {0, 0, -4}},
      {"on +z", {1, 2, 3}, {1, 2, 7}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    // In each frame, p1 must go to the origin and p2 to distance d down the chosen z half-axis.
    double d = d_ptpt(c.p1, c.p2);
    rigid_transform neg = tf_origin_negz(c.p1, c.p2), pos = tf_origin_posz(c.p1, c.p2);
    expect_pt(pt_zero(), pt_tfpt(neg, c.p1));
    expect_pt(pt_make(0, 0, -d), pt_tfpt(neg, c.p2));
    expect_pt(pt_zero(), pt_tfpt(pos, c.p1));
    expect_pt(pt_make(0, 0, d), pt_tfpt(pos, c.p2));
    expect_tf(tf_identity(), tf_tftf(neg, tf_inverse(neg)));  // still rigid
  }
}

TEST(Frames, ThirdPointInTheXzHalfPlane) {
  struct {
    const char *name;
    point3 p1, p2, p3;
  } cases[] = {
      {"general", {1, 2, 3}, {4, -2, 8}, {0, 0, 0}},
      {"p3 on the far side", {1, 2, 3}, {4, -2, 8}, {6, 9, -1}},
      {"axes", {0, 0, 0}, {0, 0, 1}, {0, -1, 0}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Both variants run on the same points, and only the sign of p2's z differs.
    for (int posz = 0; posz < 2; posz++) {
      rigid_transform t = posz ? tf_origin_posz_posx(c.p1, c.p2, c.p3)
                               : tf_origin_negz_posx(c.p1, c.p2, c.p3);
      double d = d_ptpt(c.p1, c.p2);
      expect_pt(pt_zero(), pt_tfpt(t, c.p1));
      expect_pt(pt_make(0, 0, posz ? d : -d), pt_tfpt(t, c.p2));
      point3 q = pt_tfpt(t, c.p3);
      // p3 must land in the xz plane with x >= 0 and keep its distance from p1, since the frame
      // moves no lengths.
      EXPECT_NEAR(0.0, q.y, TOL);
      EXPECT_GE(q.x, 0.0);
      EXPECT_NEAR(d_ptpt(c.p1, c.p3), d_ptpt(pt_zero(), q), TOL);
    }
  }
}

TEST(Frames, DirectionsOntoZAndIntoXz) {
  point3 p = pt_make(1, -2, 3);
  vector3 vz = v_make(1, 2, -2), vx = v_make(0, 1, 5);
  // |vz| = 3, so the direction vz, taken as a vector and unaffected by the shift, must map to (0,
  // 0, 3).
  rigid_transform t = tf_origin_poszv(p, vz);
  expect_pt(pt_zero(), pt_tfpt(t, p));
  expect_pt(pt_make(0, 0, 3), pt_v(v_tfv(t, vz)));
  rigid_transform u = tf_origin_poszv_posxv(p, vz, vx);
  expect_pt(pt_make(0, 0, 3), pt_v(v_tfv(u, vz)));
  // The second direction vx only needs to fall in the xz half-plane with x >= 0, not onto an axis.
  vector3 w = v_tfv(u, vx);
  EXPECT_NEAR(0.0, w.y, TOL);
  EXPECT_GE(w.x, 0.0);
}

TEST(Frames, TurnAboutALine) {
  point3 p1 = pt_make(1, 2, 3), p2 = pt_make(-1, 0, 4), p = pt_make(3, -1, 0);
  // The angles include a quarter turn and a negative one, so both directions of turning are
  // checked.
  for (double a : {0.3, PI / 2, 2.0, -1.0}) {
    // Both points on the line are fixed, and any other point turns about the line through them.
    rigid_transform t = tf_ptpta(p1, p2, a);
    expect_pt(p1, pt_tfpt(t, p1));
    expect_pt(p2, pt_tfpt(t, p2));
    // Right-handed about the direction from p2 towards p1.
    point3 want = pt_ptv(p1, v_tfv(tf_rotv(v_ptpt(p2, p1), a), v_ptpt(p1, p)));
    expect_pt(want, pt_tfpt(t, p));
  }
}

// ---------------------------------------------------------------------------
// Printing

TEST(Transform, PrintsRowsThenTheFixedBottomRow) {
  // message_capture collects the text that both print calls emit, so it can be compared as a
  // single string.
  message_capture printed;
  print_transformation(tf_v(v_make(1, 2, 3)));
  print_tf("T\n", tf_rotz(PI));
  // print_transformation adds its own heading, while print_tf prints the title it is given. Both
  // use six decimals and end with a blank line. In tf_rotz(PI), -sin(pi) is a tiny negative
  // number, so it prints as -0.000000.
  EXPECT_EQ("Transformation matrix is :\n"
            " 1.000000 0.000000 0.000000 1.000000\n"
            " 0.000000 1.000000 0.000000 2.000000\n"
            " 0.000000 0.000000 1.000000 3.000000\n"
            " 0.000000 0.000000 0.000000 1.000000\n\n"
            "T\n"
            " -1.000000 -0.000000 0.000000 0.000000\n"
            " 0.000000 -1.000000 0.000000 0.000000\n"
            " 0.000000 0.000000 1.000000 0.000000\n"
            " 0.000000 0.000000 0.000000 1.000000\n\n",
            printed.text());
}
