// Lessons across runs. A first run, fresh from the defaults, turns learning
// on, opens the bundled 1PPE pair, makes a table of state changes (a row per
// keyword that replays, drags and the window's own posts among them) and
// saves the lesson. A second fresh run replays the lesson by RUN_MACRO.
// Every field that a row changed in the first run, or the replay in the
// second, must end both runs with the same value, to the precision the
// lesson writes; the files the rows wrote must be the same (but for the
// line that dates them); and the real program must replay the lesson
// without an unknown line.
//
// Both runs are lesson_run (a program of this folder that starts as a batch
// run of vok does and then posts what the window would: the program itself
// reads every line inside a macro, which learning does not record, and has
// no keyword for the learning states or a translation drag).
//
// Beside it, the drag summaries of a lesson in one process.
#include "vok_test_util.h"
#include "vok_test_states.h"
#include "../runtime/vok_child.h"
#include "app_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Drag summaries in one process

struct drag_lessons : app_fixture {};

// Three rotation events about three different axes, then a zoom past its
// clamp: one "rotate" line with the Euler angles of the three turns
// composed, the first applied first (tools/make_drag_oracle.py), then the
// zoom as stored. NO_LOGO itself records nothing.
TEST_F(drag_lessons, ThreeRotationEventsLeaveOneRotateLine) {
  std::string lesson = lesson_of(
      "NO_LOGO\n"
      "CURSOR_ROTATION 1 0.1 0.05\n"
      "CURSOR_ROTATION 1 -0.03 0.12\n"
      "CURSOR_ROTATION 3 0.07 -0.02\n"
      "ZOOM_FACTOR 50\n");
  EXPECT_EQ(lesson, "rotate 5.0864 0.8802 0.3318\nzoom_factor 12.0000\n");
}

// A translation drag is summed up when the first rotation event arrives,
// before the rotation drag is; that one ends with the next other state.
TEST_F(drag_lessons, TranslationThenRotationDrag) {
  message_capture quiet;
  run_line("NO_LOGO");
  vok_update_state(state_id("LEARNING_ON"));
  vok_update_state(state_id("TRANSLATION_DRAG"), 0.25, -0.125);
  vok_update_state(state_id("TRANSLATION_DRAG"), 0.5, 0.375);
  EXPECT_STREQ(vok_lesson_text(), "");
  // A quarter of the window to the right with button 1: a quarter turn
  // about +y, Euler angles (0, pi/2, 0).
  run_line("CURSOR_ROTATION 1 0.25 0");
  EXPECT_STREQ(vok_lesson_text(), "translate 0.750 0.250\n");
  run_line("CURSOR_ROTATION 1 0 0");  // no displacement: no turn
  EXPECT_STREQ(vok_lesson_text(), "translate 0.750 0.250\n");
  run_line("ZOOM_FACTOR 2");
  EXPECT_STREQ(vok_lesson_text(),
               "translate 0.750 0.250\nrotate 0.0000 1.5708 0.0000\nzoom_factor 2.0000\n");
  vok_update_state(state_id("LEARNING_OFF"));
}

// Learning just turned on has nothing to save: it says so and writes no file.
TEST_F(drag_lessons, NothingLearntToSave) {
  std::string path = scratch_path("never.mac");
  message_capture out;
  vok_update_state(state_id("LEARNING_ON"));
  vok_update_state(state_id("LEARNING_SAVE"), path.c_str());
  EXPECT_NE(out.text().find("Nothing learnt to save.\n"), std::string::npos) << out.text();
  EXPECT_FALSE(std::filesystem::exists(path));
  vok_update_state(state_id("LEARNING_OFF"));
}

// ---------------------------------------------------------------------------
// Two runs

// A row of the first run: a post of lesson_run's script ("KEYWORD args" or
// "@ID args") and whether its work changes a field of the dump. Rows that
// write a file, print, ask a window's hook, or are refused change none.
struct row {
  std::string post;
  bool sets = true;
};

