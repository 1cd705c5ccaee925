// Superposition, RMS deviation and rotation analysis: known motions are
// recovered, mirror images get the best proper rotation (scipy reference),
// degenerate point sets take their own branches, and the rotation analyses
// survive cosines rounded past one.
#include "vok_fit.h"

#include "../runtime/vok_capture.h"
#include "oracle_rows.h"
#include "vok_test_geom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

// Checks rigid superposition of point sets, RMS deviation, fits of coordinate triples packed in
// alm and anlm coefficient layouts, and recovery of Euler angles, axes and polar ligand parameters
// from rotations. The helpers draw seeded normal point clouds, move them by a known
// rigid_transform and test that a result is a proper rotation. Reference rows come from
// oracle_rows. Printed diagnostics are captured with message_capture and searched for their
// labels. Exact inputs must give back the motion within 1e-10. Mirror images and degenerate sets
// are checked only for properness and residual, where no exact motion exists.
static const double PI = 3.141592653589793;

static std::vector<point3> random_points(int n, unsigned seed, double scale = 10.0) {
  std::mt19937 gen(seed);
  // The fixed seed gives the same cloud on every run, with each coordinate drawn with standard
  // deviation scale.
  std::normal_distribution<double> g(0.0, scale);
  std::vector<point3> p(n);
  for (auto &q : p) q = {g(gen), g(gen), g(gen)};
  return p;
}

static std::vector<point3> moved(rigid_transform t, const std::vector<point3> &p) {
  std::vector<point3> q;
  for (auto &x : p) q.push_back(pt_tfpt(t, x));
  return q;
}

// Uses only the 3 by 3 block, so the translation does not affect the result.
static double determinant(rigid_transform t) {
  vector3 r0 = {t.m[0][0], t.m[0][1], t.m[0][2]}, r1 = {t.m[1][0], t.m[1][1], t.m[1][2]},
          r2 = {t.m[2][0], t.m[2][1], t.m[2][2]};
  return det_vvv(r0, r1, r2);
}

// Rotation block is orthonormal with determinant +1.
static void expect_proper_rotation(rigid_transform t, const char *what) {
  // Composing the block with its transpose must give the identity within 1e-12, which shows it is
  // orthonormal. The determinant check then rules out reflections, whose determinant is -1.
  rigid_transform rrt = tf_tftf(tf_rtf(t), tf_transpose(t));
  expect_tf(rrt, tf_identity(), 1e-12, what);
  EXPECT_NEAR(determinant(t), 1.0, 1e-12) << what;
}

// ---------------------------------------------------------------------------
// Superposition

TEST(Superposition, RecoversKnownMotionsOfRandomPoints) {
  auto pts = random_points(100, 7);
  // The cases cover a general motion, the identity, a half turn and a 1e-7 turn near the
  // degenerate angles, and a translation far from the origin that stresses centring.
  struct {
    const char *name;
    rigid_transform t;
  } cases[] = {
      {"general", tf_tftf(tf_euler(0.4, 1.9, 5.1), tf_v({12.0, -3.5, 40.0}))},
      {"identity", tf_identity()},
      {"half_turn", tf_tftf(tf_rotv({1, 2, 3}, PI), tf_v({-1, 0, 2}))},
      {"tiny_turn", tf_tftf(tf_rotz(1e-7), tf_v({0, 0, 0.5}))},
      {"far_from_origin", tf_tftf(tf_tftf(tf_v({500, 500, 500}), tf_euler(2.0, 0.3, 1.0)), tf_v({-800, 10, 0}))},
  };
  for (auto &c : cases) {
    auto fixed = moved(c.t, pts);
    rigid_transform out;
    // tf_fitpts returns the fit and also writes it through out. The next checks require both to
    // match exactly.
    rigid_transform got = tf_fitpts(&out, 100, pts.data(), fixed.data());
    expect_tf(got, c.t, 1e-10, c.name);
    expect_tf(out, got, 0.0, c.name);
    // fixed is an exact image of pts, so the residual must vanish.
    EXPECT_LT(rms_tf_pts(100, got, pts.data(), fixed.data()), 1e-10) << c.name;
  }
}

