// Wigner small-d elements against the stored references, and rotations of
// coefficient vectors checked by what they mean: a rotated expansion is the
// original function turned by R = tf_euler(alpha, beta, gamma).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../numerics/oracle_rows.h"
#include "vok_anlm.h"
#include "vok_geom.h"
#include "vok_jab.h"
#include "vok_rnl.h"
#include "vok_test_geom.h"
#include "vok_test_util.h"
#include "vok_transform.h"
#include "vok_ylm.h"

namespace {

struct euler {
  double alpha, beta, gamma;
};

// General angles, beta near both poles, beta above pi and below 0, and a
// zero alpha or gamma (the docking scans turn by (0, beta, gamma)).
const euler kAngles[] = {
    {0.3, 1.1, 2.0},   {4.0, 0.002, 5.9}, {1.0, 3.1395926535897933, 0.2}, {2.5, 4.0, 0.7},
    {0.1, -0.8, 3.3},  {0.0, 1.3, 2.0},   {1.0, 0.6, 0.0},
};

// The plain reference: out(n, l, j) = sum over m of eljm(l, j, m) in(n, l, m).
std::vector<double> slow_rotate(int N, const std::vector<double> &in, euler e) {
  std::vector<double> out(anlm_size(N), 0.0);
  for (int l = 0; l < N; l++)
    for (int j = -l; j <= l; j++)
      for (int m = -l; m <= l; m++) {
        double E = eljm(l, j, m, e.alpha, e.beta, e.gamma);
        for (int n = l + 1; n <= N; n++) out[anlm_index(n, l, j)] += E * in[anlm_index(n, l, m)];
      }
  return out;
}

// The direction R^-1 r as (theta, phi).
polar_point turned_back(euler e, double theta, double phi) {
  rigid_transform inv = tf_inverse(tf_euler(e.alpha, e.beta, e.gamma));
  point3 p = pt_pp({1.0, theta, phi});
  return pp_pt(pt_tfpt(inv, p));
}

}  // namespace

TEST(SmallD, MatchesFiniteSumReference) {
  auto rows = oracle_rows("wigner.txt");
  ASSERT_GT(rows.size(), 5000u);
  for (auto &r : rows) {
    int l = (int)r[1], j = (int)r[2], m = (int)r[3];
    EXPECT_NEAR(dljm(l, j, m, r[0]), r[4], 1e-12) << "beta " << r[0] << " l " << l << " j " << j << " m " << m;
  }
}

TEST(SmallD, MatchesSympy) {
  auto rows = oracle_rows("wigner_sympy.txt");
  ASSERT_EQ(rows.size(), 36u);
  for (auto &r : rows)
    EXPECT_NEAR(dljm((int)r[1], (int)r[2], (int)r[3], r[0]), r[4], 1e-12) << r[1] << " " << r[2] << " " << r[3];
}

TEST(SmallD, IdentityAtZeroAndPeriodic) {
  for (int j = -4; j <= 4; j++)
    for (int m = -4; m <= 4; m++) {
      EXPECT_EQ(dljm(4, j, m, 0.0), j == m ? 1.0 : 0.0);
      EXPECT_EQ(dljm0(4, j, m, 0.0), j == m ? 1.0 : 0.0);
      EXPECT_NEAR(dljm(4, j, m, 0.9 + 2 * M_PI), dljm(4, j, m, 0.9), 1e-13);
    }
}

TEST(SmallD, ExplicitSumAgreesWhereItIsAccurate) {
  for (int l : {3, 10})
    for (int j = -l; j <= l; j++)
      for (int m = -l; m <= l; m++) EXPECT_NEAR(dljm0(l, j, m, 0.7), dljm(l, j, m, 0.7), 1e-12);
}

