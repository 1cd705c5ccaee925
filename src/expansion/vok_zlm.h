// Complex coefficient layouts and conversions for the FFT correlations.
//
// The docking searches correlate expansions by FFTs over angles, which needs
// the coefficients of complex spherical harmonics Y_l^m (Condon-Shortley
// phase, Y_l^-m = (-1)^m conj Y_l^m). Two real expansions of one order travel
// together as the real and imaginary parts of one complex vector (the joined
// form a + i b), and the result reaches the FFT engine in single precision.
//
// Layouts: complex vectors use the real layouts of vok_anlm.h element for
// element, anlm order N: n = 1..N, l < n, m = -l..l at n(n-1)(2n-1)/6 +
// l(l+1) + m; alm order L: l(l+1) + m. Complex numbers are complex_value
// (vok_special.h: re then im, 16 bytes); the FFT's single precision element
// is complex_float (re then im, 8 bytes, the layout of KISS FFT's complex).
//
// Convention P (the searches' conversion, qnlm_cnlm and its twins), with
// s = 1/sqrt2 and sigma = (-1)^m, on each (n, l) block of an input A:
//   c(0) = A(0),  c(+m) = s (A(m) - i A(-m)),  c(-m) = sigma s (A(m) + i A(-m)),
// which turns real-harmonic coefficients into complex-harmonic ones: the
// expansion sum a_lm y_lm equals sum c_lm Y_l^m. It is linear over the complex
// numbers, so the joined vector a + i b converts to cnlm(a) + i cnlm(b).
// Convention Z (zlm_*) is the same with i replaced by -i.
//
// Apart from the rotation cache of zanlm_rotate (guarded heap, kept for the
// last angles and order), nothing here allocates or keeps state. Orders
// below 1 (L below 0) and counts below 1 do nothing.
#pragma once

#include "vok_dd.h"
#include "vok_special.h"

struct complex_float {
  float re, im;
};

// A complex number in double-double: each part 16 bytes.
struct complex_dd {
  ddouble re, im;
};

// ---------------------------------------------------------------------------
// Arrays of n complex numbers

// out[k] = re[k] + i im[k]; a null re or im contributes 0.
void zjoin(int n, const double *re, const double *im, complex_value *out);
// The parts of z[k]; a null output is skipped.
void zsplit(int n, const complex_value *z, double *re, double *im);
// out[k] = conj in[k]; in and out may be the same array.
void zconj(int n, const complex_value *in, complex_value *out);
// Each part rounded to float, for the FFT engine.
void zd2zf(int n, const complex_value *in, complex_float *out);
void zreal(int n, const complex_value *z, double *out);
void zimag(int n, const complex_value *z, double *out);
// The leading double of each part of double-double complex numbers.
void zzreal(int n, const complex_dd *z, double *out);
void zzimag(int n, const complex_dd *z, double *out);
// i^m: 1, i, -1, -i for m mod 4 = 0, 1, 2, 3, negative m included.
complex_value znegi_m(int m);

// ---------------------------------------------------------------------------
// Radial-angular vectors of order N

// Joins a and b (null b: imaginary parts 0) and converts to cnlm form.
void qnlm_abnlm(int N, const double *a, const double *b, complex_value *out);
// Joined form to cnlm form (convention P); in and out distinct.
void qnlm_cnlm(int N, const complex_value *in, complex_value *out);
// Complex conjugate over the vector (in place allowed).
void qnlm_conj(int N, const complex_value *in, complex_value *out);
// A real vector to cnlm form.
void qnlm_anlm(int N, const double *a, complex_value *out);
// cnlm form back to the joined form (inverse of P).
void cnlm_qnlm(int N, const complex_value *in, complex_value *out);
// cnlm form back to a real vector: the real part of the inverse of P.
void anlm_qnlm(int N, const complex_value *in, double *a);
// Sum of a[k] b[k] over the vector, without conjugation.
complex_value zanlm_sum(int N, const complex_value *a, const complex_value *b);
// zanlm_sum over nsets consecutive vectors.
complex_value zanlm_dot(int nsets, int N, const complex_value *a, const complex_value *b);
// Turn about z: out(n,l,m) = exp(-i m phi) in(n,l,m); in place allowed.
void zanlm_rot_phi(int N, const complex_value *in, complex_value *out, double phi);
// Full rotation of cnlm coefficients: out(n,l,m) = sum over m' of
// exp(-i m alpha) d^l_mm'(beta) exp(-i m' gamma) in(n,l,m'), the complex twin
// of anlm_rotate (in and out distinct). Returns 0, or -1 after a message when
// memory is short.
int zanlm_rotate(int N, const complex_value *in, complex_value *out, double alpha, double beta, double gamma);

// ---------------------------------------------------------------------------
// Angular-only vectors of order L (twins of the above)

void qlm_ablm(int L, const double *a, const double *b, complex_value *out);
void qlm_clm(int L, const complex_value *in, complex_value *out);
void qlm_alm(int L, const double *a, complex_value *out);
void clm_qlm(int L, const complex_value *in, complex_value *out);
void alm_qlm(int L, const complex_value *in, double *a);
// Convention Z: joined or real input to complex form, and back.
void zlm_clm(int L, const complex_value *in, complex_value *out);
void zlm_ylm(int L, const double *a, complex_value *out);
void clm_zlm(int L, const complex_value *in, complex_value *out);
void ylm_zlm(int L, const complex_value *in, double *a);
// The unnormalised real harmonics of order L at (theta, phi), in convention Z.
void zlm_all_bar(int L, complex_value *out, double theta, double phi);
// (cos m phi + i sin m phi) / sqrt(2 pi).
complex_value zeim(int m, double phi);
// The complex harmonic qlm(l, m, theta) zeim(m, phi).
complex_value zlm(int l, int m, double theta, double phi);
