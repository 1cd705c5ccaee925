// The PostScript and EPS writer: feedback buffers of drawings made under
// Xvfb with Mesa's software OpenGL (or written by hand where GL would not
// give the record), turned into files that Ghostscript then renders.
#include <gtest/gtest.h>  // before X11

#include "../runtime/vok_capture.h"
#include "vok_gl_server.h"
#include "picture_files.h"
#include "vok_gl.h"
#include "vok_ps.h"

#include <sstream>
#include <sys/mman.h>
#include <sys/stat.h>

namespace {

const int W = 732, H = 532;
const double BG[3] = {0.1, 0.2, 0.4};

gl_server server;

bool exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The picture's own part of a file: what follows the prolog's background
// rectangle (its closing "fill"), up to the trailer.
std::string body_of(const std::string &text) {
  size_t at = text.find("fill", text.find("X0 Y0 L closepath"));
  size_t end = text.rfind("\ngrestore");
  return at == std::string::npos || end == std::string::npos || end < at ? "" : text.substr(at + 4, end - at - 4);
}

// Whitespace-separated words.
std::vector<std::string> words_of(const std::string &text) {
  std::vector<std::string> w;
  std::istringstream in(text);
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

// The text with every run of white space made one blank, so that tokens
// the line buffer split across lines read as one phrase.
std::string flat(const std::string &text) {
  std::string out;
  for (auto &w : words_of(text)) out += (out.empty() ? "" : " ") + w;
  return out;
}

// The white of a page where nothing was drawn.
bool near_white(const unsigned char *p) { return p[0] > 250 && p[1] > 250 && p[2] > 250; }

void pixel_view() {
  glViewport(0, 0, W, H);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, W, 0, H, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// A small wireframe-and-solid scene through the wrappers: a green triangle,
// a red line across it in front, a white dot.
void draw_scene() {
  vok_gl_colour3f(0, 1, 0);
  glBegin(GL_TRIANGLES);
  glVertex3f(150, 100, 0), glVertex3f(350, 100, 0), glVertex3f(250, 300, 0);
  glEnd();
  vok_gl_linewidth(3);
  vok_gl_colour3f(1, 0, 0);
  glBegin(GL_LINES);
  glVertex3f(100, 200, 0.5f), glVertex3f(600, 220, 0.5f);
  glEnd();
  vok_gl_pointsize(4);
  vok_gl_colour3f(1, 1, 1);
  glBegin(GL_POINTS);
  glVertex3f(500, 400, 0);
  glEnd();
}

// One glBitmap (a filled 8 x 8 block) per character, 6 pixels apart: text
// as a window font draws it, so that feedback shows one bitmap each (while
// the raster position stays in the view: 120 characters fit).
int bitmap_text(const char *text) {
  static const GLubyte block[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  for (; *text; text++) glBitmap(8, 8, 0, 0, 6, 0, block);
  return 1;
}

class PostScript : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (!server.start(W, H)) server.stop();
  }
  static void TearDownTestSuite() { server.stop(); }
  void SetUp() override {
    ASSERT_NE(server.ctx, nullptr) << "no X server with GLX could be started (is Xvfb installed?)";
    pixel_view();
  }
  void TearDown() override {
    vok_gl_set_text_hook(nullptr);
    EXPECT_EQ(gl_error(), (GLenum)GL_NO_ERROR);
  }
  // Prints the buffer to a scratch file; the file's text ("" when none).
  static std::string print(const std::string &name, int eps, const std::vector<float> &fb,
                           GLenum type = GL_3D_COLOR, const double bg[3] = BG, std::string *said = nullptr) {
    std::string path = scratch_path(name);
    remove(path.c_str());
    message_capture out;
    vok_print(path.c_str(), eps, bg, W, H, type, (int)fb.size(), fb.data());
    if (said) *said = out.text();
    return slurp(path);
  }
};

// A hand-made GL_3D buffer: one polygon of n vertices on a square.
std::vector<float> polygon_buffer(int n) {
  std::vector<float> fb = {(float)GL_POLYGON_TOKEN, (float)n};
  for (int v = 0; v < n; v++) {
    double t = 2 * M_PI * v / n;
    fb.insert(fb.end(), {(float)(300 + 100 * cos(t)), (float)(250 + 100 * sin(t)), 0.5f});
  }
  return fb;
}

}  // namespace

TEST(PostScriptNumbers, ThreeDecimalsWithoutTrailingZeros) {
  struct {
    double x;
    const char *text;
  } cases[] = {{100.0, "100"}, {0.5, "0.5"},     {1.23456, "1.235"}, {12.5, "12.5"}, {3.0, "3"},
               {0.0, "0"},     {-0.25, "-0.25"}, {-0.0001, "0"},     {731.9996, "732"}, {1e7, "10000000"}};
  for (auto &c : cases) EXPECT_STREQ(fmt_double(c.x), c.text) << c.x;
  EXPECT_STREQ(fmt_int(-42), "-42");
}

TEST_F(PostScript, EpsHasItsHeaderAndTrailerAndGhostscriptDrawsIt) {
  std::string said;
  std::string text = print("scene.eps", 1, raw_feedback(draw_scene), GL_3D_COLOR, BG, &said);
  std::string path = scratch_path("scene.eps");
  EXPECT_EQ(said, "Writing EPS file: " + path + "\n");
  auto lines = lines_of(text);
  ASSERT_GT(lines.size(), 10u);
  EXPECT_EQ(lines[0], "%!PS-Adobe-2.0 EPSF-1.2");
  EXPECT_EQ(lines[1], "%%Creator:  Vok 5.1");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "%%BoundingBox: 0 0 732 532"), lines.end());
  EXPECT_EQ(lines.back(), "%%EOF");
  EXPECT_EQ(text.find("showpage"), std::string::npos);
  EXPECT_EQ(text.find("clippath"), std::string::npos) << "no page fitting in EPS";

  std::string png = scratch_path("scene_eps.png");
  gs_run gs = run_gs({"-dEPSCrop", "-r72", "-sDEVICE=png16m", "-sOutputFile=" + png, path});
  ASSERT_EQ(gs.status, 0) << gs.output;
  png_picture pic = read_png(png);
  ASSERT_TRUE(pic.ok);
  EXPECT_EQ(pic.width, W);
  EXPECT_EQ(pic.height, H);
  for (auto xy : {std::pair<int, int>{0, 0}, {W - 1, 0}, {0, H - 1}, {W - 1, H - 1}})
    EXPECT_NEAR(pic.at(xy.first, xy.second)[2], 102, 2) << "background at " << xy.first << "," << xy.second;
  EXPECT_GT(count_near(pic.rgb, 0, 255, 0, 2), 10000) << "the triangle";
  EXPECT_GT(count_near(pic.rgb, 255, 0, 0, 2), 500) << "the line";
  EXPECT_GT(count_near(pic.rgb, 255, 255, 255, 2), 20) << "the dot";
}

