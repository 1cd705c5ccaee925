// Radial basis functions against the stored references
// (tools/make_expansion_oracles.py) and by orthonormality.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "../numerics/oracle_rows.h"
#include "../runtime/vok_capture.h"
#include "vok_anlm.h"
#include "vok_rnl.h"
#include "vok_test_util.h"
#include "vok_ylm.h"

namespace {

// Sets the ETO scale for one block of rows and restores the start-up scale.
struct eto_scale {
  explicit eto_scale(double t) { tnl_factor(0.5 * t); }
  ~eto_scale() { tnl_factor(0.5); }
};

// The reference rows are written as "kind t_factor ..."; here "kind t_factor
// n l norm", gathered by kind and t_factor.
std::map<std::pair<char, double>, std::vector<double>> reference_norms() {
  std::map<std::pair<char, double>, std::vector<double>> norms;
  for (auto &r : kind_rows("radial_norm.txt")) {
    auto &v = norms[{r.kind, r.v[0]}];
    v.resize(rnl_size(33));
    v[rnl_index((int)r.v[1], (int)r.v[2])] = r.v[3];
  }
  return norms;
}

}  // namespace

TEST(Radial, NormsMatchOracle) {
  auto norms = reference_norms();
  ASSERT_EQ(norms.size(), 3u);
  std::vector<double> out(rnl_size(33));
  for (auto &[key, ref] : norms) {
    if (key.first == 'h') {
      hnl_all_norm(33, out.data());
    } else {
      eto_scale scale(key.second);
      tnl_all_norm(33, out.data());
    }
    for (int i = 0; i < rnl_size(33); i++) EXPECT_NEAR(out[i], ref[i], 2e-15 * ref[i]) << key.first << " " << i;
  }
  hnl_all_norm(1, out.data());
  EXPECT_NEAR(out[0], 0.1588437131906756, 1e-16);
  EXPECT_NEAR(out[0], 0.14953487812212204 * 1.0622519320271968, 1e-16);
}

// Unnormalised values grow and shrink over many decades; the error is taken
// on the normalised function.
TEST(Radial, TablesMatchOracle) {
  auto norms = reference_norms();
  auto rows = kind_rows("radial.txt");
  ASSERT_GT(rows.size(), 5000u);
  std::vector<double> out(rnl_size(33));
  double last_t = -1.0, last_r = -1.0;
  char last_kind = ' ';
  for (auto &row : rows) {
    double t = row.v[0], r = row.v[1];
    if (row.kind != last_kind || t != last_t || r != last_r) {
      if (row.kind == 'h') {
        hnl_all_bar(33, out.data(), r);
      } else {
        eto_scale scale(t);
        tnl_all_bar(33, out.data(), r);
      }
      last_kind = row.kind;
      last_t = t;
      last_r = r;
    }
    int n = (int)row.v[2], l = (int)row.v[3];
    double c = norms[{row.kind, t}][rnl_index(n, l)];
    EXPECT_NEAR(out[rnl_index(n, l)] * c, row.v[4] * c, 1e-12) << row.kind << " r " << r << " n " << n << " l " << l;
  }
}

TEST(Radial, SingleValuesAndWidthTables) {
  std::vector<double> bar(rnl_size(33)), c(rnl_size(33));
  hnl_all_bar(33, bar.data(), 7.5);
  hnl_all_norm(33, c.data());
  EXPECT_NEAR(hnl(12, 5, 7.5), bar[rnl_index(12, 5)] * c[rnl_index(12, 5)], 1e-15);
  tnl_all_bar(33, bar.data(), 7.5);
  tnl_all_norm(33, c.data());
  EXPECT_NEAR(tnl(20, 3, 7.5), bar[rnl_index(20, 3)] * c[rnl_index(20, 3)], 1e-15);
  EXPECT_EQ(hnl(3, 3, 1.0), 0.0);
  EXPECT_EQ(tnl(34, 0, 1.0), 0.0);
  // The l = 0 column with the GTO width is h_n0 itself.
  double w[33];
  hn_all_bar(33, w, 7.5, std::sqrt(hnl_scale()));
  for (int n = 1; n <= 33; n++) EXPECT_NEAR(w[n - 1] * hn_norm(n, std::sqrt(hnl_scale())), hnl(n, 0, 7.5), 1e-14);
  hn_all_bar2(33, c.data(), 7.5 * 7.5, 3.0);
  hn_all_bar(33, w, 7.5, 3.0);
  for (int n = 0; n < 33; n++) EXPECT_NEAR(c[n], w[n], 1e-15 * (1 + std::fabs(w[n])));
  // One value only must not write past it.
  double one[2] = {0.0, -7.0};
  hn_all_bar(1, one, 1.0, 2.0);
  EXPECT_DOUBLE_EQ(one[0], std::exp(-0.125));
  EXPECT_EQ(one[1], -7.0);
}

