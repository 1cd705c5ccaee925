// The score lines of the solution shown, read from the pixels the running
// program draws on its private X server: at the window's first size and
// after resizes down to a small window, every field stays inside the view,
// the lines wrapping between fields rather than running past the right
// edge, each line clear of the next and of the axes' legend.
#include <gtest/gtest.h>  // before X11

#include "gui_run.h"
#include "gui_run_steps.h"

#include "../graphics/picture_files.h"

#include <FL/fl_draw.H>

#include <algorithm>
#include <map>
#include <sstream>

namespace {

// The number of a named colour: its data line in the colour table.
int colour_number(const std::string &name) {
  std::istringstream table(slurp(std::string(VOK_SOURCE_DIR) + "/data/rgb_colours.dat"));
  int n = 0;
  for (std::string line; std::getline(table, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int r, g, b;
    std::string word;
    if (fields >> r >> g >> b >> word && word == name) return n;
    n++;
  }
  return -1;
}

// Where the text drawn in pure magenta lies in the top half of the view
// (the score lines; the frame-rate line is at the bottom): its pixel count
// and the rightmost column, -1 when there is none.
struct text_extent {
  long pixels = 0;
  int right = -1;
};
bool is_magenta(const gui_run::shot &s, int x, int y) {
  const unsigned char *p = s.at(x, y);
  return p[0] == 255 && p[1] == 0 && p[2] == 255;
}

text_extent magenta_text(const gui_run::shot &s) {
  text_extent t;
  for (int y = 0; y < s.height / 2; y++)
    for (int x = 0; x < s.width; x++)
      if (is_magenta(s, x, y)) t.pixels++, t.right = std::max(t.right, x);
  return t;
}

// The heights of the bands of rows, in the top half of the view, that hold
// magenta between columns x0 and x1: one band a line of text, unless lines
// are drawn into each other.
std::vector<int> text_bands(const gui_run::shot &s, int x0, int x1) {
  std::vector<int> bands;
  int run = 0;
  for (int y = 0; y <= s.height / 2; y++) {
    bool inked = false;
    for (int x = x0; y < s.height / 2 && x < x1 && !inked; x++) inked = is_magenta(s, x, y);
    if (inked)
      run++;
    else if (run)
      bands.push_back(run), run = 0;
  }
  return bands;
}

// The first and last columns holding magenta in the top half; -1, -1 for
// none.
std::pair<int, int> magenta_columns(const gui_run::shot &s) {
  int first = -1, last = -1;
  for (int x = 0; x < s.width; x++)
    for (int y = 0; y < s.height / 2; y++)
      if (is_magenta(s, x, y)) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  return {first, last};
}

// The view's font (Courier 14) as FLTK sets it on the program's server: the
// height of a line and the width of a blank.
struct view_font {
  int line = 0, blank = 0;
};
view_font measure_view_font(gui_run &run) {
  main_titles(run);  // FLTK's display here is the program's server
  fl_font(FL_COURIER, 14);
  return {fl_height(), (int)fl_width(" ")};
}

// Starts the window on a docking of the 2SNI pair over a few seconds, its
// text in magenta, and waits for its solutions: the main window, or 0 (with
// the reason in run.out) when it could not be had.
Window start_magenta_docking(gui_run &run, const std::string &macro_name) {
  int magenta = colour_number("magenta");
  if (magenta < 0 || !run.start_server()) return 0;
  std::ostringstream macro;
  macro << "OPEN_RECEPTOR " << k2SNI << "r_u.pdb\nOPEN_LIGAND " << k2SNI << "l_u.pdb\n"
        << "DOCKING_MAIN_SCAN 0\nDOCKING_MAIN_SEARCH 10\nDOCKING_GRID_SIZE 1.0\nDOCKING_FFT_TYPE 1\n"
           "DOCKING_R12_RANGE 16\nDOCKING_R12_STEP 1.0\nDOCKING_R12_SUBSTEPS 0\n"
           "DOCKING_RECEPTOR_SAMPLES 12\nDOCKING_LIGAND_SAMPLES 12\n"
        << "FOREGROUND_COLOUR " << magenta << "\nACTIVATE_DOCKING\n";
  if (!run.launch({"-gui", "-nomessages", "-ntask", "1", "-e", scratch_file(macro_name, macro.str())})) return 0;
  Window main = run.wait_mapped("Vok 5.1");
  if (!main || !run.wait_output("Clustering found")) return 0;
  return main;
}

// The right strip's "Score" switch, which hides and shows the score lines:
// the fourth button, its centre 139 pixels down the 800 x 600 window it was
// laid out in. FLTK keeps the strip at its distance from the right edge and
// spreads its rows over the view's height (from 32 to 64 short of the
// bottom) as the window is resized.
void click_score(gui_run &run, Window main) {
  int width, height;
  run.size_of(main, &width, &height);
  run.click(main, width - 27 + 11, 32 + (139 - 32) * (height - 64) / (600 - 64));
}

}  // namespace

// A docking of a few seconds shows its first solution with both score
// lines (the longer one's fields from "Etotal:" to "Vclash:"), written in
// magenta, a colour no lit atom takes exactly. The axes' lit arrows are
// shaded, their legend (X, Y, Z) is in magenta too. In a small window the
// wrapped lines were once drawn a step apart smaller than the font, over
// each other, and the legend crowded the first line, a word's space from it.
TEST(ScoreRun, ScoreLinesWrapInsideTheViewAtEverySize) {
  gui_run run;
  Window main = start_magenta_docking(run, "score_run.mac");
  ASSERT_NE(main, 0u) << run.out;
  view_font font = measure_view_font(run);
  ASSERT_GT(font.line, 0);

  // The first frames may still show the view before the solution, whose
  // text line (the pair's names) and axes take under half the pixels the
  // two score lines take.
  const long kScorePixels = 2000;
  auto scored = [&](const gui_run::shot &s) { return magenta_text(s).pixels > kScorePixels; };
  struct size_case {
    const char *name;
    int width, height;  // of the main window; 0: as it opened
  };
  for (const size_case &c :
       {size_case{"first size", 0, 0}, size_case{"resized", 640, 560}, size_case{"small", 480, 460}}) {
    SCOPED_TRACE(c.name);
    if (c.width) {
      // The view keeps its margins to the window's edges.
      Window view = run.wait_view(main);
      int main_w, main_h, view_w, view_h;
      run.size_of(main, &main_w, &main_h);
      run.size_of(view, &view_w, &view_h);
      XResizeWindow(run.server.dpy, main, (unsigned)c.width, (unsigned)c.height);
      XSync(run.server.dpy, False);
      ASSERT_TRUE(run.wait_resized(view, c.width - (main_w - view_w), c.height - (main_h - view_h))) << run.out;
    }
    gui_run::shot s = grab_until(run, main, scored);
    ASSERT_FALSE(s.rgb.empty()) << run.out;
    text_extent t = magenta_text(s);
    EXPECT_GT(t.pixels, kScorePixels) << "no score drawn";
    // The renderer keeps a margin of 3% of the view at the right edge.
    EXPECT_LT(t.right, s.width - 8) << "a score line runs past the view's right edge (" << s.width << " wide)";
    // Right of a quarter of the view there is only score text: each band
    // of rows is one line, no taller than a line of the font.
    std::vector<int> bands = text_bands(s, s.width / 4, s.width);
    EXPECT_GE(bands.size(), 2u);
    for (int b : bands) EXPECT_LE(b, font.line) << "score lines drawn into each other";
    // The axes and their legend alone, with the score switched off: the
    // score lines begin more than two blanks right of the legend.
    click_score(run, main);
    gui_run::shot axes = grab_until(run, main, [&](const gui_run::shot &a) { return !scored(a); });
    ASSERT_FALSE(axes.rgb.empty()) << run.out;
    int legend_end = magenta_columns(axes).second, text_start = -1;
    for (int x = 0; x < s.width && text_start < 0; x++)
      for (int y = 0; y < s.height / 2 && text_start < 0; y++)
        if (is_magenta(s, x, y) && !is_magenta(axes, x, y)) text_start = x;
    ASSERT_GE(legend_end, 0) << "no legend drawn";
    EXPECT_GT(text_start - legend_end, 2 * font.blank) << "the legend crowds the score lines";
    click_score(run, main);
  }
  // The switch clicked last holds the keyboard's focus: the close box ends
  // the run.
  run.close_window(main);
  EXPECT_EQ(run.finish(), 0) << run.out;
}

namespace {

// The pure magenta pixels of the top half of a picture of the view (a
// shot read from the screen or a PNG the program wrote, rows top first):
// the text there when the foreground is magenta, the axes' legend with it
// unless the axes are off.
struct magenta_mask {
  int width = 0, height = 0;
  std::vector<bool> set;
  template <class Picture>
  explicit magenta_mask(const Picture &p) : width(p.width), height(p.height / 2) {
    set.resize((size_t)width * height);
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) {
        const unsigned char *c = p.at(x, y);
        set[(size_t)y * width + x] = c[0] == 255 && c[1] == 0 && c[2] == 255;
      }
  }
  long count(void) const { return (long)std::count(set.begin(), set.end(), true); }
  // Pixels set in one mask and not the other; -1 for masks of other sizes.
  long differing(const magenta_mask &o) const {
    if (o.width != width || o.height != height) return -1;
    long n = 0;
    for (size_t i = 0; i < set.size(); i++) n += set[i] != o.set[i];
    return n;
  }
  // The first column holding magenta, -1 for none.
  int first_column(void) const {
    for (int x = 0; x < width; x++)
      for (int y = 0; y < height; y++)
        if (set[(size_t)y * width + x]) return x;
    return -1;
  }
  // The bands of rows holding magenta, each as its first and last row: one
  // band a line of text.
  std::vector<std::pair<int, int>> bands(void) const {
    std::vector<std::pair<int, int>> b;
    for (int y = 0; y < height; y++) {
      bool inked = false;
      for (int x = 0; x < width && !inked; x++) inked = set[(size_t)y * width + x];
      if (inked && (b.empty() || b.back().second != y - 1))
        b.push_back({y, y});
      else if (inked)
        b.back().second = y;
    }
    return b;
  }
};

// The program's word that it wrote the picture, and the picture.
png_picture written_png(gui_run &run, const std::string &path) {
  EXPECT_TRUE(run.wait_output("Picture written to " + path)) << run.out;
  return read_png(path);
}

}  // namespace

