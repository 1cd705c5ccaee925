// Canonical orientation by a search over the harmonic shape.
//
// The score of a direction is the expansion's radius there,
//   r(theta, phi) = sum_lm a_lm y_lm(theta, phi) = sum_lm (a_lm N_lm) Ybar_lm,
// with the normalisation constants N_lm folded into the coefficients once per
// orientation so that each evaluation is one table of unnormalised harmonics
// and one dot product. The search turns the best direction onto +z through
// +x: while it sits on the equator, offsets in theta and phi are both plain
// angular steps, which they are not near a pole.
#include "vok_canonical.h"

#include <cmath>

#include "vok_anlm.h"
#include "vok_gnome.h"
#include "vok_jab.h"
#include "vok_log.h"
#include "vok_mesh.h"
#include "vok_platonic.h"
#include "vok_shs.h"
#include "vok_system.h"
#include "vok_transform.h"
#include "vok_vm.h"
#include "vok_ylm.h"

namespace {

const int kShapeComponent = 5;
const int kCoarseSamples = 500;
const double kStepDegrees = 2.0;       // refinement step
const double kHalfWidthDegrees = 8.0;  // refinement reaches this / step + 1 steps each way
const double kTwistDegrees = 8.0;      // coarse twist spacing: 45 directions round the equator
const int kTwistSamples = 45;
const double kWorst = -1e30;
const double kHalfPi = 1.5707963267948966;
const double kDegrees = 57.29577951308232;

// Scratch of one search, each (L+1)^2 doubles from one guarded block.
struct canon_work {
  int L;
  double *norm;  // N_lm = plm_norm zm_norm
  double *rot;   // component 5 turned into the current frame
  double *a;     // rot * norm
  double *y;     // unnormalised harmonics of one direction
};

// The best direction a search has found; a later one must score strictly
// higher, so ties keep the first.
struct best_dir {
  double score, theta, phi;
  int i, j;  // offsets of a refinement
};

}  // namespace

static double score(const canon_work &w, double theta, double phi) {
  ylm_all_bar(w.L, w.y, theta, phi);
  return alm_dot(w.L, w.a, w.y);
}

static void consider(best_dir *b, double s, double theta, double phi, int i, int j) {
  if (s <= b->score) return;
  *b = {s, theta, phi, i, j};
}

// X after Y: Y applied first.
static rigid_transform after(rigid_transform x, rigid_transform y) { return tf_tftf(y, x); }

// w.rot = component 5 as seen after turning the molecule by T, w.a = w.rot * N.
static void turn_shape(canon_work &w, const shd_set *set, rigid_transform T) {
  double al, be, ga;
  euler_tf(T, al, be, ga);
  vok_shs_rotate(set, kShapeComponent, w.L, w.rot, al, be, ga);
  int n = alm_size(w.L);
  for (int k = 0; k < n; k++) w.a[k] = w.rot[k] * w.norm[k];
}

static void debug_line(const char *label, double s, rigid_transform T) {
  if (vok_debug_level() <= 0) return;
  double al, be, ga;
  euler_tf(T, al, be, ga);
  vok_msg("%s = %.8lf angles = (%.2lf,%.2lf,%.2lf)\n", label, s, al * kDegrees, be * kDegrees, ga * kDegrees);
}

// Steps 1 and 2 of the search: the best of the 500 sample directions goes to
// +z, then +/- half-width steps in theta and phi about it (seen on +x) refine
// it. Leaves the rotation so far in *T; -1 when the sample set cannot be made.
static int search_axis(canon_work &w, const shd_set *set, rigid_transform *T, double step, int half) {
  float *pairs = nullptr;
  if (platonic_samples(kCoarseSamples, &pairs) <= 0 || !pairs) return -1;
  best_dir b = {kWorst, 0.0, 0.0, 0, 0};
  for (int s = 0; s < kCoarseSamples; s++)
    consider(&b, score(w, pairs[2 * s], pairs[2 * s + 1]), pairs[2 * s], pairs[2 * s + 1], 0, 0);
  vok_vm_free(pairs);
  *T = tf_euler(0.0, -b.theta, -b.phi);
  debug_line("Score-Z ", b.score, *T);

  *T = after(tf_roty(kHalfPi), *T);
  turn_shape(w, set, *T);
  best_dir r = {b.score, 0.0, 0.0, 0, 0};
  for (int i = -half; i <= half; i++)
    for (int j = -half; j <= half; j++) consider(&r, score(w, kHalfPi + i * step, j * step), 0.0, 0.0, i, j);
  *T = after(tf_roty(-kHalfPi), after(tf_euler(0.0, -r.i * step, -r.j * step), *T));
  debug_line("Refine-Z", r.score, *T);
  return 0;
}

