// The docking and matching panels built in-process: their widgets called
// back as a click would, what they post read back from the lesson, the two
// mirrors, and jobs started from them and run as the event loop runs them.
#include <gtest/gtest.h>  // before X11

#include "../app/app_fixture.h"
#include "gui_fixture.h"
#include "vok_display.h"
#include "vok_dock_panel.h"
#include "vok_gui.h"
#include "vok_gui_states.h"
#include "vok_jobs.h"
#include "vok_match_panel.h"
#include "vok_cache.h"
#include "vok_progress.h"
#include "vok_test_util.h"

#include <FL/Fl_Group.H>

#include <cstring>

namespace {

class SearchPanels : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (gui_start()) gui_build_main_window();
  }
  void SetUp() override {
    ASSERT_NE(gui_main_window(), nullptr) << "no X server with GLX, or Vok could not be set up";
    panel_cb(nullptr, (void *)"Docking");
    panel_cb(nullptr, (void *)"Matching");
    dock = gui_docking_panel();
    match = gui_matching_panel();
    ASSERT_NE(dock, nullptr);
    ASSERT_NE(match, nullptr);
    vok_open_cmd();
  }
  void TearDown() override { vok_close_cmd(); }

  // The first choice of a panel with this label.
  static Fl_Choice *choice(search_panel *p, const char *label) {
    Fl_Group *g = (Fl_Group *)p->panel->child(0);
    for (int k = 0; k < g->children(); k++)
      if (g->child(k)->label() && !strcmp(g->child(k)->label(), label)) return (Fl_Choice *)g->child(k);
    return nullptr;
  }
  static void pick(Fl_Choice *c, int row) {
    c->value(row);
    c->do_callback();
  }
  static void slide(gui_slider *s, double v) {
    s->value(v);
    s->do_callback();
  }
  static void flip(gui_toggle *t, int v) {
    t->value(v);
    t->do_callback();
  }
  search_panel *dock = nullptr, *match = nullptr;
};

// The keys that select solutions or models, pressed while the search runs:
// the progress callback is where the window's events get through then.
const int kBrowsingKeys[] = {FL_Page_Up, FL_Page_Down, FL_Home, FL_End, FL_Left,
                             FL_Right,   FL_Up,        FL_Down, '+',    '-'};
int reports_in_job = 0, keys_used = 0, shown_before_keys = 0, shown_after_keys = 0;
int press_keys_in_job(int, float) {
  if (!vok_job_running() || reports_in_job++) return 0;
  shown_before_keys = app.selected_solution;
  for (int key : kBrowsingKeys) keys_used += gui_key_down(key);
  shown_after_keys = app.selected_solution;
  return 0;
}

// A job posted from a panel, run as the event loop's pass runs it, with the
// window taken as up; the job's line is the last of the lesson.
class PanelJobs : public SearchPanels {
protected:
  void SetUp() override {
    SearchPanels::SetUp();
    setenv("VOK_CACHE", cache.path.c_str(), 1);
    vok_cache_reset();
    saved_enabled = gui_enabled;
    gui_enabled = [] { return 1; };
    vok_progress_callback(press_keys_in_job);
    reports_in_job = keys_used = 0;
  }
  void TearDown() override {
    gui_enabled = saved_enabled;
    vok_progress_callback(nullptr);
    unsetenv("VOK_CACHE");
    vok_cache_reset();
    SearchPanels::TearDown();
  }
  int run_from(search_panel *p, const char *line) {
    message_capture quiet;
    p->activate->do_callback();
    EXPECT_EQ(lesson_lines().back(), line);
    EXPECT_EQ(reports_in_job, 0) << "posted, not run";
    return gui_run_posted_job();
  }
  scratch_dir cache{"vok_panel_cache"};
  int (*saved_enabled)(void) = nullptr;
};

}  // namespace

