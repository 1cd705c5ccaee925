// Wigner rotation matrices and the rotation of coefficient vectors.
#include "vok_jab.h"

#include <cmath>
#include <cstdarg>

#include "vok_anlm.h"
#include "vok_fac.h"
#include "vok_fit.h"
#include "vok_log.h"
#include "vok_simd.h"
#include "vok_trig.h"
#include "vok_vm.h"
#include "vok_ylm.h"

enum {
  JAB_L = 32,
  JAB_W = 2 * JAB_L + 1,  // 65: one centred row of m = -32..32
};

static const double SQRT2 = 1.4142135623730951;
static const double TWO_PI = 6.283185307179586;
// Below this |sin beta| the small-d rows come from the explicit sum: the
// recurrence divides by sin beta and its start values underflow at high l.
static const double DSUM_SIN = 1e-3;

// ---------------------------------------------------------------------------
// Constant tables

// root_tab[l][m + l] = sqrt((l+m)(l-m+1)), m = -l..l+1 (0 at m = -l and,
// through (l-m+1), at m = l+1); root_inv the reciprocals where non-zero.
static double root_tab[JAB_L + 1][JAB_W + 1];
static double root_inv[JAB_L + 1][JAB_W + 1];
// sqrt((2l)! / ((l-j)! (l+j)!)), the start coefficient of a small-d row.
static double start_tab[JAB_L + 1][JAB_L + 1];
static bool tables_ready = false;

static void jab_init(void) {
  if (tables_ready) return;
  for (int l = 0; l <= JAB_L; l++) {
    for (int m = -l; m <= l + 1; m++) {
      double t = std::sqrt((double)(l + m) * (l - m + 1));
      root_tab[l][m + l] = t;
      root_inv[l][m + l] = t > 0.0 ? 1.0 / t : 0.0;
    }
    for (int j = 0; j <= l; j++) start_tab[l][j] = std::sqrt(fac(2 * l) / fac(l - j) / fac(l + j));
  }
  tables_ready = true;
}

// beta folded into [-pi, pi]: the small-d matrix of integer l has period 2 pi.
static double fold_beta(double beta) {
  if (beta >= -M_PI && beta <= M_PI) return beta;
  return std::remainder(beta, TWO_PI);
}

// ---------------------------------------------------------------------------
// Small-d rows and the small-d table

// What the rows of one small-d table share: beta (folded), sin and cos of
// beta, and the powers cos^k(beta/2), sin^k(beta/2) for k = 0..2l.
struct d_angle {
  double beta, s, c, rs;
  double ch[2 * JAB_L + 1], sh[2 * JAB_L + 1];
};

static void d_angle_init(d_angle *a, int l, double beta) {
  a->beta = beta;
  a->s = std::sin(beta);
  a->c = std::cos(beta);
  a->rs = 1.0 / a->s;
  double ch = std::cos(0.5 * beta), sh = std::sin(0.5 * beta);
  a->ch[0] = a->sh[0] = 1.0;
  for (int k = 1; k <= 2 * l; k++) {
    a->ch[k] = a->ch[k - 1] * ch;
    a->sh[k] = a->sh[k - 1] * sh;
  }
}

// The two corner values of row j.
static void d_corners(int l, int j, double *row, const d_angle *a) {
  double root = start_tab[l][j];
  row[l] = root * a->ch[l + j] * a->sh[l - j];
  row[-l] = ((l + j) & 1 ? -root : root) * a->ch[l - j] * a->sh[l + j];
}

// One inward step of both ends of row j, from m to m-1.
static inline void d_step(int l, int j, int m, double *row, const d_angle *a) {
  const double *t = root_tab[l] + l, *ti = root_inv[l] + l;
  double up = (2.0 * (m * a->c - j) * a->rs * row[m] - t[m + 1] * row[m + 1]) * ti[m];
  if (m - 1 > 0 || j > 0) row[-(m - 1)] = (-2.0 * (j + m * a->c) * a->rs * row[-m] - t[m + 1] * row[-(m + 1)]) * ti[m];
  row[m - 1] = up;  // at j = 0 the two ends meet at row[0]; the positive end's value is kept
}

// Rows by the explicit sum or the identity, where the recurrence does not
// serve; true when it did so.
static bool d_row_special(int l, int j, double *row, const d_angle *a) {
  if (a->beta == 0.0) {
    for (int m = -l; m <= l; m++) row[m] = m == j ? 1.0 : 0.0;
    return true;
  }
  if (std::fabs(a->s) < DSUM_SIN) {
    for (int m = j; m <= l; m++) {
      row[m] = dljm0(l, j, m, a->beta);
      row[-m] = dljm0(l, j, -m, a->beta);
    }
    return true;
  }
  return false;
}

