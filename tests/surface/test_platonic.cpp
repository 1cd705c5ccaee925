// Point sets, rotational sample sets, cube distances and sphere overlap.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "../runtime/vok_capture.h"
#include "vok_mesh.h"
#include "vok_platonic.h"
#include "vok_test_geom.h"
#include "vok_transform.h"
#include "vok_vm.h"

namespace {

const double PI = 3.141592653589793;

const int SOLID_SIZES[] = {4, 6, 8};
const int POLE_SIZES[] = {12, 32, 42, 92, 162, 252, 362, 492, 642, 812, 1002, 1212, 1442, 1692};
const int NODE_SIZES[] = {20, 60, 80, 180, 320, 500, 720, 980, 1280, 1620, 2000, 2420, 2880, 3380};

point3 dir_point(const float *d) { return pt_pp(pp_make(1.0, d[0], d[1])); }

struct PlatonicTest : ::testing::Test {
  static void SetUpTestSuite() { setup_platonic(); }
};

}  // namespace

TEST_F(PlatonicTest, DualsPairPolesWithNodes) {
  struct {
    int n, dual, poles, nodes;
  } cases[] = {{4, 4, 4, 4},     {6, 8, 6, 8},         {8, 6, 6, 8},         {12, 20, 12, 20}, {60, 32, 32, 60},
               {42, 80, 42, 80}, {3380, 1692, 1692, 3380}, {1692, 3380, 1692, 3380}, {100, 0, 0, 0}, {1, 0, 0, 0}};
  for (auto c : cases) {
    EXPECT_EQ(platonic_dual(c.n), c.dual) << c.n;
    EXPECT_EQ(platonic_poles(c.n), c.poles) << c.n;
    EXPECT_EQ(platonic_nodes(c.n), c.nodes) << c.n;
  }
  for (int k = 0; k < 14; k++) EXPECT_EQ(platonic_dual(POLE_SIZES[k]), NODE_SIZES[k]);
}

// Every direction is a valid polar pair of a distinct unit vector; the mesh
// sets' flat cells cover a little less than the whole sphere.
TEST_F(PlatonicTest, SetsHoldDistinctDirectionsAndAreas) {
  auto check = [](int n, bool mesh) {
    const float *d = platonic_vertices(n);
    const float *a = platonic_areas(n);
    double area = 0.0;
    for (int i = 0; i < n; i++) {
      ASSERT_TRUE(d[2 * i] >= 0.0f && d[2 * i] <= PI + 1e-6) << n << " point " << i;
      ASSERT_TRUE(d[2 * i + 1] >= 0.0f && d[2 * i + 1] < (float)(2.0 * PI)) << n << " point " << i;
      for (int j = 0; j < i; j++) ASSERT_GT(d_ptpt(dir_point(d + 2 * i), dir_point(d + 2 * j)), 1e-3) << n;
      area += a[i];
    }
    if (mesh) {
      EXPECT_LT(area, 4.0 * PI) << n;
      EXPECT_GT(area, 0.6 * 4.0 * PI) << n;
      EXPECT_GT(platonic_angle(n), 0.0) << n;
    } else {
      EXPECT_EQ(platonic_angle(n), 0.0);
    }
  };
  for (int n : SOLID_SIZES) check(n, false);
  for (int n : POLE_SIZES) check(n, true);
  for (int n : NODE_SIZES) check(n, true);
  EXPECT_EQ(platonic_vertices(12)[0], 0.0f);  // pole 0 on +z
  EXPECT_NEAR(platonic_angle(12), std::acos(0.4472135954999579), 1e-12);
  // Finer sets are closer spaced.
  for (int k = 1; k < 14; k++) EXPECT_LT(platonic_angle(POLE_SIZES[k]), platonic_angle(POLE_SIZES[k - 1]));
  // Unknown sizes fall back to one point at +z.
  EXPECT_EQ(platonic_vertices(100)[0], 0.0f);
  EXPECT_EQ(platonic_areas(100)[0], 0.0f);
  EXPECT_EQ(platonic_angle(100), 0.0);
}

TEST_F(PlatonicTest, SetupLeavesTheFinestUnitMeshOpen) {
  EXPECT_EQ(vok_mesh_order(), 12);
  EXPECT_NEAR(mag_vector(v_pt(vok_pole(5))), 1.0, 1e-12);
}

TEST_F(PlatonicTest, ResolutionPicksTheNearestSpacing) {
  double s92 = platonic_angle(92), s162 = platonic_angle(162);
  struct {
    const char *name;
    double angle;
    int expect;
  } cases[] = {{"zero", 0.0, 1692},
               {"very large", 10.0, 12},
               {"exact 362", platonic_angle(362), 362},
               {"exact 60", platonic_angle(60), 60},
               {"just short of half way 92..162", 0.5 * (s92 + s162) - 1e-9, 162},
               {"just past half way", 0.5 * (s92 + s162) + 1e-9, 92}};
  for (auto c : cases) EXPECT_EQ(platonic_resolution(c.angle), c.expect) << c.name;
}