// The rows, in the order of the first run. The pair is opened first, so the
// replay too leaves the logo (under it drags and zoom do nothing). A tiny
// docking job gives the browsing, results-file and clustering rows their
// solutions; the settings it needs come before it, the docking settings that
// would slow it after it; a matching job follows the docking one's rows.
// Rows that drop the solutions or close the molecules come last, then the
// pair is opened again for the drags.
std::vector<row> first_run_rows() {
  std::vector<row> rows = {
      // Molecules
      {"OPEN_RECEPTOR 1PPE/1PPE_r_b-matched.pdb"},
      {"OPEN_LIGAND 1PPE/1PPE_l_b-matched.pdb"},
      {"OPEN_COMPLEX 1PPE/1PPE_target.pdb"},
      // Docking and matching settings the job runs with
      {"DISC_CACHE 0", false},  // already off without VOK_CACHE
      {"DOCKING_MAIN_SCAN 0"},
      {"DOCKING_MAIN_SEARCH 6"},
      {"DOCKING_GRID_SIZE 1.2"},
      {"DOCKING_FFT_TYPE 1"},
      {"DOCKING_R12_RANGE 16"},
      {"DOCKING_R12_STEP 1.5"},
      {"DOCKING_R12_SUBSTEPS 0"},
      {"DOCKING_RECEPTOR_STEPSIZE 40"},
      {"DOCKING_LIGAND_STEPSIZE 40"},
      {"DOCKING_RECEPTOR_SAMPLES 12"},
      {"DOCKING_LIGAND_SAMPLES 12"},
      {"DOCKING_ALPHA_SAMPLES 32"},
      {"MAX_DOCKING_SOLUTIONS 400"},
      // Jobs, browsing and the results files
      {"ACTIVATE_DOCKING"},
      {"VIEW_DOCKING_SOLUTION 3"},
      {"PAGE_DOWN"},
      {"PAGE_UP"},
      {"KEYPAD_END"},
      {"KEYPAD_HOME"},
      {"KEYPAD_DOWN"},
      {"KEYPAD_RIGHT"},
      {"KEYPAD_UP"},
      {"KEYPAD_LEFT"},
      {"VIEW_MATCHING_SOLUTION 2", false},  // not a matching job: refused
      {"SAVE_BOTH out/both", false},
      {"PIPE_BOTH ./keep.sh", false},  // into out/piped.pdb
      {"SAVE_RANGE 1 3 out/range dock pdb", false},
      {"SAVE_SUMMARY out/summary.txt", false},
      {"SAVE_DOCKING out/docking.txt", false},
      {"SAVE_MATRIX out/matrix.txt", false},
      {"SAVE_TRANSFORM out/transform.txt", false},
      {"DUMP_RECEPTOR out/receptor.dump", false},
      {"DUMP_LIGAND out/ligand.dump", false},
      {"DUMP_TEMPLATE", false},
      // Clustering, restraints, assembly normals and models
      {"DOCKING_CLUSTER_THRESHOLD 4.5"},
      {"DOCKING_CLUSTER_BUMPS 2"},
      {"DOCKING_CLUSTER_WINDOW 150"},
      {"MAX_DOCKING_CLUSTERS 50"},
      {"DOCKING_CLUSTER_MODE 0"},
      {"DOCKING_SORT_MODE 0"},
      {"RESTRAINT_DISTANCE 8.5"},
      {"RESTRAINT_ENERGY 2.5"},
      {"RECEPTOR_ACTIVE_RESIDUES A-57,A-102"},
      {"RECEPTOR_PASSIVE_RESIDUES A-195"},
      {"LIGAND_ACTIVE_RESIDUES B-5"},
      {"LIGAND_PASSIVE_RESIDUES B-3,B-7"},
      {"RESTRAINT_ENABLE 1"},
      {"MACRO_NORMAL_DISPLAY 1"},
      {"MACRO_SPHERE_DISPLAY 1"},
      {"MACRO_DOCKING_SEPARATION 22.5"},
      {"MACRO_SPHERE_RADIUS 12.5"},
      {"MACRO_WEIGHTING 0.5"},
      {"MACRO_MIN_COVERAGE 20"},
      {"MACRO_AUTO_COVERAGE 1"},
      {"MACRO_MATCH_CHAINS AB", false},
      {"MACRO_CHANGE_CHAINS CD", false},
      {"DISPLAY_RECEPTOR_MODEL 1"},
      {"DISPLAY_LIGAND_MODEL 1"},
      {"DOCK_RECEPTOR_MODEL 1"},
      {"DOCK_LIGAND_MODEL 1"},
      {"EDIT_MODEL_SCOPE 2"},
      {"UNIFY_MODELS 1"},
      {"DISPLAY_HBONDS 1"},
      {"ENABLE_ARGLYS 0"},
      // Docking and matching settings that the finished job no longer reads
      {"PROBE_SIZE 1.6"},
      {"DOCKING_MOTION 1", false},  // tells the renderer only
      {"DOCKING_REFINE 2"},
      {"DOCKING_SEARCH_MODE 1"},
      {"DOCKING_RECEPTOR_SAMPLES 32"},
      {"DOCKING_LIGAND_SAMPLES 20"},
      {"DOCKING_ALPHA_STEPSIZE 15"},
      {"DOCKING_ELECTROSTATICS 2"},
      {"DOCKING_CORRELATION 1"},
      {"TWIST_RANGE_ANGLE 30"},
      {"RECEPTOR_RANGE_ANGLE 45"},
      {"LIGAND_RANGE_ANGLE 60"},
      {"FACTOR_Q 0.25"},
      {"FACTOR_E 0.5"},
      {"FACTOR_F 1.5"},
      {"FACTOR_G 2.5"},
      {"FACTOR_P 3.5"},
      {"FACTOR_Z 4.5"},
      {"DOCKING_APOLAR_PROBE 1.5"},
      {"@259 1.75"},
      {"DOCKING_POLAR_PROBE 1.25"},
      {"POTENTIAL_GRID_SIZE 1.5"},
      {"THREEFOLD_HACK 1"},
      {"PIPER_WEIGHTS 0.25 0.5 0.75 1.5"},
      // (small enough for the matching job below to take a moment)
      {"MATCHING_MAIN_SEARCH 8"},
      {"MATCHING_MAIN_SCAN 4"},
      {"MATCHING_ELECTROSTATICS 1"},
      {"MATCHING_RECEPTOR_STEPSIZE 20"},
      {"MATCHING_LIGAND_STEPSIZE 25"},
      {"MATCHING_LIGAND_SAMPLES 12"},
      {"MATCHING_RECEPTOR_SAMPLES 12"},
      {"MATCHING_ALPHA_SAMPLES 16", false},  // the fixed twist set, as at start
      {"MATCHING_ALPHA_STEPSIZE 20"},
      {"MATCHING_GRID_SIZE 1.5"},
      {"MATCHING_R12_RANGE 2"},
      {"MATCHING_R12_STEP 0.5"},
      {"MATCHING_SEARCH_MODE 2"},
      {"MAX_MATCHING_SOLUTIONS 200"},
      // The view, its keys, movies and spinning
      {"ZOOM_FACTOR 2.5"},
      {"PROJECTION_TYPE 1"},
      {"ORTHO_WIDTH 12.5"},
      {"Z_NEAR_FAR 4.5 30"},
      {"TOGGLE_FOG"},
      {"FULL_SCREEN 1"},
      {"KEYBOARD_F"},
      {"ENABLE_PARALLAX 1"},
      {"PIXEL_PARALLAX 9.5"},
      {"KEYBOARD_S"},
      {"@139"},  // the P key
      // The B key records the value it leaves, which DISPLAY_BACKGROUND
      // replays: it has the last word, with the value the start lacks.
      {"DISPLAY_BACKGROUND 1"},
      {"@284"},
      {"@284"},
      {"KEYBOARD_SPACE", false},  // the keys of the edit modes
      {"KEYBOARD_EQUAL", false},
      {"KEYBOARD_PLUS", false},
      {"KEYBOARD_MINUS", false},
      {"KEYBOARD_BACKSPACE", false},
      {"BUTTON_PICK 1 0.5 0.5", false},
      {"MOVIE_TYPE 1"},
      {"MOVIE_CYCLE 1"},
      {"MOVIE_RATE 12.5"},
      {"ACTIVATE_MOVIE 1", false},  // one receptor model: refused
      {"ENABLE_SPIN 1"},
      {"SPIN_ANGLE 12.5"},
      {"ACTIVATE_SPIN 1 0.25 0.5"},
      {"BUTTON_ACTIVE 2"},
      // The view has not turned yet: the home view is the view.
      {"SET_HOME_VIEW", false},
      {"LOCK_HOME_VIEW 1", false},
      {"SELECT_HOME_VIEW"},
      {"CENTRE_MOLECULE 1", false},
      // The solutions stay when the view is committed in the scene's mode.
      {"COMMIT_VIEW", false},
      {"SAVE_SUMMARY out/summary_after_commit.txt", false},
      // A matching job of the same pair with the matching settings above.
      {"ACTIVATE_MATCHING"},
      {"VIEW_MATCHING_SOLUTION 2"},
      {"SAVE_SUMMARY out/matching_summary.txt", false},
      // Files, pictures, the log, memory and the browser
      {"SYMMETRY_ELEMENT 1"},
      {"SAVE_SYMMETRY 2"},
      {"SAVE_RECEPTOR out/receptor.pdb", false},
      {"SAVE_LIGAND out/ligand.pdb", false},
      {"SAVE_COMPLEX out/complex.pdb", false},
      {"OPEN_DATA data/atom_types.dat", false},  // the same atom data again
      {"PRINT_PS out/scene.ps", false},  // no view in a batch run: refused
      {"PRINT_EPS out/scene.eps", false},
      {"PRINT_JPEG out/scene.jpg", false},
      {"PRINT_PNG out/scene.png", false},
      {"SESSION_LOG 3", false},
      {"MEMORY_STATUS", false},
      {"MEMORY_REPORTS 0", false},
      {"SMALL_MEMORY 4", false},
      {"BROWSER_NAME lynx"},
      {"UNIX_BROWSER1 w3m"},
      {"UNIX_BROWSER2 links"},
      {"WINDOWS_BROWSER1 edge"},
      {"WINDOWS_BROWSER2 opera"},
      {"DARWIN_BROWSER1 safari"},
      {"DARWIN_BROWSER2 chrome"},
      {"STICKY_FSB 1", false},
      {"WINDOWS_MOUSE 1", false},
      {"ENABLE_PROGRESS 0", false},
      {"POPUP_PROGRESS 0", false},
      // A window-only post whose line names the keyword that replays it.
      {"@276 2", false},
      // Positioning, origins and interfaces; pointer modes and edits.
      // (The rows of the pointer-mode and positioning states join here.)
      {"AUTO_POSITIONING 0"},
      {"POINTER_MODE 3", false},
      {"HAMMER_POINTER_MODE", false},
      {"POINTER_MODE 1", false},
      {"MOVING_THING 1", false},
      // The rows that drop the solutions or close the molecules.
      {"COMMIT_EDITS"},
      // With the solutions gone the ligand may be edited: the positioning
      // rows, then the commit that ends the edit mode.
      {"MOVING_THING 1"},
      {"MOLECULE_SEPARATION 30"},
      {"MOLECULE_SHIFT 2.5"},
      {"SET_ROTATION 10 20 30"},
      {"SNAP_ORIGINS 1"},
      {"RECEPTOR_ORIGIN A-57-CA"},
      {"LIGAND_INTERFACE B-5-CA"},
      {"COMMIT_EDITS"},
      {"NORMALISE_MOLECULE 1"},
      // How molecules are drawn: styles, colours, solids and cartoons.
      {"MOLECULE_SCOPE 0"},
      {"MOLECULE_STYLE 2"},
      {"MODEL_DISPLAY 1"},
      {"DISPLAY_SIDECHAIN 0"},
      {"MOLECULE_BONDWIDTH 3"},
      {"MOLECULE_ATOMFILL 1"},
      {"MOLECULE_ATOMRES 2"},
      {"MOLECULAR_ORIGIN 1"},
      {"MOLECULAR_AXIS 1"},
      {"MOLECULE_COLOUR_ID 5"},
      {"DISPLAY_HETERO 0"},
      {"DISPLAY_HYDROGEN 1"},
      {"MOLECULE_DISPLAY 3"},
      {"SOLID_SCOPE 1"},
      {"DISPLAY_SOLID_PEPTIDES 1"},
      {"DISPLAY_SOLID_AROMATICS 1"},
      {"SOLID_PEPTIDE_COLOUR 12"},
      {"SOLID_AROMATIC_COLOUR 14"},
      {"SOLID_AROMATIC_FACETS 0"},
      {"SOLID_AROMATIC_THICKNESS 0.4"},
      {"SOLID_PEPTIDE_THICKNESS 0.2"},
      {"SOLID_COLOUR_SCHEME 1"},
      {"SOLID_RESOLUTION 2"},
      {"SOLID_SPHERE_SIZE 0.8"},
      {"SOLID_CYLINDER_SIZE 0.25"},
      {"CARTOON_SCOPE 1"},
      {"DISPLAY_CARTOON 1"},
      {"CARTOON_STYLE 1"},
      {"CARTOON_HELIX_COLOUR_ID 20"},
      {"CARTOON_SHEET_EDGE_COLOUR_ID 21"},
      {"CARTOON_RADIUS 0.2"},
      {"CARTOON_WIDTH 1.5"},
      {"CARTOON_RESOLUTION 2"},
      {"CARTOON_COLOUR_SCHEME 1"},
      {"LIGHT_POSITION 0.5 0.5 1", false},  // the renderer keeps the lights
      {"LIGHT_SPECULAR 0.4", false},
      {"DISPLAY_SCORE 0"},
      {"DISPLAY_AXES 0"},
      // Surfaces, dots, water, the harmonic shape and the colour ramps.
      {"DOT_SCOPE 1"},
      {"DOT_STYLE 1"},
      {"DOT_SIZE 2"},
      {"DOT_PROBE 1.4"},
      {"DOT_SKIN 0.5"},
      {"DOT_GRID 0.8"},
      {"DOT_COLOUR_ID 7"},
      {"POLY_SCOPE 1"},
      {"SURFACE_STYLE 2"},
      {"POLY_COLOUR_ID 9"},
      {"SURFACE_CULLING 1"},
      {"SURFACE_TRANSPARENCY 1"},
      {"SURFACE_ALPHA 0.5"},
      {"MESH_SCOPE 1"},
      {"MESH_GRID 1.0"},
      {"MESH_STYLE 2"},
      {"MESH_DRAW 2"},
      {"MESH_CULLING 1"},
      {"MESH_VIEWING_PROBE 1.4"},
      {"MESH_SOFTNESS 0.5"},
      {"MESH_COLOUR 3"},
      {"MESH_TRANSPARENCY 1"},
      {"MESH_ALPHA 0.6"},
      {"SIGMA_TAU_SHIFT 0.3"},
      {"ELLIPSOID_ARCS 1"},
      {"ELLIPSOID_AXES 1"},
      {"SOLVENT_SCOPE 1"},
      {"DISPLAY_SOLVENT 0"},
      {"SOLVENT_COLOUR_ID 11"},
      {"RADIAL_CUTOFF 1"},
      {"RADIAL_DISTANCE 12.5"},
      {"HARMONIC_ORDER 4 2"},
      {"HARMONIC_PROPERTY 1"},
      {"MESH_RAMP_TYPE 2"},
      {"MESH_RAMP_VALUES -2 -0.5 0.5 2"},
      {"MESH_RAMP_MINCOL 3"},
      {"SURFACE_RAMP_TYPE 1"},
      {"SURFACE_RAMP_VALUES 0 1 2 3"},
      {"SURFACE_RAMP_MAXCOL 4"},
      {"SURFACE_DENSITY 20"},
      {"FONT_NAME times"},
      {"FONT_WEIGHT bold"},
      {"FONT_SIZE 14"},
      {"BACKGROUND_COLOUR 3"},
      {"FOREGROUND_COLOUR 5"},
      {"ENABLE_HETERO 0"},
      {"MOLECULE_RESIDUE_ID 1", false},  // labels the residues
      {"DISPLAY_SKELETON 2"},
      {"SYMMETRY_TYPE 1"},
      {"LIGHT_COLOUR 0.9 0.8 0.7", false},  // the renderer keeps the lights
      {"LIGHT_EXPONENT 30", false},
      {"CARTOON_SHEET_COLOUR_ID 22"},
      {"CARTOON_TURN_COLOUR_ID 23"},
      {"CARTOON_LOOP_COLOUR_ID 24"},
      {"CARTOON_310_COLOUR_ID 25"},
      {"CARTOON_HELIX_EDGE_COLOUR_ID 26"},
      {"CARTOON_TURN_EDGE_COLOUR_ID 27"},
      {"CARTOON_310_EDGE_COLOUR_ID 28"},
      {"HARMONIC_ANGLE 1 60"},
      {"HARMONIC_DISPLAY 1"},
      {"SURFACE_DISPLAY 1"},
      {"VOK_MESH 1"},
      {"SURFACE_DATA 2"},
      {"SOLID_ORDER 8"},
      {"MOTION_FILL 1"},
      {"DOT_DISPLAY 1"},
      {"DOT_COLOUR_NAME red"},
      {"POLY_COLOUR_NAME blue"},
      {"ENABLE_SOLVENT 0"},
      {"MESH_DISPLAY 1"},
      {"MESH_RAMP_MIDCOL 6"},
      {"MESH_RAMP_MAXCOL 7"},
      {"SURFACE_RAMP_MINCOL 8"},
      {"SURFACE_RAMP_MIDCOL 9"},
      {"ACTIVATE_MACRO_MODEL"},
      {"CLOSE_COMPLEX"},
      {"CLOSE_LIGAND"},
      {"CLOSE_RECEPTOR"},
      {"OPEN_RECEPTOR 1PPE/1PPE_r_b-matched.pdb"},
      {"OPEN_TEST"},
      {"OPEN_CUBE"},
      {"CLOSE_ALL"},
      // Drags after opening the pair, last so that nothing puts the view
      // back before the runs are compared: three rotation events summed
      // into one "rotate" line, two translation events into one
      // "translate" line, closed by the zoom.
      {"OPEN_RECEPTOR 1PPE/1PPE_r_b-matched.pdb"},
      {"OPEN_LIGAND 1PPE/1PPE_l_b-matched.pdb"},
      {"CURSOR_ROTATION 1 0.1 0.05"},
      {"CURSOR_ROTATION 1 -0.03 0.12"},
      {"CURSOR_ROTATION 3 0.07 -0.02"},
      {"@25 0.125 -0.25", false},  // the scene moves through the renderer
      {"@25 0.25 0.5", false},
      {"ZOOM_FACTOR 3.5"},
  };
  return rows;
}

