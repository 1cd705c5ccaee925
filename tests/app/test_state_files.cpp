// The settings' start values, and the states of molecule files, the help
// browser and the dispatcher's frame, driven by macro lines: what each
// stores, which hook it calls, and the line a lesson records.
#include "app_fixture.h"
#include "vok_test_states.h"
#include "vok_browser.h"
#include "vok_cmd.h"
#include "vok_docking_settings.h"
#include "vok_general_state.h"
#include "vok_scene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The transform is compared byte for byte with memcmp, so only an exact reset counts as the
// identity. One off by rounding, or holding a negative zero, does not.
bool is_identity(const rigid_transform &t) {
  rigid_transform id = tf_identity();
  return memcmp(&t, &id, sizeof t) == 0;
}

// Hooks that note their calls.
std::vector<std::string> calls;
// The pointer's return to the scene's mode shows as its icon put back.
void note_pointer(void) { calls.push_back("pointer -1"); }
void note_clipping(void) { calls.push_back("clipping"); }
// The recorder also stores the slot in app.moving_molecule, doing the state change the real hook
// would do. The tests that read app.moving_molecule after a close or an open depend on this.
void note_moving(int slot) {
  calls.push_back("moving " + std::to_string(slot));
  app.moving_molecule = slot;
}
// A centre reads as "centre 0" only when all three coordinates are exactly zero. Any other point
// is noted as "centre elsewhere".
void note_centre(point3 c) {
  calls.push_back(c.x == 0.0 && c.y == 0.0 && c.z == 0.0 ? "centre 0" : "centre elsewhere");
}
void note_browser(void) { calls.push_back("browser"); }

