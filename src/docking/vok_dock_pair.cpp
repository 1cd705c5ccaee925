#include "vok_dock_pair.h"

#include "vok_anlm.h"
#include "vok_dock_state.h"
#include "vok_docker.h"
#include "vok_fft1d.h"
#include "vok_fft3d.h"
#include "vok_fft5d.h"
#include "vok_log.h"
#include "vok_model.h"
#include "vok_pairid.h"
#include "vok_progress.h"
#include "vok_refine.h"
#include "vok_rescore.h"
#include "vok_rotbuf.h"
#include "vok_search_params.h"
#include "vok_solutions.h"
#include "vok_sort.h"
#include "vok_system.h"
#include "vok_task.h"
#include "vok_threefold.h"
#include "vok_twist.h"
#include "vok_vm.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const double kPi = 3.14159265358979323846;
const double kDeg = 180.0 / kPi;
const int kTopsStep = 5000;
const int kTableRows = 10000;

// The pair's energy threshold: a matching run (unit vectors, scaled to -500)
// never scores above 0; a docking run's shape energies stay below 100.
double pair_t_crit = 100.0;

// The orientations fetched from the solution buffer.
struct fetched {
  int n = 0;
  pair_id *ids = nullptr;
  uint16_t *alphas = nullptr;
  float *et = nullptr, *es = nullptr, *ef = nullptr;
  int *order = nullptr;
};

// The refine list: at most max_solutions kept orientations.
struct refine_list {
  int n = 0;
  float *et = nullptr, *es = nullptr, *ef = nullptr, *vs = nullptr, *vc = nullptr, *r12 = nullptr;
  float (*angles)[5] = nullptr;
  pair_id *ids = nullptr;
  int16_t *alpha = nullptr, *bumps = nullptr;
};

// What the final stage of a pair was, for decoding its ids.
struct decode_kind {
  int mode;       // FFT mode the search ran as (5 falls back to 3)
  bool scanned;   // a scan stage came first
  double range_r, range_l;  // adjusted beta ranges
  double ala;     // twist step of the final search
};

}  // namespace

// ---------------------------------------------------------------------------
// Solution buffer helpers

static void free_fetched(fetched *f) {
  void *all[] = {f->ids, f->alphas, f->et, f->es, f->ef, f->order};
  for (void *p : all) vok_vm_free(p);
  *f = fetched{};
}

// Empties the buffer into f. The buffer hands its entries out ranked (Etotal,
// then id, then aux), so the order is the identity. 0 or -1 (reported).
static int fetch_ranked(fetched *f) {
  f->n = fetch_soln(&f->ids, &f->alphas, &f->et, &f->es, &f->ef);
  if (f->n < 0) return -1;
  f->order = (int *)vok_vm_get(sizeof(int) * (size_t)f->n);
  if (!f->order) {
    free_fetched(f);
    return -1;
  }
  for (int i = 0; i < f->n; i++) f->order[i] = i;
  return 0;
}

// A fresh solution buffer of n entries with the pair's threshold.
static int new_buffer(int n) {
  if (alloc_soln(n) != 0) return -1;
  soln_buffer.t_crit = pair_t_crit;
  soln_buffer.vid_zero = dock.vid_zero;
  return 0;
}

// ---------------------------------------------------------------------------
// Correlation vectors

// Unit vector a/|a| into out; false (nothing written) for a zero vector.
static bool unit(int N, const double *a, double *out) {
  double m = anlm_mag(N, a);
  if (!(m > 0.0)) return false;
  anlm_scale(N, a, out, 1.0 / m);
  return true;
}

