// Grid functions and function surfaces. Oracles: anlm_value_h and
// anlm_value_t (checked against multiple-precision tables in the expansion
// tests), a finite-difference Laplacian of those values, the geometry of a
// single ball, and the worker protocol's own invariants (serial = forked,
// the shared segments given back).
#include "../runtime/vok_capture.h"
#include "coeffs_fixture.h"
#include "vok_anlm.h"
#include "vok_coeffs.h"
#include "vok_fnval.h"
#include "vok_general_state.h"
#include "vok_lock.h"
#include "vok_msurface.h"
#include "vok_rnl.h"
#include "vok_search_settings.h"
#include "vok_surface_hooks.h"
#include "vok_task.h"
#include "vok_test_util.h"
#include "vok_vm.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A random expansion of order N whose coefficients fall off with n, as a
// molecule's do, so that values stay of order one.
std::vector<double> smooth_vector(int N, unsigned seed) {
  std::vector<double> a = random_vector(anlm_size(N), seed);
  for (int n = 1; n <= N; n++)
    for (int i = anlm_index(n, 0, 0); i < anlm_index(n + 1, 0, 0) && i < (int)a.size(); i++) a[i] /= n;
  return a;
}

double value(int gto, int N, const std::vector<double> &a, point3 p) {
  polar_point q = pp_pt(p);
  return gto ? anlm_value_h(N, a.data(), q.r, q.theta, q.phi) : anlm_value_t(N, a.data(), q.r, q.theta, q.phi);
}

// Segments of System V shared memory that this process created, as ipcs
// lists them.
int own_segments() {
  std::ifstream in("/proc/sysvipc/shm");
  std::string line;
  std::getline(in, line);
  int n = 0;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    long key, id, perms, size, cpid;
    f >> key >> id >> perms >> size >> cpid;
    if (cpid == getpid()) n++;
  }
  return n;
}

