// The main window built in-process: its buttons, sliders and menu called
// back as a click would, what they post read back from the lesson.
#include <gtest/gtest.h>  // before X11
#include "vok_test_states.h"

#include "gui_fixture.h"
#include "vok_display.h"
#include "vok_file_browser.h"
#include "vok_gui.h"
#include "vok_gui_shims.h"
#include "vok_jobs.h"
#include "vok_path.h"
#include "vok_post.h"
#include "vok_widgets.h"

#include <FL/Fl_Bitmap.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Slider.H>
#include <FL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

namespace {

class MainWindow : public window_test {
protected:
  static void press(const char *word) { gui_display_widget(word)->do_callback(); }
  static void slide(const char *word, double v) {
    Fl_Valuator *s = (Fl_Valuator *)gui_display_widget(word);
    s->value(v);
    s->do_callback();
  }
};

}  // namespace

TEST_F(MainWindow, OpensAsTheProgramsWindowWithItsView) {
  EXPECT_STREQ(gui_main_window()->label(), "Vok 5.1");
  EXPECT_EQ(gui_main_window()->w(), 800);
  EXPECT_EQ(gui_main_window()->h(), 600);
  ASSERT_NE(gui_view(), nullptr);
  EXPECT_EQ(gui_view()->w(), 732);
  EXPECT_EQ(gui_view()->h(), 532);
}

// The view draws what is loaded: a receptor covers part of it, and closing
// everything leaves the background again.
TEST_F(MainWindow, ViewDrawsTheLoadedMolecule) {
  std::string receptor = std::string(VOK_SOURCE_DIR) + "/examples/2SNI/2SNI_r_u.pdb";
  post_text(kw("OPEN_RECEPTOR"), receptor.c_str());
  view_shot shot = shoot_view();
  ASSERT_EQ(shot.w, 732);
  ASSERT_EQ(shot.h, 532);
  int dx = 0, dy = 0;
  shot.extent(&dx, &dy);
  EXPECT_GT(shot.drawn(), 5000);
  EXPECT_GT(dx, 100);
  EXPECT_GT(dy, 100);
  post0("CLOSE_ALL");
  EXPECT_LT(shoot_view().drawn(), shot.drawn() / 10);
}

// Text in the view keeps its blanks: each one moves the raster position a
// blank's width, and leaves one bitmap, as every other character does (a
// picture's labels take one character a bitmap).
TEST_F(MainWindow, ViewTextKeepsItsBlanks) {
  shoot_view();  // the view shown, its context made
  gui_view()->make_current();
  gl_ortho_view(100, 1);
  gl_font(FL_HELVETICA, 14);
  // Making a font's lists can leave GL_OUT_OF_MEMORY behind under Mesa's
  // X font import (FLTK's doing, once a font): not this test's concern.
  while (glGetError() != GL_NO_ERROR) {
  }
  auto advance = [](const char *text) {
    float from[4], to[4];
    glRasterPos2f(-90, 0);
    glGetFloatv(GL_CURRENT_RASTER_POSITION, from);
    gui_write_glfont(text);
    glGetFloatv(GL_CURRENT_RASTER_POSITION, to);
    return to[0] - from[0];
  };
  float blank = (float)gl_width(" ");
  EXPECT_GT(blank, 0);
  EXPECT_GT(advance("AB"), 0);
  EXPECT_FLOAT_EQ(advance("A B"), advance("AB") + blank);
  EXPECT_FLOAT_EQ(advance("A  B "), advance("AB") + 3 * blank);
  auto items = feedback([] {
    glRasterPos2f(-90, 0);
    gui_write_glfont("a b  c");
  });
  EXPECT_EQ(count(items, GL_BITMAP_TOKEN), 6);
  EXPECT_EQ(gl_error(), (GLenum)GL_NO_ERROR);
}

