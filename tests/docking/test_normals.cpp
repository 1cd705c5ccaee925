// Assembly surface normals: the overlap shares and thinning on small
// hand-worked matrices, the normals of a spherical receptor, the chain
// filter, activation into spawned orientations, and the drawing in GL
// feedback mode under Xvfb.
#include <gtest/gtest.h>

#include "../runtime/vok_capture.h"
#include "../surface/surface_slot.h"
#include "pose_fixture.h"
#include "vok_colours.h"
#include "vok_docking_settings.h"
#include "vok_draw_hooks.h"
#include "vok_gl_server.h"
#include "vok_mesh.h"
#include "vok_normal_hooks.h"
#include "vok_normals.h"
#include "vok_shd.h"
#include "vok_vm.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Four points; the overlap fractions of the pairs (0,1) 0.2, (0,3) 0.4,
// (1,2) 0.1, (2,3) 0.3, and none for (0,2) and (1,3).
const double kFour[16] = {0.0, 0.2, 0.0, 0.4,  //
                          0.2, 0.0, 0.1, 0.0,  //
                          0.0, 0.1, 0.0, 0.3,  //
                          0.4, 0.0, 0.3, 0.0};

class NormalsTest : public ::testing::Test {
protected:
  void SetUp() override {
    vok_docking_settings_init();
    set_macro_chains(nullptr);
  }
  void TearDown() override { vok_docking_settings_init(); }
};

// Shares worked by hand from the rule: each enabled pair i < j adds
// v = w o_ij + (1 - w) k, k the positive overlaps met so far in row i, half
// to each point. Weighting 1 gives the plain overlap sums; weighting 0 the
// running contact counts (row 0 of kFour: 1, 1, 2).
TEST_F(NormalsTest, PairwiseOverlapSharesByWeighting) {
  struct {
    const char *name;
    double weighting;
    int enabled[4];
    double total, shares[4];
  } cases[] = {
      {"overlap fractions", 1.0, {1, 1, 1, 1}, 1.0, {0.3, 0.15, 0.2, 0.35}},
      {"contact counts", 0.0, {1, 1, 1, 1}, 7.0, {2.0, 1.5, 1.5, 2.0}},
      {"half and half", 0.5, {1, 1, 1, 1}, 4.0, {1.15, 0.825, 0.85, 1.175}},
      {"above 1 clamps", 2.5, {1, 1, 1, 1}, 1.0, {0.3, 0.15, 0.2, 0.35}},
      {"below 0 clamps", -1.0, {1, 1, 1, 1}, 7.0, {2.0, 1.5, 1.5, 2.0}},
      {"fractions, 3 off", 1.0, {1, 1, 1, 0}, 0.3, {0.1, 0.15, 0.05, 0.0}},
      {"counts, 3 off", 0.0, {1, 1, 1, 0}, 3.0, {1.0, 1.0, 1.0, 0.0}},
      {"none enabled", 1.0, {0, 0, 0, 0}, 0.0, {0.0, 0.0, 0.0, 0.0}},
  };
  for (auto &c : cases) {
    ms.macro_weighting = c.weighting;
    double shares[4] = {9, 9, 9, 9};
    EXPECT_NEAR(pairwise_overlaps(4, c.enabled, kFour, shares), c.total, 1e-12) << c.name;
    for (int i = 0; i < 4; i++) EXPECT_NEAR(shares[i], c.shares[i], 1e-12) << c.name << " point " << i;
  }
}

TEST_F(NormalsTest, VictimIsTheLargestEnabledShareFirstOnTies) {
  struct {
    const char *name;
    double shares[4];
    int enabled[4];
    int victim;
  } cases[] = {
      {"largest", {0.1, 0.5, 0.2, 0.3}, {1, 1, 1, 1}, 1},
      {"largest disabled", {0.1, 0.5, 0.2, 0.3}, {1, 0, 1, 1}, 3},
      {"tie goes to the first", {0.4, 0.1, 0.4, 0.4}, {1, 1, 1, 1}, 0},
      {"all zero", {0.0, 0.0, 0.0, 0.0}, {0, 0, 1, 1}, 2},
      {"none enabled", {0.1, 0.5, 0.2, 0.3}, {0, 0, 0, 0}, -1},
  };
  for (auto &c : cases) EXPECT_EQ(select_victim(4, c.shares, c.enabled), c.victim) << c.name;
}

