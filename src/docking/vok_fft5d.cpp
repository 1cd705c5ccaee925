// The five-dimensional FFT search engine (see vok_fft5d.h for the
// mathematics). One engine record holds every table of a call; the distance
// loop only refills S, Y and the transform buffer.
#include "vok_fft5d.h"

#include "vok_anlm.h"
#include "vok_dft.h"
#include "vok_dock_state.h"
#include "vok_fft3d.h"
#include "vok_log.h"
#include "vok_pairid.h"
#include "vok_progress.h"
#include "vok_rescore.h"
#include "vok_search_params.h"
#include "vok_solutions.h"
#include "vok_system.h"
#include "vok_tm.h"
#include "vok_vm.h"

#include <cstring>

static int debug_level = 0;
static fft5d_stats last_stats;

static inline int imin(int a, int b) { return a < b ? a : b; }
static inline int harm(int l, int m) { return l * l + l + m; }

struct fft5d_engine {
  int N, scan, elec, T, N2, steps;
  int D[6], lo[6], hi[6];
  const int32_t *rec_ids, *lig_ids;
  // Wrap tables by j - (first j of the table): axes 1 and 4 over [lo, hi],
  // the frequency axes 2, 3 and 5 over [-hi, hi], which is what the fill
  // walks (a frequency and its alias both land, as sampling demands).
  int *idx1, *idx2, *idx3, *idx4, *idx5;
  int *off2, *off3, *off4, *row4, *absj;
  int *s_off, *x_off, *sf_off;
  int s_size, x_size, sf_size;
  complex_value *P, *Q, *Pe, *Qe, *S, *X;
  complex_float *lml, *lmr, *Sf, *Y, *F;
  float *emin;
  int *amin;
  dft_plan *plan;
  fft5d_stats st;
  int found;
};

// ---------------------------------------------------------------------------
// Coupling table

// The translation block between receptor row (n, l1) and ligand row (k, l2)
// with its sign: stored at ((n, l1), (k, l2)) when n >= k, else at the
// transposed place, negated for l1 + l2 odd. Null for a zero block of the
// identity.
static const double *tm_block(const double *T, const int *tab, int D, int n, int l1, int k, int l2, double *sign) {
  static const double one[33] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  *sign = 1.0;
  if (!T) return n == k && l1 == l2 ? one : nullptr;
  int a = n * (n - 1) / 2 + l1, b = k * (k - 1) / 2 + l2;
  if (n >= k) return T + tab[a * D + b];
  if ((l1 + l2) & 1) *sign = -1.0;
  return T + tab[b * D + a];
}

// Stage 1: X[(l1,m1),(k,l2)][v] = sum over n of T^v[(k,l2),(n,l1)] conj P(n,l1,m1).
static void sm_stage1(int N, const double *T, const int *tab, const complex_value *P, const int *x_off,
                      complex_value *X) {
  int D = N * (N + 1) / 2, NC = D;
  for (int n = 1; n <= N; n++)
    for (int l1 = 0; l1 < n; l1++)
      for (int k = 1; k <= N; k++)
        for (int l2 = 0; l2 < k; l2++) {
          double sgn;
          const double *w = tm_block(T, tab, D, n, l1, k, l2, &sgn);
          if (!w) continue;
          int mn = imin(l1, l2), col = k * (k - 1) / 2 + l2;
          for (int m1 = -l1; m1 <= l1; m1++) {
            complex_value p = P[anlm_index(n, l1, m1)];
            double pr = sgn * p.re, pi = -sgn * p.im;  // sign times conj P
            complex_value *x = X + x_off[harm(l1, m1) * NC + col];
            for (int v = 0; v <= mn; v++) x[v].re += w[v] * pr, x[v].im += w[v] * pi;
          }
        }
}

