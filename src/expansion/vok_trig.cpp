// Cached sines, cosines and their powers at the current named angles.
#include "vok_trig.h"

#include <cmath>

#include "vok_log.h"
#include "vok_simd.h"
#include "vok_vm.h"

enum { TRIG_MAX = 32 };

static int Max_Cache = TRIG_MAX;

// ---------------------------------------------------------------------------
// Table records

// sin(k x) and cos(k x), k = 0..32, each filled up to its own count; a count
// of 0 means "not started for this angle".
struct multiple_table {
  double x;
  int ns, nc;
  double s[TRIG_MAX + 1], c[TRIG_MAX + 1];
};

// Powers of one base value, p[0] = 1, filled up to n.
struct power_table {
  int n;
  double p[2 * TRIG_MAX + 2];
};

// sin^k x and cos^k x of one angle, sharing the angle's key.
struct power_pair {
  double x;
  power_table s, c;
};

static multiple_table alpha_tab = {-9.0, 0, 0, {}, {}};
static multiple_table gamma_tab = {-9.0, 0, 0, {}, {}};
static multiple_table phi_tab = {-9.0, 0, 0, {}, {}};
static multiple_table beta_tab = {-9.0, 0, 0, {}, {}};
static power_pair theta_pow = {-9.0, {0, {}}, {0, {}}};
static power_pair delta_pow = {-9.0, {0, {}}, {0, {}}};
static power_table beta2_sin = {0, {}};
static power_table beta2_cos = {0, {}};

// ---------------------------------------------------------------------------
// Multiple angles

// Starts a table at x: S_0 = 0, S_1 = sin x, C_0 = 1, C_1 = cos x.
static void multiple_start(multiple_table *t, double x) {
  t->x = x;
  t->s[0] = 0.0;
  t->s[1] = std::sin(x);
  t->c[0] = 1.0;
  t->c[1] = std::cos(x);
  t->ns = t->nc = 1;
}

// Extends v (sines or cosines) from entry *count + 1 to k by the Chebyshev
// recurrence v_(k+1) = 2 cos x v_k - v_(k-1).
static void multiple_extend(double *v, int *count, double c1, int k) {
  double two_c = 2.0 * c1;
  for (int i = *count + 1; i <= k; i++) v[i] = fused_madd(two_c, v[i - 1], -v[i - 2]);
  if (k > *count) *count = k;
}

static double multiple_sin(multiple_table *t, int m, double x) {
  int k = m < 0 ? -m : m;
  if (k > Max_Cache) return std::sin(m * x);
  if (x != t->x || t->ns == 0) multiple_start(t, x);
  if (t->ns < k) multiple_extend(t->s, &t->ns, t->c[1], k);
  return m < 0 ? -t->s[k] : t->s[k];
}

static double multiple_cos(multiple_table *t, int m, double x) {
  int k = m < 0 ? -m : m;
  if (k > Max_Cache) return std::cos(m * x);
  if (x != t->x || t->nc == 0) multiple_start(t, x);
  if (t->nc < k) multiple_extend(t->c, &t->nc, t->c[1], k);
  return t->c[k];
}

// ---------------------------------------------------------------------------
// Powers

static double sin_of(double x) { return std::sin(x); }
static double cos_of(double x) { return std::cos(x); }

// f(x)^n from a running product table, the reciprocal for n < 0; the table
// serves |n| <= limit and starts afresh (f evaluated once) after a reset to
// n = 0 for a new angle.
static double power_get(power_table *t, double (*f)(double), double x, int n, int limit) {
  int k = n < 0 ? -n : n;
  if (k > limit) return std::pow(f(x), n);
  if (t->n == 0) {
    t->p[0] = 1.0;
    t->p[1] = f(x);
    t->n = 1;
  }
  for (int i = t->n + 1; i <= k; i++) t->p[i] = t->p[i - 1] * t->p[1];
  if (k > t->n) t->n = k;
  return n < 0 ? 1.0 / t->p[k] : t->p[k];
}

static void power_pair_key(power_pair *pp, double x) {
  if (x == pp->x) return;
  pp->x = x;
  pp->s.n = pp->c.n = 0;
}

