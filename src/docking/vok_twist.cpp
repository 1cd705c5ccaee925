#include "vok_twist.h"

#include "vok_fft.h"
#include "vok_log.h"
#include "vok_trig.h"
#include "vok_vm.h"

#include <climits>
#include <cstring>

static const double kTwoPi = 6.283185307179586;

// ---------------------------------------------------------------------------
// Helpers

// Calls f(k) for every index of the window: all of 0..n-1 for span >= n,
// else 0..span/2 and n-span/2..n-1 (span/2 = 0 leaves index 0 alone).
template <class F>
static inline void for_window(int n, int span, F f) {
  if (span >= n) {
    for (int k = 0; k < n; k++) f(k);
    return;
  }
  int h = span / 2;
  for (int k = 0; k <= h && k < n; k++) f(k);
  for (int k = n - h; k < n; k++)
    if (k > h) f(k);
}

// dst[k] += src[k] over the window.
static void window_add(int n, int span, const double *src, double *dst) {
  for_window(n, span, [&](int k) { dst[k] += src[k]; });
}

// Accumulates the per-m sums of the two reductions over one anlm set: with
// p = a1, q = b2 and, when a2 is given, the second pair a2, b1 as well.
// cm and sm point at the m = 0 entries of c and s. Each (m, -m) pair is
// loaded once and feeds all four sums it enters.
static void reduce_into(int N, const double *a1, const double *b2, const double *a2, const double *b1, double *cm,
                        double *sm) {
  for (int n = 1; n <= N; n++)
    for (int l = 0; l < n; l++) {
      int base = n * (n - 1) * (2 * n - 1) / 6 + l * (l + 1);
      const double *x = a1 + base, *y = b2 + base;
      if (a2) {
        const double *u = a2 + base, *v = b1 + base;
        double z = x[0] * y[0] + u[0] * v[0];
        cm[0] += z;
        sm[0] += z;
        for (int m = 1; m <= l; m++) {
          double xp = x[m], xn = x[-m], yp = y[m], yn = y[-m];
          double up = u[m], un = u[-m], vp = v[m], vn = v[-m];
          cm[m] += xp * yp + up * vp;
          cm[-m] += xn * yn + un * vn;
          sm[m] += xp * yn + up * vn;
          sm[-m] += xn * yp + un * vp;
        }
      } else {
        double z = x[0] * y[0];
        cm[0] += z;
        sm[0] += z;
        for (int m = 1; m <= l; m++) {
          double xp = x[m], xn = x[-m], yp = y[m], yn = y[-m];
          cm[m] += xp * yp;
          cm[-m] += xn * yn;
          sm[m] += xp * yn;
          sm[-m] += xn * yp;
        }
      }
    }
}

// Folds the per-m sums into the series: C_0 = c(0), S_0 = s(0);
// C_k = c(k) + c(-k), S_k = s(-k) - s(k).
static void fold(int N, const double *cm, const double *sm, double *cosine, double *sine) {
  cosine[0] = cm[0];
  sine[0] = sm[0];
  for (int k = 1; k < N; k++) {
    cosine[k] = cm[k] + cm[-k];
    sine[k] = sm[-k] - sm[k];
  }
}

// Walks the window from `first` over `steps` comparisons (wrapping at n),
// flagging every candidate that the next step fails to lower. A candidate
// left at the end sits on the window's edge and is flagged; on the full
// circle the edge is no edge: the last index has index 0 after it, and is a
// minimum only when that is higher (else the walk met its well at index 0).
static void pick_walk(int n, int first, int steps, bool candidate, bool circle, const double *E,
                      unsigned char *flags) {
  int cand = candidate ? first : -1, prev = first;
  for (int j = 1; j <= steps; j++) {
    int i = prev + 1 == n ? 0 : prev + 1;
    if (E[i] < E[prev]) {
      cand = i;
    } else if (cand >= 0) {
      flags[cand] = 1;
      cand = -1;
    }
    prev = i;
  }
  if (cand >= 0 && (!circle || E[cand] < E[0])) flags[cand] = 1;
}

// ---------------------------------------------------------------------------
// Twist tables

int twist_table_build(twist_table *t, int n, int m_range) {
  twist_table_free(t);
  if (n < 1 || m_range < 0) {
    vok_err("Twist table for %d twists and |m| <= %d cannot be made.\n", n, m_range);
    return -1;
  }
  int stride = 2 * m_range + 1;
  size_t bytes = sizeof(double) * (size_t)n * (size_t)stride;
  t->ca = (double *)vok_vm_get(bytes);
  t->sa = (double *)vok_vm_get(bytes);
  if (!t->ca || !t->sa) {
    twist_table_free(t);
    return -1;
  }
  t->n = n;
  t->m_range = m_range;
  t->m_stride = stride;
  t->ala = kTwoPi / n;
  for (int k = 0; k < n; k++) {
    double *c = t->ca + (size_t)k * stride + m_range, *s = t->sa + (size_t)k * stride + m_range;
    double phi = k * t->ala;
    for (int m = -m_range; m <= m_range; m++) {
      c[m] = cos_m_phi(m, phi);
      s[m] = sin_m_phi(m, phi);
    }
  }
  return 0;
}

void twist_table_free(twist_table *t) {
  vok_vm_free(t->ca);
  vok_vm_free(t->sa);
  *t = twist_table{};
}

int twist_cache_build(twist_table *t, int n, int m_range) {
  static const int kFft[][2] = {{32, 5}, {64, 6}, {128, 7}, {256, 8}};
  for (const auto &f : kFft)
    if (f[0] == n && vok_fft_alloc(f[1]) != 0) return -1;
  return twist_table_build(t, n, m_range);
}