// Stage 2: S[(l1,m1),(l2,m2)][v] += sum over k of X[(l1,m1),(k,l2)][v] Q(k,l2,m2).
static void sm_stage2(int N, const complex_value *Q, const int *x_off, const complex_value *X, const int *s_off,
                      complex_value *S) {
  int NC = N * (N + 1) / 2, N2 = N * N;
  for (int l1 = 0; l1 < N; l1++)
    for (int m1 = -l1; m1 <= l1; m1++) {
      int r = harm(l1, m1);
      for (int k = 1; k <= N; k++)
        for (int l2 = 0; l2 < k; l2++) {
          int mn = imin(l1, l2);
          const complex_value *x = X + x_off[r * NC + k * (k - 1) / 2 + l2];
          for (int m2 = -l2; m2 <= l2; m2++) {
            complex_value q = Q[anlm_index(k, l2, m2)];
            complex_value *s = S + s_off[r * N2 + harm(l2, m2)];
            for (int v = 0; v <= mn; v++) {
              s[v].re += x[v].re * q.re - x[v].im * q.im;
              s[v].im += x[v].re * q.im + x[v].im * q.re;
            }
          }
        }
    }
}

// S in single precision, each (l1, m1, l2) block turned to [v][m2 + l2] so
// that phase 1 runs along m2 (= ligand gamma frequency c) contiguously.
static void sf_convert(const fft5d_engine *e) {
  int N = e->N;
  for (int l1 = 0; l1 < N; l1++)
    for (int m1 = -l1; m1 <= l1; m1++)
      for (int l2 = 0; l2 < N; l2++) {
        int mn = imin(l1, l2), w = 2 * l2 + 1;
        complex_float *dst = e->Sf + e->sf_off[harm(l1, m1) * N + l2];
        for (int m2 = -l2; m2 <= l2; m2++) {
          const complex_value *s = e->S + e->s_off[harm(l1, m1) * e->N2 + harm(l2, m2)];
          for (int v = 0; v <= mn; v++) dst[v * w + m2 + l2] = complex_float{(float)s[v].re, (float)s[v].im};
        }
      }
}

// ---------------------------------------------------------------------------
// Set-up and release

static void engine_free(fft5d_engine *e) {
  if (e->lmr == e->lml) e->lmr = nullptr;  // one table serves both beta axes
  void *blocks[] = {e->idx1, e->idx2,  e->idx3, e->idx4, e->idx5, e->off2, e->off3, e->off4, e->row4,
                    e->absj, e->s_off, e->x_off, e->sf_off, e->P,  e->Q,    e->Pe,   e->Qe,   e->S,
                    e->X,    e->lml,   e->lmr,  e->Sf,   e->Y,    e->F,    e->emin, e->amin};
  for (void *b : blocks) vok_vm_free(b);
  vok_dft_close(e->plan);
  e->plan = nullptr;
}

// G once, then LMl and LMr from it; LMr is LMl itself when both beta axes
// have the same span, range and size.
static int make_lm(fft5d_engine *e, double rec_span, double lig_span) {
  int L = e->N - 1;
  int32_t *offsets = nullptr;
  int S = lumv_make(L, &offsets);
  complex_value *G = nullptr;
  int rc = offsets && gm_make(L, S, offsets, &G) == 0 ? 0 : -1;
  if (rc == 0) rc = lm_make(L, e->lo[4], e->hi[4], e->D[4], offsets, G, &e->lml, lig_span);
  bool same = rec_span == lig_span && e->lo[1] == e->lo[4] && e->hi[1] == e->hi[4] && e->D[1] == e->D[4];
  if (rc == 0 && same) e->lmr = e->lml;
  if (rc == 0 && !same) rc = lm_make(L, e->lo[1], e->hi[1], e->D[1], offsets, G, &e->lmr, rec_span);
  vok_vm_free(G);
  vok_vm_free(offsets);
  return rc;
}