// Row j (0 <= j <= l) of d^l(beta) into the centred row, for |m| >= j. From
// the two corner values
//   d_j,l  = sqrt((2l)!/((l-j)!(l+j)!)) cos^(l+j)(beta/2) sin^(l-j)(beta/2),
//   d_j,-l = (-1)^(l+j) (same root) cos^(l-j)(beta/2) sin^(l+j)(beta/2),
// both ends move inwards by the three-term recurrence of J_+ and J_-:
//   t(m) d_j,m-1 = 2(m cos beta - j)/sin beta d_j,m - t(m+1) d_j,m+1,
//   t(m) d_j,-(m-1) = -2(j + m cos beta)/sin beta d_j,-m - t(m+1) d_j,-(m+1),
// t(m) = sqrt((l+m)(l-m+1)), towards the larger values near m = j, which is
// the stable direction. Where sin beta is tiny the recurrence would divide by
// it and its corner values underflow at high l, so the explicit sum is used.
// row[l+1] and row[-(l+1)] must hold 0.
static void dlmj_r(int l, int j, double *row, const d_angle *a) {
  if (d_row_special(l, j, row, a)) return;
  d_corners(l, j, row, a);
  for (int m = l; m > j; m--) d_step(l, j, m, row, a);
}

// Rows j and j-1 together: their recurrences are independent, so running
// them in one loop lets the processor overlap the two dependency chains.
static void dlmj_r2(int l, int j, double *row, double *row1, const d_angle *a) {
  if (d_row_special(l, j, row, a)) {
    d_row_special(l, j - 1, row1, a);
    return;
  }
  d_corners(l, j, row, a);
  d_corners(l, j - 1, row1, a);
  for (int m = l; m > j; m--) {
    d_step(l, j, m, row, a);
    d_step(l, j - 1, m, row1, a);
  }
  d_step(l, j - 1, j, row1, a);
}

// Row j (entries |m| >= j) into the centred table Dc (element (a, b) at
// a 65 + b) with the symmetries d_mj = (-1)^(m-j) d_jm and
// d_-j,-m = (-1)^(j-m) d_jm.
static void d_store(int l, int j, const double *row, double *Dc) {
  auto at = [Dc](int r, int col) -> double & { return Dc[r * JAB_W + col]; };
  for (int m = l; m >= j; m--) {
    double s = (m - j) & 1 ? -1.0 : 1.0;
    at(j, m) = row[m];
    at(m, j) = s * row[m];
    at(-m, j) = s * row[-m];
    at(j, -m) = row[-m];
    at(-m, -j) = row[m];
    at(m, -j) = row[-m];
    at(-j, -m) = s * row[m];
    at(-j, m) = s * row[-m];
  }
}

// Runs the rows j = l..0 of d^l(beta), two at a time, handing each to
// sink(j, row) (row centred, entries |m| >= j).
template <typename Sink>
static void d_rows(int l, double beta, Sink sink) {
  jab_init();
  d_angle a;
  d_angle_init(&a, l, beta);
  double buf[2][JAB_W + 2];
  double *row = buf[0] + JAB_L + 1, *row1 = buf[1] + JAB_L + 1;
  row[l + 1] = row[-(l + 1)] = row1[l + 1] = row1[-(l + 1)] = 0.0;
  int j = l;
  for (; j >= 1; j -= 2) {
    dlmj_r2(l, j, row, row1, &a);
    sink(j, row);
    sink(j - 1, row1);
  }
  if (j == 0) {
    dlmj_r(l, 0, row, &a);
    sink(0, row);
  }
}

// The whole matrix d^l(beta) into D, row j at D + (j + 32) 65 + 32, indexed
// by signed m.
static void d_fill(int l, double beta, double *D) {
  double *Dc = D + JAB_L * JAB_W + JAB_L;  // element (0, 0)
  d_rows(l, beta, [l, Dc](int j, const double *row) { d_store(l, j, row, Dc); });
}

static double d_tab[JAB_W * JAB_W];
static int d_key_l = -1;
static double d_key_beta = -99999.0;

// The small-d table for (l, beta), rebuilt only when either changed; beta
// folded.
static const double *d_table(int l, double beta) {
  jab_init();
  if (l != d_key_l || beta != d_key_beta) {
    d_fill(l, beta, d_tab);
    d_key_l = l;
    d_key_beta = beta;
  }
  return d_tab + JAB_L * JAB_W + JAB_L;
}

