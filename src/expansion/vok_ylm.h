// Associated Legendre functions and real spherical harmonics, l <= 32.
//
// The angular half of every expansion. P_l^m(cos theta), 0 <= m <= l <= 32,
// is unnormalised and carries the Condon-Shortley phase:
// P_l^l = (-1)^l (2l-1)!! sin^l theta. The azimuthal factor zm_bar(m, phi) is
// 1 for m = 0, cos(m phi) for m > 0 and sin(|m| phi) for m < 0, and the
// unnormalised real harmonic (names ending in _bar) is P_l^|m| zm_bar(m, phi)
// at index l(l+1) + m (the alm layout of vok_anlm.h; Legendre tables use
// l(l+1)/2 + m). Multiplying element by element with the constants
// plm_norm(l, m) zm_norm(m), plm_norm = sqrt((2l+1)/2 (l-|m|)!/(l+|m|)!),
// zm_norm = 1/sqrt(2 pi) for m = 0 and 1/sqrt(pi) otherwise, gives the
// orthonormal real harmonic y_lm; the (-1)^m phase stays inside y_lm, and the
// Wigner rotations of vok_jab.h rely on it. Angles in radians, theta from +z.
//
// The tables come from the upward recurrence in l at fixed m, which never
// divides by sin theta; within 0.01 rad of a pole, where the values are
// polynomials in sin^2(theta/2), they come from that terminating series
// instead, which is exact at the pole itself.
//
// Owned state, created on first use and kept for the process: the recurrence
// coefficients and normalisation constants (561 each), the Legendre table
// of plm's last theta, and the older coefficient table with its switch. The
// table functions (plm_all_bar, zm_all_bar, ylm_all_bar, ylm_all_norm,
// alm_value) use only their arguments and the constant tables; plm, ylm, qlm
// and the derivatives share plm's cache and are not re-entrant.
// Orders above 32 are outside the contract; a negative order writes nothing.
#pragma once

#include "vok_special.h"

enum { YLM_MAX_L = 32 };

// P_l^m(cos theta) for l = 0..L, m = 0..l into out[l(l+1)/2 + m].
void plm_all_bar(int L, double *out, double theta);
// One P_l^m (theta clamped to [0, pi]): within 0.01 rad of a pole by the
// terminating series about it, elsewhere by the recurrence along its column;
// 0 for m > l; m < 0 is taken as |m|.
double plm_series(int l, int m, double theta);

// The polynomial form. P_l^m(cos theta) = sin^m(theta) times a polynomial of
// degree l - m in cos theta, even or odd with l - m; plm_init builds, once,
// its coefficients for every l <= 32 (6545 doubles packed at
// l(l+1)(l+2)/6 + m(l+1) - m(m-1)/2 + j, the coefficient of cos^j theta,
// exact and rounded once) and the binomial-series coefficients of
// (1 - x)^(l/2) (33 rows of 16). The readers below build them on first use.
void plm_init(void);
// The coefficient of cos^j(theta) in P_l^m / sin^m(theta): zero when l+m+j is
// odd, otherwise (-1)^(k+l+m) (l+m+j)! / (2^l k! (l-k)! j!) at k = (l+m+j)/2;
// 0 outside 0 <= m <= l <= 32, 0 <= j <= l - m.
double clmj(int l, int m, int j);
// The coefficient of x^i in (1 - x)^(l/2), the product over q = 1..i of
// (q - 1 - l/2)/q; 0 outside 0 <= l <= 32, 0 <= i <= 15.
double plm_lambda(int l, int i);

double plm_norm(int l, int m);
double zm_norm(int m);
double zm_bar(int m, double phi);
// zm_norm(m) zm_bar(m, phi).
double zm(int m, double phi);
// zm_bar (zm) for m = -M..M into out[32 + m], out a 65-entry buffer.
void zm_all_bar(int M, double *out, double phi);
void zm_all(int M, double *out, double phi);

// (L+1)^2 unnormalised real harmonics at index l(l+1) + m.
void ylm_all_bar(int L, double *out, double theta, double phi);
// out[l(l+1) + m] = plm_norm(l, m) zm_norm(m).
void ylm_all_norm(int L, double *out);

