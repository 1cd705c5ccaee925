// The three-dimensional FFT search engine (see vok_fft3d.h for the
// mathematics). One engine record holds every table of a call; the serial
// and the forked engine share its set-up, its distance loop and its scan and
// differ only in where a hit goes.
#include "vok_fft3d.h"

#include "vok_anlm.h"
#include "vok_dft.h"
#include "vok_dock_state.h"
#include "vok_jab.h"
#include "vok_log.h"
#include "vok_pairid.h"
#include "vok_progress.h"
#include "vok_rescore.h"
#include "vok_search_params.h"
#include "vok_solutions.h"
#include "vok_system.h"
#include "vok_task.h"
#include "vok_tm.h"
#include "vok_vm.h"

#include <cmath>
#include <cstring>

static int debug_level = 0;
static fft3d_times last_times;


struct fft3d_engine;
typedef void (*hit_fn)(fft3d_engine *e, pair_id id, int a, float E);

struct fft3d_engine {
  int N, scan, elec, T;
  int D1, D2, D3, hi1, lo2, hi2, hi3;
  int first, last, n_samples;
  const int32_t *lig_ids;
  double total, estart;
  hit_fn hit;
  int worker;                       // 1 in a worker task: no progress, no abort
  // Tables: idx1/off1 by m + hi1, idx2/off2/row2 by q - lo2 (m' needs none:
  // it wraps to m' or D3 + m').
  int *idx1, *idx2, *off1, *off2, *row2, *blk;
  complex_value *q1, *q2, *q3, *q4, *qw, *acc;
  complex_float *accf, *lm, *x;
  complex_float *xb;                // the second sample's fill of a pair
  // Where a pair's fill can be non-zero, per axis: the support of one fill
  // joined with its mirror -j mod D (sup[d], nsup[d] indices each).
  int *sup[3];
  int nsup[3];
  float *emin;                      // D2 D3 minima over alpha
  int *amin;                        // and their first alpha index
  dft_plan *plan;
  // Counters and times (rotation and translation, accumulation and fill,
  // transform including the plan's set-up, scan).
  int transforms, hits, found, rank;
  double t_rot, t_acc, t_fft, t_scan;
  double t_setup, t_fill, t_tm;     // parts of t_fft, t_acc and t_rot, for the record
};

// ---------------------------------------------------------------------------
// Complex helpers

