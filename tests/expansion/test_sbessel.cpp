// Spherical Bessel functions and reverse Bessel polynomials against mpmath
// (tools/make_alt_translation_oracles.py).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "../numerics/oracle_rows.h"
#include "vok_dd.h"
#include "vok_sbessel.h"
#include "vok_vm.h"

namespace {

const int kL = 64;  // 2N - 2 at the largest order, 33

// sbessel.txt rows "l x hi lo", grouped by x.
std::map<double, std::vector<ddouble>> bessel_oracle() {
  std::map<double, std::vector<ddouble>> ref;
  for (auto &r : oracle_rows("sbessel.txt")) {
    auto &v = ref[r[1]];
    v.resize(kL + 1);
    v[(int)r[0]] = {r[2], r[3]};
  }
  return ref;
}

double dd_err(ddouble a, ddouble b) { return std::fabs(dd_to_double(a - b)); }

// The series below |x| = 10 sums alternating terms as large as e^|x|/|x|
// times the result's scale, so it keeps |x| log10(e) fewer digits than the
// arithmetic carries; the recurrence is good to a few units of the last
// place, relative to the function's envelope 1/|x|. The bound allows for
// both, plus a relative part that tiny values (series, far below the
// envelope) must meet on their own.
double allowed(double x, double ref, double eps) {
  double ax = std::fabs(x);
  double envelope = ax < 1.0 ? 1.0 : 1.0 / ax;
  double cancel = ax < 10.0 ? std::exp(ax) / std::fmax(ax, 1.0) : 1.0;
  return 8.0 * eps * (cancel * envelope + std::fabs(ref));
}

}  // namespace

TEST(SphericalBessel, AllOrdersMatchMpmathOnBothSidesOfTheSwitch) {
  auto ref = bessel_oracle();
  ASSERT_EQ(ref.size(), 21u);
  ASSERT_TRUE(ref.count(9.99) && ref.count(10.0) && ref.count(63.9));
  std::vector<double> out(kL + 1);
  std::vector<ddouble> hout(kL + 1);
  for (auto &[x, v] : ref) {
    jlr_all(kL, out.data(), x);
    hjlr_all(kL, hout.data(), x);
    for (int l = 0; l <= kL; l++) {
      double r = dd_to_double(v[l]);
      EXPECT_LE(std::fabs(out[l] - r), allowed(x, r, 1.2e-16)) << "x " << x << " l " << l;
      EXPECT_LE(dd_err(hout[l], v[l]), allowed(x, r, 1.5e-32)) << "dd x " << x << " l " << l;
    }
  }
}

// Each route on its own, where it is meant to be used: the series below
// |x| = 10, the upward recurrence for orders below |x|. Tiny values
// (j_64(0.01) is about 1e-237) keep full relative accuracy in the series.
TEST(SphericalBessel, SeriesAndRecurrenceEachMatchWhereValid) {
  auto ref = bessel_oracle();
  std::vector<double> vec(kL + 1);
  std::vector<ddouble> hvec(kL + 1);
  for (auto &[x, v] : ref) {
    double ax = std::fabs(x);
    jlr_vec(kL, vec.data(), x);
    hjlr_vec(kL, hvec.data(), x);
    for (int l = 0; l <= kL; l++) {
      double r = dd_to_double(v[l]);
      if (ax < 10.0) {
        EXPECT_LE(std::fabs(jlr_ser(l, x) - r), allowed(x, r, 1.2e-16)) << x << " " << l;
        EXPECT_LE(dd_err(hjlr_ser(l, x), v[l]), allowed(x, r, 1.5e-32)) << x << " " << l;
      }
      if (l < (int)ax) {
        EXPECT_LE(std::fabs(vec[l] - r), allowed(x, r, 1.2e-16)) << x << " " << l;
        EXPECT_LE(dd_err(hvec[l], v[l]), allowed(x, r, 1.5e-32)) << x << " " << l;
      }
    }
  }
  EXPECT_NEAR(jlr_ser(64, 0.01) / dd_to_double(ref[0.01][64]), 1.0, 1e-14);
  EXPECT_NEAR(jlr_ser(30, 5.0) / dd_to_double(ref[5.0][30]), 1.0, 1e-14);
}

// Above the turning point l = |x| the power series cancels like e^|x| and the
// upward recurrence grows the dominant solution; at x = 63.9 either gives
// j_63 wrong in the fourth digit. The table takes those orders from the
// downward recurrence instead and keeps them to the last few places.
TEST(SphericalBessel, OrdersAboveTheArgumentStayAccurateForLargeArguments) {
  auto ref = bessel_oracle();
  std::vector<double> out(kL + 1);
  for (double x : {12.3, 20.7, 31.5, 40.0, 63.9, -12.5}) {
    jlr_all(kL, out.data(), x);
    for (int l = (int)std::fabs(x); l <= kL; l++) {
      double r = dd_to_double(ref[x][l]);
      EXPECT_NEAR(out[l], r, 1e-15 * std::fabs(r) + 1e-16) << x << " " << l;
    }
  }
}

