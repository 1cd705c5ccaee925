// The picture buffer, the PNG and JPEG writers and the JPEG reader. Views
// are drawn under Xvfb with Mesa's software OpenGL; the files are read back
// with libpng and libjpeg themselves, and compared with the frame buffer by
// properties (size, layout, colour counts), never with stored pictures.
#include <gtest/gtest.h>  // before X11

#include "../runtime/vok_capture.h"
#include "vok_gl_server.h"
#include "picture_files.h"
#include "vok_image.h"
#include "vok_vm.h"

#include <sys/stat.h>

namespace {

const int W = 732, H = 532;
const int BG[3] = {25, 51, 102};  // the view's background, as bytes

gl_server server;

bool exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// A view in pixel units: the background, a red band along the top 20 rows
// (away from the corners), a green triangle and a yellow square.
void draw_view(bool empty = false) {
  glViewport(0, 0, W, H);
  glClearColor(BG[0] / 255.0f, BG[1] / 255.0f, BG[2] / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, W, 0, H, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  if (empty) return;
  glColor3ub(255, 0, 0);
  glRecti(100, H - 20, W - 100, H);
  glColor3ub(0, 255, 0);
  glBegin(GL_TRIANGLES);
  glVertex2i(150, 100), glVertex2i(350, 100), glVertex2i(250, 300);
  glEnd();
  glColor3ub(255, 255, 0);
  glRecti(450, 150, 600, 300);
}

// The frame buffer read into a new image through vok_image_load.
rgb_image grab(void) {
  rgb_image img;
  vok_image_alloc(&img, W, H);
  glFinish();
  glReadBuffer(GL_BACK);
  vok_image_load(0, 0, &img);
  return img;
}

class Pictures : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (!server.start(W, H)) server.stop();
  }
  static void TearDownTestSuite() { server.stop(); }
  void SetUp() override {
    ASSERT_NE(server.ctx, nullptr) << "no X server with GLX could be started (is Xvfb installed?)";
  }
};

// The pixel at (x, y) from the top of a top-first block of width W.
const unsigned char *top_first(const std::vector<unsigned char> &rgb, int x, int y) {
  return &rgb[((size_t)y * W + x) * 3];
}

bool is_red(const unsigned char *p, int tol) { return p[0] >= 255 - tol && p[1] <= tol && p[2] <= tol; }

}  // namespace

// The writer must ask libpng for the version it is built against: any
// other major version is refused and no PNG could be written at all.
TEST_F(Pictures, PngOfAViewReadsBackAsEightBitRgbTopRowFirst) {
  for (bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "empty scene" : "scene");
    draw_view(empty);
    long frame_bg = count_colour(read_pixels(W, H), BG[0], BG[1], BG[2], 0);
    rgb_image img = grab();
    std::string path = scratch_path("view.png");
    message_capture said;
    ASSERT_EQ(vok_png_write(path.c_str(), &img), 1) << said.text();
    EXPECT_EQ(said.text(), "");
    vok_image_free(&img);

    png_picture png = read_png(path);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, W);
    EXPECT_EQ(png.height, H);
    EXPECT_EQ(png.bit_depth, 8);
    EXPECT_EQ(png.colour_type, 2);
    EXPECT_EQ(png.interlace, PNG_INTERLACE_NONE);
    const unsigned char *corner = png.at(0, 0);
    EXPECT_EQ(std::vector<int>(corner, corner + 3), std::vector<int>(BG, BG + 3));
    EXPECT_EQ(count_near(png.rgb, BG[0], BG[1], BG[2], 0), frame_bg);
    if (empty) {
      EXPECT_EQ(frame_bg, (long)W * H);
    } else {
      EXPECT_TRUE(is_red(png.at(W / 2, 0), 0)) << "the file's first row is the view's top";
      EXPECT_FALSE(is_red(png.at(W / 2, H - 1), 0));
    }
  }
}

TEST_F(Pictures, JpegOfAViewIsJfifWithTheBackgroundWithinTolerance) {
  draw_view();
  long frame_bg = count_colour(read_pixels(W, H), BG[0], BG[1], BG[2], 0);
  rgb_image img = grab();
  std::string path = scratch_path("view.jpg");
  message_capture said;
  ASSERT_EQ(vok_jpeg_write(path.c_str(), &img), 1) << said.text();
  vok_image_free(&img);

  jpeg_picture jpg = read_jpeg(path);
  ASSERT_TRUE(jpg.ok);
  EXPECT_TRUE(jpg.jfif);
  EXPECT_EQ(jpg.width, W);
  EXPECT_EQ(jpg.height, H);
  EXPECT_EQ(jpg.components, 3);
  // Lossy: colours move by a few steps, and the 8 x 8 blocks on an edge
  // blur it, so background within 8 steps, counted within 2% of the view.
  long jpg_bg = count_near(jpg.rgb, BG[0], BG[1], BG[2], 8);
  EXPECT_NEAR((double)jpg_bg, (double)frame_bg, 0.02 * W * H);
  EXPECT_TRUE(is_red(top_first(jpg.rgb, W / 2, 0), 16));
  EXPECT_FALSE(is_red(top_first(jpg.rgb, W / 2, H - 1), 16));
}

