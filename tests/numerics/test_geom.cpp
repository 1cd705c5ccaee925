// Points, vectors, planes, lines, spheres, boxes, curves and grid cells.
#include <gtest/gtest.h>

#include "oracle_rows.h"
#include "vok_geom.h"
#include "vok_test_geom.h"

namespace {

// Checks the geometry primitives against small cases worked by hand, with two oracle tables read
// through oracle_rows for dihedrals and polar coordinates. expect_v compares vectors by turning
// them into points for expect_pt. plane_dist evaluates a x + b y + c z + d, which is a true
// distance only for a unit normal, as the plane tests check. Most tests are tables with
// SCOPED_TRACE naming the failing case. Edge inputs must give finite, stated results: zero counts,
// concentric spheres, parallel vectors whose cosine rounds past one, collinear dihedral points and
// points on the polar axis.
const double PI = 3.14159265358979323846;
// This is the default tolerance for expect_v and for the tests that use TOL.
const double TOL = 1e-12;

void expect_v(vector3 want, vector3 got, double tol = TOL) {
  // pt_v turns a vector into a point so that it can reuse the point comparison.
  expect_pt(pt_v(want), pt_v(got), tol);
}

// Signed distance of p from the plane.
double plane_dist(plane_eq pl, point3 p) { return pl.a * p.x + pl.b * p.y + pl.c * p.z + pl.d; }

}  // namespace

// ---------------------------------------------------------------------------
// Values and arithmetic

TEST(GeomValues, VectorBetweenPointsRunsFromFirstToSecond) {
  // v_ptpt(a, b) is b - a, here (4 - 1, 6 - 2, 0).
  vector3 v = v_ptpt(pt_make(1, 2, 3), pt_make(4, 6, 3));
  expect_v(v_make(3, 4, 0), v);
  expect_pt(pt_make(4, 6, 3), pt_ptv(pt_make(1, 2, 3), v));
}

TEST(GeomValues, CrossProductIsRightHanded) {
  expect_v(v_make(0, 0, 1), v_cross(v_make(1, 0, 0), v_make(0, 1, 0)));
  expect_v(v_make(1, 0, 0), cross_product(v_make(0, 1, 0), v_make(0, 0, 1)));
  // Swapping the first two rows of the identity flips the sign to -1.
  EXPECT_DOUBLE_EQ(1.0, det_vvv(v_make(1, 0, 0), v_make(0, 1, 0), v_make(0, 0, 1)));
  EXPECT_DOUBLE_EQ(-1.0, det_vvv(v_make(0, 1, 0), v_make(1, 0, 0), v_make(0, 0, 1)));
}

TEST(GeomValues, LengthsAndComponents) {
  vector3 v = v_make(2, -3, 6);
  // 4 + 9 + 36 = 49, so the length is 7.
  EXPECT_DOUBLE_EQ(49.0, square_vector(v));
  EXPECT_DOUBLE_EQ(7.0, mag_vector(v));
  expect_v(v_make(2.0 / 7, -3.0 / 7, 6.0 / 7), v_unit(v));
  expect_v(v_make(4.0 / 7, -6.0 / 7, 12.0 / 7), v_magv(v, 2.0));
  // Projecting onto (0, 5, 0) gives -3, so the length of the second vector does not matter.
  EXPECT_DOUBLE_EQ(-3.0, component_vv(v, v_make(0, 5, 0)));
  EXPECT_DOUBLE_EQ(5.0, d_ptpt(pt_make(1, 1, 1), pt_make(4, 5, 1)));
  EXPECT_DOUBLE_EQ(25.0, d2_ptpt(pt_make(1, 1, 1), pt_make(4, 5, 1)));
  EXPECT_DOUBLE_EQ(PI, deg2rad(180.0));
  EXPECT_DOUBLE_EQ(90.0, rad2deg(PI / 2));
}

TEST(GeomValues, FloatArraysNarrowAndWiden) {
  float f[3];
  // 0.1 is not exact in float. The narrowed value must equal 0.1f, and widening it back must give
  // that float exactly.
  floatv_pt(pt_make(0.1, -2.5, 1e10), f);
  EXPECT_EQ(0.1f, f[0]);
  EXPECT_EQ(-2.5f, f[1]);
  EXPECT_EQ(1e10f, f[2]);
  expect_pt(pt_make(0.1f, -2.5, 1e10f), pt_floatv(f), 0.0);
  floatv_v(v_make(3, 4, 5), f);
  expect_v(v_make(3, 4, 5), v_floatv(f), 0.0);
}