TEST_F(PostScript, PageFitsThePictureAndShowsIt) {
  std::string said;
  std::string text = print("scene.ps", 0, raw_feedback(draw_scene), GL_3D_COLOR, BG, &said);
  std::string path = scratch_path("scene.ps");
  EXPECT_EQ(said, "Writing Display Postscript file: " + path + "\n");
  auto lines = lines_of(text);
  ASSERT_GT(lines.size(), 10u);
  EXPECT_EQ(lines[0], "%!PS-Adobe-2.0");
  for (const char *l : {"newpath clippath pathbbox", "UH UW lt {", "   90 rotate", "SC SC scale", "showpage"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), l), lines.end()) << l;
  EXPECT_EQ(lines.back(), "%%EOF");

  std::string png = scratch_path("scene_ps.png");
  gs_run gs = run_gs({"-r72", "-sPAPERSIZE=a4", "-sDEVICE=png16m", "-sOutputFile=" + png, path});
  ASSERT_EQ(gs.status, 0) << gs.output;
  png_picture pic = read_png(png);
  ASSERT_TRUE(pic.ok);
  ASSERT_EQ(pic.width, 595);
  ASSERT_EQ(pic.height, 842);
  // The picture is the box of everything not white: turned a quarter, so
  // as wide as the view is high, filling the page's width, and filled by
  // the background wherever the scene leaves it, up to its corners.
  int x0 = pic.width, x1 = -1, y0 = pic.height, y1 = -1;
  for (int y = 0; y < pic.height; y++)
    for (int x = 0; x < pic.width; x++)
      if (!near_white(pic.at(x, y))) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  ASSERT_GE(x1, x0);
  EXPECT_NEAR((double)(x1 - x0 + 1) / (y1 - y0 + 1), (H + 1.0) / (W + 1.0), 0.01);
  EXPECT_LE(x0, 1);
  EXPECT_GE(x1, pic.width - 2);
  long holes = 0;
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) holes += near_white(pic.at(x, y));
  EXPECT_LE(holes, 100) << "white inside the picture beyond the scene's white dot";
  for (auto xy : {std::pair<int, int>{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}})
    EXPECT_NEAR(pic.at(xy.first, xy.second)[2], 102, 2) << "background at " << xy.first << "," << xy.second;
  EXPECT_GT(count_near(pic.rgb, 0, 255, 0, 2), 10000);
  EXPECT_GT(count_near(pic.rgb, 255, 0, 0, 2), 300);
}

