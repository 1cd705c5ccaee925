// Cached sines, cosines and their powers at the current named angles.
//
// Harmonics and rotation elements need sin(m x) and cos(m x) for many m at one
// angle, and the powers sin^n x, cos^n x, sin^n(x/2), cos^n(x/2). Each named
// angle (alpha, beta, gamma, phi for multiples; theta and delta for powers;
// beta also for half-angle powers) owns a small table that remembers the last
// angle, compared by exact equality, and how far it has been filled, so that a
// repeated request costs a comparison and a table read and a larger m or n
// only extends the table. Multiples come from the Chebyshev recurrences
// S_(k+1) = 2 cos x S_k - S_(k-1) and C_(k+1) = 2 cos x C_k - C_(k-1); powers
// from running products. Angles in radians.
//
// Tables serve |m|, |n| <= Max_Cache (32; the half-angle powers up to 64);
// larger requests fall back on the library functions. The one beta key is
// shared by its four tables, so a new beta empties all of them. Owned state:
// the process-wide tables, filled lazily and never freed (forked tasks keep
// their own copy). Not re-entrant.
#pragma once

// Sets the table limit Max_Cache to min(n, 32).
void set_trig_cache(int n);

// sin(m x) (odd in m) and cos(m x) at the alpha, gamma, phi and beta angles.
double sin_m_alpha(int m, double x);
double cos_m_alpha(int m, double x);
double sin_m_gamma(int m, double x);
double cos_m_gamma(int m, double x);
double sin_m_phi(int m, double x);
double cos_m_phi(int m, double x);
double sin_m_beta(int m, double x);
double cos_m_beta(int m, double x);

// sin^n x and cos^n x; a negative n gives the reciprocal 1/sin^|n| x.
double sin_theta_n(int n, double x);
double cos_theta_n(int n, double x);
double sin_delta_n(int n, double x);
double cos_delta_n(int n, double x);
// sin^n(beta/2) and cos^n(beta/2), tabled up to |n| = 2 Max_Cache.
double sin_beta2_n(int n, double beta);
double cos_beta2_n(int n, double beta);

// Makes cos(k phi) and sin(k phi) for k = -M..M (M <= 32) available and
// returns in *cos_out and *sin_out the addresses of their k = 0 entries, to be
// indexed by signed k. The tables live on the guarded heap from the first
// call on; they stay valid until the next call with another phi. Returns 0,
// or -1 (after a message) when M is out of range or memory is short.
int set_phi_cache(int M, const double **cos_out, const double **sin_out, double phi);
