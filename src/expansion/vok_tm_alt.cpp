// Alternative translation generators: quadrature (method 0) and the
// factorised form (method 2).
#include "vok_tm_alt.h"

#include <cmath>

#include "vok_anlm.h"
#include "vok_log.h"
#include "vok_mp.h"
#include "vok_pnl.h"
#include "vok_rnl.h"
#include "vok_sbessel.h"
#include "vok_simd.h"
#include "vok_system.h"
#include "vok_tm.h"
#include "vok_tm_coupling.h"
#include "vok_tm_int.h"
#include "vok_vm.h"

enum {
  ALT_MAX_N = 33,
  ALT_H = ALT_MAX_N * (ALT_MAX_N + 1) * (ALT_MAX_N + 2) / 6,  // 6545 entries of H
  GRID = 200,                                                  // quadrature points (even: two lanes)
};

// ---------------------------------------------------------------------------
// Shared helpers

static int imax(int a, int b) { return a > b ? a : b; }
static int row(int n, int l) { return n * (n - 1) / 2 + l; }

// Orders beyond 33 would overrun the fixed tables (H, the Bessel row).
static int order_ok(int N) {
  if (N >= 1 && N <= ALT_MAX_N) return 1;
  vok_err("Translation order out of range: %d\n", N);
  return 0;
}

// The sign (-1)^((k+l-l')/2 + l + l' + m) of coupling term k at m = 0; the
// sign alternates with m.
static int coupling_exponent(int k, int l, int lp) { return (k + l - lp) / 2 + l + lp; }

// ---------------------------------------------------------------------------
// Method 0: quadrature

// The coupling table rounded to doubles, with the offset of A(L, J, |L-J|, 0)
// at L(L+1)/2 + J, for the largest order asked so far.
static double *a_dbl = nullptr;
static int *a_off = nullptr;
static int a_order = 0;

static void free_couplings(void) {
  vok_vm_free(a_dbl);
  vok_vm_free(a_off);
  a_dbl = nullptr;
  a_off = nullptr;
  a_order = 0;
}

static int couplings(int N) {
  if (a_order >= N) return 1;
  if (!ljkm_init(N)) return 0;
  free_couplings();
  int count = ljk_dim(N);
  a_dbl = (double *)vok_vm_get(sizeof(double) * (size_t)count);
  a_off = (int *)vok_vm_get(sizeof(int) * (size_t)rnl_size(N));
  if (!a_dbl || !a_off) {
    free_couplings();
    return 0;
  }
  mpf_srcptr first = ljkm_first(0, 0);
  for (int i = 0; i < count; i++) a_dbl[i] = mpf_get_d(first + i);
  for (int L = 0; L < N; L++)
    for (int J = 0; J <= L; J++) a_off[L * (L + 1) / 2 + J] = (int)(ljkm_first(L, J) - first);
  a_order = N;
  return 1;
}

// One radial basis of the quadrature: the grid's reach (W = 0.5 ln(top/scale)
// - ln(1e-4)), the weight factor and the transforms at one q.
struct num_basis {
  const char *letter;  // of the report
  double top;
  double (*scale)(void);
  double (*weight)(double scale);
  // The D transforms at q as sqrt(2/pi) R~_nl(q) / sqrt(weight(s)), into
  // out, with work room for D more.
  void (*transforms)(int N, double *out, double *work, double q, double scale);
};

static double gto_weight(double s) { return s * s * s; }
static double eto_weight(double) { return 1.0; }

// h_nl(s q) times the sign (-1)^(n-l-1) of the transform; s^3/2 goes into
// the weights.
static void gto_transforms(int N, double *out, double *work, double q, double s) {
  hnl_all_bar(N, out, s * q);
  hnl_all_norm(N, work);
  for (int n = 1; n <= N; n++)
    for (int l = 0; l < n; l++) out[row(n, l)] *= (n - l - 1) & 1 ? -work[row(n, l)] : work[row(n, l)];
}

// p_nl(q) with p_factor = t.
static void eto_transforms(int N, double *out, double *, double q, double) {
  pnl_all_bar(N, out, q);
  for (int n = 1; n <= N; n++)
    for (int l = 0; l < n; l++) out[row(n, l)] *= pnl_norm(n, l);
}

