// Committing edits and fitting the ligand onto the reference complex.
#include "app_fixture.h"
#include "vok_edits.h"
#include "vok_test_geom.h"

#include <cmath>

using commit_edits = app_fixture;

static double distance(point3 a, point3 b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// With nothing pending a forced commit turns the scene rigidly so that the
// ligand's origin lies on the receptor's +z axis, at the separation it had;
// the molecules keep their relative placement and old results go.
TEST_F(commit_edits, NoEditsTurnTheLigandOriginOntoReceptorZ) {
  open(0, "r_u");
  open(1, "l_u");
  vok_model_setup_one(&molecule[0]);
  vok_model_setup_one(&molecule[1]);
  molecule[0].origin = pt_make(1.0, 2.0, 3.0);
  molecule[1].origin = pt_make(4.0, -2.0, 15.0);  // 13 A from the receptor's: (3, -4, 12)
  const int atoms[][2] = {{0, 0}, {100, 50}, {1500, 400}};
  double before[3];
  for (int k = 0; k < 3; k++) before[k] = distance(scene_pt(0, atoms[k][0]), scene_pt(1, atoms[k][1]));
  make_results({{-10.0f, {0, 0, 0, 0, 0}, 20.0f}});
  app.job_kind = 2;

  commit_mol_edits(0);
  EXPECT_EQ(docking.n_solutions, 1) << "nothing pending, nothing done";
  message_capture said;
  commit_mol_edits(1);

  EXPECT_NEAR(app.molecule_separation, 13.0, 1e-12);
  EXPECT_NEAR(app.start_separation, 13.0, 1e-12);
  point3 r = molecule[0].origin, l = molecule[1].origin;
  EXPECT_NEAR(l.x - r.x, 0.0, 1e-12);
  EXPECT_NEAR(l.y - r.y, 0.0, 1e-12);
  EXPECT_NEAR(l.z - r.z, 13.0, 1e-12);
  for (int k = 0; k < 3; k++)
    EXPECT_NEAR(distance(scene_pt(0, atoms[k][0]), scene_pt(1, atoms[k][1])), before[k], 1e-9) << k;
  EXPECT_EQ(docking.n_solutions, 0);
  EXPECT_EQ(app.job_kind, 0);
  EXPECT_EQ(app.reference_rms, -1.0) << "no complex";
  EXPECT_EQ(said.text(), "");
}

// The complex follows the receptor and the ligand is measured against it:
// the bound pair, placed apart and committed, fits its complex exactly.
TEST_F(commit_edits, ComplexIsFittedAndTheBoundLigandMeasured) {
  open(0, "r_b-matched");
  open(1, "l_b-matched");
  open(2, "target");
  message_capture said;
  setup_molecules();
  EXPECT_NEAR(app.reference_rms, 0.0, 0.01);
  EXPECT_NE(said.text().find("Complex fitted to Receptor model-1 with RMS = 0.00"), std::string::npos)
      << said.text();
  EXPECT_NEAR(molecule[1].origin.x - molecule[0].origin.x, 0.0, 1e-9);
  EXPECT_NEAR(molecule[1].origin.y - molecule[0].origin.y, 0.0, 1e-9);
  EXPECT_GT(app.molecule_separation, 5.0);
}

using ligand_fitting = app_fixture;

TEST_F(ligand_fitting, NeedsTheLigandAndTheComplex) {
  open(1, "l_b-matched");
  message_capture said;
  EXPECT_EQ(apply_ligand_fitting(), 0);
  EXPECT_EQ(said.text(), "*Warning* Fitting ligand to complex requires both to be open.\n");
  close_molecule(&molecule[1]);
  open(2, "target");
  message_capture again;  // opening captured the messages in between
  EXPECT_EQ(apply_ligand_fitting(), 0);
  EXPECT_EQ(again.text(), "*Warning* Fitting ligand to complex requires both to be open.\n");
}

// The bound ligand turned about its centre and moved off its place is put
// back: after the fit it lies on the complex again (RMS 0), while before
// the fit it does not.
TEST_F(ligand_fitting, PutsATurnedBoundLigandBack) {
  open(0, "r_b-matched");
  open(1, "l_b-matched");
  open(2, "target");
  {
    message_capture quiet;
    setup_molecules();
  }
  ASSERT_NEAR(app.reference_rms, 0.0, 0.01);
  vok_transform_model(&molecule[1], 0, tf_tftf(tf_euler(0.7, 1.1, -0.4), tf_v(v_make(0.0, 2.0, 0.0))));
  molecule[1].origin.x += 3.0;
  {
    message_capture quiet;
    commit_mol_edits(1);
  }
  ASSERT_GT(app.reference_rms, 5.0) << "the turn moved the ligand off its place";
  message_capture said;
  EXPECT_EQ(apply_ligand_fitting(), 1);
  EXPECT_NEAR(app.reference_rms, 0.0, 0.01);
  EXPECT_NE(said.text().find("RMS = 0.00 (28 atoms)"), std::string::npos) << said.text();
  EXPECT_EQ(app.edits_pending, 0);
}