// plm_norm(l, |m|) P_l^|m|(cos theta); 0 when |m| > l. Keeps the Legendre
// table of its last theta (up to the largest l asked) between calls.
double plm(int l, int m, double theta);
// One orthonormal real harmonic, plm(l, m, theta) zm(m, phi).
double ylm(int l, int m, double theta, double phi);
// The value of an alm expansion in one direction, sum of a(l,m) y_lm; 0 for
// L < 0.
double alm_value(int L, const double *a, double theta, double phi);
// plm(l, m) for m >= 0 and (-1)^m plm(l, |m|) for m < 0: the theta part of the
// complex harmonic Y_l^m.
double qlm(int l, int m, double theta);
// Makes plm evaluate by plm_series instead of its cached table (off at start).
void ylm_direct(int flag);

// (cos m phi, sin m phi) / sqrt(2 pi).
complex_value eim(int m, double phi);
// The complex harmonic Y_l^m = qlm(l, m, theta) eim(m, phi).
complex_value cylm(int l, int m, double theta, double phi);
// d zm(m, phi) / d phi.
double dzm(int m, double phi);
// The integral of zm(m, phi) from phi1 to phi2.
double izm(int m, double phi1, double phi2);
// sqrt(2/pi) cos(n acos x) for n > 0, 1/sqrt(pi) for n <= 0; 0 outside [-1, 1].
double tn(int n, double x);

// ---------------------------------------------------------------------------
// Library members: derivatives, band integrals, the older table, a potential
//
// The derivatives and integrals are of the normalised plm, the function the
// harmonics are built from, so d y_lm / d theta = dplm_dtheta zm and the
// integral of y_lm over the patch theta1..theta2, phi1..phi2 is
// iplm izm. Their formulas are standard ones chosen for accuracy at every
// theta, the poles included, rather than power series in cos theta:
// the m-ladder d P_l^m/d theta = (P_l^(m+1) - (l+m)(l-m+1) P_l^(m-1))/2 for
// the derivative, and for the integrals the Fourier form
// plm(l, m, theta) = sqrt((2l+1)/2) d^l_m0(theta) of the small-d elements
// (dljm_fourier, vok_jab.h), a cosine or sine series of degree l with
// coefficients bounded by sqrt(2l+1), integrated term by term.

// d plm(l, m, theta) / d theta; m < 0 is taken as |m|, 0 outside 0 <= |m| <= l <= 32.
double dplm_dtheta(int l, int m, double theta);
// d plm(l, m, theta) / d cos(theta) = -dplm_dtheta / sin theta; where
// sin theta is exactly 0 its limit: finite for m = 0 and 2, 0 for m >= 3,
// infinite (HUGE_VAL with the limit's sign) for m = 1.
double dplm(int l, int m, double theta);
// The integral of plm(l, m, theta) sin theta from theta1 to theta2.
double iplm(int l, int m, double theta1, double theta2);
// The integral of plm(k, m, theta) plm(l, m, theta) sin theta from theta1 to
// theta2: the overlap of y_km and y_lm over a band of polar angles (delta_kl
// over 0..pi). 0 unless m <= k, l <= 32.
double ipklm(int k, int l, int m, double theta1, double theta2);

// The older route: a 33 x 33 x 33 table of the same coefficients as clmj.
// plm_init_old copies them from the packed table or, with the short switch
// on, only the m = 0 entries and the others by differentiating:
// c(l, m, j) = -(j+1) c(l, m-1, j+1). The two agree to
// rounding. The polynomial in cos theta cancels, worst near the poles: the
// normalised values are off by about 1e-11 at l = 16 and 1e-5 at l = 32.
void plm_init_old(void);
// Sets the short switch read by plm_init_old (off at start).
void ylm_short(int flag);
// P_l^m(cos theta) (unnormalised, as plm_series) by the older table (built on
// first use), theta clamped to [0, pi].
double plm_series_old(int l, int m, double theta);
// ipklm through the older table: the polynomial (1-x^2)^m p_k(x) p_l(x)
// integrated from cos theta2 to cos theta1; exact in form but cancelling as
// k + l grows (errors about 1e-12 at k + l = 16, 1e-6 at 32, worse beyond).
double ipklm_old(int k, int l, int m, double theta1, double theta2);

// The potential at (r2, theta, phi) of a charge spread over the sphere of
// radius r1 with density sum a(l,m) y_lm per unit solid angle: by
// 1/|r - r'| = sum 4 pi/(2l+1) r<^l/r>^(l+1) sum_m y_lm(r) y_lm(r'), the sum
// over l of 4 pi/(2l+1) r<^l / r>^(l+1) sum_m a(l,m) y_lm(theta, phi), with
// r< = r1 and r> = r2 when r2 > r1, else the other way round. r1 and r2 must
// not both be 0; 0 for L < 0.
double ylm_potential(int L, const double *a, double r1, double r2, double theta, double phi);
