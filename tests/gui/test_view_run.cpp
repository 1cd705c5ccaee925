// The running program's view, read back from its private X server: a
// picture printed by a macro, a spin started by the mouse, solutions paged
// through with the arrow keys, and full screen there and back.
#include <gtest/gtest.h>  // before X11

#include "gui_run.h"
#include "gui_run_steps.h"
#include "vok_gl_server.h"

#include "../graphics/picture_files.h"

// A picture printed by the start-up macro is the view: its size, and its
// background within a tenth of a percent of the view's pixels. Closing a
// browser then leaves the program running.
TEST(ViewRun, PictureOfTheStartUpMacroIsTheView) {
  gui_run run;
  std::string png = scratch_path("start.png");
  Window main = open_pair(run, "print.mac", "PRINT_PNG " + png + "\nPRINT_INFO\n");
  ASSERT_NE(main, 0u) << run.out;
  ASSERT_TRUE(run.wait_output("Stereo:")) << run.out;  // the status follows the picture
  gui_run::shot view = run.grab_view(main);
  png_picture picture = read_png(png);
  ASSERT_TRUE(picture.ok) << run.out;
  EXPECT_EQ(picture.width, 732);
  EXPECT_EQ(picture.height, 532);
  ASSERT_EQ(view.width, 732);
  long background = 0;
  for (size_t i = 0; i < picture.rgb.size(); i += 3) background += !memcmp(&picture.rgb[i], picture.rgb.data(), 3);
  EXPECT_LT(view.background(), 732L * 532 - 5000) << "molecules not drawn";
  EXPECT_NEAR(background, view.background(), 732 * 532 / 1000);
  // The window manager's close on a browser puts only the browser away.
  pick_menu(run, main, "File", 0, 10, 0, 6);  // Open > Receptor
  Window browser = run.wait_mapped("Open Receptor");
  ASSERT_NE(browser, 0u) << run.out;
  run.close_window(browser);
  XEvent e;
  bool unmapped = false;
  while (!unmapped && run.next_event(&e)) unmapped = e.type == UnmapNotify && e.xunmap.window == browser;
  EXPECT_TRUE(unmapped);
  EXPECT_EQ(run.grab_view(main).width, 732) << "the program went with the browser";
  quit(run, main);
}

namespace {

// A picture read back, as a shot of the view to compare with the server's.
gui_run::shot as_shot(const png_picture &p) {
  gui_run::shot s;
  s.width = p.width, s.height = p.height, s.rgb = p.rgb;
  return s;
}

// The size a PostScript picture gives in its bounding box ("0 0 w h").
std::pair<int, int> bounding_box(const std::string &path) {
  std::string text = slurp(path);
  size_t at = text.find("%%BoundingBox: 0 0 ");
  int w = -1, h = -1;
  if (at != std::string::npos) sscanf(text.c_str() + at, "%%%%BoundingBox: 0 0 %d %d", &w, &h);
  return {w, h};
}

}  // namespace

