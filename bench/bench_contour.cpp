// Contouring a 128^3 grid of a smooth field: a sum of Gaussian blobs like a
// small protein's density, with and without short-edge culling.
#include "vok_contour.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "vok_log.h"
#include "vok_test_util.h"

static const int kN = 128;
static const double kSpacing = 0.5;

// Forty blobs of width 1.5 to 3 Angstrom scattered in the middle of the box.
static const std::vector<float> &density(void) {
  static std::vector<float> grid;
  if (!grid.empty()) return grid;
  std::mt19937 g(1971);
  std::uniform_real_distribution<double> at(16.0, 48.0), width(1.5, 3.0);
  struct blob {
    double x, y, z, w;
  };
  std::vector<blob> blobs(40);
  for (blob &b : blobs) b = {at(g), at(g), at(g), width(g)};
  grid.resize((size_t)kN * kN * kN);
  for (int k = 0; k < kN; k++)
    for (int j = 0; j < kN; j++)
      for (int i = 0; i < kN; i++) {
        double sum = 0.0, x = i * kSpacing, y = j * kSpacing, z = k * kSpacing;
        for (const blob &b : blobs) {
          double d2 = (x - b.x) * (x - b.x) + (y - b.y) * (y - b.y) + (z - b.z) * (z - b.z);
          sum += std::exp(-d2 / (b.w * b.w));
        }
        grid[idx_ijk(i, j, k, kN, kN)] = (float)sum;
      }
  return grid;
}

static void BM_contour(benchmark::State &state) {
  const std::vector<float> &grid = density();
  int cull = (int)state.range(0);
  vok_logger_callback(quiet_sink);
  int triangles = 0;
  for (auto _ : state) {
    contour_surface s = vok_contour(cull, kN, kN, kN, pt_zero(), grid.data(), kSpacing, 0.5);
    triangles = s.n_triangles;
    vok_surface_free(&s);
  }
  vok_logger_callback(nullptr);
  state.counters["triangles"] = triangles;
  state.SetItemsProcessed(state.iterations() * (int64_t)kN * kN * kN);
}
BENCHMARK(BM_contour)->Arg(0)->Arg(1)->ArgName("cull")->Unit(benchmark::kMillisecond);
