// The scene's centre and motion, and the placement of each slot.
#include "vok_scene_view.h"

#include "vok_clipping.h"
#include "vok_gl_geom.h"
#include "vok_model.h"
#include "vok_mol.h"
#include "vok_molecule.h"
#include "vok_pointer.h"
#include "vok_state.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <cmath>

static int scene_open = 0;
static point3 receptor_centre, ligand_centre, user_centre, scene_centre;
static int centre_thing = -1;
static int docking_motion = 1;
static point3 view_centre[MOL_N_SLOTS];

static int is_loaded(int slot) { return molecule && molecule[slot].loaded; }

// The quarter turn about y that the renderer puts between zoom and rotation.
static rigid_transform quarter_turn(void) { return tf_roty(M_PI / 2.0); }

// The centre chosen by centre_thing among the given points: with both
// partners open any choice, else the user point, the one open partner, or
// the origin.
static point3 choose_centre(point3 rc, point3 lc, point3 uc) {
  if (centre_thing == -2) return uc;
  int r = is_loaded(0), l = is_loaded(1);
  if (r && l) {
    if (centre_thing == 0) return rc;
    if (centre_thing == 1) return lc;
    return pt_midpt(rc, lc);
  }
  if (r) return rc;
  if (l) return lc;
  return pt_zero();
}

static void take_slot_centres(void) {
  if (is_loaded(0)) receptor_centre = molecule[0].origin;
  if (is_loaded(1)) ligand_centre = molecule[1].origin;
}

// ---------------------------------------------------------------------------
// Centre and motion

int vok_get_docking_motion(void) { return docking_motion; }
int vok_scene_centre_thing(void) { return centre_thing; }

void vok_get_scene_centre(point3 *out) { *out = scene_open ? scene_centre : pt_zero(); }

void vok_get_scene_shift(vector3 *out) {
  point3 c;
  vok_get_scene_centre(&c);
  *out = {-c.x, -c.y, -c.z};
}

void translate_scene(const vector3 *v) {
  if (!scene_open || std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z) < 1e-6) return;
  // Z Y R T(v) R^T Y^-1 Z^-1 is the translation by Z Y R v.
  rigid_transform R = app.scene_rotation;
  vector3 w = v_pt(pt_tfpt(quarter_turn(), pt_tfpt(R, pt_v(*v))));
  double z = app.zoom_factor;
  w = {w.x * z, w.y * z, w.z * z};
  app.scene_translation = tf_tftf(tf_translate(w), app.scene_translation);
  double s = z != 0.0 ? 1.0 / z : 0.0;
  translate_clipping_scene(R, v->x * s, v->y * s, v->z * s);
}

void recentre_scene(void) {
  if (!scene_open) return;
  point3 c = choose_centre(receptor_centre, ligand_centre, user_centre);
  vector3 v = v_ptpt(scene_centre, c);
  translate_scene(&v);
  scene_centre = c;
}

void vok_scene_set_user_centre(point3 p) {
  user_centre = p;
  recentre_scene();
}

void vok_scene_set_motion(int m) {
  docking_motion = m == 0 ? 0 : 1;
  recentre_scene();
}

void vok_scene_set_centre(int thing) {
  centre_thing = thing;
  recentre_scene();
}

void vok_scene_setup(void) {
  if (app.batch_mode) return;
  scene_open = 1;
  receptor_centre = ligand_centre = pt_zero();
  take_slot_centres();
  user_centre = scene_centre = pt_zero();
  recentre_scene();
}

void vok_set_scene_distance(double d) {
  if (!scene_open) {
    // A closed scene still keeps the separation in the slots, as the
    // application does without a renderer.
    vok_place_partner(d);
    return;
  }
  if (is_loaded(0) && is_loaded(1)) {
    if (d < 0.0) d = 0.0;
    take_slot_centres();
    if (docking_motion == 0)
      receptor_centre = pt_make(ligand_centre.x, ligand_centre.y, ligand_centre.z - d);
    else
      ligand_centre = pt_make(receptor_centre.x, receptor_centre.y, receptor_centre.z + d);
    molecule[0].origin = receptor_centre;
    molecule[1].origin = ligand_centre;
  }
  recentre_scene();
}

