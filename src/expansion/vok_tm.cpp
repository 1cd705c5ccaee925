// Translation matrices: packed storage, application and composition.
// Retrieval by distance lives in vok_tm_get.cpp.
#include "vok_tm.h"

#include <cstring>

#include "vok_anlm.h"
#include "vok_dd.h"
#include "vok_log.h"
#include "vok_mp.h"
#include "vok_vm.h"

static tm_methods methods = {};

// ---------------------------------------------------------------------------
// Helpers

static inline int row(int n, int l) { return n * (n - 1) / 2 + l; }
static inline int imin(int a, int b) { return a < b ? a : b; }
// (-1)^(l + l') from the parity of the sum.
static inline int parity(int l, int lp) { return (l + lp) & 1 ? -1 : 1; }

// One block applied to one pair of centred m-runs: out[m] += t[|m|] in[m]
// for m = -mn..mn.
static inline void block_axpy(int mn, const double *t, double s, const double *in, double *out) {
  out[0] += s * t[0] * in[0];
  for (int m = 1; m <= mn; m++) {
    double v = s * t[m];
    out[m] += v * in[m];
    out[-m] += v * in[-m];
  }
}

// Compensated dot-product accumulation (Ogita, Rump and Oishi's Dot2): the
// running sum and the running error of all roundings, so the result is as
// accurate as a sum formed in twice the working precision and then rounded.
// The product's error term comes from a fused multiply-add where the
// processor has one (FMA true), else from Dekker's split (dd_two_prod).
struct dot2 {
  double s, c;
};

template <bool FMA>
__attribute__((always_inline)) static inline void dot2_add(dot2 *d, double a, double b) {
  double p = a * b, e;
  if (FMA) {
    e = __builtin_fma(a, b, -p);
  } else {
    e = dd_two_prod(a, b).lo;
  }
  ddouble t = dd_two_sum(d->s, p);
  d->s = t.hi;
  d->c += t.lo + e;
}

// ---------------------------------------------------------------------------
// Handles

void tm_init(translation_handle *h) {
  h->R = 0.0f;
  h->count = 0;
  h->factor = nullptr;
  h->matrix = nullptr;
}

void tm_free(translation_handle *h) {
  vok_mp_free(h->factor, h->count);
  vok_vm_free(h->matrix);
  h->factor = nullptr;
  h->matrix = nullptr;
  h->count = 0;
  h->R = 0.0f;
}

// ---------------------------------------------------------------------------
// Layout

int tm_dim(int N) {
  static int last_n = -1, last_dim = 0;
  if (N == last_n) return last_dim;
  int dim = 0;
  tm_for_each_block(N, [&](int, int, int, int, int mn, int) { dim += mn + 1; });
  last_n = N;
  last_dim = dim;
  return dim;
}

const int *tm_table(int N) {
  static int *table = nullptr;
  static int table_n = -1;
  if (N == table_n && table) return table;
  vok_vm_free(table);
  table_n = -1;
  int D = N * (N + 1) / 2;
  table = (int *)vok_vm_get_0(sizeof(int) * (size_t)(D > 0 ? D * D : 1));
  if (!table) return nullptr;
  tm_for_each_block(N, [&](int n, int l, int np, int lp, int, int pos) { table[row(n, l) * D + row(np, lp)] = pos; });
  table_n = N;
  return table;
}

int tm_index(int N, int n, int l, int np, int lp) {
  const int *table = tm_table(N);
  int D = N * (N + 1) / 2;
  return n < np ? table[row(np, lp) * D + row(n, l)] : table[row(n, l) * D + row(np, lp)];
}

int tm_sign(int, int n, int l, int np, int lp) { return n >= np ? 1 : parity(l, lp); }

double tm_value(int N, int n, int l, int np, int lp, int m, const double *T) {
  return tm_sign(N, n, l, np, lp) * T[tm_index(N, n, l, np, lp) + m];
}

// ---------------------------------------------------------------------------
// Kernels

void tm_neg(int N, double *T) {
  if (N < 0) return;
  tm_for_each_block(N, [&](int, int l, int, int lp, int mn, int pos) {
    if ((l + lp) & 1)
      for (int m = 0; m <= mn; m++) T[pos + m] = -T[pos + m];
  });
}

void tm_ident(int N, double *T) {
  tm_for_each_block(N, [&](int n, int l, int np, int lp, int mn, int pos) {
    double v = n == np && l == lp ? 1.0 : 0.0;
    for (int m = 0; m <= mn; m++) T[pos + m] = v;
  });
}

// Each stored block serves m and -m, and off the n' = n diagonal also the
// transposed pair with the parity sign: out(n', l') += T in(n, l) and
// out(n, l) += s T in(n', l').
void tm_apply(int N, const double *T, const double *in, double *out) {
  memset(out, 0, sizeof(double) * (size_t)anlm_size(N));
  tm_for_each_block(N, [&](int n, int l, int np, int lp, int mn, int pos) {
    const double *t = T + pos;
    int a = anlm_index(n, l, 0), b = anlm_index(np, lp, 0);
    block_axpy(mn, t, 1.0, in + a, out + b);
    if (np < n) block_axpy(mn, t, parity(l, lp), in + b, out + a);
  });
}

