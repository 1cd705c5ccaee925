// Special functions and scalar utilities.
//
// Scalar functions evaluated in inner loops or needed for special-function
// values: an angle fold, real quadratic roots, a cached exponential, tables
// of square roots, the Gamma function, the complete and incomplete Gamma and
// Beta integrals, a Bessel series, partial exponential sums and the
// confluent hypergeometric function 1F1 with a small complex arithmetic.
//
// Owned per-process caches, built on first use and kept for the process: the
// last argument and value of exp_r (initially 0 and 1), sqrt(k) for
// k = 0..170 in double and in double-double, the 69 partial sums of sump with
// the argument they were built for, and the one-time warning flag of the
// hypergeometric series. Forked tasks have their own copies.
//
// Conventions: real arguments; the incomplete integrals are not normalised;
// angles in radians. Out-of-range table arguments report through vok_err (or
// vok_wrn) and fall back as stated; nothing stops the program. The series
// tolerance is deigen_tol (vok_math.h).
#pragma once

#include "vok_dd.h"

// A complex value: real part, then imaginary part. The complex operations
// take pointers, the result first; the result may be one of the operands.
struct complex_value {
  double re, im;
};

// ---------------------------------------------------------------------------
// Scalar utilities

// fmod(y + fmod(x, y), y): x folded into [0, y) for y > 0.
double mod_angle(double x, double y);
// Number of real roots of a x^2 + b x + c = 0 (0, 1 or 2), in r1 then r2:
// two roots (-b +- sqrt(D)) / 2a; one for D = 0 (-b / 2a) or for a = 0 and
// b != 0 (-c / b); none for D < 0 or a = b = 0.
int quad_roots(double *r1, double *r2, double a, double b, double c);
// exp(x), recomputed only when x differs from the previous argument.
double exp_r(double x);
// sqrt(n) from a table; outside 0..170 "Square root out of range: %d\n" and
// sqrt(n) computed directly.
double sqrtn(int n);
// The same root in double-double (hsqrt); out of range the same message and
// hsqrt(n).
ddouble hsqrtn(int n);
// Partial exponential sum, x^k / k! for k = 0..n; n > 68 warns
// "Argument too big for sump(): %d.\n" and gives the n = 68 sum; n < 0 is
// the empty sum, 0.
double sump(int n, double x);
// Bessel function of the first kind J_l(x), integer l >= 0, by its power
// series (399 terms). The alternating terms peak near e^|x|, so the absolute
// error grows like e^|x| times the rounding unit: 1e-13 at |x| = 10, about
// 1e-7 at |x| = 20.
double jlx(int l, double x);

// ---------------------------------------------------------------------------
// Gamma and Beta family

// Gamma(x): exact factorials for whole x, the half-integer table, else the
// Lanczos form; reflection for x <= 0, with 0 at the poles 0, -1, -2, ....
double gam(double x);
// Gamma(x) by the Lanczos approximation (g = 5, six terms, about 2e-10
// relative) for x > 0; +inf once Gamma overflows (x above about 171.6).
double gam_general(double x);
// B(a, b) = Gamma(a) Gamma(b) / Gamma(a + b).
double bet(double a, double b);
// Lower incomplete Gamma integral of t^(a-1) e^-t from 0 to x; 0 unless a > 0.
double igam(double a, double x);
// Upper incomplete Gamma integral from x to infinity; 0 unless a > 0.
double jgam(double a, double x);
// The series S with igam = e^-x x^a S (used for x < a + 1).
double ig_ser(double a, double x);
// The continued fraction F with jgam = e^-x x^a F (used for x >= a + 1).
double ig_cf(double a, double x);
// Incomplete Beta integral of t^(a-1) (1-t)^(b-1) from 0 to x; 0 for x
// outside [0, 1].
double ibet(double a, double b, double x);
// B(a, b) - ibet(a, b, x).
double jbet(double a, double b, double x);
// The continued fraction of the incomplete Beta integral (modified Lentz).
double ib_cf(double a, double b, double x);
// k! x^-(k+1), the integral of t^k e^(-xt) from 0 to infinity.
double ck_beta(int k, double x);
// The integral of t^k e^(-xt) from 1 to infinity; 0 for k < 0 (after the
// factorial range message).
double bk_beta(int k, double x);
// ck_beta - bk_beta, the integral of t^k e^(-xt) from 0 to 1.
double ak_beta(int k, double x);

// ---------------------------------------------------------------------------
// Confluent hypergeometric function 1F1(a; b; x)

// The power series for |x| <= 0.5, else the path integration.
double h1f1(double a, double b, double x);
// Power series, to terms below deigen_tol or 400 terms (then a one-time
// warning and the partial sum).
double h1f1_ser(double a, double b, double x);
// Integrates z w'' + (b - z) w' - a w = 0 from z0 = 0.5i (series start) to
// the real x in 500 Runge-Kutta steps; the real part of w(x).
double h1f1_rk(double a, double b, double x);
// Series value w = 1F1(a; b; z) and derivative dw at the complex z.
void h1f1z(complex_value *w, const complex_value *z, complex_value *dw, double a, double b);
// Right-hand side of the first-order system along the path
// z = z0 + t dz: k = {a, b, z0, dz}, y = {w, w'}, dy = {dw/dt, dw'/dt} with
// dw/dt = w' dz and dw'/dt = dz (a w - (b - z) w') / z.
void h1f1_ds(const complex_value k[4], const complex_value y[2], complex_value dy[2], double t);

// ---------------------------------------------------------------------------
// Complex arithmetic

void cmake(complex_value *c, double re, double im);
void cunpack(const complex_value *c, double *re, double *im);
void cadd(complex_value *r, const complex_value *a, const complex_value *b);
void csub(complex_value *r, const complex_value *a, const complex_value *b);
void cmul(complex_value *r, const complex_value *a, const complex_value *b);
// ((a.re b.re + a.im b.im) + i (a.im b.re - a.re b.im)) / |b|^2
void cdiv(complex_value *r, const complex_value *a, const complex_value *b);
void cneg(complex_value *r, const complex_value *a);
// r = s a for real s.
void cscale(complex_value *r, const complex_value *a, double s);
