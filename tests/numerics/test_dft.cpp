// Multi-dimensional DFT plans against a plain O(n^2) DFT, for sizes with any
// factors, both element kinds and both directions.
#include "vok_dft.h"

#include "../runtime/vok_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

// Long double for the reference, so its own rounding stays well below the errors of the plans it
// judges.
typedef long double ld;
static const ld two_pi = 6.283185307179586476925286766559L;
// The exact text counted by the death test below.
static const char notice[] = "Using Kiss FFT for multi-dimensional DFTs.\n";

// The plain DFT, row-major, sign s of the exponent.
static std::vector<std::complex<double>> slow_dft(const std::vector<int> &dims, int s,
                                                  const std::vector<std::complex<double>> &x) {
  size_t total = x.size();
  std::vector<std::complex<double>> out(total);
  for (size_t m = 0; m < total; m++) {
    ld sr = 0, si = 0;
    for (size_t k = 0; k < total; k++) {
      ld phase = 0;
      size_t mm = m, kk = k;
      // Walks the dimensions last to first, because in row-major order the last index varies
      // fastest. Each dimension adds (m_d k_d mod n_d) / n_d turns. For dims {2, 3}, m = 4 and k =
      // 5: the last dimension gives (1 * 2 mod 3) / 3 = 2/3, then 1 * 1 mod 2 gives 1/2, so the
      // phase is 7/6.
      for (int d = (int)dims.size() - 1; d >= 0; d--) {
        size_t n = dims[d];
        // Reducing the product mod n before dividing keeps each term under one turn, so cosl and
        // sinl get small arguments.
        phase += (ld)((mm % n) * (kk % n) % n) / n;
        mm /= n;
        kk /= n;
      }
      ld a = s * two_pi * phase;
      // x[k] times cos a + i sin a, accumulated in long double.
      sr += x[k].real() * cosl(a) - x[k].imag() * sinl(a);
      si += x[k].real() * sinl(a) + x[k].imag() * cosl(a);
    }
    out[m] = {(double)sr, (double)si};
  }
  return out;
}

// Runs a plan on a copy of x in the given element kind; the result widened.
static std::vector<std::complex<double>> run_plan(int direction, int kind,
                                                  const std::vector<int> &dims,
                                                  const std::vector<std::complex<double>> &x) {
  // Both copies are made. Kind 1 hands the plan the float buffer and any other kind the double
  // one, and the transform happens in place in that buffer.
  std::vector<std::complex<float>> xf(x.begin(), x.end());
  std::vector<std::complex<double>> xd(x);
  void *data = kind == 1 ? (void *)xf.data() : (void *)xd.data();
  // 4 and 7 are passed through as given; KeepsTheCallersCodes checks that a plan stores such
  // codes.
  dft_plan *p = vok_dft_open(direction, kind, 4, 7, (int)dims.size(), dims.data(), data);
  // EXPECT rather than ASSERT because the helper returns a value. Execute and close still run on a
  // null plan, which BadShapes shows must return without failing.
  EXPECT_NE(p, nullptr);
  vok_dft_execute(p);
  vok_dft_close(p);
  if (kind == 1) return std::vector<std::complex<double>>(xf.begin(), xf.end());
  return xd;
}

static double max_diff(const std::vector<std::complex<double>> &x,
                       const std::vector<std::complex<double>> &y) {
  double d = 0.0;
  // Largest modulus of the elementwise difference; y must be at least as long as x.
  for (size_t i = 0; i < x.size(); i++) d = std::fmax(d, std::abs(x[i] - y[i]));
  return d;
}

static std::vector<std::complex<double>> random_data(std::mt19937 &g, size_t n) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<std::complex<double>> v(n);
  for (auto &z : v) z = {u(g), u(g)};
  return v;
}

