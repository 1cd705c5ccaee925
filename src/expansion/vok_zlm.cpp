// Complex coefficient layouts and conversions for the FFT correlations.
#include "vok_zlm.h"

#include <cmath>

#include "vok_anlm.h"
#include "vok_jab.h"
#include "vok_log.h"
#include "vok_trig.h"
#include "vok_vm.h"
#include "vok_ylm.h"

static const double S = 0.7071067811865475;  // 1/sqrt2
enum { ZLM_L = 32, ZLM_W = 2 * ZLM_L + 1 };

// ---------------------------------------------------------------------------
// Block conversions on one centred l-block

// Forward conversion of one block A into c. si = +1 is convention P, -1 is
// convention Z (i replaced by -i):
//   c(0) = A(0), c(+m) = s (A(m) - si i A(-m)), c(-m) = sigma s (A(m) + si i A(-m)).
// A(m) - i A(-m) has parts (Re A(m) + Im A(-m), Im A(m) - Re A(-m)).
static void to_complex(int l, const complex_value *A, complex_value *c, double si) {
  c[0] = A[0];
  for (int m = 1; m <= l; m++) {
    complex_value p = A[m], q = A[-m];
    double sig = m & 1 ? -S : S;
    c[m] = {S * (p.re + si * q.im), S * (p.im - si * q.re)};
    c[-m] = {sig * (p.re - si * q.im), sig * (p.im + si * q.re)};
  }
}

// The inverse: A(0) = c(0), A(+m) = s (c(+m) + sigma c(-m)),
// A(-m) = -si i s (sigma c(-m) - c(+m)).
static void from_complex(int l, const complex_value *c, complex_value *A, double si) {
  A[0] = c[0];
  for (int m = 1; m <= l; m++) {
    complex_value p = c[m], q = c[-m];
    double sig = m & 1 ? -1.0 : 1.0;
    complex_value d = {sig * q.re - p.re, sig * q.im - p.im};
    A[m] = {S * (p.re + sig * q.re), S * (p.im + sig * q.im)};
    A[-m] = {si * S * d.im, -si * S * d.re};
  }
}

// Offsets of the m = 0 element of every block of a layout: (n, l) blocks of
// an anlm vector of order N, or l blocks of an alm vector of order L.
template <typename F>
static void anlm_blocks(int N, F f) {
  for (int n = 1; n <= N; n++)
    for (int l = 0; l < n; l++) f(l, anlm_index(n, l, 0));
}

template <typename F>
static void alm_blocks(int L, F f) {
  for (int l = 0; l <= L; l++) f(l, alm_index(l, 0));
}

// Forward conversion of every block; the block input is A = a + i b (either
// may be null) or the complex z when given.
template <typename Blocks>
static void convert_in(Blocks blocks, const double *a, const double *b, const complex_value *z, complex_value *out,
                       double si) {
  blocks([&](int l, int k) {
    complex_value buf[ZLM_W], *A = buf + ZLM_L;
    for (int m = -l; m <= l; m++) A[m] = z ? z[k + m] : complex_value{a ? a[k + m] : 0.0, b ? b[k + m] : 0.0};
    to_complex(l, A, out + k, si);
  });
}

// Inverse conversion of every block into the complex out, or into the real
// parts a when out is null.
template <typename Blocks>
static void convert_out(Blocks blocks, const complex_value *in, complex_value *out, double *a, double si) {
  blocks([&](int l, int k) {
    complex_value buf[ZLM_W], *A = buf + ZLM_L;
    from_complex(l, in + k, A, si);
    for (int m = -l; m <= l; m++) {
      if (out) out[k + m] = A[m];
      if (a) a[k + m] = A[m].re;
    }
  });
}

static auto anlm_of(int N) {
  return [N](auto f) { anlm_blocks(N, f); };
}
static auto alm_of(int L) {
  return [L](auto f) { alm_blocks(L, f); };
}

// ---------------------------------------------------------------------------
// Arrays of n complex numbers

void zjoin(int n, const double *re, const double *im, complex_value *out) {
  for (int k = 0; k < n; k++) out[k] = {re ? re[k] : 0.0, im ? im[k] : 0.0};
}

