// Clustering of docking solutions by where they put the ligand.
#include "vok_cluster.h"

#include "vok_docking_frame.h"
#include "vok_fit.h"
#include "vok_log.h"
#include "vok_model.h"
#include "vok_mol.h"
#include "vok_platonic.h"
#include "vok_progress.h"
#include "vok_molecule.h"
#include "vok_system.h"
#include "vok_vm.h"

#include <algorithm>
#include <cstring>

namespace {

// What one call compares: m point slots per solution, the reference atoms
// placed in them, and how many each solution filled.
struct cluster_work {
  int n, m;
  bool small;         // reference atoms by class 'b' rather than by name
  point3 *points;     // n x m, solution s at s * m
  int *filled;        // reference atoms found for each solution
  point3 *frame;      // m: the last model's reference atoms in its docking frame
  int frame_model;    // model they belong to, -1 none
  int frame_count;
};

bool is_reference(int i, bool small) {
  if (small) return mol_atom_class(i) == 'b';
  const char *name = mol_atom_name(i);
  return name && (strcmp(name, "CA") == 0 || strcmp(name, "C1*") == 0);
}

// The first m reference atoms of ligand model k, read in the model's docking
// frame into w.frame. A model is read once for a run of solutions on it.
void read_model(cluster_work &w, const molecule_slot *ligand, int k) {
  if (k == w.frame_model) return;
  int first, last;
  vok_model_atoms(ligand, k, &first, &last);
  rigid_transform saved = vok_docking_frame_set(ligand, k);
  int f = 0;
  for (int i = std::max(first, 0); i <= last && f < w.m; i++)
    if (is_reference(i, w.small)) w.frame[f++] = mol_atom_pt(i);
  vok_docking_frame_restore(ligand, saved);
  w.frame_model = k;
  w.frame_count = f;
}

// Every solution's reference points in the receptor's docking frame, built
// once so that the pair loop only measures.
void place_solutions(cluster_work &w, const docking_results *results, const molecule_slot *ligand) {
  for (int s = 0; s < w.n; s++) {
    const docking_solution *sol = &results->solutions[s];
    read_model(w, ligand, sol->ligand_model);
    rigid_transform P = vok_solution_pose(sol, sol->r12);
    point3 *out = w.points + (size_t)s * w.m;
    for (int q = 0; q < w.frame_count; q++) out[q] = pt_tfpt(P, w.frame[q]);
    w.filled[s] = w.frame_count;
  }
}

// Whether the first c points of a and b lie within RMS threshold r of each
// other: RMS = sqrt(sum |a_q - b_q|^2 / c) < r exactly when the sum stays
// below r^2 c. The sum only grows, so the scan stops as soon as it reaches
// that bound; poses that lie apart, most pairs in a window, are settled after
// a point or two. No threshold above 0 means nothing joins.
bool within(int c, const point3 *a, const point3 *b, double r) {
  if (!(r > 0.0)) return false;
  double bound = r * r * c, sum = 0.0;
  for (int q = 0; q < c; q++) {
    sum += d2_ptpt(a[q], b[q]);
    if (sum >= bound) return false;
  }
  return true;
}

// Whether solution j lies within the threshold of cluster head i. Only slots
// that both solutions filled are compared, the first min(f_i, f_j): the
// reference atoms are taken in index order, so those slots hold the same
// atoms. Counting unfilled (0, 0, 0) slots as well would add nothing to the
// squared sum but still divide by m, shrinking the RMS by sqrt(c / m) and
// merging poses that lie far apart; that happens whenever a model has fewer
// reference atoms than m, as with a small ligand, whose m is its whole atom
// count while only backbone-class atoms are taken, or with models that differ.
// With no atom in common there is nothing to measure, and j stays out.
bool joins(const cluster_work &w, int j, int i, double threshold) {
  int c = std::min(w.filled[i], w.filled[j]);
  if (c < 1) return false;
  return within(c, w.points + (size_t)j * w.m, w.points + (size_t)i * w.m, threshold);
}

// One greedy pass over the energy order: each free solution (of low bumps
// when low_only) opens cluster k and takes in the free solutions of its
// window (again of low bumps when low_only) that join it. Returns the next
// cluster id, or -1 when an abort stopped the pass: a long list takes
// seconds, so the progress hook is heard at every opener.
int cluster_pass(const cluster_work &w, const docking_solution *sol, int *id, int k, int window,
                 int bumps_limit, double threshold, bool low_only) {
  auto eligible = [&](int s) { return id[s] == -1 && (!low_only || sol[s].bumps <= bumps_limit); };
  for (int i = 0; i < w.n; i++) {
    if (!eligible(i)) continue;
    if (vok_progress_poll()) return -1;
    id[i] = k;
    int end = i + std::min(window, w.n - i);
    for (int j = i + 1; j < end; j++)
      if (eligible(j) && joins(w, j, i, threshold)) id[j] = k;
    k++;
  }
  return k;
}

void free_work(cluster_work &w) {
  vok_vm_free(w.points);
  vok_vm_free(w.filled);
  vok_vm_free(w.frame);
}

}  // namespace

