// The progress callback and its panel, driven by reports as a search would
// send them.
#include <gtest/gtest.h>  // before X11

#include "gui_fixture.h"
#include "label_layout.h"
#include "vok_display.h"
#include "vok_progress_panel.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

namespace {

enum { FOURIER, STERIC, FINAL, REFINEMENT, TOTAL, ABORT, DISMISS, ENABLE, POPUP, WINDOW };

float bar(int i) { return ((Fl_Progress *)gui_progress_widget(i))->value(); }
Fl_Widget *part(int i) { return gui_progress_widget(i); }

// Whether a call let pending events through: a timeout already due fires
// only in an event pass.
struct event_pass {
  int fired = 0;
  static void fire(void *self) { ((event_pass *)self)->fired = 1; }
  event_pass() { Fl::add_timeout(0.0, fire, this); }
  ~event_pass() { Fl::remove_timeout(fire, this); }
};

void post(const char *keyword, int value) { vok_update_state(vok_find_keyword(keyword)->id, value); }

// The clock the callback spaces its event passes by: each reading moves it
// on by `step` seconds (a second unless a test says otherwise, so that
// every report is due).
double now = 0.0, step = 1.0;
double test_clock(void) { return now += step; }

class Progress : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(gui_start());
    step = 1.0;
    gui_progress_clock(test_clock);
    post("ENABLE_PROGRESS", 1);
    post("POPUP_PROGRESS", 1);
  }
  void TearDown() override {
    gui_progress(0, 100.0f);
    gui_progress_clock(nullptr);
  }
};

}  // namespace

// Runs first: no start report has come yet in this process.
TEST_F(Progress, AReportBeforeAnyStartIsIgnoredWithoutAnEventPass) {
  event_pass pass;
  EXPECT_EQ(gui_progress(3, 50.0f), 0);
  EXPECT_EQ(pass.fired, 0);
  EXPECT_EQ(part(WINDOW), nullptr);  // nor is the panel built for it
}

TEST_F(Progress, EachPhaseFillsTheBarBeforeItAndTotalMovesOnItsOwn) {
  ASSERT_EQ(gui_progress(-1, 0.0f), 0);
  EXPECT_TRUE(part(WINDOW)->visible());
  EXPECT_TRUE(part(ABORT)->active());
  const struct {
    int stage;
    float percent;
    float want[5];  // the five bars after the report
  } steps[] = {
      {5, 40, {40, 0, 0, 0, 0}},      {4, 10, {100, 10, 0, 0, 0}},  {1, 25, {100, 10, 0, 0, 25}},
      {3, 30, {100, 100, 30, 0, 25}}, {2, 5, {100, 100, 100, 5, 25}}, {7, 90, {100, 100, 100, 5, 25}},
      {1, 50, {100, 100, 100, 5, 50}},
  };
  for (auto &s : steps) {
    SCOPED_TRACE(s.stage);
    event_pass pass;
    EXPECT_EQ(gui_progress(s.stage, s.percent), 0);
    EXPECT_EQ(pass.fired, 1);
    for (int i = 0; i < 5; i++) EXPECT_EQ(bar(i), s.want[i]) << i;
  }
  gui_progress(0, 100.0f);
  EXPECT_FALSE(part(WINDOW)->visible());
  EXPECT_FALSE(part(ABORT)->active());
}

TEST_F(Progress, AbortHoldsUntilTheNextStartWhichResetsEverything) {
  gui_progress(-1, 0.0f);
  gui_progress(5, 60.0f);
  gui_progress(4, 20.0f);
  part(ABORT)->do_callback();
  EXPECT_FALSE(part(ABORT)->active());
  EXPECT_EQ(gui_progress(4, 30.0f), 1);
  EXPECT_EQ(gui_progress(1, 10.0f), 1);
  EXPECT_EQ(gui_progress(0, 100.0f), 1);
  {
    // Inactive again: the last flag, still without an event pass.
    event_pass pass;
    EXPECT_EQ(gui_progress(3, 50.0f), 1);
    EXPECT_EQ(pass.fired, 0);
  }
  EXPECT_EQ(gui_progress(-1, 0.0f), 0);
  EXPECT_TRUE(part(ABORT)->active());
  for (int i = 0; i < 5; i++) EXPECT_EQ(bar(i), 0.0f) << i;
  EXPECT_EQ(gui_progress(4, 10.0f), 0);
}

TEST_F(Progress, WithoutPopUpThePanelStaysHiddenWhileItsBarsMove) {
  post("POPUP_PROGRESS", 0);
  gui_progress(-1, 0.0f);
  gui_progress(5, 70.0f);
  EXPECT_FALSE(part(WINDOW)->visible());
  EXPECT_EQ(bar(FOURIER), 70.0f);
  gui_progress(0, 100.0f);
  // File > Progress still shows it.
  panel_cb(nullptr, (void *)"Progress");
  EXPECT_TRUE(part(WINDOW)->visible());
  ((gui_panel *)part(WINDOW))->dismiss();
}

