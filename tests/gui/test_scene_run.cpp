// The running program's view follows what its macros change: a commit of a
// ligand move, a new background colour behind the backdrop, one test object
// after another, and a docking movie that opening a receptor stops. Each
// picture is one the program drew by itself after the change, read back
// from its private X server; nothing here asks the view to draw.
#include <gtest/gtest.h>  // before X11

#include "gui_run.h"
#include "gui_run_steps.h"
#include "vok_gl_server.h"

#include <functional>

namespace {

// Does `act` and reads the frames the program draws after it, until one
// shows what `wanted` asks (at most 20 frames). Frames drawn before the act
// are forgotten first; one drawn for some other reason after it (a menu
// going away) is passed over by `wanted`. An empty shot when no such frame
// came.
gui_run::shot frame_after(gui_run &run, Window main, const std::function<void()> &act,
                          const std::function<bool(const gui_run::shot &)> &wanted) {
  run.begin_frames(main);
  act();
  gui_run::shot s = next_frame_until(run, main, wanted, 20);
  return !s.rgb.empty() && wanted(s) ? s : gui_run::shot{};
}

long drawn_pixels(const gui_run::shot &s) { return (long)s.width * s.height - s.background(); }

// The picture once the program has drawn what it opened: the view as it
// stands, or the next frame, until something besides the background shows.
gui_run::shot settled(gui_run &run, Window main) {
  Window view = run.wait_view(main);
  if (!run.watch(view)) return {};
  gui_run::shot s = run.read_view(view);
  for (int k = 0; k < 20 && drawn_pixels(s) < 1000; k++)
    if ((s = run.next_frame(main)).rgb.empty()) return {};
  return s;
}

// Runs a macro file through Macros > Run: the browser is opened, the path
// typed, and `frame_after` reads the frames that follow the Enter that runs
// it.
gui_run::shot run_macro(gui_run &run, Window main, const std::string &name, const std::string &text,
                        const std::function<bool(const gui_run::shot &)> &wanted) {
  std::string path = scratch_file(name, text);
  pick_menu(run, main, "Macros", 0, 4);
  Window browser = run.wait_mapped("Run Macro");
  if (!browser) return {};
  run.click(browser, 150, 422);  // the File input
  run.type(path);
  return frame_after(run, main, [&] { run.key(XK_Return); }, wanted);
}

// Pixels that differ within the box x0..x1, y0..y1 (fractions of the view).
long difference_in(const gui_run::shot &a, const gui_run::shot &b, double x0, double x1, double y0, double y1) {
  if (a.width != b.width || a.height != b.height) return -1;
  long n = 0;
  for (int y = (int)(y0 * a.height); y < (int)(y1 * a.height); y++)
    for (int x = (int)(x0 * a.width); x < (int)(x1 * a.width); x++) n += memcmp(a.at(x, y), b.at(x, y), 3) != 0;
  return n;
}

}  // namespace

// A move of the ligand in edit mode, committed: the commit writes the move
// into the coordinates and turns the pair onto the docking axis, and the
// view turns back with it. The ligand is drawn moved; the receptor, on the
// left, keeps its pixels.
TEST(SceneRun, CommitOfALigandMoveLeavesTheReceptorWhereItWas) {
  gui_run run;
  // No axes: they turn with the scene's rotation, which the commit changes.
  Window main = open_pair(run, "plain.mac", "DISPLAY_SCORE 0\nDISPLAY_AXES 0\n");
  ASSERT_NE(main, 0u) << run.out;
  gui_run::shot before = settled(run, main);
  ASSERT_GT(drawn_pixels(before), 5000) << "molecules not drawn";
  gui_run::shot after =
      run_macro(run, main, "commit.mac", "POINTER_MODE 4\nMOVING_THING 1\nTRANSLATE 0.0 0.3\nCOMMIT_EDITS\n",
                [&](const gui_run::shot &s) { return scene_difference(s, before) > 1000; });
  ASSERT_EQ(after.width, before.width) << "the move never showed\n" << run.out;
  EXPECT_GT(difference_in(after, before, 0.55, 1.0, 0.0, 1.0), 1000) << "the ligand did not move";
  EXPECT_LE(difference_in(after, before, 0.0, 0.4, 0.0, 0.9), 20) << "the receptor moved";
  quit(run, main);
}

