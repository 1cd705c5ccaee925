// Twist evaluation: the reductions and series against a plain sum over the
// ligand turned about z coefficient by coefficient, the FFT path against the
// direct one, the twist windows, and the minimum scanner and picker on small
// hand-made energy profiles.
#include "dock_fixture.h"
#include "../runtime/vok_capture.h"
#include "vok_fft.h"
#include "vok_jab.h"
#include "vok_twist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

const double kPi = 3.141592653589793;

// The ligand turned about z by alpha, written from the harmonics: the pair
// (cos m phi, sin m phi) of each (n, l) turns as a 2-vector.
std::vector<double> turn_z(int N, const double *b, double alpha) {
  // Sized for all anlm_size(N) coefficients, and every (n, l) block with l < n is written, so no
  // entry keeps its zero start.
  std::vector<double> out(anlm_size(N));
  for (int n = 1; n <= N; n++)
    for (int l = 0; l < n; l++) {
      // x and y point at the m = 0 entry of the block, so x[-m] reaches the negative m just before
      // it; each block lies as m = -l .. l in a row.
      const double *x = b + anlm_index(n, l, 0);
      double *y = out.data() + anlm_index(n, l, 0);
      y[0] = x[0];
      for (int m = 1; m <= l; m++) {
        // Each m > 0 turns with its -m partner. For alpha = pi/2 and m = 1 this gives y[1] =
        // -x[-1] and y[-1] = x[1].
        double c = cos(m * alpha), s = sin(m * alpha);
        y[m] = x[m] * c - x[-m] * s;
        y[-m] = x[m] * s + x[-m] * c;
      }
    }
  return out;
}

double dot(int N, const double *a, const std::vector<double> &b) {
  double s = 0;
  // Both operands must hold at least anlm_size(N) values; only one set is summed.
  for (int i = 0; i < anlm_size(N); i++) s += a[i] * b[i];
  return s;
}

std::vector<double> random_set(int N, int sets, unsigned seed) {
  // One block of anlm_size(N) per set, back to back; a fixed seed makes every run draw the same
  // values.
  std::vector<double> v((size_t)anlm_size(N) * sets);
  std::mt19937 g(seed);
  random_anlm(v.data(), sets, N, g);
  return v;
}

struct quiet {
  // Declaring one quiet keeps a message_capture alive for the whole test body.
  message_capture cap;
};

TEST(Twist, TurnAboutZIsTheRotationByAlpha) {
  const int N = 5;
  std::vector<double> b = random_set(N, 1, 3), r(anlm_size(N));
  for (double alpha : {0.3, 2.0, -1.1}) {
    // With beta and gamma zero, anlm_rotate must be a plain turn about z, and it is expected to
    // return 0.
    ASSERT_EQ(anlm_rotate(N, b.data(), r.data(), alpha, 0.0, 0.0), 0);
    std::vector<double> t = turn_z(N, b.data(), alpha);
    for (int i = 0; i < anlm_size(N); i++) EXPECT_NEAR(r[i], t[i], 1e-13) << "alpha " << alpha << " at " << i;
  }
}

TEST(Twist, NumAlphaSamples) {
  struct row {
    int n;
    double range;
    int span;
  } rows[] = {{64, kPi, 17},    {64, 0.005, 1},          {64, 7.0, 64},          {64, 2 * kPi, 64},
              {64, 0.01, 1},    {64, kPi + 0.001, 17},   {64, 0.2, 1},           {32, 1.0, 3},
              {64, 0.3, 1},     {64, 0.4, 3},     {128, kPi / 2, 17}};
  // With 64 twists a range of 0.3 or less gives 1, 0.4 gives 3, pi and pi + 0.001 both give 17,
  // and 2 pi or 7.0 gives all 64; every count below the full circle is odd.
  for (const row &r : rows) EXPECT_EQ(num_alpha_samples(r.n, r.range), r.span) << r.n << " twists, range " << r.range;
}

TEST(Twist, ReduceCountWalksTheLayout) {
  // N = 0 is included and must give 0, as anlm_size(0) does.
  for (int N = 0; N <= 33; N++) EXPECT_EQ(vok_reduce_count(N), anlm_size(N)) << N;
}

TEST(Twist, LocalProd) {
  double a[] = {1, 2, 3}, b[] = {4, -5, 6};
  // 1*4 + 2*(-5) + 3*6 = 12; a count of zero or below adds nothing.
  EXPECT_EQ(local_prod(3, a, b), 12.0);
  EXPECT_EQ(local_prod(0, a, b), 0.0);
  EXPECT_EQ(local_prod(-2, a, b), 0.0);
}

