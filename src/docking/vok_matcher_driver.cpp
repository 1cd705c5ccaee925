#include "vok_matcher_driver.h"

#include "vok_anlm.h"
#include "vok_cache.h"
#include "vok_coeffs.h"
#include "vok_complex.h"
#include "vok_docker.h"
#include "vok_fit.h"
#include "vok_log.h"
#include "vok_matcher.h"
#include "vok_model.h"
#include "vok_progress.h"
#include "vok_search_params.h"
#include "vok_sort.h"
#include "vok_system.h"
#include "vok_twist.h"
#include "vok_vm.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

const double kTwoPi = 6.283185307179586;

// One kept orientation of a model pair, as the store holds it until the
// final ranking. Angles: twist alpha, ligand beta, gamma, receptor beta,
// gamma.
struct match_top {
  uint32_t pair;  // receptor model << 16 | ligand model
  pair_id id;
  uint16_t alpha;
  int16_t bumps;  // always -1: the matcher counts no clashes
  float score, r12;
  float angles[5];
};

enum { kTopsStep = 5000, kPairTake = 10000 };

// What one vok_matcher call borrows and collects besides the matcher record.
struct driver_state {
  molecule_slot *receptor, *ligand;
  docking_results *results;
  int n_alpha_last;  // twist samples of the last pass of the current pair
  match_top *tops;
  int n_tops, cap_tops;
};

driver_state run = {};

// ---------------------------------------------------------------------------
// The cross-pair store

bool tops_room(void) {
  if (run.n_tops < run.cap_tops) return true;
  size_t bytes = sizeof(match_top) * (size_t)(run.cap_tops + kTopsStep);
  void *grown = run.tops ? vok_vm_mod(run.tops, bytes) : vok_vm_get(bytes);
  if (!grown || grown == run.tops) return false;
  run.tops = (match_top *)grown;
  run.cap_tops += kTopsStep;
  return true;
}

void tops_free(void) {
  vok_vm_free(run.tops);
  run.tops = nullptr;
  run.n_tops = run.cap_tops = 0;
}

// ---------------------------------------------------------------------------
// Sizes

// The factor of a side of n samples. The steps follow the set sizes; 981 to
// 1279 samples keep the factor below them (187), for 1002 and 1212 are valid
// sets and must not fall to the smallest factor.
int range_factor(int n) {
  static const struct {
    int up_to, f;
  } steps[] = {{492, 141}, {642, 158}, {720, 173}, {1279, 187}};
  for (const auto &s : steps)
    if (n <= s.up_to) return s.f;
  return 200;
}

// Into [lo, hi]; when lo > hi, hi wins (the scan's working size then comes
// out at its ceiling).
int clamp_i64(int64_t v, int64_t lo, int64_t hi) {
  if (v < lo) v = lo;
  return (int)(v > hi ? hi : v);
}

// ---------------------------------------------------------------------------
// One model pair

// The model's vector of the matching mode: the interior skin for shapes,
// else the charge density (2) or the potential (3).
const double *mode_vector(const molecule_slot *slot, int k) {
  const model_coeffs &c = slot->models[k].coeffs;
  switch (matcher.mode) {
    case 2: return c.elec[COEFF_CHARGE];
    case 3: return c.elec[COEFF_POTENTIAL];
    default: return c.shape[COEFF_INTERIOR];
  }
}

// m1 = a x -1000 / (|a| |b|), m2 = b at order N. A zero magnitude (a molecule
// without charges under a charge kind) cannot be scaled: the pair is skipped.
bool scale_pair(int rm, int lm, int N) {
  const double *a = mode_vector(run.receptor, rm), *b = mode_vector(run.ligand, lm);
  if (!a || !b) {
    vok_err("Model %d or %d holds no expansion to match.\n", rm, lm);
    return false;
  }
  double ab = anlm_mag(N, a) * anlm_mag(N, b);
  if (!(ab > 0.0)) {
    vok_wrn("Receptor model %d or ligand model %d has a zero expansion (no charges?): pair skipped.\n", rm, lm);
    return false;
  }
  anlm_scale(N, a, matcher.m1_vector, -1000.0 / ab);
  memcpy(matcher.m2_vector, b, sizeof(double) * (size_t)anlm_size(N));
  return true;
}

