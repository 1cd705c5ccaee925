// "Animation Control" in-process: what its widgets post, its blocking
// during a job, and a docking movie stepped frame by frame as the timer
// would.
#include "panel_fixture.h"  // gtest before X11

#include "../app/app_fixture.h"
#include "vok_animation_panel.h"
#include "vok_cache.h"
#include "vok_jobs.h"
#include "vok_post.h"
#include "vok_reports.h"
#include "vok_test_util.h"
#include "vok_view.h"

#include <string>
#include <vector>

namespace {

struct animation_panel : panel_test {
  void SetUp() override {
    panel_test::SetUp();
    gui_create_movie();
  }
  void TearDown() override {
    app.movie_running = 0;
    app.job_kind = 0;
    delete_docking_solutions(&docking);
    for (int i = 0; i < MOL_N_SLOTS; i++) close_molecule(&molecule[i]);
    for (int store = 1; store <= 3; store++) mol_close(store);
    panel_test::TearDown();
  }
  static Fl_Widget *widget(const char *label) { return find_widget(gui_animation_panel(), label); }
};

}  // namespace

// The rate is felt while the handle moves: every value it passes is posted.
TEST_F(animation_panel, DraggingFrameRatePostsEveryValue) {
  for (const char *label : {"Frame Rate", "Spin Angle"}) EXPECT_EQ(widget(label)->when(), FL_WHEN_CHANGED) << label;
  for (int v = 11; v <= 14; v++) set_valuator(widget("Frame Rate"), v);
  EXPECT_EQ(lesson_lines(), (std::vector<std::string>{"movie_rate 11.00", "movie_rate 12.00", "movie_rate 13.00",
                                                      "movie_rate 14.00"}));
  EXPECT_EQ(app.movie_rate, 14.0);
}

TEST_F(animation_panel, WidgetsPostTheirStates) {
  set_choice(widget("Movie Type"), 1);
  set_choice(widget("Cycle Movie"), 1);
  set_toggle(widget("Enable Spinning"), 1);
  set_valuator(widget("Spin Angle"), 20);
  set_choice(widget("Movie Type"), 0);
  set_choice(widget("Cycle Movie"), 0);
  set_toggle(widget("Enable Spinning"), 0);
  EXPECT_EQ(lesson_lines(), (std::vector<std::string>{"movie_type 1", "movie_cycle 1", "enable_spin 1",
                                                      "spin_angle 20.00", "movie_type 0", "movie_cycle 0",
                                                      "enable_spin 0"}));
}

TEST_F(animation_panel, OnlyDismissIsActiveDuringAJob) {
  post_block_mode(1);
  for (const char *label : {"Movie Type", "Cycle Movie", "Frame Rate", "Enable Spinning", "Spin Angle",
                            "Start Movie", "Stop"})
    EXPECT_FALSE(widget(label)->active_r()) << label;
  EXPECT_TRUE(widget("Dismiss")->active_r());
  post_block_mode(0);
  EXPECT_TRUE(widget("Start Movie")->active_r());
}

// After a job a docking movie steps through the solutions; not cycling, it
// shows the last one, then goes back to the first and stops.
TEST_F(animation_panel, DockingMovieStepsTheSolutionsOnce) {
  place_bound_pair(true);
  {
    message_capture quiet;
    apply_clustering(1);
  }
  set_choice(widget("Movie Type"), 0);
  set_choice(widget("Cycle Movie"), 0);
  std::vector<std::string> shown;
  {
    message_capture quiet;
    press(widget("Start Movie"));
    ASSERT_EQ(app.movie_running, 1);
    shown.push_back(get_solution_text1());
    for (int frame = 0; frame < 20; frame++) {
      int more = vok_next_frame();
      shown.push_back(get_solution_text1());
      if (!more) break;
    }
  }
  ASSERT_GE(shown.size(), 3u);
  for (size_t f = 1; f < shown.size(); f++) EXPECT_NE(shown[f], shown[f - 1]) << f;
  for (const std::string &s : shown) EXPECT_EQ(s.rfind("Cluster: ", 0), 0u) << s;
  // The frame that stops shows the first solution again.
  EXPECT_EQ(shown.back(), shown.front());
  EXPECT_EQ(app.current_solution, 0);
  EXPECT_EQ(app.movie_running, 0);
  EXPECT_EQ(vok_next_frame(), 0);
  std::vector<std::string> lines = lesson_lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "activate_movie 1");
}

