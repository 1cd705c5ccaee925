// Special functions and scalar utilities, against mpmath references.
#include "vok_special.h"

#include "../runtime/vok_capture.h"
#include "oracle_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

static const double PI = 3.141592653589793;

// ---------------------------------------------------------------------------
// Scalar utilities

TEST(Scalars, ModAngleFoldsIntoThePeriod) {
  EXPECT_NEAR(mod_angle(-0.5, 2 * PI), 2 * PI - 0.5, 1e-15);
  EXPECT_NEAR(mod_angle(7.0, 2 * PI), 7.0 - 2 * PI, 1e-15);
  EXPECT_NEAR(mod_angle(-13.0, PI), -13.0 + 5 * PI, 1e-14);
  EXPECT_EQ(mod_angle(0.0, PI), 0.0);
}

TEST(Scalars, QuadraticRoots) {
  struct {
    double a, b, c;
    int n;
    double r1, r2;
  } cases[] = {
      {1, -3, 2, 2, 2, 1}, {0, 2, -4, 1, 2, 0}, {1, 0, 1, 0, 0, 0},
      {0, 0, 1, 0, 0, 0},  {1, -2, 1, 1, 1, 0}, {-2, 0, 8, 2, -2, 2},
  };
  for (auto c : cases) {
    double r1 = 99, r2 = 99;
    EXPECT_EQ(quad_roots(&r1, &r2, c.a, c.b, c.c), c.n) << c.a << " " << c.b << " " << c.c;
    if (c.n >= 1) {
      EXPECT_EQ(r1, c.r1);
    }
    if (c.n == 2) {
      EXPECT_EQ(r2, c.r2);
    }
  }
}

TEST(Scalars, CachedExponential) {
  EXPECT_EQ(exp_r(0.0), 1.0);  // the cache starts at (0, 1)
  EXPECT_EQ(exp_r(1.5), std::exp(1.5));
  EXPECT_EQ(exp_r(1.5), std::exp(1.5));
  EXPECT_EQ(exp_r(-2.0), std::exp(-2.0));
}

TEST(Scalars, SquareRootTables) {
  EXPECT_EQ(sqrtn(0), 0.0);
  EXPECT_EQ(sqrtn(170), std::sqrt(170.0));
  auto rows = oracle_rows("hsqrt.txt");
  ASSERT_FALSE(rows.empty());
  // Past the table (171 and up) the root is computed directly, after the
  // message; both forms must still agree with the reference.
  for (auto &r : rows) {
    int n = (int)r[0];
    message_capture cap;
    ddouble h = hsqrtn(n);
    double d = sqrtn(n);
    EXPECT_LT(std::fabs((h - ddouble{r[1], r[2]}).hi), 1e-31 * r[1]) << n;
    EXPECT_EQ(d, r[1]) << n;
    std::string said = n > 170 ? "*Error* Square root out of range: " + std::to_string(n) + "\n" : "";
    EXPECT_EQ(cap.text(), said + said) << n;
  }
  message_capture cap;
  EXPECT_NEAR(sqrtn(171), 13.0767, 1e-4);
  cap.clear();
  EXPECT_EQ(hsqrtn(-4).hi, 0.0);
  EXPECT_EQ(cap.text(), "*Error* Square root out of range: -4\n");
}

TEST(Scalars, PartialExponentialSums) {
  // The very first call builds the table for its own x.
  EXPECT_EQ(sump(3, 0.0), 1.0);
  EXPECT_EQ(sump(2, 1.0), 2.5);
  auto rows = oracle_rows("sump.txt");
  ASSERT_FALSE(rows.empty());
  for (auto &r : rows) EXPECT_NEAR(sump((int)r[0], r[1]), r[2], 1e-14 * std::fabs(r[2])) << r[0] << " " << r[1];
  message_capture cap;
  EXPECT_EQ(sump(69, 1.0), sump(68, 1.0));
  EXPECT_EQ(cap.text(), "*Warning* Argument too big for sump(): 69.\n");
}

TEST(Scalars, SumpOfNegativeCountIsEmptySum) {
  message_capture cap;
  EXPECT_EQ(sump(-1, 2.0), 0.0);
  EXPECT_EQ(sump(-100, 0.0), 0.0);
  EXPECT_EQ(cap.text(), "");
}

