// A docking in the window with progress off (ENABLE_PROGRESS 0, "Enable
// Progress" unticked): the bars stay hidden, but the window lives on while
// the search runs. The view draws, a press on the greyed menu bar brings up
// "Vok Progress" and its Abort stops the job, and Q ends the job and the
// program at once. Once the progress callback returned before its event
// pass when progress was off: the window froze for the whole search, and a
// Q pressed meanwhile waited for the docking's end and threw its results
// away without a word.
#include <gtest/gtest.h>  // before X11

#include "gui_run.h"
#include "gui_run_steps.h"
#include "vok_test_ipc.h"

#include <set>
#include <sys/prctl.h>
#include <sys/sem.h>
#include <sys/shm.h>

#include "../runtime/vok_child.h"

namespace {

// The docking panel's Activate, and the progress panel's Abort below its
// switches and (hidden) bars.
const int kActivateX = 50, kActivateY = 395;
const int kAbortX = 30, kAbortY = 232;
// A point of the view that the progress panel does not cover.
const int kViewX = 100, kViewY = 540;

class ProgressOffRun : public ::testing::Test {
protected:
  void SetUp() override {
    // Orphans of the run come here, where the test sees them.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    ASSERT_TRUE(run.start_server()) << "no Xvfb";
  }
  void TearDown() override { run.stop(); }

  // The program docking, started by Activate on the docking panel (a job
  // that runs from the event loop, as a user starts one), its worker tasks
  // searching.
  void start_docking(void) {
    std::string macro = scratch_file("progress_off.mac", "ENABLE_PROGRESS 0\n" + long_job_settings());
    ASSERT_TRUE(run.launch({"-gui", "-nomessages", "-debug", "-ntask", "2", "-e", macro}));
    main = run.wait_mapped("Vok 5.1");
    ASSERT_NE(main, 0u) << run.out;
    ASSERT_TRUE(run.wait_output(">2SNI_l_u")) << run.out;
    pick_menu(run, main, "Controls", 2, 9);
    Window panel = run.wait_mapped("Docking Control");
    ASSERT_NE(panel, 0u) << run.out;
    run.click(panel, kActivateX, kActivateY);
    ASSERT_TRUE(run.wait_output("(Task ")) << "no worker task reported\n" << run.out;
  }

  bool job_over(void) {
    run.drain();
    return run.out.find("Docking done") != std::string::npos ||
           run.out.find("Docking aborted after") != std::string::npos;
  }

  // Q in the view (quit_and_expect_clean).
  void quit_and_check_clean(int status = 0) { quit_and_expect_clean(run, main, kViewX, kViewY, status); }

  gui_run run;
  Window main = 0;
};

}  // namespace

// The view draws a frame asked of it during the search; a press on the menu
// bar brings up the progress panel, and its Abort ends the docking, which
// says so and keeps nothing: a failed job, so that Q, even while the job
// winds down, ends the run with 1.
TEST_F(ProgressOffRun, TheViewDrawsAndAbortIsReachedFromTheMenuBar) {
  ASSERT_NO_FATAL_FAILURE(start_docking());
  gui_run::shot frame = run.grab_view(main);
  EXPECT_FALSE(frame.rgb.empty()) << "the view drew nothing";
  EXPECT_FALSE(job_over()) << "the frame came only after the job\n" << run.out;
  const menu_titles &titles = main_titles(run);
  run.click(main, titles.centre_of("Controls"), titles.bar_y + titles.bar_h / 2);
  Window progress = run.wait_mapped("Vok Progress");
  ASSERT_NE(progress, 0u) << run.out;
  ASSERT_FALSE(job_over()) << "the panel came only after the job\n" << run.out;
  run.click(progress, kAbortX, kAbortY);
  ASSERT_TRUE(run.wait_output("Docking aborted after")) << run.out;
  quit_and_check_clean(1);
  EXPECT_EQ(run.out.find("Docking done"), std::string::npos) << run.out;
  EXPECT_EQ(solution_lines(run.out), 0) << run.out;
}

// Q during the search ends the job and the program at once, saying so.
TEST_F(ProgressOffRun, QDuringTheSearchEndsAtOnceAndSaysSo) {
  ASSERT_NO_FATAL_FAILURE(start_docking());
  quit_and_check_clean();
  EXPECT_NE(run.out.find("The running job was stopped: Vok is quitting.\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Docking done"), std::string::npos) << "the docking ran to its end\n" << run.out;
}
