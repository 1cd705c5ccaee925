// Power-of-two transforms and the twist-series evaluator against plain
// O(N^2) sums in long double.
#include "vok_fft.h"
#include "vok_vm.h"

#include "../runtime/vok_capture.h"
#include "vok_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

// Checks the power-of-two transforms against direct sums in long double: slow_dft for the
// one-dimensional complex transform, slow_series for the cosine and sine series evaluator, and
// slow_dft_nd for interleaved multi-dimensional data. Each FftTables test allocates tables with
// vok_fft_alloc before it calls vok_fft or vok_fft_fs. The fixture's TearDown frees the tables and
// sets Hartley mode again, so no test inherits another's tables or mode. Further tests cover table
// reuse and replacement, error returns that print "*Error*", and a diagnostic whose four printed
// columns must agree. Tolerances grow with N because rounding builds up over N terms.
typedef long double ld;
static const ld two_pi = 6.283185307179586476925286766559L;

// X[m] = sum_k x[k] exp(s 2 pi i k m / N).
static void slow_dft(int s, const std::vector<double> &re, const std::vector<double> &im,
                     std::vector<double> &xr, std::vector<double> &xi) {
  size_t n = re.size();
  xr.assign(n, 0.0);
  xi.assign(n, 0.0);
  for (size_t m = 0; m < n; m++) {
    ld sr = 0, si = 0;
    for (size_t k = 0; k < n; k++) {
      // Taking k*m modulo n before scaling keeps the angle inside one turn, so cosl and sinl stay
      // accurate. For example, n = 8, k = 5, m = 3 gives 15 % 8 = 7, which is 7/8 of a turn. s is
      // +1 or -1 and sets the sign of the exponent.
      ld x = s * two_pi * (ld)((k * m) % n) / n;
      // These two lines are the complex product (re + i im)(cos x + i sin x), accumulated term by
      // term.
      sr += re[k] * cosl(x) - im[k] * sinl(x);
      si += re[k] * sinl(x) + im[k] * cosl(x);
    }
    // Each output is rounded to double only once, after the whole long double sum. This keeps the
    // reference error far below the 1e-15 * N bound it is compared against.
    xr[m] = (double)sr;
    xi[m] = (double)si;
  }
}

// f[j] = a[0] + sum_(k>=1) a[k] cos(2 pi j k / N) + b[k] sin(2 pi j k / N).
static std::vector<double> slow_series(int nn, const std::vector<double> &a,
                                       const std::vector<double> &b) {
  std::vector<double> f(nn);
  for (int j = 0; j < nn; j++) {
    // a[0] is added once as the constant and b[0] is never read here, so the copy of a[0] that the
    // tests put into b[0] has no effect on the reference.
    ld sum = a[0];
    // The length of the series is a.size(). When it exceeds nn, harmonics at or above nn wrap onto
    // lower angles through the modulo, which is what the n > N cases compare against.
    for (size_t k = 1; k < a.size(); k++) {
      ld x = two_pi * (ld)((j * k) % nn) / nn;
      sum += a[k] * cosl(x) + b[k] * sinl(x);
    }
    f[j] = (double)sum;
  }
  return f;
}

// Pairs a label for failure messages with the flag passed to vok_fft_mode. The modes array runs
// Hartley (1) first and complex (0) second.
struct fft_mode {
  const char *name;
  int hartley;
};
static const fft_mode modes[] = {{"Hartley", 1}, {"complex", 0}};

class FftTables : public ::testing::Test {
 protected:
  // Runs after every test, even one stopped by a failed ASSERT. It releases the tables and
  // restores mode 1, so the next test starts from the same state.
  void TearDown() override {
    vok_fft_free();
    vok_fft_mode(1);
  }
};

TEST_F(FftTables, ComplexTransformMatchesPlainDft) {
  std::mt19937 g(7);
  for (const fft_mode &mode : modes)
    for (int np = 1; np <= 9; np++)
      for (int dir : {1, -1}) {
        SCOPED_TRACE(testing::Message() << mode.name << " N = " << (1 << np) << " dir " << dir);
        // Tables are allocated again for each size inside the loop. This relies on vok_fft_alloc
        // replacing tables of a different size, as the table test below checks.
        ASSERT_EQ(vok_fft_alloc(np), 0);
        vok_fft_mode(mode.hartley);
        int n = 1 << np;
        std::vector<double> re = random_vector(g, n), im = random_vector(g, n), xr, xi;
        slow_dft(dir, re, im, xr, xi);
        // The transform works in place: re and im are overwritten with the result compared below.
        ASSERT_EQ(vok_fft(dir, re.data(), im.data()), 0);
        // For np = 9 (N = 512) the bound is about 5.1e-13.
        EXPECT_LT(max_diff(re, xr), 1e-15 * n);
        EXPECT_LT(max_diff(im, xi), 1e-15 * n);
      }
}

