// The whole docking of the unbound 1PPE pair (trypsin and its inhibitor) at
// the default settings, from the program's start to the clustered list, set
// against the brute-force alternative it replaces.
//
// BM_FftPair128 times one forward and one inverse 128^3 single-precision
// complex FFTW transform (a measured plan, in place). A Cartesian 3D-FFT scan
// does one such pair per rotation, so 54,000 pairs estimate a scan over
// 54,000 rotations on this machine (counter scan_54k_s); measuring it here,
// rather than quoting a figure, keeps the ratio below meaningful anywhere.
//
// BM_Docking runs the built program in batch, `vok -noexec -batch -ntask N
// -e MACRO`, with a macro that opens the receptor, the ligand and the
// complex and docks (ACTIVATE_DOCKING), at 1, 2, 4 and 8 worker tasks. Each
// run is a process of its own, waited for (waitpid), so no run overlaps
// another; its messages go to a log file, from which the figures are read:
// the solution count ("Clustering found C clusters from S docking
// solutions") and the ranked table (a cluster's first row is its best
// solution, the RMS the last column). The matrices come from a scratch
// VOK_CACHE under $TMPDIR: the first call docks once at 8 tasks into the
// empty cache (counter cold_s) and every case after that runs warm.
// Counters: seconds of the run (start-up and opening included), ratio =
// scan_54k_s / seconds (the goal is 10 and more, under 20 s on 8 cores), the
// best reference RMS among the first 10 clusters and its rank (1-based), the
// solution count and the one-minute load average when the case started (the
// machine may be shared).
//
// One iteration per case: a docking takes tens of seconds to minutes, so run
// it by hand, e.g. `bench_docking --benchmark_filter=Docking/8`. With
// VOK_BENCH_LOGS set to a directory, each run's log is kept there as
// dock_<tasks>.log (cold_8.log for the warm-up), for a time breakdown.
#include "../tests/runtime/cache_fixture.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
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

// What a docking run gives.
struct dock_figures {
  int status;          // the program's exit status; -1 it did not end normally
  double seconds;
  int solutions;
  float best_rms;      // -1 none among the first kTop
  int best_rank;       // 1-based display rank, 0 none
};

// The scratch matrix cache of the whole benchmark, removed at exit; the
// macro and the logs not kept are written there too (never read as cache
// files: their names are not the cache's).
cache_dir &scratch_cache() {
  static cache_dir dir;
  return dir;
}

// The macro of the docking, written once.
const std::string &dock_macro() {
  static std::string path = [] {
    std::string p = scratch_cache().path + "/dock_1PPE.mac";
    const std::string ex = VOK_SOURCE_DIR "/examples/1PPE/";
    std::ofstream(p) << "OPEN_RECEPTOR " << ex << "1PPE_r_u.pdb\n"
                     << "OPEN_LIGAND " << ex << "1PPE_l_u.pdb\n"
                     << "OPEN_COMPLEX " << ex << "1PPE_target.pdb\n"
                     << "ACTIVATE_DOCKING\n";
    return p;
  }();
  return path;
}

// The solution count and the best reference RMS among the first kTop
// clusters of a run's log, with the cluster's rank.
void read_log(const std::string &log, dock_figures *f) {
  f->solutions = 0;
  f->best_rms = -1.0f;
  f->best_rank = 0;
  std::ifstream in(log);
  std::string line;
  bool table = false;
  int last = 0, clusters = 0;
  while (std::getline(in, line)) {
    int c, s;
    if (sscanf(line.c_str(), "Clustering found %d clusters from %d docking solutions", &c, &s) == 2)
      f->solutions = s;
    if (line.rfind("Clst Soln", 0) == 0) table = true;
    if (line.rfind("Cluster summary", 0) == 0) break;
    if (!table || sscanf(line.c_str(), "%d %d", &c, &s) != 2 || c == last || clusters == kTop) continue;
    last = c;
    clusters++;
    std::istringstream words(line);
    std::string w, rms_word;
    while (words >> w) rms_word = w;
    float rms = std::strtof(rms_word.c_str(), nullptr);
    if (rms >= 0.0f && (f->best_rank == 0 || rms < f->best_rms)) f->best_rms = rms, f->best_rank = clusters;
  }
}

// One run of the program, its output into the log, timed from the fork to
// the wait that reaps it.
dock_figures dock_once(int ntask, const char *log_name) {
  dock_figures f = {-1, 0.0, 0, -1.0f, 0};
  const char *dir = getenv("VOK_BENCH_LOGS");
  std::string log = std::string(dir ? dir : scratch_cache().path.c_str()) + "/" + log_name;
  std::string n = std::to_string(ntask);
  const std::string &macro = dock_macro();
  fflush(nullptr);
  double t0 = now();
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY), out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    const char *argv[] = {"vok", "-noexec", "-batch", "-ntask", n.c_str(), "-e", macro.c_str(), nullptr};
    execv(VOK_BINARY_DIR "/vok", (char **)argv);
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return f;
  f.seconds = now() - t0;
  f.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  read_log(log, &f);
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
