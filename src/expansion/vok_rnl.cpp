// Radial basis functions: Gauss-Laguerre (GTO) and exponential-Laguerre (ETO).
#include "vok_rnl.h"

#include <cmath>

#include "vok_anlm.h"
#include "vok_fac.h"
#include "vok_log.h"
#include "vok_math.h"
#include "vok_simd.h"
#include "vok_system.h"
#include "vok_vm.h"
#include "vok_ylm.h"

enum {
  RNL_MAX_N = 33,
  RNL_TAB = RNL_MAX_N * (RNL_MAX_N + 1) / 2,                    // 561
  NLK_TAB = RNL_MAX_N * (RNL_MAX_N + 1) * (RNL_MAX_N + 2) / 6,  // 6545
  BCF_MAX = 67,
  BCF_TAB = (BCF_MAX + 1) * (BCF_MAX + 2) / 2,
  POW_MAX = 69,
  LNA_MAX = 135,  // the highest degree of the single Laguerre values
};

static double h_factor = 20.0;
static double h_sqrt = 4.47213595499958;
static double h_norm = 0.14953487812212204;
static double t_factor = 1.0;
static double t_norm = 1.0;
// Cube-radius basis: rho = (r r_factor)^3 / 3, r_norm = r_factor^1.5; its
// table function wnl_all_bar has its own scale w_factor (rho = (r/w)^3/3).
static double r_factor = 0.2;
static double r_norm = 0.0894427190999916;
static double w_factor = 5.0;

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

double hnl(int n, int l, double r) {
  if (!valid_nl(n, l)) return 0.0;
  double x = r * r / h_factor;
  return h_norm * lna_1l_half(n, l, x) * std::exp(-0.5 * x) * std::pow(r / h_sqrt, l);
}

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

// ---------------------------------------------------------------------------
// Laguerre coefficient tables

static double hnlk_tab[NLK_TAB], tnlk_tab[NLK_TAB], knlk_tab[NLK_TAB], bcf_tab[BCF_TAB];

// The ratio recorded in the factorial ledger, rounded once, with the sign
// (-1)^k.
static double ledger_value(int k) {
  double v = dd_to_double(sp_ans());
  return k & 1 ? -v : v;
}

// Fills tab for n = 1..33, l = 0..n-1, k = 0..n-l-1 (n-major): record(n, l,
// d, k) enters the magnitude of one coefficient into the ledger, d = n-l-1-k.
template <class Record>
static void nlk_fill(double *tab, Record record) {
  for (int n = 1; n <= RNL_MAX_N; n++)
    for (int l = 0; l < n; l++)
      for (int k = 0; k < n - l; k++) {
        record(n, l, n - l - 1 - k, k);
        tab[nlk_index(n, l, k)] = ledger_value(k);
      }
}

// L_d'^(a)(x) = sum over k of (-1)^k C(d' + a, d' - k) x^k / k!, d' = n-l-1;
// with d = d' - k the binomial is (d'+a)(d'+a-1)...(k+a+1) / d!.
// a = l + 1/2: the d half-odd factors (n - 1/2)(n - 3/2)...
static void hnl_init(void) {
  static bool ready = false;
  if (ready) return;
  nlk_fill(hnlk_tab, [](int n, int, int d, int k) {
    sp_fall2(1, n - 1, d);
    sp_fac(-1, d);
    sp_fac(-1, k);
  });
  ready = true;
}

// a = 2l + 2: (n+l+1)! / (d! (2l+2+k)! k!).
static void tnl_init(void) {
  static bool ready = false;
  if (ready) return;
  nlk_fill(tnlk_tab, [](int n, int l, int d, int k) {
    sp_fac(1, n + l + 1);
    sp_fac(-1, d);
    sp_fac(-1, 2 * l + 2 + k);
    sp_fac(-1, k);
  });
  ready = true;
}

// a = 2l: (n+l-1)! / (d! (2l+k)! k!).
static void knl_init(void) {
  static bool ready = false;
  if (ready) return;
  nlk_fill(knlk_tab, [](int n, int l, int d, int k) {
    sp_fac(1, n + l - 1);
    sp_fac(-1, d);
    sp_fac(-1, 2 * l + k);
    sp_fac(-1, k);
  });
  ready = true;
}