static int make_tables(fft5d_engine *e) {
  int N = e->N, *D = e->D, *hi = e->hi;
  e->idx1 = fft_wrap_table(e->lo[1], hi[1], D[1]);
  e->idx2 = fft_wrap_table(-hi[2], hi[2], D[2]);
  e->idx3 = fft_wrap_table(-hi[3], hi[3], D[3]);
  e->idx4 = fft_wrap_table(e->lo[4], hi[4], D[4]);
  e->idx5 = fft_wrap_table(-hi[5], hi[5], D[5]);
  e->off2 = fft_scaled_table(e->idx2, 2 * hi[2] + 1, D[3] * D[4] * D[5]);
  e->off3 = fft_scaled_table(e->idx3, 2 * hi[3] + 1, D[4] * D[5]);
  e->off4 = fft_scaled_table(e->idx4, hi[4] - e->lo[4] + 1, D[5]);
  e->row4 = fft_scaled_table(e->idx4, hi[4] - e->lo[4] + 1, e->T);
  e->absj = (int *)vok_vm_get(sizeof(int) * (size_t)(2 * N - 1));
  e->s_off = (int *)vok_vm_get(sizeof(int) * (size_t)e->N2 * e->N2);
  e->x_off = (int *)vok_vm_get(sizeof(int) * (size_t)e->N2 * (N * (N + 1) / 2));
  e->sf_off = (int *)vok_vm_get(sizeof(int) * (size_t)e->N2 * N);
  if (!e->idx1 || !e->idx5 || !e->off2 || !e->off3 || !e->off4 || !e->row4 || !e->absj || !e->s_off ||
      !e->x_off || !e->sf_off)
    return -1;
  for (int j = -(N - 1); j <= N - 1; j++) e->absj[j + N - 1] = j < 0 ? -j : j;
  sm_layout(N, e->s_off, e->x_off, &e->s_size, &e->x_size);
  // Sf holds the S blocks of one (l1, m1, l2) side by side: (mn+1)(2 l2+1).
  int pos = 0;
  for (int r = 0; r < e->N2; r++) {
    int l1 = 0;
    while ((l1 + 1) * (l1 + 1) <= r) l1++;
    for (int l2 = 0; l2 < N; l2++) e->sf_off[r * N + l2] = pos, pos += (imin(l1, l2) + 1) * (2 * l2 + 1);
  }
  e->sf_size = pos;
  return 0;
}

static int make_buffers(fft5d_engine *e) {
  int nq = anlm_size(e->N);
  complex_value **vec[] = {&e->P, &e->Q, &e->Pe, &e->Qe};
  for (complex_value **v : vec)
    if (v == &e->P || v == &e->Q || e->elec) *v = (complex_value *)vok_vm_get_0(sizeof(complex_value) * (size_t)nq);
  e->S = (complex_value *)vok_vm_get(sizeof(complex_value) * (size_t)e->s_size);
  e->X = (complex_value *)vok_vm_get(sizeof(complex_value) * (size_t)e->x_size);
  e->Sf = (complex_float *)vok_vm_get(sizeof(complex_float) * (size_t)e->sf_size);
  e->Y = (complex_float *)vok_vm_get(sizeof(complex_float) * (size_t)e->D[2] * e->T);
  size_t cells = (size_t)e->D[1] * e->D[2] * e->D[3] * e->D[4] * e->D[5];
  e->F = (complex_float *)vok_vm_get(sizeof(complex_float) * cells);
  e->emin = (float *)vok_vm_get(sizeof(float) * (size_t)e->D[4] * e->D[5]);
  e->amin = (int *)vok_vm_get(sizeof(int) * (size_t)e->D[4] * e->D[5]);
  if (!e->P || !e->Q || (e->elec && (!e->Pe || !e->Qe)) || !e->S || !e->X || !e->Sf || !e->Y || !e->F ||
      !e->emin || !e->amin)
    return -1;
  return 0;
}