typedef std::map<std::string, std::string> field_map;

// What lesson_run wrote: the fields each post changed, in post order, and
// every field at the end.
struct run_dump {
  std::vector<std::pair<std::string, field_map>> posts;
  field_map end;
  bool ended = false;
};

run_dump read_dump(const std::string &path) {
  run_dump d;
  std::ifstream in(path);
  field_map *into = nullptr;
  for (std::string line; std::getline(in, line);) {
    if (line == "== end") {
      d.ended = true;
      into = &d.end;
    } else if (line.rfind("= ", 0) == 0) {
      d.posts.push_back({line.substr(2), {}});
      into = &d.posts.back().second;
    } else if (into) {
      std::string body = line.rfind("+ ", 0) == 0 ? line.substr(2) : line;
      size_t sp = body.find(' ');
      (*into)[body.substr(0, sp)] = sp == std::string::npos ? "" : body.substr(sp + 1);
    }
  }
  return d;
}

// The runs' working directory: the bundled structures reached through a
// link, so that the lesson's paths are short and the same in both runs, and
// a folder for the files the rows write.
const std::string &run_dir() {
  static const std::string dir = [] {
    std::string d = scratch_path("round_trip");
    std::filesystem::create_directories(d + "/out");
    std::filesystem::create_symlink(std::string(VOK_SOURCE_DIR) + "/examples/1PPE", d + "/1PPE");
    std::filesystem::create_symlink(std::string(VOK_SOURCE_DIR) + "/data", d + "/data");
    scratch_file("round_trip/startup.mac", "# nothing\n");
    std::string keep = scratch_file("round_trip/keep.sh", "#!/bin/sh\ncat > out/piped.pdb\n");
    std::filesystem::permissions(keep, std::filesystem::perms::owner_all);
    return d;
  }();
  return dir;
}

