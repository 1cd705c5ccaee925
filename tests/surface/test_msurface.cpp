// The Gaussian molecular surface. Oracles: the parameters in 40-digit
// arithmetic (tools/make_msurface_oracles.py), a plain sampler written from
// the formula, the volume of a sphere (an atom's density integrates to it and
// an isolated atom's surface is its sphere), and, on the bundled structures,
// the topology of a closed surface and a Monte Carlo volume of the union of
// the atoms' spheres, which the surface must enclose: inside any atom's
// sphere that atom alone already brings the density up to the level.
#include "../molecule/mol_fixture.h"
#include "../runtime/vok_capture.h"
#include "surface_slot.h"
#include "vok_busy.h"
#include "vok_contour.h"
#include "vok_model.h"
#include "vok_mol.h"
#include "vok_molecule.h"
#include "vok_msurface.h"
#include "vok_surface_hooks.h"
#include "vok_test_util.h"
#include "vok_vm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

const double kPi = 3.14159265358979323846;

// The plain sampler: every grid point of each atom's cube, the exponential
// of the full squared distance, summed in double.
std::vector<double> reference_sample(const std::vector<point3> &c, const std::vector<float> &r, int ni, int nj,
                                     int nk, point3 o, double h) {
  std::vector<double> g((size_t)ni * nj * nk, 0.0);
  double q = std::pow(vok_gaussian_lambda(), -2.0 / 3.0);
  for (size_t a = 0; a < c.size(); a++) {
    double alpha = -kPi * q / (double)(r[a] * r[a]);
    int n = (int)((1.5 * r[a] + h) / h);
    int ci = (int)((c[a].x - o.x + h / 2) / h), cj = (int)((c[a].y - o.y + h / 2) / h),
        ck = (int)((c[a].z - o.z + h / 2) / h);
    for (int k = ck - n; k <= ck + n; k++)
      for (int j = cj - n; j <= cj + n; j++)
        for (int i = ci - n; i <= ci + n; i++) {
          if (i < 0 || j < 0 || k < 0 || i >= ni || j >= nj || k >= nk) continue;
          double d2 = d2_ptpt(c[a], pt_make(o.x + h * i, o.y + h * j, o.z + h * k));
          g[idx_ijk(i, j, k, ni, nj)] += vok_gaussian_factor() * std::exp(alpha * d2);
        }
  }
  return g;
}

struct grid_block {
  int ni = 0, nj = 0, nk = 0;
  point3 origin{};
  std::vector<float> values;
};

// The grid of vok_setup_8cell around the atoms, sampled.
grid_block sample(const std::vector<point3> &c, const std::vector<float> &r, double h) {
  grid_block g;
  bounding_box box = box_pt(c[0]);
  float largest = 0.0f;
  for (size_t a = 0; a < c.size(); a++) box = box_boxpt(box, c[a]), largest = std::fmax(largest, r[a]);
  vok_setup_8cell(box, &g.ni, &g.nj, &g.nk, &g.origin, largest, h);
  g.values.assign((size_t)g.ni * g.nj * g.nk, 0.0f);
  message_capture quiet;
  EXPECT_EQ(vok_sample_8cell((int)c.size(), c.data(), r.data(), g.ni, g.nj, g.nk, g.origin, g.values.data(), h), 0);
  return g;
}

// Signed volume of the triangles with the given label.
double label_volume(const msurface_record &s, int label) {
  double v = 0.0;
  for (int t = 0; t < s.n_triangles; t++) {
    if (s.labels[t] != label) continue;
    const int *tv = s.triangles[t];
    v += det_vvv(v_pt(s.vertices[tv[0]]), v_pt(s.vertices[tv[1]]), v_pt(s.vertices[tv[2]])) / 6.0;
  }
  return v;
}

double surface_area(const msurface_record &s) {
  double a = 0.0;
  for (int t = 0; t < s.n_triangles; t++)
    a += triangle_area(s.vertices[s.triangles[t][0]], s.vertices[s.triangles[t][1]], s.vertices[s.triangles[t][2]]);
  return a;
}

