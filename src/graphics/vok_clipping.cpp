// Clipping planes: the clipping box, editing its faces, and applying and
// drawing them.
#include "vok_clipping.h"

#include "vok_colours.h"
#include "vok_gl.h"
#include "vok_gl_geom.h"

#include <GL/gl.h>

#include <cmath>
#include <utility>

// The cube of half-size 1: its vertices, the corners of each face as vertex
// numbers, and the face centres. Each face's corners run so that the plane
// through corners 0, 3, 1 keeps the inside of the cube.
static const point3 cube_vertex_points[8] = {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1},
                                             {1, -1, -1},  {1, -1, 1},  {1, 1, 1},  {1, 1, -1}};
static const int cube_face_vertices[CLIP_PLANES][4] = {{7, 6, 5, 4}, {0, 1, 2, 3}, {6, 7, 3, 2},
                                                       {0, 4, 5, 1}, {5, 6, 2, 1}, {3, 7, 4, 0}};
static const point3 cube_face_points[CLIP_PLANES] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                                     {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};

static clip_plane planes[CLIP_PLANES];
static rigid_transform clp_rot_matrix = tf_identity();
static rigid_transform clp_trn_matrix = tf_identity();
static int current_plane = -1;
static int planes_defined = 0;
static int planes_active = 0;
static int plane_display = 0;

static const double kQuarterTurn = M_PI / 2;

// ---------------------------------------------------------------------------
// Helpers

// The operator product a . b: b applies first.
static rigid_transform mul(rigid_transform a, rigid_transform b) { return tf_tftf(b, a); }
static rigid_transform T(vector3 v) { return tf_v(v); }
static rigid_transform T(point3 p) { return tf_v(v_pt(p)); }
static rigid_transform T_neg(point3 p) { return tf_origin(p); }
// Screen moves are built in single precision, as the pointer gives them.
static rigid_transform T_float(double dx, double dy, double dz) {
  return tf_v(v_make((float)dx, (float)dy, (float)dz));
}

static int valid(int i) { return i >= 0 && i < CLIP_PLANES; }
static int is_face(const clip_plane &p) { return p.plane_status == 0; }

// The plane through q0, q3, q1: normal (q3 - q0) x (q1 - q0), normalised.
// Coincident or collinear corners give 0 0 0 0, which OpenGL reads as
// keeping everything, rather than a division by zero.
static plane_eq corner_equation(const point3 q[4]) {
  vector3 n = v_cross(v_ptpt(q[0], q[3]), v_ptpt(q[0], q[1]));
  double m = mag_vector(n);
  if (!(m > 0) || !std::isfinite(m)) return {0, 0, 0, 0};
  n = v_lambdav(1 / m, n);
  return {n.x, n.y, n.z, -dot_product(n, v_pt(q[0]))};
}

// The outward unit normal, (q1 - q0) x (q3 - q0); false for a degenerate
// plane, which has none.
static bool outward_normal(const clip_plane &p, vector3 *n) {
  const point3 *q = p.plane_corners;
  vector3 v = v_cross(v_ptpt(q[0], q[1]), v_ptpt(q[0], q[3]));
  double m = mag_vector(v);
  if (!(m > 0) || !std::isfinite(m)) return false;
  *n = v_lambdav(1 / m, v);
  return true;
}

// Where the plane's corners are drawn, in the frame it lives in (the box's
// for a face, the scene's once activated): first mapped by S(scale) . T(shift),
// then turned about the mapped centre and translated by its pending edits,
// pln_trn . T(c) . pln_rot . T(-c). Drawing, the clip equation and the commit
// all place the plane through this one transform, so a commit never moves it.
static rigid_transform placement(const clip_plane &p, double scale) {
  rigid_transform map = mul(tf_scale(scale), T(p.plane_shifts));
  point3 c = pt_tfpt(map, p.plane_centres);
  return mul(p.pln_trn_matrix, mul(T(c), mul(p.pln_rot_matrix, mul(T_neg(c), map))));
}

static void map_plane(clip_plane &p, rigid_transform m) {
  for (point3 &q : p.plane_corners) q = pt_tfpt(m, q);
  p.plane_centres = pt_tfpt(m, p.plane_centres);
}

static void clear_edits(clip_plane &p) {
  p.plane_shifts = v_zero();
  p.pln_rot_matrix = p.pln_trn_matrix = tf_identity();
  p.plane_edits = 0;
}

// The current plane, or, with none, every box face.
template <class Fn>
static void for_edited_planes(Fn fn) {
  if (valid(current_plane)) {
    fn(planes[current_plane]);
    return;
  }
  for (clip_plane &p : planes)
    if (is_face(p)) fn(p);
}

// ---------------------------------------------------------------------------
// The box

void vok_clip_open(double size) {
  if (!planes_defined) {
    setup_clipping_planes(-1, size);
    planes_defined = 1;
  }
  plane_display = 1;
}

