// OpenGL call wrappers: the print tokens in a real feedback buffer.
//
// The test starts its own X server (Xvfb, Mesa's software renderer behind
// GLX) on a display number the server picks, makes a GL context on an
// unmapped window, and stops the server when it ends.
#include <gtest/gtest.h>  // before X11, whose macros (None, Bool) it would meet

#include "vok_gl.h"
#include "vok_gl_geom.h"
#include "vok_gl_server.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

gl_server server;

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
  // The reader's side gives the characters back in order.
  char text[9] = {0};
  vok_gl_text_chars(v[2], text);
  vok_gl_text_chars(v[3], text + 4);
  EXPECT_STREQ(text, "ABCD");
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
