// Associated Legendre functions and real spherical harmonics, l <= 32.
#include "vok_ylm.h"

#include <cmath>

#include "vok_anlm.h"
#include "vok_fac.h"
#include "vok_jab.h"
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
// Polynomial coefficients

enum {
  CLMJ_SIZE = (YLM_MAX_L + 1) * (YLM_MAX_L + 2) * (YLM_MAX_L + 3) / 6,  // 6545
  LAMBDA_COLS = 16
};

// clmj_tab: for each l, the rows m = 0..l of l - m + 1 coefficients, packed.
static double clmj_tab[CLMJ_SIZE];
static double lambda_tab[YLM_MAX_L + 1][LAMBDA_COLS];
static bool clmj_ready = false;

static int clmj_index(int l, int m, int j) {
  return l * (l + 1) * (l + 2) / 6 + m * (l + 1) - m * (m - 1) / 2 + j;
}

// From Rodrigues' formula, P_l^m / sin^m = (-1)^m d^m P_l / dx^m has at x^j
//   (-1)^(k+l+m) (l+m+j)! / (2^l k! (l-k)! j!),  k = (l+m+j)/2,
// recorded exactly in the factorial ledger and rounded once (the factorials
// as doubles would round five times, and 64! is not exact in a double).
static double rodrigues_coefficient(int l, int m, int j) {
  if ((l + m + j) & 1) return 0.0;
  int k = (l + m + j) / 2;
  sp_fac(1, l + m + j);
  sp_pow(-1, 2, l);
  sp_fac(-1, k);
  sp_fac(-1, l - k);
  sp_fac(-1, j);
  double v = dd_to_double(sp_ans());
  return (k + l + m) & 1 ? -v : v;
}

// The table is filled in the order l, m, j, so the index just counts up; the
// binomial rows are (1 - x)^(l/2) = sum over i of (-1)^i C(l/2, i) x^i.
void plm_init(void) {
  if (clmj_ready) return;
  int k = 0;
  for (int l = 0; l <= YLM_MAX_L; l++)
    for (int m = 0; m <= l; m++)
      for (int j = 0; j <= l - m; j++) clmj_tab[k++] = rodrigues_coefficient(l, m, j);
  for (int l = 0; l <= YLM_MAX_L; l++)
    for (int i = 0; i < LAMBDA_COLS; i++) lambda_tab[l][i] = (i & 1 ? -1.0 : 1.0) * gbcf(i, 0.5 * l);
  clmj_ready = true;
}

double clmj(int l, int m, int j) {
  if (m < 0 || m > l || l > YLM_MAX_L || j < 0 || j > l - m) return 0.0;
  plm_init();
  return clmj_tab[clmj_index(l, m, j)];
}