// Entry N/2 is its own mirror in the Hartley form of the complex transform;
// an impulse there must give (-1)^m, not half of it.
TEST_F(FftTables, HartleyComplexKeepsHalfwayEntry) {
  // These give N = 2, 8 and 16, so the impulse sits at index 1, 4 and 8.
  for (int np : {1, 3, 4}) {
    ASSERT_EQ(vok_fft_alloc(np), 0);
    int n = 1 << np;
    std::vector<double> re(n, 0.0), im(n, 0.0);
    // An impulse of 1 + 2i at N/2 transforms to (1 + 2i) exp(i pi m), which is (1 + 2i)(-1)^m.
    re[n / 2] = 1.0;
    im[n / 2] = 2.0;
    ASSERT_EQ(vok_fft(1, re.data(), im.data()), 0);
    for (int m = 0; m < n; m++) {
      double sign = (m & 1) ? -1.0 : 1.0;
      EXPECT_NEAR(re[m], sign, 1e-15) << "N = " << n << ", m = " << m;
      EXPECT_NEAR(im[m], 2.0 * sign, 1e-15) << "N = " << n << ", m = " << m;
    }
  }
}

// Every path of the evaluator: Hartley (2n < N), direct (2n >= N in Hartley
// mode, or n > N), complex (Hartley mode off, n <= N). The constant term is
// stored in a[0] and b[0], as callers do.
TEST_F(FftTables, SeriesMatchesPlainSumOnEveryPath) {
  std::mt19937 g(11);
  for (const fft_mode &mode : modes)
    for (int np = 5; np <= 8; np++) {
      int nn = 1 << np;
      // For nn = 32 the list is 1, 2, 15, 16, 15, 16, 31, 32 and 35. The pairs nn/2 - 1, nn/2 and
      // nn, nn + 3 sit on either side of the 2n < N and n <= N boundaries that choose the path.
      for (int n : {1, 2, 15, 16, nn / 2 - 1, nn / 2, nn - 1, nn, nn + 3}) {
        SCOPED_TRACE(testing::Message() << mode.name << " N = " << nn << " n = " << n);
        ASSERT_EQ(vok_fft_alloc(np), 0);
        vok_fft_mode(mode.hartley);
        // f starts filled with 99.0, so any entry the evaluator leaves unwritten shows up as a
        // large difference.
        std::vector<double> a = random_vector(g, n), b = random_vector(g, n), f(nn, 99.0);
        b[0] = a[0];
        ASSERT_EQ(vok_fft_fs(n, a.data(), b.data(), f.data()), 0);
        EXPECT_LT(max_diff(f, slow_series(nn, a, b)), 1e-15 * nn);
      }
    }
}

TEST_F(FftTables, ConstantSeriesIsFlatOnEveryPath) {
  ASSERT_EQ(vok_fft_alloc(5), 0);
  double c = 0.375, a[1] = {c}, b[1] = {c};
  std::vector<double> a16(16, 0.0), b16(16, 0.0);
  // Sixteen terms with only the constant set: with N = 32, 2n = 32 is not below N, so Hartley mode
  // takes the direct path.
  a16[0] = b16[0] = c;
  for (const fft_mode &mode : modes) {
    vok_fft_mode(mode.hartley);
    std::vector<double> f1(32), f16(32);
    ASSERT_EQ(vok_fft_fs(1, a, b, f1.data()), 0);        // Hartley or complex
    ASSERT_EQ(vok_fft_fs(16, a16.data(), b16.data(), f16.data()), 0);  // direct or complex
    for (int j = 0; j < 32; j++) {
      EXPECT_NEAR(f1[j], c, 1e-15) << mode.name << " j = " << j;
      EXPECT_NEAR(f16[j], c, 1e-15) << mode.name << " j = " << j;
    }
  }
}