// Edges of the surface used other than once in each direction: 0 for a
// closed, consistently wound surface.
int open_edges(const msurface_record &s) {
  std::map<std::pair<int, int>, int> directed;
  for (int t = 0; t < s.n_triangles; t++)
    for (int q = 0; q < 3; q++) directed[{s.triangles[t][q], s.triangles[t][(q + 1) % 3]}]++;
  int bad = 0;
  for (const auto &e : directed) {
    auto back = directed.find({e.first.second, e.first.first});
    bad += e.second != 1 || back == directed.end() || back->second != 1;
  }
  return bad;
}

std::vector<int> busy_calls;
void record_busy(int on) { busy_calls.push_back(on); }

struct msurface : ::testing::Test {
  molecule_slot slot{};
  msurface_record record{};
  static void SetUpTestSuite() { vok_surface_install_hooks(); }
  void SetUp() override {
    delete_msurf(&record);
    vok_gaussian_softness(1.0);
  }
  void TearDown() override {
    delete_msurf(&record);
    close_molecule(&slot);
  }
  int make(int hydrogens, double apolar, double polar, double h, double s, int cull = 1) {
    return vok_gaussian_surface(&slot, 0, hydrogens, cull, &record, apolar, polar, h, s);
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// Parameters and sampling

TEST(GaussianParams, MatchTheOracleTable) {
  std::ifstream in(VOK_TEST_DATA "/gaussian_params.txt");
  ASSERT_TRUE(in) << "missing fixture";
  int rows = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream row(line);
    double s, lambda, factor, level;
    row >> s >> lambda >> factor >> level;
    vok_gaussian_softness(s);
    EXPECT_NEAR(vok_gaussian_lambda(), lambda, 1e-14 * lambda) << "softness " << s;
    EXPECT_NEAR(vok_gaussian_factor(), factor, 1e-14 * factor) << "softness " << s;
    EXPECT_NEAR(vok_gaussian_threshold(), level, 1e-14 * level) << "softness " << s;
    rows++;
  }
  EXPECT_EQ(rows, 6);
  vok_gaussian_softness(1.0);
}

TEST(GaussianParams, DefaultsAndTheSoftnessFloor) {
  struct {
    double softness, lambda, factor, level;
  } cases[] = {{1.0, 1.5514, 2.7, 0.2589}, {0.1, 0.25 * 1.5514, 2.7 * 4, 0.0294}, {-3.0, 0.25 * 1.5514, 10.8, 0.0294}};
  for (const auto &c : cases) {
    vok_gaussian_softness(c.softness);
    EXPECT_NEAR(vok_gaussian_lambda(), c.lambda, 1e-12) << c.softness;
    EXPECT_NEAR(vok_gaussian_factor(), c.factor, 1e-4) << c.softness;
    EXPECT_NEAR(vok_gaussian_threshold(), c.level, 1e-4) << c.softness;
  }
  vok_gaussian_softness(1.0);
}

// The fast sampler against the plain one, for two softnesses and atoms that
// reach past the grid on every side (their cubes are clipped).
TEST(GaussianSampling, MatchesThePlainSampler) {
  std::mt19937 g(7);
  std::uniform_real_distribution<double> at(-6.0, 6.0), radius(1.0, 3.1);
  std::vector<point3> c;
  std::vector<float> r;
  for (int a = 0; a < 40; a++) c.push_back(pt_make(at(g), at(g), at(g))), r.push_back((float)radius(g));
  for (double s : {1.0, 2.5}) {
    vok_gaussian_softness(s);
    grid_block b = sample(c, r, 0.45);
    // Cut the grid short on every side so atom cubes cross its faces.
    int ni = b.ni - 12, nj = b.nj - 12, nk = b.nk - 12;
    point3 o = pt_make(b.origin.x + 6 * 0.45, b.origin.y + 6 * 0.45, b.origin.z + 6 * 0.45);
    std::vector<float> fast((size_t)ni * nj * nk, 0.0f);
    message_capture quiet;
    ASSERT_EQ(vok_sample_8cell((int)c.size(), c.data(), r.data(), ni, nj, nk, o, fast.data(), 0.45), 0);
    std::vector<double> slow = reference_sample(c, r, ni, nj, nk, o, 0.45);
    double worst = 0.0, top = 0.0;
    for (size_t i = 0; i < slow.size(); i++) worst = std::fmax(worst, std::fabs(fast[i] - slow[i])), top = std::fmax(top, slow[i]);
    EXPECT_GT(top, 1.0);
    // Single-precision factors and sums: a few units of 2^-24 of the
    // largest value per term.
    EXPECT_LT(worst, 2e-6 * top) << "softness " << s;
  }
  vok_gaussian_softness(1.0);
}

// Sum of the grid times h^3 is the integral to spectral accuracy for spacings
// well below the Gaussian's width; the cube cut at 1.5 r loses at most the
// mass beyond 1.5 r along each axis, 3 erfc(1.5 sqrt(pi q)) of the whole.
TEST(GaussianSampling, OneAtomWeighsItsSphere) {
  for (float r : {1.0f, 1.7f, 3.1f}) {
    grid_block b = sample({pt_make(0.3, -0.2, 0.1)}, {r}, 0.1);
    double sum = 0.0;
    for (float v : b.values) sum += v;
    double mass = sum * 0.1 * 0.1 * 0.1, sphere = 4.0 / 3.0 * kPi * r * r * r;
    double q = std::pow(1.5514, -2.0 / 3.0), cut = 3.0 * std::erfc(1.5 * std::sqrt(kPi * q));
    EXPECT_LE(mass, sphere * (1.0 + 1e-5)) << "radius " << r;
    EXPECT_GE(mass, sphere * (1.0 - cut)) << "radius " << r;
  }
}

TEST(GaussianSampling, GridReachesTwoRadiiAndASpacingPastTheBox) {
  int ni, nj, nk;
  point3 o;
  vok_setup_8cell({-1.0, 0.0, 2.0, 3.0, 0.5, 2.0}, &ni, &nj, &nk, &o, 1.5, 0.5);
  EXPECT_DOUBLE_EQ(o.x, -4.5);
  EXPECT_DOUBLE_EQ(o.y, -3.5);
  EXPECT_DOUBLE_EQ(o.z, -1.5);
  // Spans 11, 7.5 and 7: whole multiples of 0.5 take no extra point.
  EXPECT_EQ(ni, 22);
  EXPECT_EQ(nj, 15);
  EXPECT_EQ(nk, 14);
  vok_setup_8cell({0, 0, 0, 0.3, 0, 0}, &ni, &nj, &nk, &o, 1.0, 0.7);
  EXPECT_EQ(ni, 9);  // span 5.7 = 8.14 spacings
}

// ---------------------------------------------------------------------------
// Surfaces of small molecules

// An isolated atom's surface is its sphere (radius plus the probe of its
// kind). Vertices lie on linear interpolants of the density between grid
// points, and culling moves a vertex to the midpoint of an edge at most about
// a spacing long, a chord whose sag is h^2 / (8 r); both errors are
// second order in h, and h^2 / r bounds them with room.
TEST_F(msurface, OneAtomGivesItsSphere) {
  struct {
    const char *name;
    float radius;
    double apolar, polar, h, want;
  } cases[] = {
      {"CA", 1.7f, 0.0, 0.0, 0.75, 1.7},
      {"CA", 1.7f, 0.0, 0.0, 0.4, 1.7},
      {"CA", 1.0f, 1.4, 0.5, 0.5, 2.4},
      {"OG", 1.5f, 1.4, 0.5, 0.5, 2.0},
  };
  for (const auto &c : cases) {
    point3 p = pt_make(0.6, -0.3, 0.2);
    make_molecule(&slot, {{c.name, p, c.radius, ' ', 1}});
    message_capture quiet;
    ASSERT_EQ(make(0, c.apolar, c.polar, c.h, 1.0), 1);
    ASSERT_GT(record.n_triangles, 100);
    double worst = 0.0;
    for (int v = 0; v < record.n_vertices; v++) worst = std::fmax(worst, std::fabs(d_ptpt(record.vertices[v], p) - c.want));
    EXPECT_LT(worst, c.h * c.h / c.want) << c.name << " at " << c.h;
    EXPECT_EQ(open_edges(record), 0) << c.name;
    EXPECT_NEAR(record.extent, d_ptpt(pt_zero(), p) + c.want, c.h);
    EXPECT_EQ(record.kind, 0);
    EXPECT_EQ(record.cull, 1);
    EXPECT_EQ(record.apolar_probe, c.apolar);
    EXPECT_EQ(record.polar_probe, c.polar);
    delete_msurf(&record);
  }
}

TEST_F(msurface, SelectsAtomsAsTheRadiusRuleSays) {
  make_molecule(&slot, {{"CA", {0, 0, 0}, 1.7f, ' ', 1},
                        {"CB", {0, 0, 0}, 1.7f, 'A', 1},
                        {"CG", {0, 0, 0}, 1.7f, 'B', 1},
                        {"CD", {0, 0, 0}, 1.7f, ' ', 0},
                        {"HA", {0, 0, 0}, 0.0f, ' ', 1},
                        {"HB", {0, 0, 0}, 1.2f, ' ', 1},
                        {"CE", {0, 0, 0}, 0.0f, ' ', 1}});
  struct {
    const char *what;
    int atom, hydrogens;
    float want;
  } cases[] = {
      {"plain atom", 0, 0, 1.7f},          {"alternate location A", 1, 0, 1.7f},
      {"alternate location B", 2, 0, 0.0f}, {"switched off", 3, 0, 0.0f},
      {"hydrogen not asked for", 5, 0, 0.0f}, {"hydrogen asked for", 5, 1, 1.2f},
      {"hydrogen without radius", 4, 1, 1.0f}, {"heavy atom without radius", 6, 1, 0.0f},
  };
  mol_select(1);
  for (const auto &c : cases) EXPECT_EQ(vok_msurface_radius(c.atom, c.hydrogens), c.want) << c.what;
}

// Atoms left out make no surface of their own: a kept atom at the origin and
// one left out of each kind far away give one sphere.
TEST_F(msurface, LeftOutAtomsShapeNothing) {
  make_molecule(&slot, {{"CA", {0, 0, 0}, 1.7f, ' ', 1},
                        {"CG", {12, 0, 0}, 1.7f, 'B', 1},
                        {"CD", {0, 12, 0}, 1.7f, ' ', 0},
                        {"HB", {0, 0, 12}, 1.2f, ' ', 1},
                        {"CE", {-12, 0, 0}, 0.0f, ' ', 1}});
  message_capture m;
  ASSERT_EQ(make(0, 0.0, 0.0, 0.5, 1.0), 1);
  EXPECT_NE(m.text().find("Found 1 surface segments"), std::string::npos);
  EXPECT_LT(record.extent, 2.0);
}

TEST_F(msurface, NoUsableAtomWarnsAndLeavesTheMeshesEmpty) {
  make_molecule(&slot, {{"CA", {0, 0, 0}, 1.7f, ' ', 0}, {"HA", {1, 0, 0}, 1.2f, ' ', 1}});
  msurface_record &samples = slot.surfaces[SURFACE_SAMPLES];
  {
    message_capture quiet;
    ASSERT_EQ(vok_gaussian_surface(&slot, 0, 1, 0, &samples, 0.0, 0.0, 0.5, 1.0), 1);
  }
  int kept = samples.n_triangles;
  ASSERT_GT(kept, 0);
  slot.surfaces[SURFACE_SKIN].kind = 0;  // a surface the calls must drop
  busy_calls.clear();
  vok_set_busy_cursor_hook(record_busy);
  message_capture m;
  EXPECT_EQ(vok_gaussian_surface(&slot, 0, 0, 0, &samples, 0.0, 0.0, 0.5, 1.0), 0);
  EXPECT_EQ(make(0, 0.0, 0.0, 0.5, 1.0), 0);
  vok_set_busy_cursor_hook(nullptr);
  EXPECT_EQ(occurrences(m.text(), "*Warning* No enabled atoms in molecule. Can't make a surface.\n"), 2u) << m.text();
  EXPECT_EQ(samples.n_triangles, kept);  // the dot samples keep what they held
  EXPECT_EQ(slot.surfaces[SURFACE_SKIN].kind, -1);
  EXPECT_EQ(slot.surfaces[SURFACE_SHOWN].n_vertices, -1);
  EXPECT_EQ(record.kind, -1);
  EXPECT_TRUE(busy_calls.empty());
}

// The second identical call finds the record up to date; any shaping input
// that changes remakes it, and the busy cursor goes up and down around each
// build.
TEST_F(msurface, RemakesOnlyWhenAnInputChanges) {
  make_molecule(&slot, {{"CA", {0, 0, 0}, 1.7f, ' ', 1}, {"HA", {1, 0, 0}, 1.2f, ' ', 1}});
  busy_calls.clear();
  vok_set_busy_cursor_hook(record_busy);
  message_capture m;
  const std::string made = "Contouring surface for molecule 1abc.";
  ASSERT_EQ(make(0, 0.0, 0.0, 0.5, 1.0), 1);
  ASSERT_EQ(make(0, 0.0, 0.0, 0.5, 1.0), 1);
  EXPECT_EQ(occurrences(m.text(), made), 1u);
  EXPECT_EQ(occurrences(m.text(), "Contoured "), 1u);
  EXPECT_EQ(busy_calls, (std::vector<int>{1, 0}));
  struct {
    const char *what;
    int hydrogens, cull;
    double apolar, polar, h, s;
  } changes[] = {{"hydrogens", 1, 1, 0, 0, 0.5, 1}, {"culling", 1, 0, 0, 0, 0.5, 1}, {"apolar probe", 1, 0, 1, 0, 0.5, 1},
                 {"polar probe", 1, 0, 1, 1, 0.5, 1}, {"spacing", 1, 0, 1, 1, 0.6, 1},  {"softness", 1, 0, 1, 1, 0.6, 2}};
  size_t count = 1;
  for (const auto &c : changes) {
    ASSERT_EQ(make(c.hydrogens, c.apolar, c.polar, c.h, c.s, c.cull), 1);
    EXPECT_EQ(occurrences(m.text(), made), ++count) << c.what;
  }
  vok_set_busy_cursor_hook(nullptr);
  EXPECT_EQ(record.hydrogens, 1);
  EXPECT_EQ(record.softness, 2.0);
  EXPECT_EQ(record.spacing, 0.6);
  EXPECT_NEAR(vok_gaussian_threshold(), 0.308304637178304, 1e-12);  // the last softness stays set
}

// Remaking a record that the slot does not drop (the dot samples) must
// release what it held: the allocator returns to the same level.
TEST_F(msurface, DotSampleRecordReleasesItsOldArrays) {
  make_molecule(&slot, {{"CA", {0, 0, 0}, 1.7f, ' ', 1}, {"CB", {1.5, 0, 0}, 1.7f, ' ', 1}});
  msurface_record &samples = slot.surfaces[SURFACE_SAMPLES];
  message_capture quiet;
  ASSERT_EQ(vok_gaussian_surface(&slot, 0, 0, 0, &samples, 0.0, 0.0, 0.5, 1.0), 1);
  samples.colours = (unsigned int *)vok_vm_get_0(sizeof(unsigned int) * (size_t)samples.n_vertices);
  int64_t level = vok_vm_total();
  for (int round = 0; round < 8; round++) {
    ASSERT_EQ(vok_gaussian_surface(&slot, 0, 0, 0, &samples, 0.0, 0.0, 0.5, 2.0), 1);
    ASSERT_EQ(vok_gaussian_surface(&slot, 0, 0, 0, &samples, 0.0, 0.0, 0.5, 1.0), 1);
  }
  EXPECT_EQ(samples.colours, nullptr);
  EXPECT_LE(vok_vm_total(), level);  // nothing piled up
}

TEST_F(msurface, DisplayedSurfaceTakesTheMeshSettings) {
  make_molecule(&slot, {{"CA", {0, 0, 0}, 1.7f, ' ', 1}});
  slot.mesh = {1, 0, 1, 0.6, 1.5, 0.3, 2.0, 2.0, 1, 0, 1, 0, 0, 1.0};  // docking probes play no part here
  message_capture m;
  ASSERT_EQ(vok_calculate_msurface(&slot), 1);
  const msurface_record &shown = slot.surfaces[SURFACE_SHOWN];
  EXPECT_GT(shown.n_triangles, 0);
  EXPECT_EQ(shown.spacing, 0.6);
  EXPECT_EQ(shown.softness, 1.5);
  EXPECT_EQ(shown.apolar_probe, 0.3);
  EXPECT_EQ(shown.polar_probe, 0.3);
  EXPECT_EQ(shown.hydrogens, 1);
  EXPECT_EQ(shown.cull, 1);
  // A mesh type names the function of a function surface, which replaces it.
  slot.mesh.mesh_type = 2;
  EXPECT_EQ(vok_calculate_msurface(&slot), 1);
  EXPECT_EQ(shown.kind, 2);
  EXPECT_EQ(shown.spacing, 0.6);
  EXPECT_EQ(shown.apolar_probe, 2.0);  // the docking probes shape function surfaces
}

TEST_F(msurface, BadSpacingIsRefused) {
  make_molecule(&slot, {{"CA", {0, 0, 0}, 1.7f, ' ', 1}});
  for (double h : {0.0, -0.5, std::nan("")}) {
    message_capture m;
    EXPECT_EQ(make(0, 0.0, 0.0, h, 1.0), 0) << h;
    EXPECT_NE(m.text().find("*Error* Surface grid spacing"), std::string::npos) << h;
  }
}

// A spacing of 1e-9 A or 1e308 A, or an atom grown by a probe of 1e300 A,
// once cast counts of infinity to int and asked for a negative amount of
// memory; the grid is refused from its size in double before any cast or
// allocation.
TEST_F(msurface, GridTooLargeIsRefusedBeforeItIsSized) {
  make_molecule(&slot, {{"CA", {0, 0, 0}, 1.7f, ' ', 1}, {"CB", {3, 0, 0}, 1.7f, ' ', 1}});
  const struct {
    double apolar, polar, h;
  } cases[] = {{0.0, 0.0, 1e-9}, {0.0, 0.0, 1e308}, {1e300, 1e300, 0.6}, {0.0, 0.0, HUGE_VAL}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.apolar) + " " + std::to_string(c.h));
    message_capture m;
    EXPECT_EQ(make(0, c.apolar, c.polar, c.h, 1.0), 0);
    EXPECT_NE(m.text().find("*Error* Surface grid at "), std::string::npos) << m.text();
    EXPECT_EQ(m.text().find("allocate"), std::string::npos) << m.text();
  }
  int ni = -1, nj = -1, nk = -1;
  point3 o;
  EXPECT_EQ(vok_setup_8cell({0, 0, 0, 1, 1, 1}, &ni, &nj, &nk, &o, 1.0, 1e-9), 0);
  EXPECT_EQ(ni + nj + nk, 0);
  EXPECT_EQ(vok_setup_8cell({0, 0, 0, 1, 1, 1}, &ni, &nj, &nk, &o, 1.0, 0.5), 1);
}

