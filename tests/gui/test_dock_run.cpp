// A docking started from the window, end to end: the program with two
// worker tasks on a private X server, the unbound 2SNI pair opened and set
// small by a -e macro, the docking panel opened from Controls and its
// Activate clicked through XTEST. What the user sees of the job ("Vok
// Progress" coming and going, Abort, Q while it runs, a docking movie that
// holds) and what the run leaves behind (no worker task, no System V
// object).
#include <gtest/gtest.h>  // before X11

#include "gui_run.h"
#include "gui_run_steps.h"
#include "vok_test_ipc.h"

#include "../runtime/vok_child.h"

#include <dirent.h>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include <sys/prctl.h>
#include <sys/sem.h>
#include <sys/shm.h>

namespace {

// Where the widgets clicked sit in their windows: the docking panel's
// Activate (its rows of choices, the order sliders and the solution slider
// above it) and the progress panel's Abort (below its two switches and five
// bars).
const int kActivateX = 50, kActivateY = 395;
const int kAbortX = 30, kAbortY = 232;
// A point of the view that neither panel covers (the progress panel sits
// in the middle of the screen, over the middle of the main window).
const int kViewX = 100, kViewY = 540;

// The pair and settings that make a docking of a few seconds; `more` runs
// after them.
std::string write_macro(const std::string &more) {
  std::string path = scratch_path("vok_dock_run.mac");
  std::ofstream f(path);
  f << "OPEN_RECEPTOR " << k2SNI << "r_u.pdb\nOPEN_LIGAND " << k2SNI << "l_u.pdb\n"
    << "DOCKING_MAIN_SCAN 0\nDOCKING_MAIN_SEARCH 10\nDOCKING_GRID_SIZE 1.0\nDOCKING_FFT_TYPE 1\n"
       "DOCKING_R12_RANGE 16\nDOCKING_R12_STEP 1.0\nDOCKING_R12_SUBSTEPS 0\n"
       "DOCKING_RECEPTOR_SAMPLES 12\nDOCKING_LIGAND_SAMPLES 12\n"
    << more;
  return path;
}

// Solution lines after the table that follows the first "Clustering found"
// at or past `from`: the solution shown, then each frame of a movie.
int lines_after_table(const std::string &out, size_t from) {
  static const std::string rule = "\n" + std::string(75, '-') + "\n";
  size_t found = out.find("Clustering found", from);
  size_t end = found == std::string::npos ? found : out.find(rule, found);
  return end == std::string::npos ? 0 : solution_lines(out.substr(end + rule.size()));
}

int count_of(const std::string &text, const std::string &what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

class DockRun : public ::testing::Test {
protected:
  void SetUp() override {
    // Orphans of the run come here, where the test sees them.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    ASSERT_TRUE(run.start_server()) << "no Xvfb";
    titles.measure(run.server.display, {"File", "Controls", "Graphics", "Macros", "Help"});
  }
  void TearDown() override {
    run.stop();
    if (!macro.empty()) unlink(macro.c_str());
  }

  // Starts the program on the macro and waits for its window and the pair.
  void start(const std::string &more = "") {
    macro = write_macro(more);
    ASSERT_TRUE(run.launch({"-gui", "-nomessages", "-debug", "-ntask", "2", "-e", macro}));
    main = run.wait_mapped("Vok 5.1");
    ASSERT_NE(main, 0u) << run.out;
    ASSERT_TRUE(run.wait_output(">2SNI_l_u")) << run.out;
  }

  // Controls > Docking, then its Activate: the progress panel as it maps.
  // A job prints its table and shows its solution before its last report,
  // whose event pass still takes a press on the menu bar as one during the
  // job (it brings up the progress panel, not the menu): the press waits
  // until the bar is live.
  Window activate(void) {
    if (!wait_controls_live(run, main, titles)) return 0;
    run.click(main, titles.centre_of("Controls"), titles.bar_y + titles.bar_h / 2);
    Window popup = run.wait_any_mapped();
    if (!popup) return 0;
    run.pick_row(popup, 2, 9);
    panel = run.wait_mapped("Docking Control");
    if (!panel) return 0;
    run.click(panel, kActivateX, kActivateY);
    Window progress = run.wait_mapped("Vok Progress");
    run.drain();  // what the program wrote before it mapped the panel
    return progress;
  }

  bool wait_unmapped(Window w) {
    XEvent e;
    while (run.next_event(&e))
      if (e.type == UnmapNotify && e.xunmap.window == w) {
        run.drain();
        return true;
      }
    return false;
  }

  // Q in the view (quit_and_expect_clean).
  void quit_and_check_clean(int status = 0) { quit_and_expect_clean(run, main, kViewX, kViewY, status); }


  gui_run run;
  menu_titles titles;
  std::string macro;
  Window main = 0, panel = 0;  // the main window, the docking panel
};

}  // namespace

// Activate runs the job from the event loop: the panel comes up as it
// starts and goes when it ends, and the clustered solutions follow.
TEST_F(DockRun, ProgressPanelComesWithTheJobAndGoesAfter) {
  start();
  Window progress = activate();
  ASSERT_NE(progress, 0u) << run.out;
  EXPECT_EQ(run.out.find("Clustering found"), std::string::npos) << "the job ran before its panel showed";
  ASSERT_TRUE(wait_unmapped(progress)) << run.out;
  EXPECT_TRUE(run.wait_output("Clustering found")) << run.out;
  quit_and_check_clean();
}

// Abort ends the search at its next report: no clustering and no table.
// The window stays usable: Activate runs the next docking to its end, and
// Page Down then shows the next solution. The aborted job was a failure of
// the run, which Q then ends with 1, as a batch run would.
TEST_F(DockRun, AbortEndsTheSearchWithoutASolutionTable) {
  start();
  Window progress = activate();
  ASSERT_NE(progress, 0u) << run.out;
  run.click(progress, kAbortX, kAbortY);
  ASSERT_TRUE(wait_unmapped(progress)) << run.out;
  std::string aborted = run.out;
  // The panel goes at the job's last report, whose event pass still greys
  // Activate, and Page Down browses nothing until the job has ended: each
  // waits for the live controls.
  ASSERT_TRUE(wait_controls_live(run, main, titles)) << run.out;
  run.click(panel, kActivateX, kActivateY);
  ASSERT_NE(progress = run.wait_mapped("Vok Progress"), 0u) << run.out;
  ASSERT_TRUE(wait_unmapped(progress)) << run.out;
  ASSERT_TRUE(wait_output_until(run, [](const std::string &out) { return lines_after_table(out, 0) >= 1; }))
      << run.out;
  ASSERT_TRUE(wait_controls_live(run, main, titles)) << run.out;
  run.move_to(main, kViewX, kViewY);
  run.key(XK_Page_Down);
  EXPECT_TRUE(wait_output_until(run, [](const std::string &out) { return lines_after_table(out, 0) >= 2; }))
      << run.out;
  quit_and_check_clean(1);
  EXPECT_EQ(aborted.find("Clustering found"), std::string::npos) << aborted;
  EXPECT_EQ(solution_lines(aborted), 0) << aborted;
}

// Q or the close box while the worker tasks search: the program ends at
// once and cleanly, saying once that the job was stopped because it is
// quitting. The user asked for it: no error (each worker task once
// reported its stop as one).
TEST_F(DockRun, QuittingDuringTheJobSaysSoOnceWithoutAnError) {
  for (bool close_box : {false, true}) {
    SCOPED_TRACE(close_box ? "close box" : "Q");
    run.stop();
    ASSERT_TRUE(run.start_server()) << "no Xvfb";
    run.out.clear();
    // A search long enough (a second or so) for the quit to come while it
    // runs.
    start("DOCKING_MAIN_SEARCH 16\nDOCKING_RECEPTOR_SAMPLES 92\nDOCKING_LIGAND_SAMPLES 92\n");
    Window progress = activate();
    ASSERT_NE(progress, 0u) << run.out;
    ASSERT_TRUE(run.wait_output("(Task ")) << "no worker task reported\n" << run.out;
    if (close_box) {
      run.close_window(main);
      EXPECT_EQ(run.finish(), 0) << run.out;
      expect_run_clean(run.out);
    } else {
      quit_and_check_clean();
    }
    EXPECT_EQ(run.out.find("Clustering found"), std::string::npos) << "the job ran to its end\n" << run.out;
    EXPECT_EQ(count_of(run.out, "The running job was stopped: Vok is quitting.\n"), 1) << run.out;
    EXPECT_EQ(run.out.find("*Error*"), std::string::npos) << run.out;
  }
}

// Abort then Q at once, both in one event pass while the search still
// runs: the job was aborted, a failure, though it had not yet wound down
// far enough to count itself; the run ends with 1.
TEST_F(DockRun, QuitRightAfterAbortEndsWithFailure) {
  start("DOCKING_MAIN_SEARCH 16\nDOCKING_RECEPTOR_SAMPLES 92\nDOCKING_LIGAND_SAMPLES 92\n");
  Window progress = activate();
  ASSERT_NE(progress, 0u) << run.out;
  ASSERT_TRUE(run.wait_output("(Task ")) << "no worker task reported\n" << run.out;
  run.click(progress, kAbortX, kAbortY);
  quit_and_check_clean(1);
  EXPECT_EQ(run.out.find("Clustering found"), std::string::npos) << run.out;
}

// A docking movie plays the solutions of a first docking (done by the
// macro, its panel kept down); during a second docking from the panel the
// movie shows no frame, and it plays on after.
TEST_F(DockRun, DockingMovieHoldsWhileTheJobRuns) {
  start("POPUP_PROGRESS 0\nACTIVATE_DOCKING\nPOPUP_PROGRESS 1\nMOVIE_TYPE 0\nMOVIE_CYCLE 1\n"
        "MOVIE_RATE 50\nACTIVATE_MOVIE 1\n");
  // The solution shown after the first table, then frames: it plays.
  ASSERT_TRUE(wait_output_until(run, [](const std::string &out) { return lines_after_table(out, 0) >= 20; }))
      << run.out;
  size_t before = run.out.size();
  Window progress = activate();
  ASSERT_NE(progress, 0u) << run.out;
  ASSERT_TRUE(wait_unmapped(progress)) << run.out;
  // The job's span in its output: from the first line the search prints
  // after its start report to the clustering that follows its end report.
  // A frame shown at any report in between would print its solution there.
  size_t job_start = run.out.find("Check threefold", before);
  ASSERT_NE(job_start, std::string::npos) << run.out.substr(before);
  ASSERT_TRUE(wait_output_until(
      run, [&](const std::string &out) { return out.find("Clustering found", job_start) != std::string::npos; }))
      << run.out.substr(before);
  size_t job_end = run.out.find("Clustering found", job_start);
  // The job unselects the solution shown before its search starts, and the
  // movie was well past the first solution: a frame at the start report
  // would show the first solution again.
  std::string lead_in = run.out.substr(before, job_start - before);
  EXPECT_EQ(lead_in.find("\n   1    1 "), std::string::npos) << "a frame at the job's start:\n" << lead_in;
  std::string job = run.out.substr(job_start, job_end - job_start);
  EXPECT_EQ(solution_lines(job), 0) << "frames during the job:\n" << job;
  // After the job: its table, the solution it shows, and the movie again.
  EXPECT_TRUE(wait_output_until(run, [&](const std::string &out) { return lines_after_table(out, job_end) >= 3; }))
      << run.out.substr(job_end);
  quit_and_check_clean();
}

namespace {

// The separation of each solution by its number, from a summary file (R12
// is the third field from the end of a solution's row, the number the
// second).
std::map<int, double> summary_separations(const std::string &path) {
  std::map<int, double> r12;
  std::ifstream in(path);
  static const std::regex row("^ *[0-9]+ +[0-9]+ [0-9]{3}:[0-9]{3}");
  for (std::string line; std::getline(in, line);) {
    if (!std::regex_search(line, row)) continue;
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string w; fields >> w;) f.push_back(w);
    if (f.size() >= 3) r12[std::stoi(f[1])] = std::stod(f[f.size() - 3]);
  }
  return r12;
}

// The number of the last solution line the program printed (its second
// field), -1 without one.
int last_solution(const std::string &out) {
  static const std::regex line("(^|\n) *[0-9]+ +([0-9]+) [0-9]{3}:[0-9]{3}");
  int n = -1;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it)
    n = std::stoi((*it)[2]);
  return n;
}

}  // namespace

