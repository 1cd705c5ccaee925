// Clustering of synthetic solutions of small ligands built in code, whose
// reference atoms lie in the x-y plane: a change of R12 alone moves every
// reference atom by the same length along z, so the RMS between two poses is
// the difference of their R12 exactly, and the expected grouping follows from
// the rules by hand. Turns about z move atom p by 2 |p_xy| sin(a / 2).
#include "../runtime/vok_capture.h"
#include "pose_fixture.h"
#include "vok_cluster.h"
#include "vok_fit.h"
#include "vok_molecule.h"
#include "vok_mol.h"
#include "vok_platonic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

const float Pi = (float)M_PI;

// Five residues, more than four per model, so the alpha carbons are the
// reference atoms; the N atoms (also backbone class) must be passed over.
// The alpha carbons' mean squared distance from the z axis is 4.
built_model peptide() {
  const point3 ca[5] = {{1, 0, 0}, {0, 2, 0}, {-1, 0, 0}, {0, -2, 0}, {3, 1, 0}};
  built_model m;
  for (const point3 &p : ca) m.push_back({"ALA", {{"N", {p.x, p.y, 6.0}}, {"CA", p}}});
  return m;
}

struct cluster_case {
  const char *name;
  std::vector<placed> poses;
  int window, max_clusters, bumps_limit;
  double threshold;
  std::vector<int> ids;
  int stored;  // cluster count kept in the results
};

const cluster_case Cases[] = {
    {"WindowOneMakesEverySolutionItsOwnCluster",
     {{10}, {10}, {10}, {10}}, 1, 500, 0, 3.0, {0, 1, 2, 3}, 4},
    {"WindowOneNumbersLowBumpsFirst",
     {{10}, {10, 0, 0, 0, 0, 0, 1}, {10}, {10, 0, 0, 0, 0, 0, 2}, {10}}, 1, 500, 0, 3.0,
     {0, 3, 1, 4, 2}, 5},
    // Solution 3 lies 1.5 from solution 2 but 4 from the head: only heads count.
    {"SolutionsJoinTheFirstMemberOnly",
     {{10}, {11}, {12.5f}, {14}, {30}}, 200, 500, 0, 3.0, {0, 0, 0, 1, 2}, 3},
    {"RmsEqualToTheThresholdDoesNotJoin", {{10}, {13}}, 200, 500, 0, 3.0, {0, 1}, 2},
    {"RmsJustBelowTheThresholdJoins", {{10}, {12.99f}}, 200, 500, 0, 3.0, {0, 0}, 1},
    {"WindowTwoCoversTheNextSolutionOnly",
     {{10}, {10}, {10}, {10}}, 2, 500, 0, 3.0, {0, 0, 1, 1}, 2},
    {"WindowThreeCoversTwoMore", {{10}, {10}, {10}, {10}}, 3, 500, 0, 3.0, {0, 0, 0, 1}, 2},
    {"WindowBelowOneCountsAsOne", {{10}, {10}}, -5, 500, 0, 3.0, {0, 1}, 2},
    // Pass 1 clusters 0, 2 and the uncomputed (-1) 4; pass 2 groups 1 and 3.
    {"HighBumpsClusterAfterAllOthers",
     {{10}, {10, 0, 0, 0, 0, 0, 1}, {10}, {10, 0, 0, 0, 0, 0, 3}, {10, 0, 0, 0, 0, 0, -1}}, 200,
     500, 0, 3.0, {0, 1, 0, 1, 0}, 2},
    {"BumpsAtTheLimitAreLow",
     {{10}, {10, 0, 0, 0, 0, 0, 1}, {10, 0, 0, 0, 0, 0, 2}}, 200, 500, 1, 3.0, {0, 0, 1}, 2},
    {"CountIsCappedButEveryIdStays",
     {{10}, {20}, {30}, {40}}, 200, 2, 0, 3.0, {0, 1, 2, 3}, 2},
    // A quarter turn about z moves the alpha carbons sqrt(2) |p_xy|: RMS
    // sqrt(2 x 4) = 2.83. A half turn moves them 2 |p_xy|: RMS 4.
    {"QuarterTurnJoinsHalfTurnDoesNot",
     {{10}, {10, Pi / 2}, {10, Pi}}, 200, 500, 0, 3.0, {0, 0, 1}, 2},
    {"HalfTurnJoinsAboveItsRms", {{10}, {10, Pi}}, 200, 500, 0, 4.01, {0, 0}, 1},
    // Undoing a receptor's quarter turn about y swings the lifted ligand from
    // +z onto -x: every atom moves at least R12 sqrt(2) = 14.1.
    {"ReceptorTiltMovesThePose", {{10}, {10, 0, 0, 0, Pi / 2}}, 200, 500, 0, 3.0, {0, 1}, 2},
};

