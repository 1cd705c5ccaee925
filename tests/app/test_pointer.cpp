// The pointer: its modes as a batch run and a window see them, drags that
// turn and move the scene or the molecule being edited, the pending edits
// and their commit or cancel, and the separation of the pair while the
// scene's renderer is closed. Driven by macro lines through the
// interpreter, on the bound 1PPE pair.
#include "app_fixture.h"
#include "vok_cache.h"
#include "vok_jobs.h"
#include "vok_pointer.h"
#include "vok_scene.h"
#include "vok_test_util.h"
#include "vok_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace {

// What the window and the clipping planes were asked, in order.
std::vector<std::string> asked;

pointer_hooks noting_hooks(void) {
  pointer_hooks h{};
  h.restore_pointer_icon = [] { asked.push_back("icon"); };
  h.plane_normals = [](int on) { asked.push_back(on ? "normals on" : "normals off"); };
  return h;
}

// The clipping hooks as the tests find them, put back after each.
struct clipping_hooks {
  void (*open)(double) = open_clipping_planes;
  void (*commit)(void) = commit_clipping_edits;
  void (*hide)(void) = hide_clipping_planes;
  void (*move)(rigid_transform, double, double) = translate_clipping_plane;
  void (*turn)(rigid_transform, rigid_transform) = rotate_clipping_planes;
  void note(void) {
    open_clipping_planes = [](double) { asked.push_back("open planes"); };
    commit_clipping_edits = [] { asked.push_back("commit planes"); };
    hide_clipping_planes = [] { asked.push_back("hide planes"); };
    translate_clipping_plane = [](rigid_transform, double, double) { asked.push_back("move plane"); };
    rotate_clipping_planes = [](rigid_transform, rigid_transform) { asked.push_back("turn planes"); };
  }
  void restore(void) {
    open_clipping_planes = open, commit_clipping_edits = commit, hide_clipping_planes = hide;
    translate_clipping_plane = move, rotate_clipping_planes = turn;
  }
};

struct pointer : app_fixture {
  clipping_hooks clipping;
  void SetUp() override {
    app_fixture::SetUp();
    asked.clear();
    pointer_hooks h = noting_hooks();
    vok_set_pointer_hooks(&h);
    clipping.note();
  }
  void TearDown() override {
    vok_close_cmd();
    vok_set_pointer_hooks(nullptr);
    clipping.restore();
    vok_note_docking_motion(1);
    app_fixture::TearDown();
  }
};

const double kPi = 3.141592653589793;

bool near_tf(const rigid_transform &a, const rigid_transform &b, double tol) {
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 4; j++)
      if (std::fabs(a.m[i][j] - b.m[i][j]) > tol) return false;
  return true;
}

bool has(const std::string &text, const std::string &what) {
  return text.find(what) != std::string::npos;
}

const char *const kClipEditWords =
    "Clip-plane edit mode - mouse moves clipping planes.\n\n"
    "   Button 1 picks/moves a plane, 2 activates, 3 marks.\n"
    "   Define a clipping wedge with 1 marked and 1 current plane.\n"
    "   Keyboard +/- re-sizes the current clip plane(s).\n"
    "   Keyboard Del toggles the sense of the clip plane.\n"
    "   Keyboard =   toggles surface or surface+molecule clipping.\n"
    "   The spacebar toggles moving the planes or the scene.\n"
    "   The right slider moves the current/marked planes.\n";

}  // namespace

// ---------------------------------------------------------------------------
// Pointer modes