// a'(j) = sum E_jm a(m) must be the expansion of f(R^-1 r): compare values in
// several directions, for alm sets up to the largest order.
TEST(Rotation, AlmRotatedExpansionIsTheTurnedFunction) {
  for (int L : {1, 6, 32})
    for (const euler &e : kAngles) {
      auto a = random_vector(alm_size(L), 7 + L);
      std::vector<double> b(a.size());
      alm_rotate(L, a.data(), b.data(), e.alpha, e.beta, e.gamma);
      for (auto [theta, phi] : {std::pair{0.4, 1.0}, {1.9, 4.1}, {0.0, 0.0}, {2.9, 5.5}}) {
        polar_point q = turned_back(e, theta, phi);
        EXPECT_NEAR(alm_value(L, b.data(), theta, phi), alm_value(L, a.data(), q.theta, q.phi), 1e-11)
            << "L " << L << " beta " << e.beta;
      }
    }
}

// The same for a radial-angular expansion of order 25 in the GTO basis: the
// rotated coefficients at a point p give the original function at R^-1 p,
// with the points turned by tf_euler.
TEST(Rotation, AnlmRotatedExpansionIsTheTurnedFunction) {
  const int N = 25;
  auto a = random_vector(anlm_size(N), 21);
  std::vector<double> b(a.size());
  for (const euler &e : kAngles) {
    anlm_rotate(N, a.data(), b.data(), e.alpha, e.beta, e.gamma);
    rigid_transform inv = tf_inverse(tf_euler(e.alpha, e.beta, e.gamma));
    for (point3 p : {point3{3.0, -4.0, 6.5}, point3{-11.0, 2.0, 0.5}, point3{0.0, 0.0, 8.0}}) {
      polar_point q = pp_pt(p), qb = pp_pt(pt_tfpt(inv, p));
      EXPECT_NEAR(anlm_value_h(N, b.data(), q.r, q.theta, q.phi), anlm_value_h(N, a.data(), qb.r, qb.theta, qb.phi),
                  1e-11)
          << "beta " << e.beta;
    }
  }
}

TEST(Rotation, HarmonicImageIsTheTurnedHarmonic) {
  const euler e = kAngles[0];
  for (int l : {0, 1, 5, 20})
    for (int m : {-l, 0, l}) {
      polar_point q = turned_back(e, 1.2, 0.4);
      EXPECT_NEAR(ylm_euler(l, m, 1.2, 0.4, e.alpha, e.beta, e.gamma), ylm(l, m, q.theta, q.phi), 1e-12);
    }
  EXPECT_EQ(ylm_euler(3, 2, 0.5, 0.6, 0.0, 0.0, 0.0), ylm(3, 2, 0.5, 0.6));
}

// For l = 1 the coefficients (a(-1), a(0), a(1)) of the vector field v.r are
// proportional to (-v_y, v_z, -v_x); E^1 must turn them as R turns v.
TEST(Rotation, FirstBlockIsTheRotationMatrix) {
  const euler e = kAngles[0];
  rigid_transform R = tf_euler(e.alpha, e.beta, e.gamma);
  for (vector3 v : {vector3{1, 0, 0}, vector3{0, 1, 0}, vector3{0, 0, 1}}) {
    double a[4] = {0.0, -v.y, v.z, -v.x}, b[4];
    alm_rotate(1, a, b, e.alpha, e.beta, e.gamma);
    vector3 w = v_tfv(R, v);
    EXPECT_NEAR(b[1], -w.y, 1e-15);
    EXPECT_NEAR(b[2], w.z, 1e-15);
    EXPECT_NEAR(b[3], -w.x, 1e-15);
  }
}

TEST(Rotation, AnlmMatchesPlainReference) {
  for (const euler &e : kAngles) {
    auto a = random_vector(anlm_size(25), 3);
    std::vector<double> b(a.size());
    ASSERT_EQ(anlm_rotate(25, a.data(), b.data(), e.alpha, e.beta, e.gamma), 0);
    auto ref = slow_rotate(25, a, e);
    for (size_t i = 0; i < a.size(); i++) ASSERT_NEAR(b[i], ref[i], 1e-12) << i;
  }
}

