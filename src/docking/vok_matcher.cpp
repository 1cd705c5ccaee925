#include "vok_matcher.h"

#include "vok_anlm.h"
#include "vok_jab.h"
#include "vok_log.h"
#include "vok_progress.h"
#include "vok_rescore.h"
#include "vok_rotbuf.h"
#include "vok_solutions.h"
#include "vok_sort.h"
#include "vok_system.h"
#include "vok_task.h"
#include "vok_twist.h"
#include "vok_vm.h"

#include <climits>
#include <cstring>

match_run matcher;

// The matcher's solution buffer, rotation buffers and twist cache have the
// names of the docker's (vok_solutions, vok_rotbuf, vok_twist) but other
// layouts. They live in `own`, inside an unnamed namespace, so that they
// stay private to this file and never meet the docker's at link or lookup.
namespace {
namespace own {

// ---------------------------------------------------------------------------
// Solution buffer: a pair_id, a twist index and a score per entry.

struct soln_store {
  int n_buffer, vid_count;
  float *s_buffer;
  pair_id *i_buffer;
  uint16_t *l_buffer;
  int *order;  // ranking work of n_buffer ints
};

soln_store soln = {0, 0, nullptr, nullptr, nullptr, nullptr};

void free_soln(void) {
  void *all[] = {soln.s_buffer, soln.i_buffer, soln.l_buffer, soln.order};
  for (void *p : all) vok_vm_free(p);
  soln = soln_store{0, 0, nullptr, nullptr, nullptr, nullptr};
}

int alloc_soln(int size) {
  free_soln();
  if (size < 1) size = 1;
  if (size > INT_MAX / 2) {
    vok_err("Working buffer for %d orientations is too large.\n", size);
    return -1;
  }
  size_t cap = 2 * (size_t)size;
  soln.s_buffer = (float *)vok_vm_get(sizeof(float) * cap);
  soln.i_buffer = (pair_id *)vok_vm_get(sizeof(pair_id) * cap);
  soln.l_buffer = (uint16_t *)vok_vm_get(sizeof(uint16_t) * cap);
  soln.order = (int *)vok_vm_get(sizeof(int) * cap);
  if (!soln.s_buffer || !soln.i_buffer || !soln.l_buffer || !soln.order) {
    free_soln();
    return -1;
  }
  soln.n_buffer = (int)cap;
  vok_msg("Working buffer for %d orientations: (%dMb)\n", size, (int)((14 * cap + (1 << 20) - 1) / (1 << 20)));
  return 0;
}

// Keeps, in their order, the entries strictly below the score at rank
// n_buffer / 2, which becomes s_crit: the threshold only falls, and at most
// n_buffer / 2 entries stay.
int cull_soln(void) {
  int half = soln.n_buffer / 2;
  if (soln.vid_count <= half) return 0;
  if (vok_sortf(soln.s_buffer, soln.vid_count, soln.order) != 0) return -1;
  float crit = soln.s_buffer[soln.order[half]];
  matcher.s_crit = crit;
  int kept = 0;
  for (int i = 0; i < soln.vid_count; i++) {
    if (!(soln.s_buffer[i] < crit)) continue;
    soln.s_buffer[kept] = soln.s_buffer[i];
    soln.i_buffer[kept] = soln.i_buffer[i];
    soln.l_buffer[kept] = soln.l_buffer[i];
    kept++;
  }
  soln.vid_count = kept;
  return 0;
}

// Appends a score strictly below s_crit; a full buffer is culled first and
// the score must then be below the new threshold (as in the docker's buffer,
// so that the kept set is the same for any order of the same results). 1 when
// kept, 0 when not, -1 without a buffer.
int push_soln(pair_id id, int twist, float score) {
  if (soln.n_buffer < 2) return -1;
  if (!(score < matcher.s_crit)) return 0;
  if (soln.vid_count >= soln.n_buffer) {
    if (cull_soln() != 0) return -1;
    if (!(score < matcher.s_crit)) return 0;
  }
  int k = soln.vid_count++;
  soln.i_buffer[k] = id;
  soln.l_buffer[k] = (uint16_t)twist;
  soln.s_buffer[k] = score;
  return 1;
}

// The end of a pass: culled, the results within its final threshold and
// whether the start orientation is one of them.
int tally_soln(int *has_zero) {
  *has_zero = 0;
  if (cull_soln() != 0) return -1;
  for (int i = 0; i < soln.vid_count && !*has_zero; i++) *has_zero = soln.i_buffer[i] == matcher.vid_zero;
  return soln.vid_count;
}

// Culled and handed out best first (score, then id, then twist).
int fetch_soln(pair_id **ids, uint16_t **twists, float **scores) {
  int held = cull_soln() == 0 && vok_rank_hits(soln.vid_count, soln.s_buffer, soln.i_buffer, soln.l_buffer,
                                               soln.order) == 0
                 ? soln.vid_count
                 : -1;
  int n = held > 0 ? held : 1;
  *ids = (pair_id *)vok_vm_get(sizeof(pair_id) * (size_t)n);
  *twists = (uint16_t *)vok_vm_get(sizeof(uint16_t) * (size_t)n);
  *scores = (float *)vok_vm_get(sizeof(float) * (size_t)n);
  if (held < 0 || !*ids || !*twists || !*scores) {
    vok_vm_free(*ids);
    vok_vm_free(*twists);
    vok_vm_free(*scores);
    *ids = nullptr, *twists = nullptr, *scores = nullptr;
    free_soln();
    return -1;
  }
  for (int i = 0; i < held; i++) {
    int k = soln.order[i];
    (*ids)[i] = soln.i_buffer[k];
    (*twists)[i] = soln.l_buffer[k];
    (*scores)[i] = soln.s_buffer[k];
  }
  if (held == 0) {
    // Nothing under the threshold: the start orientation stands in.
    (*ids)[0] = matcher.vid_zero;
    (*twists)[0] = 0;
    (*scores)[0] = 0.0f;
  }
  free_soln();
  return n;
}

// ---------------------------------------------------------------------------
// Rotation buffers

void free_rot_buffers(void) {
  vok_vm_free(matcher.anlm_rot);
  vok_vm_free(matcher.bnlm_rot);
  matcher.anlm_rot = matcher.bnlm_rot = nullptr;
  matcher.rot_order = 0;
}

int count_marked(const int32_t *flags, int n) {
  int k = 0;
  for (int i = 0; i < n; i++) k += flags[i] >= 0;
  return k;
}

// Turns the scaled vector v by (0, beta, gamma) of every sample with a row.
int fill_rows(int N, const double *v, const int32_t *flags, int n, const float *samples, double *rows) {
  size_t nv = (size_t)anlm_size(N);
  for (int i = 0; i < n; i++)
    if (flags[i] >= 0 && anlm_rotate(N, v, rows + (size_t)flags[i] * nv, 0.0, samples[2 * i], samples[2 * i + 1]))
      return -1;
  return 0;
}

int alloc_rot_buffers(int N, int nr, int nl) {
  free_rot_buffers();
  int slot = note_time();
  size_t nv = (size_t)anlm_size(N);
  int kr = count_marked(matcher.ar_flags, nr), kl = count_marked(matcher.al_flags, nl);
  matcher.anlm_rot = (double *)vok_vm_get(sizeof(double) * nv * (size_t)(kr > 0 ? kr : 1));
  matcher.bnlm_rot = (double *)vok_vm_get(sizeof(double) * nv * (size_t)(kl > 0 ? kl : 1));
  bool ok = matcher.anlm_rot && matcher.bnlm_rot &&
            fill_rows(N, matcher.m1_vector, matcher.ar_flags, nr, matcher.ar_samples, matcher.anlm_rot) == 0 &&
            fill_rows(N, matcher.m2_vector, matcher.al_flags, nl, matcher.al_samples, matcher.bnlm_rot) == 0;
  double t = delta_time(slot);
  if (!ok) {
    free_rot_buffers();
    return -1;
  }
  matcher.rot_order = N;
  vok_msg("Coefficient rotations done in %.2lf seconds.\n\n", t);
  return (int)nv;
}

// Megabytes of k rows of order N, counted at 16 bytes a coefficient.
int64_t rows_mb(int64_t k, int N) { return (k * anlm_size(N) * 16 + (1 << 20) - 1) >> 20; }

// The flags are marked (0 needed, -1 not). Every needed receptor sample gets
// a row when its rows, the ligand's and `extra` MB fit in the machine's
// memory; otherwise the receptor is turned on the fly (-2). Ligand samples
// always get rows.
int place_rows(int N, int nr, int nl, int64_t extra, const char *what) {
  int32_t *fr = matcher.ar_flags, *fl = matcher.al_flags;
  int kr = count_marked(fr, nr), kl = count_marked(fl, nl);
  int64_t mb_r = rows_mb(kr, N), mb_l = rows_mb(kl, N), need = mb_l + extra;
  int64_t physical = vok_mb_memory();
  bool all = need + mb_r < physical;
  for (int i = 0, row = 0; i < nr; i++)
    if (fr[i] >= 0) fr[i] = all ? row++ : -2;
  for (int i = 0, row = 0; i < nl; i++)
    if (fl[i] >= 0) fl[i] = row++;
  vok_msg(what, N, kr, (int)(mb_r > 1 ? mb_r : 1), kl, (int)(mb_l > 1 ? mb_l : 1));
  if (need > physical) small_memory_warning((int)need);
  vok_msg(all ? "Loading all coefficient vectors into memory...\n"
              : "Loading only ligand coeffient vectors into memory...\n");
  return alloc_rot_buffers(N, nr, nl);
}

int setup_rot_buffers(int N, int nr, int nl, double range_r, double range_l) {
  for (int i = 0; i < nr; i++) matcher.ar_flags[i] = matcher.ar_samples[2 * i] <= range_r ? 0 : -1;
  for (int i = 0; i < nl; i++) matcher.al_flags[i] = matcher.al_samples[2 * i] <= range_l ? 0 : -1;
  return place_rows(N, nr, nl, vok_vm_total() / 1024 + 5,
                    "Initial rotational increments (N=%d) Receptor: %d (%dMb), Ligand: %d (%dMb)\n");
}

// ---------------------------------------------------------------------------
// Twist cache

int alloc_alpha_cache(int n) {
  if (n < 1 || n > matcher.twist_cap || n > 65536) {
    vok_err("The matcher cannot hold %d twist samples.\n", n);
    return -1;
  }
  return twist_cache_build(&matcher.twist, n, matcher.m_max);
}

}  // namespace own

// ---------------------------------------------------------------------------
// Passes
//
// One walker serves the serial pass and a worker task: the lead keeps what
// falls under the threshold, a worker posts every result to the scan block.

struct pass_kind {
  int stage;          // progress stage
  int fft_above;      // the series by FFT above this order
  bool all_minima;    // every local twist minimum, else the window's lowest
  const char *found;  // "... found %d..." (count, this pass's total)
  const char *done;   // "... done in %s: %d orientations/sec.\n"
  double match_run::*expected;
  double match_run::*total;
};

const pass_kind kScan = {4, 15, false, "First pass found %d/%.0lf within threshold",
                         "First pass done in %s: %d orientations/sec.\n", &match_run::expected_scans,
                         &match_run::grand_total_lores};
const pass_kind kSearch = {3, 14, true, "Main search found %d/%.0lf within threshold",
                           "Main search done in %s: %d orientations/sec.\n\n", &match_run::expected_searches,
                           &match_run::grand_total_hires};
const pass_kind kPicker = {3, 14, true, "Main pass found %d minima within threshold",
                           "Main pass done in %s: %d orientations/sec.\n\n", &match_run::expected_searches,
                           &match_run::grand_total_hires};

struct pass {
  const pass_kind *kind;
  int N, n, used;
  size_t nv;         // doubles in a rotation row
  int task, ntask;   // task index in a worker, -1 in the lead
  int found;         // results kept
  double evaluated;  // orientations (serial) or results (forked lead) seen
  double pairs;      // orientations whose twists were resolved
  int slot;          // timer
  bool stop;
};

// One result. A worker posts it. The lead ranks it against the start score
// and keeps it under the threshold; the score is taken in single precision,
// as it arrives from a worker, so serial and forked passes decide alike.
void take(pass *p, pair_id id, int twist, double score) {
  if (p->task >= 0) {
    post_scan_block(id, twist, score);
    return;
  }
  float e = (float)score;
  if (id != matcher.vid_zero && e < matcher.s0) matcher.rank++;
  own::push_soln(id, twist, e);
}

// The twist scores of orientation id from fsq1, fsq2, and its results.
void resolve(pass *p, pair_id id) {
  match_run *m = &matcher;
  double *E = m->s_twist;
  twist_series_fft(&m->twist, p->N, p->used, p->kind->fft_above, m->fsq1, m->fsq2, E);
  p->pairs++;
  if (!p->kind->all_minima) {
    int k;
    double low;
    vok_min_scanner(p->n, p->used, E, &k, &low);
    take(p, id, k, low);
    return;
  }
  vok_min_picker(p->n, p->used, E, m->b_peaks);
  for (int k = 0; k < p->n; k++)
    if (m->b_peaks[k]) take(p, id, k, E[k]);
}

// After an orientation in the serial lead: progress, and an abort request
// stops the pass. A worker task looks at the abort flag only.
void progress(pass *p) {
  if (p->task >= 0) {
    if (vok_progress_aborted()) p->stop = true;
    return;
  }
  if (vok_progress2(p->kind->stage, p->evaluated, matcher.*(p->kind->expected))) {
    matcher.aborting = 1;
    p->stop = true;
  }
}

void say_distance(const pass *p, double R) {
  if (p->task >= 0)
    vok_msg("R = %.2lf (Task %d)\n", R, p->task);
  else
    vok_msg("R = %.2lf\n", R);
}

// The translation by -R, R in single precision. 0 or -1 (reported).
int move_by(const pass *p, double R) {
  if (tm_get(p->N, matcher.basis, &matcher.tr, -(double)(float)R) == 1) return 0;
  vok_err("No translation matrix of order %d for R = %.2lf.\n", p->N, R);
  return -1;
}

// Receptor sample r turned (its row, or on the fly) and moved into m1_anlm.
int place_receptor(const pass *p, int r) {
  match_run *m = &matcher;
  // A flag below 0 names no row (-2: turned here), so the row's address is
  // formed only for a flag of 0 or more.
  const double *v = m->tnlm;
  if (m->ar_flags[r] >= 0)
    v = m->anlm_rot + (size_t)m->ar_flags[r] * p->nv;
  else if (anlm_rotate(p->N, m->m1_vector, m->tnlm, 0.0, m->ar_samples[2 * r], m->ar_samples[2 * r + 1]))
    return -1;
  tm_mult(p->N, m->basis, &m->tr, v, m->m1_anlm);
  return 0;
}

// The kernel for ligand sample l against the placed receptor.
void reduce_ligand(const pass *p, int l) {
  match_run *m = &matcher;
  vok_matcher_reduce(p->N, m->m1_anlm, m->bnlm_rot + (size_t)m->al_flags[l] * p->nv, m->lambda1, m->lambda2,
                     m->fsq1, m->fsq2);
}

// Checks the state against the pass, prints its start and scores the two
// molecules as loaded at the rounded start separation.
int open_pass(pass *p, const pass_kind *kind, int N, int n, int n_used) {
  match_run *m = &matcher;
  *p = pass{kind, N, n, n_used < 1 ? 1 : (n_used > n ? n : n_used), (size_t)anlm_size(N), -1, 0, 0, 0, 0, -1, false};
  if (N < 1 || N > m->N || m->rot_order != N || m->twist.n != n || n > m->twist_cap) {
    vok_err("The matcher is not set up for a pass of order %d with %d twists.\n", N, n);
    return -1;
  }
  vok_msg("Starting docking search with N=%d, Nalpha=%d/%d.\n", N, p->used, n);
  p->slot = note_time();
  m->found_zero = 0;
  m->rank = 1;
  if (move_by(p, m->r12_zero) != 0) return -1;
  tm_mult(N, m->basis, &m->tr, m->m1_vector, m->m1_anlm);
  tm_free(&m->tr);
  m->s0 = anlm_sum(N, m->m1_anlm, m->m2_vector);
  vok_msg("Estart = %.2lf\n", m->s0);
  return 0;
}

void close_pass(pass *p) {
  match_run *m = &matcher;
  double seconds = delta_time(p->slot);
  double total = p->pairs * p->used;
  m->*(p->kind->total) += total;
  // Counted against the pass's final threshold: counted as they came, the
  // results kept would depend on when the threshold fell, which in a forked
  // pass the tasks' order decides.
  p->found = own::tally_soln(&m->found_zero);
  // A pass an abort cut short has no summary: its counts and times are part
  // of a pass, and the run closes as aborted.
  if (m->aborting || vok_progress_aborted()) return;
  vok_msg("Estart = %.2lf -> rank %d\n\n", m->s0, m->rank);
  vok_msg(p->kind->found, p->found, total);
  vok_msg(m->found_zero ? " including start guess.\n" : " but *not* including start guess.\n");
  vok_msg(p->kind->done, elapsed_time_string(seconds), seconds > 0 ? (int)(total / seconds) : 0);
  if (p->kind == &kPicker)
    vok_msg("Starting orientation [alpha=0] (Energy=%.2lf) ranked %d in the search.\n", m->s0, m->rank);
}

// Scan and search: distance by distance (a worker only its own), receptor
// samples not -1, ligand samples with rows. The translation is made at the
// first receptor of a distance and freed at its end.
int grid_walk(pass *p, int nr, int nl, int d0, int d1) {
  match_run *m = &matcher;
  for (int d = d0; d <= d1 && !p->stop; d++) {
    if (p->task >= 0 && d % p->ntask != p->task) continue;
    double R = d * m->r12_delta;
    unsigned did = vok_did_r12(R);
    say_distance(p, R);
    bool moved = false;
    for (int r = 0; r < nr && !p->stop; r++) {
      if (m->ar_flags[r] == -1) continue;
      if (!moved && move_by(p, R) != 0) return -1;
      moved = true;
      if (place_receptor(p, r) != 0) return -1;
      for (int l = 0; l < nl && !p->stop; l++) {
        if (m->al_flags[l] < 0) continue;
        reduce_ligand(p, l);
        resolve(p, vok_vid_pack(l, r, did));
        p->evaluated++;
        progress(p);
      }
    }
    tm_free(&m->tr);
  }
  return 0;
}

// The picker over positions first..last of the id order: a new distance
// code rebuilds the translation, a new receptor (or distance) re-places the
// receptor, a new ligand or receptor reruns the kernel. Ids naming a sample
// without a row (the rotation buffers were not set up for them) are passed
// over.
int picker_walk(pass *p, const pair_id *ids, const int *order, int first, int last) {
  match_run *m = &matcher;
  unsigned did = ~0u, rid = ~0u, lid = ~0u;
  int rc = 0;
  for (int pos = first; pos <= last && !p->stop; pos++) {
    pair_id id = ids[order[pos]];
    unsigned d = vok_did_vid(id), r = vok_rid_vid(id), l = vok_lid_vid(id);
    if ((int)r >= m->n_ar || (int)l >= m->n_al || m->ar_flags[r] == -1 || m->al_flags[l] < 0) continue;
    if (d != did) {
      say_distance(p, vok_r12_vid(id));
      if ((rc = move_by(p, vok_r12_vid(id))) != 0) break;
      did = d, rid = ~0u;
    }
    bool turned = r != rid;
    if (turned && (rc = place_receptor(p, (int)r)) != 0) break;
    rid = r;
    if (turned || l != lid) reduce_ligand(p, (int)l);
    lid = l;
    resolve(p, id);
    p->evaluated++;
    progress(p);
  }
  tm_free(&m->tr);
  return rc;
}

// A worker's end: the marker with the orientations it resolved, then out.
[[noreturn]] void end_task(pass *p) {
  post_scan_block((uint32_t)VOK_TASK_END, (int)p->pairs, 0.0);
  vok_end_task(p->task);
}

// The lead of a forked pass: every task's results under the threshold are
// kept; progress as it begins and after each block. An abort stops the
// tasks through the flag they watch, and their streams end early.
int collect(pass *p, int ntask) {
  hit_stream s;
  hit_stream_start(&s, ntask);
  scan_hit h;
  int got, blocks = 0;
  if (vok_progress2(p->kind->stage, 0.0, matcher.*(p->kind->expected))) matcher.aborting = 1;
  while ((got = next_scan_hit(&s, &h)) == 1) {
    if (h.id == (uint32_t)VOK_TASK_END) {
      p->pairs += h.aux;
      continue;
    }
    p->evaluated++;
    take(p, h.id, h.aux, h.e);
    if (s.blocks != blocks) {
      blocks = s.blocks;
      vok_progress2(p->kind->stage, p->evaluated, matcher.*(p->kind->expected));
    }
  }
  vok_wait_tasks();
  return got == 0 ? 0 : -1;
}

int grid_pass(const pass_kind *kind, bool forked, int N, int nr, int nl, int n, int n_used, int d0, int d1) {
  pass p;
  int rc = open_pass(&p, kind, N, n, n_used);
  if (rc != 0) return rc;
  nr = nr < matcher.n_ar ? nr : matcher.n_ar;
  nl = nl < matcher.n_al ? nl : matcher.n_al;
  if (!forked) {
    rc = grid_walk(&p, nr, nl, d0, d1);
  } else if ((rc = alloc_scan_block()) == 0) {
    int ntask = vok_get_ntask();
    int t = vok_start_tasks(ntask);
    if (t >= 0) {
      p.task = t, p.ntask = ntask;
      grid_walk(&p, nr, nl, d0, d1);
      end_task(&p);
    }
    rc = collect(&p, ntask);
    free_scan_block();
  }
  close_pass(&p);
  return rc;
}

int picker_pass(bool forked, int N, int n, int n_used, int m, const pair_id *ids) {
  pass p;
  int rc = open_pass(&p, &kPicker, N, n, n_used);
  if (rc != 0) return rc;
  int *order = (int *)vok_vm_get(sizeof(int) * (size_t)(m > 0 ? m : 1));
  // Signed keys group the ids by distance code, then receptor, then ligand.
  if (!order || (m > 0 && vok_sortl((const int32_t *)ids, m, order) != 0)) {
    vok_vm_free(order);
    close_pass(&p);
    return -1;
  }
  if (!forked) {
    rc = picker_walk(&p, ids, order, 0, m - 1);
  } else {
    int n_spans = 0;
    int32_t *spans = nullptr;
    rc = vok_find_rspans(m, ids, order, &n_spans, &spans);
    if (rc == 0) rc = alloc_scan_block();
    if (rc == 0) {
      int ntask = vok_get_ntask();
      int t = vok_start_tasks(ntask);
      if (t >= 0) {
        p.task = t, p.ntask = ntask;
        for (int s = t; s < n_spans; s += ntask) picker_walk(&p, ids, order, spans[2 * s], spans[2 * s + 1]);
        end_task(&p);
      }
      rc = collect(&p, ntask);
      free_scan_block();
    }
    vok_vm_free(spans);
  }
  vok_vm_free(order);
  close_pass(&p);
  return rc;
}

}  // namespace

