// Colouring and drawing of the displayed molecular surface.
#include "vok_draw_msurface.h"

#include "vok_colours.h"
#include "vok_general_state.h"
#include "vok_gl.h"
#include "vok_gl_geom.h"
#include "vok_log.h"
#include "vok_mesh_ramps.h"
#include "vok_model.h"
#include "vok_mol.h"
#include "vok_msurface.h"
#include "vok_pairs.h"
#include "vok_ramp.h"
#include "vok_sort.h"
#include "vok_transform.h"
#include "vok_vm.h"

#include <GL/gl.h>

#include <cmath>

static const double kPi = 3.14159265358979323846;

// The atom blending uses the surface's Gaussian at softness 1, whatever the
// current softness: w = 2.7 exp(-pi lambda^(-2/3) d^2 / r^2), lambda = 1.5514.
static const double kBlendFactor = 2.7;
static const double kBlendLambda = 1.5514;
// Pairs are kept within this multiple of the largest radius, where the
// weight has fallen to 2.7 exp(-pi 0.746 1.5625) ~ 0.03 of a touching atom's.
static const double kBlendReach = 1.25;

// ===========================================================================
// Atom colours

// Adds each close pair's weighted atom colour to its vertex. The cell search
// hands over every pair in neighbouring cells, so the distance is tested
// here: only pairs closer than the reach take part.
static void blend_pairs(int n_pairs, const uint32_t (*pairs)[2], const point3 *vertices, const msurface_atoms *a,
                        double (*rgb)[3], double *weight) {
  const double q = kPi * std::pow(kBlendLambda, -2.0 / 3.0);
  const double reach2 = (kBlendReach * a->largest) * (kBlendReach * a->largest);
  for (int k = 0; k < n_pairs; k++) {
    uint32_t v = pairs[k][0], i = pairs[k][1];
    double d2 = d2_ptpt(vertices[v], a->centres[i]);
    if (d2 >= reach2) continue;
    double r = a->radii[i];
    double w = kBlendFactor * std::exp(-q * d2 / (r * r));
    double c[4];
    vok_rgba_n2d(a->colours[i], c);
    weight[v] += w;
    for (int j = 0; j < 3; j++) rgb[v][j] += w * c[j];
  }
}

static double clamp01(double x) { return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x); }

// ===========================================================================
// Depth order

// Eye-space z of each key point under the current modelview matrix.
static void eye_depths(int n, const point3 *points, float *z) {
  double m[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, m);
  rigid_transform tf = tf_gl(m);
  for (int i = 0; i < n; i++) z[i] = (float)pt_tfpt(tf, points[i]).z;
}

// Sorts by the keys; with no memory the order stays the identity.
static int sort_depths(int n, const point3 *keys, int *order) {
  for (int i = 0; i < n; i++) order[i] = i;
  if (n < 2) return 0;
  float *z = (float *)vok_vm_get((size_t)n * sizeof(float));
  if (!z) {
    vok_err("Out of memory for the depth order of %d items.\n", n);
    return -1;
  }
  eye_depths(n, keys, z);
  vok_sortf(z, n, order);
  vok_vm_free(z);
  return 0;
}

// ===========================================================================
// Mesh colouring

// Per colour mode: the mesh ramp and the property (-1: the polar angle) it
// colours by; modes 1 and 2 take atom colours instead.
struct colour_mode_row {
  int ramp, property;
};
static const colour_mode_row kModes[] = {
    {0, -1},                               // 0 polar angle
    {-1, -1},                              // 1 atom colours
    {-1, -1},                              // 2 chain colours
    {1, MSURF_POTENTIAL}, {2, MSURF_CHARGE}, {3, MSURF_PROBE_1},
    {4, MSURF_PROBE_2},   {5, MSURF_PROBE_3},
    {0, MSURF_PROBE_4},                    // 8: probe 4 has no ramp of its own
};
static const int kNModes = (int)(sizeof kModes / sizeof kModes[0]);