// ---------------------------------------------------------------------------
// The bundled structures

namespace {

struct union_volume {
  double volume, sigma;  // Monte Carlo estimate and its standard error
};

// Monte Carlo volume of the union of the spheres, n samples in their box,
// each tested against the spheres of its cell and the 26 around it.
union_volume monte_carlo(const std::vector<point3> &c, const std::vector<double> &r, int n) {
  double rmax = 0.0;
  bounding_box box = box_pt(c[0]);
  for (size_t a = 0; a < c.size(); a++) box = box_boxpt(box, c[a]), rmax = std::fmax(rmax, r[a]);
  double lo[3] = {box.xmin - rmax, box.ymin - rmax, box.zmin - rmax};
  double hi[3] = {box.xmax + rmax, box.ymax + rmax, box.zmax + rmax};
  double cell = 2.0 * rmax;
  int dim[3];
  for (int a = 0; a < 3; a++) dim[a] = (int)((hi[a] - lo[a]) / cell) + 1;
  std::vector<std::vector<int>> cells((size_t)dim[0] * dim[1] * dim[2]);
  auto cell_of = [&](point3 p, int *ijk) {
    double x[3] = {p.x, p.y, p.z};
    for (int a = 0; a < 3; a++) ijk[a] = std::min(dim[a] - 1, std::max(0, (int)((x[a] - lo[a]) / cell)));
  };
  for (size_t a = 0; a < c.size(); a++) {
    int ijk[3];
    cell_of(c[a], ijk);
    cells[idx_ijk(ijk[0], ijk[1], ijk[2], dim[0], dim[1])].push_back((int)a);
  }
  std::mt19937 g(2024);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  int inside = 0;
  for (int s = 0; s < n; s++) {
    point3 p = pt_make(lo[0] + (hi[0] - lo[0]) * u(g), lo[1] + (hi[1] - lo[1]) * u(g), lo[2] + (hi[2] - lo[2]) * u(g));
    int ijk[3];
    cell_of(p, ijk);
    bool in = false;
    for (int dk = -1; dk <= 1 && !in; dk++)
      for (int dj = -1; dj <= 1 && !in; dj++)
        for (int di = -1; di <= 1 && !in; di++) {
          int i = ijk[0] + di, j = ijk[1] + dj, k = ijk[2] + dk;
          if (i < 0 || j < 0 || k < 0 || i >= dim[0] || j >= dim[1] || k >= dim[2]) continue;
          for (int a : cells[idx_ijk(i, j, k, dim[0], dim[1])])
            if (d2_ptpt(p, c[a]) < r[a] * r[a]) {
              in = true;
              break;
            }
        }
    inside += in;
  }
  double whole = (hi[0] - lo[0]) * (hi[1] - lo[1]) * (hi[2] - lo[2]), f = (double)inside / n;
  return {whole * f, whole * std::sqrt(f * (1 - f) / n)};
}

const char *const kStructures[] = {"1PPE/1PPE_r_u.pdb", "1PPE/1PPE_l_u.pdb", "2SNI/2SNI_r_u.pdb",
                                   "2SNI/2SNI_l_u.pdb", "7CEI/7CEI_r_u.pdb", "7CEI/7CEI_l_u.pdb"};

}  // namespace