// ---------------------------------------------------------------------------
// Run state

int vok_matcher_alloc_work(match_run *r, int N, int n_alpha) {
  vok_matcher_free_run(r);
  if (N < 1 || N > 33) {
    vok_err("Matching order %d is outside 1..33.\n", N);
    return -1;
  }
  r->N = N;
  r->m_max = N - 1;
  r->m_stride = 2 * N - 1;
  r->nc = anlm_size(N);
  r->twist_cap = n_alpha > 64 ? n_alpha : 64;
  tm_init(&r->tr);
  struct block {
    double **p;
    size_t count;
  } blocks[] = {{&r->m1_vector, (size_t)r->nc}, {&r->m2_vector, (size_t)r->nc}, {&r->m1_anlm, (size_t)r->nc},
                {&r->tnlm, (size_t)r->nc},      {&r->lambda1, (size_t)r->m_stride}, {&r->lambda2, (size_t)r->m_stride},
                {&r->fsq1, (size_t)N},          {&r->fsq2, (size_t)N},        {&r->s_twist, (size_t)r->twist_cap}};
  bool ok = true;
  for (const block &b : blocks) ok = (*b.p = (double *)vok_vm_get_0(sizeof(double) * b.count)) && ok;
  r->b_peaks = (unsigned char *)vok_vm_get_0((size_t)r->twist_cap);
  if (!ok || !r->b_peaks) {
    vok_matcher_free_run(r);
    return -1;
  }
  return 0;
}