// Progress off hides the bars and keeps the panel down, but every report
// still lets the events through (the window stays alive during the search)
// and answers an Abort.
TEST_F(Progress, WithProgressOffTheBarsHideButEventsPassAndAbortIsHeard) {
  gui_progress(-1, 0.0f);
  gui_progress(0, 100.0f);
  // The panel's own toggle posts the state, which stores the flag.
  Fl_Button *enable = (Fl_Button *)part(ENABLE);
  enable->value(0);
  enable->do_callback();
  for (int stage : {-1, 5, 4, 3, 2, 1}) {
    event_pass pass;
    EXPECT_EQ(gui_progress(stage, 50.0f), 0) << stage;
    EXPECT_EQ(pass.fired, 1) << stage;
  }
  EXPECT_FALSE(part(WINDOW)->visible()) << "the panel popped up";
  for (int i = FOURIER; i <= TOTAL; i++) EXPECT_FALSE(part(i)->visible()) << i;
  EXPECT_TRUE(part(ABORT)->active());
  part(ABORT)->do_callback();
  EXPECT_EQ(gui_progress(3, 60.0f), 1);
  EXPECT_EQ(gui_progress(0, 100.0f), 1);
  enable->value(1);
  enable->do_callback();
  for (int i = FOURIER; i <= TOTAL; i++) EXPECT_TRUE(part(i)->visible()) << i;
}

// Reports come far faster than anyone can see them: events pass at most
// once every 30 ms of the clock, and always on a start, an end and a phase
// reaching 100 %. An Abort pressed meanwhile is seen at the next pass.
TEST_F(Progress, EventsPassAtMostEveryThirtyMillisecondsAndOnStartAndEnd) {
  step = 0.0;
  const struct {
    const char *what;
    double at;  // the clock at the report, seconds
    int stage;
    float percent;
    int passes;
  } reports[] = {
      {"start", 0.000, -1, 0, 1},
      {"just after", 0.001, 5, 10, 0},
      {"within the interval", 0.029, 5, 20, 0},
      {"past the interval", 0.031, 5, 30, 1},
      {"soon after", 0.032, 4, 1, 0},
      {"a phase done", 0.033, 4, 100, 1},
      {"total soon after", 0.034, 1, 50, 0},
      {"end", 0.035, 0, 100, 1},
      {"start again at once", 0.036, -1, 0, 1},
  };
  for (auto &r : reports) {
    SCOPED_TRACE(r.what);
    now = 1000.0 + r.at;
    event_pass pass;
    EXPECT_EQ(gui_progress(r.stage, r.percent), 0);
    EXPECT_EQ(pass.fired, r.passes);
  }
  // The bars move with every report, passed or not.
  now = 1000.037;
  gui_progress(3, 40.0f);
  EXPECT_EQ(bar(FINAL), 40.0f);
  // Abort pressed during a pass: the next reports return it, and the next
  // pass would too.
  part(ABORT)->do_callback();
  now = 1000.038;
  EXPECT_EQ(gui_progress(3, 41.0f), 1);
  now = 1000.080;
  EXPECT_EQ(gui_progress(3, 42.0f), 1);
}

// A press on the menu bar brings up the panel while a job runs, and the
// end report's event pass is still within the job: a press that lands
// there (a user reaching for a menu as the job ends) once brought the panel
// back after the report had put it away, and it stayed after the job. The
// press comes as a due timeout, which fires in that pass.
TEST_F(Progress, APressInTheEndReportsPassLeavesNoPanelAfterTheJob) {
  gui_progress(-1, 0.0f);
  ASSERT_TRUE(part(WINDOW)->visible());
  Fl::add_timeout(0.0, [](void *) { gui_create_progress(); });
  event_pass pass;
  gui_progress(0, 100.0f);
  ASSERT_EQ(pass.fired, 1) << "the end report let no events through";
  EXPECT_FALSE(part(WINDOW)->visible()) << "the panel stayed after the job";
}

// The panel is on the screen and drawn when the start report returns: the
// search's first phase may send nothing for a second or two. Read back from
// the server at once, the five bars show their own colour, not the blank of
// a window mapped but never drawn.
TEST_F(Progress, StartShowsThePanelDrawn) {
  gui_progress(-1, 0.0f);
  gui_progress(0, 100.0f);  // built, then put away
  ASSERT_FALSE(part(WINDOW)->visible());
  gui_progress(-1, 0.0f);
  Fl_Window *win = (Fl_Window *)part(WINDOW);
  ASSERT_TRUE(win->shown());
  XImage *image = XGetImage(fl_display, fl_xid(win), 0, 0, (unsigned)win->w(), (unsigned)win->h(), AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  uchar r, g, b;
  Fl::get_color(part(FOURIER)->color(), r, g, b);
  unsigned long colour = ((unsigned long)r << 16) | ((unsigned long)g << 8) | b;
  long n = 0;
  for (int y = 0; y < win->h(); y++)
    for (int x = 0; x < win->w(); x++) n += (XGetPixel(image, x, y) & 0xFFFFFF) == colour;
  XDestroyImage(image);
  EXPECT_GT(n, 5L * part(FOURIER)->w() * part(FOURIER)->h() / 2);
}

// The labels of the toggles, bars and buttons show whole, clear of each
// other.
TEST_F(Progress, EveryLabelShowsWhole) {
  gui_create_progress();
  EXPECT_EQ(label_faults((Fl_Window *)part(WINDOW)), std::vector<std::string>{});
  ((gui_panel *)part(WINDOW))->dismiss();
}