struct run_result {
  int status;
  std::string out;
  run_dump dump;
};

// Runs lesson_run (or vok, with a script on standard input) in the run
// directory, as a fresh process.
run_result run_program(const std::vector<std::string> &argv, const std::string &input) {
  std::string in = run_dir() + "/stdin.txt";
  write_file(in, input);
  child_run c = child_start([&](child_ends) {
    if (chdir(run_dir().c_str()) != 0) _exit(126);
    int fd = open(in.c_str(), O_RDONLY);
    dup2(fd, 0);
    setenv("VOK_STARTUP", (run_dir() + "/startup.mac").c_str(), 1);
    unsetenv("VOK_CPUS");
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back((char *)a.c_str());
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  });
  run_result r;
  r.status = exit_code(child_finish(c, 240.0));
  r.out = c.out;
  return r;
}

run_result lesson_run(const std::string &script, const std::string &name) {
  std::string script_path = run_dir() + "/" + name + ".script";
  write_file(script_path, script);
  std::string dump_path = run_dir() + "/" + name + ".dump";
  run_result r = run_program({LESSON_RUN, script_path, dump_path}, "");
  r.dump = read_dump(dump_path);
  return r;
}

// The precision that a lesson keeps of a field: the sampling steps are
// written with two decimals, the Euler angles of a drag with four (an angle
// off by 0.00005 moves a matrix entry by as much). Elsewhere the values of
// the table are written exactly.
double tolerance_of(const std::string &name) {
  if (name.find("_stepsize") != std::string::npos) return 0.005;
  if (name.find("scene_rotation") != std::string::npos) return 2e-4;
  return 1e-9;
}