static int engine_setup(fft5d_engine *e, int N, int scan, const int *fmin, const int *fmax, const int *fdim,
                        const int32_t *rec_ids, const int32_t *lig_ids, double rec_span, double lig_span) {
  memset(e, 0, sizeof *e);
  e->N = N, e->scan = scan, e->rec_ids = rec_ids, e->lig_ids = lig_ids;
  e->T = fft_block_start(N), e->N2 = N * N, e->steps = fdim[0];
  for (int k = 0; k < 6; k++) e->D[k] = fdim[k], e->lo[k] = fmin[k], e->hi[k] = fmax[k];
  e->elec = dock.correlation_type == 1 && dock.nc_sea >= 1;
  if (make_tables(e) != 0 || make_buffers(e) != 0 || make_lm(e, rec_span, lig_span) != 0) return -1;
  // The plan's fourth code asks for a measured plan once enough transforms
  // follow to pay for it.
  int dims[5] = {e->D[1], e->D[2], e->D[3], e->D[4], e->D[5]};
  e->st.plan_code4 = e->steps >= 5 ? 7 : 0;
  e->plan = vok_dft_open(5, 1, 4, e->st.plan_code4, 5, dims, e->F);
  if (!e->plan) return -1;
  qnlm_abnlm(N, dock.m1_sig, dock.m1_tau, e->P);
  qnlm_abnlm(N, dock.bnlm_tau, dock.bnlm_sig, e->Q);
  if (e->elec) {
    qnlm_abnlm(N, dock.m1_phi, dock.m1_rho, e->Pe);
    qnlm_abnlm(N, dock.m2_rho, dock.m2_phi, e->Qe);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// One distance: coupling, fill, transform, scan

// S at separation R (shape, plus electrostatics) into Sf. 0 or -1.
static int couple(fft5d_engine *e, float Rf) {
  dock_run *d = &dock;
  double t0 = vok_monotonic_seconds();
  memset(e->S, 0, sizeof(complex_value) * (size_t)e->s_size);
  int rc = tm_get_gto(e->N, &d->vr, -Rf) == 1 ? 0 : -1;
  if (rc == 0 && e->elec && tm_get_eto(e->N, &d->wr, -Rf) != 1) rc = -1;
  // The coupling needs the packed matrix itself; a factorised handle has none.
  bool packed = (!d->vr.factor || d->vr.matrix) && (!e->elec || !d->wr.factor || d->wr.matrix);
  if (rc == 0 && !packed) {
    vok_err("5D FFT: no packed translation matrix at R = %.2f.\n", (double)Rf);
    rc = -1;
  }
  double t1 = vok_monotonic_seconds();
  e->st.matrices += t1 - t0;
  if (rc == 0) rc = sm_load(e->N - 1, e->N, e->x_size, d->vr.matrix, e->P, e->Q, e->x_off, e->X, e->s_off, e->S);
  if (rc == 0 && e->elec)
    rc = sm_load(e->N - 1, e->N, e->x_size, d->wr.matrix, e->Pe, e->Qe, e->x_off, e->X, e->s_off, e->S);
  tm_free(&d->vr);
  tm_free(&d->wr);
  if (rc == 0) sf_convert(e);
  e->st.sm_load += vok_monotonic_seconds() - t1;
  return rc;
}

// Phase 1 for slab p: Y[m1][l2,a,c] = sum over l1 of LMr[p][l1,a,-m1]
// S[(l1,-m1),(l2,c)][|a|]. Returns the products done.
static long phase1(fft5d_engine *e, int p) {
  int N = e->N, hi2 = e->hi[2], hi3 = e->hi[3], hi5 = e->hi[5];
  const complex_float *lm = e->lmr + (size_t)e->idx1[p - e->lo[1]] * e->T;
  long count = 0;
  for (int l1 = 0; l1 < N; l1++) {
    int M1 = imin(l1, hi2), w1 = 2 * l1 + 1;
    const complex_float *g = lm + fft_block_start(l1);
    for (int m1 = -M1; m1 <= M1; m1++) {
      complex_float *ym = e->Y + (size_t)e->idx2[m1 + hi2] * e->T;
      for (int l2 = 0; l2 < N; l2++) {
        int A = imin(imin(l2, hi3), l1), C = imin(l2, hi5), w2 = 2 * l2 + 1;
        const complex_float *sb = e->Sf + e->sf_off[harm(l1, -m1) * N + l2] + l2;
        complex_float *yb = ym + fft_block_start(l2) + l2;
        for (int a = -A; a <= A; a++) {
          complex_float s = g[w1 * (a + l1) - m1 + l1];
          const complex_float *sr = sb + e->absj[a + N - 1] * w2;
          complex_float *yr = yb + w2 * (a + l2);
          for (int c = -C; c <= C; c++) {
            yr[c].re += s.re * sr[c].re - s.im * sr[c].im;
            yr[c].im += s.re * sr[c].im + s.im * sr[c].re;
          }
        }
        count += (long)(2 * A + 1) * (2 * C + 1);
      }
    }
  }
  return count;
}

// Phase 2 for slab p: F[p, m1, a, b, c] += Y[m1][l,a,c] LMl[b][l,a,c].
static long phase2(fft5d_engine *e, int p) {
  int N = e->N, hi2 = e->hi[2], hi3 = e->hi[3], hi5 = e->hi[5], D5 = e->D[5];
  int nb = e->hi[4] - e->lo[4] + 1, M1 = imin(N - 1, hi2);
  complex_float *slab = e->F + (size_t)e->idx1[p - e->lo[1]] * e->D[2] * e->D[3] * e->D[4] * D5;
  long count = 0;
  for (int m1 = -M1; m1 <= M1; m1++) {
    const complex_float *ym = e->Y + (size_t)e->idx2[m1 + hi2] * e->T;
    complex_float *fm = slab + e->off2[m1 + hi2];
    for (int l = 0; l < N; l++) {
      int A = imin(l, hi3), C = imin(l, hi5), w = 2 * l + 1;
      for (int a = -A; a <= A; a++) {
        int base = fft_block_start(l) + w * (a + l) + l;  // element (l, a, 0)
        const complex_float *y = ym + base;
        complex_float *fa = fm + e->off3[a + hi3];
        for (int bi = 0; bi < nb; bi++) {
          const complex_float *g = e->lml + e->row4[bi] + base;
          complex_float *fb = fa + e->off4[bi];
          // c >= 0 lands at c, c < 0 at D5 + c: two contiguous runs.
          fft_madd_run(fb, g, y, 0, C);
          fft_madd_run(fb + D5, g, y, -C, -1);
        }
      }
      count += (long)(2 * A + 1) * nb * (2 * C + 1);
    }
  }
  return count;
}

// A distance's fill takes seconds at high orders: the progress hook is heard
// after each receptor beta slab, and an abort stops the fill (1).
static int fill(fft5d_engine *e) {
  size_t cells = (size_t)e->D[1] * e->D[2] * e->D[3] * e->D[4] * e->D[5];
  double t0 = vok_monotonic_seconds();
  // The whole buffer, not just the slabs of [lo1, hi1]: the transform of the
  // last distance left values everywhere. Slab by slab, hearing the hook
  // after each: the whole takes seconds on a loaded machine.
  size_t slab = cells / (size_t)e->D[1];
  int stop = 0;
  for (int p = 0; p < e->D[1] && !stop; p++) {
    memset(e->F + (size_t)p * slab, 0, sizeof(complex_float) * slab);
    stop = vok_progress_poll();
  }
  double dt0 = vok_monotonic_seconds() - t0, dt1 = 0, dt2 = 0;
  long n1 = 0, n2 = 0;
  for (int p = e->lo[1]; p <= e->hi[1] && !stop; p++) {
    double ta = vok_monotonic_seconds();
    memset(e->Y, 0, sizeof(complex_float) * (size_t)e->D[2] * e->T);
    double tb = vok_monotonic_seconds();
    n1 += phase1(e, p);
    double tc = vok_monotonic_seconds();
    n2 += phase2(e, p);
    dt0 += tb - ta, dt1 += tc - tb, dt2 += vok_monotonic_seconds() - tc;
    stop = vok_progress_poll();
  }
  e->st.phase0 += dt0, e->st.phase1 += dt1, e->st.phase2 += dt2;
  // Counted in units of 1024 per transform, as the report sums them.
  e->st.products1 += (double)(n1 / 1024), e->st.products2 += (double)(n2 / 1024);
  return stop;
}

static void hit(fft5d_engine *e, int p, int q, int b, int c, int a, float E, unsigned did) {
  int D2 = e->D[2], D5 = e->D[5];
  pair_id id;
  if (e->scan) {
    id = vok_vid_pack((unsigned)e->lig_ids[b * D5 + c], (unsigned)e->rec_ids[p * D2 + q], did);
    push_scan(id, a, E);
  } else {
    id = vok_vid_pack((unsigned)(b * D5 + c), (unsigned)(p * D2 + q), did);
    push_search(id, a, E, E, 0.0);
  }
}

// Per receptor cell (p, q), the lowest real part over alpha of every ligand
// cell (b, c), the first alpha index on ties; below t_crit it is a hit.
static void scan_cells(fft5d_engine *e, unsigned did) {
  int D2 = e->D[2], D3 = e->D[3], D5 = e->D[5], plane = e->D[4] * D5;
  for (int p = 0; p < e->D[1]; p++)
    for (int q = 0; q < D2; q++) {
      if (p == 0 && q != 0) continue;
      const complex_float *f = e->F + (size_t)(p * D2 + q) * D3 * plane;
      for (int bc = 0; bc < plane; bc++) e->emin[bc] = f[bc].re, e->amin[bc] = 0;
      for (int a = 1; a < D3; a++) {
        const complex_float *fa = f + (size_t)a * plane;
        for (int bc = 0; bc < plane; bc++)
          if (fa[bc].re < e->emin[bc]) e->emin[bc] = fa[bc].re, e->amin[bc] = a;
      }
      for (int bc = 0; bc < plane; bc++) {
        if (bc > 0 && bc < D5) continue;  // b = 0: only c = 0
        float E = e->emin[bc];
        if ((double)E < soln_buffer.t_crit) hit(e, p, q, bc / D5, bc % D5, e->amin[bc], E, did);
      }
    }
}

// 1 when the progress hook asked to stop, -1 without a translation, else 0.
static int one_distance(fft5d_engine *e, int r) {
  double R = r * dock.r12_delta;
  unsigned did = vok_did_r12(R);
  vok_msg("R = %.2lf\n", R);
  double t0 = vok_monotonic_seconds();
  if (couple(e, (float)R) != 0) return -1;
  if (fill(e)) return dock.aborting = 1;
  double t1 = vok_monotonic_seconds();
  if (debug_level > 0) vok_msg("E[pqmuv] %.2lf s.\n", t1 - t0);
  vok_dft_execute(e->plan);
  double t2 = vok_monotonic_seconds();
  e->st.fft += t2 - t1;
  if (debug_level > 0) vok_msg("FFT: %.2lf s. F[0] = %.4lf.\n", t2 - t1, (double)e->F[0].re);
  scan_cells(e, did);
  e->st.scan += vok_monotonic_seconds() - t2;
  e->st.transforms++;
  dock.aborting = vok_progress2(e->scan ? 4 : 3, e->st.transforms, e->steps);
  return dock.aborting ? 1 : 0;
}

static void report(const fft5d_engine *e) {
  if (dock_pass_cut_short()) return;
  const fft5d_stats &s = e->st;
  double orient = (double)s.transforms * e->D[1] * e->D[2] * e->D[3] * e->D[4] * e->D[5];
  double gf = s.matrices + s.sm_load + s.phase0 + s.phase1 + s.phase2, fft = s.fft + s.setup;
  int m1 = (int)(s.products1 / 1024), m2 = (int)(s.products2 / 1024);
  vok_msg("GF phase-0: %.2lf s.\n", s.phase0);
  vok_msg("GF phase-1: %dM in %.2lf s (%dM/s).\n", m1, s.phase1, s.phase1 > 0 ? (int)(m1 / s.phase1) : 0);
  vok_msg("GF phase-2: %dM in %.2lf s (%dM/s).\n", m2, s.phase2, s.phase2 > 0 ? (int)(m2 / s.phase2) : 0);
  vok_msg("GF: %.2lf s, FFT: %.2lf s, Scan: %.2lf s, FFT Rate: %d/s.\n", gf, fft, s.scan,
          fft > 0 ? (int)(orient / fft) : 0);
  fft_found_line(5, s.hits, orient, e->found);
  double all = gf + fft + s.scan;
  vok_msg("Done %d 5D FFTs for %.0lf orientations in %s (%d/s).\n", s.transforms, orient,
          elapsed_time_string(all), all > 0 ? (int)(orient / all) : 0);
}

// ---------------------------------------------------------------------------
// Public

void vok_fft5d_last_stats(fft5d_stats *out) { *out = last_stats; }

void vok_fft5d_debug(int level) { debug_level = level; }

void sm_layout(int N, int *s_off, int *x_off, int *s_size, int *x_size) {
  int N2 = N * N, NC = N * (N + 1) / 2, s = 0, x = 0;
  for (int l1 = 0; l1 < N; l1++)
    for (int m1 = -l1; m1 <= l1; m1++) {
      int r = harm(l1, m1);
      for (int l2 = 0; l2 < N; l2++)
        for (int m2 = -l2; m2 <= l2; m2++) s_off[r * N2 + harm(l2, m2)] = s, s += imin(l1, l2) + 1;
      for (int k = 1; k <= N; k++)
        for (int l2 = 0; l2 < k; l2++) x_off[r * NC + k * (k - 1) / 2 + l2] = x, x += imin(l1, l2) + 1;
    }
  *s_size = s, *x_size = x;
}

int sm_load(int L, int N, int x_size, const double *T, const complex_value *P, const complex_value *Q,
            const int *x_off, complex_value *X, const int *s_off, complex_value *S) {
  (void)L;  // N - 1, the largest degree: the loops read it from N
  double t0 = vok_monotonic_seconds();
  const int *tab = T ? tm_table(N) : nullptr;
  if (T && !tab) return -1;
  memset(X, 0, sizeof(complex_value) * (size_t)x_size);
  sm_stage1(N, T, tab, P, x_off, X);
  sm_stage2(N, Q, x_off, X, s_off, S);
  if (debug_level > 0) vok_msg("S[jqlmv] %.3lf s.\n", vok_monotonic_seconds() - t0);
  return 0;
}

int vok_5d_search(int N, int scan, const int *fft_min, const int *fft_max, const int *fft_dim,
                  const int32_t *rec_ids, const int32_t *lig_ids, double rec_span, double lig_span) {
  vok_msg("Starting 5D FFT: N=%d.\n", N);
  double t0 = vok_monotonic_seconds();
  fft5d_engine e;
  if (engine_setup(&e, N, scan, fft_min, fft_max, fft_dim, rec_ids, lig_ids, rec_span, lig_span) != 0) {
    engine_free(&e);
    return -1;
  }
  e.st.setup = vok_monotonic_seconds() - t0;
  vok_msg("5D FFT setup: %.2lf s. %d Mb memory.\n", e.st.setup, (int)(vok_vm_total() / 1024));
  double es = 0, ef = 0;
  vok_start_energy(dock.nh_sea, dock.nc_sea, N, &es, &ef);
  vok_msg("Estart = %.2lf KJ/mol (Eshape=%.2lf, Eforce=%.2lf)\n", es + ef, es, ef);
  tm_free(&dock.vr);
  tm_free(&dock.wr);
  int rc = 0;
  for (int r = fft_min[0]; r <= fft_max[0] && rc == 0; r++) rc = one_distance(&e, r);
  // Hits within the final cut-off, as every engine counts them.
  e.st.hits = tally_soln(dock.vid_zero, &e.found);
  report(&e);
  last_stats = e.st;
  engine_free(&e);
  return rc < 0 ? -1 : 0;
}
