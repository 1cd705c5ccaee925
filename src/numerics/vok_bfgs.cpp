// Bounded BFGS minimiser.
#include "vok_bfgs.h"

#include <cmath>

#include "vok_log.h"
#include "vok_math.h"

enum { NP = BFGS_MAX_PARAMETERS };

// The objective with its box; every evaluation goes through it.
struct bfgs_problem {
  bfgs_objective f;
  int n;
  const double *lower, *upper;
};

// Each component into [lower, upper]. Written with negated tests so that a
// NaN component (which fails every comparison) lands on the lower bound
// instead of passing through.
static void clamp(const bfgs_problem &p, const double *x, double *out) {
  for (int i = 0; i < p.n; i++) {
    double v = x[i];
    if (!(v >= p.lower[i])) v = p.lower[i];
    if (!(v <= p.upper[i])) v = p.upper[i];
    out[i] = v;
  }
}

// Objective at clamp(x - lambda d), the clamped point left in at.
static double eval_along(const bfgs_problem &p, const double *x, const double *d, double lambda, int it,
                         double *at) {
  double trial[NP];
  for (int i = 0; i < p.n; i++) trial[i] = x[i] - lambda * d[i];
  clamp(p, trial, at);
  return p.f(p.n, at, it);
}

// Forward differences with step 0.01 about x, whose value is f0. A probe
// pushed back by the upper bound gives a zero component. A difference that
// is not finite carries no slope information and is taken as zero.
static void gradient(const bfgs_problem &p, const double *x, double f0, int it, double *g) {
  double probe[NP], at[NP];
  for (int i = 0; i < p.n; i++) {
    for (int k = 0; k < p.n; k++) probe[k] = x[k];
    probe[i] += 0.01;
    clamp(p, probe, at);
    g[i] = (p.f(p.n, at, it) - f0) * 100.0;
    if (!std::isfinite(g[i])) g[i] = 0.0;
  }
}

// Identity, scaled on the diagonal to 0.5 |typical_step / g| where the slope
// is large enough to say how far a useful step reaches.
static void first_inverse_hessian(int n, const double *typical_step, const double *g, double *H) {
  mat_ident(n, H);
  for (int i = 0; i < n; i++)
    if (std::fabs(g[i]) > 0.001) H[i * n + i] = 0.5 * std::fabs(typical_step[i] / g[i]);
}

// Vertex of the parabola through (0, f0), (l2, f2), (l1, f1) in Lagrange
// form; when it has no minimum (a zero or negative leading coefficient, or
// coincident abscissae after ten halvings) the best tried step l2 is used.
static double parabola_step(double f0, double f2, double f1, double l2, double l1) {
  double C = f0 / (l2 * l1);
  double B = f2 / (l2 * l2 - l2 * l1);
  double A = f1 / (l1 * l1 - l2 * l1);
  double den = C + B + A;
  double vertex = 0.5 * (C * (l2 + l1) + B * l1 + A * l2) / den;
  if (!(den > 0.0) || !std::isfinite(vertex)) return l2;
  return vertex;
}

// BFGS update of the inverse Hessian with s the step and y the change of
// gradient: H += ((1 + y.Hy / s.y) s s^T - (s y^T) H - (Hy) s^T) / s.y. A
// zero s.y (no change of slope along the step) leaves H as it is, and so
// does an update that would not be finite.
static void bfgs_update(int n, double *H, const double *s, const double *y) {
  double sy = row_x_col(n, s, y);
  if (sy == 0.0 || !std::isfinite(sy)) return;
  double Hy[NP], ss[NP * NP], sy_t[NP * NP], syH[NP * NP], Hys[NP * NP], Hn[NP * NP];
  mat_x_col(n, H, y, Hy);
  double yHy = row_x_col(n, y, Hy);
  col_x_row(n, s, s, ss);
  col_x_row(n, s, y, sy_t);
  mat_x_mat(n, sy_t, H, syH);
  col_x_row(n, Hy, s, Hys);
  double a = 1.0 + yHy / sy;
  for (int k = 0; k < n * n; k++) {
    Hn[k] = H[k] + (a * ss[k] - syH[k] - Hys[k]) / sy;
    if (!std::isfinite(Hn[k])) return;
  }
  vec_copy(n * n, Hn, H);
}

double bfgs_solver(bfgs_objective objective, int n, int max_iterations, const double *start, const double *lower,
                   const double *upper, const double *typical_step, double *result, double tolerance) {
  if (n < 1 || n > NP) {
    vok_err("Number of parameters out of range in bfgs_solver: %d\n", n);
    return 0.0;
  }
  const bfgs_problem p = {objective, n, lower, upper};
  double x[NP], xn[NP], at[NP], g[NP], g_old[NP], d[NP], s[NP], y[NP], H[NP * NP];
  clamp(p, start, x);
  double f0 = objective(n, x, 0);
  if (max_iterations > 0) {
    gradient(p, x, f0, 0, g);
    first_inverse_hessian(n, typical_step, g, H);
  }
  for (int it = 1; it <= max_iterations; it++) {
    mat_x_col(n, H, g, d);
    // Line search along -d: halve the step until either end improves on f0.
    double lambda = 1.0, lambda2 = 1.0;
    double f1 = eval_along(p, x, d, lambda, it, at), f2 = f1;
    for (int h = 0; h < 10; h++) {
      lambda2 = lambda / 2;
      f2 = eval_along(p, x, d, lambda2, it, at);
      if (f2 < f0 || f1 < f0) break;
      f1 = f2;
      lambda = lambda2;
    }
    if (f2 > f0) break;
    double step = f2 <= f1 ? parabola_step(f0, f2, f1, lambda2, lambda) : 0.9 * lambda;
    f0 = eval_along(p, x, d, step, it, xn);
    vec_m_vec(n, xn, x, s);
    if (vec_mag(n, s) < tolerance) {
      vec_copy(n, xn, x);
      break;
    }
    vec_copy(n, g, g_old);
    gradient(p, xn, f0, it, g);
    vec_m_vec(n, g, g_old, y);
    bfgs_update(n, H, s, y);
    vec_copy(n, xn, x);
  }
  vec_copy(n, x, result);
  return f0;
}