TEST(GeomValues, AverageOfPointsAndOfNone) {
  point3 pts[3] = {{0, 0, 0}, {3, 0, 0}, {0, 6, 9}};
  expect_pt(pt_make(1, 2, 3), pt_average(3, pts));
  // A count of zero gives the origin exactly.
  expect_pt(pt_zero(), pt_average(0, pts), 0.0);
  expect_pt(pt_make(1.5, 0, 0), pt_midpt(pts[0], pts[1]));
}

// ---------------------------------------------------------------------------
// Boxes

TEST(GeomBoxes, BoxOfPoints) {
  point3 pts[4] = {{1, 5, -2}, {-3, 2, 0}, {4, -1, 7}, {0, 0, 0}};
  // The box centre is ((-3 + 4)/2, (-1 + 5)/2, (-2 + 7)/2) = (0.5, 2, 2.5). The diagonal is
  // sqrt(7^2 + 6^2 + 9^2).
  bounding_box b = box_pts(4, pts);
  EXPECT_EQ(-3, b.xmin);
  EXPECT_EQ(-1, b.ymin);
  EXPECT_EQ(-2, b.zmin);
  EXPECT_EQ(4, b.xmax);
  EXPECT_EQ(5, b.ymax);
  EXPECT_EQ(7, b.zmax);
  expect_pt(pt_make(0.5, 2, 2.5), pt_box(b));
  EXPECT_DOUBLE_EQ(std::sqrt(49.0 + 36.0 + 81.0), d_box(b));
}

TEST(GeomBoxes, OnePointGivesZeroSizeBox) {
  point3 p = pt_make(2, -1, 3);
  bounding_box b = box_pts(1, &p);
  expect_pt(p, pt_make(b.xmin, b.ymin, b.zmin), 0.0);
  expect_pt(p, pt_make(b.xmax, b.ymax, b.zmax), 0.0);
  EXPECT_EQ(0.0, d_box(b));
  // An empty point list also gives a diagonal of 0.
  EXPECT_EQ(0.0, d_box(box_pts(0, nullptr)));
}

TEST(GeomBoxes, UnionAndGrowth) {
  bounding_box a = box_pt(pt_make(0, 0, 0)), b = box_pt(pt_make(1, -1, 2));
  // The union of the boxes of the two points spans y from -1 and z up to 2.
  bounding_box u = box_box(a, b);
  EXPECT_EQ(-1, u.ymin);
  EXPECT_EQ(2, u.zmax);
  // Growing the box to hold (0.5, 0.5, 5) raises zmax and leaves zmin at 0.
  bounding_box g = box_boxpt(u, pt_make(0.5, 0.5, 5));
  EXPECT_EQ(5, g.zmax);
  EXPECT_EQ(0, g.zmin);
}

// ---------------------------------------------------------------------------
// Planes and lines

TEST(GeomPlanes, PlaneThroughThreePointsFollowsRightHandOrder) {
  struct {
    const char *name;
    point3 p1, p2, p3;
    plane_eq want;
  } cases[] = {
      {"xy counter-clockwise", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1, 0}},
      {"xy clockwise", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1, 0}},
      {"z = 2 shifted", {0, 0, 2}, {5, 0, 2}, {0, 3, 2}, {0, 0, 1, -2}},
      {"x = -1", {-1, 0, 0}, {-1, 1, 0}, {-1, 0, 1}, {1, 0, 0, 1}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The normal follows (p2 - p1) x (p3 - p1) and is made unit length, with d = -n . p1. For "x =
    // -1", (0, 1, 0) x (0, 0, 1) = (1, 0, 0) and d = 1.
    plane_eq pl = pl_ptptpt(c.p1, c.p2, c.p3);
    EXPECT_NEAR(c.want.a, pl.a, TOL);
    EXPECT_NEAR(c.want.b, pl.b, TOL);
    EXPECT_NEAR(c.want.c, pl.c, TOL);
    EXPECT_NEAR(c.want.d, pl.d, TOL);
    expect_v(v_make(c.want.a, c.want.b, c.want.c), n_ptptpt(c.p1, c.p2, c.p3));
  }
}

