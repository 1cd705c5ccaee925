// Spherical Bessel functions and the reverse Bessel polynomials.
#include "vok_sbessel.h"

#include <climits>
#include <cmath>

#include "vok_fac.h"
#include "vok_log.h"
#include "vok_special.h"
#include "vok_vm.h"

enum {
  JLR_CACHE = 33,  // j_0..j_32 of jlr, one per harmonic order
  SER_TERMS = 400,
};

// Below this |x| the series is used for every order; from it on the upward
// recurrence for l < (int)|x| and the downward one above.
static const double SERIES_LIMIT = 10.0;

// ---------------------------------------------------------------------------
// One body for double and double-double: the arithmetic of each value type

template <class T>
struct num;

template <>
struct num<double> {
  static double make(double x) { return x; }
  static double mag(double x) { return std::fabs(x); }
  // A term below 1e-17 of the sum no longer changes it in double.
  static constexpr double tol = 1e-17;
};

template <>
struct num<ddouble> {
  static ddouble make(double x) { return dd_make(x); }
  static double mag(ddouble x) { return std::fabs(x.hi); }
  static constexpr double tol = 1e-33;
};

// sin x and cos x in double-double. x is reduced by the nearest multiple n of
// pi/2, held as three doubles so that n (pi/2) is exact to about 2^-160
// relative, and the remainder |r| <= pi/4 goes through the Taylor series,
// which reaches 1e-33 within 16 terms.
static void dd_sincos(double x, ddouble *s, ddouble *c) {
  static const double P1 = 1.5707963267948966, P2 = 6.123233995736766e-17, P3 = -1.4973849048591698e-33;
  double n = std::nearbyint(x / P1);
  ddouble r = dd_make(x) - dd_two_prod(n, P1);
  r = r - dd_two_prod(n, P2);
  r = r - n * P3;
  ddouble r2 = r * r, sn = r, cs = dd_make(1.0), ts = r, tc = dd_make(1.0);
  for (int k = 1; k < 20 && (std::fabs(ts.hi) > 1e-34 || std::fabs(tc.hi) > 1e-34); k++) {
    ts = -ts * r2 / (double)((2 * k) * (2 * k + 1));
    tc = -tc * r2 / (double)((2 * k - 1) * (2 * k));
    sn += ts;
    cs += tc;
  }
  switch (((long long)n % 4 + 4) % 4) {
    case 0: *s = sn, *c = cs; break;
    case 1: *s = cs, *c = -sn; break;
    case 2: *s = -sn, *c = -cs; break;
    default: *s = -cs, *c = sn; break;
  }
}

static void sincos_of(double x, double *s, double *c) {
  *s = std::sin(x);
  *c = std::cos(x);
}

static void sincos_of(double x, ddouble *s, ddouble *c) { dd_sincos(x, s, c); }

// The series of j_l(x) from its first term first = 2 x^l/(2l+1)!!, that is
// (x/2)^l / rise2(l+1): each next term is the previous one times
// -x^2 / ((2l+1+2k) 2k), and the sum is halved. Summation stops after a term
// too small to change the sum (relative to the sum, not in absolute size, so
// that a tiny j_l(x) keeps its full relative accuracy), or after 399 further
// terms.
template <class T>
static T ser_from(int l, double x, T first) {
  T term = first, sum = first;
  T q = -(num<T>::make(x) * x);  // exact in double-double
  for (int k = 1; k < SER_TERMS; k++) {
    term = term * q / ((2.0 * l + 1.0 + 2.0 * k) * 2.0 * k);
    sum += term;
    if (num<T>::mag(term) <= num<T>::tol * num<T>::mag(sum)) break;
  }
  return sum * 0.5;
}

// The first term of ser_from for order l: 2, then times x/(2i+3) per order.
template <class T>
static T ser_first(int l, double x) {
  T first = num<T>::make(2.0);
  for (int i = 0; i < l; i++) first = first * x / (2.0 * i + 3.0);
  return first;
}

template <class T>
static void vec_body(int L, T *out, double x) {
  if (x == 0.0) {
    out[0] = num<T>::make(1.0);
    for (int l = 1; l <= L; l++) out[l] = num<T>::make(0.0);
    return;
  }
  T s, c;
  sincos_of(x, &s, &c);
  out[0] = s / x;
  if (L < 1) return;
  out[1] = (out[0] - c) / x;
  for (int l = 1; l < L; l++) out[l + 1] = out[l] * (num<T>::make(2.0 * l + 1.0) / x) - out[l - 1];
}

