// Point-set superposition, RMS deviation and rotation analysis.
#include "vok_fit.h"

#include <cmath>

#include "vok_log.h"
#include "vok_math.h"
#include "vok_special.h"
#include "vok_vm.h"

static const double PI = 3.141592653589793;
// Eigenvalues of C^T C at or below this are taken as zero: the point set
// spans fewer than three directions.
static const double KEEP_EIGENVALUE = 1e-6;

// ---------------------------------------------------------------------------
// 3 x 3 helpers (column-major, element (r, c) at 3 c + r)

static rigid_transform tf_of_rotation(const double U[9]) {
  rigid_transform t = tf_identity();
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) t.m[r][c] = U[3 * c + r];
  return t;
}

static void rotation_of_tf(rigid_transform t, double U[9]) {
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) U[3 * c + r] = t.m[r][c];
}

static double *col(double *M, int j) { return M + 3 * j; }

// Correlation C(j, k) = sum over pairs of b_j a_k, with a = moving - cm and
// b = fixed - cf.
// The sums run in locals, which the compiler keeps in registers (C itself
// could alias the points as far as it knows).
static void correlation(int n, const point3 *moving, const point3 *fixed, point3 cm, point3 cf, double C[9]) {
  double xx = 0, yx = 0, zx = 0, xy = 0, yy = 0, zy = 0, xz = 0, yz = 0, zz = 0;
  for (int i = 0; i < n; i++) {
    double ax = moving[i].x - cm.x, ay = moving[i].y - cm.y, az = moving[i].z - cm.z;
    double bx = fixed[i].x - cf.x, by = fixed[i].y - cf.y, bz = fixed[i].z - cf.z;
    xx += bx * ax, yx += by * ax, zx += bz * ax;
    xy += bx * ay, yy += by * ay, zy += bz * ay;
    xz += bx * az, yz += by * az, zz += bz * az;
  }
  const double c[9] = {xx, yx, zx, xy, yy, zy, xz, yz, zz};
  for (int k = 0; k < 9; k++) C[k] = c[k];
}

// Collinear sets: the rotation that turns the direction of the first pair
// with two non-zero centred vectors, a onto +z, then +z onto b.
static void line_rotation(int n, const point3 *moving, const point3 *fixed, point3 cm, point3 cf, double U[9]) {
  mat_ident(3, U);
  for (int i = 0; i < n; i++) {
    vector3 a = v_ptpt(cm, moving[i]), b = v_ptpt(cf, fixed[i]);
    if (mag_vector(a) == 0.0 || mag_vector(b) == 0.0) continue;
    polar_point pa = pp_pt(pt_v(a)), pb = pp_pt(pt_v(b));
    rotation_of_tf(tf_tftf(tf_euler(0.0, -pa.theta, -pa.phi), tf_euler(pb.phi, pb.theta, 0.0)), U);
    return;
  }
}

static void print_diagonal_checks(const double E[9], const double M[9]) {
  double Et[9], EtE[9], ME[9], EtME[9];
  mat_transpose(3, E, Et);
  mat_x_mat(3, Et, E, EtE);
  mat_print(3, EtE, "E(+).E = Diagonal");
  mat_x_mat(3, M, E, ME);
  mat_x_mat(3, Et, ME, EtME);
  mat_print(3, EtME, "A(+).W.A = Diagonal");
}

// The best rotation U for the correlation C (Kabsch through the
// eigen-decomposition of M = C^T C). With eigenvectors a_i and singular
// values mu_i = sqrt(lambda_i), b_i = C a_i / mu_i and U = sum b_i a_i^T.
// The axis of the smallest singular value is always rebuilt as
// a_d = a_p x a_q, b_d = b_p x b_q from the other two: when C has rank two
// that axis is undetermined, and when it has rank three the choice gives the
// same U for a proper best fit and the flipped axis (so a rotation, not a
// reflection) when the best orthogonal fit would be a mirror image. Rank one
// (a line) and rank zero are handled apart.
static void best_rotation(int n, const point3 *moving, const point3 *fixed, point3 cm, point3 cf, const double C[9],
                          double U[9], bool print) {
  double Ct[9], M[9], E[9], lambda[3], B[9] = {0};
  mat_transpose(3, C, Ct);
  mat_x_mat(3, Ct, C, M);
  mat_eigen_ql(3, M, E, lambda);
  if (print) {
    mat_print(3, E, "Eigenvectors");
    vec_print(3, lambda, "Eigenvalues");
    print_diagonal_checks(E, M);
  }
  int kept = 0, d = -1;
  for (int i = 0; i < 3; i++) {
    if (lambda[i] > KEEP_EIGENVALUE) {
      kept++;
      mat_x_col(3, C, col(E, i), col(B, i));
      val_x_vec(3, col(B, i), col(B, i), 1.0 / std::sqrt(lambda[i]));
    } else {
      d = i;
    }
  }
  if (kept == 3) d = lambda[0] <= lambda[1] ? (lambda[0] <= lambda[2] ? 0 : 2) : (lambda[1] <= lambda[2] ? 1 : 2);
  if (kept >= 2) {
    int p = d == 0 ? 1 : 0, q = d == 2 ? 1 : 2;
    vec_cross3(col(E, p), col(E, q), col(E, d));
    vec_cross3(col(B, p), col(B, q), col(B, d));
    double Et[9];
    mat_transpose(3, E, Et);
    mat_x_mat(3, B, Et, U);
  } else if (kept == 1) {
    line_rotation(n, moving, fixed, cm, cf, U);
  } else {
    mat_ident(3, U);
  }
}