static const num_basis gto_num_basis = {"K", 400.0, hnl_scale, gto_weight, gto_transforms};
static const num_basis eto_num_basis = {"J", 100.0, tnl_scale, eto_weight, eto_transforms};

// Work of one quadrature: rad[row GRID + i] = sqrt(w_i) times the transform
// of row at q_i, jb[k GRID + i] = j_k(R q_i), prod for one pair of rows.
struct num_work {
  double *rad, *jb, *prod, *tmp;
};

// The grid q_i = exp(ln(1e-4) + 0.005 i W) with weights
// weight(s) W 0.005 q_i^3 (the trapezoid rule in ln q, whose end values
// vanish), folded into the transforms as square roots.
static void fill_grid(const num_basis *b, int N, double R, num_work *w) {
  int D = rnl_size(N), K = 2 * N - 1;
  double s = b->scale(), W = 0.5 * std::log(b->top / s) - std::log(1e-4), f = b->weight(s) * W * 0.005;
  double jrow[2 * ALT_MAX_N - 1];
  for (int i = 0; i < GRID; i++) {
    double q = std::exp(std::log(1e-4) + 0.005 * i * W), sw = std::sqrt(f * q * q * q);
    b->transforms(N, w->tmp, w->tmp + D, q, s);
    for (int a = 0; a < D; a++) w->rad[a * GRID + i] = sw * w->tmp[a];
    jlr_all(K - 1, jrow, R * q);
    for (int k = 0; k < K; k++) w->jb[k * GRID + i] = jrow[k];
  }
}

// One block: S_k = sum over the grid of the two weighted transforms and j_k,
// combined with the couplings and signs into T[0..J].
static void num_block(const num_work *w, int l, int lp, int ra, int rb, int J, double *T) {
  const double *a = w->rad + ra * GRID, *b = w->rad + rb * GRID;
  for (int i = 0; i < GRID; i += 2) v2_store(w->prod + i, v2_load(a + i) * v2_load(b + i));
  int L = imax(l, lp);
  const double *A = a_dbl + a_off[L * (L + 1) / 2 + J];
  for (int m = 0; m <= J; m++) T[m] = 0.0;
  for (int k = L - J; k <= L + J; k += 2, A += J + 1) {
    double S = v2_dot(GRID, w->prod, w->jb + k * GRID);
    double sg = coupling_exponent(k, l, lp) & 1 ? -S : S;
    for (int m = 0; m <= J; m++, sg = -sg) T[m] += sg * A[m];
  }
}

static void num_matrix(const num_basis *b, int N, double *T, double R) {
  if (!order_ok(N)) return;
  int timer = note_time(), dim = tm_dim(N), D = rnl_size(N);
  for (int i = 0; i < dim; i++) T[i] = 0.0;
  num_work w;
  size_t count = (size_t)GRID * (D + 2 * N) + 2 * D;
  double *block = (double *)vok_vm_get(sizeof(double) * count);
  if (!block || !couplings(N)) {
    vok_vm_free(block);
    vok_err("Translation by quadrature failed: no memory for order %d.\n", N);
    return;
  }
  w.rad = block;
  w.jb = w.rad + (size_t)GRID * D;
  w.prod = w.jb + (size_t)GRID * (2 * N - 1);
  w.tmp = w.prod + GRID;
  fill_grid(b, N, R, &w);
  tm_for_each_block(N, [&](int n, int l, int np, int lp, int J, int pos) { num_block(&w, l, lp, row(n, l), row(np, lp), J, T + pos); });
  vok_vm_free(block);
  vok_msg("Done %d %s[%d](R=%.2lf) translation elements in %.2lf seconds.\n", dim, b->letter, N, R, delta_time(timer));
}

void tm_gto_num(int N, double *T, double R) { num_matrix(&gto_num_basis, N, T, R); }

// The rational basis is the transform of the ETO basis only when its scale
// is the ETO scale; the caller's p_factor is restored afterwards.
void tm_eto_num(int N, double *T, double R) {
  double old = pnl_scale();
  pnl_factor(tnl_scale());
  num_matrix(&eto_num_basis, N, T, R);
  pnl_factor(old);
}