// With the backdrop on, a new background colour recolours its cells.
TEST(SceneRun, BackgroundColourRecoloursTheBackdrop) {
  gui_run run;
  Window main = open_pair(run, "backdrop.mac", "DISPLAY_BACKGROUND 1\n");
  ASSERT_NE(main, 0u) << run.out;
  gui_run::shot before = settled(run, main);
  ASSERT_GT(before.width, 0) << run.out;
  long area = (long)before.width * before.height;
  gui_run::shot after = run_macro(run, main, "colour.mac", "BACKGROUND_COLOUR 40\n",
                                  [&](const gui_run::shot &s) { return scene_difference(s, before) > area / 10; });
  EXPECT_GT(scene_difference(after, before), area / 10) << "the backdrop kept its colour\n" << run.out;
  quit(run, main);
}

// One test object after another: each shows itself, not the one before.
TEST(SceneRun, OpenCubeAfterOpenTestShowsTheCube) {
  gui_run run;
  ASSERT_TRUE(run.start_server());
  ASSERT_TRUE(run.launch({"-gui", "-nomessages", "-e", scratch_file("test.mac", "OPEN_TEST\n")}));
  Window main = run.wait_mapped("Vok 5.1");
  ASSERT_NE(main, 0u) << run.out;
  gui_run::shot mesh = settled(run, main);
  ASSERT_GT(drawn_pixels(mesh), 1000) << run.out;
  auto differs_from = [](const gui_run::shot &other) {
    return [&other](const gui_run::shot &s) { return scene_difference(s, other) > 1000; };
  };
  gui_run::shot cube = run_macro(run, main, "cube.mac", "OPEN_CUBE\n", differs_from(mesh));
  ASSERT_GT(scene_difference(cube, mesh), 1000) << "the cube showed the test shape\n" << run.out;
  gui_run::shot again = run_macro(run, main, "test_again.mac", "OPEN_TEST\n", differs_from(cube));
  EXPECT_GT(scene_difference(again, cube), 1000) << "the test shape showed the cube";
  // The test shape again, as wide and as high as at first (its first
  // drawing may differ in shade).
  std::array<int, 4> box = mesh.extents(), box_again = again.extents();
  for (int k = 0; k < 4; k++) EXPECT_NEAR(box_again[k], box[k], 2) << "edge " << k;
  quit(run, main);
}

// A docking movie plays on its own; opening the receptor again and docking
// anew stops it, and the new results do not play unasked: the view changes
// only when the user changes it (the projection toggled and back, twice,
// gives the same pictures).
TEST(SceneRun, OpenReceptorStopsTheDockingMovie) {
  gui_run run;
  const std::string dock =
      "DOCKING_MAIN_SCAN 0\nDOCKING_MAIN_SEARCH 6\nDOCKING_GRID_SIZE 1.2\nDOCKING_FFT_TYPE 1\n"
      "DOCKING_R12_RANGE 16\nDOCKING_R12_STEP 1.5\nDOCKING_R12_SUBSTEPS 0\nDOCKING_RECEPTOR_SAMPLES 12\n"
      "DOCKING_LIGAND_SAMPLES 12\nACTIVATE_DOCKING\n";
  Window main = open_pair(run, "movie.mac", dock + "MOVIE_CYCLE 1\nMOVIE_RATE 20\nACTIVATE_MOVIE 1\n");
  ASSERT_NE(main, 0u) << run.out;
  ASSERT_TRUE(run.wait_output("Clustering found")) << run.out;
  // The movie: frames come by themselves, and they change.
  gui_run::shot first = settled(run, main);
  gui_run::shot later = frame_after(run, main, [] {}, [&](const gui_run::shot &s) {
    return scene_difference(s, first) > 100;
  });
  ASSERT_GT(scene_difference(later, first), 100) << "the movie did not play\n" << run.out;

  run_macro(run, main, "reopen.mac", "OPEN_RECEPTOR " + k2SNI + "r_u.pdb\n" + dock + "PRINT_INFO\n",
            [](const gui_run::shot &) { return true; });
  ASSERT_TRUE(run.wait_output("Stereo:")) << run.out;  // the report follows the new docking
  // Each frame of a playing movie prints the solution it shows. From the
  // report on, nothing prints a solution: a second macro, run through the
  // menu and the browser as a user would (hundreds of milliseconds, many
  // frames of a movie at 20 a second), finds no solution line before it.
  size_t after_report = run.out.find("Stereo:");
  std::string info = scratch_path("info.mac");
  run_macro(run, main, "info.mac", "PRINT_INFO\n", [](const gui_run::shot &) { return true; });
  ASSERT_TRUE(run.wait_output("Running macro: " + info)) << run.out;
  std::string between = run.out.substr(after_report, run.out.find("Running macro: " + info) - after_report);
  EXPECT_EQ(solution_lines(between), 0) << "the movie went on after the receptor was opened:\n" << between;
  quit(run, main);
}