static void bcf_init(void) {
  static bool ready = false;
  if (ready) return;
  for (int n = 0; n <= BCF_MAX; n++)
    for (int k = 0; k <= n; k++) {
      sp_fac(1, n);
      sp_fac(-1, k);
      sp_fac(-1, n - k);
      bcf_tab[n * (n + 1) / 2 + k] = ledger_value(0);
    }
  ready = true;
}

static bool valid_nlk(int n, int l, int k) { return n >= 1 && n <= RNL_MAX_N && l >= 0 && l < n && k >= 0 && k < n - l; }

int nlk_index(int n, int l, int k) { return (n - 1) * n * (n + 1) / 6 + l * (2 * n - l + 1) / 2 + k; }

double hnlk(int n, int l, int k) {
  if (!valid_nlk(n, l, k)) return 0.0;
  hnl_init();
  return hnlk_tab[nlk_index(n, l, k)];
}

double tnlk(int n, int l, int k) {
  if (!valid_nlk(n, l, k)) return 0.0;
  tnl_init();
  return tnlk_tab[nlk_index(n, l, k)];
}

double knlk(int n, int l, int k) {
  if (!valid_nlk(n, l, k)) return 0.0;
  knl_init();
  return knlk_tab[nlk_index(n, l, k)];
}

double bcf(int n, int k) {
  if (n < 0 || n > BCF_MAX || k < 0 || k > n) return 0.0;
  bcf_init();
  return bcf_tab[n * (n + 1) / 2 + k];
}

// Pascal's rule C(n, k) = C(n-1, k-1) + C(n-1, k) is exact while the entries
// are below 2^53 (n <= 56); above, both sides are the nearest doubles of
// exact integers, so they may differ by the rounding of the sum.
int bcf_test(void) {
  int bad = 0;
  for (int n = 1; n <= BCF_MAX; n++)
    for (int k = 0; k <= n; k++) {
      double c = bcf(n, k), sum = bcf(n - 1, k - 1) + bcf(n - 1, k);
      if (std::fabs(c - sum) > 0x1p-52 * c) bad++;
    }
  return bad;
}

// ---------------------------------------------------------------------------
// Cube-radius basis

// r_nl(r) = r_norm knl_norm(n, l) rho^l e^(-rho/2) L_(n-l-1)^(2l)(rho) with
// rho = (r r_factor)^3 / 3: since rho^2l e^-rho weighs the L^(2l) orthogonally
// with norm (n+l-1)!/(n-l-1)!, and r^2 dr = d rho / r_factor^3, the r_nl are
// orthonormal under r^2 dr when r_norm^2 = r_factor^3.

// e^(-rho/2) rho^l L_(n-l-1)^(2l)(rho) for every (n, l) of order N at one rho.
static void cube_table(int N, double *out, double rho) {
  double f[RNL_MAX_N];
  lna_all_bar(N, 2, out, 0.0, rho);
  power_column(N, f, std::exp(-0.5 * rho), rho);
  scale_columns(N, out, f);
}

// The table with the single values' scale r_factor, and its constants.
static void rnl_all_bar(int N, double *out, double r) {
  if (N >= 1) cube_table(N, out, rho_r(r));
}

static double rnl_const(int n, int l) { return r_norm * knl_norm(n, l); }

static const radial_basis cube_basis = {rnl_all_bar, rnl_const};

void rnl_factor(double x) {
  r_factor = 1.0 / x;
  r_norm = std::pow(std::fabs(1.0 / x), 1.5);
}

double rho_r(double r) {
  double u = r * r_factor;
  return u * u * u / 3.0;
}

double knl_norm(int n, int l) { return valid_nl(n, l) ? std::sqrt(fac(n - l - 1) / fac(n + l - 1)) : 0.0; }