// The table takes each order from the route it names: below |x| = 10 the
// series (to the last bit), from 10 on the recurrence for orders below |x|.
TEST(SphericalBessel, SwitchesRouteAtTen) {
  std::vector<double> all(kL + 1), vec(kL + 1);
  for (double x : {5.0, 9.99, -9.99}) {
    jlr_all(kL, all.data(), x);
    for (int l = 0; l <= kL; l++) EXPECT_EQ(all[l], jlr_ser(l, x)) << x << " " << l;
  }
  for (double x : {10.0, 31.5, 100.0}) {
    jlr_all(kL, all.data(), x);
    jlr_vec(kL, vec.data(), x);
    for (int l = 0; l < (int)x && l <= kL; l++) EXPECT_EQ(all[l], vec[l]) << x << " " << l;
  }
  double j[3];
  jlr_vec(2, j, 0.0);
  EXPECT_EQ(j[0], 1.0);
  EXPECT_EQ(j[1], 0.0);
  EXPECT_EQ(j[2], 0.0);
  EXPECT_EQ(jlr_ser(-1, 1.0), 0.0);  // with a message
}

TEST(SphericalBessel, CachedAndIndependentRoutes) {
  auto ref = bessel_oracle();
  for (double x : {0.3, 12.3, 12.3, 40.0, -4.2}) {
    for (int l = 0; l <= 32; l++) {
      double r = dd_to_double(ref[x][l]);
      EXPECT_LE(std::fabs(jlr(l, x) - r), allowed(x, r, 1.2e-16)) << x << " " << l;
    }
  }
  EXPECT_DOUBLE_EQ(jlr(0, 2.5), std::sin(2.5) / 2.5);
  EXPECT_EQ(jlr(33, 1.0), 0.0);
  EXPECT_EQ(jlr(-1, 1.0), 0.0);
  // J_(l+1/2) series: 399 terms, good to about 1e-13 for |x| <= 10.
  for (double x : {0.3, 1.0, 5.0, 9.99, -4.2}) {
    for (int l : {0, 1, 5, 20}) EXPECT_NEAR(jlr_not_used(l, x), dd_to_double(ref[x][l]), 1e-13) << x << " " << l;
  }
  EXPECT_NEAR(jlr_not_used(0, 0.0), std::sin(0.001) / 0.001, 1e-15);
}

TEST(ReverseBessel, PolynomialsAndSumsMatchBesselK) {
  auto rows = oracle_rows("rnr.txt");
  ASSERT_EQ(rows.size(), 105u);
  std::map<double, std::vector<std::vector<double>>> by_x;
  for (auto &r : rows) by_x[r[1]].push_back(r);
  for (auto &[x, rs] : by_x) {
    int N = (int)rs.size() - 1;
    std::vector<double> all(N + 1);
    std::vector<ddouble> hall(N + 1), bar(N + 1);
    rnr_all(N, all.data(), x);
    hrnr_all(N, hall.data(), x);
    hrnr_all_bar(N, bar.data(), x);
    for (int n = 0; n <= N; n++) {
      const auto &r = rs[n];
      ddouble theta = {r[2], r[3]}, tbar = {r[4], r[5]};
      // All terms are positive: relative accuracy of a few roundings per step.
      EXPECT_NEAR(all[n] / r[2], 1.0, 4e-15) << n << " " << x;
      EXPECT_NEAR(rnr(n, x) / r[2], 1.0, 4e-15) << n << " " << x;
      EXPECT_NEAR(knr(n, x) / r[6], 1.0, 4e-15) << n << " " << x;
      EXPECT_LE(dd_err(hall[n], theta), 1e-30 * r[2]) << n << " " << x;
      EXPECT_LE(dd_err(bar[n], tbar), 1e-30 * r[4]) << n << " " << x;
    }
  }
  double out[3];
  rnr_all(2, out, 1.5);
  EXPECT_EQ(out[0], 1.0);
  EXPECT_EQ(out[1], 2.5);
  EXPECT_EQ(out[2], 1.5 * 1.5 + 3 * 1.5 + 3);
  EXPECT_EQ(rnr(2, 1.5), out[2]);
  EXPECT_EQ(knr(2, 0.0), 0.0);  // outside the domain: a message and 0
}

TEST(ReverseBessel, CoefficientTableIsExact) {
  const int L = 24;
  ddouble *c = clj_jlr(L);
  ASSERT_NE(c, nullptr);
  auto rows = oracle_rows("clj.txt");
  ASSERT_EQ(rows.size(), (size_t)(L + 1) * (L + 2) / 2);
  for (auto &r : rows) {
    int l = (int)r[0], j = (int)r[1];
    ddouble v = c[l * (l + 1) / 2 + j], ref = {r[2], r[3]};
    EXPECT_LE(dd_err(v, ref), 1e-31 * std::fabs(r[2])) << l << " " << j;
  }
  vok_vm_free(c);
}