static rigid_transform store(rigid_transform *out, rigid_transform t) {
  if (out) *out = t;
  return t;
}

// ---------------------------------------------------------------------------
// Superposition and RMS

rigid_transform tf_fitpts(rigid_transform *out, int n, const point3 *moving, const point3 *fixed) {
  if (n < 1) return store(out, tf_identity());
  point3 cm = pt_average(n, moving), cf = pt_average(n, fixed);
  double C[9], U[9];
  correlation(n, moving, fixed, cm, cf, C);
  best_rotation(n, moving, fixed, cm, cf, C, U, false);
  return store(out, tf_tftf(tf_tftf(tf_origin(cm), tf_of_rotation(U)), tf_1_point(cf)));
}

double rms_pts(int n, const point3 *a, const point3 *b) {
  if (n < 1) return 0.0;
  double s = 0.0;
  for (int i = 0; i < n; i++) s += d2_ptpt(a[i], b[i]);
  return std::sqrt(s / n);
}

double rms_tf_pts(int n, rigid_transform T, const point3 *a, const point3 *b) {
  if (n < 1) return 0.0;
  double s = 0.0;
  for (int i = 0; i < n; i++) s += d2_ptpt(pt_tfpt(T, a[i]), b[i]);
  return std::sqrt(s / n);
}

// T = rotate the ligand, shift by R along z, turn by the receptor's frame:
// P turns the separation direction onto +z; the ligand's own rotation is T's
// rotation followed by P and by -alpha_p about z.
void polar_ligand_tf(rigid_transform T, double *R, double *beta_r, double *gamma_r, double *alpha_l, double *beta_l,
                     double *gamma_l) {
  polar_point sep = pp_pt(pt_v(v_tf(T)));
  *R = sep.r;
  rigid_transform P = tf_euler(0.0, -sep.theta, -sep.phi);
  double alpha_p, beta_p, gamma_p;
  euler_tf(P, alpha_p, beta_p, gamma_p);
  *beta_r = beta_p;
  *gamma_r = gamma_p;
  rigid_transform L = tf_tftf(tf_tftf(tf_rtf(T), P), tf_rotz(-alpha_p));
  euler_tf(L, *alpha_l, *beta_l, *gamma_l);
}

rigid_transform tf_fit_rot(rigid_transform *out, int n, const point3 *moving, const point3 *fixed) {
  point3 origin = pt_zero();
  double C[9], U[9];
  correlation(n, moving, fixed, origin, origin, C);
  best_rotation(n, moving, fixed, origin, origin, C, U, true);
  return store(out, tf_of_rotation(U));
}

// ---------------------------------------------------------------------------
// Alignment of coefficient triples

static double distance_sum(int n, const point3 *a, const point3 *b) {
  double s = 0.0;
  for (int i = 0; i < n; i++) s += d_ptpt(a[i], b[i]);
  return s;
}

static void print_pairs(int n, const point3 *moving, const point3 *fixed) {
  for (int i = 0; i < n; i++)
    vok_msg("Fixed=[%.2lf, %.2lf, %.2lf], Moving=[%.2lf, %.2lf, %.2lf]\n", fixed[i].x, fixed[i].y, fixed[i].z,
            moving[i].x, moving[i].y, moving[i].z);
  vok_msg("Dsum = %.2lf\n", distance_sum(n, moving, fixed));
}

// The triple (a(+1), a(-1), a(0)) of the block whose m = 0 element is at i0.
static point3 triple(const double *a, long i0) { return {a[i0 + 1], a[i0 - 1], a[i0]}; }

// Fits the count triples whose m = 0 indices are listed, reporting before
// and after.
static rigid_transform fit_triples(rigid_transform *out, int count, const long *index0, const double *moving,
                                   const double *fixed) {
  size_t bytes = (size_t)(count > 0 ? count : 1) * sizeof(point3);
  point3 *pm = (point3 *)vok_vm_get(bytes), *pf = (point3 *)vok_vm_get(bytes);
  rigid_transform t = tf_identity();
  if (pm && pf) {
    for (int i = 0; i < count; i++) {
      pm[i] = triple(moving, index0[i]);
      pf[i] = triple(fixed, index0[i]);
    }
    print_pairs(count, pm, pf);
    t = tf_fit_rot(nullptr, count, pm, pf);
    for (int i = 0; i < count; i++) pm[i] = pt_tfpt(t, pm[i]);
    print_pairs(count, pm, pf);
  }
  vok_vm_free(pm);
  vok_vm_free(pf);
  return store(out, t);
}

