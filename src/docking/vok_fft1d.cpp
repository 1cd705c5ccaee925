#include "vok_fft1d.h"

#include "vok_dock_state.h"
#include "vok_jab.h"
#include "vok_log.h"
#include "vok_pairid.h"
#include "vok_progress.h"
#include "vok_rescore.h"
#include "vok_solutions.h"
#include "vok_sort.h"
#include "vok_system.h"
#include "vok_task.h"
#include "vok_tm.h"
#include "vok_twist.h"
#include "vok_vm.h"

#include <cstdint>

// ---------------------------------------------------------------------------
// Helpers

enum pass_kind { KIND_SCAN, KIND_SEARCH, KIND_REFINE };

// What each engine says and which progress stage it reports.
struct pass_text {
  int stage;
  const char *start_fork;  // the twin's start line
  const char *timing;      // the serial engine's rate line (none for the refinement)
  const char *found;       // hits, candidates (the refinement: hits)
  const char *done_serial, *done_fork;
};

static const char kSearchStart[] = "Starting docking search with N=%d, Nalpha=%d/%d.\n";

static const pass_text kTexts[] = {
    {4, "Starting docking scan with N=%d, Nalpha=%d/%d.\n", "Vok: %.2lf s, FFT: %.2lf s, FFT Rate: %d/s.\n",
     "1D scan found %d/%.0lf within threshold", "1D scan done in %s (%d/s).\n", "1D scan done in %s (%d/s).\n"},
    {3, kSearchStart, "GF: %.2lf s, FFT: %.2lf s, FFT Rate: %d/s.\n", "1D search found %d/%.0lf within threshold",
     "1D search done in %s: %d orientations/s.\n\n", "1D search done in %s (%d/s).\n\n"},
    {3, kSearchStart, nullptr, "Main pass found %d minima within threshold", "Main pass done in %s (%d/s).\n\n",
     "Main pass done in %s (%d/s).\n\n"},
};

// One pass of an engine over one docking pair: its sizes, where its walk
// stands (distance, receptor and ligand whose vectors are ready) and what
// it counted. A worker task (task >= 0) posts every candidate; the lead or
// a serial engine (task -1) applies the cut-off.
struct pass {
  pass_kind kind;
  const pass_text *text;
  int N, nfft, span;
  int h, c;          // shape and electrostatic sets correlated
  int task;
  double e_start;
  unsigned did;      // distance code of the current separation
  int rec, lig;      // receptor and ligand samples ready, -1 none
  bool moved;        // translations fetched for the current separation
  float R;           // the separation, single precision
  int hits, rank;
  double done;       // sample pairs or ids scored
  double t_prep, t_fft;
  int clock;
};

static void pass_init(pass *p, pass_kind kind, int N, int nfft, int span) {
  *p = pass{};
  p->kind = kind;
  p->text = &kTexts[kind];
  p->N = N, p->nfft = nfft, p->span = span;
  p->h = kind == KIND_SCAN ? dock.nh_scan : dock.nh_sea;
  p->c = kind == KIND_SCAN ? 0 : dock.nc_sea;
  if (p->h < 1) p->h = 1;
  p->task = -1;
  p->did = ~0u;
  p->rec = p->lig = -1;
}

static void release_translations(void) {
  tm_free(&dock.vr);
  tm_free(&dock.wr);
}

// A new separation: the vectors prepared for the old one are stale, and the
// matrices are fetched when the first receptor sample needs them.
static void new_separation(pass *p, double R) {
  release_translations();
  p->R = (float)R;
  p->moved = false;
  p->rec = p->lig = -1;
}

static int fetch_translations(pass *p) {
  if (p->moved) return 0;
  if (tm_get_gto(p->N, &dock.vr, -p->R) != 1) return -1;
  if (p->c > 0 && tm_get_eto(p->N, &dock.wr, -p->R) != 1) return -1;
  p->moved = true;
  return 0;
}

