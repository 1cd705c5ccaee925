// Shape skins: the interior expansion of one atom against scipy's quadrature
// of its ball, the marking rules on synthetic atoms and surfaces, the dealing
// of marked cells to tasks, serial against forked integration, the slot
// wrapper, and the shared work blocks and shape vectors of vok_coeffs; then
// the variants the program does not call: the density marking against a
// numpy sampling of two atoms, the shell test's dump against the midpoint rule
// of its cells, and the envelopes against exact quadratures of the
// icosahedron.
#include "../molecule/mol_fixture.h"
#include "../numerics/oracle_rows.h"
#include "../runtime/vok_capture.h"
#include "vok_anlm.h"
#include "vok_coeffs.h"
#include "vok_lock.h"
#include "vok_mesh.h"
#include "vok_model.h"
#include "vok_molecule.h"
#include "vok_msurface.h"
#include "vok_shs.h"
#include "vok_skin.h"
#include "vok_surface_hooks.h"
#include "vok_task.h"
#include "vok_test_util.h"
#include "vok_vm.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A cubic flag grid and its geometry; centred on the frame origin unless an
// origin is given.
struct flag_grid {
  int n;
  double h;
  point3 o;
  std::vector<unsigned char> cells;
  flag_grid(int n_, double h_) : n(n_), h(h_), o{-n_ * h_ / 2, -n_ * h_ / 2, -n_ * h_ / 2}, cells((size_t)n_ * n_ * n_, 0) {}
  flag_grid(int n_, double h_, point3 o_) : n(n_), h(h_), o(o_), cells((size_t)n_ * n_ * n_, 0) {}
  unsigned char &at(int i, int j, int k) { return cells[i + (size_t)n * (j + (size_t)n * k)]; }
  // The cell whose centre is nearest p.
  unsigned char &near(point3 p) {
    return at((int)std::floor((p.x - o.x) / h), (int)std::floor((p.y - o.y) / h), (int)std::floor((p.z - o.z) / h));
  }
  int count(unsigned char bit) const {
    int c = 0;
    for (unsigned char f : cells) c += (f & bit) != 0;
    return c;
  }
};

typedef std::vector<double> vec;

double norm(const vec &v) {
  double s = 0;
  for (double x : v) s += x * x;
  return std::sqrt(s);
}

double distance(const vec &a, const vec &b) {
  double s = 0;
  for (size_t i = 0; i < a.size(); i++) s += (a[i] - b[i]) * (a[i] - b[i]);
  return std::sqrt(s);
}

// Marks atoms (and an optional surface) with bits 1 and 2; the two counts.
std::pair<int, int> mark(flag_grid &g, std::vector<point3> centres, std::vector<float> radii,
                         const skin_surface *surface = nullptr,
                         rigid_transform tf = tf_identity(), double apolar = 1.4, double polar = 1.4) {
  skin_atoms atoms = {(int)centres.size(), centres.data(), radii.data()};
  int ne = -1, ni = -1;
  message_capture quiet;
  EXPECT_EQ(vok_skin_mark(surface, tf, &atoms, g.n, g.o, 1, 2, g.cells.data(), g.h, apolar, polar, &ne, &ni), 0);
  return {ne, ni};
}

// The integrated vectors of a grid: two, or four with integrate2.
std::vector<vec> integrate(const flag_grid &g, int N, int nvec) {
  std::vector<vec> v(nvec, vec(anlm_size(N), 7.0));  // not zero: the integration must clear them
  if (nvec == 2)
    EXPECT_EQ(vok_skin_integrate(N, g.n, g.o, g.cells.data(), v[0].data(), v[1].data(), g.h), 0);
  else
    EXPECT_EQ(vok_skin_integrate2(N, g.n, g.o, g.cells.data(), v[0].data(), v[1].data(), v[2].data(),
                                  v[3].data(), g.h), 0);
  return v;
}

}  // namespace

// ---------------------------------------------------------------------------
// One atom against the quadrature of the core it marks

TEST(SkinOracle, InteriorOfOneAtomIntegratesItsCore) {
  auto rows = oracle_rows("skin_core_oracle.txt");
  ASSERT_GT(rows.size(), 1u);
  int N = (int)rows[0][0], n = (int)rows[0][3];
  double R = rows[0][1], h = rows[0][2];
  flag_grid g(n, h);
  auto counts = mark(g, {{0, 0, 0}}, {(float)R});
  EXPECT_EQ(counts.first, 0);
  message_capture quiet;
  std::vector<vec> v = integrate(g, N, 2);
  ASSERT_EQ(rows.size() - 1, (size_t)anlm_size(N));

  vec lattice;
  for (size_t i = 1; i < rows.size(); i++) lattice.push_back(rows[i][3]);
  double size = norm(lattice);
  EXPECT_EQ(norm(v[0]), 0.0) << "an atom alone marks no exterior skin";
  // The grid's error: the midpoint rule over the 15 x 15 x 15 cells of the
  // cube the atom marks is off by parts in ten thousand of the vector's
  // size; the terms the cube's symmetry forbids cancel between mirror cells.
  const double grid_error = 0.002 * size;
  for (size_t i = 1; i < rows.size(); i++) {
    int nn = (int)rows[i][0], l = (int)rows[i][1], m = (int)rows[i][2];
    double got = v[1][anlm_index(nn, l, m)];
    SCOPED_TRACE("n " + std::to_string(nn) + " l " + std::to_string(l) + " m " + std::to_string(m));
    EXPECT_NEAR(got, rows[i][3], 1e-10 * size) << "against the lattice sum of the marked centres";
    EXPECT_NEAR(got, rows[i][4], grid_error) << "against the cube's integral";
  }
}

// ---------------------------------------------------------------------------
// Marking rules