void vok_scene_rotate(const rigid_transform *q) {
  if (!scene_open) return;
  app.scene_rotation = tf_tftf(tf_transpose(*q), app.scene_rotation);
  point3 c = scene_centre;
  // M = T(c) q T(-c): the turn about the scene centre.
  rigid_transform M = tf_tftf(tf_tftf(tf_translate({-c.x, -c.y, -c.z}), *q), tf_translate(v_pt(c)));
  for (int s = 0; s < MOL_N_SLOTS; s++)
    if (is_loaded(s)) molecule[s].origin = pt_tfpt(M, molecule[s].origin);
  point3 u = pt_tfpt(M, user_centre);
  point3 rc = is_loaded(0) ? molecule[0].origin : receptor_centre;
  point3 lc = is_loaded(1) ? molecule[1].origin : ligand_centre;
  point3 nc = choose_centre(rc, lc, u);
  vector3 v = v_ptpt(scene_centre, nc);
  translate_scene(&v);
  receptor_centre = rc;
  ligand_centre = lc;
  user_centre = u;
  scene_centre = nc;
}

int vok_scene_is_open(void) { return scene_open; }

void vok_reset_scene(void) {
  scene_open = 0;
  receptor_centre = ligand_centre = user_centre = scene_centre = pt_zero();
  centre_thing = -1;
  docking_motion = 1;
  for (point3 &p : view_centre) p = pt_zero();
}

// ---------------------------------------------------------------------------
// Placement

static rigid_transform to_point(point3 p) { return tf_translate(v_pt(p)); }

// A docking or matching pose: the moving partner turns by its own angles
// about its origin, then by the inverse receptor turn about the receptor's.
static rigid_transform pair_pose(int slot, const docking_solution *s) {
  point3 rc = molecule[0].origin, lc = molecule[1].origin;
  vector3 D = v_ptpt(rc, lc);
  // The searches leave the receptor's alpha at 0, as vok_solution_pose does.
  rigid_transform ER = tf_euler(0.0, s->receptor_beta, s->receptor_gamma);
  rigid_transform EL = tf_euler(s->ligand_alpha, s->ligand_beta, s->ligand_gamma);
  if (docking_motion == 1 && slot == 1) {
    // T(lc) T(-D) E_R^T T(D) E_L, rightmost first.
    rigid_transform t = tf_tftf(tf_tftf(EL, tf_translate(D)), tf_transpose(ER));
    return tf_tftf(tf_tftf(t, tf_translate({-D.x, -D.y, -D.z})), to_point(lc));
  }
  if (docking_motion == 0 && slot == 0) {
    rigid_transform t = tf_tftf(tf_tftf(ER, tf_translate({-D.x, -D.y, -D.z})), tf_transpose(EL));
    return tf_tftf(tf_tftf(t, tf_translate(D)), to_point(rc));
  }
  return to_point(molecule[slot].origin);
}

// An assembly pose: the ligand model's orientation relative to model 1,
// docked against the receptor model's frame.
static rigid_transform macro_pose(int slot, const docking_solution *s, int pass) {
  if (slot != 1) return to_point(molecule[slot].origin);
  rigid_transform ER = tf_euler(0.0, s->receptor_beta, s->receptor_gamma);
  rigid_transform EL = tf_euler(s->ligand_alpha, s->ligand_beta, s->ligand_gamma);
  rigid_transform Mr, A1, Ak, P = tf_identity();
  vok_model_transform(&Mr, &molecule[0], s->receptor_model);
  if (!pass) {
    vok_model_transform(&A1, &molecule[1], 1);
    vok_model_transform(&Ak, &molecule[1], s->ligand_model);
    P = tf_tftf(tf_inverse(Ak), A1);
  }
  rigid_transform t = tf_tftf(tf_tftf(P, EL), tf_translate({0.0, 0.0, s->r12}));
  t = tf_tftf(tf_tftf(t, tf_transpose(ER)), tf_inverse(Mr));
  return tf_tftf(t, to_point(molecule[0].origin));
}

void get_docking_transform(rigid_transform *out, int slot, int solution, int pass) {
  int shown = solution >= 0 && solution < docking.n_solutions && docking.solutions;
  if (!shown || slot < 0 || slot > 1) {
    *out = to_point(molecule[slot].origin);
    return;
  }
  const docking_solution *s = &docking.solutions[solution];
  if (app.job_kind == 3)
    *out = macro_pose(slot, s, pass);
  else if (app.job_kind > 0)
    *out = pair_pose(slot, s);
  else
    *out = to_point(molecule[slot].origin);
}