// RESIZE_WINDOW then PRINT_PNG in one macro printed the view at its old
// size (732 x 532): the view took the new size only at its next frame,
// after the macro. The picture has the size the view takes (the one asked
// for; for 0 0 the window fills the screen) and, once the window has
// settled there, the view's pixels; a PostScript picture printed next gives
// the same size. The macro runs at start-up, before the view's first frame
// (where Xvfb's renderer still drew at the first size, the rest of the
// picture empty), and from Macros > Run in a window that has drawn, with a
// picture at the first size before the resize.
TEST(ViewRun, PictureAfterResizeWindowHasTheNewSize) {
  const struct {
    const char *name;
    const char *size;   // RESIZE_WINDOW's arguments
    int width, height;  // the view's new size; 0 0: the window fills the screen
    bool start_up;      // else from the menu, after a picture at the first size
  } kCases[] = {
      {"start-up macro", "800 600", 800, 600, true},
      {"start-up macro, the screen's size", "0 0", 0, 0, true},
      {"macro run from the menu", "640 480", 640, 480, false},
  };
  int k = 0;
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    std::string tag = std::to_string(++k);
    std::string before = scratch_path("before" + tag + ".png");
    std::string png = scratch_path("resized" + tag + ".png"), eps = scratch_path("resized" + tag + ".eps");
    std::string macro = (c.start_up ? "" : "PRINT_PNG " + before + "\n") + "RESIZE_WINDOW " + c.size +
                        "\nPRINT_PNG " + png + "\nPRINT_EPS " + eps + "\n";
    std::string name = "resize" + tag + ".mac";
    gui_run run;
    Window main = open_pair(run, name, c.start_up ? macro : "");
    ASSERT_NE(main, 0u) << run.out;
    if (!c.start_up) {
      ASSERT_EQ(run.grab_view(main).width, 732) << run.out;  // a frame at the first size
      choose_file(run, main, "Macros", 0, 4, -1, 0, "Run Macro", scratch_file(name, macro));
    }
    ASSERT_TRUE(run.wait_output("Picture written to " + eps)) << run.out;
    // The window as the resize leaves it, once the server has it so.
    Window view = run.wait_view(main), sized = c.width ? view : main;
    int want_w = c.width ? c.width : 1280, want_h = c.width ? c.height : 1024, w = 0, h = 0;
    run.size_of(sized, &w, &h);
    if (w != want_w || h != want_h) {
      ASSERT_TRUE(run.wait_resized(sized, want_w, want_h)) << run.out;
    }
    int view_w = 0, view_h = 0;
    run.size_of(view, &view_w, &view_h);
    if (!c.start_up) {
      png_picture first = read_png(before);
      EXPECT_EQ(first.width, 732);
      EXPECT_EQ(first.height, 532);
    }
    png_picture picture = read_png(png);
    ASSERT_TRUE(picture.ok) << run.out;
    EXPECT_EQ(picture.width, view_w);
    EXPECT_EQ(picture.height, view_h);
    EXPECT_EQ(bounding_box(eps), std::make_pair(view_w, view_h));
    // Right after the resize the server may show the old frame cut to the
    // new size: the view is read once two frames agree.
    gui_run::shot screen;
    screen = grab_until(run, main, [&screen, view_w](const gui_run::shot &s) {
      bool settled = s.width == view_w && scene_difference(s, screen) == 0;
      screen = s;
      return settled;
    });
    ASSERT_EQ(screen.width, view_w) << run.out;
    EXPECT_GT((long)view_w * view_h - screen.background(), 5000) << "molecules not drawn";
    EXPECT_EQ(scene_difference(as_shot(picture), screen), 0) << "the picture is not the view";
    quit(run, main);
  }
}

// After ENABLE_SPIN 1, a right drag released while the mouse still moves
// leaves the scene turning: the program draws new pictures on its own. One
// released after the mouse stood still turns the scene by the drag alone,
// even when the program is so far behind that it meets the drag's motion
// and the release together.
TEST(ViewRun, ReleaseWhileMovingSpinsReleaseStandingStillDoesNot) {
  gui_run run;
  Window main = open_pair(run, "spin.mac", "ENABLE_SPIN 1\n");
  ASSERT_NE(main, 0u) << run.out;
  start_learning(run, main);

  // The whole drag reaches the program at once, as on a loaded machine;
  // the hand stood still a second of the server's clock before letting go.
  run.move_to(main, 300, 300);
  gui_run::shot before = run.grab_view(main);
  ASSERT_TRUE(run.hold());
  run.button(3, true);
  run.move_to(main, 340, 300);
  run.button(3, false, 1000);
  run.resume();
  // A redraw asked for before the hold may come first; the first frame
  // that shows the drag's turn was drawn after the release, which came in
  // the same read.
  gui_run::shot still =
      next_frame_until(run, main, [&](const gui_run::shot &s) { return scene_difference(s, before) > 100; });
  ASSERT_EQ(still.width, 732) << "the drag drew no frame";
  for (int k = 0; k < 3; k++) EXPECT_EQ(scene_difference(run.grab_view(main), still), 0) << "frame " << k;

  // Let go while moving, as a hand does: the drag is under way (its frame
  // is drawn), and the release follows the last motion at once.
  run.move_to(main, 300, 300);
  run.begin_frames(main);
  run.button(3, true);
  run.move_to(main, 330, 300);
  ASSERT_FALSE(run.next_frame(main).rgb.empty()) << "the drag drew no frame";
  run.release_moving(main, 360, 300, 3);
  // Frames the program draws on its own: those of the drag's last steps
  // and of the release may come first (three at most, the last two alike),
  // and then a turning scene goes on changing from frame to frame.
  gui_run::shot frames[4];
  for (auto &f : frames) f = run.next_frame(main);
  EXPECT_EQ(frames[3].width, 732) << "the scene stopped";
  EXPECT_GT(scene_difference(frames[2], frames[3]), 100) << "the scene stopped";

  std::string lesson = scratch_path("spin_lesson.mac");
  save_lesson(run, main, lesson);
  quit(run, main);
  std::vector<std::string> lines = file_lines(lesson);
  EXPECT_EQ(count_prefix(lines, "activate_spin 3 "), 1) << slurp(lesson);
}