void vok_matcher_free_run(match_run *r) {
  void *all[] = {r->ar_samples, r->al_samples, r->ar_flags, r->al_flags, r->anlm_rot, r->bnlm_rot,
                 r->m1_vector,  r->m2_vector,  r->m1_anlm,  r->tnlm,     r->lambda1,  r->lambda2,
                 r->fsq1,       r->fsq2,       r->s_twist,  r->b_peaks};
  for (void *p : all) vok_vm_free(p);
  tm_free(&r->tr);
  twist_table_free(&r->twist);
  if (r == &matcher) own::free_soln();
  *r = match_run{};
}

// ---------------------------------------------------------------------------
// Solution buffer

int vok_matcher_buffer(int size) { return own::alloc_soln(size); }

int vok_matcher_fetch(pair_id **ids, uint16_t **twists, float **scores) {
  return own::fetch_soln(ids, twists, scores);
}

void vok_matcher_buffer_free(void) { own::free_soln(); }

int vok_matcher_cull(int keep, int n, pair_id *ids, uint16_t *twists, const float *scores) {
  if (keep > n) keep = n;
  if (keep < 0) keep = 0;
  int *order = (int *)vok_vm_get(sizeof(int) * (size_t)(n > 0 ? n : 1));
  pair_id *id_copy = (pair_id *)vok_vm_get(sizeof(pair_id) * (size_t)(keep > 0 ? keep : 1));
  uint16_t *tw_copy = (uint16_t *)vok_vm_get(sizeof(uint16_t) * (size_t)(keep > 0 ? keep : 1));
  int rc = order && id_copy && tw_copy && (n < 1 || vok_sortf(scores, n, order) == 0) ? 0 : -1;
  if (rc == 0) {
    if (n > 0) vok_matcher_stats(n, ids, twists, scores, order);
    for (int k = 0; k < keep; k++) id_copy[k] = ids[order[k]], tw_copy[k] = twists[order[k]];
    memcpy(ids, id_copy, sizeof(pair_id) * (size_t)keep);
    memcpy(twists, tw_copy, sizeof(uint16_t) * (size_t)keep);
    vok_msg("\nRetaining top %d solutions.\n", keep);
  }
  vok_vm_free(order);
  vok_vm_free(id_copy);
  vok_vm_free(tw_copy);
  return rc;
}