// The twist series of vok_docker_reduce at every twist of the window equals
// sigma_r . tau_l(alpha) + tau_r . sigma_l(alpha) summed plainly per set,
// on both the direct and the FFT path.
TEST(Twist, SeriesMatchesThePlainSumOverTurnedLigands) {
  quiet q;
  struct row {
    const char *name;
    // N is the order, n the number of twists round the circle, span the window width, sets the
    // number of coefficient sets and fft the dock.docking_fft switch.
    int N, n, span, sets, fft;
  } rows[] = {
      {"short series, full circle, direct", 6, 64, 64, 1, 1},
      {"long series, full circle, FFT", 25, 64, 64, 2, 1},
      {"long series, full circle, FFT off", 25, 64, 64, 1, 0},
      {"order 16 on 32 twists: FFT", 16, 32, 32, 1, 1},
      {"long series on 128 twists", 20, 128, 128, 1, 1},
      {"window of 17", 25, 64, 17, 1, 1},
      {"window of 1", 8, 64, 1, 1, 1},
      {"60 twists: no FFT tables of that size", 18, 60, 60, 1, 1},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    run_setup s;
    s.N = r.N;
    s.nh_sea = r.sets;
    run_scope run(s);
    // Chooses the direct or the FFT path for this row's reduce and scan.
    dock.docking_fft = r.fft;
    // Builds the per-twist tables for n twists before the reduce and the scan use them.
    ASSERT_EQ(alloc_alpha_cache(r.n), 0);
    int nv = anlm_size(r.N);
    // Four seeds give four unrelated inputs, so a swapped pair in the reduce would show.
    std::vector<double> a1 = random_set(r.N, r.sets, 1), a2 = random_set(r.N, r.sets, 2),
                        b1 = random_set(r.N, r.sets, 3), b2 = random_set(r.N, r.sets, 4);
    // Writes N series coefficients per set into dock.fsh1 and dock.fsh2, read below at offset j *
    // N.
    vok_docker_reduce(r.sets, r.N, a1.data(), a2.data(), b1.data(), b2.data(), dock.lam1, dock.lam2, dock.fsh1,
                      dock.fsh2);
    for (int j = 0; j < r.sets; j++) {
      // The sentinel 1234.5 fills every twist; entries the scan leaves unwritten keep it.
      std::vector<double> E(r.n, 1234.5);
      vok_twist_scan(r.N, r.n, r.span, dock.fsh1 + j * r.N, dock.fsh2 + j * r.N, E.data());
      for (int k = 0; k < r.n; k++) {
        // The window wraps round index 0. With n = 64 and span = 17 it is k = 0..8 and 56..63, 17
        // twists; span 1 leaves only k = 0.
        bool in = r.span >= r.n || k <= r.span / 2 || k >= r.n - r.span / 2;
        if (!in) {
          EXPECT_EQ(E[k], 1234.5) << "outside the window: " << k;
          continue;
        }
        double alpha = 2 * kPi * k / r.n;
        double want = dot(r.N, a1.data() + j * nv, turn_z(r.N, b2.data() + j * nv, alpha)) +
                      dot(r.N, a2.data() + j * nv, turn_z(r.N, b1.data() + j * nv, alpha));
        // Absolute 1e-11 near zero, relative for large energies.
        EXPECT_NEAR(E[k], want, 1e-11 * (1 + fabs(want))) << "set " << j << ", twist " << k;
      }
    }
  }
  // alloc_alpha_cache builds FFT tables for some sizes, so they are freed once after all rows.
  vok_fft_free();
}

TEST(Twist, MatcherReduceIsOnePairOfTheCrossReduce) {
  const int N = 7, n = 32;
  run_setup s;
  s.N = N;
  run_scope run(s);
  ASSERT_EQ(alloc_alpha_cache(n), 0);
  std::vector<double> a = random_set(N, 1, 8), b = random_set(N, 1, 9), E(n);
  // c and sn take 2N - 1 values, 13 for N = 7; fc and fs take the N coefficients of the twist
  // series.
  std::vector<double> c(2 * N - 1), sn(2 * N - 1), fc(N), fs(N);
  vok_matcher_reduce(N, a.data(), b.data(), c.data(), sn.data(), fc.data(), fs.data());
  twist_series(&dock.twist, N, n, fc.data(), fs.data(), E.data());
  // A single pair: E(alpha) = a . b turned by alpha, with no swapped second term as in the cross
  // reduce.
  for (int k = 0; k < n; k++) EXPECT_NEAR(E[k], dot(N, a.data(), turn_z(N, b.data(), 2 * kPi * k / n)), 1e-12) << k;
  vok_fft_free();
}