// The same after a real job (the tiny docking of the bound pair, its
// solutions capped at 6), watched on screen: each frame the overlay's
// "Cluster: ... Solution: ..." line names the next solution and the picture
// changes; the frame before the stop shows the last solution, the stop
// selects the first.
TEST_F(animation_panel, DockingMovieAfterAJobChangesThePictureEachFrame) {
  scratch_dir cache("vok_movie_cache");
  setenv("VOK_CACHE", cache.path.c_str(), 1);
  vok_cache_reset();
  std::string lines = tiny_docking_lines();
  run_line(lines.substr(0, lines.find("ACTIVATE_DOCKING")) + "MAX_DOCKING_SOLUTIONS 6\n");
  tiny_docking_settings();
  std::string said = run_line("ACTIVATE_DOCKING\n");
  unsetenv("VOK_CACHE");
  vok_cache_reset();
  ASSERT_EQ(app.job_kind, 2) << said;
  const int n = solution_numbers();
  ASSERT_GE(n, 3) << said;
  set_choice(widget("Movie Type"), 0);
  set_choice(widget("Cycle Movie"), 0);
  post_int("DISPLAY_SCORE", 1);
  std::vector<std::string> texts;
  std::vector<int> selected;
  std::vector<view_shot> shots;
  auto record = [&] {
    texts.push_back(get_solution_text1());
    selected.push_back(app.selected_solution);
    shots.push_back(shoot_view());
  };
  {
    message_capture quiet;
    press(widget("Start Movie"));
    ASSERT_EQ(app.movie_running, 1);
    record();
    for (int frame = 0; frame <= n + 1; frame++) {
      int more = vok_next_frame();
      record();
      if (!more) break;
    }
  }
  std::vector<int> expected;
  for (int k = 0; k < n; k++) expected.push_back(k);
  expected.push_back(0);
  EXPECT_EQ(selected, expected);
  for (size_t f = 0; f < texts.size(); f++) {
    EXPECT_EQ(texts[f].rfind("Cluster: ", 0), 0u) << texts[f];
    EXPECT_NE(texts[f].find(" Solution: "), std::string::npos) << texts[f];
    if (f == 0) continue;
    EXPECT_NE(texts[f], texts[f - 1]) << f;
    EXPECT_GT(shots[f].differing(shots[f - 1], 2, view_shot::kRateRows), 0) << "frame " << f << " looks like the one before";
    // The overlay's two lines sit in the top strip of the view.
    EXPECT_GT(shots[f].differing(shots[f - 1], 2, shots[f].h - 50), 0) << "frame " << f << ": the overlay stayed";
  }
  EXPECT_EQ(texts.back(), texts.front());
  EXPECT_EQ(shots.back().differing(shots.front(), 2, view_shot::kRateRows), 0);
  EXPECT_EQ(app.current_solution, 0);
  EXPECT_EQ(app.movie_running, 0);
}

TEST_F(animation_panel, StopEndsAMovie) {
  place_bound_pair(true);
  {
    message_capture quiet;
    apply_clustering(1);
    press(widget("Start Movie"));
    press(widget("Stop"));
  }
  EXPECT_EQ(app.movie_running, 0);
  EXPECT_EQ(lesson_lines().back(), "activate_movie 0");
}

TEST_F(animation_panel, PanelOpensClosesAndReopens) {
  expect_opens_closes_reopens("Animation", gui_animation_panel);
}
