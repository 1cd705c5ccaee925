// DFT plans and the power-of-two transforms, each beside FFTW on the same
// size and precision (FFTW is linked to this benchmark only). The plans run
// single-precision complex data in place, as the docking engines do; FFTW is
// planned with FFTW_MEASURE outside the timed loop.
#include "vok_dft.h"
#include "vok_fft.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <complex>
#include <vector>

// FFTW's calls for one precision, so that one benchmark body serves both.
template <typename real> struct fftw_api;
template <> struct fftw_api<float> {
  typedef fftwf_complex complex;
  typedef fftwf_plan plan;
  static complex *alloc(int64_t n) { return fftwf_alloc_complex(n); }
  static plan make(int rank, const int *dims, complex *x) {
    return fftwf_plan_dft(rank, dims, x, x, FFTW_FORWARD, FFTW_MEASURE);
  }
  static void execute(plan p) { fftwf_execute(p); }
  static void destroy(plan p, complex *x) {
    fftwf_destroy_plan(p);
    fftwf_free(x);
  }
};
template <> struct fftw_api<double> {
  typedef fftw_complex complex;
  typedef fftw_plan plan;
  static complex *alloc(int64_t n) { return fftw_alloc_complex(n); }
  static plan make(int rank, const int *dims, complex *x) {
    return fftw_plan_dft(rank, dims, x, x, FFTW_FORWARD, FFTW_MEASURE);
  }
  static void execute(plan p) { fftw_execute(p); }
  static void destroy(plan p, complex *x) {
    fftw_destroy_plan(p);
    fftw_free(x);
  }
};

// The same test signal in either precision. FFTW's complex types share the
// layout of std::complex, so one fill serves both libraries.
template <typename real>
static void fill(std::complex<real> *x, int64_t n) {
  for (int64_t i = 0; i < n; i++) x[i] = {std::sin(real(0.37) * i), std::cos(real(0.11) * i)};
}

static std::vector<int> shape_of(const benchmark::State &state) {
  std::vector<int> dims;
  for (int d = 0; d < (int)state.range(0); d++) dims.push_back((int)state.range(1));
  return dims;
}

static int64_t count_of(const std::vector<int> &dims) {
  int64_t n = 1;
  for (int d : dims) n *= d;
  return n;
}

// A Vok plan of kind (1 complex floats, 2 complex doubles) with the caller
// codes the engines pass, run in place.
template <typename real>
static void run_plan(benchmark::State &state, int kind, int code4) {
  std::vector<int> dims = shape_of(state);
  std::vector<std::complex<real>> x(count_of(dims));
  fill(x.data(), (int64_t)x.size());
  dft_plan *p = vok_dft_open(5, kind, 4, code4, (int)dims.size(), dims.data(), x.data());
  for (auto _ : state) {
    vok_dft_execute(p);
    benchmark::DoNotOptimize(x.data());
  }
  vok_dft_close(p);
  state.SetItemsProcessed(state.iterations() * count_of(dims));
}

// FFTW on the same shape, planned outside the timed loop.
template <typename real>
static void run_fftw(benchmark::State &state, const std::vector<int> &dims) {
  typedef fftw_api<real> api;
  int64_t n = count_of(dims);
  typename api::complex *x = api::alloc(n);
  typename api::plan p = api::make((int)dims.size(), dims.data(), x);
  fill((std::complex<real> *)x, n);
  for (auto _ : state) {
    api::execute(p);
    benchmark::DoNotOptimize(x);
  }
  api::destroy(p, x);
  state.SetItemsProcessed(state.iterations() * n);
}

// ---------------------------------------------------------------------------
// Multi-dimensional plans: range(0) dimensions of range(1) points each

static void BM_dft_plan(benchmark::State &state) { run_plan<float>(state, 1, 7); }
static void BM_dft_plan_double(benchmark::State &state) { run_plan<double>(state, 2, 0); }
static void BM_fftwf(benchmark::State &state) { run_fftw<float>(state, shape_of(state)); }
static void BM_fftw_double(benchmark::State &state) { run_fftw<double>(state, shape_of(state)); }

#define PLAN_SIZES                                                                          \
  ArgNames({"dims", "n"})                                                                    \
      ->Args({1, 64})                                                                       \
      ->Args({1, 60})                                                                       \
      ->Args({1, 256})                                                                      \
      ->Args({1, 1024})                                                                     \
      ->Args({1, 4096})                                                                     \
      ->Args({3, 32})                                                                       \
      ->Args({3, 64})                                                                       \
      ->Args({3, 60})                                                                       \
      ->Unit(benchmark::kMicrosecond)