int alloc_alpha_cache(int n) { return twist_cache_build(&dock.twist, n, dock.m_range); }

void free_alpha_cache(void) { twist_table_free(&dock.twist); }

int num_alpha_samples(int n, double range) {
  if (range <= 0.01) return 1;
  if (range >= kTwoPi) return n;
  int q = (int)(range / (2.0 * (kTwoPi / n)));
  return 2 * (q / 2) + 1;
}

// ---------------------------------------------------------------------------
// Series

double local_prod(int n, const double *a, const double *b) {
  double sum = 0.0;
  for (int i = 0; i < n; i++) sum += a[i] * b[i];
  return sum;
}

void twist_series(const twist_table *t, int N, int span, const double *fc, const double *fs, double *E) {
  if (N > t->m_range + 1) N = t->m_range + 1;
  // Row k at m = 0 onwards holds cos(j k ala), sin(j k ala) for j = 0..m_range.
  for_window(t->n, span, [&](int k) {
    const double *c = t->ca + (size_t)k * t->m_stride + t->m_range;
    const double *s = t->sa + (size_t)k * t->m_stride + t->m_range;
    E[k] = local_prod(N, fc, c) + local_prod(N, fs, s);
  });
}

void twist_series_fft(const twist_table *t, int N, int span, int fft_above, const double *fc, const double *fs,
                      double *E) {
  int n = t->n;
  if (span == n && N > fft_above && N <= 64 && vok_fft_size() == n) {
    // The FFT's Hartley path reads the constant term as (a0 + b0) / 2; the
    // series' sine coefficient of j = 0 multiplies sin 0 and so never counts.
    double b[64];
    memcpy(b, fs, sizeof(double) * (size_t)N);
    b[0] = fc[0];
    vok_fft_fs(N, fc, b, E);
    return;
  }
  twist_series(t, N, span, fc, fs, E);
}

void vok_twist_scan(int N, int n, int span, const double *fc, const double *fs, double *E) {
  // The docker sums by FFT only in FFT mode, and from order 16.
  (void)n;
  twist_series_fft(&dock.twist, N, span, dock.docking_fft > 0 ? 15 : INT_MAX, fc, fs, E);
}

void vok_twist_search(int h, int c, int N, int n, int span) {
  dock_run *r = &dock;
  vok_twist_scan(N, n, span, r->fsh1, r->fsh2, r->s_twist);
  bool force = h >= 2 || c >= 1;
  if (force) {
    for_window(n, span, [&](int k) { r->e_twist[k] = 0.0; });
    for (int j = 1; j < h; j++) {
      vok_twist_scan(N, n, span, r->fsh1 + (size_t)j * N, r->fsh2 + (size_t)j * N, r->w_twist);
      window_add(n, span, r->w_twist, r->e_twist);
    }
    for (int j = 0; j < c; j++) {
      vok_twist_scan(N, n, span, r->fsc1 + (size_t)j * N, r->fsc2 + (size_t)j * N, r->w_twist);
      window_add(n, span, r->w_twist, r->e_twist);
    }
  }
  for_window(n, span, [&](int k) { r->t_twist[k] = force ? r->s_twist[k] + r->e_twist[k] : r->s_twist[k]; });
}

// ---------------------------------------------------------------------------
// Reductions

void vok_matcher_reduce(int N, const double *a, const double *b, double *c, double *s, double *cosine,
                        double *sine) {
  memset(c, 0, sizeof(double) * (size_t)(2 * N - 1));
  memset(s, 0, sizeof(double) * (size_t)(2 * N - 1));
  reduce_into(N, a, b, nullptr, nullptr, c + N - 1, s + N - 1);
  fold(N, c + N - 1, s + N - 1, cosine, sine);
}

void vok_basic_reduce(int N, const double *a1, const double *a2, const double *b1, const double *b2, double *c,
                      double *s, double *cosine, double *sine) {
  memset(c, 0, sizeof(double) * (size_t)(2 * N - 1));
  memset(s, 0, sizeof(double) * (size_t)(2 * N - 1));
  reduce_into(N, a1, b2, a2, b1, c + N - 1, s + N - 1);
  fold(N, c + N - 1, s + N - 1, cosine, sine);
}

void vok_docker_reduce(int sets, int N, const double *a1, const double *a2, const double *b1, const double *b2,
                       double *c, double *s, double *cosine, double *sine) {
  size_t nv = (size_t)N * (N + 1) * (2 * N + 1) / 6;
  for (int j = 0; j < sets; j++)
    vok_basic_reduce(N, a1 + j * nv, a2 + j * nv, b1 + j * nv, b2 + j * nv, c, s, cosine + (size_t)j * N,
                     sine + (size_t)j * N);
}

int vok_reduce_count(int N) {
  int count = 0;
  for (int n = 1; n <= N; n++)
    for (int l = 0; l < n; l++)
      for (int m = -l; m <= l; m++) count++;
  return count;
}

// ---------------------------------------------------------------------------
// Minima

void vok_min_scanner(int n, int span, const double *E, int *index, double *minimum) {
  int best = 0;
  double low = E[0];
  for_window(n, span, [&](int k) {
    if (E[k] < low) {
      low = E[k];
      best = k;
    }
  });
  *index = best;
  *minimum = low;
}

void vok_min_picker(int n, int span, const double *E, unsigned char *flags) {
  memset(flags, 0, (size_t)n);
  if (span < 2 || n < 2) {
    if (n > 0) flags[0] = 1;
    return;
  }
  if (span >= n) {
    pick_walk(n, 0, n - 1, E[0] <= E[n - 1], true, E, flags);
    return;
  }
  pick_walk(n, n - span / 2, span - 1, true, false, E, flags);
}
