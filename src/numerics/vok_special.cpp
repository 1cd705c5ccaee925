// Special functions and scalar utilities.
#include "vok_special.h"

#include <cmath>

#include "vok_fac.h"
#include "vok_log.h"
#include "vok_math.h"

static const double PI = 3.141592653589793;
static const double SQRT_PI = 1.7724538509055159;

enum { N_SQRT = 171, N_SUMP = 69 };

// ---------------------------------------------------------------------------
// File-local helpers

// x^a e^-x, the prefactor of the incomplete Gamma forms. The direct product
// keeps full relative accuracy; only where x^a alone would overflow (large a)
// is it formed through logarithms.
static double xa_ex(double a, double x) {
  double v = std::pow(x, a) * std::exp(-x);
  if (std::isfinite(v)) return v;
  return std::exp(a * std::log(x) - x);
}

// Lentz's substitution: a partial denominator that vanishes is replaced by a
// tiny value so the recurrence can go on.
static double not_tiny(double v) {
  const double tiny = 1e-40;
  return std::fabs(v) < tiny ? tiny : v;
}

// ---------------------------------------------------------------------------
// Scalar utilities

double mod_angle(double x, double y) { return std::fmod(y + std::fmod(x, y), y); }

int quad_roots(double *r1, double *r2, double a, double b, double c) {
  if (a == 0.0) {
    if (b == 0.0) return 0;
    *r1 = -c / b;
    return 1;
  }
  double D = b * b - 4.0 * a * c;
  if (D < 0.0) return 0;
  if (D == 0.0) {
    *r1 = -b / (2.0 * a);
    return 1;
  }
  double s = std::sqrt(D);
  *r1 = (-b + s) / (2.0 * a);
  *r2 = (-b - s) / (2.0 * a);
  return 2;
}

static double exp_r_arg = 0.0, exp_r_val = 1.0;

double exp_r(double x) {
  if (x != exp_r_arg) {
    exp_r_arg = x;
    exp_r_val = std::exp(x);
  }
  return exp_r_val;
}

static double sqrt_table[N_SQRT];
static ddouble hsqrt_table[N_SQRT];
static bool sqrt_built, hsqrt_built;

static bool sqrt_in_range(int n) {
  if ((unsigned)n < N_SQRT) return true;
  vok_err("Square root out of range: %d\n", n);
  return false;
}

double sqrtn(int n) {
  if (!sqrt_built) {
    for (int k = 0; k < N_SQRT; k++) sqrt_table[k] = std::sqrt((double)k);
    sqrt_built = true;
  }
  return sqrt_in_range(n) ? sqrt_table[n] : std::sqrt((double)n);
}

ddouble hsqrtn(int n) {
  if (!hsqrt_built) {
    for (int k = 0; k < N_SQRT; k++) hsqrt_table[k] = hsqrt(dd_make(k));
    hsqrt_built = true;
  }
  return sqrt_in_range(n) ? hsqrt_table[n] : hsqrt(dd_make(n));
}

static double sump_table[N_SUMP];
static double sump_arg;
static bool sump_built;

double sump(int n, double x) {
  if (n < 0) return 0.0;
  if (!sump_built || x != sump_arg) {
    double p = 1.0;
    sump_table[0] = 1.0;
    for (int k = 1; k < N_SUMP; k++) {
      p *= x;
      sump_table[k] = sump_table[k - 1] + p / fac(k);
    }
    sump_arg = x;
    sump_built = true;
  }
  if (n >= N_SUMP) {
    vok_wrn("Argument too big for sump(): %d.\n", n);
    n = N_SUMP - 1;
  }
  return sump_table[n];
}

