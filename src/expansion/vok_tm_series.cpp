// Exact series for translation matrices along z.
#include "vok_tm_series.h"

#include <cmath>

#include "vok_log.h"
#include "vok_mp.h"
#include "vok_rnl.h"
#include "vok_system.h"
#include "vok_tm.h"
#include "vok_tm_coupling.h"
#include "vok_tm_int.h"

enum {
  SER_MAX_N = 33,
  SER_D = SER_MAX_N * (SER_MAX_N + 1) / 2,                        // 561 (n, l) pairs
  SER_C = SER_MAX_N * (SER_MAX_N + 1) * (SER_MAX_N + 2) / 6,      // 6545 coefficients
};

// The per-basis constants: d(n, l) at n(n-1)/2 + l, and c(n, l, j) in runs of
// n - l values per (n, l), in (n, l) order.
struct series_tables {
  mpf_ptr d, c;
};

// One basis: how its constants are recorded in the ledger (the factorial
// ratio, its sign and its multiplier), and how its integral table is made
// and read.
struct series_basis {
  series_tables tab;
  void (*d_ratio)(int n, int l);  // records the ratio under the square root
  int (*d_sign)(int n, int l);
  int (*d_factor)(int n, int l);
  void (*c_ratio)(int n, int l, int j);
};

static int c_start[SER_D + 1];  // start of each (n, l) run of c

// ---------------------------------------------------------------------------
// Constants of the two bases

static void gto_d_ratio(int n, int l) {
  mp_fac(1, n - l - 1);
  mp_rise2(-1, n);
}
static int gto_d_sign(int n, int l) { return (n - l - 1) & 1 ? -1 : 1; }
static int one(int, int) { return 1; }
static void gto_c_ratio(int n, int l, int j) {
  mp_rise2(1, n);
  mp_fac(-1, j);
  mp_fac(-1, n - l - 1 - j);
  mp_rise2(-1, l + j + 1);
}

static void eto_d_ratio(int n, int l) {
  mp_fac(1, n - l - 1);
  mp_fac(-1, n + l + 1);
}
static int eto_d_factor(int n, int) { return 2 * n + 1; }
static void eto_c_ratio(int n, int l, int j) {
  mp_fac(1, n + l + 1 + j);
  mp_fac(-1, j);
  mp_fac(-1, n - l - 1 - j);
  mp_rise2(-1, l + j + 2);
}

static series_basis gto_basis = {{nullptr, nullptr}, gto_d_ratio, gto_d_sign, one, gto_c_ratio};
static series_basis eto_basis = {{nullptr, nullptr}, eto_d_ratio, one, eto_d_factor, eto_c_ratio};

static void build_tables(series_basis *b) {
  if (b->tab.d) return;
  b->tab.d = vok_mp_get(SER_D);
  b->tab.c = vok_mp_get(SER_C);
  int pos = 0;
  for (int n = 1; n <= SER_MAX_N; n++)
    for (int l = 0; l < n; l++) {
      mpf_ptr d = b->tab.d + n * (n - 1) / 2 + l;
      b->d_ratio(n, l);
      mpf_ans(d);
      mpf_sqrt(d, d);
      mpf_mul_ui(d, d, (unsigned long)b->d_factor(n, l));
      if (b->d_sign(n, l) < 0) mpf_neg(d, d);
      c_start[n * (n - 1) / 2 + l] = pos;
      for (int j = 0; j < n - l; j++, pos++) {
        b->c_ratio(n, l, j);
        mpf_ans(b->tab.c + pos);
        if (j & 1) mpf_neg(b->tab.c + pos, b->tab.c + pos);
      }
    }
}

static void free_tables(series_basis *b) {
  vok_mp_free(b->tab.d, SER_D);
  vok_mp_free(b->tab.c, SER_C);
  b->tab = {nullptr, nullptr};
}

// ---------------------------------------------------------------------------
// The sum over blocks

// Where the integrals of one k start for a block (l, l'); successive p follow
// contiguously in both tables.
struct integral_view {
  mpf_srcptr tab;
  int eto;      // 0: B[k ncols + (l+l'-k)/2 + p]; 1: D[k blocklen + q rowlen + l+l'+2+p]
  int kstride;  // ncols or blocklen
  int qstride;  // rowlen (ETO)
};

static inline mpf_srcptr integrals_at(const integral_view *v, int k, int l, int lp) {
  int q = (l + lp - k) / 2;
  return v->eto ? v->tab + k * v->kstride + q * v->qstride + l + lp + 2 : v->tab + k * v->kstride + q;
}

// Work space of one matrix: the product polynomial, the accumulators and
// three temporaries, at the precision in force.
struct series_work {
  mpf_ptr P, acc;
  mpf_t S, t, f;
};

