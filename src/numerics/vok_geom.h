// Points, vectors, planes, lines, spheres, boxes, curves and grid cells.
//
// The small value algebra every subsystem computes positions with. Records
// are plain aggregates of doubles (grid cells: 32-bit ints), copied freely;
// every operation takes its operands by value and returns a new value. A
// name gives the result first and then the operands in order: v_ptpt(p1, p2)
// is the vector p2 - p1, pt_n_ptpl(p, pl) the point of the plane nearest p,
// a_ptptpt(p1, p2, p3) the angle at p2. Lengths are in Angstrom, angles in
// radians. The module keeps no state, allocates nothing and reports nothing:
// degenerate input gives the fallback stated with the function, otherwise
// non-finite numbers (v_unit of a zero vector, a line parallel to a plane).
//
// The one-line operations are defined inline below, since they sit in the
// inner loops of every subsystem and the call would cost more than the work.
//
// Grid cells: cell (i, j, k) of an nx by ny by nz grid lies at the flat
// position k nx ny + j nx + i (i fastest), cell (i, j) at j nx + i.
#pragma once

#include <cmath>

struct point3 {
  double x, y, z;
};

struct vector3 {
  double x, y, z;
};

// r >= 0; theta in [0, pi] from +z; phi in [0, 2 pi] from +x towards +y.
struct polar_point {
  double r, theta, phi;
};

// a x + b y + c z + d = 0, with (a, b, c) a unit normal.
struct plane_eq {
  double a, b, c, d;
};

// The line through point along dir (dir not normalised).
struct line_pv {
  point3 point;
  vector3 dir;
};

struct bounding_box {
  double xmin, ymin, zmin, xmax, ymax, zmax;
};

struct sphere {
  point3 centre;
  double radius;
};

// In the plane through centre perpendicular to normal (any length).
struct circle {
  point3 centre;
  double radius;
  vector3 normal;
};

struct cell_index2 {
  int i, j;
};

struct cell_index3 {
  int i, j, k;
};

// ---------------------------------------------------------------------------
// Construction and conversion

inline vector3 v_make(double x, double y, double z) { return {x, y, z}; }
inline point3 pt_make(double x, double y, double z) { return {x, y, z}; }
inline polar_point pp_make(double r, double theta, double phi) { return {r, theta, phi}; }
inline vector3 v_zero() { return {0.0, 0.0, 0.0}; }
inline vector3 zero_vector() { return v_zero(); }
inline point3 pt_zero() { return {0.0, 0.0, 0.0}; }
// The same three numbers as the other type.
inline point3 pt_v(vector3 v) { return {v.x, v.y, v.z}; }
inline vector3 v_pt(point3 p) { return {p.x, p.y, p.z}; }
// From three single-precision floats.
inline point3 pt_floatv(const float f[3]) { return {f[0], f[1], f[2]}; }
inline vector3 v_floatv(const float f[3]) { return {f[0], f[1], f[2]}; }
// Writes the coordinates, narrowed to single precision, into f[0..2].
void floatv_pt(point3 p, float f[3]);
void floatv_v(vector3 v, float f[3]);

// ---------------------------------------------------------------------------
// Vector arithmetic and distances

