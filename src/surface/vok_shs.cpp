// Harmonic surface expansions: quadrature over the sphere mesh, evaluation
// and rotation of stored components.
#include "vok_shs.h"

#include <cstring>

#include "vok_geom.h"
#include "vok_jab.h"
#include "vok_mesh.h"
#include "vok_shd.h"
#include "vok_vm.h"
#include "vok_ylm.h"

namespace {

const double FOUR_PI = 12.566370614359172;
const double NONE_MIN = 1e30;
const double NONE_MAX = -1e30;

// The quadrature of the current mesh. With points x_j, weights w_j scaled so
// that they sum to 4 pi, and values v_j,
//   a_lm = sum_j w_j v_j y_lm(x_j),
// the discrete form of the projection a_lm = integral f y_lm dOmega. The rows
// y hold the orthonormal harmonics of each point (the unnormalised table times
// the constants of ylm_all_norm) at the built order, so a lower order reads a
// prefix of each row: index l(l+1) + m does not depend on the order.
struct shs_quadrature {
  int mesh_order, n_poles, n_nodes;  // the mesh the tables belong to
  int L;                             // order built; -1 when empty
  int n_points, stride;              // quadrature points; (L+1)^2
  double *weight;                    // n_points, summing to 4 pi
  double *wv;                        // n_points, w_j v_j of the current call
  double *y;                         // n_points rows of stride harmonics
};

shs_quadrature Q = {-9, 0, 0, -1, 0, 0, nullptr, nullptr, nullptr};

}  // namespace

static void quadrature_release(void) {
  vok_vm_free(Q.weight);
  vok_vm_free(Q.wv);
  vok_vm_free(Q.y);
  Q = {-9, 0, 0, -1, 0, 0, nullptr, nullptr, nullptr};
}

static bool by_nodes(int n_poles) { return n_poles > 12; }

// Direction of quadrature point j: a node above 12 poles, else a pole.
static polar_point point_direction(int j, bool nodes) { return pp_pt(nodes ? vok_node(j) : vok_pole(j)); }

// Weights (flat cell areas rescaled to 4 pi) and harmonic rows of every
// quadrature point at order L. 0, or -1 when memory is short (cache emptied).
static int quadrature_build(int L, int n_poles, int n_nodes) {
  bool nodes = by_nodes(n_poles);
  int n = nodes ? n_nodes : n_poles;
  int stride = (L + 1) * (L + 1);
  quadrature_release();
  Q.weight = (double *)vok_vm_get(sizeof(double) * (size_t)(n > 0 ? n : 1));
  Q.wv = (double *)vok_vm_get(sizeof(double) * (size_t)(n > 0 ? n : 1));
  Q.y = (double *)vok_vm_get(sizeof(double) * (size_t)stride * (size_t)(n > 0 ? n : 1));
  double *norm = (double *)vok_vm_get(sizeof(double) * (size_t)stride);
  if (!Q.weight || !Q.wv || !Q.y || !norm) {
    vok_vm_free(norm);
    quadrature_release();
    return -1;
  }
  ylm_all_norm(L, norm);
  double S = 0.0;
  for (int j = 0; j < n; j++) {
    Q.weight[j] = nodes ? vok_node_area(j) : vok_pole_area(j);
    S += Q.weight[j];
    polar_point d = point_direction(j, nodes);
    double *row = Q.y + (size_t)j * (size_t)stride;
    ylm_all_bar(L, row, d.theta, d.phi);
    for (int i = 0; i < stride; i++) row[i] *= norm[i];
  }
  // Rescaling the weights to the area of the unit sphere removes the flat
  // cells' shortfall (and the mesh radius), so a constant integrates exactly.
  double scale = S > 0.0 ? FOUR_PI / S : 0.0;
  for (int j = 0; j < n; j++) Q.weight[j] *= scale;
  vok_vm_free(norm);
  Q.mesh_order = vok_mesh_order();
  Q.n_poles = n_poles;
  Q.n_nodes = n_nodes;
  Q.L = L;
  Q.n_points = n;
  Q.stride = stride;
  return 0;
}

// The tables for this mesh at order L or above, built when missing.
static int quadrature_ready(int L, int n_poles, int n_nodes) {
  if (Q.L >= L && Q.mesh_order == vok_mesh_order() && Q.n_poles == n_poles && Q.n_nodes == n_nodes) return 0;
  return quadrature_build(L, n_poles, n_nodes);
}