TEST(SkinMarking, AtomsBeyondTheHalfWidthAddNothingEvenWhenTheirBallReachesIn) {
  struct row {
    const char *name;
    point3 p;
    bool marks;
  } rows[] = {
      {"inside W", {3.4, 0, 0}, true},
      {"just beyond W on x", {3.7, 0, 0}, false},
      {"beyond W on a diagonal", {2.2, 2.2, 2.2}, false},
  };
  for (const row &r : rows) {
    flag_grid g(12, 0.6);  // W = 3.6
    auto c = mark(g, {r.p}, {2.0f});
    EXPECT_EQ(c.second > 0, r.marks) << r.name;
    EXPECT_EQ(c.second, g.count(2)) << r.name;
  }
}

// The marker steps half its reach each way: an atom of radius 2.0 marks the
// cube of 0.2 A samples out to 1.0 A on each axis (s = 11, 5 steps), corners
// included, and nothing beyond it, though the sphere reaches further.
TEST(SkinMarking, AtomMarksTheCubeOfHalfItsReach) {
  flag_grid g(33, 0.2);  // cell centres on the 0.2 A sub-lattice
  mark(g, {{0, 0, 0}}, {2.0f});
  struct row {
    point3 centre;
    bool marked;
  } rows[] = {
      {{1.0, 0, 0}, true},   {{0, -1.0, 0}, true},  {{0, 0, 1.0}, true}, {{1.0, 1.0, 1.0}, true},
      {{-1.0, 1.0, -1.0}, true}, {{1.2, 0, 0}, false}, {{0, 0, -1.2}, false}, {{1.8, 0, 0}, false},
  };
  for (const row &r : rows)
    EXPECT_EQ(g.near(r.centre) != 0, r.marked) << r.centre.x << " " << r.centre.y << " " << r.centre.z;
  EXPECT_EQ(g.count(2), 11 * 11 * 11);
}

TEST(SkinMarking, SamplesUpToOneCellBelowTheLowCornerLandInCellZero) {
  // A ball of radius 0.1 is the single sample at its centre; the grid's low
  // corner is put near the frame origin so that W does not interfere.
  struct row {
    double dx;       // sample offset from the low corner along x, in cells
    int expected_i;  // -1: dropped
  } rows[] = {{-1.5, -1}, {-1.001, -1}, {-0.999, 0}, {-0.5, 0}, {0.5, 0}, {1.5, 1}, {4.5, 4}};
  for (const row &r : rows) {
    flag_grid g(12, 0.6, {0.1, 0.1, 0.1});
    mark(g, {{0.1 + r.dx * 0.6, 0.1 + 0.3, 0.1 + 0.3}}, {0.1f});
    int found = -1;
    for (int i = 0; i < g.n; i++)
      if (g.at(i, 0, 0)) found = i;
    EXPECT_EQ(found, r.expected_i) << "offset " << r.dx;
    EXPECT_EQ(g.count(2), r.expected_i < 0 ? 0 : 1) << "offset " << r.dx;
  }
}

namespace {

// One triangle in the plane z = z0 around (x0, y0), wound so that its normal
// points along +z (up) or -z; label as given.
struct one_triangle {
  point3 v[3];
  int tri[1][3] = {{0, 1, 2}};
  uint16_t label[1];
  skin_surface s;
  one_triangle(double x0, double y0, double z0, bool up, uint16_t lab = 1) {
    v[0] = {x0 - 0.3, y0 - 0.3, z0};
    v[1] = {x0 + 0.6, y0 - 0.3, z0};
    v[2] = {x0 - 0.3, y0 + 0.6, z0};
    if (!up) std::swap(v[1], v[2]);
    label[0] = lab;
    s = {1, v, tri, label};
  }
};

}  // namespace

TEST(SkinMarking, ExteriorBallSitsInsideTheTriangleInTheDockingFrame) {
  // Probe radii 0.3 and 0.2 give b = 0.1: one sample at q = c - 0.1 u, c =
  // midpoint(midpoint(A, B), C), which lies on the other side of z = 0, a
  // cell boundary, from the outward side.
  struct row {
    const char *name;
    bool up;
    uint16_t label;
    vector3 shift;  // docking transform
    point3 expect;  // the marked point, or far away for none
  } rows[] = {
      {"outward +z", true, 1, {0, 0, 0}, {0.225, 0.45, -0.1}},
      {"outward -z", false, 1, {0, 0, 0}, {0.45, 0.225, 0.1}},
      {"moved by the docking transform", true, 1, {1.2, 0, 0}, {1.425, 0.45, -0.1}},
      {"secondary surface", true, 2, {0, 0, 0}, {99, 99, 99}},
      {"inner point beyond W", true, 1, {4.0, 0, 0}, {99, 99, 99}},
  };
  for (const row &r : rows) {
    flag_grid g(12, 0.6);
    one_triangle t(0.3, 0.3, 0.0, r.up, r.label);
    auto c = mark(g, {}, {}, &t.s, tf_v(r.shift), 0.3, 0.2);
    bool none = r.expect.x > 50;
    EXPECT_EQ(c.first, none ? 0 : 1) << r.name;
    if (!none) {
      EXPECT_EQ(g.near(r.expect), 1) << r.name;
    }
  }
}

TEST(SkinMarking, CellInBothSkinsCountsOnlyAsInterior) {
  flag_grid g(20, 0.6);
  one_triangle t(0, 0, 1.0, true);  // exterior ball of radius 0.7 around (0, 0.15, 0.3)
  flag_grid alone(20, 0.6);
  int exterior_alone = mark(alone, {}, {}, &t.s).first;
  auto c = mark(g, {{0, 0, -1.0}}, {1.8f}, &t.s);  // its core reaches z = 0
  EXPECT_EQ(g.count(1) + g.count(2), g.count(3)) << "no cell keeps both bits";
  EXPECT_EQ(c.first, g.count(1));
  EXPECT_EQ(c.second, g.count(2));
  EXPECT_GT(c.first, 0);
  EXPECT_LT(c.first, exterior_alone) << "the overlap went to the interior";
  int overlap = 0;
  for (size_t i = 0; i < g.cells.size(); i++) overlap += (alone.cells[i] & 1) && (g.cells[i] & 2);
  EXPECT_EQ(c.first + overlap, exterior_alone);
}