inline vector3 v_neg(vector3 v) { return {-v.x, -v.y, -v.z}; }
inline vector3 op_vector(vector3 v) { return v_neg(v); }
inline vector3 v_lambdav(double lambda, vector3 v) { return {lambda * v.x, lambda * v.y, lambda * v.z}; }
inline vector3 v_add(vector3 a, vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vector3 v_sub(vector3 a, vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// p2 - p1: from the first point to the second.
inline vector3 v_ptpt(point3 p1, point3 p2) { return {p2.x - p1.x, p2.y - p1.y, p2.z - p1.z}; }
inline point3 pt_ptv(point3 p, vector3 v) { return {p.x + v.x, p.y + v.y, p.z + v.z}; }
inline point3 pt_midpt(point3 p1, point3 p2) {
  return {0.5 * (p1.x + p2.x), 0.5 * (p1.y + p2.y), 0.5 * (p1.z + p2.z)};
}
// The mean of n points; the origin when n < 1.
point3 pt_average(int n, const point3 *pts);
// Right-handed a x b.
inline vector3 v_cross(vector3 a, vector3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline vector3 cross_product(vector3 a, vector3 b) { return v_cross(a, b); }
inline double dot_product(vector3 a, vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// (a x b) . c
inline double det_vvv(vector3 a, vector3 b, vector3 c) { return dot_product(v_cross(a, b), c); }
inline double square_vector(vector3 v) { return dot_product(v, v); }
inline double mag_vector(vector3 v) { return std::sqrt(square_vector(v)); }
// v / |v|, each component divided by the length; no guard for a zero vector.
inline vector3 v_unit(vector3 v) {
  double m = mag_vector(v);
  return {v.x / m, v.y / m, v.z / m};
}
inline vector3 unit_vector(vector3 v) { return v_unit(v); }
// m times the unit vector of v.
inline vector3 v_magv(vector3 v, double m) { return v_lambdav(m, v_unit(v)); }
// (a . b) / |b|: the signed length of a along b.
inline double component_vv(vector3 a, vector3 b) { return dot_product(a, b) / mag_vector(b); }
inline double d2_ptpt(point3 p1, point3 p2) { return square_vector(v_ptpt(p1, p2)); }
inline double d_ptpt(point3 p1, point3 p2) { return std::sqrt(d2_ptpt(p1, p2)); }
inline double deg2rad(double x) { return x * 0.017453292519943295; }
inline double rad2deg(double x) { return x * 57.29577951308232; }
// acos with its argument first clamped to [-1, 1], so that a cosine rounded
// just past the end (parallel or antiparallel directions) gives 0 or pi.
inline double geom_acos(double c) { return std::acos(c < -1.0 ? -1.0 : (c > 1.0 ? 1.0 : c)); }

// ---------------------------------------------------------------------------
// Boxes

// Smallest box holding the n points; the box of pts[0] alone when n < 2, a
// zero box at the origin when n < 1.
bounding_box box_pts(int n, const point3 *pts);
inline bounding_box box_pt(point3 p) { return {p.x, p.y, p.z, p.x, p.y, p.z}; }
// Smallest box holding both.
bounding_box box_box(bounding_box a, bounding_box b);
// The box grown to hold p.
inline bounding_box box_boxpt(bounding_box box, point3 p) { return box_box(box, box_pt(p)); }
// The centre, and the length of the diagonal.
point3 pt_box(bounding_box box);
double d_box(bounding_box box);

// ---------------------------------------------------------------------------
// Planes and lines

// Plane through p with normal n: (a, b, c) = n / |n|, d = -(n . p) / |n|.
plane_eq pl_n_ptv(point3 p, vector3 n);
// Plane through three points, normal (p2 - p1) x (p3 - p1) (right-hand order).
plane_eq pl_ptptpt(point3 p1, point3 p2, point3 p3);
// The unit normal of that plane.
vector3 n_ptptpt(point3 p1, point3 p2, point3 p3);
inline vector3 v_n_pl(plane_eq pl) { return {pl.a, pl.b, pl.c}; }
// Foot of the perpendicular from the origin: -d (a, b, c).
point3 pt_nf_pl(plane_eq pl);
// Projection of p on the plane.
point3 pt_n_ptpl(point3 p, plane_eq pl);
// The plane of a circle.
plane_eq pl_c(circle c);
// The line through p1 with direction p2 - p1.
inline line_pv l_j_ptpt(point3 p1, point3 p2) { return {p1, v_ptpt(p1, p2)}; }
// The line through the origin with direction p.
inline line_pv l_pt(point3 p) { return {pt_zero(), v_pt(p)}; }
// Nearest point of the line to p, and the distance to it.
point3 pt_n_ptl(point3 p, line_pv l);
double d_ptl(point3 p, line_pv l);
// Where the line meets the plane (non-finite when parallel).
point3 pt_i_lpl(line_pv l, plane_eq pl);
// The line shared by two planes, direction N1 x N2 (not normalised).
line_pv l_i_plpl(plane_eq pl1, plane_eq pl2);

// ---------------------------------------------------------------------------
// Spheres and circles

// True when the two sphere surfaces cross: |r1 - r2| < D < r1 + r2.
bool i_ss(sphere s1, sphere s2);
// The plane of that crossing (normal c2 - c1).
plane_eq pl_i_ss(sphere s1, sphere s2);
// The circle of that crossing; radius 0 when the spheres do not cross, and
// centre c1 with radius 0 when the centres coincide.
circle c_i_ss(sphere s1, sphere s2);
// True when the line shared by the crossing planes of s1 with s2 and of s1
// with s3 passes closer to c1 than r1 (the three surfaces share points).
bool i_sss(sphere s1, sphere s2, sphere s3);
// True when the sphere's surface cuts the circle.
bool i_sc(sphere s, circle c);
// True when the whole circle lies inside the sphere.
bool c_in_s(circle c, sphere s);
// 1 and the two points where the sphere's surface meets the circle, else 0
// with p1 and p2 untouched.
int i_sc_ptpt(sphere s, circle c, point3 &p1, point3 &p2);

// ---------------------------------------------------------------------------
// Angles, areas and polar coordinates

// Angle between two vectors in [0, pi]; 0 when either has zero length.
double a_vv(vector3 u, vector3 v);
// Angle at p2 between p1 - p2 and p3 - p2.
double a_ptptpt(point3 p1, point3 p2, point3 p3);
// Signed dihedral angle about the p2-p3 bond in [-pi, pi]; 0 when three
// consecutive points are collinear.
double a_ptptptpt(point3 p1, point3 p2, point3 p3, point3 p4);
double triangle_area(point3 p1, point3 p2, point3 p3);
// Polar coordinates: the origin gives (0, 0, 0), a point on the z axis phi = 0.
polar_point pp_pt(point3 p);
// (r sin theta cos phi, r sin theta sin phi, r cos theta)
point3 pt_pp(polar_point pp);
double d_pp_pp(polar_point a, polar_point b);

// ---------------------------------------------------------------------------
// Curves

// Point of the uniform cubic B-spline segment i at t in [0, 1], from control
// points i-1 .. i+2 (the caller keeps 1 <= i and i + 2 within the array).
point3 pt_bspline(int i, const point3 *pts, double t);
// Its first derivative with respect to t.
vector3 v_bspline(int i, const point3 *pts, double t);
// Point of the Bezier curve of n control points at t; the origin when n < 1.
point3 pt_bezier(int n, const point3 *pts, double t);
// The Bezier curve of the n - 1 differences P(i+1) - P(i) at t: the tangent
// direction without the factor n - 1; zero when n < 2.
vector3 v_bezier(int n, const point3 *pts, double t);
// n! by repeated multiplication; 1 for n < 1.
double gfac(int n);

// ---------------------------------------------------------------------------
// Grid cells

inline cell_index2 c2_make(int i, int j) { return {i, j}; }
inline cell_index3 c3_make(int i, int j, int k) { return {i, j, k}; }
inline cell_index2 c2_add(cell_index2 a, cell_index2 b) { return {a.i + b.i, a.j + b.j}; }
inline cell_index3 c3_add(cell_index3 a, cell_index3 b) { return {a.i + b.i, a.j + b.j, a.k + b.k}; }
// Corner b (0 to 7) of a unit cube: (bit 0, bit 1, bit 2).
inline cell_index3 c3_byte(int b) { return {b & 1, (b >> 1) & 1, (b >> 2) & 1}; }
inline int idx_ijk(int i, int j, int k, int nx, int ny) { return k * nx * ny + j * nx + i; }
inline int idx_c2(cell_index2 c, int nx) { return c.j * nx + c.i; }
inline int idx_c3(cell_index3 c, int nx, int ny) { return idx_ijk(c.i, c.j, c.k, nx, ny); }
// The reverse conversions expect idx >= 0 and positive sizes.
inline cell_index2 c2_idx(int idx, int nx) {
  int j = idx / nx;
  return {idx - j * nx, j};
}
inline void ijk_idx(int idx, int nx, int ny, int &i, int &j, int &k) {
  int nxy = nx * ny;
  k = idx / nxy;
  j = (idx - k * nxy) / nx;
  i = idx - j * nx - k * nxy;
}
inline cell_index3 c3_idx(int idx, int nx, int ny) {
  cell_index3 c;
  ijk_idx(idx, nx, ny, c.i, c.j, c.k);
  return c;
}