void orient_the_molecule(int slot, int pass) {
  int s = slot == 2 && is_loaded(0) ? 0 : slot;
  rigid_transform D;
  get_docking_transform(&D, s, app.current_solution, pass);
  vok_gl_mult_tf(app.edit_translation[s]);
  vok_gl_mult_tf(D);
  vok_gl_mult_tf(app.edit_rotation[s]);
  point3 c;
  vok_get_scene_centre(&c);
  view_centre[slot] = pt_tfpt(tf_inverse(D), c);
}

void rotate_euler(int slot) {
  const double *e = molecule[slot].euler;
  const double deg = 180.0 / M_PI;
  glRotated(e[0] * deg, 0, 0, 1);
  glRotated(e[1] * deg, 0, 1, 0);
  glRotated(e[2] * deg, 0, 0, 1);
}

// An operator worth a copy: finite, a rotation (a singular or scaling block
// from a damaged file would collapse or stretch the copy), and not the base
// copy again (a store without operators answers identity for any index).
static int usable_operator(const rigid_transform &S, const rigid_transform &S0) {
  const double(*m)[4] = S.m;
  double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  if (!std::isfinite(det) || std::fabs(std::fabs(det) - 1.0) > 1e-3) return 0;
  double diff = 0.0;
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 4; j++) {
      if (!std::isfinite(m[i][j])) return 0;
      diff += std::fabs(m[i][j] - S0.m[i][j]);
    }
  return diff > 1e-9;
}

void redraw_symmetry_zero(int slot, int symmetry_kind, unsigned list) {
  if (!is_loaded(slot) || !list) return;
  mol_select(molecule[slot].store);
  mol_symmetry_type(symmetry_kind);
  // The store numbers its operators by their last index: crystal operators
  // 0..n with 0 the file's own frame, biological ones 1..n (as the
  // structure writer walks them). The first is the drawn copy.
  int first = symmetry_kind == 1 ? 0 : 1, last = mol_nsymmetry();
  if (symmetry_kind == 1 || symmetry_kind == 2) {
    rigid_transform O, T = mol_get_transform();
    vok_mol_to_origin(&O, &molecule[slot], molecule[slot].current_model);
    // Vertices see O T Sk (T S0)^-1 O^-1: copy k relative to the base copy.
    rigid_transform S0 = mol_get_symmetry(first);
    rigid_transform base = tf_inverse(tf_tftf(S0, T));
    for (int k = first + 1; k <= last; k++) {
      rigid_transform Sk = mol_get_symmetry(k);
      if (!usable_operator(Sk, S0)) continue;
      rigid_transform m = tf_tftf(tf_tftf(tf_tftf(tf_tftf(tf_inverse(O), base), Sk), T), O);
      glPushMatrix();
      vok_gl_mult_tf(m);
      glCallList(list);
      glPopMatrix();
    }
  }
  mol_symmetry_type(0);
}

void get_world_scale(double *sx, double *sy) {
  GLint vp[4];
  GLdouble mv[16], pr[16];
  glGetIntegerv(GL_VIEWPORT, vp);
  glGetDoublev(GL_MODELVIEW_MATRIX, mv);
  glGetDoublev(GL_PROJECTION_MATRIX, pr);
  double p[3][3];
  const double win[3][2] = {{0, 0}, {double(vp[2] - 1), 0}, {0, double(vp[3] - 1)}};
  *sx = *sy = 0.0;
  for (int i = 0; i < 3; i++)
    if (gluUnProject(win[i][0], win[i][1], 0.0, mv, pr, vp, &p[i][0], &p[i][1], &p[i][2]) != GL_TRUE) return;
  *sx = d_ptpt(pt_make(p[0][0], p[0][1], p[0][2]), pt_make(p[1][0], p[1][1], p[1][2]));
  *sy = d_ptpt(pt_make(p[0][0], p[0][1], p[0][2]), pt_make(p[2][0], p[2][1], p[2][2]));
}

point3 vok_slot_view_centre(int slot) { return view_centre[slot]; }