// The cache holds the blocks of the last angles up to the order asked: a
// smaller order reuses them, a larger one adds blocks, new angles rebuild.
TEST(Rotation, CacheServesSmallerAndLargerOrders) {
  const euler e = kAngles[0], f = kAngles[3];
  auto a = random_vector(anlm_size(33), 11);
  std::vector<double> b(a.size());
  for (int N : {10, 5, 33, 20}) {
    anlm_rotate(N, a.data(), b.data(), e.alpha, e.beta, e.gamma);
    auto ref = slow_rotate(N, a, e);
    for (int i = 0; i < anlm_size(N); i++) ASSERT_NEAR(b[i], ref[i], 1e-12) << N;
  }
  anlm_rotate(8, a.data(), b.data(), f.alpha, f.beta, f.gamma);
  auto ref = slow_rotate(8, a, f);
  for (int i = 0; i < anlm_size(8); i++) ASSERT_NEAR(b[i], ref[i], 1e-12);
}

TEST(Rotation, InverseAnglesGiveTheInputBack) {
  for (const euler &e : kAngles) {
    auto a = random_vector(anlm_size(25), 5);
    std::vector<double> b(a.size()), c(a.size());
    anlm_rotate(25, a.data(), b.data(), e.alpha, e.beta, e.gamma);
    anlm_rotate(25, b.data(), c.data(), -e.gamma, -e.beta, -e.alpha);
    for (size_t i = 0; i < a.size(); i++) ASSERT_NEAR(c[i], a[i], 1e-12) << i << " beta " << e.beta;
  }
}

TEST(Rotation, PreservesTheNormOfEveryBlock) {
  const int N = 30;
  auto a = random_vector(anlm_size(N), 9);
  std::vector<double> b(a.size());
  const euler e = kAngles[2];
  rot_gto(1, N, a.data(), b.data(), e.alpha, e.beta, e.gamma);
  for (int n = 1; n <= N; n++)
    for (int l = 0; l < n; l++) {
      int k = anlm_index(n, l, -l);
      double na = 0.0, nb = 0.0;
      for (int i = 0; i <= 2 * l; i++) {
        na += a[k + i] * a[k + i];
        nb += b[k + i] * b[k + i];
      }
      ASSERT_NEAR(nb, na, 1e-12 * (1.0 + na)) << n << " " << l;
    }
}

// beta = 0 is a turn about z by phi = alpha + gamma:
// out(m) = in(m) cos(m phi) - in(-m) sin(m phi) for m > 0,
// out(m) = in(m) cos(|m| phi) + in(|m|) sin(|m| phi) for m < 0.
TEST(Rotation, TurnAboutZHasItsClosedForm) {
  const double alpha = 0.9, gamma = 1.6, phi = alpha + gamma;
  auto a = random_vector(anlm_size(6), 1);
  std::vector<double> b(a.size()), c(alm_size(5));
  anlm_rotate(6, a.data(), b.data(), alpha, 0.0, gamma);
  for (int n = 1; n <= 6; n++)
    for (int l = 0; l < n; l++)
      for (int m = -l; m <= l; m++) {
        int k = anlm_index(n, l, 0);
        double expect = m >= 0 ? a[k + m] * std::cos(m * phi) - a[k - m] * std::sin(m * phi)
                               : a[k + m] * std::cos(-m * phi) + a[k - m] * std::sin(-m * phi);
        EXPECT_NEAR(b[k + m], expect, 1e-14);
      }
  // The same for an alm set, and all angles zero copy it exactly.
  alm_rotate(5, a.data(), c.data(), alpha, 0.0, gamma);
  for (int l = 0; l <= 5; l++)
    for (int m = 1; m <= l; m++)
      EXPECT_NEAR(c[alm_index(l, m)], a[alm_index(l, m)] * std::cos(m * phi) - a[alm_index(l, -m)] * std::sin(m * phi),
                  1e-14);
  alm_rotate(5, a.data(), c.data(), 0.0, 0.0, 0.0);
  for (int i = 0; i < alm_size(5); i++) EXPECT_EQ(c[i], a[i]);
  anlm_rotate(6, a.data(), b.data(), 0.0, 0.0, 0.0);
  for (size_t i = 0; i < a.size(); i++) EXPECT_NEAR(b[i], a[i], 1e-15);
}

