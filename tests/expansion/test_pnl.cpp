// Jacobi polynomials, the rational radial basis p_nl and its potential,
// against mpmath (tools/make_alt_translation_oracles.py).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../numerics/oracle_rows.h"
#include "vok_anlm.h"
#include "vok_pnl.h"

namespace {

// Sets p_factor for one block of checks and restores the default.
struct p_scale {
  explicit p_scale(double a) { pnl_factor(a); }
  ~p_scale() { pnl_factor(0.5); }
};

// Rows "n a b x P norm scale". The sums about x = 1 cancel: each term is
// rounded at its own size, and the absolute term sum (scale, from the oracle)
// bounds what that costs; the two-sided sum has no such cancellation on
// [-1, 1] beyond a factor of the same order.
double jacobi_tol(double scale) { return 4e-15 * scale; }

// The routes through Gamma values (pab_shift, pab_reference, pab_norm) are
// exact-table for whole and half-integer parameters; elsewhere they inherit
// the Lanczos approximation's 2e-10 relative error, four factors of it.
bool gamma_tabled(double a, double b) { return std::floor(2 * a) == 2 * a && std::floor(2 * b) == 2 * b; }
double gamma_tol(double a, double b, double scale) { return gamma_tabled(a, b) ? jacobi_tol(scale) : 1e-9 * scale; }

}  // namespace

TEST(Jacobi, EveryRouteMatchesMpmath) {
  auto rows = oracle_rows("jacobi.txt");
  ASSERT_EQ(rows.size(), 56u);
  for (auto &r : rows) {
    int n = (int)r[0];
    double a = r[1], b = r[2], x = r[3], ref = r[4], norm = r[5];
    double tol = jacobi_tol(r[6]), gtol = gamma_tol(a, b, r[6]);
    EXPECT_NEAR(pab(n, a, b, x), ref, tol) << n << " " << a << " " << b << " " << x;
    EXPECT_NEAR(pab_shift(n, a, b, x), ref, gtol) << n << " " << a << " " << b << " " << x;
    EXPECT_NEAR(pab_reference(n, a, b, x), ref, gtol) << n << " " << a << " " << b << " " << x;
    EXPECT_NEAR(pab_norm(n, a, b), norm, (gamma_tabled(a, b) ? 1e-13 : 1e-9) * norm) << n;
    EXPECT_NEAR(jab(n, a, b, x), norm * ref, norm * gtol) << n;
  }
  // Clamped to [-1, 1]; negative degrees are the zero polynomial.
  EXPECT_EQ(pab(3, 0.5, 1.5, 1.7), pab(3, 0.5, 1.5, 1.0));
  EXPECT_EQ(pab_reference(3, 0.5, 1.5, -4.0), pab_reference(3, 0.5, 1.5, -1.0));
  EXPECT_EQ(pab(-1, 0.5, 0.5, 0.3), 0.0);
  EXPECT_EQ(pab_shift(-1, 0.5, 0.5, 0.3), 0.0);
}

// The rows with a = l + 3/2, b = l + 1/2 are the polynomials of the rational
// basis.
TEST(Jacobi, RationalBasisPolynomialsByEachRoute) {
  int checked = 0;
  for (auto &r : oracle_rows("jacobi.txt")) {
    int k = (int)r[0], l = (int)(r[1] - 1.5);
    if (r[1] != l + 1.5 || r[2] != l + 0.5) continue;
    // Exact coefficients summed in double-double: one rounding at the end.
    double u = r[3], ref = r[4];
    EXPECT_NEAR(pkl_ser_shift(k, l, u), ref, 4e-16 * (1.0 + std::fabs(ref))) << k << " " << l << " " << u;
    EXPECT_NEAR(pkl_ser(k, l, u), ref, 4e-16 * (1.0 + std::fabs(ref))) << k << " " << l << " " << u;
    std::vector<double> all(k + 1);
    pkl_all_vec(k, l, all.data(), u);
    EXPECT_NEAR(all[k], ref, jacobi_tol(r[6])) << k << " " << l << " " << u;
    checked++;
  }
  EXPECT_EQ(checked, 28);
  // out[0..K] only: K = 0 leaves out[1] alone.
  double two[2] = {-7.0, -7.0};
  pkl_all_vec(0, 3, two, 0.2);
  EXPECT_EQ(two[0], 1.0);
  EXPECT_EQ(two[1], -7.0);
}

// p_nl is the Fourier-Bessel transform of the normalised ETO function, so the
// oracle checks shape, normalisation and sign together.
TEST(RationalBasis, MatchesTheTransformOfTheExponentialBasis) {
  EXPECT_EQ(pnl_scale(), 0.5);
  auto rows = oracle_rows("pnl.txt");
  ASSERT_EQ(rows.size(), 80u);
  std::vector<double> bar(rnl_size(8));
  for (auto &r : rows) {
    p_scale scale(r[0]);
    int n = (int)r[1], l = (int)r[2];
    double q = r[3], ref = r[4];
    EXPECT_NEAR(pnl(n, l, q), ref, 1e-13 * (1.0 + std::fabs(ref))) << n << " " << l << " " << q;
    pnl_all_bar(8, bar.data(), q);
    EXPECT_NEAR(bar[rnl_index(n, l)] * pnl_norm(n, l), ref, 1e-13 * (1.0 + std::fabs(ref))) << n << " " << l << " " << q;
  }
  EXPECT_EQ(pnl(0, 0, 1.0), 0.0);
  EXPECT_EQ(pnl(3, 3, 1.0), 0.0);
}

// The inner integral comes from the incomplete Beta function, whose continued
// fraction stops at 1e-12 relative; the coefficient sums cancel only mildly
// for n up to 7.
TEST(RationalBasis, PotentialMatchesQuadrature) {
  auto rows = oracle_rows("dnl.txt");
  ASSERT_EQ(rows.size(), 40u);
  std::vector<double> out(rnl_size(7));
  for (auto &r : rows) {
    p_scale scale(r[0]);
    int n = (int)r[1], l = (int)r[2];
    double ref = r[4];
    ASSERT_EQ(dnl_all_bar(7, out.data(), r[3]), 0);
    EXPECT_NEAR(out[rnl_index(n, l)], ref, 1e-12 * (1.0 + std::fabs(ref))) << n << " " << l << " " << r[3];
  }
  // r below 0.001 is taken as 0.001.
  std::vector<double> tiny(rnl_size(7));
  dnl_all_bar(7, tiny.data(), 1e-6);
  dnl_all_bar(7, out.data(), 0.001);
  EXPECT_EQ(tiny, out);
  // The coefficient tables stop at n = 33.
  std::vector<double> big(rnl_size(34), 7.0);
  EXPECT_EQ(dnl_all_bar(34, big.data(), 1.0), -1);
  pnl_all_bar(34, big.data(), 1.0);
  EXPECT_EQ(big, std::vector<double>(rnl_size(34), 7.0));
}
