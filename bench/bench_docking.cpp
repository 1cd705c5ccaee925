// The whole docking of the unbound 1PPE pair (trypsin and its inhibitor) at
// the default settings, from the command's start to the clustered list, set
// against the brute-force alternative it replaces.
//
// BM_FftPair128 times one forward and one inverse 128^3 single-precision
// complex FFTW transform (a measured plan, in place). A Cartesian 3D-FFT scan
// does one such pair per rotation, so 54,000 pairs estimate a scan over
// 54,000 rotations on this machine (counter scan_54k_s); measuring it here,
// rather than quoting a figure, keeps the ratio below meaningful anywhere.
//
// BM_Docking runs the docking command (vok_dock_main, exactly as `vok_dock
// REC LIG COMPLEX -ntask N` runs it) at 1, 2, 4 and 8 worker tasks. The
// task count is fixed once per process at start-up, so each docking runs in
// a forked child that starts its own tasks and hands its figures back
// through a pipe; the parent waits for it (waitpid), so no run overlaps
// another. The matrices come from a scratch VOK_CACHE under $TMPDIR: the
// first call docks once at 8 tasks into the empty cache (counter cold_s)
// and every case after that runs warm. Counters: seconds of the docking,
// ratio = scan_54k_s / seconds (the goal is 10 and more, under 20 s on 8
// cores), the best reference RMS among the first 10 clusters and its rank
// (1-based), the solution count and the one-minute load average when the
// case started (the machine may be shared).
//
// One iteration per case: a docking takes tens of seconds to minutes, so run
// it by hand, e.g. `bench_docking --benchmark_filter=Docking/8`. With
// VOK_BENCH_LOGS set to a directory, each docking's messages are written to
// dock_<tasks>.log there (cold_8.log for the warm-up), for a time breakdown.
#include "../tests/runtime/cache_fixture.h"
#include "vok_dock.h"
#include "vok_jobs.h"
#include "vok_log.h"
#include "vok_molecule.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const int kFftSize = 128, kRotations = 54000, kTop = 10;

// One in-place 128^3 complex array with its forward and inverse plans.
struct fft_pair {
  fftwf_complex *x = nullptr;
  fftwf_plan forward = nullptr, inverse = nullptr;
  fft_pair() {
    const int n = kFftSize * kFftSize * kFftSize;
    x = fftwf_alloc_complex(n);
    forward = fftwf_plan_dft_3d(kFftSize, kFftSize, kFftSize, x, x, FFTW_FORWARD, FFTW_MEASURE);
    inverse = fftwf_plan_dft_3d(kFftSize, kFftSize, kFftSize, x, x, FFTW_BACKWARD, FFTW_MEASURE);
    // Planning overwrites the array: fill it afterwards. The unnormalised
    // round trip scales by n, so the data are kept small to stay finite.
    std::mt19937 g(5);
    std::uniform_real_distribution<float> u(-1e-3f, 1e-3f);
    for (int i = 0; i < n; i++) x[i][0] = u(g), x[i][1] = u(g);
  }
  ~fft_pair() {
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
    fftwf_free(x);
  }
  void run() const {
    fftwf_execute(forward);
    fftwf_execute(inverse);
  }
};

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Seconds of one transform pair: the best of a few, so a busy moment on a
// shared machine does not inflate the estimate. Measured once per process.
double pair_seconds() {
  static double best = [] {
    fft_pair p;
    p.run();
    double t = 1e30;
    for (int i = 0; i < 5; i++) {
      double t0 = now();
      p.run();
      t = std::min(t, now() - t0);
    }
    return t;
  }();
  return best;
}

void BM_FftPair128(benchmark::State &state) {
  fft_pair p;
  p.run();
  for (auto _ : state) {
    p.run();
    benchmark::DoNotOptimize(p.x);
  }
  state.counters["scan_54k_s"] = kRotations * pair_seconds();
}
BENCHMARK(BM_FftPair128)->Unit(benchmark::kMillisecond)->Iterations(10);

// What a docking child reports.
struct dock_figures {
  int status;          // vok_dock_main's exit status; -1 the child failed
  double seconds;
  int solutions;
  float best_rms;      // -1 none among the first kTop
  int best_rank;       // 1-based display rank, 0 none
};

