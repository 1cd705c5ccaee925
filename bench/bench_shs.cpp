// Harmonic surface expansion: integrating pole values on the 1692-pole mesh
// at order L over its 3380 nodes, against the multiply-add floor of the
// projection, 3380 x (L+1)^2 (676 at L = 25). "ns_per_madd" is the time per
// multiply-add of that floor; divide the floor time of the machine (one
// multiply-add per vector lane per cycle) by it for the fraction reached. The
// first call builds the cached harmonic tables; the loop measures the reused
// path, which streams the table once per call.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "vok_mesh.h"
#include "vok_shd.h"
#include "vok_shs.h"

namespace {

std::vector<double> radii() {
  std::vector<double> v((size_t)vok_npoles());
  for (int i = 0; i < vok_npoles(); i++) {
    point3 p = vok_pole(i);
    v[(size_t)i] = 20.0 + 3.0 * p.z + 2.0 * p.x * p.y;
  }
  return v;
}

void BM_shs_integrate(benchmark::State &state) {
  int L = (int)state.range(0);
  vok_open_mesh(12, 0.0, 1.0);
  std::vector<double> v = radii(), a((size_t)((L + 1) * (L + 1)));
  vok_shs_integrate(L, vok_npoles(), vok_nnodes(), v.data(), a.data());
  for (auto _ : state) {
    vok_shs_integrate(L, vok_npoles(), vok_nnodes(), v.data(), a.data());
    benchmark::DoNotOptimize(a.data());
  }
  double madds = (double)vok_nnodes() * (double)((L + 1) * (L + 1));
  state.counters["madds"] = madds;
  state.counters["ns_per_madd"] =
      benchmark::Counter(madds * (double)state.iterations() * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  vok_shs_free();
}

// The first integration at an order: building the harmonic tables.
void BM_shs_build(benchmark::State &state) {
  int L = (int)state.range(0);
  vok_open_mesh(12, 0.0, 1.0);
  std::vector<double> v = radii(), a((size_t)((L + 1) * (L + 1)));
  for (auto _ : state) {
    vok_shs_free();
    vok_shs_integrate(L, vok_npoles(), vok_nnodes(), v.data(), a.data());
    benchmark::DoNotOptimize(a.data());
  }
  vok_shs_free();
}

// Evaluation of an order-L expansion at every pole (nodes averaged).
void BM_shs_pole_nodes(benchmark::State &state) {
  int L = (int)state.range(0);
  vok_open_mesh(12, 0.0, 1.0);
  std::vector<double> v = radii(), a((size_t)((L + 1) * (L + 1)));
  vok_shs_integrate(L, vok_npoles(), vok_nnodes(), v.data(), a.data());
  std::vector<double> pv((size_t)vok_npoles()), nv((size_t)vok_nnodes());
  double lo, hi;
  for (auto _ : state) {
    vok_shs_pole_nodes(L, a.data(), vok_npoles(), vok_nnodes(), pv.data(), nv.data(), &lo, &hi);
    benchmark::DoNotOptimize(lo);
  }
  vok_shs_free();
}

}  // namespace

BENCHMARK(BM_shs_integrate)->Arg(12)->Arg(25)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_shs_build)->Arg(25)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_shs_pole_nodes)->Arg(25)->Unit(benchmark::kMicrosecond);