BENCHMARK(BM_dft_plan)->PLAN_SIZES;
BENCHMARK(BM_fftwf)->PLAN_SIZES;
BENCHMARK(BM_dft_plan_double)->PLAN_SIZES;
BENCHMARK(BM_fftw_double)->PLAN_SIZES;

// The docking transform, 64 x 24 x 48, with the support the 3D engine
// declares at order range(0): |m| <= N - 1 along the first and the last
// dimension, all of the middle one (0: no support, the full plan). The
// timing does not depend on the values, so the data are not re-zeroed.
static void BM_dft_plan_pruned(benchmark::State &state) {
  int dims[3] = {64, 24, 48}, N = (int)state.range(0);
  std::vector<std::complex<float>> x(64 * 24 * 48);
  fill(x.data(), (int64_t)x.size());
  dft_plan *p = vok_dft_open(5, 1, 4, 7, 3, dims, x.data());
  for (int d = 0; N > 0 && d < 3; d += 2) {
    std::vector<int> idx;
    for (int j = 1 - N; j < N; j++) idx.push_back((j + dims[d]) % dims[d]);
    vok_dft_support(p, d, idx.data(), (int)idx.size());
  }
  for (auto _ : state) {
    vok_dft_execute(p);
    benchmark::DoNotOptimize(x.data());
  }
  vok_dft_close(p);
  state.SetItemsProcessed(state.iterations() * 64 * 24 * 48);
}
BENCHMARK(BM_dft_plan_pruned)->ArgName("order")->Arg(0)->Arg(18)->Arg(25)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------
// Power-of-two transforms: range(0) = log2 N

static void BM_fft_complex(benchmark::State &state, int hartley) {
  const int np = (int)state.range(0), n = 1 << np;
  vok_fft_alloc(np);
  vok_fft_mode(hartley);
  std::vector<double> re(n), im(n);
  for (int i = 0; i < n; i++) {
    re[i] = std::sin(0.37 * i);
    im[i] = std::cos(0.11 * i);
  }
  for (auto _ : state) {
    vok_fft(-1, re.data(), im.data());
    benchmark::DoNotOptimize(re.data());
  }
  vok_fft_mode(1);
  vok_fft_free();
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK_CAPTURE(BM_fft_complex, hartley, 1)->DenseRange(5, 10)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(BM_fft_complex, radix2, 0)->DenseRange(5, 10)->Unit(benchmark::kNanosecond);

static void BM_fftw_1d_double(benchmark::State &state) { run_fftw<double>(state, {1 << state.range(0)}); }
BENCHMARK(BM_fftw_1d_double)->DenseRange(5, 10)->Unit(benchmark::kNanosecond);

// FFTW's Hartley transform: the same work as the Hartley path of the series
// evaluator once its input is laid out.
static void BM_fftw_dht(benchmark::State &state) {
  const int n = 1 << state.range(0);
  double *x = fftw_alloc_real(n);
  fftw_plan p = fftw_plan_r2r_1d(n, x, x, FFTW_DHT, FFTW_MEASURE);
  for (int i = 0; i < n; i++) x[i] = i < 15 || i > n - 15 ? 1.0 / (i + 1) : 0.0;
  for (auto _ : state) {
    fftw_execute(p);
    benchmark::DoNotOptimize(x);
  }
  fftw_destroy_plan(p);
  fftw_free(x);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_fftw_dht)->DenseRange(5, 8)->Unit(benchmark::kNanosecond);

// The twist series: n terms evaluated at N = 2^range(0) angles. n = 15 takes
// the Hartley path, n = N/2 direct summation (Hartley mode) or the complex
// transform (mode off).
static void BM_fft_fs(benchmark::State &state, int hartley, int half) {
  const int np = (int)state.range(0), nn = 1 << np, n = half ? nn / 2 : 15;
  vok_fft_alloc(np);
  vok_fft_mode(hartley);
  std::vector<double> a(n), b(n), f(nn);
  for (int k = 0; k < n; k++) {
    a[k] = 1.0 / (k + 1);
    b[k] = 0.5 / (k + 2);
  }
  b[0] = a[0];
  for (auto _ : state) {
    vok_fft_fs(n, a.data(), b.data(), f.data());
    benchmark::DoNotOptimize(f.data());
  }
  vok_fft_mode(1);
  vok_fft_free();
  state.SetItemsProcessed(state.iterations() * nn);
}
BENCHMARK_CAPTURE(BM_fft_fs, hartley_n15, 1, 0)->DenseRange(5, 8)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(BM_fft_fs, complex_n15, 0, 0)->DenseRange(5, 8)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(BM_fft_fs, direct_half, 1, 1)->DenseRange(5, 8)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(BM_fft_fs, complex_half, 0, 1)->DenseRange(5, 8)->Unit(benchmark::kNanosecond);
