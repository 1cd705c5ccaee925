// Rigid transforms, Euler angles and reference frames.
#include "vok_transform.h"

#include "vok_log.h"

static const double PI = 3.14159265358979323846;

// cos beta beyond which beta is taken as 0 (or, negated, as pi) by euler_tf.
static const double EULER_POLE = 0.999999;

// A transform with the given rotation rows and zero translation.
static rigid_transform tf_rows(double r00, double r01, double r02, double r10, double r11,
                               double r12, double r20, double r21, double r22) {
  return {{{r00, r01, r02, 0.0}, {r10, r11, r12, 0.0}, {r20, r21, r22, 0.0}}};
}

static rigid_transform tf_with_t(rigid_transform tf, vector3 t) {
  tf.m[0][3] = t.x;
  tf.m[1][3] = t.y;
  tf.m[2][3] = t.z;
  return tf;
}

// An angle from atan2 folded from (-pi, pi] into [0, 2 pi); adding 0.0 turns
// a -0 into +0.
static double fold_2pi(double a) { return (a < 0.0 ? a + 2.0 * PI : a) + 0.0; }

// The axis of a rotation by 0 or pi, where the antisymmetric part vanishes.
// For a half turn R = 2 u u^T - I, so |u_i| = sqrt((r_ii + 1) / 2) and
// r_ij + r_ji = 4 u_i u_j. The largest component is taken positive and the
// others get their signs from its row, which stays sound when the axis is
// perpendicular to x (signs read from r01, r02 alone would then be noise).
// The axis is finally turned so that u_x >= 0; the identity gives (1, 1, 1).
static vector3 half_turn_axis(const double (*r)[4]) {
  double u[3];
  int k = 0;
  for (int i = 0; i < 3; i++) {
    u[i] = std::sqrt(std::fmax(0.0, (r[i][i] + 1.0) / 2.0));
    if (u[i] > u[k]) k = i;
  }
  for (int i = 0; i < 3; i++)
    if (i != k && r[k][i] + r[i][k] < 0.0) u[i] = -u[i];
  if (u[0] < 0.0)
    for (double &c : u) c = -c;
  return {u[0], u[1], u[2]};
}

// ---------------------------------------------------------------------------
// Construction

rigid_transform tf_identity() { return tf_scale(1.0); }

rigid_transform tf_scale(double s) { return tf_rows(s, 0, 0, 0, s, 0, 0, 0, s); }

rigid_transform tf_v(vector3 v) { return tf_with_t(tf_identity(), v); }

rigid_transform tf_translate(vector3 v) { return tf_v(v); }

rigid_transform tf_1_point(point3 p) { return tf_v(v_pt(p)); }

rigid_transform tf_origin(point3 p) { return tf_v(v_neg(v_pt(p))); }

rigid_transform tf_3_vectors(vector3 a, vector3 b, vector3 c) {
  return tf_rows(a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z);
}

rigid_transform tf_3_points(point3 a, point3 b, point3 c) {
  return tf_3_vectors(v_pt(a), v_pt(b), v_pt(c));
}

rigid_transform tf_rtf(rigid_transform tf) { return tf_with_t(tf, v_zero()); }

rigid_transform tf_transpose(rigid_transform tf) {
  const double(*r)[4] = tf.m;
  return tf_rows(r[0][0], r[1][0], r[2][0], r[0][1], r[1][1], r[2][1], r[0][2], r[1][2], r[2][2]);
}

rigid_transform tf_rotx(double a) {
  double c = std::cos(a), s = std::sin(a);
  return tf_rows(1, 0, 0, 0, c, -s, 0, s, c);
}

rigid_transform tf_roty(double a) {
  double c = std::cos(a), s = std::sin(a);
  return tf_rows(c, 0, s, 0, 1, 0, -s, 0, c);
}

rigid_transform tf_rotz(double a) {
  double c = std::cos(a), s = std::sin(a);
  return tf_rows(c, -s, 0, s, c, 0, 0, 0, 1);
}

// Rodrigues: R = cos a I + (1 - cos a) u u^T + sin a [u]x.
rigid_transform tf_rotv(vector3 v, double a) {
  vector3 u = v_unit(v);
  double c = std::cos(a), s = std::sin(a), C = 1.0 - c;
  return tf_rows(u.x * u.x * C + c, u.x * u.y * C - u.z * s, u.x * u.z * C + u.y * s,
                 u.x * u.y * C + u.z * s, u.y * u.y * C + c, u.y * u.z * C - u.x * s,
                 u.x * u.z * C - u.y * s, u.y * u.z * C + u.x * s, u.z * u.z * C + c);
}