std::vector<float> grid(int gto, int N, const std::vector<double> &a, point3 o, int n, double h) {
  std::vector<float> out((size_t)n * n * n, -99.0f);
  message_capture quiet;
  EXPECT_EQ(vok_grid_fn(nullptr, 0, gto, N, a.data(), o, n, out.data(), h), 0);
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Evaluation

TEST(GridFunction, NodeValuesEqualTheExpansionAtTheNodes) {
  vok_setup_tasks(0, 0);
  const int N = 9, n = 7;
  const double h = 1.7;
  const point3 o = {-5.1, -4.0, -6.3};
  for (int gto : {1, 0}) {
    std::vector<double> a = smooth_vector(N, 5u + gto);
    std::vector<float> g = grid(gto, N, a, o, n, h);
    for (int k = 0; k < n; k++)
      for (int j = 0; j < n; j++)
        for (int i = 0; i < n; i++) {
          double want = value(gto, N, a, pt_make(o.x + h * i, o.y + h * j, o.z + h * k));
          EXPECT_NEAR(g[i + n * j + n * n * k], want, 1e-5 * (1.0 + std::fabs(want)))
              << (gto ? "GTO" : "ETO") << " node " << i << "," << j << "," << k;
        }
  }
}

TEST(GridFunction, PointEvaluatorsTakeEachVectorInItsBasis) {
  const int N = 7;
  std::vector<std::vector<double>> a;
  for (unsigned s = 0; s < 4; s++) a.push_back(smooth_vector(N, 40u + s));
  std::vector<point3> pts = {{0, 0, 0}, {1.2, -0.4, 2.0}, {0, 0, -3.5}, {-2.2, 1.1, 0.3}};
  size_t c = pts.size();
  std::vector<float> o1(c), o2(c), o3(c), o4(c, 7.0f);
  ASSERT_EQ(vok_steric_fn((int)c, N, a[0].data(), a[1].data(), a[2].data(), nullptr, pts.data(), o1.data(),
                          o2.data(), o3.data(), o4.data()),
            0);
  for (size_t i = 0; i < c; i++) {
    EXPECT_NEAR(o1[i], value(1, N, a[0], pts[i]), 1e-5);
    EXPECT_NEAR(o3[i], value(1, N, a[2], pts[i]), 1e-5);
    EXPECT_EQ(o4[i], 0.0f) << "a missing vector gives zero";
  }
  ASSERT_EQ(vok_electro_fn((int)c, N, a[0].data(), a[1].data(), pts.data(), o1.data(), o2.data()), 0);
  for (size_t i = 0; i < c; i++) {
    EXPECT_NEAR(o1[i], 0.125 * value(0, N, a[0], pts[i]), 1e-5) << "the potential is scaled by 1/8";
    EXPECT_NEAR(o2[i], value(0, N, a[1], pts[i]), 1e-5);
  }
  ASSERT_EQ(vok_electro_fn((int)c, 0, a[0].data(), a[1].data(), pts.data(), o1.data(), o2.data()), 0);
  for (size_t i = 0; i < c; i++) EXPECT_EQ(o1[i] + o2[i], 0.0f) << "order 0 gives zeros";
}

// In the Gauss-Laguerre basis the Laplacian of an expansion whose top order
// is empty lies wholly inside the basis, so its coefficients must reproduce
// the pointwise Laplacian, here by central differences of the values.
TEST(SkinLaplacian, ReproducesTheLaplacianOfTheFunction) {
  const int N = 8;
  std::vector<double> a = smooth_vector(N, 77u), lap(anlm_size(N));
  for (int i = anlm_index(N, 0, 0); i < anlm_size(N); i++) a[i] = 0.0;
  message_capture m;
  vok_skin_laplacian(N, a.data(), lap.data());
  EXPECT_NE(m.text().find("Laplacian to N = 8 done in "), std::string::npos);
  const double e = 1e-3;
  for (point3 p : {point3{0.3, 0.2, 0.9}, point3{-1.5, 0.7, 0.4}, point3{0.1, -2.0, -1.2}}) {
    double fd = -6.0 * value(1, N, a, p);
    for (int axis = 0; axis < 3; axis++)
      for (double s : {-e, e}) {
        point3 q = p;
        (axis == 0 ? q.x : axis == 1 ? q.y : q.z) += s;
        fd += value(1, N, a, q);
      }
    fd /= e * e;
    EXPECT_NEAR(value(1, N, lap, p), fd, 1e-4 * (1.0 + std::fabs(fd)));
  }
}

TEST(HistogramLevel, FallsInTheFullestBin) {
  const struct {
    const char *name;
    std::vector<float> v;
    float level;
    int bin;
  } cases[] = {
      // 0..1 with most values in bin 5 (0.25..0.30): 0 + 1 x 6.5 x 0.05.
      {"fullest bin", {0.0f, 0.26f, 0.27f, 0.28f, 0.5f, 1.0f}, 0.325f, 6},
      // Most values in the top bin: 0.9 x max caps 20.5 x 0.05 of the range.
      {"capped", {0.0f, 1.0f, 1.0f, 1.0f}, 0.9f, 21},
      // A flat grid has no bins: its level is its one value.
      {"flat grid", {0.4f, 0.4f, 0.4f}, 0.4f, 1},
  };
  for (const auto &c : cases) {
    float lo = *std::min_element(c.v.begin(), c.v.end()), hi = *std::max_element(c.v.begin(), c.v.end());
    message_capture m;
    EXPECT_FLOAT_EQ(vok_histogram_level(c.v.data(), c.v.size(), lo, hi), c.level) << c.name;
    EXPECT_NE(m.text().find("Colour contouring on bin " + std::to_string(c.bin) + " = "), std::string::npos)
        << c.name << ": " << m.text();
  }
}

// ---------------------------------------------------------------------------
// Forked grids

TEST(GridSlices, TasksTakeTheSlicesByTheirIndexModuloT) {
  const std::vector<std::vector<int>> expected = {{0, 3, 6}, {1, 4}, {2, 5}};
  for (int t = 0; t < 3; t++) {
    std::vector<int> got(7);
    got.resize(vok_grid_slices(t, 3, 7, got.data()));
    EXPECT_EQ(got, expected[t]) << "task " << t;
  }
}

TEST(GridForked, SerialAndForkedGridsAgreeAndGiveTheirSegmentsBack) {
  vok_alloc_locks();
  const int N = 10, n = 7;
  std::vector<double> a = smooth_vector(N, 3u);
  const point3 o = {-6.0, -6.0, -6.0};
  vok_setup_tasks(0, 0);
  std::vector<float> serial = grid(1, N, a, o, n, 2.0);
  int segments = own_segments();
  int64_t held = vok_sm_total();
  for (int T : {2, 4}) {
    vok_setup_tasks(T, 0);
    message_capture m;
    std::vector<float> out((size_t)n * n * n, -99.0f);
    ASSERT_EQ(vok_grid_fn(nullptr, 0, 1, N, a.data(), o, n, out.data(), 2.0), 0);
    EXPECT_NE(m.text().find("using " + std::to_string(T) + " Tasks"), std::string::npos) << m.text();
    EXPECT_EQ(out, serial) << T << " tasks";
    EXPECT_EQ(vok_sm_total(), held);
    EXPECT_EQ(own_segments(), segments) << "the grid's segment was removed";
  }
  vok_setup_tasks(0, 0);
  vok_free_locks();
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a child was left unreaped";
}

// ---------------------------------------------------------------------------
// Function surfaces

namespace {

struct FunctionSurface : ::testing::Test {
  molecule_slot slot{};
  msurface_record record{};
  static void SetUpTestSuite() { vok_surface_install_hooks(); }
  void SetUp() override {
    vok_setup_tasks(0, 0);
    vok_search_settings_init();
    vok_general_state_init();
    delete_msurf(&record);
    // One carbon of radius 1.7 at the origin, docking probes of 1.0.
    make_molecule(&slot, 1, {{"ALA", "1", "CB", {0, 0, 0}, 0.5f, ' ', 1}});
    slot.mesh = {1, 0, 0, 0.75, 1.0, 0.0, 1.0, 1.0, 1, 0, 1, 0, 0, 1.0};
    slot.shape_order = slot.elec_order = slot.probe_order = -1;
  }
  void TearDown() override {
    delete_msurf(&record);
    close_molecule(&slot);
  }
  int make(int kind, int N = 16, double h = 0.8, double d = 0.0) {
    return vok_function_surface(&slot, 0, 0, 1, kind, N, 0, &record, h, 1.0, d);
  }
};

// Radii of the record's vertices: smallest, largest and mean.
struct radius_spread {
  double lo = 1e9, hi = 0.0, mean = 0.0;
};
radius_spread radii(const msurface_record &r) {
  radius_spread s;
  for (int v = 0; v < r.n_vertices; v++) {
    double d = std::sqrt(square_vector(v_pt(r.vertices[v])));
    s.lo = std::fmin(s.lo, d), s.hi = std::fmax(s.hi, d), s.mean += d / r.n_vertices;
  }
  return s;
}

}  // namespace

// The exterior skin of a ball of radius 1.7 with a 1.0 probe is the shell
// between the atom (1.7) and the probe-grown surface (2.7): its iso-surface
// at 0.25 wraps that shell on both sides within 1.2 Angstrom: the marked
// cells of 0.8 Angstrom reach half a cell diagonal past the shell, and the
// truncation at order 16 blurs the edge. The outer sheet has the larger
// area, so the mean radius lies outside the shell's middle (2.2).
TEST_F(FunctionSurface, ExteriorSkinOfOneBallLiesNearItsSurface) {
  message_capture m;
  ASSERT_EQ(make(FN_EXTERIOR), 1) << m.text();
  ASSERT_GT(record.n_vertices, 0);
  radius_spread r = radii(record);
  EXPECT_GT(r.lo, 1.7 - 1.2);
  EXPECT_LT(r.hi, 2.7 + 1.2);
  EXPECT_GT(r.mean, 2.2);
  EXPECT_LT(r.mean, 2.7 + 0.8);
  EXPECT_EQ(record.kind, FN_EXTERIOR);
  EXPECT_EQ(record.order, 16);
  EXPECT_NEAR(record.extent, r.hi, 1e-9);
  EXPECT_NE(m.text().find("Grid data range: ["), std::string::npos);
  EXPECT_EQ(slot.models[0].function_built, 1);
}

TEST_F(FunctionSurface, RepeatRequestDoesNothingAndPrintsNothing) {
  ASSERT_EQ(make(FN_INTERIOR), 1);
  const point3 *vertices = record.vertices;
  message_capture m;
  ASSERT_EQ(make(FN_INTERIOR), 1);
  EXPECT_EQ(m.text(), "");
  EXPECT_EQ(record.vertices, vertices);
}

TEST_F(FunctionSurface, KindsOutsideOneToFiveAreRefused) {
  for (int kind : {0, 6, -1}) {
    message_capture m;
    EXPECT_EQ(make(kind), 0) << kind;
    EXPECT_NE(m.text().find("Function surface kind " + std::to_string(kind) + " is not one of 1 to 5."),
              std::string::npos)
        << m.text();
    EXPECT_EQ(record.n_vertices <= 0, true);
  }
}

TEST_F(FunctionSurface, LaplacianAndChargeKindsContour) {
  for (int kind : {FN_EXTERIOR_LAPLACIAN, FN_CHARGE}) {
    message_capture m;
    ASSERT_EQ(make(kind, 10), 1) << kind << m.text();
    EXPECT_EQ(record.kind, kind);
    if (kind == FN_EXTERIOR_LAPLACIAN) {
      EXPECT_NE(m.text().find("Colour contouring on bin"), std::string::npos);
    }
  }
  EXPECT_NE(slot.models[0].coeffs.elec[COEFF_CHARGE], nullptr);
}

// The function surface keeps its key on the slot and leaves the skin
// record's fields to describe the surface the skin record holds.
TEST_F(FunctionSurface, SkinKeyLivesOnTheSlotNotInTheSkinRecord) {
  ASSERT_EQ(make(FN_EXTERIOR, 12, 0.8), 1);
  const function_skin_key &key = slot.function_key;
  EXPECT_EQ(key.set, 1);
  EXPECT_EQ(key.order, 12);
  EXPECT_EQ(key.spacing, 0.8);
  const msurface_record &skin = slot.surfaces[SURFACE_SKIN];
  EXPECT_EQ(skin.kind, 0);
  EXPECT_EQ(skin.spacing, 0.8);  // the Gaussian surface made at this spacing
  // A search-built pair at another spacing on a fresh slot: the first
  // function surface drops it, since the key starts unset.
  close_molecule(&slot);
  make_molecule(&slot, 1, {{"ALA", "1", "CB", {0, 0, 0}, 0.5f, ' ', 1}});
  slot.mesh = {1, 0, 0, 0.75, 1.0, 0.0, 1.0, 1.0, 1, 0, 1, 0, 0, 1.0};
  ASSERT_EQ(vok_skin_alloc(&slot, 0, 12, 0), 0);
  slot.shape_order = 12;
  slot.models[0].coeffs.shape[0][0] = 12345.0;
  ASSERT_EQ(make(FN_EXTERIOR, 12, 0.8), 1);
  EXPECT_NE(slot.models[0].coeffs.shape[0][0], 12345.0);
  EXPECT_EQ(slot.models[0].function_built, 1);
}

TEST_F(FunctionSurface, FunctionBuiltMarkFollowsThePair) {
  ASSERT_EQ(make(FN_EXTERIOR, 8), 1);
  model_record *m = &slot.models[0];
  EXPECT_EQ(vok_skin_function_built(m), 1);
  message_capture quiet;
  ASSERT_EQ(vok_skin_copy(&slot, 0, 1, 8, 0), 0);
  EXPECT_EQ(vok_skin_function_built(&slot.models[1]), 1) << "copied with the pair";
  ASSERT_EQ(vok_skin_alloc(&slot, 1, 8, 0), 0);
  EXPECT_EQ(vok_skin_function_built(&slot.models[1]), 0) << "cleared when the pair is freed";
  delete_molecule_gto(&slot, -1);
  EXPECT_EQ(vok_skin_function_built(m), 0);
  EXPECT_EQ(slot.function_key.set, 0);
}

TEST_F(FunctionSurface, DisplayedSurfaceTakesTheMeshFunction) {
  gs.harmonic_order = 8;
  slot.mesh.mesh_type = FN_INTERIOR;
  slot.sigma_tau_shift = 0.0;
  message_capture quiet;
  ASSERT_EQ(vok_calculate_msurface(&slot), 1);
  const msurface_record &shown = slot.surfaces[SURFACE_SHOWN];
  EXPECT_EQ(shown.kind, FN_INTERIOR);
  EXPECT_EQ(shown.order, 8);
  EXPECT_GT(shown.n_vertices, 0);
}

// ---------------------------------------------------------------------------
// Property values at the vertices

TEST_F(FunctionSurface, ElectrostaticValuesAreTheExpansionsAtTheVertices) {
  gs.harmonic_order = 6;
  slot.mesh.mesh_type = 0;
  message_capture m;
  ASSERT_EQ(vok_calculate_msurface(&slot), 1);
  ASSERT_EQ(vok_electro_compute(&slot), 0) << m.text();
  const msurface_record &r = slot.surfaces[SURFACE_SHOWN];
  const model_coeffs &c = slot.models[0].coeffs;
  std::vector<double> pot(c.elec[COEFF_POTENTIAL], c.elec[COEFF_POTENTIAL] + anlm_size(6));
  std::vector<double> rho(c.elec[COEFF_CHARGE], c.elec[COEFF_CHARGE] + anlm_size(6));
  float lo = 1e30f, hi = -1e30f;
  for (int v = 0; v < r.n_vertices; v += 7) {
    EXPECT_NEAR(r.values[MSURF_POTENTIAL][v], 0.125 * value(0, 6, pot, r.vertices[v]), 1e-4);
    EXPECT_NEAR(r.values[MSURF_CHARGE][v], value(0, 6, rho, r.vertices[v]), 1e-4);
  }
  for (int v = 0; v < r.n_vertices; v++)
    lo = std::fmin(lo, r.values[MSURF_POTENTIAL][v]), hi = std::fmax(hi, r.values[MSURF_POTENTIAL][v]);
  EXPECT_EQ(r.ranges[MSURF_POTENTIAL][0], lo);
  EXPECT_EQ(r.ranges[MSURF_POTENTIAL][1], hi);
  EXPECT_NE(m.text().find("Calculated surface electrostatics to N=6 at "), std::string::npos);
  EXPECT_NE(m.text().find("Electrostatic Potential (mV):   "), std::string::npos);
}

TEST_F(FunctionSurface, ProbeValuesAreReportedForAllFourProbes) {
  gs.harmonic_order = 6;
  message_capture m;
  slot.mesh.mesh_type = 0;
  ASSERT_EQ(vok_calculate_msurface(&slot), 1);
  ASSERT_EQ(vok_grid_compute(&slot), 0) << m.text();
  const msurface_record &r = slot.surfaces[SURFACE_SHOWN];
  for (int p = MSURF_PROBE_1; p <= MSURF_PROBE_4; p++) ASSERT_NE(r.values[p], nullptr);
  EXPECT_NE(m.text().find("Calculated surface grid potentials to N=6 at "), std::string::npos);
  EXPECT_NE(m.text().find("Probe 4 Energy (KJ/mol):   "), std::string::npos);
}