// J_l(x) = sum_k (-1)^k (x/2)^(2k+l) / (k! (k+l)!), each term the previous
// times -(x/2)^2 / (k (l + k)); J_l(-x) = (-1)^l J_l(x).
double jlx(int l, double x) {
  double sign = x < 0.0 ? neg1_m(l) : 1.0;
  double u = std::fabs(x);
  double q = -0.25 * u * u;
  double term = std::pow(0.5 * u, l) / fac(l);
  double sum = term;
  for (int k = 1; k < 399; k++) {
    term *= q / ((double)k * (l + k));
    sum += term;
  }
  return sign * sum;
}

// ---------------------------------------------------------------------------
// Gamma and Beta family

double gam(double x) {
  if (x > 170.0) return gam_general(x);
  if (x > 0.0) {
    double k = 2.0 * x;
    if (k == std::floor(k)) {
      if (x == std::floor(x)) return fac((int)x - 1);
      int n = (int)(k - 1.0) / 2;  // x = n + 1/2
      if (n < 133) return rfac2(n) * SQRT_PI;
    }
    return gam_general(x);
  }
  // Reflection Gamma(x) Gamma(1 - x) = pi / sin(pi x). At the poles the
  // sine of pi x is not exactly zero in double, so they are caught first.
  if (x == std::floor(x)) return 0.0;
  double s = std::sin(PI * x);
  if (s == 0.0) return 0.0;
  return PI / (s * gam(1.0 - x));
}

// Lanczos (g = 5, six terms): Gamma(x) = t^(x+1/2) e^-t ser sqrt(2 pi) / x
// with t = x + 5.5. The power is taken in two halves, t^((x+1/2)/2) e^-t
// t^((x+1/2)/2), and the small factor ser sqrt(2 pi) / x comes before the
// second half, so no partial product exceeds the result: finite wherever
// Gamma is (x up to 171.6).
double gam_general(double x) {
  if (x <= 0.0) return gam(x);
  if (x > 171.7) return HUGE_VAL;
  static const double c[6] = {76.18009172947146,     -86.50532032941678,    24.01409824083091,
                              -1.231739572450155,    0.001208650973866179, -5.395239384953e-06};
  double ser = 1.000000000190015;
  for (int j = 0; j < 6; j++) ser += c[j] / (x + j + 1);
  double t = x + 5.5;
  double half = std::pow(t, 0.5 * (x + 0.5));
  return half * exp_r(-t) * (ser * 2.5066282746310002 / x) * half;
}

double bet(double a, double b) { return gam(a) * gam(b) / gam(a + b); }

double igam(double a, double x) {
  if (!(a > 0.0)) return 0.0;
  if (x < 0.0) x = 0.0;
  if (x < a + 1.0) return xa_ex(a, x) * ig_ser(a, x);
  return gam(a) - xa_ex(a, x) * ig_cf(a, x);
}

double jgam(double a, double x) {
  if (!(a > 0.0)) return 0.0;
  if (x < 0.0) x = 0.0;
  if (x < a + 1.0) return gam(a) - xa_ex(a, x) * ig_ser(a, x);
  return xa_ex(a, x) * ig_cf(a, x);
}

// S = sum_k x^k / (a (a+1) ... (a+k)).
double ig_ser(double a, double x) {
  double term = 1.0 / a, sum = term;
  for (int k = 1; k <= 100; k++) {
    term *= x / (a + k);
    sum += term;
    if (std::fabs(term) < std::fabs(sum) * 1e-12) break;
  }
  return sum;
}

// F = 1/(x+1-a- 1(1-a)/(x+3-a- 2(2-a)/(x+5-a- ...))) by modified Lentz.
double ig_cf(double a, double x) {
  double b = not_tiny(x + 1.0 - a);
  double c = 1e40, d = 1.0 / b, h = d;
  for (int i = 1; i <= 200; i++) {
    double an = i * (a - i);
    b += 2.0;
    d = 1.0 / not_tiny(an * d + b);
    c = not_tiny(b + an / c);
    double delta = c * d;
    h *= delta;
    if (std::fabs(delta - 1.0) < 1e-12) break;
  }
  return h;
}