// Receptor sample i turned by (0, beta_i, gamma_i) (or taken from its cache
// row) and moved by -R into anlm_sig, anlm_tau (and anlm_phi, anlm_rho).
// 1 when the sample is not needed, 0 when ready, -1 without a translation.
static int prepare_receptor(pass *p, int i) {
  dock_run *r = &dock;
  int f = i < r->n_ar ? r->ar_flags[i] : -1;
  if (f == -1) return 1;
  if (fetch_translations(p) != 0) return -1;
  int N = p->N, h = p->h, c = p->c;
  if (f >= 0) {
    trn_gto(h, N, &r->vr, r->anlm_sas + (size_t)f * r->nh, r->anlm_sig);
    trn_gto(h, N, &r->vr, r->anlm_tas + (size_t)f * r->nh, r->anlm_tau);
    if (c > 0) {
      trn_eto(c, N, &r->wr, r->anlm_pas + (size_t)f * r->nc, r->anlm_phi);
      trn_eto(c, N, &r->wr, r->anlm_ras + (size_t)f * r->nc, r->anlm_rho);
    }
    return 0;
  }
  double beta = r->ar_samples[2 * i], gamma = r->ar_samples[2 * i + 1];
  const double *in[] = {r->m1_sig, r->m1_tau, r->m1_phi, r->m1_rho};
  double *out[] = {r->anlm_sig, r->anlm_tau, r->anlm_phi, r->anlm_rho};
  for (int v = 0; v < (c > 0 ? 4 : 2); v++) {
    if (v < 2) {
      rot_gto(h, N, in[v], r->t1nlm, 0.0, beta, gamma);
      trn_gto(h, N, &r->vr, r->t1nlm, out[v]);
    } else {
      rot_eto(c, N, in[v], r->t1nlm, 0.0, beta, gamma);
      trn_eto(c, N, &r->wr, r->t1nlm, out[v]);
    }
  }
  return 0;
}

// The twist series of receptor i against ligand j into fsh1, fsh2 (and
// fsc1, fsc2). 1 when the ligand sample is not needed.
static int reduce_ligand(pass *p, int i, int j) {
  dock_run *r = &dock;
  int g = j < r->n_al ? r->al_flags[j] : -1;
  if (g < 0) return 1;
  int N = p->N, h = p->h, c = p->c;
  if (r->search_mode == 0) {
    vok_docker_reduce(h, N, r->anlm_sig, r->anlm_tau, r->bnlm_sas + (size_t)g * r->nh,
                      r->bnlm_tas + (size_t)g * r->nh, r->lam1, r->lam2, r->fsh1, r->fsh2);
    if (c > 0)
      vok_docker_reduce(c, N, r->anlm_phi, r->anlm_rho, r->bnlm_pas + (size_t)g * r->nc,
                        r->bnlm_ras + (size_t)g * r->nc, r->lam1, r->lam2, r->fsc1, r->fsc2);
    return 0;
  }
  // Translation and orbit searches: the ligand shares the receptor's axis,
  // its own sample adding a turn about it.
  double beta = r->ar_samples[2 * i];
  float gamma = r->ar_samples[2 * i + 1] + r->al_samples[2 * j + 1];
  rot_gto(h, N, r->bnlm_sig, r->t1nlm, 0.0, beta, gamma);
  rot_gto(h, N, r->bnlm_tau, r->t2nlm, 0.0, beta, gamma);
  vok_docker_reduce(h, N, r->anlm_sig, r->anlm_tau, r->t1nlm, r->t2nlm, r->lam1, r->lam2, r->fsh1, r->fsh2);
  if (c > 0) {
    rot_eto(c, N, r->m2_phi, r->t1nlm, 0.0, beta, gamma);
    rot_eto(c, N, r->m2_rho, r->t2nlm, 0.0, beta, gamma);
    vok_docker_reduce(c, N, r->anlm_phi, r->anlm_rho, r->t1nlm, r->t2nlm, r->lam1, r->lam2, r->fsc1, r->fsc2);
  }
  return 0;
}

// A candidate in the lead (or a serial engine): offered to the buffer, which
// keeps it when strictly below the cut-off; ranked against the start energy
// whether kept or not, the start orientation itself never counting.
static void take(pass *p, pair_id id, int k, float e1, float e2, float e3) {
  if (p->kind == KIND_SCAN)
    push_scan(id, k, e1);
  else
    push_search(id, k, e1, e2, e3);
  if (e1 < p->e_start && id != dock.vid_zero) p->rank++;
}

static void emit(pass *p, pair_id id, int k, float e1, float e2, float e3) {
  if (p->task < 0)
    take(p, id, k, e1, e2, e3);
  else if (p->kind == KIND_SCAN)
    post_scan_block(id, k, e1);
  else
    post_search_block(id, k, e1, e2, e3);
}