// ---------------------------------------------------------------------------
// Method 2: the change of radial basis

// One basis of the factorised form: its H table, the precision it is made
// at, and the ledger entries of H(n, l, j)^2 with the sign of H.
struct fact_basis {
  mpf_ptr H;
  int (*bits)(void);
  void (*h_squared)(int n, int l, int j);
  int (*h_sign)(int n, int l, int j);
};

static int h_index(int n, int l, int j) { return (n - 1) * n * (n + 1) / 6 + l * (2 * n - l + 1) / 2 + j; }

// H = d c / sqrt(2) with d = (-1)^(n-l-1) sqrt((n-l-1)!/rise2(n)) and
// c = (-1)^j rise2(n) / (j! (n-l-1-j)! rise2(l+j+1)):
// H^2 = (n-l-1)! rise2(n) / (2 j!^2 (n-l-1-j)!^2 rise2(l+j+1)^2).
static void gto_h_squared(int n, int l, int j) {
  mp_fac(1, n - l - 1);
  mp_rise2(1, n);
  mp_pow(-1, 2, 1);
  for (int twice = 0; twice < 2; twice++) {
    mp_fac(-1, j);
    mp_fac(-1, n - l - 1 - j);
    mp_rise2(-1, l + j + 1);
  }
}
static int gto_h_sign(int n, int l, int j) { return (n - l - 1 + j) & 1 ? -1 : 1; }

// d = (2n+1) sqrt((n-l-1)!/(n+l+1)!), c = (-1)^j (n+l+1+j)! / (j! (n-l-1-j)!
// rise2(l+j+2)): H^2 = (2n+1)^2 (n-l-1)! (n+l+1+j)!^2 / (2 (n+l+1)! j!^2
// (n-l-1-j)!^2 rise2(l+j+2)^2).
static void eto_h_squared(int n, int l, int j) {
  mp_pow(1, 2 * n + 1, 2);
  mp_fac(1, n - l - 1);
  mp_fac(-1, n + l + 1);
  mp_pow(-1, 2, 1);
  for (int twice = 0; twice < 2; twice++) {
    mp_fac(1, n + l + 1 + j);
    mp_fac(-1, j);
    mp_fac(-1, n - l - 1 - j);
    mp_rise2(-1, l + j + 2);
  }
}
static int eto_h_sign(int, int, int j) { return j & 1 ? -1 : 1; }

static fact_basis gto_fact = {nullptr, tm_bits_gto, gto_h_squared, gto_h_sign};
static fact_basis eto_fact = {nullptr, tm_bits_eto, eto_h_squared, eto_h_sign};

static mpf_srcptr h_table(fact_basis *b) {
  if (b->H) return b->H;
  int old = mp_bits(b->bits());
  mpf_ptr H = vok_mp_get(ALT_H);
  if (H) {
    for (int n = 1; n <= ALT_MAX_N; n++)
      for (int l = 0; l < n; l++)
        for (int j = 0; j < n - l; j++) {
          mpf_ptr h = H + h_index(n, l, j);
          b->h_squared(n, l, j);
          mpf_ans(h);
          mpf_sqrt(h, h);
          if (b->h_sign(n, l, j) < 0) mpf_neg(h, h);
        }
  }
  b->H = H;
  mp_bits(old);
  return H;
}

// to = 1: out(j+l+1, l, m) = sum over n of H(n, l, j) in(n, l, m);
// to = 0: out(n, l, m) = sum over j of H(n, l, j) in(j+l+1, l, m).
static int change_index(fact_basis *b, int to, int N, mpf_srcptr in, mpf_ptr out) {
  if (!order_ok(N)) return 0;
  mpf_srcptr H = h_table(b);
  if (!H) return 0;
  vok_mp_zero(out, anlm_size(N));
  mpf_t t;
  mpf_init(t);
  for (int n = 1; n <= N; n++)
    for (int l = 0; l < n; l++)
      for (int j = 0; j < n - l; j++) {
        int nu = j + l + 1, src = to ? n : nu, dst = to ? nu : n;
        for (int m = -l; m <= l; m++) {
          mpf_mul(t, H + h_index(n, l, j), in + anlm_index(src, l, m));
          mpf_add(out + anlm_index(dst, l, m), out + anlm_index(dst, l, m), t);
        }
      }
  mpf_clear(t);
  return 1;
}