TEST(Superposition, IdenticalSetsGiveIdentityAndZeroRms) {
  auto pts = random_points(50, 3);
  rigid_transform t = tf_fitpts(nullptr, 50, pts.data(), pts.data());
  expect_tf(t, tf_identity(), 1e-12, "identical");
  EXPECT_LT(rms_tf_pts(50, t, pts.data(), pts.data()), 1e-12);
  // rms_pts compares the lists directly with no transform, so identical lists give exactly 0.
  EXPECT_EQ(rms_pts(50, pts.data(), pts.data()), 0.0);
}

TEST(Superposition, MatchesScipyIncludingMirrorImages) {
  auto rows = oracle_rows("superposition.txt");
  ASSERT_EQ(rows.size(), 4u);
  const char *names[] = {"noisy_rotation", "mirror_image", "planar_mirror", "small_mirror_with_noise"};
  for (size_t k = 0; k < rows.size(); k++) {
    auto &r = rows[k];
    // A row holds n, then the n moving and n fixed points as x, y, z (6n values), then nine
    // rotation entries from 1 + 6n, then the RMS at 10 + 6n. For example, n = 4 puts the rotation
    // at 25 to 33 and the RMS at 34.
    int n = (int)r[0];
    const point3 *moving = (const point3 *)&r[1], *fixed = moving + n;
    const double *R = &r[1 + 6 * n];
    double rms = r[10 + 6 * n];
    rigid_transform t = tf_fitpts(nullptr, n, moving, fixed);
    expect_proper_rotation(t, names[k]);
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 3; j++) EXPECT_NEAR(t.m[i][j], R[3 * j + i], 1e-9) << names[k];
    EXPECT_NEAR(rms_tf_pts(n, t, moving, fixed), rms, 1e-9) << names[k];
  }
}

TEST(Superposition, MirroredSetGetsRotationNotReflection) {
  // A chiral set and its mirror image (x negated): the best orthogonal
  // match is the reflection itself, which a rigid transform must not be.
  auto pts = random_points(40, 11);
  std::vector<point3> mirror;
  for (auto &p : pts) mirror.push_back({-p.x, p.y, p.z});
  rigid_transform t = tf_fitpts(nullptr, 40, pts.data(), mirror.data());
  expect_proper_rotation(t, "mirror");
  // With coordinates spread around 10, the test requires the best rotation to leave a residual
  // above 1.
  EXPECT_GT(rms_tf_pts(40, t, pts.data(), mirror.data()), 1.0);
}

TEST(Superposition, DegenerateSets) {
  // One point: the pure translation between them.
  point3 a = {1, 2, 3}, b = {-4, 0, 9};
  rigid_transform t = tf_fitpts(nullptr, 1, &a, &b);
  // One point gives the translation b - a = (-5, -2, 6) with no turn.
  expect_tf(t, tf_v({-5, -2, 6}), 1e-15, "one_point");
  // No points: the identity.
  t = tf_fitpts(nullptr, 0, nullptr, nullptr);
  // Zero tolerance: no points must give the exact identity.
  expect_tf(t, tf_identity(), 0.0, "no_points");
  // Collinear points on two lines with equal spacing: the line is mapped
  // onto the line, first pair's direction onto its partner's.
  std::vector<point3> line, line2;
  rigid_transform motion = tf_tftf(tf_euler(1.0, 2.0, 0.5), tf_v({3, 3, -1}));
  for (int i = 0; i < 5; i++) {
    // The five points are evenly spaced from (1, 0, 0) along (2, 0.5, -1).
    line.push_back({1.0 + 2.0 * i, 0.5 * i, -1.0 * i});
    line2.push_back(pt_tfpt(motion, line.back()));
  }
  t = tf_fitpts(nullptr, 5, line.data(), line2.data());
  expect_proper_rotation(t, "collinear");
  // Only properness and the residual are checked, since a turn about the line itself leaves
  // collinear points unchanged.
  EXPECT_LT(rms_tf_pts(5, t, line.data(), line2.data()), 1e-10);
  // Three points span a plane: two eigenvalues are kept and the third axis
  // comes from the cross products.
  std::vector<point3> tri = {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}};
  auto tri2 = moved(motion, tri);
  t = tf_fitpts(nullptr, 3, tri.data(), tri2.data());
  expect_proper_rotation(t, "plane");
  // Three points that are not collinear fix the whole motion, so it is compared directly.
  expect_tf(t, motion, 1e-12, "plane");
}