// ---------------------------------------------------------------------------
// Real rotation elements

// E^l_jm from dp = d_j,m and dm = d_-j,m, with caj = cos(j alpha),
// saj = sin(j alpha), cgm = cos(m gamma), sgm = sin(m gamma) at signed j, m.
// The real harmonics pair +m (cos) with -m (sin) and keep (-1)^m inside, so
// the complex D^l_jm = exp(-i j alpha) d_jm exp(-i m gamma) recombines into
// these nine cases.
static inline double e_value(int j, int m, double dp, double dm, double caj, double saj, double cgm, double sgm) {
  double sj = j & 1 ? -1.0 : 1.0, sm = m & 1 ? -1.0 : 1.0;
  double cplus = cgm * caj - sgm * saj;   // cos(m gamma + j alpha)
  double cminus = cgm * caj + sgm * saj;  // cos(m gamma - j alpha)
  double splus = sgm * caj + cgm * saj;   // sin(m gamma + j alpha)
  double sminus = sgm * caj - cgm * saj;  // sin(m gamma - j alpha)
  if (m > 0) {
    if (j > 0) return dp * cplus + sj * dm * cminus;
    if (j == 0) return SQRT2 * dp * cgm;
    return -sj * dp * splus + dm * sminus;
  }
  if (m == 0) {
    if (j > 0) return SQRT2 * dp * caj;
    if (j == 0) return dp;
    return -sj * SQRT2 * dp * saj;
  }
  if (j > 0) return sm * dp * splus + sm * sj * dm * sminus;
  if (j == 0) return sm * SQRT2 * dp * sgm;
  return sm * sj * dp * cplus - sm * dm * cminus;
}

// cos and sin of k x for k = -L..L into centred arrays, from a trig cache.
static void multiples(int L, double *c, double *s, double (*cf)(int, double), double (*sf)(int, double),
                      double x) {
  for (int k = 0; k <= L; k++) {
    c[k] = c[-k] = cf(k, x);
    s[k] = sf(k, x);
    s[-k] = -s[k];
  }
}

// Rounds a block side up to the four-row tiles of the product kernel.
static int padded(int k) { return (k + 3) & ~3; }

// ---------------------------------------------------------------------------
// The rotation split as E^l(alpha, beta, gamma) = Z(alpha) B^l(beta) Z(gamma)
//
// The real harmonics of each l carry a representation of the rotations, so
// E(Rz(a) Ry(b) Rz(g)) = E(Rz(a)) E(Ry(b)) E(Rz(g)). A turn about z only mixes
// each pair (m, -m): (Z(phi) u)(m) = u(m) cos(m phi) + u(-m) sin(-m phi).
// B = E(0, beta, 0) never mixes the cosine harmonics (m >= 0) with the sine
// ones (m < 0), so it is two dense blocks, P over j, m = 0..l and Q over
// j, m = -1..-l; from the element table at alpha = gamma = 0:
//   P_jm = d_jm + (-1)^j d_-j,m for j, m > 0, sqrt2 d_jm when one index is 0
//          and d_00 when both are;
//   Q_jm = (-1)^(j+m) d_jm - (-1)^m d_-j,m for j, m < 0.
// A block then costs (l+1)^2 + l^2 multiply-adds instead of (2l+1)^2, and the
// blocks depend on beta alone.