typedef int (*grid_pass_fn)(int, int, int, int, int, int, int);

// The scan (or, without one, the main search) over the whole grid.
int grid_pass(bool scan, int N, int nr, int nl, int n, int used, int d0, int d1, double rr, double rl) {
  bool fork = vok_matcher_forks();
  grid_pass_fn fn = scan ? (fork ? vok_matcher_scan_fork : vok_matcher_scan)
                         : (fork ? vok_matcher_search_fork : vok_matcher_search);
  if (vok_matcher_alpha_cache(n) != 0 || vok_matcher_rot_setup(N, nr, nl, rr, rl) != 0) return -1;
  int rc = fn(N, nr, nl, n, used, d0, d1);
  vok_matcher_rot_free();
  run.n_alpha_last = n;
  return rc;
}

// The picker at order N over the best `keep` of the scan's n results (the
// scan's arrays are freed here).
int refine_scan(int N, int nr, int nl, int n_alpha, int used, int n, pair_id *ids, uint16_t *tw, float *sc) {
  int keep = n / 20;
  if (keep < matcher.min_search) keep = matcher.min_search;
  int top = n < matcher.max_search ? n : matcher.max_search;
  if (keep > top) keep = top;
  int rc = vok_matcher_cull(keep, n, ids, tw, sc);
  if (rc == 0) rc = vok_matcher_buffer(keep);
  matcher.expected_searches = keep;
  if (rc == 0) rc = vok_matcher_alpha_cache(n_alpha);
  if (rc == 0) rc = vok_matcher_rot_survivors(N, nr, nl, keep, ids);
  if (rc == 0) {
    rc = (vok_matcher_forks() ? vok_matcher_picker_fork : vok_matcher_picker)(N, n_alpha, used, keep, ids);
    run.n_alpha_last = n_alpha;
  }
  vok_matcher_rot_free();
  vok_vm_free(ids);
  vok_vm_free(tw);
  vok_vm_free(sc);
  vok_progress1(3, 1.0);
  return rc;
}

// The pair's best (at most 10000 and max_refine) in score order into the
// store, ranked again as the store ranks (equal negative scores turn).
void keep_pair(int rm, int lm, const pair_id *ids, const uint16_t *tw, const float *sc, const int *order, int m) {
  float *taken = (float *)vok_vm_get(sizeof(float) * (size_t)(m > 0 ? m : 1));
  int *again = (int *)vok_vm_get(sizeof(int) * (size_t)(m > 0 ? m : 1));
  for (int j = 0; taken && j < m; j++) taken[j] = sc[order[j]];
  if (!taken || !again || vok_sortf(taken, m, again) != 0) m = 0;
  for (int j = 0; j < m && tops_room(); j++) {
    int i = order[again[j]];
    unsigned r = vok_rid_vid(ids[i]), l = vok_lid_vid(ids[i]);
    match_top &t = run.tops[run.n_tops++];
    t.pair = (uint32_t)rm << 16 | (uint32_t)lm;
    t.id = ids[i];
    t.alpha = tw[i];
    t.bumps = -1;
    t.score = sc[i];
    t.r12 = (float)vok_r12_vid(ids[i]);
    float a[5] = {(float)(tw[i] * kTwoPi / run.n_alpha_last), matcher.al_samples[2 * l],
                  matcher.al_samples[2 * l + 1], matcher.ar_samples[2 * r], matcher.ar_samples[2 * r + 1]};
    memcpy(t.angles, a, sizeof a);
  }
  vok_vm_free(taken);
  vok_vm_free(again);
}

// The pair's results: ranked, reported and the best taken into the store.
void take_results(int rm, int lm, const char *names, int slot, int n, pair_id *ids, uint16_t *tw, float *sc) {
  int *order = (int *)vok_vm_get(sizeof(int) * (size_t)n);
  if (!order || vok_sortf(sc, n, order) != 0) {
    vok_vm_free(order);
    return;
  }
  vok_matcher_stats(n, ids, tw, sc, order);
  vok_msg("\nMatching correlations for %s done in %s.\n\n", names, elapsed_time_string(delta_time(slot)));
  int m = n < kPairTake ? n : kPairTake;
  if (m > matcher.max_refine) m = matcher.max_refine;
  vok_msg("\n");
  keep_pair(rm, lm, ids, tw, sc, order, m);
  vok_vm_free(order);
}

