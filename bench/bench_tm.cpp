// Translation matrices: building one by the exact series, applying a packed
// matrix, composing two, and reading one back from the disc cache.
//
// The series runs once per order (9 to 30, GTO; 25, ETO) with the coupling
// table built beforehand, as in a run that fills its cache; the time per
// matrix shows how the cost grows with the order. Applying a packed order-N
// matrix performs sum over stored blocks of (2 min(l, l') + 1) multiply-adds,
// twice for blocks off the n' = n diagonal (madd/s relates the time to that
// count). The cache read is one 32-bit file of tm_dim(25) values widened to
// double. The cache lives in a scratch directory removed at the end.
#include <benchmark/benchmark.h>

#include <vector>

#include "../tests/runtime/cache_fixture.h"
#include "vok_anlm.h"
#include "vok_cache.h"
#include "vok_log.h"
#include "vok_mp.h"
#include "vok_test_util.h"
#include "vok_tm.h"
#include "vok_tm_coupling.h"
#include "vok_tm_series.h"

namespace {

// A scratch cache directory, made once, and the message sink silenced.
struct bench_setup {
  cache_dir dir;
  bench_setup() { vok_logger_callback(quiet_sink); }
};

bench_setup &setup() {
  static bench_setup s;
  return s;
}

double apply_madds(int N) {
  double s = 0.0;
  tm_for_each_block(N, [&](int n, int, int np, int, int mn, int) { s += (2.0 * mn + 1.0) * (np < n ? 2.0 : 1.0); });
  return s;
}

void series(benchmark::State &state, int kind) {
  setup();
  int N = (int)state.range(0);
  vok_cache_mode(0);
  ljkm_init(30);
  std::vector<double> T(tm_dim(N));
  int old = mp_bits(kind == 1 ? tm_bits_gto() : tm_bits_eto());
  double R = kind == 1 ? 7.5 : 3.0;
  for (auto _ : state) {
    if (kind == 1)
      tm_gto_ser(N, T.data(), R);
    else
      tm_eto_ser(N, T.data(), R);
    benchmark::DoNotOptimize(T.data());
  }
  mp_bits(old);
  vok_cache_mode(1);
  state.counters["elements"] = tm_dim(N);
}

}  // namespace

static void BM_SeriesGto(benchmark::State &state) { series(state, 1); }
static void BM_SeriesEto(benchmark::State &state) { series(state, 0); }
BENCHMARK(BM_SeriesGto)->DenseRange(9, 30, 3)->Arg(25)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeriesEto)->Arg(25)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_ApplyPacked(benchmark::State &state) {
  int N = (int)state.range(0);
  auto T = random_vector(tm_dim(N), 1), in = random_vector(anlm_size(N), 2);
  std::vector<double> out(anlm_size(N));
  for (auto _ : state) {
    tm_apply(N, T.data(), in.data(), out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["madd/s"] = benchmark::Counter(apply_madds(N), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ApplyPacked)->Arg(25)->Arg(30);

// The composition that joins the whole and hundredths parts of a distance.
static void BM_Product(benchmark::State &state) {
  int N = (int)state.range(0);
  auto A = random_vector(tm_dim(N), 3), B = random_vector(tm_dim(N), 4);
  std::vector<double> out(tm_dim(N));
  for (auto _ : state) {
    tm_product(N, A.data(), B.data(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_Product)->Arg(25)->Unit(benchmark::kMillisecond);

static void BM_ReadCached(benchmark::State &state) {
  setup();
  int N = (int)state.range(0), dim = tm_dim(N);
  auto T = random_vector(dim, 5);
  vok_write_cache(N, 77, 1, dim, T.data());
  std::vector<double> back(dim);
  for (auto _ : state) {
    if (!vok_read_cache(N, 77, 1, dim, back.data())) state.SkipWithError("cache read failed");
    benchmark::DoNotOptimize(back.data());
  }
  state.SetBytesProcessed((int64_t)state.iterations() * 4 * dim);
}
BENCHMARK(BM_ReadCached)->Arg(25)->Unit(benchmark::kMicrosecond);