// Miller's downward recurrence for the orders l0..L above the turning point
// l = |x|, where j_l is the minimal solution and the upward recurrence loses
// a digit per step. Started far enough above L that the dominant solution
// has died out (the start grows like sqrt(L), as for cylinder functions), it
// yields j_l up to one common factor; that factor comes from the two orders
// l0-1 and l0-2 below |x|, whose upward values are accurate. Taking both (as
// a least-squares ratio) keeps the scale sound when one of them sits near a
// zero, since j_l and j_(l-1) never vanish together. Values grow on the way
// down by a factor near (2l+1)/|x| per step, past the double range for small
// |x| and a high start, so they are scaled down whenever they pass 1e100
// (which also keeps the squares of the normalisation finite).
template <class T>
static void miller(int L, T *out, double x, int l0) {
  int start = L + 16 + (int)std::sqrt(400.0 * (L > std::fabs(x) ? L : std::fabs(x)));
  T jp = num<T>::make(0.0), j = num<T>::make(1e-30), low1 = j, low2 = j;
  for (int l = start;; l--) {
    if (l <= L && l >= l0) out[l] = j;
    if (l == l0 - 1) low1 = j;
    if (l == l0 - 2) {
      low2 = j;
      break;
    }
    T jm = j * (num<T>::make(2.0 * l + 1.0) / x) - jp;  // j_(l-1)
    jp = j;
    j = jm;
    if (num<T>::mag(j) > 1e100) {
      j = j * 1e-100;
      jp = jp * 1e-100;
      for (int k = l > l0 ? l : l0; k <= L; k++) out[k] = out[k] * 1e-100;
      low1 = low1 * 1e-100;
    }
  }
  T up1 = out[l0 - 1], up2 = out[l0 - 2];  // upward values, still in place
  T scale = (up1 * low1 + up2 * low2) / (low1 * low1 + low2 * low2);
  for (int l = l0; l <= L; l++) out[l] = out[l] * scale;
}

// The switch between the routes: the series below |x| = 10; above it the
// upward recurrence for l < |x| and Miller's recurrence for the orders from
// (int)|x| up. Leading series terms follow each other by
// first(l+1) = first(l) x/(2l+3), so a run of orders costs one multiply per
// order on top of the sums.
template <class T>
static void all_body(int L, T *out, double x) {
  double ax = std::fabs(x);
  if (ax >= SERIES_LIMIT) {
    vec_body(L, out, x);
    if (ax < L) miller(L, out, x, (int)ax);
    return;
  }
  T first = num<T>::make(2.0);
  for (int l = 0; l <= L; l++) {
    out[l] = ser_from(l, x, first);
    first = first * x / (2.0 * l + 3.0);
  }
}

static int order_ok(const char *who, int l, int lmax) {
  if (l >= 0 && l <= lmax) return 1;
  vok_err("%s: order out of range: %d\n", who, l);
  return 0;
}

// Coefficient (n+k)!/(k!(n-k)!) of the reverse Bessel sum, from the one before
// it: a_(k+1) = a_k (n+k+1)(n-k)/(k+1).
static double theta_next(double a, int n, int k) { return a * (double)(n + k + 1) * (double)(n - k) / (k + 1.0); }

template <class T>
static void rnr_body(int N, T *out, double x) {
  if (N < 0) return;
  out[0] = num<T>::make(1.0);
  if (N < 1) return;
  out[1] = num<T>::make(x) + 1.0;
  T y = num<T>::make(x) * x;  // exact in double-double
  for (int k = 1; k < N; k++) out[k + 1] = out[k] * (2.0 * k + 1.0) + out[k - 1] * y;
}

// ---------------------------------------------------------------------------
// Spherical Bessel functions

void jlr_all(int L, double *out, double x) { all_body(L, out, x); }

double jlr_ser(int l, double x) {
  if (!order_ok("jlr_ser()", l, INT_MAX)) return 0.0;
  return ser_from(l, x, ser_first<double>(l, x));
}

void jlr_vec(int L, double *out, double x) { vec_body(L, out, x); }