// Each change of mode: what it prints in a batch run and with a window, the
// mode it leaves the pointer in, and what it asks of the window and the
// clipping planes. The plain modes are quiet in batch; the clipping and
// editing modes always speak.
TEST_F(pointer, ModeChangesTable) {
  const struct {
    const char *name;
    int batch, from;
    bool solution_shown, results;
    const char *lines;
    int mode_after;
    std::string said;
    std::vector<std::string> want;
  } cases[] = {
      {"clip editing in batch", 1, 1, false, false, "POINTER_MODE 2", 2, kClipEditWords,
       {"normals on", "open planes"}},
      {"atom identification in batch", 1, 1, false, false, "POINTER_MODE 3", 3, "", {}},
      {"atom identification with a window", 0, 1, false, false, "POINTER_MODE 3", 3,
       "Atom ID mode - mouse toggles labels.\n", {}},
      {"back to the scene with a window", 0, 3, false, false, "POINTER_MODE 1", 1,
       "Pointer mode - mouse moves scene.\n", {}},
      {"leaving clip editing", 1, 2, false, false, "POINTER_MODE 3", 3, "",
       {"normals off", "commit planes", "hide planes"}},
      {"editing with a solution shown", 1, 1, true, true, "POINTER_MODE 4", 1,
       "*Warning* Editing docked/superposed orientations is not allowed.\n", {}},
      {"origin editing with a solution shown", 1, 1, true, true, "POINTER_MODE 5", 1,
       "*Warning* Editing docked/superposed orientations is not allowed.\n", {}},
      {"editing with results but none shown", 1, 1, false, true, "POINTER_MODE 4", 4,
       "*Warning* Editing will cause docked/matched orientations to be lost.\n"
       "Edit molecular orientation: pick a molecule.\n",
       {}},
      {"origin editing in batch", 1, 1, false, false, "POINTER_MODE 5", 5, "", {}},
      {"origin editing with results", 1, 1, false, true, "POINTER_MODE 5", 5,
       "*Warning* Warning: Editing will cause docked/superposed orientations to be lost.\n", {}},
      {"scene origin with a window", 0, 1, false, false, "POINTER_MODE 6", 6,
       "Set scene origin mode: pick an atom.\n", {}},
      {"an unknown mode in batch", 1, 3, false, false, "POINTER_MODE 9", 3, "", {}},
      {"an unknown mode with a window", 0, 3, false, false, "POINTER_MODE 0", 3,
       "Dont know about Pointer Mode: 0\n", {}},
      {"the mode in force", 0, 3, false, false, "POINTER_MODE 3", 3, "", {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    place_bound_pair(c.results);
    {
      message_capture quiet;
      if (c.results) apply_clustering(1);
      select_solution(c.solution_shown ? 0 : -1);
    }
    app.batch_mode = c.batch;
    app.pointer_mode = c.from;
    asked.clear();
    EXPECT_EQ(run_line(c.lines), c.said);
    EXPECT_EQ(app.pointer_mode, c.mode_after);
    EXPECT_EQ(asked, c.want);
    app_fixture::TearDown();
    app_fixture::SetUp();
  }
}

// A return to the plain pointer does nothing in the plain mode, not even
// the icon; from another mode it puts the icon back.
TEST_F(pointer, ReturnToThePlainPointer) {
  change_pointer(-1);
  EXPECT_EQ(app.pointer_mode, 1);
  EXPECT_TRUE(asked.empty());
  app.batch_mode = 1;
  app.pointer_mode = 3;
  change_pointer(-1);
  EXPECT_EQ(app.pointer_mode, 1);
  EXPECT_EQ(asked, std::vector<std::string>{"icon"});
}

// MOVING_THING 1 enters editing with the ligand; COMMIT_EDITS commits what
// was edited and returns to the scene's mode. The lesson holds the lines as
// typed: each replays its switch of mode.
TEST_F(pointer, MovingThingEditsAndCommitEditsReturns) {
  place_bound_pair(false);
  app.no_logo = 1;
  app.batch_mode = 1;
  point3 ligand_before = molecule[1].origin;
  std::string said;
  std::string lesson = lesson_of("MOVING_THING 1\nROTATE 0.3 0.4 0.5\nCOMMIT_EDITS", &said);
  EXPECT_EQ(lesson, "moving_thing 1\ncommit_edits\n");
  EXPECT_EQ(said, "Edit molecular orientation: pick a molecule.\n");
  EXPECT_EQ(app.pointer_mode, 1);
  EXPECT_EQ(app.moving_molecule, -1);
  EXPECT_EQ(app.edits_pending, 0);
  EXPECT_TRUE(near_tf(app.edit_rotation[1], tf_identity(), 0.0)) << "written into the coordinates";
  EXPECT_NEAR(d_ptpt(ligand_before, molecule[1].origin), 0.0, 1e-9) << "a turn in place";
  EXPECT_TRUE(near_tf(app.scene_rotation, tf_identity(), 0.0)) << "the scene stays";
}

// ---------------------------------------------------------------------------
// Drags

// The turn of a drag is the identity without a displacement, and otherwise
// a turn by the angle given, about an axis in the screen's plane normal to
// the drag (button 1) or about the view direction's partner (button 3).
TEST_F(pointer, CursorRotationTable) {
  const struct {
    int button;
    double dx, dy;
  } cases[] = {{1, 0.0, 0.0}, {3, 0.0, 0.0}, {1, 0.1, 0.0}, {1, 0.03, -0.04}, {3, 0.05, 0.02}, {2, -0.2, 0.1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.button) + " " + std::to_string(c.dx) + " " + std::to_string(c.dy));
    double angle = 2.0 * kPi * std::hypot(c.dx, c.dy);
    rigid_transform R = cursor_rotation(c.button, angle, c.dx, c.dy);
    EXPECT_NEAR(R.m[0][0] + R.m[1][1] + R.m[2][2], 1.0 + 2.0 * std::cos(angle), 1e-12);
    if (angle == 0.0) {
      EXPECT_TRUE(near_tf(R, tf_identity(), 0.0));
    }
  }
}

// Drags recorded after opening a molecule, replayed in a fresh run from
// the lesson file, leave the scene turned the same to the precision of the
// line (four decimals of each angle).
TEST_F(pointer, RecordedDragReplaysTheSameTurn) {
  scratch_dir dir("vok_pointer_drag");
  std::string lesson = lesson_of("OPEN_RECEPTOR " + k1PPE + "r_b-matched.pdb\n"
                                 "CURSOR_ROTATION 1 0.05 0.02\n"
                                 "CURSOR_ROTATION 1 0.03 -0.04\n"
                                 "CURSOR_ROTATION 3 0.01 0.06\n"
                                 "ZOOM_FACTOR 2");
  ASSERT_TRUE(has(lesson, "\nrotate ")) << lesson;
  rigid_transform dragged = app.scene_rotation;
  EXPECT_FALSE(near_tf(dragged, tf_identity(), 0.1)) << "the drag turned the scene";
  std::string path = dir.path + "/drag.mac";
  std::ofstream(path) << lesson;
  app_fixture::TearDown();
  app_fixture::SetUp();
  {
    message_capture quiet;
    ASSERT_EQ(vok_run_macro(path.c_str()), 1);
  }
  EXPECT_EQ(molecule[0].loaded, 1);
  EXPECT_TRUE(near_tf(app.scene_rotation, dragged, 2e-4));
  EXPECT_DOUBLE_EQ(app.zoom_factor, 2.0);
}

// Under the start-up logo a drag moves nothing, and its summary line holds
// the identity.
TEST_F(pointer, DragUnderTheLogoRecordsTheIdentity) {
  EXPECT_EQ(lesson_of("CURSOR_ROTATION 1 0.05 0.02\nCURSOR_ROTATION 1 0.03 0.01\nNO_LOGO"),
            "rotate 0.0000 0.0000 0.0000\n");
  EXPECT_TRUE(near_tf(app.scene_rotation, tf_identity(), 0.0));
}

// What a drag turns, by the pointer: the scene; in editing with no molecule
// picked, still the scene; with the ligand picked, the ligand alone, about
// the axis the drag shows on the screen whatever the scene's turn (seen
// through the scene, S E S^T, the edit is the drag's own turn); in the
// clipping space, the planes.
TEST_F(pointer, RotationDragTurnsWhatThePointerMoves) {
  const struct {
    const char *name;
    int mode, moving, space;
    bool scene_turns, ligand_turns;
    std::vector<std::string> want;
  } cases[] = {
      {"the scene's mode", 1, -1, 1, true, false, {}},
      {"editing, nothing picked", 4, -1, 1, true, false, {}},
      {"editing the ligand", 4, 1, 1, false, true, {}},
      {"an empty slot picked turns nothing", 4, 3, 1, false, false, {}},
      {"the clipping space", 2, -1, 2, false, false, {"turn planes"}},
      {"another space turns the scene", 1, 1, 0, true, false, {}},
  };
  const rigid_transform S = tf_euler(0.4, 1.1, -0.3);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    place_bound_pair(false);
    app.no_logo = 1;
    app.scene_rotation = S;
    app.pointer_mode = c.mode;
    app.moving_molecule = c.moving;
    app.keyboard_space = c.space;
    asked.clear();
    run_line("CURSOR_ROTATION 1 0.04 0.03");
    rigid_transform R = cursor_rotation(1, 2.0 * kPi * 0.05, 0.04, 0.03);
    EXPECT_TRUE(near_tf(app.scene_rotation, c.scene_turns ? tf_tftf(S, R) : S, 1e-12));
    const rigid_transform &E = app.edit_rotation[1];
    if (c.ligand_turns) {
      EXPECT_TRUE(near_tf(tf_tftf(tf_tftf(tf_inverse(S), E), S), R, 1e-12));
      EXPECT_EQ(app.edits_pending, 1);
    } else {
      EXPECT_TRUE(near_tf(E, tf_identity(), 0.0));
      EXPECT_EQ(app.edits_pending, 0);
    }
    EXPECT_EQ(asked, c.want);
    app_fixture::TearDown();
    app_fixture::SetUp();
  }
}

