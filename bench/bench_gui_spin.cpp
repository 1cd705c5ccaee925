// The window's own frame rate while the scene spins: the GUI road opened in
// this process on a private Xvfb (Mesa's software OpenGL), its 732 x 532
// view showing about 10,000 atoms (five copies of the 2SNI receptor, each a
// chain of its own), the animation timer asked for 100 frames a second and
// the spin started as a right-button release starts it. Each iteration is
// one pass of the event loop that draws a frame.
//   BM_spin/0: the atoms as wireframe.  BM_spin/1: the chains as cartoons.
// Counters: "frames/s", frames drawn per second of the loop; "gui_frame_rate",
// the average the shell keeps (draw time plus the timer's wait).
#include <benchmark/benchmark.h>  // before X11

#include "bench_mol_files.h"
#include "bench_gl.h"
#include "vok_gui.h"
#include "vok_gui_shims.h"
#include "vok_jobs.h"
#include "vok_state.h"

#include <FL/Fl.H>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

// Writes `copies` copies of the 2SNI receptor side by side, chains A, B,
// ...; the atoms written.
static int write_tiled_receptor(const std::string &path, int copies) {
  static const double kOffset[][2] = {{0, 0}, {50, 0}, {-50, 0}, {0, 50}, {0, -50}, {50, 50}};
  std::ifstream in(example_file("2SNI", "_r_u.pdb"));
  std::vector<std::string> atoms;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("ATOM", 0) == 0 && line.size() >= 54) atoms.push_back(line);
  FILE *f = fopen(path.c_str(), "w");
  if (!f) return 0;
  int n = 0;
  for (int c = 0; c < copies; c++) {
    for (const std::string &line : atoms) {
      std::string out = line;
      out[21] = (char)('A' + c);
      double x = atof(line.substr(30, 8).c_str()) + kOffset[c][0];
      double y = atof(line.substr(38, 8).c_str()) + kOffset[c][1];
      char xy[17];
      snprintf(xy, sizeof xy, "%8.3f%8.3f", x, y);
      out.replace(30, 16, xy);
      fprintf(f, "%s\n", out.c_str());
      n++;
    }
    fprintf(f, "TER\n");
  }
  fprintf(f, "END\n");
  return fclose(f) == 0 ? n : 0;
}

// The window open on the tiled receptor, spinning; 0 without an X server
// with GLX or without the molecule.
static int spinning_window(void) {
  static int ready = -1;
  if (ready >= 0) return ready;
  ready = 0;
  quiet_run_in_tree();
  if (!getenv("VOK_STRIDE")) setenv("VOK_STRIDE", VOK_SOURCE_DIR "/tools/stride_standin.sh", 1);
  bench_server().screen = "1280x1024x24";
  if (!bench_start_server(64, 64)) return 0;
  setenv("DISPLAY", bench_server().display.c_str(), 1);
  gui_install_hooks();
  char name[] = "vok";
  char *argv[] = {name, nullptr};
  if (!gui_open_road(name, argv, 0)) return 0;
  // The start-up; the molecule opens after it.
  gui_start_up();
  std::string path = scratch_path("tiled_receptor.pdb");
  int atoms = write_tiled_receptor(path, 5);
  if (atoms < 9000) return 0;
  vok_update_state(17, path.c_str());  // OPEN_RECEPTOR
  if (!molecule || !molecule[0].loaded) return 0;
  vok_update_state(270, 100.0);        // MOVIE_RATE
  vok_update_state(274, 1);            // ENABLE_SPIN
  vok_update_state(272, 3, 0.02, 0.0);  // ACTIVATE_SPIN, as a right-button release posts it
  return ready = 1;
}

static void draw_as(int cartoons) {
  molecule[0].style.molecule_display = !cartoons;
  molecule[0].cartoon.display_cartoon = cartoons;
  remove_molecule_lists(0);
}

// One frame: passes of the loop until one asks the view to draw (the
// animation timer's frame); the pass after draws it.
static void next_frame(void) {
  while (!gui_process_events(0.0)) {
  }
}

static void BM_spin(benchmark::State &state) {
  if (!spinning_window()) {
    state.SkipWithError("no X server with GLX, or the molecule did not open");
    return;
  }
  draw_as((int)state.range(0));
  for (int k = 0; k < 12; k++) next_frame();  // the lists built, the average settled
  for (auto _ : state) next_frame();
  state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["gui_frame_rate"] = gui_frame_rate();
}
BENCHMARK(BM_spin)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