TEST(DftPlan, MatchesPlainDft) {
  std::vector<std::vector<int>> shapes = {
      {1}, {2}, {7}, {12}, {60}, {97}, {8, 9}, {3, 4, 5}, {2, 1, 6}, {2, 3, 1, 2, 3}, {4, 4, 4}};
  struct code {
    int direction, sign;
  } codes[] = {{5, -1}, {6, 1}, {0, 1}};
  std::mt19937 g(2);
  for (const auto &dims : shapes) {
    size_t total = 1;
    for (int n : dims) total *= n;
    std::vector<std::complex<double>> x = random_data(g, total);
    for (const code &c : codes) {
      std::vector<std::complex<double>> want = slow_dft(dims, c.sign, x);
      for (int kind : {1, 2}) {
        // single-precision arithmetic: errors grow like log n times the size
        // of the result, which is about sqrt(total) for random data
        double tol = 2e-6 * std::sqrt((double)total) * (1.0 + std::log2((double)total));
        EXPECT_LT(max_diff(run_plan(c.direction, kind, dims, x), want), tol)
            << "dims " << dims.size() << ", total " << total << ", direction " << c.direction
            << ", kind " << kind;
      }
    }
  }
}

TEST(DftPlan, ImpulseGivesAllOnesEitherWay) {
  // A unit impulse at index 0 transforms to all ones under either sign, so code -3 is checked
  // without fixing its sign.
  for (int direction : {5, 6, -3})
    for (int kind : {1, 2}) {
      std::vector<std::complex<double>> x(30, 0.0);
      x[0] = 1.0;
      for (const auto &z : run_plan(direction, kind, {30}, x)) {
        EXPECT_NEAR(z.real(), 1.0, 1e-6);
        EXPECT_NEAR(z.imag(), 0.0, 1e-6);
      }
    }
}

TEST(DftPlan, ForwardThenInverseScalesByTheElementCount) {
  std::mt19937 g(4);
  std::vector<int> dims = {6, 5, 8};
  const int total = 240;
  std::vector<std::complex<float>> x(total);
  // g() % 200 / 100 gives multiples of 0.01 in [0, 1.99], shifted to [-1, 0.99].
  for (auto &z : x) z = std::complex<float>(g() % 200 / 100.0f - 1.0f, g() % 200 / 100.0f - 1.0f);
  std::vector<std::complex<float>> y(x);
  // Both plans work on the same buffer y. Forward then inverse multiplies every element by 6 * 5 *
  // 8 = 240, so neither direction normalises.
  dft_plan *fwd = vok_dft_open(5, 1, 4, 7, 3, dims.data(), y.data());
  dft_plan *inv = vok_dft_open(6, 1, 4, 7, 3, dims.data(), y.data());
  ASSERT_NE(fwd, nullptr);
  ASSERT_NE(inv, nullptr);
  for (int round = 0; round < 2; round++) {  // a plan runs as often as asked
    vok_dft_execute(fwd);
    vok_dft_execute(inv);
    for (int i = 0; i < total; i++) {
      ASSERT_NEAR(y[i].real(), total * x[i].real(), 1e-4 * total);
      ASSERT_NEAR(y[i].imag(), total * x[i].imag(), 1e-4 * total);
      // Divides back, so the second round starts from x again and is held to the same expectation.
      y[i] /= (float)total;
    }
  }
  vok_dft_close(fwd);
  vok_dft_close(inv);
}

// A constant c transforms forward to total * c at index 0 and zeros elsewhere; the inverse then
// gives total * c everywhere, hence 0.1 * total. Double data must come back holding values that
// are exact in float.
TEST(DftPlan, DoubleDataPassThroughSinglePrecision) {
  for (std::vector<int> dims : std::vector<std::vector<int>>{{1}, {1, 1}, {4}, {3, 1}}) {
    size_t total = 1;
    for (int n : dims) total *= n;
    std::vector<std::complex<double>> x(total, std::complex<double>(0.1, -0.3));
    std::vector<std::complex<double>> y = run_plan(5, 2, dims, x);
    y = run_plan(6, 2, dims, y);
    for (const auto &z : y) {
      EXPECT_EQ(z.real(), (double)(float)z.real());
      EXPECT_EQ(z.imag(), (double)(float)z.imag());
      EXPECT_NEAR(z.real(), 0.1 * total, 1e-5 * total);
    }
  }
}

