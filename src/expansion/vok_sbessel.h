// Spherical Bessel functions and the reverse Bessel polynomials.
//
// The quadrature translation generators (vok_tm_alt.h) weight the radial
// transforms of the basis functions with j_l(q R), the spherical Bessel
// function of the translated distance, on a grid of reciprocal radii q. This
// module evaluates j_l in double and in double-double (the h-prefixed twins)
// and the related polynomial families: the reverse Bessel polynomials
// theta_n(x) and the modified spherical Bessel sums k_n(x), which appear in
// the integrals of the exponential-Laguerre basis.
//
// j_l(x) is computed three ways, each where it is stable:
//   * the power series j_l(x) = x^l/(2l+1)!! sum_k (-x^2/2)^k /
//     (k! (2l+3)(2l+5)...(2l+2k+1)), whose alternating terms grow to about
//     e^|x| / |x| before they fall, so it loses log10(e^|x|) digits and is
//     used below |x| = 10;
//   * from |x| = 10 on, the upward recurrence j_(l+1) = ((2l+1)/x) j_l -
//     j_(l-1) from j_0 = sin x / x and j_1 = (sin x / x - cos x) / x, which
//     is stable only while l < |x|;
//   * for the orders from (int)|x| up, where the upward recurrence grows the
//     unwanted solution and the series cancels like e^|x| (at x = 64 it gets
//     j_63 wrong in the fourth digit), Miller's downward recurrence, scaled
//     to the upward values just below |x|.
// j_l(-x) = (-1)^l j_l(x); every route holds for negative x, and the switch
// looks at |x|.
//
// Owned state: the cache of jlr (j_0..j_32 of the last argument, 33 doubles
// on the guarded heap, made on first use, never freed; not re-entrant) and
// nothing else. Tables of clj_jlr belong to the caller. Double-double values
// are ddouble (vok_dd.h). Arguments are doubles (a distance times a
// reciprocal radius, dimensionless).
#pragma once

#include "vok_dd.h"

// ---------------------------------------------------------------------------
// Spherical Bessel functions j_l(x)

// j_0..j_L at x into out[0..L]: for |x| >= 10 the upward recurrence, with
// the entries l >= (int)|x| from the downward recurrence; for |x| < 10 the
// series. Accurate to a few units of the last place (relative to 1/|x| for
// the recurrences, to e^|x|/|x| for the series).
void jlr_all(int L, double *out, double x);
// j_l(x) by its power series (at most 400 terms, stopping once a term no
// longer changes the sum); l >= 0, else a message and 0.
double jlr_ser(int l, double x);
// j_0..j_L by the upward recurrence alone (accurate for l < |x|); x = 0 gives
// the limits 1, 0, 0, ....
void jlr_vec(int L, double *out, double x);
// j_l(x), 0 <= l <= 32, from a cache of j_0..j_32 that is rebuilt only when x
// differs from the last argument. Outside that range, a message and 0.
double jlr(int l, double x);
// j_l(x) = sqrt(pi/(2x)) J_(l+1/2)(x) from 399 terms of the Bessel series,
// with |x| raised to at least 0.001 and the sign (-1)^l for negative x. A
// slow independent route, kept for checking the others.
double jlr_not_used(int l, double x);

// The double-double twins (same switch at 10 and the same series rule, run
// to double-double accuracy).
void hjlr_all(int L, ddouble *out, double x);
ddouble hjlr_ser(int l, double x);
void hjlr_vec(int L, ddouble *out, double x);

// A new zeroed table of (L+1)(L+2)/2 ddouble (caller frees with vok_vm_free;
// null when memory is short), entry (l, j) at l(l+1)/2 + j equal to the sum
// over k = ceil((l+j)/2)..l of (-1)^(k + floor((l+j)/2)) (2k)! /
// (2^l (2k-l-j)! (l-k)! k!), each ratio exact from the factorial ledger.
ddouble *clj_jlr(int L);

// ---------------------------------------------------------------------------
// Reverse Bessel polynomials theta_n(x) and k_n(x)

// theta_0..theta_N into out[0..N]: theta_0 = 1, theta_1 = x + 1,
// theta_(k+1) = (2k+1) theta_k + x^2 theta_(k-1).
void rnr_all(int N, double *out, double x);
// theta_n(x) by the explicit sum over k = 0..n of (n+k)!/(k!(n-k)!) x^(n-k)/2^k.
double rnr(int n, double x);
// sqrt(pi/(2x)) sum over k = 0..n of (n+k)!/(k!(n-k)!) (2x)^-k: the modified
// spherical Bessel function of the second kind without its factor e^-x.
double knr(int n, double x);
// Double-double twin of rnr_all.
void hrnr_all(int N, ddouble *out, double x);
// theta_n(x) / (2^n n!) for n = 0..N, each coefficient of the explicit sum
// exact from the factorial ledger.
void hrnr_all_bar(int N, ddouble *out, double x);