// ---------------------------------------------------------------------------
// Pairing the models

// One pair and the rule line after it; false once the run is aborting.
bool match_one(const search_params *p, int rm, int lm, const int *geom) {
  matcher.aborting = vok_match_pair(rm, lm, p->main_scan, p->main_search, geom[0], geom[1], 64, p->alpha_samples,
                                    geom[2], geom[3], geom[4], p->receptor_range_angle + 0.001,
                                    p->ligand_range_angle + 0.001, p->twist_range_angle + 0.001);
  vok_msg_brk();
  return !matcher.aborting;
}

// Problem type 3 pairs model i with model i; a single model each is matched
// with itself, and with the partner's number when they differ.
void pair_multi(const search_params *p, int r0, int r1, int l0, int l1, const int *geom) {
  int nr = r1 - r0 + 1, nl = l1 - l0 + 1;
  if (nr != nl) {
    // Nothing can be paired; say so, since an empty result looks like success.
    vok_wrn("Multi-docking needs equal model counts (receptor %d, ligand %d): nothing matched.\n", nr, nl);
    return;
  }
  if (nr > 1) {
    vok_msg("Matching %d pairs of starting orientations...\n", nr);
    matcher.expected_pairs = nr;
    for (int k = 1; k <= nr && match_one(p, k, k, geom);) k++;
    return;
  }
  if (r0 == l0) {
    vok_msg("Matching 1 pair of starting orientations...\n");
    match_one(p, r0, r0, geom);
    return;
  }
  vok_msg("Matching 2 pairs of starting orientations...\n");
  matcher.expected_pairs = 2;
  if (match_one(p, r0, r0, geom)) match_one(p, l0, l0, geom);
}

void pair_all(const search_params *p, int r0, int r1, int l0, int l1, const int *geom) {
  int nr = r1 - r0 + 1, nl = l1 - l0 + 1;
  if (nr == 1 && nl == 1) {
    vok_msg("Matching 1 pair of starting orientations...\n");
    match_one(p, r0, l0, geom);
    return;
  }
  matcher.expected_pairs = (double)nr * nl;
  vok_msg("Matching %d pairs of models...\n", nr * nl);
  for (int r = r0; r <= r1; r++)
    for (int l = l0; l <= l1; l++)
      if (!match_one(p, r, l, geom)) return;
}

// ---------------------------------------------------------------------------
// Solutions

void fill_solution(docking_solution *s, const match_top &t, float rms) {
  s->id = t.id;
  s->alpha_index = t.alpha;
  s->bumps = -1;
  s->receptor_model = (unsigned short)(t.pair >> 16);
  s->ligand_model = (unsigned short)(t.pair & 0xffff);
  s->e_total = s->e_shape = t.score;
  s->e_force = s->e_air = s->v_shape = s->v_clash = s->future = 0.0f;
  s->reference_rms = rms;
  s->ligand_alpha = t.angles[0];
  s->ligand_beta = t.angles[1];
  s->ligand_gamma = t.angles[2];
  s->receptor_beta = t.angles[3];
  s->receptor_gamma = t.angles[4];
  s->r12 = t.r12;
}

