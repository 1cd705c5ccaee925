// Dense matrix and vector algebra in double and double-double precision.
// The eigen-solvers, inverse and least squares are in vok_eigen.cpp.
#include "vok_math.h"

#include <cmath>
#include <cstring>

#include "vok_log.h"
#include "vok_vm.h"

double deigen_tol = 1e-16;
ddouble heigen_tol = {1e-32, 0.0};

// ---------------------------------------------------------------------------
// Kernels shared by the double and the double-double forms. Every sum starts
// from zero and adds its terms in increasing order of the summation index,
// so both forms (and mat_x_mat2) agree term by term.

template <typename T>
static T dot_kernel(int n, const T *a, const T *b) {
  T s{};
  for (int i = 0; i < n; i++) s += a[i] * b[i];
  return s;
}

template <typename T>
static void outer_kernel(int n, const T *a, const T *b, T *M) {
  for (int c = 0; c < n; c++)
    for (int r = 0; r < n; r++) M[c * n + r] = a[r] * b[c];
}

// C(:, j) accumulates A(:, k) B(k, j) over increasing k: each element's sum
// runs in the order of k while the inner loop walks contiguous columns.
template <typename T>
static void mat_mat_kernel(int n, const T *A, const T *B, T *C) {
  for (int j = 0; j < n; j++) {
    T *cj = C + (size_t)j * n;
    for (int i = 0; i < n; i++) cj[i] = T{};
    for (int k = 0; k < n; k++) {
      const T *ak = A + (size_t)k * n;
      T bkj = B[(size_t)j * n + k];
      for (int i = 0; i < n; i++) cj[i] += ak[i] * bkj;
    }
  }
}

template <typename T>
static void mat_col_kernel(int n, const T *A, const T *x, T *y) {
  for (int i = 0; i < n; i++) y[i] = T{};
  for (int k = 0; k < n; k++) {
    const T *ak = A + (size_t)k * n;
    for (int i = 0; i < n; i++) y[i] += ak[i] * x[k];
  }
}

template <typename T>
static void ident_kernel(int n, T *A, T one) {
  for (int c = 0; c < n; c++)
    for (int r = 0; r < n; r++) A[c * n + r] = r == c ? one : T{};
}

template <typename T>
static T trace_kernel(int n, const T *A) {
  T s{};
  for (int i = 0; i < n; i++) s += A[i * n + i];
  return s;
}

template <typename T>
static void transpose_kernel(int n, const T *A, T *B) {
  for (int c = 0; c < n; c++)
    for (int r = 0; r < n; r++) B[r * n + c] = A[c * n + r];
}

// ---------------------------------------------------------------------------
// Signs and parities

int kronecker(int i, int j) { return i == j ? 1 : 0; }

// The low bit of a two's-complement int gives the parity of its magnitude.
int neg1_m(int m) { return (m & 1) ? -1 : 1; }
int odd_m(int m) { return m & 1; }
int even_m(int m) { return 1 - (m & 1); }

// ---------------------------------------------------------------------------
// Double precision

double row_x_col(int n, const double *a, const double *b) { return dot_kernel(n, a, b); }

void col_x_row(int n, const double *a, const double *b, double *M) { outer_kernel(n, a, b, M); }

void mat_x_mat(int n, const double *A, const double *B, double *C) { mat_mat_kernel(n, A, B, C); }

void mat_x_mat2(int n, const double *A, const double *B, double *C) {
  if (n < 51) {
    mat_x_mat(n, A, B, C);
    return;
  }
  double *At = (double *)vok_vm_get((size_t)n * n * sizeof(double));
  if (!At) {
    mat_x_mat(n, A, B, C);
    return;
  }
  transpose_kernel(n, A, At);
  // C(i, j) = row i of A (column i of At) . column j of B, both contiguous.
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) C[(size_t)j * n + i] = dot_kernel(n, At + (size_t)i * n, B + (size_t)j * n);
  vok_vm_free(At);
}

void mat_x_col(int n, const double *A, const double *x, double *y) { mat_col_kernel(n, A, x, y); }

void val_x_vec(int n, const double *x, double *y, double s) {
  for (int i = 0; i < n; i++) y[i] = s * x[i];
}

void mat_ident(int n, double *A) { ident_kernel(n, A, 1.0); }

double mat_trace(int n, const double *A) { return trace_kernel(n, A); }

void mat_transpose(int n, const double *A, double *B) { transpose_kernel(n, A, B); }

int vec_copy(int n, const double *x, double *y) {
  if (n > 0) memmove(y, x, (size_t)n * sizeof(double));
  return n;
}

void vec_p_vec(int n, const double *a, const double *b, double *c) {
  for (int i = 0; i < n; i++) c[i] = a[i] + b[i];
}

void vec_m_vec(int n, const double *a, const double *b, double *c) {
  for (int i = 0; i < n; i++) c[i] = a[i] - b[i];
}

void vec_cross3(const double *a, const double *b, double *c) {
  double x = a[1] * b[2] - a[2] * b[1];
  double y = a[2] * b[0] - a[0] * b[2];
  double z = a[0] * b[1] - a[1] * b[0];
  c[0] = x;
  c[1] = y;
  c[2] = z;
}

double vec_mag(int n, const double *v) { return std::sqrt(dot_kernel(n, v, v)); }

void mat_print(int n, const double *A, const char *label) {
  if (n < 1) return;
  vok_msg("%s = \n", label);
  for (int r = 0; r < n; r++) {
    for (int c = 0; c < n; c++) vok_msg("%14.6e  ", A[c * n + r]);
    vok_msg("\n");
  }
}

void vec_print(int n, const double *v, const char *label) {
  if (n < 1) return;
  vok_msg("%s = \n", label);
  for (int i = 0; i < n; i++) vok_msg("%lf  ", v[i]);
  vok_msg("\n");
}

// ---------------------------------------------------------------------------
// Double-double twins

ddouble hrow_x_col(int n, const ddouble *a, const ddouble *b) { return dot_kernel(n, a, b); }

void hcol_x_row(int n, const ddouble *a, const ddouble *b, ddouble *M) { outer_kernel(n, a, b, M); }

void hmat_x_mat(int n, const ddouble *A, const ddouble *B, ddouble *C) { mat_mat_kernel(n, A, B, C); }

void hmat_x_col(int n, const ddouble *A, const ddouble *x, ddouble *y) { mat_col_kernel(n, A, x, y); }

void hmat_ident(int n, ddouble *A) { ident_kernel(n, A, dd_make(1.0)); }

ddouble hmat_trace(int n, const ddouble *A) { return trace_kernel(n, A); }

void hmat_transpose(int n, const ddouble *A, ddouble *B) { transpose_kernel(n, A, B); }

// Newton's iteration for y = 1/sqrt(x), y' = y (3 - x y^2) / 2, converges
// quadratically from the double estimate, so two or three steps reach the
// full 106 bits; sqrt(x) = x y then needs no division.
ddouble hsqrt(ddouble x) {
  bool positive = x.hi > 0.0 || (x.hi == 0.0 && x.lo > 0.0);
  if (!positive) return dd_make(0.0);
  ddouble y = dd_make(1.0 / std::sqrt(x.hi + x.lo));
  for (int it = 0; it < 20; it++) {
    ddouble y1 = y * (3.0 - x * y * y) * 0.5;
    bool done = dd_abs(y1 - y) < heigen_tol;
    y = y1;
    if (done) break;
  }
  return x * y;
}
