// Points, vectors, planes, lines, spheres, boxes, curves: the operations too
// long to sit inline in the header.
#include "vok_geom.h"

static const double PI = 3.14159265358979323846;

// Distance D of the centres of two spheres and the offset a, along c2 - c1,
// of the plane their surfaces cross in: a = (D^2 + r1^2 - r2^2) / (2 D), from
// r1^2 - a^2 = r2^2 - (D - a)^2.
static double crossing_offset(sphere s1, sphere s2, double D) {
  return (D * D + s1.radius * s1.radius - s2.radius * s2.radius) / (2.0 * D);
}

// For a sphere and a circle: the foot of the sphere centre on the circle's
// plane, its height h above that plane and its distance q from the circle
// centre within the plane.
struct sphere_circle_frame {
  point3 foot;
  double h, q;
};

static sphere_circle_frame sc_frame(sphere s, circle c) {
  sphere_circle_frame f;
  f.foot = pt_n_ptpl(s.centre, pl_c(c));
  f.h = d_ptpt(s.centre, f.foot);
  f.q = d_ptpt(f.foot, c.centre);
  return f;
}

// The farthest and the nearest point of the circle lie at in-plane distances
// q + rc and |q - rc| from the foot; the surface cuts the circle when the
// sphere holds the one and not the other.
static double sc_far(sphere_circle_frame f, circle c) {
  return std::sqrt((f.q + c.radius) * (f.q + c.radius) + f.h * f.h);
}

static double sc_near(sphere_circle_frame f, circle c) {
  return std::sqrt((f.q - c.radius) * (f.q - c.radius) + f.h * f.h);
}

// Bernstein weight C(m, k) (1 - t)^(m - k) t^k, with std::pow so 0^0 = 1.
static double bernstein(int m, int k, double t) {
  double binom = gfac(m) / (gfac(k) * gfac(m - k));
  return binom * std::pow(1.0 - t, m - k) * std::pow(t, k);
}

// ---------------------------------------------------------------------------
// Construction and conversion

void floatv_pt(point3 p, float f[3]) {
  f[0] = (float)p.x;
  f[1] = (float)p.y;
  f[2] = (float)p.z;
}

void floatv_v(vector3 v, float f[3]) { floatv_pt(pt_v(v), f); }

// ---------------------------------------------------------------------------
// Vector arithmetic

point3 pt_average(int n, const point3 *pts) {
  if (n < 1) return pt_zero();
  vector3 s = v_zero();
  for (int i = 0; i < n; i++) s = v_add(s, v_pt(pts[i]));
  return pt_make(s.x / n, s.y / n, s.z / n);
}

// ---------------------------------------------------------------------------
// Boxes

bounding_box box_pts(int n, const point3 *pts) {
  if (n < 1) return box_pt(pt_zero());
  bounding_box b = box_pt(pts[0]);
  for (int i = 1; i < n; i++) b = box_boxpt(b, pts[i]);
  return b;
}

bounding_box box_box(bounding_box a, bounding_box b) {
  return {std::fmin(a.xmin, b.xmin), std::fmin(a.ymin, b.ymin), std::fmin(a.zmin, b.zmin),
          std::fmax(a.xmax, b.xmax), std::fmax(a.ymax, b.ymax), std::fmax(a.zmax, b.zmax)};
}

point3 pt_box(bounding_box box) {
  return pt_midpt(pt_make(box.xmin, box.ymin, box.zmin), pt_make(box.xmax, box.ymax, box.zmax));
}

double d_box(bounding_box box) {
  return d_ptpt(pt_make(box.xmin, box.ymin, box.zmin), pt_make(box.xmax, box.ymax, box.zmax));
}

// ---------------------------------------------------------------------------
// Planes and lines

plane_eq pl_n_ptv(point3 p, vector3 n) {
  double m = mag_vector(n);
  return {n.x / m, n.y / m, n.z / m, -dot_product(n, v_pt(p)) / m};
}

plane_eq pl_ptptpt(point3 p1, point3 p2, point3 p3) {
  return pl_n_ptv(p1, v_cross(v_ptpt(p1, p2), v_ptpt(p1, p3)));
}

vector3 n_ptptpt(point3 p1, point3 p2, point3 p3) { return v_n_pl(pl_ptptpt(p1, p2, p3)); }

point3 pt_nf_pl(plane_eq pl) { return pt_v(v_lambdav(-pl.d, v_n_pl(pl))); }

