// Symmetric eigen-solvers (Householder + implicit QL, cyclic Jacobi), the
// Gauss-Jordan inverse in double and double-double, and weighted least
// squares through the normal equations (declared in vok_math.h).
#include <cmath>
#include <cstring>

#include "vok_log.h"
#include "vok_math.h"
#include "vok_system.h"
#include "vok_vm.h"

// ---------------------------------------------------------------------------
// Helpers for the inverse, so that one elimination serves both precisions.

static double mag(double x) { return std::fabs(x); }
static ddouble mag(ddouble x) { return dd_abs(x); }
static bool usable_pivot(double x) { return std::isfinite(x) && x != 0.0; }
static bool usable_pivot(ddouble x) { return dd_isfinite(x) && x.hi != 0.0; }
static bool is_finite(double x) { return std::isfinite(x); }
static bool is_finite(ddouble x) { return dd_isfinite(x); }

// Gauss-Jordan elimination by rows with diagonal pivoting: at each step the
// unused index p with the largest diagonal magnitude (the first of equals)
// takes f_i = A(i, p) / A(p, p) times row p from every other row i of A and
// B; at the end each row is divided by its diagonal element, which is the
// pivot it had when used (later steps never touch it, its column being
// cleared already). Row p does not change during its own step, so the
// multipliers are taken first and the update then runs down contiguous
// columns. A zero or non-finite pivot, or an inverse that overflows, means
// a singular matrix.
template <typename T>
static int gauss_jordan(int n, T *A, T *B, const char *caller) {
  if (n < 1) return 1;
  auto a = [&](int r, int c) -> T & { return A[(size_t)c * n + r]; };
  auto b = [&](int r, int c) -> T & { return B[(size_t)c * n + r]; };
  for (size_t k = 0; k < (size_t)n * n; k++) B[k] = T{};
  for (int i = 0; i < n; i++) b(i, i) = T{} + 1.0;
  // The multipliers, then one flag byte per row (zero-filled: none used).
  T *f = (T *)vok_vm_get_0((size_t)n * (sizeof(T) + 1));
  if (!f) return 0;
  unsigned char *used = (unsigned char *)(f + n);
  int ok = 1;
  for (int step = 0; step < n && ok; step++) {
    int p = -1;
    for (int i = 0; i < n; i++)
      if (!used[i] && (p < 0 || mag(a(i, i)) > mag(a(p, p)))) p = i;
    used[p] = 1;
    T piv = a(p, p);
    if (!usable_pivot(piv)) {
      vok_err("Singular matrix in %s: pivot %d is zero at step %d.\n", caller, p, step);
      ok = 0;
      break;
    }
    for (int i = 0; i < n; i++) f[i] = i == p ? T{} : a(i, p) / piv;
    for (int c = 0; c < n; c++) {
      T apc = a(p, c), bpc = b(p, c);
      T *ac = &a(0, c), *bc = &b(0, c);
      for (int i = 0; i < n; i++) {  // f[p] = 0 leaves row p as it is
        ac[i] -= f[i] * apc;
        bc[i] -= f[i] * bpc;
      }
    }
  }
  for (int j = 0; j < n && ok; j++) {
    T djj = a(j, j);
    for (int c = 0; c < n; c++) {
      a(j, c) /= djj;
      b(j, c) /= djj;
      if (!is_finite(b(j, c))) ok = 0;
    }
    if (!ok) vok_err("Singular matrix in %s: the inverse overflows.\n", caller);
  }
  if (!ok)
    for (size_t k = 0; k < (size_t)n * n; k++) B[k] = T{};
  vok_vm_free(f);
  return ok;
}

// ---------------------------------------------------------------------------
// Eigen-solvers

// The common driver: reduce V (already holding the matrix) to tridiagonal
// form and diagonalise it, with the sub-diagonal in a temporary vector.
static void eigen_ql_in_place(int n, double *V, double *d) {
  if (n < 1) return;
  double *e = (double *)vok_vm_get((size_t)n * sizeof(double));
  if (!e) return;
  mat_tridiag(n, V, d, e);
  tridiag_eigen(n, V, d, e);
  vok_vm_free(e);
}

void mat_eigen_ql(int n, const double *A, double *V, double *d) {
  if (n < 1) return;
  vok_copy(A, V, (size_t)n * n * sizeof(double));
  eigen_ql_in_place(n, V, d);
}

void mat_eigen_qlip(int n, double *A, double *d) { eigen_ql_in_place(n, A, d); }

