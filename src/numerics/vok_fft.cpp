// Power-of-two Fourier and Hartley transforms: see vok_fft.h.
//
// Both fast transforms are decimation in time on input in bit-reversed order.
// Entry k of the trigonometric tables stands for the angle pi k / N, so the
// twiddle of angle 2 pi j / L (a block of L points) is entry j N / (L/2).
//
// The Hartley transform H[j] = sum_k h[k] cas(2 pi j k / N), cas = cos + sin,
// is real to real. Merging the transforms E and O (length M) of the even and
// odd samples into one of length 2M:
//
//   H[k]     = E[k] + cos(pi k / M) O[k] + sin(pi k / M) O[M - k]
//   H[k + M] = E[k] - cos(pi k / M) O[k] - sin(pi k / M) O[M - k]
//
// (indices of O modulo M). Index k and its mirror M - k read the same two
// values of O, so they are done together. The fast transform fuses two such
// merges into one radix-4 pass: four blocks of size k1 (holding the samples
// 0, 2, 1, 3 mod 4 of the result) become one of size 4 k1, with the angle
// theta = pi k / (2 k1) for the second merge and 2 theta for the first. The
// first pass transforms blocks of 8 points (np odd) or 16 points (np even)
// written out in full, so the radix-4 passes end exactly at N.
#include "vok_fft.h"

#include "vok_log.h"
#include "vok_vm.h"

#include <cmath>
#include <cstring>

// The process's transform tables (one set, for the current N).
struct fft_tables {
  int np;         // log2 N; 0 when no tables are held
  int nn;         // N
  double *cosx;   // cos(pi k / N)
  double *sinp;   // sin(pi k / N)
  double *sinm;   // -sin(pi k / N)
  int *order;     // k with its np low bits reversed
  double *wrkr;   // work arrays of N doubles
  double *wrki;
  int fft_by_fht; // Hartley mode
};

static fft_tables ft = {0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1};

static const int np_max = 30;
static const double pi = 3.14159265358979323846;
static const double r_two = 1.41421356237309504880;   // sqrt(2)
static const double r_half = 0.70710678118654752440;  // 1/sqrt(2) = cos(pi/4)
static const double c_pi8 = 0.92387953251128675613;   // cos(pi/8)
static const double s_pi8 = 0.38268343236508977173;   // sin(pi/8)

// ---------------------------------------------------------------------------
// Hartley transform

// 2 points: sum and difference.
static inline void fht2(double *x) {
  double a = x[0], b = x[1];
  x[0] = a + b;
  x[1] = a - b;
}

// 4 points in bit-reversed order (x0, x2, x1, x3): two 2-point transforms,
// then H0, H2 = sum and difference of the constant terms, H1, H3 of the others.
static inline void fht4(double *x) {
  double a0 = x[0] + x[1], a1 = x[0] - x[1];
  double b0 = x[2] + x[3], b1 = x[2] - x[3];
  x[0] = a0 + b0;
  x[2] = a0 - b0;
  x[1] = a1 + b1;
  x[3] = a1 - b1;
}

// 8 points: two 4-point transforms merged (M = 4). k = 0 and 2 have the
// angles 0 and pi/2; k = 1 and its mirror 3 have pi/4 and 3 pi/4, where
// |cos| = sin = 1/sqrt(2).
static inline void fht8(double *x) {
  fht4(x);
  fht4(x + 4);
  double e0 = x[0], e1 = x[1], e2 = x[2], e3 = x[3];
  double o0 = x[4], o2 = x[6];
  double t1 = r_half * (x[5] + x[7]);
  double t2 = r_half * (x[5] - x[7]);
  x[0] = e0 + o0;
  x[4] = e0 - o0;
  x[2] = e2 + o2;
  x[6] = e2 - o2;
  x[1] = e1 + t1;
  x[5] = e1 - t1;
  x[3] = e3 + t2;
  x[7] = e3 - t2;
}

