// The widget classes, the layout pen, the registries, the colour conversions
// and the X visual and icon, built under a private X server.
#include <gtest/gtest.h>  // before X11

#include "../runtime/vok_capture.h"
#include "vok_gl_server.h"
#include "vok_test_util.h"
#include "vok_visual.h"
#include "vok_widgets.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <cstdlib>
#include <string>

namespace {

gl_server server;

class Widgets : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    server.screen = "1280x1024x24";
    if (!server.start(64)) server.stop();
    if (server.dpy) {
      setenv("DISPLAY", server.display.c_str(), 1);
      fl_open_display();
    }
  }
  static void TearDownTestSuite() { server.stop(); }
  void SetUp() override { ASSERT_NE(server.ctx, nullptr) << "no X server with GLX could be started"; }
};

void nothing(Fl_Widget *, void *) {}

// The registries keep what they are given for the life of the program, as
// the program keeps its panels: tests build registered windows and widgets
// on the heap and never free them.
template <class T, class... Args>
T &keep(Args... args) {
  return *new T(args...);
}

}  // namespace

TEST(WidgetColours, ConversionsClampRoundAndKeepBlackAnIndex) {
  unsigned char black[3] = {0, 0, 0}, red[3] = {1, 0, 0}, bytes[3];
  EXPECT_EQ(gui_rgba_b2c(black), (Fl_Color)56);
  EXPECT_EQ(gui_rgba_b2c(red), (Fl_Color)1 << 24);
  gui_rgb_d2b(1.2, -0.1, 0.5, bytes);
  EXPECT_EQ(bytes[0], 255);
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(bytes[2], 128);
  double r, g, b;
  unsigned char grey[3] = {51, 102, 255};
  gui_rgb_b2d(grey, &r, &g, &b);
  EXPECT_DOUBLE_EQ(r, 0.2);
  EXPECT_DOUBLE_EQ(g, 0.4);
  EXPECT_DOUBLE_EQ(b, 1.0);
}

// The pen: right-aligned widgets step down by their class's step; positioned
// ones move the pen below themselves, except the toggle, which advances from
// the old pen.
TEST_F(Widgets, PenPlacesRowsAndPresetsSetWidths) {
  auto &panel = keep<gui_panel>("Pen", 300, 400);
  EXPECT_EQ(gui_get_pen().x_pos, 170);
  EXPECT_EQ(gui_get_pen().y_pos, 10);
  gui_action action("Go", nothing);
  EXPECT_EQ(action.x(), 300 - gui_get_pen().w_action - 10);
  EXPECT_EQ(action.y(), 10);
  EXPECT_EQ(gui_get_pen().y_pos, 40);
  gui_slider slider("Size", 7.0, 0.0, 5.0, 1, nothing);
  EXPECT_EQ(slider.x(), 300 - 120 - 10);
  EXPECT_DOUBLE_EQ(slider.value(), 5.0);  // clamped into its range
  EXPECT_EQ(gui_get_pen().y_pos, 75);
  gui_toggle loose("Loose", 1, nothing);
  EXPECT_EQ(loose.x(), 10);
  EXPECT_EQ(gui_get_pen().y_pos, 96);
  panel.ypos(50);
  gui_toggle placed(40, 200, "Placed", 0, nothing);
  EXPECT_EQ(gui_get_pen().y_pos, 71);
  EXPECT_EQ(gui_get_pen().x_pos, 40);
  gui_input input(20, 300, "Text", nothing);
  EXPECT_EQ(gui_get_pen().y_pos, 335);
  EXPECT_EQ(input.when(), FL_WHEN_ENTER_KEY);
  panel.tiny();
  gui_choice choice("Pick", 0, nullptr, nothing);
  EXPECT_EQ(choice.w(), 55);
  EXPECT_EQ(choice.x(), 300 - 55 - 10);
  panel.end();
  // A new panel puts input, slider and choice widths back, not the action's.
  auto &next = keep<gui_panel>("Next", 200, 100);
  gui_pen pen = gui_get_pen();
  EXPECT_EQ(pen.w_input, 120);
  EXPECT_EQ(pen.w_slider, 120);
  EXPECT_EQ(pen.w_choice, 120);
  EXPECT_EQ(pen.w_action, 70);
  next.normal();
  next.end();
}

TEST_F(Widgets, BlockingGreysWidgetsAndMarkedMenuItems) {
  auto &panel = keep<gui_panel>("Block", 200, 200);
  auto &early = keep<gui_action>("Early", nothing);
  gui_register_block(&early);
  static int menu_blocked = -1;
  gui_set_menu_blocker([](int on) { menu_blocked = on; });
  post_block_mode(1);
  EXPECT_FALSE(early.active());
  EXPECT_EQ(menu_blocked, 1);
  auto &late = keep<gui_action>("Late", nothing);
  gui_register_block(&late);
  EXPECT_FALSE(late.active());  // a job is running
  post_block_mode(0);
  EXPECT_TRUE(early.active());
  EXPECT_TRUE(late.active());
  EXPECT_EQ(menu_blocked, 0);
  gui_set_menu_blocker(nullptr);
  panel.end();
}