TEST_F(SearchPanels, OpenAsTheirFormsWithTheOrderRanges) {
  EXPECT_STREQ(dock->panel->label(), "Docking Control");
  EXPECT_EQ(dock->panel->w(), 300);
  EXPECT_EQ(dock->panel->h(), 418);
  EXPECT_STREQ(match->panel->label(), "Matching Control");
  EXPECT_EQ(match->panel->w(), 314);
  EXPECT_EQ(match->panel->h(), 328);
  EXPECT_EQ(dock->scan->maximum(), dock->top_cache);
  EXPECT_EQ(match->scan->maximum(), 12) << "the matching scan stops at 12";
  EXPECT_EQ(match->final_order->maximum(), match->top_cache);
  EXPECT_EQ(choice(dock, "FFT Mode")->value(), 1);
  EXPECT_EQ(choice(match, "Solutions")->value(), 5);
}

// Each choice posts its row's value, its row index or its code.
TEST_F(SearchPanels, ChoicesPostTheirSettings) {
  const struct {
    bool docking;
    const char *label;
    int row;
    const char *line;
  } cases[] = {
      {true, "Solutions", 2, "max_docking_solutions 500"},
      {true, "FFT Mode", 2, "docking_fft_type 5"},
      {true, "Post Processing", 3, "docking_refine 3"},
      {true, "Grid Dimension", 3, "docking_grid_size 0.7500"},
      {true, "Receptor Range", 2, "receptor_range_angle 30"},
      {true, "Distance Range", 0, "docking_r12_range 1"},
      {false, "Match Type", 2, "matching_search_mode 2"},
      {false, "Solutions", 8, "max_matching_solutions 500"},
      {false, "Twist Range", 3, "twist_range_angle 60"},
  };
  message_capture quiet;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    Fl_Choice *w = choice(c.docking ? dock : match, c.label);
    ASSERT_NE(w, nullptr);
    pick(w, c.row);
    EXPECT_EQ(lesson_lines().back(), c.line);
  }
}

// The scan order is pulled down to the final order, the final order raised
// to the scan order; with the steric scan off both widgets post 0.
TEST_F(SearchPanels, ScanAndFinalOrdersStayInStep) {
  slide(dock->final_order, 25);
  slide(dock->scan, 30);
  EXPECT_EQ(dock->scan->value(), 25);
  EXPECT_EQ(lesson_lines().back(), "docking_main_scan 25");
  slide(dock->scan, 20);
  slide(dock->final_order, 15);
  EXPECT_EQ(dock->final_order->value(), 20);
  EXPECT_EQ(lesson_lines().back(), "docking_main_search 20");
  flip(dock->scan_toggle, 0);
  EXPECT_EQ(lesson_lines().back(), "docking_main_scan 0");
  slide(dock->scan, 18);
  EXPECT_EQ(lesson_lines().back(), "docking_main_scan 0");
  flip(dock->scan_toggle, 1);
  EXPECT_EQ(lesson_lines().back(), "docking_main_scan 18");
  // The matching scan cannot pass 12, so a final order of 12 never pulls it.
  slide(match->final_order, 12);
  slide(match->scan, 12);
  EXPECT_EQ(lesson_lines().back(), "matching_main_scan 12");
  slide(match->final_order, 8);
  EXPECT_EQ(match->final_order->value(), 12);
  EXPECT_EQ(lesson_lines().back(), "matching_main_search 12");
  slide(match->scan, 6);
}

TEST_F(SearchPanels, SolutionSliderViewsItsNumber) {
  slide(dock->soln, 3);
  slide(match->soln, 2);
  EXPECT_EQ(lesson_lines(), (std::vector<std::string>{"view_docking_solution 3", "view_matching_solution 2"}));
}

// The mirrors: the maximum follows each count up to 128; a number is shown
// from 1 unless it is 128 or more, or already shown.
TEST_F(SearchPanels, MirrorsFollowTheCore) {
  struct mirror {
    const char *name;
    void (*max)(int);
    void (*solution)(int);
    search_panel *p;
    int counts[3], maxima[3];
  } mirrors[] = {
      {"docking", post_docking_max, post_docking_solution, dock, {500, 60, 100}, {128, 60, 100}},
      {"matching", post_matching_max, post_matching_solution, match, {200, 20, 90}, {128, 20, 90}},
  };
  for (const auto &m : mirrors) {
    SCOPED_TRACE(m.name);
    for (int k = 0; k < 3; k++) {
      m.max(m.counts[k]);
      EXPECT_EQ(m.p->soln->maximum(), m.maxima[k]);
    }
    m.max(128);
    m.solution(-1);
    m.solution(127);
    EXPECT_EQ(m.p->soln->value(), 0) << "128 is out of range";
    m.solution(4);
    EXPECT_EQ(m.p->soln->value(), 5);
    m.max(3);
    m.solution(9);
    EXPECT_EQ(m.p->soln->value(), 3) << "capped at the maximum";
    m.max(128);
  }
  EXPECT_TRUE(lesson_lines().empty()) << "mirrors post nothing";
}