TEST(Rotation, SeveralSetsRotateAlike) {
  const int N = 7, n = anlm_size(N);
  auto a = random_vector(3 * n, 2);
  std::vector<double> b(3 * n), one(n);
  const euler e = kAngles[1];
  ASSERT_EQ(rot_eto(3, N, a.data(), b.data(), e.alpha, e.beta, e.gamma), 0);
  for (int s = 0; s < 3; s++) {
    anlm_rotate(N, a.data() + s * n, one.data(), e.alpha, e.beta, e.gamma);
    for (int i = 0; i < n; i++) EXPECT_EQ(b[s * n + i], one[i]);
  }
}

// ---------------------------------------------------------------------------
// Small-d at pi/2, the Fourier form, traces, the axis and batch rotations

TEST(SmallD, HalfPiTableMatchesFiniteSum) {
  auto rows = oracle_rows("delta.txt");
  ASSERT_GT(rows.size(), 2000u);
  for (auto &r : rows) EXPECT_NEAR(delta_ljm((int)r[0], (int)r[1], (int)r[2]), r[3], 1e-14) << r[0] << " " << r[1] << " " << r[2];
  EXPECT_EQ(delta_ljm(3, 4, 0), 0.0);
  EXPECT_EQ(delta_ljm(33, 0, 0), 0.0);
}

// The Fourier sum is checked on the whole finite-sum oracle (l up to 32, beta
// at both poles, above pi and below 0) and on sympy's values.
TEST(SmallD, FourierFormMatchesReferences) {
  for (const char *file : {"wigner.txt", "wigner_sympy.txt"})
    for (auto &r : oracle_rows(file)) {
      int l = (int)r[1], j = (int)r[2], m = (int)r[3];
      EXPECT_NEAR(dljm1(l, j, m, r[0]), r[4], 1e-13) << file << " beta " << r[0] << " l " << l << " j " << j << " m " << m;
    }
}

// The trace of E^l is the character of the rotation: with the angle w from
// cos(w/2) = cos(beta/2) cos((alpha+gamma)/2), sin((2l+1)w/2) / sin(w/2).
TEST(RotationTrace, IsTheCharacterOfTheRotationAngle) {
  for (const euler &e : kAngles) {
    double w = 2.0 * std::acos(std::fabs(std::cos(0.5 * e.beta) * std::cos(0.5 * (e.alpha + e.gamma))));
    for (int l : {0, 1, 4, 17, 32}) {
      double chi = std::sin((2 * l + 1) * 0.5 * w) / std::sin(0.5 * w);
      EXPECT_NEAR(eljm_trace(l, e.alpha, e.beta, e.gamma), chi, 1e-11) << "l " << l << " beta " << e.beta;
      EXPECT_EQ(eljm_subtrace(l, l + 3, e.alpha, e.beta, e.gamma), eljm_trace(l, e.alpha, e.beta, e.gamma));
    }
    // E^l_00 = d^l_00(beta) = P_l(cos beta): the middle term alone.
    EXPECT_NEAR(eljm_subtrace(7, 0, e.alpha, e.beta, e.gamma), plm(7, 0, std::fabs(std::remainder(e.beta, 2 * M_PI))) /
                                                                   std::sqrt(7.5),
                1e-13);
  }
  EXPECT_EQ(eljm_subtrace(5, -1, 0.1, 0.2, 0.3), 0.0);
}

