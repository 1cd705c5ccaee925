// Radial basis functions: Gauss-Laguerre (GTO) and exponential-Laguerre (ETO).
#include "vok_rnl.h"

#include <cmath>

#include "vok_anlm.h"
#include "vok_fac.h"
#include "vok_log.h"
#include "vok_simd.h"
#include "vok_vm.h"
#include "vok_ylm.h"

enum {
  RNL_MAX_N = 33,
  RNL_TAB = RNL_MAX_N * (RNL_MAX_N + 1) / 2,  // 561
  POW_MAX = 69,
};

static double h_factor = 20.0;
static double h_sqrt = 4.47213595499958;
static double h_norm = 0.14953487812212204;
static double t_factor = 1.0;
static double t_norm = 1.0;

// ---------------------------------------------------------------------------
// Scales

double hnl_scale(void) { return h_factor; }

void hnl_factor(double x) {
  h_factor = x;
  h_sqrt = std::sqrt(x);
  h_norm = std::sqrt(2.0 * std::pow(x, -1.5));
}

double tnl_scale(void) { return 0.5 * t_factor; }

void tnl_factor(double s) {
  t_factor = 2.0 * s;
  t_norm = std::pow(std::fabs(2.0 * s), 1.5);
}

// ---------------------------------------------------------------------------
// Laguerre polynomials

void lna_all_vec(int n, double *out, double a, double x) {
  out[0] = 1.0;
  out[1] = a + 1.0 - x;
  for (int k = 1; k < n; k++) out[k + 1] = ((2.0 * k + a + 1.0 - x) * out[k] - (k + a) * out[k - 1]) / (k + 1.0);
}

// Four parameters a_l = a + l step at a time, in two vector lanes each, so
// the four recurrences
//   L_(k+1) = ((2k + a_l + 1 - x) L_k - (k + a_l) L_(k-1)) / (k+1)
// run side by side instead of one after the other. Lane i (l = l0 + i) writes
// degree k at n = l + 1 + k, whose table position moves on by n from one
// degree to the next; a lane past the order, or past its own last degree,
// writes nothing.
void lna_all_bar(int N, int step, double *out, double a, double x) {
  for (int l0 = 0; l0 < N; l0 += 4) {
    v2d alo = {a + l0 * step, a + (l0 + 1) * step}, ahi = {a + (l0 + 2) * step, a + (l0 + 3) * step};
    v2d plo = v2_zero(), phi = v2_zero(), clo = v2_set1(1.0), chi = v2_set1(1.0);
    int lanes = N - l0 < 4 ? N - l0 : 4, pos[4];
    for (int i = 0; i < lanes; i++) {
      pos[i] = rnl_index(l0 + i + 1, l0 + i);
      out[pos[i]] = 1.0;
    }
    int kmax = N - l0 - 1;  // the last degree of lane 0; lane i stops i earlier
    for (int k = 0; k < kmax; k++) {
      v2d b = v2_set1(2.0 * k + 1.0 - x), kk = v2_set1((double)k), r = v2_set1(1.0 / (k + 1.0));
      v2d nlo = ((b + alo) * clo - (kk + alo) * plo) * r;
      v2d nhi = ((b + ahi) * chi - (kk + ahi) * phi) * r;
      plo = clo;
      phi = chi;
      clo = nlo;
      chi = nhi;
      int n0 = l0 + k + 1;  // n of lane 0 before this step
      if (k + 4 <= kmax) {
        out[pos[0] += n0] = clo[0];
        out[pos[1] += n0 + 1] = clo[1];
        out[pos[2] += n0 + 2] = chi[0];
        out[pos[3] += n0 + 3] = chi[1];
      } else {
        double v[4] = {clo[0], clo[1], chi[0], chi[1]};
        for (int i = 0; i < lanes && k + 1 + i <= kmax; i++) out[pos[i] += n0 + i] = v[i];
      }
    }
  }
}

static double *r_pow = nullptr;  // r_pow[0] = 0, then x^0..x^69 from r_pow[1]
static int r_top = 0;            // the highest power held

const double *set_r_powers(int n, double x) {
  if (n > POW_MAX) {
    vok_wrn("Max power exceeded in r_powers: %d\n", n);
    n = POW_MAX;
  }
  if (!r_pow) {
    r_pow = (double *)vok_vm_get_0((POW_MAX + 2) * sizeof(double));
    if (!r_pow) return nullptr;
    r_pow[1] = 1.0;  // x^0; x^1 = 0 so far, which describes x = 0
    r_top = 1;
  }
  double *p = r_pow + 1;
  if (x == p[1]) {
    for (int k = r_top + 1; k <= n; k++) p[k] = std::pow(x, k);
    if (n > r_top) r_top = n;
  } else {
    p[1] = x;
    for (int k = 2; k <= n; k++) p[k] = std::pow(x, k);
    r_top = n > 1 ? n : 1;
  }
  return p;
}