TEST(SkinMarking, ReportsCountsAndVolumes) {
  flag_grid g(10, 0.5);
  g.at(1, 1, 1) = 1;  // an exterior mark left by another call survives
  skin_atoms none = {0, nullptr, nullptr};
  message_capture cap;
  ASSERT_EQ(vok_skin_mark(nullptr, tf_identity(), &none, g.n, g.o, 1, 2, g.cells.data(), g.h, 1.4, 1.4,
                          nullptr, nullptr), 0);
  EXPECT_NE(cap.text().find("Generated 1 exterior and 0 interior skin grid cells.\n"), std::string::npos);
  EXPECT_NE(cap.text().find("Exterior skin volume = 0.12; interior skin volume = 0.00.\n"), std::string::npos);
  EXPECT_NE(cap.text().find("Volume sampling done in "), std::string::npos);
  cap.clear();
  EXPECT_EQ(vok_skin_mark(nullptr, tf_identity(), &none, 0, g.o, 1, 2, g.cells.data(), g.h, 1.4, 1.4,
                          nullptr, nullptr), -1);
  EXPECT_NE(cap.text().find("*Error* "), std::string::npos);
}

// ---------------------------------------------------------------------------
// Integration, serial

TEST(SkinIntegrate, EmptyGridGivesZeroVectorsAndSaysSo) {
  vok_setup_tasks(0, 0);
  flag_grid g(9, 0.6);
  message_capture cap;
  for (int nvec : {2, 4}) {
    cap.clear();
    for (const vec &v : integrate(g, 6, nvec)) EXPECT_EQ(norm(v), 0.0);
    EXPECT_NE(cap.text().find("\nCalculating skin coefficients to N = 6...\n"), std::string::npos);
    EXPECT_NE(cap.text().find("Integration applied to 0 cells: 0.00 per cent of the total grid volume.\n"),
              std::string::npos);
    EXPECT_NE(cap.text().find("Skin integration to N = 6 done in "), std::string::npos);
  }
}

TEST(SkinIntegrate, CellInBothSkinsOfOneMoleculeCountsHalfInEach) {
  vok_setup_tasks(0, 0);
  message_capture quiet;
  flag_grid one(7, 0.6), both(7, 0.6);
  one.at(5, 2, 3) = 1;
  both.at(5, 2, 3) = 3 | 4;  // receptor in both skins, ligand exterior
  vec ext = integrate(one, 8, 2)[0];
  std::vector<vec> v = integrate(both, 8, 4);
  for (size_t i = 0; i < ext.size(); i++) {
    EXPECT_DOUBLE_EQ(v[0][i], 0.5 * ext[i]);
    EXPECT_DOUBLE_EQ(v[1][i], 0.5 * ext[i]);
    EXPECT_DOUBLE_EQ(v[2][i], ext[i]);
    EXPECT_EQ(v[3][i], 0.0);
  }
}

TEST(SkinIntegrate, BadArgumentsAreRefused) {
  message_capture cap;
  flag_grid g(5, 0.6);
  vec a(anlm_size(33)), b(anlm_size(33));
  struct row {
    const char *name;
    int N, n;
    double h;
    bool vectors;
  } rows[] = {{"order 0", 0, 5, 0.6, true}, {"order 34", 34, 5, 0.6, true}, {"no cells", 4, 0, 0.6, true},
              {"zero spacing", 4, 5, 0.0, true}, {"no vectors", 4, 5, 0.6, false}};
  for (const row &r : rows) {
    cap.clear();
    EXPECT_EQ(vok_skin_integrate(r.N, r.n, g.o, g.cells.data(), r.vectors ? a.data() : nullptr, b.data(), r.h), -1)
        << r.name;
    EXPECT_NE(cap.text().find("*Error* "), std::string::npos) << r.name;
  }
}

// ---------------------------------------------------------------------------
// Dealing marked cells to tasks

TEST(SkinDeal, TasksTakeTheMarkedCellsByTheirCountModuloT) {
  // Ten marked cells among empty ones (and two that hold only the ligand's
  // bits, which a two-vector run does not count).
  std::vector<unsigned char> grid(60, 0);
  int marked[] = {2, 3, 7, 11, 12, 20, 31, 40, 41, 58};
  for (int c : marked) grid[c] = (c % 3) + 1;
  grid[5] = grid[33] = 4;
  struct row {
    int T, t;
    std::vector<int> ordinals;  // which marked cells (1-based) the task takes
  } rows[] = {
      {4, 0, {4, 8}}, {4, 1, {1, 5, 9}}, {4, 2, {2, 6, 10}}, {4, 3, {3, 7}},
      {1, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}, {16, 10, {10}}, {16, 11, {}},
  };
  for (const row &r : rows) {
    std::vector<int> got, expected;
    for (int j : r.ordinals) expected.push_back(marked[j - 1]);
    skin_cursor cur = {0, 0};
    for (int c; (c = vok_skin_next_cell(grid.data(), (int)grid.size(), 3, r.t, r.T, &cur)) >= 0;) got.push_back(c);
    EXPECT_EQ(got, expected) << "task " << r.t << " of " << r.T;
  }
  for (int j = 1; j <= 10; j++) EXPECT_EQ(vok_skin_task_of(j, 4), j % 4);
}

// ---------------------------------------------------------------------------
// Forked integration