// Activate posts the job; the loop runs it, and meanwhile the browsing keys
// post nothing; afterwards the slider browses the solutions. The job runs
// twice: at the second one's start report the first one's results are
// still there for a key to select among.
TEST_F(PanelJobs, DockingRunsFromTheLoopWithoutKeys) {
  std::string lines = tiny_docking_lines();
  run_line(lines.substr(0, lines.find("ACTIVATE_DOCKING")));
  tiny_docking_settings();
  EXPECT_EQ(run_from(dock, "activate_docking"), 1);
  ASSERT_GT(docking.n_solutions, 1);
  reports_in_job = keys_used = 0;
  EXPECT_EQ(run_from(dock, "activate_docking"), 1);
  std::vector<std::string> before = lesson_lines();
  ASSERT_GT(reports_in_job, 0) << "the search reported no progress";
  EXPECT_EQ(keys_used, 10) << "the keys are taken, and dropped";
  EXPECT_EQ(before.back(), "activate_docking") << "a key recorded a line during the job";
  EXPECT_EQ(shown_after_keys, shown_before_keys) << "a key selected a solution during the job";
  ASSERT_GT(docking.n_solutions, 1);
  int numbers = solution_numbers() < 128 ? solution_numbers() : 128;
  EXPECT_EQ(dock->soln->maximum(), numbers);
  EXPECT_EQ(dock->soln->value(), 1) << "the first solution is shown";
  message_capture quiet;
  shoot_view();  // the window shown once, and its size recorded
  view_shot first = shoot_view();
  ASSERT_GT(first.drawn(), 0) << "the pair is not drawn";
  // A second picture of the same solution differs only where the view's
  // text changes between frames: the measure of what is not the scene.
  long noise = shoot_view().differing(first);
  before = lesson_lines();
  slide(dock->soln, 2);
  EXPECT_EQ(lesson_lines().back(), "view_docking_solution 2");
  EXPECT_EQ(app.selected_solution, 1);
  EXPECT_GT(shoot_view().differing(first), 10 * noise + 100) << "the second solution looks like the first";
  EXPECT_FALSE(gui_block_mode()) << "the panels are live again";
  EXPECT_EQ(gui_key_down(FL_Page_Down), 1);
  EXPECT_EQ(lesson_lines().size(), before.size() + 2) << "after the job the keys post again";
}

TEST_F(PanelJobs, MatchingEndsBrowsableByItsSlider) {
  std::string lines = tiny_docking_lines();
  run_line(lines.substr(0, lines.find("DOCKING_MAIN_SCAN")) +
           "MATCHING_MAIN_SCAN 0\nMATCHING_MAIN_SEARCH 6\nMATCHING_GRID_SIZE 1.2\n"
           "MATCHING_RECEPTOR_SAMPLES 42\nMATCHING_LIGAND_SAMPLES 42\nMATCHING_ALPHA_SAMPLES 64\n"
           "MATCHING_R12_RANGE 2\nMATCHING_R12_STEP 1.0\nMAX_MATCHING_SOLUTIONS 20\n");
  tiny_docking_settings();
  EXPECT_EQ(run_from(match, "activate_matching"), 2);
  ASSERT_GT(docking.n_solutions, 1);
  EXPECT_EQ(app.job_kind, 1);
  int numbers = solution_numbers() < 128 ? solution_numbers() : 128;
  EXPECT_EQ(match->soln->maximum(), numbers);
  EXPECT_EQ(match->soln->value(), 1);
  message_capture quiet;
  slide(match->soln, numbers);  // the last: matching clusters may be few
  EXPECT_EQ(lesson_lines().back(), "view_matching_solution " + std::to_string(numbers));
  EXPECT_EQ(app.selected_solution, numbers - 1);
}