double jlr(int l, double x) {
  static double *cache = nullptr;
  static double r_old = -999.0;
  if (!order_ok("jlr()", l, JLR_CACHE - 1)) return 0.0;
  if (!cache) {
    cache = (double *)vok_vm_get(JLR_CACHE * sizeof(double));
    if (!cache) return 0.0;
    r_old = -999.0;
  }
  if (x != r_old) {
    jlr_all(JLR_CACHE - 1, cache, x);
    r_old = x;
  }
  return cache[l];
}

// J_(l+1/2)(x) = sum over k of (-1)^k (x/2)^(2k+l+1/2) / (k! Gamma(k+l+3/2)).
double jlr_not_used(int l, double x) {
  if (!order_ok("jlr_not_used()", l, 131)) return 0.0;
  double sign = x < 0.0 && (l & 1) ? -1.0 : 1.0;
  double u = std::fmax(std::fabs(x), 0.001);
  double q = -0.25 * u * u, nu = l + 0.5;
  double term = std::pow(0.5 * u, nu) / gam(nu + 1.0), sum = term;
  for (int k = 1; k < 399; k++) {
    term *= q / (k * (k + nu));
    sum += term;
  }
  return sign * std::sqrt(M_PI / (2.0 * u)) * sum;
}

void hjlr_all(int L, ddouble *out, double x) { all_body(L, out, x); }

ddouble hjlr_ser(int l, double x) {
  if (!order_ok("hjlr_ser()", l, INT_MAX)) return dd_make(0.0);
  return ser_from(l, x, ser_first<ddouble>(l, x));
}

void hjlr_vec(int L, ddouble *out, double x) { vec_body(L, out, x); }

ddouble *clj_jlr(int L) {
  if (!order_ok("clj_jlr()", L, 256)) return nullptr;
  ddouble *c = (ddouble *)vok_vm_get_0((size_t)(L + 1) * (L + 2) / 2 * sizeof(ddouble));
  if (!c) return nullptr;
  for (int l = 0; l <= L; l++) {
    for (int j = 0; j <= l; j++) {
      ddouble sum = dd_make(0.0);
      for (int k = (l + j + 1) / 2; k <= l; k++) {
        sp_fac(1, 2 * k);
        sp_pow(-1, 2, l);
        sp_fac(-1, 2 * k - l - j);
        sp_fac(-1, l - k);
        sp_fac(-1, k);
        ddouble v = sp_ans();
        sum += (k + (l + j) / 2) & 1 ? -v : v;
      }
      c[l * (l + 1) / 2 + j] = sum;
    }
  }
  return c;
}

// ---------------------------------------------------------------------------
// Reverse Bessel polynomials

void rnr_all(int N, double *out, double x) { rnr_body(N, out, x); }

// Horner in x from the highest power x^n (coefficient 1) down; the k-th
// coefficient carries 2^-k.
double rnr(int n, double x) {
  if (n < 0) return 0.0;
  double a = 1.0, sum = 1.0;
  for (int k = 0; k < n; k++) {
    a = theta_next(a, n, k) * 0.5;
    sum = sum * x + a;
  }
  return sum;
}

double knr(int n, double x) {
  if (n < 0 || !(x > 0.0)) {
    vok_err("knr(): argument out of range: n = %d, x = %g\n", n, x);
    return 0.0;
  }
  double a = 1.0, sum = 1.0, t = 1.0, v = 0.5 / x;
  for (int k = 0; k < n; k++) {
    a = theta_next(a, n, k);
    t *= v;
    sum += a * t;
  }
  return std::sqrt(M_PI / (2.0 * x)) * sum;
}

void hrnr_all(int N, ddouble *out, double x) { rnr_body(N, out, x); }

void hrnr_all_bar(int N, ddouble *out, double x) {
  for (int n = 0; n <= N; n++) {
    ddouble sum = dd_make(0.0);
    for (int k = 0; k <= n; k++) {  // coefficient of x^(n-k), Horner from x^n
      sp_fac(1, n + k);
      sp_fac(-1, k);
      sp_fac(-1, n - k);
      sp_pow(-1, 2, n + k);
      sp_fac(-1, n);
      sum = sum * x + sp_ans();
    }
    out[n] = sum;
  }
}