// P and Q of l for beta, stored by columns with rows padded to four, both in
// increasing order of their indices: P element (j, m) at m pp + j
// (j, m = 0..l), Q element (j, m) at (m+l) qp + (j+l) (j, m = -l..-1). So the
// halves of a centred block x are x[0..l] and x[-l..-1], each contiguous.
// Each small-d row r gives the elements whose smaller index magnitude is r;
// with d_ab = (-1)^(a-b) d_ba = (-1)^(a-b) d_-a,-b the table above becomes,
// for m >= r >= 1,
//   P_r,m = row[m] + (-1)^m row[-m],      P_m,r = (-1)^(m+r) row[m] + (-1)^r row[-m],
//   Q_-r,-m = row[m] - (-1)^m row[-m],    Q_-m,-r = (-1)^(m+r) row[m] - (-1)^r row[-m],
// and row 0 gives P_0,m = sqrt2 row[m], P_m,0 = (-1)^m sqrt2 row[m].
static void b_fill(int l, double beta, double *P, double *Q) {
  int pp = padded(l + 1), qp = padded(l);
  d_rows(l, beta, [=](int r, const double *row) {
    if (r == 0) {
      P[0] = row[0];
      for (int m = 1; m <= l; m++) {
        P[m * pp] = SQRT2 * row[m];
        P[m] = (m & 1 ? -SQRT2 : SQRT2) * row[m];
      }
      return;
    }
    double sr = r & 1 ? -1.0 : 1.0;
    for (int m = r; m <= l; m++) {
      double sm = m & 1 ? -1.0 : 1.0, smr = sm * sr;
      P[m * pp + r] = row[m] + sm * row[-m];
      P[r * pp + m] = smr * row[m] + sr * row[-m];
      Q[(l - m) * qp + l - r] = row[m] - sm * row[-m];
      Q[(l - r) * qp + l - m] = smr * row[m] - sr * row[-m];
    }
  });
  for (int m = 0; m <= l; m++)
    for (int j = l + 1; j < pp; j++) P[m * pp + j] = 0.0;
  for (int m = 0; m < l; m++)
    for (int j = l; j < qp; j++) Q[m * qp + j] = 0.0;
}

// u = Z(gamma) x for one centred block x, split into its cosine half
// up[m] = u(m), m = 0..l, and its sine half um[l-m] = u(-m), m = 1..l.
static void z_split(int l, const double *c, const double *s, const double *x, double *up, double *um) {
  up[0] = x[0];
  for (int m = 1; m <= l; m++) {
    up[m] = x[m] * c[m] - x[-m] * s[m];
    um[l - m] = x[-m] * c[m] + x[m] * s[m];
  }
}

// y = Z(alpha) v for the halves vp, vm of v, into the centred block y.
static void z_join(int l, const double *c, const double *s, const double *vp, const double *vm, double *y) {
  y[0] = vp[0];
  for (int j = 1; j <= l; j++) {
    y[j] = vp[j] * c[j] - vm[l - j] * s[j];
    y[-j] = vm[l - j] * c[j] + vp[j] * s[j];
  }
}

// ---------------------------------------------------------------------------
// Block product kernel

// Stores the first `left` (up to four) lanes of a tile held in two vectors.
static inline void store_tile(double *y, v2d lo, v2d hi, int left) {
  if (left >= 4) {
    v2_store(y, lo);
    v2_store(y + 2, hi);
    return;
  }
  double t[4];
  v2_store(t, lo);
  v2_store(t + 2, hi);
  for (int i = 0; i < left; i++) y[i] = t[i];
}

// y = B x for one vector and a block of side k stored by columns (column
// stride kp): four rows at a time, the partial sums held in registers over
// the whole column loop.
static void block_product(int k, int kp, const double *Bt, const double *x, double *y) {
  for (int jt = 0; jt < k; jt += 4) {
    v2d a0 = v2_zero(), a1 = v2_zero();
    const double *e = Bt + jt;
    for (int m = 0; m < k; m++, e += kp) {
      v2d b = v2_set1(x[m]);
      a0 += v2_load(e) * b;
      a1 += v2_load(e + 2) * b;
    }
    store_tile(y + jt, a0, a1, k - jt);
  }
}

// The same for four vectors at once, so each pair of loaded matrix entries
// feeds eight multiply-adds.
static void block_product4(int k, int kp, const double *Bt, const double *const x[4], double *const y[4]) {
  const double *x0 = x[0], *x1 = x[1], *x2 = x[2], *x3 = x[3];
  for (int jt = 0; jt < k; jt += 4) {
    v2d a0 = v2_zero(), a1 = v2_zero(), b0 = v2_zero(), b1 = v2_zero();
    v2d c0 = v2_zero(), c1 = v2_zero(), d0 = v2_zero(), d1 = v2_zero();
    const double *e = Bt + jt;
    for (int m = 0; m < k; m++, e += kp) {
      v2d e0 = v2_load(e), e1 = v2_load(e + 2);
      v2d u = v2_set1(x0[m]), v = v2_set1(x1[m]), w = v2_set1(x2[m]), z = v2_set1(x3[m]);
      a0 += e0 * u;
      a1 += e1 * u;
      b0 += e0 * v;
      b1 += e1 * v;
      c0 += e0 * w;
      c1 += e1 * w;
      d0 += e0 * z;
      d1 += e1 * z;
    }
    store_tile(y[0] + jt, a0, a1, k - jt);
    store_tile(y[1] + jt, b0, b1, k - jt);
    store_tile(y[2] + jt, c0, c1, k - jt);
    store_tile(y[3] + jt, d0, d1, k - jt);
  }
}

