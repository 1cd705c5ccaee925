// Index sorts by byte radix beside a comparison sort of the same indices
// (std::stable_sort, which gives the same order for non-negative keys).
#include "vok_sort.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

// Energies as the docking search ranks them: mostly negative, many repeats.
static std::vector<float> energies(int n) {
  std::mt19937 g(1971);
  std::normal_distribution<float> e(-20.0f, 15.0f);
  std::vector<float> k(n);
  for (float &x : k) x = std::round(e(g) * 100.0f) / 100.0f;
  return k;
}

static void BM_sortf(benchmark::State &state) {
  std::vector<float> keys = energies((int)state.range(0));
  std::vector<int> order(keys.size());
  for (auto _ : state) {
    vok_sortf(keys.data(), (int)keys.size(), order.data());
    benchmark::DoNotOptimize(order.data());
  }
  state.SetItemsProcessed(state.iterations() * keys.size());
}
BENCHMARK(BM_sortf)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

static void BM_stable_sort_float(benchmark::State &state) {
  std::vector<float> keys = energies((int)state.range(0));
  std::vector<int> order(keys.size());
  for (auto _ : state) {
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int i, int j) { return keys[i] < keys[j]; });
    benchmark::DoNotOptimize(order.data());
  }
  state.SetItemsProcessed(state.iterations() * keys.size());
}
BENCHMARK(BM_stable_sort_float)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// Pair ids: receptor and ligand samples below 2048, a few distance codes.
static void BM_sortu_pair_ids(benchmark::State &state) {
  std::mt19937 g(7);
  std::vector<uint32_t> ids(state.range(0));
  for (uint32_t &id : ids) id = (g() % 40) << 22 | (g() % 2048) << 11 | (g() % 2048);
  std::vector<int> order(ids.size());
  for (auto _ : state) {
    vok_sortu(ids.data(), (int)ids.size(), order.data());
    benchmark::DoNotOptimize(order.data());
  }
  state.SetItemsProcessed(state.iterations() * ids.size());
}
BENCHMARK(BM_sortu_pair_ids)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