TEST_F(FftTables, EmptySeriesGivesZeros) {
  ASSERT_EQ(vok_fft_alloc(5), 0);
  // The 5.0 fill checks that n = 0 writes zero into all 32 entries, even with null coefficient
  // arrays.
  std::vector<double> f(32, 5.0);
  ASSERT_EQ(vok_fft_fs(0, nullptr, nullptr, f.data()), 0);
  for (double x : f) EXPECT_EQ(x, 0.0);
}

TEST_F(FftTables, HartleyReferenceMatchesPlainSum) {
  std::mt19937 g(3);
  ASSERT_EQ(vok_fft_alloc(6), 0);
  std::vector<double> a = random_vector(g, 20), b = random_vector(g, 20), f(64);
  b[0] = a[0];
  // The reference evaluator is held to a looser 1e-12 bound for 20 terms on 64 points.
  ASSERT_EQ(vok_do_fht_fs_ref(20, a.data(), b.data(), f.data()), 0);
  EXPECT_LT(max_diff(f, slow_series(64, a, b)), 1e-12);
  message_capture cap;
  // With N = 64, 33 terms give 2n = 66, so the call returns -1 and prints an error.
  EXPECT_EQ(vok_do_fht_fs_ref(33, a.data(), b.data(), f.data()), -1);
  EXPECT_NE(cap.text().find("*Error*"), std::string::npos);
}

TEST_F(FftTables, TablesAreKeptForTheSameSizeAndReplacedForAnother) {
  ASSERT_EQ(vok_fft_alloc(8), 0);
  // vok_vm_total is the memory held before the second allocation. Asking again for the same size
  // must not change it.
  int64_t held8 = vok_vm_total();
  ASSERT_EQ(vok_fft_alloc(8), 0);
  EXPECT_EQ(vok_vm_total(), held8);
  EXPECT_EQ(vok_fft_size(), 256);
  ASSERT_EQ(vok_fft_alloc(5), 0);  // the 256-point tables go first
  EXPECT_LT(vok_vm_total(), held8);
  EXPECT_EQ(vok_fft_size(), 32);
  vok_fft_free();
  EXPECT_EQ(vok_fft_size(), 0);
  vok_fft_free();  // a second release does nothing
}

TEST_F(FftTables, NoTablesNoTransform) {
  message_capture cap;
  std::vector<double> a(4, 1.0), f(4, 0.0);
  // A log2 size of 31 is rejected and leaves no tables. The negative size and both transforms then
  // return -1.
  EXPECT_EQ(vok_fft_alloc(31), -1);
  EXPECT_EQ(vok_fft_size(), 0);
  EXPECT_EQ(vok_fft_alloc(-1), -1);
  EXPECT_EQ(vok_fft_fs(4, a.data(), a.data(), f.data()), -1);
  EXPECT_EQ(vok_fft(1, a.data(), f.data()), -1);
  EXPECT_NE(cap.text().find("*Error*"), std::string::npos);
}

TEST_F(FftTables, DiagnosticPrintsFourAgreeingColumns) {
  message_capture cap;
  // vok_fft_test leaves no tables behind, as the size check after it shows.
  ASSERT_EQ(vok_fft_test(), 0);
  EXPECT_EQ(vok_fft_size(), 0);
  int lines = 0;
  // at++ moves past the match just found, so the next find returns the following "S[" line.
  for (size_t at = 0; (at = cap.text().find("S[", at)) != std::string::npos; at++) {
    int j;
    double s, fht, fft, ffs;
    ASSERT_EQ(sscanf(cap.text().c_str() + at, "S[%d]=%lf, FHT_FS=%lf, FFT=%lf, FFT_FS=%lf", &j, &s,
                     &fht, &fft, &ffs),
              5);
    EXPECT_EQ(j, lines);
    // The tolerance is relative, 1e-3 times max(1, |s|), because the values are read back from
    // printed text.
    for (double x : {fht, fft, ffs}) EXPECT_NEAR(x, s, 1e-3 * std::fmax(1.0, std::fabs(s)));
    lines++;
  }
  // Exactly 32 lines are expected, with indices 0 to 31 in order.
  EXPECT_EQ(lines, 32);
}

// ---------------------------------------------------------------------------
// Multi-dimensional transforms

