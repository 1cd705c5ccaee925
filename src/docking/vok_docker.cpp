#include "vok_docker.h"

#include "vok_cache.h"
#include "vok_coeffs.h"
#include "vok_complex.h"
#include "vok_dock_pair.h"
#include "vok_dock_state.h"
#include "vok_fft.h"
#include "vok_log.h"
#include "vok_model.h"
#include "vok_pairid.h"
#include "vok_progress.h"
#include "vok_search_params.h"
#include "vok_sort.h"
#include "vok_system.h"
#include "vok_vm.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

const double kPi = 3.14159265358979323846;
const int kTopsStep = 5000;      // the merged list grows by this many entries
const int kTableRows = 10000;    // rows of the solution table printed at most
const int kTwists = 64;          // twist samples of every scan and search
const int kCircle = 36;          // ligand circle of search modes 1 and 2

// What the search mode hands every pair.
struct search_kind {
  int receptor_samples, ligand_samples;
  int receptor_fft, ligand_fft, alpha_fft;
  double receptor_range, ligand_range, alpha_range;
};

// The distance grid in indices: separation k r12_delta for k = first..last.
struct distance_grid {
  int first, last;
};

// One model pair to dock.
struct model_pair {
  int receptor, ligand;
};

}  // namespace

// ---------------------------------------------------------------------------
// Settings of the run

// Correlation type and term counts. The probe kinds correlate extra shape-like
// sets (probe energies against densities): type 2 one summed set, type 3
// three weighted ones, type 4 four; all three run as type 2 in the engines.
static void set_kind(const search_params *p) {
  dock.problem_type = p->problem_type;
  dock.docking_fft = p->fft_type;
  if (p->problem_type == 1) {
    dock.correlation_type = dock.docking_refine = dock.search_mode = 0;
    return;
  }
  dock.correlation_type = p->electrostatics;
  dock.docking_refine = p->refine;
  dock.search_mode = p->search_mode;
  static const struct {
    int type, nh, nc, as;
  } kTerms[] = {{1, 1, 1, 1}, {2, 2, 0, 2}, {3, 4, 0, 2}, {4, 5, 0, 2}};
  for (const auto &t : kTerms)
    if (t.type == dock.correlation_type) {
      dock.nh_sea = t.nh, dock.nc_sea = t.nc, dock.correlation_type = t.as;
    }
}

// Sample counts, FFT sizes and ranges by search mode. In modes 1 and 2 the
// ligand shares the receptor's axis: its own rotations are the 36-point
// circle, and the receptor side takes the ligand's set and FFT size.
static search_kind set_search_mode(const search_params *p) {
  search_kind k = {p->receptor_samples, p->ligand_samples, p->receptor_bandlimit, p->ligand_bandlimit,
                   p->alpha_bandlimit, p->receptor_range_angle + 0.001, p->ligand_range_angle + 0.001,
                   p->twist_range_angle + 0.001};
  if (dock.problem_type != 1 && (dock.search_mode == 1 || dock.search_mode == 2)) {
    bool orbit = dock.search_mode == 2;
    vok_msg(orbit ? "Docking search mode = Ligand Orbit: 4D (+ Alpha twist).\n"
                  : "Docking search mode = Ligand Translation: 3D (+ Alpha twist).\n");
    k.receptor_samples = p->ligand_samples;
    k.ligand_samples = kCircle;
    k.receptor_fft = p->ligand_bandlimit;
    k.ligand_fft = p->receptor_bandlimit;
    k.ligand_range = orbit ? 6.284185307179587 : 0.001;
  } else {
    vok_msg("Docking search mode = 6D rotation + translation (optimal).\n");
  }
  return k;
}

static double clamp_r12(double r) { return r < 0.0 ? 0.0 : r > vok_r12_vid_max() ? vok_r12_vid_max() : r; }