// ---------------------------------------------------------------------------
// Tables at one radius

// out[n(n-1)/2 + l] *= f[l], the factor e rho^l of each column.
static void scale_columns(int N, double *out, const double *f) {
  for (int n = 1; n <= N; n++) {
    double *row = out + rnl_index(n, 0);
    for (int l = 0; l < n; l++) row[l] *= f[l];
  }
}

// f[l] = e rho^l, l = 0..N-1, by running products.
static void power_column(int N, double *f, double e, double rho) {
  f[0] = e;
  for (int l = 1; l < N; l++) f[l] = f[l - 1] * rho;
}

void hnl_all_bar(int N, double *out, double r) {
  if (N < 1) return;
  double x = r * r / h_factor, f[RNL_MAX_N];
  lna_all_bar(N, 1, out, 0.5, x);
  power_column(N, f, std::exp(-0.5 * x), r / h_sqrt);
  scale_columns(N, out, f);
}

void tnl_all_bar(int N, double *out, double r) {
  if (N < 1) return;
  double rho = r < 0.1 ? 0.0 : t_factor * r, f[RNL_MAX_N];
  lna_all_bar(N, 2, out, 2.0, rho);
  power_column(N, f, std::exp(-0.5 * rho), rho);
  scale_columns(N, out, f);
}

double hnl_norm(int n, int l) { return h_norm * std::sqrt(fac(n - l - 1) / gam2(n)); }

double tnl_norm(int n, int l) { return t_norm * std::sqrt(fac(n - l - 1) / fac(n + l + 1)); }

// A radial basis as the code that treats both alike sees it: its table of
// unnormalised values and its normalising constant.
struct radial_basis {
  void (*table)(int N, double *out, double r);
  double (*norm)(int n, int l);
};

static const radial_basis gto_basis = {hnl_all_bar, hnl_norm};
static const radial_basis eto_basis = {tnl_all_bar, tnl_norm};

static void all_norms(const radial_basis &b, int N, double *out) {
  for (int n = 1; n <= N; n++)
    for (int l = 0; l < n; l++) out[rnl_index(n, l)] = b.norm(n, l);
}

void hnl_all_norm(int N, double *out) { all_norms(gto_basis, N, out); }

void tnl_all_norm(int N, double *out) { all_norms(eto_basis, N, out); }

void hn_all_bar2(int N, double *out, double r2, double sigma) {
  if (N < 1) return;
  double x2 = r2 / (sigma * sigma), lag[RNL_MAX_N + 2];
  if (N > RNL_MAX_N) N = RNL_MAX_N;
  lna_all_vec(N - 1, lag, 0.5, x2);
  double e = std::exp(-0.5 * x2);
  for (int n = 0; n < N; n++) out[n] = e * lag[n];
}

void hn_all_bar(int N, double *out, double r, double sigma) { hn_all_bar2(N, out, r * r, sigma); }

// ---------------------------------------------------------------------------
// Single values

double hn_norm(int n, double sigma) { return std::sqrt(2.0 / (sigma * sigma * sigma)) * std::sqrt(fac(n - 1) / gam2(n)); }

static bool valid_nl(int n, int l) { return n >= 1 && n <= RNL_MAX_N && l >= 0 && l < n; }

static double basis_value(const radial_basis &b, int n, int l, double r) {
  if (!valid_nl(n, l)) return 0.0;
  double t[RNL_TAB];
  b.table(n, t, r);
  return b.norm(n, l) * t[rnl_index(n, l)];
}

double hnl(int n, int l, double r) { return basis_value(gto_basis, n, l, r); }

double tnl(int n, int l, double r) { return basis_value(eto_basis, n, l, r); }