// Count mode on kFour with weighting 1: point 3 has the largest share (0.35)
// and goes first; among 0, 1, 2 the shares are then 0.1, 0.15, 0.05, so 1 goes
// next. A coverage at or above the point count keeps every enabled point.
TEST_F(NormalsTest, CountModeRemovesDownToTheCoverage) {
  struct {
    int coverage;
    int start[4];
    int kept[4];
  } cases[] = {
      {5, {1, 1, 1, 1}, {1, 1, 1, 1}}, {4, {1, 1, 1, 1}, {1, 1, 1, 1}}, {4, {1, 1, 0, 1}, {1, 1, 0, 1}},
      {3, {1, 1, 1, 1}, {1, 1, 1, 0}}, {2, {1, 1, 1, 1}, {1, 0, 1, 0}}, {0, {1, 1, 1, 1}, {0, 0, 0, 0}},
      {-3, {1, 1, 1, 1}, {0, 0, 0, 0}},
  };
  ms.macro_auto_coverage = 0;
  for (auto &c : cases) {
    ms.macro_min_coverage = c.coverage;
    int enabled[4] = {c.start[0], c.start[1], c.start[2], c.start[3]};
    double shares[4];
    int k = thin_macro_normals(4, enabled, kFour, shares);
    int want = 0;
    for (int i = 0; i < 4; i++) {
      EXPECT_EQ(enabled[i], c.kept[i]) << "coverage " << c.coverage << " point " << i;
      want += c.kept[i];
    }
    EXPECT_EQ(k, want) << "coverage " << c.coverage;
  }
}

// Auto coverage with contact counts on n mutually overlapping points: the
// total is the sum over rows of 1 + 2 + ... + (n - 1 - i), so 35, 20, 10, 4 for
// n = 6, 5, 4, 3. Thinning stops at 4 points, since 3 would fall below 5.
// kFour's fractions never reach 5: nothing is removed.
TEST_F(NormalsTest, AutoCoverageStopsBeforeTheTotalFallsBelowFive) {
  ms.macro_auto_coverage = 1;
  ms.macro_weighting = 0.0;
  std::vector<double> all(36, 1.0);
  int enabled[6] = {1, 1, 1, 1, 1, 1};
  double shares[6];
  EXPECT_EQ(thin_macro_normals(6, enabled, all.data(), shares), 4);
  ms.macro_weighting = 1.0;
  int four[4] = {1, 1, 1, 1};
  EXPECT_EQ(thin_macro_normals(4, four, kFour, shares), 4);
}

// ---------------------------------------------------------------------------
// Normals of a receptor whose gnomonic radii are a sphere of radius 20 on the
// order-3 mesh, so the harmonic surface is that sphere.

const double kRadius = 20.0;

int posted_coverage = -1, posted_display = -1, unit_meshes = 0;
void note_coverage(int n) { posted_coverage = n; }
void note_display(int flag) { posted_display = flag; }

class ReceptorNormals : public NormalsTest {
protected:
  molecule_slot *slots = vok_molecule_slots();
  molecule_slot &receptor = slots[0];
  shd_set *shd = nullptr;

