// Complex coefficient layouts: conversions checked by what they mean (the
// complex coefficients expand the same function in complex harmonics) and by
// their inverses.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "vok_anlm.h"
#include "vok_jab.h"
#include "vok_test_util.h"
#include "vok_ylm.h"
#include "vok_zlm.h"

namespace {

// Tests the complex coefficient conversions and the complex array helpers. Real vectors from
// random_vector are converted by the qlm, qnlm and zlm families, then checked three ways: by
// summing the expansion in complex harmonics, by linearity and conjugation, and by round trips
// through the inverse conversions. Complex rotation is also checked against real rotation.
// random_complex builds a seeded complex vector from real parts of seed s and imaginary parts of
// seed s + 100. expect_close compares element by element and reports the failing index.
std::vector<complex_value> random_complex(int n, unsigned seed) {
  auto re = random_vector(n, seed), im = random_vector(n, seed + 100);
  std::vector<complex_value> z(n);
  zjoin(n, re.data(), im.data(), z.data());
  return z;
}

void expect_close(const std::vector<complex_value> &a, const std::vector<complex_value> &b, double tol) {
  // ASSERT_EQ leaves only this helper on a size mismatch, so the loop never indexes past the
  // shorter vector.
  ASSERT_EQ(a.size(), b.size());
  for (size_t k = 0; k < a.size(); k++) {
    EXPECT_NEAR(a[k].re, b[k].re, tol) << k;
    EXPECT_NEAR(a[k].im, b[k].im, tol) << k;
  }
}

}  // namespace

TEST(ComplexUnits, PowersOfI) {
  struct {
    int m;
    double re, im;
  } cases[] = {{0, 1, 0}, {1, 0, 1}, {2, -1, 0}, {3, 0, -1}, {4, 1, 0}, {-1, 0, -1}, {-2, -1, 0}, {-3, 0, 1}, {-8, 1, 0}};
  // The table is i to the power m, which repeats with period 4, so m = -8 gives 1 and m = -1 gives
  // -i.
  for (auto c : cases) {
    complex_value z = znegi_m(c.m);
    EXPECT_EQ(z.re, c.re) << c.m;
    EXPECT_EQ(z.im, c.im) << c.m;
  }
}

// Convention P makes sum a_lm y_lm = sum c_lm Y_l^m, Y_l^m = zlm(l, m, ...).
TEST(ConventionP, ComplexCoefficientsExpandTheSameFunction) {
  const int L = 8;
  auto a = random_vector(alm_size(L), 4);
  std::vector<complex_value> c(alm_size(L));
  qlm_alm(L, a.data(), c.data());
  for (auto [theta, phi] : {std::pair{0.3, 2.0}, {1.7, 5.1}, {3.0, 0.4}}) {
    double re = 0.0, im = 0.0;
    for (int l = 0; l <= L; l++)
      for (int m = -l; m <= l; m++) {
        // c uses the same alm_index layout as the real a; the complex product k times y is written
        // out in the next two lines.
        complex_value y = zlm(l, m, theta, phi), k = c[alm_index(l, m)];
        re += k.re * y.re - k.im * y.im;
        im += k.re * y.im + k.im * y.re;
      }
    EXPECT_NEAR(re, alm_value(L, a.data(), theta, phi), 1e-13);
    // The expanded function is real, so the imaginary sums must cancel to rounding.
    EXPECT_NEAR(im, 0.0, 1e-13);
  }
}