// The samples are the set and its dual turned by one rotation, so the angle
// between any two samples is the angle between the original points.
TEST_F(PlatonicTest, SamplesTurnTheSetAndItsDualRigidly) {
  for (int n : {4, 8, 12, 60, 92, 1692}) {
    float *s = nullptr;
    int count = platonic_samples(n, &s);
    int dual = platonic_dual(n);
    ASSERT_EQ(count, n + dual);
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(s[0], 0.0, 1e-6) << n;
    const float *a = platonic_vertices(n), *b = platonic_vertices(dual);
    auto original = [&](int i) { return i < n ? dir_point(a + 2 * i) : dir_point(b + 2 * (i - n)); };
    for (int i = 0; i < count; i++) {
      ASSERT_TRUE(s[2 * i] >= 0.0f && s[2 * i] <= (float)PI);
      int j = (7 * i + 3) % count;
      double want = d_ptpt(original(i), original(j));
      ASSERT_NEAR(d_ptpt(dir_point(s + 2 * i), dir_point(s + 2 * j)), want, 2e-6) << n << ": " << i << ", " << j;
    }
    vok_vm_free(s);
  }
}

// Samples against tools/make_sample_oracles.py, which derives every set and
// its dual from the solids' vertex vectors and the icosahedral construction
// and turns them with scipy's rotation of the set's first point onto +z. The
// order inside a set is the mesh numbering, so the set's own points and then
// its dual's are matched to the oracle as sets, each oracle point once.
namespace {

struct sample_oracle {
  int n;
  std::vector<point3> dirs;
  std::vector<float> beta;
};

std::vector<sample_oracle> read_sample_oracles() {
  std::vector<sample_oracle> sets;
  FILE *f = std::fopen(VOK_TEST_DATA "/sample_oracles.txt", "r");
  if (!f) return sets;
  char line[128];
  while (std::fgets(line, sizeof line, f)) {
    int n, count;
    double b, g;
    if (std::sscanf(line, "set %d %d", &n, &count) == 2) {
      sets.push_back({n, {}, {}});
    } else if (!sets.empty() && std::sscanf(line, "%lf %lf", &b, &g) == 2) {
      sets.back().dirs.push_back(pt_pp(pp_make(1.0, b, g)));
      sets.back().beta.push_back((float)b);
    }
  }
  std::fclose(f);
  return sets;
}

// Index of the unused oracle direction in [lo, hi) nearest p, or -1 when none
// lies within tol.
int match_sample(const sample_oracle &o, std::vector<char> &used, int lo, int hi, point3 p, double tol) {
  int best = -1;
  double dbest = tol * tol;
  for (int k = lo; k < hi; k++) {
    double d = d2_ptpt(p, o.dirs[k]);
    if (!used[k] && d < dbest) best = k, dbest = d;
  }
  if (best >= 0) used[best] = 1;
  return best;
}

}  // namespace

TEST_F(PlatonicTest, SamplesMatchScipyRotationOracle) {
  std::vector<sample_oracle> sets = read_sample_oracles();
  ASSERT_EQ(sets.size(), 31u) << "missing or short fixture";
  for (const sample_oracle &o : sets) {
    float *s = nullptr;
    int count = platonic_samples(o.n, &s);
    ASSERT_EQ(count, (int)o.dirs.size()) << o.n;
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(s[0], 0.0f, 1e-6) << o.n;
    std::vector<char> used(count, 0);
    for (int i = 0; i < count; i++) {
      int lo = i < o.n ? 0 : o.n, hi = i < o.n ? o.n : count;
      ASSERT_LE(s[2 * i], (float)PI) << o.n << " sample " << i;
      int k = match_sample(o, used, lo, hi, pt_pp(pp_make(1.0, s[2 * i], s[2 * i + 1])), 2e-6);
      ASSERT_GE(k, 0) << "set " << o.n << ": sample " << i << " (" << s[2 * i] << ", " << s[2 * i + 1]
                      << ") is no turned point of the " << (i < o.n ? "set" : "dual");
      EXPECT_NEAR(s[2 * i], o.beta[k], 2e-6) << o.n << " sample " << i;
    }
    vok_vm_free(s);
  }
  // The docking driver's default: twelve poles and their twenty nodes.
  float *s = nullptr;
  EXPECT_EQ(platonic_samples(12, &s), 32);
  vok_vm_free(s);
}

