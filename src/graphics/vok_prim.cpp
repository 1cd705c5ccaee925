// Drawing primitives: unit sphere, wire sphere and cylinder lists, and the
// cross-sections that the cartoons sweep.
#include "vok_prim.h"

#include "vok_gl.h"
#include "vok_gl_geom.h"
#include "vok_mesh.h"

#include <GL/gl.h>

#include <cmath>

// Sides asked for cylinders: set whenever the unit cylinder list is built,
// so that immediate-mode cylinders match the cached one.
static int cyl_resolution = 8;
static GLuint unit_sphere_dlist = 0;
static GLuint unit_cylinder_dlist = 0;
static GLuint unit_mesh_dlist = 0;

struct prim_level {
  int order, sides;
};
// Solid resolution levels 0..3 ("Low" to "Ultra"); others act as level 1.
static const prim_level kLevels[4] = {{-1, 6}, {2, 8}, {4, 12}, {6, 18}};

// ---------------------------------------------------------------------------
// Helpers

// Compiles make_platonic_mesh(order, filled) into a new list held in *list,
// when *list is 0.
static void create_sphere_list(GLuint *list, int order, int filled) {
  if (*list) return;
  GLuint id = glGenLists(1);
  if (!id) return;
  glNewList(id, GL_COMPILE);
  make_platonic_mesh(order, filled);
  glEndList();
  *list = id;
}

static void delete_list(GLuint *list) {
  if (*list) glDeleteLists(*list, 1);
  *list = 0;
}

// The open cylinder of radius r from z = 0 to z = length, as a quad strip
// of m + 1 vertex pairs (the last closes onto the first). The angular step
// is 360 / sides degrees in whole degrees, so m = 360 / step equals sides
// for every side count of the level table.
static void cylinder_strip(int sides, double r, double length) {
  int step = 360 / sides;
  int m = 360 / step;
  double dt = 2.0 * M_PI / m;
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glBegin(GL_QUAD_STRIP);
  for (int i = 0; i <= m; i++) {
    double c = std::cos(i * dt), s = std::sin(i * dt);
    vok_glNormal(v_make(c, s, 0.0));
    vok_glVertex(pt_make(r * c, r * s, length));
    vok_glVertex(pt_make(r * c, r * s, 0.0));
  }
  glEnd();
}

// ---------------------------------------------------------------------------
// Unit lists

void vok_create_primitives(int level) {
  prim_level lv = level >= 0 && level <= 3 ? kLevels[level] : kLevels[1];
  prim_create_unit_mesh(lv.order);
  prim_create_unit_sphere(lv.order);
  prim_create_unit_cylinder(lv.sides);
}

void vok_delete_primitives(void) {
  delete_list(&unit_sphere_dlist);
  delete_list(&unit_cylinder_dlist);
  delete_list(&unit_mesh_dlist);
}

void prim_create_unit_mesh(int order) { create_sphere_list(&unit_mesh_dlist, order, 0); }

void prim_create_unit_sphere(int order) { create_sphere_list(&unit_sphere_dlist, order, 1); }

void prim_create_unit_cylinder(int sides) {
  if (unit_cylinder_dlist) return;
  GLuint id = glGenLists(1);
  if (!id) return;
  cyl_resolution = sides;
  glNewList(id, GL_COMPILE);
  cylinder_strip(sides, 1.0, 1.0);
  glEndList();
  unit_cylinder_dlist = id;
}

void prim_draw_unit_mesh(void) {
  if (unit_mesh_dlist) glCallList(unit_mesh_dlist);
}

void prim_draw_unit_sphere(void) {
  if (unit_sphere_dlist) glCallList(unit_sphere_dlist);
}

void prim_draw_unit_cylinder(void) {
  if (unit_cylinder_dlist) glCallList(unit_cylinder_dlist);
}

void prim_draw_cylinder(double radius, double length) { cylinder_strip(cyl_resolution, radius, length); }

