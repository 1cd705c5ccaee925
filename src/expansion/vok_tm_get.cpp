// Translation matrix retrieval: distance keys, the matrix cache, composition
// of the whole and hundredths parts, precomputation and the largest order.
#include <cmath>

#include "vok_cache.h"
#include "vok_log.h"
#include "vok_mp.h"
#include "vok_system.h"
#include "vok_tm.h"
#include "vok_tm_coupling.h"
#include "vok_tm_series.h"
#include "vok_vm.h"

static int tm_method = 1;

// ---------------------------------------------------------------------------
// Helpers

// The packed matrix of the move by -R (the generators' orientation) in basis
// kind by the selected method; the series stands in for a method that is not
// installed.
static void generate(int N, int kind, double *T, double R) {
  const tm_methods *m = tm_get_methods();
  if (tm_method == 0) {
    auto num = kind == 1 ? m->gto_num : m->eto_num;
    if (num) {
      num(N, T, R);
      return;
    }
    vok_err("Translation method %d is not available.\n", 0);
  }
  if (kind == 1)
    tm_gto_ser(N, T, R);
  else
    tm_eto_ser(N, T, R);
}

// One part matrix of the cached path, for distance R under cache key key:
// read back, or generated and stored. A generated matrix is rounded to what
// the file holds before it is used, so the run that fills the cache computes
// with the same matrix as every run that reads it. Null when memory is short.
static double *cached_part(int N, int kind, int key, double R) {
  int dim = tm_dim(N);
  double *T = (double *)vok_vm_get(sizeof(double) * (size_t)dim);
  if (!T) return nullptr;
  if (!vok_read_cache(N, key, kind, dim, T)) {
    generate(N, kind, T, R);
    vok_cache_round(dim, T);
    vok_write_cache(N, key, kind, dim, T);
  }
  return T;
}

// The matrix for the key's parts: the whole Angstroms, the hundredths, or
// their composition (hundredths first, then the whole part).
static double *cached_matrix(int N, int kind, int whole, int hundredths) {
  double *W = whole >= 1 ? cached_part(N, kind, whole, (double)whole) : nullptr;
  double *H = hundredths >= 10 ? cached_part(N, kind, -hundredths, (double)hundredths * 0.01) : nullptr;
  if ((whole >= 1 && !W) || (hundredths >= 10 && !H)) {
    vok_vm_free(W);
    vok_vm_free(H);
    return nullptr;
  }
  if (!W || !H) return W ? W : H;
  double *T = (double *)vok_vm_get(sizeof(double) * (size_t)tm_dim(N));
  if (T) tm_product(N, H, W, T);
  vok_vm_free(W);
  vok_vm_free(H);
  return T;
}

static double *exact_matrix(int N, int kind, double R) {
  double *T = (double *)vok_vm_get(sizeof(double) * (size_t)tm_dim(N));
  if (T) generate(N, kind, T, R);
  return T;
}

// The factorised form of method 2, when it is installed.
static int factor_form(int N, int kind, translation_handle *h, double R) {
  const tm_methods *m = tm_get_methods();
  auto make = kind == 1 ? m->gto_factor : m->eto_factor;
  if (!make) {
    vok_err("Translation method %d is not available.\n", 2);
    return 0;
  }
  h->factor = make(N, R);
  return 1;
}

// ---------------------------------------------------------------------------

int tm_key(double R, int *whole, int *hundredths) {
  float s = (float)std::fabs(R) * 100.0f;
  int key = (int)((double)s + 0.1);
  int h = key % 100;
  *whole = key / 100;
  *hundredths = h % 25 == 0 ? h : h / 10 * 10;
  return key;
}

int tm_get(int N, int kind, translation_handle *h, double R) {
  tm_free(h);
  h->R = (float)R;
  h->count = tm_dim(N);
  int old = mp_bits(kind == 1 ? tm_bits_gto() : tm_bits_eto());
  int ok = 1;
  if (tm_method == 2 && factor_form(N, kind, h, R)) {
    mp_bits(old);
    return 1;
  }
  int whole, hundredths;
  tm_key(R, &whole, &hundredths);
  if (whole > 0 || hundredths > 0) {
    double *T = vok_cache_type() == 1 ? cached_matrix(N, kind, whole, hundredths)
                                      : exact_matrix(N, kind, std::fabs(R));
    // The generators give the move by -|R|; for R >= 0 the parity negation
    // turns it into the move by +|R|.
    if (T && R >= 0.0) tm_neg(N, T);
    h->matrix = T;
    ok = T != nullptr;
    if (!ok) h->count = 0;
  }
  mp_bits(old);
  return ok;
}

int tm_get_gto(int N, translation_handle *h, double R) { return tm_get(N, 1, h, R); }

int tm_get_eto(int N, translation_handle *h, double R) { return tm_get(N, 0, h, R); }

int tm_mode(int method) {
  int previous = tm_method;
  if (method >= 0 && method <= 2) tm_method = method;
  return previous;
}

int tm_make(int N, double Rmax) {
  if (vok_cache_type() != 1) {
    vok_err("Cannot make integrals: Disc cache is not enabled.\n");
    return -1;
  }
  // Checked before the sizes are computed: an order past the expansions'
  // would overflow the matrix size, and each whole Angstrom is a file in
  // the cache.
  if (N < 1 || N > TM_MAX_ORDER || !(Rmax > 0.0 && Rmax <= TM_MAX_R)) {
    vok_err("Cannot make integrals to N=%d, R=%g: the order must lie within 1 to %d and the "
            "distance above 0, up to %g A.\n",
            N, Rmax, (int)TM_MAX_ORDER, TM_MAX_R);
    return -1;
  }
  translation_handle h;
  tm_init(&h);
  int previous = tm_mode(1), r = (int)Rmax;
  vok_msg("Making all translation matrices to N=%d, R=%d...\n", N, r);
  // Whole distances 1..r, then the quarters, then the tenths: through the key
  // rule these are every part the cached path can ask for.
  auto fetch = [&](float R) {
    for (int kind = 1; kind >= 0; kind--) {
      tm_get(N, kind, &h, R);
      tm_free(&h);
    }
  };
  for (int d = 1; d <= r; d++) fetch((float)d);
  for (int i = 0; i < 2; i++) fetch((float)(i * 0.5 + 0.25));
  for (int i = 1; i <= 9; i++) fetch((float)(i * 0.1));
  return tm_mode(previous);
}

int tm_top_for(int mb) { return mb < 65 ? 25 : mb > 120 ? 33 : 30; }

int tm_top(void) {
  static int n_max = 0;
  if (!n_max) {
    int mb = vok_mb_memory();
    n_max = tm_top_for(mb);
    vok_msg("Found %d MB main memory: setting N_MAX=%d.\n", mb, n_max);
  }
  return n_max;
}