// The probe sets appended after set 1 of the shape rows: per kind of probe
// correlation, how many sets and what weights the probe energies get.
static void probe_sets(const model_coeffs &c, int N, double *sig, double *tau, const double *own_tau) {
  int nv = anlm_size(N);
  const correlation_factors *f = vok_correlation();
  if (dock.nh_sea == 2) {
    // One set: the summed probe energies against the model's own tau.
    anlm_scale(N, c.probe[0], sig + nv, f->e);
    anlm_add(N, sig + nv, c.probe[1], sig + nv, f->e);
    anlm_add(N, sig + nv, c.probe[2], sig + nv, f->e);
    memcpy(tau + nv, own_tau, sizeof(double) * (size_t)nv);
    return;
  }
  double w = dock.nh_sea == 4 ? f->f / 2.0 : dock.pp_scale;
  for (int j = 1; j < dock.nh_sea; j++) {
    anlm_scale(N, c.probe[COEFF_PROBE_ENERGY + j - 1], sig + (size_t)j * nv, w);
    memcpy(tau + (size_t)j * nv, c.probe[COEFF_PROBE_DENSITY + j - 1], sizeof(double) * (size_t)nv);
  }
}

static bool has_vectors(const model_coeffs &c) {
  if (!c.shape[0] || !c.shape[1]) return false;
  if (dock.nc_sea > 0 && (!c.elec[0] || !c.elec[1])) return false;
  for (int j = 0; j < dock.nh_sea - 1 && j < 4; j++)
    if (!c.probe[COEFF_PROBE_ENERGY + j] || !c.probe[COEFF_PROBE_DENSITY + j]) return false;
  return true;
}

// Matching: both shapes on the unit sphere, the receptor's at -500, the
// ligand's combined as a difference of its two unit skins (the -Q/Q factor
// is -1 for any Q; a zero Q would make it NaN, so -1 is taken directly).
static bool match_vectors(int N) {
  int nv = anlm_size(N);
  const correlation_factors *f = vok_correlation();
  double w = f->q != 0.0 ? -f->q / f->q : -1.0;
  if (!unit(N, dock.m1_base_sig, dock.m1_sig) || !unit(N, dock.m1_base_tau, dock.m1_tau) ||
      !unit(N, dock.m2_base_sig, dock.t1nlm) || !unit(N, dock.m2_base_tau, dock.t2nlm))
    return false;
  anlm_scale(N, dock.m1_sig, dock.m1_sig, -500.0);
  anlm_scale(N, dock.m1_tau, dock.m1_tau, -500.0);
  anlm_add(N, dock.t2nlm, dock.t1nlm, dock.bnlm_sig, w);
  anlm_add(N, dock.t1nlm, dock.t2nlm, dock.bnlm_tau, w);
  memcpy(dock.m2_sig, dock.m2_base_sig, sizeof(double) * (size_t)nv);
  memcpy(dock.m2_tau, dock.m2_base_tau, sizeof(double) * (size_t)nv);
  pair_t_crit = 0.0;
  return true;
}

// Docking: the receptor's shape scaled by es_scale, the ligand's combined as
// sigma - Q tau and tau - P sigma; electrostatics and probe sets as the
// correlation type asks.
static void dock_vectors(int N, const model_coeffs &rc, const model_coeffs &lc) {
  int nv = anlm_size(N);
  const correlation_factors *f = vok_correlation();
  anlm_scale(N, dock.m1_base_sig, dock.m1_sig, dock.es_scale);
  anlm_scale(N, dock.m1_base_tau, dock.m1_tau, dock.es_scale);
  memcpy(dock.m2_sig, dock.m2_base_sig, sizeof(double) * (size_t)nv);
  memcpy(dock.m2_tau, dock.m2_base_tau, sizeof(double) * (size_t)nv);
  anlm_add(N, dock.m2_base_sig, dock.m2_base_tau, dock.bnlm_sig, -f->q);
  anlm_add(N, dock.m2_base_tau, dock.m2_base_sig, dock.bnlm_tau, -f->p);
  if (dock.correlation_type == 1 && dock.nc_sea > 0) {
    anlm_scale(N, dock.m1_base_phi, dock.m1_phi, dock.ee_scale);
    anlm_scale(N, dock.m1_base_rho, dock.m1_rho, dock.ee_scale);
    memcpy(dock.m2_phi, dock.m2_base_phi, sizeof(double) * (size_t)nv);
    memcpy(dock.m2_rho, dock.m2_base_rho, sizeof(double) * (size_t)nv);
  }
  if (dock.correlation_type == 2 && dock.nh_sea > 1) {
    probe_sets(rc, N, dock.m1_sig, dock.m1_tau, dock.m1_base_tau);
    probe_sets(lc, N, dock.bnlm_sig, dock.bnlm_tau, dock.m2_base_tau);
  }
  pair_t_crit = 100.0;
}