// Primitives and styles in the words the prolog defines for them.
TEST_F(PostScript, PrimitivesAndStylesUseTheirProcedures) {
  // No size token: point size and line width 1 come first.
  auto plain = words_of(body_of(print("plain.eps", 1, raw_feedback([] {
    glBegin(GL_LINES);
    glVertex2f(10, 10), glVertex2f(100.5f, 20.25f);
    glEnd();
  }, GL_3D), GL_3D)));
  ASSERT_GE(plain.size(), 12u);
  EXPECT_EQ(std::vector<std::string>(plain.begin(), plain.begin() + 12),
            (std::vector<std::string>{"1", "FR", "1", "LW", "NL", "10", "10", "M", "100.5", "20.25", "L", "EL"}));

  std::string body = flat(body_of(print("shapes.eps", 1, raw_feedback(draw_scene))));
  for (const char *w : {"NT", "ET", "NL", "EL", "NC", "EC", "3 LW", "4 FR", "0 1 0 RGB", "1 0 0 RGB", "WHT"})
    EXPECT_NE(body.find(w), std::string::npos) << w << " in\n" << body;
  EXPECT_NE(body_of(print("quad.eps", 1, polygon_buffer(4), GL_3D)).find("NP"), std::string::npos);
  auto quad = words_of(body_of(print("quad.eps", 1, polygon_buffer(4), GL_3D)));
  EXPECT_EQ(quad[4], "NP");
  EXPECT_EQ(quad.back(), "EP");
  EXPECT_EQ(std::count(quad.begin(), quad.end(), "L"), 3);

  // The background: black and white by name.
  const double black[3] = {0, 0, 0}, white[3] = {1, 1, 1};
  EXPECT_NE(print("black.eps", 1, polygon_buffer(3), GL_3D, black).find("\n1 LW BLK newpath"), std::string::npos);
  EXPECT_NE(print("white.eps", 1, polygon_buffer(3), GL_3D, white).find("\n1 LW WHT newpath"), std::string::npos);
}

// Token colours: from the float wrappers (0..1) and from packed colours
// (0..255) alike, each written once while it holds.
TEST_F(PostScript, TokenColoursAreWrittenOnceAndInEitherRange) {
  auto words = words_of(body_of(print("colours.eps", 1, raw_feedback([] {
    vok_glColour(0xFF0000FF);  // packed red
    glBegin(GL_LINES);
    glVertex2f(10, 10), glVertex2f(20, 10);
    glVertex2f(10, 20), glVertex2f(20, 20);
    glEnd();
    vok_gl_colour3f(0.99995f, 0, 0);  // within the tolerance: not written again
    glBegin(GL_LINES);
    glVertex2f(10, 30), glVertex2f(20, 30);
    glEnd();
    vok_gl_colour3f(0, 0, 0.5f);
    glBegin(GL_LINES);
    glVertex2f(10, 40), glVertex2f(20, 40);
    glEnd();
  }, GL_3D), GL_3D)));
  EXPECT_EQ(std::count(words.begin(), words.end(), "RGB"), 2);
  std::string text = flat(body_of(slurp(scratch_path("colours.eps"))));
  EXPECT_NE(text.find("1 0 0 RGB"), std::string::npos) << text;
  EXPECT_NE(text.find("0 0 0.5 RGB"), std::string::npos) << text;
}

// Farthest first: a triangle drawn first but nearer is written last, and a
// line at a triangle's own depth lands in front of it.
TEST_F(PostScript, PrimitivesAreWrittenFarthestFirst) {
  auto fb = raw_feedback([] {
    glColor3f(1, 0, 0);
    glBegin(GL_TRIANGLES);
    glVertex3f(100, 100, 0.6f), glVertex3f(300, 100, 0.6f), glVertex3f(200, 300, 0.6f);  // near
    glColor3f(0, 0, 1);
    glVertex3f(150, 100, -0.6f), glVertex3f(350, 100, -0.6f), glVertex3f(250, 300, -0.6f);  // far
    glEnd();
    glColor3f(0, 1, 0);
    glBegin(GL_LINES);
    glVertex3f(100, 150, -0.6f), glVertex3f(400, 150, -0.6f);  // on the far one
    glEnd();
  });
  std::string body = body_of(print("order.eps", 1, fb));
  size_t far = body.find("0 0 1 RGB"), line = body.find("0 1 0 RGB"), near = body.find("1 0 0 RGB");
  ASSERT_NE(far, std::string::npos);
  EXPECT_LT(far, line);
  EXPECT_LT(line, near);
}