TEST(GeomPlanes, ProjectionsOntoAPlane) {
  // The normal (0, 3, 4) becomes (0, 0.6, 0.8), so d = -1.4. The foot from the origin and the
  // projection of p must both lie on the plane along the normal.
  plane_eq pl = pl_n_ptv(pt_make(1, 1, 1), v_make(0, 3, 4));
  EXPECT_NEAR(1.0, mag_vector(v_n_pl(pl)), TOL);
  point3 foot = pt_nf_pl(pl);
  EXPECT_NEAR(0.0, plane_dist(pl, foot), TOL);
  EXPECT_NEAR(0.0, mag_vector(v_cross(v_pt(foot), v_n_pl(pl))), TOL);
  point3 p = pt_make(2, -3, 5);
  point3 q = pt_n_ptpl(p, pl);
  EXPECT_NEAR(0.0, plane_dist(pl, q), TOL);
  EXPECT_NEAR(0.0, mag_vector(v_cross(v_ptpt(q, p), v_n_pl(pl))), TOL);
  // The circle's normal (0, 0, 5) becomes (0, 0, 1). With its centre at z = 1 this gives d = -1.
  circle c = {pt_make(1, 1, 1), 2.0, v_make(0, 0, 5)};
  plane_eq pc = pl_c(c);
  EXPECT_NEAR(1.0, pc.c, TOL);
  EXPECT_NEAR(-1.0, pc.d, TOL);
}

TEST(GeomPlanes, NearestPointOfALine) {
  // The line runs along y through x = 1, so the nearest point to (5, 3, 3) is (1, 3, 0) and the
  // distance is sqrt(16 + 9) = 5.
  line_pv l = l_j_ptpt(pt_make(1, 0, 0), pt_make(1, 4, 0));
  expect_pt(pt_make(1, 3, 0), pt_n_ptl(pt_make(5, 3, 3), l));
  EXPECT_DOUBLE_EQ(5.0, d_ptl(pt_make(5, 3, 3), l));
  // sqrt 2 is the distance of (1, 1, 7) from the z axis, which passes through the origin and (0,
  // 0, 2).
  line_pv axis = l_pt(pt_make(0, 0, 2));
  EXPECT_NEAR(std::sqrt(2.0), d_ptl(pt_make(1, 1, 7), axis), TOL);
}

TEST(GeomPlanes, LineMeetsPlaneAndPlanesMeetInALine) {
  plane_eq z3 = pl_n_ptv(pt_make(0, 0, 3), v_make(0, 0, 1));
  // The line through (1, 1, 1) and (2, 3, 3) meets z = 3 at its second point.
  expect_pt(pt_make(2, 3, 3), pt_i_lpl(l_j_ptpt(pt_make(1, 1, 1), pt_make(2, 3, 3)), z3));
  plane_eq a = pl_n_ptv(pt_make(1, 2, 3), v_make(1, 2, -1));
  plane_eq b = pl_n_ptv(pt_make(-2, 0, 1), v_make(0, 1, 4));
  line_pv l = l_i_plpl(a, b);
  // Three parameters along the line check that the whole line lies in both planes.
  for (double s : {-2.0, 0.0, 1.5}) {
    point3 p = pt_ptv(l.point, v_lambdav(s, l.dir));
    EXPECT_NEAR(0.0, plane_dist(a, p), 1e-11);
    EXPECT_NEAR(0.0, plane_dist(b, p), 1e-11);
  }
}

// ---------------------------------------------------------------------------
// Spheres and circles

TEST(GeomSpheres, SurfacesCross) {
  // Only surfaces that truly cross count. Touching, nested and concentric spheres all give false;
  // the overlapping pair is 1.5 apart, below the radius sum 2.
  struct {
    const char *name;
    sphere s1, s2;
    bool cross;
  } cases[] = {
      {"overlapping", {{0, 0, 0}, 1}, {{1.5, 0, 0}, 1}, true},
      {"apart", {{0, 0, 0}, 1}, {{3, 0, 0}, 1}, false},
      {"touching outside", {{0, 0, 0}, 1}, {{2, 0, 0}, 1}, false},
      {"nested", {{0, 0, 0}, 3}, {{0.5, 0, 0}, 1}, false},
      {"concentric", {{1, 1, 1}, 2}, {{1, 1, 1}, 1}, false},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.cross, i_ss(c.s1, c.s2));
  }
}