// The twist of one sample pair whose series is ready: the scan's best twist
// of the window, or every picked minimum of the search. Energies go out in
// single precision, as the hit blocks carry them.
static void score_twist(pass *p, pair_id id) {
  dock_run *r = &dock;
  if (p->kind == KIND_SCAN) {
    int k;
    double E;
    vok_twist_scan(p->N, p->nfft, p->span, r->fsh1, r->fsh2, r->t_twist);
    vok_min_scanner(p->nfft, p->span, r->t_twist, &k, &E);
    emit(p, id, k, (float)E, (float)E, 0.0f);
    return;
  }
  vok_twist_search(p->h, p->c, p->N, p->nfft, p->span);
  vok_min_picker(p->nfft, p->span, r->t_twist, r->b_peaks);
  for (int k = 0; k < p->nfft; k++)
    if (r->b_peaks[k]) emit(p, id, k, (float)r->t_twist[k], (float)r->s_twist[k], (float)r->e_twist[k]);
}

static double now(const pass *p) { return delta_time(-p->clock); }

// Stops a walk when an abort is asked: a serial walk reports and hears the
// answer, a worker task only looks at the flag its lead raises.
static bool stop_asked(pass *p, double done, double total) {
  if (p->task >= 0) return vok_progress_aborted() != 0;
  dock.aborting = vok_progress2(p->text->stage, done, total);
  return dock.aborting != 0;
}

static void say_separation(const pass *p) {
  if (p->task < 0)
    vok_msg("R = %.2lf\n", (double)p->R);
  else
    vok_msg("R = %.2lf (Task %d)\n", (double)p->R, p->task);
}

// Every sample pair at distance index r. 0, 1 when stopped, -1 without a
// translation.
static int walk_distance(pass *p, int r, int nr, int nl, double total) {
  double R = r * dock.r12_delta;
  new_separation(p, R);
  p->did = vok_did_r12(R);
  say_separation(p);
  for (int i = 0; i < nr; i++) {
    double t0 = now(p);
    int rc = prepare_receptor(p, i);
    double t1 = now(p);
    p->t_prep += t1 - t0;
    if (rc < 0) return -1;
    if (rc > 0) continue;
    for (int j = 0; j < nl; j++) {
      double t2 = now(p);
      if (reduce_ligand(p, i, j) != 0) continue;
      score_twist(p, vok_vid_pack(j, i, p->did));
      p->t_fft += now(p) - t2;
      p->done++;
      if (stop_asked(p, p->done, total)) return 1;
    }
  }
  release_translations();
  return 0;
}

// The ids at positions from..to of the ascending order: a change of distance
// code takes a new separation, a change of receptor a new preparation and a
// change of ligand a new reduction, so repeated ids cost one twist each.
// 0, 1 when stopped, -1 without a translation.
static int walk_ids(pass *p, const pair_id *ids, const int *order, int from, int to, int count) {
  const dock_run *r = &dock;
  for (int pos = from; pos <= to; pos++) {
    pair_id id = ids[order[pos]];
    if (vok_did_vid(id) != p->did) {
      new_separation(p, vok_r12_vid(id));
      p->did = vok_did_vid(id);
      say_separation(p);
    }
    int rid = (int)vok_rid_vid(id), lid = (int)vok_lid_vid(id);
    bool ready = true;
    if (rid != p->rec) {
      if (rid >= r->n_ar || r->ar_flags[rid] == -1) {
        ready = false;
      } else {
        if (prepare_receptor(p, rid) != 0) return -1;
        p->rec = rid;
        p->lig = -1;
      }
    }
    if (ready && lid != p->lig) {
      if (reduce_ligand(p, rid, lid) != 0)
        ready = false;
      else
        p->lig = lid;
    }
    if (ready) {
      score_twist(p, id);
      p->done++;
    }
    if (stop_asked(p, pos + 1, count)) return 1;
  }
  return 0;
}

// Start line and start energy; the handles are emptied. found_zero is set
// by report, from the buffer the pass leaves.
static void start(pass *p, const char *line) {
  p->clock = note_time();
  release_translations();
  vok_msg(line, p->N, p->span, p->nfft);
  double es = 0, ef = 0;
  vok_start_energy(p->h, p->c, p->N, &es, &ef);
  if (p->kind == KIND_SCAN) ef = 0;
  p->e_start = es + ef;
  vok_msg("Estart = %.2lf KJ/mol (Eshape=%.2lf, Eforce=%.2lf)\n", p->e_start, es, ef);
}