TEST(ConventionP, SmallCases) {
  // l = 1 with a(1) = 1, a(-1) = 0: c(+1) = s, c(-1) = -s.
  double a[4] = {0.0, 0.0, 0.0, 1.0};
  complex_value c[4];
  qlm_alm(1, a, c);
  // With s = 1/sqrt(2) ≈ 0.7071, index 3 holds m = +1 and index 1 holds m = -1.
  EXPECT_DOUBLE_EQ(c[3].re, 1 / std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(c[1].re, -1 / std::sqrt(2.0));
  EXPECT_EQ(c[3].im, 0.0);
  EXPECT_EQ(c[1].im, 0.0);
  // Order 1 holds the single (1, 0, 0) element, copied unchanged.
  double b1 = 2.5;
  complex_value one;
  // Passing b1 as both the real and the imaginary input gives 2.5 + 2.5i.
  qnlm_abnlm(1, &b1, &b1, &one);
  EXPECT_EQ(one.re, 2.5);
  EXPECT_EQ(one.im, 2.5);
}

TEST(ConventionP, JoinedVectorsAndInverses) {
  const int N = 9, n = anlm_size(N);
  auto a = random_vector(n, 1), b = random_vector(n, 2);
  std::vector<complex_value> ab(n), ca(n), cb(n), back(n), z = random_complex(n, 3), cz(n);
  qnlm_abnlm(N, a.data(), b.data(), ab.data());
  qnlm_anlm(N, a.data(), ca.data());
  qnlm_anlm(N, b.data(), cb.data());
  // Linear over the complex numbers: cnlm(a + i b) = cnlm(a) + i cnlm(b).
  std::vector<complex_value> sum(n);
  // Worked out, (ca + i cb) has real part ca.re - cb.im and imaginary part ca.im + cb.re.
  for (int k = 0; k < n; k++) sum[k] = {ca[k].re - cb[k].im, ca[k].im + cb[k].re};
  expect_close(ab, sum, 1e-15);
  // A null b is a zero imaginary part.
  qnlm_abnlm(N, a.data(), nullptr, back.data());
  // A tolerance of zero demands bit-identical results from the null path.
  expect_close(back, ca, 0.0);
  // The conjugate covers the whole vector of order N, the last element too.
  qnlm_conj(N, ab.data(), back.data());
  for (int k = 0; k < n; k++) {
    EXPECT_EQ(back[k].re, ab[k].re) << k;
    EXPECT_EQ(back[k].im, -ab[k].im) << k;
  }
  // Inverses.
  qnlm_cnlm(N, z.data(), cz.data());
  cnlm_qnlm(N, cz.data(), back.data());
  expect_close(back, z, 1e-15);
  std::vector<double> ra(n);
  anlm_qnlm(N, ca.data(), ra.data());
  for (int k = 0; k < n; k++) EXPECT_NEAR(ra[k], a[k], 1e-15);
}

TEST(ConventionZ, InversesAndHarmonics) {
  const int L = 6, n = alm_size(L);
  auto a = random_vector(n, 8);
  auto z = random_complex(n, 9);
  std::vector<complex_value> c(n), back(n);
  zlm_clm(L, z.data(), c.data());
  clm_zlm(L, c.data(), back.data());
  expect_close(back, z, 1e-15);
  std::vector<double> ra(n), y(n);
  zlm_ylm(L, a.data(), c.data());
  ylm_zlm(L, c.data(), ra.data());
  for (int k = 0; k < n; k++) EXPECT_NEAR(ra[k], a[k], 1e-15);
  // Z differs from P by the sign of i.
  std::vector<complex_value> p(n);
  clm_qlm(L, z.data(), p.data());
  qlm_clm(L, z.data(), c.data());
  zlm_clm(L, z.data(), back.data());
  for (int l = 1; l <= L; l++) {
    int k = alm_index(l, 1);
    // In this layout (l, -1) sits two places before (l, 1), so z[k - 2] is the m = -1 coefficient;
    // the two conventions differ only in the sign of its imaginary term.
    EXPECT_NEAR(c[k].re, std::sqrt(0.5) * (z[k].re + z[k - 2].im), 1e-15);
    EXPECT_NEAR(back[k].re, std::sqrt(0.5) * (z[k].re - z[k - 2].im), 1e-15);
  }
  std::vector<complex_value> zh(n);
  zlm_all_bar(L, zh.data(), 0.8, 2.2);
  ylm_all_bar(L, y.data(), 0.8, 2.2);
  ylm_zlm(L, zh.data(), ra.data());
  // The tolerance grows with the size of the harmonic, 1e-14 times (1 + |y|).
  for (int k = 0; k < n; k++) EXPECT_NEAR(ra[k], y[k], 1e-14 * (1.0 + std::fabs(y[k])));
}

// The complex rotation of converted coefficients equals the conversion of
// the real rotation.
TEST(ComplexRotation, AgreesWithRealRotation) {
  const int N = 12, n = anlm_size(N);
  auto a = random_vector(n, 6);
  std::vector<double> ra(n);
  std::vector<complex_value> ca(n), cra(n), rca(n);
  // The second and third angle triples have beta = 0 or alpha = gamma = 0, so pure z turns and a
  // pure beta turn are covered.
  for (auto [al, be, ga] : {std::tuple{0.4, 1.3, 2.2}, {5.0, 0.0, 1.0}, {0.0, 2.9, 0.0}}) {
    anlm_rotate(N, a.data(), ra.data(), al, be, ga);
    qnlm_anlm(N, ra.data(), cra.data());
    qnlm_anlm(N, a.data(), ca.data());
    // A return value of 0 is required before the results are compared.
    ASSERT_EQ(zanlm_rotate(N, ca.data(), rca.data(), al, be, ga), 0);
    expect_close(rca, cra, 1e-13);
  }
  // A phi rotation by 0.7 must match a full rotation with alpha 0.7 and no beta or gamma.
  zanlm_rot_phi(N, ca.data(), cra.data(), 0.7);
  zanlm_rotate(N, ca.data(), rca.data(), 0.7, 0.0, 0.0);
  expect_close(cra, rca, 1e-14);
}

TEST(ComplexArrays, ElementOperations) {
  auto z = random_complex(5, 12);
  std::vector<complex_value> w = z;
  // The input and output are the same buffer, so conjugation in place is checked.
  zconj(5, w.data(), w.data());
  for (int k = 0; k < 5; k++) {
    EXPECT_EQ(w[k].re, z[k].re);
    EXPECT_EQ(w[k].im, -z[k].im);
  }
  complex_float f[5];
  zd2zf(5, z.data(), f);
  for (int k = 0; k < 5; k++) {
    EXPECT_EQ(f[k].re, (float)z[k].re);
    EXPECT_EQ(f[k].im, (float)z[k].im);
  }
  double re[5], im[5] = {9, 9, 9, 9, 9};
  // A null imaginary pointer must leave im alone, which the sentinel 9 detects.
  zsplit(5, z.data(), re, nullptr);
  for (int k = 0; k < 5; k++) EXPECT_EQ(re[k], z[k].re);
  EXPECT_EQ(im[0], 9.0);
  // A null real pointer gives zero real parts; re becomes the imaginary parts.
  zjoin(5, nullptr, re, w.data());
  EXPECT_EQ(w[2].re, 0.0);
  EXPECT_EQ(w[2].im, z[2].re);
  complex_dd d[2] = {{{1.5, 1e-20}, {-2.5, 3e-21}}, {{7.0, 0.0}, {8.0, 0.0}}};
  // Only the leading double of each pair is taken, so 1.5 comes back with 1e-20 dropped.
  zzreal(2, d, re);
  zzimag(2, d, im);
  EXPECT_EQ(re[0], 1.5);
  EXPECT_EQ(im[0], -2.5);
  EXPECT_EQ(im[1], 8.0);
  // Sums without conjugation.
  complex_value s = zanlm_sum(2, z.data(), z.data());
  double sre = 0, sim = 0;
  for (int k = 0; k < 5; k++) {
    sre += z[k].re * z[k].re - z[k].im * z[k].im;
    sim += 2 * z[k].re * z[k].im;
  }
  EXPECT_NEAR(s.re, sre, 1e-15);
  EXPECT_NEAR(s.im, sim, 1e-15);
  // The dot product from order 1 to 2 must equal the order-2 sum exactly.
  complex_value d2 = zanlm_dot(1, 2, z.data(), z.data());
  EXPECT_EQ(d2.re, s.re);
}
