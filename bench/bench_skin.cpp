// Skin integration throughput: marked cells x coefficients per second at order
// 25 on a 0.6 A grid holding a protein-sized ball of marked cells (radius
// 20 A: an interior core and a 1.2 A exterior layer, about 155,000 cells),
// serially in the lead (0 tasks) and forked over 1, 2, 4 and 8 worker tasks.
// Each forked iteration is a whole stage: fork, integrate, hand the partial
// vectors over, reap. Parallel efficiency at T tasks is the rate at T over T
// times the rate at 1.
//
// Marking: one molecule's skins on the same 0.6 A grid from a protein-sized
// cloud of 2000 atoms (radius 1.7 A, 3.1 A with the probe) in a ball of 18 A:
// the ball samples of vok_skin_mark (interior only, there being no surface)
// against the two Gaussian density passes of vok_skin_mark_density, each
// sampling the atoms at the 70^3 cell corners and averaging 8 corners a cell.
#include "vok_anlm.h"
#include "vok_coeffs.h"
#include "vok_lock.h"
#include "vok_log.h"
#include "vok_msurface.h"
#include "vok_skin.h"
#include "vok_task.h"
#include "vok_test_util.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

const int kOrder = 25;
const double kSpacing = 0.6, kRadius = 20.0, kLayer = 1.2;

struct ball_grid {
  int n = 69;  // W = 20.7 A
  point3 o = {-69 * kSpacing / 2, -69 * kSpacing / 2, -69 * kSpacing / 2};
  std::vector<unsigned char> cells;
  int marked = 0;
  ball_grid() : cells((size_t)n * n * n, 0) {
    for (int k = 0; k < n; k++)
      for (int j = 0; j < n; j++)
        for (int i = 0; i < n; i++) {
          double x = o.x + kSpacing * (i + 0.5), y = o.y + kSpacing * (j + 0.5), z = o.z + kSpacing * (k + 0.5);
          double r = std::sqrt(x * x + y * y + z * z);
          if (r >= kRadius) continue;
          cells[i + (size_t)n * (j + (size_t)n * k)] = r < kRadius - kLayer ? 2 : 1;
          marked++;
        }
  }
};

void BM_SkinIntegrate(benchmark::State &state) {
  static const ball_grid g;
  int ntask = (int)state.range(0);
  vok_logger_callback(quiet_sink);
  vok_setup_tasks(ntask, 0);
  if (ntask > 0) {
    vok_alloc_locks();
    vok_alloc_shared_mem();
  }
  std::vector<double> ext(anlm_size(kOrder)), in(anlm_size(kOrder));
  for (auto _ : state) {
    if (vok_skin_integrate(kOrder, g.n, g.o, g.cells.data(), ext.data(), in.data(), kSpacing) != 0) {
      state.SkipWithError("integration refused");
      break;
    }
    benchmark::DoNotOptimize(ext.data());
  }
  state.counters["cells"] = g.marked;
  state.counters["cell_coeffs_per_s"] =
      benchmark::Counter((double)g.marked * anlm_size(kOrder), benchmark::Counter::kIsIterationInvariantRate);
  if (ntask > 0) {
    vok_free_shared_mem();
    vok_free_locks();
  }
  vok_setup_tasks(0, 0);
  vok_logger_callback(nullptr);
}

struct atom_cloud {
  std::vector<point3> centres;
  std::vector<float> radii, grown;
  atom_cloud() {
    std::mt19937 rng(7u);
    std::uniform_real_distribution<double> u(-18.0, 18.0);
    while (centres.size() < 2000) {
      point3 p = {u(rng), u(rng), u(rng)};
      if (p.x * p.x + p.y * p.y + p.z * p.z > 18.0 * 18.0) continue;
      centres.push_back(p);
      radii.push_back(1.7f);
      grown.push_back(3.1f);
    }
  }
};

void BM_SkinMarkBalls(benchmark::State &state) {
  static const atom_cloud a;
  ball_grid g;
  skin_atoms atoms = {(int)a.centres.size(), a.centres.data(), a.radii.data()};
  vok_logger_callback(quiet_sink);
  for (auto _ : state) {
    std::fill(g.cells.begin(), g.cells.end(), 0);
    vok_skin_mark(nullptr, tf_identity(), &atoms, g.n, g.o, 1, 2, g.cells.data(), kSpacing, 1.4, 1.4, nullptr,
                  nullptr);
    benchmark::DoNotOptimize(g.cells.data());
  }
  state.counters["atoms_per_s"] =
      benchmark::Counter((double)a.centres.size(), benchmark::Counter::kIsIterationInvariantRate);
  vok_logger_callback(nullptr);
}

void BM_SkinMarkDensity(benchmark::State &state) {
  static const atom_cloud a;
  ball_grid g;
  skin_atoms atoms = {(int)a.centres.size(), a.centres.data(), a.radii.data()},
             grown = {(int)a.centres.size(), a.centres.data(), a.grown.data()};
  vok_logger_callback(quiet_sink);
  vok_gaussian_softness(1.0);
  for (auto _ : state) {
    std::fill(g.cells.begin(), g.cells.end(), 0);
    if (vok_skin_mark_density(&grown, &atoms, g.n, g.o, 1, 2, g.cells.data(), kSpacing, nullptr, nullptr) != 0) {
      state.SkipWithError("marking refused");
      break;
    }
    benchmark::DoNotOptimize(g.cells.data());
  }
  state.counters["atoms_per_s"] =
      benchmark::Counter((double)a.centres.size(), benchmark::Counter::kIsIterationInvariantRate);
  vok_logger_callback(nullptr);
}

BENCHMARK(BM_SkinMarkBalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkinMarkDensity)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkinIntegrate)->ArgName("tasks")->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
