// Restraint scoring of a tiny receptor and ligand built in code, each two
// residues of one or two heavy atoms of radius 1 A, against sums of d^-6
// worked out by hand from the geometry below. With d0 = 2 the threshold is
// t = 2^-6 = 0.015625.
//
// Receptor (its docking frame): residue 0 a CA at the origin and a hydrogen
// at (0, 0, 1); residue 1 a CA at (-20, 0, 0), far from everything.
// Ligand (its frame): residue 0 a CA at the origin, residue 1 a CA at
// (4.2, 0, -4.2). A solution with no turns lifts the ligand by R12 on z.
#include "../runtime/vok_capture.h"
#include "pose_fixture.h"
#include "vok_mol.h"
#include "vok_restraint.h"
#include "vok_vm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

const float Q = (float)(M_PI / 2);

struct air_case {
  const char *name;
  std::vector<int> rec_active, rec_passive, lig_active, lig_passive;
  double d0, w;
  std::vector<placed> poses;
  std::vector<int> satisfied;  // per solution
};

const air_case Cases[] = {
    // Surface distance 3.5 - 2 = 1.5: 1.5^-6 = 0.0878 > t.
    {"ContactWithinD0Satisfies", {0}, {}, {}, {}, 2.0, 25.0, {{3.5f}}, {1}},
    // CA-CA 2.5^-6 = 0.0041 plus CA-CA(4.2, 0, 0.3) 2.2107^-6 = 0.0086 make
    // 0.0127 < t; the hydrogen, 3.5 from the ligand's CA, would add 0.0878.
    {"HydrogensTakeNoPart", {0}, {}, {}, {}, 2.0, 25.0, {{4.5f}}, {0}},
    // Both ligand atoms 4.2 from the receptor's CA: each 2.2^-6 = 0.00882 is
    // below t, together 0.01764 is above it.
    {"PairsAddUpPastTheThreshold", {0}, {}, {}, {}, 2.0, 25.0, {{4.2f}}, {1}},
    {"PassiveListLeavesOtherResiduesOut", {0}, {}, {}, {1}, 2.0, 25.0, {{4.2f}}, {0}},
    {"PassiveListLeavesOtherResiduesOutEitherWay", {0}, {}, {}, {0}, 2.0, 25.0, {{4.2f}}, {0}},
    // The partner's active residues are allowed atoms as well.
    {"ActiveResiduesOfThePartnerCount", {0}, {}, {0}, {1}, 2.0, 25.0, {{4.2f}}, {1}},
    {"BothSidesSatisfiedCountTwice", {0}, {1}, {0}, {}, 2.0, 25.0, {{3.5f}}, {2}},
    // Overlap (surface distance -1) reads as 1 A, S = 1 + 0.0008 from the
    // other CA: above t = 1.5^-6 = 0.0878, below t = 0.9^-6 = 1.88.
    {"OverlapCountsAsOneAngstrom", {0}, {}, {}, {}, 1.5, 25.0, {{1.0f}}, {1}},
    {"OverlapFailsForD0BelowOne", {0}, {}, {}, {}, 0.9, 25.0, {{1.0f}}, {0}},
    {"EntriesPastTheLastResidueAreIgnored", {0, 2, 99}, {}, {}, {}, 2.0, 25.0, {{3.5f}}, {1}},
    // Undoing the receptor's quarter turn about y puts the ligand's CA at
    // (-16.5, 0, 0), 3.5 from the receptor's far CA.
    {"ReceptorTurnIsUndone", {1}, {}, {}, {}, 2.0, 25.0, {{16.5f, 0, 0, 0, Q}, {16.5f}}, {1, 0}},
    // At 4.2 the ligand's CA alone sees 0.00882 from the receptor: the
    // receptor's residue is satisfied, the ligand's not.
    {"EverySolutionScored", {0}, {}, {0}, {}, 2.0, 7.5, {{3.5f}, {4.5f}, {4.2f}}, {2, 0, 1}},
};

const float Eshape = -10.5f, Eforce = -2.25f;

struct restraints : ::testing::Test {
  molecule_slot receptor{}, ligand{};
  docking_results results{};
  search_params params{};

  void SetUp() override {
    make_built_slot(&receptor, 1, 0,
                    {{{"ALA", {{"CA", {0, 0, 0}, 1.0}, {"H", {0, 0, 1}, 1.0}}},
                      {"GLY", {{"CA", {-20, 0, 0}, 1.0}}}}});
    make_built_slot(&ligand, 2, 1,
                    {{{"SER", {{"CA", {0, 0, 0}, 1.0}}}, {"THR", {{"CA", {4.2, 0, -4.2}, 1.0}}}}});
    params.restraint_enable = 1;
    params.restraint_energy = 25.0;
    params.restraint_distance = 2.0;
  }
  void TearDown() override {
    delete_docking_solutions(&results);
    close_molecule(&receptor);
    close_molecule(&ligand);
    mol_close(1);
    mol_close(2);
  }

