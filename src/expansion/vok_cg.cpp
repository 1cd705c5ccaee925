// Clebsch-Gordan coupling coefficients.
#include "vok_cg.h"

#include <algorithm>

#include "vok_fac.h"
#include "vok_math.h"
#include "vok_mp.h"
#include "vok_special.h"

// The selection rules: triangle, |m_i| <= j_i, m = m1 + m2.
static int cg_allowed(int j1, int j2, int j, int m1, int m2, int m) {
  return j <= j1 + j2 && j >= j2 - j1 && j >= j1 - j2 && -j1 <= m1 && m1 <= j1 && -j2 <= m2 && m2 <= j2 &&
         -j <= m && m <= j && m == m1 + m2;
}

// The factorial ratios of both forms, recorded in one ledger at a time. The
// entry functions differ only in their ledger (GMP or double-double), so
// each form is written once over the ledger's factorial entry.
struct cg_ledger {
  int (*fac)(int sign, int n);
};

// Racah's prefactor (2j+1) (j1+j-j2)! (j2+j-j1)! (j1+j2-j)! (j+m)! (j-m)! /
// ((j1+j2+j+1)! (j1+m1)! (j1-m1)! (j2+m2)! (j2-m2)!), without the 2j+1.
static void racah_prefactor(cg_ledger L, int j1, int j2, int j, int m1, int m2, int m) {
  L.fac(1, j1 + j - j2);
  L.fac(1, j2 + j - j1);
  L.fac(1, j1 + j2 - j);
  L.fac(1, j + m);
  L.fac(1, j - m);
  L.fac(-1, j1 + j2 + j + 1);
  L.fac(-1, j1 + m1);
  L.fac(-1, j1 - m1);
  L.fac(-1, j2 + m2);
  L.fac(-1, j2 - m2);
}

// One term of Racah's sum: (j+j2+m1-k)! (j1-m1+k)! / (k! (j-j1+j2-k)!
// (j+m-k)! (j1-j2-m+k)!).
static void racah_term(cg_ledger L, int j1, int j2, int j, int m1, int m, int k) {
  L.fac(1, j + j2 + m1 - k);
  L.fac(1, j1 - m1 + k);
  L.fac(-1, k);
  L.fac(-1, j - j1 + j2 - k);
  L.fac(-1, j + m - k);
  L.fac(-1, j1 - j2 - m + k);
}

// The m = 0 closed form, J = j1 + j2 + j even, g = J/2:
// C = (-1)^(g-j) sqrt((2j+1) (j1+j2-j)! (j+j1-j2)! (j+j2-j1)! / (J+1)!)
//     g! / ((g-j1)! (g-j2)! (g-j)!). Prefactor without 2j+1, then the term.
static void zero_prefactor(cg_ledger L, int j1, int j2, int j) {
  L.fac(1, j1 + j2 - j);
  L.fac(1, j + j1 - j2);
  L.fac(1, j + j2 - j1);
  L.fac(-1, j1 + j2 + j + 1);
}

static void zero_term(cg_ledger L, int j1, int j2, int j) {
  int g = (j1 + j2 + j) / 2;
  L.fac(1, g);
  L.fac(-1, g - j1);
  L.fac(-1, g - j2);
  L.fac(-1, g - j);
}

static void racah_range(int j1, int j2, int j, int m1, int m, int *kmin, int *kmax) {
  *kmin = std::max({0, j2 + m - j1, m1 - j1});
  *kmax = std::min({j2 + j - j1, j + j2 + m1, j + m});
}

// ---------------------------------------------------------------------------

void mp_wcc(int j1, int j2, int j, int m1, int m2, int m, mpf_ptr result) {
  const cg_ledger L = {mp_fac};
  mpf_set_ui(result, 0);
  if (!cg_allowed(j1, j2, j, m1, m2, m)) return;
  int zero = m1 == 0 && m2 == 0 && m == 0;
  if (zero && (j1 + j2 + j) % 2) return;
  mpf_t s, t, sum;
  mpf_init(s);
  mpf_init(t);
  mpf_init(sum);
  if (zero) {
    zero_prefactor(L, j1, j2, j);
    mpf_ans(s);
    zero_term(L, j1, j2, j);
    mpf_ans(sum);
    if (((j1 + j2 + j) / 2 - j) % 2) mpf_neg(sum, sum);
  } else {
    racah_prefactor(L, j1, j2, j, m1, m2, m);
    mpf_ans(s);
    int kmin, kmax;
    racah_range(j1, j2, j, m1, m, &kmin, &kmax);
    for (int k = kmin; k <= kmax; k++) {
      racah_term(L, j1, j2, j, m1, m, k);
      mpf_ans(t);
      if (neg1_m(j2 + m2 + k) < 0)
        mpf_sub(sum, sum, t);
      else
        mpf_add(sum, sum, t);
    }
  }
  mpf_mul_ui(s, s, (unsigned long)(2 * j + 1));
  mpf_sqrt(s, s);
  mpf_mul(result, s, sum);
  mpf_clear(s);
  mpf_clear(t);
  mpf_clear(sum);
}

void mp_wcc_all(int j1, int j2, int j, mpf_ptr out) {
  int mmax = std::min(j1, j2);
  for (int m = 0; m <= mmax; m++) mp_wcc(j1, j2, j, m, -m, 0, out + m);
}

double wcc_mp(int j1, int j2, int j, int m1, int m2, int m) {
  mpf_t r;
  mpf_init(r);
  mp_wcc(j1, j2, j, m1, m2, m, r);
  double v = mpf_get_d(r);
  mpf_clear(r);
  return v;
}

ddouble wcc(int j1, int j2, int j, int m1, int m2, int m) {
  const cg_ledger L = {sp_fac};
  if (!cg_allowed(j1, j2, j, m1, m2, m)) return dd_make(0.0);
  int zero = m1 == 0 && m2 == 0 && m == 0;
  if (zero && (j1 + j2 + j) % 2) return dd_make(0.0);
  ddouble s, sum = dd_make(0.0);
  if (zero) {
    zero_prefactor(L, j1, j2, j);
    s = sp_ans();
    zero_term(L, j1, j2, j);
    sum = sp_ans();
    if (((j1 + j2 + j) / 2 - j) % 2) sum = -sum;
  } else {
    racah_prefactor(L, j1, j2, j, m1, m2, m);
    s = sp_ans();
    int kmin, kmax;
    racah_range(j1, j2, j, m1, m, &kmin, &kmax);
    for (int k = kmin; k <= kmax; k++) {
      racah_term(L, j1, j2, j, m1, m, k);
      ddouble t = sp_ans();
      sum = neg1_m(j2 + m2 + k) < 0 ? sum - t : sum + t;
    }
  }
  return hsqrt(s * (double)(2 * j + 1)) * sum;
}

ddouble w3j(int j1, int j2, int j3, int m1, int m2, int m3) {
  ddouble c = wcc(j1, j2, j3, m1, m2, -m3);
  return c * (double)neg1_m(j1 - j2 - m3) / hsqrtn(2 * j3 + 1);
}