void vok_cluster(docking_results *results, molecule_slot *receptor, molecule_slot *ligand, int window,
                 int max_clusters, int bumps_limit, double threshold) {
  (void)receptor;  // both poses are already in the receptor's frame
  if (!results || results->n_solutions < 1 || !ligand || !ligand->loaded) return;
  cluster_work w{};
  w.n = results->n_solutions;
  window = std::max(window, 1);

  int residues = 0, atoms = 0;
  mol_select(ligand->store);
  mol_structure(nullptr, &residues, &atoms, nullptr);
  int models = ligand->n_models > 0 ? ligand->n_models : 1;
  w.m = residues / models;
  if (w.m < 1) return;
  int timer = note_time();
  w.small = w.m <= 4;
  if (w.small) w.m = atoms;
  w.frame_model = -1;
  w.points = (point3 *)vok_vm_get_0(sizeof(point3) * (size_t)w.n * (size_t)w.m);
  w.filled = (int *)vok_vm_get_0(sizeof(int) * (size_t)w.n);
  w.frame = (point3 *)vok_vm_get_0(sizeof(point3) * (size_t)w.m);
  if (!w.points || !w.filled || !w.frame) {
    free_work(w);
    if (timer >= 0) delta_time(timer);
    return;
  }
  place_solutions(w, results, ligand);

  int *id = results->cluster_of;
  for (int s = 0; s < w.n; s++) id[s] = -1;
  const docking_solution *sol = results->solutions;
  int k = cluster_pass(w, sol, id, 0, window, bumps_limit, threshold, true);
  if (k >= 0) k = cluster_pass(w, sol, id, k, window, bumps_limit, threshold, false);
  results->n_clusters = k < 0 ? 0 : std::min(k, max_clusters);

  free_work(w);
  double seconds = timer >= 0 ? delta_time(timer) : 0.0;
  if (k < 0) {
    vok_msg("Clustering aborted after %.2lf seconds.\n", seconds);
    return;
  }
  vok_msg("Clustering found %d clusters from %d docking solutions in %.2lf seconds.\n", k, w.n, seconds);
}

void vok_cluster_test(int n, double r) {
  setup_platonic();
  if (platonic_dual(n) == 0) {
    vok_err("Cluster test: no sample set has %d points.\n", n);
    return;
  }
  if (platonic_vertex_count(n) != n) {
    vok_err("Cluster test: the %d-point set could not be built.\n", n);
    return;
  }
  const float *v = platonic_vertices(n);
  rigid_transform tilt = tf_euler(0.0, platonic_angle(n), 0.0);
  point3 p[4];
  for (int q = 0; q < 4; q++) p[q] = pt_pp(pp_make(r, v[2 * q], v[2 * q + 1]));
  double lo = 1e10, hi = 0.0, sum = 0.0;
  for (int i = 1; i < n; i++) {
    rigid_transform turn = tf_euler(0.0, v[2 * i], v[2 * i + 1]);
    rigid_transform tilted = tf_tftf(turn, tilt);
    point3 a[4], b[4];
    for (int q = 0; q < 4; q++) a[q] = pt_tfpt(turn, p[q]), b[q] = pt_tfpt(tilted, p[q]);
    double rms = rms_pts(4, a, b);
    lo = std::min(lo, rms);
    hi = std::max(hi, rms);
    sum += rms;
  }
  vok_msg("N = %d, R = %.2lf, Min, Max, Ave = %.2lf %.2lf %.2lf\n", n, r, lo, hi, sum / (n - 1));
}
