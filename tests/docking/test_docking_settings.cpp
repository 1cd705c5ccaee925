// Settings blocks of the docking layer (clustering, assembly normals,
// harmonic display) and the hooks through which the assembly normals reach
// the GUI.
#include "vok_docking_settings.h"
#include "vok_normal_hooks.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

void expect_start_values(void) {
  EXPECT_EQ(cs.max_clusters, 500);
  EXPECT_EQ(cs.cluster_window, 200);
  EXPECT_EQ(cs.sort_mode, 1);
  EXPECT_EQ(cs.cluster_mode, 1);
  EXPECT_EQ(cs.cluster_bumps, 0);
  EXPECT_EQ(cs.cluster_threshold, 3.0);

  EXPECT_EQ(ms.macro_normal_display, 0);
  EXPECT_EQ(ms.macro_sphere_display, 0);
  EXPECT_EQ(ms.macro_auto_coverage, 1);
  EXPECT_EQ(ms.macro_min_coverage, 25);
  EXPECT_EQ(ms.macro_sphere_radius, 15.0);
  EXPECT_EQ(ms.macro_weighting, 1.0);
  EXPECT_EQ(ms.macro_docking_separation, 25.0);

  // Mesh counts stay 0 until the mesh set-up copies them in.
  EXPECT_EQ(ys.mesh_poles, 0);
  EXPECT_EQ(ys.mesh_nodes, 0);
  EXPECT_EQ(ys.mesh_edges, 0);
  EXPECT_EQ(ys.harmonic_display, 0);
  EXPECT_EQ(ys.harmonic_order[0], 12);
  EXPECT_EQ(ys.harmonic_order[1], 0);
  EXPECT_EQ(ys.harmonic_property, 25);
  for (double a : ys.harmonic_angle) EXPECT_EQ(a, 0.0);
}

std::vector<int> coverage_seen, display_seen;
void see_coverage(int n) { coverage_seen.push_back(n); }
void see_display(int flag) { display_seen.push_back(flag); }

}  // namespace

TEST(DockingSettings, BlocksHoldTheirStartValuesFromTheStart) { expect_start_values(); }

TEST(DockingSettings, InitPutsChangedBlocksBack) {
  cs.max_clusters = 50000, cs.cluster_threshold = 0.5;
  ms.macro_auto_coverage = 0, ms.macro_weighting = 0.0;
  ys.mesh_poles = 642, ys.harmonic_order[0] = 30, ys.harmonic_angle[2] = 1.0;
  vok_docking_settings_init();
  expect_start_values();
}

TEST(NormalHooks, DoNothingUntilInstalledThenPassValuesOn) {
  coverage_seen.clear(), display_seen.clear();
  post_normal_coverage(25);  // the default: no GUI, nothing happens
  post_normal_display(1);
  vok_set_normal_hooks(see_coverage, see_display);
  post_normal_coverage(37);
  post_normal_display(0);
  EXPECT_EQ(coverage_seen, std::vector<int>{37});
  EXPECT_EQ(display_seen, std::vector<int>{0});
  // Null puts the defaults back; each hook is separate.
  vok_set_normal_hooks(nullptr, see_display);
  post_normal_coverage(3);
  post_normal_display(1);
  EXPECT_EQ(coverage_seen, std::vector<int>{37});
  EXPECT_EQ(display_seen, (std::vector<int>{0, 1}));
  vok_set_normal_hooks(nullptr, nullptr);
}