double lpq(int p, int q, double x) {
  if (p < 0) return 0.0;
  if (p > LNA_MAX) {
    vok_err("Laguerre degree out of range: %d\n", p);
    return 0.0;
  }
  double col[LNA_MAX + 2];
  lna_all_vec(p, col, q, x);
  return col[p];
}

double knl(int n, int l, double rho) { return valid_nl(n, l) ? knl_norm(n, l) * lpq(n - l - 1, 2 * l, rho) : 0.0; }

// d/dx L_k^(a)(x) = -L_(k-1)^(a+1)(x).
double dknl(int n, int l, double rho) {
  return valid_nl(n, l) ? -knl_norm(n, l) * lpq(n - l - 2, 2 * l + 1, rho) : 0.0;
}

double rhonl(int n, int l, double rho) { return std::pow(rho, l) * std::exp(-0.5 * rho) * knl(n, l, rho); }

double rnl_rho(int n, int l, double rho) { return r_norm * rhonl(n, l, rho); }

double rnl(int n, int l, double r) { return rnl_rho(n, l, rho_r(r)); }

// d/dr [rho^l e^(-rho/2) K(rho)] = e^(-rho/2) [rho^l (K' - K/2) + l rho^(l-1) K]
// times d rho/dr = r_factor^3 r^2.
double drnl(int n, int l, double r) {
  if (!valid_nl(n, l)) return 0.0;
  double rho = rho_r(r), K = knl(n, l, rho), dK = dknl(n, l, rho), u = r * r_factor;
  double d = std::pow(rho, l) * (dK - 0.5 * K) + (l > 0 ? l * std::pow(rho, l - 1) * K : 0.0);
  return r_norm * std::exp(-0.5 * rho) * d * r_factor * u * u;
}

void wnl_factor(double x) { w_factor = x; }

double wnl_scale(void) { return w_factor; }

void wnl_all_bar(int N, double *out, double r) {
  if (N < 1) return;
  double u = r / w_factor;
  cube_table(N, out, u * u * u / 3.0);
}

void rp_nlm(int N, double *out, double r, double theta) {
  if (N < 1) return;
  if (N > RNL_MAX_N) N = RNL_MAX_N;
  double R[RNL_TAB];
  rnl_all_bar(N, R, r);
  for (int n = 1; n <= N; n++)
    for (int l = 0; l < n; l++) {
      double v = R[rnl_index(n, l)] * rnl_const(n, l);
      double *o = out + anlm_index(n, l, 0);
      for (int m = 0; m <= l; m++) o[m] = o[-m] = v * plm(l, m, theta);
    }
}

double anlm_value(int N, const double *a, double r, double theta, double phi) {
  return expansion_value(cube_basis, N, a, r, theta, phi);
}

// ---------------------------------------------------------------------------
// Single Laguerre values

// sqrt(n! / Gamma(n+a+1)) = sqrt(n! / (Gamma(a+1) (a+1)(a+2)...(a+n))), the
// constant that makes x^(a/2) e^(-x/2) L_n^(a) orthonormal on [0, inf). The
// library Gamma is used for a, which need not be whole or half (where the
// Lanczos form of gam keeps only ten digits).
static double lna_norm(int n, double a) { return std::sqrt(fac(n) / (std::tgamma(a + 1.0) * rfac(n, a + 1.0))); }

static bool lna_degree_ok(int n) {
  if (n <= LNA_MAX) return true;
  vok_err("Laguerre degree out of range: %d\n", n);
  return false;
}

double lna_r(int n, double a, double x) {
  if (n < 0 || !lna_degree_ok(n)) return 0.0;
  double col[LNA_MAX + 2];
  lna_all_vec(n, col, a, x);
  return col[n];
}

static double rec_col[LNA_MAX + 2];
static double rec_key_a = -999.0, rec_key_x = -999.0;
static int rec_top = -1;

double lna_rec(int n, double a, double x) {
  if (n < 0 || !lna_degree_ok(n)) return 0.0;
  if (a != rec_key_a || x != rec_key_x || n > rec_top) {
    lna_all_vec(n, rec_col, a, x);
    rec_key_a = a;
    rec_key_x = x;
    rec_top = n > 1 ? n : 1;
  }
  return rec_col[n];
}