// out block (a, b) = sum over rows c of A(a, c) B(c, b), each element taken
// from whichever triangle stores it, with its parity sign; in the full-matrix
// picture out = M_B M_A, the translation by A and then by B.
template <bool FMA>
__attribute__((always_inline)) static inline void product_kernel(int N, const int *table, const double *A,
                                                                 const double *B, double *out) {
  int D = N * (N + 1) / 2;
  dot2 acc[64];
  tm_for_each_block(N, [&](int na, int la, int nb, int lb, int mn, int pos) {
    for (int m = 0; m <= mn; m++) acc[m] = {0.0, 0.0};
    int ra = row(na, la), rb = row(nb, lb);
    for (int n = 1; n <= N; n++)
      for (int l = 0; l < n; l++) {
        int rc = row(n, l), mc = imin(mn, l);
        const double *a = A + (n <= na ? table[ra * D + rc] : table[rc * D + ra]);
        const double *b = B + (n >= nb ? table[rc * D + rb] : table[rb * D + rc]);
        double s = (n <= na ? 1 : parity(la, l)) * (n >= nb ? 1 : parity(l, lb));
        for (int m = 0; m <= mc; m++) dot2_add<FMA>(acc + m, s * a[m], b[m]);
      }
    for (int m = 0; m <= mn; m++) out[pos + m] = acc[m].s + acc[m].c;
  });
}

__attribute__((target("fma"))) static void product_fma(int N, const int *table, const double *A, const double *B,
                                                       double *out) {
  product_kernel<true>(N, table, A, B, out);
}

static void product_plain(int N, const int *table, const double *A, const double *B, double *out) {
  product_kernel<false>(N, table, A, B, out);
}

void tm_product(int N, const double *A, const double *B, double *out) {
  static const bool fma = __builtin_cpu_supports("fma");
  const int *table = tm_table(N);
  if (!table) return;
  if (fma)
    product_fma(N, table, A, B, out);
  else
    product_plain(N, table, A, B, out);
}

void tm_unpack_m(int N, int m, const double *T, double *out) {
  int D = N * (N + 1) / 2;
  memset(out, 0, sizeof(double) * (size_t)(D * D));
  tm_for_each_block(N, [&](int n, int l, int np, int lp, int mn, int pos) {
    if (m > mn) return;
    double v = T[pos + m];
    out[row(n, l) * D + row(np, lp)] = v;
    if (np < n) out[row(np, lp) * D + row(n, l)] = parity(l, lp) * v;
  });
}

// ---------------------------------------------------------------------------
// Applying handles

void tm_mult(int N, int kind, const translation_handle *h, const double *in, double *out) {
  if (h->factor) {
    auto apply = kind == 1 ? methods.gto_apply : methods.eto_apply;
    if (apply) {
      apply(N, h->factor, in, out);
      return;
    }
    vok_err("Translation method %d is not available.\n", 2);
  }
  if (!h->matrix)
    memcpy(out, in, sizeof(double) * (size_t)anlm_size(N));
  else
    tm_apply(N, h->matrix, in, out);
}

void tm_mult_gto(int N, const translation_handle *h, const double *in, double *out) { tm_mult(N, 1, h, in, out); }

void tm_mult_eto(int N, const translation_handle *h, const double *in, double *out) { tm_mult(N, 0, h, in, out); }

static void translate_sets(int nsets, int N, int kind, const translation_handle *h, const double *in, double *out) {
  int size = anlm_size(N);
  for (int i = 0; i < nsets; i++) tm_mult(N, kind, h, in + (size_t)i * size, out + (size_t)i * size);
}

void trn_gto(int nsets, int N, const translation_handle *h, const double *in, double *out) {
  translate_sets(nsets, N, 1, h, in, out);
}

void trn_eto(int nsets, int N, const translation_handle *h, const double *in, double *out) {
  translate_sets(nsets, N, 0, h, in, out);
}

void tm_copy(int N, const translation_handle *h, double *out) {
  if (h->factor) vok_err("tm_copy() cannot work with non-orthogonal matrices.\n");
  if (h->matrix && !h->factor)
    memcpy(out, h->matrix, sizeof(double) * (size_t)tm_dim(N));
  else
    tm_ident(N, out);
}

// ---------------------------------------------------------------------------
// Diagnostics

void tm_print(int nmin, int N, const double *T) {
  tm_for_each_block(N, [&](int n, int l, int np, int lp, int mn, int pos) {
    if (n < nmin || np < nmin) return;
    for (int m = 0; m <= mn; m++) vok_msg("K[%d,%d, %d,%d, %d] = %12.3e\n", n, l, np, lp, m, T[pos + m]);
  });
}

void tm_print_all(int nmin, int N, const double *T) {
  for (int n = nmin > 1 ? nmin : 1; n <= N; n++)
    for (int np = nmin > 1 ? nmin : 1; np <= N; np++)
      for (int l = 0; l < n; l++)
        for (int lp = 0; lp < np; lp++)
          for (int m = 0; m <= imin(l, lp); m++)
            vok_msg("T[%d,%d, %d,%d, %d] = %12.3e\n", n, l, np, lp, m, tm_value(N, n, l, np, lp, m, T));
}

// ---------------------------------------------------------------------------
// Other generator methods

void tm_set_methods(const tm_methods *m) {
  if (m)
    methods = *m;
  else
    methods = tm_methods{};
}

const tm_methods *tm_get_methods(void) { return &methods; }