TEST(GeomSpheres, CircleOfCrossing) {
  // Two unit spheres a unit apart cross at x = 1/2 with radius sqrt(3)/2.
  sphere s1 = {{0, 0, 0}, 1}, s2 = {{0, 0, 1}, 1};
  // The circle sits at z = 0.5, in the plane (0, 0, 1, -0.5).
  circle c = c_i_ss(s1, s2);
  expect_pt(pt_make(0, 0, 0.5), c.centre);
  EXPECT_NEAR(std::sqrt(3.0) / 2, c.radius, TOL);
  plane_eq pl = pl_i_ss(s1, s2);
  EXPECT_NEAR(1.0, pl.c, TOL);
  EXPECT_NEAR(-0.5, pl.d, TOL);
  // Spheres 5 apart do not meet and give radius 0.
  EXPECT_EQ(0.0, c_i_ss(s1, {{0, 0, 5}, 1}).radius);
}

TEST(GeomSpheres, ConcentricSpheresGiveAFiniteEmptyCircle) {
  // Concentric spheres give radius 0 with the centre at the shared centre exactly, rather than a
  // value from dividing by a zero distance.
  circle c = c_i_ss({{1, 2, 3}, 2}, {{1, 2, 3}, 1});
  EXPECT_EQ(0.0, c.radius);
  expect_pt(pt_make(1, 2, 3), c.centre, 0.0);
}

TEST(GeomSpheres, ThreeSpheresShareAPoint) {
  // The three unit spheres share a point near the centroid of their centres.
  sphere a = {{0, 0, 0}, 1}, b = {{1, 0, 0}, 1}, c = {{0.5, 0.8, 0}, 1};
  EXPECT_TRUE(i_sss(a, b, c));
  // A centre at y = 2.7 is more than 2 from the first two centres, so no common point exists.
  EXPECT_FALSE(i_sss(a, b, {{0.5, 2.7, 0}, 1}));
}

TEST(GeomSpheres, SphereAgainstCircle) {
  circle c = {{0, 0, 0}, 1, {0, 0, 2}};
  // The circle has radius 1 in the z = 0 plane. Each case states whether the sphere crosses the
  // rim and whether it holds the whole circle. A radius-2 sphere at (0, 0, 0.5) holds every rim
  // point at distance sqrt(1.25).
  struct {
    const char *name;
    sphere s;
    bool cuts, inside;
  } cases[] = {
      {"cuts the rim", {{1, 0, 0.3}, 0.8}, true, false},
      {"holds the whole circle", {{0, 0, 0.5}, 2}, false, true},
      {"misses above", {{0, 0, 3}, 1}, false, false},
      {"inside the ring", {{0, 0, 0}, 0.5}, false, false},
  };
  for (auto &k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(k.cuts, i_sc(k.s, c));
    EXPECT_EQ(k.inside, c_in_s(c, k.s));
    // The points start far away, so a crossing case that left them unwritten would fail the
    // distance checks below.
    point3 p1 = pt_make(9, 9, 9), p2 = p1;
    EXPECT_EQ(k.cuts ? 1 : 0, i_sc_ptpt(k.s, c, p1, p2));
    if (!k.cuts) continue;
    // Both points lie on the sphere and on the circle, on either side.
    for (point3 p : {p1, p2}) {
      EXPECT_NEAR(k.s.radius, d_ptpt(p, k.s.centre), 1e-12);
      EXPECT_NEAR(c.radius, d_ptpt(p, c.centre), 1e-12);
      EXPECT_NEAR(0.0, p.z, 1e-12);
    }
    // The two crossing points must be distinct.
    EXPECT_GT(d_ptpt(p1, p2), 0.1);
  }
}