// Radix-4 pass on the group of 4 k1 points at x, positions 0, k1, 2 k1, 3 k1
// (theta = 0) and h, k1 + h, 2 k1 + h, 3 k1 + h with h = k1 / 2 (theta =
// pi/4, 2 theta = pi/2).
static inline void r4_ends(double *x, int k1) {
  double x0 = x[0], x1 = x[k1], x2 = x[2 * k1], x3 = x[3 * k1];
  double u0 = x0 + x1, u1 = x0 - x1, v0 = x2 + x3, v1 = x2 - x3;
  x[0] = u0 + v0;
  x[2 * k1] = u0 - v0;
  x[k1] = u1 + v1;
  x[3 * k1] = u1 - v1;

  // Here the first merge has cos = 0, sin = 1, so u = (a + b, a - b) and
  // v = (c + d, c - d); the second adds (v0 + v1) / sqrt(2) = sqrt(2) c and
  // (v0 - v1) / sqrt(2) = sqrt(2) d.
  double *y = x + k1 / 2;
  double a = y[0], b = y[k1], c = y[2 * k1], d = y[3 * k1];
  double uh = a + b, uh1 = a - b;
  double t1 = r_two * c, t2 = r_two * d;
  y[0] = uh + t1;
  y[2 * k1] = uh - t1;
  y[k1] = uh1 + t2;
  y[3 * k1] = uh1 - t2;
}

// Radix-4 pass on the eight positions of the group at x that angle index k
// (0 < k < k1/2) ties together: k, k1 -+ k, 2 k1 -+ k, 3 k1 -+ k, 4 k1 - k.
// (c1, s1) is theta = pi k / (2 k1), (c2, s2) is 2 theta.
static inline void r4_group(double *x, int k1, int k, double c1, double s1, double c2,
                            double s2) {
  double *p = x + k, *q = x + k1 - k;  // p[j k1] = position j k1 + k, etc.
  // First merge (angle 2 theta, M = k1) of blocks 0, 1 into u and 2, 3 into v.
  double t1 = c2 * p[k1] + s2 * q[k1];
  double t2 = s2 * p[k1] - c2 * q[k1];
  double u_k = p[0] + t1, u_k1k = p[0] - t1;   // u at k, k1 + k
  double u_k1mk = q[0] + t2, u_2k1mk = q[0] - t2;  // u at k1 - k, 2 k1 - k
  t1 = c2 * p[3 * k1] + s2 * q[3 * k1];
  t2 = s2 * p[3 * k1] - c2 * q[3 * k1];
  double v_k = p[2 * k1] + t1, v_k1k = p[2 * k1] - t1;
  double v_k1mk = q[2 * k1] + t2, v_2k1mk = q[2 * k1] - t2;
  // Second merge (M = 2 k1): index k (theta) with its mirror 2 k1 - k, and
  // index k1 - k (pi/2 - theta: cos = s1, sin = c1) with its mirror k1 + k.
  t1 = c1 * v_k + s1 * v_2k1mk;
  t2 = s1 * v_k - c1 * v_2k1mk;
  p[0] = u_k + t1;
  p[2 * k1] = u_k - t1;
  q[k1] = u_2k1mk + t2;
  q[3 * k1] = u_2k1mk - t2;
  t1 = s1 * v_k1mk + c1 * v_k1k;
  t2 = c1 * v_k1mk - s1 * v_k1k;
  q[0] = u_k1mk + t1;
  q[2 * k1] = u_k1mk - t1;
  p[k1] = u_k1k + t2;
  p[3 * k1] = u_k1k - t2;
}

// 16 points: four 4-point transforms, then the radix-4 pass with k1 = 4.
static inline void fht16(double *x) {
  fht4(x);
  fht4(x + 4);
  fht4(x + 8);
  fht4(x + 12);
  r4_ends(x, 4);
  r4_group(x, 4, 1, c_pi8, s_pi8, r_half, r_half);
}