// L_n^(a)(x) = sum over k of (-1)^k C(n+a, n-k) x^k / k!, the terms by the
// ratio -(n-k) x / ((k+1)(a+k+1)) from C(n+a, n).
double lna_ser(int n, double a, double x) {
  if (n < 0) return 0.0;
  double t = gbcf(n, n + a), sum = t;
  for (int k = 0; k < n; k++) {
    t *= -(n - k) * x / ((k + 1.0) * (a + k + 1.0));
    sum += t;
  }
  return sum;
}

double lna(int n, double a, double x) { return n < 0 ? 0.0 : lna_norm(n, a) * lna_rec(n, a, x); }

static double half_tab[RNL_TAB];
static double half_key = -999.0;

double lna_1l_half_bar(int n, int l, double x) {
  if (!valid_nl(n, l)) return 0.0;
  if (x != half_key) {
    lna_all_bar(RNL_MAX_N, 1, half_tab, 0.5, x);
    half_key = x;
  }
  return half_tab[rnl_index(n, l)];
}

double lna_1l_half_norm(int n, int l) { return valid_nl(n, l) ? std::sqrt(fac(n - l - 1) / gam2(n)) : 0.0; }

double lna_1l_half(int n, int l, double x) { return lna_1l_half_norm(n, l) * lna_1l_half_bar(n, l, x); }

// sum over k of c_k x^k (d = 0) or its derivative sum of k c_k x^(k-1)
// (d = 1), for the coefficient row c[0..kmax], by Horner's rule.
static double power_sum(const double *c, int kmax, double x, int d) {
  double s = 0.0;
  for (int k = kmax; k >= d; k--) s = s * x + (d ? k * c[k] : c[k]);
  return s;
}

double lna_1l_half_ser(int n, int l, double x) {
  if (!valid_nl(n, l)) return 0.0;
  hnl_init();
  return power_sum(hnlk_tab + nlk_index(n, l, 0), n - l - 1, x, 0);
}

// sqrt((n-l-1)!/(n+l+1)!) times the power sum over tnlk (d = 0) or its
// derivative (d = 1).
static double eto_poly(int n, int l, double rho, int d) {
  if (!valid_nl(n, l)) return 0.0;
  tnl_init();
  return std::sqrt(fac(n - l - 1) / fac(n + l + 1)) * power_sum(tnlk_tab + nlk_index(n, l, 0), n - l - 1, rho, d);
}

double unl(int n, int l, double rho) { return eto_poly(n, l, rho, 0); }

double dunl(int n, int l, double rho) { return eto_poly(n, l, rho, 1); }

double dtnl(int n, int l, double r) {
  if (!valid_nl(n, l)) return 0.0;
  double rho = t_factor * r, u = unl(n, l, rho), du = dunl(n, l, rho);
  double d = std::pow(rho, l) * (du - 0.5 * u) + (l > 0 ? l * std::pow(rho, l - 1) * u : 0.0);
  return std::exp(-0.5 * rho) * t_norm * t_factor * d;
}

void lna_all_bar_old(int N, int step, double *out, double a, double x) {
  double col[RNL_MAX_N + 2];
  if (N > RNL_MAX_N) N = RNL_MAX_N;
  for (int l = 0; l < N; l++) {
    lna_all_vec(N - l - 1, col, a + l * step, x);
    for (int n = l + 1; n <= N; n++) out[rnl_index(n, l)] = col[n - l - 1];
  }
}

// ---------------------------------------------------------------------------
// Extended precision

static const ddouble DD_PI = {3.141592653589793, 1.2246467991473532e-16};
static const ddouble DD_LN2 = {0.6931471805599453, 2.3190468138462996e-17};

