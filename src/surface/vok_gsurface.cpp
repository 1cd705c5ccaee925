// Harmonic surface display: building, colouring and drawing the harmonic
// surface of a slot.
#include "vok_gsurface.h"

#include "vok_colours.h"
#include "vok_draw_msurface.h"
#include "vok_gl.h"
#include "vok_gl_geom.h"
#include "vok_log.h"
#include "vok_mesh.h"
#include "vok_mol.h"
#include "vok_shd.h"
#include "vok_shs.h"
#include "vok_surface_ramps.h"
#include "vok_system.h"
#include "vok_vm.h"

#include <GL/gl.h>

#include <algorithm>

// y_00 = 1 / sqrt(4 pi): a_00 y_00 is the mean radius of the expansion.
static const double kY00 = 0.28209479177387814;
// The file's surface expansion is component 0, its properties 1..4; the
// shape integrated from the gnomonic radii is component 5.
static const int kFileSurface = 0, kGnomeShape = 5;

template <typename T> static void release(T *&p) {
  vok_vm_free((void *)p);
  p = nullptr;
}

template <typename T> static T *take(size_t n) { return (T *)vok_vm_get(n * sizeof(T)); }

// ===========================================================================
// Gnomonic radii

static int radii_present(molecule_slot *slot, int model) {
  return !slot->loaded || (slot->models && slot->models[model].gnome) ? 1 : 0;
}

static gnome_source gnome = radii_present;

// ===========================================================================
// Building

// Vertex at radius r along the direction of p, and the default colour.
static void place(point3 p, double r, point3 *vertex, int *colour) {
  polar_point d = pp_pt(p);
  *colour = vok_rgb_classic2i(d.theta, d.phi);
  d.r = r;
  *vertex = pt_pp(d);
}

// Node normals from the plane of their poles (counter-clockwise seen from
// outside, so they point out); pole normals as the mean of their ring's.
static void make_normals(gsurface_record *s) {
  for (int j = 0; j < s->n_nodes; j++) {
    int a, b, c;
    vok_node_poles(j, &a, &b, &c);
    s->node_normals[j] = n_ptptpt(s->pole_vertices[a], s->pole_vertices[b], s->pole_vertices[c]);
  }
  for (int i = 0; i < s->n_poles; i++) {
    int ring[6];
    vok_pole_nodes(i, ring);
    vector3 sum = v_zero();
    for (int q = 0; q < 6; q++)
      if (ring[q] >= 0) sum = v_add(sum, s->node_normals[ring[q]]);
    s->pole_normals[i] = v_unit(sum);
  }
}

// ===========================================================================
// Drawing

static void emit_pole(const gsurface_record *s, int i, bool coloured) {
  if (coloured) vok_gl_vertex_colour(s->pole_colours[i]);
  vok_glNormal(s->pole_normals[i]);
  vok_glVertex(s->pole_vertices[i]);
}

static void emit_node(const gsurface_record *s, int j, bool coloured) {
  if (coloured) vok_gl_vertex_colour(s->node_colours[j]);
  vok_glNormal(s->node_normals[j]);
  vok_glVertex(s->node_vertices[j]);
}

// One triangle per node, its corners the node's poles, in the given order
// (null: node order).
static void triangles(const gsurface_record *s, const int *order, bool coloured) {
  glBegin(GL_TRIANGLES);
  for (int k = 0; k < s->n_nodes; k++) {
    int a, b, c;
    vok_node_poles(order ? order[k] : k, &a, &b, &c);
    emit_pole(s, a, coloured), emit_pole(s, b, coloured), emit_pole(s, c, coloured);
  }
  glEnd();
}

// The cell of each pole as one polygon over its ring of nodes. The twelve
// five-fold poles have -1 in ring slot 5, which is skipped: their cells are
// pentagons.
static void cell_outlines(const gsurface_record *s, const int *order) {
  for (int k = 0; k < s->n_poles; k++) {
    int ring[6];
    vok_pole_nodes(order ? order[k] : k, ring);
    glBegin(GL_POLYGON);
    for (int q = 0; q < 6; q++)
      if (ring[q] >= 0) emit_node(s, ring[q], false);
    glEnd();
  }
}