namespace {

// Worker tasks, hand-off locks and the shared work blocks, made for each test
// and removed after it; the tear-down checks that the system no longer holds
// them and that no child is left unreaped.
struct SkinForked : ::testing::Test {
  int sem_id = -1;
  std::vector<int> shm_ids;
  void SetUp() override {
    vok_alloc_locks();
    vok_alloc_shared_mem();
    sem_id = vok_lock_id();
    for (int b : {2, 3, 4}) {
      ASSERT_NE(vok_shared_mem(b), nullptr);
      shm_ids.push_back(vok_sm_id(vok_shared_mem(b)));
    }
  }
  void TearDown() override {
    vok_setup_tasks(0, 0);
    vok_wait_tasks();
    vok_free_shared_mem();
    vok_free_locks();
    struct shmid_ds ds;
    for (int id : shm_ids) EXPECT_EQ(shmctl(id, IPC_STAT, &ds), -1) << "segment " << id << " left behind";
    EXPECT_EQ(semctl(sem_id, 0, GETVAL), -1) << "semaphore set left behind";
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a child was left unreaped";
  }
};

// A grid of scattered marks of every bit pattern, both skins of a molecule
// included.
flag_grid scattered(int bits, unsigned seed) {
  flag_grid g(15, 0.6);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> pick(0, 9), flags(1, (1 << bits) - 1);
  for (unsigned char &c : g.cells)
    if (pick(rng) < 3) c = (unsigned char)flags(rng);
  return g;
}

}  // namespace

TEST_F(SkinForked, SerialAndForkedRunsAgree) {
  const int N = 12;
  for (int nvec : {2, 4}) {
    flag_grid g = scattered(nvec, 17u + nvec);
    vok_setup_tasks(0, 0);
    message_capture cap;
    std::vector<vec> serial = integrate(g, N, nvec);
    std::string serial_report = cap.text().substr(cap.text().find("Integration applied"));
    serial_report = serial_report.substr(0, serial_report.find('\n'));
    for (int T : {2, 4}) {
      SCOPED_TRACE(std::to_string(nvec) + " vectors, " + std::to_string(T) + " tasks");
      vok_setup_tasks(T, 0);
      int64_t held = vok_sm_total();
      cap.clear();
      std::vector<vec> forked = integrate(g, N, nvec);
      for (int v = 0; v < nvec; v++) {
        EXPECT_GT(norm(serial[v]), 0.0);
        EXPECT_LE(distance(forked[v], serial[v]), 1e-12 * norm(serial[v])) << "vector " << v;
      }
      EXPECT_NE(cap.text().find("using " + std::to_string(T) + " Tasks ...\n"), std::string::npos);
      EXPECT_NE(cap.text().find(serial_report), std::string::npos) << "same cell count as the serial run";
      EXPECT_EQ(vok_sm_total(), held) << "the run's segments were freed";
      EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "the tasks were reaped";
    }
  }
}

TEST_F(SkinForked, EachTaskIntegratesItsDealtCellsOnce) {
  // Ten marked cells on the z axis at distinct radii, so that a cell dropped
  // or taken twice changes the sums; four tasks report 2, 3, 3 and 2 cells.
  flag_grid g(21, 0.6);
  for (int k = 0; k < 10; k++) g.at(10, 10, 1 + 2 * k) = (k % 2) ? 1 : 2;
  message_capture quiet;
  vok_setup_tasks(0, 0);
  std::vector<vec> serial = integrate(g, 10, 2);
  EXPECT_EQ(vok_skin_task_cells(0), -1) << "a serial run has no task reports";
  vok_setup_tasks(4, 0);
  std::vector<vec> forked = integrate(g, 10, 2);
  int expected[] = {2, 3, 3, 2};
  for (int t = 0; t < 4; t++) EXPECT_EQ(vok_skin_task_cells(t), expected[t]) << "task " << t;
  for (int v = 0; v < 2; v++) EXPECT_LE(distance(forked[v], serial[v]), 1e-12 * norm(serial[v]));
}

TEST_F(SkinForked, WithoutTheMessageBoxTheRunStaysSerial) {
  vok_free_shared_mem();
  vok_setup_tasks(4, 0);
  flag_grid g = scattered(2, 5u);
  message_capture cap;
  integrate(g, 6, 2);
  EXPECT_NE(cap.text().find("\nCalculating skin coefficients to N = 6...\n"), std::string::npos);
  EXPECT_EQ(cap.text().find("Tasks"), std::string::npos);
  EXPECT_EQ(vok_skin_task_cells(0), -1);
}

// ---------------------------------------------------------------------------
// Shared work blocks

TEST_F(SkinForked, SharedBlocksTwoThreeAndFourHaveTheirSizes) {
  struct row {
    int block;
    size_t bytes;
  } rows[] = {{2, 12}, {3, 262084}, {4, 262084}};
  for (const row &r : rows) {
    struct shmid_ds ds;
    ASSERT_EQ(shmctl(vok_sm_id(vok_shared_mem(r.block)), IPC_STAT, &ds), 0);
    EXPECT_EQ(ds.shm_segsz, r.bytes) << "block " << r.block;
  }
  for (int i : {-1, 0, 1, 5, 6}) EXPECT_EQ(vok_shared_mem(i), nullptr) << "block " << i;
  void *box = vok_shared_mem(2);
  vok_alloc_shared_mem();
  EXPECT_EQ(vok_shared_mem(2), box) << "a second call keeps what is held";
  vok_free_shared_mem();
  for (int i : {2, 3, 4}) EXPECT_EQ(vok_shared_mem(i), nullptr);
}

// ---------------------------------------------------------------------------
// A molecule slot: shape vectors and the marking wrapper