// s_twist is set 0; e_twist the other shape sets or the electrostatic sets;
// t_twist their sum; nothing outside the window changes.
TEST(Twist, SearchSplitsShapeAndForce) {
  quiet q;
  struct row {
    const char *name;
    // h is the count of shape sets (nh_sea) and c the count of electrostatic sets (nc_sea).
    int h, c, span;
  } rows[] = {{"shape alone", 1, 0, 64},
              {"two shape sets", 2, 0, 64},
              {"five shape sets in a window", 5, 0, 17},
              {"electrostatics", 1, 1, 64},
              {"electrostatics in a window", 1, 1, 9}};
  const int N = 6, n = 64;
  // A value the search never computes, so any unwritten entry shows.
  const double mark = -777.0;
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    run_setup s;
    s.N = N;
    s.nh_sea = r.h;
    s.nc_sea = r.c;
    run_scope run(s);
    ASSERT_EQ(alloc_alpha_cache(n), 0);
    std::mt19937 g(21);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int i = 0; i < N * r.h; i++) dock.fsh1[i] = u(g), dock.fsh2[i] = u(g);
    // Even with c = 0 the first N electrostatic values are filled.
    for (int i = 0; i < N * (r.c > 0 ? r.c : 1); i++) dock.fsc1[i] = u(g), dock.fsc2[i] = u(g);
    for (int k = 0; k < n; k++) dock.t_twist[k] = dock.s_twist[k] = dock.e_twist[k] = mark;
    vok_twist_search(r.h, r.c, N, n, r.span);
    for (int k = 0; k < n; k++) {
      bool in = r.span >= n || k <= r.span / 2 || k >= n - r.span / 2;
      if (!in) {
        EXPECT_EQ(dock.t_twist[k], mark);
        EXPECT_EQ(dock.s_twist[k], mark);
        EXPECT_EQ(dock.e_twist[k], mark);
        continue;
      }
      // The plain series at alpha = 2 pi k / n: fc[j] cos(j alpha) + fs[j] sin(j alpha) for j =
      // 0..N-1, so fc[0] is a constant term.
      auto series = [&](const double *fc, const double *fs) {
        double e = 0;
        for (int j = 0; j < N; j++) e += fc[j] * cos(j * k * 2 * kPi / n) + fs[j] * sin(j * k * 2 * kPi / n);
        return e;
      };
      double shape = series(dock.fsh1, dock.fsh2), force = 0;
      // Shape sets past the first count as force, together with every electrostatic set.
      for (int j = 1; j < r.h; j++) force += series(dock.fsh1 + j * N, dock.fsh2 + j * N);
      for (int j = 0; j < r.c; j++) force += series(dock.fsc1 + j * N, dock.fsc2 + j * N);
      EXPECT_NEAR(dock.s_twist[k], shape, 1e-12);
      // With one shape set and no electrostatics, e_twist stays untouched and t_twist must equal
      // s_twist exactly, not within a tolerance.
      if (r.h < 2 && r.c < 1) {
        EXPECT_EQ(dock.e_twist[k], mark);
        EXPECT_EQ(dock.t_twist[k], dock.s_twist[k]);
      } else {
        EXPECT_NEAR(dock.e_twist[k], force, 1e-12);
        EXPECT_NEAR(dock.t_twist[k], shape + force, 1e-12);
      }
    }
  }
  vok_fft_free();
}

TEST(Twist, AlphaCacheHoldsTheCosineAndSineRows) {
  run_setup s;
  s.N = 4;
  run_scope run(s);
  ASSERT_EQ(alloc_alpha_cache(16), 0);
  // ala is the step between twists, 2 pi / 16.
  EXPECT_DOUBLE_EQ(dock.twist.ala, 2 * kPi / 16);
  // Rows of 7 = 2 * 3 + 1 values hold m = -3..3 for N = 4; entry (k, m) sits at k * 7 + m + 3.
  EXPECT_EQ(dock.twist.m_stride, 7);
  EXPECT_EQ(vok_fft_size(), 0) << "16 twists get no FFT";
  for (int k = 0; k < 16; k++)
    for (int m = -3; m <= 3; m++) {
      EXPECT_NEAR(dock.twist.ca[k * 7 + m + 3], cos(m * k * 2 * kPi / 16), 1e-14);
      EXPECT_NEAR(dock.twist.sa[k * 7 + m + 3], sin(m * k * 2 * kPi / 16), 1e-14);
    }
  // A second call over a live cache is accepted and, at 32 twists, builds FFT tables of that size.
  ASSERT_EQ(alloc_alpha_cache(32), 0);
  EXPECT_EQ(vok_fft_size(), 32);
  // free_alpha_cache nulls ca; the FFT tables are released by their own call after it.
  free_alpha_cache();
  EXPECT_EQ(dock.twist.ca, nullptr);
  vok_fft_free();
}

// ---------------------------------------------------------------------------
// Minima