// The best trunc(sqrt(pairs) x max solutions) of the store become the
// results; a multi-model run lists them by RMS against the reference.
void save_solutions(int max_solutions, bool several) {
  int nsave = (int)(std::sqrt(matcher.matched_pairs) * max_solutions);
  int *order = (int *)vok_vm_get(sizeof(int) * (size_t)(run.n_tops > 0 ? run.n_tops : 1));
  float *scores = (float *)vok_vm_get(sizeof(float) * (size_t)(run.n_tops > 0 ? run.n_tops : 1));
  for (int i = 0; scores && i < run.n_tops; i++) scores[i] = run.tops[i].score;
  bool ok = order && scores && vok_sortf(scores, run.n_tops, order) == 0;
  vok_msg("Saving top %d orientations.\n", nsave);
  if (ok && allocate_docking_solutions(run.results, nsave > 0 ? nsave : 1)) {
    if (several) print_match_header();
    int filled = 0;
    for (int k = 0; k < run.n_tops; k++) {
      const match_top &t = run.tops[order[k]];
      int rm = (int)(t.pair >> 16), lm = (int)(t.pair & 0xffff);
      double rms = vok_complex_orientation_rms(run.receptor, run.ligand, rm, lm, t.r12, t.angles);
      if (several) print_match_rms(k + 1, -1, t.score, t.score, 0.0, rms);
      if (filled < nsave) fill_solution(&run.results->solutions[filled++], t, (float)rms);
    }
    run.results->n_solutions = filled;
  }
  vok_vm_free(order);
  vok_vm_free(scores);
}

// ---------------------------------------------------------------------------
// The run

// The separation window: nd0 distances centred on the rounded start R12
// (fewer by two when the id count would pass 31 bits), both ends within
// [0, the largest codable separation]. Fills d0, d1; false for a bad step.
bool window(const search_params *p, int nr, int nl, int *d0, int *d1) {
  double step = p->r12_step, top = vok_r12_vid_max();
  if (!(step > 0.0)) {
    vok_err("The R12 step must be positive (it is %.3lf).\n", step);
    return false;
  }
  int64_t nd0 = 2 * (int64_t)((p->r12_range / 2) / step) + 1;
  int64_t grid = (int64_t)(nr > 0 ? nr : 1) * (nl > 0 ? nl : 1);
  if (nd0 > INT_MAX / grid) nd0 -= 2;
  double z = step * std::trunc((p->separation + step / 2) / step);
  z = z < 0.0 ? 0.0 : z > top ? top : z;
  matcher.r12_delta = step;
  matcher.r12_zero = z;
  matcher.vid_zero = vok_vid_pack(0, 0, vok_did_r12(z));
  double lo = z - nd0 * step / 2, hi = z + nd0 * step / 2;
  lo = lo < 0.0 ? 0.0 : lo > top ? top : lo;
  hi = hi < 0.0 ? 0.0 : hi > top ? top : hi;
  *d0 = (int)std::trunc((lo + step / 2) / step);
  *d1 = (int)std::trunc((hi + step / 2) / step);
  return true;
}

const char *const kModeLine[] = {
    "Matching shapes: 6D rotation/translation (optimal).\n",
    "Matching charge densites: 6D rotation/translation (optimal).\n",
    "Matching potentials: 6D rotation/translation (optimal).\n",
};

void set_mode(int kind) {
  matcher.mode = kind == 2 || kind == 3 ? kind : 1;
  matcher.basis = matcher.mode == 1 ? 1 : 0;
  vok_msg("%s", kModeLine[matcher.mode - 1]);
}

// The model ranges; when both slots hold spawned orientations and one side
// has a single model, the other is cut to that model number.
void model_ranges(int *r0, int *r1, int *l0, int *l1) {
  vok_docking_model_range(run.receptor, r0, r1);
  vok_docking_model_range(run.ligand, l0, l1);
  if (run.receptor->model_kind != 2 || run.ligand->model_kind != 2) return;
  bool r_one = *r0 == *r1, l_one = *l0 == *l1;
  if (r_one && !l_one) *l0 = *l1 = *r0;
  if (l_one && !r_one) *r0 = *r1 = *l0;
}

// The working size and the counts of the first pass, reported.
int working_size(const search_params *p, int nd, double rr, double rl, double ra) {
  int64_t product = (int64_t)matcher.n_ar * matcher.n_al * nd;
  double total;
  int used;
  if (p->main_scan > 0) {
    int w = clamp_i64(product, matcher.min_scan, matcher.max_scan);
    vok_matcher_count(matcher.n_ar, matcher.n_al, 64, nd, &total, &used, rr, rl, ra);
    matcher.expected_scans = total;
    vok_msg("\nTotal no. orientations to scan = %.0lf; working buffer size = %d.\n", total * used, w);
    return w;
  }
  int w = clamp_i64(product, matcher.min_search, matcher.max_search);
  vok_matcher_count(matcher.n_ar, matcher.n_al, p->alpha_samples, nd, &total, &used, rr, rl, ra);
  matcher.expected_searches = total;
  vok_msg("\nTotal no. orientations to search = %.0lf; working buffer size = %d.\n", total * used, w);
  return w;
}