// The distance grid around the requested separation. Without a scan the
// sub-steps refine the grid itself; with one they refine each scan hit.
static distance_grid set_distances(const search_params *p, int N1) {
  int sub = p->r12_substeps;
  if (N1 > 0) {
    dock.r12_delta = p->r12_step;
    dock.n_mini = sub;
    dock.r12_mini = sub > 0 ? dock.r12_delta / sub : 0.0;
  } else {
    dock.r12_delta = sub > 0 ? p->r12_step / sub : p->r12_step;
    dock.n_mini = 0;
    dock.r12_mini = 0.0;
  }
  double d = dock.r12_delta;
  int half = p->r12_range / 2, steps = 2 * (int)(half / d) + 1, h = steps / 2;
  dock.r12_zero = clamp_r12(d * (int)((p->separation + 0.5 * d) / d));
  dock.vid_zero = vok_vid_pack(0, 0, vok_did_r12(dock.r12_zero));
  double low = clamp_r12(dock.r12_zero - h * d), high = clamp_r12(dock.r12_zero + h * d);
  distance_grid g = {(int)((low + 0.5 * d) / d), (int)((high + 0.5 * d) / d)};
  vok_msg(dock.problem_type == 3 ? "\nUsing multi-docking distance R12 = %.2lf, rounded to %.2lf\n"
                                 : "\nUsing intermolecular distance R12 = %.2lf, rounded to %.2lf\n",
          p->separation, dock.r12_zero);
  vok_msg("Setting distance range = %.2lf to %.2lf, with steps of %.2lf\n", g.first * d, g.last * d, d);
  return g;
}

// A zero-filled flag word per sample.
static int32_t *new_flags(int n) { return (int32_t *)vok_vm_get_0(sizeof(int32_t) * (size_t)(n > 0 ? n : 1)); }

// The receptor and ligand sample sets: the requested counts are searched,
// and from here on every stage of the run takes its counts from k. 0, or -1
// (reported) when a set is empty or memory ran short.
static int set_samples(search_kind *k) {
  dock.n_ar = vok_search_samples(k->receptor_samples, &dock.ar_samples, &dock.ar_flags);
  if (dock.search_mode == 1 || dock.search_mode == 2) {
    // The ligand's own turns in these modes: a circle in gamma (and in
    // beta, which the decoding replaces by the receptor's).
    dock.al_samples = (float *)vok_vm_get(sizeof(float) * 2 * kCircle);
    dock.n_al = dock.al_samples ? kCircle : 0;
    for (int i = 0; i < dock.n_al; i++)
      dock.al_samples[2 * i] = dock.al_samples[2 * i + 1] = (float)(2.0 * kPi * i / kCircle);
    dock.al_flags = new_flags(2 * kCircle);
  } else {
    dock.n_al = vok_search_samples(k->ligand_samples, &dock.al_samples, &dock.al_flags);
  }
  if (dock.n_ar < 1 || dock.n_al < 1) {
    vok_err("No rotational samples for %d receptor and %d ligand samples: nothing docked.\n",
            k->receptor_samples, k->ligand_samples);
    return -1;
  }
  if (!dock.al_flags) return -1;
  k->receptor_samples = dock.n_ar;
  k->ligand_samples = dock.n_al;
  dock.ar_range = k->receptor_range;
  dock.al_range = k->ligand_range;
  return 0;
}

// Buffer limits; returns the size of the first stage's buffer. The item
// count (samples x samples x distances) can pass 2^31 for large sets and
// wide ranges, so it is formed in 64 bits before it is capped.
static int set_limits(const search_params *p, const search_kind *k, distance_grid g, int N1) {
  dock.max_search = vok_docker_range(dock.ar_samples, dock.n_ar, dock.al_samples, dock.n_al, k->receptor_range,
                                     k->ligand_range);
  dock.min_search = dock.max_search > 5999 ? dock.max_search / 6 : 1000;
  dock.max_solutions = p->max_solutions;
  vok_msg("Docking will output a maximum of %d solutions per pair...\n", dock.max_solutions);
  dock.max_refine = dock.max_solutions;
  if (dock.max_solutions > 2000 && dock.docking_refine > 1)
    vok_wrn("Refining up to %d orientations could be slow...\n", dock.max_solutions);
  int64_t s = 400 * (int64_t)dock.min_search;
  int64_t scan_lo = s > dock.max_refine ? s : dock.max_refine;
  dock.min_scan = (int)(scan_lo > 10000 ? scan_lo : 10000);
  int64_t capped = s < 1000000 ? s : 1000000;
  dock.max_scan = (int)(capped > dock.max_refine ? capped : dock.max_refine);
  int64_t distances = g.last - g.first + 1;
  int64_t items = dock.search_mode == 1 ? (int64_t)k->ligand_samples * distances
                                         : (int64_t)k->receptor_samples * k->ligand_samples * distances;
  int64_t lo = N1 > 0 ? dock.min_scan : dock.min_search, hi = N1 > 0 ? dock.max_scan : dock.max_search;
  if (items < lo) items = lo;
  if (items > hi) items = hi;
  return (int)items;
}