// The score lines of a shown solution stay inside the view, with the
// axes beside them or without: a line too wide for the view in its font
// goes on below rather than past the right edge. The score's pixels are
// the difference between the view with the score and without it.
TEST_F(MainWindow, ScoreLinesStayInsideTheView) {
  std::string pair = std::string(VOK_SOURCE_DIR) + "/examples/1PPE/1PPE_";
  post_text(kw("OPEN_RECEPTOR"), (pair + "r_b-matched.pdb").c_str());
  post_text(kw("OPEN_LIGAND"), (pair + "l_b-matched.pdb").c_str());
  ASSERT_EQ(allocate_docking_solutions(&docking, 1), 1);
  docking.n_solutions = docking.n_clusters = 1;
  docking_solution &d = docking.solutions[0];
  d.r12 = 30.0f, d.bumps = -1, d.reference_rms = 12.34f;
  d.e_total = -12345.67f, d.e_shape = -2345.67f, d.e_force = -345.67f, d.e_air = -45.67f;
  d.v_shape = 1234.5f, d.v_clash = 123.4f;
  app.job_kind = 2;
  {
    message_capture quiet;
    ASSERT_EQ(select_solution(0), 0);
  }
  for (int axes : {1, 0}) {
    SCOPED_TRACE(axes ? "with axes" : "without axes");
    post_int("DISPLAY_AXES", axes);
    post_int("DISPLAY_SCORE", 0);
    view_shot plain = shoot_view();
    post_int("DISPLAY_SCORE", 1);
    view_shot scored = shoot_view();
    ASSERT_EQ(scored.w, 732);
    int right = -1;
    long score_pixels = 0;
    for (int y = scored.h / 2; y < scored.h; y++)  // the top half (rows run bottom up)
      for (int x = 0; x < scored.w; x++)
        if (!view_shot::near(scored.at(x, y), plain.at(x, y)[0], plain.at(x, y)[1], plain.at(x, y)[2], 2))
          right = std::max(right, x), score_pixels++;
    EXPECT_GT(score_pixels, 500) << "no score drawn";
    EXPECT_LT(right, scored.w - 10) << "the score reaches the right edge";
  }
  post_int("DISPLAY_SCORE", 0);
  {
    message_capture quiet;
    select_solution(-1);
    post0("CLOSE_ALL");
  }
  delete_docking_solutions(&docking);
  app.job_kind = 0;
}

// Axes alternates from its first value 1; Score flips from 1.
TEST_F(MainWindow, StripButtonsFlipWhatTheyShow) {
  press("Axes");
  press("Axes");
  press("Axes");
  press("Score");
  EXPECT_EQ(lesson_lines(), (std::vector<std::string>{"display_axes 0", "display_axes 1", "display_axes 0",
                                                      "display_score 0"}));
}

TEST_F(MainWindow, ZoomSliderIsAPowerOfTen) {
  vok_update_state(state_id("NO_LOGO"));  // under the start-up logo zooming does nothing
  slide("Zoom", 100);
  press("DefaultZoom");
  EXPECT_EQ(lesson_lines(), (std::vector<std::string>{"zoom_factor 10.0000", "zoom_factor 1.0000"}));
  EXPECT_EQ(((Fl_Slider *)gui_display_widget("Zoom"))->value(), 0);
}

// The normal slider gives relative moves and springs back at its ends.
TEST_F(MainWindow, NormalSliderMovesByStepsAndSpringsBack) {
  activate_normal();
  EXPECT_TRUE(gui_display_widget("MoveNormal")->visible());
  for (int v = 10; v <= 50; v += 10) slide("MoveNormal", v);
  double total = 0;
  for (auto &line : lesson_lines()) total += atof(line.c_str() + strlen("move_normal "));
  EXPECT_NEAR(total, 0.5, 1e-9);
  slide("MoveNormal", 100);
  EXPECT_EQ(lesson_lines().back(), "move_normal 0.5000");
  EXPECT_EQ(((Fl_Slider *)gui_display_widget("MoveNormal"))->value(), 0);
  slide("MoveNormal", 10);
  EXPECT_EQ(lesson_lines().back(), "move_normal 0.1000");
  deactivate_normal();
  EXPECT_FALSE(gui_display_widget("MoveNormal")->visible());
}