TEST(Superposition, RmsOfPointLists) {
  point3 a[2] = {{0, 0, 0}, {0, 0, 0}}, b[2] = {{3, 4, 0}, {0, 0, 0}};
  // The residuals are 5 and 0, so sqrt((25 + 0) / 2) = sqrt(12.5).
  EXPECT_DOUBLE_EQ(rms_pts(2, a, b), std::sqrt(12.5));
  EXPECT_EQ(rms_pts(0, a, b), 0.0);
  // A zero or negative count gives 0.
  EXPECT_EQ(rms_pts(-3, a, b), 0.0);
  EXPECT_EQ(rms_tf_pts(0, tf_identity(), a, b), 0.0);
  // Shifting by (3, 4, 0) lands a[0] on b[0] and moves a[1] 5 away from b[1], which again gives
  // sqrt(12.5).
  EXPECT_DOUBLE_EQ(rms_tf_pts(2, tf_v({3, 4, 0}), a, b), std::sqrt(12.5));
}

TEST(Superposition, RotationOnlyFitPrintsItsChecks) {
  message_capture cap;
  auto pts = random_points(10, 5);
  rigid_transform R = tf_euler(0.3, 0.9, 2.0);
  auto fixed = moved(R, pts);
  rigid_transform t = tf_fit_rot(nullptr, 10, pts.data(), fixed.data());
  expect_tf(t, R, 1e-10, "fit_rot");
  // Each label must appear in the captured output of tf_fit_rot.
  for (const char *label : {"Eigenvectors = \n", "Eigenvalues = \n", "E(+).E = Diagonal = \n",
                            "A(+).W.A = Diagonal = \n"})
    EXPECT_NE(cap.text().find(label), std::string::npos) << label;
}

// ---------------------------------------------------------------------------
// Coefficient triples

TEST(CoefficientFit, AlmTriplesAreAlignedAndReported) {
  // Two alm sets of order 2 whose l = 1 and l = 2 triples differ by a
  // rotation R: the fit finds R.
  const int L = 2;
  // Order L = 2 holds (L + 1)^2 = 9 coefficients.
  std::vector<double> moving((L + 1) * (L + 1), 0.0), fixed(moving.size(), 0.0);
  rigid_transform R = tf_euler(0.5, 1.2, 2.2);
  point3 p[2] = {{1, 2, 3}, {-2, 0.5, 1}};
  for (int l = 1; l <= L; l++) {
    int i0 = l * (l + 1);
    point3 q = pt_tfpt(R, p[l - 1]);
    // i0 = l(l + 1) is the middle entry of the block. x goes at i0 + 1, y at i0 - 1 and z at i0,
    // so l = 1 fills 1 to 3 and l = 2 fills 5 to 7.
    moving[i0 + 1] = p[l - 1].x, moving[i0 - 1] = p[l - 1].y, moving[i0] = p[l - 1].z;
    fixed[i0 + 1] = q.x, fixed[i0 - 1] = q.y, fixed[i0] = q.z;
  }
  message_capture cap;
  rigid_transform t = tf_fit_alm(nullptr, L, moving.data(), fixed.data());
  // Two independent vectors fix the rotation completely.
  expect_tf(t, R, 1e-10, "alm");
  EXPECT_NE(cap.text().find("Fixed=["), std::string::npos);
  // The output must contain the fixed triples and a "Dsum = 0.00" line.
  EXPECT_NE(cap.text().rfind("Dsum = 0.00\n"), std::string::npos);
  cap.clear();
  // Order 0 packs no triples, so the fit must be the exact identity, and the cleared capture must
  // hold just two Dsum lines.
  t = tf_fit_anlm(nullptr, 0, moving.data(), fixed.data());
  expect_tf(t, tf_identity(), 0.0, "anlm_empty");
  EXPECT_EQ(cap.text(), "Dsum = 0.00\nDsum = 0.00\n");
}