// Rz(phi) Ry(theta) Rz(angle) Ry(-theta) Rz(-phi), with theta, phi the polar
// angles of the axis, is the turn about the axis; Rodrigues' form gives the
// same matrix in one step.
rigid_transform tf_axis(axis_angle aa) { return tf_rotv(aa.axis, aa.angle); }

// The product Rz(alpha) Ry(beta) Rz(gamma) written out.
rigid_transform tf_euler(double alpha, double beta, double gamma) {
  double ca = std::cos(alpha), sa = std::sin(alpha);
  double cb = std::cos(beta), sb = std::sin(beta);
  double cg = std::cos(gamma), sg = std::sin(gamma);
  return tf_rows(ca * cb * cg - sa * sg, -ca * cb * sg - sa * cg, ca * sb,
                 sa * cb * cg + ca * sg, -sa * cb * sg + ca * cg, sa * sb,
                 -sb * cg, sb * sg, cb);
}

// ---------------------------------------------------------------------------
// Composition and inversion

rigid_transform tf_tftf(rigid_transform first, rigid_transform second) {
  rigid_transform out;
  const double(*a)[4] = first.m;
  const double(*b)[4] = second.m;
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 4; j++)
      out.m[i][j] = b[i][0] * a[0][j] + b[i][1] * a[1][j] + b[i][2] * a[2][j];
    out.m[i][3] += b[i][3];
  }
  return out;
}

rigid_transform tf_inverse(rigid_transform tf) {
  rigid_transform rt = tf_transpose(tf);
  return tf_with_t(rt, v_neg(v_tfv(rt, v_tf(tf))));
}

void tr_tf(rigid_transform tf, vector3 &t, rigid_transform &r) {
  t = v_tf(tf);
  r = tf_rtf(tf);
}

void rt_tf(rigid_transform tf, rigid_transform &r, vector3 &v) {
  r = tf_rtf(tf);
  v = v_tfv(tf_transpose(tf), v_tf(tf));
}

// ---------------------------------------------------------------------------
// Graphics form

void gl_tf(rigid_transform tf, double gl[16]) {
  for (int j = 0; j < 4; j++) {
    for (int i = 0; i < 3; i++) gl[4 * j + i] = tf.m[i][j];
    gl[4 * j + 3] = j == 3 ? 1.0 : 0.0;
  }
}

rigid_transform tf_gl(const double gl[16]) {
  rigid_transform tf;
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 4; j++) tf.m[i][j] = gl[4 * j + i];
  return tf;
}

// ---------------------------------------------------------------------------
// Parameters of a rotation

// trace R = 1 + 2 cos(angle); the antisymmetric part R - R^T = 2 sin(angle) [u]x.
// The trace is clamped, so a rotation whose trace rounds past 3 (or -1) still
// has the angle 0 (or pi).
axis_angle axis_tf(rigid_transform tf) {
  const double(*r)[4] = tf.m;
  axis_angle aa;
  aa.angle = geom_acos((r[0][0] + r[1][1] + r[2][2] - 1.0) / 2.0);
  if (aa.angle > 0.0 && aa.angle < PI)
    aa.axis = v_lambdav(1.0 / std::sin(aa.angle),
                        v_make(r[2][1] - r[1][2], r[0][2] - r[2][0], r[1][0] - r[0][1]));
  else
    aa.axis = half_turn_axis(r);
  aa.axis = unit_vector(aa.axis);
  return aa;
}

// From tf_euler: r02 = cos a sin b, r12 = sin a sin b, r20 = -sin b cos g,
// r21 = sin b sin g, r22 = cos b. Near the poles only alpha +- gamma is
// defined: with beta = 0, R = Rz(alpha + gamma); with beta = pi, r11 =
// cos(alpha - gamma) and r01 = -sin(alpha - gamma). The angles are taken with
// atan2, which keeps full precision where the arc cosine of a cosine near +-1
// would lose half the digits.
void euler_tf(rigid_transform tf, double &alpha, double &beta, double &gamma) {
  const double(*r)[4] = tf.m;
  if (r[2][2] >= EULER_POLE) {
    beta = 0.0;
    gamma = 0.0;
    alpha = fold_2pi(std::atan2(r[1][0], r[0][0]));
  } else if (r[2][2] > -EULER_POLE) {
    beta = geom_acos(r[2][2]);
    gamma = fold_2pi(std::atan2(r[2][1], -r[2][0]));
    alpha = fold_2pi(std::atan2(r[1][2], r[0][2]));
  } else {
    beta = PI;
    gamma = 0.0;
    alpha = fold_2pi(std::atan2(-r[0][1], r[1][1]));
  }
}

