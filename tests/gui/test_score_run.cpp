// The score lines of the solution shown, read from the pixels the running
// program draws on its private X server: at the window's first size and
// after a resize, every field stays inside the view, the lines wrapping
// between fields rather than running past the right edge.
#include <gtest/gtest.h>  // before X11

#include "gui_run.h"
#include "gui_run_steps.h"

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
text_extent magenta_text(const gui_run::shot &s) {
  text_extent t;
  for (int y = 0; y < s.height / 2; y++)
    for (int x = 0; x < s.width; x++) {
      const unsigned char *p = s.at(x, y);
      if (p[0] == 255 && p[1] == 0 && p[2] == 255) t.pixels++, t.right = std::max(t.right, x);
    }
  return t;
}

}  // namespace

// A docking of a few seconds shows its first solution with both score
// lines (the longer one's fields from "Etotal:" to "Vclash:"), written in
// magenta, a colour no lit atom takes exactly.
TEST(ScoreRun, ScoreLinesWrapInsideTheViewAtEverySize) {
  int magenta = colour_number("magenta");
  ASSERT_GE(magenta, 0);
  std::ostringstream macro;
  macro << "OPEN_RECEPTOR " << k2SNI << "r_u.pdb\nOPEN_LIGAND " << k2SNI << "l_u.pdb\n"
        << "DOCKING_MAIN_SCAN 0\nDOCKING_MAIN_SEARCH 10\nDOCKING_GRID_SIZE 1.0\nDOCKING_FFT_TYPE 1\n"
           "DOCKING_R12_RANGE 16\nDOCKING_R12_STEP 1.0\nDOCKING_R12_SUBSTEPS 0\n"
           "DOCKING_RECEPTOR_SAMPLES 12\nDOCKING_LIGAND_SAMPLES 12\n"
        << "FOREGROUND_COLOUR " << magenta << "\nACTIVATE_DOCKING\n";
  gui_run run;
  ASSERT_TRUE(run.start_server()) << "no Xvfb";
  ASSERT_TRUE(run.launch({"-gui", "-nomessages", "-ntask", "1", "-e", scratch_file("score_run.mac", macro.str())}));
  Window main = run.wait_mapped("Vok 5.1");
  ASSERT_NE(main, 0u) << run.out;
  ASSERT_TRUE(run.wait_output("Clustering found")) << run.out;

  // The first frames may still show the view before the solution, whose
  // text line (the pair's names) and axes take under half the pixels the
  // two score lines take.
  const long kScorePixels = 2000;
  auto scored = [&](const gui_run::shot &s) { return magenta_text(s).pixels > kScorePixels; };
  struct size_case {
    const char *name;
    int width, height;  // of the main window; 0: as it opened
  };
  for (const size_case &c : {size_case{"first size", 0, 0}, size_case{"resized", 640, 560}}) {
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
  }
  quit(run, main);
}