namespace {

struct SkinSlot : ::testing::Test {
  molecule_slot slot{};
  void SetUp() override {
    vok_surface_install_hooks();
    mol_fixture f(3, "1skn");
    f.model(1, "A");
    f.chain('A');
    f.residue("ALA", "1");
    f.atom("CA", {0.6, 0, 0});                      // kept
    f.atom("CB", {-1.8, 0, 0});                     // kept
    f.s->atoms->altloc[f.atom("CG", {0, 2.4, 0})] = 'B';  // another location
    f.s->atoms->access[f.atom("CD", {0, -2.4, 0})] = 0;   // switched off
    f.s->atoms->radius[f.atom("CE", {0, 0, 2.4})] = 0.0f; // no radius
    f.model(2, "B");
    f.atom("CA", {0, 0, 0});
    f.atom("OG", {1.3, 0.4, -0.5});  // polar: grows by the polar probe
    f.finish();
    slot.loaded = 1;
    slot.store = 3;
    slot.n_models = 2;
    slot.model_kind = 1;
    snprintf(slot.code, sizeof slot.code, "1skn");
    slot.pdb_frame = tf_identity();
    ASSERT_EQ(allocate_molecule_model(&slot), 1);
    for (int k = 0; k <= 2; k++) {
      mol_model_atoms(k, &slot.models[k].first_atom, &slot.models[k].last_atom);
      slot.models[k].id = k;
      snprintf(slot.models[k].label, sizeof slot.models[k].label, "%s", k == 1 ? "A" : "B");
    }
  }
  void TearDown() override { close_molecule(&slot); }
};

}  // namespace

TEST_F(SkinSlot, AllocGivesZeroedVectorsOfTheOrder) {
  message_capture cap;
  ASSERT_EQ(vok_skin_alloc(&slot, 1, 6, 0), 0);
  model_coeffs &c = slot.models[1].coeffs;
  for (double *v : c.shape) {
    ASSERT_NE(v, nullptr);
    EXPECT_GE(vok_vm_size(v), anlm_size(6) * sizeof(double));
    EXPECT_EQ(norm(vec(v, v + anlm_size(6))), 0.0);
  }
  c.shape[0][0] = 3.0;
  ASSERT_EQ(vok_skin_alloc(&slot, 1, 4, 0), 0);
  EXPECT_EQ(c.shape[0][0], 0.0) << "fresh blocks replace the old ones";
  EXPECT_TRUE(cap.text().empty());
  for (int k : {-1, 3}) EXPECT_EQ(vok_skin_alloc(&slot, k, 4, 0), -1) << "model " << k;
  EXPECT_EQ(vok_skin_alloc(&slot, 1, 34, 0), -1);
  EXPECT_EQ(occurrences(cap.text(), "*Error* "), 3u);
}

TEST_F(SkinSlot, CopyTakesThePrefixOfTheSourceOrder) {
  message_capture cap;
  EXPECT_EQ(vok_skin_copy(&slot, 1, 2, 4, 0), 0);
  EXPECT_TRUE(cap.text().empty()) << "nothing to copy from a model without skins";
  EXPECT_EQ(slot.models[2].coeffs.shape[0], nullptr);
  ASSERT_EQ(vok_skin_alloc(&slot, 1, 6, 0), 0);
  for (int s = 0; s < 2; s++)
    for (int i = 0; i < anlm_size(6); i++) slot.models[1].coeffs.shape[s][i] = 1000 * s + i;
  ASSERT_EQ(vok_skin_copy(&slot, 1, 2, 4, 0), 0);
  std::string a = vok_model_name(&slot, 1), b = vok_model_name(&slot, 2);
  EXPECT_EQ(cap.text(), "Copying skin density coefficients from " + a + " to " + b + ".\n");
  EXPECT_NE(a, b);
  for (int s = 0; s < 2; s++) {
    const double *v = slot.models[2].coeffs.shape[s];
    ASSERT_NE(v, nullptr);
    for (int i = 0; i < anlm_size(4); i++) EXPECT_EQ(v[i], 1000 * s + i);
  }
  molecule_slot empty{};
  EXPECT_EQ(vok_skin_copy(&empty, 1, 2, 4, 0), 0);
}

TEST_F(SkinSlot, CalcMarksTheKeptAtomsInTheDockingFrame) {
  // The docking transform moves the model by 0.6 A along +x; of the five
  // atoms of model 1 only CA and CB take part. A radius of 0.1 marks one cell,
  // and so do probe radii of 0.3 and 0.2 for the skin triangle.
  mol_select(3);
  for (int i = 0; i < 5; i++) mol_current()->atoms->radius[i] = i == 4 ? 0.0f : 0.1f;
  slot.models[1].docking_tf = tf_v({0.6, 0, 0});
  one_triangle t(0.3, 0.3, 0.0, true);
  msurface_record &skin = slot.surfaces[SURFACE_SKIN];
  skin.n_vertices = 3;
  skin.n_triangles = 1;
  skin.vertices = (point3 *)vok_vm_get(3 * sizeof *skin.vertices);
  skin.triangles = (int(*)[3])vok_vm_get(sizeof *skin.triangles);
  skin.labels = (uint16_t *)vok_vm_get(sizeof *skin.labels);
  skin.labels[0] = 1;
  for (int v = 0; v < 3; v++) {
    skin.vertices[v] = t.v[v];
    skin.triangles[0][v] = v;
  }
  flag_grid g(13, 0.6);
  message_capture cap;
  ASSERT_EQ(vok_skin_calc(&slot, 1, 5, g.n, g.o, 1, 2, g.cells.data(), g.h, 0.3, 0.2), 0);
  EXPECT_EQ(cap.text().find("Sampling surface and interior volumes for molecule " +
                            std::string(vok_model_name(&slot, 1)) + ".\n"), 0u);
  EXPECT_NE(cap.text().find("Generated 1 exterior and 2 interior skin grid cells.\n"), std::string::npos);
  EXPECT_EQ(g.count(2), 2);
  EXPECT_EQ(g.near({0.825, 0.45, -0.1}), 1) << "the docking transform moves the inner point";
  EXPECT_EQ(g.near({1.2, 0, 0}), 2);
  EXPECT_EQ(g.near({-1.2, 0, 0}), 2);
  EXPECT_NE(slot.models[1].coeffs.shape[1], nullptr) << "fresh shape vectors for the integration";
  mol_select(3);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 4; j++) EXPECT_EQ(mol_get_transform().m[i][j], i == j ? 1.0 : 0.0) << "transform restored";
  EXPECT_EQ(vok_skin_calc(&slot, 7, 5, g.n, g.o, 1, 2, g.cells.data(), g.h, 1.4, 1.4), -1);
  EXPECT_NE(cap.text().find("*Error* "), std::string::npos);
}