TEST_F(MainWindow, AcceptedPointerModeChangesTheIndicator) {
  Fl_Image *before = ((Fl_Box *)gui_mode_indicator())->image();
  press("ID");
  EXPECT_EQ(app.pointer_mode, 3);
  Fl_Image *picking = ((Fl_Box *)gui_mode_indicator())->image();
  EXPECT_NE(picking, before);
  press("Pointer");
  EXPECT_EQ(app.pointer_mode, 1);
  EXPECT_EQ(((Fl_Box *)gui_mode_indicator())->image(), before);
  // With a solution shown, editing orientations is refused: the indicator
  // keeps the pointer.
  app.current_solution = 0;
  {
    message_capture quiet;
    press("EditMolecule");
  }
  app.current_solution = -1;
  EXPECT_EQ(app.pointer_mode, 1);
  EXPECT_EQ(((Fl_Box *)gui_mode_indicator())->image(), before);
}



// While a job runs the menu bar opens no menu, so every title shows greyed
// (the submenus a job must not reach are greyed too), and all come back.
TEST_F(MainWindow, BlockingGreysTheSubmenusAJobMustNotReach) {
  Fl_Menu_Bar *bar = gui_menu_bar();
  const char *const kTitles[] = {"File", "Controls", "Graphics", "Macros", "Help"};
  post_block_mode(1);
  for (const char *item : {"File/Open", "File/Close", "File/Save", "File/Print", "Macros"})
    EXPECT_FALSE(bar->find_item(item)->active()) << item;
  for (const char *item : {"File/Memory", "File/Cache", "File/Logging", "File/Progress", "File/Status", "File/Exit"})
    EXPECT_TRUE(bar->find_item(item)->active()) << item;
  for (const char *title : kTitles) EXPECT_FALSE(bar->find_item(title)->active()) << title;
  EXPECT_FALSE(gui_display_widget("EditMolecule")->active());
  EXPECT_TRUE(gui_display_widget("Pointer")->active());
  post_block_mode(0);
  EXPECT_TRUE(bar->find_item("File/Open")->active());
  for (const char *title : kTitles) EXPECT_TRUE(bar->find_item(title)->active()) << title;
  EXPECT_TRUE(gui_display_widget("EditMolecule")->active());
}

TEST_F(MainWindow, SavingAMacroNeedsLearningOn) {
  vok_close_cmd();
  message_capture messages;
  button_cb(nullptr, (void *)"Save Macro");
  EXPECT_NE(messages.text().find("You need to select \"Learn\" before you can \"Save\"."), std::string::npos);
  Fl_Widget *browser = gui_fsb_widget(7);
  EXPECT_TRUE(!browser || !browser->visible());
}

TEST_F(MainWindow, BrowsersOpenWherePathsPointAndPostWhatIsChosen) {
  unsetenv("VOK_PDB");
  button_cb(nullptr, (void *)"Open Receptor");
  EXPECT_EQ(std::string(gui_browser_dir("Open Receptor")), std::string(VOK_SOURCE_DIR) + "/examples");
  ASSERT_NE(gui_fsb_widget(7), nullptr);
  EXPECT_STREQ(gui_fsb_widget(7)->label(), "Open Receptor");
  gui_fsb_widget(6)->do_callback();  // Dismiss
  message_capture messages;
  open_file_cb("Save Summary", "/nonexistent/run.sum");
  EXPECT_EQ(lesson_lines().back(), "save_summary /nonexistent/run.sum");
  open_file_cb("Print Poster", "a.ps");
  EXPECT_NE(messages.text().find("Unhandled action in open_file_cb(): Print Poster"), std::string::npos);
}

// The molecule browser starts in VOK_PDB when it is set (and not empty),
// else in the examples; an overlong VOK_PDB is cut, with a warning, to what
// the browser's directory holds. Each case starts as a fresh run would, with
// no remembered directory.
TEST_F(MainWindow, MoleculeBrowserStartsInVokPdb) {
  std::string examples = std::string(VOK_SOURCE_DIR) + "/examples";
  std::string own = examples + "/2SNI";
  std::string overlong = "/" + std::string(300, 'd');
  // A VOK_PDB too long to hold is refused by name, never cut to another
  // folder: the browser starts where the program runs.
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  struct {
    const char *value;  // null: unset
    std::string dir;
    bool warned;
  } cases[] = {{nullptr, examples, false},
               {"", examples, false},
               {own.c_str(), own, false},
               {overlong.c_str(), here, true}};
  for (auto &c : cases) {
    if (c.value) setenv("VOK_PDB", c.value, 1);
    else unsetenv("VOK_PDB");
    const_cast<char *>(gui_browser_dir("Open Receptor"))[0] = '\0';
    message_capture messages;
    button_cb(nullptr, (void *)"Open Receptor");
    std::string value = c.value ? c.value : "(unset)";
    EXPECT_EQ(std::string(gui_browser_dir("Open Receptor")), c.dir) << value;
    EXPECT_EQ(messages.text().find("Path name longer than") != std::string::npos, c.warned) << value;
    ASSERT_NE(gui_fsb_widget(6), nullptr);
    gui_fsb_widget(6)->do_callback();  // Dismiss
  }
  unsetenv("VOK_PDB");
}

