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
// Besides the two working bases the module keeps a library of members that
// nothing in the running system calls: a third basis in the cube of the
// radius (r_nl), the exact Laguerre coefficient tables, single Laguerre
// values by several routes, double-double twins of the GTO table, and the
// Coulomb potentials of the basis functions (their sections below).
//
// Owned state: the scales (process statics); the power table of
// set_r_powers (71 doubles on the guarded heap, created on first use, never
// freed); the coefficient tables (static, each built on its first read); the
// memoised Laguerre column of lna_rec and GTO table of lna_1l_half_bar. The
// table functions use only their arguments and the scales; they allocate
// nothing. The single values that memoise are not re-entrant. Orders above 33
// are outside the contract.
#pragma once

#include "vok_dd.h"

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

// ---------------------------------------------------------------------------
// Laguerre coefficient tables
//
// For n = 1..33, l = 0..n-1, k = 0..n-l-1 at nlk_index(n, l, k) =
// (n-1)n(n+1)/6 + l(2n-l+1)/2 + k (6545 values per table), each coefficient
// recorded exactly in the factorial ledger (vok_fac.h) and rounded once, so
// every entry is the double nearest the exact rational:
//   hnlk  x^k in L_(n-l-1)^(l+1/2)(x): (-1)^k (n-1/2)(n-3/2)... (n-l-1-k
//         factors) / ((n-l-1-k)! k!);
//   tnlk  rho^k in L_(n-l-1)^(2l+2)(rho): (-1)^k (n+l+1)! / ((n-l-1-k)! (2l+2+k)! k!);
//   knlk  rho^k in L_(n-l-1)^(2l)(rho): (-1)^k (n+l-1)! / ((n-l-1-k)! (2l+k)! k!).
// bcf(n, k) = C(n, k) for 0 <= k <= n <= 67 in the same way. Each table is
// built on its first read and kept (static storage); out of range gives 0.

int nlk_index(int n, int l, int k);
double hnlk(int n, int l, int k);
double tnlk(int n, int l, int k);
double knlk(int n, int l, int k);
double bcf(int n, int k);
// A self-check of bcf against Pascal's rule (to the rounding of the sum where
// the entries pass 2^53): the number of entries that fail, 0 when sound.
int bcf_test(void);

// ---------------------------------------------------------------------------
// Cube-radius basis
//
// A third orthonormal radial basis (weight r^2), in the cube of the radius:
//   r_nl(r) = r_norm knl_norm(n, l) rho^l e^(-rho/2) L_(n-l-1)^(2l)(rho),
//   rho = rho_r(r) = (r r_factor)^3 / 3,  knl_norm = sqrt((n-l-1)!/(n+l-1)!),
// with r_factor = 1/x and r_norm = |1/x|^1.5 set by rnl_factor(x) (defaults
// 0.2 and 0.0894427190999916, x = 5). wnl_all_bar is its table at one radius
// with a scale of its own, w_factor (wnl_factor, default 5.0): the table
// times r_norm knl_norm is r_nl while the two scales describe the same x.
// Single values use the three-term recurrence (no power sums, so no
// cancellation at large rho); 0 outside 1 <= n <= 33, 0 <= l < n.

// r_factor = 1/x, r_norm = |1/x|^1.5.
void rnl_factor(double x);
double rho_r(double r);
double knl_norm(int n, int l);
// L_p^(q)(x) for an integer parameter q by the recurrence; 0 for p < 0, and
// for p above 135 after "Laguerre degree out of range: %d\n".
double lpq(int p, int q, double x);
// knl_norm(n, l) L_(n-l-1)^(2l)(rho), and its derivative in rho (by
// d/dx L_k^(a) = -L_(k-1)^(a+1)).
double knl(int n, int l, double rho);
double dknl(int n, int l, double rho);
// rho^l e^(-rho/2) knl: orthonormal under d rho.
double rhonl(int n, int l, double rho);
// r_norm rhonl(n, l, rho): r_nl as a function of rho.
double rnl_rho(int n, int l, double rho);
double rnl(int n, int l, double r);
// d r_nl / dr.
double drnl(int n, int l, double r);
void wnl_factor(double x);
double wnl_scale(void);
// exp(-rho/2) rho^l L_(n-l-1)^(2l)(rho), rho = (r/w_factor)^3/3, for every
// (n, l) of order N at n(n-1)/2 + l.
void wnl_all_bar(int N, double *out, double r);
// out(n,l,m) = out(n,l,-m) = rnl(n, l, r) plm(l, m, theta), anlm layout.
void rp_nlm(int N, double *out, double r, double theta);
// The value at (r, theta, phi) of an anlm expansion in the cube-radius basis:
// sum of a(n,l,m) r_nl(r) y_lm(theta, phi). Not for shape (GTO) or
// electrostatic (ETO) expansions: those take anlm_value_h and anlm_value_t.
double anlm_value(int N, const double *a, double r, double theta, double phi);

