// The drawing fixture itself: a view larger than the server's screen reads
// back whole, colour feedback carries each vertex's colour, a selection pass
// returns the name stack, and GL errors are caught and drained.
#include <gtest/gtest.h>  // before X11

#include "vok_gl_server.h"

namespace {

gl_server server;

class GlFixture : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (!server.start(732, 532)) server.stop();
  }
  static void TearDownTestSuite() { server.stop(); }
  void SetUp() override {
    ASSERT_NE(server.ctx, nullptr) << "no X server with GLX could be started (is Xvfb installed?)";
    gl_ortho_view(1, 1);
  }
};

void unit_quad(float x0, float y0, float x1, float y1) {
  glBegin(GL_QUADS);
  glVertex2f(x0, y0), glVertex2f(x1, y0), glVertex2f(x1, y1), glVertex2f(x0, y1);
  glEnd();
}

}  // namespace

// The right half painted red on a blue background: exactly half the pixels
// of the full 732x532 view are red, though the screen is only 320x240.
TEST_F(GlFixture, ReadsBackAViewLargerThanTheScreen) {
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glColor3f(1, 0, 0);
  unit_quad(0, -1, 1, 1);
  auto rgb = read_pixels(server.width, server.height);
  EXPECT_EQ(count_colour(rgb, 255, 0, 0), 366L * 532);
  EXPECT_EQ(count_colour(rgb, 0, 0, 255), 366L * 532);
  EXPECT_EQ(rgb[0], 0);  // bottom-left pixel, background
  EXPECT_EQ(rgb[rgb.size() - 3], 255);  // top-right pixel, red
  EXPECT_EQ(gl_error(), (GLenum)GL_NO_ERROR);
}

TEST_F(GlFixture, ColourFeedbackCarriesEachVertexColour) {
  auto items = feedback(
      [] {
        glBegin(GL_LINES);
        glColor3f(1, 0, 0), glVertex2f(-0.5f, 0);
        glColor3f(0, 1, 0), glVertex2f(0.5f, 0);
        glEnd();
      },
      256, GL_3D_COLOR);
  ASSERT_EQ(items.size(), 1u);
  ASSERT_EQ(items[0].values.size(), 14u);
  EXPECT_FLOAT_EQ(items[0].values[3], 1);   // first vertex red
  EXPECT_FLOAT_EQ(items[0].values[11], 1);  // second vertex green
  EXPECT_NEAR(items[0].values[0], 183, 0.5);  // x = -0.5 maps to a quarter of 732
}

TEST_F(GlFixture, SelectionReturnsTheNameStackOfEachHit) {
  auto hits = select_hits([] {
    glPushName(7);
    glPushName(3);
    unit_quad(-0.5f, -0.5f, 0.5f, 0.5f);
    glPopName();
    glLoadName(9);
    unit_quad(-0.5f, -0.5f, 0.5f, 0.5f);
  });
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].names, (std::vector<unsigned>{7, 3}));
  EXPECT_EQ(hits[1].names, (std::vector<unsigned>{9}));
}

TEST_F(GlFixture, ErrorsAreReportedOnceThenDrained) {
  glBegin(GL_LINES);
  glEnd();
  glEnd();  // GL_INVALID_OPERATION outside glBegin
  EXPECT_EQ(gl_error(), (GLenum)GL_INVALID_OPERATION);
  EXPECT_EQ(gl_error(), (GLenum)GL_NO_ERROR);
}