// The view's title names the molecules that are open. Closing the receptor
// (File > Close > Receptor, or CLOSE_RECEPTOR) left "Receptor: 2SNI_r_u" in
// the view and in the pictures printed after, whatever was drawn since.
// After each change (a macro run through Macros > Run) the text in the view,
// and in a picture the macro printed, is the text of a run that opened only
// what is now open.
TEST(ScoreRun, TheViewNamesOnlyTheMoleculesOpen) {
  int magenta = colour_number("magenta");
  ASSERT_GE(magenta, 0);
  const std::string look = "FOREGROUND_COLOUR " + std::to_string(magenta) + "\nDISPLAY_AXES 0\n";
  const std::string receptor = "OPEN_RECEPTOR " + k2SNI + "r_u.pdb\n", ligand = "OPEN_LIGAND " + k2SNI + "l_u.pdb\n";
  // The references: runs that never close anything.
  const struct {
    const char *name;
    std::string opened;
  } kReferences[] = {{"receptor", receptor}, {"ligand", ligand}, {"pair", receptor + ligand}};
  std::map<std::string, png_picture> shown;
  for (const auto &r : kReferences) {
    SCOPED_TRACE(r.name);
    gui_run run;
    ASSERT_TRUE(run.start_server()) << "no Xvfb";
    std::string png = scratch_path(std::string(r.name) + ".png");
    std::string macro = look + r.opened + "PRINT_PNG " + png + "\nEXIT\n";
    ASSERT_TRUE(run.launch({"-gui", "-nomessages", "-e", scratch_file("reference.mac", macro)}));
    ASSERT_EQ(run.finish(), 0) << run.out;
    shown[r.name] = read_png(png);
    ASSERT_TRUE(shown[r.name].ok) << run.out;
    ASSERT_GT(magenta_mask(shown[r.name]).count(), 200) << "no title drawn";
  }

  gui_run run;
  Window main = open_pair(run, "title.mac", look);
  ASSERT_NE(main, 0u) << run.out;
  const struct {
    const char *name;
    std::string lines;
    const char *open;  // the reference
  } kSteps[] = {
      {"receptor closed", "CLOSE_RECEPTOR\n", "ligand"},
      {"receptor opened again", receptor, "pair"},
      {"ligand closed", "CLOSE_LIGAND\n", "receptor"},
  };
  int k = 0;
  for (const auto &step : kSteps) {
    SCOPED_TRACE(step.name);
    std::string png = scratch_path("step" + std::to_string(++k) + ".png");
    std::string macro = scratch_file("step" + std::to_string(k) + ".mac", step.lines + "PRINT_PNG " + png + "\n");
    choose_file(run, main, "Macros", 0, 4, -1, 0, "Run Macro", macro);
    png_picture picture = written_png(run, png);
    ASSERT_TRUE(picture.ok) << run.out;
    // A frame asked for once the macro has run.
    gui_run::shot screen = run.grab_view(main);
    ASSERT_FALSE(screen.rgb.empty()) << run.out;
    magenta_mask expected(shown[step.open]);
    EXPECT_EQ(magenta_mask(screen).differing(expected), 0) << "the view's text";
    EXPECT_EQ(magenta_mask(picture).differing(expected), 0) << "the picture's text";
  }
  quit(run, main);
}

