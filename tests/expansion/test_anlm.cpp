// Coefficient layouts and whole-vector algebra.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../runtime/vok_capture.h"
#include "vok_anlm.h"
#include "vok_jab.h"

TEST(Layout, IndicesAndSizes) {
  struct {
    int n, l, m, index;
  } cases[] = {{1, 0, 0, 0}, {2, 0, 0, 1}, {2, 1, -1, 2}, {2, 1, 1, 4}, {3, 0, 0, 5}, {3, 2, -2, 9}, {3, 2, 2, 13}};
  // Blocks run n, then l < n, then m = -l..l. (3, 2, -2) follows 5 entries for n <= 2 and 4 for l
  // = 0, 1 of n = 3, giving 9.
  for (auto c : cases) EXPECT_EQ(anlm_index(c.n, c.l, c.m), c.index) << c.n << c.l << c.m;
  int sizes[] = {0, 1, 5, 14, 30};
  // anlm_size(N) is the sum of n^2, N(N+1)(2N+1)/6: 14 for N = 3 and 12529 for N = 33.
  for (int N = 0; N <= 4; N++) EXPECT_EQ(anlm_size(N), sizes[N]);
  EXPECT_EQ(anlm_size(-2), 0);
  EXPECT_EQ(anlm_size(33), 12529);
  // alm_size(32) = 33^2; plm_size(32) and rnl_size(33) are both 33 * 34 / 2 = 561.
  EXPECT_EQ(alm_size(32), 1089);
  EXPECT_EQ(plm_size(32), 561);
  EXPECT_EQ(rnl_size(33), 561);
  // rnl_index(4, 2): 1 + 2 + 3 entries for n < 4, then l = 2, giving 8.
  EXPECT_EQ(rnl_index(4, 2), 8);
  EXPECT_EQ(plm_index(3, 1), 7);
}

// Orders whose count is below 1 leave every output alone and sum to 0.
TEST(Algebra, EmptyOrdersDoNothing) {
  // c starts at 7, so any write by the empty calls would show in c[0].
  double a[2] = {1, 2}, b[2] = {3, 4}, c[2] = {7, 7};
  for (int N : {0, -3}) {
    EXPECT_EQ(anlm_sum(N, a, b), 0.0);
    // The first argument of anlm_dot counts sets.
    EXPECT_EQ(anlm_dot(2, N, a, b), 0.0);
    EXPECT_EQ(anlm_mag(N, a), 0.0);
    anlm_add(N, a, b, c, 2.0);
    anlm_scale(N, a, c, 2.0);
    anlm_accum(N, a, c);
    EXPECT_EQ(c[0], 7.0);
  }
  EXPECT_EQ(alm_dot(-1, a, b), 0.0);
}

TEST(Algebra, AddScaleAccumulate) {
  const int N = 3, n = anlm_size(N);
  std::vector<double> a(n), b(n), c(n);
  for (int i = 0; i < n; i++) {
    a[i] = 0.1 * (i + 1);
    b[i] = 1.0 / (i + 3);
  }
  anlm_add(N, a.data(), b.data(), c.data(), 1.0);
  for (int i = 0; i < n; i++) EXPECT_EQ(c[i], a[i] + b[i]);
  // The last argument scales b: c = a + f b.
  anlm_add(N, a.data(), b.data(), c.data(), -1.0);
  for (int i = 0; i < n; i++) EXPECT_EQ(c[i], a[i] - b[i]);
  anlm_add(N, a.data(), b.data(), c.data(), 0.3);
  for (int i = 0; i < n; i++) EXPECT_NEAR(c[i], a[i] + 0.3 * b[i], 1e-16);
  anlm_scale(N, a.data(), c.data(), -2.0);
  for (int i = 0; i < n; i++) EXPECT_EQ(c[i], -2.0 * a[i]);
  // anlm_accum adds a into c, so -2a + a = -a.
  anlm_accum(N, a.data(), c.data());
  for (int i = 0; i < n; i++) EXPECT_EQ(c[i], -a[i]);
  anlm_mult(N, a.data(), b.data(), c.data());
  for (int i = 0; i < n; i++) EXPECT_EQ(c[i], a[i] * b[i]);
}