bool vok_dock_pair_vectors(int N, int rm, int lm) {
  const model_coeffs &rc = dock.m1_ptr->models[rm].coeffs, &lc = dock.m2_ptr->models[lm].coeffs;
  dock.m1_base_sig = rc.shape[0], dock.m1_base_tau = rc.shape[1];
  dock.m1_base_phi = rc.elec[0], dock.m1_base_rho = rc.elec[1];
  dock.m2_base_sig = lc.shape[0], dock.m2_base_tau = lc.shape[1];
  dock.m2_base_phi = lc.elec[0], dock.m2_base_rho = lc.elec[1];
  if (!has_vectors(rc) || !has_vectors(lc)) {
    vok_wrn("Models %d and %d lack the expansion coefficients of this search: pair skipped.\n", rm, lm);
    return false;
  }
  if (dock.problem_type == 1) {
    if (match_vectors(N)) return true;
    vok_wrn("A skin expansion of models %d and %d is empty (zero length): pair skipped.\n", rm, lm);
    return false;
  }
  dock_vectors(N, rc, lc);
  return true;
}

// ---------------------------------------------------------------------------
// Grid

// The FFT size rounded up to even and kept to 32 beta samples.
static int beta_size(int n, const char *side) {
  n += n & 1;
  if ((n / 2 + n % 2) > 16) {
    vok_wrn("Resetting %s FFT (beta,gamma) limits to 32x64.\n", side);
    n = 32;
  }
  return n;
}

// Beta and gamma axes of one side at d (1 receptor, 4 ligand); returns the
// adjusted beta range. A range below pi is covered by whole FFT steps.
static double beta_axes(int *dim, int *lo, int *hi, int d, int X, double range, int mode, const char *side) {
  double r = kPi;
  dim[d] = X;
  if ((mode == 3 || mode == 5) && range < kPi) {
    double step = kPi / X;
    r = step * (int)((range + step - 0.001) / step);
    if (r > kPi) r = kPi;
    int count = (int)(X * range / kPi);
    count += count & 1;
    if (count < 2) count = 2;
    if (count > X) count = X;
    vok_msg("Adjusting %s FFT range: %d * %.2lf = %.2lf.\n", side, count, r / count * kDeg, r * kDeg);
    dim[d] = count;
  }
  dim[d + 1] = 2 * X;
  hi[d + 1] = (2 * X - 1) / 2, lo[d + 1] = -hi[d + 1];
  hi[d] = dim[d] / 2, lo[d] = 1 - hi[d];
  return r;
}

static double grid_total(const int *dim) {
  double t = 1.0;
  for (int i = 0; i < 6; i++) t *= dim[i];
  return t;
}

// ---------------------------------------------------------------------------
// Masters

static bool forked_stage(void) { return vok_get_ntask() >= 1 && vok_work_block(2) != nullptr; }

// The stage engines of one master.
enum master_kind { MASTER_1D, MASTER_3D, MASTER_5D };

struct stage {
  master_kind kind;
  int N;            // order of the stage
  bool scan;        // coarse scan (shape only) or final search
  const int *fmin, *fmax, *fdim, *mesh;
  double range_r, range_l, range_a;
  const int32_t *rec_grid, *lig_grid;  // nearest samples of the grid cells (scan ids)
};

// Progress total of a stage: the items its engine walks.
static double stage_items(const stage &s) {
  double d = s.fmax[0] - s.fmin[0] + 1;
  double r = vok_samples_in_range(dock.ar_samples, s.mesh[0], dock.ar_range);
  if (s.kind == MASTER_3D) return r * d;
  return vok_samples_in_range(dock.al_samples, s.mesh[1], dock.al_range) * d * r;
}

