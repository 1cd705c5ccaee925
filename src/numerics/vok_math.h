// Dense matrix and vector algebra, symmetric eigen-solvers, inverse and
// least squares.
//
// Operations on caller-owned arrays. A vector is n consecutive doubles; a
// square matrix is n x n doubles in column-major order, element (row r,
// column c) at index c n + r, so column j is the n doubles from index j n.
// For 3 x 3 rotations element (r, c) is the rotation entry (r, c) of a
// rigid_transform. The dimension comes first in every call and the output
// array is supplied by the caller; for n < 1 nothing is written. Input and
// output arrays of one call must be distinct unless stated. The h-prefixed
// twins take ddouble elements (vok_dd.h) and form every sum and product in
// double-double.
//
// Globals owned here: deigen_tol (double, 1e-16), the absolute tolerance of
// the QL and Jacobi iterations and of the series of vok_special, and
// heigen_tol (ddouble, 1e-32), the convergence tolerance of hsqrt; both are
// set by vok_eigen_tol. Eigen-decompositions leave the eigenvalues in the
// order the iteration delivers them (unsorted), eigenvector j in column j
// with whatever sign the iteration yields.
//
// Only mat_x_mat2 (n >= 51), the eigen drivers, the inverses and the least
// squares take temporary memory, from the guarded allocator, and free it.
// The inverses and least squares report a singular matrix through vok_err
// and return 0, with a result of zeros.
#pragma once

#include "vok_dd.h"

extern double deigen_tol;
extern ddouble heigen_tol;

// ---------------------------------------------------------------------------
// Signs and parities

// 1 if i == j, else 0.
int kronecker(int i, int j);
// (-1)^m; negative m by the parity of its magnitude.
int neg1_m(int m);
// 1 when m is odd (even), else 0; negative m by its magnitude.
int odd_m(int m);
int even_m(int m);

// ---------------------------------------------------------------------------
// Double precision

// Dot product, sum of a[i] b[i].
double row_x_col(int n, const double *a, const double *b);
// Outer product M(r, c) = a[r] b[c].
void col_x_row(int n, const double *a, const double *b, double *M);
// C = A B.
void mat_x_mat(int n, const double *A, const double *B, double *C);
// C = A B; from n = 51 on through a transposed copy of A, so the inner sums
// run over contiguous memory (falls back on mat_x_mat if memory is short).
void mat_x_mat2(int n, const double *A, const double *B, double *C);
// y = A x.
void mat_x_col(int n, const double *A, const double *x, double *y);
// y = s x (y may be x).
void val_x_vec(int n, const double *x, double *y, double s);
void mat_ident(int n, double *A);
// Sum of the diagonal; 0 for n < 1.
double mat_trace(int n, const double *A);
// B = A^T.
void mat_transpose(int n, const double *A, double *B);
// y = x; returns n.
int vec_copy(int n, const double *x, double *y);
// c = a + b, c = a - b (c may be a or b).
void vec_p_vec(int n, const double *a, const double *b, double *c);
void vec_m_vec(int n, const double *a, const double *b, double *c);
// c = a x b for 3-vectors.
void vec_cross3(const double *a, const double *b, double *c);
// Euclidean length.
double vec_mag(int n, const double *v);
// "%s = \n", then each row's elements as "%14.6e  " and "\n", via vok_msg.
void mat_print(int n, const double *A, const char *label);
// "%s = \n", then each element as "%lf  " and "\n", via vok_msg.
void vec_print(int n, const double *v, const char *label);

// ---------------------------------------------------------------------------
// Double-double twins

ddouble hrow_x_col(int n, const ddouble *a, const ddouble *b);
void hcol_x_row(int n, const ddouble *a, const ddouble *b, ddouble *M);
void hmat_x_mat(int n, const ddouble *A, const ddouble *B, ddouble *C);
void hmat_x_col(int n, const ddouble *A, const ddouble *x, ddouble *y);
void hmat_ident(int n, ddouble *A);
ddouble hmat_trace(int n, const ddouble *A);
void hmat_transpose(int n, const ddouble *A, ddouble *B);
// Square root in double-double by Newton's iteration for 1/sqrt(x); 0 for a
// value that is not positive.
ddouble hsqrt(ddouble x);

// ---------------------------------------------------------------------------
// Symmetric eigen-solvers

// Eigenvalues d and eigenvectors V of the symmetric A (A unchanged), by
// Householder tridiagonalisation and implicit QL.
void mat_eigen_ql(int n, const double *A, double *V, double *d);
// The same in place: A is replaced by the eigenvectors.
void mat_eigen_qlip(int n, double *A, double *d);
// Householder reduction of the symmetric A: diagonal d, sub-diagonal e
// (e[0] = 0), A replaced by the accumulated orthogonal transformation.
void mat_tridiag(int n, double *A, double *d, double *e);
// Implicit QL on (d, e), rotations accumulated into Z (the output of
// mat_tridiag, or the identity); e is destroyed. At most 20 sweeps per
// eigenvalue.
void tridiag_eigen(int n, double *Z, double *d, double *e);
// Cyclic Jacobi: eigenvalues d, eigenvectors V; A's strictly upper part is
// destroyed. At most 3n sweeps.
void mat_eigen_jr(int n, double *A, double *V, double *d);
// One Jacobi plane rotation of the elements A(i, j) and A(k, l).
void j_rotn(int n, double *A, int i, int j, int k, int l, double tau, double s);
// deigen_tol = tol, heigen_tol = tol^2.
void vok_eigen_tol(double tol);

// ---------------------------------------------------------------------------
// Inverse and least squares

// B = inverse of A by Gauss-Jordan elimination with diagonal pivoting; A is
// destroyed. 1 on success; 0 for a singular matrix (a zero pivot, or a
// result that is not finite), reported through vok_err, with B zeroed.
int mat_inverse(int n, double *A, double *B);
int hmat_inverse(int n, ddouble *A, ddouble *B);
// Weighted least squares through the normal equations in double-double: x
// minimises the sum over k < m of w[k] (b[k] - sum_j A[k n + j] x[j])^2, the
// n coefficients of observation k lying contiguously. 1 on success, 0 (x
// zeroed) when the normal matrix is singular or memory is short.
int hmat_lsq(int m, int n, const double *b, const double *A, const double *w, ddouble *x);
// The same with x in double.
int mat_lsq(int m, int n, const double *b, const double *A, const double *w, double *x);
