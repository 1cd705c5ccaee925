// Pictures of the renderer's own scene, asked for by the picture states as
// the window asks for them: the bundled 1PPE pair drawn by draw_main_scene,
// printed through the export driver, and read back with Ghostscript, libpng,
// libjpeg and the text of the file. Also the test objects that OPEN_TEST and
// OPEN_CUBE put in the scene.
#include "scene_fixture.h"

#include "picture_files.h"
#include "vok_cmd.h"
#include "vok_colours.h"
#include "vok_gl.h"
#include "vok_print.h"
#include "vok_reports.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>

namespace {

const char *const BITMAP_IMAGE = "{currentfile row readhexstring pop} false 3 colorimage";

bool exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// A file (not a device such as /dev/full, which reads as endless zeros).
bool regular_file(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What follows the header comments: the same for the same picture, whatever
// the file's name and the time it was made.
std::string after_comments(const std::string &text) {
  size_t at = text.find("%%EndComments");
  return at == std::string::npos ? "" : text.substr(at);
}

// The text without white space.
std::string squeezed(const std::string &text) {
  std::string out;
  for (char c : text)
    if (!isspace((unsigned char)c)) out += c;
  return out;
}

// One glBitmap (an 8 x 8 block) per character, 6 pixels apart, as a window
// font draws a label: feedback then holds one bitmap per character.
int bitmap_text(const char *text) {
  static const GLubyte block[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  for (; *text; text++) glBitmap(8, 8, 0, 0, 6, 0, block);
  return 1;
}

// Runs one macro line of a keyword and an argument; what was said.
std::string run(const char *keyword, const char *arg = nullptr, const char *arg2 = nullptr) {
  message_capture said;
  vok_run_cmd(keyword, arg, arg2, nullptr, nullptr, nullptr);
  return said.text();
}

// The picture state of a path: its output and the file's text ("" when no
// file was written, or the path is no file).
// Only a file of the scratch folder is removed first: the tests run as root,
// and /dev/full is a path too.
std::string print(const char *keyword, const std::string &path, std::string *said = nullptr) {
  if (path.rfind(scratch_path(""), 0) == 0) remove(path.c_str());
  std::string text = run(keyword, path.c_str());
  if (said) *said = text;
  return regular_file(path) ? slurp(path) : "";
}

class PrintScene : public SceneFixture {
protected:
  void SetUp() override {
    SceneFixture::SetUp();
    app.feedback_size = 16000000;
  }
  void TearDown() override {
    vok_gl_set_text_hook(nullptr);
    app.enable_parallax = 0;
    app.display_score = 0;
    app.feedback_size = 16000000;
    app.no_logo = 1;
    SceneFixture::TearDown();
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// Files of the scene

// The frame buffer's picture, whole: the PNG holds exactly the mono frame,
// its first row the view's top; the JPEG is JFIF of the view's size with the
// frame's background within the format's loss. Without a molecule the
// picture is all background.
TEST_F(PrintScene, PngAndJpegHoldTheFrame) {
  for (bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "nothing loaded" : "the pair");
    if (empty) {
      for (int s = 0; s < MOL_N_SLOTS; s++) close_molecule(&molecule[s]);
    } else {
      open_pair();
    }
    frame();
    auto px = read_pixels(kW, kH);  // bottom row first
    double bg[4];
    vok_rgba_n2d(app.background_colour, bg);
    int r = (int)std::lround(bg[0] * 255), g = (int)std::lround(bg[1] * 255), b = (int)std::lround(bg[2] * 255);
    long frame_bg = count_colour(px, r, g, b, 0);
    if (empty) EXPECT_EQ(frame_bg, (long)kW * kH);
    else EXPECT_LT(frame_bg, (long)kW * kH * 0.95) << "the pair shows";

    std::string said;
    std::string png_path = scratch_path("scene.png");
    print("PRINT_PNG", png_path, &said);
    EXPECT_EQ(said, "Picture written to " + png_path + ".\n");
    png_picture png = read_png(png_path);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, kW);
    EXPECT_EQ(png.height, kH);
    EXPECT_EQ(png.colour_type, 2);
    EXPECT_EQ(png.interlace, PNG_INTERLACE_NONE);
    EXPECT_EQ(std::vector<int>(png.at(0, 0), png.at(0, 0) + 3), (std::vector<int>{r, g, b}));
    EXPECT_EQ(count_near(png.rgb, r, g, b, 0), frame_bg);
    long differ = 0;
    for (int y = 0; y < kH; y++)
      differ += memcmp(png.at(0, y), &px[(size_t)(kH - 1 - y) * kW * 3], (size_t)kW * 3) != 0;
    EXPECT_EQ(differ, 0) << "rows unlike the frame's, counted from the top";

    std::string jpg_path = scratch_path("scene.jpg");
    print("PRINT_JPEG", jpg_path, &said);
    EXPECT_EQ(said, "Picture written to " + jpg_path + ".\n");
    jpeg_picture jpg = read_jpeg(jpg_path);
    ASSERT_TRUE(jpg.ok);
    EXPECT_TRUE(jpg.jfif);
    EXPECT_EQ(jpg.width, kW);
    EXPECT_EQ(jpg.height, kH);
    EXPECT_EQ(jpg.components, 3);
    // Lossy, at the library's default quality and with colour kept at half
    // resolution: thin coloured bonds on black spread over their 8 x 8
    // blocks. Background within 32 steps a channel, counted within 2% of
    // the view.
    EXPECT_NEAR((double)count_near(jpg.rgb, r, g, b, 32), (double)frame_bg, 0.02 * kW * kH);
  }
}

// The colours of the frame other than the background, most frequent first,
// as packed 0xRRGGBB.
std::vector<int> scene_colours(const std::vector<unsigned char> &px, int bg) {
  std::map<int, long> n;
  for (size_t i = 0; i + 2 < px.size(); i += 3) {
    int c = px[i] << 16 | px[i + 1] << 8 | px[i + 2];
    if (c != bg) n[c]++;
  }
  std::vector<std::pair<long, int>> by_count;
  for (auto &kv : n) by_count.push_back({kv.second, kv.first});
  std::sort(by_count.rbegin(), by_count.rend());
  std::vector<int> colours;
  for (auto &bc : by_count) colours.push_back(bc.second);
  return colours;
}

// Ghostscript draws the pair's pictures, vector and bitmap, EPS and a page:
// the background in the picture's corners, and the frame's three commonest
// molecule colours inside (Ghostscript does not smooth edges here, so
// colours come within the three decimals PostScript is given).
TEST_F(PrintScene, GhostscriptDrawsThePairOnBothRoutes) {
  open_pair();
  app.background_colour = vok_rgb_s2n("black");
  molecule_slot &r = molecule[0];
  r.solid.solid_style = 1;
  struct {
    const char *keyword, *file;
    bool solid;
  } cases[] = {
      {"PRINT_EPS", "pair.eps", false},
      {"PRINT_PS", "pair.ps", false},
      {"PRINT_EPS", "pair_solid.eps", true},
      {"PRINT_PS", "pair_solid.ps", true},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.file);
    r.solid.model_display = c.solid;
    frame();
    auto colours = scene_colours(read_pixels(kW, kH), 0);
    ASSERT_GE(colours.size(), 3u);
    std::string path = scratch_path(c.file), png = scratch_path("pair_gs.png");
    ASSERT_NE(print(c.keyword, path), "");
    bool eps = c.keyword[6] == 'E';
    std::vector<std::string> args = {"-r72", "-sDEVICE=png16m", "-sOutputFile=" + png, path};
    args.insert(args.begin(), eps ? "-dEPSCrop" : "-sPAPERSIZE=a4");
    gs_run gs = run_gs(args);
    ASSERT_EQ(gs.status, 0) << gs.output;
    png_picture pic = read_png(png);
    ASSERT_TRUE(pic.ok);
    // The picture is the box of all that is not the page's white.
    int x0 = pic.width, x1 = -1, y0 = pic.height, y1 = -1;
    for (int y = 0; y < pic.height; y++)
      for (int x = 0; x < pic.width; x++) {
        const unsigned char *p = pic.at(x, y);
        if (p[0] < 250 || p[1] < 250 || p[2] < 250)
          x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
    ASSERT_GT(x1, x0);
    if (eps) {
      EXPECT_EQ(pic.width, kW);
      EXPECT_EQ(pic.height, kH);
    }
    for (auto xy : {std::pair<int, int>{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}}) {
      const unsigned char *p = pic.at(xy.first, xy.second);
      EXPECT_EQ(p[0] + p[1] + p[2], 0) << "background at " << xy.first << ", " << xy.second;
    }
    for (int k = 0; k < 3; k++) {
      int rgb = colours[(size_t)k];
      EXPECT_GT(count_near(pic.rgb, rgb >> 16, rgb >> 8 & 255, rgb & 255, 2), 20)
          << "colour " << std::hex << rgb << " not drawn";
    }
  }
  r.solid.model_display = 0;
}

// Every line of a picture stays within 80 characters while the file's name
// is under 70, on either route and in either kind; a name of 100 characters
// stands alone on the line after "%%Title:".
TEST_F(PrintScene, LinesKeepWithinEightyCharactersAndLongTitlesStandAlone) {
  // The ligand alone: the lines of a picture do not depend on its size, and
  // eight pictures of the receptor took minutes in a sanitizer build.
  open_pair(false, true);
  molecule_slot &r = molecule[1];
  std::string dir = scratch_path("");
  struct {
    const char *keyword, *ext;
    bool solid;  // a solid model sends the scene to the bitmap route
    const char *content;
  } cases[] = {
      {"PRINT_EPS", ".eps", false, "NL"},
      {"PRINT_PS", ".ps", false, "NL"},
      {"PRINT_EPS", ".eps", true, BITMAP_IMAGE},
      {"PRINT_PS", ".ps", true, BITMAP_IMAGE},
  };
  for (auto &c : cases)
    for (size_t length : {69, 100}) {
      SCOPED_TRACE(testing::Message() << c.keyword << (c.solid ? " bitmap " : " vector ") << length);
      r.solid.model_display = c.solid;
      r.solid.solid_style = 1;
      ASSERT_LT(dir.size() + strlen(c.ext), 60u) << "the scratch folder leaves no room for the name";
      std::string name = dir + std::string(length - dir.size() - strlen(c.ext), 'n') + c.ext;
      ASSERT_EQ(name.size(), length);
      auto lines = lines_of(print(c.keyword, name));
      ASSERT_GT(lines.size(), 10u);
      EXPECT_EQ(lines.back(), "%%EOF");
      EXPECT_NE(std::find_if(lines.begin(), lines.end(), [&](auto &l) { return l.find(c.content) != std::string::npos; }),
                lines.end());
      auto title = std::find_if(lines.begin(), lines.end(), [](auto &l) { return l.rfind("%%Title:", 0) == 0; });
      ASSERT_NE(title, lines.end());
      if (length < 70) {
        EXPECT_EQ(*title, "%%Title: " + name);
        size_t longest = 0;
        for (auto &l : lines) longest = std::max(longest, l.size());
        EXPECT_LE(longest, 80u);
      } else {
        EXPECT_EQ(*title, "%%Title:");
        EXPECT_EQ(*(title + 1), name);
      }
    }
  r.solid.model_display = 0;
}

// The score line names the receptor by its code; a code holding the string
// delimiters and a backslash, drawn one glyph bitmap per character, reaches
// Ghostscript's page whole.
TEST_F(PrintScene, LabelWithDelimitersAndBackslashSurvivesGhostscript) {
  open_pair(true, false);
  const char *label = "a(b)c\\";
  snprintf(molecule[0].code, sizeof molecule[0].code, "%s", label);
  format_solution();
  app.display_score = 1;
  vok_gl_set_text_hook(bitmap_text);
  std::string path = scratch_path("label.eps");
  std::string text = print("PRINT_EPS", path);
  for (const char *w : {"(a) S", "(\\() S", "(b) S", "(\\)) S", "(c) S", "(\\\\) S"})
    EXPECT_NE(text.find(w), std::string::npos) << w;
  std::string out = scratch_path("label.txt");
  gs_run gs = run_gs({"-dEPSCrop", "-sDEVICE=txtwrite", "-sOutputFile=" + out, path});
  ASSERT_EQ(gs.status, 0) << gs.output;
  std::string shown = squeezed(slurp(out));
  EXPECT_NE(shown.find(std::string("Receptor:") + label), std::string::npos) << shown;
}

// Dots and a harmonic surface beside the wireframe: their drawers set vertex
// colours inside glBegin, which must pass no token there. The lists the
// screen built go before the print and those the print built after it, so
// the next frame builds every list afresh, for the screen: without tokens.
TEST_F(PrintScene, VectorPrintOfWireframeDotsAndSurfaceRebuildsEveryList) {
  open_pair(true, false);
  molecule_slot &r = molecule[0];
  {
    message_capture quiet;
    setup_mesh(8);
    run("DOT_SCOPE", "0");
    run("DOT_DISPLAY", "1");
    run("HARMONIC_DISPLAY", "1");
  }
  ASSERT_EQ(r.dots.dot_display, 1);
  ASSERT_EQ(r.poly.harmonic_display, 1);
  unsigned *lists[] = {&r.atom_list[0], &r.dots_list, &r.gnome_list};
  const char *names[] = {"wireframe", "dots", "harmonic surface"};
  {
    message_capture quiet;
    frame();
  }
  for (int k = 0; k < 3; k++) ASSERT_NE(*lists[k], 0u) << names[k];

  std::string said;
  std::string ps = print("PRINT_PS", scratch_path("mixed.ps"), &said);
  EXPECT_EQ(gl_error(), (GLenum)GL_NO_ERROR);
  EXPECT_EQ(said.find("*Error*"), std::string::npos) << said;
  EXPECT_EQ(said.find("*Warning*"), std::string::npos) << said;
  EXPECT_GT(occurrences(ps, " EL"), 100u);                             // the bonds
  EXPECT_GT(occurrences(ps, " EC"), 100u);                             // the dots
  EXPECT_GT(occurrences(ps, " ET") + occurrences(ps, " EP"), 100u);  // the surface
  EXPECT_EQ(ps.find(BITMAP_IMAGE), std::string::npos);
  for (int k = 0; k < 3; k++) EXPECT_EQ(*lists[k], 0u) << names[k] << " kept after the print";

  frame();
  for (int k = 0; k < 3; k++) {
    SCOPED_TRACE(names[k]);
    ASSERT_NE(*lists[k], 0u) << "not rebuilt";
    unsigned list = *lists[k];
    auto items = feedback([list] { glCallList(list); }, 1 << 23, GL_3D_COLOR);
    EXPECT_FALSE(items.empty());
    EXPECT_EQ(passed(items).size(), 0u) << "a list built for the screen holds print tokens";
  }
  {
    message_capture quiet;
    run("HARMONIC_DISPLAY", "0");
    run("DOT_DISPLAY", "0");
  }
}

// In stereo the window draws eye -1 and then eye +1; a picture is the mono
// view (eye 0) all the same, whichever route it takes.
TEST_F(PrintScene, StereoPictureIsTheEyeZeroView) {
  // The ligand alone: the eyes see it apart all the same, and each vector
  // print of the pair took minutes in a sanitizer build.
  open_pair(false, true);
  app.projection_type = 1;
  app.enable_parallax = 1;
  frame(0);
  auto mono = read_pixels(kW, kH);
  frame(1);
  auto right = read_pixels(kW, kH);
  ASSERT_NE(mono, right) << "the eyes see the same: the test shows nothing";
  frame(-1);
  frame(1);  // as a stereo window leaves it

  auto png_rows_unlike_mono = [&mono] {
    std::string path = scratch_path("stereo.png");
    print("PRINT_PNG", path);
    png_picture png = read_png(path);
    if (!png.ok || png.rgb.size() != mono.size()) return (long)kH;
    long differ = 0;
    for (int y = 0; y < kH; y++)
      differ += memcmp(png.at(0, y), &mono[(size_t)(kH - 1 - y) * kW * 3], (size_t)kW * 3) != 0;
    return differ;
  };
  EXPECT_EQ(png_rows_unlike_mono(), 0);
  // A stereo visual draws the last eye into the right back buffer while GL
  // reads from the left one; the front buffer stands in for the right one
  // here (Xvfb offers no stereo), with the back one cleared to green.
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDrawBuffer(GL_FRONT);
  glReadBuffer(GL_BACK);
  frame(1);
  EXPECT_EQ(png_rows_unlike_mono(), 0) << "read from a buffer the picture was not drawn into";
  GLint read = 0;
  glGetIntegerv(GL_READ_BUFFER, &read);
  EXPECT_EQ(read, GL_BACK) << "the read buffer is given back";
  glDrawBuffer(GL_BACK);
  frame(1);

  std::string stereo_eps = after_comments(print("PRINT_EPS", scratch_path("stereo.eps")));
  frame(1);
  std::string stereo_ps = after_comments(print("PRINT_PS", scratch_path("stereo.ps")));
  app.enable_parallax = 0;
  frame(0);
  std::string mono_eps = after_comments(print("PRINT_EPS", scratch_path("mono.eps")));
  std::string mono_ps = after_comments(print("PRINT_PS", scratch_path("mono.ps")));
  ASSERT_NE(mono_eps.find(" EL"), std::string::npos);
  EXPECT_TRUE(stereo_eps == mono_eps) << "the vector EPS differs from the mono view's";
  EXPECT_TRUE(stereo_ps == mono_ps) << "the vector PS differs from the mono view's";
}

// Failures of the picture states: each says why, naming the file, and an
// unopenable path or a picture not made leaves no file.
TEST_F(PrintScene, FailuresSayWhyAndLeaveNoFile) {
  // The ligand, the smaller of the pair, makes every picture these cases need.
  molecule_slot &r = molecule[1];
  struct {
    const char *name;
    bool pair, solid;
    int feedback_size;
    const char *keyword;
    std::string path;
    std::vector<std::string> said;
  } cases[] = {
      {"vector EPS to a full disk", true, false, 16000000, "PRINT_EPS", "/dev/full",
       {"*Error* Failed to write Postscript file: /dev/full.\n** [No space left on device]\n"}},
      {"bitmap PS to a full disk", true, true, 16000000, "PRINT_PS", "/dev/full",
       {"*Error* Failed to write Postscript file: /dev/full.\n** [No space left on device]\n"}},
      {"PNG to a full disk", true, false, 16000000, "PRINT_PNG", "/dev/full", {"*Error* ", "/dev/full"}},
      {"JPEG to a full disk", true, false, 16000000, "PRINT_JPEG", "/dev/full", {"*Error* ", "/dev/full"}},
      {"PNG in a missing folder", true, false, 16000000, "PRINT_PNG", "/nonexistent/a.png",
       {"*Error* Failed to create PNG file: /nonexistent/a.png.\n** [No such file or directory]\n"}},
      {"JPEG in a missing folder", true, false, 16000000, "PRINT_JPEG", "/nonexistent/a.jpg",
       {"*Error* Failed to create JPEG file: /nonexistent/a.jpg.\n** [No such file or directory]\n"}},
      {"bitmap EPS in a missing folder", true, true, 16000000, "PRINT_EPS", "/nonexistent/a.eps",
       {"*Error* Failed to open Postscript file: /nonexistent/a.eps.\n** [No such file or directory]\n"}},
      {"very long vector EPS path", true, false, 16000000, "PRINT_EPS", "/" + std::string(5000, 'p') + ".eps",
       {"*Error* PRINT_EPS: a text longer than 256 characters is refused: /ppp"}},
      {"very long PNG path", true, false, 16000000, "PRINT_PNG", "/" + std::string(5000, 'p') + ".png",
       {"*Error* PRINT_PNG: a text longer than 256 characters is refused: /ppp"}},
      {"small feedback buffer", true, false, 4096, "PRINT_EPS", scratch_path("big.eps"),
       {"*Error* Sorry, the scene is too complicated to print (16MB max).\n"}},
      {"pass-through tokens alone", false, false, 16000000, "PRINT_EPS", scratch_path("empty.eps"),
       {"*Warning* Nothing to print.\n"}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.pair && !r.loaded) open_pair(false, true);
    if (!c.pair) {
      for (int s = 0; s < MOL_N_SLOTS; s++) close_molecule(&molecule[s]);
      // The overlay's frame rate passes its text, with no glyph to draw.
      app.display_score = 1;
      auto items = feedback([] { draw_main_scene(0); }, 1 << 16, GL_3D_COLOR);
      ASSERT_FALSE(passed(items).empty());
      ASSERT_EQ(passed(items).size(), items.size()) << "the scene draws more than tokens";
    }
    r.solid.model_display = c.solid;
    r.solid.solid_style = 1;
    app.feedback_size = c.feedback_size;
    std::string said;
    std::string text = print(c.keyword, c.path, &said);
    for (auto &s : c.said) EXPECT_NE(said.find(s), std::string::npos) << said;
    EXPECT_EQ(said.find("Picture written"), std::string::npos) << said;
    if (c.path != "/dev/full") {
      EXPECT_FALSE(exists(c.path));
    }
    EXPECT_EQ(gl_error(), (GLenum)GL_NO_ERROR);
  }
  r.solid.model_display = 0;
}

// Names with blanks, parentheses and a backslash are names like any other.
TEST_F(PrintScene, OddNamesAreWritten) {
  open_pair(false, true);
  for (const char *keyword : {"PRINT_EPS", "PRINT_PNG"}) {
    SCOPED_TRACE(keyword);
    std::string path = scratch_path(std::string("odd (name) with \\ in.") + (keyword[6] == 'E' ? "eps" : "png"));
    std::string said;
    EXPECT_NE(print(keyword, path, &said), "") << said;
    EXPECT_EQ(said.find("*Error*"), std::string::npos) << said;
    EXPECT_NE(said.find("Picture written to " + path + ".\n"), std::string::npos) << said;
  }
}

// ---------------------------------------------------------------------------
// Test objects

// OPEN_TEST shows the harmonic shape, a surface, while harmonic display is
// on, and the polar mesh, lines alone, while it is off.
TEST_F(PrintScene, OpenTestShowsTheHarmonicShapeOrThePolarMesh) {
  {
    message_capture quiet;
    setup_mesh(8);
    run("HARMONIC_ORDER", "3", "2");
  }
  struct {
    const char *display;
    bool surface;
  } cases[] = {{"1", true}, {"0", false}, {"1", true}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.display);
    run("OPEN_TEST");
    run("HARMONIC_DISPLAY", c.display);
    ASSERT_EQ(app.no_logo, 0);
    auto items = feedback([] { draw_main_scene(0); }, 1 << 22, GL_3D_COLOR);
    int polygons = count(items, GL_POLYGON_TOKEN), lines = count(items, GL_LINE_TOKEN);
    if (c.surface) {
      EXPECT_GT(polygons, 100);
    } else {
      EXPECT_EQ(polygons, 0);
      EXPECT_GT(lines, 150);  // a circle per band, a meridian per cell
    }
  }
  run("HARMONIC_DISPLAY", "0");
  run("HARMONIC_ORDER", "12", "0");
}

// OPEN_CUBE: the plain cube of edge 1, seen face on in an orthographic view,
// fills a square; its expansion to order 2 keeps no term of degree 1 or 2 (a
// cube has none), so it is a sphere of the cube's mean radius, 0.5 x 1.221 =
// 0.611 (the mean of 1 / max(|x|, |y|, |z|) over the unit sphere, 1.2214 by
// mpmath's quadrature). Near each of the square's corners, at (0.46, 0.46)
// from its centre in units of the edge (0.651 from the centre, beyond the
// sphere by 4% of the edge, some 14 pixels here), the plain cube covers and
// the rounded one leaves the background; both cover the centre.
TEST_F(PrintScene, OpenCubeAtLowHarmonicOrderHasRoundedCorners) {
  {
    message_capture quiet;
    setup_mesh(12);
    run("HARMONIC_ORDER", "2", "0");
  }
  app.background_colour = vok_rgb_s2n("magenta");
  auto picture = [](const char *display) {
    run("OPEN_CUBE");
    run("HARMONIC_DISPLAY", display);
    app.projection_type = 0;
    EXPECT_EQ(app.no_logo, -1);
    frame();
    return read_pixels(kW, kH);
  };
  auto background = [](const std::vector<unsigned char> &px, int x, int y) {
    const unsigned char *p = &px[((size_t)y * kW + x) * 3];
    return p[0] == 255 && p[1] == 0 && p[2] == 255;
  };
  auto plain = picture("0");
  auto rounded = picture("1");
  // The plain cube's square, in pixels.
  int x0 = kW, x1 = -1, y0 = kH, y1 = -1;
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++)
      if (!background(plain, x, y)) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  ASSERT_GT(x1 - x0, 50) << "no cube drawn";
  EXPECT_NEAR(x1 - x0, y1 - y0, 2) << "seen face on, the cube is a square";
  double cx = 0.5 * (x0 + x1), cy = 0.5 * (y0 + y1), edge = x1 - x0 + 1;
  for (double sx : {-1.0, 1.0})
    for (double sy : {-1.0, 1.0}) {
      int x = (int)std::lround(cx + 0.46 * edge * sx), y = (int)std::lround(cy + 0.46 * edge * sy);
      SCOPED_TRACE(testing::Message() << "corner " << sx << ", " << sy << " at pixel " << x << ", " << y);
      EXPECT_FALSE(background(plain, x, y));
      EXPECT_TRUE(background(rounded, x, y));
    }
  EXPECT_FALSE(background(plain, (int)cx, (int)cy));
  EXPECT_FALSE(background(rounded, (int)cx, (int)cy));
  // The disc against the square: pi 0.611^2 = 1.17.
  long covered_plain = 0, covered_rounded = 0;
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) covered_plain += !background(plain, x, y), covered_rounded += !background(rounded, x, y);
  EXPECT_NEAR((double)covered_rounded / covered_plain, M_PI * 0.611 * 0.611, 0.05) << "a disc of radius 0.611 edges";
  run("HARMONIC_DISPLAY", "0");
  run("HARMONIC_ORDER", "12", "0");
  app.background_colour = vok_rgb_s2n("black");
}