// The 5D engine scores every receptor and ligand orientation of a distance
// in one transform: it needs no rotation buffers and has no forked variant,
// and it reports its own progress per distance.
static int run_5d_stage(const stage &s) {
  return vok_5d_search(s.N, s.scan, s.fmin, s.fmax, s.fdim, s.rec_grid, s.lig_grid, s.range_r, s.range_l);
}

// Runs one scan or search stage; 0 or -1.
static int run_stage(const stage &s) {
  int rc;
  if (s.kind == MASTER_5D) {
    rc = run_5d_stage(s);
  } else {
    int h = s.scan ? dock.nh_scan : dock.nh_sea, c = s.scan ? dock.nc_scan : dock.nc_sea;
    int span = num_alpha_samples(s.mesh[2], s.range_a);
    if (s.kind == MASTER_1D) {
      if (alloc_alpha_cache(s.mesh[2]) != 0) return -1;
      memset(dock.e_twist, 0, sizeof(double) * DOCK_TWIST_MAX);
    }
    if (setup_rot_buffers(h, c, s.N, s.mesh[0], s.mesh[1], s.scan ? 4 : 3) != 0) return -1;
    double total = stage_items(s);
    bool fork = forked_stage();
    int first = s.fmin[0], last = s.fmax[0];
    if (s.kind == MASTER_1D) {
      typedef int (*engine1d)(int, int, int, int, int, int, int, double);
      static const engine1d kEngines[2][2] = {{vok_1d_search, vok_1d_search_fork},
                                              {vok_1d_scan, vok_1d_scan_fork}};
      rc = kEngines[s.scan][fork](s.N, s.mesh[0], s.mesh[1], s.mesh[2], span, first, last, total);
    } else {
      auto engine = fork ? vok_3d_search_fork : vok_3d_search;
      rc = engine(s.N, s.scan, total, s.fmin, s.fmax, s.fdim, s.mesh, s.scan ? s.lig_grid : nullptr, s.range_l);
    }
    if (s.scan) free_rot_buffers();
  }
  dock.aborting = vok_progress1(s.scan ? 4 : 3, 1.0);
  return rc < 0 ? -1 : 0;
}

// After a scan: the best hits, resampled in distance, refined at order N in
// one dimension over the search mesh.
static int refine_scan(int N, const int *mesh_search, double alpha_range) {
  fetched f;
  if (fetch_ranked(&f) != 0) return -1;
  int span = num_alpha_samples(mesh_search[2], alpha_range);
  if (alloc_alpha_cache(mesh_search[2]) != 0) {
    free_fetched(&f);
    return -1;
  }
  memset(dock.e_twist, 0, sizeof(double) * DOCK_TWIST_MAX);
  vok_docker_stats(f.n, f.ids, f.alphas, f.et, f.es, f.ef, f.order);
  int keep = dock.problem_type == 1 ? f.n / 10 : f.n;
  if (keep < dock.min_search) keep = dock.min_search;
  if (keep > dock.max_search) keep = dock.max_search;
  if (keep > f.n) keep = f.n;
  uint32_t *ids = nullptr;
  int m = vok_docker_resample(keep, f.ids, f.order, &ids);
  free_fetched(&f);
  int rc = m < 0 || new_buffer(m) != 0 ? -1 : 0;
  if (rc == 0) rc = reset_rot_buffers(dock.nh_sea, dock.nc_sea, N, mesh_search[0], mesh_search[1], m, ids);
  if (rc == 0) {
    auto engine = forked_stage() ? vok_1d_refine_fork : vok_1d_refine;
    rc = engine(N, mesh_search[2], span, m, ids) < 0 ? -1 : 0;
  }
  vok_vm_free(ids);
  dock.aborting = vok_progress1(3, 1.0);
  return rc;
}

