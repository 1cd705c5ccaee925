// Associated Legendre functions and real harmonics against the stored
// reference tables (tools/make_expansion_oracles.py) and by their properties.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "../numerics/oracle_rows.h"
#include "vok_anlm.h"
#include "vok_ylm.h"

namespace {

// sqrt((2l+1)/2 (l-m)!/(l+m)!), formed independently of the module.
double ref_norm(int l, int m) {
  return std::sqrt((2.0 * l + 1.0) / 2.0 * std::exp(std::lgamma(l - m + 1.0) - std::lgamma(l + m + 1.0)));
}

// The oracle rows of plm.txt grouped by theta.
std::map<double, std::vector<std::vector<double>>> plm_rows_by_theta() {
  std::map<double, std::vector<std::vector<double>>> by;
  for (auto &r : oracle_rows("plm.txt")) by[r[0]].push_back(r);
  return by;
}

}  // namespace

// Both table paths (the pole series within 0.01 rad of a pole, the recurrence
// elsewhere) and both sides of the switch, at every l <= 32. Unnormalised
// values span 40 orders of magnitude, so the error is measured after the
// normalisation that makes them O(1).
TEST(Plm, TableMatchesOracleNearPolesAndBetween) {
  auto by = plm_rows_by_theta();
  ASSERT_GE(by.size(), 15u);
  std::vector<double> tab(plm_size(32));
  for (auto &[theta, rows] : by) {
    plm_all_bar(32, tab.data(), theta);
    for (auto &r : rows) {
      int l = (int)r[1], m = (int)r[2];
      double err = std::fabs(tab[plm_index(l, m)] - r[3]) * ref_norm(l, m);
      EXPECT_LT(err, 2e-13) << "theta " << theta << " l " << l << " m " << m;
    }
  }
}

TEST(Plm, SingleValuesMatchOracle) {
  for (auto &[theta, rows] : plm_rows_by_theta())
    for (auto &r : rows) {
      int l = (int)r[1], m = (int)r[2];
      double nrm = ref_norm(l, m);
      EXPECT_LT(std::fabs(plm_series(l, m, theta) - r[3]) * nrm, 2e-13) << theta << " " << l << " " << m;
      EXPECT_NEAR(plm(l, m, theta), r[3] * nrm, 2e-13) << theta << " " << l << " " << m;
    }
}

TEST(Plm, ExactAtThePoles) {
  std::vector<double> north(plm_size(32)), south(plm_size(32));
  plm_all_bar(32, north.data(), 0.0);
  plm_all_bar(32, south.data(), M_PI);
  for (int l = 0; l <= 32; l++) {
    EXPECT_EQ(north[plm_index(l, 0)], 1.0);
    EXPECT_EQ(south[plm_index(l, 0)], l % 2 ? -1.0 : 1.0);
    for (int m = 1; m <= l; m++) EXPECT_EQ(north[plm_index(l, m)], 0.0);
  }
}

TEST(Plm, SeriesClampsThetaIntoRange) {
  EXPECT_EQ(plm_series(7, 2, -1e-9), plm_series(7, 2, 0.0));
  EXPECT_EQ(plm_series(7, 0, M_PI + 1e-9), plm_series(7, 0, M_PI));
  EXPECT_EQ(plm_series(2, 3, 0.4), 0.0);
}

TEST(Plm, SingleValueRules) {
  EXPECT_EQ(plm(2, 3, 0.7), 0.0);
  for (int m = 1; m <= 5; m++) EXPECT_EQ(plm(9, -m, 1.1), plm(9, m, 1.1));
  // qlm carries the (-1)^m of the complex harmonic for negative m.
  EXPECT_EQ(qlm(6, -3, 0.8), -plm(6, 3, 0.8));
  EXPECT_EQ(qlm(6, -2, 0.8), plm(6, 2, 0.8));
  // The direct switch gives the same values by the other route.
  double cached = plm(20, 7, 2.2);
  ylm_direct(1);
  EXPECT_NEAR(plm(20, 7, 2.2), cached, 1e-13);
  ylm_direct(0);
}