TEST(CoefficientFit, AnlmTriplesUseTheirIndexLayout) {
  // Order 3: blocks (n, l) = (2, 1), (3, 1), (3, 2), the m = 0 element of
  // (n, l) at (n-1) n (2n-1) / 6 + l (l+1).
  const int N = 3;
  // N = 3 gives 3 * 4 * 7 / 6 = 14 coefficients.
  std::vector<double> moving(N * (N + 1) * (2 * N + 1) / 6, 0.0), fixed(moving.size(), 0.0);
  rigid_transform R = tf_euler(4.0, 0.7, 1.0);
  point3 p[3] = {{1, 0, 0}, {0, 2, 1}, {1, 1, -3}};
  int k = 0;
  for (int n = 2; n <= N; n++)
    for (int l = 1; l < n; l++, k++) {
      // Block (2, 1) gives 1 + 2 = 3, (3, 1) gives 5 + 2 = 7 and (3, 2) gives 5 + 6 = 11, so the
      // triples sit at 2 to 4, 6 to 8 and 10 to 12.
      int i0 = (n - 1) * n * (2 * n - 1) / 6 + l * (l + 1);
      point3 q = pt_tfpt(R, p[k]);
      moving[i0 + 1] = p[k].x, moving[i0 - 1] = p[k].y, moving[i0] = p[k].z;
      fixed[i0 + 1] = q.x, fixed[i0 - 1] = q.y, fixed[i0] = q.z;
    }
  message_capture cap;
  rigid_transform t = tf_fit_anlm(nullptr, N, moving.data(), fixed.data());
  expect_tf(t, R, 1e-10, "anlm");
}

// ---------------------------------------------------------------------------
// Ligand transform and rotation analysis

TEST(RotationAnalysis, PolarLigandTransformRebuildsTheTransform) {
  // T = ligand rotation, shift R along z, transposed receptor rotation.
  struct {
    double R, beta_r, gamma_r, alpha_l, beta_l, gamma_l;
  } cases[] = {{25.0, 0.8, 2.0, 1.0, 0.4, 5.0}, {40.0, 2.9, 4.0, 3.0, 2.0, 0.1}, {12.5, 0.0, 0.0, 0.3, 1.5, 2.5}};
  for (auto &c : cases) {
    rigid_transform T = tf_tftf(tf_tftf(tf_euler(c.alpha_l, c.beta_l, c.gamma_l), tf_v({0, 0, c.R})),
                                tf_transpose(tf_euler(0, c.beta_r, c.gamma_r)));
    double R, br, gr, al, bl, gl;
    // R is compared directly. The angles are checked by rebuilding T, since cases such as beta_r =
    // 0 have more than one valid set.
    polar_ligand_tf(T, &R, &br, &gr, &al, &bl, &gl);
    EXPECT_NEAR(R, c.R, 1e-12);
    rigid_transform back =
        tf_tftf(tf_tftf(tf_euler(al, bl, gl), tf_v({0, 0, R})), tf_transpose(tf_euler(0, br, gr)));
    expect_tf(back, T, 1e-10, "polar_ligand");
  }
}

// Writes the rotation block column by column (R[3c + r] = m[r][c]), the layout rot_to_angles and
// rot_to_axis read here.
static void rotation_matrix(rigid_transform t, double R[9]) {
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) R[3 * c + r] = t.m[r][c];
}

