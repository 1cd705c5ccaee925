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

static void fill(std::vector<std::complex<float>> &x) {
  for (size_t i = 0; i < x.size(); i++) x[i] = {std::sin(0.37f * i), std::cos(0.11f * i)};
}

static void fill(std::vector<std::complex<double>> &x) {
  for (size_t i = 0; i < x.size(); i++) x[i] = {std::sin(0.37 * i), std::cos(0.11 * i)};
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

// ---------------------------------------------------------------------------
// Multi-dimensional plans: range(0) dimensions of range(1) points each

static void BM_dft_plan(benchmark::State &state) {
  std::vector<int> dims = shape_of(state);
  std::vector<std::complex<float>> x(count_of(dims));
  fill(x);
  dft_plan *p = vok_dft_open(5, 1, 4, 7, (int)dims.size(), dims.data(), x.data());
  for (auto _ : state) {
    vok_dft_execute(p);
    benchmark::DoNotOptimize(x.data());
  }
  vok_dft_close(p);
  state.SetItemsProcessed(state.iterations() * count_of(dims));
}

static void BM_dft_plan_double(benchmark::State &state) {
  std::vector<int> dims = shape_of(state);
  std::vector<std::complex<double>> x(count_of(dims));
  fill(x);
  dft_plan *p = vok_dft_open(5, 2, 4, 0, (int)dims.size(), dims.data(), x.data());
  for (auto _ : state) {
    vok_dft_execute(p);
    benchmark::DoNotOptimize(x.data());
  }
  vok_dft_close(p);
  state.SetItemsProcessed(state.iterations() * count_of(dims));
}

static void BM_fftwf(benchmark::State &state) {
  std::vector<int> dims = shape_of(state);
  int64_t n = count_of(dims);
  fftwf_complex *x = fftwf_alloc_complex(n);
  fftwf_plan p = fftwf_plan_dft((int)dims.size(), dims.data(), x, x, FFTW_FORWARD, FFTW_MEASURE);
  for (int64_t i = 0; i < n; i++) {
    x[i][0] = std::sin(0.37f * i);
    x[i][1] = std::cos(0.11f * i);
  }
  for (auto _ : state) {
    fftwf_execute(p);
    benchmark::DoNotOptimize(x);
  }
  fftwf_destroy_plan(p);
  fftwf_free(x);
  state.SetItemsProcessed(state.iterations() * n);
}

static void BM_fftw_double(benchmark::State &state) {
  std::vector<int> dims = shape_of(state);
  int64_t n = count_of(dims);
  fftw_complex *x = fftw_alloc_complex(n);
  fftw_plan p = fftw_plan_dft((int)dims.size(), dims.data(), x, x, FFTW_FORWARD, FFTW_MEASURE);
  for (int64_t i = 0; i < n; i++) {
    x[i][0] = std::sin(0.37 * i);
    x[i][1] = std::cos(0.11 * i);
  }
  for (auto _ : state) {
    fftw_execute(p);
    benchmark::DoNotOptimize(x);
  }
  fftw_destroy_plan(p);
  fftw_free(x);
  state.SetItemsProcessed(state.iterations() * n);
}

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

static void BM_fftw_1d_double(benchmark::State &state) {
  const int n = 1 << state.range(0);
  fftw_complex *x = fftw_alloc_complex(n);
  fftw_plan p = fftw_plan_dft_1d(n, x, x, FFTW_FORWARD, FFTW_MEASURE);
  for (int i = 0; i < n; i++) {
    x[i][0] = std::sin(0.37 * i);
    x[i][1] = std::cos(0.11 * i);
  }
  for (auto _ : state) {
    fftw_execute(p);
    benchmark::DoNotOptimize(x);
  }
  fftw_destroy_plan(p);
  fftw_free(x);
  state.SetItemsProcessed(state.iterations() * n);
}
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
