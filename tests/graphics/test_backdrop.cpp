// The backdrop and the axes, drawn under Xvfb with Mesa's software OpenGL
// and read back as feedback.
#include <gtest/gtest.h>  // before X11

#include "vok_backdrop.h"
#include "vok_colours.h"
#include "vok_gl_server.h"
#include "vok_graphics_hooks.h"
#include "vok_molecule.h"
#include "vok_state.h"
#include "vok_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

gl_server server;
const int kRoom = 1 << 18;

class Backdrop : public ::testing::Test {
protected:
  int red = 0, blue = 0, white = 0, grey20 = 0;
  static void SetUpTestSuite() {
    setenv("VOK_ROOT", VOK_SOURCE_DIR, 0);  // the colour table
    vok_molecule_install_hooks();           // colour numbers reach GL
    vok_graphics_install_hooks();
    if (!server.start(64)) server.stop();
  }
  static void TearDownTestSuite() { server.stop(); }
  void SetUp() override {
    ASSERT_NE(server.ctx, nullptr) << "no X server with GLX could be started (is Xvfb installed?)";
    red = vok_rgb_s2n("red"), blue = vok_rgb_s2n("blue"), white = vok_rgb_s2n("white");
    grey20 = vok_rgb_s2n("grey20");
    gl_ortho_view(40, 100);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    gl_error();
  }
  void TearDown() override {
    vok_delete_background();
    vok_delete_axes();
    glDisable(GL_LIGHTING);
  }
};

// The colours set, in order, as 0..1 triples.
std::vector<std::vector<float>> colours(const std::vector<feedback_item> &items) {
  std::vector<float> t = passed(items);
  std::vector<std::vector<float>> out;
  for (size_t k = 0; k + 3 < t.size(); k++)
    if (t[k] == VOK_TOKEN_COLOUR) out.push_back({t[k + 1], t[k + 2], t[k + 3]}), k += 3;
  return out;
}

std::vector<float> rgb(int n) {
  float f[3];
  vok_rgb_n2f(n, f);
  return {f[0], f[1], f[2]};
}

// The text tokens' first characters.
std::string labels(const std::vector<feedback_item> &items) {
  std::vector<float> t = passed(items);
  std::string s;
  for (size_t k = 0; k + 2 < t.size(); k++)
    if (t[k] == VOK_TOKEN_TEXT) {
      unsigned word;
      std::memcpy(&word, &t[k + 2], 4);
      s += (char)(word >> 24);
    }
  return s;
}

}  // namespace

// Five walls of 12 x 12 cells and four edges; the cells alternate between
// grey20 and the background colour. The list is built again when any of
// what it was compiled from changes: the four values, and the background
// colour, which a list kept for the same box would go on showing.
TEST_F(Backdrop, EqualValuesCompileOneList) {
  // Built and drawn in feedback mode, so that the list holds the colour
  // tokens.
  auto build_and_draw = [](double far) {
    return feedback(
        [far] {
          vok_create_background(40, 30, 20, far);
          vok_draw_background();
        },
        kRoom);
  };
  app.background_colour = blue;
  auto items = build_and_draw(-20);
  EXPECT_EQ(count(items, GL_LINE_TOKEN), 4);
  auto c = colours(items);
  ASSERT_EQ(c.size(), 5u * 144 + 1);
  // Ceiling first: grey20, then the background, and the second row starts
  // with the background (a chequerboard).
  EXPECT_EQ(c[0], rgb(grey20));
  EXPECT_EQ(c[1], rgb(blue));
  EXPECT_EQ(c[12], rgb(blue));
  EXPECT_EQ(c[13], rgb(grey20));
  EXPECT_EQ(c[144], rgb(blue)) << "the floor starts with the background";
  EXPECT_EQ(c.back(), rgb(blue)) << "the edges";
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE)) << "culling is put back";

  app.background_colour = red;
  c = colours(build_and_draw(-20));
  ASSERT_EQ(c.size(), 5u * 144 + 1);
  EXPECT_EQ(c[1], rgb(red)) << "a new background colour, the same box";
  EXPECT_EQ(c.back(), rgb(red));
  EXPECT_EQ(colours(build_and_draw(-21)).back(), rgb(red));
  vok_delete_background();
  EXPECT_EQ(feedback([] { vok_draw_background(); }).size(), 0u);
  app.background_colour = 0;
}