TEST(Algebra, SumsAndNorms) {
  // Three consecutive sets of order 2 (5 values each).
  std::vector<double> a(15), b(15);
  double expect = 0.0;
  for (int i = 0; i < 15; i++) {
    a[i] = i + 1.0;
    b[i] = (i % 5) - 2.0;
    expect += a[i] * b[i];
  }
  // anlm_dot runs over all three sets, 15 products.
  EXPECT_EQ(anlm_dot(3, 2, a.data(), b.data()), expect);
  // One set of order 2 is the first 5 values: a = 1..5 against b = -2..2, giving -2 - 2 + 0 + 4 +
  // 10.
  EXPECT_EQ(anlm_sum(2, a.data(), b.data()), 1 * -2 + 2 * -1 + 0 + 4 * 1 + 5 * 2);
  EXPECT_EQ(anlm_mag(2, a.data()), std::sqrt(55.0));
  std::vector<double> zero(30, 0.0);
  EXPECT_EQ(anlm_mag(4, zero.data()), 0.0);
  // The magnitude of a zero vector is +0, not -0.
  EXPECT_FALSE(std::signbit(anlm_mag(4, zero.data())));
  // alm_size(1) = 4 entries: 1 + 4 + 9 + 16 = 30.
  EXPECT_EQ(alm_dot(1, a.data(), a.data()), 30.0);
  EXPECT_EQ(alm_mag(1, a.data()), std::sqrt(30.0));
  // Normalizing an all-zero vector still yields magnitude 1.
  anlm_unit(4, zero.data());
  EXPECT_NEAR(anlm_mag(4, zero.data()), 1.0, 1e-15);
}

// With cm, sm the cosines and sines of m phi, anlm_rot_phi is the turn
// about z that anlm_rotate makes for beta = 0.
TEST(Algebra, AzimuthalOperations) {
  const int N = 4, n = anlm_size(N);
  std::vector<double> a(n), b(n), r(n);
  for (int i = 0; i < n; i++) a[i] = std::cos(1.0 + i);
  // cm and sm point 3 into their buffers, so m = -3..3, the range of l for N = 4, can index them.
  double cb[7], sb[7], *cm = cb + 3, *sm = sb + 3, phi = 0.8;
  for (int m = -3; m <= 3; m++) {
    cm[m] = std::cos(m * phi);
    sm[m] = std::sin(m * phi);
  }
  anlm_rot_phi(N, cm, sm, a.data(), b.data());
  // alpha + gamma = 0.5 + 0.3, the same phi of 0.8.
  anlm_rotate(N, a.data(), r.data(), 0.5, 0.0, 0.3);
  for (int i = 0; i < n; i++) EXPECT_NEAR(b[i], r[i], 1e-15);
  anlm_mult_bar(N, a.data(), a.data(), b.data());
  // mult_bar pairs each m with -m.
  EXPECT_EQ(b[anlm_index(4, 3, -2)], a[anlm_index(4, 3, -2)] * a[anlm_index(4, 3, 2)]);
  // lambda: the sum over n, l at each m.
  double lb[7], *lam = lb + 3, lc[7], ld[7];
  anlm_lambda(N, a.data(), lam);
  double s2 = 0.0;
  for (int nn = 3; nn <= 4; nn++)
    for (int l = 2; l < nn; l++) s2 += a[anlm_index(nn, l, -2)];
  EXPECT_NEAR(lam[-2], s2, 1e-15);
  EXPECT_NEAR(lambda_sum(3, lam, cm), [&] {
    double s = 0;
    for (int m = -3; m <= 3; m++) s += lam[m] * cm[m];
    return s;
  }(), 1e-14);
  lambda_fs(3, lam, cm, lc + 3, ld + 3);
  EXPECT_EQ(lc[3], lam[0]);
  // Each m > 0 folds lam[m] and lam[-m] into one coefficient; m = 0 keeps lam[0] alone.
  EXPECT_EQ(lc[3 + 2], lam[2] + lam[-2]);
  EXPECT_EQ(ld[3 + 2], cm[-2] - cm[2]);
  double sub = anlm_sub_phi(N, a.data(), a.data(), cm, sm), ref = 0.0;
  for (int nn = 1; nn <= N; nn++)
    for (int l = 0; l < nn; l++)
      for (int m = -l; m <= l; m++) ref += a[anlm_index(nn, l, m)] * (cm[m] - sm[m]);
  EXPECT_NEAR(sub, ref, 1e-14);
}

TEST(Algebra, ZeroN00AndPrint) {
  std::vector<double> a(14, 5.0);
  double v[3] = {1.0, 2.0, 3.0};
  anlm_n00(3, v, a.data());
  // anlm_n00 writes v[n-1] at (n, 0, 0), indices 0, 1 and 5 for N = 3, and zeroes the rest.
  for (int i = 0; i < 14; i++) EXPECT_EQ(a[i], i == 0 ? 1.0 : i == 1 ? 2.0 : i == 5 ? 3.0 : 0.0);
  // Clears only alm_size(1) = 4 values, so index 5 keeps its 3.
  alm_zero(1, a.data());
  EXPECT_EQ(a[3], 0.0);
  EXPECT_EQ(a[5], 3.0);
  anlm_zero(3, a.data());
  EXPECT_EQ(a[5], 0.0);
  a[2] = -1.25;
  message_capture captured;
  anlm_print(2, a.data());
  // Each line shows the index triple and the value with six decimals.
  EXPECT_NE(captured.text().find("A[ 2, 1, -1] =    -1.250000\n"), std::string::npos) << captured.text();
}