// After a docking from the panel, Page Down shows the next solution: the
// view draws it by itself, and the "R:" slider shows each solution's
// separation. The separations come from a summary of the same docking run
// by the start-up macro from the same start.
TEST_F(DockRun, PageDownRedrawsTheViewAndTheSliderShowsTheSeparation) {
  std::string summary = scratch_path("vok_dock_summary.sum");
  // Home puts the molecules back at the start separation, which the panel's
  // docking then starts from as the macro's did: the same solutions.
  start("POPUP_PROGRESS 0\nACTIVATE_DOCKING\nPOPUP_PROGRESS 1\nSAVE_SUMMARY " + summary + "\nKEYPAD_HOME\n");
  // The macro's docking is done (its table and solution printed) before the
  // panel starts the next; the summary follows in the same pass.
  ASSERT_TRUE(wait_output_until(run, [](const std::string &out) { return lines_after_table(out, 0) >= 1; }))
      << run.out;
  Window progress = activate();
  ASSERT_NE(progress, 0u) << run.out;
  ASSERT_TRUE(wait_unmapped(progress)) << run.out;
  size_t job = run.out.rfind("Check threefold");
  ASSERT_TRUE(wait_output_until(run, [&](const std::string &out) { return lines_after_table(out, job) >= 1; }))
      << run.out;
  std::map<int, double> r12 = summary_separations(summary);
  unlink(summary.c_str());
  ASSERT_GE(r12.size(), 2u) << run.out;

  run.move_to(main, kViewX, kViewY);
  // The picture of the first solution once it holds: the panel going away
  // uncovered the view, which draws again.
  gui_run::shot first = run.grab_view(main);
  first = grab_until(run, main, [&](const gui_run::shot &s) {
    bool settled = !scene_difference(s, first);
    first = s;
    return settled;
  });
  int shown = last_solution(run.out);
  ASSERT_EQ(r12.count(shown), 1u) << shown;
  EXPECT_NEAR(separation_slider(run, main), r12[shown], 0.5) << "solution " << shown;
  // Page Down browses nothing until the job has ended.
  ASSERT_TRUE(wait_controls_live(run, main, titles)) << run.out;
  run.begin_frames(main);
  run.key(XK_Page_Down);
  gui_run::shot second =
      next_frame_until(run, main, [&](const gui_run::shot &s) { return scene_difference(s, first) > 100; });
  ASSERT_FALSE(second.rgb.empty()) << "Page Down drew no frame";
  EXPECT_GT(scene_difference(second, first), 100) << "the second solution looks like the first";
  ASSERT_TRUE(wait_output_until(run, [&](const std::string &out) { return lines_after_table(out, job) >= 2; }))
      << run.out;
  shown = last_solution(run.out);
  ASSERT_EQ(r12.count(shown), 1u) << shown;
  EXPECT_NEAR(separation_slider(run, main), r12[shown], 0.5) << "solution " << shown;
  quit_and_check_clean();
}

