// Jacobi polynomials and the rational radial basis p_nl.
#include "vok_pnl.h"

#include <cmath>

#include "vok_anlm.h"
#include "vok_dd.h"
#include "vok_fac.h"
#include "vok_log.h"
#include "vok_special.h"
#include "vok_vm.h"

enum {
  PNL_MAX_N = 33,
  PNL_COEFFS = PNL_MAX_N * (PNL_MAX_N + 1) * (PNL_MAX_N + 2) / 6,  // 6545
};

static double p_factor = 0.5;
static double *dnl_coeffs = nullptr;

// ---------------------------------------------------------------------------
// Helpers

static double clamp1(double x) { return x < -1.0 ? -1.0 : (x > 1.0 ? 1.0 : x); }

// The tables hold n <= 33; a larger order would overrun them.
static int order_ok(const char *who, int N) {
  if (N <= PNL_MAX_N) return 1;
  vok_err("%s: order out of range: %d\n", who, N);
  return 0;
}

// Coefficient g_i of ((u-1)/2)^i in P_k^(l+3/2, l+1/2)(u), the standard series
//   P_k^(a,b)(u) = Gamma(a+k+1)/(k! Gamma(a+b+k+1)) sum_i C(k,i)
//                  Gamma(a+b+k+i+1)/Gamma(a+i+1) ((u-1)/2)^i
// with a = l+3/2, b = l+1/2: g_i = rise2(k+l+2) (k+2l+2+i)! /
// ((k+2l+2)! (k-i)! i! rise2(l+2+i)), exact from the factorial ledger.
static ddouble shift_coeff(int k, int l, int i) {
  sp_rise2(1, k + l + 2);
  sp_fac(1, k + 2 * l + 2 + i);
  sp_fac(-1, k + 2 * l + 2);
  sp_fac(-1, k - i);
  sp_fac(-1, i);
  sp_rise2(-1, l + 2 + i);
  return sp_ans();
}

// Position of coefficient i of (n, l) in the dnl table: blocks of n-l values
// in (n, l) order.
static int coeff_index(int n, int l, int i) { return (n - 1) * n * (n + 1) / 6 + l * (2 * n - l + 1) / 2 + i; }

// pnl_norm at p_factor = 1: sqrt((4n+2) (n-l-1)! (n+l+1)! / (rise2(n+1) rise2(n) pi)).
static double pnl_norm1(int n, int l) {
  return std::sqrt((4.0 * n + 2.0) * fac(n - l - 1) * fac(n + l + 1) / (rfac2(n + 1) * rfac2(n) * M_PI));
}

// e_i = pnl_norm1(n, l) (-1)^i g_i, so that p_nl = p_factor^-3/2 p^l
// sum_i e_i w^(i+l+2) with w = 1/(1+p^2) (since (u-1)/2 = -w).
static int dnl_init(void) {
  if (dnl_coeffs) return 0;
  double *c = (double *)vok_vm_get(PNL_COEFFS * sizeof(double));
  if (!c) return -1;
  for (int n = 1; n <= PNL_MAX_N; n++) {
    for (int l = 0; l < n; l++) {
      double nu = pnl_norm1(n, l);
      for (int i = 0; i < n - l; i++) c[coeff_index(n, l, i)] = (i & 1 ? -nu : nu) * dd_to_double(shift_coeff(n - l - 1, l, i));
    }
  }
  dnl_coeffs = c;
  return 0;
}

// ---------------------------------------------------------------------------
// Jacobi polynomials in double

// Running products: c_0 = (a+1)_n / n!, and
// c_(s+1) / c_s = (n+a+b+1+s)(n-s) / ((a+1+s)(s+1)).
double pab(int n, double a, double b, double x) {
  if (n < 0) return 0.0;
  double y = 0.5 * (clamp1(x) - 1.0), c = 1.0;
  for (int i = 1; i <= n; i++) c *= (a + i) / i;
  double sum = c, yp = 1.0;
  for (int s = 0; s < n; s++) {
    c *= (n + a + b + 1.0 + s) * (n - s) / ((a + 1.0 + s) * (s + 1.0));
    yp *= y;
    sum += c * yp;
  }
  return sum;
}