TEST(Scalars, BesselSeries) {
  auto rows = oracle_rows("bessel.txt");
  ASSERT_FALSE(rows.empty());
  for (auto &r : rows) EXPECT_NEAR(jlx((int)r[0], r[1]), r[2], 1e-13) << r[0] << " " << r[1];
  EXPECT_EQ(jlx(0, 0.0), 1.0);
  EXPECT_EQ(jlx(1, -2.2), -jlx(1, 2.2));
  EXPECT_EQ(jlx(2, -2.2), jlx(2, 2.2));
}

// ---------------------------------------------------------------------------
// Gamma and Beta

TEST(Gamma, AgreesWithMpmath) {
  auto rows = oracle_rows("gamma.txt");
  ASSERT_FALSE(rows.empty());
  for (auto &r : rows) {
    double x = r[0];
    // Whole and table half-integer arguments are exact products; the rest
    // carry the Lanczos form's 2e-10.
    bool tabled = x > 0 && x <= 170 && (x == std::floor(x) || (2 * x == std::floor(2 * x) && x < 133));
    double tol = tabled ? 1e-13 : 5e-10;
    EXPECT_NEAR(gam(x), r[1], tol * std::fabs(r[1])) << x;
  }
}

TEST(Gamma, EdgeValues) {
  const double sqrt_pi = std::sqrt(PI);
  EXPECT_EQ(gam(0.5), sqrt_pi);
  EXPECT_EQ(gam(5.0), 24.0);
  EXPECT_NEAR(gam(2.5), 0.75 * sqrt_pi, 1e-15);
  EXPECT_NEAR(gam(-0.5), -2 * sqrt_pi, 1e-15);
}

TEST(Gamma, PolesGiveZero) {
  // sin(pi x) at x = -1, -2, ... is about 1e-16, not 0, in double.
  for (double x : {0.0, -1.0, -2.0, -3.0, -10.0, -171.0}) EXPECT_EQ(gam(x), 0.0) << x;
}

TEST(Gamma, HalfIntegerPastTheTableUsesLanczos) {
  // 133.5 .. 169.5 lie past rfac2's 0..132 and once fell back to sqrt(pi).
  for (double x : {133.5, 150.5, 169.5}) {
    message_capture cap;
    double want = std::exp(std::lgamma(x));
    EXPECT_NEAR(gam(x), want, 1e-9 * want) << x;
    EXPECT_EQ(cap.text(), "") << x;
  }
}

TEST(Gamma, LanczosDoesNotOverflowBelowGammaOverflow) {
  // Gamma(171.5) = 9.5e307 is finite though t^(x+1/2) alone overflows.
  for (double x : {143.7, 160.2, 171.5, 171.6}) {
    double want = std::exp(std::lgamma(x));
    double got = gam_general(x);
    ASSERT_TRUE(std::isfinite(got)) << x;
    EXPECT_NEAR(got, want, 1e-9 * want) << x;
  }
  EXPECT_EQ(gam_general(172.0), HUGE_VAL);
  EXPECT_EQ(gam_general(2000.0), HUGE_VAL);  // no inf * 0 = NaN
  EXPECT_NEAR(gam_general(-0.5), -2 * std::sqrt(PI), 1e-9);
}

TEST(Gamma, IncompleteGammaAndBetaAgreeWithMpmath) {
  auto rows = oracle_rows("incomplete.txt");
  ASSERT_FALSE(rows.empty());
  const char *names[] = {"", "igam", "jgam", "ibet", "jbet", "bet", "ck_beta", "bk_beta", "ak_beta"};
  for (auto &r : rows) {
    int kind = (int)r[0];
    double a = r[1], b = r[2], x = r[3], want = r[4], scale = r[5], got = 0;
    switch (kind) {
      case 1: got = igam(a, x); break;
      case 2: got = jgam(a, x); break;
      case 3: got = ibet(a, b, x); break;
      case 4: got = jbet(a, b, x); break;
      case 5: got = bet(a, b); break;
      case 6: got = ck_beta((int)a, x); break;
      case 7: got = bk_beta((int)a, x); break;
      case 8: got = ak_beta((int)a, x); break;
    }
    // A value formed as complete minus the other part keeps the absolute
    // error of the complete integral (Lanczos: 2e-10 relative).
    EXPECT_NEAR(got, want, 1e-9 * (std::fabs(want) + std::fabs(scale)))
        << names[kind] << "(" << a << ", " << b << ", " << x << ")";
  }
}