static inline complex_value zmul(complex_value a, complex_value b) {
  return complex_value{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

// ---------------------------------------------------------------------------
// Set-up and release

static void engine_free(fft3d_engine *e) {
  void *blocks[] = {e->idx1, e->idx2, e->off1, e->off2, e->row2, e->blk, e->q1, e->q2, e->q3,
                    e->q4,   e->qw,   e->acc,  e->accf, e->lm,  e->x,    e->emin, e->amin,
                    e->xb,   e->sup[0], e->sup[1], e->sup[2]};
  for (void *b : blocks) vok_vm_free(b);
  vok_dft_close(e->plan);
  e->plan = nullptr;
}

int *fft_wrap_table(int lo, int hi, int D) {
  int *t = (int *)vok_vm_get(sizeof(int) * (size_t)(hi - lo + 1));
  if (t)
    for (int j = lo; j <= hi; j++) t[j - lo] = ((j % D) + D) % D;
  return t;
}

int *fft_scaled_table(const int *idx, int n, int scale) {
  int *t = idx ? (int *)vok_vm_get(sizeof(int) * (size_t)n) : nullptr;
  if (t)
    for (int j = 0; j < n; j++) t[j] = scale * idx[j];
  return t;
}

// G and LM for L = N - 1 through the block offsets of lumv_make.
static int make_lm(fft3d_engine *e, double span) {
  int32_t *offsets = nullptr;
  int S = lumv_make(e->N - 1, &offsets);
  complex_value *G = nullptr;
  int rc = offsets && gm_make(e->N - 1, S, offsets, &G) == 0 ? 0 : -1;
  if (rc == 0) rc = lm_make(e->N - 1, e->lo2, e->hi2, e->D2, offsets, G, &e->lm, span);
  vok_vm_free(G);
  vok_vm_free(offsets);
  return rc;
}

// The indices j of idx[0..n-1] and their mirrors (D - j) mod D, ascending,
// as a guarded block; its length in *count. Null when memory is short.
static int *mirror_union(const int *idx, int n, int D, int *count) {
  unsigned char *in = (unsigned char *)vok_vm_get_0((size_t)D);
  int *out = (int *)vok_vm_get(sizeof(int) * (size_t)D);
  if (!in || !out) {
    vok_vm_free(in);
    vok_vm_free(out);
    return nullptr;
  }
  for (int k = 0; k < n; k++) in[idx[k]] = in[(D - idx[k]) % D] = 1;
  *count = 0;
  for (int j = 0; j < D; j++)
    if (in[j]) out[(*count)++] = j;
  vok_vm_free(in);
  return out;
}

// The fill writes X[m, q, m'] only for |m| <= min(hi1, N - 1), q = lo2..hi2
// and |m'| <= min(hi3, N - 1). A pair's transform reads the Hermitian parts
// of two fills, which also reach the mirrored indices, so the plan is told the
// union of each axis with its mirror (the same set for the symmetric m and m'
// ranges) and skips the lines that are zero before each of its passes.
static int declare_support(fft3d_engine *e) {
  int L1 = e->hi1 < e->N - 1 ? e->hi1 : e->N - 1, L3 = e->hi3 < e->N - 1 ? e->hi3 : e->N - 1;
  int *idx3 = fft_wrap_table(-L3, L3, e->D3);
  const int *idx[3] = {e->idx1 + e->hi1 - L1, e->idx2, idx3};
  int n[3] = {2 * L1 + 1, e->hi2 - e->lo2 + 1, 2 * L3 + 1}, D[3] = {e->D1, e->D2, e->D3};
  int rc = idx3 ? 0 : -1;
  for (int d = 0; d < 3 && rc == 0; d++) {
    e->sup[d] = mirror_union(idx[d], n[d], D[d], &e->nsup[d]);
    if (!e->sup[d] || vok_dft_support(e->plan, d, e->sup[d], e->nsup[d]) != 0) rc = -1;
  }
  vok_vm_free(idx3);
  return rc;
}

static int engine_setup(fft3d_engine *e, int N, int scan, double total, const int *fmin, const int *fmax,
                        const int *fdim, const int *mesh, const int32_t *lig_ids, double span) {
  memset(e, 0, sizeof *e);
  e->N = N, e->scan = scan, e->total = total, e->lig_ids = lig_ids;
  e->T = fft_block_start(N);
  e->D1 = fdim[3], e->D2 = fdim[4], e->D3 = fdim[5];
  e->hi1 = fmax[3], e->lo2 = fmin[4], e->hi2 = fmax[4], e->hi3 = fmax[5];
  e->first = fmin[0], e->last = fmax[0];
  e->n_samples = mesh[0] < dock.n_ar ? mesh[0] : dock.n_ar;
  // Electrostatics enter the search pass only; the scan correlates shape.
  e->elec = !scan && dock.correlation_type == 1 && dock.nc_sea >= 1;
  int n2 = e->hi2 - e->lo2 + 1, nq = anlm_size(N), plane = e->D2 * e->D3;
  e->idx1 = fft_wrap_table(-e->hi1, e->hi1, e->D1);
  e->idx2 = fft_wrap_table(e->lo2, e->hi2, e->D2);
  if (!e->idx1 || !e->idx2) return -1;
  e->off1 = fft_scaled_table(e->idx1, 2 * e->hi1 + 1, plane);
  e->off2 = fft_scaled_table(e->idx2, n2, e->D3);
  e->row2 = fft_scaled_table(e->idx2, n2, e->T);
  e->blk = (int *)vok_vm_get(sizeof(int) * (size_t)N);
  complex_value **vec[] = {&e->q1, &e->q2, &e->q3, &e->q4, &e->qw};
  for (complex_value **v : vec) *v = (complex_value *)vok_vm_get_0(sizeof(complex_value) * (size_t)nq);
  e->acc = (complex_value *)vok_vm_get(sizeof(complex_value) * (size_t)e->T);
  e->accf = (complex_float *)vok_vm_get(sizeof(complex_float) * (size_t)e->T);
  e->emin = (float *)vok_vm_get(sizeof(float) * (size_t)plane);
  e->amin = (int *)vok_vm_get(sizeof(int) * (size_t)plane);
  e->x = (complex_float *)vok_vm_get(sizeof(complex_float) * (size_t)e->D1 * plane);
  e->xb = (complex_float *)vok_vm_get(sizeof(complex_float) * (size_t)e->D1 * plane);
  if (!e->xb || !e->off1 || !e->off2 || !e->row2 || !e->blk || !e->q1 || !e->q2 || !e->q3 || !e->q4 || !e->qw ||
      !e->acc || !e->accf || !e->emin || !e->amin || !e->x)
    return -1;
  for (int l = 0; l < N; l++) e->blk[l] = fft_block_start(l);
  if (make_lm(e, span) != 0) return -1;
  int dims[3] = {e->D1, e->D2, e->D3};
  e->plan = vok_dft_open(5, 1, 4, 7, 3, dims, e->x);
  if (!e->plan || declare_support(e) != 0) return -1;
  // The ligand side is the same for every distance and sample.
  qnlm_abnlm(N, dock.bnlm_tau, dock.bnlm_sig, e->q2);
  if (e->elec) qnlm_abnlm(N, dock.m2_rho, dock.m2_phi, e->q4);
  return 0;
}

// ---------------------------------------------------------------------------
// Per sample: receptor, accumulation, fill, transform, scan

// One correlation term of the receptor: the rotation and translation of its
// kind of expansion (GTO for shape, ETO for electrostatics), its two
// expansions at rest, their cache rows (stride doubles each) and where the
// translated pair goes.
struct receptor_term {
  int (*rot)(int, int, const double *, double *, double, double, double);
  void (*trn)(int, int, const translation_handle *, const double *, double *);
  const double *rest_a, *rest_b, *cache_a, *cache_b;
  size_t stride;
  const translation_handle *h;
  double *moved_a, *moved_b;
};

// q = conj(Q) of one term: both expansions turned to (0, beta, gamma) now
// (flag -2) or read from cache row flag, then translated.
static void receptor_q(fft3d_engine *e, const receptor_term &t, int flag, float beta, float gamma,
                       complex_value *q) {
  dock_run *d = &dock;
  int N = e->N;
  const double *a = d->t1nlm, *b = d->t2nlm;
  if (flag == -2) {
    t.rot(1, N, t.rest_a, d->t1nlm, 0.0, beta, gamma);
    t.rot(1, N, t.rest_b, d->t2nlm, 0.0, beta, gamma);
  } else {
    a = t.cache_a + (size_t)flag * t.stride;
    b = t.cache_b + (size_t)flag * t.stride;
  }
  t.trn(1, N, t.h, a, t.moved_a);
  t.trn(1, N, t.h, b, t.moved_b);
  qnlm_abnlm(N, t.moved_a, t.moved_b, e->qw);
  qnlm_conj(N, e->qw, q);
}

// Q1 (and Q3) of receptor sample i at the current translation. Only shape
// set 1 enters the correlation, so only set 1 is turned and translated: a
// cache row holds the sets of its stage (nh_scan in a scan, nh_sea in a
// search), and one set never reaches past it.
static void receptor_side(fft3d_engine *e, int i, int flag) {
  dock_run *d = &dock;
  float beta = d->ar_samples[2 * i], gamma = d->ar_samples[2 * i + 1];
  const receptor_term shape = {rot_gto,       trn_gto, d->m1_sig,     d->m1_tau,  d->anlm_sas,
                               d->anlm_tas,   (size_t)d->nh, &d->vr, d->anlm_sig, d->anlm_tau};
  receptor_q(e, shape, flag, beta, gamma, e->q1);
  if (!e->elec) return;
  const receptor_term elec = {rot_eto,     trn_eto,       d->m1_phi, d->m1_rho,   d->anlm_pas,
                              d->anlm_ras, (size_t)d->nc, &d->wr,    d->anlm_phi, d->anlm_rho};
  receptor_q(e, elec, flag, beta, gamma, e->q3);
}

// A_l[m, m'] = sum over n of Q1(n,l,m) Q2(n,l,m') (+ Q3 Q4), then to floats.
static void accumulate(fft3d_engine *e) {
  complex_value *A = e->acc;
  memset(A, 0, sizeof(complex_value) * (size_t)e->T);
  for (int n = 1; n <= e->N; n++)
    for (int l = 0; l < n; l++) {
      int base = anlm_index(n, l, 0), w = 2 * l + 1;
      const complex_value *b2 = e->q2 + base - l, *b4 = e->q4 + base - l;
      for (int m = -l; m <= l; m++) {
        complex_value a1 = e->q1[base + m], a3 = e->elec ? e->q3[base + m] : complex_value{0, 0};
        complex_value *row = A + e->blk[l] + w * (m + l);
        for (int k = 0; k < w; k++) {
          complex_value p = zmul(a1, b2[k]);
          if (e->elec) {
            complex_value p3 = zmul(a3, b4[k]);
            p.re += p3.re, p.im += p3.im;
          }
          row[k].re += p.re, row[k].im += p.im;
        }
      }
    }
  zd2zf(e->T, A, e->accf);
}

// X[m, q, m'] = sum over l of LM[q][l,m,m'] A_l[m,m'], |m| <= hi1, |m'| <= hi3.
// One beta row q at a time: its LM row and A are then read front to back
// (each about T complex floats), and the rows of X it writes (one per m)
// stay in the first-level cache while every l adds to them. Each cell still
// sums its terms in order of increasing l.
static void fill(fft3d_engine *e, complex_float *x) {
  size_t cells = (size_t)e->D1 * e->D2 * e->D3;
  memset(x, 0, sizeof(complex_float) * cells);
  int n2 = e->hi2 - e->lo2 + 1;
  for (int qi = 0; qi < n2; qi++) {
    complex_float *xq = x + e->off2[qi];
    const complex_float *lq = e->lm + e->row2[qi];
    for (int l = 0; l < e->N; l++) {
      int L1 = l < e->hi1 ? l : e->hi1, L3 = l < e->hi3 ? l : e->hi3, w = 2 * l + 1;
      for (int m = -L1; m <= L1; m++) {
        complex_float *xm = xq + e->off1[m + e->hi1];
        int base = e->blk[l] + w * (m + l) + l;  // element (l, m, 0)
        // m' >= 0 lands at c = m', m' < 0 at c = D3 + m': two contiguous runs.
        fft_madd_run(xm, lq + base, e->accf + base, 0, L3);
        fft_madd_run(xm + e->D3, lq + base, e->accf + base, -L3, -1);
      }
    }
  }
}

// Two samples, one transform. The energies are the real part of the
// transform F of a fill X. Its Hermitian part H[k] = (X[k] + conj X[-k]) / 2
// (-k taken mod D on every axis) transforms to (F + conj F) / 2 = Re F, a real
// array; so the transform of H_A + i H_B holds sample A's energies in its real
// part and B's in its imaginary part. x holds X_A and xb X_B on entry, and
// H_A + i H_B on return; the cells k and -k are rewritten together, and only
// cells in the mirrored support can be non-zero.
static void hermitian_pair(fft3d_engine *e) {
  complex_float *x = e->x, *y = e->xb;
  int plane = e->D2 * e->D3;
  for (int s0 = 0; s0 < e->nsup[0]; s0++) {
    int i = e->sup[0][s0], mi = (e->D1 - i) % e->D1;
    if (mi < i) continue;
    for (int s1 = 0; s1 < e->nsup[1]; s1++) {
      int j = e->sup[1][s1], mj = (e->D2 - j) % e->D2;
      size_t row = (size_t)i * plane + (size_t)j * e->D3, mrow = (size_t)mi * plane + (size_t)mj * e->D3;
      for (int s2 = 0; s2 < e->nsup[2]; s2++) {
        int c = e->sup[2][s2], mc = (e->D3 - c) % e->D3;
        size_t k = row + c, mk = mrow + mc;
        if (mk < k) continue;  // done with its mirror
        complex_float a = x[k], am = x[mk], b = y[k], bm = y[mk];
        // H_A[k] = ((a.re + am.re) + i (a.im - am.im)) / 2, H_B alike; then
        // H_A + i H_B, and at -k the same with a and am (b and bm) swapped.
        x[k] = complex_float{0.5f * ((a.re + am.re) - (b.im - bm.im)), 0.5f * ((a.im - am.im) + (b.re + bm.re))};
        x[mk] = complex_float{0.5f * ((am.re + a.re) - (bm.im - b.im)), 0.5f * ((am.im - a.im) + (bm.re + b.re))};
      }
    }
  }
}

// The lowest value over alpha of every (beta, gamma) cell, in the real part
// (part 0) or the imaginary part (part 1) of the transform, the first alpha
// index on ties; cells below the buffer's cut-off go to the hit function. At
// b = 0 every gamma is the same orientation, so only c = 0 is taken. The
// cut-off is read as it stands at each cell: in a serial run a hit may cull
// the buffer and lower it, and a cell that no longer beats it would only
// take a place in the buffer that the next cull drops. A worker task reads
// its own copy, the lead's cut-off at the fork.
static void scan_cells(fft3d_engine *e, int i, unsigned did, int part) {
  int plane = e->D2 * e->D3;
  const float *v = &e->x[0].re + part;  // complex floats are (re, im) pairs
  for (int bc = 0; bc < plane; bc++) e->emin[bc] = v[2 * bc], e->amin[bc] = 0;
  for (int a = 1; a < e->D1; a++) {
    const float *p = v + (size_t)2 * a * plane;
    for (int bc = 0; bc < plane; bc++)
      if (p[2 * bc] < e->emin[bc]) e->emin[bc] = p[2 * bc], e->amin[bc] = a;
  }
  for (int bc = 0; bc < plane; bc++) {
    if (bc > 0 && bc < e->D3) continue;
    float E = e->emin[bc];
    if (!((double)E < soln_buffer.t_crit)) continue;
    unsigned lid = e->scan ? (unsigned)e->lig_ids[bc] : (unsigned)bc;
    e->hit(e, vok_vid_pack(lid, (unsigned)i, did), e->amin[bc], E);
  }
}

// Receptor side, accumulation and fill of sample i into x.
static void sample_fill(fft3d_engine *e, int i, int flag, complex_float *x) {
  double t0 = vok_monotonic_seconds();
  receptor_side(e, i, flag);
  double t1 = vok_monotonic_seconds();
  accumulate(e);
  double tf = vok_monotonic_seconds();
  fill(e, x);
  double t2 = vok_monotonic_seconds();
  e->t_fill += t2 - tf;
  e->t_rot += t1 - t0, e->t_acc += t2 - t1;
}

// The scan of one sample from part 0 or 1 of the transform, counted as one
// transform's worth of orientations; then the progress hook in a serial run,
// the abort flag in a worker. 1 when asked to stop.
static int sample_scan(fft3d_engine *e, int i, unsigned did, int part) {
  double t0 = vok_monotonic_seconds();
  if (debug_level > 0 && i == 0) {
    double f0 = part ? e->x[0].im : e->x[0].re;
    vok_msg(e->worker ? "F[0] = %.4lf.\n" : "F[0]= %.4lf\n", f0);
  }
  scan_cells(e, i, did, part);
  e->t_scan += vok_monotonic_seconds() - t0;
  e->transforms++;
  if (e->worker) return vok_progress_aborted();
  dock.aborting = vok_progress2(e->scan ? 4 : 3, e->transforms, e->total);
  return dock.aborting ? 1 : 0;
}

// Samples i (and j >= 0) through one transform: a lone sample is transformed
// as filled and read from the real part; a pair is made Hermitian and shared
// (hermitian_pair). 1 when the progress hook asked to stop.
static int sample_pair(fft3d_engine *e, int i, int fi, int j, int fj, unsigned did) {
  sample_fill(e, i, fi, e->x);
  if (j >= 0) {
    sample_fill(e, j, fj, e->xb);
    double th = vok_monotonic_seconds();
    hermitian_pair(e);
    th = vok_monotonic_seconds() - th;
    e->t_fill += th, e->t_acc += th;  // a part of the fill, in the record
  }
  double t0 = vok_monotonic_seconds();
  vok_dft_execute(e->plan);
  e->t_fft += vok_monotonic_seconds() - t0;
  if (sample_scan(e, i, did, 0)) return 1;
  return j >= 0 ? sample_scan(e, j, did, 1) : 0;
}

// Every needed receptor sample at distance index r. The translations are
// fetched on the first sample that needs them and freed after the last.
// 1 when the progress hook asked to stop, -1 without a translation, else 0.
static int one_distance(fft3d_engine *e, int r, int task) {
  dock_run *d = &dock;
  double R = r * d->r12_delta;
  unsigned did = vok_did_r12(R);
  if (task < 0)
    vok_msg("R = %.2lf\n", R);
  else
    vok_msg("R = %.2lf (Task %d)\n", R, task);
  int rc = 0;
  bool have = false;
  for (int i = 0; i < e->n_samples && rc == 0; i++) {
    int flag = d->ar_flags[i];
    if (flag == -1) continue;
    int j = i + 1;  // the next needed sample shares the transform
    while (j < e->n_samples && d->ar_flags[j] == -1) j++;
    if (!have) {
      double t0 = vok_monotonic_seconds();
      float Rf = (float)R;
      have = true;
      if (tm_get_gto(e->N, &d->vr, -Rf) != 1 || (e->elec && tm_get_eto(e->N, &d->wr, -Rf) != 1)) rc = -1;
      e->t_rot += vok_monotonic_seconds() - t0;
      e->t_tm += vok_monotonic_seconds() - t0;
      if (rc) break;
    }
    if (j < e->n_samples) {
      rc = sample_pair(e, i, flag, j, d->ar_flags[j], did);
      i = j;
    } else {
      rc = sample_pair(e, i, flag, -1, -1, did);
    }
  }
  tm_free(&d->vr);
  tm_free(&d->wr);
  return rc;
}

// ---------------------------------------------------------------------------
// Hits and reports

// The lead's ranking of the start guess: a better energy than its own, from
// any other orientation, puts it one further down.
static void rank_hit(fft3d_engine *e, pair_id id, float E) {
  if (id != dock.vid_zero && E < e->estart) e->rank++;
}

// Serial: to the solution buffer.
static void push_hit(fft3d_engine *e, pair_id id, int a, float E) {
  push_scan(id, a, E);
  rank_hit(e, id, E);
}

// The hits within threshold, and whether the start guess is one: the
// buffer's entries once the pass is over, all within its final cut-off.
// Counted as they arrived they would depend on when the cut-off tightened,
// which in a forked pass is set by the order the tasks hand their hits over.
static void tally_hits(fft3d_engine *e) {
  e->hits = tally_soln(dock.vid_zero, &e->found);
  if (e->hits < 0) e->hits = 0;
}

static void post_hit(fft3d_engine *e, pair_id id, int a, float E) {
  if (e->scan)
    post_scan_block(id, a, E);
  else
    post_search_block(id, a, E, E, 0.0);
}

static void keep_times(const fft3d_engine *e) {
  last_times = fft3d_times{e->transforms, e->t_setup, e->t_tm, e->t_rot - e->t_tm, e->t_acc - e->t_fill,
                           e->t_fill,     e->t_fft - e->t_setup, e->t_scan};
}

static double orientations(const fft3d_engine *e, int transforms) {
  return (double)transforms * e->D1 * e->D2 * e->D3;
}

void fft_found_line(int dims, int hits, double total, int found) {
  vok_msg("%dD search found %d/%.0lf within threshold", dims, hits, total);
  vok_msg(found ? " including start guess.\n" : " but NOT including start guess.\n");
}

static void done_line(const fft3d_engine *e, int transforms, double seconds) {
  double o = orientations(e, transforms);
  vok_msg("Done %d 3D FFTs for %.0lf orientations in %s (%d/s).\n", transforms, o, elapsed_time_string(seconds),
          seconds > 0 ? (int)(o / seconds) : 0);
}

static void times_line(const fft3d_engine *e, const char *prefix_fmt, int task) {
  int rate = e->t_fft > 0 ? (int)(orientations(e, e->transforms) / e->t_fft) : 0;
  const char *fmt = "Vok: %.2lf s, GF: %.2lf s, FFT: %.2lf s, Scan: %.2lf s, FFT Rate: %d/s.\n";
  if (prefix_fmt) vok_msg(prefix_fmt, task);
  vok_msg(fmt, e->t_rot, e->t_acc, e->t_fft, e->t_scan, rate);
}

// Set-up common to both engines, with the start energy and its message.
static int start(fft3d_engine *e, int N, int scan, double total, const int *fmin, const int *fmax, const int *fdim,
                 const int *mesh, const int32_t *lig_ids, double span) {
  vok_msg("Starting 3D FFT: N=%d.\n", N);
  double t0 = vok_monotonic_seconds();
  if (engine_setup(e, N, scan, total, fmin, fmax, fdim, mesh, lig_ids, span) != 0) {
    engine_free(e);
    return -1;
  }
  e->t_fft = e->t_setup = vok_monotonic_seconds() - t0;
  vok_msg("3D FFT setup: %.2lf s. %d Mb memory.\n", e->t_fft, (int)(vok_vm_total() / 1024));
  double es = 0, ef = 0;
  vok_start_energy(dock.nh_sea, dock.nc_sea, N, &es, &ef);
  e->estart = es + ef;
  vok_msg("Estart = %.2lf KJ/mol (Eshape=%.2lf, Eforce=%.2lf)\n", e->estart, es, ef);
  return 0;
}

// ---------------------------------------------------------------------------
// Public

void vok_fft3d_last_times(fft3d_times *out) { *out = last_times; }

void vok_fft3d_debug(int level) { debug_level = level; }

int gm_make(int L, int S, const int32_t *offsets, complex_value **out) {
  double t0 = vok_monotonic_seconds();
  *out = nullptr;
  complex_value *G = (complex_value *)vok_vm_get(sizeof(complex_value) * (size_t)S);
  double *d = (double *)vok_vm_get(sizeof(double) * (size_t)(2 * L + 1));
  if (!G || !d) {
    vok_vm_free(G);
    vok_vm_free(d);
    return -1;
  }
  const double half_pi = 1.5707963267948966;
  for (int l = 0; l <= L; l++) {
    int w = 2 * l + 1;
    for (int v = -l; v <= l; v++) {
      for (int j = -l; j <= l; j++) d[j + l] = dljm(l, v, j, half_pi);
      complex_value *g = G + offsets[l * l + l + v];
      for (int t = -l; t <= l; t++)
        for (int m = -l; m <= l; m++) {
          complex_value z = znegi_m(t - m);
          double s = d[t + l] * d[m + l];
          g[w * (t + l) + m + l] = complex_value{z.re * s, z.im * s};
        }
    }
  }
  vok_vm_free(d);
  *out = G;
  if (debug_level > 0) vok_msg("G[lvtm] %.3lf s.\n", vok_monotonic_seconds() - t0);
  return 0;
}

int lambda_make(int L, int lo, int hi, int n, double span, complex_value **out) {
  *out = (complex_value *)vok_vm_get_0(sizeof(complex_value) * (size_t)(2 * L + 1) * n);
  complex_value *work = (complex_value *)vok_vm_get(sizeof(complex_value) * (size_t)n);
  dft_plan *plan = work ? vok_dft_open(6, 2, 4, 0, 1, &n, work) : nullptr;
  if (!*out || !plan) {
    vok_dft_close(plan);
    vok_vm_free(work);
    vok_vm_free(*out);
    *out = nullptr;
    return -1;
  }
  // lambda[u] is the inverse DFT of e^(-i u beta_j) / n over the samples
  // beta_j = span j / n, so sum over q of lambda[u][q] e^(-2 pi i j q / n)
  // gives back e^(-i u beta_j) at every sample.
  for (int u = -L; u <= L; u++) {
    double fu = (float)u;
    for (int j = 0; j < n; j++) {
      double ang = span * j * (1.0 / n) * -fu;
      work[j] = complex_value{cos(ang) / n, sin(ang) / n};
    }
    vok_dft_execute(plan);
    complex_value *row = *out + (size_t)(u + L) * n;
    for (int q = lo; q <= hi; q++) {
      int k = ((q % n) + n) % n;
      row[k] = work[k];
    }
  }
  vok_dft_close(plan);
  vok_vm_free(work);
  return 0;
}

int lm_make(int L, int lo, int hi, int n, const int32_t *offsets, const complex_value *G, complex_float **out,
            double span) {
  double t0 = vok_monotonic_seconds();
  *out = nullptr;
  int T = fft_block_start(L + 1);
  complex_value *lambda = nullptr;
  complex_value *LMd = (complex_value *)vok_vm_get_0(sizeof(complex_value) * (size_t)n * T);
  complex_float *LM = (complex_float *)vok_vm_get(sizeof(complex_float) * (size_t)n * T);
  if (!LMd || !LM || lambda_make(L, lo, hi, n, span, &lambda) != 0) {
    vok_vm_free(LMd);
    vok_vm_free(LM);
    return -1;
  }
  for (int q = lo; q <= hi; q++) {
    int r = ((q % n) + n) % n;
    for (int l = 0; l <= L; l++) {
      int w = 2 * l + 1;
      complex_value *dst = LMd + (size_t)r * T + fft_block_start(l);
      for (int v = -l; v <= l; v++) {
        complex_value lam = lambda[(size_t)(v + L) * n + r];
        const complex_value *g = G + offsets[l * l + l + v];
        for (int k = 0; k < w * w; k++) {
          complex_value p = zmul(g[k], lam);
          dst[k].re += p.re, dst[k].im += p.im;
        }
      }
    }
  }
  vok_vm_free(lambda);
  zd2zf(n * T, LMd, LM);
  vok_vm_free(LMd);
  *out = LM;
  if (debug_level > 0) vok_msg("L[ulmv] %.3lf s.\n", vok_monotonic_seconds() - t0);
  return 0;
}

int vok_3d_search(int N, int scan, double progress_total, const int *fft_min, const int *fft_max,
                  const int *fft_dim, const int *mesh, const int32_t *lig_ids, double span) {
  fft3d_engine e;
  if (start(&e, N, scan, progress_total, fft_min, fft_max, fft_dim, mesh, lig_ids, span) != 0) return -1;
  e.hit = push_hit;
  int rc = 0;
  for (int r = e.first; r <= e.last && rc == 0; r++) rc = one_distance(&e, r, -1);
  keep_times(&e);
  tally_hits(&e);
  if (!dock_pass_cut_short()) {
    times_line(&e, nullptr, 0);
    vok_msg("Estart = %.2lf -> rank %d\n\n", e.estart, e.rank + 1);
    fft_found_line(3, e.hits, orientations(&e, e.transforms), e.found);
    done_line(&e, e.transforms, e.t_rot + e.t_acc + e.t_fft + e.t_scan);
  }
  engine_free(&e);
  return rc < 0 ? -1 : 0;
}

// A worker: distances r with r mod ntask = t, its hits posted, then the end
// marker carrying its transform count; an abort ends the share early.
[[noreturn]] static void task_run(fft3d_engine *e, int t, int ntask) {
  e->worker = 1;
  e->hit = post_hit;
  for (int r = e->first; r <= e->last; r++)
    if (((r % ntask) + ntask) % ntask == t && one_distance(e, r, t) != 0) break;
  if (!vok_progress_aborted()) times_line(e, "Task %d: ", t);
  keep_times(e);
  if (e->scan)
    post_scan_block((uint32_t)VOK_TASK_END, e->transforms, 0.0);
  else
    post_search_block((uint32_t)VOK_TASK_END, e->transforms, 0.0, 0.0, 0.0);
  vok_end_task(t);
}

// The lead: every hit of every task, offered to the solution buffer.
static int collect(fft3d_engine *e, int ntask, int *transforms) {
  hit_stream s;
  hit_stream_start(&s, ntask);
  int got, blocks = 0, received = 0;
  vok_progress2(e->scan ? 4 : 3, 0.0, e->total);
  for (;;) {
    search_hit h;
    if (e->scan) {
      scan_hit c;
      got = next_scan_hit(&s, &c);
      h = search_hit{c.id, c.aux, c.e, c.e, 0.0f};
    } else {
      got = next_search_hit(&s, &h);
    }
    if (got != 1) break;
    if (s.blocks != blocks) {
      blocks = s.blocks;
      vok_progress2(e->scan ? 4 : 3, received, e->total);
    }
    if (h.id == (uint32_t)VOK_TASK_END) {
      *transforms += h.aux;
      continue;
    }
    if (h.aux < 0) continue;
    received++;
    push_search(h.id, h.aux, h.e1, h.e2, h.e3);  // kept when below the buffer's cut-off
    rank_hit(e, h.id, h.e1);
  }
  vok_wait_tasks();
  return got == 0 ? 0 : -1;
}

int vok_3d_search_fork(int N, int scan, double progress_total, const int *fft_min, const int *fft_max,
                       const int *fft_dim, const int *mesh, const int32_t *lig_ids, double span) {
  if (alloc_scan_block() != 0 || alloc_search_block() != 0) {
    free_scan_block();
    free_search_block();
    return -1;
  }
  double t0 = vok_monotonic_seconds();
  fft3d_engine e;
  int rc = start(&e, N, scan, progress_total, fft_min, fft_max, fft_dim, mesh, lig_ids, span);
  bool built = rc == 0;
  int ntask = vok_get_ntask();
  if (rc == 0 && ntask < 1) {
    fft_found_line(3, 0, 0.0, 0);
    vok_msg("Estart = %.2lf -> rank %d\n\n", e.estart, 1);
  } else if (rc == 0) {
    int t = vok_start_tasks(ntask);
    if (t >= 0) task_run(&e, t, ntask);
    int transforms = 0;
    rc = collect(&e, ntask, &transforms);
    e.transforms = transforms;
    keep_times(&e);
    tally_hits(&e);
    if (!dock_pass_cut_short()) {
      fft_found_line(3, e.hits, orientations(&e, transforms), e.found);
      vok_msg("Estart = %.2lf -> rank %d\n\n", e.estart, e.rank + 1);
      done_line(&e, transforms, vok_monotonic_seconds() - t0);
    }
  }
  if (built) engine_free(&e);
  free_scan_block();
  free_search_block();
  return rc;
}
