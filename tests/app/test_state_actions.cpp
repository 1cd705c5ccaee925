// The state actions: what each needs open, and what it runs then.
#include "../runtime/vok_capture.h"
#include "../surface/coeffs_fixture.h"
#include "vok_hbonds.h"
#include "vok_state.h"
#include "vok_state_actions.h"
#include "vok_surface_hooks.h"

#include <gtest/gtest.h>

TEST(HarmonicIntegral, NeedsBothMoleculesThenPrintsTheMatches) {
  vok_surface_install_hooks();
  ASSERT_TRUE(vok_molecule_slots());
  const fixture_atom lys = {"LYS", "7", "NZ", {0, 2, 0}, 0, ' ', 1};
  const fixture_atom gly = {"GLY", "1", "CA", {0, 0, 9}, 0, ' ', 1};
  message_capture m;
  EXPECT_EQ(vok_harmonic_integral(), 0);
  EXPECT_EQ(m.text(), "*Warning* A receptor must be open for this test.\n");
  make_molecule(&molecule[0], 1, {lys});
  m.clear();
  EXPECT_EQ(vok_harmonic_integral(), 0);
  EXPECT_EQ(m.text(), "*Warning* A ligand must be open for this test.\n");
  make_molecule(&molecule[1], 2, {gly}, {}, {993});
  m.clear();
  EXPECT_EQ(vok_harmonic_integral(), 1);
  EXPECT_EQ(m.text(), "7 LYS NZ O:: (energy probe = N3+)\n");
  close_molecule(&molecule[0]);
  close_molecule(&molecule[1]);
}

// The refresh always drops the interface slot, then computes it afresh for
// the solution on show once both molecules are open and the complex slot
// shows hydrogen bonds; a solution past the results is reported.
TEST(RefreshHbonds, RecomputesTheInterfaceForTheSolutionOnShow) {
  ASSERT_TRUE(vok_molecule_slots());
  vok_delete_hbonds(-1);
  app.current_solution = -1;
  molecule[2].style.display_hbonds = 1;
  refresh_hbonds();
  EXPECT_EQ(vok_num_hbonds(HBOND_COMPLEX), -1) << "no molecules open";
  make_molecule(&molecule[0], 1, {{"GLU", "7", "OE1", {0, 0, 0}, 0, ' ', 1}});
  make_molecule(&molecule[1], 2, {{"GLU", "1", "OE2", {0, 0, 0}, 0, ' ', 1}});
  refresh_hbonds();
  EXPECT_EQ(vok_num_hbonds(HBOND_COMPLEX), 0);
  app.current_solution = 3;
  message_capture m;
  refresh_hbonds();
  EXPECT_EQ(vok_num_hbonds(HBOND_COMPLEX), -1);
  EXPECT_NE(m.text().find("no docking solution 4"), std::string::npos) << m.text();
  app.current_solution = -1;
  molecule[2].style.display_hbonds = 0;
  vok_delete_hbonds(-1);
  close_molecule(&molecule[0]);
  close_molecule(&molecule[1]);
}