TEST(RotationAnalysis, AnglesAndAxesOfRotations) {
  struct {
    double alpha, beta, gamma;
  } cases[] = {{0.3, 1.1, 2.9}, {5.5, 2.7, 0.4}, {1.0, 0.0, 0.0}, {2.0, PI, 0.0}, {4.0, 0.2, 6.0}};
  for (auto &c : cases) {
    rigid_transform t = tf_euler(c.alpha, c.beta, c.gamma);
    double R[9], a, b, g;
    rotation_matrix(t, R);
    rot_to_angles(R, &a, &b, &g);
    expect_tf(tf_euler(a, b, g), t, 1e-10, "rot_to_angles");
    vector3 axis;
    double angle = rot_to_axis(R, &axis);
    expect_tf(tf_rotv(axis, angle), t, 1e-9, "rot_to_axis");
  }
  // The identity must give an angle of exactly 0 and the axis (1, 1, 1)/sqrt(3).
  double I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  vector3 axis;
  EXPECT_EQ(rot_to_axis(I, &axis), 0.0);
  EXPECT_NEAR(axis.x, 1 / std::sqrt(3.0), 1e-15);
  EXPECT_NEAR(axis.z, 1 / std::sqrt(3.0), 1e-15);
}

TEST(RotationAnalysis, CosinesRoundedPastOneAreClamped) {
  // Entries a few ulps beyond what a rotation allows, as products of
  // rounded rotations produce them: no NaN angle or axis.
  const double e = 4e-16;
  // The trace is 3 + 1.5e, so (trace - 1) / 2 comes out just above one.
  double nearly_identity[9] = {1 + e, 0, 0, 0, 1 + e, 0, 0, 0, 1 - e / 2};
  double tilted[9];
  rotation_matrix(tf_euler(0.0, 1e-3, 0.0), tilted);
  tilted[6] *= 1 + 1e-3;  // R(0, 2) / sin(beta) now just above 1
  double a, b, g;
  vector3 axis;
  for (double *R : {nearly_identity, tilted}) {
    rot_to_angles(R, &a, &b, &g);
    EXPECT_TRUE(std::isfinite(a) && std::isfinite(b) && std::isfinite(g));
    double angle = rot_to_axis(R, &axis);
    EXPECT_TRUE(std::isfinite(angle) && std::isfinite(axis.x) && std::isfinite(axis.y) && std::isfinite(axis.z));
  }
  // Even rounded past one, the near identity must still give an angle of exactly 0.
  EXPECT_EQ(rot_to_axis(nearly_identity, &axis), 0.0);
}

TEST(RotationAnalysis, DegenerateRotations) {
  // The reference rotation is 1 radian about z. Each case is compared against it with tolerance
  // 0.01.
  axis_angle a = {1.0, {0, 0, 1}};
  struct {
    const char *name;
    axis_angle b;
    int want;
  } cases[] = {
      {"same", {1.0, {0, 0, 1}}, 1},
      {"angle_just_below", {1.0 + 1e-12, {0, 0, 1}}, 1},
      {"angle_just_above", {1.0 - 1e-12, {0, 0, 1}}, 1},
      {"angle_plus_pi", {1.0 + PI, {0, 0, 1}}, 1},
      {"other_angle", {1.3, {0, 0, 1}}, 0},
      {"other_axis", {1.0, {0, 1, 0}}, 0},
      {"axis_within_tol", {1.0, {0, std::sin(0.005), std::cos(0.005)}}, 1},
  };
  for (auto &c : cases) {
    // The check must give the same answer in both argument orders.
    EXPECT_EQ(degenerate_axes(a, c.b, 0.01), c.want) << c.name;
    EXPECT_EQ(degenerate_axes(c.b, a, 0.01), c.want) << c.name << " swapped";
  }
  // Adding 2 pi to alpha leaves the rotation unchanged.
  EXPECT_EQ(degenerate_rotn(0.3, 1.1, 2.9, 0.3 + 2 * PI, 1.1, 2.9, 1e-6), 1);
  // A beta difference of 0.1 is far above the 1e-3 tolerance.
  EXPECT_EQ(degenerate_rotn(0.3, 1.1, 2.9, 0.3, 1.2, 2.9, 1e-3), 0);
}