// The continued fraction converges fast below x = (a+1)/(a+b+2); above it
// the symmetry B_x(a, b) = B(a, b) - B_(1-x)(b, a) is used.
double ibet(double a, double b, double x) {
  if (x < 0.0 || x > 1.0) return 0.0;
  double front = std::pow(x, a) * std::pow(1.0 - x, b);
  if (x < (a + 1.0) / (a + b + 2.0)) return ib_cf(a, b, x) * front / a;
  return bet(a, b) - ib_cf(b, a, 1.0 - x) * front / b;
}

double jbet(double a, double b, double x) { return bet(a, b) - ibet(a, b, x); }

// 1/(1+ d1/(1+ d2/(1+ ...))) with d(2m) = m(b-m)x / ((a-1+2m)(a+2m)) and
// d(2m+1) = -(a+m)(a+b+m)x / ((a+2m)(a+2m+1)), by modified Lentz.
double ib_cf(double a, double b, double x) {
  double c = 1.0;
  double d = 1.0 / not_tiny(1.0 - (a + b) * x / (a + 1.0));
  double h = d;
  for (int m = 1; m <= 200; m++) {
    double aa = m * (b - m) * x / ((a - 1.0 + 2 * m) * (a + 2 * m));
    d = 1.0 / not_tiny(1.0 + aa * d);
    c = not_tiny(1.0 + aa / c);
    h *= d * c;
    aa = -(a + m) * (a + b + m) * x / ((a + 2 * m) * (a + 2 * m + 1.0));
    d = 1.0 / not_tiny(1.0 + aa * d);
    c = not_tiny(1.0 + aa / c);
    double del = d * c;
    h *= del;
    if (del > 0.999999999999 && del < 1.000000000001) break;
  }
  return h;
}

double ck_beta(int k, double x) { return fac(k) * std::pow(x, -(k + 1)); }

// int_1^inf t^k e^-xt dt = e^-x k! sum_j x^-(j+1) / (k-j)!.
double bk_beta(int k, double x) {
  double fk = fac(k);
  if (k < 0) return 0.0;
  double sum = 0.0, xp = 1.0 / x;
  for (int j = 0; j <= k; j++) {
    sum += xp / fac(k - j);
    xp /= x;
  }
  return std::exp(-x) * fk * sum;
}

double ak_beta(int k, double x) { return ck_beta(k, x) - bk_beta(k, x); }

// ---------------------------------------------------------------------------
// Confluent hypergeometric function

static bool h1f1_warn = true;

double h1f1(double a, double b, double x) {
  return std::fabs(x) <= 0.5 ? h1f1_ser(a, b, x) : h1f1_rk(a, b, x);
}

// Terms (a)_k x^k / ((b)_k k!), each the previous times (a+k) x / ((b+k)(k+1)).
double h1f1_ser(double a, double b, double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 0; k < 400; k++) {
    term *= (a + k) * x / ((b + k) * (k + 1));
    sum += term;
    if (std::fabs(term) < deigen_tol) return sum;
  }
  if (h1f1_warn) {
    vok_wrn("Warning: hypergeometric series did not converge after %d cycles.\n", 400);
    vok_wrn("Warning: the above message will not be repeated.\n");
    h1f1_warn = false;
  }
  return sum;
}

// w = sum c_k z^k with c_k = c_(k-1) (a+k-1) / ((b+k-1) k); the derivative's
// term k c_k z^(k-1) is the previous w term times (a+k-1)/(b+k-1).
void h1f1z(complex_value *w, const complex_value *z, complex_value *dw, double a, double b) {
  complex_value zz = *z, term = {1.0, 0.0}, sum = {1.0, 0.0}, dsum = {0.0, 0.0};
  for (int k = 1; k <= 400; k++) {
    double ratio = (a + k - 1) / (b + k - 1);
    complex_value dterm;
    cscale(&dterm, &term, ratio);
    cadd(&dsum, &dsum, &dterm);
    cmul(&term, &dterm, &zz);
    cscale(&term, &term, 1.0 / k);
    cadd(&sum, &sum, &term);
    if (std::fabs(term.re) < deigen_tol && std::fabs(term.im) < deigen_tol) break;
  }
  *w = sum;
  *dw = dsum;
}

