// Factorial tables, products and the exact ratios of the factorial ledger,
// against sympy's rationals and mpmath.
#include "vok_fac.h"

#include "../runtime/vok_capture.h"
#include "oracle_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// Ledger entries by the op codes of ledger_ratios.txt.
static int enter(int op, int sign, int a, int b) {
  switch (op) {
    case 1: return sp_fac(sign, a);
    case 2: return sp_pow(sign, a, b);
    case 3: return sp_rise(sign, a, b);
    case 4: return sp_fall(sign, a, b);
    case 5: return sp_rise2(sign, a);
    case 6: return sp_fall2(sign, a, b);
  }
  ADD_FAILURE() << "unknown op " << op;
  return 0;
}

// First in the file, so that the tables are still unbuilt: building them
// through the ledger must not swallow a ratio a caller has half entered.
TEST(Ledger, FirstTableLookupKeepsPendingEntries) {
  sp_fac(+1, 10);
  sp_fall2(+1, 0, 2);  // -1/4: the sign must survive too
  EXPECT_EQ(fac(3), 6.0);
  EXPECT_EQ(hfac(4).hi, 24.0);
  EXPECT_EQ(sp_ans().hi, -3628800.0 / 4);
}

TEST(Ledger, RatiosAgreeWithExactRationals) {
  auto rows = oracle_rows("ledger_ratios.txt");
  ASSERT_GE(rows.size(), 20u);
  for (size_t i = 0; i < rows.size(); i++) {
    auto &r = rows[i];
    int ncalls = (int)r[0];
    for (int c = 0; c < ncalls; c++) {
      const double *e = &r[1 + 4 * c];
      EXPECT_EQ(enter((int)e[0], (int)e[1], (int)e[2], (int)e[3]), (int)e[1] == -1 ? -1 : 1);
    }
    bool exact = r[1 + 4 * ncalls] == 1;
    double hi = r[2 + 4 * ncalls], lo = r[3 + 4 * ncalls];
    ddouble got = sp_ans();
    if (exact) {
      EXPECT_EQ(got.hi, hi) << "case " << i;
      EXPECT_EQ(got.lo, lo) << "case " << i;
    } else {
      EXPECT_LT(std::fabs((got - ddouble{hi, lo}).hi), 1e-29 * std::fabs(hi)) << "case " << i;
    }
  }
}

TEST(Ledger, EmptyLedgerAndSecondEvaluationGiveOne) {
  ddouble one = sp_ans();
  EXPECT_EQ(one.hi, 1.0);
  EXPECT_EQ(one.lo, 0.0);
  sp_fac(+1, 12);
  sp_ans();
  EXPECT_EQ(sp_ans().hi, 1.0);
}

TEST(Ledger, Fall2NegativeFactorsKeepSizeAndSign) {
  // (1/2)(-1/2)(-3/2) = 3/8 and (1/2)(-1/2) = -1/4; dividing by the latter
  // gives -4. The old rule kept only the positive factors.
  struct {
    int sign, a, m;
    double want;
  } cases[] = {{+1, 0, 3, 0.375}, {+1, 0, 2, -0.25}, {-1, 0, 2, -4.0}, {+1, 1, 4, 0.5625}, {+1, 0, 1, 0.5}};
  for (auto c : cases) {
    sp_fall2(c.sign, c.a, c.m);
    EXPECT_EQ(sp_ans().hi, c.want) << c.a << "," << c.m;
  }
  // Two negative factors in opposite roles cancel their signs.
  sp_fall2(+1, 0, 2);
  sp_fall2(-1, 0, 2);
  EXPECT_EQ(sp_ans().hi, 1.0);
}

TEST(Ledger, LargeReducedNumeratorDoesNotOverflow) {
  // 200! / 3^300 = 5.6e231, but its reduced numerator 200!/3^97 is 1e328.
  sp_fac(+1, 200);
  sp_pow(-1, 3, 300);
  ddouble r = sp_ans();
  ASSERT_TRUE(std::isfinite(r.hi));
  EXPECT_NEAR(std::log(r.hi), std::lgamma(201.0) - 300 * std::log(3.0), 1e-11);
}

TEST(Ledger, OutOfRangeEntriesReportAndChangeNothing) {
  struct {
    int op, a, b;
    const char *message;
  } cases[] = {
      {1, 513, 0, "Factorial out of range in sp_fac: 513\n"},
      {1, -1, 0, "Factorial out of range in sp_fac: -1\n"},
      {2, 513, 1, "Power out of range in sp_pow: 513\n"},
      {3, 510, 4, "Factorial out of range in sp_rise: 510,4\n"},
      {3, -1, 2, "Factorial out of range in sp_rise: -1,2\n"},
      {4, 3, 5, "Factorial out of range in sp_fall: 3,5\n"},
      {4, 513, 1, "Factorial out of range in sp_fall: 513,1\n"},
      {5, 257, 0, "Factorial out of range in sp_rise2: 257\n"},
      {6, 256, 1, "Factorial out of range in sp_fall2: 256\n"},
      {6, 0, 300, "Factorial out of range in sp_fall2: 0,300\n"},
      {6, 2, -1, "Factorial out of range in sp_fall2: 2,-1\n"},
  };
  for (auto &c : cases) {
    message_capture cap;
    sp_fac(+1, 5);
    enter(c.op, +1, c.a, c.b);
    EXPECT_EQ(cap.text(), std::string("*Error* ") + c.message);
    EXPECT_EQ(sp_ans().hi, 120.0) << c.message;
  }
}

