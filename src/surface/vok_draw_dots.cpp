// The dot surface and its drawing.
#include "vok_draw_dots.h"

#include "vok_colours.h"
#include "vok_draw_msurface.h"
#include "vok_gl.h"
#include "vok_gl_geom.h"
#include "vok_log.h"
#include "vok_mol.h"
#include "vok_msurface.h"
#include "vok_vm.h"

#include <GL/gl.h>

// Only these two styles are drawn; vok_draw_dots falls back to points for short spikes, and any
// other style value draws nothing.
enum { DOT_STYLE_SPIKES = 0, DOT_STYLE_POINTS = 3 };

// Spikes shorter than this would be points on screen anyway.
static const double kShortestSpike = 0.05;

// Colours every dot: a fixed colour number, or the atoms' own (-1) or chain
// (-2) colours. 0, or -1 when memory runs out.
static int colour_dots(molecule_slot *slot, msurface_record *r, int model) {
  vok_vm_free(r->colours);
  // The array is remade on every call, and at least one element is asked for, so a record with no
  // vertices still gets a block and is not reported as out of memory.
  r->colours = (unsigned int *)vok_vm_get_0((size_t)(r->n_vertices > 0 ? r->n_vertices : 1) * sizeof(unsigned int));
  if (!r->colours) {
    vok_err("Out of memory for the colours of %d dots.\n", r->n_vertices);
    return -1;
  }
  int c = slot->dots.dot_colour;
  if (c >= 0) {
    unsigned int packed = (unsigned int)vok_rgba_n2i(c);
    for (int v = 0; v < r->n_vertices; v++) r->colours[v] = packed;
    return 0;
  }
  // -1 selects store colour mode 0 and -2 selects mode 1; the mode is put back to 0 after the
  // blend so later colouring is unaffected.
  if (c == -1 || c == -2) mol_colour_mode(-1 - c);
  // The atoms' radii grow by the probe radius, with no z shift and opacity 0.
  int rc = vok_vertex_atom_colour(slot, model, 0, r->n_vertices, r->vertices, r->colours, slot->dots.probe_radius,
                                  0.0, 0.0);
  mol_colour_mode(0);
  return rc;
}

static void draw_dot_block(const msurface_record *r, const unsigned char *is_dot, int style, double length) {
  glBegin(style == DOT_STYLE_POINTS ? GL_POINTS : GL_LINES);
  for (int v = 0; v < r->n_vertices; v++) {
    if (!is_dot[v]) continue;
    vok_gl_vertex_colour((int)r->colours[v]);
    vok_glNormal(r->normals[v]);
    vok_glVertex(r->vertices[v]);
    // A spike is a GL_LINES pair: the dot, then the dot moved by length against its normal.
    if (style == DOT_STYLE_SPIKES) vok_glVertex(pt_ptv(r->vertices[v], v_lambdav(-length, r->normals[v])));
  }
  glEnd();
}

int vok_surface_dots(const msurface_record *r, unsigned char *is_dot) {
  int n = r->n_vertices;
  for (int v = 0; v < n; v++) is_dot[v] = 0;
  for (int t = 0; t < r->n_triangles; t++) {
    if (r->labels[t] != 1) continue;
    const int *c = r->triangles[t];
    if (c[0] < 0 || c[1] < 0 || c[2] < 0 || c[0] >= n || c[1] >= n || c[2] >= n) continue;
    is_dot[c[0]] = is_dot[c[1]] = is_dot[c[2]] = 1;
  }
  int count = 0;
  for (int v = 0; v < n; v++) count += is_dot[v];
  return count;
}

int vok_dot_surface(molecule_slot *slot, int model) {
  double p = slot->dots.probe_radius;
  // No hydrogens, no culling, both probe radii p and softness 1.
  return vok_gaussian_surface(slot, model, 0, 0, &slot->surfaces[SURFACE_SAMPLES], p, p, slot->dots.dot_grid, 1.0);
}

void vok_draw_dots(molecule_slot *slot) {
  if (!slot || !slot->loaded) return;
  const dots_block &d = slot->dots;
  double length = d.probe_radius * d.dot_skin;
  int style = d.dot_style;
  // For example, probe radius 1.4 and length factor 0.03 give 0.042, which is at most 0.05, so
  // points are drawn.
  if (style != DOT_STYLE_POINTS && length <= kShortestSpike) style = DOT_STYLE_POINTS;
  mol_select(slot->store);
  // A display model of 0 or below means model 0.
  int model = slot->display_model > 0 ? slot->display_model : 0;
  vok_dot_surface(slot, model);
  msurface_record *r = &slot->surfaces[SURFACE_SAMPLES];
  if (colour_dots(slot, r, model) < 0) return;
  int n = r->n_vertices > 0 ? r->n_vertices : 0;
  // One byte more than the vertex count, so an empty surface still gets a block.
  unsigned char *is_dot = (unsigned char *)vok_vm_get_0((size_t)n + 1);
  if (!is_dot) {
    vok_err("Out of memory for the dots of a surface.\n");
    return;
  }
  vok_surface_dots(r, is_dot);
  // Pushing the point state keeps this dot size from leaking into later drawing.
  glPushAttrib(GL_POINT_BIT);
  vok_gl_pointsize((float)d.dot_size);
  if (style == DOT_STYLE_POINTS || style == DOT_STYLE_SPIKES) draw_dot_block(r, is_dot, style, length);
  glPopAttrib();
  vok_vm_free(is_dot);
}