// The turn of one l: the blocks P, Q of B^l and the centred multiples of
// alpha (ca, sa) and gamma (cg, sg). A zero angle skips its turn about z:
// the product then reads its halves straight from the input block or writes
// them straight into the output block.
struct l_turn {
  int l;
  const double *P, *Q;
  const double *ca, *sa, *cg, *sg;
  bool turn_alpha, turn_gamma;
};

enum { HALF = 36 };  // padded(33): room for one half-block vector

// Rotates nv (1..4) centred blocks x[v] into y[v].
static void turn_blocks(const l_turn &t, int nv, const double *const *x, double *const *y) {
  double up[4][HALF], um[4][HALF], vp[4][HALF], vm[4][HALF];
  const double *xp[4], *xm[4];
  double *yp[4], *ym[4];
  int l = t.l, pp = padded(l + 1), qp = padded(l);
  for (int v = 0; v < nv; v++) {
    if (t.turn_gamma) {
      z_split(l, t.cg, t.sg, x[v], up[v], um[v]);
      xp[v] = up[v];
      xm[v] = um[v];
    } else {
      xp[v] = x[v];
      xm[v] = x[v] - l;
    }
    yp[v] = t.turn_alpha ? vp[v] : y[v];
    ym[v] = t.turn_alpha ? vm[v] : y[v] - l;
  }
  if (nv == 4) {
    block_product4(l + 1, pp, t.P, xp, yp);
    block_product4(l, qp, t.Q, xm, ym);
  } else {
    for (int v = 0; v < nv; v++) {
      block_product(l + 1, pp, t.P, xp[v], yp[v]);
      block_product(l, qp, t.Q, xm[v], ym[v]);
    }
  }
  if (t.turn_alpha)
    for (int v = 0; v < nv; v++) z_join(l, t.ca, t.sa, vp[v], vm[v], y[v]);
}

// Every (n, l) block of one anlm set of order N, four n at a time.
static void rotate_anlm(int N, const double *in, double *out, l_turn t, double *const *P, double *const *Q) {
  for (int l = 0; l < N; l++) {
    t.l = l;
    t.P = P[l];
    t.Q = Q[l];
    for (int n = l + 1; n <= N; n += 4) {
      int nv = N - n + 1 < 4 ? N - n + 1 : 4;
      const double *x[4];
      double *y[4];
      for (int v = 0; v < nv; v++) {
        x[v] = in + anlm_index(n + v, l, 0);
        y[v] = out + anlm_index(n + v, l, 0);
      }
      turn_blocks(t, nv, x, y);
    }
  }
}

// ---------------------------------------------------------------------------
// Rotation matrix cache of anlm_rotate: P and Q of l = 0..32 for the last beta

static double *rot_cache = nullptr;
static double *cache_P[JAB_L + 1], *cache_Q[JAB_L + 1];
static double key_beta = -999.0;
static int key_filled = -1;

static int rot_cache_init(void) {
  if (rot_cache) return 0;
  size_t total = 0;
  for (int l = 0; l <= JAB_L; l++) total += (size_t)(l + 1) * padded(l + 1) + (size_t)l * padded(l);
  rot_cache = (double *)vok_vm_get(total * sizeof(double));
  if (!rot_cache) {
    vok_err("anlm_rotate: no memory for the rotation matrix cache\n");
    return -1;
  }
  double *p = rot_cache;
  for (int l = 0; l <= JAB_L; l++) {
    cache_P[l] = p;
    p += (size_t)(l + 1) * padded(l + 1);
    cache_Q[l] = p;
    p += (size_t)l * padded(l);
  }
  return 0;
}

// Blocks key_filled+1..L for beta.
static void rot_cache_fill(int L, double beta) {
  for (int l = key_filled + 1; l <= L; l++) b_fill(l, beta, cache_P[l], cache_Q[l]);
  key_filled = L;
}

// The centred multiples of alpha and gamma that one turn reads.
struct turn_trig {
  double ca[JAB_W], sa[JAB_W], cg[JAB_W], sg[JAB_W];
};

