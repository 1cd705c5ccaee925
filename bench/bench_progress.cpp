// What the window's progress callback costs a docking. The same small
// docking of the bound 1PPE pair (steric scan off, final order 6, 1.2 A
// grid, 12 samples a side, 16 A of distance in 1.5 A steps) runs in-process
// three ways, under a private Xvfb:
//   /0 batch: no callback installed, as the batch road runs;
//   /1 a do-nothing callback that only counts the reports (the calls alone);
//   /2 the window: gui_progress with "Vok Progress" popping up, one event
//      pass (Fl::check) and the bars redrawn at each report.
// The matrices come from a scratch VOK_CACHE, filled by a docking before the
// timing, so every timed docking runs warm. Counters: seconds a docking,
// reports a docking, and for /2 the extra microseconds a report costs over
// /0 (window_us_per_report; noise when the machine is shared: each case
// takes the best of its iterations).
#include "../tests/runtime/cache_fixture.h"

#include <benchmark/benchmark.h>  // before X11

#include "vok_cmd.h"
#include "vok_gl_server.h"
#include "vok_gui_shims.h"
#include "vok_jobs.h"
#include "vok_log.h"
#include "vok_main.h"
#include "vok_progress.h"
#include "vok_progress_panel.h"
#include "vok_visual.h"

#include <FL/Fl.H>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

gl_server server;
int reports = 0;
double batch_best = 0;

int drop_messages(const char *) { return 0; }
int count_only(int, float) { return reports++, 0; }
int count_and_show(int stage, float percent) {
  reports++;
  return gui_progress(stage, percent);
}

void stop_server(void) { server.stop(); }

void run_lines(const std::string &lines) {
  std::istringstream text(lines);
  for (std::string line; std::getline(text, line);) {
    std::istringstream in(line);
    std::string w[3];
    in >> w[0] >> w[1] >> w[2];
    vok_run_cmd(w[0].c_str(), w[1].empty() ? nullptr : w[1].c_str(), w[2].empty() ? nullptr : w[2].c_str(),
                nullptr, nullptr, nullptr);
  }
}

// Xvfb, FLTK, the hooks and the pair opened with the small settings, once;
// then one docking to fill the cache. False when any step fails.
bool ready(void) {
  static int state = -1;
  if (state >= 0) return state == 1;
  static cache_dir cache;
  atexit(stop_server);
  server.screen = "1280x1024x24";
  state = 0;
  if (!server.start(16)) return false;
  setenv("DISPLAY", server.display.c_str(), 1);
  setenv("VOK_ROOT", VOK_SOURCE_DIR, 0);
  vok_logger_callback(drop_messages);
  gui_install_hooks();
  if (!gui_open_visual(0) || vok_setup() != 1) return false;
  const std::string pair = std::string(VOK_SOURCE_DIR) + "/examples/1PPE/1PPE_";
  run_lines("OPEN_RECEPTOR " + pair + "r_b-matched.pdb\nOPEN_LIGAND " + pair +
            "l_b-matched.pdb\nDOCKING_MAIN_SCAN 0\nDOCKING_MAIN_SEARCH 6\nDOCKING_GRID_SIZE 1.2\n"
            "DOCKING_FFT_TYPE 1\nDOCKING_R12_RANGE 16\nDOCKING_R12_STEP 1.5\nDOCKING_R12_SUBSTEPS 0\n"
            "DOCKING_RECEPTOR_SAMPLES 12\nDOCKING_LIGAND_SAMPLES 12\n");
  if (activate_docking() != 1) return false;
  state = 1;
  return true;
}

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

void BM_DockingProgress(benchmark::State &state) {
  if (!ready()) {
    state.SkipWithError("no X server with GLX, or the docking failed");
    return;
  }
  const progress_callback kWays[] = {nullptr, count_only, count_and_show};
  int way = (int)state.range(0);
  vok_progress_callback(kWays[way]);
  double best = 1e30;
  int per_run = 0;
  for (auto _ : state) {
    reports = 0;
    double t0 = now();
    if (activate_docking() != 1) {
      state.SkipWithError("the docking failed");
      break;
    }
    best = std::min(best, now() - t0);
    per_run = reports;
  }
  vok_progress_callback(nullptr);
  state.counters["best_s"] = best;
  state.counters["reports"] = per_run;
  if (way == 0) batch_best = best;
  if (way == 2 && batch_best > 0 && per_run > 0)
    state.counters["window_us_per_report"] = (best - batch_best) * 1e6 / per_run;
}
BENCHMARK(BM_DockingProgress)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