// plm keeps the Legendre table of its last theta between calls; a harmonic
// table built at another angle must not leave that cache describing the wrong
// theta.
TEST(Plm, CacheSurvivesHarmonicTableAtAnotherAngle) {
  double before = plm(10, 4, 0.6);
  std::vector<double> y(alm_size(10));
  ylm_all_bar(10, y.data(), 2.4, 1.0);
  EXPECT_EQ(plm(10, 4, 0.6), before);
  // A larger l at the same theta extends the cached table.
  EXPECT_NEAR(plm(30, 4, 0.6), plm_norm(30, 4) * plm_series(30, 4, 0.6), 1e-13);
}

TEST(Ylm, NormalisedTableMatchesOracle) {
  std::map<std::pair<double, double>, std::vector<std::vector<double>>> by;
  for (auto &r : oracle_rows("ylm.txt")) by[{r[0], r[1]}].push_back(r);
  ASSERT_EQ(by.size(), 5u);
  std::vector<double> y(alm_size(32)), c(alm_size(32));
  ylm_all_norm(32, c.data());
  for (auto &[dir, rows] : by) {
    ylm_all_bar(32, y.data(), dir.first, dir.second);
    std::vector<double> a(alm_size(32));
    double expect = 0.0;
    for (auto &r : rows) {
      int l = (int)r[2], m = (int)r[3];
      int i = alm_index(l, m);
      EXPECT_NEAR(y[i] * c[i], r[4], 2e-13) << dir.first << " " << l << " " << m;
      EXPECT_NEAR(ylm(l, m, dir.first, dir.second), r[4], 2e-13);
      a[i] = std::sin(1.0 + 0.37 * i);  // any fixed coefficients
      expect += a[i] * r[4];
    }
    EXPECT_NEAR(alm_value(32, a.data(), dir.first, dir.second), expect, 1e-11);
  }
}

TEST(Ylm, KnownValues) {
  double y[4], c[4];
  ylm_all_bar(1, y, M_PI / 2, 0.3);
  ylm_all_norm(1, c);
  EXPECT_DOUBLE_EQ(c[0] * y[0], 1.0 / std::sqrt(4.0 * M_PI));
  // P_1^1 = -1 on the equator: the m = +-1 harmonics are -x and -y.
  EXPECT_DOUBLE_EQ(c[3] * y[3], -std::sqrt(3.0 / (4.0 * M_PI)) * std::cos(0.3));
  EXPECT_DOUBLE_EQ(c[1] * y[1], -std::sqrt(3.0 / (4.0 * M_PI)) * std::sin(0.3));
  EXPECT_EQ(alm_value(-1, y, 0.1, 0.2), 0.0);
}

// Orthonormality over the sphere by a product rule exact for these degrees:
// Gauss-Legendre in cos theta (nodes by Newton's method on P_n) and equal
// steps in phi.
TEST(Ylm, OrthonormalOverTheSphere) {
  const int L = 16, nt = L + 2, np = 2 * L + 2;
  std::vector<double> xs, ws;
  for (int i = 1; i <= nt; i++) {
    double x = std::cos(M_PI * (i - 0.25) / (nt + 0.5)), dp = 0.0;
    for (int it = 0; it < 100; it++) {
      double p0 = 1.0, p1 = x;
      for (int k = 2; k <= nt; k++) {
        double p2 = ((2.0 * k - 1.0) * x * p1 - (k - 1.0) * p0) / k;
        p0 = p1;
        p1 = p2;
      }
      dp = nt * (x * p1 - p0) / (x * x - 1.0);
      double dx = p1 / dp;
      x -= dx;
      if (std::fabs(dx) < 1e-16) break;
    }
    xs.push_back(x);
    ws.push_back(2.0 / ((1.0 - x * x) * dp * dp));
  }
  int n = alm_size(L);
  std::vector<double> gram(n * n, 0.0), y(n), c(n);
  ylm_all_norm(L, c.data());
  for (int i = 0; i < nt; i++)
    for (int k = 0; k < np; k++) {
      ylm_all_bar(L, y.data(), std::acos(xs[i]), 2.0 * M_PI * k / np);
      double w = ws[i] * 2.0 * M_PI / np;
      for (int a = 0; a < n; a++)
        for (int b = 0; b < n; b++) gram[a * n + b] += w * c[a] * y[a] * c[b] * y[b];
    }
  for (int a = 0; a < n; a++)
    for (int b = 0; b < n; b++) EXPECT_NEAR(gram[a * n + b], a == b ? 1.0 : 0.0, 1e-12) << a << " " << b;
}