// The shape all three masters share: a scan and its refinement, or the
// final search alone.
static int run_master(stage s, int scan_order, int search_order, const int *mesh_scan, const int *mesh_search) {
  int rc;
  if (scan_order < 1) {
    s.N = search_order, s.scan = false, s.mesh = mesh_search;
    rc = run_stage(s);
  } else {
    s.N = scan_order, s.scan = true, s.mesh = mesh_scan;
    rc = run_stage(s);
    if (rc == 0 && search_order > 0 && !dock.aborting) rc = refine_scan(search_order, mesh_search, s.range_a);
  }
  free_rot_buffers();
  return rc;
}

// ---------------------------------------------------------------------------
// Decoding, filtering, refinement

static void free_list(refine_list *l) {
  void *all[] = {l->et, l->es, l->ef, l->vs, l->vc, l->r12, l->angles, l->ids, l->alpha, l->bumps};
  for (void *p : all) vok_vm_free(p);
  *l = refine_list{};
}

static int alloc_list(refine_list *l, int n) {
  size_t c = (size_t)(n > 0 ? n : 1);
  void **rows[] = {(void **)&l->et, (void **)&l->es, (void **)&l->ef, (void **)&l->vs, (void **)&l->vc,
                   (void **)&l->r12, (void **)&l->ids};
  for (void **p : rows) *p = vok_vm_get_0(4 * c);
  l->angles = (float(*)[5])vok_vm_get_0(sizeof(float) * 5 * c);
  l->alpha = (int16_t *)vok_vm_get_0(2 * c);
  l->bumps = (int16_t *)vok_vm_get_0(2 * c);
  for (void **p : rows)
    if (!*p) return free_list(l), -1;
  if (!l->angles || !l->alpha || !l->bumps) return free_list(l), -1;
  return 0;
}

// The five angles (ligand alpha, beta, gamma, receptor beta, gamma) of a
// fetched orientation, by the grid or the sample sets its stage used.
static void decode(const decode_kind &k, const int *dim, pair_id id, int a, float *out) {
  unsigned l = vok_lid_vid(id), r = vok_rid_vid(id);
  double rb, rg, alpha, lb, lg;
  bool grid_r = k.mode == 5 && !k.scanned, grid_l = grid_r || (k.mode == 3 && !k.scanned);
  if (grid_r) {
    rb = (r / dim[2]) * (k.range_r / dim[1]);
    rg = (r % dim[2]) * (2.0 * kPi / dim[2]);
  } else {
    rb = dock.ar_samples[2 * r], rg = dock.ar_samples[2 * r + 1];
  }
  if (grid_l) {
    alpha = a * (2.0 * kPi / dim[3]);
    lb = (l / dim[5]) * (k.range_l / dim[4]);
    lg = (l % dim[5]) * (2.0 * kPi / dim[5]);
  } else if (k.mode == 1 && dock.search_mode != 0) {
    // The ligand rides the receptor's axis: its own turn is about gamma.
    alpha = a * k.ala;
    lb = rb;
    lg = rg + dock.al_samples[2 * l + 1];
  } else {
    alpha = a * k.ala;
    lb = dock.al_samples[2 * l], lg = dock.al_samples[2 * l + 1];
  }
  float v[5] = {(float)alpha, (float)lb, (float)lg, (float)rb, (float)rg};
  memcpy(out, v, sizeof v);
}

// Decodes the best fetched orientations into the refine list, printing the
// table rows and applying the three-fold filter.
static void fill_list(const fetched &f, const decode_kind &k, const int *dim, int rm, int lm, refine_list *l) {
  int count = f.n < dock.max_solutions ? f.n : dock.max_solutions, pass = 0, fail = 0;
  vok_docker_stats(f.n, f.ids, f.alphas, f.et, f.es, f.ef, f.order);
  vok_logger_buffer(1);
  print_score_header();
  for (int i = 0; i < count && l->n < dock.max_refine; i++) {
    int e = f.order[i];
    float ang[5];
    decode(k, dim, f.ids[e], f.alphas[e], ang);
    float r12 = (float)vok_r12_vid(f.ids[e]);
    if (i < kTableRows)
      print_score_rms(i + 1, -1, f.et[e], f.es[e], f.ef[e], 0.0, vok_docker_rms(rm, lm, r12, ang));
    if (dock.check_threefold) {
      bool ok = vok_check_threefold(r12, ang[3], ang[4], ang[0], ang[1], ang[2]) != 0;
      (ok ? pass : fail)++;
      if (!ok) continue;
    }
    int j = l->n++;
    l->et[j] = f.et[e], l->es[j] = f.es[e], l->ef[j] = f.ef[e];
    l->ids[j] = f.ids[e], l->alpha[j] = (int16_t)f.alphas[e], l->bumps[j] = -1;
    l->r12[j] = r12;
    memcpy(l->angles[j], ang, sizeof ang);
  }
  vok_logger_buffer(-1);
  if (dock.check_threefold) vok_msg("\nThreefold symmetry checks: pass = %d, fail = %d\n\n", pass, fail);
  vok_msg("\n");
}