int anlm_to_ajlm_gto(int N, mpf_srcptr in, mpf_ptr out) { return change_index(&gto_fact, 1, N, in, out); }
int ajlm_to_anlm_gto(int N, mpf_srcptr in, mpf_ptr out) { return change_index(&gto_fact, 0, N, in, out); }
int anlm_to_ajlm_eto(int N, mpf_srcptr in, mpf_ptr out) { return change_index(&eto_fact, 1, N, in, out); }
int ajlm_to_anlm_eto(int N, mpf_srcptr in, mpf_ptr out) { return change_index(&eto_fact, 0, N, in, out); }

mpf_srcptr hnlj_init(void) { return h_table(&gto_fact); }
mpf_srcptr cnlj_init(void) { return h_table(&eto_fact); }

// ---------------------------------------------------------------------------
// Method 2: the power-basis matrix and its application

void tm_neg_mpf(int N, mpf_ptr F) {
  tm_for_each_block(N, [&](int, int l, int, int lp, int J, int pos) {
    if ((l + lp) & 1)
      for (int m = 0; m <= J; m++) mpf_neg(F + pos + m, F + pos + m);
  });
}

void tm_apply_mpf(int N, mpf_srcptr F, mpf_srcptr in, mpf_ptr out) {
  vok_mp_zero(out, anlm_size(N));
  mpf_t t;
  mpf_init(t);
  tm_for_each_block(N, [&](int n, int l, int np, int lp, int J, int pos) {
    int odd = (l + lp) & 1;
    for (int m = -J; m <= J; m++) {
      mpf_srcptr f = F + pos + (m < 0 ? -m : m);
      mpf_mul(t, f, in + anlm_index(n, l, m));
      mpf_add(out + anlm_index(np, lp, m), out + anlm_index(np, lp, m), t);
      if (np == n) continue;
      mpf_mul(t, f, in + anlm_index(np, lp, m));
      if (odd)
        mpf_sub(out + anlm_index(n, l, m), out + anlm_index(n, l, m), t);
      else
        mpf_add(out + anlm_index(n, l, m), out + anlm_index(n, l, m), t);
    }
  });
  mpf_clear(t);
}

// V[(i, l), (j, l')][m] = f sum over k of (-1)^(e+m) A(L, J, k, m) I(k, p)
// with p = i + j, stored at the block ((i+l+1, l), (j+l'+1, l')).
// integral(k, l, l', p) points at the integral the series pairs with its
// product polynomial at power p.
template <class I>
static mpf_ptr power_matrix(int N, I integral, double f) {
  mpf_ptr V = vok_mp_get(tm_dim(N));
  if (!V || !ljkm_init(N)) {
    vok_mp_free(V, tm_dim(N));
    return nullptr;
  }
  mpf_t t, ff;
  mpf_inits(t, ff, (mpf_ptr)0);
  mpf_set_d(ff, f);
  tm_for_each_block(N, [&](int n, int l, int np, int lp, int J, int pos) {
    int L = imax(l, lp), p = (n - l - 1) + (np - lp - 1);
    mpf_srcptr A = ljkm_first(L, J);
    for (int k = L - J; k <= L + J; k += 2, A += J + 1) {
      mpf_srcptr v = integral(k, l, lp, p);
      int e = coupling_exponent(k, l, lp);
      for (int m = 0; m <= J; m++) {
        mpf_mul(t, A + m, v);
        if ((e + m) & 1)
          mpf_sub(V + pos + m, V + pos + m, t);
        else
          mpf_add(V + pos + m, V + pos + m, t);
      }
    }
    for (int m = 0; m <= J; m++) mpf_mul(V + pos + m, V + pos + m, ff);
  });
  mpf_clears(t, ff, (mpf_ptr)0);
  return V;
}