TEST(Radial, ValuesAtTheOrigin) {
  double out[rnl_size(33)], at0[rnl_size(33)];
  hnl_all_bar(1, out, 0.0);
  EXPECT_EQ(out[0], 1.0);
  // ETO radii below 0.1 count as 0: only l = 0 survives, L_(n-1)^(2)(0) = n(n+1)/2.
  tnl_all_bar(33, out, 0.05);
  tnl_all_bar(33, at0, 0.0);
  for (int n = 1; n <= 33; n++)
    for (int l = 0; l < n; l++) {
      EXPECT_EQ(out[rnl_index(n, l)], at0[rnl_index(n, l)]);
      EXPECT_EQ(out[rnl_index(n, l)], l == 0 ? n * (n + 1) / 2.0 : 0.0);
    }
  EXPECT_EQ(tnl_scale(), 0.5);
}

// Gram matrix of one l by the trapezoidal rule; for the GTO the integrand is
// even in r, so the rule converges faster than any power of the step. The
// ETO integrand is taken in u = sqrt(r), where it is odd and smooth enough
// for the same rule; its scale is set to 0.01 so that the table's treatment
// of radii below 0.1 as 0 only touches rho < 0.001, whose share of the
// integrals is below the tolerance (orthonormality holds at every scale).
TEST(Radial, BasesAreOrthonormal) {
  const int N = 33;
  struct basis {
    const char *name;
    void (*bar)(int, double *, double);
    void (*norm)(int, double *);
    bool sqrt_map;
    double umax, step, tol;
  } bases[] = {{"GTO", hnl_all_bar, hnl_all_norm, false, 95.0, 0.02, 1e-12},
               {"ETO", tnl_all_bar, tnl_all_norm, true, 175.0, 0.02, 5e-9}};
  for (auto &b : bases) {
    eto_scale scale(0.01);
    int count = rnl_size(N);
    std::vector<double> v(count), c(count), gram(count * N, 0.0);
    b.norm(N, c.data());
    for (double u = b.step; u < b.umax; u += b.step) {
      double r = b.sqrt_map ? u * u : u, w = b.step * r * r * (b.sqrt_map ? 2.0 * u : 1.0);
      b.bar(N, v.data(), r);
      for (int i = 0; i < count; i++) v[i] *= c[i];
      for (int n = 1; n <= N; n++)
        for (int l = 0; l < n; l++)
          for (int np = l + 1; np <= N; np++) gram[rnl_index(n, l) * N + np - 1] += w * v[rnl_index(n, l)] * v[rnl_index(np, l)];
    }
    for (int n = 1; n <= N; n++)
      for (int l = 0; l < n; l++)
        for (int np = l + 1; np <= N; np++)
          ASSERT_NEAR(gram[rnl_index(n, l) * N + np - 1], n == np ? 1.0 : 0.0, b.tol) << b.name << " " << n << " " << np << " " << l;
  }
}

TEST(Laplacian, MatchesExactOracle) {
  auto rows = kind_rows("laplacian.txt");
  ASSERT_GT(rows.size(), 800u);
  for (auto &row : rows) {
    int n = (int)row.v[1], np = (int)row.v[2], l = (int)row.v[3];
    double got;
    if (row.kind == 'h') {
      got = hnjl(n, np, l);
    } else {
      eto_scale scale(row.v[0]);
      got = tnjl(n, np, l);
    }
    EXPECT_NEAR(got, row.v[4], 1e-12 * (1.0 + std::fabs(row.v[4]))) << row.kind << " " << n << " " << np << " " << l;
  }
}

