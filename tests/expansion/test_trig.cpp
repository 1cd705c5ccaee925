// Cached sines, cosines and powers: values against the library functions,
// and the keys and limits of the tables.
#include <gtest/gtest.h>

#include <cmath>

#include "vok_log.h"
#include "vok_test_util.h"
#include "vok_trig.h"

namespace {

struct multiple_fns {
  const char *name;
  double (*s)(int, double);
  double (*c)(int, double);
};

const multiple_fns kMultiples[] = {{"alpha", sin_m_alpha, cos_m_alpha},
                                   {"gamma", sin_m_gamma, cos_m_gamma},
                                   {"phi", sin_m_phi, cos_m_phi},
                                   {"beta", sin_m_beta, cos_m_beta}};

}  // namespace

TEST(Multiples, MatchLibraryAndParity) {
  for (auto &f : kMultiples)
    for (double x : {0.3, 2.9, -1.7, 1e-3}) {
      // Ask out of order, so the tables are extended more than once.
      for (int m : {5, 2, 32, 17, 0, -3, -32})
        EXPECT_NEAR(f.s(m, x), std::sin(m * x), 1e-14) << f.name << " " << m << " " << x;
      for (int m : {7, 1, 32, -9, 0})
        EXPECT_NEAR(f.c(m, x), std::cos(m * x), 1e-14) << f.name << " " << m << " " << x;
      EXPECT_EQ(f.s(-3, x), -f.s(3, x));
      EXPECT_EQ(f.c(-3, x), f.c(3, x));
      // Beyond the tables the library is called directly.
      EXPECT_EQ(f.s(40, x), std::sin(40 * x));
      EXPECT_EQ(f.c(-41, x), std::cos(-41 * x));
    }
}

TEST(Powers, ThetaDeltaAndHalfAngles) {
  struct {
    const char *name;
    double (*f)(int, double);
    double (*base)(double);
    int limit;
  } powers[] = {{"sin theta", sin_theta_n, [](double x) { return std::sin(x); }, 32},
                {"cos theta", cos_theta_n, [](double x) { return std::cos(x); }, 32},
                {"sin delta", sin_delta_n, [](double x) { return std::sin(x); }, 32},
                {"cos delta", cos_delta_n, [](double x) { return std::cos(x); }, 32},
                {"sin beta/2", sin_beta2_n, [](double x) { return std::sin(0.5 * x); }, 64},
                {"cos beta/2", cos_beta2_n, [](double x) { return std::cos(0.5 * x); }, 64}};
  for (auto &p : powers)
    for (double x : {0.4, 2.2}) {
      double b = p.base(x);
      for (int n : {0, 1, 3, 12, p.limit, -2, -p.limit}) {
        double want = std::pow(b, n);
        EXPECT_NEAR(p.f(n, x), want, 1e-13 * std::fabs(want)) << p.name << " " << n;
      }
      EXPECT_EQ(p.f(0, x), 1.0);
      // Beyond the table: pow itself.
      EXPECT_EQ(p.f(p.limit + 1, x), std::pow(b, p.limit + 1)) << p.name;
    }
  EXPECT_NEAR(cos_theta_n(-2, 0.7), 1.0 / (std::cos(0.7) * std::cos(0.7)), 1e-15);
}

// One beta key serves the multiples and the half-angle powers: asking for
// one keeps the other at the same beta, and a new beta refreshes both.
TEST(Powers, BetaTablesShareTheirKey) {
  double b = 0.9, b2 = 1.4;
  EXPECT_NEAR(cos_m_beta(5, b), std::cos(5 * b), 1e-15);
  EXPECT_NEAR(sin_beta2_n(3, b), std::pow(std::sin(0.45), 3), 1e-15);
  EXPECT_NEAR(cos_m_beta(7, b), std::cos(7 * b), 1e-15);
  EXPECT_NEAR(sin_beta2_n(9, b2), std::pow(std::sin(0.7), 9), 1e-15);
  EXPECT_NEAR(cos_m_beta(5, b2), std::cos(5 * b2), 1e-15);
  EXPECT_NEAR(sin_m_beta(2, b2), std::sin(2 * b2), 1e-15);
  EXPECT_NEAR(cos_beta2_n(4, b2), std::pow(std::cos(0.7), 4), 1e-15);
}

TEST(TableLimit, SmallerLimitCallsTheLibrary) {
  set_trig_cache(3);
  EXPECT_EQ(sin_m_phi(5, 0.3), std::sin(5 * 0.3));
  EXPECT_EQ(sin_theta_n(4, 0.3), std::pow(std::sin(0.3), 4));
  set_trig_cache(99);  // clipped to 32
  EXPECT_NEAR(sin_m_phi(32, 0.3), std::sin(32 * 0.3), 1e-14);
}

TEST(PhiCache, CentredTables) {
  const double *c, *s;
  ASSERT_EQ(set_phi_cache(0, &c, &s, 0.61), 0);
  // A new phi fills k = -1..1 even when M = 0.
  EXPECT_EQ(c[1], std::cos(0.61));
  EXPECT_EQ(s[-1], -std::sin(0.61));
  ASSERT_EQ(set_phi_cache(32, &c, &s, 0.61), 0);
  for (int k = -32; k <= 32; k++) {
    EXPECT_NEAR(c[k], std::cos(k * 0.61), 1e-14) << k;
    EXPECT_NEAR(s[k], std::sin(k * 0.61), 1e-14) << k;
  }
  ASSERT_EQ(set_phi_cache(4, &c, &s, -2.0), 0);
  EXPECT_NEAR(s[4], std::sin(-8.0), 1e-15);
  vok_logger_callback(quiet_sink);
  EXPECT_EQ(set_phi_cache(33, &c, &s, 1.0), -1);
  vok_logger_callback(nullptr);
}