// Refines and rescores the list and appends it to the merged list.
static void finish_list(refine_list *l, int N, int rm, int lm) {
  double elapsed = 0.0;
  const correlation_factors *f = vok_correlation();
  int m = vok_refine(dock.m1_ptr, dock.m2_ptr, rm, lm, dock.docking_refine, l->n, l->et, l->es, l->ef, l->r12,
                     l->angles, l->bumps, &elapsed, f->q, dock.es_scale);
  // An aborted pair adds nothing to the merged list, which the run drops.
  dock.aborting = vok_progress1(2, 1.0);
  if (dock.aborting) return;
  if (dock.docking_refine > 0)
    vok_docker_volume(N, m, dock.docking_refine, l->et, l->es, l->ef, l->vs, l->vc, &l->angles[0][0], l->r12);
  if (dock.docking_refine > 1) print_score_header();
  int *order = (int *)vok_vm_get(sizeof(int) * (size_t)(m > 0 ? m : 1));
  if (!order || vok_sortf(l->et, m, order) < 0) {
    vok_vm_free(order);
    return;
  }
  vok_logger_buffer(1);
  dock_tops *t = &dock.tops;
  for (int j = 0; j < m; j++) {
    int e = order[j];
    if (dock.docking_refine > 1)
      print_score_rms(j + 1, l->bumps[e], l->et[e], l->es[e], l->ef[e], 0.0,
                      vok_docker_rms(rm, lm, l->r12[e], l->angles[e]));
    if (t->count == t->capacity && dock_tops_grow(t, kTopsStep) != 0) break;
    int c = t->count++;
    t->pair[c] = (uint32_t)rm << 16 | (uint32_t)lm;
    t->id[c] = l->ids[e];
    t->alpha[c] = (uint16_t)l->alpha[e];
    t->bumps[c] = l->bumps[e];
    t->e_total[c] = l->et[e], t->e_shape[c] = l->es[e], t->e_force[c] = l->ef[e];
    t->v_shape[c] = l->vs[e], t->v_clash[c] = l->vc[e];
    t->r12[c] = l->r12[e];
    memcpy(t->angles + 5 * (size_t)c, l->angles[e], sizeof(float) * 5);
  }
  vok_logger_buffer(-1);
  vok_vm_free(order);
}

// ---------------------------------------------------------------------------
// Public functions

int vok_1d_master(int scan_order, int search_order, const int *fft_min, const int *fft_max, const int *fft_dim,
                  const int *mesh_scan, const int *mesh_search, double receptor_range, double ligand_range,
                  double alpha_range) {
  stage s = {MASTER_1D, 0, false, fft_min, fft_max, fft_dim, nullptr, receptor_range, ligand_range, alpha_range,
             nullptr, nullptr};
  return run_master(s, scan_order, search_order, mesh_scan, mesh_search);
}

int vok_3d_master(int scan_order, int search_order, const int *fft_min, const int *fft_max, const int *fft_dim,
                  const int *mesh_scan, const int *mesh_search, double receptor_range, double ligand_range,
                  double alpha_range, const int32_t *ligand_grid) {
  stage s = {MASTER_3D, 0, false, fft_min, fft_max, fft_dim, nullptr, receptor_range, ligand_range, alpha_range,
             nullptr, ligand_grid};
  return run_master(s, scan_order, search_order, mesh_scan, mesh_search);
}

