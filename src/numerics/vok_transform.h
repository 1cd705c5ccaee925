// Rigid transforms, Euler angles and reference frames.
//
// Every pose (a molecule's placement, a docking orientation, the viewer's
// model matrix, a torsion) is a rigid_transform: a 3 x 4 row-major block
// m[row][0..2] = rotation R, m[row][3] = translation t, applied to a point as
// p' = R p + t. R is orthonormal except after tf_scale and the row-built
// tf_3_vectors / tf_3_points, which hold what they are given.
//
// Composition reads in the order of application: tf_tftf(first, second)
// applies first, then second (R = R2 R1, t = R2 t1 + t2).
//
// Euler angles are z-y-z: R = Rz(alpha) Ry(beta) Rz(gamma), so a point is
// turned first by gamma about z, then by beta about y, then by alpha about z,
// all about the fixed axes. Elementary rotations are right-handed. The same
// angles rotate the expansion coefficients, so docking angles and drawn poses
// agree. euler_tf returns beta in [0, pi] and alpha, gamma in [0, 2 pi]; when
// cos beta >= 0.999999 beta is taken as 0 and when cos beta <= -0.999999 as
// pi, gamma then being 0 and the whole z turn put in alpha.
//
// The graphics form is 16 doubles, column-major as OpenGL takes it: entry
// (row i, column j) at 4 j + i, translation at 12..14, bottom row (0, 0, 0, 1).
//
// Like the geometry module this one is stateless, allocates nothing and
// reports nothing (print_tf only prints). Angles are in radians.
#pragma once

#include "vok_geom.h"

struct rigid_transform {
  double m[3][4];
};

struct euler_angles {
  double alpha, beta, gamma;
};

// angle in radians about a unit axis, right-handed.
struct axis_angle {
  double angle;
  vector3 axis;
};

// ---------------------------------------------------------------------------
// Construction

// R = I, t = 0.
rigid_transform tf_identity();
// R = s I, t = 0 (not rigid).
rigid_transform tf_scale(double s);
inline rigid_transform tf_copy(rigid_transform tf) { return tf; }
// Pure translation by v.
rigid_transform tf_v(vector3 v);
rigid_transform tf_translate(vector3 v);
// Translation by p (R = I, t = p).
rigid_transform tf_1_point(point3 p);
// Translation by -p: moves p to the origin.
rigid_transform tf_origin(point3 p);
// Rotation block with rows a, b, c; t = 0.
rigid_transform tf_3_vectors(vector3 a, vector3 b, vector3 c);
rigid_transform tf_3_points(point3 a, point3 b, point3 c);
// The rotation block alone (t = 0), and the translation alone.
rigid_transform tf_rtf(rigid_transform tf);
inline vector3 v_tf(rigid_transform tf) { return {tf.m[0][3], tf.m[1][3], tf.m[2][3]}; }
// R transposed, t = 0.
rigid_transform tf_transpose(rigid_transform tf);
// Right-handed Rx(a), Ry(a), Rz(a), t = 0.
rigid_transform tf_rotx(double a);
rigid_transform tf_roty(double a);
rigid_transform tf_rotz(double a);
// Rotation by a about the direction of v (normalised here), t = 0.
rigid_transform tf_rotv(vector3 v, double a);
// The rotation of an axis_angle.
rigid_transform tf_axis(axis_angle aa);
// Rz(alpha) Ry(beta) Rz(gamma), t = 0.
rigid_transform tf_euler(double alpha, double beta, double gamma);

// ---------------------------------------------------------------------------
// Application, composition and inversion

// R p + t
inline point3 pt_tfpt(rigid_transform tf, point3 p) {
  const double(*m)[4] = tf.m;
  return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
          m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
          m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
}
// R v (no translation)
inline vector3 v_tfv(rigid_transform tf, vector3 v) {
  const double(*m)[4] = tf.m;
  return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
          m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
          m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}
// Applies first, then second: R = R2 R1, t = R2 t1 + t2.
rigid_transform tf_tftf(rigid_transform first, rigid_transform second);
// R^T and -R^T t (exact for a rigid transform).
rigid_transform tf_inverse(rigid_transform tf);
// Splits tf into its translation t and rotation block r: r, then the shift t,
// equals tf.
void tr_tf(rigid_transform tf, vector3 &t, rigid_transform &r);
// Splits tf into its rotation block r and v = R^T t: the shift v, then r,
// equals tf.
void rt_tf(rigid_transform tf, rigid_transform &r, vector3 &v);

// ---------------------------------------------------------------------------
// Graphics form

// Writes the 16-double column-major form of tf into gl.
void gl_tf(rigid_transform tf, double gl[16]);
// The transform made of rows 0 to 2 of a column-major 4 x 4 matrix.
rigid_transform tf_gl(const double gl[16]);

// ---------------------------------------------------------------------------
// Parameters of a rotation

// Angle in [0, pi] and unit axis of the rotation block. For the angle 0 the
// axis is (1, 1, 1) normalised; for the angle pi either sign of the axis.
axis_angle axis_tf(rigid_transform tf);
// z-y-z Euler angles of the rotation block, with the snapping rule above.
void euler_tf(rigid_transform tf, double &alpha, double &beta, double &gamma);
// Splits tf as R1, then a shift of dist along +z, then R2: writes R2, dist
// (>= 0) and R1, where R1 = tf_euler(phi, theta, 0) turns +z onto the
// direction of the translation.
void rzr_tf(rigid_transform tf, rigid_transform &r2, double &dist, rigid_transform &r1);

// ---------------------------------------------------------------------------
// Reference frames (coincident reference points give undefined frames)

// Moves p1 to the origin and p2 onto the -z (or +z) axis.
rigid_transform tf_origin_negz(point3 p1, point3 p2);
rigid_transform tf_origin_posz(point3 p1, point3 p2);
// As above, then turns about z so that p3 lies in the half plane y = 0, x >= 0.
rigid_transform tf_origin_negz_posx(point3 p1, point3 p2, point3 p3);
rigid_transform tf_origin_posz_posx(point3 p1, point3 p2, point3 p3);
// Moves p to the origin and turns the direction v onto +z.
rigid_transform tf_origin_poszv(point3 p, vector3 v);
// As tf_origin_poszv(p, vz), then turns about z so that vx lies in y = 0, x >= 0.
rigid_transform tf_origin_poszv_posxv(point3 p, vector3 vz, vector3 vx);
// Rotation by a about the line through p1 and p2, right-handed about the
// direction from p2 towards p1; points on the line stay put.
rigid_transform tf_ptpta(point3 p1, point3 p2, double a);

// ---------------------------------------------------------------------------
// Printing

// The label, the three rows as " %f" numbers, then the row 0 0 0 1 and a
// blank line, through vok_msg.
void print_tf(const char *label, rigid_transform tf);
// print_tf with the label "Transformation matrix is :\n".
void print_transformation(rigid_transform tf);