// The filled cells: a fan from the pole over its ring, closed on the first
// node, so the pole's colour reaches the cell's middle.
static void cell_fans(const gsurface_record *s, const int *order) {
  for (int k = 0; k < s->n_poles; k++) {
    int i = order[k], ring[6];
    vok_pole_nodes(i, ring);
    glBegin(GL_TRIANGLE_FAN);
    emit_pole(s, i, true);
    for (int q = 0; q < 6; q++)
      if (ring[q] >= 0) emit_node(s, ring[q], true);
    emit_node(s, ring[0], true);
    glEnd();
  }
}

static void points(const gsurface_record *s, int cells) {
  glBegin(GL_POINTS);
  int n = cells ? s->n_nodes : s->n_poles;
  for (int k = 0; k < n; k++) cells ? emit_node(s, k, false) : emit_pole(s, k, false);
  glEnd();
}

static void wireframe(const gsurface_record *s, int cells, int outline, const int *order) {
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  vok_rgb_setn(outline);
  cells ? cell_outlines(s, order) : triangles(s, order, false);
}

// Filled primitives farthest first: the triangles keyed by their node, the
// cells by their pole. With outlined set the wireframe follows in the same
// order.
static void filled(const gsurface_record *s, int cells, int outline, bool outlined) {
  int n = cells ? s->n_poles : s->n_nodes;
  int *order = take<int>((size_t)n);
  if (!order) {
    vok_err("Out of memory for the depth order of %d harmonic surface cells.\n", n);
    return;
  }
  vok_depth_sort(n, cells ? s->pole_vertices : s->node_vertices, order);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  cells ? cell_fans(s, order) : triangles(s, order, true);
  if (outlined) wireframe(s, cells, outline, order);
  vok_vm_free(order);
}

// ===========================================================================
// The slot entry

// What one build of the slot's surface is made from.
struct gsurface_job {
  molecule_slot *slot;
  int source, model, hydrogens;
  int order, colour_order, n_poles, n_nodes;
  double alpha, beta, gamma;
  double opacity;
  shd_set *set;
  double *pole, *node;   // radii, then colour values
  double *coeffs;        // (max(order, colour_order) + 1)^2
};

static bool keys_match(const gsurface_record *g, const gsurface_job &j) {
  return g->key_source == j.source && g->key_model == j.model && g->n_poles == j.n_poles &&
         g->n_nodes == j.n_nodes && g->key_order == j.order && g->key_colour_order == j.colour_order &&
         g->key_hydrogens == j.hydrogens;
}

static void draw_slot(const molecule_slot *slot) {
  draw_gsurface(&slot->gsurface, slot->poly.vok_mesh, slot->poly.surface_style, slot->poly.poly_colour);
}

// Colour component when the colour does not come from the file: the atom
// sources, else the polar angle.
static int own_component(int source) { return source == 1 ? -1 : (source == 2 ? -2 : 0); }

// Integrates the shape from the gnomonic radii to the job's order when the
// stored expansion is shorter, and says what it found. 0, or -1 on failure.
static int integrate_shape(const gsurface_job &j, const double *radii) {
  if (j.order <= vok_shd_order(j.set, kGnomeShape)) return 0;
  int timer = note_time();
  int rc = vok_shs_store(j.set, kGnomeShape, j.order, j.n_poles, j.n_nodes, radii);
  double seconds = delta_time(timer);
  if (rc < 0) return -1;
  vok_msg("Average R  = %.2lf\n", vok_shd_alm(j.set, kGnomeShape)[0] * kY00);
  double mag = vok_shd_mag(j.set, kGnomeShape, j.order);
  vok_msg("Radial Surface Area = %.2lf\n", mag * mag);
  vok_msg("Integration to order %d, over %d nodes in %.2lf s.\n\n", j.order, j.n_nodes, seconds);
  return 0;
}