int vok_5d_master(int scan_order, int search_order, const int *fft_min, const int *fft_max, const int *fft_dim,
                  const int *mesh_scan, const int *mesh_search, double receptor_range, double ligand_range,
                  double alpha_range, const int32_t *receptor_grid, const int32_t *ligand_grid) {
  stage s = {MASTER_5D, 0, false, fft_min, fft_max, fft_dim, nullptr, receptor_range, ligand_range, alpha_range,
             receptor_grid, ligand_grid};
  return run_master(s, scan_order, search_order, mesh_scan, mesh_search);
}

void vok_docker_stats(int n, const uint32_t *ids, const uint16_t *alphas, const float *e_total, const float *,
                      const float *, const int *order) {
  int rank = -1;
  for (int i = 0; i < n && rank < 0; i++)
    if (ids[order[i]] == dock.vid_zero) rank = i;
  if (rank >= 0)
    vok_msg("Best start orientation [alpha=%d] (Energy=%.2f) is at %d/%d.\n", alphas[order[rank]],
            e_total[order[rank]], rank + 1, n);
  else
    vok_msg("Starting guess not found in top %d solutions.\n", n);
  if (n > 0) vok_msg("Energy range: Emin = %.2lf, Emax = %.2lf\n", e_total[order[0]], e_total[order[n - 1]]);
}

// Lays out the pair's grid and runs its master; fills k for the decoding.
static int search_pair(double rr, double lr, double ar, int mode, int N1, int N, int ns_r, int ns_l, int tw_scan,
                       int tw_search, int first, int last, int xr, int xl, int xa, int *mn, int *mx, int *dim,
                       decode_kind *k) {
  int Xr = beta_size(xr, "receptor"), Xl = beta_size(xl, "ligand");
  int ms[3] = {ns_r, ns_l, tw_scan}, mf[3] = {ns_r, ns_l, tw_search};
  for (int i = 0; i < 6; i++) mn[i] = mx[i] = 1;
  mn[0] = first, mx[0] = last, dim[0] = last - first + 1;
  k->range_r = beta_axes(dim, mn, mx, 1, Xr, rr, mode, "receptor");
  k->range_l = beta_axes(dim, mn, mx, 4, Xl, lr, mode, "ligand");
  int xa2 = xa + (xa & 1);
  dim[3] = 2 * xa2, mx[3] = (dim[3] - 1) / 2, mn[3] = -mx[3];
  k->scanned = N1 > 0;
  k->ala = 2.0 * kPi / tw_search;
  if (mode == 3) {
    dim[1] = ns_r, dim[2] = 1;
    (N1 > 0 ? ms : mf)[1] = 1;
  } else if (mode == 5 && N1 > 0) {
    ms[1] = ms[2] = 1;
  } else if (mode == 1) {
    int d1[6] = {dim[0], ns_r, 1, tw_scan, ns_l, 1};
    memcpy(dim, d1, sizeof d1);
  }
  double total = grid_total(dim);
  if (mode == 5) {
    int need = (int)((double)(int64_t)(total * 7.62939453125e-06) * 6 / 5);
    vok_msg("Estimating 5D FFT will require about %dMb memory.\n", need);
    int have = vok_mb_memory();
    if (have >= need) {
      // Once the 5D engine has run, its result stands: after a failure the
      // buffer may already hold its grid-cell ids, which a 3D search would
      // mix with sample ids.
      vok_msg("\n");
      vok_msg("Total 6D space: Iterate[%d] x FFT[%d,%d,%d,%d,%d] = %.0lf.\n", dim[0], dim[1], dim[2], dim[3], dim[4],
              dim[5], total);
      int32_t *gr = grid2mesh(k->range_r, 2 * kPi, dim[1], dim[2], ns_r, dock.ar_samples);
      int32_t *gl = grid2mesh(k->range_l, 2 * kPi, dim[4], dim[5], ns_l, dock.al_samples);
      int rc = gr && gl ? vok_5d_master(N1, N, mn, mx, dim, ms, mf, k->range_r, k->range_l, ar, gr, gl) : -1;
      vok_vm_free(gr);
      vok_vm_free(gl);
      k->mode = 5;
      return rc;
    }
    vok_msg("\n");
    vok_wrn("The 5D FFT needs about %d MB memory but found only %d MB.\n", need, have);
    vok_wrn("Insufficient system memory for 5D FFT. Using 3D instead.\n");
    dim[1] = ns_r, dim[2] = 1;
    total = grid_total(dim);
    mode = 3;
  }
  k->mode = mode;
  if (mode == 1) {
    vok_msg("\n");
    vok_msg("Total 6D space: Iterate[%d,%d,%d,%d,%d] x FFT[%d] = %.0lf.\n", dim[0], dim[1], dim[2], dim[4], dim[5],
            dim[3], total);
    return vok_1d_master(N1, N, mn, mx, dim, ms, mf, rr, lr, ar);
  }
  vok_msg("\n");
  vok_msg("Total 6D space: Iterate[%d,%d,%d] x FFT[%d,%d,%d] = %.0lf.\n", dim[0], dim[1], dim[2], dim[3], dim[4],
          dim[5], total);
  int32_t *gl = grid2mesh(k->range_l, 2 * kPi, dim[4], dim[5], ns_l, dock.al_samples);
  int rc = gl ? vok_3d_master(N1, N, mn, mx, dim, ms, mf, k->range_r, k->range_l, ar, gl) : -1;
  vok_vm_free(gl);
  return rc;
}

