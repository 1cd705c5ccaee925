// The window around a job, and how a run of the window ends: the program on
// its private X server with the unbound 2SNI pair, driven through XTEST as a
// user drives it (the "R:" slider dragged and Ctrl+B pressed while a docking
// runs, Abort clicked), and its exit status read as a script that started it
// reads it.
#include <gtest/gtest.h>  // before X11

#include "gui_run.h"
#include "gui_run_steps.h"

#include <array>
#include <cstring>
#include <string>

namespace {

// The progress panel's Abort and Dismiss (below its two switches and five
// bars), and a point of the view that the panel, in the middle of the
// screen, does not cover.
const int kAbortX = 30, kDismissX = 200, kButtonsY = 232;
const int kViewX = 100, kViewY = 540;

// The docking started by the macro; `more` follows it.
std::string job_macro(const std::string &more = "") { return long_job_settings() + "ACTIVATE_DOCKING\n" + more; }

// The program on the job's macro, its window mapped and a worker task
// searching: the main window, and "Vok Progress" in `progress`.
Window start_job(gui_run &run, Window *progress, const std::string &more = "") {
  if (!run.start_server()) return 0;
  if (!run.launch({"-gui", "-nomessages", "-ntask", "2", "-e", scratch_file("job.mac", job_macro(more))})) return 0;
  Window main = run.wait_mapped("Vok 5.1");
  *progress = main ? run.wait_mapped("Vok Progress") : 0;
  return *progress && run.wait_output("(Task ") ? main : 0;
}

// Controls > Docking, then its Activate (below the panel's choices and
// sliders): the progress panel as it maps, 0 if it never does.
Window activate_from_panel(gui_run &run, Window main) {
  pick_menu(run, main, "Controls", 2, 9);
  Window panel = run.wait_mapped("Docking Control");
  if (!panel) return 0;
  run.click(panel, 50, 395);
  return run.wait_mapped("Vok Progress");
}

// The same docking started from the docking panel, which runs it from the
// event loop.
Window start_panel_job(gui_run &run, Window *progress) {
  if (!run.start_server()) return 0;
  if (!run.launch({"-gui", "-nomessages", "-ntask", "2", "-e", scratch_file("settings.mac", long_job_settings())})) return 0;
  Window main = run.wait_mapped("Vok 5.1");
  if (!main || !run.wait_output(">2SNI_l_u")) return 0;
  *progress = activate_from_panel(run, main);
  return *progress && run.wait_output("(Task ") ? main : 0;
}

// Abort in "Vok Progress", and the run's word that the docking stopped
// (true) or ran to its end (false).
bool abort_job(gui_run &run, Window progress) {
  run.click(progress, kAbortX, kButtonsY);
  wait_output_until(run, [](const std::string &out) {
    return out.find("Docking aborted after") != std::string::npos || out.find("Docking done") != std::string::npos;
  });
  return run.out.find("Docking aborted after") != std::string::npos;
}

// Q in the view: the run's exit status.
int quit_status(gui_run &run, Window main) {
  run.move_to(main, kViewX, kViewY);
  run.key(XK_q);
  return run.finish();
}

// Q once the job has ended and the controls are live again: the run's exit
// status, -1 if the program ended first.
int quit_after_job(gui_run &run, Window main) {
  return wait_controls_live(run, main, main_titles(run)) ? quit_status(run, main) : -1;
}

// Ctrl+B in the view.
void control_b(gui_run &run, Window main) {
  run.move_to(main, kViewX, kViewY);
  KeyCode control = XKeysymToKeycode(run.server.dpy, XK_Control_L);
  XTestFakeKeyEvent(run.server.dpy, control, True, CurrentTime);
  run.key(XK_b);
  XTestFakeKeyEvent(run.server.dpy, control, False, CurrentTime);
  XSync(run.server.dpy, False);
}

}  // namespace