// Sum of a(n,l,m) R_nl y_lm over orders up to N (cut to RNL_MAX_N), with R
// the basis's radial table times its constants.
static double expansion_value(const radial_basis &b, int N, const double *a, double r, double theta,
                              double phi) {
  if (N < 1) return 0.0;
  if (N > RNL_MAX_N) N = RNL_MAX_N;
  double R[RNL_TAB], c[RNL_TAB];
  b.table(N, R, r);
  all_norms(b, N, c);
  for (int i = 0; i < rnl_size(N); i++) R[i] *= c[i];
  double y[(RNL_MAX_N) * (RNL_MAX_N)], yc[(RNL_MAX_N) * (RNL_MAX_N)], sum = 0.0;
  ylm_all_bar(N - 1, y, theta, phi);
  ylm_all_norm(N - 1, yc);
  for (int n = 1; n <= N; n++)
    for (int l = 0; l < n; l++)
      for (int m = -l; m <= l; m++) sum += a[anlm_index(n, l, m)] * R[rnl_index(n, l)] * yc[alm_index(l, m)] * y[alm_index(l, m)];
  return sum;
}

double anlm_value_h(int N, const double *a, double r, double theta, double phi) {
  return expansion_value(gto_basis, N, a, r, theta, phi);
}

double anlm_value_t(int N, const double *a, double r, double theta, double phi) {
  return expansion_value(eto_basis, N, a, r, theta, phi);
}

// ---------------------------------------------------------------------------
// Radial Laplacian elements

// The GTO functions are the radial eigenfunctions of the three-dimensional
// harmonic oscillator in rho = r/h_sqrt: -(1/2) Lap + (1/2) rho^2 has the
// eigenvalue 2k + l + 3/2 on h_nl (k = n-l-1), and rho^2 couples only
// neighbouring k, with <k|rho^2|k+1> = -sqrt((k+1)(k+l+3/2)) from
// x L_k = (2k+a+1) L_k - (k+1) L_(k+1) - (k+a) L_(k-1). So
// Lap = rho^2 - 2H is tridiagonal:
//   <k|Lap|k> = -(2k+l+3/2),  <k|Lap|k+1> = -sqrt((k+1)(k+l+3/2)),
// divided by h_factor for r. The same element written as a double sum over the
// Laguerre coefficients cancels to nothing beyond n of about 20.
double hnjl(int n, int np, int l) {
  if (l < 0 || l >= n || l >= np) return 0.0;
  int k = n - l - 1, kp = np - l - 1;
  if (k == kp) return -(2.0 * k + l + 1.5) / h_factor;
  if (k - kp == 1 || kp - k == 1) {
    int q = k < kp ? k : kp;
    return -std::sqrt((q + 1.0) * (q + l + 1.5)) / h_factor;
  }
  return 0.0;
}

// I(p, q) = integral of rho^(2l) e^-rho L_p^(2l+2) L_q^(2l+2): with
// L_p^(a) = sum over j <= p of (p-j+1) L_j^(a-2) and the orthogonality of
// L_j^(2l) under rho^(2l) e^-rho (norm (j+2l)!/j!), a sum of positive terms.
static double eto_overlap(int p, int q, int l) {
  if (p < 0 || q < 0) return 0.0;
  int top = p < q ? p : q;
  double s = 0.0;
  for (int j = 0; j <= top; j++) s += (double)(p - j + 1) * (q - j + 1) * (fac(j + 2 * l) / fac(j));
  return s;
}

// With f_k = rho^l L_k^(2l+2)(rho) e^(-rho/2) the element is
//   -t^2 N_a N_b integral (rho^2 f_a' f_b' + l(l+1) f_a f_b) d rho,
// N_k = sqrt(k!/(k+2l+2)!). rho f_k' = rho^l g_k e^(-rho/2), and by the
// derivative and three-term identities of the Laguerre polynomials
//   g_k = ((k+1)/2) L_(k+1) - (3/2) L_k - ((k+2l+2)/2) L_(k-1),
// so the integral is a short combination of the positive sums eto_overlap
// instead of a double sum over alternating coefficients, which cancels to
// nothing at high n.
double tnjl(int n, int np, int l) {
  if (l < 0 || l >= n || l >= np) return 0.0;
  int ka = n - l - 1, kb = np - l - 1;
  double ga[3] = {0.5 * (ka + 1), -1.5, -0.5 * (ka + 2 * l + 2)};
  double gb[3] = {0.5 * (kb + 1), -1.5, -0.5 * (kb + 2 * l + 2)};
  double m = l * (l + 1.0) * eto_overlap(ka, kb, l);
  for (int u = 0; u < 3; u++)
    for (int v = 0; v < 3; v++) m += ga[u] * gb[v] * eto_overlap(ka + 1 - u, kb + 1 - v, l);
  double na = std::sqrt(fac(ka) / fac(ka + 2 * l + 2)), nb = std::sqrt(fac(kb) / fac(kb + 2 * l + 2));
  return -t_factor * t_factor * na * nb * m;
}