// A picture printed by a macro run from the menu in a small window
// (480 x 460) wrapped the score lines elsewhere than the view ("Bumps: -1"
// ending a line rather than starting the next) and started them further
// left: it was measured in whatever font the menus and the browser had drawn
// with last. Its text is the view's, row for row and pixel for pixel.
TEST(ScoreRun, PictureScoreLinesAreTheViewsInASmallWindow) {
  gui_run run;
  Window main = start_magenta_docking(run, "small.mac");
  ASSERT_NE(main, 0u) << run.out;
  // Once the job is over, Macros > Run, its browser put aside; then the
  // window taken down to a 480 x 460 view, as a user drags its corner.
  ASSERT_TRUE(wait_controls_live(run, main, main_titles(run))) << run.out;
  pick_menu(run, main, "Macros", 0, 4);
  Window browser = run.wait_mapped("Run Macro");
  ASSERT_NE(browser, 0u) << run.out;
  Display *dpy = run.server.dpy;
  XWindowAttributes b;
  XGetWindowAttributes(dpy, browser, &b);
  XMoveWindow(dpy, browser, WidthOfScreen(DefaultScreenOfDisplay(dpy)) - b.width,
              HeightOfScreen(DefaultScreenOfDisplay(dpy)) - b.height);
  Window view = run.wait_view(main);
  XMoveResizeWindow(dpy, main, 0, 0, 480 + 68, 460 + 68);
  XSync(dpy, False);
  int view_w = 0, view_h = 0;
  run.size_of(view, &view_w, &view_h);
  if (view_w != 480 || view_h != 460) {
    ASSERT_TRUE(run.wait_resized(view, 480, 460)) << run.out;
  }
  // Both score lines, wrapped in the small view. Right after the resize the
  // server may show the old frame cut to the new size: the picture is read
  // once two frames agree.
  gui_run::shot screen;
  screen = grab_until(run, main, [&screen](const gui_run::shot &s) {
    bool settled = s.width == 480 && magenta_text(s).pixels > 2000 && scene_difference(s, screen) == 0;
    screen = s;
    return settled;
  });
  ASSERT_EQ(screen.width, 480) << run.out;
  ASSERT_EQ(screen.height, 460);
  std::string png = scratch_path("small.png");
  run.click(browser, 150, 422);  // the File input
  run.type(scratch_file("print.mac", "PRINT_PNG " + png + "\n"));
  run.key(XK_Return);
  png_picture picture = written_png(run, png);
  ASSERT_TRUE(picture.ok) << run.out;
  ASSERT_EQ(picture.width, 480);
  ASSERT_EQ(picture.height, 460);
  magenta_mask on_screen(screen), printed(picture);
  EXPECT_EQ(printed.bands(), on_screen.bands()) << "the lines wrap elsewhere";
  EXPECT_EQ(printed.first_column(), on_screen.first_column()) << "the text starts elsewhere";
  EXPECT_EQ(printed.differing(on_screen), 0);
  quit(run, main);
}