TEST(GeomSpheres, CrossingPointsComeInCrossProductOrder) {
  // Foot at the origin, circle centre on +x: u = +x, u x n = -y for n = +z.
  sphere s = {{0, 0, 0}, 1};
  circle c = {{1, 0, 0}, 1, {0, 0, 1}};
  point3 p1, p2;
  ASSERT_EQ(1, i_sc_ptpt(s, c, p1, p2));
  // The circle and the unit sphere meet at x = 0.5, y = plus or minus sqrt(0.75). p1 must be the
  // -y point.
  expect_pt(pt_make(0.5, -std::sqrt(0.75), 0), p1);
  expect_pt(pt_make(0.5, std::sqrt(0.75), 0), p2);
}

// ---------------------------------------------------------------------------
// Angles, areas and polar coordinates

// The cosine of these pairs rounds past +-1; an unclamped arc cosine is NaN.
TEST(GeomAngles, ParallelAndAntiparallelVectorsGiveZeroAndPi) {
  vector3 u = v_make(1, 3.7, 0.7), v = v_lambdav(3.1, u);
  // The test first confirms that the rounded cosine really exceeds 1, so the clamp is exercised.
  ASSERT_GT(dot_product(u, v) / (mag_vector(u) * mag_vector(v)), 1.0);
  EXPECT_EQ(0.0, a_vv(u, v));
  EXPECT_EQ(PI, a_vv(u, v_neg(v)));
  EXPECT_EQ(0.0, a_ptptpt(pt_ptv(pt_zero(), u), pt_zero(), pt_ptv(pt_zero(), v)));
  // A zero vector gives an angle of 0 rather than NaN.
  EXPECT_EQ(0.0, a_vv(u, v_zero()));
}

TEST(GeomAngles, AngleTable) {
  struct {
    const char *name;
    vector3 u, v;
    double want;
  } cases[] = {
      {"right angle", {1, 0, 0}, {0, 5, 0}, PI / 2},
      {"45 degrees", {1, 0, 0}, {1, 1, 0}, PI / 4},
      {"120 degrees", {1, 0, 0}, {-0.5, std::sqrt(0.75), 0}, 2 * PI / 3},
      {"same", {2, -1, 4}, {2, -1, 4}, 0},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(c.want, a_vv(c.u, c.v), 1e-15);
  }
  // The middle point is the vertex: the arms (0, -1, 0) and (0, 0, 9) meet at a right angle.
  EXPECT_NEAR(PI / 2, a_ptptpt(pt_make(1, 0, 0), pt_make(1, 1, 0), pt_make(1, 1, 9)), 1e-15);
}

TEST(GeomAngles, DihedralMatchesOracle) {
  // Each row holds four points as twelve coordinates, then the expected dihedral at index 12.
  auto rows = oracle_rows("dihedrals.txt");
  ASSERT_GE(rows.size(), 10u);
  for (auto &r : rows) {
    point3 p[4];
    for (int i = 0; i < 4; i++) p[i] = pt_make(r[3 * i], r[3 * i + 1], r[3 * i + 2]);
    EXPECT_NEAR(r[12], a_ptptptpt(p[0], p[1], p[2], p[3]), 1e-12);
  }
}