void vok_clip_close(void) { planes_active = plane_display = planes_defined = 0; }

void vok_clip_hide(void) { plane_display = 0; }

void setup_clipping_planes(int k, double size) {
  if (k == -1) {
    clp_rot_matrix = clp_trn_matrix = tf_identity();
    current_plane = -1;
  }
  for (int i = 0; i < CLIP_PLANES; i++) {
    if (i != k && k != -1) continue;
    clip_plane &p = planes[i];
    p.plane_enabled = p.plane_status = 0;
    for (int j = 0; j < 4; j++)
      p.plane_corners[j] = pt_v(v_lambdav(size, v_pt(cube_vertex_points[cube_face_vertices[i][j]])));
    p.plane_centres = pt_v(v_lambdav(size, v_pt(cube_face_points[i])));
    clear_edits(p);
    // Each face starts pulled in to 0.6 of the half-size.
    p.plane_shifts = v_lambdav(-0.4, v_pt(p.plane_centres));
    p.plane_marked = 0;
  }
}

void clear_current_plane(void) { current_plane = -1; }

int vok_clip_any_active(void) {
  if (!planes_defined) return 0;
  for (const clip_plane &p : planes)
    if (p.plane_enabled) return 1;
  return 0;
}

int enabled_clipping_planes(void) { return planes_active; }

// ---------------------------------------------------------------------------
// Editing

void activate_clipping_plane(rigid_transform scene, int i, double scale) {
  if (!valid(i)) return;
  current_plane = i;
  clip_plane &p = planes[i];
  if (!is_face(p)) return;
  // From the box's frame, where the face is drawn, into the scene's.
  rigid_transform m = mul(tf_transpose(scene), mul(clp_trn_matrix, mul(clp_rot_matrix, tf_scale(scale))));
  map_plane(p, mul(m, T(p.plane_shifts)));
  p.plane_shifts = v_zero();
  p.plane_status = 1;
}

void toggle_current_plane(void) {
  for (int i = 0; i < CLIP_PLANES; i++)
    if (!is_face(planes[i]) && (i == current_plane || current_plane == -1))
      planes[i].plane_enabled = !planes[i].plane_enabled;
}

void toggle_unmarked_planes(void) {
  for (clip_plane &p : planes)
    if (is_face(p)) p.plane_marked = !p.plane_marked;
}

void toggle_plane_marking(int i) {
  for (int k = 0; k < CLIP_PLANES; k++)
    if (k == i || i == -1) planes[k].plane_marked = !planes[k].plane_marked;
}

void vok_clip_swap(void) {
  for_edited_planes([](clip_plane &p) { std::swap(p.plane_corners[1], p.plane_corners[3]); });
}

void vok_clip_translate_plane(rigid_transform scene, double dx, double dy) {
  if (!valid(current_plane)) {
    vok_clip_translate_world(dx, dy, 0);
    return;
  }
  clip_plane &p = planes[current_plane];
  p.plane_edits = 1;
  // The screen move carried from the viewer's frame into the scene's.
  rigid_transform screen = mul(tf_roty(-kQuarterTurn), mul(T_float(dx, dy, 0), tf_roty(kQuarterTurn)));
  p.pln_trn_matrix = mul(p.pln_trn_matrix, mul(tf_transpose(scene), mul(screen, scene)));
}

void vok_clip_translate_world(double dx, double dy, double dz) {
  rigid_transform move = mul(tf_roty(-kQuarterTurn), mul(T_float(dx, dy, dz), tf_roty(kQuarterTurn)));
  clp_trn_matrix = mul(clp_trn_matrix, move);
}

void translate_clipping_scene(rigid_transform scene, double dx, double dy, double dz) {
  rigid_transform move = mul(scene, mul(T(v_make(dx, dy, dz)), tf_transpose(scene)));
  clp_trn_matrix = mul(clp_trn_matrix, mul(tf_roty(kQuarterTurn), mul(move, tf_roty(-kQuarterTurn))));
}

void vok_clip_rotate(rigid_transform scene, rigid_transform rot) {
  if (!valid(current_plane)) {
    clp_rot_matrix = mul(rot, clp_rot_matrix);
    return;
  }
  clip_plane &p = planes[current_plane];
  p.plane_edits = 1;
  // The same turn about the same axis, seen in the scene's frame.
  axis_angle aa = axis_tf(rot);
  vector3 axis = v_tfv(tf_transpose(scene), aa.axis);
  p.pln_rot_matrix = mul(tf_rotv(axis, aa.angle), p.pln_rot_matrix);
}

void vok_clip_scale(int up) {
  double f = up ? 1.05 : 0.95;
  for_edited_planes([f](clip_plane &p) {
    for (point3 &q : p.plane_corners) q = pt_ptv(p.plane_centres, v_lambdav(f, v_ptpt(p.plane_centres, q)));
  });
}