double plm_lambda(int l, int i) {
  if (l < 0 || l > YLM_MAX_L || i < 0 || i >= LAMBDA_COLS) return 0.0;
  plm_init();
  return lambda_tab[l][i];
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

// The (L+1)^2 orthonormal harmonics y_lm(theta, phi), 0 <= L <= 32.
static void ylm_normalised(int L, double *y, double theta, double phi) {
  double nrm[(YLM_MAX_L + 1) * (YLM_MAX_L + 1)];
  ylm_all_bar(L, y, theta, phi);
  ylm_all_norm(L, nrm);
  int n = alm_size(L);
  for (int i = 0; i < n; i++) y[i] *= nrm[i];
}

double alm_value(int L, const double *a, double theta, double phi) {
  if (L < 0) return 0.0;
  if (L > YLM_MAX_L) L = YLM_MAX_L;
  double y[(YLM_MAX_L + 1) * (YLM_MAX_L + 1)];
  ylm_normalised(L, y, theta, phi);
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

// ---------------------------------------------------------------------------
// Derivatives

// d/dtheta of P_l^m (Condon-Shortley phase) is
//   (1/2) [P_l^(m+1) - (l+m)(l-m+1) P_l^(m-1)]  (m >= 1),  P_l^1  (m = 0),
// which never divides by sin theta. With the constants plm_norm the ratios
// of neighbouring m become the square roots below.
double dplm_dtheta(int l, int m, double theta) {
  if (m < 0) m = -m;
  if (l < 1 || m > l || l > YLM_MAX_L) return 0.0;
  if (m == 0) return std::sqrt((double)l * (l + 1)) * plm(l, 1, theta);
  double up = m < l ? std::sqrt((double)(l + m + 1) * (l - m)) * plm(l, m + 1, theta) : 0.0;
  return 0.5 * (up - std::sqrt((double)(l + m) * (l - m + 1)) * plm(l, m - 1, theta));
}

// The slope d plm / dx at x = cos theta = +-1, where the quotient below is
// 0/0: P_l^0 = P_l with P_l'(1) = l(l+1)/2; P_l^2 = (1-x^2) P_l'' with
// P_l''(1) = (l-1)l(l+1)(l+2)/8, so its slope is -2 P_l''(1) at x = 1;
// P_l^1 = -sqrt(1-x^2) P_l' has an infinite slope; P_l^m for m >= 3 a flat
// one. P_l(-x) = (-1)^l P_l(x) carries each to x = -1.
static double pole_slope(int l, int m, bool south) {
  double v;
  if (m == 0)
    v = 0.5 * l * (l + 1.0);
  else if (m == 1)
    v = HUGE_VAL;
  else if (m == 2)
    v = -0.25 * (l - 1.0) * l * (l + 1.0) * (l + 2.0);
  else
    return 0.0;
  if (south && (l + m + 1) & 1) v = -v;
  return plm_norm(l, m) * v;
}

double dplm(int l, int m, double theta) {
  if (m < 0) m = -m;
  if (l < 1 || m > l || l > YLM_MAX_L) return 0.0;
  double s = std::sin(theta);
  if (s == 0.0) return pole_slope(l, m, std::cos(theta) < 0.0);
  return -dplm_dtheta(l, m, theta) / s;
}

// ---------------------------------------------------------------------------
// Integrals over a band of polar angles

// plm(l, m, theta) = sqrt((2l+1)/2) d^l_m0(theta) (m >= 0), so the Fourier
// form of the small-d elements (vok_jab.h) gives it as a cosine series (m
// even) or a sine series (m odd) of degree l: coefficients into c[0..l],
// 1 returned for a sine series.
static int plm_fourier(int l, int m, double *c) {
  int odd = dljm_fourier(l, m, 0, c);
  double f = std::sqrt(0.5 * (2 * l + 1));
  for (int k = 0; k <= l; k++) c[k] *= f;
  return odd;
}

// The integral of sum over k = 0..K of c[k] cos(k theta) (sine series: sin)
// times sin theta from t1 to t2, term by term from the antiderivatives
//   cos(k t) sin t: cos((k-1)t)/(2(k-1)) - cos((k+1)t)/(2(k+1)), -cos(2t)/4 at k = 1,
//   sin(k t) sin t: sin((k-1)t)/(2(k-1)) - sin((k+1)t)/(2(k+1)), t/2 - sin(2t)/4 at k = 1.
// K <= 2 YLM_MAX_L.
static double band_integral(int odd, const double *c, int K, double t1, double t2) {
  double c1[2 * YLM_MAX_L + 2], s1[2 * YLM_MAX_L + 2], c2[2 * YLM_MAX_L + 2], s2[2 * YLM_MAX_L + 2];
  azimuth_row(K + 1, c1, s1, t1);
  azimuth_row(K + 1, c2, s2, t2);
  const double *e1 = odd ? s1 : c1, *e2 = odd ? s2 : c2;
  double sum = 0.0;
  for (int k = odd; k <= K; k++) {
    int b = k > 0 ? k - 1 : 1;  // cos(-t) = cos t; the k = 0 sine term is 0
    double lower = k == 1 ? (odd ? 0.5 * (t2 - t1) : 0.0) : 0.5 * (e2[b] - e1[b]) / (k - 1);
    sum += c[k] * (lower - 0.5 * (e2[k + 1] - e1[k + 1]) / (k + 1));
  }
  return sum;
}

double iplm(int l, int m, double theta1, double theta2) {
  if (m < 0) m = -m;
  if (l < 0 || m > l || l > YLM_MAX_L) return 0.0;
  double c[YLM_MAX_L + 1];
  int odd = plm_fourier(l, m, c);
  return band_integral(odd, c, l, theta1, theta2);
}

// Both factors are series of one kind (same m): the products
//   cos a t cos b t = (cos (a-b)t + cos (a+b)t)/2,
//   sin a t sin b t = (cos (a-b)t - cos (a+b)t)/2
// make a cosine series of degree k + l.
double ipklm(int k, int l, int m, double theta1, double theta2) {
  if (m < 0) m = -m;
  if (k < 0 || l < 0 || m > k || m > l || k > YLM_MAX_L || l > YLM_MAX_L) return 0.0;
  double a[YLM_MAX_L + 1], b[YLM_MAX_L + 1], g[2 * YLM_MAX_L + 1] = {0.0};
  int odd = plm_fourier(k, m, a);
  plm_fourier(l, m, b);
  double sign = odd ? -1.0 : 1.0;
  for (int i = 0; i <= k; i++)
    for (int j = 0; j <= l; j++) {
      double h = 0.5 * a[i] * b[j];
      g[i > j ? i - j : j - i] += h;
      g[i + j] += sign * h;
    }
  return band_integral(0, g, k + l, theta1, theta2);
}

// ---------------------------------------------------------------------------
// The older coefficient table

// old_tab[l][m][j]: the coefficient of cos^j(theta) in P_l^m / sin^m(theta),
// zero unless l + m + j is even.
static double old_tab[YLM_MAX_L + 1][YLM_MAX_L + 1][YLM_MAX_L + 1];
static bool old_ready = false;
static bool short_switch = false;

void plm_init_old(void) {
  for (int l = 0; l <= YLM_MAX_L; l++)
    for (int m = 0; m <= l; m++)
      for (int j = 0; j <= l - m; j++)
        old_tab[l][m][j] = short_switch && m > 0 ? -(j + 1.0) * old_tab[l][m - 1][j + 1] : clmj(l, m, j);
  old_ready = true;
}

void ylm_short(int flag) { short_switch = flag != 0; }

double plm_series_old(int l, int m, double theta) {
  if (m < 0) m = -m;
  if (l < 0 || m > l || l > YLM_MAX_L) return 0.0;
  if (!old_ready) plm_init_old();
  if (theta < 0.0) theta = 0.0;
  if (theta > M_PI) theta = M_PI;
  double x = std::cos(theta), sum = 0.0;
  for (int j = l - m; j >= 0; j--) sum = sum * x + old_tab[l][m][j];
  return sin_theta_n(m, theta) * sum;
}

// With x = cos theta the band integral of the two functions is the integral
// from cos theta2 to cos theta1 of (1-x^2)^m p_k(x) p_l(x) dx, a polynomial
// of degree k + l integrated term by term. The powers of the two limits come
// from the theta and delta caches.
double ipklm_old(int k, int l, int m, double theta1, double theta2) {
  if (m < 0) m = -m;
  if (k < 0 || l < 0 || m > k || m > l || k > YLM_MAX_L || l > YLM_MAX_L) return 0.0;
  if (!old_ready) plm_init_old();
  double pq[2 * YLM_MAX_L + 1] = {0.0}, g[2 * YLM_MAX_L + 1] = {0.0};
  for (int i = 0; i <= k - m; i++)
    for (int j = 0; j <= l - m; j++) pq[i + j] += old_tab[k][m][i] * old_tab[l][m][j];
  for (int i = 0; i <= m; i++) {
    double b = (i & 1 ? -1.0 : 1.0) * gbcf(i, m);  // (1-x^2)^m at x^(2i)
    for (int j = 0; j <= k + l - 2 * m; j++) g[2 * i + j] += b * pq[j];
  }
  double sum = 0.0;
  for (int j = 0; j <= k + l; j++) sum += g[j] * (cos_theta_n(j + 1, theta1) - cos_delta_n(j + 1, theta2)) / (j + 1);
  return plm_norm(k, m) * plm_norm(l, m) * sum;
}

// ---------------------------------------------------------------------------
// Potential of a charged shell

// 1/|r - r'| = sum over l of 4 pi/(2l+1) r<^l / r>^(l+1) sum over m of
// y_lm(r) y_lm(r'), so a charge per unit solid angle sum a(l,m) y_lm on the
// sphere of radius r1 gives at (r2, theta, phi) the sum over l of
// 4 pi/(2l+1) r<^l / r>^(l+1) sum over m of a(l,m) y_lm(theta, phi).
double ylm_potential(int L, const double *a, double r1, double r2, double theta, double phi) {
  if (L < 0) return 0.0;
  if (L > YLM_MAX_L) L = YLM_MAX_L;
  double y[(YLM_MAX_L + 1) * (YLM_MAX_L + 1)];
  ylm_normalised(L, y, theta, phi);
  double rl = r2 > r1 ? r1 : r2, rg = r2 > r1 ? r2 : r1, q = rl / rg, w = 1.0 / rg, sum = 0.0;
  for (int l = 0; l <= L; l++, w *= q) {
    double s = 0.0;
    for (int m = -l; m <= l; m++) s += a[alm_index(l, m)] * y[alm_index(l, m)];
    sum += 4.0 * M_PI / (2 * l + 1) * w * s;
  }
  return sum;
}