TEST(Laplacian, QuotedValuesAndSymmetry) {
  EXPECT_DOUBLE_EQ(hnjl(1, 1, 0), -0.075);
  EXPECT_DOUBLE_EQ(hnjl(3, 3, 2), -0.175);
  EXPECT_EQ(hnjl(4, 2, 1), 0.0);
  EXPECT_DOUBLE_EQ(tnjl(1, 1, 0), -0.25);
  {
    eto_scale scale(2.0);
    EXPECT_NEAR(tnjl(3, 3, 2), -1.0, 1e-15);
  }
  for (int l = 0; l < 6; l++)
    for (int n = l + 1; n <= 12; n++)
      for (int np = l + 1; np <= 12; np++) EXPECT_NEAR(tnjl(n, np, l), tnjl(np, n, l), 1e-13);
  EXPECT_EQ(tnjl(2, 5, 2), 0.0);
}

// The lanes multiply by 1/(k+1) where the plain recurrence divides, so the
// two agree to rounding rather than bit for bit; the plain route is written
// out here and kept in the library as lna_all_bar_old.
TEST(Laguerre, LaneTableMatchesPlainRecurrence) {
  const int N = 33;
  for (auto [a, step] : {std::pair{0.5, 1}, {2.0, 2}, {-0.3, 3}})
    for (double x : {0.0, 0.7, 12.0, 80.0}) {
      std::vector<double> tab(rnl_size(N)), col(N + 2), old(rnl_size(N));
      lna_all_bar(N, step, tab.data(), a, x);
      lna_all_bar_old(N, step, old.data(), a, x);
      for (int i = 0; i < rnl_size(N); i++) EXPECT_NEAR(tab[i], old[i], 1e-11 * (1.0 + std::fabs(old[i]))) << i;
      for (int l = 0; l < N; l++) {
        lna_all_vec(N - l - 1, col.data(), a + l * step, x);
        for (int n = l + 1; n <= N; n++)
          EXPECT_NEAR(tab[rnl_index(n, l)], col[n - l - 1], 1e-11 * (1.0 + std::fabs(col[n - l - 1])))
              << a << " " << x << " " << n << " " << l;
      }
    }
  double out[2] = {0.0, 0.0};
  lna_all_vec(0, out, 1.5, 0.25);
  EXPECT_EQ(out[0], 1.0);
  EXPECT_EQ(out[1], 2.25);
}

TEST(Laguerre, PowerTable) {
  message_capture captured;
  const double *p = set_r_powers(70, 1.1);
  ASSERT_NE(p, nullptr);
  EXPECT_NE(captured.text().find("Max power exceeded in r_powers: 70"), std::string::npos);
  EXPECT_EQ(p[-1], 0.0);
  EXPECT_EQ(p[0], 1.0);
  EXPECT_NEAR(p[69], std::pow(1.1, 69), 1e-13 * std::pow(1.1, 69));
  p = set_r_powers(5, 1.1);
  EXPECT_NEAR(p[69], std::pow(1.1, 69), 1e-13 * std::pow(1.1, 69));
  p = set_r_powers(3, 2.0);
  EXPECT_EQ(p[3], 8.0);
  p = set_r_powers(6, 2.0);
  EXPECT_EQ(p[6], 64.0);
  EXPECT_EQ(p[1], 2.0);
}

// ---------------------------------------------------------------------------
// Laguerre coefficient tables, single Laguerre values, double-double GTO

// Every coefficient is the exact rational rounded once, so it must equal the
// double nearest the rational, bit for bit.
TEST(LaguerreCoefficients, AreTheExactRationalsRounded) {
  auto rows = kind_rows("nlk.txt");
  ASSERT_GT(rows.size(), 8000u);
  for (auto &r : rows) {
    int n = (int)r.v[0], l = (int)r.v[1], k = (int)r.v[2];
    double got = r.kind == 'h' ? hnlk(n, l, k) : r.kind == 't' ? tnlk(n, l, k) : r.kind == 'k' ? knlk(n, l, k) : bcf(n, k);
    EXPECT_EQ(got, r.v[3]) << r.kind << " " << n << " " << l << " " << k;
  }
  EXPECT_EQ(nlk_index(33, 32, 0), 6544);
  for (double v : {hnlk(3, 3, 0), tnlk(3, 1, 2), knlk(34, 0, 0), bcf(68, 1), bcf(5, 6)}) EXPECT_EQ(v, 0.0);
  EXPECT_EQ(bcf_test(), 0);
}

