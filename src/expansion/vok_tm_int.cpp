// Distance-dependent integral tables of the exact translation series.
#include "vok_tm_int.h"


#include "vok_mp.h"
#include "vok_special.h"
#include "vok_vm.h"

// T[k ncols + j] = w x^k j! L_j^(k+1/2)(x^2) for k < nk, j < nj.
// L_j^(a)(y) by the three-term recurrence
//   (j+1) L_(j+1) = (2j + 1 + a - y) L_j - (j + a) L_(j-1),
// L_0 = 1, L_1 = 1 + a - y; the products are formed apart, subtracted and
// divided by the integer j+1. x^k grows by one factor x per row.
//
// Both tables square x in GMP. The series sums these values against
// alternating coefficients and cancels by up to seventeen digits at order 25
// and x near 13; an x^2 rounded to double (unless x has few enough bits for
// the product to be exact, as whole distances do) leaves that rounding
// amplified into the matrix, up to 9 in elements that are overlaps of
// normalised functions and so at most 1.
static mpf_ptr laguerre_table(int nk, int nj, double x, double w) {
  int nl = nj < 2 ? 2 : nj;  // L_0 and L_1 are always formed
  mpf_ptr T = vok_mp_get(nk * nj), L = vok_mp_get(nl), F = vok_mp_get(nj);
  mpf_t p, X, y, a, t, u, v;
  mpf_inits(p, X, y, a, t, u, v, (mpf_ptr)0);
  mpf_set_d(X, x);
  mpf_mul(y, X, X);
  mpf_set_d(p, w);
  for (int j = 0; j < nj; j++) {
    mp_fac(1, j);
    mpf_ans(F + j);
  }
  for (int k = 0; k < nk; k++) {
    mpf_set_d(a, k + 0.5);
    mpf_add_ui(t, a, 1);
    mpf_sub(t, t, y);
    mpf_set_ui(L, 1);
    mpf_set(L + 1, t);
    for (int j = 1; j + 1 < nj; j++) {
      mpf_add_ui(u, t, (unsigned long)(2 * j));
      mpf_mul(u, u, L + j);
      mpf_add_ui(v, a, (unsigned long)j);
      mpf_mul(v, v, L + j - 1);
      mpf_sub(u, u, v);
      mpf_div_ui(L + j + 1, u, (unsigned long)(j + 1));
    }
    for (int j = 0; j < nj; j++) {
      mpf_mul(u, p, F + j);
      mpf_mul(T + k * nj + j, u, L + j);
    }
    mpf_mul(p, p, X);
  }
  mpf_clears(p, X, y, a, t, u, v, (mpf_ptr)0);
  vok_mp_free(L, nl);
  vok_mp_free(F, nj);
  return T;
}

static double *table_to_doubles(mpf_ptr T, int count) {
  double *d = (double *)vok_vm_get(sizeof(double) * (size_t)count);
  if (d)
    for (int i = 0; i < count; i++) d[i] = mpf_get_d(T + i);
  vok_mp_free(T, count);
  return d;
}

// ---------------------------------------------------------------------------

mpf_ptr mp_bkj(int N, int *ncols, int *count, double x) {
  *ncols = 3 * N - 1;
  *count = (2 * N - 1) * (3 * N - 1);
  return laguerre_table(2 * N - 1, 3 * N - 1, x, 1.0);
}

mpf_ptr mp_dkj(int N, int *ncols, int *count, double x) {
  init_mp();
  *ncols = 2 * N - 1;
  *count = (2 * N - 1) * (2 * N - 1);
  return laguerre_table(2 * N - 1, 2 * N - 1, x, exp_r(-x * x));
}

double *dkj_mp(int N, int *ncols, double x) {
  int count;
  mpf_ptr E = mp_dkj(N, ncols, &count, x);
  return table_to_doubles(E, count);
}

mpf_ptr mp_dkjn(int N, int *rowlen, int *blocklen, int *count, double x) {
  int M = 2 * N + 1;
  *rowlen = M;
  *blocklen = N * M;
  *count = N * M * M;
  mpf_ptr D = vok_mp_get(N * M * M), A = vok_mp_get(M), P = vok_mp_get(M), F = vok_mp_get(M);
  mpf_ptr C = vok_mp_get(N * N);
  mpf_t X, y, u, v;
  mpf_inits(X, y, u, v, (mpf_ptr)0);
  mpf_set_d(X, x);
  mpf_mul(y, X, X);
  // F[m] = 1 / (2^(m+1) (m+1)!): the shift by one belongs to the integral.
  for (int m = 0; m < M; m++) {
    mp_pow(-1, 2, m + 1);
    mp_fac(-1, m + 1);
    mpf_ans(F + m);
  }
  for (int l = 0; l < N; l++)
    for (int i = 0; i <= l; i++) {
      mp_fac(1, l);
      mp_fac(-1, l - i);
      mp_fac(-1, i);
      mpf_ans(C + l * N + i);
    }
  // Reverse Bessel polynomials theta_m(x) and the powers of x.
  mpf_set_ui(A, 1);
  mpf_add_ui(A + 1, X, 1);
  for (int m = 1; m + 1 < M; m++) {
    mpf_mul_ui(u, A + m, (unsigned long)(2 * m + 1));
    mpf_mul(v, y, A + m - 1);
    mpf_add(A + m + 1, u, v);
  }
  mpf_set_ui(P, 1);
  for (int k = 1; k < M; k++) mpf_mul(P + k, P + k - 1, X);
  for (int k = 0; k < M; k++)
    for (int q = 0; q < N; q++)
      for (int i = 0; i < M; i++) {
        if (i + 2 < k + 2 * q) continue;
        mpf_ptr e = D + (k * N + q) * M + i;
        for (int s = 0; s <= q && s <= i - k; s++) {
          mpf_mul(u, C + q * N + s, F + i - s);
          mpf_mul(v, P + k, A + i - k - s);
          mpf_mul(u, u, v);
          if ((s + q) % 2)
            mpf_sub(e, e, u);
          else
            mpf_add(e, e, u);
        }
      }
  mpf_clears(X, y, u, v, (mpf_ptr)0);
  vok_mp_free(A, M);
  vok_mp_free(P, M);
  vok_mp_free(F, M);
  vok_mp_free(C, N * N);
  return D;
}

double *dkjn_mp(int N, int *rowlen, int *blocklen, double x) {
  int count;
  mpf_ptr D = mp_dkjn(N, rowlen, blocklen, &count, x);
  return table_to_doubles(D, count);
}
