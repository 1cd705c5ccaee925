// Canonical orientation: shapes whose answer is known in closed form (a
// sphere, an ellipsoid of chosen axes turned by a chosen rotation) given to
// the search as ready gnomonic radii, then a real protein from its own dots.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../runtime/vok_capture.h"
#include "surface_slot.h"
#include "vok_canonical.h"
#include "vok_mesh.h"
#include "vok_platonic.h"
#include "vok_shd.h"
#include "vok_surface_hooks.h"
#include "vok_test_util.h"
#include "vok_transform.h"
#include "vok_vm.h"

namespace {

const int kMeshOrder = 12;  // 1692 poles
const int kOrder = 12;      // the harmonic settings' shape order at start
const double kPi = 3.141592653589793;

// A slot whose model 0 already holds gnomonic radii made by the test: their
// dot-surface parameters equal the slot's (empty) dot record, so the
// projection takes them as current and the search starts from them.
struct canonical_slot : ::testing::Test {
  molecule_slot *slot = nullptr;
  shd_set *set = nullptr;
  void SetUp() override {
    vok_surface_install_hooks();
    setup_platonic();  // the coarse search's sample set, made at start-up
    vok_open_mesh(kMeshOrder, 0.0, 1.0);
    ASSERT_TRUE(vok_molecule_slots());
    slot = &molecule[0];
    make_molecule(slot, {{"CA", {0, 0, 0}, 1.8f, ' ', 1}});
    set = vok_shd_make(0);
    slot->models[0].shd = set;
  }
  void TearDown() override {
    close_molecule(slot);
    vok_shd_free(set);
  }
  template <class F> void radii(F r_of) {
    model_record &m = slot->models[0];
    const msurface_record &dots = slot->surfaces[SURFACE_SAMPLES];
    m.gnome_probe = dots.apolar_probe;
    m.gnome_softness = dots.softness;
    m.gnome_spacing = dots.spacing;
    m.gnome = (double *)vok_vm_get_0(sizeof(double) * (size_t)vok_npoles());
    for (int i = 0; i < vok_npoles(); i++) m.gnome[i] = r_of(vok_pole(i));
  }
  void run() { vok_canonical(slot, 0, kOrder, vok_npoles(), vok_nnodes()); }
};

}  // namespace

// Only a_00: every direction scores alike, each search keeps its first
// sample, and the first coarse sample is +z itself, so nothing turns.
TEST_F(canonical_slot, SphereKeepsItsFrameAndHasNoEccentricity) {
  radii([](point3) { return 5.0; });
  std::vector<double> a((size_t)((kOrder + 1) * (kOrder + 1)), 0.0);
  a[0] = 5.0 * std::sqrt(4.0 * kPi);
  vok_shd_set(set, 5, kOrder, a.data());
  message_capture m;
  run();
  EXPECT_NE(m.text().find("Calculating canonical orientation to L=12\n"), std::string::npos) << m.text();
  EXPECT_NE(m.text().find("Ellipsoidal radii: 5.00, 5.00, 5.00, eccentricity: 0.00\n"), std::string::npos)
      << m.text();
  EXPECT_EQ(m.text().find("Integration to order"), std::string::npos) << "the stored order suffices";
  const model_record &r = slot->models[0];
  EXPECT_EQ(r.canonical, 1);
  for (double e : r.ellipsoid) EXPECT_NEAR(e, 5.0, 1e-12);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 4; j++) EXPECT_NEAR(r.canonical_tf.m[i][j], i == j ? 1.0 : 0.0, 1e-12);

  m.clear();
  run();
  EXPECT_EQ(m.text(), "") << "a model already done is left alone";
}

// Semi-axes 8 (x), 5 (y) and 12 (z) in the body frame, placed by Q. The
// canonical turn must undo Q up to a half turn about a body axis, and the
// radii along the new axes are the semi-axes. Tolerances: the search steps
// are 2 degrees (the axes then agree to cos 2 deg > 0.999), and an order-12
// expansion of this 12:5 ellipsoid misses its radius by up to about 0.1 A
// along the axes (the surface is smooth but not band-limited).
TEST_F(canonical_slot, EllipsoidEndsLongAxisOnZLongerShortAxisOnX) {
  const double ax = 8.0, ay = 5.0, az = 12.0;
  const rigid_transform Q = tf_euler(0.4, 1.0, -0.7);
  radii([&](point3 p) {
    vector3 u = v_tfv(tf_transpose(Q), v_pt(p));  // body-frame direction
    double n = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    double s = (u.x / ax) * (u.x / ax) + (u.y / ay) * (u.y / ay) + (u.z / az) * (u.z / az);
    return n / std::sqrt(s);
  });
  message_capture m;
  run();
  EXPECT_NE(m.text().find("Integration to order 12, over 3380 nodes in "), std::string::npos) << m.text();
  const model_record &r = slot->models[0];
  ASSERT_EQ(r.canonical, 1);
  rigid_transform TQ = tf_tftf(Q, r.canonical_tf);  // body frame to canonical frame
  EXPECT_GT(std::fabs(TQ.m[2][2]), 0.999) << "body z (long) on canonical z";
  EXPECT_GT(std::fabs(TQ.m[0][0]), 0.999) << "body x (medium) on canonical x";
  EXPECT_NEAR(r.ellipsoid[0], ax, 0.15);
  EXPECT_NEAR(r.ellipsoid[1], ay, 0.15);
  EXPECT_NEAR(r.ellipsoid[2], az, 0.15);
  double e = std::sqrt(az * az - ay * ay) / ay;
  double printed = -1.0;
  size_t at = m.text().find("eccentricity: ");
  ASSERT_NE(at, std::string::npos) << m.text();
  std::sscanf(m.text().c_str() + at, "eccentricity: %lf", &printed);
  EXPECT_NEAR(printed, e, 0.1);
}