// A translation drag is scaled by the view's scales: the scene moves by the
// zoom as well; the moving ligand's place moves in the screen plane taken
// into the scene's frame, and the separation follows the edited origins;
// the clipping space moves only the current plane.
TEST_F(pointer, TranslationDragMovesWhatThePointerMoves) {
  const rigid_transform S = tf_rotz(0.5 * kPi);  // screen x is the scene's -y
  const struct {
    const char *name;
    int moving, space;
    vector3 scene_moves, ligand_moves;
    std::vector<std::string> want;
  } cases[] = {
      {"the scene", -1, 1, {2.0, -3.0, 0.0}, {0.0, 0.0, 0.0}, {}},
      {"the ligand", 1, 1, {0.0, 0.0, 0.0}, {-1.5, -1.0, 0.0}, {}},
      {"the clipping plane", -1, 2, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {"move plane"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    place_bound_pair(false);
    app.no_logo = 1;
    app.scene_rotation = S;
    app.zoom_factor = 2.0;
    app.translation_scale_x = 2.0, app.translation_scale_y = 3.0;
    app.moving_molecule = c.moving;
    app.keyboard_space = c.space;
    double separation = app.molecule_separation;
    asked.clear();
    // (0.5, -0.5) of the window: (1.0, -1.5) in scene units on the screen.
    run_line("TRANSLATE 0.5 -0.5");
    EXPECT_TRUE(near_tf(app.scene_translation, tf_v(c.scene_moves), 1e-12));
    EXPECT_TRUE(near_tf(app.edit_translation[1], tf_v(c.ligand_moves), 1e-12));
    double moved = d_ptpt(edited_origin(0), edited_origin(1));
    EXPECT_NEAR(app.molecule_separation, c.moving == 1 ? moved : separation, 1e-12);
    EXPECT_EQ(asked, c.want);
    app_fixture::TearDown();
    app_fixture::SetUp();
  }
}

// Hammering an edit drops it: the ligand is where it was and nothing is
// pending.
TEST_F(pointer, HammerDropsTheEdits) {
  place_bound_pair(false);
  app.no_logo = 1;
  app.batch_mode = 1;
  app.translation_scale_x = app.translation_scale_y = 1.0;
  double separation = app.molecule_separation;
  run_line("MOVING_THING 1\nTRANSLATE 0 3\nROTATE 0.2 0.3 0.4");
  ASSERT_EQ(app.edits_pending, 1);
  EXPECT_NE(app.molecule_separation, separation);
  run_line("HAMMER_POINTER_MODE");
  EXPECT_EQ(app.edits_pending, 0);
  EXPECT_TRUE(near_tf(app.edit_rotation[1], tf_identity(), 0.0));
  EXPECT_TRUE(near_tf(app.edit_translation[1], tf_identity(), 0.0));
  EXPECT_NEAR(app.molecule_separation, separation, 1e-9);
}

// An origin moved within the ligand (as a pick in the origin mode moves
// it) is written where it was put, or with snapping on, into the middle of
// the nearest bond, which is named. Put 0.05 A off the middle of the first
// residue's CA-C bond, it settles there.
TEST_F(pointer, SnappedOriginSettlesOnTheNearestBond) {
  for (int snap : {1, 0}) {
    SCOPED_TRACE(snap ? "snapping" : "not snapping");
    place_bound_pair(false);
    app.batch_mode = 1;
    int ca, c;
    {
      message_capture quiet;
      mol_select(molecule[1].store);
      ca = mol_lookup_pattern("B-1-CA", 0);
      c = mol_lookup_pattern("B-1-C", 0);
    }
    ASSERT_GE(ca, 0);
    ASSERT_GE(c, 0);
    point3 a = scene_pt(1, ca), b = scene_pt(1, c);
    point3 mid = pt_make(0.5 * (a.x + b.x), 0.5 * (a.y + b.y), 0.5 * (a.z + b.z));
    vector3 put = v_ptpt(molecule[1].origin, mid);
    put.x += 0.05;
    run_line("SNAP_ORIGINS " + std::to_string(snap) + "\nPOINTER_MODE 5");
    update_moving_origin(1);
    app.edit_origin[1] = tf_v(put);
    app.edits_pending = 1;
    molecule[1].origin_atom = ca;  // as an earlier LIGAND_ORIGIN leaves it
    std::string said = run_line("POINTER_MODE 1");
    EXPECT_EQ(molecule[1].origin_atom, -1) << "the origin placed by hand replaces the atom";
    EXPECT_EQ(has(said, "Setting ligand origin between "), snap == 1) << said;
    if (snap) {
      EXPECT_TRUE(has(said, "B-ARG:1-CA") && has(said, "B-ARG:1-C\n")) << said;
    }
    // The commit turns the scene; the origin's distance to the bond's
    // middle tells where it settled.
    point3 a2 = scene_pt(1, ca), b2 = scene_pt(1, c);
    point3 mid2 = pt_make(0.5 * (a2.x + b2.x), 0.5 * (a2.y + b2.y), 0.5 * (a2.z + b2.z));
    EXPECT_NEAR(d_ptpt(molecule[1].origin, mid2), snap ? 0.0 : 0.05, 1e-9);
    EXPECT_EQ(app.moving_origin, -1);
    app_fixture::TearDown();
    app_fixture::SetUp();
  }
}

// ---------------------------------------------------------------------------
// The separation

// While the scene's renderer is closed (a batch run) a separation set while
// editing once moved nothing: the commit ending the edit measured the old
// distance and the setting was lost. The moving partner is now placed at
// the distance, so the commit keeps it; with a shift the centres lie the
// sum apart.
TEST_F(pointer, SeparationSetWhileEditingSurvivesTheCommit) {
  const struct {
    const char *name;
    int motion;
    const char *lines;
    double kept;
  } cases[] = {
      {"the ligand moves", 1, "MOVING_THING 1\nMOLECULE_SEPARATION 30\nCOMMIT_EDITS", 30.0},
      {"the receptor moves", 0, "MOVING_THING 1\nMOLECULE_SEPARATION 30\nCOMMIT_EDITS", 30.0},
      {"with a shift", 1, "MOLECULE_SHIFT 2\nPOINTER_MODE 4\nMOLECULE_SEPARATION 30\nPOINTER_MODE 1",
       32.0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    place_bound_pair(false);
    app.batch_mode = 1;
    vok_note_docking_motion(c.motion);
    point3 fixed = molecule[1 - c.motion].origin;
    std::string lesson = lesson_of(c.lines);
    EXPECT_TRUE(has(lesson, "molecule_separation 30.0000\n")) << lesson;
    EXPECT_EQ(app.pointer_mode, 1);
    EXPECT_NEAR(app.start_separation, c.kept, 1e-9);
    EXPECT_NEAR(app.molecule_separation, c.kept, 1e-9);
    EXPECT_NEAR(d_ptpt(molecule[0].origin, molecule[1].origin), c.kept, 1e-9);
    if (c.motion == 0) {
      EXPECT_NEAR(d_ptpt(fixed, molecule[1].origin), 0.0, 1e-9) << "the ligand stays";
    }
    app_fixture::TearDown();
    app_fixture::SetUp();
  }
}

// In the scene's mode the separation only shows the pair apart: a docking
// starts from the start separation (it deselects first); set while editing,
// it is where the next docking starts.
TEST_F(pointer, DockingStartsFromTheStartSeparation) {
  place_bound_pair(false);
  app.batch_mode = 1;
  double start = app.start_separation;
  run_line("MOLECULE_SEPARATION 30");
  EXPECT_DOUBLE_EQ(app.molecule_separation, 30.0);
  ASSERT_EQ(prepare_docking(), 1);
  EXPECT_DOUBLE_EQ(ds.separation, start);
  run_line("MOVING_THING 1\nMOLECULE_SEPARATION 30");
  ASSERT_EQ(prepare_docking(), 1);
  EXPECT_DOUBLE_EQ(ds.separation, 30.0);
}

// The docking itself reports the separation set while editing.
TEST_F(pointer, DockingReportsTheSeparationSetWhileEditing) {
  scratch_dir cache("vok_pointer_cache");
  setenv("VOK_CACHE", cache.path.c_str(), 1);
  vok_cache_reset();
  std::string lines = tiny_docking_lines();
  lines.insert(lines.find("ACTIVATE_DOCKING"), "MOVING_THING 1\nMOLECULE_SEPARATION 30\n");
  tiny_docking_settings();
  app.batch_mode = 1;
  std::string said = run_line(lines);
  EXPECT_TRUE(has(said, "Using intermolecular distance R12 = 30.00")) << said;
  EXPECT_EQ(app.pointer_mode, 1) << "the job left editing";
  unsetenv("VOK_CACHE");
  vok_cache_reset();
}