void vok_matcher_stats(int n, const pair_id *ids, const uint16_t *twists, const float *scores, const int *order) {
  int k = 0;
  while (k < n && ids[order[k]] != matcher.vid_zero) k++;
  if (k < n)
    vok_msg("Best start orientation [alpha=%d] (Score=%.2f) is at %d/%d (%.2f per cent).\n", twists[order[k]],
            (double)scores[order[k]], k + 1, n, 100.0 * k / n);
  else
    vok_msg("Starting guess not found in top %d solutions.\n", n);
  if (n > 0) vok_msg("Score range: Emin = %.2lf, Emax = %.2lf\n", (double)scores[order[0]], (double)scores[order[n - 1]]);
}

// ---------------------------------------------------------------------------
// Rotation buffers and twist tables

int vok_matcher_rot_setup(int N, int nr, int nl, double range_r, double range_l) {
  if (nr > matcher.n_ar || nl > matcher.n_al || N > matcher.N) {
    vok_err("The matcher holds no rotation samples or vectors for that setup.\n");
    return -1;
  }
  return own::setup_rot_buffers(N, nr, nl, range_r, range_l) < 0 ? -1 : 0;
}

int vok_matcher_rot_survivors(int N, int nr, int nl, int m, const pair_id *ids) {
  if (nr > matcher.n_ar || nl > matcher.n_al || N > matcher.N) {
    vok_err("The matcher holds no rotation samples or vectors for that setup.\n");
    return -1;
  }
  for (int i = 0; i < nr; i++) matcher.ar_flags[i] = -1;
  for (int i = 0; i < nl; i++) matcher.al_flags[i] = -1;
  for (int k = 0; k < m; k++) {
    unsigned r = vok_rid_vid(ids[k]), l = vok_lid_vid(ids[k]);
    if ((int)r < nr) matcher.ar_flags[r] = 0;
    if ((int)l < nl) matcher.al_flags[l] = 0;
  }
  return own::place_rows(N, nr, nl, 10, "Surviving rotational steps (N=%d) Receptor: %d (%dMb), Ligand: %d (%dMb)\n") < 0
             ? -1
             : 0;
}