namespace {

// A docking of a few seconds on two tasks, started by a macro: long enough
// for the window to be used while it runs.
const char *const kLongMacroJob =
    "DOCKING_MAIN_SEARCH 16\nDOCKING_RECEPTOR_SAMPLES 162\nDOCKING_LIGAND_SAMPLES 162\nACTIVATE_DOCKING\n";

// The progress panel's Dismiss, right of Abort on the same row: it puts the
// panel away and leaves the job running.
const int kDismissX = 200;

// Macros > Run: the path typed into the browser and Enter, which runs the
// macro.
void run_macro_file(gui_run &run, Window main, const std::string &path) {
  pick_menu(run, main, "Macros", 0, 4);
  Window browser = run.wait_mapped("Run Macro");
  ASSERT_NE(browser, 0u) << run.out;
  run.click(browser, 150, 422);  // the File input
  run.type(path);
  run.key(XK_Return);
}

}  // namespace

// A macro's docking runs inside the dispatcher while the window lets
// events through. Activate clicked meanwhile, on a docking panel opened
// before, must start no second docking inside the first (one on nothing,
// "Docking receptor: N/A"): the panel's controls are greyed as for a job
// started from the panel, and the macro's docking runs on to its table.
TEST_F(DockRun, ActivateDuringAMacroJobStartsNoSecondJob) {
  start();
  run.click(main, titles.centre_of("Controls"), titles.bar_y + titles.bar_h / 2);
  Window popup = run.wait_any_mapped();
  ASSERT_NE(popup, 0u) << run.out;
  run.pick_row(popup, 2, 9);
  ASSERT_NE(panel = run.wait_mapped("Docking Control"), 0u) << run.out;
  std::string job = scratch_path("vok_dock_job.mac");
  std::ofstream(job) << kLongMacroJob;
  run_macro_file(run, main, job);
  Window progress = run.wait_mapped("Vok Progress");
  ASSERT_NE(progress, 0u) << run.out;
  ASSERT_TRUE(run.wait_output("(Task ")) << "no worker task reported\n" << run.out;
  unlink(job.c_str());
  run.click(panel, kActivateX, kActivateY);
  // Events are taken in order: once Dismiss has put the progress panel
  // away, the click on Activate has been handled, while the job ran.
  run.click(progress, kDismissX, kAbortY);
  ASSERT_TRUE(wait_unmapped(progress)) << run.out;
  ASSERT_EQ(run.out.find("Clustering found"), std::string::npos) << "the job ended before the clicks\n" << run.out;
  ASSERT_TRUE(run.wait_output("Clustering found")) << run.out;
  ASSERT_TRUE(wait_output_until(run, [](const std::string &out) { return lines_after_table(out, 0) >= 1; }))
      << run.out;
  quit_and_check_clean();
  EXPECT_EQ(count_of(run.out, "Docking receptor:"), 1) << run.out;
  EXPECT_EQ(run.out.find("N/A"), std::string::npos) << run.out;
}

