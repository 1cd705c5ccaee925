// Gnomonic projection: the three stages on dots laid by hand at the mesh
// poles, then the whole projection of a slot's dot surface.
//
// The hand-made dots sit exactly on pole directions of the 162-pole mesh, so
// each lands on its own pole and the expected radii follow from the rules
// alone: a pit test needs only the pit pole and its neighbours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../runtime/vok_capture.h"
#include "surface_slot.h"
#include "vok_gnome.h"
#include "vok_mesh.h"
#include "vok_surface_hooks.h"
#include "vok_vm.h"

namespace {

const int kMeshOrder = 3;  // 162 poles
const double kSphere = 20.0;

struct gnome_mesh : ::testing::Test {
  int n = 0;
  std::vector<double> radii;
  std::vector<unsigned char> marked;
  void SetUp() override {
    vok_open_mesh(kMeshOrder, 0.0, 1.0);
    vok_enable_grid();
    n = vok_npoles();
    radii.assign((size_t)n, 0.0);
    marked.assign((size_t)n, 0);
  }
  // Every pole marked at the sphere's radius.
  void sphere() {
    radii.assign((size_t)n, kSphere);
    marked.assign((size_t)n, 1);
  }
  std::vector<int> neighbours(int i) {
    int nb[6];
    int m = vok_pole_poles(i, nb);
    return std::vector<int>(nb, nb + m);
  }
};

point3 along(int pole, double r) {
  polar_point p = pp_pt(vok_pole(pole));
  p.r = r;
  return pt_pp(p);
}

}  // namespace

TEST_F(gnome_mesh, ProjectionKeepsTheOutermostDotOfEachPole) {
  // Two dots on pole 7 (outer one second), one on pole 30 that is_dot
  // excludes, and one on pole 40 further out than any kept dot.
  std::vector<point3> dots = {along(7, 9.0), along(7, 12.0), along(7, 10.0), along(30, 50.0), along(40, 14.0)};
  std::vector<unsigned char> is_dot = {1, 1, 1, 0, 1};
  double max_r = vok_gnome_project(dots.data(), is_dot.data(), (int)dots.size(), radii.data(), marked.data());
  EXPECT_DOUBLE_EQ(max_r, 14.0);
  EXPECT_DOUBLE_EQ(radii[7], 12.0);
  EXPECT_DOUBLE_EQ(radii[40], 14.0);
  EXPECT_EQ(marked[30], 0);
  EXPECT_EQ(radii[30], 0.0);
  int count = 0;
  for (unsigned char f : marked) count += f;
  EXPECT_EQ(count, 2);
}

// Pole 0 is the pit: its five neighbours are edge poles numbered after it, so
// it is judged on the state laid here, whatever happens to them later.
TEST_F(gnome_mesh, PitIsDroppedOnlyWhenAllButOneNeighbourIsFarHigher) {
  const double probe = 1.0;
  struct pit_case {
    const char *name;
    double depth;  // probe radii below the sphere
    int equal;     // neighbours exactly at the pit's radius
    int unmarked;  // neighbours without a sample
    bool dropped;
  } cases[] = {
      {"lone deep pit", 3.5, 0, 0, true},
      {"one neighbour unmarked", 3.5, 0, 1, true},
      {"one neighbour exactly level", 3.5, 1, 0, true},
      {"two neighbours exactly level", 3.5, 2, 0, false},
      {"two neighbours unmarked", 3.5, 0, 2, false},
      {"exactly three probe radii deep", 3.0, 0, 0, false},
      {"shallow dent", 2.5, 0, 0, false},
  };
  for (const pit_case &c : cases) {
    SCOPED_TRACE(c.name);
    sphere();
    double pit = kSphere - c.depth * probe;
    radii[0] = pit;
    std::vector<int> nb = neighbours(0);
    ASSERT_EQ(nb.size(), 5u);
    for (int k = 0; k < c.equal; k++) radii[(size_t)nb[(size_t)k]] = pit;
    for (int k = 0; k < c.unmarked; k++) {
      marked[(size_t)nb[(size_t)(c.equal + k)]] = 0;
      radii[(size_t)nb[(size_t)(c.equal + k)]] = 0.0;
    }
    vok_gnome_pits(radii.data(), marked.data(), probe);
    EXPECT_EQ(marked[0] == 0, c.dropped);
    EXPECT_EQ(radii[0], c.dropped ? 0.0 : pit);
  }
}

