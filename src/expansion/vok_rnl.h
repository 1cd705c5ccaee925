// Radial basis functions: Gauss-Laguerre (GTO) and exponential-Laguerre (ETO).
//
// The radial half of every expansion. Two orthonormal bases (integral of
// R_nl R_n'l r^2 dr over [0, inf) is delta_nn'), each an exponential times r^l
// times a generalised Laguerre polynomial L_k^(a), k = n-l-1:
//   GTO (shape, probes): h_nl(r) = N_nl exp(-rho^2/2) rho^l L_k^(l+1/2)(rho^2),
//       rho = r / h_sqrt, h_factor = 20 (rho^2 = r^2/20),
//       N_nl = h_norm sqrt(k!/Gamma(n+1/2)), h_norm = sqrt(2 h_factor^-3/2);
//   ETO (electrostatics): t_nl(r) = T_nl exp(-rho/2) rho^l L_k^(2l+2)(rho),
//       rho = t_factor r, T_nl = t_norm sqrt(k!/(n+l+1)!); tnl_factor(s) sets
//       t_factor = 2s and t_norm = |2s|^1.5 (start-up leaves 1 and 1).
// The integrators take the unnormalised tables (names ending in _bar) for all
// (n, l) at one radius and multiply them by the tables of constants. Radial
// tables use the layout n = 1..N, l = 0..n-1 at n(n-1)/2 + l (vok_anlm.h),
// N <= 33. Radii in Angstrom.
//
// Owned state: the scales (process statics) and the power table of
// set_r_powers (71 doubles on the guarded heap, created on first use, never
// freed). The table functions use only their arguments and the scales; they
// allocate nothing. Orders above 33 are outside the contract.
#pragma once

// ---------------------------------------------------------------------------
// Scales

// h_factor (20).
double hnl_scale(void);
// Sets h_factor = x, h_sqrt = sqrt(x), h_norm = sqrt(2 x^-3/2).
void hnl_factor(double x);
// t_factor / 2, the s of tnl_factor.
double tnl_scale(void);
// t_factor = 2s, t_norm = |2s|^1.5.
void tnl_factor(double s);

// ---------------------------------------------------------------------------
// Tables at one radius

// exp(-x/2) rho^l L_(n-l-1)^(l+1/2)(x), x = r^2/h_factor, rho = r/h_sqrt.
void hnl_all_bar(int N, double *out, double r);
// out[n(n-1)/2 + l] = hnl_norm(n, l).
void hnl_all_norm(int N, double *out);
// exp(-rho/2) rho^l L_(n-l-1)^(2l+2)(rho), rho = t_factor r, radii below 0.1
// taken as 0.
void tnl_all_bar(int N, double *out, double r);
// out[n(n-1)/2 + l] = tnl_norm(n, l).
void tnl_all_norm(int N, double *out);
// The l = 0 column with its own width: out[n-1] = exp(-x^2/2) L_(n-1)^(1/2)(x^2),
// x = r/sigma, n = 1..N. hn_all_bar2 takes the squared radius r2.
void hn_all_bar(int N, double *out, double r, double sigma);
void hn_all_bar2(int N, double *out, double r2, double sigma);

// ---------------------------------------------------------------------------
// Single values

double hnl_norm(int n, int l);
double tnl_norm(int n, int l);
// sqrt(2/sigma^3) sqrt((n-1)!/Gamma(n+1/2)), the constant of hn_all_bar.
double hn_norm(int n, double sigma);
// One normalised h_nl(r), t_nl(r); 0 outside 1 <= n <= 33, 0 <= l < n.
double hnl(int n, int l, double r);
double tnl(int n, int l, double r);
// The value at (r, theta, phi) of an anlm expansion of order N in the GTO
// (ETO) basis: sum of a(n,l,m) R_nl(r) y_lm(theta, phi).
double anlm_value_h(int N, const double *a, double r, double theta, double phi);
double anlm_value_t(int N, const double *a, double r, double theta, double phi);

// ---------------------------------------------------------------------------
// Laguerre polynomials

// L_0^(a)(x) .. L_n^(a)(x) into out[0..n] by the three-term recurrence; out[0]
// and out[1] are always written, also for n < 1.
void lna_all_vec(int n, double *out, double a, double x);
// For l = 0..N-1, L_k^(a + l step)(x) at out[n(n-1)/2 + l], k = n-l-1,
// n = l+1..N. The GTO table uses a = 0.5, step 1; the ETO table a = 2, step 2.
// N < 1 writes nothing.
void lna_all_bar(int N, int step, double *out, double a, double x);
// Makes x^0..x^n available (n above 69 warns "Max power exceeded in
// r_powers: %d\n" and is cut to 69) and returns the address of x^0, with 0
// stored just before it so that l x^(l-1) reads 0 at l = 0; null when memory
// is short. The table is recomputed only for a new x or a larger n.
const double *set_r_powers(int n, double x);

// ---------------------------------------------------------------------------
// Radial Laplacian elements

// The integral of R_nl (d^2/dr^2 + (2/r) d/dr - l(l+1)/r^2) R_n'l r^2 dr for
// two normalised GTO (hnjl) or ETO (tnjl, any t_factor) functions of one l,
// the matrix of the Laplacian on R_nl y_lm; 0 unless l < n and l < n'.
double hnjl(int n, int np, int l);
double tnjl(int n, int np, int l);