// ---------------------------------------------------------------------------
// Single Laguerre values
//
// One value of L_n^(a)(x) (any real a > -1, 0 <= n <= 135; 0 for n < 0, and
// above 135 after "Laguerre degree out of range: %d\n") by three routes:
// lna_r runs the recurrence, lna_rec the same recurrence memoised (it keeps
// the column L_0..L_top of the last (a, x) and reuses it), lna_ser the power
// sum over k of (-1)^k C(n+a, n-k) x^k/k!, which cancels for x beyond a few
// units. lna is the normalised value sqrt(n!/Gamma(n+a+1)) L_n^(a)(x)
// (orthonormal with the weight x^a e^-x) through lna_rec.
double lna(int n, double a, double x);
double lna_rec(int n, double a, double x);
double lna_r(int n, double a, double x);
double lna_ser(int n, double a, double x);
// The GTO Laguerre value L_(n-l-1)^(l+1/2)(x) of one (n, l), read from a
// GTO table of order 33 kept for the last x (561 doubles, initial key
// -999.0), so values at one x cost a read; hnl takes it from here.
double lna_1l_half_bar(int n, int l, double x);
// sqrt((n-l-1)! / Gamma(n+1/2)), and its product with lna_1l_half_bar.
double lna_1l_half_norm(int n, int l);
double lna_1l_half(int n, int l, double x);
// lna_1l_half_bar as the power sum over hnlk (cancels for large x).
double lna_1l_half_ser(int n, int l, double x);
// The ETO polynomial sqrt((n-l-1)!/(n+l+1)!) sum over k of tnlk(n, l, k)
// rho^k, and its derivative in rho (power sums: they cancel for large rho);
// t_nl = t_norm rho^l e^(-rho/2) unl, and dtnl = d t_nl / dr =
// e^(-rho/2) t_norm t_factor [rho^l (dunl - unl/2) + l rho^(l-1) unl].
double unl(int n, int l, double rho);
double dunl(int n, int l, double rho);
double dtnl(int n, int l, double r);
// lna_all_bar by one plain recurrence per l: the slow reference of the lane
// version.
void lna_all_bar_old(int N, int step, double *out, double a, double x);

// ---------------------------------------------------------------------------
// Extended precision (double-double) GTO variants

// lna_all_vec and lna_all_bar in double-double.
void hlna_all_vec(int n, ddouble *out, double a, ddouble x);
void hlna_all_bar(int N, int step, ddouble *out, double a, ddouble x);
// hnl_all_bar in double-double (the exponential too).
void hhnl_all_bar(int N, ddouble *out, double r);
// sqrt((n-l-1)! / Gamma(n+1/2)), the ratio exact in the ledger.
ddouble hlna_1l_half_norm(int n, int l);
// hnl_norm(n, l) in double-double.
ddouble hhnl_norm(int n, int l);

// ---------------------------------------------------------------------------
// Coulomb potentials and moments
//
// The potential of a charge density f(r) y_lm is phi(r) y_lm with
//   phi(r) = 4 pi/(2l+1) [r^-(l+1) I_in(r) + r^l I_out(r)],
//   I_in = integral_0^r f s^(l+2) ds (the multipole moment inside r),
//   I_out = integral_r^inf f s^(1-l) ds.
// For the three bases both integrals are sums over the Laguerre coefficients
// of incomplete Gamma functions (igam, jgam, bk_beta of vok_special.h). The
// sums alternate, so they lose digits as n grows: about 1e-10 relative at
// n = 10, 1e-6 at n = 20. Radii in Angstrom; 0 outside 1 <= n <= 33,
// 0 <= l < n.

// phi of the unnormalised GTO functions (hnl_all_bar), all (n, l) of order N.
void qnl_all_bar(int N, double *out, double r);
// d phi / dr of the same.
void qnl_all_bar_dev(int N, double *out, double r);
// phi of the normalised h_nl, t_nl (t_factor > 0) and r_nl.
double qnl(int n, int l, double r);
double itnl(int n, int l, double r);
double irnl(int n, int l, double r);
// The moment I_in(r) of the normalised h_nl by the lower incomplete Gamma
// function; unused_snl the same as the whole moment less the upper one.
double snl(int n, int l, double r);
double unused_snl(int n, int l, double r);
// The table of the moments I_in(R) of the normalised t_nl for every (n, l)
// of order N at n(n-1)/2 + l; reports "[%2d,%2d]\n" (n, l) per entry and
// "J[%d](%.2lf) done analytically in %.2lf seconds.\n\n" (N, R, seconds).
void vok_calc_jr2(int N, double *out, double R);
