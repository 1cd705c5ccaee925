// Building one translation matrix of order 16 and of order 25 by each
// generator: the exact series (method 1), the quadrature (method 0) and the
// factorised form (method 2, whose matrix is the power-basis V), for both
// radial bases at R = 7.5 Angstrom; and applying the factorised form to one
// coefficient vector, the cost that method moves from building to using.
// The coupling table and the per-basis constants are made once before any
// timing: every method shares them and they do not depend on the distance.
// Argument: the order N.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "../tests/runtime/cache_fixture.h"
#include "vok_anlm.h"
#include "vok_log.h"
#include "vok_mp.h"
#include "vok_test_util.h"
#include "vok_tm.h"
#include "vok_tm_alt.h"
#include "vok_tm_coupling.h"
#include "vok_tm_series.h"

namespace {

const double kR = 7.5;
const int kGTO = 1, kETO = 0;

// The basis as a type, so that it names the benchmark: BM_Series<gto>/25.
struct gto {
  static constexpr int kind = kGTO;
};
struct eto {
  static constexpr int kind = kETO;
};

// A scratch cache directory for the coupling table's file, removed at exit;
// messages are dropped; the shared tables are built for the largest order.
struct setup {
  cache_dir dir;
  setup() {
    vok_logger_callback(quiet_sink);
    ljkm_init(25);
    std::vector<double> T(tm_dim(25));
    for (int kind : {kGTO, kETO}) {
      int old = mp_bits(kind == kGTO ? tm_bits_gto() : tm_bits_eto());
      (kind == kGTO ? tm_gto_ser : tm_eto_ser)(1, T.data(), kR);
      mp_bits(old);
    }
    hnlj_init();
    cnlj_init();
  }
};

void ready() { static setup s; }

template <class B>
void BM_Series(benchmark::State &state) {
  ready();
  const int N = (int)state.range(0), kind = B::kind;
  std::vector<double> T(tm_dim(N));
  int old = mp_bits(kind == kGTO ? tm_bits_gto() : tm_bits_eto());
  for (auto _ : state) {
    (kind == kGTO ? tm_gto_ser : tm_eto_ser)(N, T.data(), kR);
    benchmark::DoNotOptimize(T.data());
  }
  mp_bits(old);
}
BENCHMARK_TEMPLATE(BM_Series, gto)->Arg(16)->Arg(25)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Series, eto)->Arg(16)->Arg(25)->Unit(benchmark::kMillisecond);

template <class B>
void BM_Quadrature(benchmark::State &state) {
  ready();
  const int N = (int)state.range(0), kind = B::kind;
  std::vector<double> T(tm_dim(N));
  for (auto _ : state) {
    (kind == kGTO ? tm_gto_num : tm_eto_num)(N, T.data(), kR);
    benchmark::DoNotOptimize(T.data());
  }
}
BENCHMARK_TEMPLATE(BM_Quadrature, gto)->Arg(16)->Arg(25)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Quadrature, eto)->Arg(16)->Arg(25)->Unit(benchmark::kMillisecond);

template <class B>
void BM_Factorised(benchmark::State &state) {
  ready();
  const int N = (int)state.range(0), kind = B::kind;
  for (auto _ : state) {
    mpf_ptr F = kind == kGTO ? tv_gto(N, kR) : tw_eto(N, kR);
    benchmark::DoNotOptimize(F);
    vok_mp_free(F, tm_dim(N));
  }
}
BENCHMARK_TEMPLATE(BM_Factorised, gto)->Arg(16)->Arg(25)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Factorised, eto)->Arg(16)->Arg(25)->Unit(benchmark::kMillisecond);

template <class B>
void BM_FactorisedApply(benchmark::State &state) {
  ready();
  const int N = (int)state.range(0), kind = B::kind;
  mpf_ptr F = kind == kGTO ? tv_gto(N, kR) : tw_eto(N, kR);
  std::vector<double> in(anlm_size(N)), out(anlm_size(N));
  for (size_t i = 0; i < in.size(); i++) in[i] = std::sin(0.7 * i + 0.3);
  for (auto _ : state) {
    (kind == kGTO ? tv_apply : tw_apply)(N, F, in.data(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  vok_mp_free(F, tm_dim(N));
}
BENCHMARK_TEMPLATE(BM_FactorisedApply, gto)->Arg(16)->Arg(25)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FactorisedApply, eto)->Arg(16)->Arg(25)->Unit(benchmark::kMillisecond);

}  // namespace