point3 pt_n_ptpl(point3 p, plane_eq pl) {
  double s = pl.a * p.x + pl.b * p.y + pl.c * p.z + pl.d;
  return pt_ptv(p, v_lambdav(-s, v_n_pl(pl)));
}

plane_eq pl_c(circle c) { return pl_n_ptv(c.centre, c.normal); }

point3 pt_n_ptl(point3 p, line_pv l) {
  vector3 u = v_unit(l.dir);
  return pt_ptv(l.point, v_lambdav(dot_product(v_ptpt(l.point, p), u), u));
}

double d_ptl(point3 p, line_pv l) { return d_ptpt(p, pt_n_ptl(p, l)); }

point3 pt_i_lpl(line_pv l, plane_eq pl) {
  vector3 u = v_unit(l.dir), n = v_n_pl(pl);
  double s = -(dot_product(n, v_pt(l.point)) + pl.d) / dot_product(n, u);
  return pt_ptv(l.point, v_lambdav(s, u));
}

// The line lying in plane 1 through its foot point and perpendicular to the
// shared direction meets plane 2 on the shared line.
line_pv l_i_plpl(plane_eq pl1, plane_eq pl2) {
  vector3 n1 = v_n_pl(pl1), dir = v_cross(n1, v_n_pl(pl2));
  line_pv in1 = {pt_nf_pl(pl1), v_cross(dir, n1)};
  return {pt_i_lpl(in1, pl2), dir};
}

// ---------------------------------------------------------------------------
// Spheres and circles

bool i_ss(sphere s1, sphere s2) {
  double D = d_ptpt(s1.centre, s2.centre);
  return D < s1.radius + s2.radius && D > std::fabs(s1.radius - s2.radius);
}

plane_eq pl_i_ss(sphere s1, sphere s2) {
  vector3 d = v_ptpt(s1.centre, s2.centre);
  double a = crossing_offset(s1, s2, mag_vector(d));
  return pl_n_ptv(pt_ptv(s1.centre, v_magv(d, a)), d);
}

circle c_i_ss(sphere s1, sphere s2) {
  vector3 d = v_ptpt(s1.centre, s2.centre);
  double D = mag_vector(d);
  // Concentric spheres: no plane of crossing; report an empty circle at c1.
  if (D <= 1e-20) return {s1.centre, 0.0, d};
  double a = crossing_offset(s1, s2, D);
  double r2 = s1.radius * s1.radius - a * a;
  return {pt_ptv(s1.centre, v_magv(d, a)), r2 > 0.0 ? std::sqrt(r2) : 0.0, d};
}

bool i_sss(sphere s1, sphere s2, sphere s3) {
  line_pv l = l_i_plpl(pl_i_ss(s1, s2), pl_i_ss(s1, s3));
  return d_ptl(s1.centre, l) < s1.radius;
}

bool i_sc(sphere s, circle c) {
  sphere_circle_frame f = sc_frame(s, c);
  return sc_far(f, c) > s.radius && sc_near(f, c) < s.radius;
}

bool c_in_s(circle c, sphere s) { return sc_far(sc_frame(s, c), c) < s.radius; }

// In the circle's plane the sphere leaves a circle of radius rho about the
// foot; the two circles, centres q apart, meet at angle alpha on either side
// of the line of centres, alpha from the law of cosines.
int i_sc_ptpt(sphere s, circle c, point3 &p1, point3 &p2) {
  sphere_circle_frame f = sc_frame(s, c);
  double rho2 = s.radius * s.radius - f.h * f.h;
  if (!(sc_far(f, c) > s.radius && sc_near(f, c) < s.radius && rho2 > 0.0)) return 0;
  double rho = std::sqrt(rho2);
  double alpha = geom_acos((f.q * f.q + rho2 - c.radius * c.radius) / (2.0 * f.q * rho));
  vector3 u = v_unit(v_ptpt(f.foot, c.centre));
  vector3 w = v_unit(v_cross(u, c.normal));
  vector3 along = v_lambdav(rho * std::cos(alpha), u);
  vector3 across = v_lambdav(rho * std::sin(alpha), w);
  p1 = pt_ptv(f.foot, v_add(along, across));
  p2 = pt_ptv(f.foot, v_sub(along, across));
  return 1;
}

// ---------------------------------------------------------------------------
// Angles, areas and polar coordinates

double a_vv(vector3 u, vector3 v) {
  double m = mag_vector(u) * mag_vector(v);
  if (m == 0.0) return 0.0;
  return geom_acos(dot_product(u, v) / m);
}