// Steps 3 and 4: with the axis on +z, the best of 45 equatorial directions
// turns onto +x, then +/- half-width steps about it refine the twist.
static void search_twist(canon_work &w, const shd_set *set, rigid_transform *T, double step, int half) {
  turn_shape(w, set, *T);
  best_dir b = {kWorst, 0.0, 0.0, 0, 0};
  double twist = deg2rad(kTwistDegrees);
  for (int k = 0; k < kTwistSamples; k++) consider(&b, score(w, kHalfPi, k * twist), kHalfPi, k * twist, 0, 0);
  *T = after(tf_rotz(-b.phi), *T);
  debug_line("Score-X ", b.score, *T);
  best_dir r = {b.score, 0.0, 0.0, 0, 0};
  for (int j = -half; j <= half; j++) consider(&r, score(w, kHalfPi, b.phi + j * step), 0.0, 0.0, 0, j);
  *T = after(tf_rotz(-r.j * step), *T);
  debug_line("Refine-X", r.score, *T);
}

static bool check_arguments(int L, int n_poles, int n_nodes) {
  if (L < 0 || L > YLM_MAX_L) {
    vok_err("Canonical orientation needs a shape order from 0 to %d, not %d.\n", (int)YLM_MAX_L, L);
    return false;
  }
  if (n_poles != vok_npoles() || n_nodes != vok_nnodes()) {
    vok_err("Canonical orientation: mesh of %d poles and %d nodes asked, %d and %d current.\n", n_poles, n_nodes,
            vok_npoles(), vok_nnodes());
    return false;
  }
  return true;
}

// Raises component 5 to order L from the gnomonic radii when it is lower.
static int ensure_shape(shd_set *set, int L, int n_poles, int n_nodes, const double *radii) {
  if (vok_shd_order(set, kShapeComponent) >= L) return 0;
  int timer = note_time();
  if (vok_shs_store(set, kShapeComponent, L, n_poles, n_nodes, radii) < 0) return -1;
  vok_msg("Integration to order %d, over %d nodes in %.2lf s.\n\n", L, n_nodes,
          timer >= 0 ? delta_time(timer) : 0.0);
  return 0;
}

// ---------------------------------------------------------------------------

double vok_eccentricity(double b, double c) {
  double e = std::sqrt(c * c - b * b) / b;
  return std::isfinite(e) ? e : 0.0;
}

void vok_canonical(molecule_slot *slot, int model, int L, int n_poles, int n_nodes) {
  if (!slot || !slot->loaded || !slot->models || model < 0 || model > slot->n_models) return;
  model_record *out = &slot->models[model];
  if (out->canonical) return;
  if (!check_arguments(L, n_poles, n_nodes)) return;
  if (!vok_gnome(slot, model)) {
    vok_wrn("No surface samples - Can't canonicalise.\n");
    return;
  }
  model_record *src = &slot->models[vok_gnome_record(slot, model)];
  shd_set *set = src->shd;
  if (!set || !src->gnome) {
    vok_err("No harmonic set to hold the shape of model %d.\n", model);
    return;
  }
  vok_msg("Calculating canonical orientation to L=%d\n", L);
  double step = deg2rad(kStepDegrees);
  int half = (int)(deg2rad(kHalfWidthDegrees) / step) + 1;
  if (ensure_shape(set, L, n_poles, n_nodes, src->gnome) < 0) return;

  int n = alm_size(L);
  double *block = (double *)vok_vm_get(sizeof(double) * 4 * (size_t)n);
  if (!block) {
    vok_err("Out of memory for the canonical orientation at order %d.\n", L);
    return;
  }
  canon_work w = {L, block, block + n, block + 2 * n, block + 3 * n};
  ylm_all_norm(L, w.norm);
  rigid_transform T = tf_identity();
  turn_shape(w, set, T);
  if (search_axis(w, set, &T, step, half) < 0) {
    vok_vm_free(block);
    return;
  }
  search_twist(w, set, &T, step, half);

  turn_shape(w, set, T);
  double a = alm_value(L, w.rot, kHalfPi, 0.0);
  double b = alm_value(L, w.rot, kHalfPi, kHalfPi);
  double c = alm_value(L, w.rot, 0.0, 0.0);
  vok_msg("Ellipsoidal radii: %.2lf, %.2lf, %.2lf, eccentricity: %.2lf\n", a, b, c, vok_eccentricity(b, c));
  out->canonical = 1;
  out->ellipsoid[0] = a, out->ellipsoid[1] = b, out->ellipsoid[2] = c;
  out->canonical_tf = T;
  vok_vm_free(block);
}