TEST(DftPlan, KeepsTheCallersCodes) {
  std::vector<std::complex<float>> x(6);
  int dims[2] = {2, 3};
  // 0 here for the fourth code; both dims_in and dims should hold the given sizes.
  dft_plan *p = vok_dft_open(5, 1, 4, 0, 2, dims, x.data());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->direction, 5);
  EXPECT_EQ(p->kind, 1);
  EXPECT_EQ(p->code3, 4);
  EXPECT_EQ(p->code4, 0);
  EXPECT_EQ(p->ndims, 2);
  EXPECT_EQ(p->dims_in[0], 2);
  EXPECT_EQ(p->dims[1], 3);
  EXPECT_EQ(p->data, (void *)x.data());
  dims[0] = 9;  // the plan keeps its own copy
  EXPECT_EQ(p->dims[0], 2);
  vok_dft_close(p);
}

TEST(DftPlan, BadShapesAreReportedAndNullIsHarmless) {
  message_capture cap;
  std::vector<std::complex<float>> x(4);
  int zero[2] = {2, 0}, huge[2] = {1 << 16, 1 << 16};
  // Rank 0, a zero size, a product of 2^16 * 2^16 elements and null data each return null and
  // print an error.
  EXPECT_EQ(vok_dft_open(5, 1, 4, 0, 0, zero, x.data()), nullptr);
  EXPECT_EQ(vok_dft_open(5, 1, 4, 0, 2, zero, x.data()), nullptr);
  EXPECT_EQ(vok_dft_open(5, 1, 4, 0, 2, huge, x.data()), nullptr);
  EXPECT_EQ(vok_dft_open(5, 1, 4, 0, 1, zero, nullptr), nullptr);
  EXPECT_NE(cap.text().find("*Error*"), std::string::npos);
  // A null plan passed to execute and close must return without failing.
  vok_dft_execute(nullptr);
  vok_dft_close(nullptr);
}