// The shape radii at every pole and node, and the colour component. 0, or
// -1 when nothing can be drawn.
static int shape_radii(gsurface_job &j, int *component) {
  const model_record &m = j.slot->models[j.model];
  bool file = j.order >= 0 && j.source > 9 && vok_shd_order(j.set, kFileSurface) > 0;
  if (file) {
    vok_msg("Using Parasurf SH surface.\n");
    int k = j.source - 10;
    *component = k >= 1 && k <= 4 && vok_shd_order(j.set, k) > 0 ? k : 0;
  } else {
    *component = own_component(j.source);
    if (!gnome(j.slot, j.model) || !m.gnome) return -1;
  }
  if (j.order < 0) {
    // The raw samples: a node sits at the mean radius of its three poles.
    std::copy(m.gnome, m.gnome + j.n_poles, j.pole);
    for (int n = 0; n < j.n_nodes; n++) j.node[n] = vok_node_mean(n, m.gnome);
    return 0;
  }
  if (!file && integrate_shape(j, m.gnome) < 0) return -1;
  double lo, hi;
  vok_shs_rotate(j.set, file ? kFileSurface : kGnomeShape, j.order, j.coeffs, j.alpha, j.beta, j.gamma);
  vok_shs_pole_nodes(j.order, j.coeffs, j.n_poles, j.n_nodes, j.pole, j.node, &lo, &hi);
  return 0;
}

// Colours the freshly built surface by component k.
static void colour_by(gsurface_job &j, int k) {
  gsurface_record *g = &j.slot->gsurface;
  colour_ramp ramp;
  double lo, hi;
  if (k >= 1) {
    vok_shs_rotate(j.set, k, j.colour_order, j.coeffs, j.alpha, j.beta, j.gamma);
    vok_shs_pole_nodes(j.colour_order, j.coeffs, j.n_poles, j.n_nodes, j.pole, j.node, &lo, &hi);
    g->ranges[k - 1][0] = lo, g->ranges[k - 1][1] = hi;
    vok_rescale_sramp(k);
    colour_gsurface(g, vok_get_sramp(&ramp, k), j.pole, j.node, j.opacity);
  } else if (k == 0) {
    vok_shs_pole_nodes(0, nullptr, j.n_poles, j.n_nodes, j.pole, j.node, &lo, &hi);
    colour_gsurface(g, vok_get_sramp(&ramp, 0), j.pole, j.node, j.opacity);
  } else {
    // The atoms near each vertex: the cells show their nodes, the triangles
    // their poles.
    int cells = j.slot->poly.vok_mesh;
    mol_colour_mode(k == -1 ? 0 : 1);
    vok_vertex_atom_colour(j.slot, j.model, j.hydrogens, cells ? g->n_nodes : g->n_poles,
                           cells ? g->node_vertices : g->pole_vertices,
                           (unsigned int *)(cells ? g->node_colours : g->pole_colours), 0.0, 0.0, j.opacity);
    mol_colour_mode(0);
  }
}

// Steps 3 to 8 of a full build with the work arrays in place.
static void build(gsurface_job &j) {
  int component;
  if (shape_radii(j, &component) < 0) return;
  gsurface_record *g = &j.slot->gsurface;
  if (setup_gsurface(g, j.n_poles, j.n_nodes, j.pole, j.node) < 0) return;
  colour_by(j, component);
  draw_slot(j.slot);
  g->key_source = j.source, g->key_model = j.model, g->key_component = component;
  g->key_order = j.order, g->key_colour_order = j.colour_order, g->key_hydrogens = j.hydrogens;
}

// ===========================================================================
// Public functions

int setup_gsurface(gsurface_record *surface, int n_poles, int n_nodes, const double *pole_radii,
                   const double *node_radii) {
  free_gsurface(surface);
  gsurface_record &s = *surface;
  s.pole_vertices = take<point3>((size_t)n_poles), s.node_vertices = take<point3>((size_t)n_nodes);
  s.pole_normals = take<vector3>((size_t)n_poles), s.node_normals = take<vector3>((size_t)n_nodes);
  s.pole_colours = take<int>((size_t)n_poles), s.node_colours = take<int>((size_t)n_nodes);
  if (!s.pole_vertices || !s.node_vertices || !s.pole_normals || !s.node_normals || !s.pole_colours ||
      !s.node_colours) {
    free_gsurface(surface);
    vok_err("Out of memory for a harmonic surface of %d poles.\n", n_poles);
    return -1;
  }
  s.n_poles = n_poles, s.n_nodes = n_nodes;
  for (int i = 0; i < n_poles; i++) place(vok_pole(i), pole_radii[i], &s.pole_vertices[i], &s.pole_colours[i]);
  for (int j = 0; j < n_nodes; j++) place(vok_node(j), node_radii[j], &s.node_vertices[j], &s.node_colours[j]);
  make_normals(surface);
  return 0;
}

