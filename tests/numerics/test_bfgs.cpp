// The bounded BFGS minimiser: minima inside and on the bounds, Rosenbrock's
// valley, the early stops, and objectives that would feed it NaN.
#include "vok_bfgs.h"

#include "../runtime/vok_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// Every point an objective is asked about, with its iteration argument.
struct evaluation {
  // A copy of the n coordinates, so the checks after the solve see each point exactly as it was
  // when the solver asked about it.
  std::vector<double> x;
  // The iteration argument the solver passed; run_case expects 0 on the first evaluation.
  int iteration;
};
// Shared log of every evaluation in call order; each test clears it before calling the solver.
static std::vector<evaluation> evaluated;

// Every objective calls this first, so the log also records the calls run_case makes itself, and
// run_case trims those off.
static void note(int n, const double *x, int it) { evaluated.push_back({std::vector<double>(x, x + n), it}); }

// Minimum of bowl; only the first n entries are read, so bowl cases may have at most six
// parameters.
static const double centre[6] = {1, 1, 1, 1, 1, 1};
// Minimum of bowl_outside; in the box [-1, 2] each coordinate clamps on its own, so the
// constrained minimum is (2, -1, 0.5).
static const double outside[3] = {3, -4, 0.5};  // first two beyond [-1, 2]

static double bowl(int n, const double *x, int it) {
  note(n, x, it);
  double f = 0;
  for (int i = 0; i < n; i++) f += (x[i] - centre[i]) * (x[i] - centre[i]);
  return f;
}

static double bowl_outside(int n, const double *x, int it) {
  note(n, x, it);
  double f = 0;
  for (int i = 0; i < n; i++) f += (x[i] - outside[i]) * (x[i] - outside[i]);
  return f;
}

// Uses only x[0] and x[1]; the minimum 0 at (1, 1) sits in a curved valley, so its case asks only
// for a value below the start.
static double rosenbrock(int n, const double *x, int it) {
  note(n, x, it);
  return 100 * std::pow(x[1] - x[0] * x[0], 2) + std::pow(1 - x[0], 2);
}

// Started at the origin, the minimum, no step can lower the value, so the result must equal the
// start exactly.
static double squares(int n, const double *x, int it) {
  note(n, x, it);
  double f = 0;
  for (int i = 0; i < n; i++) f += x[i] * x[i];
  return f;
}

// Flat everywhere, so all differences of values and of slopes are zero.
static double constant(int n, const double *x, int it) {
  note(n, x, it);
  return 2.5;
}

// The slope is one along every axis, so in a box the minimum is the corner of all lower bounds.
static double linear(int n, const double *x, int it) {
  note(n, x, it);
  double f = 0;
  for (int i = 0; i < n; i++) f += x[i];
  return f;
}

// Undefined (NaN) for x[0] < 0.5, a bowl about 1 elsewhere.
static double half_defined(int n, const double *x, int it) {
  note(n, x, it);
  // The square root is NaN left of 0.5; the box of its test starts at 0, so the solver can step
  // there.
  return std::sqrt(x[0] - 0.5) + (x[0] - 1.0) * (x[0] - 1.0) + (n > 1 ? x[1] * x[1] : 0.0);
}

struct bfgs_case {
  const char *name;
  bfgs_objective f;
  // With iterations 0 the only evaluation is the clamped start.
  int n, iterations;
  // Each of length n; typical is passed to the solver after the bounds.
  std::vector<double> start, lower, upper, typical;
  double tolerance;
  std::vector<double> want;  // empty: only "lower than the start"
  double near;  // forward differences of step 0.01 put a bowl's minimum 0.005 short
};

// Checks that hold for every case: at least one evaluation, every point finite and inside the box,
// the first call at iteration 0, and the returned value equal to f at the returned point. It then
// checks closeness to want, or improvement when want is empty.
static void run_case(const bfgs_case &c) {
  evaluated.clear();
  // Filled with -99, so any entry the solver never writes fails the want check.
  std::vector<double> result(c.n, -99.0);
  double value = bfgs_solver(c.f, c.n, c.iterations, c.start.data(), c.lower.data(), c.upper.data(), c.typical.data(),
                             result.data(), c.tolerance);
  ASSERT_FALSE(evaluated.empty()) << c.name;
  // Every evaluated point lies inside the box and is a number.
  for (auto &e : evaluated)
    for (int i = 0; i < c.n; i++) {
      ASSERT_TRUE(std::isfinite(e.x[i])) << c.name;
      EXPECT_GE(e.x[i], c.lower[i]) << c.name;
      EXPECT_LE(e.x[i], c.upper[i]) << c.name;
    }
  EXPECT_EQ(evaluated[0].iteration, 0) << c.name;
  // The value returned belongs to the point returned.
  size_t before = evaluated.size();
  // Exact equality: the value must be computed at that very point, not carried over from a nearby
  // one.
  EXPECT_EQ(c.f(c.n, result.data(), 0), value) << c.name;
  // Removes the entry the call above logged, so evaluated[0] is still the solver's first point.
  evaluated.resize(before);
  if (c.want.empty()) {
    // Compares with f at the first evaluated point, the clamped start, because the raw start may
    // lie outside the box.
    EXPECT_LT(value, c.f(c.n, evaluated[0].x.data(), 0)) << c.name;
  } else {
    // A near of 0 demands an exact match, used where the answer is the start or a bound.
    for (int i = 0; i < c.n; i++) EXPECT_NEAR(result[i], c.want[i], c.near) << c.name << " parameter " << i;
  }
}