// The notice belongs to the process, so it is counted in a fresh one: the
// threadsafe death-test style runs the statement in a new run of this binary.
TEST(DftPlanDeathTest, NoticeIsPrintedOncePerProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        message_capture cap;
        std::vector<std::complex<float>> x(8);
        int dims[1] = {8};
        for (int i = 0; i < 3; i++) vok_dft_close(vok_dft_open(5, 1, 4, 0, 1, dims, x.data()));
        size_t count = 0;
        for (size_t at = 0; (at = cap.text().find(notice, at)) != std::string::npos; at++) count++;
        exit(count == 1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// --- Declared supports --------------------------------------------------------

// Indices -L..L wrapped into n points: the non-zero frequencies of an
// expansion of order L + 1 placed in a transform of n points.
static std::vector<int> wrapped(int L, int n) {
  std::vector<int> v;
  // Adding n before the second % handles negative j, whose % is negative in C++. For L = 2 and n =
  // 5, -2..2 become 3, 4, 0, 1, 2.
  for (int j = -L; j <= L; j++) v.push_back(((j % n) + n) % n);
  return v;
}

// A declared support with no index at all (an empty list declares nothing).
static const std::vector<int> nothing = {-1};

struct support_case {
  const char *name;
  std::vector<int> dims;
  std::vector<std::vector<int>> support;  // per dimension; empty: not declared
};

// Random data on the declared support, zeros elsewhere, through a plan that
// knows the support and one that does not.
static void expect_pruned_equals_full(const support_case &c, int direction, int kind, std::mt19937 &g) {
  size_t total = 1;
  for (int n : c.dims) total *= n;
  std::vector<std::complex<double>> x = random_data(g, total);
  for (size_t i = 0; i < total; i++) {
    size_t rest = i;
    // The same last-to-first peeling as slow_dft. The division sits in the loop step, so it also
    // runs after continue and skipped dimensions still advance rest.
    for (int d = (int)c.dims.size() - 1; d >= 0; rest /= c.dims[d], d--) {
      // A dimension past the list or with an empty entry is undeclared and keeps its data.
      if (d >= (int)c.support.size() || c.support[d].empty()) continue;
      const std::vector<int> &s = c.support[d];
      // Zeroes the element if any declared dimension excludes its index; nothing excludes every
      // index.
      if (s == nothing || std::find(s.begin(), s.end(), (int)(rest % c.dims[d])) == s.end()) x[i] = 0.0;
    }
  }
  // The reference is the same zeroed data through a plan with no declaration.
  std::vector<std::complex<double>> want = run_plan(direction, kind, c.dims, x);
  std::vector<std::complex<float>> xf(x.begin(), x.end());
  std::vector<std::complex<double>> xd(x);
  void *data = kind == 1 ? (void *)xf.data() : (void *)xd.data();
  dft_plan *p = vok_dft_open(direction, kind, 4, 7, (int)c.dims.size(), c.dims.data(), data);
  ASSERT_NE(p, nullptr);
  for (size_t d = 0; d < c.support.size(); d++) {
    const std::vector<int> &s = c.support[d];
    if (!s.empty()) {
      // nothing is passed with count 0, which declares an empty support; every declaration must be
      // accepted with 0.
      ASSERT_EQ(vok_dft_support(p, (int)d, s.data(), s == nothing ? 0 : (int)s.size()), 0);
    }
  }
  vok_dft_execute(p);
  vok_dft_close(p);
  std::vector<std::complex<double>> got =
      kind == 1 ? std::vector<std::complex<double>>(xf.begin(), xf.end()) : xd;
  // the passes may run in another order: the two differ by float rounding
  double tol = 2e-6 * std::sqrt((double)total) * (1.0 + std::log2((double)total));
  EXPECT_LT(max_diff(got, want), tol) << c.name << ", direction " << direction << ", kind " << kind;
}

TEST(DftSupport, PrunedPlanEqualsFullPlan) {
  // wrapped(17, n) gives the 35 frequencies of order 18. The cases cover undeclared middle and
  // last dimensions, size-one dimensions, unsorted and repeated indices, and an all-zero input.
  const support_case cases[] = {
      {"docking default, order 18", {64, 24, 48}, {wrapped(17, 64), {}, wrapped(17, 48)}},
      {"docking default, beta rows too", {64, 24, 48}, {wrapped(17, 64), wrapped(9, 24), wrapped(17, 48)}},
      {"one odd dimension", {7}, {{0, 1, 6}}},
      {"two odd dimensions", {5, 9}, {{0, 4}, {2, 3, 8}}},
      {"size-one middle dimension", {3, 1, 11}, {{1}, {0}, {0, 1, 2, 3, 4, 9}}},
      {"last dimension left full", {6, 5, 7, 4}, {{0, 5}, {1, 2, 3}, {6}, {}}},
      {"first dimension pruned only", {9, 6, 5}, {{4}}},
      {"unordered repeated indices", {8, 10}, {{7, 0, 7}, {9, 1, 5}}},
      {"nothing may be non-zero", {4, 6}, {{}, nothing}},
  };
  std::mt19937 g(7);
  for (const support_case &c : cases)
    for (int direction : {5, 6})
      for (int kind : {1, 2}) expect_pruned_equals_full(c, direction, kind, g);
}

TEST(DftSupport, BadDeclarationsAreReported) {
  message_capture cap;
  std::vector<std::complex<float>> x(12);
  int dims[2] = {3, 4}, ok[2] = {0, 2}, bad[2] = {1, 4}, neg[1] = {-1};
  dft_plan *p = vok_dft_open(5, 1, 4, 7, 2, dims, x.data());
  ASSERT_NE(p, nullptr);
  // Dimensions 2 and -1 do not exist, 4 is outside size 4, -1 is negative, and null indices with
  // count 2 are refused; each returns -1.
  EXPECT_EQ(vok_dft_support(p, 2, ok, 2), -1);
  EXPECT_EQ(vok_dft_support(p, -1, ok, 2), -1);
  EXPECT_EQ(vok_dft_support(p, 1, bad, 2), -1);
  EXPECT_EQ(vok_dft_support(p, 0, neg, 1), -1);
  EXPECT_EQ(vok_dft_support(p, 0, nullptr, 2), -1);
  EXPECT_NE(cap.text().find("index 4 outside dimension 2 of size 4"), std::string::npos);
  // A null plan is refused too, with -1.
  EXPECT_EQ(vok_dft_support(nullptr, 0, ok, 2), -1);
  vok_dft_close(p);
}