void zsplit(int n, const complex_value *z, double *re, double *im) {
  if (re) zreal(n, z, re);
  if (im) zimag(n, z, im);
}

void zconj(int n, const complex_value *in, complex_value *out) {
  for (int k = 0; k < n; k++) out[k] = {in[k].re, -in[k].im};
}

void zd2zf(int n, const complex_value *in, complex_float *out) {
  for (int k = 0; k < n; k++) out[k] = {(float)in[k].re, (float)in[k].im};
}

void zreal(int n, const complex_value *z, double *out) {
  for (int k = 0; k < n; k++) out[k] = z[k].re;
}

void zimag(int n, const complex_value *z, double *out) {
  for (int k = 0; k < n; k++) out[k] = z[k].im;
}

void zzreal(int n, const complex_dd *z, double *out) {
  for (int k = 0; k < n; k++) out[k] = z[k].re.hi;
}

void zzimag(int n, const complex_dd *z, double *out) {
  for (int k = 0; k < n; k++) out[k] = z[k].im.hi;
}

complex_value znegi_m(int m) {
  // i^m read at (m mod 4) + 3, the remainder taking the sign of m.
  static const complex_value units[7] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  return units[m % 4 + 3];
}

// ---------------------------------------------------------------------------
// Radial-angular vectors

void qnlm_abnlm(int N, const double *a, const double *b, complex_value *out) {
  convert_in(anlm_of(N), a, b, nullptr, out, 1.0);
}

void qnlm_cnlm(int N, const complex_value *in, complex_value *out) {
  convert_in(anlm_of(N), nullptr, nullptr, in, out, 1.0);
}

void qnlm_conj(int N, const complex_value *in, complex_value *out) { zconj(anlm_size(N), in, out); }

void qnlm_anlm(int N, const double *a, complex_value *out) { convert_in(anlm_of(N), a, nullptr, nullptr, out, 1.0); }

void cnlm_qnlm(int N, const complex_value *in, complex_value *out) {
  convert_out(anlm_of(N), in, out, nullptr, 1.0);
}

void anlm_qnlm(int N, const complex_value *in, double *a) { convert_out(anlm_of(N), in, nullptr, a, 1.0); }

complex_value zanlm_sum(int N, const complex_value *a, const complex_value *b) {
  double re = 0.0, im = 0.0;
  for (int k = 0; k < anlm_size(N); k++) {
    re += a[k].re * b[k].re - a[k].im * b[k].im;
    im += a[k].re * b[k].im + a[k].im * b[k].re;
  }
  return {re, im};
}

complex_value zanlm_dot(int nsets, int N, const complex_value *a, const complex_value *b) {
  complex_value s = {0.0, 0.0};
  int n = anlm_size(N);
  for (int k = 0; k < nsets; k++) {
    complex_value t = zanlm_sum(N, a + (long)k * n, b + (long)k * n);
    s.re += t.re;
    s.im += t.im;
  }
  return s;
}

// exp(-i m x) for m = -M..M into a centred array.
static void phase_row(int M, complex_value *e, double x) {
  for (int m = 0; m <= M; m++) {
    double c = cos_m_phi(m, x), s = sin_m_phi(m, x);
    e[m] = {c, -s};
    e[-m] = {c, s};
  }
}