namespace {

// Whether the program writes a further line within `seconds`: the wait
// ends as soon as one comes, and the time only bounds a wait for a search
// that no longer reports.
bool writes_on(gui_run &run, double seconds) {
  run.drain();
  size_t lines = std::count(run.out.begin(), run.out.end(), '\n');
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if ((size_t)std::count(run.out.begin(), run.out.end(), '\n') > lines) return true;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p = {run.out_fd, POLLIN, 0};
    if (poll(&p, 1, (int)left.count()) <= 0) return false;
    run.drain();
  }
}

// How long the search may go without a line before the test calls it held
// up. A search that a menu holds stays held while the menu is open, so the
// bound need only outlast the longest gap between two lines of a search
// that runs: a fraction of a second in a plain build, several seconds
// under the sanitizers on a loaded machine.
const double kStallSeconds = 60.0;

// A docking of some twenty seconds over 41 separations, each of which a
// worker task reports as it starts it (a fraction of a second apart): long
// enough for every menu title to be pressed while it runs.
const char *const kManySeparationsJob = "DOCKING_MAIN_SEARCH 16\nDOCKING_R12_RANGE 40\nDOCKING_RECEPTOR_SAMPLES 362\n"
                                        "DOCKING_LIGAND_SAMPLES 362\nACTIVATE_DOCKING\n";

}  // namespace