// ---------------------------------------------------------------------------
// Model pairs

// The pairs to dock, into a new block *out (the caller frees it); their
// number, 0 when there is nothing to dock, -1 when memory ran short.
static int plan_pairs(molecule_slot *rec, molecule_slot *lig, model_pair **out) {
  int r0, r1, l0, l1;
  vok_docking_model_range(rec, &r0, &r1);
  vok_docking_model_range(lig, &l0, &l1);
  int nr = r1 - r0 + 1, nl = l1 - l0 + 1;
  // Spawned start orientations on both sides pair up one to one; a single
  // model on one side picks the same model number on the other.
  if (rec->model_kind == 2 && lig->model_kind == 2 && (nr == 1) != (nl == 1)) {
    if (nr == 1) l0 = l1 = r0;
    else r0 = r1 = l0;
    nr = r1 - r0 + 1, nl = l1 - l0 + 1;
  }
  vok_msg_brk();
  *out = (model_pair *)vok_vm_get(sizeof(model_pair) * (size_t)nr * (size_t)nl + sizeof(model_pair));
  if (!*out) return -1;
  model_pair *p = *out;
  int n = 0;
  if (dock.problem_type == 3) {
    if (nr != nl) {
      vok_wrn("Multi-docking pairs equal numbers of start orientations, not %d with %d: nothing docked.\n", nr,
              nl);
      return 0;
    }
    if (nl >= 2) {
      for (int k = 0; k < nr; k++) p[n++] = {r0 + k, r0 + k};
    } else {
      p[n++] = {r0, r0};
      if (l0 != r0) p[n++] = {l0, l0};
    }
    if (n == 1) vok_msg("Docking 1 pair of starting orientations...\n");
    else vok_msg("Docking %d pairs of starting orientations...\n", n);
  } else if (nr == 1 && nl == 1) {
    p[n++] = {r0, l0};
    vok_msg("Docking 1 pair of starting orientations...\n");
  } else {
    for (int i = r0; i <= r1; i++)
      for (int j = l0; j <= l1; j++) p[n++] = {i, j};
    vok_msg("Docking %d pairs of models...\n", n);
  }
  return n;
}

static void dock_pairs(const model_pair *pairs, int n, const search_kind *k, distance_grid g, int N1, int N,
                       int buffer) {
  dock.expected_pairs = n;
  for (int i = 0; i < n && !dock.aborting; i++) {
    vok_dock_pair(k->receptor_range, k->ligand_range, k->alpha_range, dock.docking_fft, pairs[i].receptor,
                  pairs[i].ligand, N1, N, k->receptor_samples, k->ligand_samples, kTwists, kTwists, g.first,
                  g.last, buffer, k->receptor_fft, k->ligand_fft, k->alpha_fft);
    vok_msg_brk();
  }
}

// ---------------------------------------------------------------------------
// Merge

static void store_solution(docking_solution *s, const dock_tops *t, int e, float rms) {
  const float *a = t->angles + 5 * (size_t)e;
  s->id = t->id[e];
  s->alpha_index = t->alpha[e];
  s->bumps = t->bumps[e];
  s->receptor_model = (unsigned short)(t->pair[e] >> 16);
  s->ligand_model = (unsigned short)(t->pair[e] & 0xffff);
  s->e_total = t->e_total[e];
  s->e_shape = t->e_shape[e];
  s->e_force = t->e_force[e];
  s->e_air = 0.0f;
  s->v_shape = t->v_shape[e];
  s->v_clash = t->v_clash[e];
  s->reference_rms = rms;
  s->future = 0.0f;
  s->ligand_alpha = a[0];
  s->ligand_beta = a[1];
  s->ligand_gamma = a[2];
  s->receptor_beta = a[3];
  s->receptor_gamma = a[4];
  s->r12 = t->r12[e];
}