TEST(Laguerre, SingleValuesByEveryRoute) {
  auto rows = oracle_rows("lna.txt");
  ASSERT_GT(rows.size(), 100u);
  for (auto &r : rows) {
    double a = r[0], x = r[2], ref = r[3], tol = 1e-12 * (1.0 + std::fabs(ref));
    int n = (int)r[1];
    EXPECT_NEAR(lna_r(n, a, x), ref, tol) << a << " " << n << " " << x;
    EXPECT_NEAR(lna_rec(n, a, x), ref, tol) << a << " " << n << " " << x;
    EXPECT_NEAR(lna(n, a, x), r[4], 1e-12 * (1.0 + std::fabs(r[4]))) << a << " " << n << " " << x;
    // The power sum cancels once its terms outgrow the value; keep it to small x.
    if (x <= 0.3 && n <= 40) {
      EXPECT_NEAR(lna_ser(n, a, x), ref, tol) << a << " " << n << " " << x;
    }
  }
  // The memo serves a lower degree, and a new argument replaces it.
  double high = lna_rec(30, 1.5, 4.0);
  EXPECT_EQ(lna_rec(12, 1.5, 4.0), lna_r(12, 1.5, 4.0));
  EXPECT_EQ(lna_rec(30, 1.5, 4.0), high);
  EXPECT_EQ(lna_rec(30, 1.5, 4.5), lna_r(30, 1.5, 4.5));
  message_capture captured;
  EXPECT_EQ(lna_r(136, 0.5, 1.0), 0.0);
  EXPECT_EQ(lpq(-1, 2, 1.0), 0.0);
  EXPECT_NE(captured.text().find("Laguerre degree out of range: 136"), std::string::npos);
}

// The single GTO and ETO Laguerre routes: the memoised GTO table, the power
// sums over the coefficient tables where they keep their digits, and the
// ETO slope against the oracle's derivative.
TEST(Laguerre, SingleGtoAndEtoValues) {
  for (double x : {0.0, 0.4, 6.0, 60.0})
    for (int n = 1; n <= 33; n += 4)
      for (int l = 0; l < n; l += 3) {
        double ref = lna_r(n - l - 1, l + 0.5, x);
        EXPECT_NEAR(lna_1l_half_bar(n, l, x), ref, 1e-12 * (1.0 + std::fabs(ref))) << n << " " << l << " " << x;
        if (x < 1.0) {
          EXPECT_NEAR(lna_1l_half_ser(n, l, x), ref, 1e-12 * (1.0 + std::fabs(ref))) << n << " " << l << " " << x;
        }
        EXPECT_NEAR(lna_1l_half_norm(n, l), hlna_1l_half_norm(n, l).hi, 1e-15 * lna_1l_half_norm(n, l));
      }
  EXPECT_EQ(lna_1l_half(3, 3, 1.0), 0.0);
  auto norms = reference_norms();
  for (auto &row : kind_rows("radial.txt"))
    if (row.kind == 't' && row.v[0] == 1.0 && row.v[1] == 1.0) {
      int n = (int)row.v[2], l = (int)row.v[3];
      double c = norms[{'t', 1.0}][rnl_index(n, l)];
      EXPECT_NEAR(unl(n, l, 1.0) * std::exp(-0.5), row.v[4] * c, 1e-13) << n << " " << l;
    }
  for (auto &r : oracle_rows("eto_slope.txt"))
    EXPECT_NEAR(dtnl((int)r[0], (int)r[1], r[2]), r[3], 1e-12) << r[0] << " " << r[1] << " " << r[2];
}

