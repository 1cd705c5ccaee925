// Harmonic and radial tables for 10^6 integration points, the inner work of
// the shape and electrostatics integrators (one table per atom or grid point).
// Arguments: the harmonic order L, or the radial order N.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "vok_anlm.h"
#include "vok_rnl.h"
#include "vok_ylm.h"

namespace {

const int kPoints = 1000000;

// Directions spread over the sphere and radii up to 30 Angstrom, from a fixed
// linear congruential sequence.
struct point_set {
  std::vector<double> r, theta, phi;
  point_set() : r(kPoints), theta(kPoints), phi(kPoints) {
    unsigned long long s = 12345;
    auto next = [&s] {
      s = s * 6364136223846793005ULL + 1442695040888963407ULL;
      return (double)(s >> 11) / 9007199254740992.0;
    };
    for (int i = 0; i < kPoints; i++) {
      r[i] = 30.0 * next();
      theta[i] = std::acos(1.0 - 2.0 * next());
      phi[i] = 2.0 * M_PI * next();
    }
  }
};

const point_set &points() {
  static point_set p;
  return p;
}

void BM_YlmTable(benchmark::State &state) {
  int L = (int)state.range(0);
  const point_set &p = points();
  std::vector<double> y(alm_size(L));
  for (auto _ : state) {
    double sum = 0.0;
    for (int i = 0; i < kPoints; i++) {
      ylm_all_bar(L, y.data(), p.theta[i], p.phi[i]);
      sum += y[alm_size(L) - 1];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_YlmTable)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);

template <void (*table)(int, double *, double)>
void radial(benchmark::State &state) {
  int N = (int)state.range(0);
  const point_set &p = points();
  std::vector<double> t(rnl_size(N));
  for (auto _ : state) {
    double sum = 0.0;
    for (int i = 0; i < kPoints; i++) {
      table(N, t.data(), p.r[i]);
      sum += t[rnl_size(N) - 1];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_GtoTable(benchmark::State &state) { radial<hnl_all_bar>(state); }
void BM_EtoTable(benchmark::State &state) { radial<tnl_all_bar>(state); }
BENCHMARK(BM_GtoTable)->Arg(25)->Arg(33)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EtoTable)->Arg(25)->Arg(33)->Unit(benchmark::kMillisecond);

}  // namespace