// Keeps the best trunc(sqrt(pairs) x maximum) orientations of all pairs.
static int merge_tops(docking_results *results) {
  dock_tops *t = &dock.tops;
  int *order = (int *)vok_vm_get(sizeof(int) * (size_t)(t->count > 0 ? t->count : 1));
  if (!order || vok_sortf(t->e_total, t->count, order) < 0) {
    vok_vm_free(order);
    return -1;
  }
  int cap = (int)(std::sqrt((double)dock.docked_pairs) * dock.max_solutions);
  vok_msg("Saving top %d orientations.\n", cap);
  if (cap > 0 && !allocate_docking_solutions(results, cap)) {
    vok_vm_free(order);
    return -1;
  }
  bool table = vok_n_models(dock.m1_ptr) > 1 || vok_n_models(dock.m2_ptr) > 1;
  if (table) print_score_header();
  int stored = 0;
  for (int i = 0; i < t->count && (table || stored < cap); i++) {
    int e = order[i];
    int rm = (int)(t->pair[e] >> 16), lm = (int)(t->pair[e] & 0xffff);
    float rms = (float)vok_docker_rms(rm, lm, t->r12[e], t->angles + 5 * (size_t)e);
    if (table && i < kTableRows)
      print_score_rms(i + 1, t->bumps[e], t->e_total[e], t->e_shape[e], t->e_force[e], 0.0, rms);
    if (stored < cap) store_solution(&results->solutions[stored++], t, e, rms);
  }
  results->n_solutions = stored;
  vok_vm_free(order);
  return 0;
}

// Releases everything the run holds and closes it.
static void end_run(void) {
  dock_run_free(&dock);
  vok_fft_free();
  vok_progress_end();
}

// The closing line, then end_run. An aborted run, or one that lost a worker
// task, says so and keeps no solution: a list merged from the pairs docked
// so far, or from a search cut short, would pass for the run's answer.
static void close_run(docking_results *results, int timer) {
  double seconds = timer >= 0 ? delta_time(timer) : 0.0;
  if (dock.aborting) {
    delete_docking_solutions(results);
    vok_job_stopped("Docking", seconds);
  } else {
    vok_msg("\nDocking done in a total of %s.\n\n", elapsed_time_string(seconds));
  }
  vok_msg_brk();
  end_run();
}

// ---------------------------------------------------------------------------
// Public functions

void vok_job_stopped(const char *job, double seconds) {
  if (vok_progress_failed())
    vok_msg("\n%s failed after %s: a worker task was lost, no solutions kept.\n\n", job,
            elapsed_time_string(seconds));
  else
    vok_msg("\n%s aborted after %s: no solutions kept.\n\n", job, elapsed_time_string(seconds));
}

void print_score_header(void) {
  vok_msg("\nDocking correlation summary by RMS deviation and steric clashes\n");
  vok_msg("-------------------------------------------------------------------------\n");
  vok_msg("  Soln   Etotal    Eshape    Eforce    Eair              RMS        Bumps\n");
  vok_msg("  ----  --------- --------- --------- ---------   ----------------  -----\n");
}