// After a docking of seconds the arrow keys page through the solutions: the
// ligand moves, and the lesson holds the lines that replay the paging.
TEST(ViewRun, ArrowKeysPageThroughTheSolutionsOfADocking) {
  gui_run run;
  Window main = open_pair(run, "dock.mac",
                          "DOCKING_MAIN_SCAN 0\nDOCKING_MAIN_SEARCH 6\nDOCKING_GRID_SIZE 1.2\n"
                          "DOCKING_FFT_TYPE 1\nDOCKING_R12_RANGE 16\nDOCKING_R12_STEP 1.5\n"
                          "DOCKING_R12_SUBSTEPS 0\nDOCKING_RECEPTOR_SAMPLES 12\nDOCKING_LIGAND_SAMPLES 12\n"
                          "ACTIVATE_DOCKING\nPRINT_INFO\n");
  ASSERT_NE(main, 0u) << run.out;
  ASSERT_TRUE(run.wait_output("Stereo:")) << run.out;  // the status follows the docking
  start_learning(run, main);
  run.move_to(main, 400, 300);
  gui_run::shot first = run.grab_view(main);
  // Each key's picture is the frame the program draws by itself: a key
  // that changed the solution without asking for a redraw draws nothing.
  run.begin_frames(main);
  run.key(XK_Down);
  gui_run::shot second =
      next_frame_until(run, main, [&](const gui_run::shot &s) { return scene_difference(s, first) > 100; });
  ASSERT_FALSE(second.rgb.empty()) << "Down drew no frame";
  run.begin_frames(main);
  run.key(XK_Up);
  gui_run::shot back =
      next_frame_until(run, main, [&](const gui_run::shot &s) { return !scene_difference(s, first); });
  ASSERT_FALSE(back.rgb.empty()) << "Up drew no frame";
  EXPECT_GT(732L * 532 - first.background(), 5000) << "molecules not drawn";
  EXPECT_GT(scene_difference(second, first), 100) << "Down left the picture";
  EXPECT_GT(scene_difference(back, second), 100) << "Up left the picture";
  EXPECT_EQ(scene_difference(back, first), 0) << "Up did not come back to the first solution";
  std::string lesson = scratch_path("page_lesson.mac");
  save_lesson(run, main, lesson);
  quit(run, main);
  std::vector<std::string> lines = file_lines(lesson);
  EXPECT_EQ(count_prefix(lines, "page_down"), 1) << slurp(lesson);
  EXPECT_EQ(count_prefix(lines, "page_up"), 1) << slurp(lesson);
}