// The "R:" slider sets the separation the ligand is drawn at: during a job
// it moved the ligand away from the pose the search works from (a drag took
// it from 20.4 to 43.9). It is greyed with the other controls: a drag of its
// knob to the far end leaves it where the job put it.
TEST(JobWindowRun, SeparationSliderIsGreyedDuringAJob) {
  gui_run run;
  Window progress = 0, main = start_panel_job(run, &progress);
  ASSERT_NE(main, 0u) << run.out;
  double before = separation_slider(run, main);
  ASSERT_GE(before, 0) << "no knob found";
  int width, height;
  run.size_of(main, &width, &height);
  // The knob's centre (see separation_slider), dragged to the groove's end
  // as a hand drags it, a step every 100 ms of the server's clock: FLTK
  // folds the motions it reads in one pass into the last, so a drag sent
  // at once would reach the slider as a click.
  int knob_x = 64 + 35 + 2 + (int)(before / 100 * (400 - 35 - 4 - 17)) + 8, knob_y = height - 30 + 14;
  const int end_x = 64 + 400 - 6, steps = 8;
  run.move_to(main, knob_x, knob_y);
  run.button(1, true);
  for (int k = 1; k <= steps; k++) {
    Window child;
    int rx, ry;
    XTranslateCoordinates(run.server.dpy, main, DefaultRootWindow(run.server.dpy),
                          knob_x + (end_x - knob_x) * k / steps, knob_y, &rx, &ry, &child);
    XTestFakeMotionEvent(run.server.dpy, -1, rx, ry, 100);
  }
  run.button(1, false, 100);

  // Events are taken in order: once Dismiss has put the panel away, the
  // drag has been handled.
  run.click(progress, kDismissX, kButtonsY);
  XEvent e;
  while (run.next_event(&e) && !(e.type == UnmapNotify && e.xunmap.window == progress)) {
  }
  run.drain();
  // With the slider live, the click on Dismiss was taken only once the job
  // had ended.
  ASSERT_EQ(run.out.find("Clustering found"), std::string::npos) << "Dismiss was taken after the job\n" << run.out;
  EXPECT_NEAR(separation_slider(run, main), before, 0.5);
  EXPECT_EQ(quit_status(run, main), 0) << run.out;
}

// Ctrl+B makes the main window anew with its border switched, on top of
// every window: during a job from the docking panel it hid "Vok Progress",
// and the click meant for Abort fell on the view, so the docking ran on to
// its end. The panel stays above the new window, and Abort stops the
// docking. A job of the start-up macro once ran inside the view's first
// draw, where the window made anew under the draw ended the program with an
// X error as the job ended: the new window is looked for once the docking
// has stopped, whenever it came.
TEST(JobWindowRun, BorderSwitchedDuringAJobLeavesAbortInReach) {
  for (bool from_macro : {false, true}) {
    SCOPED_TRACE(from_macro ? "job of the start-up macro" : "job from the docking panel");
    gui_run run;
    Window progress = 0, main = from_macro ? start_job(run, &progress) : start_panel_job(run, &progress);
    ASSERT_NE(main, 0u) << run.out;
    control_b(run, main);
    if (!from_macro) {
      main = run.wait_mapped("Vok 5.1");  // the window made anew
      ASSERT_NE(main, 0u) << run.out;
    }
    EXPECT_TRUE(abort_job(run, progress)) << "the docking ran on\n" << run.out;
    if (from_macro) {
      main = run.wait_mapped("Vok 5.1");  // the window made anew
      ASSERT_NE(main, 0u) << run.out;
    }
    EXPECT_EQ(quit_after_job(run, main), 1) << run.out;
    EXPECT_EQ(run.out.find("X Error"), std::string::npos) << run.out;
  }
}

