// OpenGL call wrappers: the print tokens in a real feedback buffer.
//
// The test starts its own X server (Xvfb, Mesa's software renderer behind
// GLX) on a display number the server picks, makes a GL context on an
// unmapped window, and stops the server when it ends.
#include <gtest/gtest.h>  // before X11, whose macros (None, Bool) it would meet

#include "vok_gl.h"
#include "vok_gl_geom.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <csignal>
#include <dlfcn.h>
#include <link.h>
#include <fcntl.h>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Marks every library loaded so far as never to be unloaded. Mesa loads its
// driver when the context is made and unloads it when the display closes; the
// driver keeps buffers to the end, which the leak checker of a sanitizer build
// can only name (and tests/lsan.supp suppress) while the library is there.
int pin_library(dl_phdr_info *info, size_t, void *) {
  if (info->dlpi_name && info->dlpi_name[0]) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  return 0;
}

struct gl_server {
  pid_t pid = -1;
  Display *dpy = nullptr;
  Window win = 0;
  GLXContext ctx = nullptr;

  // Starts Xvfb on a display number of its own choosing: with -displayfd it
  // writes the number to the pipe once it accepts connections, so reading the
  // number is the whole wait.
  bool start() {
    int ready[2];
    if (pipe(ready)) return false;
    pid = fork();
    if (pid == 0) {
      close(ready[0]);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1), dup2(null, 2);
      std::string fd = std::to_string(ready[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "320x240x24", "-nolisten", "tcp",
             (char *)nullptr);
      _exit(127);
    }
    close(ready[1]);
    std::string number;
    char c;
    while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    if (pid < 0 || number.empty()) return false;  // no Xvfb, or it ended without a display
    dpy = XOpenDisplay((":" + number).c_str());
    if (!dpy) return false;
    int attributes[] = {GLX_RGBA, GLX_DEPTH_SIZE, 16, None};
    XVisualInfo *vi = glXChooseVisual(dpy, DefaultScreen(dpy), attributes);
    if (!vi) return false;
    XSetWindowAttributes wa{};
    wa.colormap = XCreateColormap(dpy, RootWindow(dpy, vi->screen), vi->visual, AllocNone);
    win = XCreateWindow(dpy, RootWindow(dpy, vi->screen), 0, 0, 64, 64, 0, vi->depth, InputOutput,
                        vi->visual, CWColormap, &wa);
    ctx = glXCreateContext(dpy, vi, nullptr, True);
    XFree(vi);
    bool current = ctx && glXMakeCurrent(dpy, win, ctx);
    dl_iterate_phdr(pin_library, nullptr);
    return current;
  }

  void stop() {
    if (dpy) {
      glXMakeCurrent(dpy, None, nullptr);
      if (ctx) glXDestroyContext(dpy, ctx);
      XCloseDisplay(dpy);
    }
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

gl_server server;

// One record of the feedback buffer: its token and the floats that follow.
struct feedback_item {
  int token;
  std::vector<float> values;
};

// Runs draw in feedback mode (GL_3D: 3 floats a vertex) and parses what came.
std::vector<feedback_item> feedback(void (*draw)()) {
  static GLfloat buffer[4096];
  glFeedbackBuffer(4096, GL_3D, buffer);
  vok_gl_set_mode(GL_FEEDBACK);
  draw();
  int n = vok_gl_set_mode(GL_RENDER);
  std::vector<feedback_item> items;
  for (int i = 0; i < n;) {
    feedback_item item{(int)buffer[i++], {}};
    int floats = 0;
    switch (item.token) {
    case GL_PASS_THROUGH_TOKEN: floats = 1; break;
    case GL_POINT_TOKEN: floats = 3; break;
    case GL_LINE_TOKEN:
    case GL_LINE_RESET_TOKEN: floats = 6; break;
    case GL_POLYGON_TOKEN: floats = 1 + 3 * (int)buffer[i]; break;
    default: floats = 3; break;
    }
    item.values.assign(buffer + i, buffer + i + floats);
    i += floats;
    items.push_back(item);
  }
  return items;
}

// The pass-through values, in order.
std::vector<float> passed(const std::vector<feedback_item> &items) {
  std::vector<float> v;
  for (auto &it : items)
    if (it.token == GL_PASS_THROUGH_TOKEN) v.push_back(it.values[0]);
  return v;
}

int count(const std::vector<feedback_item> &items, int token) {
  int n = 0;
  for (auto &it : items) n += it.token == token || (token == GL_LINE_TOKEN && it.token == GL_LINE_RESET_TOKEN);
  return n;
}

uint32_t bits(float f) {
  uint32_t u;
  memcpy(&u, &f, sizeof u);
  return u;
}

std::string drawn_text;
int record_text(const char *text) {
  drawn_text += text;
  return 1;
}

}  // namespace

class GlTokens : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (!server.start()) server.stop(), server = gl_server{};
  }
  static void TearDownTestSuite() { server.stop(); }
  void SetUp() override {
    ASSERT_NE(server.ctx, nullptr) << "no X server with GLX could be started (is Xvfb installed?)";
    vok_gl_set_text_hook(record_text);
    drawn_text.clear();
  }
};