  void SetUp() override {
    NormalsTest::SetUp();
    vok_open_mesh(3, 0.0, 1.0);
    posted_coverage = posted_display = -1;
    vok_set_normal_hooks(note_coverage, note_display);
  }
  void TearDown() override {
    vok_set_normal_hooks(nullptr, nullptr);
    for (int s = 0; s < 2; s++) close_molecule(&slots[s]);
    vok_shd_free(shd);
    vok_close_mesh();
    set_macro_chains(nullptr);
    NormalsTest::TearDown();
  }
  // Atoms of chain A at +z and chain B at -z, inside the sphere.
  void make_receptor() {
    make_molecule(&receptor, {{"CA", {0, 0, 10}, 1.7f, ' ', 1, 'A'}, {"CB", {0, 0, -10}, 1.7f, ' ', 1, 'B'}});
    receptor.model_kind = 0;
    receptor.display_model = 0;
    shd = vok_shd_make(5);
    ASSERT_NE(shd, nullptr);
    receptor.models[0].shd = shd;
    double *r = (double *)vok_vm_get(sizeof(double) * vok_npoles());
    for (int i = 0; i < vok_npoles(); i++) r[i] = kRadius;
    receptor.models[0].gnome = r;
  }
  void make_ligand() { make_built_slot(&slots[1], 2, 1, {{{"ALA", {{"CA", {0, 0, 0}}}}}}); }
  std::string compute() {
    message_capture m;
    setup_macro_normals(0);
    return m.text();
  }
  // The report of a computation of n normals, whatever time it took.
  static bool reports(const std::string &said, int n) {
    int got = -1;
    double seconds = -1.0;
    if (std::sscanf(said.c_str(), "Calculated %d surface normals (docking orientations) in %lf seconds.\n", &got,
                    &seconds) != 2)
      return false;
    char text[128];
    std::snprintf(text, sizeof text, "Calculated %d surface normals (docking orientations) in %.2lf seconds.\n", n,
                  seconds);
    return got == n && seconds >= 0.0 && said == text;
  }
  // Count mode keeping every node that survives the chain filter.
  void keep_all() {
    ms.macro_auto_coverage = 0;
    ms.macro_min_coverage = 100000;
  }
};

// On a sphere the plane of a node's three poles is nearly tangent, so each
// segment runs radially, its centre 1.4 A inside the surface, the first point
// outside. The order-4 mesh has 500 nodes.
TEST_F(ReceptorNormals, SphereGivesRadialNormalsAtEveryNode) {
  make_receptor();
  keep_all();
  EXPECT_TRUE(reports(compute(), 500));
  ASSERT_EQ(receptor.n_normals, 500);
  EXPECT_EQ(ms.macro_min_coverage, 500);
  EXPECT_EQ(posted_coverage, -1);  // count mode posts nothing
  EXPECT_EQ(vok_mesh_order(), 3);  // the caller's mesh is back
  for (int i = 0; i < 500; i++) {
    point3 a = receptor.normal_a[i], b = receptor.normal_b[i];
    point3 mid = pt_make(0.5 * (a.x + b.x), 0.5 * (a.y + b.y), 0.5 * (a.z + b.z));
    EXPECT_NEAR(d_ptpt(a, b), 25.0, 1e-9) << i;
    // The order-5 fit of the constant radii by mesh quadrature ripples by
    // about 0.3 percent, so the surface is 20 A within 0.1 A.
    EXPECT_NEAR(mag_vector(v_pt(mid)), kRadius - 1.4, 0.1) << i;
    EXPECT_GT(dot_product(v_unit(v_ptpt(b, a)), v_unit(v_pt(mid))), 0.999) << i;
  }
}

TEST_F(ReceptorNormals, SecondCallWithNormalsPresentDoesNothing) {
  make_receptor();
  keep_all();
  compute();
  point3 *first = receptor.normal_a;
  EXPECT_EQ(compute(), "");
  EXPECT_EQ(receptor.normal_a, first);
  EXPECT_EQ(setup_macro_normals(7), 7);  // a non-zero flag only comes back
}

// Without radii the projection is asked for them; with no dot surface to
// project it says so, and no normals are made.
TEST_F(ReceptorNormals, NoGnomonicRadiiLeaveNoNormals) {
  make_receptor();
  delete_molecule_gnome(&receptor, -1);
  EXPECT_NE(compute().find("*Warning* No dot surface - can't sample surface.\n"), std::string::npos);
  EXPECT_EQ(receptor.n_normals, 0);
}