// The Hartley transform of the N points of f, given in bit-reversed order.
static void vok_do_fht(double *f) {
  const int n = ft.nn, np = ft.np;
  if (np == 1) {
    fht2(f);
    return;
  }
  if (np == 2) {
    fht4(f);
    return;
  }
  int s = (np & 1) ? 3 : 4;
  if (s == 3)
    for (int g = 0; g < n; g += 8) fht8(f + g);
  else
    for (int g = 0; g < n; g += 16) fht16(f + g);

  for (; s < np; s += 2) {
    const int k1 = 1 << s, stride = n / (2 * k1);
    for (int g = 0; g < n; g += 4 * k1) {
      double *x = f + g;
      r4_ends(x, k1);
      for (int k = 1; k < k1 / 2; k++) {
        double c1 = ft.cosx[k * stride], s1 = ft.sinp[k * stride];
        r4_group(x, k1, k, c1, s1, c1 * c1 - s1 * s1, 2.0 * c1 * s1);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Complex transform

// The complex transform of (re, im), given in bit-reversed order, with sign
// s of the exponent: the tables hold the angles pi k / N.
static void vok_do_fft(int s, double *re, double *im) {
  vok_fft_butterflies(ft.nn, ft.nn, ft.cosx, s > 0 ? ft.sinp : ft.sinm, re, im);
}

// In-place bit-reversal permutation of N doubles.
static void bit_reverse(double *x) {
  for (int i = 0; i < ft.nn; i++) {
    int j = ft.order[i];
    if (i < j) vok_swap(x + i, x + j);
  }
}

// A complex transform as two Hartley transforms. Splitting a sequence y into
// its even and odd parts in k (k <-> N - k), sum y cas = sum E(y) cos + O(y)
// sin, so Re X = H(p) and Im X = H(q) with
//   p = E(re) - s O(im),  q = E(im) + s O(re).
// Entries 0 and N/2 are their own mirrors and stay as they are.
static void vok_setup_fht(int s, double *re, double *im) {
  const int n = ft.nn;
  for (int k = 1; k < n / 2; k++) {
    int m = n - k;
    double er = 0.5 * (re[k] + re[m]), or_ = 0.5 * (re[k] - re[m]);
    double ei = 0.5 * (im[k] + im[m]), oi = 0.5 * (im[k] - im[m]);
    re[k] = er - s * oi;
    re[m] = er + s * oi;
    im[k] = ei + s * or_;
    im[m] = ei - s * or_;
  }
}

// ---------------------------------------------------------------------------
// Series paths

// Path 1: the series as one Hartley transform. Term k of the series is
// a cos + b sin = h[k] cas(x) + h[N - k] cas(-x) with h[k] = (a + b) / 2 and
// h[N - k] = (a - b) / 2, zero between; h goes straight into f in
// bit-reversed order. Needs 2 n <= N.
static void hartley_series(int n, const double *a, const double *b, double *f) {
  const int nn = ft.nn;
  const int *order = ft.order;
  f[0] = 0.5 * (a[0] + b[0]);  // order[0] = 0
  for (int k = 1; k < n; k++) {
    f[order[k]] = 0.5 * (a[k] + b[k]);
    f[order[nn - k]] = 0.5 * (a[k] - b[k]);
  }
  for (int k = n; k <= nn - n; k++) f[order[k]] = 0.0;
  vok_do_fht(f);
}

// cos and sin of 2 pi q / N for 0 <= q < N from the half-turn tables.
static inline void turn_cs(int q, double *c, double *s) {
  int i = 2 * q;
  if (i < ft.nn) {
    *c = ft.cosx[i];
    *s = ft.sinp[i];
  } else {
    *c = -ft.cosx[i - ft.nn];
    *s = -ft.sinp[i - ft.nn];
  }
}

// Path 2: direct summation, any n (terms beyond N alias as they should).
// Angles j and N - j share the cosines and negate the sines, so each pass
// over the terms gives f[j] = C + S and f[N - j] = C - S.
static void vok_do_own_fs(int n, const double *a, const double *b, double *f) {
  const int nn = ft.nn;
  for (int j = 0; j <= nn / 2; j++) {
    double sc = 0.0, ss = 0.0;
    int q = 0;  // j k mod N
    for (int k = 0; k < n; k++) {
      double c, s;
      turn_cs(q, &c, &s);
      sc += c * a[k];
      ss += s * b[k];
      q += j;
      if (q >= nn) q -= nn;
    }
    f[j] = sc + ss;
    if (j > 0 && j < nn - j) f[nn - j] = sc - ss;
  }
}

// Path 3: the real part of the complex transform (s = +1) of a - i b.
// Needs n <= N.
static void complex_series(int n, const double *a, const double *b, double *f) {
  const int nn = ft.nn;
  double *wi = ft.wrki;
  for (int k = 0; k < nn; k++) {
    f[ft.order[k]] = k < n ? a[k] : 0.0;
    wi[ft.order[k]] = k < n ? -b[k] : 0.0;
  }
  vok_do_fft(1, f, wi);
}

static int need_tables(const char *who) {
  if (ft.np > 0) return 1;
  vok_err("%s: no FFT tables (vok_fft_alloc first).\n", who);
  return 0;
}

// ---------------------------------------------------------------------------
// Public functions

int vok_fft_alloc(int np) {
  if (np == ft.np) return 0;
  vok_fft_free();
  if (np == 0) return 0;
  if (np < 0 || np > np_max) {
    vok_err("vok_fft_alloc: transform size 2^%d out of range (1 to %d).\n", np, np_max);
    return -1;
  }
  const int n = 1 << np;
  // One block: five arrays of N doubles, then the N ints of order.
  double *block = (double *)vok_vm_get(sizeof(double) * 5 * (size_t)n + sizeof(int) * (size_t)n);
  if (!block) return -1;
  ft.cosx = block;
  ft.sinp = block + n;
  ft.sinm = block + 2 * (size_t)n;
  ft.wrkr = block + 3 * (size_t)n;
  ft.wrki = block + 4 * (size_t)n;
  ft.order = (int *)(block + 5 * (size_t)n);
  vok_fft_bit_reversal(np, ft.order);
  for (int k = 0; k < n; k++) {
    double x = pi * k / n;
    ft.cosx[k] = std::cos(x);
    ft.sinp[k] = std::sin(x);
    ft.sinm[k] = -ft.sinp[k];
  }
  ft.np = np;
  ft.nn = n;
  return 0;
}

void vok_fft_free(void) {
  if (ft.np <= 0) return;
  vok_vm_free(ft.cosx);
  ft.np = ft.nn = 0;
  ft.cosx = ft.sinp = ft.sinm = ft.wrkr = ft.wrki = nullptr;
  ft.order = nullptr;
}

int vok_fft_size(void) { return ft.nn; }

int vok_fft_fs(int n, const double *a, const double *b, double *f) {
  if (!need_tables("vok_fft_fs")) return -1;
  const int nn = ft.nn;
  if (n <= 0)
    memset(f, 0, sizeof(double) * nn);
  else if (ft.fft_by_fht && n < nn - n)
    hartley_series(n, a, b, f);
  else if (nn < n || ft.fft_by_fht)
    vok_do_own_fs(n, a, b, f);
  else
    complex_series(n, a, b, f);
  return 0;
}

int vok_fft(int dir, double *re, double *im) {
  if (!need_tables("vok_fft")) return -1;
  const int n = ft.nn, s = dir == 1 ? 1 : -1;
  if (ft.fft_by_fht) {
    vok_setup_fht(s, re, im);
    bit_reverse(re);
    bit_reverse(im);
    vok_do_fht(re);
    vok_do_fht(im);
    return 0;
  }
  for (int k = 0; k < n; k++) {
    ft.wrkr[ft.order[k]] = re[k];
    ft.wrki[ft.order[k]] = im[k];
  }
  vok_do_fft(s, ft.wrkr, ft.wrki);
  memcpy(re, ft.wrkr, sizeof(double) * n);
  memcpy(im, ft.wrki, sizeof(double) * n);
  return 0;
}

void vok_fft_mode(int mode) { ft.fft_by_fht = mode == 1; }

void vok_fft_bit_reversal(int np, int *order) {
  for (int i = 0; i < 1 << np; i++) {
    int r = 0;
    for (int b = 0; b < np; b++)
      if (i & (1 << b)) r |= 1 << (np - 1 - b);
    order[i] = r;
  }
}

// Stage of half-span h: w = exp(s i pi j / h), entry j half / h of the
// tables, and each pair (p, p + h) becomes (x_p + w x_(p+h), x_p - w x_(p+h)).
void vok_fft_butterflies(int n, int half, const double *wr, const double *wi, double *re, double *im) {
  for (int h = 1; h < n; h *= 2) {
    const int step = half / h;
    for (int j = 0; j < h; j++) {
      double cr = wr[j * step], ci = wi[j * step];
      for (int p = j; p < n; p += 2 * h) {
        int q = p + h;
        double tr = cr * re[q] - ci * im[q];
        double ti = cr * im[q] + ci * re[q];
        re[q] = re[p] - tr;
        im[q] = im[p] - ti;
        re[p] += tr;
        im[p] += ti;
      }
    }
  }
}

void vok_swap(double *p, double *q) {
  double t = *p;
  *p = *q;
  *q = t;
}

int vok_do_fht_fs_ref(int n, const double *a, const double *b, double *f) {
  if (!need_tables("vok_do_fht_fs_ref")) return -1;
  const int nn = ft.nn;
  if (2 * n > nn) {
    vok_err("vok_do_fht_fs_ref: %d terms do not fit a Hartley series of %d points.\n", n, nn);
    return -1;
  }
  double *h = ft.wrkr;
  memset(h, 0, sizeof(double) * nn);
  if (n > 0) h[0] = 0.5 * (a[0] + b[0]);
  for (int k = 1; k < n; k++) {
    h[k] = 0.5 * (a[k] + b[k]);
    h[nn - k] = 0.5 * (a[k] - b[k]);
  }
  for (int j = 0; j < nn; j++) {
    double sum = 0.0;
    int q = 0;  // j k mod N
    for (int k = 0; k < nn; k++) {
      double c, s;
      turn_cs(q, &c, &s);
      sum += h[k] * (c + s);
      q += j;
      if (q >= nn) q -= nn;
    }
    f[j] = sum;
  }
  return 0;
}

int vok_fft_test(void) {
  enum { np = 5, nn = 1 << np, n = 16 };
  if (vok_fft_alloc(np) < 0) return -1;
  double a[n], b[n], s[nn], fht[nn], re[nn], im[nn], cfs[nn];
  for (int k = 0; k < n; k++) {
    a[k] = 1.0 / (k + 1);
    b[k] = (k % 3 - 1) * 0.5 / (k + 1);
  }
  b[0] = a[0];  // the constant term, as every path reads it
  vok_do_own_fs(n, a, b, s);
  hartley_series(n, a, b, fht);
  complex_series(n, a, b, cfs);
  for (int k = 0; k < nn; k++) {
    re[k] = k < n ? a[k] : 0.0;
    im[k] = k < n ? -b[k] : 0.0;
  }
  vok_fft(1, re, im);
  for (int j = 0; j < nn; j++)
    vok_msg("S[%3d]=%10.4e, FHT_FS=%10.4e, FFT=%10.4e, FFT_FS=%10.4e\n", j, s[j], fht[j], re[j],
            cfs[j]);
  vok_fft_free();
  return 0;
}