// A script that runs the window (the README's picture recipe, vok -gui
// -nomessages -noexec -e picture.mac) learns from the exit status whether
// anything failed, as it does from a batch run: a picture or a save that
// cannot be written is said, the macro goes on to its EXIT, and the run
// ends with 1; with 0 when everything worked.
TEST(JobWindowRun, MacroInTheWindowEndsWithOneWhenALineFailed) {
  scratch_dir dir("window_status");
  const struct {
    const char *name;
    std::string line;
    int status;
    std::string said;
  } kCases[] = {
      {"picture written", "PRINT_PNG " + dir.path + "/pair.png", 0, "Picture written to " + dir.path + "/pair.png"},
      {"picture in a missing folder", "PRINT_PNG " + dir.path + "/missing/pair.png", 1, "*Error*"},
      {"save in a missing folder", "SAVE_RECEPTOR " + dir.path + "/missing/r.pdb", 1, "*Error*"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    gui_run run;
    ASSERT_TRUE(run.start_server()) << "no Xvfb";
    std::string macro = "OPEN_RECEPTOR " + k2SNI + "r_u.pdb\nOPEN_LIGAND " + k2SNI + "l_u.pdb\n" + c.line + "\nEXIT\n";
    ASSERT_TRUE(run.launch({"-gui", "-nomessages", "-noexec", "-e", scratch_file("picture.mac", macro)}));
    EXPECT_EQ(run.finish(), c.status) << run.out;
    EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
  }
}

// A docking aborted from "Vok Progress" is a failed job, in the window as
// in batch: whether the macro that started it goes on to EXIT or the user
// ends the run with Q, the run ends with 1.
TEST(JobWindowRun, RunWithAnAbortedJobEndsWithOne) {
  for (bool macro_exits : {true, false}) {
    SCOPED_TRACE(macro_exits ? "EXIT after the job" : "Q after the job");
    gui_run run;
    Window progress = 0, main = start_job(run, &progress, macro_exits ? "EXIT\n" : "");
    ASSERT_NE(main, 0u) << run.out;
    ASSERT_TRUE(abort_job(run, progress)) << run.out;
    EXPECT_EQ(macro_exits ? run.finish() : quit_after_job(run, main), 1) << run.out;
  }
}

namespace {

// The part of the view that a window above it covers, in the view's pixels:
// left, top, right, bottom (exclusive); all 0 without such a window.
std::array<int, 4> covered_part(gui_run &run, Window view, Window above) {
  if (!above) return {0, 0, 0, 0};
  XWindowAttributes a;
  XGetWindowAttributes(run.server.dpy, above, &a);
  int x, y;
  Window child;
  XTranslateCoordinates(run.server.dpy, above, view, 0, 0, &x, &y, &child);
  return {x, y, x + a.width, y + a.height};
}

// The molecules in a picture of the view: thousands of its pixels differ
// from the corner's, the scene's background, outside the part a window above
// covers. A view that has not drawn is bare: one colour all over.
bool shows_molecules(const gui_run::shot &s, const std::array<int, 4> &covered) {
  long drawn = 0;
  for (int y = 0; y < s.height; y++)
    for (int x = 0; x < s.width; x++)
      if (x < covered[0] || x >= covered[2] || y < covered[1] || y >= covered[3])
        drawn += memcmp(s.at(x, y), s.rgb.data(), 3) != 0;
  return drawn > 5000;
}

// Waits until the view, as the server holds it, shows the molecules: at
// once when it already does, else woken by each frame the program puts into
// it. False if the program ended first.
bool wait_molecules(gui_run &run, Window main, Window above) {
  Window view = run.wait_view(main);
  if (!run.watch(view)) return false;
  std::array<int, 4> covered = covered_part(run, view, above);
  for (;;) {
    XDamageSubtract(run.server.dpy, run.damage, None, None);
    XSync(run.server.dpy, False);
    if (shows_molecules(run.read_view(view), covered)) return true;
    XEvent e;
    do
      if (!run.next_event(&e)) return false;
    while (e.type != run.damage_base + XDamageNotify);
  }
}

}  // namespace

// A job of the start-up macro ran inside the view's first draw, where no
// frame could be drawn: the view stayed bare for the whole docking, with
// progress on or off, and drew only once the job was over. The pair shows
// while the search runs, and a frame asked of the view (as when a window
// above it goes away) comes during the search, as for a job of the docking
// panel. Q then ends the job and the run.
TEST(JobWindowRun, StartUpMacrosJobLetsTheViewDraw) {
  for (bool progress : {true, false}) {
    SCOPED_TRACE(progress ? "progress on" : "progress off");
    gui_run run;
    ASSERT_TRUE(run.start_server()) << "no Xvfb";
    std::string macro = std::string("ENABLE_PROGRESS ") + (progress ? "1\n" : "0\n") + job_macro();
    ASSERT_TRUE(run.launch({"-gui", "-nomessages", "-ntask", "2", "-e", scratch_file("job.mac", macro)}));
    Window main = run.wait_mapped("Vok 5.1");
    ASSERT_NE(main, 0u) << run.out;
    Window panel = progress ? run.wait_mapped("Vok Progress") : 0;
    ASSERT_TRUE(!progress || panel) << run.out;
    // A worker task has begun the search.
    ASSERT_TRUE(run.wait_output("(Task ")) << run.out;
    auto job_over = [&run] {
      run.drain();
      return run.out.find("Docking done") != std::string::npos || run.out.find("Clustering found") != std::string::npos;
    };
    ASSERT_TRUE(wait_molecules(run, main, panel)) << run.out;
    EXPECT_FALSE(job_over()) << "the view drew only after the job\n" << run.out;
    gui_run::shot frame = run.grab_view(main);
    EXPECT_TRUE(shows_molecules(frame, covered_part(run, run.wait_view(main), panel))) << "no frame drawn";
    EXPECT_FALSE(job_over()) << "the frame came only after the job\n" << run.out;
    EXPECT_EQ(quit_status(run, main), 0) << run.out;
    EXPECT_NE(run.out.find("The running job was stopped: Vok is quitting."), std::string::npos) << run.out;
  }
}
