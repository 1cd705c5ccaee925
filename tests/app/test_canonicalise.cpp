// Turning a slot to its canonical orientation: what it needs open, what it
// prints, and that the turn reaches the molecule's placement once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "../runtime/vok_capture.h"
#include "vok_canonical.h"
#include "vok_docking_settings.h"
#include "vok_mesh.h"
#include "vok_model.h"
#include "vok_molecule.h"
#include "vok_platonic.h"
#include "vok_state_actions.h"
#include "vok_surface_hooks.h"

TEST(CanonicaliseMolecule, EmptySlotsWarnByRole) {
  ASSERT_TRUE(vok_molecule_slots());
  close_molecule(&molecule[0]);
  close_molecule(&molecule[1]);
  message_capture m;
  EXPECT_EQ(canonicalise_molecule(1), 0);
  EXPECT_EQ(m.text(), "*Warning* No open ligand to be normalised.\n");
  m.clear();
  EXPECT_EQ(canonicalise_molecule(0), 0);
  EXPECT_EQ(m.text(), "*Warning* No open receptor to be normalised.\n");
  m.clear();
  EXPECT_EQ(canonicalise_molecule(2), 0);
  EXPECT_EQ(m.text(), "") << "only the receptor and the ligand have a canonical orientation";
}

// The angle in degrees of the rotation part of t.
static double turn_degrees(const rigid_transform &t) {
  double c = 0.5 * (t.m[0][0] + t.m[1][1] + t.m[2][2] - 1.0);
  return std::acos(std::fmax(-1.0, std::fmin(1.0, c))) * 180.0 / M_PI;
}

// The turn found is applied to the whole molecule's placement (record 0).
// The record is kept for the new placement, as the identity, so a second
// request turns nothing more; a later turn of the coordinates drops it.
TEST(CanonicaliseMolecule, TurnsTheReceptorOnce) {
  if (!getenv("VOK_ROOT")) setenv("VOK_ROOT", VOK_SOURCE_DIR, 1);
  vok_surface_install_hooks();
  setup_platonic();
  vok_open_mesh(12, 0.0, 1.0);
  vok_docking_settings_init();
  ys.mesh_poles = vok_npoles();
  ys.mesh_nodes = vok_nnodes();
  ASSERT_TRUE(vok_molecule_slots());
  molecule_slot *s = &molecule[0];
  vok_logger_callback(nullptr);
  {
    message_capture quiet;
    ASSERT_EQ(open_molecule(s, 0, 1, VOK_SOURCE_DIR "/examples/1PPE/1PPE_l_u.pdb"), 1);
  }
  s->dots.probe_radius = 1.4;
  s->dots.dot_grid = 0.6;
  rigid_transform before = s->models[0].model_tf;
  message_capture m;
  ASSERT_EQ(canonicalise_molecule(0), 1) << m.text();
  EXPECT_EQ(m.text().rfind("Normalising receptor to principle axes.\n", 0), 0u) << m.text();
  EXPECT_NE(m.text().find("Ellipsoidal radii: "), std::string::npos);
  const model_record &r = s->models[0];
  EXPECT_GT(turn_degrees(tf_tftf(tf_transpose(before), r.model_tf)), 1.0) << "nothing turned";
  EXPECT_EQ(r.gnome, nullptr) << "the turn drops what was built on the old placement";
  ASSERT_EQ(r.canonical, 1) << "the record is kept for the new placement";
  EXPECT_LT(turn_degrees(r.canonical_tf), 1e-6);

  rigid_transform turned = r.model_tf;
  EXPECT_EQ(canonicalise_molecule(0), 0);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 4; j++) EXPECT_EQ(r.model_tf.m[i][j], turned.m[i][j]);

  vok_transform_model(s, 0, tf_rotz(0.5));
  EXPECT_EQ(r.canonical, 0) << "a turn of the coordinates drops the record";
  close_molecule(s);
}
