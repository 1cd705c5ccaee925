// Integral tables of the translation series against mpmath's values.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "tm_fixture.h"
#include "vok_mp.h"
#include "vok_tm_int.h"
#include "vok_vm.h"

namespace {

// Holds the series precision for one test.
struct precision {
  int old;
  explicit precision(int bits) : old(mp_bits(bits)) {}
  ~precision() { mp_bits(old); }
};

// Relative to the row's largest magnitude: the tables mix tiny and large
// entries and only their weighted sums matter.
double scale_of(const std::vector<std::vector<double>> &rows, double N, double x, int col) {
  double s = 1.0;
  for (auto &r : rows)
    if (r[0] == N && r[1] == x) s = std::max(s, std::fabs(r[col]));
  return s;
}

}  // namespace

TEST(TranslationIntegrals, GaussLaguerreTableMatchesOracle) {
  precision p(160);
  auto rows = oracle_rows("tm_bkj.txt");
  ASSERT_GT(rows.size(), 100u);
  std::map<std::pair<int, double>, std::pair<mpf_ptr, int>> tables;
  for (auto &r : rows) {
    int N = (int)r[0], k = (int)r[2], j = (int)r[3];
    auto &t = tables[{N, r[1]}];
    int ncols;
    if (!t.first) {
      t.first = mp_bkj(N, &ncols, &t.second, r[1]);
      EXPECT_EQ(ncols, 3 * N - 1);
      EXPECT_EQ(t.second, (2 * N - 1) * (3 * N - 1));
    }
    double scale = scale_of(rows, r[0], r[1], 4);
    EXPECT_NEAR(mpf_get_d(t.first + k * (3 * N - 1) + j), r[4], 1e-15 * scale)
        << N << " x " << r[1] << " " << k << " " << j;
  }
  for (auto &[key, t] : tables) vok_mp_free(t.first, t.second);
}

// x = 0: only the k = 0 row survives, B(0, j) = j! C(j + 1/2, j); N = 1:
// B(0, 1) = 3/2 - x^2.
TEST(TranslationIntegrals, GaussLaguerreTableAtSmallOrderAndDistance) {
  precision p(160);
  int ncols, count;
  mpf_ptr B = mp_bkj(1, &ncols, &count, 0.45);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(mpf_get_d(B), 1.0);
  EXPECT_NEAR(mpf_get_d(B + 1), 1.5 - 0.45 * 0.45, 1e-16);
  vok_mp_free(B, count);
  B = mp_bkj(3, &ncols, &count, 0.0);
  EXPECT_EQ(mpf_get_d(B + 1), 1.5);
  for (int i = ncols; i < count; i++) EXPECT_EQ(mpf_sgn(B + i), 0) << i;
  vok_mp_free(B, count);
}

TEST(TranslationIntegrals, ExponentialTableMatchesOracle) {
  precision p(192);
  auto rows = oracle_rows("tm_dkjn.txt");
  ASSERT_GT(rows.size(), 400u);
  std::map<std::pair<int, double>, std::pair<mpf_ptr, int>> tables;
  for (auto &r : rows) {
    int N = (int)r[0], k = (int)r[2], q = (int)r[3], i = (int)r[4];
    auto &t = tables[{N, r[1]}];
    int rowlen, blocklen;
    if (!t.first) {
      t.first = mp_dkjn(N, &rowlen, &blocklen, &t.second, r[1]);
      EXPECT_EQ(rowlen, 2 * N + 1);
      EXPECT_EQ(blocklen, N * (2 * N + 1));
      EXPECT_EQ(t.second, N * (2 * N + 1) * (2 * N + 1));
    }
    double scale = scale_of(rows, r[0], r[1], 5);
    EXPECT_NEAR(mpf_get_d(t.first + (k * N + q) * (2 * N + 1) + i), r[5], 1e-15 * scale)
        << N << " x " << r[1] << " " << k << " " << q << " " << i;
  }
  for (auto &[key, t] : tables) vok_mp_free(t.first, t.second);
}

// Entries with i + 2 < k + 2q are zero by definition, even where the sum
// would not vanish (k = 0, q = 2, i = 0).
TEST(TranslationIntegrals, ExponentialTableKeepsItsZeroRegion) {
  precision p(192);
  int rowlen, blocklen, count;
  mpf_ptr D = mp_dkjn(3, &rowlen, &blocklen, &count, 1.3);
  EXPECT_EQ(mpf_sgn(D + 2 * rowlen + 0), 0);
  for (int k = 0; k <= 6; k++)
    for (int q = 0; q < 3; q++)
      for (int i = 0; i <= 6; i++)
        EXPECT_EQ(mpf_sgn(D + k * blocklen + q * rowlen + i) == 0, i + 2 < k + 2 * q || i < k) << k << q << i;
  double *d = dkjn_mp(3, &rowlen, &blocklen, 1.3);
  for (int i = 0; i < count; i++) EXPECT_EQ(d[i], mpf_get_d(D + i)) << i;
  vok_vm_free(d);
  vok_mp_free(D, count);
}

// The weighted twin is exp(-x^2) times the Laguerre table, columns 0..2N-2.
TEST(TranslationIntegrals, GaussianWeightedTableIsTheScaledLaguerreTable) {
  precision p(160);
  int nb, cb, ne, ce;
  mpf_ptr B = mp_bkj(3, &nb, &cb, 0.7);
  mpf_ptr E = mp_dkj(3, &ne, &ce, 0.7);
  ASSERT_EQ(ne, 5);
  ASSERT_EQ(ce, 25);
  for (int k = 0; k < 5; k++)
    for (int j = 0; j < 5; j++)
      EXPECT_NEAR(mpf_get_d(E + k * ne + j), std::exp(-0.49) * mpf_get_d(B + k * nb + j),
                  1e-15 * std::fabs(mpf_get_d(B + k * nb + j)))
          << k << j;
  double *e = dkj_mp(3, &ne, 0.7);
  EXPECT_EQ(e[7], mpf_get_d(E + 7));
  vok_vm_free(e);
  vok_mp_free(B, cb);
  vok_mp_free(E, ce);
}
