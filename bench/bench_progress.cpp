// What the window's progress callback costs a docking. The same small
// docking of the bound 1PPE pair (steric scan off, final order 6, 1.2 A
// grid, 12 samples a side, 16 A of distance in 1.5 A steps) runs in-process
// three ways, under a private Xvfb:
//   /0 batch: no callback installed, as the batch road runs;
//   /1 a do-nothing callback that only counts the reports (the calls alone);
//   /2 the window: gui_progress with "Vok Progress" popping up, one event
//      pass (Fl::check) and the bars redrawn at each report.
// Each runs by the lead alone (tasks:0) and with two worker tasks (tasks:2,
// as `vok -ntask 2`): the workers' reports reach the lead's callback only
// as it collects them, so the count of reports differs.
// The matrices come from a scratch VOK_CACHE, filled by a docking before the
// timing, so every timed docking runs warm. Counters: seconds a docking,
// reports a docking, and for /2 the extra microseconds a report costs over
// /0 (window_us_per_report; noise when the machine is shared: each case
// takes the best of its iterations).
#include "../tests/runtime/cache_fixture.h"

#include <benchmark/benchmark.h>  // before X11

#include "vok_cmd.h"
#include "bench_gl.h"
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

int reports = 0;

int drop_messages(const char *) { return 0; }
int count_only(int, float) { return reports++, 0; }
int count_and_show(int stage, float percent) {
  reports++;
  return gui_progress(stage, percent);
}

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

// The two dockings: the bound 1PPE pair at the smallest settings (a few
// milliseconds, so the reports' cost shows most), and the unbound 2SNI pair
// at final order 16 with 92 samples a side (a docking of seconds, as a
// user would run one to try the program).
const char *const kPairs[2] = {
    "OPEN_RECEPTOR {d}/1PPE/1PPE_r_b-matched.pdb\nOPEN_LIGAND {d}/1PPE/1PPE_l_b-matched.pdb\n"
    "DOCKING_MAIN_SEARCH 6\nDOCKING_GRID_SIZE 1.2\nDOCKING_R12_STEP 1.5\n"
    "DOCKING_RECEPTOR_SAMPLES 12\nDOCKING_LIGAND_SAMPLES 12\n",
    "OPEN_RECEPTOR {d}/2SNI/2SNI_r_u.pdb\nOPEN_LIGAND {d}/2SNI/2SNI_l_u.pdb\n"
    "DOCKING_MAIN_SEARCH 16\nDOCKING_GRID_SIZE 1.0\nDOCKING_R12_STEP 1.0\n"
    "DOCKING_RECEPTOR_SAMPLES 92\nDOCKING_LIGAND_SAMPLES 92\n",
};

// Xvfb, FLTK and the hooks, once. False when any step fails.
bool ready(void) {
  static int state = -1;
  if (state >= 0) return state == 1;
  static cache_dir cache;
  bench_server().screen = "1280x1024x24";
  state = 0;
  if (!bench_start_server(16, 16)) return false;
  setenv("DISPLAY", bench_server().display.c_str(), 1);
  setenv("VOK_ROOT", VOK_SOURCE_DIR, 0);
  vok_logger_callback(drop_messages);
  gui_install_hooks();
  if (!gui_open_visual(0) || vok_setup() != 1) return false;
  state = 1;
  return true;
}

// Opens the pair with its settings (unless it is open already) and docks
// once to fill the cache. False when the docking fails.
bool use_pair(int pair) {
  static int open = -1;
  if (open == pair) return true;
  std::string lines = kPairs[pair];
  for (size_t at; (at = lines.find("{d}")) != std::string::npos;)
    lines.replace(at, 3, std::string(VOK_SOURCE_DIR) + "/examples");
  run_lines("CLOSE_ALL\n" + lines +
            "DOCKING_MAIN_SCAN 0\nDOCKING_FFT_TYPE 1\nDOCKING_R12_RANGE 16\nDOCKING_R12_SUBSTEPS 0\n");
  vok_progress_callback(nullptr);
  open = activate_docking() == 1 ? pair : -1;
  return open == pair;
}

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

void BM_DockingProgress(benchmark::State &state) {
  int pair = (int)state.range(0), tasks = (int)state.range(1), way = (int)state.range(2);
  if (!ready()) {
    state.SkipWithError("no X server with GLX");
    return;
  }
  vok_task_startup(tasks, tasks ? -1 : 1);  // 0: the lead alone
  if (!use_pair(pair)) {
    state.SkipWithError("no X server with GLX, or the docking failed");
    return;
  }
  const progress_callback kWays[] = {nullptr, count_only, count_and_show};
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
  static double batch_best[2][3] = {};
  double &batch = batch_best[pair][tasks ? 1 : 0];
  if (way == 0) batch = best;
  if (way == 2 && batch > 0 && per_run > 0) {
    state.counters["window_us_per_report"] = (best - batch) * 1e6 / per_run;
    state.counters["window_over_batch"] = best / batch;
  }
}
BENCHMARK(BM_DockingProgress)
    ->ArgsProduct({{0, 1}, {0, 2}, {0, 1, 2}})
    ->ArgNames({"pair", "tasks", "way"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