void print_score_rms(int soln, int bumps, double e_total, double e_shape, double e_force, double e_air,
                     double rms) {
  if (rms < 0.0 || rms > 10.0) return;
  // One format per RMS column, fixed or exponent energies.
  static const char *const kRows[2][3] = {
      {"%6d  %9.2f %9.2f %9.2f %9.2f  %5.2f              %s\n",
       "%6d  %9.2f %9.2f %9.2f %9.2f        %5.2f        %s\n",
       "%6d  %9.2f %9.2f %9.2f %9.2f              %5.2f  %s\n"},
      {"%6d  %9.2e %9.2e %9.2e %9.2e  %5.2f              %s\n",
       "%6d  %9.2e %9.2e %9.2e %9.2e        %5.2f        %s\n",
       "%6d  %9.2e %9.2e %9.2e %9.2e              %5.2f  %s\n"}};
  char text[16] = "  ?";
  if (bumps >= 0) snprintf(text, sizeof text, "%3d", bumps);
  int column = rms <= 4.0 ? 0 : rms <= 6.0 ? 1 : 2;
  const char *format = kRows[std::fabs(e_total) > 100000.0][column];
  vok_msg(format, soln, e_total, e_shape, e_force, e_air, rms, text);
}

double vok_docker_rms(int receptor_model, int ligand_model, double r12, const float *angles) {
  return vok_complex_orientation_rms(dock.m1_ptr, dock.m2_ptr, receptor_model, ligand_model, r12, angles);
}

void vok_docker(const search_params *p, docking_results *results, molecule_slot *receptor_slot,
                molecule_slot *ligand_slot) {
  dock_run_free(&dock);
  vok_progress_start();
  if (vok_cache_type() == 0) vok_wrn("Docking will be faster if you enable the disc cache.\n");
  int timer = note_time();
  delete_docking_solutions(results);

  dock.check_threefold = p->threefold_hack;
  dock.nh_scan = 1, dock.nc_scan = 0, dock.nh_sea = 1, dock.nc_sea = 0;
  dock.expected_pairs = 1;
  dock.m1_ptr = receptor_slot, dock.m2_ptr = ligand_slot, dock.docking_ptr = results;
  vok_msg("Check threefold = %d\n", dock.check_threefold);
  set_kind(p);
  // The 3D and 5D engines correlate the first shape set and electrostatics
  // only, so the probe sets of types 2 and 3 would be built and then left
  // out without a word: the user should know the scores are shape alone.
  if (p->problem_type != 1 && dock.nh_sea > 1 && p->fft_type != 1)
    vok_wrn("The %dD FFT search scores shape only: the probe energies of correlation type %d enter the 1D search "
            "(docking_fft_type 1).\n",
            p->fft_type, p->electrostatics);
  search_kind kind = set_search_mode(p);
  int N1 = p->main_scan, N = p->main_search;
  // Pair potentials have no expansion vectors of their own: the coefficient
  // gate builds none for them, so the engines would correlate nothing.
  if (p->problem_type != 1 && p->electrostatics == 4) {
    vok_err("Correlation type 4 (pair potentials) has no expansion coefficients to dock with.\n");
    return end_run();
  }
  if (N < 1 || N > 33 || N1 > 33) {
    vok_err("Docking orders must lie within 1..33 (scan %d, search %d).\n", N1, N);
    return end_run();
  }
  distance_grid g = set_distances(p, N1);
  vok_correlation_rescale();
  const correlation_factors *f = vok_correlation();
  dock.es_scale = f->es_scale, dock.ee_scale = f->ee_scale, dock.pp_scale = f->pp_scale;

  int rc = vok_coeffs(p, receptor_slot, ligand_slot);
  dock.aborting = vok_progress1(5, 1.0);
  if (dock.aborting) return close_run(results, timer);
  if (rc < 0) {
    vok_err("Expansion coefficients could not be made: nothing docked.\n");
    return end_run();
  }
  if (set_samples(&kind) != 0) return end_run();
  int buffer = set_limits(p, &kind, g, N1);
  // The work arrays serve both stages, so they are sized for the larger order.
  if (dock_run_alloc_work(&dock, N1 > N ? N1 : N) != 0 || dock_tops_grow(&dock.tops, kTopsStep) != 0)
    return end_run();

  model_pair *pairs = nullptr;
  int n = plan_pairs(receptor_slot, ligand_slot, &pairs);
  if (n > 0) dock_pairs(pairs, n, &kind, g, N1, N, buffer);
  vok_vm_free(pairs);
  if (!dock.aborting && n >= 0) merge_tops(results);
  close_run(results, timer);
}