static void ramp_colours(const msurface_record *r, colour_mode_row mode, double alpha) {
  const float *values = mode.property >= 0 ? r->values[mode.property] : nullptr;
  if (mode.property >= 0 && !values) return;
  vok_rescale_mramp(mode.ramp);
  colour_ramp ramp;
  vok_get_mramp(&ramp, mode.ramp);
  for (int v = 0; v < r->n_vertices; v++) {
    double x = values ? (double)values[v] : pp_pt(r->vertices[v]).theta;
    r->colours[v] = (unsigned int)vok_ramp_value(&ramp, alpha, x);
  }
}

// ===========================================================================
// Drawing

static bool marked(const msurface_record *r, int t, int draw) {
  if (draw == 1) return r->labels[t] == 1;
  if (draw == 2) return r->labels[t] > 1;
  return true;
}

static void emit(const msurface_record *r, int v) {
  vok_glNormal(r->normals[v]);
  vok_glVertex(r->vertices[v]);
}

static void emit_coloured(const msurface_record *r, int v) {
  vok_gl_vertex_colour((int)r->colours[v]);
  emit(r, v);
}

// One GL_TRIANGLES block over the marked triangles, in the given order
// (null: stored order).
static void triangle_block(const msurface_record *r, const int *order, int draw, bool coloured) {
  glBegin(GL_TRIANGLES);
  for (int k = 0; k < r->n_triangles; k++) {
    int t = order ? order[k] : k;
    if (!marked(r, t, draw)) continue;
    for (int q = 0; q < 3; q++) coloured ? emit_coloured(r, r->triangles[t][q]) : emit(r, r->triangles[t][q]);
  }
  glEnd();
}

static void draw_wireframe(const molecule_slot *slot, const msurface_record *r, const int *order) {
  vok_rgb_setn(slot->dots.dot_colour);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  triangle_block(r, order, slot->mesh.mesh_draw, false);
}

static void draw_points(const molecule_slot *slot, const msurface_record *r) {
  vok_gl_pointsize((float)slot->dots.dot_size);
  vok_rgb_setn(slot->dots.dot_colour);
  glBegin(GL_POINTS);
  for (int v = 0; v < r->n_vertices; v++) emit(r, v);
  glEnd();
}

// The solid styles: coloured triangles farthest first, and for style 2 the
// wireframe over them in the same order.
static void draw_solid(molecule_slot *slot, msurface_record *r, bool wire) {
  if (!r->colours && vok_msurface_colour(slot) < 0) return;
  int *order = (int *)vok_vm_get((size_t)r->n_triangles * sizeof(int));
  if (!order) {
    vok_err("Out of memory for the depth order of %d triangles.\n", r->n_triangles);
    return;
  }
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  vok_triangle_sort(r->n_triangles, r->triangles, r->vertices, order);
  triangle_block(r, order, slot->mesh.mesh_draw, true);
  if (wire) draw_wireframe(slot, r, order);
  vok_vm_free(order);
}

// ===========================================================================
// Public functions

void vok_draw_msurface(molecule_slot *slot) {
  if (!slot || !slot->loaded || vok_gl_get_mode() == GL_SELECT) return;
  if (!vok_calculate_msurface(slot)) return;
  msurface_record *r = &slot->surfaces[SURFACE_SHOWN];
  if (r->n_triangles <= 0) return;
  GLboolean lit = glIsEnabled(GL_LIGHTING);
  glEnable(GL_LIGHTING);
  glPushAttrib(GL_LINE_BIT | GL_POLYGON_BIT);
  switch (slot->mesh.mesh_style) {
  case 0: draw_wireframe(slot, r, nullptr); break;
  case 1: draw_solid(slot, r, false); break;
  case 2: draw_solid(slot, r, true); break;
  case 3: draw_points(slot, r); break;
  default: break;
  }
  glPopAttrib();
  if (!lit) glDisable(GL_LIGHTING);
}

