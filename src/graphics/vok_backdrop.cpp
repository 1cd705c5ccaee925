// Backdrop and axes.
#include "vok_backdrop.h"

#include "vok_colours.h"
#include "vok_geom.h"
#include "vok_gl.h"
#include "vok_gl_geom.h"
#include "vok_state.h"

#include <GL/gl.h>

#include <cmath>
#include <initializer_list>
#include <utility>

static GLuint background_list = 0;

// What a backdrop list was compiled from: the box, and the colours of its
// two kinds of cell (held as RGBA, so that a colour number given a new
// colour by a colour file counts as a change too).
struct backdrop_inputs {
  double width, height, near, far;
  double back[4], grey[4];
};
static backdrop_inputs built;

static GLuint axes_list = 0;
static int axes_style, axes_foreground, axes_background;
static float axes_size = -1.0f;
static int axes_lit;  // lighting as found when the list was built

enum { WALL_CELLS = 12 };

// ---------------------------------------------------------------------------
// Backdrop

// The unit normal of the plane through a, b, c; +z for a wall of no width
// (a view of zero width or height), which has no plane of its own.
static vector3 cell_normal(point3 a, point3 b, point3 c) {
  vector3 n = v_cross(v_ptpt(a, b), v_ptpt(a, c));
  double m = mag_vector(n);
  return m > 0 && std::isfinite(m) ? v_lambdav(1 / m, n) : v_make(0, 0, 1);
}

// A wall of 12 x 12 cells spanned from p0 by e1 = p1 - p0 and e2 = p2 - p1,
// alternating colours from `first`: the colour changes after every cell and
// once more at the end of a row, so the rows make a chequerboard. Each cell
// a, b, c, d faces the inside of the box (towards `inside`): the backdrop is
// drawn culled and seen from within, and four of the five walls spanned
// this way would otherwise face out and vanish.
static void draw_wall(point3 p0, point3 p1, point3 p2, point3 inside, int first, int second) {
  vector3 e1 = v_ptpt(p0, p1), e2 = v_ptpt(p1, p2);
  bool turn = dot_product(v_cross(e2, e1), v_ptpt(p0, inside)) < 0;
  auto at = [&](int j, int i) {
    return pt_ptv(p0, v_add(v_lambdav((double)j / WALL_CELLS, e1), v_lambdav((double)i / WALL_CELLS, e2)));
  };
  int odd = 0;
  for (int i = 0; i < WALL_CELLS; i++) {
    for (int j = 0; j < WALL_CELLS; j++) {
      point3 a = at(j, i), b = at(j, i + 1), c = at(j + 1, i + 1), d = at(j + 1, i);
      if (turn) std::swap(b, d);
      vok_rgb_setn(odd ? second : first);  // outside glBegin: in feedback mode it passes a token
      glBegin(GL_QUADS);
      vok_glNormal(cell_normal(a, b, c));
      vok_glVertex(a), vok_glVertex(b), vok_glVertex(c), vok_glVertex(d);
      glEnd();
      odd = !odd;
    }
    odd = !odd;
  }
}

static void compile_background(double width, double height, double near, double far) {
  double x0 = -width / 2, x1 = width / 2, y0 = -height / 2, y1 = height / 2, zf = far, zn = near;
  int grey = vok_rgb_s2n("grey20"), back = app.background_colour;
  struct wall {
    point3 p0, p1, p2;
    int grey_first;
  };
  const wall walls[5] = {
      {{x0, y1, zf}, {x0, y1, zn}, {x1, y1, zn}, 1},  // ceiling
      {{x0, y0, zf}, {x0, y0, zn}, {x1, y0, zn}, 0},  // floor
      {{x0, y1, zf}, {x0, y1, zn}, {x0, y0, zn}, 1},  // left
      {{x1, y0, zf}, {x1, y0, zn}, {x1, y1, zn}, 1},  // right
      {{x0, y1, zf}, {x0, y0, zf}, {x1, y0, zf}, 0},  // back
  };
  const point3 inside = {0, 0, (zf + zn) / 2};
  for (const wall &w : walls)
    draw_wall(w.p0, w.p1, w.p2, inside, w.grey_first ? grey : back, w.grey_first ? back : grey);
  // The box's four edges from the back to the open side.
  vok_rgb_setn(back);
  glBegin(GL_LINES);
  for (double x : {x0, x1})
    for (double y : {y1, y0}) vok_glVertex({x, y, zf}), vok_glVertex({x, y, zn});
  glEnd();
}