// ---------------------------------------------------------------------------
// Marking from Gaussian densities

TEST_F(SkinSlot, DensityMarkingMatchesTheSampledGaussiansOfTwoAtoms) {
  // A carbon and an oxygen of model 2, moved by its docking transform; the
  // exterior pass grows the carbon by the apolar probe and the oxygen by the
  // polar one, so probes swapped or missing change the layer.
  int n = 0;
  double h = 0, low = 0;
  std::vector<std::array<double, 5>> atoms;
  int expect_ext = -1, expect_in = -1;
  std::map<std::pair<int, int>, std::string> rows;
  for_each_oracle_line("skin_density_oracle.txt", [&](const std::string &line) {
    std::istringstream f(line);
    std::string kind;
    f >> kind;
    if (kind == "setup") f >> n >> h >> low;
    if (kind == "atom") {
      std::array<double, 5> a;
      for (double &x : a) f >> x;
      atoms.push_back(a);
    }
    if (kind == "counts") f >> expect_ext >> expect_in;
    if (kind == "row") {
      int j, k;
      std::string flags;
      f >> j >> k >> flags;
      rows[{j, k}] = flags;
    }
  });
  ASSERT_EQ(n, 15);
  ASSERT_EQ(atoms.size(), 2u);
  mol_select(3);
  mol_current()->atoms->radius[5] = (float)atoms[0][3];
  mol_current()->atoms->radius[6] = (float)atoms[1][3];
  slot.models[2].docking_tf = tf_v({0.13, -0.21, 0.37});
  EXPECT_NEAR(atoms[0][0], 0.13, 1e-12) << "the oracle's carbon sits at the moved origin";
  vok_gaussian_softness(1.0);
  flag_grid g(n, h, {low, low, low});
  message_capture cap;
  ASSERT_EQ(vok_skin_calc_new(&slot, 2, 5, g.n, g.o, 1, 2, g.cells.data(), g.h, atoms[0][4], atoms[1][4]), 0);
  EXPECT_EQ(cap.text().find("Sampling surface and interior volumes for molecule " +
                            std::string(vok_model_name(&slot, 2)) + ".\n"), 0u);
  EXPECT_NE(cap.text().find("Generated " + std::to_string(expect_ext) + " exterior and " +
                            std::to_string(expect_in) + " interior skin grid cells.\n"), std::string::npos);
  EXPECT_NE(cap.text().find("Exterior skin volume = "), std::string::npos);
  EXPECT_NE(slot.models[2].coeffs.shape[0], nullptr) << "fresh shape vectors for the integration";
  int wrong = 0;
  for (int k = 0; k < n; k++)
    for (int j = 0; j < n; j++) {
      auto it = rows.find({j, k});
      std::string expect = it == rows.end() ? std::string(n, '0') : it->second, got;
      for (int i = 0; i < n; i++) got += (char)('0' + g.at(i, j, k));
      if (got != expect && wrong++ < 5)
        ADD_FAILURE() << "row j " << j << " k " << k << ": " << got << " not " << expect;
    }
  EXPECT_EQ(wrong, 0);
}

TEST(SkinDensity, MarkingRules) {
  // One carbon-sized atom (and its probe-grown twin) on a 15^3 grid of 0.6 A
  // centred on the origin: W = 4.5 A.
  std::vector<point3> centre = {{0.2, 0.1, -0.3}}, beyond = {{5.0, 0.0, 0.0}};
  std::vector<float> bare = {1.7f}, grown = {3.1f};
  skin_atoms atom = {1, centre.data(), bare.data()}, grown_atom = {1, centre.data(), grown.data()},
             far = {1, beyond.data(), bare.data()}, none = {0, nullptr, nullptr};
  struct row {
    const char *name;
    const skin_atoms *exterior, *interior;
    int ext_bit, int_bit;
    unsigned char preset;  // flags already in every cell (another molecule's)
    bool exterior_cells, interior_cells;
  } rows[] = {
      {"no atoms", &none, &none, 1, 2, 0, false, false},
      {"grown and bare: a layer round a core", &grown_atom, &atom, 1, 2, 0, true, true},
      {"same radii: the layer resolves into the core", &atom, &atom, 1, 2, 0, false, true},
      {"an atom beyond W still reaches in", &none, &far, 1, 2, 0, false, true},
      {"the ligand's bits leave the receptor's", &grown_atom, &atom, 4, 8, 1 | 2, true, true},
  };
  vok_gaussian_softness(1.0);
  for (const row &r : rows) {
    flag_grid g(15, 0.6);
    for (unsigned char &c : g.cells) c = r.preset;
    int ne = -1, ni = -1;
    message_capture quiet;
    ASSERT_EQ(vok_skin_mark_density(r.exterior, r.interior, g.n, g.o, r.ext_bit, r.int_bit, g.cells.data(), g.h,
                                    &ne, &ni), 0) << r.name;
    EXPECT_EQ(ne > 0, r.exterior_cells) << r.name;
    EXPECT_EQ(ni > 0, r.interior_cells) << r.name;
    EXPECT_EQ(ne, g.count((unsigned char)r.ext_bit)) << r.name;
    EXPECT_EQ(ni, g.count((unsigned char)r.int_bit)) << r.name;
    EXPECT_EQ(g.count((unsigned char)r.ext_bit) + g.count((unsigned char)r.int_bit),
              g.count((unsigned char)(r.ext_bit | r.int_bit))) << r.name << ": no cell keeps both bits";
    if (r.preset) {
      EXPECT_EQ(g.count(r.preset), 15 * 15 * 15) << r.name;
    }
  }
  // The core of a lone atom is its sphere: 4/3 pi r^3 to within a shell of
  // cells (the level is the density a lone atom has at its radius).
  flag_grid g(31, 0.3);
  int ne, ni;
  message_capture quiet;
  ASSERT_EQ(vok_skin_mark_density(&none, &atom, g.n, g.o, 1, 2, g.cells.data(), g.h, &ne, &ni), 0);
  double sphere = 4.0 / 3.0 * M_PI * 1.7 * 1.7 * 1.7, shell = 4.0 * M_PI * 1.7 * 1.7 * 0.3;
  EXPECT_NEAR(ni * 0.027, sphere, 0.5 * shell);
}

