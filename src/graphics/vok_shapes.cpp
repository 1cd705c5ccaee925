// Shapes and test objects of the scene.
#include "vok_shapes.h"

#include "vok_canonical.h"
#include "vok_colours.h"
#include "vok_docking_settings.h"
#include "vok_general_state.h"
#include "vok_geom.h"
#include "vok_gl.h"
#include "vok_gl_geom.h"
#include "vok_gsurface.h"
#include "vok_jab.h"
#include "vok_mesh.h"
#include "vok_molecule.h"
#include "vok_platonic.h"
#include "vok_shs.h"
#include "vok_state.h"
#include "vok_surface_ramps.h"
#include "vok_vm.h"

#include <GL/gl.h>

#include <cmath>

// Highest harmonic order of the test cube: (32 + 1)^2 coefficients.
enum { SHAPE_MAX_ORDER = 32, SHAPE_N_COEFFS = (SHAPE_MAX_ORDER + 1) * (SHAPE_MAX_ORDER + 1) };

// Radius of the sphere that the polar grid, its meridians and its filled cells are drawn on.
static const double POLAR_RADIUS = 0.75;

// True during the GL selection pass; the molecule marks return early then and so add no names or
// hit records to a pick.
static int selecting(void) { return vok_gl_get_mode() == GL_SELECT; }

// The pole and node counts in ys size every value block here, so they must be positive and must
// match the pole count the mesh reports. Otherwise indexing by vok_pole or vok_node_mean would run
// past the blocks.
static int mesh_ready(void) { return ys.mesh_poles > 0 && ys.mesh_nodes > 0 && vok_npoles() == ys.mesh_poles; }

// Node values as the mean of their three poles' values.
static void node_means(const double *pole_values, double *node_values) {
  for (int j = 0; j < ys.mesh_nodes; j++) node_values[j] = vok_node_mean(j, pole_values);
}

// Lays the radii on the mesh, colours them through the ramp when given, draws
// the surface in the current mesh option and style, and frees it again.
static void draw_radial_surface(const double *pole_radii, const double *node_radii, const colour_ramp *ramp,
                                int style) {
  gsurface_record surface = {};
  // Drawing happens only when setup returns 0 and, if a ramp is given, colouring also returns 0;
  // with a null ramp the colouring step is skipped by the short-circuit.
  if (setup_gsurface(&surface, ys.mesh_poles, ys.mesh_nodes, pole_radii, node_radii) == 0 &&
      (!ramp || colour_gsurface(&surface, ramp, pole_radii, node_radii, 1.0) == 0))
    draw_gsurface(&surface, app.vok_mesh, style, app.foreground_colour);
  // Runs on every path, including when setup or colouring failed and nothing was drawn, so the
  // zeroed record above is what it sees then.
  free_gsurface(&surface);
}

// A new block of pole values then node values (n_poles + n_nodes doubles).
static double *mesh_values(void) {
  // One block for both: pole values at the start, node values from offset mesh_poles. The caller
  // frees it with vok_vm_free.
  return (double *)vok_vm_get(sizeof(double) * (size_t)(ys.mesh_poles + ys.mesh_nodes));
}

static int shape_order(void) {
  int L = ys.harmonic_order[0];
  // Clamps the order into 0..32 so that (L + 1)^2 coefficients fit the static arrays of
  // draw_harmonic_cube; for example 40 becomes 32 and -3 becomes 0.
  return L < 0 ? 0 : L > SHAPE_MAX_ORDER ? SHAPE_MAX_ORDER : L;
}

static point3 on_sphere(double r, double theta, double phi) { return pt_pp(pp_make(r, theta, phi)); }

// ---------------------------------------------------------------------------
// Molecule marks

void draw_molecular_origin(int slot) {
  (void)slot;
  if (selecting()) return;
  vok_rgb_setn(app.foreground_colour);
  vok_draw_cross(point3{0, 0, 0}, 1.0);
}

void draw_molecular_ellipsoid(int slot) {
  if (selecting() || !molecule || slot < 0 || slot >= MOL_N_SLOTS) return;
  molecule_slot *s = &molecule[slot];
  if (!s->loaded || !s->models) return;
  int model = s->current_model;
  // Called before m->canonical is read; when it leaves the model without a canonical frame, the
  // check below draws nothing.
  vok_canonical(s, model, ys.harmonic_order[0], ys.mesh_poles, ys.mesh_nodes);
  const model_record *m = &s->models[model];
  if (!m->canonical) return;
  double a = m->ellipsoid[0], b = m->ellipsoid[1], c = m->ellipsoid[2];
  vok_gl_linewidth(1.0f);
  glPushMatrix();
  vok_gl_mult_tf(tf_transpose(m->canonical_tf));
  // When both flags are set, the axes win and the arcs are not drawn.
  if (s->style.ellipsoid_axes) {
    const point3 ends[3] = {{a, 0, 0}, {0, b, 0}, {0, 0, c}};
    const int colours[3] = {app.scene_colour_1, app.scene_colour_2, app.scene_colour_5};
    for (int k = 0; k < 3; k++) {
      vok_rgb_setn(colours[k]);
      vok_draw_line(point3{0, 0, 0}, ends[k]);
    }
  } else if (s->style.ellipsoid_arcs) {
    vok_draw_ellipsoid(200, a, b, c, app.scene_colour_1, app.scene_colour_2, app.scene_colour_5);
  }
  glPopMatrix();
}