  static void set_list(int **list, int *count, const std::vector<int> &v) {
    vok_vm_free(*list);
    *list = v.empty() ? nullptr : (int *)vok_vm_get(sizeof(int) * v.size());
    for (size_t i = 0; i < v.size(); i++) (*list)[i] = v[i];
    *count = (int)v.size();
  }
  void set_lists(const air_case &c) {
    set_list(&receptor.active, &receptor.n_active, c.rec_active);
    set_list(&receptor.passive, &receptor.n_passive, c.rec_passive);
    set_list(&ligand.active, &ligand.n_active, c.lig_active);
    set_list(&ligand.passive, &ligand.n_passive, c.lig_passive);
  }
  // Solutions with known energies and stale restraint terms.
  void fill(const std::vector<placed> &poses) {
    fill_results(&results, poses);
    for (int s = 0; s < results.n_solutions; s++) {
      results.solutions[s].e_shape = Eshape;
      results.solutions[s].e_force = Eforce;
      results.solutions[s].e_air = 5.0f;
      results.solutions[s].e_total = 99.0f;
    }
  }
  std::string run() {
    message_capture said;
    vok_restraint(&params, &results, &receptor, &ligand);
    return said.text();
  }
};

TEST_F(restraints, ScoresSatisfiedResiduesAgainstTheHandSums) {
  for (const air_case &c : Cases) {
    SCOPED_TRACE(c.name);
    set_lists(c);
    params.restraint_distance = c.d0;
    params.restraint_energy = c.w;
    fill(c.poses);
    std::string said = run();
    std::string head = "\nApplying AIRs to " + std::to_string(c.poses.size()) + " docking solutions...\n\n" +
                       "Restraints done in ";
    EXPECT_EQ(said.rfind(head, 0), 0u) << said;
    EXPECT_NE(said.find(" seconds.\n", head.size()), std::string::npos) << said;
    for (size_t s = 0; s < c.poses.size(); s++) {
      double eair = -c.satisfied[s] * c.w;
      EXPECT_FLOAT_EQ(results.solutions[s].e_air, (float)eair) << "solution " << s;
      EXPECT_FLOAT_EQ(results.solutions[s].e_total, (float)(Eshape + Eforce + eair)) << "solution " << s;
    }
  }
}

// Off, or on with no active residue anywhere: Etotal is still reset to
// Eshape + Eforce and Eair to 0.
TEST_F(restraints, SkippedRunsStillResetTheEnergies) {
  struct skip_case {
    const char *name;
    int enable;
    std::vector<int> rec_active, lig_passive;
  } cases[] = {{"Disabled", 0, {0}, {}}, {"NoActiveResidues", 1, {}, {1}}};
  for (const skip_case &c : cases) {
    SCOPED_TRACE(c.name);
    params.restraint_enable = c.enable;
    set_list(&receptor.active, &receptor.n_active, c.rec_active);
    set_list(&ligand.passive, &ligand.n_passive, c.lig_passive);
    fill({{3.5f}, {4.0f}});
    EXPECT_EQ(run(), "\nNo AIRs enabled or defined. Skipping restraint checks.\n");
    for (int s = 0; s < 2; s++) {
      EXPECT_EQ(results.solutions[s].e_air, 0.0f);
      EXPECT_EQ(results.solutions[s].e_total, Eshape + Eforce);
    }
  }
}

TEST_F(restraints, NoSolutionsNoMessage) {
  set_list(&receptor.active, &receptor.n_active, {0});
  fill({});
  EXPECT_EQ(run(), "");
}

TEST_F(restraints, LeavesBothTransformsAsItFoundThem) {
  set_list(&receptor.active, &receptor.n_active, {0});
  set_list(&ligand.active, &ligand.n_active, {1});
  rigid_transform user[2] = {tf_tftf(tf_euler(0.1, 0.2, 0.3), tf_v({1, 0, 0})),
                             tf_tftf(tf_euler(0.5, 0.1, 0.2), tf_v({0, 2, 0}))};
  for (int k = 0; k < 2; k++) mol_select(k + 1), mol_transform(user[k]);
  fill({{3.5f}, {4.5f, 0.3f}});
  run();
  for (int k = 0; k < 2; k++) {
    mol_select(k + 1);
    rigid_transform after = mol_get_transform();
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 4; j++) EXPECT_EQ(after.m[i][j], user[k].m[i][j]) << "store " << k + 1;
  }
}

}  // namespace