void vok_dock_pair(double receptor_range, double ligand_range, double alpha_range, int fft_mode, int receptor_model,
                   int ligand_model, int scan_order, int search_order, int receptor_samples, int ligand_samples,
                   int scan_twists, int search_twists, int first_distance, int last_distance, int buffer_size,
                   int receptor_fft, int ligand_fft, int alpha_fft) {
  int timer = note_time();
  char rname[96], lname[96];
  snprintf(rname, sizeof rname, "%s", vok_model_name(dock.m1_ptr, receptor_model));
  snprintf(lname, sizeof lname, "%s", vok_model_name(dock.m2_ptr, ligand_model));
  vok_msg("\nDocking receptor: %s and ligand: %s...\n\n", rname, lname);
  vok_msg("Receptor %s: Tag = %s\n", rname, vok_model_label(dock.m1_ptr, receptor_model));
  vok_msg("Ligand   %s: Tag = %s\n", lname, vok_model_label(dock.m2_ptr, ligand_model));
  int N = search_order;
  bool ok = vok_dock_pair_vectors(N, receptor_model, ligand_model) && new_buffer(buffer_size) == 0;
  int dim[6], mn[6], mx[6];
  decode_kind k{};
  if (ok)
    ok = search_pair(receptor_range, ligand_range, alpha_range, fft_mode, scan_order, N, receptor_samples,
                     ligand_samples, scan_twists, search_twists, first_distance, last_distance, receptor_fft,
                     ligand_fft, alpha_fft, mn, mx, dim, &k) == 0;
  double seconds = timer >= 0 ? delta_time(timer) : 0.0;
  vok_msg("\n");
  // An aborted pair was not docked; the run says so as it closes.
  if (!dock.aborting)
    vok_msg("\nDocked structures %s:%s in a total of %s.\n\n", rname, lname, elapsed_time_string(seconds));
  fetched f;
  if (ok && fetch_ranked(&f) == 0) {
    refine_list l;
    if (!dock.aborting && alloc_list(&l, dock.max_solutions) == 0) {
      fill_list(f, k, dim, receptor_model, ligand_model, &l);
      free_fetched(&f);
      finish_list(&l, N, receptor_model, ligand_model);
    }
    free_list(&l);
    free_fetched(&f);
  }
  free_soln();
  dock.docked_pairs++;
  int stop = vok_progress2(1, dock.docked_pairs, dock.expected_pairs);
  dock.aborting = dock.aborting || stop;
}