// w_j v_j per point; a node's value is the mean of its three poles.
static void weighted_values(const double *pole_values, bool nodes) {
  for (int j = 0; j < Q.n_points; j++) {
    // A node j has no value of its own: there are more nodes than pole values.
    double v = nodes ? vok_node_mean(j, pole_values) : pole_values[j];
    Q.wv[j] = Q.weight[j] * v;
  }
}

// a[i] += sum_j wv[j] y[j][i], i < n: four rows per sweep so that each
// coefficient is loaded and stored once per four points.
static void project_kernel(int n, int n_points, int stride, const double *wv, const double *y, double *a) {
  int j = 0;
  for (; j + 4 <= n_points; j += 4) {
    const double *r0 = y + (size_t)j * (size_t)stride;
    const double *r1 = r0 + stride, *r2 = r1 + stride, *r3 = r2 + stride;
    double s0 = wv[j], s1 = wv[j + 1], s2 = wv[j + 2], s3 = wv[j + 3];
    for (int i = 0; i < n; i++) a[i] += s0 * r0[i] + s1 * r1[i] + s2 * r2[i] + s3 * r3[i];
  }
  for (; j < n_points; j++) {
    const double *r = y + (size_t)j * (size_t)stride;
    double s = wv[j];
    for (int i = 0; i < n; i++) a[i] += s * r[i];
  }
}

static void track(double v, double *lo, double *hi) {
  if (v < *lo) *lo = v;
  if (v > *hi) *hi = v;
}

// The expansion (or theta, with no coefficients) in one mesh direction.
static double direction_value(int L, const double *coeffs, point3 p) {
  polar_point d = pp_pt(p);
  return coeffs ? alm_value(L, coeffs, d.theta, d.phi) : d.theta;
}

// ---------------------------------------------------------------------------

int vok_shs_integrate(int L, int n_poles, int n_nodes, const double *pole_values, double *coeffs) {
  if (L < 0) return 0;
  int n = (L + 1) * (L + 1);
  std::memset(coeffs, 0, sizeof(double) * (size_t)n);
  bool nodes = by_nodes(n_poles);
  if ((nodes ? n_nodes : n_poles) <= 0) return 0;
  if (quadrature_ready(L, n_poles, n_nodes) != 0) return -1;
  weighted_values(pole_values, nodes);
  project_kernel(n, Q.n_points, Q.stride, Q.wv, Q.y, coeffs);
  return 0;
}

int vok_shs_store(shd_set *set, int component, int L, int n_poles, int n_nodes, const double *pole_values) {
  if (L < 0) return 0;
  double *a = (double *)vok_vm_get(sizeof(double) * (size_t)((L + 1) * (L + 1)));
  if (!a) return -1;
  int rc = vok_shs_integrate(L, n_poles, n_nodes, pole_values, a);
  if (rc == 0) vok_shd_set(set, component, L, a);
  vok_vm_free(a);
  return rc;
}

double vok_shs_value(const shd_set *set, int component, int L, double theta, double phi) {
  int stored = vok_shd_order(set, component);
  int order = L < stored ? L : stored;
  if (order < 0) return 0.0;
  return alm_value(order, vok_shd_alm(set, component), theta, phi);
}

void vok_shs_rotate(const shd_set *set, int component, int L, double *out, double alpha, double beta,
                    double gamma) {
  if (L < 0) return;
  int stored = vok_shd_order(set, component);
  if (stored < L) std::memset(out, 0, sizeof(double) * (size_t)((L + 1) * (L + 1)));
  int order = L < stored ? L : stored;
  // Rotation keeps each degree l to itself, so rotating the lower orders alone
  // is exact and the degrees above the stored order stay 0.
  if (order >= 0) alm_rotate(order, vok_shd_alm(set, component), out, alpha, beta, gamma);
}

void vok_shs_pole_nodes(int L, const double *coeffs, int n_poles, int n_nodes, double *pole_out, double *node_out,
                        double *min_out, double *max_out) {
  double lo = NONE_MIN, hi = NONE_MAX;
  for (int i = 0; i < n_poles; i++) {
    pole_out[i] = direction_value(L, coeffs, vok_pole(i));
    track(pole_out[i], &lo, &hi);
  }
  // Fine meshes have about twice as many nodes as poles; there the mean of
  // the three poles is close enough for display and saves the evaluations.
  bool average = n_poles > 162;
  for (int j = 0; j < n_nodes; j++) {
    node_out[j] = average ? vok_node_mean(j, pole_out) : direction_value(L, coeffs, vok_node(j));
    track(node_out[j], &lo, &hi);
  }
  *min_out = lo;
  *max_out = hi;
}

void vok_shs_free(void) { quadrature_release(); }