TEST(GeomAngles, DihedralEdgeCases) {
  // The dihedral is signed, so the two ninety-degree cases differ only in sign. Collinear first
  // three points give 0.
  struct {
    const char *name;
    point3 p1, p2, p3, p4;
    double want;
  } cases[] = {
      {"cis", {1, 1, 0}, {0, 0, 0}, {0, 0, 1}, {1, 1, 1}, 0},
      {"trans", {1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {-1, 0, 1}, PI},
      {"first three collinear", {0, 0, -1}, {0, 0, 0}, {0, 0, 1}, {1, 0, 1}, 0},
      {"plus ninety", {1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 1}, PI / 2},
      {"minus ninety", {1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, -1, 1}, -PI / 2},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(c.want, a_ptptptpt(c.p1, c.p2, c.p3, c.p4), 1e-15);
  }
}

TEST(GeomAngles, TriangleArea) {
  // The 3-4 right triangle has area 6. Collinear points must give exactly 0.
  EXPECT_NEAR(6.0, triangle_area(pt_make(0, 0, 0), pt_make(3, 0, 0), pt_make(0, 4, 0)), TOL);
  EXPECT_EQ(0.0, triangle_area(pt_make(0, 0, 0), pt_make(1, 1, 1), pt_make(2, 2, 2)));
}

TEST(GeomPolar, EdgeCases) {
  // Points on the z axis give phi = 0. phi runs in [0, 2 pi), so -y gives 3 pi/2 rather than
  // -pi/2.
  struct {
    const char *name;
    point3 p;
    polar_point want;
  } cases[] = {
      {"origin", {0, 0, 0}, {0, 0, 0}},
      {"+z axis", {0, 0, 3}, {3, 0, 0}},
      {"-z axis", {0, 0, -2}, {2, PI, 0}},
      {"-x axis", {-1, 0, 0}, {1, PI / 2, PI}},
      {"+x axis", {1, 0, 0}, {1, PI / 2, 0}},
      {"-y axis", {0, -1, 0}, {1, PI / 2, 3 * PI / 2}},
      {"+y axis", {0, 1, 0}, {1, PI / 2, PI / 2}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    polar_point pp = pp_pt(c.p);
    EXPECT_NEAR(c.want.r, pp.r, 1e-15);
    EXPECT_NEAR(c.want.theta, pp.theta, 1e-15);
    EXPECT_NEAR(c.want.phi, pp.phi, 1e-15);
  }
}

TEST(GeomPolar, MatchesOracleAndRoundTrips) {
  auto rows = oracle_rows("polar.txt");
  ASSERT_GE(rows.size(), 10u);
  for (auto &r : rows) {
    point3 p = pt_make(r[0], r[1], r[2]);
    polar_point pp = pp_pt(p);
    EXPECT_NEAR(r[3], pp.r, 1e-12);
    EXPECT_NEAR(r[4], pp.theta, 1e-12);
    EXPECT_NEAR(r[5], pp.phi, 1e-12);
    // Converting back with pt_pp must give the original point.
    expect_pt(p, pt_pp(pp), 1e-12);
  }
  // Radii 3 and 4 at a right angle on the equator are 5 apart.
  EXPECT_NEAR(5.0, d_pp_pp(pp_make(3, PI / 2, 0), pp_make(4, PI / 2, PI / 2)), TOL);
}

// ---------------------------------------------------------------------------
// Curves

TEST(GeomCurves, BsplineReproducesStraightLines) {
  // Uniform B-splines reproduce linear functions: control points k (1, 2, -1)
  // give the point (i + t) (1, 2, -1) and the derivative (1, 2, -1).
  point3 pts[6];
  for (int k = 0; k < 6; k++) pts[k] = pt_make(k, 2.0 * k, -k);
  for (double t : {0.0, 0.25, 0.5, 1.0}) {
    // Segment 2 at t = 0 gives (2, 4, -2), so segment i at t sits at control index i + t.
    expect_pt(pt_make(2 + t, 2 * (2 + t), -(2 + t)), pt_bspline(2, pts, t));
    expect_v(v_make(1, 2, -1), v_bspline(2, pts, t));
  }
}

TEST(GeomCurves, BsplineJoinsAndWeights) {
  // Segment 1 at t = 0 weights pts[0], pts[1] and pts[2], which gives (24/6, 6/6, 0) = (4, 1, 0).
  point3 pts[5] = {{0, 0, 0}, {6, 0, 0}, {0, 6, 0}, {0, 0, 6}, {6, 6, 6}};
  // At t = 0 the weights are 1/6, 4/6, 1/6, 0.
  expect_pt(pt_make(4, 1, 0), pt_bspline(1, pts, 0.0));
  // Consecutive segments meet with equal point and tangent.
  expect_pt(pt_bspline(1, pts, 1.0), pt_bspline(2, pts, 0.0));
  expect_v(v_bspline(1, pts, 1.0), v_bspline(2, pts, 0.0));
  // The derivative agrees with a central difference of the point.
  double h = 1e-5, t = 0.37;
  // v_ptpt(a, b) is b - a, so this is (p(t + h) - p(t - h)) / 2h. The 1e-8 tolerance allows for
  // its truncation error.
  vector3 fd = v_lambdav(1.0 / (2 * h), v_ptpt(pt_bspline(1, pts, t - h), pt_bspline(1, pts, t + h)));
  expect_v(fd, v_bspline(1, pts, t), 1e-8);
}

TEST(GeomCurves, BezierOfThreePoints) {
  // Quadratic: (1-t)^2 P0 + 2 t (1-t) P1 + t^2 P2; tangent (1-t)(P1-P0) + t(P2-P1).
  point3 pts[3] = {{0, 0, 0}, {2, 4, 0}, {4, 0, 2}};
  expect_pt(pts[0], pt_bezier(3, pts, 0.0));
  expect_pt(pts[2], pt_bezier(3, pts, 1.0));
  // At t = 0.5 the weights are 1/4, 1/2 and 1/4, giving (1 + 1, 2, 0.5).
  expect_pt(pt_make(2, 2, 0.5), pt_bezier(3, pts, 0.5));
  expect_v(v_make(2, 4, 0), v_bezier(3, pts, 0.0));
  expect_v(v_make(2, 0, 1), v_bezier(3, pts, 0.5));
  // Zero points give the origin, and one point gives a zero tangent and that point itself.
  expect_pt(pt_zero(), pt_bezier(0, pts, 0.5), 0.0);
  expect_v(v_zero(), v_bezier(1, pts, 0.5), 0.0);
  expect_pt(pts[1], pt_bezier(1, pts + 1, 0.3), 0.0);
}

TEST(GeomCurves, Factorials) {
  struct {
    int n;
    double want;
  } cases[] = {{-3, 1}, {0, 1}, {1, 1}, {5, 120}, {20, 2432902008176640000.0}};
  for (auto &c : cases) EXPECT_EQ(c.want, gfac(c.n)) << "n = " << c.n;
}

// ---------------------------------------------------------------------------
// Grid cells

TEST(GeomCells, FlatPositions) {
  // A 4 by 3 grid: cell (1, 2, 1) at 1 x 12 + 2 x 4 + 1.
  EXPECT_EQ(21, idx_c3(c3_make(1, 2, 1), 4, 3));
  // The same cell from loose indices is 1 + 4 (2 + 3 x 1) = 21, with i varying fastest.
  EXPECT_EQ(21, idx_ijk(1, 2, 1, 4, 3));
  // In two dimensions this is 1 + 2 x 4 = 9.
  EXPECT_EQ(9, idx_c2(c2_make(1, 2), 4));
  cell_index3 c = c3_idx(21, 4, 3);
  EXPECT_EQ(1, c.i);
  EXPECT_EQ(2, c.j);
  EXPECT_EQ(1, c.k);
  cell_index2 d = c2_idx(9, 4);
  EXPECT_EQ(1, d.i);
  EXPECT_EQ(2, d.j);
}

TEST(GeomCells, IndexRoundTrip) {
  const int nx = 5, ny = 3;
  int expected = 0;
  for (int k = 0; k < 4; k++)
    for (int j = 0; j < ny; j++)
      for (int i = 0; i < nx; i++, expected++) {
        // expected counts up once per cell, so the loops fix the order.
        int idx = idx_ijk(i, j, k, nx, ny), ii, jj, kk;
        ASSERT_EQ(expected, idx);  // i fastest, then j, then k
        ijk_idx(idx, nx, ny, ii, jj, kk);
        ASSERT_EQ(i, ii);
        ASSERT_EQ(j, jj);
        ASSERT_EQ(k, kk);
      }
}

TEST(GeomCells, CubeCornersAndSums) {
  // Bit 0 of the byte sets i, bit 1 sets j and bit 2 sets k. For example, 5 = 101 in binary gives
  // (1, 0, 1).
  struct {
    int b, i, j, k;
  } cases[] = {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 1, 0}, {4, 0, 0, 1}, {5, 1, 0, 1}, {7, 1, 1, 1}};
  for (auto &c : cases) {
    cell_index3 r = c3_byte(c.b);
    EXPECT_EQ(c.i, r.i) << c.b;
    EXPECT_EQ(c.j, r.j) << c.b;
    EXPECT_EQ(c.k, r.k) << c.b;
  }
  // Adding corner 7, which is (1, 1, 1), to (1, 2, 3) gives k = 4.
  cell_index3 s = c3_add(c3_make(1, 2, 3), c3_byte(7));
  EXPECT_EQ(4, s.k);
  cell_index2 t = c2_add(c2_make(-1, 2), c2_make(3, 3));
  EXPECT_EQ(2, t.i);
  EXPECT_EQ(5, t.j);
}