// ---------------------------------------------------------------------------
// Test objects

void draw_cube_shape(int style) {
  if (!mesh_ready()) return;
  double *radii = unit_cube_poles(1.0);
  double *nodes = (double *)vok_vm_get(sizeof(double) * (size_t)ys.mesh_nodes);
  if (radii && nodes) {
    node_means(radii, nodes);
    draw_radial_surface(radii, nodes, nullptr, style);
  }
  // Both blocks are released whichever allocation or step failed.
  vok_vm_free(nodes);
  vok_vm_free(radii);
}

void draw_harmonic_cube(int style) {
  if (!mesh_ready()) return;
  // Static and sized for the highest order, so each call reuses them, and shape_order must clamp L
  // first.
  static double coeffs[SHAPE_N_COEFFS], turned[SHAPE_N_COEFFS];
  int L = shape_order();
  vok_gl_linewidth(gs.projection_scale);
  double *radii = unit_cube_poles(1.0);
  double *values = mesh_values();
  // The cube's pole radii are expanded to order L, the coefficients are turned by the harmonic
  // angles, and then evaluated back onto poles and nodes. If the expansion fails, nothing is
  // drawn.
  if (radii && values && vok_shs_integrate(L, ys.mesh_poles, ys.mesh_nodes, radii, coeffs) == 0) {
    const double *e = ys.harmonic_angle;
    alm_rotate(L, coeffs, turned, e[0], e[1], e[2]);
    double lo, hi;
    vok_shs_pole_nodes(L, turned, ys.mesh_poles, ys.mesh_nodes, values, values + ys.mesh_poles, &lo, &hi);
    draw_radial_surface(values, values + ys.mesh_poles, nullptr, style);
  }
  vok_vm_free(values);
  vok_vm_free(radii);
}

void draw_harmonic_shape(int style) {
  int l = ys.harmonic_order[0], m = ys.harmonic_order[1];
  // No harmonic exists outside these; the rotation tables stop at the order.
  if (!mesh_ready() || l < 0 || l > SHAPE_MAX_ORDER || m < -l || m > l) return;
  double *values = mesh_values();
  if (!values) return;
  const double *e = ys.harmonic_angle;
  for (int i = 0; i < ys.mesh_poles; i++) {
    polar_point u = pp_pt(vok_pole(i));
    // Each pole takes the rotated harmonic's value in its direction. Values may be negative, and
    // the ramp below colours them by value.
    values[i] = ylm_euler(l, m, u.theta, u.phi, e[0], e[1], e[2]);
  }
  node_means(values, values + ys.mesh_poles);
  colour_ramp ramp;
  vok_get_sramp(&ramp, -1);
  draw_radial_surface(values, values + ys.mesh_poles, &ramp, style);
  vok_vm_free(values);
}

// A meridian from theta0 to theta1 at phi on the polar sphere, in steps of
// about two degrees.
static void draw_meridian(double theta0, double theta1, double phi) {
  // At least one step, so a zero span draws a single segment and never divides by zero. For
  // example, a span of 0.5 rad gives 0.5 / 0.0349 ≈ 14.3, so n = 15 segments and 16 vertices.
  int n = 1 + (int)(std::fabs(theta1 - theta0) / (2.0 * M_PI / 180.0));
  glBegin(GL_LINE_STRIP);
  for (int k = 0; k <= n; k++) vok_glVertex(on_sphere(POLAR_RADIUS, theta0 + (theta1 - theta0) * k / n, phi));
  glEnd();
}

void draw_polar_mesh(int style) {
  (void)style;
  if (!mesh_ready()) return;
  vok_enable_grid();
  vok_rgb_setn(app.foreground_colour);
  vok_gl_linewidth(1.0f);
  for (int b = 0; b < vok_nbands(); b++) {
    double t = vok_grid_theta(b);
    glPushMatrix();
    // A band at polar angle t is a circle of radius 0.75 sin t, lifted to height 0.75 cos t along
    // z.
    glTranslated(0, 0, POLAR_RADIUS * std::cos(t));
    vok_draw_circle_xy(150, POLAR_RADIUS * std::sin(t));
    glPopMatrix();
  }
  for (int c = 0; c < vok_ncells(); c++) {
    double t0, t1, p0, p1;
    vok_grid_region(c, &t0, &t1, &p0, &p1);
    if (p1 - p0 < 2.0 * M_PI) draw_meridian(t0, t1, p0);  // the polar caps have no side
  }
}

void draw_polar_polygons(void) {
  if (!mesh_ready()) return;
  vok_enable_grid();
  for (int c = 0; c < vok_ncells(); c++) {
    double t0, t1, p0, p1;
    vok_grid_region(c, &t0, &t1, &p0, &p1);
    const double corner[4][2] = {{t0, p0}, {t1, p0}, {t1, p1}, {t0, p1}};
    vok_glColour(vok_rgb_classic2i(0.5 * (t0 + t1), 1.0));
    glBegin(GL_POLYGON);
    for (const auto &k : corner) {
      // The normal is the corner's unit direction, and the vertex lies along the same direction at
      // the grid radius.
      vok_glNormal(v_pt(pt_pp(pp_make(1.0, k[0], k[1]))));
      vok_glVertex(on_sphere(POLAR_RADIUS, k[0], k[1]));
    }
    glEnd();
  }
}