static complex_value zmul(complex_value a, complex_value b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

void zanlm_rot_phi(int N, const complex_value *in, complex_value *out, double phi) {
  if (N < 1) return;
  complex_value buf[ZLM_W], *e = buf + ZLM_L;
  phase_row(N - 1, e, phi);
  anlm_blocks(N, [&](int l, int k) {
    for (int m = -l; m <= l; m++) out[k + m] = zmul(e[m], in[k + m]);
  });
}

// The rotation coefficients D^l_mm' = exp(-i m alpha) d_mm'(beta)
// exp(-i m' gamma), l = 0..N-1, block l at l(4l^2-1)/3, row m, column m';
// rebuilt when the angles or the order change.
static complex_value *zrot = nullptr;
static double zrot_alpha = -999.0, zrot_beta = -999.0, zrot_gamma = -999.0;
static int zrot_order = -1;

static int zrot_build(int N, double alpha, double beta, double gamma) {
  if (zrot && N == zrot_order && alpha == zrot_alpha && beta == zrot_beta && gamma == zrot_gamma) return 0;
  if (!zrot) {
    int total = (ZLM_L + 1) * (4 * (ZLM_L + 1) * (ZLM_L + 1) - 1) / 3;
    zrot = (complex_value *)vok_vm_get(total * sizeof(complex_value));
    if (!zrot) {
      vok_err("zanlm_rotate: no memory for the rotation coefficients\n");
      return -1;
    }
  }
  complex_value ea_buf[ZLM_W], eg_buf[ZLM_W], *ea = ea_buf + ZLM_L, *eg = eg_buf + ZLM_L;
  for (int m = -(N - 1); m <= N - 1; m++) {
    ea[m] = {std::cos(m * alpha), -std::sin(m * alpha)};
    eg[m] = {std::cos(m * gamma), -std::sin(m * gamma)};
  }
  for (int l = 0; l < N; l++) {
    complex_value *D = zrot + l * (4 * l * l - 1) / 3;
    for (int m = -l; m <= l; m++)
      for (int mp = -l; mp <= l; mp++) {
        complex_value p = zmul(ea[m], eg[mp]);
        double d = dljm(l, m, mp, beta);
        D[(m + l) * (2 * l + 1) + mp + l] = {d * p.re, d * p.im};
      }
  }
  zrot_alpha = alpha;
  zrot_beta = beta;
  zrot_gamma = gamma;
  zrot_order = N;
  return 0;
}

int zanlm_rotate(int N, const complex_value *in, complex_value *out, double alpha, double beta, double gamma) {
  if (N < 1) return 0;
  if (zrot_build(N, alpha, beta, gamma) < 0) return -1;
  anlm_blocks(N, [&](int l, int k) {
    const complex_value *D = zrot + l * (4 * l * l - 1) / 3;
    for (int m = -l; m <= l; m++) {
      complex_value s = {0.0, 0.0};
      for (int mp = -l; mp <= l; mp++) {
        complex_value t = zmul(D[(m + l) * (2 * l + 1) + mp + l], in[k + mp]);
        s.re += t.re;
        s.im += t.im;
      }
      out[k + m] = s;
    }
  });
  return 0;
}

// ---------------------------------------------------------------------------
// Angular-only vectors

void qlm_ablm(int L, const double *a, const double *b, complex_value *out) {
  convert_in(alm_of(L), a, b, nullptr, out, 1.0);
}

void qlm_clm(int L, const complex_value *in, complex_value *out) {
  convert_in(alm_of(L), nullptr, nullptr, in, out, 1.0);
}

void qlm_alm(int L, const double *a, complex_value *out) { convert_in(alm_of(L), a, nullptr, nullptr, out, 1.0); }

void clm_qlm(int L, const complex_value *in, complex_value *out) { convert_out(alm_of(L), in, out, nullptr, 1.0); }

void alm_qlm(int L, const complex_value *in, double *a) { convert_out(alm_of(L), in, nullptr, a, 1.0); }

void zlm_clm(int L, const complex_value *in, complex_value *out) {
  convert_in(alm_of(L), nullptr, nullptr, in, out, -1.0);
}

void zlm_ylm(int L, const double *a, complex_value *out) { convert_in(alm_of(L), a, nullptr, nullptr, out, -1.0); }

void clm_zlm(int L, const complex_value *in, complex_value *out) { convert_out(alm_of(L), in, out, nullptr, -1.0); }

void ylm_zlm(int L, const complex_value *in, double *a) { convert_out(alm_of(L), in, nullptr, a, -1.0); }

void zlm_all_bar(int L, complex_value *out, double theta, double phi) {
  if (L < 0) return;
  if (L > ZLM_L) L = ZLM_L;
  double y[(ZLM_L + 1) * (ZLM_L + 1)];
  ylm_all_bar(L, y, theta, phi);
  zlm_ylm(L, y, out);
}

complex_value zeim(int m, double phi) {
  const double r = 0.3989422804014327;  // 1/sqrt(2 pi)
  return {cos_m_phi(m, phi) * r, sin_m_phi(m, phi) * r};
}

complex_value zlm(int l, int m, double theta, double phi) {
  double q = qlm(l, m, theta);
  complex_value e = zeim(m, phi);
  return {q * e.re, q * e.im};
}