TEST_F(Widgets, DragModeSetsWhenSlidersFire) {
  auto &panel = keep<gui_panel>("Drag", 200, 100);
  auto &slider = keep<gui_slider>("Rate", 1.0, 0.0, 10.0, 0, nothing);
  gui_register_drag(&slider);
  EXPECT_EQ(slider.when(), FL_WHEN_RELEASE);
  post_drag_mode(1);
  EXPECT_EQ(slider.when(), FL_WHEN_CHANGED);
  post_drag_mode(0);
  EXPECT_EQ(slider.when(), FL_WHEN_RELEASE);
  panel.end();
}

TEST_F(Widgets, WaitCursorIgnoresModesUntilANegativeOne) {
  gui_set_cursor(4);
  EXPECT_EQ(gui_cursor_mode(), 4);
  gui_set_cursor(1);
  EXPECT_EQ(gui_cursor_mode(), 4);
  gui_set_cursor(-1);
  EXPECT_EQ(gui_cursor_mode(), 0);
  gui_set_cursor(3);
  EXPECT_EQ(gui_cursor_mode(), 3);
  gui_set_cursor(0);
}

// The main window and every panel (26 in all) fit the registry.
TEST_F(Widgets, EveryWindowOfTheProgramRegisters) {
  message_capture messages;
  int before = gui_window_count();
  for (int i = before; i < 26; i++) keep<gui_panel>("Panel", 100, 100).end();
  EXPECT_EQ(gui_window_count(), std::max(before, 26));
  EXPECT_EQ(messages.text().find("Too many windows"), std::string::npos);
}

TEST_F(Widgets, StereoRequestFallsBackToThePlainVisual) {
  gui_request_stereo(1);
  XVisualInfo *vi = X11CheckVisual(fl_display, fl_screen);
  ASSERT_NE(vi, nullptr);
  EXPECT_EQ(gui_have_stereo(), 0);  // Xvfb offers no stereo visual
  int doublebuffer = 0;
  glXGetConfig(fl_display, vi, GLX_DOUBLEBUFFER, &doublebuffer);
  EXPECT_EQ(doublebuffer, 1);
  XFree(vi);
  gui_request_stereo(0);
}

// With every icon file present, the largest size a range allows is tried
// first; a manager that offers no sizes gets 48x48.
TEST(WindowIcon, PathFollowsTheManagersSizeRanges) {
  setenv("VOK_ROOT", VOK_SOURCE_DIR, 1);
  char path[1024];
  XIconSize range{};
  range.min_width = range.min_height = 32;
  range.max_width = range.max_height = 64;
  EXPECT_EQ(std::string(gui_icon_path(&range, 1, path, sizeof path)),
            std::string(VOK_SOURCE_DIR) + "/data/vok64x64.xpm");
  range.min_width = range.max_width = 85;
  range.min_height = range.max_height = 67;
  EXPECT_EQ(std::string(gui_icon_path(&range, 1, path, sizeof path)),
            std::string(VOK_SOURCE_DIR) + "/data/vok85x67.xpm");
  EXPECT_EQ(std::string(gui_icon_path(nullptr, 0, path, sizeof path)),
            std::string(VOK_SOURCE_DIR) + "/data/vok48x48.xpm");
}

TEST_F(Widgets, IconIsReadOnceAndAMissingFileIsReportedOnce) {
  gui_forget_icon();
  scratch_dir empty("icons");
  setenv("VOK_ROOT", empty.path.c_str(), 1);
  message_capture messages;
  EXPECT_EQ(gui_icon(), (Pixmap)0);
  EXPECT_EQ(gui_icon(), (Pixmap)0);
  std::string text = messages.text();
  EXPECT_NE(text.find("XpmReadFileToPixmap: "), std::string::npos);
  EXPECT_EQ(text.find("XpmReadFileToPixmap: "), text.rfind("XpmReadFileToPixmap: "));
  gui_forget_icon();
  setenv("VOK_ROOT", VOK_SOURCE_DIR, 1);
  EXPECT_NE(gui_icon(), (Pixmap)0);
}

// A server without GLX: the visual is refused with the error, in a child
// process, since FLTK keeps one display a process.
TEST(GuiVisual, AServerWithoutOpenGLIsRefused) {
  gl_server bare;
  bare.options = {"-extension", "GLX"};
  bool started = bare.start(16);  // the context fails, the server runs
  (void)started;
  ASSERT_FALSE(bare.display.empty());
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    dup2(out[1], 1);
    setenv("DISPLAY", bare.display.c_str(), 1);
    // The parent's FLTK display came with the fork: point FLTK at the bare one.
    Display *d = XOpenDisplay(bare.display.c_str());
    if (!d) _exit(2);
    fl_open_display(d);
    _exit(gui_open_visual(0) ? 0 : 1);
  }
  close(out[1]);
  std::string text;
  char c;
  while (read(out[0], &c, 1) == 1) text += c;
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  bare.stop();
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(text.find("*Error* The X server does not seem to have OpenGL. Exiting."), std::string::npos) << text;
}