void closing_lines(const search_params *p, int slot) {
  double s = delta_time(slot);
  if (matcher.aborting) {
    vok_job_stopped("Matching", s);
    vok_msg_brk();
    return;
  }
  vok_msg("\nMatching done in a total of %s.\n\n", elapsed_time_string(s));
  double lo = matcher.grand_total_lores, hi = matcher.grand_total_hires;
  if (p->main_scan > 0)
    vok_msg("Evaluated %.0lf orientations at N=%d and %.0lf at N=%d.\nAverage: %.2lf orientations/sec.\n\n", lo,
            p->main_scan, hi, p->main_search, s > 0 ? lo / s : 0.0);
  else
    vok_msg("Evaluated %.0lf orientations at N=%d. Average: %.2lf orientations/sec.\n\n", hi, p->main_search,
            s > 0 ? hi / s : 0.0);
  vok_msg_brk();
}

void end_run(void) {
  tops_free();
  vok_matcher_free_run(&matcher);
  run = driver_state{};
}

}  // namespace

// ---------------------------------------------------------------------------
// Pair driver

int vok_match_pair(int rm, int lm, int scan_order, int final_order, int nr, int nl, int n_scan, int n_alpha,
                   int d0, int d1, int working, double range_r, double range_l, double range_a) {
  char r_name[128], l_name[128], names[260];
  snprintf(r_name, sizeof r_name, "%s", vok_model_name(run.receptor, rm));
  snprintf(l_name, sizeof l_name, "%s", vok_model_name(run.ligand, lm));
  snprintf(names, sizeof names, "%s:%s", r_name, l_name);
  vok_msg("\nMatching receptor: %s and ligand: %s...\n\n", r_name, l_name);
  vok_msg("Receptor %s: Tag = %s\n", r_name, vok_model_label(run.receptor, rm));
  vok_msg("Ligand   %s: Tag = %s\n", l_name, vok_model_label(run.ligand, lm));
  int slot = note_time();
  int top_order = scan_order > final_order ? scan_order : final_order;
  if (!scale_pair(rm, lm, top_order)) return vok_progress2(1, matcher.matched_pairs, matcher.expected_pairs);

  int rc = vok_matcher_buffer(working);
  matcher.s_crit = 0.0;  // only negative scores, better than no contact at all
  if (rc == 0 && scan_order <= 0) {
    rc = grid_pass(false, final_order, nr, nl, n_alpha, num_alpha_samples(n_alpha, range_a), d0, d1, range_r,
                   range_l);
    vok_progress1(3, 1.0);
  } else if (rc == 0) {
    rc = grid_pass(true, scan_order, nr, nl, n_scan, num_alpha_samples(n_scan, range_a), d0, d1, range_r, range_l);
    vok_progress1(4, 1.0);
    if (rc == 0 && !matcher.aborting && final_order > 0) {
      pair_id *ids;
      uint16_t *tw;
      float *sc;
      int n = vok_matcher_fetch(&ids, &tw, &sc);
      rc = n < 0 ? -1 : refine_scan(final_order, nr, nl, n_alpha, num_alpha_samples(n_alpha, range_a), n, ids, tw, sc);
    }
  }
  pair_id *ids = nullptr;
  uint16_t *tw = nullptr;
  float *sc = nullptr;
  int n = rc == 0 ? vok_matcher_fetch(&ids, &tw, &sc) : -1;
  vok_matcher_buffer_free();
  // A forked pass ends early on an abort without a word to the driver: the
  // flag says the pair was cut short, and such a pair is not matched.
  if (vok_progress_aborted()) matcher.aborting = 1;
  if (n > 0 && !matcher.aborting) take_results(rm, lm, names, slot, n, ids, tw, sc);
  vok_vm_free(ids);
  vok_vm_free(tw);
  vok_vm_free(sc);
  double seconds = delta_time(slot);
  if (!matcher.aborting)
    vok_msg("\nMatched structures %s in a total of %s.\n\n", names, elapsed_time_string(seconds));
  if (rc != 0) return matcher.aborting;  // reported by the pass; the pair counts as not matched
  matcher.matched_pairs += 1;
  if (vok_progress2(1, matcher.matched_pairs, matcher.expected_pairs)) matcher.aborting = 1;
  return matcher.aborting;
}

