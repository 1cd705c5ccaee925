// Wigner rotation matrices and the rotation of coefficient vectors.
//
// Rotation never touches the radial index: each l-block of 2l+1 real
// coefficients is multiplied by a real orthogonal (2l+1) x (2l+1) matrix E^l
// built from the Wigner small-d elements d^l_jm(beta) = <j| exp(-i beta J_y)
// |m> and the sines and cosines of j alpha and m gamma. Angles are
// euler_angles in radians, z-y-z: R = Rz(alpha) Ry(beta) Rz(gamma), the same
// convention as tf_euler, so a docking angle and a drawn pose agree. A
// rotated block a'(j) = sum over m of E^l_jm a(m) represents f(R^-1 r), the
// function turned by R; for l = 1 E^1 is R itself acting on the coefficients
// ordered (y, z, x), whose harmonics are -y, z and -x times one constant.
//
// The products use the split E^l = Z(alpha) B^l(beta) Z(gamma): turns about
// z only mix the pairs (m, -m), and B^l = E^l(0, beta, 0) falls into two
// dense blocks (cosine and sine harmonics), so a block costs (l+1)^2 + l^2
// multiply-adds rather than (2l+1)^2.
//
// Owned state, created on first use and never freed (forked tasks inherit a
// copy): the small-d table of the last (l, beta); the rotation matrix cache
// of anlm_rotate, the blocks of B^0..B^32 for the last beta (about 200 KB
// from the guarded heap), filled only up to the order asked, extended by a
// larger order and rebuilt when beta changes (alpha and gamma need no
// rebuild), which alm_rotate_n and almkj_rotate share; square-root tables;
// the blocks of d^l(pi/2) behind delta_ljm and the Fourier form of d^l. beta = 0 (a turn about z alone) never builds
// matrices. Input and output vectors must be distinct. l above 32 (N above
// 33) is outside the contract. Not re-entrant.
#pragma once

#include "vok_transform.h"

// d^l_jm(beta) for |j|, |m| <= l <= 32, from the table of the last (l, beta),
// rebuilt when either differs. Any real beta (the matrix has period 2 pi).
double dljm(int l, int j, int m, double beta);
// The angle goes last. Written first, it would convert without a word (the
// angle truncated to an order, the last index taken as an angle), so that
// order is refused at compile time.
double dljm(double beta, int l, int j, int m) = delete;
// The same element by the explicit finite sum over k; the identity at
// beta = 0. The sum holds for every real beta, so beta is not clamped to
// [0, pi] (clamping would part it from dljm above pi). Accurate where
// sin(beta/2) or cos(beta/2) is small; the sum cancels badly for large l
// elsewhere.
double dljm0(int l, int j, int m, double beta);
// d^l_jm(pi/2) from a table of the blocks l = 0..32 (47905 values, each block
// made on first use from the small-d rows); 0 outside |j|, |m| <= l <= 32.
double delta_ljm(int l, int j, int m);
// The Fourier form of d^l_jm: with D = d^l(pi/2),
//   d^l_jm(beta) = i^(m-j) sum over k = -l..l of D_kj D_km e^(i k beta),
// whose +k and -k terms pair into a real series. Writes c[0..l] so that
// d^l_jm(beta) = sum over k of c[k] cos(k beta) (returns 0, j - m even) or
// c[k] sin(k beta) (returns 1, j - m odd); the sign i^(m-j) is in c. Out of
// range (|j|, |m| <= l <= 32 fails): only c[0] = 0 is written, and 0.
int dljm_fourier(int l, int j, int m, double *c);
// d^l_jm(beta) summed from dljm_fourier: the sum over k of D_kj D_km times
// cos or sin of k beta as (j - m) mod 4 says. Every term is bounded by 2 and
// no two cancel much, so it keeps its accuracy at every beta and l.
double dljm1(int l, int j, int m, double beta);
// The real rotation element E^l_jm(alpha, beta, gamma).
double eljm(int l, int j, int m, double alpha, double beta, double gamma);

// Rotates one anlm set of order N (below 1 taken as 1): out(n, l, j) = sum
// over m of E^l_jm in(n, l, m). Returns 0, or -1 after a message when the
// cache cannot be allocated (out is then left untouched).
int anlm_rotate(int N, const double *in, double *out, double alpha, double beta, double gamma);
// anlm_rotate on each of nsets consecutive sets; the two names let callers
// say which radial basis the sets are in (GTO shape, ETO electrostatics).
int rot_gto(int nsets, int N, const double *in, double *out, double alpha, double beta, double gamma);
int rot_eto(int nsets, int N, const double *in, double *out, double alpha, double beta, double gamma);
// Rotates one alm set of order L (no cache): out(l, j) = sum over m of
// E^l_jm in(l, m); all angles 0 copy the input exactly.
void alm_rotate(int L, const double *in, double *out, double alpha, double beta, double gamma);
// The rotated image of the orthonormal harmonic y_lm at (theta, phi): the sum
// over j of E^l_jm y_lj(theta, phi), that is y_lm(R^-1 r).
double ylm_euler(int l, int m, double theta, double phi, double alpha, double beta, double gamma);

// ---------------------------------------------------------------------------
// Library members (no caller in the running system)

// The sum of the diagonal elements E^l_mm over m = -l..l: the character of
// the rotation, sin((2l+1) w/2) / sin(w/2) for the rotation angle w.
double eljm_trace(int l, double alpha, double beta, double gamma);
// The same sum over m = -M..M only (M above l is taken as l; M < 0 gives 0).
double eljm_subtrace(int l, int M, double alpha, double beta, double gamma);
// The rotation R as an angle in [0, pi] and a unit axis, read from the l = 1
// block (R_ab = s_a s_b E^1 with the harmonics -y, z, -x) by rot_to_axis:
// the angle acos((trace - 1)/2), the axis from the skew part, or from the
// diagonal at the angles 0 and pi (at 0 the axis is (1, 1, 1) normalised).
axis_angle eljm_axis(double alpha, double beta, double gamma);
// alm_rotate over count pairs given as variable arguments, then the three
// angles: alm_rotate_n(L, count, in1, out1, ..., alpha, beta, gamma), each in
// a const double *, each out a double * (distinct from its in), the angles
// doubles (write 0.0, not 0). The blocks are built once for all pairs.
void alm_rotate_n(int L, int count, ...);
// Rotation of a two-index angular array: in and out (distinct) hold
// (L+1)^2 x (L+1)^2 values, element ((l,m), (k,j)) at
// (l(l+1)+m) (L+1)^2 + k(k+1)+j, the coefficients of
// K(r, r') = sum of in y_lm(r) y_kj(r'). out = E in E^T, so
// K'(r, r') = K(R^-1 r, R^-1 r'): both arguments turned together. Uses the
// block cache of anlm_rotate (built once for the angles, for all rows and
// columns); L above 32 is taken as 32, L < 0 does nothing.
void almkj_rotate(int L, const double *in, double *out, double alpha, double beta, double gamma);
