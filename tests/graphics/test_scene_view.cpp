// The scene centre and motion, the slots' placement at a shown solution and
// the symmetry copies, under Xvfb with the bundled 1PPE pair and 1UBQ.
#include "scene_fixture.h"

#include "vok_jobs.h"
#include "vok_pointer.h"

namespace {

class Scene : public SceneFixture {};

void expect_point(point3 a, point3 b, double tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

bool same_tf(rigid_transform a, rigid_transform b, double tol) {
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 4; j++)
      if (std::fabs(a.m[i][j] - b.m[i][j]) > tol) return false;
  return true;
}

}  // namespace

// A batch run never opens the scene, even with the renderer's hooks in.
TEST_F(Scene, ClosedSceneReadsZeroAndStillPlacesThePartner) {
  app.batch_mode = 1;
  {
    message_capture quiet;
    ASSERT_EQ(open_the_receptor((kPair + "r_u.pdb").c_str()), 1);
    ASSERT_EQ(open_the_ligand((kPair + "l_u.pdb").c_str()), 1);
  }
  ASSERT_FALSE(vok_scene_is_open());
  vector3 shift{1, 1, 1};
  vok_get_scene_shift(&shift);
  EXPECT_EQ(shift.x, 0.0);
  EXPECT_EQ(shift.y, 0.0);
  EXPECT_EQ(shift.z, 0.0);
  // The batch road's distance: the ligand's origin 30 along z of the receptor's.
  set_scene_distance(30.0);
  point3 r = molecule[0].origin, l = molecule[1].origin;
  expect_point(l, pt_make(r.x, r.y, r.z + 30.0), 1e-12);
  app.batch_mode = 0;
}

TEST_F(Scene, CentreFollowsWhatIsLoaded) {
  open_pair(false, true);  // the ligand alone
  vok_scene_set_centre(0);
  point3 c;
  vok_get_scene_centre(&c);
  expect_point(c, molecule[1].origin, 1e-12);
  // A turn about that centre leaves the ligand where it was.
  point3 before = molecule[1].origin;
  rigid_transform q = tf_euler(0.3, 0.7, -0.2);
  vok_rotate_scene(&q);
  expect_point(molecule[1].origin, before, 1e-9);
}

TEST_F(Scene, NegativeDistanceJoinsTheCentres) {
  open_pair();
  vok_set_scene_distance(-5.0);
  expect_point(molecule[0].origin, molecule[1].origin, 1e-12);
  // With the receptor moving, it is the receptor that goes d below the ligand.
  vok_scene_set_motion(0);
  point3 l = molecule[1].origin;
  vok_set_scene_distance(12.0);
  expect_point(molecule[0].origin, pt_make(l.x, l.y, l.z - 12.0), 1e-12);
  expect_point(molecule[1].origin, l, 0.0);
}

TEST_F(Scene, TinyMoveChangesNothingPlanesIncluded) {
  open_pair();
  vok_clip_open(40.0);
  rigid_transform t = app.scene_translation, box = vok_clip_box_translation();
  vector3 v{4e-7, -4e-7, 4e-7};
  translate_scene(&v);
  EXPECT_TRUE(same_tf(app.scene_translation, t, 0.0));
  EXPECT_TRUE(same_tf(vok_clip_box_translation(), box, 0.0));
  vector3 w{1, 0, 0};
  translate_scene(&w);
  EXPECT_FALSE(same_tf(app.scene_translation, t, 1e-9));
  EXPECT_FALSE(same_tf(vok_clip_box_translation(), box, 1e-9));
}

// Changing the centre moves the scene's translation with it, so the drawn
// vertices stay where they were (in window pixels).
TEST_F(Scene, ChangeOfCentreKeepsThePicture) {
  open_pair();
  app.zoom_factor = 1.3;
  app.scene_rotation = tf_euler(0.4, 1.1, 2.0);
  vok_scene_set_centre(0);
  auto before = vertex_floats(feedback([] { draw_main_scene(0); }, 1 << 22));
  for (int thing : {1, -1, -2}) {
    if (thing == -2) vok_scene_set_user_centre(pt_make(5, -7, 3));
    vok_scene_set_centre(thing);
    auto after = vertex_floats(feedback([] { draw_main_scene(0); }, 1 << 22));
    ASSERT_EQ(after.size(), before.size()) << thing;
    ASSERT_GT(after.size(), 1000u);
    double worst = 0;
    for (size_t i = 0; i < after.size(); i++) worst = std::max(worst, (double)std::fabs(after[i] - before[i]));
    EXPECT_LT(worst, 1e-3) << "centre " << thing;
  }
  app.zoom_factor = 1.0;
  app.scene_rotation = tf_identity();
}

// The ligand drawn relative to the receptor is the pose the structure
// writers use, for a hand-made docking solution.
TEST_F(Scene, PlacementAgreesWithTheWritersPose) {
  open_pair();
  ASSERT_EQ(allocate_docking_solutions(&docking, 1), 1);
  docking.n_solutions = 1;
  docking.n_clusters = 1;
  docking_solution &s = docking.solutions[0];
  s.receptor_beta = 0.8f, s.receptor_gamma = -1.2f;
  s.ligand_alpha = 2.1f, s.ligand_beta = 0.4f, s.ligand_gamma = 0.9f;
  s.r12 = 31.5f;
  app.job_kind = 2;
  {
    message_capture quiet;
    ASSERT_EQ(select_solution(0), 0);
  }
  rigid_transform R, L;
  get_docking_transform(&R, 0, app.current_solution, 0);
  get_docking_transform(&L, 1, app.current_solution, 0);
  double r12 = d_ptpt(molecule[0].origin, molecule[1].origin);
  EXPECT_NEAR(r12, s.r12 + app.molecule_shift, 1e-5);
  rigid_transform relative = tf_tftf(L, tf_inverse(R));
  EXPECT_TRUE(same_tf(relative, vok_solution_pose(&s, r12), 1e-9));
  // The complex follows the receptor only while the receptor is loaded.
  rigid_transform C;
  get_docking_transform(&C, 2, app.current_solution, 0);
  EXPECT_TRUE(same_tf(C, tf_translate(v_pt(molecule[2].origin)), 0.0));
  {
    message_capture quiet;
    select_solution(-1);
  }
  delete_docking_solutions(&docking);
  app.job_kind = 0;
}

// 1UBQ has one biological and four crystal operators: the crystal kind adds
// three copies of each list, the biological kind none.
TEST_F(Scene, SymmetryCopiesFollowTheOperatorCount) {
  {
    message_capture quiet;
    ASSERT_EQ(open_the_receptor(VOK_SOURCE_DIR "/tests/molecule/data/1ubq.pdb"), 1);
  }
  open_pair(false, false);
  // A view wide and deep enough to hold every copy of the unit cell, since
  // feedback reports only what the view volume keeps.
  float wide[4] = {-1000, 1000, -1000, 1000};
  for (int i = 0; i < 4; i++) app.ortho_width[i] = wide[i];
  app.z_near_far[0] = 1, app.z_near_far[1] = 2001;
  auto lines_for = [](int kind) {
    molecule[0].style.symmetry_type = kind;
    delete_atom_dlist(&molecule[0]);
    return count(feedback([] { draw_main_scene(0); }, 1 << 23), GL_LINE_TOKEN);
  };
  int once = lines_for(2);
  ASSERT_GT(once, 100);
  EXPECT_EQ(lines_for(0), once);
  EXPECT_EQ(lines_for(1), 4 * once);
}