// ---------------------------------------------------------------------------
// Sizes

int vok_matcher_range(int nr, int nl, double range_r, double range_l) {
  int kr = vok_samples_in_range(matcher.ar_samples, nr, range_r);
  int kl = vok_samples_in_range(matcher.al_samples, nl, range_l);
  int64_t qr = nr > 0 ? (int64_t)range_factor(nr) * kr / nr : 0;
  int64_t ql = nl > 0 ? (int64_t)range_factor(nl) * kl / nl : 0;
  int64_t q = (qr * ql + 999) / 1000 * 1000;
  return clamp_i64(q, 10000, INT_MAX / 1000 * 1000);
}

void vok_matcher_limits(int nr, int nl, double range_r, double range_l) {
  match_run *m = &matcher;
  m->max_search = vok_matcher_range(nr, nl, range_r, range_l);
  m->min_search = m->max_search / 5;
  m->max_refine = m->max_search / 20;
  int64_t scan = 400 * (int64_t)m->min_search;
  m->min_scan = clamp_i64(scan, 10000, INT64_MAX);
  m->max_scan = clamp_i64(scan, 0, 800000);
}

void vok_matcher_count(int nr, int nl, int n_alpha, int nd, double *total, int *n_alpha_used, double range_r,
                       double range_l, double range_a) {
  int kr = vok_samples_in_range(matcher.ar_samples, nr, range_r);
  int kl = vok_samples_in_range(matcher.al_samples, nl, range_l);
  *total = (double)kr * kl * nd;
  *n_alpha_used = num_alpha_samples(n_alpha, range_a);
  vok_msg("\nNr, Nl, Na, Nd = %d %d %d %d\n", kr, kl, *n_alpha_used, nd);
}

// ---------------------------------------------------------------------------
// Summary table

void print_match_header(void) {
  vok_msg("\nMatching correlation summary by RMS deviation and steric clashes\n");
  vok_msg("---------------------------------------------------------------\n");
  vok_msg("  Soln   Etotal    Eshape     Eforce       RMS      Bumps\n");
  vok_msg("  ----  --------- --------- ---------   ----------  -----\n");
}

void print_match_rms(int k, int bumps, double e_total, double e_shape, double e_force, double rms) {
  // [RMS in the right column][third number in exponent form]
  static const char *const kRow[2][2] = {
      {"%6d  %9.2e %9.2e %9.2f  %5.2f        %s\n", "%6d  %9.2e %9.2e %9.2e  %5.2f        %s\n"},
      {"%6d  %9.2e %9.2e %9.2f        %5.2f  %s\n", "%6d  %9.2e %9.2e %9.2e        %5.2f  %s\n"},
  };
  if (rms < 0.0 || rms > 6.0) return;
  char b[16];
  if (bumps < 0)
    snprintf(b, sizeof b, "  ?");
  else
    snprintf(b, sizeof b, "%3d", bumps);
  const char *row = kRow[rms > 4.0][std::fabs(e_total) > 100000.0];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  vok_msg(row, k, e_total, e_shape, e_force, rms, b);
#pragma GCC diagnostic pop
}

// ---------------------------------------------------------------------------
// Entries