// One block ((n, l), (n', l')) into T[0..min(l, l')].
static void series_block(const series_tables *tab, const integral_view *iv, series_work *w, mpf_srcptr F, int n,
                         int l, int np, int lp, double *T) {
  mpf_srcptr c1 = tab->c + c_start[n * (n - 1) / 2 + l], c2 = tab->c + c_start[np * (np - 1) / 2 + lp];
  int k1 = n - l, k2 = np - lp, np_ = k1 + k2 - 1;
  for (int p = 0; p < np_; p++) mpf_set_ui(w->P + p, 0);
  for (int i = 0; i < k1; i++)
    for (int j = 0; j < k2; j++) {
      mpf_mul(w->t, c1 + i, c2 + j);
      mpf_add(w->P + i + j, w->P + i + j, w->t);
    }
  int J = l < lp ? l : lp, L = l < lp ? lp : l;
  for (int m = 0; m <= J; m++) mpf_set_ui(w->acc + m, 0);
  mpf_srcptr A = ljkm_first(L, J);
  for (int k = L - J; k <= L + J; k += 2, A += J + 1) {
    mpf_srcptr I = integrals_at(iv, k, l, lp);
    mpf_set_ui(w->S, 0);
    for (int p = 0; p < np_; p++) {
      mpf_mul(w->t, w->P + p, I + p);
      mpf_add(w->S, w->S, w->t);
    }
    int e = (k + l - lp) / 2 + l + lp;
    for (int m = 0; m <= J; m++) {
      mpf_mul(w->t, A + m, w->S);
      if ((e + m) & 1)
        mpf_sub(w->acc + m, w->acc + m, w->t);
      else
        mpf_add(w->acc + m, w->acc + m, w->t);
    }
  }
  mpf_mul(w->f, tab->d + n * (n - 1) / 2 + l, tab->d + np * (np - 1) / 2 + lp);
  mpf_mul(w->f, w->f, F);
  for (int m = 0; m <= J; m++) {
    mpf_mul(w->acc + m, w->acc + m, w->f);
    T[m] = mpf_get_d(w->acc + m);
  }
}

// Every block in storage order; false when memory ran short.
static int series_matrix(int N, double *T, const series_tables *tab, const integral_view *iv, double F) {
  series_work w;
  w.P = vok_mp_get(2 * N - 1);
  w.acc = vok_mp_get(N);
  mpf_t f;
  mpf_inits(w.S, w.t, w.f, f, (mpf_ptr)0);
  mpf_set_d(f, F);
  int ok = w.P && w.acc;
  if (ok)
    tm_for_each_block(N, [&](int n, int l, int np, int lp, int, int pos) {
      series_block(tab, iv, &w, f, n, l, np, lp, T + pos);
    });
  mpf_clears(w.S, w.t, w.f, f, (mpf_ptr)0);
  vok_mp_free(w.P, 2 * N - 1);
  vok_mp_free(w.acc, N);
  return ok;
}

static void clear_matrix(int N, double *T) {
  int dim = tm_dim(N);
  for (int i = 0; i < dim; i++) T[i] = 0.0;
}

// ---------------------------------------------------------------------------

void tm_gto_ser(int N, double *T, double R) {
  int timer = note_time();
  clear_matrix(N, T);
  if (!ljkm_init(N)) return;
  build_tables(&gto_basis);
  double x = R / (2.0 * std::sqrt(hnl_scale()));
  int ncols, count;
  mpf_ptr B = mp_bkj(N, &ncols, &count, x);
  integral_view iv = {B, 0, ncols, 0};
  if (B) series_matrix(N, T, &gto_basis.tab, &iv, std::exp(-x * x) * 0.5);
  vok_mp_free(B, count);
  vok_msg("Translation matrix K[%d](%.2lf) <%d> done in %.2lf seconds.\n", N, R, tm_dim(N), delta_time(timer));
}

void tm_eto_ser(int N, double *T, double R) {
  int timer = note_time();
  clear_matrix(N, T);
  if (!ljkm_init(N)) return;
  build_tables(&eto_basis);
  double x = tnl_scale() * R;
  int rowlen, blocklen, count;
  mpf_ptr D = mp_dkjn(N, &rowlen, &blocklen, &count, x);
  integral_view iv = {D, 1, blocklen, rowlen};
  if (D) series_matrix(N, T, &eto_basis.tab, &iv, std::exp(-x) * 0.5);
  vok_mp_free(D, count);
  vok_msg("Translation matrix J[%d](%.2lf) done in %.2lf seconds.\n", N, R, delta_time(timer));
}

int tm_bits(int bits) {
  int series = bits > 32 ? bits : 32;
  tm_set_bits(series, series, bits > 256 ? bits : 256);
  free_tables(&gto_basis);
  free_tables(&eto_basis);
  const tm_methods *m = tm_get_methods();
  if (m->free_tables) m->free_tables();
  ljkm_free();
  return mp_bits(bits < 1 ? 256 : bits);
}