double pab_shift(int n, double a, double b, double x) {
  if (n < 0) return 0.0;
  double sum = 0.0;
  for (int s = 0; s <= n; s++) sum += gam(n + a + b + 1.0 + s) / (gam(a + 1.0 + s) * fac(s) * fac(n - s)) * std::pow(0.5 * (x - 1.0), s);
  return gam(n + a + 1.0) / gam(n + a + b + 1.0) * sum;
}

double pab_reference(int n, double a, double b, double x) {
  if (n < 0) return 0.0;
  x = clamp1(x);
  double sum = 0.0;
  for (int s = 0; s <= n; s++)
    sum += gam(n + a + 1.0) * gam(n + b + 1.0) / (gam(n + a + 1.0 - s) * gam(b + 1.0 + s) * fac(s) * fac(n - s)) * std::pow(x - 1.0, n - s) * std::pow(x + 1.0, s);
  return std::ldexp(sum, -n);
}

double pab_norm(int n, double a, double b) {
  return std::sqrt(fac(n) * (2.0 * n + a + b + 1.0) * gam(n + a + b + 1.0) / (std::pow(2.0, a + b + 1.0) * gam(n + a + 1.0) * gam(n + b + 1.0)));
}

double jab(int n, double a, double b, double x) { return pab_norm(n, a, b) * pab(n, a, b, x); }

// ---------------------------------------------------------------------------
// The rational radial basis

double pkl_ser_shift(int k, int l, double u) {
  if (k < 0) return 0.0;
  ddouble y = (dd_make(u) - 1.0) * 0.5, sum = dd_make(0.0);
  for (int i = k; i >= 0; i--) sum = sum * y + shift_coeff(k, l, i);
  return dd_to_double(sum);
}

// P_k^(a,b)(u) = sum_i C(k+a, i) C(k+b, k-i) ((u+1)/2)^i ((u-1)/2)^(k-i);
// with a = l+3/2, b = l+1/2 the binomials are rise2 ratios:
// C(k+l+3/2, i) = rise2(k+l+2) / (i! rise2(k+l+2-i)),
// C(k+l+1/2, k-i) = rise2(k+l+1) / ((k-i)! rise2(l+1+i)).
double pkl_ser(int k, int l, double u) {
  if (k < 0) return 0.0;
  ddouble up = dd_make(u) + 1.0, um = dd_make(u) - 1.0, sum = dd_make(0.0);
  for (int i = 0; i <= k; i++) {
    sp_rise2(1, k + l + 2);
    sp_rise2(1, k + l + 1);
    sp_rise2(-1, k + l + 2 - i);
    sp_rise2(-1, l + 1 + i);
    sp_fac(-1, k - i);
    sp_fac(-1, i);
    ddouble t = sp_ans();
    for (int j = 0; j < i; j++) t = t * up;
    for (int j = i; j < k; j++) t = t * um;
    sum += t;
  }
  return std::ldexp(dd_to_double(sum), -k);
}

// P_0 = 1, P_1 = (a+1) + (a+b+2)(u-1)/2 = (l+5/2) + (l+2)(u-1), then the
// Jacobi recurrence with a+b = 2l+2 and a^2-b^2 = 2l+2:
//   2n(n+a+b)(2n+a+b-2) P_n = (2n+a+b-1)[(2n+a+b)(2n+a+b-2) u + a^2-b^2] P_(n-1)
//                             - 2(n+a-1)(n+b-1)(2n+a+b) P_(n-2).
void pkl_all_vec(int K, int l, double *out, double u) {
  if (K < 0) return;
  out[0] = 1.0;
  if (K < 1) return;
  out[1] = (l + 2.5) + (l + 2.0) * (u - 1.0);
  double a = l + 1.5, b = l + 0.5, s = 2.0 * l + 2.0;
  for (int n = 2; n <= K; n++) {
    double m = 2.0 * n + s;
    double c1 = 2.0 * n * (n + s) * (m - 2.0);
    double c2 = (m - 1.0) * (m * (m - 2.0) * u + s);
    double c3 = 2.0 * (n + a - 1.0) * (n + b - 1.0) * m;
    out[n] = (c2 * out[n - 1] - c3 * out[n - 2]) / c1;
  }
}

