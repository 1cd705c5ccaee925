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
// coefficients and normalisation constants (561 each) and the Legendre table
// of plm's last theta. The table functions (plm_all_bar, zm_all_bar,
// ylm_all_bar, ylm_all_norm, alm_value) use only their arguments and the
// constant tables; plm, ylm and qlm share plm's cache and are not re-entrant.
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
