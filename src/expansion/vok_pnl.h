// Jacobi polynomials and the rational radial basis p_nl.
//
// The exponential-Laguerre (ETO) functions t_nl of vok_rnl.h have a rational
// Fourier-Bessel transform:
//   integral of t_nl(r) j_l(q r) r^2 dr = sqrt(pi/2) p_nl(q),
//   p_nl(r) = pnl_norm(n, l) p^l (p^2 + 1)^-(l+2) P_(n-l-1)^(l+3/2, l+1/2)(u),
// with p = r / p_factor, u = (p^2 - 1)/(p^2 + 1), and p_factor equal to the
// ETO scale t (tnl_scale). p_nl is orthonormal in r^2 dr: the substitution
// u = (p^2-1)/(p^2+1) turns the integral into the Jacobi weight
// (1-u)^(l+3/2) (1+u)^(l+1/2). The quadrature translation generator
// (vok_tm_alt.h) evaluates these transforms on its grid.
//
// The module also gives the Jacobi polynomials P_n^(a,b)(x) in double by
// three routes (running products, direct Gamma values, the two-sided sum),
// their orthonormal form, and dnl_all_bar, the Coulomb potential of p_nl y_lm.
//
// Owned state: p_factor (process-wide, 0.5 until pnl_factor) and the
// coefficient table of dnl_all_bar (6545 doubles on the guarded heap, built on
// its first call, never freed). Radial tables use the layout n = 1..N,
// l = 0..n-1 at n(n-1)/2 + l (vok_anlm.h), N <= 33.
#pragma once

// ---------------------------------------------------------------------------
// Jacobi polynomials in double

// P_n^(a,b)(x) = Gamma(n+a+1)/Gamma(n+a+b+1) sum over s = 0..n of
// Gamma(n+a+b+1+s) / (Gamma(a+1+s) s! (n-s)!) ((x-1)/2)^s, x clamped to
// [-1, 1], the Gamma ratios as running products; 0 for n < 0.
double pab(int n, double a, double b, double x);
// The same sum with every Gamma value and power formed directly; 0 for n < 0.
double pab_shift(int n, double a, double b, double x);
// The same polynomial by the two-sided sum 2^-n sum over s of
// Gamma(n+a+1) Gamma(n+b+1) / (Gamma(n+a+1-s) Gamma(b+1+s) s! (n-s)!)
// (x-1)^(n-s) (x+1)^s, x clamped to [-1, 1]; 0 for n < 0.
double pab_reference(int n, double a, double b, double x);
// sqrt(n! (2n+a+b+1) Gamma(n+a+b+1) / (2^(a+b+1) Gamma(n+a+1) Gamma(n+b+1))):
// pab_norm * P_n^(a,b) is orthonormal under the weight (1-x)^a (1+x)^b.
double pab_norm(int n, double a, double b);
// pab_norm(n, a, b) * pab(n, a, b, x).
double jab(int n, double a, double b, double x);

// ---------------------------------------------------------------------------
// The rational radial basis

// P_k^(l+3/2, l+1/2)(u) by the series in (u - 1), coefficients exact from the
// factorial ledger, summed in double-double.
double pkl_ser_shift(int k, int l, double u);
// The same polynomial by the two-sided series in (u + 1) and (u - 1).
double pkl_ser(int k, int l, double u);
// P_k^(l+3/2, l+1/2)(u) for k = 0..K into out[0..K] by the three-term
// recurrence in k.
void pkl_all_vec(int K, int l, double *out, double u);
// One normalised p_nl(r); 0 outside 1 <= n <= 33, 0 <= l < n.
double pnl(int n, int l, double r);
// sqrt((4n+2) (n-l-1)! (n+l+1)! / (rise2(n+1) rise2(n) p_factor^3 pi)).
double pnl_norm(int n, int l);
// p^l (p^2+1)^-(l+2) P_(n-l-1)(u), p_nl without its normalisation, for all
// (n, l) of order N at one radius; N above 33 is refused with a message.
void pnl_all_bar(int N, double *out, double r);
// The radial part d_nl(r) of the Coulomb potential phi = integral of
// p_nl(r') y_lm(r') / |r - r'| d^3r' = d_nl(r) y_lm, for all (n, l) of order
// N (normalised p_nl), r raised to at least 0.001:
//   d_nl(r) = 4 pi/(2l+1) [r^-(l+1) integral_0^r p_nl s^(l+2) ds
//                          + r^l integral_r^inf p_nl s^(1-l) ds].
// Returns 0, or -1 when the coefficient table cannot be made (out cleared)
// or N is above 33 (out untouched, after a message).
int dnl_all_bar(int N, double *out, double r);
// Sets p_factor = s; pnl_scale returns it.
void pnl_factor(double s);
double pnl_scale(void);