static bool same_inputs(const backdrop_inputs &a, const backdrop_inputs &b) {
  if (a.width != b.width || a.height != b.height || a.near != b.near || a.far != b.far) return false;
  for (int k = 0; k < 4; k++)
    if (a.back[k] != b.back[k] || a.grey[k] != b.grey[k]) return false;
  return true;
}

void vok_create_background(double width, double height, double near, double far) {
  backdrop_inputs now = {width, height, near, far, {0, 0, 0, 0}, {0, 0, 0, 0}};
  vok_rgba_n2d(app.background_colour, now.back);
  vok_rgba_n2d(vok_rgb_s2n("grey20"), now.grey);
  if (background_list && same_inputs(now, built)) return;
  vok_delete_background();
  built = now;
  background_list = glGenLists(1);
  if (!background_list) return;
  glNewList(background_list, GL_COMPILE);
  compile_background(width, height, near, far);
  glEndList();
}

void vok_draw_background(void) {
  if (!background_list) return;
  vok_gl_linewidth(1.0f);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  GLboolean culling = glIsEnabled(GL_CULL_FACE);
  glEnable(GL_CULL_FACE);
  glCallList(background_list);
  if (!culling) glDisable(GL_CULL_FACE);
}

void vok_delete_background(void) {
  if (background_list) glDeleteLists(background_list, 1);
  background_list = 0;
}

// ---------------------------------------------------------------------------
// Axes

// The arrow's outline in the x-y plane: a shaft of half-width 1 from x = 0 to
// 14, a head of half-width 3 to the tip at 25; and the side normal at each
// outline point.
static const double arrow[7][2] = {{0, -1}, {14, -1}, {14, -3}, {25, 0}, {14, 3}, {14, 1}, {0, 1}};
static const double norml[7][3] = {{-1, -1, 0}, {-1, -1, 0}, {0, -1, 0}, {1, 0, 0},
                                   {0, 1, 0},   {-1, 1, 0},  {-1, 1, 0}};
static const int shaft[4] = {0, 1, 5, 6};
static const int head[3] = {2, 3, 4};

static point3 outline(int k, double z) { return {arrow[k][0], arrow[k][1], z}; }

// The points of `ids` at depth 0, in order or reversed.
static void outline_polygon(GLenum kind, const int *ids, int n, int reversed) {
  glBegin(kind);
  for (int k = 0; k < n; k++) vok_glVertex(outline(ids[reversed ? n - 1 - k : k], 0));
  glEnd();
}

static void lighting(int on) {
  if (on) glEnable(GL_LIGHTING);
}

// One flat face of the arrow, at z = +1 (front) or -1 (back), facing out;
// lit and filled, or, when lighting was off, filled and outlined.
static void arrow_face(int front, int fill, int line) {
  glPushMatrix();
  glTranslated(1, 0, front ? 1 : -1);
  lighting(axes_lit);
  glPolygonMode(GL_FRONT, GL_FILL);
  vok_rgb_setn(fill);
  glNormal3d(0, 0, front ? 1 : -1);
  outline_polygon(GL_QUADS, shaft, 4, !front);
  outline_polygon(GL_TRIANGLES, head, 3, !front);
  glDisable(GL_LIGHTING);
  if (!axes_lit) {
    vok_rgb_setn(line);
    glPolygonMode(GL_FRONT, GL_LINE);
    glBegin(GL_LINE_STRIP);
    for (int k = 0; k < 7; k++) vok_glVertex(outline(k, 0));
    glEnd();
    vok_draw_line(outline(1, 0), outline(5, 0));
  }
  glPopMatrix();
}