// The double-double table and constants against 32-digit references: only
// the rounding of the double-double arithmetic is allowed.
TEST(Laguerre, DoubleDoubleGtoMatchesOracle) {
  auto rows = oracle_rows("hgto.txt");
  ASSERT_GT(rows.size(), 700u);
  std::vector<ddouble> tab(rnl_size(33));
  double last_r = -1.0;
  for (auto &r : rows) {
    if (r[0] != last_r) hhnl_all_bar(33, tab.data(), last_r = r[0]);
    int n = (int)r[1], l = (int)r[2];
    ddouble bar = {r[3], r[4]}, norm = {r[5], r[6]};
    ddouble got = tab[rnl_index(n, l)], c = hhnl_norm(n, l);
    EXPECT_LE(dd_abs((got - bar) * norm).hi, 1e-28) << "r " << r[0] << " n " << n << " l " << l;
    EXPECT_LE(dd_abs(c - norm).hi, 1e-31 * norm.hi) << n << " " << l;
  }
  // The double-double columns are the double ones, to double rounding.
  std::vector<double> d(rnl_size(33));
  hnl_all_bar(33, d.data(), 11.0);
  hhnl_all_bar(33, tab.data(), 11.0);
  for (int i = 0; i < rnl_size(33); i++) EXPECT_NEAR(tab[i].hi, d[i], 1e-12 * (1.0 + std::fabs(d[i])));
}

// ---------------------------------------------------------------------------
// Cube-radius basis

TEST(CubeRadius, ValuesAndSlopesMatchOracle) {
  auto rows = oracle_rows("cube.txt");
  ASSERT_GT(rows.size(), 60u);
  for (auto &r : rows) {
    int n = (int)r[0], l = (int)r[1];
    EXPECT_NEAR(rnl(n, l, r[2]), r[3], 1e-13) << n << " " << l << " " << r[2];
    EXPECT_NEAR(drnl(n, l, r[2]), r[4], 1e-13) << n << " " << l << " " << r[2];
  }
  EXPECT_EQ(rnl(3, 3, 1.0), 0.0);
  EXPECT_NEAR(rho_r(7.5), 1.125, 1e-15);
}

// Orthonormal under r^2 dr (trapezoidal rule: the integrand and its first
// four derivatives vanish at r = 0, so the error is of order step^6), through
// the table of wnl_all_bar times the constants of the single values, which
// must also give rnl and rp_nlm.
TEST(CubeRadius, TableIsOrthonormalAndAgreesWithSingleValues) {
  const int N = 33, count = rnl_size(N);
  std::vector<double> v(count), gram((size_t)count * N, 0.0);
  const double step = 0.005;
  for (double r = step; r < 45.0; r += step) {
    wnl_all_bar(N, v.data(), r);
    for (int n = 1; n <= N; n++)
      for (int l = 0; l < n; l++) v[rnl_index(n, l)] *= 0.0894427190999916 * knl_norm(n, l);
    for (int n = 1; n <= N; n++)
      for (int l = 0; l < n; l++)
        for (int np = l + 1; np <= N; np++) gram[(size_t)rnl_index(n, l) * N + np - 1] += step * r * r * v[rnl_index(n, l)] * v[rnl_index(np, l)];
  }
  for (int n = 1; n <= N; n++)
    for (int l = 0; l < n; l++)
      for (int np = l + 1; np <= N; np++)
        ASSERT_NEAR(gram[(size_t)rnl_index(n, l) * N + np - 1], n == np ? 1.0 : 0.0, 1e-9) << n << " " << np << " " << l;
  EXPECT_EQ(wnl_scale(), 5.0);
  wnl_all_bar(N, v.data(), 12.5);
  std::vector<double> rp(anlm_size(N));
  rp_nlm(N, rp.data(), 12.5, 0.8);
  for (int n = 1; n <= N; n++)
    for (int l = 0; l < n; l++) {
      double R = v[rnl_index(n, l)] * 0.0894427190999916 * knl_norm(n, l);
      EXPECT_NEAR(rnl(n, l, 12.5), R, 1e-14) << n << " " << l;
      for (int m = 0; m <= l; m++) {
        EXPECT_NEAR(rp[anlm_index(n, l, m)], R * plm(l, m, 0.8), 1e-14);
        EXPECT_EQ(rp[anlm_index(n, l, -m)], rp[anlm_index(n, l, m)]);
      }
    }
}