TEST_F(gnome_mesh, DroppedPitIsRefilledWithItsNeighboursMean) {
  sphere();
  radii[0] = 10.0;
  std::vector<int> nb = neighbours(0);
  for (size_t k = 0; k < nb.size(); k++) radii[(size_t)nb[k]] = kSphere + (double)k;  // mean 22
  EXPECT_EQ(vok_gnome_pits(radii.data(), marked.data(), 1.4), 1);
  EXPECT_EQ(vok_gnome_fill(radii.data(), marked.data()), 0);
  EXPECT_DOUBLE_EQ(radii[0], 22.0);
}

TEST_F(gnome_mesh, FillingSpreadsOneSampleOverTheMeshOrGivesUp) {
  radii[5] = 7.0;
  marked[5] = 1;
  EXPECT_EQ(vok_gnome_fill(radii.data(), marked.data()), 0);
  for (int i = 0; i < n; i++) EXPECT_DOUBLE_EQ(radii[(size_t)i], 7.0) << "pole " << i;

  radii.assign((size_t)n, 0.0);
  marked.assign((size_t)n, 0);
  EXPECT_EQ(vok_gnome_fill(radii.data(), marked.data()), n) << "nothing to spread";
}

// ---------------------------------------------------------------------------
// The projection of a slot's dot surface.

namespace {

struct gnome_slot : ::testing::Test {
  molecule_slot *slot = nullptr;
  void SetUp() override {
    vok_surface_install_hooks();
    vok_open_mesh(kMeshOrder, 0.0, 1.0);
    ASSERT_TRUE(vok_molecule_slots());
    slot = &molecule[0];
  }
  void TearDown() override { close_molecule(slot); }
  // One carbon of radius 1.8 at the origin, its dots taken with a 1.4 A probe.
  void ball(int access = 1) {
    make_molecule(slot, {{"CA", {0, 0, 0}, 1.8f, ' ', access}});
    slot->dots.probe_radius = 1.4;
    slot->dots.dot_grid = 0.5;
  }
};

}  // namespace

TEST_F(gnome_slot, EmptySlotNeedsNothing) {
  close_molecule(slot);
  message_capture m;
  EXPECT_EQ(vok_gnome(slot, 0), 1);
  EXPECT_EQ(m.text(), "");
}

TEST_F(gnome_slot, BallGivesRoundRadiiThenIsReusedSilently) {
  ball();
  message_capture m;
  ASSERT_EQ(vok_gnome(slot, 0), 1);
  const model_record &r = slot->models[0];
  ASSERT_NE(r.gnome, nullptr);
  EXPECT_DOUBLE_EQ(r.gnome_probe, 1.4);
  EXPECT_DOUBLE_EQ(r.gnome_spacing, 0.5);
  EXPECT_DOUBLE_EQ(r.gnome_softness, 1.0);
  // The dots lie near the probe-inflated atom, 1.8 + 1.4 A out; the cells are
  // far larger than the grid, so every pole holds a dot.
  for (int i = 0; i < vok_npoles(); i++) EXPECT_NEAR(r.gnome[i], 3.2, 0.4) << "pole " << i;
  EXPECT_EQ(m.text().find("There remain"), std::string::npos);
  for (const char *line : {"Gnomonic Projection:", "Min,Max,Ave Triangles:", "Typical edge arc:",
                           "Typical edge length:", "Average radius:", "Maximum radius:", "Surface area:"})
    EXPECT_NE(m.text().find(line), std::string::npos) << line;

  const double *first = r.gnome;
  m.clear();
  EXPECT_EQ(vok_gnome(slot, 0), 1);
  EXPECT_EQ(m.text(), "");
  EXPECT_EQ(r.gnome, first) << "unchanged parameters reuse the radii";
}

TEST_F(gnome_slot, NoDotSurfaceWarnsAndKeepsNoRadii) {
  ball(0);  // the only atom is switched off: no surface at all
  message_capture m;
  EXPECT_EQ(vok_gnome(slot, 0), 0);
  EXPECT_NE(m.text().find("*Warning* No dot surface - can't sample surface.\n"), std::string::npos) << m.text();
  EXPECT_EQ(slot->models[0].gnome, nullptr);
}

TEST_F(gnome_slot, SpawnedAndCloneModelsProjectIntoRecordZero) {
  for (int kind : {2, 3}) {
    SCOPED_TRACE(kind);
    ball();
    ASSERT_GE(slot->n_models, 1);
    slot->model_kind = kind;
    message_capture m;
    EXPECT_EQ(vok_gnome(slot, 1), 1);
    EXPECT_NE(slot->models[0].gnome, nullptr);
    EXPECT_EQ(slot->models[1].gnome, nullptr);
  }
}

TEST_F(gnome_slot, ModelOutsideTheSlotIsRefused) {
  ball();
  message_capture m;
  EXPECT_EQ(vok_gnome(slot, 9), 0);
  EXPECT_NE(m.text().find("No model 9"), std::string::npos) << m.text();
}