TEST(SkinDensity, BadGridIsRefused) {
  message_capture cap;
  std::vector<unsigned char> cells(8, 0);
  skin_atoms none = {0, nullptr, nullptr};
  EXPECT_EQ(vok_skin_mark_density(&none, &none, 0, {0, 0, 0}, 1, 2, cells.data(), 0.6, nullptr, nullptr), -1);
  EXPECT_EQ(vok_skin_mark_density(&none, &none, 2, {0, 0, 0}, 1, 2, cells.data(), 0.0, nullptr, nullptr), -1);
  EXPECT_EQ(occurrences(cap.text(), "*Error* "), 2u);
}

// ---------------------------------------------------------------------------
// The shell test

namespace {

// The shell test run inside a scratch directory, which is its working
// directory for the run; the old one comes back afterwards.
struct SkinCube : ::testing::Test {
  scratch_dir dir{"vok_skin_cube"};
  std::string old_cwd;
  void SetUp() override {
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    old_cwd = buf;
    ASSERT_FALSE(dir.path.empty());
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    vok_setup_tasks(0, 0);
  }
  void TearDown() override {
    EXPECT_EQ(chdir(old_cwd.c_str()), 0);
    vok_close_mesh();
  }
};

}  // namespace

TEST_F(SkinCube, DumpsTheIntegratedShellOfTheMesh) {
  int N = 0, tag = 0, n = 0, cells = 0;
  double h = 0;
  vec a;
  std::vector<std::array<double, 3>> profile;  // L, r, value
  for_each_oracle_line("skin_cube_oracle.txt", [&](const std::string &line) {
    std::istringstream f(line);
    std::string kind;
    f >> kind;
    if (kind == "setup") f >> N >> tag >> h >> n >> cells;
    if (kind == "a") {
      double nn, l, m, v;
      f >> nn >> l >> m >> v;
      a.push_back(v);
    }
    if (kind == "profile") {
      std::array<double, 3> p;
      for (double &x : p) f >> x;
      profile.push_back(p);
    }
  });
  ASSERT_EQ(a.size(), (size_t)anlm_size(N));
  vok_open_mesh(0, 0.0, 1.0);  // the icosahedron's 12 poles
  message_capture cap;
  ASSERT_EQ(vok_skin_cube(N, tag, h), 0);
  EXPECT_NE(cap.text().find("Integration applied to " + std::to_string(cells) + " cells"), std::string::npos);
  EXPECT_NE(cap.text().find("Dumping density coefficients to cube.dmp.\n"), std::string::npos);

  // The dump: "N tag", the exterior vector, then the interior one (nothing
  // marks it), one %14.10lf line each.
  std::istringstream dump(slurp("cube.dmp"));
  std::string line;
  ASSERT_TRUE(std::getline(dump, line));
  EXPECT_EQ(line, std::to_string(N) + " " + std::to_string(tag));
  std::vector<std::string> lines;
  while (std::getline(dump, line)) lines.push_back(line);
  ASSERT_EQ(lines.size(), 2 * a.size());
  for (size_t i = 0; i < lines.size(); i++) {
    SCOPED_TRACE("coefficient line " + std::to_string(i + 2));
    ASSERT_EQ(lines[i].size(), 14u);
    ASSERT_EQ(lines[i][lines[i].size() - 11], '.');
    double v = std::stod(lines[i]);
    if (i < a.size())
      EXPECT_NEAR(v, a[i], 5.1e-11 + 1e-9 * std::fabs(a[i]));
    else
      EXPECT_EQ(lines[i], "  0.0000000000");
  }
  EXPECT_GT(norm(a), 0.01);

  // The profiles: 61 lines for each even order, then an empty line.
  std::string text = cap.text();
  size_t at = text.find("[2]: ");
  ASSERT_NE(at, std::string::npos);
  std::istringstream printed(text.substr(at));
  size_t row = 0;
  for (int L = 2; L <= N; L += 2) {
    for (int i = 0; i < 61; i++, row++) {
      ASSERT_TRUE(std::getline(printed, line));
      int got_L;
      double r, v;
      ASSERT_EQ(sscanf(line.c_str(), "[%d]: %lf, %lf", &got_L, &r, &v), 3) << line;
      ASSERT_LT(row, profile.size());
      EXPECT_EQ(got_L, (int)profile[row][0]) << line;
      EXPECT_EQ(r, profile[row][1]) << line;
      EXPECT_NEAR(v, profile[row][2], 0.0051) << line;
      char expect[64];
      snprintf(expect, sizeof expect, "[%d]: %6.2lf, ", L, 0.5 * i);
      EXPECT_EQ(line.substr(0, strlen(expect)), expect);
      EXPECT_EQ(line.size(), strlen(expect) + 8) << "the value takes %8.2lf";
    }
    ASSERT_TRUE(std::getline(printed, line));
    EXPECT_EQ(line, "") << "after order " << L;
  }
  EXPECT_EQ(row, profile.size());
}