// Seen from inside the box, every wall shows its cells: the backdrop is
// drawn culled, so each wall must face the inside. Looking along -z at the
// back wall, and turned to face each of the others in turn, the view shows
// that wall's 144 cells alone (the walls across it are edge on or behind).
TEST_F(Backdrop, EveryWallFacesTheInside) {
  struct row {
    const char *wall;
    double angle, x, y;
  } rows[] = {{"back", 0, 1, 0},  {"floor", 90, 1, 0}, {"ceiling", -90, 1, 0},
              {"left", 90, 0, 1}, {"right", -90, 0, 1}};
  vok_create_background(40, 40, 20, -20);
  for (const row &r : rows) {
    glLoadIdentity();
    glRotated(r.angle, r.x, r.y, 0);
    auto items = feedback([] { vok_draw_background(); }, kRoom);
    EXPECT_EQ(count(items, GL_POLYGON_TOKEN), 2 * 144) << r.wall;  // two triangles a cell
  }
  glLoadIdentity();
}

// A view of no width gives walls of no area, not NaN normals.
TEST_F(Backdrop, ZeroWidthViewDrawsNoNaN) {
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  vok_create_background(0, 0, 20, -20);
  auto items = feedback([] { vok_draw_background(); }, kRoom);
  EXPECT_TRUE(finite_vertices(items));
  EXPECT_EQ(gl_error(), (GLenum)GL_NO_ERROR);
}

// Axis styles: 2 arrows, 1 lines, anything else the labels alone.
TEST_F(Backdrop, AxisStyles) {
  struct row {
    int style, lines, polygons;
  } rows[] = {{0, 0, 0}, {1, 3, 0}, {2, -1, -1}, {7, 0, 0}};
  for (const row &r : rows) {
    auto items = feedback([&] { vok_draw_axes(r.style, white, red, 12.0f); }, kRoom);
    EXPECT_EQ(labels(items), "XYZ") << r.style;
    if (r.lines >= 0) {
      EXPECT_EQ(count(items, GL_LINE_TOKEN), r.lines) << r.style;
    }
    if (r.polygons >= 0) {
      EXPECT_EQ(count(items, GL_POLYGON_TOKEN), r.polygons) << r.style;
    } else {
      EXPECT_GT(count(items, GL_POLYGON_TOKEN), 0) << r.style;
    }
  }
  // Lines from the origin to 25 size / 12 along each axis: +x, +y, +z.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glRotated(-90, 1, 0, 0);  // z up the screen, y into it
  auto items = feedback([&] { vok_draw_axes(1, white, red, 12.0f); }, kRoom);
  std::vector<std::vector<float>> ends;
  for (auto &it : items)
    if (it.token == GL_LINE_TOKEN || it.token == GL_LINE_RESET_TOKEN)
      ends.push_back({it.values[3] - 32, it.values[4] - 32});
  ASSERT_EQ(ends.size(), 3u);
  const float unit = 25 * 32 / 40.0f;  // 25 units in a view of +-40 over 64 pixels
  EXPECT_NEAR(ends[0][0], unit, 1e-3);  // x to the right
  EXPECT_NEAR(ends[1][0], 0, 1e-3);     // y into the screen
  EXPECT_NEAR(ends[1][1], 0, 1e-3);
  EXPECT_NEAR(ends[2][1], unit, 1e-3);  // z up
  glLoadIdentity();
}

// Arrows are outlined in the background colour only when lighting was off
// as the list was built; the same arguments replay that list whatever the
// lighting is now, and a new background colour rebuilds it.
TEST_F(Backdrop, ArrowsOutlinedOnlyWhenLightingWasOff) {
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  auto lit = feedback([&] { vok_draw_axes(2, white, red, 12.0f); }, kRoom);
  EXPECT_EQ(count(lit, GL_LINE_TOKEN), 0);
  EXPECT_GT(count(lit, GL_POLYGON_TOKEN), 0);
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING)) << "lighting is left as it was";

  glDisable(GL_LIGHTING);
  auto replay = feedback([&] { vok_draw_axes(2, white, red, 12.0f); }, kRoom);
  EXPECT_EQ(count(replay, GL_LINE_TOKEN), 0) << "the list built under lighting is kept";

  // Replaying the list built under lighting switched it back on.
  glDisable(GL_LIGHTING);
  auto rebuilt = feedback([&] { vok_draw_axes(2, white, blue, 12.0f); }, kRoom);
  // Per arrow: two faces of a 7-point strip and a cross line (6 + 1 each),
  // five side edges and two cap lines.
  EXPECT_EQ(count(rebuilt, GL_LINE_TOKEN), 3 * (2 * 7 + 5 + 2));
  auto c = colours(rebuilt);
  EXPECT_NE(std::find(c.begin(), c.end(), rgb(blue)), c.end()) << "outlined in the new background";
  EXPECT_EQ(std::find(c.begin(), c.end(), rgb(red)), c.end());
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_EQ(gl_error(), (GLenum)GL_NO_ERROR);
}