// The member initialisers run before SetUp, so the saved_* pointers hold the hooks that were
// installed before the replacements. TearDown puts those same pointers back.
struct file_states : app_fixture {
  void (*saved_clipping)(void) = close_clipping_planes;
  void (*saved_centre)(point3) = vok_set_user_centre;
  void (*saved_browser)(void) = vok_start_browser;
  void SetUp() override {
    app_fixture::SetUp();
    calls.clear();
    // The braces zero every hook, so the dispatcher sees only the pointer and moving hooks set
    // below.
    pointer_hooks noting{};
    noting.restore_pointer_icon = note_pointer;
    noting.moving_molecule = note_moving;
    vok_set_pointer_hooks(&noting);
    close_clipping_planes = note_clipping;
    vok_set_user_centre = note_centre;
    vok_start_browser = note_browser;
  }
  void TearDown() override {
    // The pointer hooks are cleared and the three global hooks are restored before the command
    // record is closed. After that, the base fixture tears down.
    vok_set_pointer_hooks(nullptr);
    close_clipping_planes = saved_clipping;
    vok_set_user_centre = saved_centre;
    vok_start_browser = saved_browser;
    vok_close_cmd();
    app_fixture::TearDown();
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// Start values of the settings, as a fresh run has them

TEST(settings_start, EveryBlockHoldsItsDefaults) {
  // This test uses no fixture, so the defaults are read straight after a plain reset with the real
  // hooks in place.
  vok_init_state();
  struct number_case {
    const char *field;
    double got, want;
  };
  // Each got value is copied when the array is built, after the reset. Integer fields are cast to
  // double so that one EXPECT_NEAR loop checks all of them.
  const number_case cases[] = {
      // general settings: the application's part
      {"zoom_factor", app.zoom_factor, 1.0},
      {"translation_scale_x", app.translation_scale_x, 0.0},
      {"translation_scale_y", app.translation_scale_y, 0.0},
      {"view_changed", (double)app.view_changed, 0},
      {"solid_resolution", (double)app.solid_resolution, 1},
      {"feedback_size", (double)app.feedback_size, 16000000},
      {"pointer_mode", (double)app.pointer_mode, 1},
      {"keyboard_space", (double)app.keyboard_space, 1},
      {"button_held", (double)app.button_held, 0},
      {"motion_fill", (double)app.motion_fill, 0},
      {"projection_type", (double)app.projection_type, 0},
      {"movie_running", (double)app.movie_running, 0},
      {"movie_type", (double)app.movie_type, 0},
      {"movie_cycle", (double)app.movie_cycle, 0},
      {"movie_rate", app.movie_rate, 10.0},
      {"enable_spin", (double)app.enable_spin, 0},
      {"spin_running", (double)app.spin_running, 0},
      {"activate_spin", (double)app.activate_spin, 0},
      {"spin_axis[0]", app.spin_axis[0], 0.0},
      {"spin_axis[1]", app.spin_axis[1], 0.0},
      {"spin_angle", app.spin_angle, 0.17453},
      {"ortho_width[0]", app.ortho_width[0], -5},
      {"ortho_width[1]", app.ortho_width[1], 5},
      {"ortho_width[2]", app.ortho_width[2], -5},
      {"ortho_width[3]", app.ortho_width[3], 5},
      {"ortho_width[4]", app.ortho_width[4], 10},
      {"ortho_width[5]", app.ortho_width[5], 10},
      {"z_near_far[0]", app.z_near_far[0], 5},
      {"z_near_far[1]", app.z_near_far[1], 20},
      {"pixel_parallax", app.pixel_parallax, 7.0},
      {"projection_width", app.projection_width, 0.0},
      {"full_screen", (double)app.full_screen, 0},
      {"viewport_width", (double)app.viewport_width, 0},
      {"viewport_height", (double)app.viewport_height, 0},
      {"toggle_fog", (double)app.toggle_fog, 0},
      {"enable_parallax", (double)app.enable_parallax, 0},
      {"vok_mesh", (double)app.vok_mesh, 0},
      {"surface_density", (double)app.surface_density, 14},
      {"solid_order", (double)app.solid_order, 25},
      {"display_background", (double)app.display_background, 0},
      {"no_logo", (double)app.no_logo, 2},
      {"display_axes", (double)app.display_axes, 2},
      {"display_score", (double)app.display_score, 1},
      {"moving_molecule", (double)app.moving_molecule, -1},
      {"moving_origin", (double)app.moving_origin, -1},
      {"pointer_edit", (double)app.pointer_edit, 0},
      {"edits_pending", (double)app.edits_pending, 0},
      {"surface_display", (double)app.surface_display, 0},
      {"surface_style", (double)app.surface_style, 1},
      {"molecular_axis", (double)app.molecular_axis, 0},
      {"solid_scope", (double)app.solid_scope, -1},
      {"molecule_scope", (double)app.molecule_scope, -1},
      {"solvent_scope", (double)app.solvent_scope, -1},
      {"dot_scope", (double)app.dot_scope, -1},
      {"keyboard_equal", (double)app.keyboard_equal, 0},
      {"edit_model_scope", (double)app.edit_model_scope, 0},
      {"cartoon_scope", (double)app.cartoon_scope, -1},
      {"selected_solution", (double)app.selected_solution, -1},
      {"current_solution", (double)app.current_solution, -1},
      {"save_symmetry", (double)app.save_symmetry, 0},
      {"batch_mode", (double)app.batch_mode, 0},
      {"snap_origins", (double)app.snap_origins, 0},
      {"auto_positioning", (double)app.auto_positioning, 1},
      {"unify_models", (double)app.unify_models, 0},
      {"job_kind", (double)app.job_kind, 0},
      {"molecule_separation", app.molecule_separation, 0.0},
      {"molecule_shift", app.molecule_shift, 0.0},
      {"start_separation", app.start_separation, 0.0},
      {"colour_distance", app.colour_distance, 1.75},
      {"reference_rms", app.reference_rms, -1.0},
      {"font_changed", (double)app.font_changed, 1},
      // general settings read by the lower layers
      {"projection_scale", gs.projection_scale, 1.0},
      {"harmonic_order", (double)gs.harmonic_order, 12},
      {"mesh_scope", (double)gs.mesh_scope, -1},
      {"poly_scope", (double)gs.poly_scope, -1},
      {"mesh_ramp_type", (double)gs.mesh_ramp_type, 0},
      {"surface_ramp_type", (double)gs.surface_ramp_type, 0},
      // clustering, assembly normals, harmonic display
      {"max_clusters", (double)cs.max_clusters, 500},
      {"cluster_window", (double)cs.cluster_window, 200},
      {"sort_mode", (double)cs.sort_mode, 1},
      {"cluster_mode", (double)cs.cluster_mode, 1},
      {"cluster_bumps", (double)cs.cluster_bumps, 0},
      {"cluster_threshold", cs.cluster_threshold, 3.0},
      {"macro_normal_display", (double)ms.macro_normal_display, 0},
      {"macro_sphere_display", (double)ms.macro_sphere_display, 0},
      {"macro_auto_coverage", (double)ms.macro_auto_coverage, 1},
      {"macro_min_coverage", (double)ms.macro_min_coverage, 25},
      {"macro_sphere_radius", ms.macro_sphere_radius, 15.0},
      {"macro_weighting", ms.macro_weighting, 1.0},
      {"macro_docking_separation", ms.macro_docking_separation, 25.0},
      {"harmonic_display", (double)ys.harmonic_display, 0},
      {"ys.harmonic_order[0]", (double)ys.harmonic_order[0], 12},
      {"ys.harmonic_order[1]", (double)ys.harmonic_order[1], 0},
      {"harmonic_property", (double)ys.harmonic_property, 25},
      {"harmonic_angle[0]", ys.harmonic_angle[0], 0.0},
      // the results are empty
      {"n_solutions", (double)docking.n_solutions, 0},
      {"n_clusters", (double)docking.n_clusters, 0},
  };
  // The field's name is streamed on failure, so a wrong default names itself. The 1e-6 tolerance
  // covers the floating-point defaults.
  for (const number_case &c : cases) EXPECT_NEAR(c.got, c.want, 1e-6) << c.field;

  struct text_case {
    const char *field;
    const char *got, *want;
  };
  const text_case texts[] = {
      {"font_name", app.font_name, "courier"},
      {"font_weight", app.font_weight, "medium"},
      {"font_size", app.font_size, "12"},
      {"primary_browser", primary_browser, "firefox"},
      {"unix_browser1", unix_browser1, "mozilla"},
      {"unix_browser2", unix_browser2, "netscape"},
      {"win32_browser1", win32_browser1, "iexplore"},
      {"win32_browser2", win32_browser2, "netscp"},
      {"darwin_browser1", darwin_browser1, "/Applications/Firefox.app/Contents/MacOS/firefox"},
      {"darwin_browser2", darwin_browser2, "/Applications/Safari.app/Contents/MacOS/Safari"},
  };
  // EXPECT_STREQ compares contents rather than pointers. A null field fails the check instead of
  // being dereferenced.
  for (const text_case &c : texts) EXPECT_STREQ(c.got, c.want) << c.field;

  const rigid_transform *turns[] = {&app.scene_rotation, &app.scene_translation,
                                    &app.home_rotation, &app.home_translation};
  // All four scene and home transforms must start exactly at the identity.
  for (const rigid_transform *t : turns) EXPECT_TRUE(is_identity(*t));
}

// ---------------------------------------------------------------------------
// The browser's commands

TEST_F(file_states, BrowserLinesStoreTheirCommandAndRecord) {
  // Each case points buffer at the global string the line should fill. The case also gives the
  // text that string must then hold and the lesson line the command records.
  struct browser_case {
    const char *line;
    const char *buffer;
    const char *want;
    const char *records;
  };
  const browser_case cases[] = {
      {"BROWSER_NAME chromium", primary_browser, "chromium", "browser_name chromium\n"},
      {"unix_browser1 konqueror", unix_browser1, "konqueror", "unix_browser1 konqueror\n"},
      {"UNIX_BROWSER2 /usr/bin/lynx", unix_browser2, "/usr/bin/lynx",
       "unix_browser2 /usr/bin/lynx\n"},
      {"WINDOWS_BROWSER1 edge", win32_browser1, "edge", "windows_browser1 edge\n"},
      {"WINDOWS_BROWSER2 opera", win32_browser2, "opera", "windows_browser2 opera\n"},
      {"DARWIN_BROWSER1 /Apps/A", darwin_browser1, "/Apps/A", "darwin_browser1 /Apps/A\n"},
      {"DARWIN_BROWSER2 /Apps/B", darwin_browser2, "/Apps/B", "darwin_browser2 /Apps/B\n"},
      {"BROWSER_NAME", primary_browser, "", "browser_name \n"},
  };
  // State is reset before each case, so each buffer starts from its default. The records show the
  // keyword always lower-cased. The last case shows that BROWSER_NAME with no argument stores an
  // empty command yet records "browser_name " with a trailing space.
  for (const browser_case &c : cases) {
    vok_init_state();
    EXPECT_EQ(lesson_of(c.line), c.records) << c.line;
    EXPECT_STREQ(c.buffer, c.want) << c.line;
  }
  // Launching records nothing and goes through the renderer's launcher.
  EXPECT_EQ(lesson_of("LAUNCH_BROWSER"), "");
  // SetUp cleared the calls and the browser lines call no hook. So LAUNCH_BROWSER's single call to
  // the launcher hook is the only entry.
  EXPECT_EQ(calls, std::vector<std::string>{"browser"});
}

// A browser command is a program's path: one cut to fit would run another
// program (a name past 79 characters once was, with a warning). Up to 256
// characters it is held whole; longer, it is refused by name and the old
// command stays.
TEST_F(file_states, OverlongBrowserCommandIsRefusedWhole) {
  // held is 256 characters (a slash then 255 'b'), the longest accepted. refused is 257
  // characters.
  const std::string held = "/" + std::string(255, 'b'), refused = held + "x";
  message_capture out;
  // The setter returns the primary buffer whether it accepts or refuses the command.
  EXPECT_EQ(vok_set_browser0(held.c_str()), primary_browser);
  EXPECT_EQ(std::string(primary_browser), held);
  EXPECT_EQ(out.text(), "");
  EXPECT_EQ(vok_set_browser0(refused.c_str()), primary_browser);
  EXPECT_EQ(std::string(primary_browser), held);
  EXPECT_EQ(out.text(), "*Error* Path name longer than 256 characters refused: " + refused + "\n");
}

// Without the fixture, vok_start_browser keeps its start-up value. Calling it prints nothing.
TEST(browser_default, LaunchingWithoutTheRendererDoesNothing) {
  message_capture out;
  vok_start_browser();
  EXPECT_EQ(out.text(), "");
}

// ---------------------------------------------------------------------------
// Closing and the test objects

TEST_F(file_states, CloseAllPutsTheViewBack) {
  open(0, "r_b-matched");
  open(1, "l_b-matched");
  // Scene and home are set to the same non-identity turn and shift, so a reset of either one
  // shows.
  app.scene_rotation = app.home_rotation = tf_rotz(0.5);
  app.scene_translation = app.home_translation = tf_translate(v_make(1.0, 2.0, 3.0));
  app.moving_molecule = 1;
  app.job_kind = 2;
  EXPECT_EQ(lesson_of("CLOSE_ALL"), "close_all\n");
  EXPECT_EQ(molecule[0].loaded, 0);
  EXPECT_EQ(molecule[1].loaded, 0);
  EXPECT_EQ(app.job_kind, 0);
  EXPECT_EQ(app.moving_molecule, -1);
  const rigid_transform *turns[] = {&app.scene_rotation, &app.scene_translation,
                                    &app.home_rotation, &app.home_translation};
  for (const rigid_transform *t : turns) EXPECT_TRUE(is_identity(*t));
  // CLOSE_ALL calls the centre hook with the origin first, then the moving hook with -1. Through
  // note_moving, that call also sets app.moving_molecule back.
  EXPECT_EQ(calls, (std::vector<std::string>{"centre 0", "moving -1"}));
}

// Closing the receptor (slot 0) or the ligand (slot 1) clears the docking results. Closing the
// complex (slot 2) keeps them.
TEST_F(file_states, ClosingOneSlotTable) {
  struct close_case {
    const char *line;
    int slot;
    int solutions_kept;
    int moving_after;
    const char *records;
  };
  const close_case cases[] = {
      {"CLOSE_RECEPTOR", 0, 0, -1, "close_receptor\n"},
      {"CLOSE_LIGAND", 1, 0, -1, "close_ligand\n"},
      {"CLOSE_COMPLEX", 2, 1, -1, "close_complex\n"},
  };
  for (const close_case &c : cases) {
    open(0, "r_b-matched");
    open(1, "l_b-matched");
    open(2, "target");
    {
      // The scope swallows what setup_molecules prints, so later captures start empty.
      message_capture quiet;
      setup_molecules();
    }
    make_results(kThree);
    app.job_kind = 2;
    int held = docking.n_solutions;
    // A result count above zero is required; with none, "kept" and "cleared" would look the same.
    ASSERT_GT(held, 0);
    app.moving_molecule = c.slot;
    // The list is cleared here so that only hooks called by the close line are counted.
    calls.clear();
    EXPECT_EQ(lesson_of(c.line), c.records) << c.line;
    EXPECT_EQ(molecule[c.slot].loaded, 0) << c.line;
    EXPECT_EQ(docking.n_solutions, c.solutions_kept ? held : 0) << c.line;
    EXPECT_EQ(app.moving_molecule, c.moving_after) << c.line;
    // Every close case, whichever slot was moving, calls the moving hook once with -1.
    EXPECT_EQ(calls, std::vector<std::string>{"moving -1"}) << c.line;
    if (!c.solutions_kept) {
      EXPECT_EQ(app.job_kind, 0) << c.line;
      EXPECT_EQ(app.current_solution, -1) << c.line;
    }
    // Only the base fixture is reset between cases. The note_* hooks installed by file_states stay
    // in place for the next case.
    app_fixture::TearDown();
    app_fixture::SetUp();
  }
}

// OPEN_TEST and OPEN_CUBE differ only in no_logo (0 against -1). In the lower-case case, with slot
// 2 moving, the moving hook is not called and app.moving_molecule stays 2. With 1 or 0 moving, it
// is reset to -1 through the hook.
TEST_F(file_states, TestObjectsTable) {
  struct test_case {
    const char *line;
    int no_logo;
    int moving_before, moving_after;
    std::vector<std::string> hooks;
  };
  const test_case cases[] = {
      {"OPEN_TEST", 0, 1, -1, {"pointer -1", "clipping", "moving -1", "centre 0"}},
      {"OPEN_CUBE", -1, 0, -1, {"pointer -1", "clipping", "moving -1", "centre 0"}},
      {"open_test", 0, 2, 2, {"pointer -1", "clipping", "centre 0"}},
  };
  for (const test_case &c : cases) {
    vok_init_state();
    app.job_kind = 2;
    app.moving_molecule = c.moving_before;
    app.pointer_mode = 3;
    calls.clear();
    std::string line = c.line;
    // The expected record is the line lower-cased, e.g. "OPEN_CUBE" records "open_cube\n".
    for (char &ch : line) ch = (char)tolower(ch);
    EXPECT_EQ(lesson_of(c.line), line + "\n") << c.line;
    EXPECT_EQ(app.no_logo, c.no_logo) << c.line;
    EXPECT_EQ(app.job_kind, 0) << c.line;
    EXPECT_EQ(app.moving_molecule, c.moving_after) << c.line;
    // pointer_mode was set to 3 above, so this shows each test object puts the pointer back in
    // mode 1. The call list also shows the "pointer -1" hook.
    EXPECT_EQ(app.pointer_mode, 1) << c.line;
    EXPECT_EQ(calls, c.hooks) << c.line;
  }
}

// ---------------------------------------------------------------------------
// The dispatcher's frame

TEST_F(file_states, IdsThatDoNothingRecordNothing) {
  // These ids include 0 and the negative -5. For each, a fresh state and an open command record
  // show that the dispatcher prints nothing and records nothing.
  const int ids[] = {0,   12,  13,  23,  29,  49,  50,  53,  66,  72,  79,  87,  88,
                     94,  99,  111, 112, 113, 114, 115, 116, 137, 138, 140, 143, 151,
                     158, 171, 173, 174, 192, 247, 283, 362, -5};
  for (int id : ids) {
    vok_init_state();
    vok_open_cmd();
    message_capture out;
    vok_update_state(id);
    // The lesson text may be null when nothing was recorded, so null is read as an empty string.
    EXPECT_STREQ(vok_lesson_text() ? vok_lesson_text() : "", "") << id;
    EXPECT_EQ(out.text(), "") << id;
    vok_close_cmd();
  }
}

TEST_F(file_states, PrintInfoReportsAndRecordsNothing) {
  vok_open_cmd();
  message_capture out;
  vok_update_state(state_id("PRINT_INFO"));
  // The PRINT_INFO report must mention VOK_ROOT. The find result is compared with npos so that a
  // miss prints the whole report.
  EXPECT_NE(out.text().find("VOK_ROOT"), std::string::npos) << out.text();
  EXPECT_STREQ(vok_lesson_text() ? vok_lesson_text() : "", "");
}

// A home view kept for earlier molecules is forgotten when new ones are set
// up, and kept when the file cannot be read.
TEST_F(file_states, OpeningForgetsTheHomeView) {
  // forgotten says whether the home view should be back at the identity after the open.
  struct open_case {
    const char *name;
    std::string path;
    bool forgotten;
  };
  const open_case cases[] = {
      {"receptor opened", k1PPE + "r_u.pdb", true},
      {"missing file", k1PPE + "none.pdb", false},
  };
  for (const open_case &c : cases) {
    vok_init_state();
    app.home_rotation = tf_rotz(0.5);
    app.home_translation = tf_translate(v_make(1.0, 0.0, 0.0));
    // The line is recorded whether or not the file could be read.
    EXPECT_EQ(lesson_of("OPEN_RECEPTOR " + c.path), "open_receptor " + c.path + "\n") << c.name;
    // For the readable receptor, the home turn and shift return to the identity. For the missing
    // file, the rotz(0.5) turn and the unit shift set above stay.
    EXPECT_EQ(is_identity(app.home_rotation), c.forgotten) << c.name;
    EXPECT_EQ(is_identity(app.home_translation), c.forgotten) << c.name;
    // Slot 0 is closed so that the next case opens into an empty slot.
    close_molecule(&molecule[0]);
  }
}