// The mesh module holds one mesh for every user, so the order in use is
// reopened afterwards at the radius it had. Opening an order that is already
// current keeps its radius, whatever it is: each pole is therefore scaled to
// unit length for the vertex as well as for the normal. The polygon mode is
// the list's own business (a wire sphere must not leave later solids drawn
// as lines), so it is saved and restored around the triangles.
void make_platonic_mesh(int order, int filled) {
  int saved = vok_mesh_order();
  double saved_radius = vok_npoles() > 0 ? mag_vector(v_pt(vok_pole(0))) : 1.0;
  vok_open_mesh(order, 0.0, 1.0);
  int count = vok_nnodes();
  glPushAttrib(GL_POLYGON_BIT);
  glPolygonMode(GL_FRONT_AND_BACK, filled ? GL_FILL : GL_LINE);
  glBegin(GL_TRIANGLES);
  for (int i = 0; i < count; i++) {
    int p[3];
    vok_node_poles(i, &p[0], &p[1], &p[2]);
    for (int k = 0; k < 3; k++) {
      vector3 n = v_unit(v_pt(vok_pole(p[k])));
      vok_glNormal(n);
      vok_glVertex(pt_v(n));
    }
  }
  glEnd();
  glPopAttrib();
  vok_open_mesh(saved, 0.0, saved_radius);
}

// ---------------------------------------------------------------------------
// Cross-sections

void prim_make_xy_rect(point3 *points, vector3 *normals, double a, double b) {
  points[0] = pt_make(a, -b, 0.0);
  points[1] = pt_make(a, b, 0.0);
  points[2] = pt_make(-a, b, 0.0);
  points[3] = pt_make(-a, -b, 0.0);
  normals[0] = v_unit(v_make(a, 0.0, 0.0));
  normals[1] = v_unit(v_make(0.0, b, 0.0));
  normals[2] = v_unit(v_make(-a, 0.0, 0.0));
  normals[3] = v_unit(v_make(0.0, -b, 0.0));
  points[4] = pt_zero();
  normals[4] = v_make(0.0, 0.0, 1.0);
}

void prim_make_xy_circle(int n, point3 *points, vector3 *normals, double r) {
  for (int i = 0; i < n; i++) {
    double t = i * 2.0 * M_PI / n;
    normals[i] = v_make(std::cos(t), std::sin(t), 0.0);
    points[i] = pt_v(v_lambdav(r, normals[i]));
  }
  points[n] = pt_zero();
  normals[n] = v_make(0.0, 0.0, 1.0);
}

// The back cap runs the outline backwards, so both caps wind
// counter-clockwise seen from outside.
void prim_draw_xy_circle(int n, int side, const point3 *points, const vector3 *normals) {
  glBegin(GL_TRIANGLE_FAN);
  vok_glNormal(side ? normals[n] : v_neg(normals[n]));
  vok_glVertex(points[n]);
  for (int k = 0; k <= n; k++) vok_glVertex(points[side ? k % n : (2 * n - 1 - k) % n]);
  glEnd();
}

void prim_draw_xy_rect(int side, const point3 *points, const vector3 *normals) {
  prim_draw_xy_circle(4, side, points, normals);
}

void prim_draw_xy_cylinder(int n, const point3 *points1, const vector3 *normals1, const point3 *points2,
                           const vector3 *normals2) {
  glBegin(GL_QUAD_STRIP);
  for (int k = 0; k <= n; k++) {
    int i = k % n;
    vok_glNormal(normals2[i]);
    vok_glVertex(points2[i]);
    vok_glNormal(normals1[i]);
    vok_glVertex(points1[i]);
  }
  glEnd();
}

// One quad between corners i and i + 1 of the two sections. Each corner
// keeps its own normal, whichever side it bounds.
static void strip_quad(int i, const point3 *points1, const vector3 *normals1, const point3 *points2,
                       const vector3 *normals2) {
  int j = (i + 1) % 4;
  glBegin(GL_QUADS);
  vok_glNormal(normals2[i]);
  vok_glVertex(points2[i]);
  vok_glNormal(normals1[i]);
  vok_glVertex(points1[i]);
  vok_glNormal(normals1[j]);
  vok_glVertex(points1[j]);
  vok_glNormal(normals2[j]);
  vok_glVertex(points2[j]);
  glEnd();
}

void prim_draw_xy_strip(const point3 *points1, const vector3 *normals1, const point3 *points2,
                        const vector3 *normals2, const float face_colour[3], const float edge_colour[3]) {
  // Sides 0-1 and 2-3 are the ribbon's broad faces; 1-2 and 3-0 its edges.
  static const int kOrder[4] = {0, 2, 1, 3};
  for (int k = 0; k < 4; k++) {
    if (k == 0) vok_gl_colour3fv(face_colour);
    if (k == 2) vok_gl_colour3fv(edge_colour);
    strip_quad(kOrder[k], points1, normals1, points2, normals2);
  }
}