void vok_matcher_rot_free(void) { own::free_rot_buffers(); }

int vok_matcher_alpha_cache(int n) { return own::alloc_alpha_cache(n); }

void vok_alpha_search(int N, int n, int n_used, const double *fsq1, const double *fsq2, double *E) {
  (void)n;
  twist_series_fft(&matcher.twist, N, n_used, kSearch.fft_above, fsq1, fsq2, E);
}

void vok_alpha_scan(int N, int n, int n_used, const double *fsq1, const double *fsq2, double *E) {
  (void)n;
  twist_series_fft(&matcher.twist, N, n_used, kScan.fft_above, fsq1, fsq2, E);
}

// ---------------------------------------------------------------------------
// Passes

int vok_matcher_forks(void) { return vok_get_ntask() > 0 && vok_work_block(2) != nullptr; }

int vok_matcher_scan(int N, int nr, int nl, int n, int n_used, int d0, int d1) {
  return grid_pass(&kScan, false, N, nr, nl, n, n_used, d0, d1);
}

int vok_matcher_scan_fork(int N, int nr, int nl, int n, int n_used, int d0, int d1) {
  return grid_pass(&kScan, true, N, nr, nl, n, n_used, d0, d1);
}

int vok_matcher_search(int N, int nr, int nl, int n, int n_used, int d0, int d1) {
  return grid_pass(&kSearch, false, N, nr, nl, n, n_used, d0, d1);
}

int vok_matcher_search_fork(int N, int nr, int nl, int n, int n_used, int d0, int d1) {
  return grid_pass(&kSearch, true, N, nr, nl, n, n_used, d0, d1);
}

int vok_matcher_picker(int N, int n, int n_used, int m, const pair_id *ids) {
  return picker_pass(false, N, n, n_used, m, ids);
}

int vok_matcher_picker_fork(int N, int n, int n_used, int m, const pair_id *ids) {
  return picker_pass(true, N, n, n_used, m, ids);
}
