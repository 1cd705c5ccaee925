// Associated Legendre functions and real spherical harmonics, l <= 32.
#include "vok_ylm.h"

#include <cmath>

#include "vok_anlm.h"
#include "vok_fac.h"
#include "vok_simd.h"
#include "vok_trig.h"

static const double SQRT_1_2PI = 0.3989422804014327;  // 1/sqrt(2 pi)
static const double SQRT_1_PI = 0.5641895835477563;   // 1/sqrt(pi)
// Within this distance of a pole the tables use the pole series.
static const double POLE_NORTH = 0.01;
static const double POLE_SOUTH = 3.1315926535897933;  // pi - 0.01

enum { PLM_TAB = (YLM_MAX_L + 1) * (YLM_MAX_L + 2) / 2 };  // 561

// ---------------------------------------------------------------------------
// Constant tables, all at the Legendre index l(l+1)/2 + m

// Upward recurrence in l at fixed m (m <= l-2):
//   (l-m) P_l^m = (2l-1) x P_(l-1)^m - (l+m-1) P_(l-2)^m,
// stored as rec_a = (2l-1)/(l-m) and rec_b = (l+m-1)/(l-m).
static double rec_a[PLM_TAB], rec_b[PLM_TAB];
// Pole series prefactor (l+m)! / (2^m m! (l-m)!), see pole_value.
static double pole_pref[PLM_TAB];
// plm_norm(l, m) = sqrt((2l+1)/2 (l-m)!/(l+m)!).
static double norm_tab[PLM_TAB];
static bool tables_ready = false;

static void ylm_init(void) {
  if (tables_ready) return;
  for (int l = 0; l <= YLM_MAX_L; l++)
    for (int m = 0; m <= l; m++) {
      int k = plm_index(l, m);
      rec_a[k] = m <= l - 2 ? (2.0 * l - 1.0) / (l - m) : 0.0;
      rec_b[k] = m <= l - 2 ? (l + m - 1.0) / (l - m) : 0.0;
      pole_pref[k] = fac(l + m) / (std::ldexp(fac(m), m) * fac(l - m));
      norm_tab[k] = std::sqrt((2.0 * l + 1.0) / 2.0 * fac(l - m) / fac(l + m));
    }
  tables_ready = true;
}

// ---------------------------------------------------------------------------
// Kernels

// P_l^m(cos theta) near a pole. With u = sin^2(theta/2),
//   P_l^m(cos theta) = (-1)^m sin^m theta (l+m)!/(2^m m! (l-m)!)
//                      2F1(m-l, m+l+1; m+1; u),
// a polynomial in u of degree l-m whose terms shrink fast for small u, so
// there is no cancellation (the same polynomial in cos theta loses up to five
// digits at l = 32). Near the south pole P_l^m(-x) = (-1)^(l+m) P_l^m(x) is
// used with u = cos^2(theta/2). sin_m is sin^m theta.
static double pole_value(int l, int m, double sin_m, double u, bool south) {
  double f = 1.0;
  for (int k = l - m - 1; k >= 0; k--) {
    double r = (double)(k + m - l) * (k + m + l + 1) / ((double)(k + m + 1) * (k + 1));
    f = fused_madd(r * u, f, 1.0);
  }
  double v = pole_pref[plm_index(l, m)] * sin_m * f;
  int parity = m + (south ? l + m : 0);
  return parity & 1 ? -v : v;
}

// One P_l^m away from the poles: P_m^m by its product, then the upward
// recurrence in l along the column m.
static double plm_column(int l, int m, double x, double s) {
  double p2 = 1.0;
  for (int k = 1; k <= m; k++) p2 *= -(2.0 * k - 1.0) * s;
  if (l == m) return p2;
  double p1 = (2.0 * m + 1.0) * x * p2;
  for (int k = m + 2; k <= l; k++) {
    int i = plm_index(k, m);
    double p = rec_a[i] * x * p1 - rec_b[i] * p2;
    p2 = p1;
    p1 = p;
  }
  return p1;
}

static void plm_table_pole(int L, double *out, double theta) {
  bool south = theta > 1.5707963267948966;
  double h = 0.5 * theta;
  double u = south ? std::cos(h) * std::cos(h) : std::sin(h) * std::sin(h);
  double s = std::sin(theta);
  for (int l = 0; l <= L; l++) {
    double sin_m = 1.0;
    for (int m = 0; m <= l; m++) {
      out[plm_index(l, m)] = pole_value(l, m, sin_m, u, south);
      sin_m *= s;
    }
  }
}