// The axis and angle read from E^1 must rebuild the rotation of tf_euler.
TEST(RotationAxis, RebuildsTheEulerRotation) {
  for (const euler &e : kAngles) {
    axis_angle aa = eljm_axis(e.alpha, e.beta, e.gamma);
    expect_tf(tf_axis(aa), tf_euler(e.alpha, e.beta, e.gamma), 1e-12, "axis");
  }
  axis_angle none = eljm_axis(0.0, 0.0, 0.0);
  EXPECT_EQ(none.angle, 0.0);
  axis_angle half = eljm_axis(0.0, M_PI, 0.0);  // a half turn about y
  EXPECT_NEAR(half.angle, M_PI, 1e-12);
  EXPECT_NEAR(std::fabs(half.axis.y), 1.0, 1e-12);
}

// Any number of pairs, more than one pass of four, and the turn about z.
TEST(Rotation, SeveralAlmSetsAtOnceRotateAsOne) {
  const int L = 9, n = alm_size(L);
  for (const euler &e : {kAngles[0], kAngles[3], euler{0.4, 0.0, 1.1}}) {
    std::vector<std::vector<double>> in, out(5, std::vector<double>(n)), one(5, std::vector<double>(n));
    for (int s = 0; s < 5; s++) {
      in.push_back(random_vector(n, 40 + s));
      alm_rotate(L, in[s].data(), one[s].data(), e.alpha, e.beta, e.gamma);
    }
    alm_rotate_n(L, 5, in[0].data(), out[0].data(), in[1].data(), out[1].data(), in[2].data(), out[2].data(),
                 in[3].data(), out[3].data(), in[4].data(), out[4].data(), e.alpha, e.beta, e.gamma);
    for (int s = 0; s < 5; s++) EXPECT_LT(max_diff(out[s], one[s]), 1e-14) << s << " beta " << e.beta;
  }
}

// K(r, r') = sum in((l,m),(k,j)) y_lm(r) y_kj(r'): the rotated array must give
// K(R^-1 r, R^-1 r'), and, being E in E^T, keep the sum of squares.
TEST(Rotation, TwoIndexArrayTurnsBothArguments) {
  auto kernel = [](int L, const std::vector<double> &K, polar_point a, polar_point b) {
    int S = alm_size(L);
    std::vector<double> yb(S), row(S);
    for (int l = 0; l <= L; l++)
      for (int m = -l; m <= l; m++) yb[alm_index(l, m)] = ylm(l, m, b.theta, b.phi);
    for (int i = 0; i < S; i++) {
      row[i] = 0.0;
      for (int c = 0; c < S; c++) row[i] += K[(size_t)i * S + c] * yb[c];
    }
    return alm_value(L, row.data(), a.theta, a.phi);
  };
  const int L = 5, S = alm_size(L);
  auto K = random_vector(S * S, 77);
  std::vector<double> T(K.size());
  for (const euler &e : kAngles) {
    almkj_rotate(L, K.data(), T.data(), e.alpha, e.beta, e.gamma);
    polar_point a = {1.0, 0.7, 2.0}, b = {1.0, 2.4, 5.1};
    polar_point ab = turned_back(e, a.theta, a.phi), bb = turned_back(e, b.theta, b.phi);
    EXPECT_NEAR(kernel(L, T, a, b), kernel(L, K, ab, bb), 1e-12) << "beta " << e.beta;
  }
  const int L32 = 32, S32 = alm_size(L32);
  auto big = random_vector(S32 * S32, 78);
  std::vector<double> turned(big.size());
  almkj_rotate(L32, big.data(), turned.data(), 0.3, 1.1, 2.0);
  double n0 = 0.0, n1 = 0.0;
  for (size_t i = 0; i < big.size(); i++) {
    n0 += big[i] * big[i];
    n1 += turned[i] * turned[i];
  }
  EXPECT_NEAR(n1, n0, 1e-12 * n0);
}