// Where sqrt(c^2 - b^2) / b is no number, 0 is printed instead.
TEST(CanonicalEccentricity, IsZeroWhereTheFormulaHasNoValue) {
  struct {
    const char *name;
    double b, c, expected;
  } cases[] = {
      {"5-12-13 ellipse", 5.0, 13.0, 2.4},
      {"circle", 4.0, 4.0, 0.0},
      {"axial radius below the other (NaN)", 5.0, 4.0, 0.0},
      {"flat cross-section (infinite)", 0.0, 3.0, 0.0},
      {"nothing at all (0/0)", 0.0, 0.0, 0.0},
  };
  for (const auto &c : cases) EXPECT_NEAR(vok_eccentricity(c.b, c.c), c.expected, 1e-15) << c.name;
}

TEST_F(canonical_slot, NoSurfaceSamplesLeavesTheRecordAlone) {
  close_molecule(slot);
  make_molecule(slot, {{"CA", {0, 0, 0}, 1.8f, ' ', 0}});  // no enabled atom: no dots
  slot->models[0].shd = set;
  slot->dots.probe_radius = 1.4;
  slot->dots.dot_grid = 0.5;
  message_capture m;
  run();
  EXPECT_NE(m.text().find("*Warning* No surface samples - Can't canonicalise.\n"), std::string::npos) << m.text();
  EXPECT_EQ(slot->models[0].canonical, 0);
}

TEST_F(canonical_slot, MeshCountsThatAreNotTheCurrentMeshAreRefused) {
  radii([](point3) { return 5.0; });
  message_capture m;
  vok_canonical(slot, 0, kOrder, 42, 80);
  EXPECT_NE(m.text().find("*Error*"), std::string::npos) << m.text();
  EXPECT_EQ(slot->models[0].canonical, 0);
}

// A protein's own dots, projected and expanded: the turn is a proper rotation
// (orthonormal, determinant +1, no translation) and the radii are ordered as
// the search defines them, c the largest and a the largest across it.
TEST(CanonicalProtein, TurnIsAProperRotation) {
  if (!getenv("VOK_ROOT")) setenv("VOK_ROOT", VOK_SOURCE_DIR, 1);
  vok_surface_install_hooks();
  setup_platonic();
  vok_open_mesh(kMeshOrder, 0.0, 1.0);
  ASSERT_TRUE(vok_molecule_slots());
  molecule_slot *s = &molecule[1];
  vok_logger_callback(quiet_sink);
  ASSERT_EQ(open_molecule(s, 1, 2, VOK_SOURCE_DIR "/examples/1PPE/1PPE_l_u.pdb"), 1);
  s->dots.probe_radius = 1.4;
  s->dots.dot_grid = 0.6;
  vok_canonical(s, 0, kOrder, vok_npoles(), vok_nnodes());
  vok_logger_callback(nullptr);
  const model_record &r = s->models[0];
  ASSERT_EQ(r.canonical, 1);
  const rigid_transform &T = r.canonical_tf;
  double det = 0.0;
  for (int j = 0; j < 3; j++)
    det += T.m[0][j] * (T.m[1][(j + 1) % 3] * T.m[2][(j + 2) % 3] - T.m[1][(j + 2) % 3] * T.m[2][(j + 1) % 3]);
  EXPECT_NEAR(det, 1.0, 1e-9);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(T.m[i][3], 0.0);
    for (int k = 0; k < 3; k++) {
      double dot = 0.0;
      for (int j = 0; j < 3; j++) dot += T.m[i][j] * T.m[k][j];
      EXPECT_NEAR(dot, i == k ? 1.0 : 0.0, 1e-9);
    }
  }
  EXPECT_GT(r.ellipsoid[1], 0.0);
  EXPECT_GE(r.ellipsoid[0], r.ellipsoid[1]);
  EXPECT_GE(r.ellipsoid[2], r.ellipsoid[0]);
  close_molecule(s);
}
