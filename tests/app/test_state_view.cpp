// The view, pointer, key, movie and spin states, driven by macro lines and
// by the window's own ids: the values they keep, what they print, the lines
// a lesson records and what they ask of the window, the renderer and the
// clipping planes (through hooks that note their calls). The movies step
// through a small receptor of three models written to a scratch file, and
// through three docking solutions of the bound 1PPE pair.
#include "app_fixture.h"
#include "vok_test_states.h"
#include "vok_cmd.h"
#include "vok_docking_settings.h"
#include "vok_jobs.h"
#include "vok_scene.h"
#include "vok_test_util.h"
#include "vok_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool has(const std::string &text, const std::string &what) {
  return text.find(what) != std::string::npos;
}

// What the hooks were asked, in order, as short words ("pointer 4",
// "clip 0", "timer 1", "rate 100.00").
std::vector<std::string> asked;

void note(const char *what, double v, bool real = false) {
  char s[64];
  snprintf(s, sizeof s, real ? "%s %.2f" : "%s %.0f", what, v);
  asked.push_back(s);
}
void note_clip(int grow) { note("clip", grow); }
void note_timer(int on) { note("timer", on); }
void note_rate(double r) { note("rate", r, true); }
void note_pick(int button, double, double) { note("pick", button); }
void note_swap(void) { asked.push_back("swap"); }

struct view_states : app_fixture {
  void SetUp() override {
    app_fixture::SetUp();
    scale_clipping_planes = note_clip;
    post_animation_mode = note_timer;
    post_frame_rate = note_rate;
    render_main_selection = note_pick;
    swap_clipping_sense = note_swap;
    asked.clear();
  }
  void TearDown() override {
    vok_close_cmd();
    scale_clipping_planes = [](int) {};
    swap_clipping_sense = [] {};
    render_main_selection = [](int, double, double) {};
    post_animation_mode = nullptr;
    post_frame_rate = nullptr;
    app_fixture::TearDown();
  }
};

const double kPi = 3.141592653589793;

bool tf_equal(rigid_transform a, rigid_transform b, double tol) {
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 4; j++)
      if (std::fabs(a.m[i][j] - b.m[i][j]) > tol) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Settings: the value kept (clamped where the state clamps) and the line
// recorded, which is what a replay needs to keep the same value.