static rigid_transform no_triples(rigid_transform *out) {
  vok_msg("Dsum = %.2lf\n", 0.0);
  vok_msg("Dsum = %.2lf\n", 0.0);
  return store(out, tf_identity());
}

rigid_transform tf_fit_anlm(rigid_transform *out, int N, const double *moving, const double *fixed) {
  if (N < 1) return no_triples(out);
  long *index0 = (long *)vok_vm_get((size_t)(N * (N - 1) / 2 + 1) * sizeof(long));
  if (!index0) return store(out, tf_identity());
  int count = 0;
  for (long n = 2; n <= N; n++)
    for (long l = 1; l < n; l++) index0[count++] = (n - 1) * n * (2 * n - 1) / 6 + l * (l + 1);
  rigid_transform t = fit_triples(out, count, index0, moving, fixed);
  vok_vm_free(index0);
  return t;
}

rigid_transform tf_fit_alm(rigid_transform *out, int L, const double *moving, const double *fixed) {
  if (L < 1) return no_triples(out);
  long *index0 = (long *)vok_vm_get((size_t)L * sizeof(long));
  if (!index0) return store(out, tf_identity());
  for (long l = 1; l <= L; l++) index0[l - 1] = l * (l + 1);
  rigid_transform t = fit_triples(out, L, index0, moving, fixed);
  vok_vm_free(index0);
  return t;
}

// ---------------------------------------------------------------------------
// Rotation analysis (arc-cosines clamped, so a cosine rounded past +-1
// still gives an angle)

// acos(c), or 2 pi minus it when the sine's sign test is negative.
static double angle_from(double c, bool negative_sine) {
  double a = geom_acos(c);
  return negative_sine ? 2.0 * PI - a : a;
}

void rot_to_angles(const double R[9], double *alpha, double *beta, double *gamma) {
  auto r = [&](int i, int j) { return R[3 * j + i]; };
  if (r(2, 2) >= 1.0) {
    *beta = *gamma = 0.0;
    *alpha = angle_from(r(0, 0), r(1, 0) < 0.0);
  } else if (r(2, 2) <= -1.0) {
    *beta = PI;
    *gamma = 0.0;
    *alpha = angle_from(r(1, 1), r(0, 1) > 0.0);
  } else {
    *beta = geom_acos(r(2, 2));
    double s = std::sin(*beta);
    *gamma = angle_from(-r(2, 0) / s, r(2, 1) / s < 0.0);
    *alpha = angle_from(r(0, 2) / s, r(1, 2) / s < 0.0);
  }
}

double rot_to_axis(const double R[9], vector3 *axis) {
  auto r = [&](int i, int j) { return R[3 * j + i]; };
  double angle = geom_acos((r(0, 0) + r(1, 1) + r(2, 2) - 1.0) / 2.0);
  vector3 v;
  if (angle > 0.0 && angle < PI) {
    double s = std::sin(angle);
    v = {(r(2, 1) - r(1, 2)) / s, (r(0, 2) - r(2, 0)) / s, (r(1, 0) - r(0, 1)) / s};
  } else {
    auto root = [](double x) { return std::sqrt(x > 0.0 ? x : 0.0); };
    v = {root((r(0, 0) + 1.0) / 2.0), (r(0, 1) < 0.0 ? -1.0 : 1.0) * root((r(1, 1) + 1.0) / 2.0),
         (r(0, 2) < 0.0 ? -1.0 : 1.0) * root((r(2, 2) + 1.0) / 2.0)};
  }
  *axis = unit_vector(v);
  return angle;
}

// Same axis (or opposite, with the angle taken the other way round) and the
// same angle modulo pi. The fold puts a difference just below a multiple of
// pi near pi, so both ends of [0, pi) count as close.
int degenerate_axes(axis_angle a, axis_angle b, double tol) {
  double c = dot_product(a.axis, b.axis);
  c = c < -1.0 ? -1.0 : (c > 1.0 ? 1.0 : c);
  if (std::acos(c) >= tol) return 0;
  double s = c < 0.0 ? -1.0 : 1.0;
  double d = mod_angle(a.angle - s * b.angle, PI);
  return d < tol || PI - d < tol ? 1 : 0;
}

int degenerate_rotn(double alpha1, double beta1, double gamma1, double alpha2, double beta2, double gamma2,
                    double tol) {
  return degenerate_axes(axis_tf(tf_euler(alpha1, beta1, gamma1)), axis_tf(tf_euler(alpha2, beta2, gamma2)), tol);
}