TEST_F(GlTokens, TextPassesItsLengthAndPackedWords) {
  auto v = passed(feedback([] { vok_gl_string("CA"); }));
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0], 4100.0f);
  EXPECT_EQ(v[1], 1.0f);
  EXPECT_EQ(bits(v[2]), 0x43410000u);  // 'C' 'A' 0 0, first in the top byte
  v = passed(feedback([] { vok_gl_string("ABCD"); }));
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[1], 2.0f);
  EXPECT_EQ(bits(v[2]), 0x41424344u);
  EXPECT_EQ(bits(v[3]), 0u);  // a whole zero word ends a text of 4
  EXPECT_EQ(drawn_text, "CAABCD");
}

TEST_F(GlTokens, StylesPassTheirValues) {
  auto v = passed(feedback([] {
    vok_gl_linewidth(2.5f);
    vok_gl_pointsize(4.0f);
    vok_gl_colour3f(1, 0, 0);
    float c[3] = {0.25f, 0.5f, 1.0f};
    vok_gl_colour3fv(c);
    vok_glColour(0xFF0000FF);  // pure red, alpha 255
  }));
  std::vector<float> want = {4097, 2.5f, 4098, 4, 4099, 1, 0, 0, 4099, 0.25f, 0.5f, 1, 4099, 255, 0, 0};
  EXPECT_EQ(v, want);
}

TEST_F(GlTokens, NoTokensOutsideFeedbackMode) {
  // GL collects feedback, but the wrappers were told the mode is GL_RENDER.
  static GLfloat buffer[256];
  glFeedbackBuffer(256, GL_3D, buffer);
  glRenderMode(GL_FEEDBACK);
  vok_gl_linewidth(2.0f);
  vok_gl_colour3f(1, 1, 1);
  vok_glColour(0);
  vok_gl_string("CA");
  EXPECT_EQ(glRenderMode(GL_RENDER), 0);
  EXPECT_EQ(vok_gl_get_mode(), GL_RENDER);
  EXPECT_EQ(drawn_text, "CA");  // text is drawn in every mode
}

TEST_F(GlTokens, ModeIsRemembered) {
  static GLfloat buffer[16];
  glFeedbackBuffer(16, GL_3D, buffer);
  vok_gl_set_mode(GL_FEEDBACK);
  EXPECT_EQ(vok_gl_get_mode(), GL_FEEDBACK);
  vok_gl_set_mode(GL_RENDER);
  EXPECT_EQ(vok_gl_get_mode(), GL_RENDER);
}

TEST_F(GlTokens, EllipsoidDrawsDashesAndSurvivesNoSteps) {
  auto items = feedback([] { vok_draw_ellipsoid(0, 0.5, 0.4, 0.3, 1, 2, 3); });
  EXPECT_EQ(count(items, GL_LINE_TOKEN), 0);
  EXPECT_EQ(passed(items).size(), 12u);  // the three colours still set
  items = feedback([] { vok_draw_ellipsoid(4, 0.5, 0.4, 0.3, 1, 2, 3); });
  EXPECT_EQ(count(items, GL_LINE_TOKEN), 9);  // n + 2 = 6 vertices: 3 segments an ellipse
  items = feedback([] { vok_draw_circle_xy(8, 0.5); });
  EXPECT_EQ(count(items, GL_LINE_TOKEN), 8);
  items = feedback([] { vok_draw_circle_xy(0, 0.5); });
  EXPECT_EQ(count(items, GL_LINE_TOKEN), 0);
}

TEST_F(GlTokens, CrossArmsAroundThePoint) {
  auto items = feedback([] { vok_draw_cross(pt_make(0, 0, 0), 0.4); });
  ASSERT_EQ(count(items, GL_LINE_TOKEN), 3);
  // In window coordinates of the 64-pixel view the y and x arms, s/2 either
  // side of the point, span s x 32 pixels (the z arm runs along the view).
  const std::vector<float> &y = items[1].values, &x = items[2].values;
  EXPECT_NEAR(y[1] - y[4], 0.4f * 32, 1e-3);
  EXPECT_NEAR(x[0] - x[3], 0.4f * 32, 1e-3);
}