TEST_F(PlatonicTest, SampleSizesOutsideTheTable) {
  float *s = nullptr;
  EXPECT_EQ(platonic_samples(1, &s), 1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s[0], 0.0f);
  EXPECT_EQ(s[1], 0.0f);
  vok_vm_free(s);
  message_capture cap;
  EXPECT_EQ(platonic_samples(100, &s), 0);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(unit_sphere_points(100), nullptr);
  double *north = nullptr;
  EXPECT_EQ(near_north_points(100, &north, 1.0), 0);
  EXPECT_EQ(north, nullptr);
  EXPECT_NE(cap.text().find("*Error*"), std::string::npos);
}

TEST_F(PlatonicTest, UnitSpherePoints) {
  float *p = unit_sphere_points(42);
  ASSERT_NE(p, nullptr);
  const float *d = platonic_vertices(42);
  for (int i = 0; i < 42; i++) {
    point3 want = dir_point(d + 2 * i);
    EXPECT_NEAR(p[3 * i], want.x, 1e-6);
    EXPECT_NEAR(p[3 * i + 1], want.y, 1e-6);
    EXPECT_NEAR(p[3 * i + 2], want.z, 1e-6);
  }
  vok_vm_free(p);
  float *none = unit_sphere_points(0);
  EXPECT_NE(none, nullptr);
  vok_vm_free(none);
}

// The point at the returned distance along each pole lies on the cube's
// surface: its largest coordinate is half the edge, h / max(|ux|, |uy|, |uz|)
// from the centre. The poles are taken through the mesh's output rotation.
TEST_F(PlatonicTest, CubeDistances) {
  vok_open_mesh(3, 0.0, 1.0);
  const double diagonal_beta = std::acos(1.0 / std::sqrt(3.0));
  for (int turned = 0; turned < 2; turned++) {
    if (turned) vok_set_rotation(PI / 4.0, diagonal_beta, 0.0);  // pole 0 onto (1, 1, 1) / sqrt(3)
    for (double size : {2.0, 5.0}) {
      double *d = unit_cube_poles(size);
      ASSERT_NE(d, nullptr);
      EXPECT_NEAR(d[0], turned ? 0.5 * size * std::sqrt(3.0) : 0.5 * size, 1e-12) << size;
      for (int i = 0; i < vok_npoles(); i++) {
        point3 p = pt_v(v_lambdav(d[i], v_unit(v_pt(vok_pole(i)))));
        EXPECT_NEAR(std::fmax(std::fabs(p.x), std::fmax(std::fabs(p.y), std::fabs(p.z))), 0.5 * size, 1e-12)
            << "pole " << i << ", size " << size << (turned ? ", turned" : "");
      }
      vok_vm_free(d);
    }
  }
  vok_close_mesh();
  EXPECT_EQ(unit_cube_poles(2.0), nullptr);
}

// Lens volume oracle: pi (R + s - d)^2 (d^2 + 2 d s - 3 s^2 + 2 d R + 6 s R - 3 R^2) / (12 d).
TEST(SphereOverlap, Volumes) {
  auto lens = [](double a, double b, double d) {
    return PI * std::pow(a + b - d, 2) * (d * d + 2 * d * b - 3 * b * b + 2 * d * a + 6 * b * a - 3 * a * a) /
           (12 * d);
  };
  struct {
    double r1, r2, d, expect;
  } cases[] = {{1, 1, 2, 0.0},          {1, 1, 3, 0.0},          {1, 1, 0, 4 * PI / 3},      {1, 3, 1, 4 * PI / 3},
               {3, 1, 2, 4 * PI / 3},   {1, 1, 1, 5 * PI / 12},  {1, 3, 2.5, lens(1, 3, 2.5)}, {2, 1.5, 3, lens(2, 1.5, 3)},
               {3, 1, 2.2, lens(3, 1, 2.2)}, {3, 2, 1.5, lens(3, 2, 1.5)}};
  for (auto c : cases) {
    EXPECT_NEAR(sphere_overlap_volume(c.r1, c.r2, c.d), c.expect, 1e-12) << c.r1 << " " << c.r2 << " " << c.d;
    EXPECT_EQ(sphere_overlap_volume(c.r1, c.r2, c.d), sphere_overlap_volume(c.r2, c.r1, c.d));
  }
}

// Random pairs against Monte Carlo estimates (tools/make_sphere_overlap_oracle.py):
// points drawn in the smaller sphere, counted inside the larger. Five
// standard errors of the estimate bound the difference.
TEST(SphereOverlap, MonteCarloPairs) {
  FILE *f = std::fopen(VOK_TEST_DATA "/sphere_overlap_mc.txt", "r");
  ASSERT_NE(f, nullptr);
  char line[256];
  int pairs = 0;
  while (std::fgets(line, sizeof line, f)) {
    double r1, r2, d, volume, error;
    if (line[0] == '#' || std::sscanf(line, "%lf %lf %lf %lf %lf", &r1, &r2, &d, &volume, &error) != 5) continue;
    EXPECT_NEAR(sphere_overlap_volume(r1, r2, d), volume, 5.0 * error + 1e-9) << r1 << " " << r2 << " " << d;
    EXPECT_EQ(sphere_overlap_volume(r1, r2, d), sphere_overlap_volume(r2, r1, d));
    pairs++;
  }
  std::fclose(f);
  EXPECT_EQ(pairs, 12);
}