// A single coefficient evaluates to r_nl y_lm; a new scale x stretches the
// basis: r_nl with x at r is (5/x)^1.5 times r_nl with 5 at 5r/x.
TEST(CubeRadius, ExpansionValueAndScale) {
  std::vector<double> a(anlm_size(6), 0.0);
  a[anlm_index(5, 3, -2)] = 1.5;
  a[anlm_index(2, 1, 1)] = -0.5;
  double expect = 1.5 * rnl(5, 3, 6.0) * ylm(3, -2, 1.1, 2.0) - 0.5 * rnl(2, 1, 6.0) * ylm(1, 1, 1.1, 2.0);
  EXPECT_NEAR(anlm_value(6, a.data(), 6.0, 1.1, 2.0), expect, 1e-15);
  double base = rnl(7, 2, 10.0), slope = drnl(7, 2, 10.0);
  rnl_factor(2.5);
  EXPECT_NEAR(rnl(7, 2, 5.0), std::pow(2.0, 1.5) * base, 1e-14);
  EXPECT_NEAR(drnl(7, 2, 5.0), std::pow(2.0, 2.5) * slope, 1e-14);
  rnl_factor(5.0);
  EXPECT_EQ(rnl(7, 2, 10.0), base);
}

// ---------------------------------------------------------------------------
// Coulomb potentials and moments

// Rows "kind n l r phi dphi/dr I_in" (q GTO, t ETO, r cube radius) from
// quadrature of the two Green's-function integrals. The sums over the
// alternating Laguerre coefficients lose digits as n grows, and the
// tolerance follows: 1e-9 up to n = 10, then 1e-6 and 1e-5 at n = 15 and 20.
// unused_snl takes the moment as the whole less the outer part, which
// cancels where the moment is small, so it is held to radii where it is not.
TEST(Coulomb, PotentialsSlopesAndMomentsMatchQuadrature) {
  auto rows = kind_rows("coulomb.txt");
  ASSERT_EQ(rows.size(), 165u);
  std::vector<double> tab(rnl_size(20)), dev(rnl_size(20));
  for (auto &r : rows) {
    int n = (int)r.v[0], l = (int)r.v[1];
    double rad = r.v[2], rel = n <= 10 ? 1e-9 : n <= 15 ? 1e-6 : 1e-5;
    auto near = [rel](double got, double ref) { return std::fabs(got - ref) <= rel * (1.0 + std::fabs(ref)); };
    std::string where = std::string(1, r.kind) + " n " + std::to_string(n) + " l " + std::to_string(l) + " r " + std::to_string(rad);
    if (r.kind == 'q') {
      qnl_all_bar(n, tab.data(), rad);
      qnl_all_bar_dev(n, dev.data(), rad);
      EXPECT_TRUE(near(qnl(n, l, rad), r.v[3])) << where;
      EXPECT_TRUE(near(tab[rnl_index(n, l)] * hnl_norm(n, l), r.v[3])) << where;
      EXPECT_TRUE(near(dev[rnl_index(n, l)] * hnl_norm(n, l), r.v[4])) << where;
      EXPECT_TRUE(near(snl(n, l, rad), r.v[5])) << where;
      if (rad >= 9.0) {
        EXPECT_TRUE(near(unused_snl(n, l, rad), r.v[5])) << where;
      }
    } else {
      EXPECT_TRUE(near(r.kind == 't' ? itnl(n, l, rad) : irnl(n, l, rad), r.v[3])) << where;
    }
  }
}

TEST(Coulomb, AnalyticMomentTableReportsEachEntry) {
  std::vector<double> out(rnl_size(4));
  message_capture captured;
  vok_calc_jr2(4, out.data(), 9.0);
  EXPECT_EQ(occurrences(captured.text(), "]\n"), 10u);
  EXPECT_NE(captured.text().find("[ 4, 3]\n"), std::string::npos);
  EXPECT_NE(captured.text().find("J[4](9.00) done analytically in "), std::string::npos);
  EXPECT_EQ(captured.text().substr(captured.text().size() - 11), " seconds.\n\n");
  for (auto &r : kind_rows("coulomb.txt"))
    if (r.kind == 't' && r.v[0] <= 4 && r.v[2] == 9.0) {
      EXPECT_NEAR(out[rnl_index((int)r.v[0], (int)r.v[1])], r.v[5], 1e-10 * (1.0 + std::fabs(r.v[5])));
    }
}