// The hits within threshold are those within the pass's final cut-off, which
// the buffer holds once the pass is over; counting them as they arrived would
// count against a cut-off that tightened at moments set by the tasks' order.
static void report(pass *p, bool forked) {
  p->hits = tally_soln(dock.vid_zero, &dock.found_zero);
  if (dock_pass_cut_short()) return;
  double elapsed = delta_time(p->clock);
  double tried = p->done * p->span;
  const pass_text *t = p->text;
  if (!forked && t->timing) vok_msg(t->timing, p->t_prep, p->t_fft, p->t_fft > 0 ? (int)(tried / p->t_fft) : 0);
  vok_msg("Estart = %.2lf -> rank %d\n\n", p->e_start, p->rank + 1);
  if (p->kind == KIND_REFINE)
    vok_msg(t->found, p->hits);
  else
    vok_msg(t->found, p->hits, tried);
  vok_msg(dock.found_zero ? " including start guess.\n" : " but NOT including start guess.\n");
  vok_msg(forked ? t->done_fork : t->done_serial, elapsed_time_string(elapsed),
          elapsed > 0 ? (int)(tried / elapsed) : 0);
  if (p->kind == KIND_REFINE)
    vok_msg("Starting orientation [alpha=0] (Energy=%.2lf) ranked %d in the search.\n", p->e_start, p->rank + 1);
}

// The ids' ascending order (a new guarded block), or null (reported).
static int *sorted_ids(int count, const pair_id *ids) {
  int *order = (int *)vok_vm_get(sizeof(int) * (size_t)(count > 0 ? count : 1));
  if (order && count > 0 && vok_sortu(ids, count, order) != 0) {
    vok_vm_free(order);
    return nullptr;
  }
  return order;
}

// --- Collection in the lead -------------------------------------------------------

static int next_hit(hit_stream *s, search_hit *h) { return next_search_hit(s, h); }
static int next_hit(hit_stream *s, scan_hit *h) { return next_scan_hit(s, h); }
static void take_hit(pass *p, const search_hit &h) { take(p, h.id, h.aux, h.e1, h.e2, h.e3); }
static void take_hit(pass *p, const scan_hit &h) { take(p, h.id, h.aux, h.e, h.e, 0.0f); }

// Every task's stream through the landed collection loop: candidates pass
// the lead's cut-off, end markers bring each task's count, and progress is
// reported as the collection begins and after each block fetched. An abort
// needs nothing here: the tasks watch the flag, end their streams early and
// the collection ends with them.
template <class Hit>
static void collect(pass *p, int ntask, double total) {
  hit_stream s;
  hit_stream_start(&s, ntask);
  Hit h;
  int blocks = 0;
  double received = 0;
  vok_progress2(p->text->stage, 0.0, total);
  while (next_hit(&s, &h) == 1) {
    if (s.blocks != blocks) {
      blocks = s.blocks;
      vok_progress2(p->text->stage, received, total);
    }
    if (h.id == (uint32_t)VOK_TASK_END) {
      p->done += h.aux;
      continue;
    }
    if (h.aux >= 0) {
      received++;
      take_hit(p, h);
    }
  }
  vok_wait_tasks();
}

// A worker's close: its rate line (scan and search; none for a share an
// abort cut short), the end marker with its count, and the exit.
[[noreturn]] static void end_worker(pass *p) {
  release_translations();
  if (p->kind != KIND_REFINE && !vok_progress_aborted())
    vok_msg("Task: %d: Vok: %.2lf s, FFT: %.2lf s, FFT Rate: %d/s.\n", p->task, p->t_prep, p->t_fft,
            p->t_fft > 0 ? (int)(p->done * p->span / p->t_fft) : 0);
  if (p->kind == KIND_SCAN)
    post_scan_block((uint32_t)VOK_TASK_END, (int)p->done, 0);
  else
    post_search_block((uint32_t)VOK_TASK_END, (int)p->done, 0, 0, 0);
  vok_end_task(p->task);
}