void vok_matcher(const search_params *p, docking_results *results, molecule_slot *receptor,
                 molecule_slot *ligand) {
  end_run();
  run.receptor = receptor, run.ligand = ligand, run.results = results;
  vok_progress_start();
  if (vok_cache_type() == 0) vok_wrn("Matching will be faster if you enable the disc cache.\n");
  int slot = note_time();
  delete_docking_solutions(results);
  int N = p->main_search, top_order = p->main_scan > N ? p->main_scan : N;
  int d0 = 0, d1 = -1;
  bool ok = vok_matcher_alloc_work(&matcher, top_order, p->alpha_samples) == 0;
  match_run *m = &matcher;
  m->expected_pairs = m->expected_searches = m->expected_scans = 1.0;
  if (ok) set_mode(p->search_mode);
  ok = ok && window(p, p->receptor_samples, p->ligand_samples, &d0, &d1);
  // A model without its expansions cannot be matched: the run ends empty.
  ok = ok && vok_coeffs(p, receptor, ligand) == 0;
  if (!ok || vok_progress1(5, 1.0)) {
    matcher.aborting = vok_progress_aborted();
    if (matcher.aborting) closing_lines(p, slot);
    vok_progress_end();
    end_run();
    return;
  }
  vok_msg(p->problem_type == 3 ? "\nUsing multi-docking distance R12 = %.2lf, rounded to %.2lf\n"
                               : "\nUsing intermolecular distance R12 = %.2lf, rounded to %.2lf\n",
          p->separation, m->r12_zero);
  // The requested counts are searched; the flags cover every pair handed out.
  m->n_ar = vok_search_samples(p->receptor_samples, &m->ar_samples, &m->ar_flags);
  m->n_al = vok_search_samples(p->ligand_samples, &m->al_samples, &m->al_flags);
  if (m->n_ar < 1 || m->n_al < 1) {
    vok_err("No rotational samples for %d receptor and %d ligand samples: nothing matched.\n",
            p->receptor_samples, p->ligand_samples);
    vok_progress_end();
    end_run();
    return;
  }
  double rr = p->receptor_range_angle + 0.001, rl = p->ligand_range_angle + 0.001;
  double ra = p->twist_range_angle + 0.001;
  vok_matcher_limits(m->n_ar, m->n_al, rr, rl);
  int geom[5] = {m->n_ar, m->n_al, d0, d1, working_size(p, d1 - d0 + 1, rr, rl, ra)};
  int r0, r1, l0, l1;
  model_ranges(&r0, &r1, &l0, &l1);
  vok_msg_brk();
  if (p->problem_type == 3)
    pair_multi(p, r0, r1, l0, l1, geom);
  else
    pair_all(p, r0, r1, l0, l1, geom);
  if (!m->aborting) save_solutions(p->max_solutions, r1 > r0 || l1 > l0);
  closing_lines(p, slot);
  vok_progress_end();
  end_run();
}

void vok_matcher_test(const search_params *p, docking_results *results, molecule_slot *receptor,
                      molecule_slot *ligand) {
  vok_msg("vok_matcher_test here.\n");
  delete_docking_solutions(results);
  if (!allocate_docking_solutions(results, p->max_solutions > 0 ? p->max_solutions : 1)) return;
  results->n_solutions = 1;
  int N = p->main_search;
  const double *a = nullptr, *b = nullptr;
  if (vok_coeffs(p, receptor, ligand) == 0 && receptor->n_models >= 1 && ligand->n_models >= 1) {
    a = ligand->models[1].coeffs.shape[COEFF_INTERIOR];
    b = receptor->models[1].coeffs.shape[COEFF_INTERIOR];
  }
  if (!a || !b) {
    vok_err("No interior skins of model 1 to fit.\n");
    results->n_solutions = 0;
    return;
  }
  rigid_transform T;
  tf_fit_anlm(&T, N, a, b);
  double alpha, beta, gamma;
  euler_tf(T, alpha, beta, gamma);
  const double deg = 180.0 / 3.141592653589793;
  vok_msg("Rot = [%.2lf, %.2lf, %.2lf]\n", alpha * deg, beta * deg, gamma * deg);
  // The one solution the count announces is the first record.
  docking_solution *s = &results->solutions[0];
  s->id = 1;
  s->receptor_model = s->ligand_model = 1;
  s->ligand_alpha = (float)alpha;
  s->ligand_beta = (float)beta;
  s->ligand_gamma = (float)gamma;
}