TEST(TwistMinima, ScannerFindsTheFirstLowestInTheWindow) {
  struct row {
    const char *name;
    int span;
    std::vector<double> E;
    int index;
    double minimum;
  } rows[] = {
      {"full circle", 8, {3, 2, 5, 1, 4, 6, 7, 8}, 3, 1},
      {"equal minima: the first wins", 8, {3, 1, 5, 1, 4, 1, 7, 8}, 1, 1},
      {"index 0 is lowest", 8, {0, 1, 2, 3, 4, 5, 6, 7}, 0, 0},
      {"window of 3 skips the low middle", 3, {5, 6, 0, 0, 0, 0, 0, 4}, 7, 4},
      {"window of 5: the tail wins", 5, {5, 6, 9, 0, 0, 0, 3, 4}, 6, 3},
      {"window of 5: the head before an equal tail", 5, {5, 3, 9, 0, 0, 0, 3, 4}, 1, 3},
      {"window of 1: index 0 alone", 1, {5, 1, 1, 1, 1, 1, 1, 1}, 0, 5},
  };
  // Windows wrap as in the twist scan. With 8 twists, span 3 keeps indices 0, 1 and 7 (values 5,
  // 6, 4, minimum 4 at 7). On a tie, index 0..span/2 is scanned before the tail, so index 1 beats
  // index 6.
  for (const row &r : rows) {
    // index starts at -1, so an unwritten result fails every row.
    int index = -1;
    double low = 0;
    vok_min_scanner((int)r.E.size(), r.span, r.E.data(), &index, &low);
    EXPECT_EQ(index, r.index) << r.name;
    EXPECT_EQ(low, r.minimum) << r.name;
  }
}

std::vector<int> picked(int span, const std::vector<double> &E) {
  // Flags start at 7, so any entry the picker leaves unwritten trips the <= 1 check.
  std::vector<unsigned char> flags(E.size(), 7);
  vok_min_picker((int)E.size(), span, E.data(), flags.data());
  std::vector<int> out;
  for (size_t k = 0; k < E.size(); k++) {
    EXPECT_LE(flags[k], 1) << "flag " << k << " not cleared";
    // Indices come out ascending, as k runs upward.
    if (flags[k]) out.push_back((int)k);
  }
  return out;
}

TEST(TwistMinima, PickerFlagsLocalMinima) {
  std::vector<double> two_wells(16);
  // cos(4 pi k / 16) reaches -1 at k = 4 and k = 12, the two wells.
  for (int k = 0; k < 16; k++) two_wells[k] = cos(2 * 2 * kPi * k / 16);
  struct row {
    const char *name;
    int span;
    std::vector<double> E;
    std::vector<int> flags;
  } rows[] = {
      {"constant: index 0 only", 8, std::vector<double>(8, 2.5), {0}},
      {"constant in a window: its first index", 5, std::vector<double>(8, 2.5), {6}},
      {"one well", 8, {4, 3, 2, 1, 2, 3, 4, 5}, {3}},
      {"two wells", 16, two_wells, {4, 12}},
      {"a plateau gives its first index", 8, {5, 4, 3, 3, 4, 5, 6, 6}, {2}},
      {"the well at index 0", 8, {1, 2, 3, 4, 5, 4, 3, 2}, {0}},
      {"the well at the last index", 8, {2, 3, 4, 5, 4, 3, 2, 1}, {7}},
      {"span below 2: index 0", 1, {5, 4, 3, 2, 1, 2, 3, 4}, {0}},
      {"window 14, 15, 0, 1, 2 with its well at 15", 5, {3, 4, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1}, {15}},
      {"window edge reached by descent", 5, {3, 2, 1, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 2, 4}, {14, 2}},
      {"window whose first index is its well", 5, {3, 4, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2}, {14}},
  };
  // In the descent row (n = 16, span 5: indices 14, 15, 0, 1, 2 holding 2, 4, 3, 2, 1) both window
  // ends are flagged. Index 14 sits below its inside neighbour 15, and index 2 ends a descent.
  for (const row &r : rows) {
    std::vector<int> got = picked(r.span, r.E), want = r.flags;
    // Rows may list flags in any order, as in {14, 2}, while picked returns them ascending.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << r.name;
  }
}

// A circle whose tail descends towards a lower index 0: the last index is on
// the slope into the well at 0, not a minimum of its own, and flagging it
// would report that well twice.
TEST(TwistMinima, TailDescendingIntoALowerIndexZeroIsNoMinimum) {
  EXPECT_EQ(picked(8, {0, 2, 3, 4, 5, 4, 3, 1}), std::vector<int>{0});
  // Indices 7 and 0 both hold 1 across the wrap, yet only 0 is flagged.
  EXPECT_EQ(picked(8, {1, 2, 3, 4, 5, 4, 3, 1}), std::vector<int>{0}) << "equal ends: the well is flagged once";
}

}  // namespace