// Auto coverage thins the 500 overlapping spheres of radius 15 and tells the
// GUI how many are left; the kept spheres still overlap by at least 5 in all.
TEST_F(ReceptorNormals, AutoCoveragePostsTheCount) {
  make_receptor();
  std::string said = compute();
  int k = receptor.n_normals;
  EXPECT_GT(k, 0);
  EXPECT_LT(k, 500);
  EXPECT_EQ(posted_coverage, k);
  EXPECT_EQ(ms.macro_min_coverage, k);
  EXPECT_TRUE(reports(said, k));
  double total = 0.0, R = ms.macro_sphere_radius, cube = R * R * R;
  std::vector<point3> c(k);
  for (int i = 0; i < k; i++)
    c[i] = pt_make(0.5 * (receptor.normal_a[i].x + receptor.normal_b[i].x),
                   0.5 * (receptor.normal_a[i].y + receptor.normal_b[i].y),
                   0.5 * (receptor.normal_a[i].z + receptor.normal_b[i].z));
  for (int i = 0; i < k; i++)
    for (int j = i + 1; j < k; j++) {
      double d = d_ptpt(c[i], c[j]);
      if (d < 2 * R) total += M_PI * std::pow(2 * R - d, 2) * (d * d + 4 * d * R) / (12 * d) / (4.0 / 3.0 * M_PI * cube);
    }
  EXPECT_GE(total, 5.0);
}

// Labels "A" keep the nodes nearer the chain A atom (+z); labels naming no
// chain of the receptor disable every node.
TEST_F(ReceptorNormals, ChainLabelsKeepNodesNearTheirChains) {
  make_receptor();
  keep_all();
  set_macro_chains("A");
  compute();
  ASSERT_GT(receptor.n_normals, 200);
  EXPECT_LT(receptor.n_normals, 300);
  for (int i = 0; i < receptor.n_normals; i++)
    EXPECT_GE(receptor.normal_a[i].z + receptor.normal_b[i].z, 0.0) << i;
  delete_molecule_normals(&receptor);
  EXPECT_STREQ(set_macro_chains("XYZ"), "XYZ");
  EXPECT_TRUE(reports(compute(), 0));
  EXPECT_EQ(receptor.n_normals, 0);
}

TEST_F(ReceptorNormals, ActivationNeedsBothSlotsAndNoNmrModels) {
  make_receptor();
  {
    message_capture m;
    EXPECT_EQ(activate_macro_normals(), 0);
    EXPECT_EQ(m.text(), "*Warning* Both a receptor and a ligand must be open for this to work.\n");
  }
  make_ligand();
  struct {
    int receptor_kind, ligand_kind;
  } refused[] = {{1, 0}, {0, 3}};
  for (auto c : refused) {
    receptor.model_kind = c.receptor_kind;
    slots[1].model_kind = c.ligand_kind;
    message_capture m;
    EXPECT_EQ(activate_macro_normals(), 0);
    EXPECT_EQ(m.text(), "*Warning* New model orientations cannot be created for NMR structures.\n");
  }
}