// Labels: each glyph bitmap shows its character; the string delimiters and
// the backslash are escaped, so that the text reaches the page whole.
TEST_F(PostScript, EscapedLabelSurvivesGhostscript) {
  vok_gl_set_text_hook(bitmap_text);
  const char *label = "a(b)c\\";
  std::string text = print("label.eps", 1, raw_feedback([&] {
    vok_gl_colour3f(1, 1, 1);
    glRasterPos2i(200, 250);
    vok_gl_string(label);
  }));
  for (const char *w : {"(a) S", "(\\() S", "(b) S", "(\\)) S", "(c) S", "(\\\\) S"})
    EXPECT_NE(text.find(w), std::string::npos) << w;
  std::string out = scratch_path("label.txt");
  gs_run gs = run_gs({"-dEPSCrop", "-sDEVICE=txtwrite", "-sOutputFile=" + out, scratch_path("label.eps")});
  ASSERT_EQ(gs.status, 0) << gs.output;
  std::string shown;
  for (char c : slurp(out))
    if (!isspace((unsigned char)c)) shown += c;
  EXPECT_EQ(shown, label);
}

// A label longer than the text buffer: glyphs past the 100th get no
// character and write nothing.
TEST_F(PostScript, GlyphsPastTheHundredthCharacterWriteNothing) {
  vok_gl_set_text_hook(bitmap_text);
  std::string label(120, 'x');
  std::string body = body_of(print("long.eps", 1, raw_feedback([&] {
    glRasterPos2i(5, 250);
    vok_gl_string(label.c_str());
  })));
  EXPECT_EQ(occurrences(body, "(x)"), 100u);
}

// Every line of the header stays within 80 characters for a name that fits;
// a name too long for one line stands alone on the line after the title.
TEST_F(PostScript, HeaderLinesKeepWithinEightyCharacters) {
  std::string dir = scratch_path("");
  for (int length : {69, 100}) {
    SCOPED_TRACE(length);
    std::string name = dir + std::string(length - dir.size() - 4, 'n') + ".eps";
    ASSERT_EQ(name.size(), (size_t)length);
    message_capture quiet;
    ASSERT_EQ(vok_ps_open(name.c_str(), 1, BG, W, H), 1);
    ASSERT_EQ(vok_ps_close(), 1);
    auto lines = lines_of(slurp(name));
    auto title = std::find_if(lines.begin(), lines.end(), [](auto &l) { return l.rfind("%%Title:", 0) == 0; });
    ASSERT_NE(title, lines.end());
    if (length < 70) {
      EXPECT_EQ(*title, "%%Title: " + name);
      for (auto &l : lines) EXPECT_LE(l.size(), 80u) << l;
    } else {
      EXPECT_EQ(*title, "%%Title:");
      EXPECT_EQ(*(title + 1), name);
    }
  }
}

// Names with blanks, parentheses and a backslash are names like any other.
TEST_F(PostScript, OddFileNamesAreWrittenAndRendered) {
  std::string text = print("odd (name) with \\ in.eps", 1, raw_feedback(draw_scene));
  std::string path = scratch_path("odd (name) with \\ in.eps");
  EXPECT_NE(text.find("%%Title: " + path), std::string::npos);
  gs_run gs = run_gs({"-dEPSCrop", "-sDEVICE=png16m", "-sOutputFile=" + scratch_path("odd.png"), path});
  EXPECT_EQ(gs.status, 0) << gs.output;
}