// The plain multi-dimensional DFT of interleaved data, row-major.
static std::vector<double> slow_dft_nd(const std::vector<int> &log2dims, int s,
                                       const std::vector<double> &x) {
  int nd = (int)log2dims.size();
  // x holds total complex values as interleaved real and imaginary pairs.
  size_t total = x.size() / 2;
  std::vector<double> out(x.size());
  for (size_t m = 0; m < total; m++) {
    ld sr = 0, si = 0;
    for (size_t k = 0; k < total; k++) {
      ld phase = 0;
      size_t mm = m, kk = k;
      // Decodes the flat indices from the last dimension, which varies fastest, back to the first.
      // For example, shape {1, 2} (2 by 4) with m = 5 gives coordinates (1, 1).
      for (int d = nd - 1; d >= 0; d--) {
        size_t n = (size_t)1 << log2dims[d];
        // Each dimension adds a phase fraction in [0, 1). The sum times s 2 pi is the full angle.
        phase += (ld)((mm % n) * (kk % n) % n) / n;
        mm /= n;
        kk /= n;
      }
      ld ang = s * two_pi * phase;
      sr += x[2 * k] * cosl(ang) - x[2 * k + 1] * sinl(ang);
      si += x[2 * k] * sinl(ang) + x[2 * k + 1] * cosl(ang);
    }
    out[2 * m] = (double)sr;
    out[2 * m + 1] = (double)si;
  }
  return out;
}

TEST(FftNd, BothEnginesMatchPlainDft) {
  struct engine {
    const char *name;
    // The arguments are the number of dimensions, the log2 sizes, the direction and the
    // interleaved data, which is transformed in place.
    int (*run)(int, const int *, int, double *);
  } engines[] = {{"tabled", vok_fft_nd}, {"reference", vok_fft_ref}};
  // Log2 sizes of 0 give dimensions of length 1. {0} is a single point, and {3, 0, 2} has a middle
  // dimension of length 1.
  std::vector<std::vector<int>> shapes = {{0}, {1}, {6}, {2, 3}, {3, 0, 2}, {1, 2, 1, 1}};
  std::mt19937 g(5);
  for (const engine &e : engines)
    for (const auto &shape : shapes)
      for (int dir : {1, -1}) {
        size_t total = 1;
        for (int l : shape) total <<= l;
        std::vector<double> x = random_vector(g, 2 * total);
        std::vector<double> want = slow_dft_nd(shape, dir, x);
        ASSERT_EQ(e.run((int)shape.size(), shape.data(), dir, x.data()), 0);
        // For shape {6}, total is 64 and the bound is 6.4e-13.
        EXPECT_LT(max_diff(x, want), 1e-14 * total)
            << e.name << ", " << shape.size() << " dims, total " << total << ", dir " << dir;
      }
}

TEST(FftNd, WrappersNameTheDimensionsInOrder) {
  std::mt19937 g(9);
  // 32 complex values; z keeps the untouched input for every reference.
  std::vector<double> x = random_vector(g, 2 * 32), y = x, z = x;
  // The wrappers take log2 sizes in dimension order and the direction last. Here 2 * 4 * 4 = 32,
  // as in 8 * 4 below and 2^5 for the one-dimensional call.
  ASSERT_EQ(vok_fft_3d(1, 2, 2, -1, x.data()), 0);
  EXPECT_LT(max_diff(x, slow_dft_nd({1, 2, 2}, -1, z)), 1e-12);
  ASSERT_EQ(vok_fft_2d(3, 2, 1, y.data()), 0);
  EXPECT_LT(max_diff(y, slow_dft_nd({3, 2}, 1, z)), 1e-12);
  // w is a fresh copy because x and y have already been transformed.
  std::vector<double> w = z;
  ASSERT_EQ(vok_fft_1d(5, 1, w.data()), 0);
  EXPECT_LT(max_diff(w, slow_dft_nd({5}, 1, z)), 1e-12);
}

TEST(FftNd, BadSizesAreReported) {
  message_capture cap;
  double x[2] = {1.0, 0.0};
  int bad[2] = {3, -1};
  // Zero dimensions and a negative log2 size are each reported with -1.
  EXPECT_EQ(vok_fft_nd(0, bad, 1, x), -1);
  EXPECT_EQ(vok_fft_nd(2, bad, 1, x), -1);
  EXPECT_EQ(vok_fft_ref(2, bad, 1, x), -1);
  int big[2] = {20, 20};
  // 2^20 by 2^20 points is rejected before the one-point buffer is touched.
  EXPECT_EQ(vok_fft_nd(2, big, 1, x), -1);
  EXPECT_NE(cap.text().find("*Error*"), std::string::npos);
}