// Householder reduction (the classical tred2 arrangement): row i, from the
// last up, is reflected onto its sub-diagonal element; u/H is kept in
// column i and the reflections are accumulated into A afterwards.
void mat_tridiag(int n, double *A, double *d, double *e) {
  if (n < 1) return;
  auto a = [&](int r, int c) -> double & { return A[(size_t)c * n + r]; };
  for (int i = n - 1; i >= 1; i--) {
    int l = i - 1;
    double h = 0.0;
    if (l > 0) {
      double scale = 0.0;
      for (int k = 0; k <= l; k++) scale += std::fabs(a(i, k));
      if (scale == 0.0) {
        e[i] = a(i, l);
      } else {
        for (int k = 0; k <= l; k++) {
          a(i, k) /= scale;
          h += a(i, k) * a(i, k);
        }
        double f = a(i, l);
        double g = f >= 0.0 ? -std::sqrt(h) : std::sqrt(h);
        e[i] = scale * g;
        h -= f * g;
        a(i, l) = f - g;
        f = 0.0;
        for (int j = 0; j <= l; j++) {
          a(j, i) = a(i, j) / h;
          g = 0.0;
          for (int k = 0; k <= j; k++) g += a(j, k) * a(i, k);
          for (int k = j + 1; k <= l; k++) g += a(k, j) * a(i, k);
          e[j] = g / h;
          f += e[j] * a(i, j);
        }
        double hh = f / (h + h);
        for (int j = 0; j <= l; j++) {
          f = a(i, j);
          e[j] = g = e[j] - hh * f;
          for (int k = 0; k <= j; k++) a(j, k) -= f * e[k] + g * a(i, k);
        }
      }
    } else {
      e[i] = a(i, l);
    }
    d[i] = h;
  }
  d[0] = 0.0;
  e[0] = 0.0;
  for (int i = 0; i < n; i++) {
    if (d[i] != 0.0) {
      for (int j = 0; j < i; j++) {
        double g = 0.0;
        for (int k = 0; k < i; k++) g += a(i, k) * a(k, j);
        for (int k = 0; k < i; k++) a(k, j) -= g * a(k, i);
      }
    }
    d[i] = a(i, i);
    a(i, i) = 1.0;
    for (int j = 0; j < i; j++) a(j, i) = a(i, j) = 0.0;
  }
}

// Implicit QL with Wilkinson's shift (tqli): each sweep chases the bulge
// from the first negligible off-diagonal element m up to l by plane
// rotations, which are applied to the columns of Z as they are made.
void tridiag_eigen(int n, double *Z, double *d, double *e) {
  if (n < 1) return;
  for (int i = 0; i < n - 1; i++) e[i] = e[i + 1];
  e[n - 1] = 0.0;
  if (n == 1) return;
  for (int l = 0; l < n; l++) {
    for (int sweeps = 0; sweeps < 20; sweeps++) {
      int m = l;
      while (m < n - 1 && !(std::fabs(e[m]) < deigen_tol)) m++;
      if (m == l) break;
      double g = (d[l + 1] - d[l]) / (2.0 * e[l]);
      double r = std::sqrt(g * g + 1.0);
      g = d[m] - d[l] + e[l] / (g + (g < 0.0 ? -r : r));
      double s = 1.0, c = 1.0, p = 0.0;
      int i;
      for (i = m - 1; i >= l; i--) {
        double f = s * e[i];
        double b = c * e[i];
        e[i + 1] = r = std::sqrt(f * f + g * g);
        if (r < deigen_tol) {
          d[i + 1] -= p;
          e[m] = 0.0;
          break;
        }
        s = f / r;
        c = g / r;
        g = d[i + 1] - p;
        r = (d[i] - g) * s + 2.0 * c * b;
        p = s * r;
        d[i + 1] = g + p;
        g = c * r - b;
        double *zi = Z + (size_t)i * n, *zi1 = Z + (size_t)(i + 1) * n;
        for (int k = 0; k < n; k++) {
          double t = zi1[k];
          zi1[k] = s * zi[k] + c * t;
          zi[k] = c * zi[k] - s * t;
        }
      }
      if (r < deigen_tol && i >= l) continue;
      d[l] -= p;
      e[l] = g;
      e[m] = 0.0;
    }
  }
}

void j_rotn(int n, double *A, int i, int j, int k, int l, double tau, double s) {
  double &x = A[(size_t)j * n + i], &y = A[(size_t)l * n + k];
  double g = x, h = y;
  x = g - s * (h + g * tau);
  y = h + s * (g - h * tau);
}