void vok_clip_shift(double d) {
  for (int i = 0; i < CLIP_PLANES; i++) {
    clip_plane &p = planes[i];
    int marked_active = !is_face(p) && p.plane_marked;
    if (i != current_plane && !marked_active) continue;
    vector3 n;
    if (outward_normal(p, &n)) {
      if (marked_active) n = v_neg(n);
      // R . T(d n) . R^T on the shift: d n turned by the pending rotation.
      p.plane_shifts = v_add(p.plane_shifts, v_tfv(p.pln_rot_matrix, v_lambdav(d, n)));
    }
    p.plane_edits = 1;
  }
}

void vok_clip_commit(void) {
  for (clip_plane &p : planes) {
    if (is_face(p) || !p.plane_edits) continue;
    map_plane(p, placement(p, 1.0));
    clear_edits(p);
  }
}

void vok_clip_cancel(double size) {
  if (!valid(current_plane)) {
    setup_clipping_planes(-1, size);
    return;
  }
  clip_plane &p = planes[current_plane];
  if (p.plane_edits) {
    clear_edits(p);
    p.plane_marked = 0;
  } else if (!p.plane_enabled) {
    setup_clipping_planes(current_plane, size);
    current_plane = -1;
  } else {
    p.plane_enabled = p.plane_marked = 0;
  }
}

// ---------------------------------------------------------------------------
// OpenGL

void apply_clipping_planes(void) {
  if (!planes_defined) return;
  planes_active = 1;
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);  // both sides of a cut surface are lit
  for (int i = 0; i < CLIP_PLANES; i++) {
    if (!planes[i].plane_enabled) continue;
    plane_eq e = vok_clip_equation(i);
    const double eq[4] = {e.a, e.b, e.c, e.d};
    glEnable(GL_CLIP_PLANE0 + i);
    glClipPlane(GL_CLIP_PLANE0 + i, eq);
  }
}

void disable_clipping_planes(void) {
  for (int i = 0; i < CLIP_PLANES; i++) glDisable(GL_CLIP_PLANE0 + i);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
  planes_active = 0;
}

// Wide and filled in front for the current plane and a marked activated
// one, thin lines otherwise; stippled for a box face.
static void outline_style(int i, int c_current, int c_active, int c_box) {
  const clip_plane &p = planes[i];
  int marked_active = !is_face(p) && p.plane_marked;
  if (i == current_plane || marked_active) {
    vok_gl_linewidth(2.0f);
    glPolygonMode(GL_FRONT, GL_FILL);
    glPolygonMode(GL_BACK, GL_LINE);
  } else {
    vok_gl_linewidth(1.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  }
  vok_rgb_setn(marked_active ? c_box : i == current_plane ? c_current : !is_face(p) ? c_active : c_box);
  if (is_face(p)) {
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, 0x1C47);
  } else {
    glDisable(GL_LINE_STIPPLE);
  }
}

void draw_clipping_planes(rigid_transform scene, int c_current, int c_active, int c_box, double scale) {
  if (!planes_defined || !plane_display) return;
  glPushAttrib(GL_LINE_BIT | GL_POLYGON_BIT);
  glDisable(GL_CULL_FACE);
  int selecting = vok_gl_get_mode() == GL_SELECT;
  for (int i = 0; i < CLIP_PLANES; i++) {
    const clip_plane &p = planes[i];
    if (is_face(p) && p.plane_marked) continue;
    outline_style(i, c_current, c_active, c_box);
    glPushMatrix();
    // The box stays fixed to the viewer unless turned or moved itself;
    // activated planes turn with the scene.
    if (is_face(p)) vok_gl_mult_tf(mul(tf_transpose(scene), mul(clp_trn_matrix, clp_rot_matrix)));
    rigid_transform place = placement(p, is_face(p) ? scale : 1.0);
    if (selecting) glPushName((GLuint)i);
    glBegin(GL_POLYGON);
    for (const point3 &q : p.plane_corners) vok_glVertex(pt_tfpt(place, q));
    glEnd();
    if (selecting) glPopName();
    glPopMatrix();
  }
  glPopAttrib();
}

// ---------------------------------------------------------------------------
// Reading the box

const clip_plane *vok_clip_plane(int i) { return valid(i) ? &planes[i] : nullptr; }
int vok_clip_current(void) { return current_plane; }
int vok_clip_defined(void) { return planes_defined; }
int vok_clip_display(void) { return plane_display; }
rigid_transform vok_clip_box_rotation(void) { return clp_rot_matrix; }
rigid_transform vok_clip_box_translation(void) { return clp_trn_matrix; }

plane_eq vok_clip_equation(int i) {
  if (!valid(i)) return {0, 0, 0, 0};
  rigid_transform place = placement(planes[i], 1.0);
  point3 q[4];
  for (int j = 0; j < 4; j++) q[j] = pt_tfpt(place, planes[i].plane_corners[j]);
  return corner_equation(q);
}