// The scratch matrix cache of the whole benchmark, removed at exit.
cache_dir &scratch_cache() {
  static cache_dir dir;
  return dir;
}

FILE *log_file;
int to_log(const char *text) {
  if (log_file) fputs(text, log_file);
  return 0;
}

// The best reference RMS among the first kTop clusters (or solutions when
// not clustered) in display order.
void best_of_top(dock_figures *f) {
  f->best_rms = -1.0f;
  f->best_rank = 0;
  for (int n = 0; n < kTop; n++) {
    int s = solution_for(n);
    if (s < 0) break;
    float rms = docking.solutions[s].reference_rms;
    if (rms >= 0.0f && (f->best_rank == 0 || rms < f->best_rms)) f->best_rms = rms, f->best_rank = n + 1;
  }
}

// In the child: the docking command on the 1PPE files, timed, then the
// figures written to fd.
[[noreturn]] void dock_child(int ntask, const char *log_name, int fd) {
  const char *dir = getenv("VOK_BENCH_LOGS");
  log_file = dir ? fopen((std::string(dir) + "/" + log_name).c_str(), "w") : nullptr;
  vok_logger_callback(to_log);
  std::string n = std::to_string(ntask);
  const std::string ex = VOK_SOURCE_DIR "/examples/1PPE/";
  std::string r = ex + "1PPE_r_u.pdb", l = ex + "1PPE_l_u.pdb", c = ex + "1PPE_target.pdb";
  char *argv[] = {(char *)"vok_dock", &r[0], &l[0], &c[0], (char *)"-ntask", &n[0], nullptr};
  dock_figures f = {};
  double t0 = now();
  f.status = vok_dock_main(6, argv);
  f.seconds = now() - t0;
  f.solutions = docking.n_solutions;
  best_of_top(&f);
  if (log_file) fclose(log_file);
  ssize_t w = write(fd, &f, sizeof f);
  _exit(w == (ssize_t)sizeof f ? 0 : 1);
}

// One docking in a forked child; status -1 when the child gave no figures.
dock_figures dock_once(int ntask, const char *log_name) {
  dock_figures f = {-1, 0.0, 0, -1.0f, 0};
  int fd[2];
  if (pipe(fd) != 0) return f;
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(fd[0]);
    dock_child(ntask, log_name, fd[1]);
  }
  close(fd[1]);
  if (pid > 0) {
    if (read(fd[0], &f, sizeof f) != (ssize_t)sizeof f) f.status = -1;
    waitpid(pid, nullptr, 0);
  }
  close(fd[0]);
  return f;
}

// The cold-cache docking that fills the scratch cache, run once.
const dock_figures &cold_run() {
  static dock_figures f = [] {
    if (!getenv("VOK_ROOT")) setenv("VOK_ROOT", VOK_SOURCE_DIR, 1);
    scratch_cache();
    return dock_once(8, "cold_8.log");
  }();
  return f;
}

void BM_Docking(benchmark::State &state) {
  int ntask = (int)state.range(0);
  const dock_figures &cold = cold_run();
  double load[1] = {0.0};
  getloadavg(load, 1);
  double scan = kRotations * pair_seconds();
  dock_figures f = {};
  std::string log_name = "dock_" + std::to_string(ntask) + ".log";
  for (auto _ : state) {
    f = dock_once(ntask, log_name.c_str());
    state.SetIterationTime(f.seconds);
  }
  if (cold.status != 0 || f.status != 0) {
    state.SkipWithError("the docking failed (run with VOK_BENCH_LOGS=DIR to see why)");
    return;
  }
  state.counters["tasks"] = ntask;
  state.counters["seconds"] = f.seconds;
  state.counters["cold_s"] = cold.seconds;
  state.counters["scan_54k_s"] = scan;
  state.counters["ratio"] = scan / f.seconds;
  state.counters["best_rms"] = f.best_rms;
  state.counters["best_rank"] = f.best_rank;
  state.counters["solutions"] = f.solutions;
  state.counters["load1"] = load[0];
}
BENCHMARK(BM_Docking)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
