// Expansion coefficient layouts and whole-vector algebra.
//
// Every expansion is a flat array of doubles whose position encodes its
// indices. This module fixes the layouts that all expansion code shares and
// the whole-vector operations the docking searches call in their inner loops.
//
//   anlm_coeffs, order N: n = 1..N, l = 0..n-1, m = -l..l at
//       n(n-1)(2n-1)/6 + l(l+1) + m; N(N+1)(2N+1)/6 values per set (1, 5, 14,
//       30 for N = 1..4); nsets sets of one order lie back to back.
//   alm_coeffs, order L: l = 0..L, m = -l..l at l(l+1) + m; (L+1)^2 values.
//   radial table, order N: n = 1..N, l = 0..n-1 at n(n-1)/2 + l.
//   Legendre table, order L: l = 0..L, m = 0..l at l(l+1)/2 + m.
//   centred m arrays: a pointer to the m = 0 element, indexed by signed m;
//       buffers of this kind hold |m| <= 32 (65 doubles).
//
// Within one (n, l) the m-block runs from -l to +l: m > 0 goes with
// cos(m phi), m < 0 with sin(|m| phi), m = 0 is the axial term. Tables
// elsewhere are sized for n <= 33 and l <= 32. The operations work on
// caller-owned arrays, allocate nothing and keep no state; an order whose
// count is below 1 does nothing (sums return 0).
#pragma once

// ---------------------------------------------------------------------------
// Layout sizes and indices

// N(N+1)(2N+1)/6, the values in one anlm set of order N (0 for N < 1).
inline int anlm_size(int N) { return N < 1 ? 0 : N * (N + 1) * (2 * N + 1) / 6; }
// Position of (n, l, m) in an anlm set.
inline int anlm_index(int n, int l, int m) { return n * (n - 1) * (2 * n - 1) / 6 + l * (l + 1) + m; }
// (L+1)^2, the values in one alm set of order L (0 for L < 0).
inline int alm_size(int L) { return L < 0 ? 0 : (L + 1) * (L + 1); }
inline int alm_index(int l, int m) { return l * (l + 1) + m; }
// N(N+1)/2 values of a radial table; (n, l) at n(n-1)/2 + l.
inline int rnl_size(int N) { return N < 1 ? 0 : N * (N + 1) / 2; }
inline int rnl_index(int n, int l) { return n * (n - 1) / 2 + l; }
// (L+1)(L+2)/2 values of a Legendre table; (l, m) at l(l+1)/2 + m.
inline int plm_size(int L) { return L < 0 ? 0 : (L + 1) * (L + 2) / 2; }
inline int plm_index(int l, int m) { return l * (l + 1) / 2 + m; }

// ---------------------------------------------------------------------------
// Vector algebra over one anlm set (or nsets consecutive sets)

// c = a + lambda b; lambda exactly 1 or -1 adds or subtracts without a
// multiply, any other value is one multiply-add per element.
void anlm_add(int N, const double *a, const double *b, double *c, double lambda);
// b = lambda a (b may be a).
void anlm_scale(int N, const double *a, double *b, double lambda);
// b += a.
void anlm_accum(int N, const double *a, double *b);
// The dot product sum a_i b_i over one set.
double anlm_sum(int N, const double *a, const double *b);
// The dot product over nsets consecutive sets of a and b.
double anlm_dot(int nsets, int N, const double *a, const double *b);
// sqrt(sum a_i^2) when the sum is positive, else the sum (0).
double anlm_mag(int N, const double *a);
// The dot product over (L+1)^2 values.
double alm_dot(int L, const double *a, const double *b);
// Euclidean norm over (L+1)^2 values, as anlm_mag.
double alm_mag(int L, const double *a);
// c_i = a_i b_i.
void anlm_mult(int N, const double *a, const double *b, double *c);
// c(n,l,m) = a(n,l,m) b(n,l,-m).
void anlm_mult_bar(int N, const double *a, const double *b, double *c);
// b(n,l,m) = a(n,l,m) cm[m] + a(n,l,-m) sm[-m]; cm and sm centred (for
// example cos and sin of m phi).
void anlm_rot_phi(int N, const double *cm, const double *sm, const double *a, double *b);
// Sum over all (n,l,m) of a(n,l,m) c[m] - b(n,l,m) d[m]; c and d centred.
double anlm_sub_phi(int N, const double *a, const double *b, const double *c, const double *d);
// lam[m] = sum over n, l of a(n,l,m), for m = -(N-1)..N-1 (lam centred).
void anlm_lambda(int N, const double *a, double *lam);
// Sum over m = -M..M of a[m] b[m] (both centred).
double lambda_sum(int M, const double *a, const double *b);
// c[0] = a[0], d[0] = b[0]; c[m] = a[m] + a[-m], d[m] = b[-m] - b[m] for
// m = 1..M (all centred).
void lambda_fs(int M, const double *a, const double *b, double *c, double *d);
// Every value 1/sqrt(count): a unit vector along the diagonal.
void anlm_unit(int N, double *a);
// Zero, then a(n,0,0) = v[n-1] for n = 1..N.
void anlm_n00(int N, const double *v, double *a);
void anlm_zero(int N, double *a);
void alm_zero(int L, double *a);
// One message per coefficient, "A[%2d,%2d,%3d] = %12.6lf\n".
void anlm_print(int N, const double *a);