void h1f1_ds(const complex_value k[4], const complex_value y[2], complex_value dy[2], double t) {
  const complex_value &a = k[0], &b = k[1], &z0 = k[2], &dz = k[3];
  complex_value z, bz, aw, bw, num, q;
  cscale(&z, &dz, t);
  cadd(&z, &z0, &z);
  csub(&bz, &b, &z);
  cmul(&aw, &a, &y[0]);
  cmul(&bw, &bz, &y[1]);
  csub(&num, &aw, &bw);
  cdiv(&q, &num, &z);
  complex_value d0, d1;
  cmul(&d0, &y[1], &dz);
  cmul(&d1, &dz, &q);
  dy[0] = d0;
  dy[1] = d1;
}

// y_out = y + s dy for the two complex components.
static void rk_axpy(complex_value out[2], const complex_value y[2], const complex_value dy[2], double s) {
  for (int i = 0; i < 2; i++) {
    out[i].re = y[i].re + s * dy[i].re;
    out[i].im = y[i].im + s * dy[i].im;
  }
}

// Classical Runge-Kutta on (w, w') along the straight path from 0.5i, where
// the series converges at once, to the real x; the path never meets the
// singular point z = 0 for |x| > 0.5.
double h1f1_rk(double a, double b, double x) {
  const int steps = 500;
  const double h = 0.002;
  complex_value k[4] = {{a, 0.0}, {b, 0.0}, {0.0, 0.5}, {x, -0.5}};
  complex_value y[2];
  h1f1z(&y[0], &k[2], &y[1], a, b);
  for (int s = 0; s < steps; s++) {
    double t = s * h;
    complex_value k1[2], k2[2], k3[2], k4[2], tmp[2];
    h1f1_ds(k, y, k1, t);
    rk_axpy(tmp, y, k1, 0.001);
    h1f1_ds(k, tmp, k2, t + 0.001);
    rk_axpy(tmp, y, k2, 0.001);
    h1f1_ds(k, tmp, k3, t + 0.001);
    rk_axpy(tmp, y, k3, h);
    h1f1_ds(k, tmp, k4, t + h);
    for (int i = 0; i < 2; i++) {
      y[i].re += 0.0003333333333333333 * (k1[i].re + 2.0 * k2[i].re + 2.0 * k3[i].re + k4[i].re);
      y[i].im += 0.0003333333333333333 * (k1[i].im + 2.0 * k2[i].im + 2.0 * k3[i].im + k4[i].im);
    }
  }
  return y[0].re;
}

// ---------------------------------------------------------------------------
// Complex arithmetic (every result is formed before it is stored, so the
// result may alias an operand)

void cmake(complex_value *c, double re, double im) {
  c->re = re;
  c->im = im;
}

void cunpack(const complex_value *c, double *re, double *im) {
  *re = c->re;
  *im = c->im;
}

void cadd(complex_value *r, const complex_value *a, const complex_value *b) {
  *r = {a->re + b->re, a->im + b->im};
}

void csub(complex_value *r, const complex_value *a, const complex_value *b) {
  *r = {a->re - b->re, a->im - b->im};
}

void cmul(complex_value *r, const complex_value *a, const complex_value *b) {
  *r = {a->re * b->re - a->im * b->im, a->re * b->im + a->im * b->re};
}

void cdiv(complex_value *r, const complex_value *a, const complex_value *b) {
  double den = b->re * b->re + b->im * b->im;
  *r = {(a->re * b->re + a->im * b->im) / den, (a->im * b->re - a->re * b->im) / den};
}

void cneg(complex_value *r, const complex_value *a) { *r = {-a->re, -a->im}; }

void cscale(complex_value *r, const complex_value *a, double s) { *r = {s * a->re, s * a->im}; }