// Readies the cached blocks B^0..B^L for beta (folded, not 0) and the
// multiples of alpha and gamma in tr, and points t at them. -1 when the cache
// cannot be allocated (after its message).
static int turn_setup(int L, double alpha, double beta, double gamma, turn_trig *tr, l_turn *t) {
  if (rot_cache_init() < 0) return -1;
  if (beta != key_beta) {
    key_beta = beta;
    key_filled = -1;
  }
  if (L > key_filled) rot_cache_fill(L, beta);
  *t = {0, nullptr, nullptr, tr->ca + JAB_L, tr->sa + JAB_L, tr->cg + JAB_L, tr->sg + JAB_L, alpha != 0.0, gamma != 0.0};
  multiples(L, tr->ca + JAB_L, tr->sa + JAB_L, cos_m_alpha, sin_m_alpha, alpha);
  multiples(L, tr->cg + JAB_L, tr->sg + JAB_L, cos_m_gamma, sin_m_gamma, gamma);
  return 0;
}

// Rotates count alm sets of order L (0..32), in[i] into out[i], each pair
// distinct: through the cached blocks, four sets to a pass, so the blocks are
// built once for all of them; one alm_rotate per set when beta is 0 (a turn
// about z needs no blocks) or the cache cannot be had.
static void alm_rotate_sets(int L, int count, const double *const *in, double *const *out, double alpha, double beta,
                            double gamma) {
  beta = fold_beta(beta);
  turn_trig tr;
  l_turn t;
  if (beta == 0.0 || turn_setup(L, alpha, beta, gamma, &tr, &t) < 0) {
    for (int i = 0; i < count; i++) alm_rotate(L, in[i], out[i], alpha, beta, gamma);
    return;
  }
  for (int l = 0; l <= L; l++) {
    t.l = l;
    t.P = cache_P[l];
    t.Q = cache_Q[l];
    for (int i = 0; i < count; i += 4) {
      int nv = count - i < 4 ? count - i : 4;
      const double *x[4];
      double *y[4];
      for (int v = 0; v < nv; v++) {
        x[v] = in[i + v] + alm_index(l, 0);
        y[v] = out[i + v] + alm_index(l, 0);
      }
      turn_blocks(t, nv, x, y);
    }
  }
}

// ---------------------------------------------------------------------------
// Small-d matrices at pi/2

// d^l(pi/2) for l = 0..32, block l (row j, column m, both -l..l, row-major)
// at l(4l^2-1)/3; each block is filled on first use.
enum { DELTA_TAB = (JAB_L + 1) * (4 * (JAB_L + 1) * (JAB_L + 1) - 1) / 3 };  // 47905
static double delta_tab[DELTA_TAB];
static bool delta_ready[JAB_L + 1];

// |j|, |m| <= l <= 32.
static bool valid_ljm(int l, int j, int m) { return l >= 0 && l <= JAB_L && j >= -l && j <= l && m >= -l && m <= l; }

// Block l of the table, pointing at its element (0, 0).
static const double *delta_block(int l) {
  int w = 2 * l + 1;
  double *b = delta_tab + l * (4 * l * l - 1) / 3;
  if (!delta_ready[l]) {
    double D[JAB_W * JAB_W];
    d_fill(l, 0.5 * M_PI, D);
    for (int j = -l; j <= l; j++)
      for (int m = -l; m <= l; m++) b[(j + l) * w + m + l] = D[(j + JAB_L) * JAB_W + m + JAB_L];
    delta_ready[l] = true;
  }
  return b + l * w + l;
}

// ---------------------------------------------------------------------------
// Public functions

double dljm(int l, int j, int m, double beta) { return d_table(l, fold_beta(beta))[j * JAB_W + m]; }

double dljm0(int l, int j, int m, double beta) {
  double c = std::cos(0.5 * beta), s = std::sin(0.5 * beta);
  double pre = std::sqrt(fac(l + j) * fac(l - j) * fac(l + m) * fac(l - m)), sum = 0.0;
  int kmin = m - j > 0 ? m - j : 0, kmax = l + m < l - j ? l + m : l - j;
  for (int k = kmin; k <= kmax; k++) {
    double term = std::pow(c, 2 * l + m - j - 2 * k) * std::pow(s, j - m + 2 * k) /
                  (fac(l + m - k) * fac(k) * fac(j - m + k) * fac(l - j - k));
    sum += (j - m + k) & 1 ? -term : term;
  }
  return pre * sum;
}

double eljm(int l, int j, int m, double alpha, double beta, double gamma) {
  const double *D = d_table(l, fold_beta(beta));
  return e_value(j, m, D[j * JAB_W + m], D[-j * JAB_W + m], cos_m_alpha(j, alpha), sin_m_alpha(j, alpha),
                 cos_m_gamma(m, gamma), sin_m_gamma(m, gamma));
}