// An open menu runs an event loop of its own, and during a job it ran
// inside the search's event pass: the search (and its worker tasks) stood
// still for as long as the menu stayed open, even under a greyed title
// that showed nothing, and Abort clicked meanwhile only closed the menu.
// During a job a title pressed, held and released opens no menu and the
// search reports on meanwhile (it reports every fraction of a second),
// Escape (the key that closes a menu, and quits) neither holds
// nor ends the run, and Abort then ends the docking (a failed job: Q ends
// the run with 1).
TEST_F(DockRun, MenuClickedDuringAJobLetsTheSearchGoOn) {
  start(kManySeparationsJob);
  Window progress = run.wait_mapped("Vok Progress");
  ASSERT_NE(progress, 0u) << run.out;
  ASSERT_TRUE(run.wait_output("(Task ")) << "no worker task reported\n" << run.out;
  for (const char *title : {"File", "Controls", "Graphics", "Macros", "Help"}) {
    run.move_to(main, titles.centre_of(title), titles.bar_y + titles.bar_h / 2);
    run.button(1, true);
    bool went_on = writes_on(run, kStallSeconds);
    run.button(1, false);
    ASSERT_TRUE(went_on && writes_on(run, kStallSeconds))
        << "the search stood still under " << title << "\n" << run.out;
  }
  run.move_to(main, kViewX, kViewY);
  run.key(XK_Escape);
  ASSERT_TRUE(writes_on(run, kStallSeconds)) << "the search stood still after Escape\n" << run.out;
  ASSERT_EQ(run.out.find("Clustering found"), std::string::npos) << "the job ended before the clicks\n" << run.out;
  run.click(progress, kAbortX, kAbortY);
  ASSERT_TRUE(wait_unmapped(progress)) << run.out;
  ASSERT_TRUE(wait_controls_live(run, main, titles)) << run.out;
  quit_and_check_clean(1);
  EXPECT_EQ(run.out.find("Clustering found"), std::string::npos) << "Abort was lost\n" << run.out;
}