// R1 turns +z onto the direction of t, so R1^T t = (0, 0, dist) and
// R2 = tf, R1^T, shift -dist along z has no translation.
void rzr_tf(rigid_transform tf, rigid_transform &r2, double &dist, rigid_transform &r1) {
  polar_point pp = pp_pt(pt_v(v_tf(tf)));
  dist = pp.r;
  r1 = tf_euler(pp.phi, pp.theta, 0.0);
  r2 = tf_tftf(tf, tf_tftf(tf_transpose(r1), tf_v(v_make(0.0, 0.0, -dist))));
}

// ---------------------------------------------------------------------------
// Reference frames

// Turns d about z into the half plane y = 0, then about y onto -z.
rigid_transform tf_origin_negz(point3 p1, point3 p2) {
  rigid_transform t = tf_origin(p1);
  vector3 d = v_ptpt(p1, p2);
  if (d.y != 0.0) {
    rigid_transform rz = tf_rotz(d.x != 0.0 ? -std::atan(d.y / d.x) : PI / 2.0);
    d = v_tfv(rz, d);
    t = tf_tftf(t, rz);
  }
  // Ry(a) takes (x, 0, z) to (x cos a + z sin a, 0, z cos a - x sin a): with
  // tan a = -x / z and cos a of the sign of -z the result is (0, 0, -|d|).
  if (d.x != 0.0) {
    double a;
    if (d.z == 0.0)
      a = d.x > 0.0 ? PI / 2.0 : -PI / 2.0;
    else if (d.z < 0.0)
      a = -std::atan(d.x / d.z);
    else
      a = PI - std::atan(d.x / d.z);
    t = tf_tftf(t, tf_roty(a));
  } else if (d.z > 0.0) {
    t = tf_tftf(t, tf_roty(PI));
  }
  return t;
}

rigid_transform tf_origin_posz(point3 p1, point3 p2) {
  return tf_tftf(tf_origin_negz(p1, p2), tf_roty(PI));
}

// The image q of p3 lies at azimuth +-acos(q.x / rho); turning by its
// negative brings it onto +x.
rigid_transform tf_origin_negz_posx(point3 p1, point3 p2, point3 p3) {
  rigid_transform t = tf_origin_negz(p1, p2);
  point3 q = pt_tfpt(t, p3);
  double rho = std::sqrt(q.x * q.x + q.y * q.y), turn = 0.0;
  if (rho != 0.0) {
    double a = geom_acos(q.x / rho);
    turn = q.y < 0.0 ? a - 2.0 * PI : -a;
  }
  return tf_tftf(t, tf_rotz(turn));
}

// Ry(pi) takes -z to +z and x to -x; Rz(pi) then takes -x back to +x.
rigid_transform tf_origin_posz_posx(point3 p1, point3 p2, point3 p3) {
  rigid_transform t = tf_tftf(tf_origin_negz_posx(p1, p2, p3), tf_roty(PI));
  return tf_tftf(t, tf_rotz(PI));
}

rigid_transform tf_origin_poszv(point3 p, vector3 v) {
  polar_point pp = pp_pt(pt_v(v));
  rigid_transform t = tf_tftf(tf_origin(p), tf_rotz(-pp.phi));
  return tf_tftf(t, tf_roty(-pp.theta));
}

rigid_transform tf_origin_poszv_posxv(point3 p, vector3 vz, vector3 vx) {
  rigid_transform t = tf_origin_poszv(p, vz);
  double phi = pp_pt(pt_v(v_tfv(t, vx))).phi;
  return tf_tftf(t, tf_rotz(-phi));
}

rigid_transform tf_ptpta(point3 p1, point3 p2, double a) {
  rigid_transform t = tf_origin_negz(p1, p2);
  return tf_tftf(t, tf_tftf(tf_rotz(a), tf_inverse(t)));
}

// ---------------------------------------------------------------------------
// Printing

void print_tf(const char *label, rigid_transform tf) {
  vok_msg("%s", label);
  for (const double *row : tf.m) vok_msg(" %f %f %f %f\n", row[0], row[1], row[2], row[3]);
  vok_msg(" %f %f %f %f\n\n", 0.0, 0.0, 0.0, 1.0);
}

void print_transformation(rigid_transform tf) { print_tf("Transformation matrix is :\n", tf); }