TEST_F(MainWindow, UnknownWordsAndPanelsAreReported) {
  message_capture messages;
  button_cb(nullptr, (void *)"Teleport");
  panel_cb(nullptr, (void *)"Rotamers");
  panel_cb(nullptr, (void *)"Weather");
  const std::string &text = messages.text();
  EXPECT_NE(text.find("Unimplemented action in despatch_button():"), std::string::npos);
  EXPECT_NE(text.find("Teleport"), std::string::npos);
  EXPECT_NE(text.find("Rotamers not implemented yet."), std::string::npos);
  EXPECT_NE(text.find("Unimplemented action in despatch_panel():"), std::string::npos);
  EXPECT_NE(text.find("Weather"), std::string::npos);
}

TEST(ShellTimer, IntervalLeavesTheDrawTimeOutOfTheFramePeriod) {
  EXPECT_NEAR(gui_animation_interval(10, 0.03), 0.07, 1e-12);
  EXPECT_NEAR(gui_animation_interval(10, 0.2), 0.001, 1e-12);
}

// The average spans at most ten frames or a quarter of a second.
TEST(ShellTimer, FrameRateAveragesRecentFrames) {
  EXPECT_NEAR(gui_frame_rate_step(0.1, 0, 1), 10, 1e-9);
  EXPECT_NEAR(gui_frame_rate_step(0.1, 0, 0), 10, 1e-9);
  EXPECT_NEAR(gui_frame_rate_step(0.0, 0, 1), 1000, 1e-9);
  for (int i = 0; i < 20; i++) gui_frame_rate_step(0.02, 0, i == 0);
  EXPECT_NEAR(gui_frame_rate(), 50, 1e-6);
}

// Whether a release spins is read from the server's stamps on the drag's
// track, not from when the program got round to the events.
TEST(ReleaseSpin, ReleaseStandingStillDoesNotSpinByTheServerClock) {
  const unsigned long wrap = 0xFFFFFF00ul;  // 256 ms before the 32-bit clock wraps
  struct release_case {
    const char *name;
    std::vector<gui_track_point> track;  // press first
    gui_track_point release;
    int moving, dx, dy;
  } cases[] = {
      {"a flick shorter than the span", {{1000, 300, 300}, {1020, 320, 300}}, {1040, 340, 300}, 1, 40, 0},
      {"let go at the last motion's place while moving",
       {{1000, 300, 300}, {1100, 320, 300}, {1200, 340, 310}, {1300, 360, 320}},
       {1305, 360, 320}, 1, 20, 10},
      {"let go a second after the last motion", {{1000, 300, 300}, {1100, 340, 300}}, {2100, 340, 300}, 0, 0, 0},
      {"a click", {{1000, 300, 300}}, {1050, 300, 300}, 0, 0, 0},
      {"moving while the clock wraps", {{wrap, 300, 300}, {wrap + 0xF0, 320, 300}}, {0x10, 340, 300}, 1, 40, 0},
      {"standing still while the clock wraps", {{wrap, 300, 300}, {wrap + 0xF0, 340, 300}}, {0x200, 340, 300}, 0, 0, 0},
  };
  for (const auto &c : cases) {
    int dx = -1, dy = -1;
    int moving = gui_release_motion(&dx, &dy, c.track.data(), (int)c.track.size(), c.release);
    EXPECT_EQ(moving, c.moving) << c.name;
    EXPECT_EQ(dx, c.dx) << c.name;
    EXPECT_EQ(dy, c.dy) << c.name;
  }
}