// sin^n x (cosine 0) or cos^n x (cosine 1) from the pair's tables, which a
// new x empties first.
static double pair_power(power_pair *pp, int cosine, int n, double x) {
  power_pair_key(pp, x);
  return cosine ? power_get(&pp->c, cos_of, x, n, Max_Cache) : power_get(&pp->s, sin_of, x, n, Max_Cache);
}

// A new beta empties all four beta tables: multiples and half-angle powers.
static void beta_key(double beta) {
  if (beta == beta_tab.x) return;
  beta_tab.x = beta;
  beta_tab.ns = beta_tab.nc = 0;
  beta2_sin.n = beta2_cos.n = 0;
}

// ---------------------------------------------------------------------------
// Public functions

void set_trig_cache(int n) { Max_Cache = n < TRIG_MAX ? n : TRIG_MAX; }

double sin_m_alpha(int m, double x) { return multiple_sin(&alpha_tab, m, x); }
double cos_m_alpha(int m, double x) { return multiple_cos(&alpha_tab, m, x); }
double sin_m_gamma(int m, double x) { return multiple_sin(&gamma_tab, m, x); }
double cos_m_gamma(int m, double x) { return multiple_cos(&gamma_tab, m, x); }
double sin_m_phi(int m, double x) { return multiple_sin(&phi_tab, m, x); }
double cos_m_phi(int m, double x) { return multiple_cos(&phi_tab, m, x); }

double sin_m_beta(int m, double x) {
  beta_key(x);
  return multiple_sin(&beta_tab, m, x);
}

double cos_m_beta(int m, double x) {
  beta_key(x);
  return multiple_cos(&beta_tab, m, x);
}

double sin_theta_n(int n, double x) { return pair_power(&theta_pow, 0, n, x); }
double cos_theta_n(int n, double x) { return pair_power(&theta_pow, 1, n, x); }
double sin_delta_n(int n, double x) { return pair_power(&delta_pow, 0, n, x); }
double cos_delta_n(int n, double x) { return pair_power(&delta_pow, 1, n, x); }

double sin_beta2_n(int n, double beta) {
  beta_key(beta);
  return power_get(&beta2_sin, sin_of, 0.5 * beta, n, 2 * Max_Cache);
}

double cos_beta2_n(int n, double beta) {
  beta_key(beta);
  return power_get(&beta2_cos, cos_of, 0.5 * beta, n, 2 * Max_Cache);
}

// ---------------------------------------------------------------------------
// Centred phi tables

static double *phi_cos = nullptr;  // 65 entries each, k = 0 at index 32
static double *phi_sin = nullptr;
static double phi_key = -999.0;
static int phi_filled = -1;

int set_phi_cache(int M, const double **cos_out, const double **sin_out, double phi) {
  if (M < 0 || M > TRIG_MAX) {
    vok_err("set_phi_cache: order %d outside 0..%d\n", M, TRIG_MAX);
    return -1;
  }
  if (!phi_cos) {
    double *block = (double *)vok_vm_get(2 * (2 * TRIG_MAX + 1) * sizeof(double));
    if (!block) return -1;
    phi_cos = block + TRIG_MAX;
    phi_sin = block + 3 * TRIG_MAX + 1;
  }
  if (phi != phi_key) {
    double c = std::cos(phi), s = std::sin(phi);
    phi_cos[0] = 1.0;
    phi_sin[0] = 0.0;
    phi_cos[1] = phi_cos[-1] = c;
    phi_sin[1] = s;
    phi_sin[-1] = -s;
    phi_filled = 1;
    phi_key = phi;
  }
  double two_c = 2.0 * phi_cos[1];
  for (int k = phi_filled + 1; k <= M; k++) {
    phi_cos[k] = phi_cos[-k] = fused_madd(two_c, phi_cos[k - 1], -phi_cos[k - 2]);
    phi_sin[k] = fused_madd(two_c, phi_sin[k - 1], -phi_sin[k - 2]);
    phi_sin[-k] = -phi_sin[k];
  }
  if (M > phi_filled) phi_filled = M;
  *cos_out = phi_cos;
  *sin_out = phi_sin;
  return 0;
}