// E = exp(-x^2) x^k j! L_j^(k+1/2)(x^2), read at j = (l+l'-k)/2 + p; the
// series' factor exp(-x^2)/2 is E's exponential and the two 1/sqrt(2) of H.
mpf_ptr ts_gto(int N, double x) {
  if (!order_ok(N)) return nullptr;
  int ncols, count;
  mpf_ptr E = mp_dkj(N, &ncols, &count, x);
  if (!E) return nullptr;
  mpf_ptr V = power_matrix(
      N, [&](int k, int l, int lp, int p) -> mpf_srcptr { return E + k * ncols + (l + lp - k) / 2 + p; }, 1.0);
  vok_mp_free(E, count);
  return V;
}

// D(k, (l+l'-k)/2, l+l'+2+p) of the ETO series, with its factor exp(-x)/2
// less the 1/2 that H carries.
mpf_ptr ts_eto(int N, double x) {
  if (!order_ok(N)) return nullptr;
  int rowlen, blocklen, count;
  mpf_ptr D = mp_dkjn(N, &rowlen, &blocklen, &count, x);
  if (!D) return nullptr;
  mpf_ptr V = power_matrix(
      N,
      [&](int k, int l, int lp, int p) -> mpf_srcptr {
        return D + k * blocklen + (l + lp - k) / 2 * rowlen + l + lp + 2 + p;
      },
      std::exp(-x));
  vok_mp_free(D, count);
  return V;
}

// The series is even in R; the move by +R is the parity negation of the
// move by -R.
static mpf_ptr factor_form(const fact_basis *b, mpf_ptr (*ts)(int, double), double x, const char *letter, int N,
                           double R) {
  int timer = note_time(), old = mp_bits(b->bits());
  mpf_ptr V = ts(N, x);
  if (V && R > 0.0) tm_neg_mpf(N, V);
  mp_bits(old);
  vok_msg("Translation matrix %s[%d](%.2lf) done in %.2lf seconds.\n", letter, N, std::fabs(R), delta_time(timer));
  return V;
}

mpf_ptr tv_gto(int N, double R) {
  return factor_form(&gto_fact, ts_gto, std::fabs(R) / (2.0 * std::sqrt(hnl_scale())), "V", N, R);
}

mpf_ptr tw_eto(int N, double R) { return factor_form(&eto_fact, ts_eto, std::fabs(R) * tnl_scale(), "W", N, R); }

// in to the power index, through F, and back; out is written only when every
// step could be taken.
static void factor_apply(fact_basis *b, int N, mpf_srcptr F, const double *in, double *out) {
  if (!order_ok(N)) return;
  if (!F) {
    vok_err("Translation by the factorised form: no factor array.\n");
    return;
  }
  int size = anlm_size(N), old = mp_bits(b->bits());
  mpf_ptr u = vok_mp_get(size), v = vok_mp_get(size);
  if (u && v) {
    for (int i = 0; i < size; i++) mpf_set_d(u + i, in[i]);
    if (change_index(b, 1, N, u, v)) {
      tm_apply_mpf(N, F, v, u);
      change_index(b, 0, N, u, v);
      for (int i = 0; i < size; i++) out[i] = mpf_get_d(v + i);
    }
  }
  vok_mp_free(u, size);
  vok_mp_free(v, size);
  mp_bits(old);
}

void tv_apply(int N, mpf_srcptr F, const double *in, double *out) { factor_apply(&gto_fact, N, F, in, out); }
void tw_apply(int N, mpf_srcptr F, const double *in, double *out) { factor_apply(&eto_fact, N, F, in, out); }

// ---------------------------------------------------------------------------
// Installation

void tm_alt_free(void) {
  free_couplings();
  vok_mp_free(gto_fact.H, ALT_H);
  vok_mp_free(eto_fact.H, ALT_H);
  gto_fact.H = nullptr;
  eto_fact.H = nullptr;
}

void tm_alt_install(void) {
  tm_methods m = {tm_gto_num, tm_eto_num, tv_gto, tw_eto, tv_apply, tw_apply, tm_alt_free};
  tm_set_methods(&m);
}