// One pixel through each file and back: the PNG exactly, the JPEG (read
// with Vok's reader) within the format's loss.
TEST_F(Pictures, OnePixelRoundTrips) {
  rgb_image img;
  vok_image_alloc(&img, 1, 1);
  img.pixels[0] = 200, img.pixels[1] = 100, img.pixels[2] = 50;
  std::string png_path = scratch_path("one.png"), jpg_path = scratch_path("one.jpg");
  ASSERT_EQ(vok_png_write(png_path.c_str(), &img), 1);
  ASSERT_EQ(vok_jpeg_write(jpg_path.c_str(), &img), 1);
  vok_image_free(&img);

  png_picture png = read_png(png_path);
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.width, 1);
  EXPECT_EQ(std::vector<int>(png.rgb.begin(), png.rgb.end()), (std::vector<int>{200, 100, 50}));

  rgb_image back{0, 0, nullptr};
  vok_jpeg_read(&back, jpg_path.c_str());
  ASSERT_NE(back.pixels, nullptr);
  EXPECT_EQ(back.width, 1);
  EXPECT_EQ(back.height, 1);
  EXPECT_NEAR(back.pixels[0], 200, 8);
  EXPECT_NEAR(back.pixels[1], 100, 8);
  EXPECT_NEAR(back.pixels[2], 50, 8);
  vok_image_free(&back);
}

// The read-back takes rows of exactly 3 * width bytes whatever the caller
// left in GL's pack state: an odd width would otherwise be read with
// padded rows, past the block.
TEST_F(Pictures, LoadReadsUnpaddedRowsOfAnOddWidth) {
  draw_view();
  glPixelStorei(GL_PACK_ALIGNMENT, 8);
  const int w = 101, h = 7;
  std::vector<unsigned char> block((size_t)w * h * 3 + 16, 0xAB);
  rgb_image img{w, h, block.data()};
  vok_image_load(W / 2 - 50, H - 23, &img);
  GLint alignment = 0;
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  EXPECT_EQ(alignment, 8) << "the caller's alignment is restored";
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  for (size_t i = (size_t)w * h * 3; i < block.size(); i++) EXPECT_EQ(block[i], 0xAB) << "past the block";
  // Rows 0-2 lie below the band, 3-6 in it (the band starts 20 rows down).
  for (int r = 0; r < h; r++)
    EXPECT_EQ(is_red(&block[((size_t)r * w + w - 1) * 3], 0), r >= 3) << "row " << r << ", last pixel";
}

// Files that cannot be created leave no file and say why, with the
// system's words; a full disk is reported instead of announced as written.
TEST_F(Pictures, WriteFailuresNameTheFileAndTheSystemError) {
  const std::string kLongPath = "/" + std::string(5000, 'p') + ".png";
  rgb_image img;
  vok_image_alloc(&img, 64, 64);
  for (int i = 0; i < 64 * 64 * 3; i++) img.pixels[i] = (unsigned char)(i * 7919 % 251);  // hard to squeeze
  struct {
    const char *path;
    int (*write)(const char *, const rgb_image *);
    std::vector<std::string> said;
  } cases[] = {
      {"/nonexistent/a.png", vok_png_write,
       {"*Error* Failed to create PNG file: /nonexistent/a.png.\n", "** [No such file or directory]\n"}},
      {"/nonexistent/a.jpg", vok_jpeg_write,
       {"*Error* Failed to create JPEG file: /nonexistent/a.jpg.\n", "** [No such file or directory]\n"}},
      {kLongPath.c_str(), vok_png_write, {"*Error* Failed to create PNG file: /", "** [File name too long]\n"}},
      {"/dev/full", vok_png_write, {"*Error* ", "/dev/full"}},
      {"/dev/full", vok_jpeg_write, {"*Error* ", "/dev/full"}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.path);
    message_capture said;
    EXPECT_EQ(c.write(c.path, &img), 0);
    for (auto &s : c.said) EXPECT_NE(said.text().find(s), std::string::npos) << said.text();
    if (std::string(c.path) != "/dev/full") {
      EXPECT_FALSE(exists(c.path));
    }
  }
  vok_image_free(&img);
}

