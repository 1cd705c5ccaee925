// The start-up logo, drawn under Xvfb with Mesa's software OpenGL into a
// projection in pixels centred on the view, as the renderer sets it up.
#include <gtest/gtest.h>  // before X11

#include "../runtime/vok_capture.h"
#include "vok_gl_server.h"
#include "picture_files.h"
#include "vok_help.h"

namespace {

const int W = 732, H = 532;

gl_server server;

void centred_view(int w, int h) {
  glViewport(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-(w / 2), w - w / 2, -(h / 2), h - h / 2, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

// The logo of the test: 101 x 40, the top 10 rows green, below them red on
// the left half and blue on the right. An odd width has rows of 303 bytes,
// which GL's default unpack alignment of 4 would take as 304.
const int LW = 101, LH = 40;
int logo_byte(int x, int y, int k) {
  int rgb[3] = {0, 0, 0};
  if (y < 10)
    rgb[1] = 200;
  else
    rgb[x < LW / 2 ? 0 : 2] = 220;
  return rgb[k];
}

bool near_colour(const unsigned char *p, int r, int g, int b, int tol) {
  return std::abs(p[0] - r) <= tol && std::abs(p[1] - g) <= tol && std::abs(p[2] - b) <= tol;
}

}  // namespace

// Its whole life in one process, as the logo is looked for once a run: set
// up and drawn centred and upright in a large view; in a view of 400 x 400
// the planet picture instead, announced once; after closing, nothing.
TEST(Logo, DrawnUnshearedThenPlanetVokOnceThenClosed) {
  struct at_end {
    ~at_end() {
      unsetenv("VOK_DATA");
      server.stop();
    }
  } stop;  // however the test ends
  ASSERT_TRUE(server.start(W, H)) << "no X server with GLX could be started (is Xvfb installed?)";
  scratch_dir data;
  ASSERT_TRUE(write_jpeg_fixture(data.file("vok_logo1.jpg"), LW, LH, JCS_RGB, 3, logo_byte));
  setenv("VOK_DATA", data.path.c_str(), 1);
  message_capture said;
  vok_logo_setup();

  centred_view(W, H);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  vok_draw_logo(W, H);
  GLint alignment = 0;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  EXPECT_EQ(alignment, 4) << "the caller's unpack state is kept";
  auto px = read_pixels(W, H);
  auto at = [&](int x, int y) { return &px[((size_t)y * W + x) * 3]; };  // y from the bottom
  int x0 = W / 2 - LW / 2, y0 = H / 2 - LH / 2;                          // the logo's lower-left pixel
  for (int row = 0; row < LH - 14; row++) {  // bottom row up to below the green band's blur
    EXPECT_TRUE(near_colour(at(x0 + 5, y0 + row), 220, 0, 0, 40)) << "row " << row << " left";
    EXPECT_TRUE(near_colour(at(x0 + 40, y0 + row), 220, 0, 0, 40)) << "row " << row << " left";
    EXPECT_TRUE(near_colour(at(x0 + 60, y0 + row), 0, 0, 220, 40)) << "row " << row << " right";
    EXPECT_TRUE(near_colour(at(x0 + 95, y0 + row), 0, 0, 220, 40)) << "row " << row << " right";
  }
  EXPECT_TRUE(near_colour(at(x0 + 50, y0 + LH - 3), 0, 200, 0, 40)) << "green on top";
  EXPECT_TRUE(near_colour(at(x0 - 2, y0 + 5), 0, 0, 0, 0)) << "nothing beside it";
  EXPECT_TRUE(near_colour(at(x0 + 50, y0 + LH + 2), 0, 0, 0, 0)) << "nothing above it";
  EXPECT_EQ(said.text(), "");

  // A small view: the planet, its first row at the view's top, on a clear
  // of its own last pixel's colour; the message comes once.
  for (int frame = 0; frame < 2; frame++) {
    centred_view(400, 400);
    vok_draw_logo(400, 400);
  }
  EXPECT_EQ(occurrences(said.text(), "Planet Vok.\n"), 1u) << said.text();
  jpeg_picture planet = read_jpeg(std::string(VOK_SOURCE_DIR) + "/data/vok_logo2.jpg");
  ASSERT_TRUE(planet.ok);
  ASSERT_EQ(planet.width, 400);
  ASSERT_EQ(planet.height, 400);
  px = read_pixels(W, H);
  long differ = 0;
  for (int y = 0; y < 400; y++)
    for (int x = 0; x < 400; x++)
      differ += !near_colour(at(x, 399 - y), planet.rgb[(y * 400 + x) * 3], planet.rgb[(y * 400 + x) * 3 + 1],
                             planet.rgb[(y * 400 + x) * 3 + 2], 1);
  EXPECT_EQ(differ, 0);

  vok_close_logo();
  centred_view(W, H);
  vok_draw_logo(W, H);
  EXPECT_EQ(count_colour(read_pixels(W, H), 0, 0, 0, 0), (long)W * H) << "nothing after closing";
  EXPECT_EQ(gl_error(), (GLenum)GL_NO_ERROR);
}
