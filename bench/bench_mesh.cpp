// Sphere mesh and sample sets: opening a fine mesh, nearest-pole look-ups
// with and without the band grid, and building a rotational sample set.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "vok_mesh.h"
#include "vok_platonic.h"
#include "vok_vm.h"

namespace {

// Fixed random directions, uniform on the sphere.
const std::vector<std::pair<double, double>> &directions() {
  static std::vector<std::pair<double, double>> dirs = [] {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<std::pair<double, double>> d(4096);
    for (auto &x : d) x = {std::acos(1.0 - 2.0 * u(rng)), 6.283185307179586 * u(rng)};
    return d;
  }();
  return dirs;
}

void BM_open_mesh(benchmark::State &state) {
  int order = (int)state.range(0);
  for (auto _ : state) {
    vok_close_mesh();
    vok_open_mesh(order, 0.0, 1.0);
    benchmark::DoNotOptimize(vok_npoles());
  }
  state.counters["poles"] = vok_npoles();
  vok_close_mesh();
}

// range(0): mesh order; range(1): 1 with the band grid, 0 climbing from the vertices.
void BM_nearest_pole(benchmark::State &state) {
  vok_close_mesh();
  vok_open_mesh((int)state.range(0), 0.0, 1.0);
  if (state.range(1)) vok_enable_grid();
  const auto &dirs = directions();
  size_t k = 0;
  for (auto _ : state) {
    const auto &d = dirs[k++ & 4095];
    benchmark::DoNotOptimize(vok_nearest_pole(d.first, d.second));
  }
  vok_close_mesh();
}

void BM_platonic_samples(benchmark::State &state) {
  setup_platonic();
  for (auto _ : state) {
    float *s = nullptr;
    benchmark::DoNotOptimize(platonic_samples((int)state.range(0), &s));
    vok_vm_free(s);
  }
}

}  // namespace

BENCHMARK(BM_open_mesh)->Arg(12)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_nearest_pole)->Args({12, 0})->Args({12, 1})->Args({40, 0})->Args({40, 1});
BENCHMARK(BM_platonic_samples)->Arg(1692)->Unit(benchmark::kMicrosecond);