// A run told to end by its terminal or from outside, while the start-up
// macro's docking runs or after it: the program ends through its exit
// handlers with the status of the signal (130 for ^C^C, as a batch run
// ends, so that a script running the window sees no success), never a
// fault, and leaves no worker task and no System V object. The terminal
// signals the whole job, the workers too, and a signal that reaches a
// worker before it has become one must not run the lead's way out there.
// ^C^C is the user's own way out: a job it stops reports no error.
TEST_F(DockRun, EndingSignalsDuringAndAfterAMacroJobEndCleanly) {
  const struct {
    const char *name;
    int sig, times, status;
    bool after;  // once the job's table is out
  } kCases[] = {{"SIGTERM", SIGTERM, 1, 128 + SIGTERM, false},
                {"SIGHUP", SIGHUP, 1, 128 + SIGHUP, false},
                {"SIGTERM after the job", SIGTERM, 1, 128 + SIGTERM, true},
                {"SIGINT twice during the job", SIGINT, 2, 130, false},
                {"SIGINT twice after the job", SIGINT, 2, 130, true}};
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    run.stop();
    ASSERT_TRUE(run.start_server()) << "no Xvfb";
    run.out.clear();
    run.own_group = true;
    start(kLongMacroJob);
    ASSERT_TRUE(run.wait_output(c.after ? "Clustering found" : "(Task ")) << run.out;
    // Each signal is sent once the one before has been taken: two sent
    // back to back could arrive as one. A pair of interrupts that a loaded
    // machine put too far apart only warns, so another follows (it pairs
    // with the one before) until the run ends.
    int most = c.sig == SIGINT ? 6 : c.times;
    for (int k = 0; k < most; k++) {
      if (k && !signal_taken(run.pid, c.sig)) break;  // the run has ended
      ASSERT_TRUE(run.signal_group(c.sig));
    }
    EXPECT_EQ(run.finish(), c.status) << run.out;
    EXPECT_EQ(run.out.find("SIGSEGV"), std::string::npos) << run.out;
    if (c.sig == SIGINT) {
      EXPECT_EQ(run.out.find("*Error*"), std::string::npos) << run.out;
    }
    expect_run_clean(run.out);
  }
}