// Each normal becomes one orientation: the receptor looks from the second
// (inner) point toward the first, where the ligand is placed.
TEST_F(ReceptorNormals, ActivationSpawnsOneOrientationPerNormal) {
  make_receptor();
  make_ligand();
  ms.macro_auto_coverage = 0;
  ms.macro_min_coverage = 3;
  compute();
  ASSERT_EQ(receptor.n_normals, 3);
  std::vector<point3> first(receptor.normal_a, receptor.normal_a + 3), second(receptor.normal_b, receptor.normal_b + 3);
  {
    message_capture quiet;
    EXPECT_EQ(activate_macro_normals(), 3);
  }
  EXPECT_EQ(receptor.n_normals, 0);
  EXPECT_EQ(posted_display, 0);
  for (molecule_slot *s : {&slots[0], &slots[1]}) {
    EXPECT_EQ(s->model_kind, 2);
    EXPECT_EQ(s->n_models, 4);
  }
  for (int i = 0; i < 3; i++) {
    const model_record &r = receptor.models[2 + i];
    point3 c = r.centre;
    EXPECT_NEAR(d_ptpt(c, second[i]), 0.0, 1e-9) << i;
    point3 q = pt_tfpt(r.docking_tf, first[i]);
    EXPECT_NEAR(d_ptpt(q, pt_make(0, 0, 25.0)), 0.0, 1e-9) << i;
  }
}

// ---------------------------------------------------------------------------
// Drawing

gl_server server;

void count_unit_mesh() {
  unit_meshes++;
  glBegin(GL_POINTS);
  glVertex3d(1.0, 0.0, 0.0);
  glEnd();
}

class DrawNormals : public ReceptorNormals {
protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(vok_rgb_open(VOK_SOURCE_DIR "/data/rgb_colours.dat"), 1);
    if (!server.start(64)) server.stop();
  }
  static void TearDownTestSuite() { server.stop(); }
  void SetUp() override {
    ReceptorNormals::SetUp();
    ASSERT_NE(server.ctx, nullptr) << "no X server with GLX could be started (is Xvfb installed?)";
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-64, 64, -64, 64, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, 64, 64);
    unit_meshes = 0;
    vok_set_unit_mesh_hook(count_unit_mesh);
  }
  void TearDown() override {
    vok_set_unit_mesh_hook(nullptr);
    ReceptorNormals::TearDown();
  }
  std::vector<feedback_item> draw() {
    message_capture quiet;
    return feedback([] { display_macro_normals(); }, 1 << 16);
  }
};

// Display computes the normals when there are none, draws one purple line
// each, and with sphere display on one cyan1 unit mesh each, scaled by the
// sphere radius about the segment's centre.
TEST_F(DrawNormals, LinesAndSpheresAtEachNormal) {
  make_receptor();
  ms.macro_auto_coverage = 0;
  ms.macro_min_coverage = 6;
  auto items = draw();
  ASSERT_EQ(receptor.n_normals, 6);
  EXPECT_EQ(count(items, GL_LINE_TOKEN), 6);
  EXPECT_EQ(count(items, GL_POINT_TOKEN), 0);
  std::vector<float> colour = passed(items);
  ASSERT_EQ(colour.size(), 4u);
  EXPECT_EQ(colour[0], (float)VOK_TOKEN_COLOUR);
  EXPECT_NEAR(colour[1], 160 / 255.0f, 1e-6);
  EXPECT_NEAR(colour[2], 32 / 255.0f, 1e-6);
  EXPECT_NEAR(colour[3], 240 / 255.0f, 1e-6);

  ms.macro_sphere_display = 1;
  ms.macro_sphere_radius = 10.0;
  items = draw();
  EXPECT_EQ(unit_meshes, 6);
  std::vector<float> tokens = passed(items);
  ASSERT_EQ(tokens.size(), 8u);
  EXPECT_EQ(tokens[5], 0.0f);  // cyan1: 0, 255, 255
  EXPECT_EQ(tokens[6], 1.0f);
  EXPECT_EQ(tokens[7], 1.0f);
  int p = 0;
  for (auto &it : items) {
    if (it.token != GL_POINT_TOKEN) continue;
    point3 a = receptor.normal_a[p], b = receptor.normal_b[p];
    // Window x of the unit point (1, 0, 0): (x + 64) / 128 * 64.
    double x = 0.5 * (a.x + b.x) + 10.0;
    EXPECT_NEAR(it.values[0], (x + 64.0) * 0.5, 1e-3) << p;
    p++;
  }
  EXPECT_EQ(p, 6);
}

}  // namespace