// The arrow's sides between the two faces, and its end cap.
static void arrow_sides(int fill, int line) {
  glPushMatrix();
  glTranslated(1, 0, 0);
  lighting(axes_lit);
  glPolygonMode(GL_FRONT, GL_FILL);
  vok_rgb_setn(fill);
  glBegin(GL_QUAD_STRIP);
  for (int k = 0; k < 7; k++) {
    vok_glNormal(v_make(norml[k][0], norml[k][1], norml[k][2]));
    vok_glVertex(outline(k, 1)), vok_glVertex(outline(k, -1));
  }
  glEnd();
  glBegin(GL_QUADS);
  glNormal3d(-1, 0, 0);
  vok_glVertex({0, -1, -1}), vok_glVertex({-2, -1, -1}), vok_glVertex({-2, 1, -1}), vok_glVertex({0, 1, -1});
  glEnd();
  glDisable(GL_LIGHTING);
  if (!axes_lit) {
    vok_rgb_setn(line);
    glBegin(GL_LINES);
    for (int k = 1; k <= 5; k++) vok_glVertex(outline(k, 1)), vok_glVertex(outline(k, -1));
    vok_glVertex({0, -1, 1}), vok_glVertex({0, 1, 1});
    vok_glVertex({-2, -1, -1}), vok_glVertex({-2, 1, -1});
    glEnd();
  }
  glPopMatrix();
}

static void draw_arrow(int fill, int line) {
  arrow_face(1, fill, line);
  arrow_face(0, fill, line);
  arrow_sides(fill, line);
}

// Turns that carry the outline's +x onto each axis.
static void turn_to_axis(int axis) {
  if (axis == 1) {
    glRotated(90, 0, 1, 0);
    glRotated(90, 0, 0, 1);
  } else if (axis == 2) {
    glRotated(-90, 0, 0, 1);
    glRotated(-90, 0, 1, 0);
  }
}

static void compile_axes(void) {
  static const float specular[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  static const float diffuse[4] = {0.1f, 0.1f, 0.1f, 1.0f};
  static const char *const labels[3] = {"X", "Y", "Z"};
  double s = axes_size;
  axes_lit = glIsEnabled(GL_LIGHTING);
  glPushAttrib(GL_LIGHTING_BIT | GL_POLYGON_BIT);
  glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
  glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
  glDisable(GL_LIGHTING);
  for (int axis = 0; axis < 3; axis++) {
    glPushMatrix();
    turn_to_axis(axis);
    vok_rgb_setn(axes_foreground);
    glRasterPos3d(1.5625 * s, 0.5625 * s, 0.28125 * s);
    vok_gl_string(labels[axis]);
    glScaled(s / 12, s / 12, s / 12);
    if (axes_style == 2) {
      draw_arrow(axes_foreground, axes_background);
    } else if (axes_style == 1) {
      vok_rgb_setn(axes_foreground);
      vok_draw_line(pt_zero(), {25, 0, 0});
    }
    glPopMatrix();
  }
  glPopAttrib();
  lighting(axes_lit);
}

void vok_draw_axes(int style, int foreground, int background, float size) {
  if (axes_list && style == axes_style && foreground == axes_foreground && background == axes_background &&
      size == axes_size) {
    glCallList(axes_list);
    return;
  }
  vok_axes_delete();
  axes_style = style, axes_foreground = foreground, axes_background = background, axes_size = size;
  axes_list = glGenLists(1);
  if (!axes_list) return;
  glNewList(axes_list, GL_COMPILE_AND_EXECUTE);
  compile_axes();
  glEndList();
}

void vok_axes_delete(void) {
  if (axes_list) glDeleteLists(axes_list, 1);
  axes_list = 0;
}