// e^x in double-double: x = k ln2 + r with |r| <= ln2/2; e^(r/2^10) - 1 by
// its Taylor series (terms below 2^-110 after the twelfth), then 10
// squarings through (1+s)^2 - 1 = 2s + s^2, which keeps the small part
// exact, and the power of two.
static ddouble hexp(ddouble x) {
  double k = std::nearbyint(x.hi / DD_LN2.hi);
  ddouble r = (x - DD_LN2 * k) * 0x1p-10;
  ddouble s = r, t = r;
  for (int i = 2; i <= 12; i++) {
    t = t * r / (double)i;
    s += t;
  }
  for (int i = 0; i < 10; i++) s = s * 2.0 + s * s;
  s += 1.0;
  return {std::ldexp(s.hi, (int)k), std::ldexp(s.lo, (int)k)};
}

void hlna_all_vec(int n, ddouble *out, double a, ddouble x) {
  out[0] = dd_make(1.0);
  out[1] = (a + 1.0) - x;
  for (int k = 1; k < n; k++)
    out[k + 1] = (((2.0 * k + a + 1.0) - x) * out[k] - out[k - 1] * (k + a)) / (k + 1.0);
}

void hlna_all_bar(int N, int step, ddouble *out, double a, ddouble x) {
  ddouble col[RNL_MAX_N + 2];
  if (N > RNL_MAX_N) N = RNL_MAX_N;
  for (int l = 0; l < N; l++) {
    hlna_all_vec(N - l - 1, col, a + l * step, x);
    for (int n = l + 1; n <= N; n++) out[rnl_index(n, l)] = col[n - l - 1];
  }
}

void hhnl_all_bar(int N, ddouble *out, double r) {
  if (N < 1) return;
  if (N > RNL_MAX_N) N = RNL_MAX_N;
  ddouble x = dd_two_prod(r, r) / h_factor, rho = dd_make(r) / hsqrt(dd_make(h_factor));
  hlna_all_bar(N, 1, out, 0.5, x);
  ddouble f[RNL_MAX_N];
  f[0] = hexp(x * -0.5);
  for (int l = 1; l < N; l++) f[l] = f[l - 1] * rho;
  for (int n = 1; n <= N; n++)
    for (int l = 0; l < n; l++) out[rnl_index(n, l)] *= f[l];
}

// sqrt((n-l-1)! / Gamma(n+1/2)): the ratio of (n-l-1)! to (1/2)(3/2)...(n-1/2)
// exactly in the ledger, then sqrt(pi).
ddouble hlna_1l_half_norm(int n, int l) {
  if (!valid_nl(n, l)) return dd_make(0.0);
  sp_fac(1, n - l - 1);
  sp_rise2(-1, n);
  return hsqrt(sp_ans() / hsqrt(DD_PI));
}

// h_norm = sqrt(2 h_factor^-3/2).
ddouble hhnl_norm(int n, int l) {
  ddouble h = dd_make(h_factor);
  return hsqrt(2.0 / (h * hsqrt(h))) * hlna_1l_half_norm(n, l);
}

// ---------------------------------------------------------------------------
// Coulomb potentials and moments through the incomplete Gamma functions
//
// The potential of a charge density f(r) y_lm is phi(r) y_lm with
//   phi(r) = 4 pi/(2l+1) [r^-(l+1) I_in(r) + r^l I_out(r)],
//   I_in(r) = integral_0^r f(s) s^(l+2) ds,  I_out(r) = integral_r^inf f(s) s^(1-l) ds,
// the radial Green's function of the Laplacian (I_in is the multipole moment
// inside r). Each basis function is a sum over k of its Laguerre coefficient
// c_k times one term e^(-..) rho^(l + p k), and each term's two integrals are
// incomplete Gamma functions after the substitution that turns the
// exponential into e^-t; moment_terms holds them, k = 0..kmax. The sums
// alternate in sign, so the results lose digits as n grows (about 1e-10
// relative at n = 10, 1e-6 at n = 20).

struct moment_terms {
  double in[RNL_MAX_N], out[RNL_MAX_N];
};