int anlm_rotate(int N, const double *in, double *out, double alpha, double beta, double gamma) {
  if (N < 1) N = 1;
  int L = N - 1;
  beta = fold_beta(beta);
  if (beta == 0.0) {
    const double *cs, *sn;
    if (set_phi_cache(L, &cs, &sn, alpha + gamma) < 0) return -1;
    anlm_rot_phi(N, cs, sn, in, out);
    return 0;
  }
  turn_trig tr;
  l_turn t;
  if (turn_setup(L, alpha, beta, gamma, &tr, &t) < 0) return -1;
  rotate_anlm(N, in, out, t, cache_P, cache_Q);
  return 0;
}

int rot_gto(int nsets, int N, const double *in, double *out, double alpha, double beta, double gamma) {
  int n = anlm_size(N < 1 ? 1 : N);
  for (int k = 0; k < nsets; k++)
    if (anlm_rotate(N, in + (long)k * n, out + (long)k * n, alpha, beta, gamma) < 0) return -1;
  return 0;
}

int rot_eto(int nsets, int N, const double *in, double *out, double alpha, double beta, double gamma) {
  return rot_gto(nsets, N, in, out, alpha, beta, gamma);
}

void alm_rotate(int L, const double *in, double *out, double alpha, double beta, double gamma) {
  if (L < 0) return;
  if (L > JAB_L) L = JAB_L;
  beta = fold_beta(beta);
  if (beta == 0.0 && alpha + gamma == 0.0) {
    for (int i = 0; i < alm_size(L); i++) out[i] = in[i];
    return;
  }
  double cab[JAB_W], sab[JAB_W], cgb[JAB_W], sgb[JAB_W];
  l_turn t = {0, nullptr, nullptr, cab + JAB_L, sab + JAB_L, cgb + JAB_L, sgb + JAB_L, alpha != 0.0, gamma != 0.0};
  if (beta == 0.0) {  // a turn about z by alpha + gamma
    multiples(L, cab + JAB_L, sab + JAB_L, cos_m_phi, sin_m_phi, alpha + gamma);
    for (int l = 0; l <= L; l++) {
      double *y = out + alm_index(l, 0);
      double up[HALF], um[HALF];
      z_split(l, t.ca, t.sa, in + alm_index(l, 0), up, um);
      y[0] = up[0];
      for (int m = 1; m <= l; m++) {
        y[m] = up[m];
        y[-m] = um[l - m];
      }
    }
    return;
  }
  multiples(L, cab + JAB_L, sab + JAB_L, cos_m_alpha, sin_m_alpha, alpha);
  multiples(L, cgb + JAB_L, sgb + JAB_L, cos_m_gamma, sin_m_gamma, gamma);
  double P[HALF * HALF], Q[HALF * HALF];
  for (int l = 0; l <= L; l++) {
    b_fill(l, beta, P, Q);
    t.l = l;
    t.P = P;
    t.Q = Q;
    const double *x = in + alm_index(l, 0);
    double *y = out + alm_index(l, 0);
    turn_blocks(t, 1, &x, &y);
  }
}

double ylm_euler(int l, int m, double theta, double phi, double alpha, double beta, double gamma) {
  if (alpha == 0.0 && beta == 0.0 && gamma == 0.0) return ylm(l, m, theta, phi);
  double sum = 0.0;
  for (int j = -l; j <= l; j++) {
    double e = eljm(l, j, m, alpha, beta, gamma);
    if (e != 0.0) sum += e * ylm(l, j, theta, phi);
  }
  return sum;
}

// ---------------------------------------------------------------------------
// Library members: the Fourier form of d^l, traces, the axis, batch rotations

double delta_ljm(int l, int j, int m) {
  if (!valid_ljm(l, j, m)) return 0.0;
  return delta_block(l)[j * (2 * l + 1) + m];
}

// With D = d^l(pi/2), d^l_jm(beta) = i^(m-j) sum over k = -l..l of
// D_kj D_km e^(i k beta) (turn the y axis onto z, turn about z, turn back).
// D_-k,j D_-k,m = (-1)^(j+m) D_kj D_km, so the terms at +k and -k pair into
// 2 cos(k beta) when j - m is even and 2i sin(k beta) when it is odd, and
// i^(m-j) leaves the sign + for (j - m) mod 4 in {0, 1} and - for {2, 3}.
int dljm_fourier(int l, int j, int m, double *c) {
  if (!valid_ljm(l, j, m)) {
    c[0] = 0.0;
    return 0;
  }
  const double *D = delta_block(l);
  int w = 2 * l + 1, q = ((j - m) % 4 + 4) % 4;
  double sign = q >= 2 ? -1.0 : 1.0;
  c[0] = q & 1 ? 0.0 : sign * D[j] * D[m];
  for (int k = 1; k <= l; k++) c[k] = 2.0 * sign * D[k * w + j] * D[k * w + m];
  return q & 1;
}