TEST_F(SkinCube, RefusesWithoutAMeshOrAFile) {
  message_capture cap;
  vok_close_mesh();
  EXPECT_EQ(vok_skin_cube(2, 0, 1.0), -1) << "no mesh";
  vok_open_mesh(0, 0.0, 1.0);
  EXPECT_EQ(vok_skin_cube(0, 0, 1.0), -1) << "order 0";
  EXPECT_EQ(vok_skin_cube(2, 0, 0.0), -1) << "no spacing";
  ASSERT_EQ(mkdir("cube.dmp", 0700), 0);  // a directory where the file goes
  EXPECT_EQ(vok_skin_cube(2, 0, 1.0), -1) << "file not written";
  EXPECT_EQ(occurrences(cap.text(), "*Error* "), 4u);
  EXPECT_NE(cap.text().find("Cannot write cube.dmp.\n"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Envelopes

namespace {

// f(theta, phi) = c + z at the poles of the current mesh.
vec pole_samples(double c) {
  vec v(vok_npoles());
  for (int i = 0; i < vok_npoles(); i++) {
    point3 p = vok_pole(i);
    v[i] = c + p.z / std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
  }
  return v;
}

}  // namespace

TEST(SkinEnvelope, IcosahedronIntegratesLowDegreesExactly) {
  // The 12 poles of the icosahedron, equal in area, are a spherical
  // 5-design: their mean of any polynomial of degree <= 5 is its mean over
  // the sphere. So c + z = c sqrt(4 pi) y_00 + sqrt(4 pi / 3) y_10 comes out
  // exactly through degree l = 4, for every pair of value sets.
  vok_open_mesh(0, 0.0, 1.0);
  const int L = 4;
  struct row {
    double c1, c2;
  } rows[] = {{0.0, 1.0}, {2.5, -0.75}};
  for (const row &r : rows) {
    vec f1 = pole_samples(r.c1), f2 = pole_samples(r.c2);
    vec a1((L + 1) * (L + 1), 9.0), a2((L + 1) * (L + 1), 9.0), one((L + 1) * (L + 1), 9.0);
    message_capture cap;
    ASSERT_EQ(vok_envelope_integrate2(L, f1.data(), f2.data(), nullptr, a1.data(), a2.data()), 0);
    ASSERT_EQ(vok_envelope_integrate(L, f2.data(), nullptr, one.data()), 0);
    for (int i = 0; i < (L + 1) * (L + 1); i++) {
      double e1 = i == 0 ? r.c1 * std::sqrt(4 * M_PI) : i == 2 ? std::sqrt(4 * M_PI / 3) : 0.0;
      double e2 = i == 0 ? r.c2 * std::sqrt(4 * M_PI) : i == 2 ? std::sqrt(4 * M_PI / 3) : 0.0;
      EXPECT_NEAR(a1[i], e1, 1e-12) << "coefficient " << i;
      EXPECT_NEAR(a2[i], e2, 1e-12) << "coefficient " << i;
      EXPECT_EQ(one[i], a2[i]) << "one set alone gives the same";
    }
    EXPECT_EQ(occurrences(cap.text(), "\nCalculating surface envelopes to L = 4...\n"), 1u);
    EXPECT_EQ(occurrences(cap.text(), "Surface envelopes to L = 4 done in "), 1u);
    EXPECT_EQ(occurrences(cap.text(), "\nCalculating surface envelope to L = 4...\n"), 1u);
    EXPECT_EQ(occurrences(cap.text(), "Surface envelope to L = 4 done in "), 1u);
    EXPECT_NE(cap.text().find(" seconds.\n\n"), std::string::npos);
  }
  vok_close_mesh();
}

TEST(SkinEnvelope, FinerMeshesIntegrateOverTheNodesAsTheHarmonicSurfaceDoes) {
  // Above 12 poles the quadrature runs over the nodes with pole means; the
  // envelope is the harmonic surface's projection, so both agree to the bit,
  // and the constant part stays exact: weights add up to 4 pi.
  for (int order : {-1, 2}) {
    vok_open_mesh(order, 0.0, 1.0);
    vec f = random_vector(vok_npoles(), 11u + order);
    const int L = 6, size = (L + 1) * (L + 1);
    vec env(size), shs(size), flat(size);
    message_capture quiet;
    ASSERT_EQ(vok_envelope_integrate(L, f.data(), nullptr, env.data()), 0);
    ASSERT_EQ(vok_shs_integrate(L, vok_npoles(), vok_nnodes(), f.data(), shs.data()), 0);
    EXPECT_EQ(env, shs) << "mesh order " << order;
    vec c(vok_npoles(), 1.5);
    ASSERT_EQ(vok_envelope_integrate(L, c.data(), nullptr, flat.data()), 0);
    EXPECT_NEAR(flat[0], 1.5 * std::sqrt(4 * M_PI), 1e-12) << "mesh order " << order;
  }
  vok_close_mesh();
  message_capture cap;
  vec f(12, 1.0), a(4);
  EXPECT_EQ(vok_envelope_integrate(1, f.data(), nullptr, a.data()), -1) << "no mesh open";
  EXPECT_NE(cap.text().find("*Error* "), std::string::npos);
}
