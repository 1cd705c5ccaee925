// Expansion coefficient layouts and whole-vector algebra.
#include "vok_anlm.h"

#include <cmath>

#include "vok_log.h"
#include "vok_simd.h"
#include "vok_system.h"

// Euclidean norm that hands back the plain sum (0) when it is not positive,
// so an all-zero vector gives exactly 0 without a square root.
static double root_of_sum(double s) { return s > 0.0 ? std::sqrt(s) : s; }

// Each c[i] depends only on a[i] and b[i], so c may be the same array as a or b.
void anlm_add(int N, const double *a, const double *b, double *c, double lambda) {
  int n = anlm_size(N);
  if (lambda == 1.0) {
    for (int i = 0; i < n; i++) c[i] = a[i] + b[i];
  } else if (lambda == -1.0) {
    for (int i = 0; i < n; i++) c[i] = a[i] - b[i];
  } else {
    for (int i = 0; i < n; i++) c[i] = fused_madd(lambda, b[i], a[i]);
  }
}

void anlm_scale(int N, const double *a, double *b, double lambda) {
  int n = anlm_size(N);
  for (int i = 0; i < n; i++) b[i] = lambda * a[i];
}

void anlm_accum(int N, const double *a, double *b) {
  int n = anlm_size(N);
  for (int i = 0; i < n; i++) b[i] += a[i];
}

double anlm_sum(int N, const double *a, const double *b) { return v2_dot(anlm_size(N), a, b); }

double anlm_dot(int nsets, int N, const double *a, const double *b) {
  int n = anlm_size(N);
  double s = 0.0;
  // The cast to long computes each set's offset k * n outside int arithmetic, for many sets of a
  // high order.
  for (int k = 0; k < nsets; k++) s += v2_dot(n, a + (long)k * n, b + (long)k * n);
  return s;
}

double anlm_mag(int N, const double *a) { return root_of_sum(anlm_sum(N, a, a)); }

double alm_dot(int L, const double *a, const double *b) { return v2_dot(alm_size(L), a, b); }

double alm_mag(int L, const double *a) { return root_of_sum(alm_dot(L, a, a)); }

void anlm_mult(int N, const double *a, const double *b, double *c) {
  int n = anlm_size(N);
  for (int i = 0; i < n; i++) c[i] = a[i] * b[i];
}

void anlm_mult_bar(int N, const double *a, const double *b, double *c) {
  for (int n = 1; n <= N; n++)
    for (int l = 0; l < n; l++) {
      int k = anlm_index(n, l, 0);
      // k is the m = 0 position, so k - m mirrors m inside the same (n, l) block; for n = 2, l =
      // 1, k = 3 and m = 1 reads b[2]. c must not be b: writing c[2] at m = -1 would change the
      // b[2] that m = 1 reads.
      for (int m = -l; m <= l; m++) c[k + m] = a[k + m] * b[k - m];
    }
}

void anlm_rot_phi(int N, const double *cm, const double *sm, const double *a, double *b) {
  for (int n = 1; n <= N; n++)
    for (int l = 0; l < n; l++) {
      int k = anlm_index(n, l, 0);
      // For m > 0 the term takes a(n,l,-m) with sm[-m], so whatever sign the turn needs must
      // already be in sm. As above, b must not be a.
      for (int m = -l; m <= l; m++) b[k + m] = a[k + m] * cm[m] + a[k - m] * sm[-m];
    }
}

double anlm_sub_phi(int N, const double *a, const double *b, const double *c, const double *d) {
  double s = 0.0;
  for (int n = 1; n <= N; n++)
    for (int l = 0; l < n; l++) {
      int k = anlm_index(n, l, 0);
      // c and d are read for |m| up to N-1, so both need that many entries on each side of m = 0.
      for (int m = -l; m <= l; m++) s += a[k + m] * c[m] - b[k + m] * d[m];
    }
  return s;
}

void anlm_lambda(int N, const double *a, double *lam) {
  if (N < 1) return;
  // The 2N-1 entries are cleared first because the loop below only adds into them.
  for (int m = -(N - 1); m <= N - 1; m++) lam[m] = 0.0;
  for (int n = 1; n <= N; n++)
    for (int l = 0; l < n; l++) {
      int k = anlm_index(n, l, 0);
      for (int m = -l; m <= l; m++) lam[m] += a[k + m];
    }
}

double lambda_sum(int M, const double *a, const double *b) {
  if (M < 0) return 0.0;
  // a - M points at m = -M, so a single dot over 2M+1 contiguous values covers the centred range;
  // M = 0 gives a[0] b[0].
  return v2_dot(2 * M + 1, a - M, b - M);
}

void lambda_fs(int M, const double *a, const double *b, double *c, double *d) {
  if (M < 0) return;
  c[0] = a[0];
  d[0] = b[0];
  for (int m = 1; m <= M; m++) {
    // The cosine term sums the pair, and the sine term takes b(-m) minus b(m).
    c[m] = a[m] + a[-m];
    d[m] = b[-m] - b[m];
  }
}

void anlm_unit(int N, double *a) {
  int n = anlm_size(N);
  if (n < 1) return;
  // For N = 2 each of the 5 values is 1/sqrt(5), so the squares sum to 1.
  double v = 1.0 / std::sqrt((double)n);
  for (int i = 0; i < n; i++) a[i] = v;
}

void anlm_n00(int N, const double *v, double *a) {
  anlm_zero(N, a);
  // v must hold N values, one per n, and every other coefficient stays zero.
  for (int n = 1; n <= N; n++) a[anlm_index(n, 0, 0)] = v[n - 1];
}

void anlm_zero(int N, double *a) {
  if (N >= 1) vok_zero(a, sizeof(double) * anlm_size(N));
}

void alm_zero(int L, double *a) {
  if (L >= 0) vok_zero(a, sizeof(double) * alm_size(L));
}

void anlm_print(int N, const double *a) {
  for (int n = 1; n <= N; n++)
    for (int l = 0; l < n; l++)
      for (int m = -l; m <= l; m++)
        vok_msg("A[%2d,%2d,%3d] = %12.6lf\n", n, l, m, a[anlm_index(n, l, m)]);
}