bool same_value(const std::string &name, const std::string &a, const std::string &b) {
  if (a == b) return true;
  char *end_a, *end_b;
  double x = strtod(a.c_str(), &end_a), y = strtod(b.c_str(), &end_b);
  if (*end_a || *end_b || a.empty() || b.empty()) return false;
  double scale = std::max(1.0, std::max(std::fabs(x), std::fabs(y)));
  return std::fabs(x - y) <= tolerance_of(name) * scale;
}

std::string file_text(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The files in the run directory's out folder, with their texts less the
// line that dates each one.
std::map<std::string, std::string> written_files() {
  std::map<std::string, std::string> files;
  for (const auto &e : std::filesystem::directory_iterator(run_dir() + "/out")) {
    std::istringstream in(file_text(e.path().string()));
    std::string text;
    for (std::string line; std::getline(in, line);)
      if (line.find(" generated by Vok ") == std::string::npos) text += line + "\n";
    files[e.path().filename().string()] = text;
  }
  return files;
}

TEST(LessonRoundTrip, EveryRowReplaysInAFreshRun) {
  const std::vector<row> rows = first_run_rows();
  const std::string lesson = run_dir() + "/lesson.mac";
  std::filesystem::remove(lesson);
  std::string script = "@153\n";
  for (const row &r : rows) script += r.post + "\n";
  // A lesson path that cannot be written is a warning and keeps the lesson
  // for the next try.
  script += "@154 out/no_such_folder/lesson.mac\n@154 lesson.mac\n";
  run_result first = lesson_run(script, "first");
  ASSERT_TRUE(first.dump.ended) << first.out;
  EXPECT_NE(first.out.find("*Warning* Failed to save macro file: out/no_such_folder/lesson.mac"),
            std::string::npos) << first.out;
  EXPECT_NE(first.out.find("Saved lesson to macro file: lesson.mac"), std::string::npos);
  const std::string learnt = file_text(lesson);
  ASSERT_FALSE(learnt.empty());
  // The lines that once replayed as something else.
  for (const char *line : {"docking_receptor_samples 32\n", "docking_correlation 1\n",
                           "commit_view\n", "mesh_type 2\n", "rotate ", "translate 0.375 0.250\n"})
    EXPECT_NE(learnt.find(line), std::string::npos) << line << " in\n" << learnt;

  // The fields that the rows changed; each row that should set one did.
  std::set<std::string> changed;
  ASSERT_EQ(first.dump.posts.size(), rows.size() + 3);
  for (size_t k = 0; k < rows.size(); k++) {
    const auto &post = first.dump.posts[k + 1];
    ASSERT_EQ(post.first, rows[k].post);
    for (const auto &f : post.second) changed.insert(f.first);
    if (rows[k].sets) {
      EXPECT_FALSE(post.second.empty()) << rows[k].post << " changed no field";
    }
  }
  std::map<std::string, std::string> first_files = written_files();
  for (const auto &f : first_files) std::filesystem::remove(run_dir() + "/out/" + f.first);

  // The replay learns too: a macro's own lines are not recorded, only the
  // line that ran it.
  run_result second = lesson_run("@153\n@152 lesson.mac\n@154 relearnt.mac\n", "second");
  ASSERT_TRUE(second.dump.ended) << second.out;
  EXPECT_EQ(file_text(run_dir() + "/relearnt.mac"), "RUN_MACRO lesson.mac\n");
  // A line that replays as another state may change what no row changed.
  ASSERT_EQ(second.dump.posts.size(), 3u);
  for (const auto &f : second.dump.posts[1].second) changed.insert(f.first);
  EXPECT_EQ(second.out.find("unknown keyword"), std::string::npos) << second.out;
  for (const std::string &name : changed) {
    const std::string &want = first.dump.end[name];
    const std::string &got = second.dump.end[name];
    EXPECT_TRUE(same_value(name, want, got)) << name << ": first run " << want << ", replay " << got;
  }
  EXPECT_EQ(second.status, first.status);
  // The results files, the summaries (before and after COMMIT_VIEW) and
  // the structures the rows wrote.
  std::map<std::string, std::string> second_files = written_files();
  EXPECT_EQ(second_files.size(), first_files.size());
  for (const auto &f : first_files) {
    EXPECT_TRUE(second_files.count(f.first)) << f.first;
    EXPECT_TRUE(second_files[f.first] == f.second) << f.first << " differs";
  }
  EXPECT_NE(first_files["summary_after_commit.txt"].find("   1 "), std::string::npos)
      << "the solutions outlived COMMIT_VIEW";

  // The program itself replays the lesson: no line it does not know, and
  // the same files.
  for (const auto &f : second_files) std::filesystem::remove(run_dir() + "/out/" + f.first);
  run_result vok = run_program({VOK_BINARY_DIR "/vok", "-noexec", "-batch"},
                               "RUN_MACRO lesson.mac\n");
  EXPECT_EQ(vok.out.find("unknown keyword"), std::string::npos) << vok.out;
  EXPECT_NE(vok.out.find("Running macro: lesson.mac"), std::string::npos) << vok.out;
  EXPECT_EQ(vok.status, second.status) << vok.out;
  EXPECT_TRUE(written_files() == first_files) << "the program's replay wrote other files";
}

}  // namespace