TEST(Ledger, PrintsTheNinetySevenPrimes) {
  message_capture cap;
  print_primes();
  const std::string &t = cap.text();
  EXPECT_EQ(std::count(t.begin(), t.end(), '\n'), 97);
  EXPECT_EQ(t.substr(0, 8), "2\n3\n5\n7\n");
  EXPECT_EQ(t.substr(t.size() - 8), "503\n509\n");
}

// ---------------------------------------------------------------------------
// Tables

TEST(Factorials, TablesAgreeWithMpmath) {
  auto rows = oracle_rows("factorials.txt");
  ASSERT_EQ(rows.size(), 171u);
  for (auto &r : rows) {
    int n = (int)r[0];
    ddouble h = hfac(n);
    EXPECT_LT(std::fabs((h - ddouble{r[1], r[2]}).hi), 1e-29 * r[1]) << n;
    EXPECT_EQ(fac(n), r[1]) << n;
  }
  auto half = oracle_rows("rfac2.txt");
  ASSERT_EQ(half.size(), 133u);
  for (auto &r : half) EXPECT_NEAR(rfac2((int)r[0]), r[1], 1e-13 * r[1]) << r[0];
}

TEST(Factorials, OutOfRangeReportsAndGivesOne) {
  struct {
    const char *name;
    double (*f)(int);
    int n;
    const char *message;
  } cases[] = {
      {"fac171", fac, 171, "*Error* Factorial out of range: 171\n"},
      {"fac-1", fac, -1, "*Error* Factorial out of range: -1\n"},
      {"rfac2_133", rfac2, 133, "*Error* Rising factorial out of range in rfac2(133).\n"},
      {"rfac2_-2", rfac2, -2, "*Error* Rising factorial out of range in rfac2(-2).\n"},
  };
  for (auto &c : cases) {
    message_capture cap;
    EXPECT_EQ(c.f(c.n), 1.0) << c.name;
    EXPECT_EQ(cap.text(), c.message) << c.name;
  }
  message_capture cap;
  EXPECT_EQ(hfac(171).hi, 1.0);
  EXPECT_EQ(cap.text(), "*Error* Factorial out of range: 171\n");
}

TEST(Factorials, HalfIntegerGammaForms) {
  const double sqrt_pi = std::sqrt(M_PI);
  EXPECT_EQ(rfac2(1), 0.5);
  EXPECT_EQ(gam2(0), sqrt_pi);
  EXPECT_NEAR(gam2(3), 15.0 / 8.0 * sqrt_pi, 1e-15);
  EXPECT_NEAR(g2dg2(5, 2), rfac2(5) / rfac2(2), 0);
  EXPECT_NEAR(g2dg2(5, 2), (4.5 * 3.5 * 2.5), 1e-13);
  EXPECT_NEAR(g2mg2(1, 2), 0.5 * sqrt_pi * 0.75 * sqrt_pi, 1e-15);
}

TEST(Factorials, RisingFallingAndBinomialProducts) {
  struct {
    const char *name;
    double got, want;
  } cases[] = {
      {"ffac(3, 5)", ffac(3, 5.0), 60.0},
      {"ffac(0, 5)", ffac(0, 5.0), 1.0},
      {"ffac(2, 0.5)", ffac(2, 0.5), -0.25},
      {"rfac(3, 0.5)", rfac(3, 0.5), 1.875},
      {"rfac(-1, 9)", rfac(-1, 9.0), 1.0},
      {"gbcf(2, 0.5)", gbcf(2, 0.5), -0.125},
      {"gbcf(3, 6)", gbcf(3, 6.0), 20.0},
      {"gbcf(0, 2.5)", gbcf(0, 2.5), 1.0},
      {"hffac(4, 1/3)", hffac(4, dd_make(1.0) / 3.0).hi, (1.0 / 3) * (-2.0 / 3) * (-5.0 / 3) * (-8.0 / 3)},
      {"hrfac(5, 2)", hrfac(5, dd_make(2.0)).hi, 720.0},
  };
  for (auto &c : cases) EXPECT_NEAR(c.got, c.want, 1e-15 * std::fabs(c.want)) << c.name;
  // The double-double products keep what the double ones round away:
  // (1/3)(4/3)(7/3) = 28/27 to 32 digits.
  ddouble r = hrfac(3, dd_make(1.0) / 3.0);
  EXPECT_LT(std::fabs((r - dd_make(28.0) / 27.0).hi), 1e-31);
}

// C(x, n) against exact rationals over a table of n and x, tiny x of either
// sign included: each of the n factors may round once, nothing more.
TEST(Factorials, GeneralisedBinomialAgreesWithExactRationals) {
  auto rows = oracle_rows("gbcf.txt");
  ASSERT_GT(rows.size(), 100u);
  for (auto &r : rows) {
    int n = (int)r[0];
    double tol = 2.5e-16 * (n > 0 ? 2 * n : 1) * std::fabs(r[2]);
    EXPECT_NEAR(gbcf(n, r[1]), r[2], tol) << "n " << n << " x " << r[1];
  }
}

// Forming x + 1 before subtracting k kept only the digits of x that survive
// next to 1: gbcf(6, 0.001) came out with a relative error of 1e-13.
TEST(Factorials, GbcfTinyXKeepsItsDigits) {
  const double want = -0.00016628642349307638;  // exact C(0.001, 6), rounded
  EXPECT_NEAR(gbcf(6, 0.001), want, 4e-16 * std::fabs(want));
  EXPECT_EQ(gbcf(1, 1e-300), 1e-300);
}