TEST(Bfgs, ReachesMinimaInsideAndOnTheBounds) {
  const std::vector<double> lo6(6, -5.0), hi6(6, 5.0), one6(6, 1.0), zero6(6, 0.0);
  bfgs_case cases[] = {
      {"bowl_six_parameters", bowl, 6, 20, zero6, lo6, hi6, one6, 1e-6, one6, 6e-3},
      {"bowl_from_a_corner", bowl, 6, 20, std::vector<double>(6, 4.9), lo6, hi6, one6, 1e-6, one6, 6e-3},
      {"bowl_minimum_outside_box", bowl_outside, 3, 20, {0, 0, 0}, {-1, -1, -1}, {2, 2, 2}, {1, 1, 1}, 1e-6,
       {2, -1, 0.5}, 6e-3},
      {"start_outside_box_is_clamped", bowl, 2, 20, {-9, -9}, {-2, -2}, {2, 2}, {1, 1}, 1e-6, {1, 1}, 6e-3},
      {"start_on_upper_bound", bowl_outside, 1, 20, {2}, {-1}, {2}, {1}, 1e-6, {2}, 0},
      {"zero_iterations_clamped_start", bowl, 2, 0, {7, 0.25}, {-5, -5}, {5, 5}, {1, 1}, 1e-6, {5, 0.25}, 0},
      {"no_improvement_keeps_start", squares, 2, 5, {0, 0}, {-1, -1}, {1, 1}, {1, 1}, 1e-6, {0, 0}, 0},
      {"rosenbrock_is_lowered", rosenbrock, 2, 30, {-1.2, 1}, {-2, -2}, {2, 2}, {0.5, 0.5}, 1e-8, {}, 0},
  };
  for (auto &c : cases) run_case(c);
}

// With 0 iterations the one call is at (9, -9) clamped to (2, -2), where bowl gives (2 - 1)^2 +
// (-2 - 1)^2 = 1 + 9.
TEST(Bfgs, FirstEvaluationIsTheClampedStart) {
  evaluated.clear();
  double start[2] = {9, -9}, lo[2] = {-2, -2}, hi[2] = {2, 2}, step[2] = {1, 1}, out[2];
  EXPECT_EQ(bfgs_solver(bowl, 2, 0, start, lo, hi, step, out, 1e-6), 1 + 9.0);
  ASSERT_EQ(evaluated.size(), 1u);
  EXPECT_EQ(evaluated[0].x, (std::vector<double>{2, -2}));
}

TEST(Bfgs, ZeroSlopeChangeAndFlatParabolaNeverGiveNaN) {
  // A constant has s.y = 0 and three equal values on the line; a linear
  // function has y = 0 at every step. Tolerance 0 lets both run on.
  const std::vector<double> lo{-1, -1, -1}, hi{1, 1, 1}, step{0.3, 0.3, 0.3}, start{0.2, -0.4, 0.9};
  bfgs_case cases[] = {
      {"constant", constant, 3, 8, start, lo, hi, step, 0.0, start, 0},
      {"linear_runs_to_lower_bounds", linear, 3, 8, start, lo, hi, step, 0.0, lo, 1e-12},
  };
  for (auto &c : cases) run_case(c);
}

TEST(Bfgs, ObjectiveReturningNaNNeverPutsNaNInParameters) {
  const std::vector<double> lo{0, -1}, hi{3, 1}, step{2, 1}, start{2.5, 0.5};
  // want is empty and near is unused; this test checks only that no point and no output is NaN.
  bfgs_case c = {"half_defined", half_defined, 2, 10, start, lo, hi, step, 1e-9, {}, 0};
  evaluated.clear();
  double out[2];
  bfgs_solver(c.f, c.n, c.iterations, c.start.data(), c.lower.data(), c.upper.data(), c.typical.data(), out,
              c.tolerance);
  for (auto &e : evaluated)
    for (double v : e.x) ASSERT_TRUE(std::isfinite(v));
  EXPECT_TRUE(std::isfinite(out[0]) && std::isfinite(out[1]));
}

TEST(Bfgs, TooManyParametersAreRefused) {
  message_capture cap;
  evaluated.clear();
  double v[7] = {0}, out[7] = {5, 5, 5, 5, 5, 5, 5};
  // Seven parameters are refused before any evaluation: the result is 0, out keeps its 5s, and one
  // error line is printed.
  EXPECT_EQ(bfgs_solver(bowl, 7, 3, v, v, v, v, out, 1e-6), 0.0);
  EXPECT_TRUE(evaluated.empty());
  EXPECT_EQ(out[0], 5.0);
  EXPECT_EQ(cap.text(), "*Error* Number of parameters out of range in bfgs_solver: 7\n");
}