// Cyclic Jacobi: every sweep zeroes each upper element A(p, q) in turn by
// the rotation with t = tan(angle) the smaller root of t^2 + 2 theta t = 1.
// An element that is already zero needs no rotation (and would make theta
// 0/0 when the two diagonal elements are equal), so it is skipped.
void mat_eigen_jr(int n, double *A, double *V, double *d) {
  if (n < 1) return;
  auto a = [&](int r, int c) -> double & { return A[(size_t)c * n + r]; };
  mat_ident(n, V);
  for (int i = 0; i < n; i++) d[i] = a(i, i);
  for (int sweep = 0; sweep < 3 * n; sweep++) {
    double off = 0.0;
    for (int q = 1; q < n; q++)
      for (int p = 0; p < q; p++) off += std::fabs(a(p, q));
    if (off < deigen_tol) return;
    for (int p = 0; p < n - 1; p++) {
      for (int q = p + 1; q < n; q++) {
        double apq = a(p, q);
        if (apq == 0.0) continue;
        double theta = (d[q] - d[p]) / (2.0 * apq);
        double root = std::sqrt(theta * theta + 1.0);
        double t = theta >= 0.0 ? 1.0 / (theta + root) : -1.0 / (root - theta);
        double c = 1.0 / std::sqrt(t * t + 1.0);
        double s = t * c;
        double tau = s / (1.0 + c);
        double h = t * apq;
        d[p] -= h;
        d[q] += h;
        a(p, q) = 0.0;
        for (int j = 0; j < p; j++) j_rotn(n, A, j, p, j, q, tau, s);
        for (int j = p + 1; j < q; j++) j_rotn(n, A, p, j, j, q, tau, s);
        for (int j = q + 1; j < n; j++) j_rotn(n, A, p, j, q, j, tau, s);
        for (int j = 0; j < n; j++) j_rotn(n, V, j, p, j, q, tau, s);
      }
    }
  }
}

void vok_eigen_tol(double tol) {
  deigen_tol = tol;
  heigen_tol = dd_make(tol) * tol;
}

// ---------------------------------------------------------------------------
// Inverse and least squares

int mat_inverse(int n, double *A, double *B) { return gauss_jordan(n, A, B, "mat_inverse"); }

int hmat_inverse(int n, ddouble *A, ddouble *B) { return gauss_jordan(n, A, B, "hmat_inverse"); }

// Normal equations N x = r with N(i, j) = sum_k A_kj w_k A_ki and
// r_i = sum_k b_k w_k A_ki; each term is formed in double and summed in
// double-double, so the squaring of the condition number costs less.
int hmat_lsq(int m, int n, const double *b, const double *A, const double *w, ddouble *x) {
  if (n < 1) return 1;
  size_t nn = (size_t)n * n;
  ddouble *N = (ddouble *)vok_vm_get_0(nn * sizeof(ddouble));
  ddouble *r = (ddouble *)vok_vm_get_0((size_t)n * sizeof(ddouble));
  ddouble *inv = (ddouble *)vok_vm_get_0(nn * sizeof(ddouble));
  int ok = N && r && inv;
  if (ok) {
    for (int k = 0; k < m; k++) {
      const double *ak = A + (size_t)k * n;
      for (int i = 0; i < n; i++) {
        double wi = w[k] * ak[i];
        for (int j = 0; j < n; j++) N[(size_t)j * n + i] += ak[j] * wi;
        r[i] += b[k] * wi;
      }
    }
    ok = hmat_inverse(n, N, inv);
  }
  if (ok)
    hmat_x_col(n, inv, r, x);
  else
    for (int i = 0; i < n; i++) x[i] = dd_make(0.0);
  vok_vm_free(N);
  vok_vm_free(r);
  vok_vm_free(inv);
  return ok;
}

int mat_lsq(int m, int n, const double *b, const double *A, const double *w, double *x) {
  if (n < 1) return 1;
  ddouble *hx = (ddouble *)vok_vm_get((size_t)n * sizeof(ddouble));
  if (!hx) {
    for (int i = 0; i < n; i++) x[i] = 0.0;
    return 0;
  }
  int ok = hmat_lsq(m, n, b, A, w, hx);
  for (int i = 0; i < n; i++) x[i] = hx[i].hi;
  vok_vm_free(hx);
  return ok;
}