TEST_F(PostScript, FailuresSayWhyAndLeaveNoFile) {
  auto scene = raw_feedback(draw_scene);
  struct {
    const char *name;
    std::vector<float> fb;
    GLenum type;
    std::string path, said;
  } cases[] = {
      {"pass-throughs only", raw_feedback([] { vok_gl_linewidth(2); }), GL_3D_COLOR, scratch_path("none.eps"),
       "*Warning* Nothing to print.\n"},
      {"empty buffer", {}, GL_3D_COLOR, scratch_path("empty.eps"), "*Warning* Nothing to print.\n"},
      {"unsupported type", scene, GL_2D, scratch_path("type.eps"),
       "*Warning* Requested feedback mode not supported in vok_print\n"},
      {"unopenable path", scene, GL_3D_COLOR, "/nonexistent/a.eps",
       "*Error* Failed to open Postscript file: /nonexistent/a.eps.\n** [No such file or directory]\n"},
      {"very long path", scene, GL_3D_COLOR, "/" + std::string(5000, 'p') + ".eps",
       "*Error* Failed to open Postscript file: /" + std::string(5000, 'p') + ".eps.\n** [File name too long]\n"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    message_capture said;
    EXPECT_EQ(vok_print(c.path.c_str(), 1, BG, W, H, (int)c.type, (int)c.fb.size(), c.fb.data()), 0);
    EXPECT_EQ(said.text(), c.said);
    EXPECT_FALSE(exists(c.path));
  }
}

// A full disk: the file is cut, and said so instead of announced as written.
TEST_F(PostScript, FullDiskIsReported) {
  auto scene = raw_feedback(draw_scene);
  message_capture said;
  EXPECT_EQ(vok_print("/dev/full", 0, BG, W, H, GL_3D_COLOR, (int)scene.size(), scene.data()), 0);
  EXPECT_NE(said.text().find("*Error* Failed to write Postscript file: /dev/full.\n** [No space left on device]\n"),
            std::string::npos)
      << said.text();
}

// A buffer cut anywhere, even inside a record, is read no further than its
// count: the buffer ends right at an unreadable page, so one word more
// would end the test. Records that claim more than is there are the same.
TEST_F(PostScript, CutBufferIsReadNoFurtherThanItsCount) {
  vok_gl_set_text_hook(bitmap_text);
  auto fb = raw_feedback([] {
    draw_scene();
    glRasterPos2i(100, 100);
    vok_gl_string("cut");
  });
  auto huge_polygon = std::vector<float>{(float)GL_POLYGON_TOKEN, 1e6f, 1, 2, 3};
  auto huge_text = std::vector<float>{(float)GL_PASS_THROUGH_TOKEN, 4100, (float)GL_PASS_THROUGH_TOKEN, 1e6f};
  long page = sysconf(_SC_PAGESIZE);
  ASSERT_LE(fb.size() * sizeof(float), (size_t)page);
  char *mem = (char *)mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mem, MAP_FAILED);
  ASSERT_EQ(mprotect(mem + page, page, PROT_NONE), 0);
  std::string path = scratch_path("cut.eps");
  message_capture quiet;
  for (auto *whole : {&fb, &huge_polygon, &huge_text})
    for (size_t k = 1; k <= whole->size(); k++) {
      float *at = (float *)(mem + page) - k;
      memcpy(at, whole->data(), k * sizeof(float));
      vok_print(path.c_str(), 1, BG, W, H, whole == &fb ? GL_3D_COLOR : GL_3D, (int)k, at);
    }
  munmap(mem, 2 * page);
  // The whole buffer still prints whole.
  EXPECT_NE(slurp(path).find("(t) S"), std::string::npos);
}

// A bitmap picture of the frame: Ghostscript shows the same view, the top
// row at the top.
TEST_F(PostScript, BitmapPictureOfTheFrameRendersTheView) {
  glClearColor(0.1f, 0.2f, 0.4f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3ub(255, 0, 0);
  glRecti(100, H - 20, W - 100, H);
  glColor3ub(0, 255, 0);
  glRecti(300, 100, 400, 200);
  glFinish();
  auto frame = read_pixels(W, H);
  rgb_image img;
  vok_image_alloc(&img, W, H);
  vok_image_load(0, 0, &img);
  std::string path = scratch_path("bitmap.eps");
  message_capture said;
  ASSERT_EQ(vok_ps_open(path.c_str(), 1, BG, W, H), 1);
  vok_ps_image(&img, 0, 0);
  ASSERT_EQ(vok_ps_close(), 1);
  vok_image_free(&img);
  std::string text = slurp(path);
  EXPECT_NE(text.find("\n{currentfile row readhexstring pop} false 3 colorimage\n"), std::string::npos);
  for (auto &l : lines_of(text)) EXPECT_LE(l.size(), 80u);

  std::string png = scratch_path("bitmap.png");
  gs_run gs = run_gs({"-dEPSCrop", "-r72", "-sDEVICE=png16m", "-sOutputFile=" + png, path});
  ASSERT_EQ(gs.status, 0) << gs.output;
  png_picture pic = read_png(png);
  ASSERT_TRUE(pic.ok);
  ASSERT_EQ(pic.width, W);
  ASSERT_EQ(pic.height, H);
  EXPECT_EQ(count_near(pic.rgb, 25, 51, 102, 1), count_colour(frame, 25, 51, 102, 1));
  EXPECT_EQ(count_near(pic.rgb, 0, 255, 0, 1), 100 * 100);
  EXPECT_NEAR(pic.at(W / 2, 0)[0], 255, 1) << "the top row on top";
  EXPECT_NEAR(pic.at(W / 2, H - 1)[0], 25, 1);
}