TEST(Azimuth, CentredBuffersAndCalculus) {
  double bar[65], nrm[65];
  zm_all_bar(5, bar, 0.7);
  zm_all(5, nrm, 0.7);
  for (int m = -5; m <= 5; m++) {
    EXPECT_NEAR(bar[32 + m], zm_bar(m, 0.7), 1e-15);
    EXPECT_NEAR(nrm[32 + m], zm(m, 0.7), 1e-15);
  }
  EXPECT_NEAR(bar[32 + 3], std::cos(2.1), 1e-15);
  EXPECT_NEAR(bar[32 - 3], std::sin(2.1), 1e-15);
  for (int m = -4; m <= 4; m++) {
    double h = 1e-6;
    EXPECT_NEAR(dzm(m, 0.4), (zm(m, 0.4 + h) - zm(m, 0.4 - h)) / (2 * h), 1e-8) << m;
    // izm is an antiderivative of zm: compare with a fine midpoint sum.
    double s = 0.0;
    for (int k = 0; k < 20000; k++) s += zm(m, 0.2 + (k + 0.5) * 1e-4) * 1e-4;
    EXPECT_NEAR(izm(m, 0.2, 2.2), s, 1e-8) << m;
  }
  complex_value e = eim(3, 0.5), y = cylm(4, -3, 0.9, 0.5);
  EXPECT_NEAR(e.re, std::cos(1.5) / std::sqrt(2 * M_PI), 1e-15);
  EXPECT_NEAR(e.im, std::sin(1.5) / std::sqrt(2 * M_PI), 1e-15);
  // Y_l^-m = (-1)^m conj(Y_l^m).
  complex_value yp = cylm(4, 3, 0.9, -0.5);
  EXPECT_NEAR(y.re, -yp.re, 1e-15);
  EXPECT_NEAR(y.im, -yp.im, 1e-15);
  EXPECT_NEAR(tn(3, 0.2), std::sqrt(2 / M_PI) * std::cos(3 * std::acos(0.2)), 1e-15);
  EXPECT_EQ(tn(2, 1.5), 0.0);
  EXPECT_EQ(tn(0, 0.5), 1.0 / std::sqrt(M_PI));
}

// ---------------------------------------------------------------------------
// Derivatives, band integrals, the older table and the shell potential

// Rows "d theta 0 l m 0 dplm_dtheta dplm", "i t1 t2 l m 0 iplm",
// "p t1 t2 l m k ipklm" from exact polynomials and quadrature.
TEST(LegendreCalculus, MatchesOracle) {
  auto rows = kind_rows("legendre_calc.txt");
  ASSERT_GT(rows.size(), 250u);
  for (auto &r : rows) {
    double t1 = r.v[0], t2 = r.v[1];
    int l = (int)r.v[2], m = (int)r.v[3], k = (int)r.v[4];
    double ref = r.v[5];
    switch (r.kind) {
      case 'd':
        EXPECT_NEAR(dplm_dtheta(l, m, t1), ref, 1e-12 * (1 + std::fabs(ref))) << "l " << l << " m " << m << " at " << t1;
        EXPECT_NEAR(dplm(l, -m, t1), r.v[6], 1e-12 * (1 + std::fabs(r.v[6]))) << "l " << l << " m " << m << " at " << t1;
        break;
      case 'i':
        EXPECT_NEAR(iplm(l, m, t1, t2), ref, 1e-14) << "l " << l << " m " << m << " " << t1 << ".." << t2;
        break;
      default:
        EXPECT_NEAR(ipklm(k, l, m, t1, t2), ref, 1e-14) << k << " " << l << " " << m << " " << t1 << ".." << t2;
        EXPECT_NEAR(ipklm(l, k, -m, t1, t2), ref, 1e-14);
    }
  }
}