// Closed, and enclosing at least the union of the atoms' spheres. The
// union is inside the level set exactly; the mesh cuts corners of it by the
// sag of its edges: chords of length up to about 2h across spheres of
// radius at least r_min sag by at most (2h)^2 / (8 r_min) = h^2 / (2 r_min),
// over the whole area. The Monte Carlo estimate gets four standard errors.
TEST_F(msurface, BundledStructuresAreClosedAndHoldTheirAtoms) {
  const double h = 0.75;
  for (const char *file : kStructures)
    for (double probe : {0.0, 1.4}) {
      {
        message_capture quiet;
        ASSERT_EQ(open_molecule(&slot, 0, 1, (std::string(VOK_SOURCE_DIR "/examples/") + file).c_str()), 1) << file;
        ASSERT_EQ(make(0, probe, probe, h, 1.0, 1), 1) << file;
      }
      ASSERT_GT(record.n_triangles, 1000) << file;
      EXPECT_EQ(open_edges(record), 0) << file << " probe " << probe;
      // The atoms as the surface reads them, in the docking frame.
      std::vector<point3> c;
      std::vector<double> r;
      double r_min = 1e9;
      mol_select(slot.store);
      rigid_transform saved = mol_get_transform(), frame;
      vok_model_to_origin(&frame, &slot, 0);
      mol_transform(tf_tftf(saved, frame));
      int first, last;
      vok_model_atoms(&slot, 0, &first, &last);
      for (int i = first; i <= last; i++) {
        float radius = vok_msurface_radius(i, 0);
        if (radius <= 0.0f) continue;
        c.push_back(mol_atom_pt(i));
        r.push_back((double)radius + probe);
        r_min = std::fmin(r_min, r.back());
      }
      mol_transform(saved);
      union_volume mc = monte_carlo(c, r, 400000);
      double enclosed = label_volume(record, 1) - label_volume(record, 2);
      double slack = surface_area(record) * h * h / (2.0 * r_min) + 4.0 * mc.sigma;
      EXPECT_GE(enclosed, mc.volume - slack) << file << " probe " << probe << ": union " << mc.volume;
      delete_msurf(&record);
    }
}