TEST_F(PlatonicTest, NorthFirstCopies) {
  struct {
    int n, count, moved;  // moved: the slot that gets the former first point, -1 none
  } cases[] = {{12, 12, -1}, {6, 6, 2}, {4, 5, -1}, {60, 61, -1}};
  for (auto c : cases) {
    float *v = nullptr;
    ASSERT_EQ(guess_vertices(c.n, &v), c.count) << c.n;
    const float *d = platonic_vertices(c.n);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[1], 0.0f);
    int shift = c.count - c.n;
    for (int i = 1; i < c.n; i++) {
      int from = i == c.moved ? 0 : i;
      EXPECT_EQ(v[2 * (i + shift)], d[2 * from]) << c.n << " point " << i;
    }
    vok_vm_free(v);
  }
  message_capture cap;
  float *v = nullptr;
  EXPECT_EQ(guess_vertices(7, &v), 0);
  EXPECT_EQ(v, nullptr);
}

// Within just over the spacing of the 42-point set lie the first point and
// its five neighbours, all turned to within that angle of +z.
TEST_F(PlatonicTest, NearNorthPoints) {
  double angle = 1.2 * platonic_angle(42);
  double *p = nullptr;
  ASSERT_EQ(near_north_points(42, &p, angle), 6);
  EXPECT_NEAR(p[2], 1.0, 1e-12);
  for (int i = 0; i < 6; i++) EXPECT_LT(std::acos(std::fmin(1.0, p[3 * i + 2])), angle) << i;
  vok_vm_free(p);
}

TEST_F(PlatonicTest, SolidFacesWindOutward) {
  message_capture cap;
  platonic_print_check();
  EXPECT_NE(cap.text().find("Octahedron face 0 = 0,1,2: counter-clockwise.\n"), std::string::npos);
  EXPECT_NE(cap.text().find("Tetrahedron face 3 = 1,3,2: "), std::string::npos);
  EXPECT_NE(cap.text().find("cube face 11 = 5,7,6: "), std::string::npos);
}

TEST(EnclosingSphere, RadialEdge) {
  expect_pt(sphere_radial_edge(pt_zero(), pt_make(1, 0, 0), 2.0), pt_make(3, 0, 0));
  expect_pt(sphere_radial_edge(pt_make(1, 1, 1), pt_make(1, 1, 3), 0.5), pt_make(1, 1, 3.5));
  expect_pt(sphere_radial_edge(pt_zero(), pt_make(1, 0, 0), 0.0), pt_make(1, 0, 0));
  expect_pt(sphere_radial_edge(pt_make(1, 0, 0), pt_make(1, 0, 0), 2.0), pt_make(1, 0, 0));
}

TEST(EnclosingSphere, EnclosesAndFitsSymmetricSets) {
  // Cube corners: centred on the origin with the corners on the sphere.
  point3 corners[8];
  for (int k = 0; k < 8; k++) corners[k] = pt_make(k & 1 ? 1 : -1, k & 2 ? 1 : -1, k & 4 ? 1 : -1);
  point3 c;
  EXPECT_NEAR(sphere_centroid_points(8, corners, &c), std::sqrt(3.0), 1e-6);
  expect_pt(c, pt_zero(), 1e-6);
  // Two spheres on the x axis span -1 .. 6.
  point3 centres[2] = {pt_zero(), pt_make(4, 0, 0)};
  double radii[2] = {1.0, 2.0};
  EXPECT_NEAR(sphere_centroid_spheres(2, centres, radii, &c), 3.5, 1e-6);
  expect_pt(c, pt_make(2.5, 0, 0), 1e-6);
  // Scattered spheres all lie inside the result.
  point3 many[20];
  double rs[20];
  for (int i = 0; i < 20; i++) {
    many[i] = pt_make(std::sin(1.7 * i) * 5, std::cos(2.3 * i) * 3, std::sin(0.9 * i + 1) * 4);
    rs[i] = 0.5 + (i % 4) * 0.3;
  }
  double r = sphere_centroid_spheres(20, many, rs, &c);
  for (int i = 0; i < 20; i++) EXPECT_LE(d_ptpt(c, many[i]) + rs[i], r + 1e-12) << i;
  EXPECT_EQ(sphere_centroid_points(0, many, &c), 0.0);
}