// At a pole the slope in cos theta is a limit: finite for m = 0 and 2, zero
// above, infinite for m = 1; the finite ones must join the values just off
// the pole.
TEST(LegendreCalculus, SlopeAtThePoleIsTheLimit) {
  for (int l : {1, 2, 5, 32}) {
    EXPECT_NEAR(dplm(l, 0, 0.0), plm_norm(l, 0) * l * (l + 1) / 2.0, 1e-12 * l * l);
    for (int m : {0, 2}) {
      if (m > l) continue;
      double lim = dplm(l, m, 0.0);
      EXPECT_NEAR(lim, dplm(l, m, 1e-6), 1e-8 * (1 + std::fabs(lim) * l * l)) << l << " " << m;
    }
    if (l >= 3) {
      EXPECT_EQ(dplm(l, 3, 0.0), 0.0);
    }
    EXPECT_EQ(dplm(l, 1, 0.0), HUGE_VAL);
  }
  EXPECT_EQ(dplm(0, 0, 0.7), 0.0);
  EXPECT_EQ(dplm_dtheta(3, 4, 0.7), 0.0);
}

// Over the whole sphere the band overlap of plm(k,m) and plm(l,m) is
// delta_kl for every k, l, m up to 32, the band integral of plm vanishes but
// for l = 0 at m = 0, and bands add.
TEST(LegendreCalculus, BandIntegralsOverTheSphere) {
  for (int m = 0; m <= 32; m += 4)
    for (int k = m; k <= 32; k++)
      for (int l = m; l <= 32; l += 3) ASSERT_NEAR(ipklm(k, l, m, 0.0, M_PI), k == l ? 1.0 : 0.0, 1e-13) << k << " " << l << " " << m;
  for (int l = 0; l <= 32; l++) EXPECT_NEAR(iplm(l, 0, 0.0, M_PI), l == 0 ? std::sqrt(2.0) : 0.0, 1e-14) << l;
  EXPECT_NEAR(iplm(9, 3, 0.2, 0.9) + iplm(9, 3, 0.9, 2.0), iplm(9, 3, 0.2, 2.0), 1e-15);
  EXPECT_EQ(iplm(3, 4, 0.0, 1.0), 0.0);
  EXPECT_EQ(ipklm(3, 5, 4, 0.0, 1.0), 0.0);
}

// Every packed coefficient and binomial-series entry against exact rationals
// rounded once (legendre_coeffs.txt): the whole table, so a slip in the
// packed index or a sign shows at the entry it hits.
TEST(PlmCoefficients, MatchExactRationals) {
  int coefficients = 0, binomials = 0;
  for (auto &r : kind_rows("legendre_coeffs.txt")) {
    int l = (int)r.v[0];
    if (r.kind == 'c') {
      int m = (int)r.v[1], j = (int)r.v[2];
      double want = r.v[3];
      EXPECT_NEAR(clmj(l, m, j), want, 2.5e-16 * std::fabs(want)) << "l " << l << " m " << m << " j " << j;
      coefficients++;
    } else {
      int i = (int)r.v[1];
      double want = r.v[2];
      EXPECT_NEAR(plm_lambda(l, i), want, 2e-15 * std::fabs(want)) << "l " << l << " i " << i;
      binomials++;
    }
  }
  EXPECT_EQ(coefficients, 6545);
  EXPECT_EQ(binomials, 33 * 16);
}