double a_ptptpt(point3 p1, point3 p2, point3 p3) { return a_vv(v_ptpt(p2, p1), v_ptpt(p2, p3)); }

// The angle between the normals of the planes (p1, p2, p3) and (p2, p3, p4),
// signed by the sense of turn about the bond b = p3 - p2. The unsigned angle
// is atan2(|N1 x N2|, N1 . N2), the arc cosine of the normalised dot product
// without its loss of half the digits next to 0 and pi, so cis and trans
// arrangements come out as 0 and pi.
double a_ptptptpt(point3 p1, point3 p2, point3 p3, point3 p4) {
  vector3 a = v_ptpt(p1, p2), b = v_ptpt(p2, p3), c = v_ptpt(p3, p4);
  vector3 n1 = v_cross(a, b), n2 = v_cross(b, c);
  if (square_vector(n1) == 0.0 || square_vector(n2) == 0.0) return 0.0;
  vector3 n12 = v_cross(n1, n2);
  double angle = std::atan2(mag_vector(n12), dot_product(n1, n2));
  return dot_product(n12, b) < 0.0 ? -angle : angle;
}

// |a| |b| sin(angle) is the length of a x b, which keeps its precision for
// thin triangles where the sine of an arc cosine would not.
double triangle_area(point3 p1, point3 p2, point3 p3) {
  return 0.5 * mag_vector(v_cross(v_ptpt(p1, p2), v_ptpt(p1, p3)));
}

polar_point pp_pt(point3 p) {
  polar_point pp = {std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 0.0, 0.0};
  if (pp.r > 0.0) pp.theta = geom_acos(p.z / pp.r);
  if (pp.theta > 0.0 && p.y != 0.0) {
    double s = std::sin(pp.theta);
    if (s > 0.0) {
      pp.phi = geom_acos(p.x / (pp.r * s));
      if (p.y < 0.0) pp.phi = 2.0 * PI - pp.phi;
    }
  } else if (pp.theta > 0.0) {
    pp.phi = p.x < 0.0 ? PI : 0.0;
  }
  return pp;
}

point3 pt_pp(polar_point pp) {
  double s = pp.r * std::sin(pp.theta);
  return {s * std::cos(pp.phi), s * std::sin(pp.phi), pp.r * std::cos(pp.theta)};
}

double d_pp_pp(polar_point a, polar_point b) { return d_ptpt(pt_pp(a), pt_pp(b)); }

// ---------------------------------------------------------------------------
// Curves

// Uniform cubic B-spline basis on P(i-1) .. P(i+2):
//   (1 - t)^3 / 6, (3 t^3 - 6 t^2 + 4) / 6, (-3 t^3 + 3 t^2 + 3 t + 1) / 6, t^3 / 6.
point3 pt_bspline(int i, const point3 *pts, double t) {
  double t2 = t * t, t3 = t2 * t, u = 1.0 - t;
  double w[4] = {u * u * u / 6.0, (3.0 * t3 - 6.0 * t2 + 4.0) / 6.0,
                 (-3.0 * t3 + 3.0 * t2 + 3.0 * t + 1.0) / 6.0, t3 / 6.0};
  vector3 s = v_zero();
  for (int k = 0; k < 4; k++) s = v_add(s, v_lambdav(w[k], v_pt(pts[i - 1 + k])));
  return pt_v(s);
}

// The t-derivatives of the four weights above.
vector3 v_bspline(int i, const point3 *pts, double t) {
  double t2 = t * t, u = 1.0 - t;
  double w[4] = {-u * u / 2.0, (9.0 * t2 - 12.0 * t) / 6.0, (-9.0 * t2 + 6.0 * t + 3.0) / 6.0,
                 t2 / 2.0};
  vector3 s = v_zero();
  for (int k = 0; k < 4; k++) s = v_add(s, v_lambdav(w[k], v_pt(pts[i - 1 + k])));
  return s;
}

point3 pt_bezier(int n, const point3 *pts, double t) {
  vector3 s = v_zero();
  for (int k = 0; k < n; k++) s = v_add(s, v_lambdav(bernstein(n - 1, k, t), v_pt(pts[k])));
  return pt_v(s);
}

vector3 v_bezier(int n, const point3 *pts, double t) {
  vector3 s = v_zero();
  for (int k = 0; k + 1 < n; k++)
    s = v_add(s, v_lambdav(bernstein(n - 2, k, t), v_ptpt(pts[k], pts[k + 1])));
  return s;
}

double gfac(int n) {
  double f = 1.0;
  for (int i = 2; i <= n; i++) f *= i;
  return f;
}