int colour_gsurface(gsurface_record *surface, const colour_ramp *ramp, const double *pole_values,
                    const double *node_values, double alpha) {
  gsurface_record &s = *surface;
  release(s.pole_values);
  release(s.node_values);
  s.pole_values = take<double>((size_t)s.n_poles), s.node_values = take<double>((size_t)s.n_nodes);
  if (!s.pole_values || !s.node_values) {
    release(s.pole_values);
    release(s.node_values);
    vok_err("Out of memory for the values of a harmonic surface of %d poles.\n", s.n_poles);
    return -1;
  }
  std::copy(pole_values, pole_values + s.n_poles, s.pole_values);
  std::copy(node_values, node_values + s.n_nodes, s.node_values);
  recolour_gsurface(surface, ramp, alpha);
  return 0;
}

void recolour_gsurface(gsurface_record *surface, const colour_ramp *ramp, double alpha) {
  gsurface_record &s = *surface;
  if (!s.pole_values || !s.node_values) return;
  for (int i = 0; i < s.n_poles; i++) s.pole_colours[i] = vok_ramp_value(ramp, alpha, s.pole_values[i]);
  for (int j = 0; j < s.n_nodes; j++) s.node_colours[j] = vok_ramp_value(ramp, alpha, s.node_values[j]);
}

void free_gsurface(gsurface_record *surface) {
  if (!surface) return;
  release(surface->pole_vertices);
  release(surface->node_vertices);
  release(surface->pole_normals);
  release(surface->node_normals);
  release(surface->pole_colours);
  release(surface->node_colours);
  release(surface->pole_values);
  release(surface->node_values);
  // Keys and ranges go too: an empty record must not match a later request.
  *surface = gsurface_record{};
}

void draw_gsurface(const gsurface_record *surface, int cells, int mode, int outline) {
  if (!surface || surface->n_poles <= 0) return;
  GLboolean lit = glIsEnabled(GL_LIGHTING);
  glEnable(GL_LIGHTING);
  // The polygon bit holds the culling switch and face, so the pop puts
  // culling back as it was found.
  glPushAttrib(GL_POLYGON_BIT | GL_LINE_BIT);
  if (vok_gl_get_mode() == GL_FEEDBACK) {
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
  }
  switch (mode) {
  case 0: wireframe(surface, cells, outline, nullptr); break;
  case 1: filled(surface, cells, outline, false); break;
  case 2: filled(surface, cells, outline, true); break;
  case 3:
    vok_rgb_setn(outline);
    points(surface, cells);
    break;
  default: break;
  }
  glPopAttrib();
  if (!lit) glDisable(GL_LIGHTING);
}

void vok_draw_gsurface(molecule_slot *slot, int order, int colour_order, int n_poles, int n_nodes, double alpha,
                       double beta, double gamma) {
  if (!slot || !slot->loaded || !slot->models || n_poles <= 0) return;
  mol_select(slot->store);
  gsurface_job j{};
  j.slot = slot, j.source = slot->poly.surface_data;
  j.model = slot->display_model > 0 && slot->display_model <= slot->n_models ? slot->display_model : 0;
  j.hydrogens = slot->style.display_hydrogen;
  j.order = order, j.colour_order = colour_order, j.n_poles = n_poles, j.n_nodes = n_nodes;
  j.alpha = alpha, j.beta = beta, j.gamma = gamma, j.opacity = slot->poly.surface_alpha;
  j.set = slot->models[j.model].shd;
  gsurface_record *g = &slot->gsurface;
  if (keys_match(g, j) && g->key_component >= 0 && g->pole_values && g->node_values) {
    colour_ramp ramp;
    recolour_gsurface(g, vok_get_sramp(&ramp, g->key_component), j.opacity);
    draw_slot(slot);
    return;
  }
  int L = std::max(std::max(order, colour_order), 0);
  j.pole = take<double>((size_t)n_poles), j.node = take<double>((size_t)n_nodes);
  j.coeffs = take<double>((size_t)((L + 1) * (L + 1)));
  if (j.pole && j.node && j.coeffs)
    build(j);
  else
    vok_err("Out of memory for a harmonic surface of %d poles.\n", n_poles);
  vok_vm_free(j.pole);
  vok_vm_free(j.node);
  vok_vm_free(j.coeffs);
}

void vok_gsurface_set_gnome(gnome_source source) { gnome = source ? source : radii_present; }