double dljm1(int l, int j, int m, double beta) {
  if (!valid_ljm(l, j, m)) return 0.0;
  double c[JAB_L + 1];
  int odd = dljm_fourier(l, j, m, c);
  double sum = 0.0;
  for (int k = l; k >= 0; k--) sum += c[k] * (odd ? sin_m_beta(k, beta) : cos_m_beta(k, beta));
  return sum;
}

double eljm_subtrace(int l, int M, double alpha, double beta, double gamma) {
  if (M > l) M = l;
  double sum = 0.0;
  for (int m = -M; m <= M; m++) sum += eljm(l, m, m, alpha, beta, gamma);
  return sum;
}

double eljm_trace(int l, double alpha, double beta, double gamma) { return eljm_subtrace(l, l, alpha, beta, gamma); }

// The l = 1 harmonics are (-y, z, -x) times one constant at m = -1, 0, 1,
// so R_ab = s_a s_b E^1_(m(a), m(b)) with m(x, y, z) = (1, -1, 0) and
// s = (-1, -1, 1); rot_to_axis reads the angle from the trace and the axis
// from the skew part, or from the diagonal at the angles 0 and pi.
axis_angle eljm_axis(double alpha, double beta, double gamma) {
  static const int mi[3] = {1, -1, 0};
  static const double si[3] = {-1.0, -1.0, 1.0};
  double R[9];
  for (int a = 0; a < 3; a++)
    for (int b = 0; b < 3; b++) R[3 * b + a] = si[a] * si[b] * eljm(1, mi[a], mi[b], alpha, beta, gamma);
  axis_angle aa;
  aa.angle = rot_to_axis(R, &aa.axis);
  return aa;
}

void alm_rotate_n(int L, int count, ...) {
  va_list ap, pairs;
  va_start(ap, count);
  va_copy(pairs, ap);
  for (int i = 0; i < count; i++) {
    (void)va_arg(ap, const double *);
    (void)va_arg(ap, double *);
  }
  double alpha = va_arg(ap, double), beta = va_arg(ap, double), gamma = va_arg(ap, double);
  va_end(ap);
  if (L > JAB_L) L = JAB_L;
  for (int i = 0; L >= 0 && i < count; i += 4) {
    const double *x[4];
    double *y[4];
    int nv = count - i < 4 ? count - i : 4;
    for (int v = 0; v < nv; v++) {
      x[v] = va_arg(pairs, const double *);
      y[v] = va_arg(pairs, double *);
    }
    alm_rotate_sets(L, nv, x, y, alpha, beta, gamma);
  }
  va_end(pairs);
}

// out = E in E^T with E = diag(E^0..E^L): first every row (an alm set over
// the column index) is turned, then every column, gathered four at a time.
void almkj_rotate(int L, const double *in, double *out, double alpha, double beta, double gamma) {
  if (L < 0) return;
  if (L > JAB_L) L = JAB_L;
  int S = alm_size(L);
  const double *x[4];
  double *y[4], col[4][(JAB_L + 1) * (JAB_L + 1)], turned[4][(JAB_L + 1) * (JAB_L + 1)];
  for (int i = 0; i < S; i += 4) {
    int nv = S - i < 4 ? S - i : 4;
    for (int v = 0; v < nv; v++) {
      x[v] = in + (long)(i + v) * S;
      y[v] = out + (long)(i + v) * S;
    }
    alm_rotate_sets(L, nv, x, y, alpha, beta, gamma);
  }
  for (int c = 0; c < S; c += 4) {
    int nv = S - c < 4 ? S - c : 4;
    for (int v = 0; v < nv; v++) {
      for (int r = 0; r < S; r++) col[v][r] = out[(long)r * S + c + v];
      x[v] = col[v];
      y[v] = turned[v];
    }
    alm_rotate_sets(L, nv, x, y, alpha, beta, gamma);
    for (int v = 0; v < nv; v++)
      for (int r = 0; r < S; r++) out[(long)r * S + c + v] = turned[v][r];
  }
}