// The reader against files libjpeg wrote itself: colour comes top row
// first into a bottom-up picture, grey converts to RGB, and every file it
// cannot take leaves the picture empty after an error naming the file.
TEST_F(Pictures, JpegReaderTakesColourAndGreyAndRefusesTheRest) {
  auto halves = [](int, int y, int k) { return y < 4 ? (k == 0 ? 250 : 0) : (k == 2 ? 250 : 0); };
  std::string colour = scratch_path("colour.jpg"), grey = scratch_path("grey.jpg"),
              cmyk = scratch_path("cmyk.jpg"), ycck = scratch_path("ycck.jpg"), cut = scratch_path("cut.jpg"),
              text = scratch_file("text.jpg", "this is no JPEG file\n");
  ASSERT_TRUE(write_jpeg_fixture(colour, 16, 8, JCS_RGB, 3, halves));
  ASSERT_TRUE(write_jpeg_fixture(grey, 16, 8, JCS_GRAYSCALE, 1, [](int, int, int) { return 180; }));
  ASSERT_TRUE(write_jpeg_fixture(cmyk, 16, 8, JCS_CMYK, 4, [](int, int, int k) { return k * 60; }));
  ASSERT_TRUE(write_jpeg_fixture(ycck, 16, 8, JCS_CMYK, 4, [](int, int, int k) { return k * 60; }, JCS_YCCK));
  ASSERT_TRUE(write_jpeg_fixture(cut, 64, 64, JCS_RGB, 3, [](int x, int y, int k) { return (x * 37 + y * 11 + k * 90) % 256; }));
  std::string whole = slurp(cut);
  write_file(cut, whole.substr(0, whole.size() / 2));

  rgb_image img{0, 0, nullptr};
  vok_jpeg_read(&img, colour.c_str());
  ASSERT_NE(img.pixels, nullptr);
  EXPECT_EQ(img.width, 16);
  EXPECT_EQ(img.height, 8);
  EXPECT_GT(img.pixels[(7 * 16) * 3 + 0], 200) << "the file's first row is the picture's top";
  EXPECT_GT(img.pixels[2], 200) << "and its last the bottom";
  vok_image_free(&img);

  vok_jpeg_read(&img, grey.c_str());
  ASSERT_NE(img.pixels, nullptr);
  for (int i = 0; i < 16 * 8 * 3; i++) ASSERT_NEAR(img.pixels[i], 180, 3) << i;
  vok_image_free(&img);

  struct {
    std::string path, said;
  } refused[] = {
      {cmyk, "*Error* Cannot read JPEG file " + cmyk + ": CMYK colour is not supported.\n"},
      {ycck, "*Error* Cannot read JPEG file " + ycck + ": CMYK colour is not supported.\n"},
      {cut, "*Error* Failed to read JPEG file: " + cut + ".\n"},
      {text, "*Error* Failed to read JPEG file: " + text + ".\n"},
      {"/nonexistent/logo.jpg", "*Error* Failed to read JPEG file: /nonexistent/logo.jpg.\n** [No such file or directory]\n"},
  };
  for (auto &r : refused) {
    SCOPED_TRACE(r.path);
    message_capture said;
    rgb_image *back = vok_jpeg_read(&img, r.path.c_str());
    EXPECT_EQ(back, &img);
    EXPECT_EQ(img.pixels, nullptr);
    EXPECT_EQ(img.width, 0);
    EXPECT_EQ(img.height, 0);
    EXPECT_EQ(said.text().substr(0, r.said.size()), r.said) << said.text();
  }
}

// No pixel block to be had: the reader gives the empty picture instead of
// decoding into a null block.
TEST_F(Pictures, JpegReaderGivesEmptyPictureWhenNoPixelBlockCanBeHad) {
  std::string path = scratch_path("block.jpg");
  ASSERT_TRUE(write_jpeg_fixture(path, 32, 32, JCS_RGB, 3, [](int x, int, int) { return x * 8; }));
  rgb_image img{0, 0, nullptr};
  message_capture said;
  vok_vm_fail_after(1);
  vok_jpeg_read(&img, path.c_str());
  vok_vm_fail_after(0);
  EXPECT_EQ(img.pixels, nullptr);
  EXPECT_EQ(img.width, 0);
  EXPECT_EQ(img.height, 0);
  EXPECT_NE(said.text().find("Cannot read JPEG file " + path), std::string::npos) << said.text();
}