struct clustering : ::testing::Test {
  molecule_slot receptor{}, ligand{};
  docking_results results{};

  void TearDown() override {
    delete_docking_solutions(&results);
    close_molecule(&ligand);
    mol_close(2);
  }

  std::vector<int> ids() const { return {results.cluster_of, results.cluster_of + results.n_solutions}; }
  std::string run(const cluster_case &c) {
    message_capture said;
    vok_cluster(&results, &receptor, &ligand, c.window, c.max_clusters, c.bumps_limit, c.threshold);
    return said.text();
  }
};

bool summary_line(const std::string &text, int k, int n) {
  std::string head = "Clustering found " + std::to_string(k) + " clusters from " + std::to_string(n) +
                     " docking solutions in ";
  const std::string tail = " seconds.\n";
  return text.rfind(head, 0) == 0 && text.size() > head.size() + tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(clustering, GroupsSyntheticPosesOfAPeptide) {
  make_built_slot(&ligand, 2, 1, {peptide()});
  for (const cluster_case &c : Cases) {
    SCOPED_TRACE(c.name);
    fill_results(&results, c.poses);
    std::string said = run(c);
    EXPECT_EQ(ids(), c.ids);
    EXPECT_EQ(results.n_clusters, c.stored);
    int k = 0;
    for (int id : c.ids) k = std::max(k, id + 1);
    EXPECT_TRUE(summary_line(said, k, (int)c.poses.size())) << said;
  }
}

// A ligand of one residue counts all four of its atoms as m but compares
// only its two backbone-class ones. Unfilled slots counted in the mean shrank
// a 4 A move to an RMS of sqrt(2 x 16 / 4) = 2.83, and poses 4 A apart were
// merged at a 3 A threshold.
TEST_F(clustering, UnfilledReferenceSlotsDoNotShrinkTheRms) {
  built_model one = {{"LIG",
                      {{"C1", {1, 0, 0}},
                       {"C2", {-1, 0, 0}},
                       {"O1", {0, 3, 0}, 1.5, 's'},
                       {"O2", {0, -3, 0}, 1.5, 's'}}}};
  make_built_slot(&ligand, 2, 1, {one});
  fill_results(&results, {{10}, {14}, {11.5f}});
  run({"", {}, 200, 500, 0, 3.0, {}, 0});
  EXPECT_EQ(ids(), (std::vector<int>{0, 1, 0}));
}

// Models that hold different numbers of reference atoms are compared over
// the atoms both hold, the first in index order; a model with none joins
// nothing, even where every atom would coincide.
TEST_F(clustering, ModelsAreComparedOverTheReferenceAtomsBothHold) {
  built_model m1 = {{"LIG", {{"C1", {1, 0, 0}}, {"C2", {-1, 0, 0}}, {"C3", {0, 3, 0}}}}};
  built_model m2 = {{"LIG", {{"C1", {1, 0, 0}}, {"C2", {-1, 0, 0}}, {"O3", {5, 5, 5}, 1.5, 's'}}}};
  built_model m3 = {{"LIG", {{"O1", {1, 0, 0}, 1.5, 's'}, {"O2", {-1, 0, 0}, 1.5, 's'}}}};
  make_built_slot(&ligand, 2, 1, {m1, m2, m3});
  placed on1{10}, on2{10}, on3{10}, on2_far{13.5f};
  on2.ligand_model = on2_far.ligand_model = 2;
  on3.ligand_model = 3;
  fill_results(&results, {on1, on2, on3, on2_far});
  run({"", {}, 200, 500, 0, 3.0, {}, 0});
  EXPECT_EQ(ids(), (std::vector<int>{0, 0, 1, 2}));
}

// The greedy passes written plainly, over every solution's alpha carbons
// placed by its pose and the full RMS: the clustering stops summing as soon
// as a pair is out of reach, and must group exactly as this does.
std::vector<int> plain_clusters(const docking_results &r, const std::vector<point3> &ca, int window,
                                int bumps_limit, double threshold) {
  int n = r.n_solutions, m = (int)ca.size();
  std::vector<point3> pts((size_t)n * m);
  for (int s = 0; s < n; s++)
    for (int q = 0; q < m; q++) pts[(size_t)s * m + q] = pt_tfpt(vok_solution_pose(&r.solutions[s], r.solutions[s].r12), ca[q]);
  std::vector<int> id(n, -1);
  int k = 0;
  for (bool low_only : {true, false})
    for (int i = 0; i < n; i++) {
      auto free_one = [&](int s) { return id[s] == -1 && (!low_only || r.solutions[s].bumps <= bumps_limit); };
      if (!free_one(i)) continue;
      id[i] = k;
      for (int j = i + 1; j < n && j < i + window; j++)
        if (free_one(j) && rms_pts(m, &pts[(size_t)j * m], &pts[(size_t)i * m]) < threshold) id[j] = k;
      k++;
    }
  return id;
}

TEST_F(clustering, GroupsRandomPosesAsThePlainPasses) {
  built_model model = peptide();
  std::vector<point3> ca;
  for (const built_residue &r : model) ca.push_back(r.atoms[1].p);
  make_built_slot(&ligand, 2, 1, {model});
  std::mt19937 g(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<placed> poses;
  for (int i = 0; i < 300; i++) {
    int site = i % 4;
    poses.push_back({20.0f + site + u(g), 0.8f * site + 0.3f * u(g), 0.5f + 0.3f * u(g), 0.3f * u(g),
                     0.2f * site + 0.2f * u(g), 0.2f * u(g), (short)(i % 7 == 0)});
  }
  fill_results(&results, poses);
  for (int window : {1, 10, 200})
    for (double threshold : {1.0, 3.0}) {
      SCOPED_TRACE(testing::Message() << "window " << window << ", threshold " << threshold);
      run({"", {}, window, 500, 0, threshold, {}, 0});
      std::vector<int> plain = plain_clusters(results, ca, window, 0, threshold);
      EXPECT_EQ(ids(), plain);
      // Neither everything apart nor everything in one cluster.
      int k = *std::max_element(plain.begin(), plain.end()) + 1;
      EXPECT_GT(k, 4);
      if (window > 1 && threshold > 2.0) {
        EXPECT_LT(k, 250);
      }
    }
}

// The bundled squash inhibitor (29 residues) is compared by the alpha
// carbons its PDB file names " CA ": a lift along z moves each by the same
// length, so poses 2.9 A apart join at 3 A and poses 3.1 A apart do not. Had
// no reference atom been found, nothing would join.
TEST_F(clustering, InhibitorFromItsPdbFileJoinsByItsAlphaCarbons) {
  setenv("VOK_ROOT", VOK_SOURCE_DIR, 0);
  {
    message_capture quiet;
    ASSERT_EQ(open_molecule(&ligand, 1, 2, VOK_SOURCE_DIR "/examples/1PPE/1PPE_l_u.pdb"), 1);
  }
  fill_results(&results, {{20}, {22.9f}, {23.1f}});
  run({"", {}, 200, 500, 0, 3.0, {}, 0});
  EXPECT_EQ(ids(), (std::vector<int>{0, 0, 1}));
}

TEST_F(clustering, LeavesIdsAloneWithoutSolutionsOrResidues) {
  make_built_slot(&ligand, 2, 1, {peptide()});
  fill_results(&results, {{10}, {10}});
  results.cluster_of[0] = results.cluster_of[1] = 7;
  results.n_clusters = 9;

  results.n_solutions = 0;
  EXPECT_EQ(run({"", {}, 200, 500, 0, 3.0, {}, 0}), "");
  results.n_solutions = 2;

  // Fewer residues than models: no reference atoms per model.
  ligand.n_models = 6;
  EXPECT_EQ(run({"", {}, 200, 500, 0, 3.0, {}, 0}), "");
  ligand.n_models = 1;

  EXPECT_EQ(ids(), (std::vector<int>{7, 7}));
  EXPECT_EQ(results.n_clusters, 9);
}

TEST_F(clustering, LeavesTheLigandTransformAsItFoundIt) {
  make_built_slot(&ligand, 2, 1, {peptide()});
  rigid_transform user = tf_tftf(tf_euler(0.3, 0.2, 0.1), tf_v({1, 2, 3}));
  mol_select(ligand.store);
  mol_transform(user);
  fill_results(&results, {{10}, {10.5f, 0.4f}, {20}});
  run({"", {}, 200, 500, 0, 3.0, {}, 0});
  mol_select(ligand.store);
  rigid_transform after = mol_get_transform();
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 4; j++) EXPECT_EQ(after.m[i][j], user.m[i][j]);
}

// The diagnostic's figures by a route of their own. A turn Ry(b) Rz(g)
// leaves each point's y coordinate at that of Rz(g) p, so a point of polar
// angles (b_k, g_k) at radius R has y = R sin b_k sin(g_k + g) after the turn
// of vertex (b, g); the tilt Ry(a) then moves it by a chord
// 2 sin(a/2) sqrt(R^2 - y^2). Over the four points:
//   RMS_i = 2 R sin(a/2) sqrt(1 - mean_k sin^2 b_k sin^2(g_k + g_i)),
// whatever the vertex's own beta. Min, max and mean over vertices 1..N-1
// are printed to two decimals.
struct rms_figures {
  double lo, hi, ave;
};

rms_figures chord_figures(int n, double radius) {
  const float *v = platonic_vertices(n);
  double s = 2.0 * radius * std::sin(platonic_angle(n) / 2.0);
  rms_figures f{1e10, 0.0, 0.0};
  for (int i = 1; i < n; i++) {
    double mean = 0.0;
    for (int k = 0; k < 4; k++) {
      double y = std::sin(v[2 * k]) * std::sin(v[2 * k + 1] + v[2 * i + 1]);
      mean += y * y / 4.0;
    }
    double rms = s * std::sqrt(1.0 - mean);
    f.lo = std::min(f.lo, rms), f.hi = std::max(f.hi, rms), f.ave += rms / (n - 1);
  }
  return f;
}

TEST(cluster_diagnostic, RmsOfOneSpacingFollowsTheChords) {
  for (int n : {12, 32, 162}) {
    for (double radius : {10.0, 20.0}) {
      SCOPED_TRACE(std::to_string(n) + " samples, R " + std::to_string(radius));
      message_capture said;
      vok_cluster_test(n, radius);
      int got_n = 0;
      double got_r = 0;
      rms_figures got;
      ASSERT_EQ(sscanf(said.text().c_str(), "N = %d, R = %lf, Min, Max, Ave = %lf %lf %lf", &got_n, &got_r,
                       &got.lo, &got.hi, &got.ave),
                5)
          << said.text();
      EXPECT_EQ(got_n, n);
      EXPECT_EQ(got_r, radius);
      rms_figures want = chord_figures(n, radius);
      ASSERT_GT(want.hi, want.lo) << "the vertices' gammas differ, so the figures do";
      EXPECT_NEAR(got.lo, want.lo, 0.0051);
      EXPECT_NEAR(got.hi, want.hi, 0.0051);
      EXPECT_NEAR(got.ave, want.ave, 0.0051);
    }
  }
}

TEST(cluster_diagnostic, UnknownSetSizeIsAnError) {
  message_capture said;
  vok_cluster_test(7, 10.0);
  EXPECT_NE(said.text().find("no sample set has 7 points"), std::string::npos) << said.text();
}

}  // namespace
