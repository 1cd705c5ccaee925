// Kernels of the numerical library: matrix products (the axpy form and the
// transposed-copy form), the eigen-solvers, the inverses, least squares, the
// factorial ledger, the double-double square root and the special functions
// the radial integrals call.
#include "vok_fac.h"
#include "vok_math.h"
#include "vok_special.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

static std::vector<double> filled(int n, double seed) {
  std::vector<double> v(n);
  for (int i = 0; i < n; i++) v[i] = std::sin(seed * (i + 1));
  return v;
}

// A symmetric, diagonally dominant matrix: well conditioned for the solvers.
static std::vector<double> symmetric(int n) {
  // Copies of the filled values give entries in [-1, 1]; the 0.37 seed makes the matrix differ
  // from the product operands.
  std::vector<double> A = filled(n * n, 0.37);
  for (int c = 0; c < n; c++)
    for (int r = 0; r < c; r++) A[c * n + r] = A[r * n + c];
  // The diagonal becomes at least n - 1, while the other n - 1 entries of a row total at most n -
  // 1 in magnitude.
  for (int i = 0; i < n; i++) A[i * n + i] += n;
  return A;
}

// One n x n product kernel, with 2 n^3 flops a product.
static void run_product(benchmark::State &state, void (*product)(int, const double *, const double *, double *)) {
  int n = (int)state.range(0);
  auto A = filled(n * n, 0.3), B = filled(n * n, 0.7);
  std::vector<double> C(n * n);
  for (auto _ : state) {
    product(n, A.data(), B.data(), C.data());
    // ClobberMemory makes the writes to C count as observed, so the product cannot be dropped as
    // unused.
    benchmark::ClobberMemory();
  }
  // An iteration-invariant rate is multiplied by the iteration count and divided by time, giving
  // flops per second; n = 128 gives 2 * 128^3 = 4,194,304 flops a product.
  state.counters["flops"] = benchmark::Counter(2.0 * n * n * n, benchmark::Counter::kIsIterationInvariantRate);
}

static void BM_mat_x_mat(benchmark::State &state) { run_product(state, mat_x_mat); }
BENCHMARK(BM_mat_x_mat)->Arg(3)->Arg(32)->Arg(128);

static void BM_mat_x_mat2(benchmark::State &state) { run_product(state, mat_x_mat2); }
BENCHMARK(BM_mat_x_mat2)->Arg(64)->Arg(128);

static void BM_mat_eigen_ql(benchmark::State &state) {
  int n = (int)state.range(0);
  auto A = symmetric(n);
  std::vector<double> V(n * n), d(n);
  for (auto _ : state) {
    mat_eigen_ql(n, A.data(), V.data(), d.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_mat_eigen_ql)->Arg(3)->Arg(10)->Arg(50);

static void BM_mat_eigen_jr(benchmark::State &state) {
  int n = (int)state.range(0);
  auto A0 = symmetric(n);
  std::vector<double> A(n * n), V(n * n), d(n);
  for (auto _ : state) {
    // A is restored from A0 inside the timed loop, so every call starts from the same matrix
    // whatever mat_eigen_jr leaves in it; the copy is part of the measured time.
    A = A0;
    mat_eigen_jr(n, A.data(), V.data(), d.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_mat_eigen_jr)->Arg(3)->Arg(10)->Arg(50);

static void BM_mat_inverse(benchmark::State &state) {
  int n = (int)state.range(0);
  auto A0 = symmetric(n);
  std::vector<double> A(n * n), B(n * n);
  for (auto _ : state) {
    // Restored each iteration as for the Jacobi solver, so every inverse starts from the same
    // input.
    A = A0;
    benchmark::DoNotOptimize(mat_inverse(n, A.data(), B.data()));
  }
}
BENCHMARK(BM_mat_inverse)->Arg(3)->Arg(20)->Arg(100);

static void BM_hmat_inverse(benchmark::State &state) {
  int n = (int)state.range(0);
  auto A0 = symmetric(n);
  std::vector<ddouble> A(n * n), B(n * n);
  for (auto _ : state) {
    // The conversion to double-double also runs inside the timed loop, so its cost is included in
    // every measured inverse.
    for (int k = 0; k < n * n; k++) A[k] = dd_make(A0[k]);
    benchmark::DoNotOptimize(hmat_inverse(n, A.data(), B.data()));
  }
}
BENCHMARK(BM_hmat_inverse)->Arg(3)->Arg(20);

// range(0) observations of range(1) unknowns (5 x 3 is the refinement's fit).
static void BM_mat_lsq(benchmark::State &state) {
  int m = (int)state.range(0), n = (int)state.range(1);
  auto A = filled(m * n, 0.91), b = filled(m, 0.13);
  // Unit weights, so every observation counts equally in the fit.
  std::vector<double> w(m, 1.0), x(n);
  for (auto _ : state) benchmark::DoNotOptimize(mat_lsq(m, n, b.data(), A.data(), w.data(), x.data()));
}
BENCHMARK(BM_mat_lsq)->Args({5, 3})->Args({1000, 6});

// A coupling-coefficient-sized ratio of seven factorials and powers.
static void BM_ledger_ratio(benchmark::State &state) {
  // Seven calls each iteration, then sp_ans reads the result they build up; the whole sequence is
  // what gets timed.
  for (auto _ : state) {
    sp_fac(+1, 60);
    sp_fac(+1, 31);
    sp_fac(-1, 45);
    sp_fac(-1, 12);
    sp_fac(-1, 19);
    sp_pow(-1, 2, 9);
    sp_rise2(+1, 11);
    benchmark::DoNotOptimize(sp_ans());
  }
}
BENCHMARK(BM_ledger_ratio);

static void BM_hsqrt(benchmark::State &state) {
  ddouble x = dd_make(2.0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(hsqrt(x));
    // Nudging only the low part changes the argument each iteration, so the call cannot be folded
    // or hoisted out of the loop.
    x.lo += 1e-30;
  }
}
BENCHMARK(BM_hsqrt);

static void BM_gam_general(benchmark::State &state) {
  double x = 3.3;
  for (auto _ : state) {
    benchmark::DoNotOptimize(gam(x));
    x += 1e-9;
  }
}
BENCHMARK(BM_gam_general);

static void BM_igam(benchmark::State &state) {
  // Half-integer first arguments: Arg(1) gives a = 1.5 and Arg(10) gives a = 10.5.
  double a = state.range(0) + 0.5, x = 4.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(igam(a, x));
    x += 1e-9;
  }
}
BENCHMARK(BM_igam)->Arg(1)->Arg(10);

static void BM_h1f1_path(benchmark::State &state) {
  // Constant arguments each iteration; DoNotOptimize keeps the result live.
  for (auto _ : state) benchmark::DoNotOptimize(h1f1(1.5, 2.5, 3.0));
}
BENCHMARK(BM_h1f1_path);

static void BM_jlx(benchmark::State &state) {
  double x = 2.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(jlx(3, x));
    x += 1e-9;
  }
}
BENCHMARK(BM_jlx);