// GTO, term e^(-rho^2/2) rho^l (rho^2)^k with rho = s/sqrt(h): t = rho^2/2
// gives I_in = h^((l+3)/2) 2^(l+k+1/2) gamma(l+k+3/2, y) and
// I_out = h^(1-l/2) 2^k Gamma(k+1, y), y = r^2/(2h).
static void gto_terms(int l, int kmax, double r, moment_terms *t) {
  double h = h_factor, y = r * r / (2.0 * h);
  double fin = std::pow(h, 0.5 * (l + 3)) * std::pow(2.0, l + 0.5), fout = std::pow(h, 1.0 - 0.5 * l);
  for (int k = 0; k <= kmax; k++, fin *= 2.0, fout *= 2.0) {
    t->in[k] = fin * igam(l + k + 1.5, y);
    t->out[k] = fout * jgam(k + 1.0, y);
  }
}

// ETO, term e^(-rho/2) rho^(l+k) with rho = t s, P = t r: t = rho/2 gives
// I_in = t^-(l+3) 2^(2l+3+k) gamma(2l+3+k, P/2); the outer integral of
// rho^(k+1) e^(-rho/2) from P is P^(k+2) bk_beta(k+1, P/2) (substitute
// rho = P u), and 2^(k+2) (k+1)! at P = 0.
static void eto_terms(int l, int kmax, double r, moment_terms *t) {
  double tf = t_factor, P = tf * r;
  double fin = std::pow(tf, -(l + 3)) * std::pow(2.0, 2 * l + 3), fout = std::pow(tf, l - 2);
  for (int k = 0; k <= kmax; k++, fin *= 2.0) {
    t->in[k] = fin * igam(2 * l + 3 + k, 0.5 * P);
    t->out[k] = fout * (P > 0.0 ? std::pow(P, k + 2) * bk_beta(k + 1, 0.5 * P) : std::ldexp(fac(k + 1), k + 2));
  }
}

// Cube radius, term e^(-rho/2) rho^(l+k) with rho = (f s)^3/3, P = rho(r):
// s^2 ds = d rho / f^3 and s = (3 rho)^(1/3) / f give
// I_in = f^-(l+3) 3^(l/3) 2^a gamma(a, P/2), a = l + k + l/3 + 1, and
// I_out = f^(l-2) 3^-((l+1)/3) 2^b Gamma(b, P/2), b = l + k + 1 - (l+1)/3.
static void cube_terms(int l, int kmax, double r, moment_terms *t) {
  double f = r_factor, y = 0.5 * rho_r(r);
  double fin = std::pow(f, -(l + 3)) * std::pow(3.0, l / 3.0), fout = std::pow(f, l - 2) * std::pow(3.0, -(l + 1) / 3.0);
  for (int k = 0; k <= kmax; k++) {
    double a = l + k + l / 3.0 + 1.0, b = l + k + 1.0 - (l + 1) / 3.0;
    t->in[k] = fin * std::pow(2.0, a) * igam(a, y);
    t->out[k] = fout * std::pow(2.0, b) * jgam(b, y);
  }
}

// I_in and I_out of one function: its coefficients c[0..kmax] on the terms.
static void moments(const double *c, int kmax, const moment_terms &t, double *in, double *out) {
  double si = 0.0, so = 0.0;
  for (int k = kmax; k >= 0; k--) {
    si += c[k] * t.in[k];
    so += c[k] * t.out[k];
  }
  *in = si;
  *out = so;
}

// phi(r) from the two moments; at r = 0 the inner part vanishes (I_in grows
// as r^(2l+3)) and the outer one survives for l = 0 only.
static double potential(int l, double r, double in, double out) {
  double w = 4.0 * M_PI / (2 * l + 1);
  if (r == 0.0) return l == 0 ? w * out : 0.0;
  return w * (in / std::pow(r, l + 1) + out * std::pow(r, l));
}

// d phi/dr = 4 pi/(2l+1) [-(l+1) r^-(l+2) I_in + l r^(l-1) I_out]: the two
// boundary terms f(r) r and -f(r) r of differentiating the limits cancel. At
// r = 0 only l = 1 keeps a slope, 4 pi/3 I_out(0).
static double potential_dr(int l, double r, double in, double out) {
  double w = 4.0 * M_PI / (2 * l + 1);
  if (r == 0.0) return l == 1 ? w * out : 0.0;
  return w * (-(l + 1) * in / std::pow(r, l + 2) + (l > 0 ? l * out * std::pow(r, l - 1) : 0.0));
}