// F makes the view fill the screen and F again gives the window back.
// Without a window manager FLTK makes the main window anew each time: the
// full-screen one is placed by the program itself (override-redirect), so
// it carries no title and is known by the old one going; the window given
// back has its title again. Each new window has a new GL context, which the
// C library may place where the old one was: the molecules are drawn in
// it all the same (their lists made anew), round trip after round trip.
TEST(ViewRun, FullScreenAndBack) {
  gui_run run;
  Window main = open_pair(run, "", "");
  ASSERT_NE(main, 0u) << run.out;
  for (int trip = 1; trip <= 3; trip++) {
    SCOPED_TRACE("round trip " + std::to_string(trip));
    run.move_to(main, 400, 300);
    run.key(XK_f);
    ASSERT_TRUE(run.wait_destroyed(main)) << run.out;
    Window full = run.wait_any_mapped();
    ASSERT_NE(full, 0u) << run.out;
    int width, height;
    run.size_of(full, &width, &height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 1024);
    gui_run::shot view = run.grab_view(full);
    EXPECT_EQ(view.width, 1280);
    EXPECT_EQ(view.height, 1024);
    run.move_to(full, 400, 300);
    run.key(XK_f);
    ASSERT_TRUE(run.wait_destroyed(full)) << run.out;
    main = run.wait_mapped("Vok 5.1");
    ASSERT_NE(main, 0u) << run.out;
    run.size_of(main, &width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    // The window given back draws once at the full size before its view
    // takes its own: the molecules show in one of the next frames.
    // A loaded machine may show a few more of them first.
    view = grab_until(
        run, main, [](const gui_run::shot &s) { return (long)s.width * s.height - s.background() > 5000; }, 16);
    EXPECT_EQ(view.width, 732);
    EXPECT_EQ(view.height, 532);
    ASSERT_GT(732L * 532 - view.background(), 5000) << "molecules not drawn";
  }
  quit(run, main);
}

namespace {

// Pixels where one channel stands well above the other two: channel 0 red,
// 2 blue. A line drawn in a pure colour keeps its hue under depth cueing.
long pixels_of_hue(const png_picture &p, int channel) {
  long n = 0;
  for (size_t i = 0; i + 2 < p.rgb.size(); i += 3) {
    int c = p.rgb[i + channel], o1 = p.rgb[i + (channel + 1) % 3], o2 = p.rgb[i + (channel + 2) % 3];
    n += c >= 60 && c > 3 * o1 && c > 3 * o2;
  }
  return n;
}

}  // namespace

// The way to a picture without a display, as a user runs it:
//   xvfb-run -a vok -gui -nomessages -noexec -e picture.mac
// with no DISPLAY at all. The macro opens the 1PPE pair, colours the
// receptor blue and the ligand red, prints a PNG and ends the program: the
// file holds both colours, the run names it, and ends with 0.
TEST(ViewRun, PictureWithoutADisplayThroughXvfbRun) {
  const std::string pair = std::string(VOK_SOURCE_DIR) + "/examples/1PPE/1PPE_";
  const std::string png = scratch_path("pair.png");
  remove(png.c_str());
  const std::string macro = scratch_file("picture.mac", "OPEN_RECEPTOR " + pair + "r_u.pdb\n"
                                                        "OPEN_LIGAND " + pair + "l_u.pdb\n"
                                                        "MOLECULE_SCOPE 0\nMOLECULE_COLOUR_ID 49\n"  // blue
                                                        "MOLECULE_SCOPE 1\nMOLECULE_COLOUR_ID 116\n"  // red
                                                        "PRINT_PNG " + png + "\nEXIT\n");
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);  // xvfb-run, its server and the program: one group to end on failure
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    close(out[1]);
    unsetenv("DISPLAY");
    const std::string vok = std::string(VOK_BINARY_DIR) + "/vok";
    execlp("xvfb-run", "xvfb-run", "-a", vok.c_str(), "-gui", "-nomessages", "-noexec", "-e", macro.c_str(),
           (char *)nullptr);
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  setpgid(pid, pid);
  close(out[1]);
  // Everything the run writes, to the end of its output; the limit only
  // turns a run that never ends into a failure.
  std::string said;
  for (;;) {
    pollfd p = {out[0], POLLIN, 0};
    if (poll(&p, 1, 120000) <= 0) {
      kill(-pid, SIGKILL);
      break;
    }
    char buf[4096];
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    said.append(buf, (size_t)n);
  }
  close(out[0]);
  int status = -1;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << said;
  EXPECT_EQ(WEXITSTATUS(status), 0) << said;
  EXPECT_NE(said.find("Picture written to " + png + ".\n"), std::string::npos) << said;
  png_picture picture = read_png(png);
  ASSERT_TRUE(picture.ok) << said;
  EXPECT_GT(pixels_of_hue(picture, 2), 10000) << "no blue receptor";
  EXPECT_GT(pixels_of_hue(picture, 0), 1000) << "no red ligand";
}