TEST(Gamma, IncompleteGammaClosedForms) {
  for (double x : {0.1, 1.0, 2.0, 4.0}) {
    EXPECT_NEAR(jgam(1.0, x), std::exp(-x), 1e-12);
    EXPECT_NEAR(igam(1.0, x), 1 - std::exp(-x), 1e-12);
  }
  EXPECT_EQ(igam(0.0, 1.0), 0.0);
  EXPECT_EQ(jgam(-1.0, 1.0), 0.0);
  EXPECT_EQ(ibet(2.0, 3.0, 1.5), 0.0);
  EXPECT_EQ(ibet(2.0, 3.0, -0.5), 0.0);
  EXPECT_EQ(ck_beta(0, 2.0), 0.5);
  EXPECT_NEAR(bk_beta(0, 1.0), std::exp(-1.0), 1e-16);
  EXPECT_NEAR(ak_beta(0, 1.0), 1 - std::exp(-1.0), 1e-16);
  message_capture cap;
  EXPECT_EQ(bk_beta(-1, 1.0), 0.0);
  EXPECT_EQ(cap.text(), "*Error* Factorial out of range: -1\n");
}

// ---------------------------------------------------------------------------
// Confluent hypergeometric function

TEST(Hypergeometric, SeriesAndPathIntegrationAgreeWithMpmath) {
  auto rows = oracle_rows("h1f1.txt");
  ASSERT_FALSE(rows.empty());
  for (auto &r : rows) {
    double got = h1f1(r[0], r[1], r[2]);
    double tol = std::fabs(r[2]) <= 0.5 ? 1e-15 : 2e-8;
    EXPECT_NEAR(got, r[3], tol * (1 + std::fabs(r[3]))) << r[0] << " " << r[1] << " " << r[2];
  }
}

TEST(Hypergeometric, ComplexSeriesGivesValueAndDerivative) {
  // 1F1(1; 1; z) = e^z, derivative e^z; at z = 0.5i that is cos + i sin.
  complex_value z = {0.0, 0.5}, w, dw;
  h1f1z(&w, &z, &dw, 1.0, 1.0);
  EXPECT_NEAR(w.re, std::cos(0.5), 1e-15);
  EXPECT_NEAR(w.im, std::sin(0.5), 1e-15);
  EXPECT_NEAR(dw.re, std::cos(0.5), 1e-15);
  EXPECT_NEAR(dw.im, std::sin(0.5), 1e-15);
  // d/dz 1F1(a; b; z) = (a/b) 1F1(a+1; b+1; z) on the real axis.
  complex_value x = {0.3, 0.0};
  h1f1z(&w, &x, &dw, 1.5, 2.5);
  EXPECT_NEAR(dw.re, 1.5 / 2.5 * h1f1_ser(2.5, 3.5, 0.3), 1e-15);
}

TEST(Hypergeometric, NonConvergenceWarnsOnce) {
  message_capture cap;
  h1f1_ser(1.0, 1.0, 200.0);  // e^200: the 400th term is still e^122
  h1f1_ser(1.0, 1.0, 200.0);
  EXPECT_EQ(cap.text(),
            "*Warning* Warning: hypergeometric series did not converge after 400 cycles.\n"
            "*Warning* Warning: the above message will not be repeated.\n");
}

// ---------------------------------------------------------------------------
// Complex arithmetic

TEST(Complex, OperationsAllowTheResultToBeAnOperand) {
  complex_value a, b, r;
  cmake(&a, 1, 1);
  cmake(&b, 1, -1);
  cdiv(&r, &a, &b);
  EXPECT_EQ(r.re, 0.0);
  EXPECT_EQ(r.im, 1.0);
  cmul(&a, &a, &b);  // (1 + i)(1 - i) = 2
  EXPECT_EQ(a.re, 2.0);
  EXPECT_EQ(a.im, 0.0);
  cadd(&r, &r, &b);
  csub(&r, &r, &b);
  cneg(&r, &r);
  cscale(&r, &r, 3.0);
  double re, im;
  cunpack(&r, &re, &im);
  EXPECT_EQ(re, 0.0);
  EXPECT_EQ(im, -3.0);
}