// I_in and I_out of the unnormalised (n, l) function of a basis, from its
// terms and its row of the coefficient table.
typedef void (*term_fn)(int l, int kmax, double r, moment_terms *t);

static void basis_moments(term_fn terms, double (*coef)(int, int, int), int n, int l, double r, double *in,
                          double *out) {
  moment_terms t;
  double c[RNL_MAX_N];
  terms(l, n - l - 1, r, &t);
  for (int k = 0; k < n - l; k++) c[k] = coef(n, l, k);
  moments(c, n - l - 1, t, in, out);
}

// The GTO table of phi (or d phi/dr) over all (n, l): the terms once per l.
static void gto_potential_table(int N, double *out, double r, double (*combine)(int, double, double, double)) {
  if (N < 1) return;
  if (N > RNL_MAX_N) N = RNL_MAX_N;
  hnl_init();
  moment_terms t;
  for (int l = 0; l < N; l++) {
    gto_terms(l, N - l - 1, r, &t);
    for (int n = l + 1; n <= N; n++) {
      double in, o;
      moments(hnlk_tab + nlk_index(n, l, 0), n - l - 1, t, &in, &o);
      out[rnl_index(n, l)] = combine(l, r, in, o);
    }
  }
}

void qnl_all_bar(int N, double *out, double r) { gto_potential_table(N, out, r, potential); }

void qnl_all_bar_dev(int N, double *out, double r) { gto_potential_table(N, out, r, potential_dr); }

double qnl(int n, int l, double r) {
  if (!valid_nl(n, l)) return 0.0;
  double in, out;
  basis_moments(gto_terms, hnlk, n, l, r, &in, &out);
  return hnl_norm(n, l) * potential(l, r, in, out);
}

double itnl(int n, int l, double r) {
  if (!valid_nl(n, l)) return 0.0;
  double in, out;
  basis_moments(eto_terms, tnlk, n, l, r, &in, &out);
  return tnl_norm(n, l) * potential(l, r, in, out);
}

double irnl(int n, int l, double r) {
  if (!valid_nl(n, l)) return 0.0;
  double in, out;
  basis_moments(cube_terms, knlk, n, l, r, &in, &out);
  return rnl_const(n, l) * potential(l, r, in, out);
}

double snl(int n, int l, double r) {
  if (!valid_nl(n, l)) return 0.0;
  double in, out;
  basis_moments(gto_terms, hnlk, n, l, r, &in, &out);
  return hnl_norm(n, l) * in;
}

// The same moment as the whole integral less the part beyond r:
// gamma(a, y) = Gamma(a) - Gamma(a, y) term by term.
double unused_snl(int n, int l, double r) {
  if (!valid_nl(n, l)) return 0.0;
  double h = h_factor, y = r * r / (2.0 * h), f = std::pow(h, 0.5 * (l + 3)) * std::pow(2.0, l + 0.5), sum = 0.0;
  for (int k = 0; k < n - l; k++, f *= 2.0) {
    double a = l + k + 1.5;
    sum += hnlk(n, l, k) * f * (gam(a) - jgam(a, y));
  }
  return hnl_norm(n, l) * sum;
}

void vok_calc_jr2(int N, double *out, double R) {
  if (N < 1) return;
  if (N > RNL_MAX_N) N = RNL_MAX_N;
  int timer = note_time();
  for (int n = 1; n <= N; n++)
    for (int l = 0; l < n; l++) {
      double in, o;
      basis_moments(eto_terms, tnlk, n, l, R, &in, &o);
      out[rnl_index(n, l)] = tnl_norm(n, l) * in;
      vok_msg("[%2d,%2d]\n", n, l);
    }
  vok_msg("J[%d](%.2lf) done analytically in %.2lf seconds.\n\n", N, R, timer >= 0 ? delta_time(timer) : 0.0);
}