TEST(PlmCoefficients, OutsideTheTablesIsZero) {
  struct {
    int l, m, j;
  } outside[] = {{-1, 0, 0}, {33, 0, 0}, {5, 6, 0}, {5, -1, 0}, {5, 2, 4}, {5, 2, -1}};
  for (auto &c : outside) EXPECT_EQ(clmj(c.l, c.m, c.j), 0.0) << c.l << " " << c.m << " " << c.j;
  EXPECT_EQ(plm_lambda(33, 0), 0.0);
  EXPECT_EQ(plm_lambda(4, 16), 0.0);
  EXPECT_EQ(plm_lambda(-1, 0), 0.0);
  // (1 - x)^(l/2) for even l is a polynomial of degree l/2: the series stops.
  EXPECT_EQ(plm_lambda(6, 4), 0.0);
}

// The older table by its two routes (exact entries; the m = 0 column
// differentiated) against the oracle up to l = 16, where the polynomial in
// cos theta still holds the normalised values to 5e-11 near the poles (its
// terms there reach some 1e5 times the value), and its band overlap against
// ipklm where that cancellation is small.
TEST(LegendreOld, BothRoutesMatchOracleAndTheNewIntegral) {
  for (int route : {0, 1}) {
    ylm_short(route);
    plm_init_old();
    for (auto &[theta, rows] : plm_rows_by_theta())
      for (auto &r : rows) {
        int l = (int)r[1], m = (int)r[2];
        if (l > 16) continue;
        EXPECT_LT(std::fabs(plm_series_old(l, m, theta) - r[3]) * ref_norm(l, m), 5e-11)
            << "route " << route << " theta " << theta << " l " << l << " m " << m;
      }
  }
  ylm_short(0);
  EXPECT_EQ(plm_series_old(7, 2, -0.1), plm_series_old(7, 2, 0.0));
  for (auto [k, l, m] : {std::tuple{0, 0, 0}, {3, 5, 1}, {6, 6, 2}, {8, 10, 4}})
    for (auto [t1, t2] : {std::pair{0.2, 1.4}, {0.0, M_PI}, {2.0, 0.5}})
      EXPECT_NEAR(ipklm_old(k, l, m, t1, t2), ipklm(k, l, m, t1, t2), 1e-12) << k << " " << l << " " << m;
}

TEST(ShellPotential, MatchesQuadratureOfCoulombsLaw) {
  std::vector<double> a(alm_size(3), 0.0);
  const std::pair<std::pair<int, int>, double> charge[] = {{{0, 0}, 0.8},  {{1, -1}, 0.3}, {{1, 1}, -0.5},
                                                           {{2, 0}, 0.7},  {{2, 2}, 0.25}, {{3, -2}, -0.4},
                                                           {{3, 3}, 0.6}};
  for (auto &[lm, v] : charge) a[alm_index(lm.first, lm.second)] = v;
  auto rows = oracle_rows("shell_potential.txt");
  ASSERT_EQ(rows.size(), 4u);
  for (auto &r : rows) EXPECT_NEAR(ylm_potential(3, a.data(), r[0], r[1], r[2], r[3]), r[4], 1e-10) << r[0] << " " << r[1];
  // A uniform shell: Q/r outside, Q/r1 inside, whatever the direction.
  double q[1] = {1.0}, Q = std::sqrt(4.0 * M_PI);
  EXPECT_NEAR(ylm_potential(0, q, 2.0, 5.0, 0.3, 0.1), Q / 5.0, 1e-15);
  EXPECT_NEAR(ylm_potential(0, q, 2.0, 1.0, 2.3, 4.1), Q / 2.0, 1e-15);
  EXPECT_EQ(ylm_potential(-1, q, 2.0, 1.0, 0.0, 0.0), 0.0);
}