// The twin's frame: its private block, start lines, the tasks forked (each
// runs work(p) and never comes back), the collection and the report.
template <class Hit, class Work>
static int forked(pass *p, double total, Work work) {
  bool scan = p->kind == KIND_SCAN;
  if ((scan ? alloc_scan_block() : alloc_search_block()) != 0) return -1;
  start(p, p->text->start_fork);
  int ntask = vok_get_ntask();
  if (ntask > 0) {
    int t = vok_start_tasks(ntask);
    if (t >= 0) {
      p->task = t;
      p->clock = note_time();
      work(p, ntask);
      end_worker(p);
    }
    collect<Hit>(p, ntask, total);
  }
  report(p, true);
  if (scan)
    free_scan_block();
  else
    free_search_block();
  return p->hits;
}

// The serial scan and search.
static int serial_distances(pass *p, int nr, int nl, int first, int last, double total) {
  start(p, kSearchStart);
  int rc = 0;
  for (int r = first; r <= last && rc == 0; r++) rc = walk_distance(p, r, nr, nl, total);
  release_translations();
  report(p, false);
  return rc < 0 ? -1 : p->hits;
}

static int forked_distances(pass *p, int nr, int nl, int first, int last, double total) {
  auto work = [=](pass *q, int ntask) {
    for (int r = first; r <= last; r++)
      if (r % ntask == q->task && walk_distance(q, r, nr, nl, total) != 0) break;
  };
  return p->kind == KIND_SCAN ? forked<scan_hit>(p, total, work) : forked<search_hit>(p, total, work);
}

// A scan or search pass over receptor distances first..last, run here or by
// the forked tasks: the four public distance engines differ only in these.
static int distance_pass(pass_kind kind, bool fork, int N, int nr, int nl, int nfft, int span, int first, int last,
                         double total) {
  pass p;
  pass_init(&p, kind, N, nfft, span);
  return fork ? forked_distances(&p, nr, nl, first, last, total) : serial_distances(&p, nr, nl, first, last, total);
}

// ---------------------------------------------------------------------------
// Serial engines

int vok_1d_scan(int N, int nr, int nl, int nfft, int span, int first, int last, double total) {
  return distance_pass(KIND_SCAN, false, N, nr, nl, nfft, span, first, last, total);
}

int vok_1d_search(int N, int nr, int nl, int nfft, int span, int first, int last, double total) {
  return distance_pass(KIND_SEARCH, false, N, nr, nl, nfft, span, first, last, total);
}

int vok_1d_refine(int N, int nfft, int span, int count, const pair_id *ids) {
  pass p;
  pass_init(&p, KIND_REFINE, N, nfft, span);
  int *order = sorted_ids(count, ids);
  if (!order) return -1;
  start(&p, kSearchStart);
  int rc = count > 0 ? walk_ids(&p, ids, order, 0, count - 1, count) : 0;
  release_translations();
  vok_vm_free(order);
  report(&p, false);
  return rc < 0 ? -1 : p.hits;
}

// ---------------------------------------------------------------------------
// Forked twins

int vok_1d_scan_fork(int N, int nr, int nl, int nfft, int span, int first, int last, double total) {
  return distance_pass(KIND_SCAN, true, N, nr, nl, nfft, span, first, last, total);
}

int vok_1d_search_fork(int N, int nr, int nl, int nfft, int span, int first, int last, double total) {
  return distance_pass(KIND_SEARCH, true, N, nr, nl, nfft, span, first, last, total);
}

int vok_1d_refine_fork(int N, int nfft, int span, int count, const pair_id *ids) {
  pass p;
  pass_init(&p, KIND_REFINE, N, nfft, span);
  int *order = sorted_ids(count, ids);
  int n_spans = 0;
  int32_t *spans = nullptr;
  if (!order || vok_find_rspans(count, ids, order, &n_spans, &spans) != 0) {
    vok_vm_free(order);
    return -1;
  }
  // Span s goes to task s mod ntask; a span holds one distance code (the
  // last id may ride along with the span before it), walked as the serial
  // refinement walks its list.
  auto work = [=](pass *q, int ntask) {
    for (int s = q->task; s < n_spans; s += ntask)
      if (walk_ids(q, ids, order, spans[2 * s], spans[2 * s + 1], count) != 0) break;
  };
  int hits = forked<search_hit>(&p, count, work);
  vok_vm_free(spans);
  vok_vm_free(order);
  return hits;
}