// Upward recurrence in l; the m-loop of each row is independent across m, so
// it runs two lanes at a time. Rows start from P_m^m = -(2m-1) s P_(m-1)^(m-1)
// and P_(m+1)^m = (2m+1) x P_m^m.
static void plm_table_recur(int L, double *out, double theta) {
  double x = std::cos(theta), s = std::sin(theta);
  out[0] = 1.0;
  if (L < 1) return;
  out[1] = x;
  out[2] = -s;
  for (int l = 2; l <= L; l++) {
    double *row = out + plm_index(l, 0);
    const double *r1 = out + plm_index(l - 1, 0);
    const double *r2 = out + plm_index(l - 2, 0);
    const double *a = rec_a + plm_index(l, 0);
    const double *b = rec_b + plm_index(l, 0);
    int mmax = l - 2, m = 0;
    v2d xv = v2_set1(x);
    for (; m + 1 <= mmax; m += 2)
      v2_store(row + m, v2_load(a + m) * xv * v2_load(r1 + m) - v2_load(b + m) * v2_load(r2 + m));
    for (; m <= mmax; m++) row[m] = a[m] * x * r1[m] - b[m] * r2[m];
    double top = r1[l - 1];  // P_(l-1)^(l-1)
    row[l - 1] = (2.0 * l - 1.0) * x * top;
    row[l] = -(2.0 * l - 1.0) * s * top;
  }
}

// cos(m phi) into c[0..M] and sin(m phi) into s[0..M] by the Chebyshev
// recurrence v_(m+1) = 2 cos phi v_m - v_(m-1).
static void azimuth_row(int M, double *c, double *s, double phi) {
  c[0] = 1.0;
  s[0] = 0.0;
  if (M < 1) return;
  c[1] = std::cos(phi);
  s[1] = std::sin(phi);
  double two_c = 2.0 * c[1];
  for (int m = 2; m <= M; m++) {
    c[m] = fused_madd(two_c, c[m - 1], -c[m - 2]);
    s[m] = fused_madd(two_c, s[m - 1], -s[m - 2]);
  }
}

// out centred: out[m] = scale_m cos(m phi), out[-m] = scale_m sin(m phi).
static void azimuth_centred(int M, double *out, double phi, double scale0, double scale) {
  double c[YLM_MAX_L + 1], s[YLM_MAX_L + 1];
  azimuth_row(M, c, s, phi);
  out[0] = scale0;
  for (int m = 1; m <= M; m++) {
    out[m] = scale * c[m];
    out[-m] = scale * s[m];
  }
}

// ---------------------------------------------------------------------------
// Legendre functions

void plm_all_bar(int L, double *out, double theta) {
  if (L < 0) return;
  ylm_init();
  if (theta < POLE_NORTH || theta > POLE_SOUTH)
    plm_table_pole(L, out, theta);
  else
    plm_table_recur(L, out, theta);
}

double plm_series(int l, int m, double theta) {
  if (m < 0) m = -m;
  if (m > l || l < 0) return 0.0;
  ylm_init();
  if (theta < 0.0) theta = 0.0;
  if (theta > M_PI) theta = M_PI;
  if (theta >= POLE_NORTH && theta <= POLE_SOUTH) return plm_column(l, m, std::cos(theta), std::sin(theta));
  bool south = theta > 1.5707963267948966;
  double h = south ? std::cos(0.5 * theta) : std::sin(0.5 * theta);
  return pole_value(l, m, sin_theta_n(m, theta), h * h, south);
}

// ---------------------------------------------------------------------------
// Normalisation and azimuthal factors

double plm_norm(int l, int m) {
  if (m < 0) m = -m;
  if (m > l || l > YLM_MAX_L) return 0.0;
  ylm_init();
  return norm_tab[plm_index(l, m)];
}

double zm_norm(int m) { return m == 0 ? SQRT_1_2PI : SQRT_1_PI; }

double zm_bar(int m, double phi) {
  if (m > 0) return cos_m_phi(m, phi);
  if (m < 0) return sin_m_phi(-m, phi);
  return 1.0;
}

double zm(int m, double phi) { return zm_norm(m) * zm_bar(m, phi); }

void zm_all_bar(int M, double *out, double phi) {
  if (M >= 0) azimuth_centred(M, out + YLM_MAX_L, phi, 1.0, 1.0);
}