TEST_F(view_states, SettingLinesTable) {
  struct setting_case {
    const char *name;
    std::function<void()> before;
    std::string lines;
    std::function<double()> value;
    double want;
    const char *recorded;
  };
  const setting_case cases[] = {
      {"zoom below the floor", [] { app.no_logo = 1; }, "ZOOM_FACTOR 0",
       [] { return app.zoom_factor; }, 0.1, "zoom_factor 0.1000\n"},
      {"zoom above the ceiling", [] { app.no_logo = 1; }, "ZOOM_FACTOR 50",
       [] { return app.zoom_factor; }, 12.0, "zoom_factor 12.0000\n"},
      {"zoom under the logo does nothing", [] {}, "ZOOM_FACTOR 3",
       [] { return app.zoom_factor; }, 1.0, ""},
      {"zoom after the logo is dismissed", [] {}, "NO_LOGO\nZOOM_FACTOR 3",
       [] { return app.zoom_factor; }, 3.0, "zoom_factor 3.0000\n"},
      {"dismissing the logo", [] {}, "NO_LOGO", [] { return app.no_logo; }, -2, ""},
      {"no logo leaves the molecules alone", [] { app.no_logo = 1; }, "NO_LOGO",
       [] { return app.no_logo; }, 1, ""},
      {"movie rate floor", [] {}, "MOVIE_RATE 0", [] { return app.movie_rate; }, 0.1,
       "movie_rate 0.10\n"},
      {"movie rate ceiling", [] {}, "MOVIE_RATE 1000", [] { return app.movie_rate; }, 100.0,
       "movie_rate 100.00\n"},
      {"ortho width keeps the box's shape", [] { app.ortho_width[5] = 5.0f; },
       "ORTHO_WIDTH 20", [] { return app.ortho_width[5]; }, 10.0, "ortho_width 20.0000\n"},
      {"ortho box stays centred", [] {}, "ORTHO_WIDTH 20", [] { return app.ortho_width[2]; },
       -10.0, "ortho_width 20.0000\n"},
      {"flat box takes the height from the width", [] { app.ortho_width[5] = 0.0f; },
       "ORTHO_WIDTH 20", [] { return app.ortho_width[5]; }, 0.0, "ortho_width 20.0000\n"},
      {"empty box is left alone",
       [] { app.ortho_width[4] = app.ortho_width[5] = 0.0f; }, "ORTHO_WIDTH 20",
       [] { return app.ortho_width[1]; }, 5.0, "ortho_width 20.0000\n"},
      {"depth range as floats", [] {}, "Z_NEAR_FAR 1.1 30", [] { return app.z_near_far[0]; },
       (double)1.1f, "z_near_far 1.1000 30.0000\n"},
      {"spin angle kept in radians", [] {}, "SPIN_ANGLE 90", [] { return app.spin_angle; },
       kPi / 2.0, "spin_angle 90.00\n"},
      {"spin switch", [] {}, "ENABLE_SPIN 5", [] { return app.enable_spin; }, 1,
       "enable_spin 5\n"},
      {"spin not enabled", [] {}, "ACTIVATE_SPIN 1 0.5 0.25",
       [] { return app.spin_running; }, 0, "activate_spin 1 0.50 0.25\n"},
      {"spin under the logo", [] { app.enable_spin = 1; }, "ACTIVATE_SPIN 1 0.5 0.25",
       [] { return app.spin_running; }, 0, "activate_spin 1 0.50 0.25\n"},
      {"spin while editing", [] { app.enable_spin = 1, app.no_logo = 1, app.pointer_mode = 4; },
       "ACTIVATE_SPIN 1 0.5 0.25", [] { return app.spin_running; }, 0,
       "activate_spin 1 0.50 0.25\n"},
      {"spin", [] { app.enable_spin = 1, app.no_logo = 1; }, "ACTIVATE_SPIN 3 0.5 0.25",
       [] { return app.spin_running * 10 + app.activate_spin; }, 13,
       "activate_spin 3 0.50 0.25\n"},
      {"a button stops the spin", [] { app.spin_running = 1; }, "BUTTON_ACTIVE 2",
       [] { return app.spin_running * 10 + app.button_held; }, 2, "button_active 2\n"},
      {"stopping a movie stops the spin", [] { app.spin_running = 1, app.job_kind = 2; },
       "ACTIVATE_MOVIE 0", [] { return app.spin_running; }, 0, "activate_movie 0\n"},
      {"full screen", [] {}, "FULL_SCREEN 7", [] { return app.full_screen; }, 1,
       "full_screen 1\n"},
      {"key F flips full screen", [] { app.full_screen = 1; }, "KEYBOARD_F",
       [] { return app.full_screen; }, 0, "full_screen 0\n"},
      {"fog flips", [] {}, "TOGGLE_FOG\nTOGGLE_FOG\nTOGGLE_FOG", [] { return app.toggle_fog; },
       1, "toggle_fog\ntoggle_fog\ntoggle_fog\n"},
      {"key S flips the stereo pair", [] {}, "KEYBOARD_S", [] { return app.enable_parallax; },
       1, "keyboard_s\n"},
      {"parallax stored unchanged", [] {}, "ENABLE_PARALLAX 3",
       [] { return app.enable_parallax; }, 3, "enable_parallax 3\n"},
      {"pixel parallax", [] {}, "PIXEL_PARALLAX 4.5", [] { return app.pixel_parallax; }, 4.5,
       "pixel_parallax 4.50\n"},
      {"projection", [] {}, "PROJECTION_TYPE 1", [] { return app.projection_type; }, 1,
       "projection_type 1\n"},
      {"movie cycle", [] {}, "MOVIE_CYCLE 9", [] { return app.movie_cycle; }, 1,
       "movie_cycle 9\n"},
      {"movie type while none plays", [] {}, "MOVIE_TYPE 2", [] { return app.movie_type; }, 2,
       "movie_type 2\n"},
      {"equal key outside clip editing", [] {}, "KEYBOARD_EQUAL",
       [] { return app.keyboard_equal; }, 0, "keyboard_equal\n"},
      {"equal key in clip editing", [] { app.pointer_mode = 2; }, "KEYBOARD_EQUAL",
       [] { return app.keyboard_equal; }, 1, "keyboard_equal\n"},
      {"space key outside clip editing", [] {}, "KEYBOARD_SPACE",
       [] { return app.keyboard_space; }, 1, "keyboard_space\n"},
      {"space key in clip editing", [] { app.pointer_mode = 2; }, "KEYBOARD_SPACE",
       [] { return app.keyboard_space; }, 2, "keyboard_space\n"},
      {"the view commit keeps its own name", [] {}, "COMMIT_VIEW",
       [] { return app.pointer_mode; }, 1, "commit_view\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    vok_init_state();
    c.before();
    EXPECT_EQ(lesson_of(c.lines), c.recorded);
    EXPECT_NEAR(c.value(), c.want, 1e-6);
  }
}

// The window's own ids, which no macro line names.
TEST_F(view_states, WindowIdsRecordTheLinesThatReplayThem) {
  vok_open_cmd();
  {
    message_capture quiet;
    vok_update_state(state_id("KEY_P"));  // key P twice: back to the first projection
    vok_update_state(state_id("KEY_P"));
    vok_update_state(state_id("KEY_B"));
    vok_update_state(state_id("VIEW_SIZE"), 0, 0);  // the size it has: nothing kept
    vok_update_state(state_id("WINDOW_RESIZED"), 640, 480);
    vok_update_state(state_id("VIEW_SIZE"), 640, 480);
    vok_update_state(362);
    vok_update_state(-5);
    vok_update_state(state_id("FLUSH_UPDATES"));
  }
  EXPECT_STREQ(vok_lesson_text(),
               "projection_type 1\nprojection_type 0\ndisplay_background 1\n"
               "resize_window 640 480\n");
  EXPECT_EQ(app.viewport_width, 640);
  EXPECT_EQ(app.viewport_height, 480);
  EXPECT_EQ(app.projection_type, 0);
  EXPECT_EQ(app.display_background, 1);
}

TEST_F(view_states, HomeViewIsLockedSetAndRestored) {
  rigid_transform turn = tf_euler(0.3, 0.2, 0.1);
  app.scene_rotation = turn;
  app.scene_translation = tf_translate(v_make(1.0, 2.0, 3.0));
  app.button_held = 1;
  run_line("LOCK_HOME_VIEW 1\nSET_HOME_VIEW");
  EXPECT_TRUE(tf_equal(app.scene_rotation, tf_identity(), 1e-12));
  run_line("RESET_VIEW");
  EXPECT_TRUE(tf_equal(app.scene_rotation, turn, 1e-12));
  EXPECT_EQ(app.button_held, 0);
  run_line("LOCK_HOME_VIEW 0\nSELECT_HOME_VIEW");
  EXPECT_TRUE(tf_equal(app.scene_rotation, tf_identity(), 1e-12));
  EXPECT_TRUE(tf_equal(app.scene_translation, tf_identity(), 1e-12));
}

// ---------------------------------------------------------------------------
// The pointer and the keys: what each asks of the pointer code, the
// clipping planes, picking and the timer.

TEST_F(view_states, PointerAndKeysAskTheirHooks) {
  const struct {
    const char *name;
    int mode;                      // pointer mode before
    const char *lines;
    std::vector<std::string> want; // hooks asked, in order
    const char *said;              // printed, or null
  } cases[] = {
      {"plus grows the planes", 2, "KEYBOARD_PLUS", {"clip 1"}, nullptr},
      {"minus shrinks them", 2, "KEYBOARD_MINUS", {"clip 0"}, nullptr},
      {"plus and minus leave them alone outside clip editing", 1,
       "KEYBOARD_PLUS\nKEYBOARD_MINUS", {}, nullptr},
      {"backspace swaps the sense", 2, "KEYBOARD_BACKSPACE", {"swap"}, nullptr},
      {"backspace outside clip editing", 3, "KEYBOARD_BACKSPACE", {}, nullptr},
      {"a new mode", 1, "POINTER_MODE 3", {"pointer 3"}, nullptr},
      {"the mode in force", 3, "POINTER_MODE 3", {}, nullptr},
      {"moving a molecule edits it", 1, "MOVING_THING 1", {"pointer 4"}, nullptr},
      {"moving the scene leaves editing", 4, "MOVING_THING -1", {"pointer 1"}, nullptr},
      {"moving another molecule while editing", 4, "MOVING_THING 0", {}, nullptr},
      {"commit leaves editing", 5, "COMMIT_EDITS", {"pointer 1"}, nullptr},
      {"the view commit leaves editing", 4, "COMMIT_VIEW", {"pointer 1"}, nullptr},
      {"picking while identifying atoms", 3, "BUTTON_PICK 1 10 20", {"pick 1"}, nullptr},
      {"picking moves nothing in the scene's mode", 1, "BUTTON_PICK 1 10 20", {}, nullptr},
      {"nothing to hammer", 1, "HAMMER_POINTER_MODE", {}, "Nothing to hammer.\n"},
      {"hammering the labels", 3, "HAMMER_POINTER_MODE", {}, "Atom IDs hammered.\n"},
      {"hammering the scene origin", 6, "HAMMER_POINTER_MODE", {}, "Scene origin hammered.\n"},
      {"movie start without results", 1, "ACTIVATE_MOVIE 1", {}, nullptr},
      {"rate told to the timer as kept", 1, "MOVIE_RATE 1000", {"rate 100.00"}, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    app.pointer_mode = c.mode;
    asked.clear();
    std::string said = run_line(c.lines);
    if (app.pointer_mode != c.mode) note("pointer", app.pointer_mode);
    EXPECT_EQ(asked, c.want);
    if (c.said) {
      EXPECT_EQ(said, c.said);
    }
  }
  // MOVING_THING names the slot that moves.
  app.pointer_mode = 1;
  run_line("MOVING_THING 1");
  EXPECT_EQ(app.moving_molecule, 1);
}

// ---------------------------------------------------------------------------
// Movies

namespace {

// A receptor of three models: the first residue of the bound ligand, a
// little shifted in each model (NMR files look like this).
std::string three_models(void) {
  std::ifstream in(k1PPE + "l_b-matched.pdb");
  std::vector<std::string> atoms;
  for (std::string line; std::getline(in, line) && atoms.size() < 8;)
    if (line.rfind("ATOM", 0) == 0) atoms.push_back(line);
  std::string text;
  for (int m = 1; m <= 3; m++) {
    char head[32];
    snprintf(head, sizeof head, "MODEL     %4d\n", m);
    text += head;
    for (const auto &a : atoms) text += a + "\n";
    text += "ENDMDL\n";
  }
  return text + "END\n";
}

struct movies : view_states {
  void open_models(void) {
    std::string path = scratch_file("three_models.pdb", three_models());
    run_line("OPEN_RECEPTOR " + path);
    ASSERT_EQ(vok_n_models(&molecule[0]), 3);
    asked.clear();
  }
};

}  // namespace

TEST_F(movies, MovieRefusalsTable) {
  const struct {
    const char *name;
    const char *receptor;   // 1PPE file opened into the receptor, or null
    const char *ligand;
    int type;
    const char *warning;
  } cases[] = {
      {"docking movie without a job", "r_b-matched", "l_b-matched", 0,
       "*Warning* No docking solutions: cannot play docking movie.\n"},
      {"receptor movie with no receptor", nullptr, "l_b-matched", 1,
       "*Warning* A receptor must be open to play a receptor model movie.\n"},
      {"receptor movie of one model", "r_b-matched", nullptr, 1,
       "*Warning* No receptor models: cannot play receptor model movie.\n"},
      {"ligand movie with no ligand", "r_b-matched", nullptr, 2,
       "*Warning* A ligand must be open to play a ligand model movie.\n"},
      {"ligand movie of one model", nullptr, "l_b-matched", 2,
       "*Warning* No ligand models: cannot play ligand model movie.\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    for (int s = 0; s < MOL_N_SLOTS; s++) close_molecule(&molecule[s]);
    if (c.receptor) open(0, c.receptor);
    if (c.ligand) open(1, c.ligand);
    app.movie_type = c.type;
    asked.clear();
    std::string said;
    EXPECT_EQ(lesson_of("ACTIVATE_MOVIE 1", &said), "activate_movie 1\n");
    EXPECT_TRUE(has(said, c.warning)) << said;
    EXPECT_EQ(app.movie_running, 0);
    EXPECT_TRUE(asked.empty());
  }
}

TEST_F(movies, ReceptorModelMovieStopsOnTheLastModel) {
  open_models();
  run_line("MOVIE_TYPE 1\nACTIVATE_MOVIE 1");
  EXPECT_EQ(app.movie_running, 1);
  EXPECT_EQ(molecule[0].display_model, 1);
  EXPECT_EQ(asked, std::vector<std::string>{"timer 1"});
  const int frames[][2] = {{2, 1}, {3, 1}, {3, 0}};  // model shown, frame wanted
  for (const auto &f : frames) {
    EXPECT_EQ(vok_next_frame(), f[1]);
    EXPECT_EQ(molecule[0].display_model, f[0]);
  }
  EXPECT_EQ(app.movie_running, 0);
  EXPECT_EQ(vok_next_frame(), 0);
}

TEST_F(movies, CyclingModelMovieStartsAgain) {
  open_models();
  run_line("MOVIE_CYCLE 1\nMOVIE_TYPE 1\nACTIVATE_MOVIE 1");
  const int shown[] = {2, 3, 1, 2};
  for (int k : shown) {
    EXPECT_EQ(vok_next_frame(), 1);
    EXPECT_EQ(molecule[0].display_model, k);
  }
  // Frames wait while a molecule is edited, and the movie stops on demand.
  app.pointer_mode = 4;
  EXPECT_EQ(vok_next_frame(), 0);
  EXPECT_EQ(molecule[0].display_model, 2);
  app.pointer_mode = 1;
  asked.clear();
  run_line("ACTIVATE_MOVIE 0");
  EXPECT_EQ(app.movie_running, 0);
  EXPECT_EQ(asked, std::vector<std::string>{"timer 0"});
}

// A change of type while a movie plays restarts it as the new kind; a kind
// that cannot play leaves the running one as it was.
TEST_F(movies, TypeChangeRestartsTheMovie) {
  open_models();
  run_line("MOVIE_TYPE 1\nACTIVATE_MOVIE 1");
  vok_next_frame();
  std::string said = run_line("MOVIE_TYPE 2");
  EXPECT_TRUE(has(said, "A ligand must be open to play a ligand model movie.")) << said;
  EXPECT_EQ(app.movie_running, 1);
  run_line("MOVIE_TYPE 1");
  EXPECT_EQ(molecule[0].display_model, 1);
  EXPECT_EQ(app.movie_running, 1);
}

TEST_F(movies, DockingMovieShowsEachSolutionThenTheFirstAndStops) {
  place_bound_pair(true);
  {
    message_capture quiet;
    cs.cluster_mode = 0;  // three numbers, one a solution
    apply_clustering(1);
  }
  std::string said = run_line("ACTIVATE_MOVIE 1");
  EXPECT_EQ(app.selected_solution, 0);
  EXPECT_EQ(app.movie_running, 1);
  const int frames[][2] = {{1, 1}, {2, 1}, {0, 0}};  // number shown (from 0), frame wanted
  for (const auto &f : frames) {
    message_capture quiet;
    EXPECT_EQ(vok_next_frame(), f[1]);
    EXPECT_EQ(app.selected_solution, f[0]);
    EXPECT_EQ(app.current_solution, docking.order[f[0]]);
  }
  EXPECT_EQ(app.movie_running, 0);
}

// Whatever takes the results away or opens or closes a molecule stops a
// docking movie and a spin, and the window's timer with them: left
// running, the timer redrew for ever and the next job's results played
// unasked. Stopping works even once the results are gone.
TEST_F(movies, OpeningClosingAndDiscardingStopTheMovie) {
  const struct {
    const char *name;
    std::string lines;
    bool spin_stops;  // a spin goes too (opening and closing)
  } cases[] = {
      {"open receptor", "OPEN_RECEPTOR " + k1PPE + "r_b-matched.pdb", true},
      {"open ligand", "OPEN_LIGAND " + k1PPE + "l_b-matched.pdb", true},
      {"close receptor", "CLOSE_RECEPTOR", true},
      {"close ligand", "CLOSE_LIGAND", true},
      {"close all", "CLOSE_ALL", true},
      {"commit of edits", "COMMIT_EDITS", false},
      {"test object", "OPEN_TEST", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    place_bound_pair(true);
    {
      message_capture quiet;
      apply_clustering(1);
    }
    run_line("ACTIVATE_MOVIE 1");
    ASSERT_EQ(app.movie_running, 1);
    app.spin_running = 1;
    asked.clear();
    run_line(c.lines);
    EXPECT_EQ(app.movie_running, 0);
    EXPECT_EQ(app.spin_running, c.spin_stops ? 0 : 1);
    if (c.spin_stops) EXPECT_EQ(asked, std::vector<std::string>{"timer 0"});
    app.spin_running = 0;
    EXPECT_EQ(vok_next_frame(), 0) << "the timer would run on";
    app.no_logo = 1;
  }
}

// ACTIVATE_MOVIE 0 stops a movie whose results went away without a word;
// the warning is for a start without results.
TEST_F(movies, StoppingNeedsNoResults) {
  app.movie_type = 0;
  app.movie_running = 1;
  app.job_kind = 0;
  std::string said = run_line("ACTIVATE_MOVIE 0");
  EXPECT_EQ(said, "");
  EXPECT_EQ(app.movie_running, 0);
  EXPECT_EQ(asked, std::vector<std::string>{"timer 0"});
  // A movie left with nothing to show ends at its next frame.
  const struct {
    const char *name;
    int type;
  } left[] = {{"solutions gone", 0}, {"receptor gone", 1}, {"ligand gone", 2}};
  for (const auto &c : left) {
    SCOPED_TRACE(c.name);
    for (int s = 0; s < MOL_N_SLOTS; s++) close_molecule(&molecule[s]);
    app.movie_type = c.type;
    app.movie_running = 1;
    EXPECT_EQ(vok_next_frame(), 0);
    EXPECT_EQ(app.movie_running, 0);
  }
}

// A spin turns what the pointer moves by its angle every frame until a
// button is pressed.
TEST_F(view_states, SpinTurnsEachFrameUntilAButton) {
  std::vector<rigid_transform> turns;
  app.no_logo = 1;
  run_line("ENABLE_SPIN 1\nSPIN_ANGLE 10\nACTIVATE_SPIN 1 0 1");
  // The scene turns: each frame's turn is the new rotation after the old
  // one undone.
  auto frame = [&turns] {
    rigid_transform before = app.scene_rotation;
    int more = vok_next_frame();
    turns.push_back(tf_tftf(tf_inverse(before), app.scene_rotation));
    return more;
  };
  EXPECT_EQ(frame(), 1);
  EXPECT_EQ(frame(), 1);
  run_line("BUTTON_ACTIVE 1");
  rigid_transform still = app.scene_rotation;
  EXPECT_EQ(vok_next_frame(), 0);
  EXPECT_TRUE(tf_equal(app.scene_rotation, still, 0.0));
  ASSERT_EQ(turns.size(), 2u);
  // Each frame turns by the spin angle: the trace of a turn by t is 1 + 2 cos t.
  for (const auto &R : turns)
    EXPECT_NEAR(R.m[0][0] + R.m[1][1] + R.m[2][2], 1.0 + 2.0 * std::cos(10.0 * kPi / 180.0), 1e-9);
}

// COMMIT_VIEW once recorded "commit_edits", which replays as COMMIT_EDITS:
// in the scene's mode that commits and drops every solution where the view
// commit did nothing. Replayed, its own line keeps the solutions.
TEST_F(view_states, CommitViewReplayKeepsTheSolutions) {
  place_bound_pair(true);
  {
    message_capture quiet;
    apply_clustering(1);
  }
  std::string lesson = lesson_of("COMMIT_VIEW");
  ASSERT_EQ(lesson, "commit_view\n");
  run_line(lesson);
  EXPECT_EQ(docking.n_solutions, 3);
  EXPECT_EQ(app.job_kind, 2);
  // The edit commit itself drops them, as it must.
  run_line("COMMIT_EDITS");
  EXPECT_EQ(docking.n_solutions, 0);
}

// A scene centre on the user's point is edited in the scene-origin mode.
TEST_F(view_states, CentreOnTheUserPointEditsTheOrigin) {
  static int centre;
  vok_set_scene_centre = [](int slot) { centre = slot; };
  const struct {
    int slot, mode_after;
  } cases[] = {{0, 1}, {-1, 1}, {-2, 6}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.slot);
    app.pointer_mode = 1;
    vok_get_centre_thing = [] { return centre; };
    EXPECT_EQ(lesson_of("CENTRE_MOLECULE " + std::to_string(c.slot)),
              "centre_molecule " + std::to_string(c.slot) + "\n");
    EXPECT_EQ(app.pointer_mode, c.mode_after);
  }
  vok_set_scene_centre = [](int) {};
  vok_get_centre_thing = [] { return -1; };
}

// Hammering a molecule edit gives the clone back: the model it stood for
// takes part again and nothing moves.
TEST_F(movies, HammerGivesTheCloneBack) {
  open_models();
  {
    message_capture quiet;
    ASSERT_EQ(open_the_clone(0, 2, 2), 1);
  }
  ASSERT_EQ(molecule[0].models[2].enabled, 0);
  app.pointer_mode = 4;
  app.moving_molecule = 3;
  EXPECT_EQ(run_line("HAMMER_POINTER_MODE"), "Clone hammered.\n");
  EXPECT_EQ(molecule[3].loaded, 0);
  EXPECT_EQ(molecule[0].models[2].enabled, 1);
  EXPECT_EQ(app.moving_molecule, -1);
}
