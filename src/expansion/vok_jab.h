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
// rebuild); square-root tables. beta = 0 (a turn about z alone) never builds
// matrices. Input and output vectors must be distinct. l above 32 (N above
// 33) is outside the contract. Not re-entrant.
#pragma once

// d^l_jm(beta) for |j|, |m| <= l <= 32, from the table of the last (l, beta),
// rebuilt when either differs. Any real beta (the matrix has period 2 pi).
double dljm(int l, int j, int m, double beta);
// The same element by the explicit finite sum over k; the identity at
// beta = 0. Accurate where sin(beta/2) or cos(beta/2) is small; the sum
// cancels badly for large l elsewhere.
double dljm0(int l, int j, int m, double beta);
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