// Abort clicked while the worker tasks search, in a job from the docking
// panel and in one from the start-up macro: the search stops within the
// distance each task is in, not at the end of its phase, and the run says
// the docking was aborted; no clustering, no table, nothing left behind,
// and Q ends the run with 1, whichever way the aborted job began.
// The search has 31 distances, a few tenths of a second each: a task that
// went on after the click would begin most of them, one that stops begins
// at most the next one or two (the lead hears the click at its next look,
// a fraction of a second later, and a loaded machine may delay it more).
TEST_F(DockRun, AbortStopsTheSearchWithinADistanceAndSaysSo) {
  const struct {
    const char *name;
    bool from_macro;
  } kCases[] = {{"from the panel", false}, {"from the start-up macro", true}};
  const std::string kLong =
      "DOCKING_MAIN_SEARCH 16\nDOCKING_RECEPTOR_SAMPLES 162\nDOCKING_LIGAND_SAMPLES 162\nDOCKING_R12_RANGE 30\n";
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    run.stop();
    ASSERT_TRUE(run.start_server()) << "no Xvfb";
    run.out.clear();
    start(kLong + (c.from_macro ? "ACTIVATE_DOCKING\n" : ""));
    Window progress = c.from_macro ? run.wait_mapped("Vok Progress") : activate();
    ASSERT_NE(progress, 0u) << run.out;
    ASSERT_TRUE(run.wait_output("(Task ")) << "no worker task reported\n" << run.out;
    size_t clicked = run.out.size();
    run.click(progress, kAbortX, kAbortY);
    ASSERT_TRUE(wait_unmapped(progress)) << run.out;
    ASSERT_TRUE(wait_output_until(run, [](const std::string &out) {
      return out.find("Docking aborted after") != std::string::npos || out.find("Docking done") != std::string::npos;
    })) << run.out;
    EXPECT_NE(run.out.find("Docking aborted after"), std::string::npos) << run.out;
    std::string after = run.out.substr(clicked);
    EXPECT_LE(count_of(after, "(Task "), 6) << "distances begun after the click\n" << after;
    ASSERT_TRUE(wait_controls_live(run, main, titles)) << run.out;
    quit_and_check_clean(1);
    EXPECT_EQ(run.out.find("Docking done"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Clustering found"), std::string::npos) << run.out;
    EXPECT_EQ(solution_lines(run.out), 0) << run.out;
  }
}

// Abort clicked while the coefficient vectors are being turned, before the
// search's first distance: at order 25 over the 812-point sets on both sides
// the turning takes seconds, and the job ends there, not at the search's
// first report after it. The run says the docking was aborted and nothing
// of the rotations, the pair or the docking being done.
TEST_F(DockRun, AbortDuringTheCoefficientRotationsEndsTheJobThere) {
  start("DOCKING_MAIN_SEARCH 25\nDOCKING_RECEPTOR_SAMPLES 812\nDOCKING_LIGAND_SAMPLES 812\nDOCKING_R12_RANGE 2\n"
        "ACTIVATE_DOCKING\n");
  Window progress = run.wait_mapped("Vok Progress");
  ASSERT_NE(progress, 0u) << run.out;
  ASSERT_TRUE(run.wait_output("Loading all coefficient vectors")) << run.out;
  run.click(progress, kAbortX, kAbortY);
  ASSERT_TRUE(wait_unmapped(progress)) << run.out;
  ASSERT_TRUE(wait_output_until(run, [](const std::string &out) {
    return out.find("Docking aborted after") != std::string::npos || out.find("Docking done") != std::string::npos;
  })) << run.out;
  EXPECT_NE(run.out.find("Docking aborted after"), std::string::npos) << run.out;
  for (const char *went_on : {"Coefficient rotations done", "Starting docking search", "R = ", "Docked structures",
                              "in a total of"})
    EXPECT_EQ(run.out.find(went_on), std::string::npos) << went_on << "\n" << run.out;
  quit_and_check_clean(1);
  EXPECT_EQ(run.out.find("Clustering found"), std::string::npos) << run.out;
}