void zm_all(int M, double *out, double phi) {
  if (M >= 0) azimuth_centred(M, out + YLM_MAX_L, phi, SQRT_1_2PI, SQRT_1_PI);
}

// ---------------------------------------------------------------------------
// Harmonic tables

void ylm_all_bar(int L, double *out, double theta, double phi) {
  if (L < 0) return;
  double p[PLM_TAB], zbuf[2 * YLM_MAX_L + 1];
  double *z = zbuf + YLM_MAX_L;
  plm_all_bar(L, p, theta);
  azimuth_centred(L, z, phi, 1.0, 1.0);
  for (int l = 0; l <= L; l++) {
    const double *pl = p + plm_index(l, 0);
    double *yl = out + alm_index(l, 0);
    yl[0] = pl[0];
    for (int m = 1; m <= l; m++) {
      yl[m] = pl[m] * z[m];
      yl[-m] = pl[m] * z[-m];
    }
  }
}

void ylm_all_norm(int L, double *out) {
  if (L < 0) return;
  ylm_init();
  for (int l = 0; l <= L; l++) {
    const double *nl = norm_tab + plm_index(l, 0);
    double *yl = out + alm_index(l, 0);
    yl[0] = nl[0] * SQRT_1_2PI;
    for (int m = 1; m <= l; m++) yl[m] = yl[-m] = nl[m] * SQRT_1_PI;
  }
}

// ---------------------------------------------------------------------------
// Single values

static bool direct_switch = false;
static double plm_cache[PLM_TAB];
static double plm_key_theta = -9.0;
static int plm_key_l = -1;

double plm(int l, int m, double theta) {
  if (m < 0) m = -m;
  if (m > l || l < 0 || l > YLM_MAX_L) return 0.0;
  if (direct_switch) return plm_norm(l, m) * plm_series(l, m, theta);
  if (theta != plm_key_theta || l > plm_key_l) {
    plm_all_bar(l, plm_cache, theta);
    plm_key_theta = theta;
    plm_key_l = l;
  }
  return norm_tab[plm_index(l, m)] * plm_cache[plm_index(l, m)];
}

double ylm(int l, int m, double theta, double phi) { return plm(l, m, theta) * zm(m, phi); }

double alm_value(int L, const double *a, double theta, double phi) {
  if (L < 0) return 0.0;
  if (L > YLM_MAX_L) L = YLM_MAX_L;
  double y[(YLM_MAX_L + 1) * (YLM_MAX_L + 1)], nrm[(YLM_MAX_L + 1) * (YLM_MAX_L + 1)];
  ylm_all_bar(L, y, theta, phi);
  ylm_all_norm(L, nrm);
  int n = alm_size(L);
  for (int i = 0; i < n; i++) y[i] *= nrm[i];
  return alm_dot(L, a, y);
}

double qlm(int l, int m, double theta) {
  double v = plm(l, m, theta);
  return m < 0 && (m & 1) ? -v : v;
}

void ylm_direct(int flag) { direct_switch = flag != 0; }

// ---------------------------------------------------------------------------
// Complex harmonics and azimuthal calculus

complex_value eim(int m, double phi) {
  return {cos_m_phi(m, phi) * SQRT_1_2PI, sin_m_phi(m, phi) * SQRT_1_2PI};
}

complex_value cylm(int l, int m, double theta, double phi) {
  double q = qlm(l, m, theta);
  complex_value e = eim(m, phi);
  return {q * e.re, q * e.im};
}

double dzm(int m, double phi) {
  if (m > 0) return -m * sin_m_phi(m, phi) * SQRT_1_PI;
  if (m < 0) return -m * cos_m_phi(-m, phi) * SQRT_1_PI;
  return 0.0;
}

double izm(int m, double phi1, double phi2) {
  if (m > 0) return (std::sin(m * phi2) - std::sin(m * phi1)) * SQRT_1_PI / m;
  if (m < 0) return (std::cos(-m * phi2) - std::cos(-m * phi1)) * SQRT_1_PI / m;
  return (phi2 - phi1) * SQRT_1_2PI;
}

double tn(int n, double x) {
  if (x < -1.0 || x > 1.0) return 0.0;
  if (n <= 0) return SQRT_1_PI;
  return 0.7978845608028654 * std::cos(n * std::acos(x));  // sqrt(2/pi)
}