double pnl(int n, int l, double r) {
  if (n < 1 || n > PNL_MAX_N || l < 0 || l >= n) return 0.0;
  double p = r / p_factor, q = p * p + 1.0;
  double u = (p * p - 1.0) / q;
  return std::pow(p, l) * std::pow(q, -(l + 2)) * pkl_ser_shift(n - l - 1, l, u) * pnl_norm(n, l);
}

double pnl_norm(int n, int l) { return pnl_norm1(n, l) * std::pow(p_factor, -1.5); }

void pnl_all_bar(int N, double *out, double r) {
  if (!order_ok("pnl_all_bar()", N)) return;
  double P[PNL_MAX_N];
  double p = r / p_factor, q = p * p + 1.0;
  double u = (p * p - 1.0) / q, f = 1.0 / (q * q), g = p / q;
  for (int l = 0; l < N; l++, f *= g) {
    pkl_all_vec(N - 1 - l, l, P, u);
    for (int n = l + 1; n <= N; n++) out[rnl_index(n, l)] = f * P[n - l - 1];
  }
}

// With w = 1/(1+p^2) and p_nl = p_factor^-3/2 p^l sum_i e_i w^(i+l+2):
//   integral_0^r p_nl s^(l+2) ds: q^(2l+2) (1+q^2)^-(i+l+2) dq integrates to
//     ibet(l+3/2, i+1/2, p^2/(1+p^2)) / 2 (substitute t = q^2/(1+q^2));
//   integral_r^inf p_nl s^(1-l) ds: q (1+q^2)^-(i+l+2) dq integrates to
//     w^(i+l+1) / (2(i+l+1)).
// With r = p_factor p the two powers of r combine to
//   d_nl = 2 pi/(2l+1) p_factor^1/2 sum_i e_i [ibet(...)/p^(l+1) + p^l w^(i+l+1)/(i+l+1)].
// The incomplete Beta integral is taken at p^2/(1+p^2), not as the
// complement at w, so that it keeps its accuracy as r goes to 0.
int dnl_all_bar(int N, double *out, double r) {
  if (!order_ok("dnl_all_bar()", N)) return -1;
  for (int i = 0; i < rnl_size(N); i++) out[i] = 0.0;
  if (dnl_init() < 0) return -1;
  double p = std::fmax(r, 0.001) / p_factor, q = 1.0 + p * p;
  double w = 1.0 / q, t = p * p / q;
  double inner[PNL_MAX_N], outer[PNL_MAX_N];
  for (int l = 0; l < N; l++) {
    double pl = std::pow(p, l), wl = std::pow(w, l + 1);
    for (int i = 0; i < N - l; i++, wl *= w) {
      inner[i] = ibet(l + 1.5, i + 0.5, t) / (pl * p);
      outer[i] = pl * wl / (i + l + 1.0);
    }
    double f = 2.0 * M_PI / (2.0 * l + 1.0) * std::sqrt(p_factor);
    for (int n = l + 1; n <= N; n++) {
      const double *e = dnl_coeffs + coeff_index(n, l, 0);
      double sum = 0.0;
      for (int i = 0; i < n - l; i++) sum += e[i] * (inner[i] + outer[i]);
      out[rnl_index(n, l)] = f * sum;
    }
  }
  return 0;
}

void pnl_factor(double s) { p_factor = s; }

double pnl_scale(void) { return p_factor; }