int vok_msurface_colour(molecule_slot *slot) {
  msurface_record *r = &slot->surfaces[SURFACE_SHOWN];
  if (!slot->loaded || r->n_vertices <= 0) return 0;
  mol_select(slot->store);
  int mode = slot->mesh.mesh_colour;
  double alpha = slot->mesh.mesh_alpha;
  double z_shift = r->kind >= 1 && r->kind <= 4 ? r->offset : 0.0;  // function surfaces sit off the frame
  vok_vm_free(r->colours);
  r->colours = (unsigned int *)vok_vm_get_0((size_t)r->n_vertices * sizeof(unsigned int));
  if (!r->colours) {
    vok_err("Out of memory for the colours of %d surface vertices.\n", r->n_vertices);
    return -1;
  }
  if (mode == 1 || mode == 2) {
    mol_colour_mode(mode - 1);
    int rc = vok_vertex_atom_colour(slot, r->model, r->hydrogens, r->n_vertices, r->vertices, r->colours,
                                    r->apolar_probe, z_shift, alpha);
    mol_colour_mode(0);
    return rc;
  }
  if (mode >= 0 && mode < kNModes) {
    // A property the surface does not hold yet is evaluated now, from the
    // model's expansions: the potential and charge density together, the
    // four probe energies together.
    int p = kModes[mode].property;
    if (p >= 0 && !r->values[p]) {
      int rc = p == MSURF_POTENTIAL || p == MSURF_CHARGE ? vok_electro_compute(slot) : vok_grid_compute(slot);
      if (rc < 0) return -1;
    }
    ramp_colours(r, kModes[mode], alpha);
  }
  return 0;
}

int vok_vertex_atom_colour(molecule_slot *slot, int model, int hydrogens, int n, const point3 *vertices,
                           unsigned int *colours, double increment, double z_shift, double alpha) {
  if (n <= 0) return 0;
  // The atoms as the Gaussian surface selects them, each radius grown by the
  // increment and each centre moved along z with the drawn surface.
  msurface_atoms a;
  point3 shift = {0.0, 0.0, z_shift};
  if (vok_msurface_atoms(&a, slot, model, hydrogens, {increment, 0.0, 0.0, shift}, true) < 0) return -1;
  if (a.n == 0) {
    vok_msurface_atoms_free(&a);
    return 0;
  }
  double(*rgb)[3] = (double(*)[3])vok_vm_get_0((size_t)n * sizeof *rgb);
  double *weight = (double *)vok_vm_get_0((size_t)n * sizeof(double));
  uint32_t(*pairs)[2] = nullptr;
  int n_pairs = -1;
  if (rgb && weight) {
    bounding_box box = a.box;
    for (int v = 0; v < n; v++) box = box_boxpt(box, vertices[v]);
    n_pairs = vok_interface_pairs(n, vertices, a.n, a.centres, box, &pairs, kBlendReach * a.largest);
  } else {
    vok_err("Out of memory for the colours of %d surface vertices.\n", n);
  }
  if (n_pairs > 0) blend_pairs(n_pairs, pairs, vertices, &a, rgb, weight);
  for (int v = 0; n_pairs >= 0 && v < n; v++) {
    if (weight[v] == 0.0) continue;
    double c[4] = {clamp01(rgb[v][0] / weight[v]), clamp01(rgb[v][1] / weight[v]), clamp01(rgb[v][2] / weight[v]),
                   clamp01(alpha)};
    colours[v] = (unsigned int)vok_rgba_d2i(c);
  }
  vok_vm_free(pairs);
  vok_vm_free(rgb);
  vok_vm_free(weight);
  vok_msurface_atoms_free(&a);
  return n_pairs < 0 ? -1 : 0;
}

int vok_triangle_sort(int n, const int (*triangles)[3], const point3 *vertices, int *order) {
  if (n <= 0) return 0;
  // The key is the sum of the three corners: three times the centroid, so
  // it orders the triangles as their centroids do.
  point3 *keys = (point3 *)vok_vm_get((size_t)n * sizeof(point3));
  if (!keys) {
    for (int i = 0; i < n; i++) order[i] = i;
    vok_err("Out of memory for the depth order of %d triangles.\n", n);
    return -1;
  }
  for (int t = 0; t < n; t++) {
    const point3 &a = vertices[triangles[t][0]], &b = vertices[triangles[t][1]], &c = vertices[triangles[t][2]];
    keys[t] = pt_make(a.x + b.x + c.x, a.y + b.y + c.y, a.z + b.z + c.z);
  }
  int rc = sort_depths(n, keys, order);
  vok_vm_free(keys);
  return rc;
}

int vok_depth_sort(int n, const point3 *points, int *order) { return n <= 0 ? 0 : sort_depths(n, points, order); }
