// Double-double arithmetic, signs and parities, dense matrix algebra in both
// precisions, and the double-double square root.
#include "vok_dd.h"
#include "vok_math.h"

#include "../runtime/vok_capture.h"
#include "oracle_rows.h"
#include "vok_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

// |(a - b)| / |b| with both values in double-double.
static double dd_rel_err(ddouble a, ddouble b) {
  ddouble d = a - b;
  return std::fabs(d.hi) / std::fabs(b.hi);
}

// ---------------------------------------------------------------------------
// Double-double

TEST(DoubleDouble, ProductAndSumAreErrorFree) {
  // (1 + 2^-30)^2 = 1 + 2^-29 + 2^-60: the last term is lost in double and
  // kept in the low part; likewise the sum of 1 and 2^-80.
  double x = 1.0 + std::ldexp(1.0, -30);
  ddouble p = dd_two_prod(x, x);
  EXPECT_EQ(p.hi, 1.0 + std::ldexp(1.0, -29));
  EXPECT_EQ(p.lo, std::ldexp(1.0, -60));
  ddouble s = dd_make(1.0) + std::ldexp(1.0, -80);
  EXPECT_EQ(s.hi, 1.0);
  EXPECT_EQ(s.lo, std::ldexp(1.0, -80));
  // Factors near the top of the double range (where a naive split overflows).
  ddouble big = dd_two_prod(1e300, 7.0);
  EXPECT_EQ(big.hi, 7e300);
  EXPECT_TRUE(std::isfinite(big.lo));
}

TEST(DoubleDouble, DivisionCarriesAbout106Bits) {
  // 1/3 times 3 returns 1 to ~1e-32, and 2/3 equals 1/3 + 1/3 in full.
  ddouble third = dd_make(1.0) / dd_make(3.0);
  ddouble one = third * 3.0;
  EXPECT_LT(std::fabs((one - dd_make(1.0)).hi), 1e-31);
  ddouble two_thirds = dd_make(2.0) / 3.0;
  EXPECT_LT(std::fabs((two_thirds - (third + third)).hi), 1e-32);
  EXPECT_EQ(dd_cmp(third, two_thirds), -1);
  EXPECT_TRUE(dd_abs(dd_make(-2.0)) == dd_make(2.0));
}

// ---------------------------------------------------------------------------
// Signs and parities

TEST(Parity, SignAndParityOfPositiveAndNegativeIntegers) {
  struct {
    int m, neg1, odd, even;
  } cases[] = {{0, 1, 0, 1}, {1, -1, 1, 0}, {2, 1, 0, 1}, {-1, -1, 1, 0}, {-2, 1, 0, 1},
               {-3, -1, 1, 0}, {7, -1, 1, 0}, {-2147483647, -1, 1, 0}, {-2147483647 - 1, 1, 0, 1}};
  for (auto c : cases) {
    EXPECT_EQ(neg1_m(c.m), c.neg1) << c.m;
    EXPECT_EQ(odd_m(c.m), c.odd) << c.m;
    EXPECT_EQ(even_m(c.m), c.even) << c.m;
  }
  EXPECT_EQ(kronecker(3, 3), 1);
  EXPECT_EQ(kronecker(3, -3), 0);
}

// ---------------------------------------------------------------------------
// Matrices and vectors

// Plain triple loop over the column-major layout, for comparison.
static std::vector<double> slow_product(int n, const std::vector<double> &A, const std::vector<double> &B) {
  std::vector<double> C(n * n, 0.0);
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      double s = 0.0;
      for (int k = 0; k < n; k++) s += A[k * n + i] * B[j * n + k];
      C[j * n + i] = s;
    }
  return C;
}

// n x n entries drawn uniformly from [-1, 1).
static std::vector<double> random_matrix(int n, unsigned seed) { return random_vector(n * n, seed); }

TEST(Matrix, ColumnMajorLayoutOfProducts) {
  // col_x_row with a = (1, 2), b = (3, 4): M(1, 0) = 6 sits at index 1.
  double a[2] = {1, 2}, b[2] = {3, 4}, M[4];
  col_x_row(2, a, b, M);
  EXPECT_EQ(M[1], 6.0);
  EXPECT_EQ(M[2], 4.0);
  // The only non-zero element A(0, 1) = 1 makes y[0] = x[1].
  double A[9] = {0, 0, 0, 1, 0, 0, 0, 0, 0}, x[3] = {5, 7, 11}, y[3];
  mat_x_col(3, A, x, y);
  EXPECT_EQ(y[0], 7.0);
  EXPECT_EQ(y[1], 0.0);
  double I[9];
  mat_ident(3, I);
  mat_x_col(3, I, x, y);
  EXPECT_EQ(std::vector<double>(y, y + 3), std::vector<double>(x, x + 3));
  EXPECT_EQ(mat_trace(3, I), 3.0);
  EXPECT_EQ(mat_trace(0, I), 0.0);
}

TEST(Matrix, ProductsAgreeWithPlainLoopsAndEachOther) {
  for (int n : {1, 3, 7, 50, 51, 60}) {
    auto A = random_matrix(n, 1 + n), B = random_matrix(n, 100 + n);
    std::vector<double> C(n * n), C2(n * n);
    mat_x_mat(n, A.data(), B.data(), C.data());
    mat_x_mat2(n, A.data(), B.data(), C2.data());
    auto ref = slow_product(n, A, B);
    for (int k = 0; k < n * n; k++) {
      EXPECT_NEAR(C[k], ref[k], 1e-13) << n;
      EXPECT_EQ(C2[k], C[k]) << n;  // same terms, same order
    }
  }
}

TEST(Matrix, TransposeVectorsAndCross) {
  double A[4] = {1, 2, 3, 4}, B[4];
  mat_transpose(2, A, B);
  EXPECT_EQ(B[1], 3.0);
  EXPECT_EQ(B[2], 2.0);
  double u[3] = {1, 0, 0}, v[3] = {0, 1, 0}, w[3];
  vec_cross3(u, v, w);
  EXPECT_EQ(w[2], 1.0);
  vec_cross3(u, v, u);  // result may overwrite an operand
  EXPECT_EQ(u[0], 0.0);
  EXPECT_EQ(u[2], 1.0);
  double p[3] = {3, 4, 12}, q[3];
  EXPECT_EQ(vec_mag(3, p), 13.0);
  EXPECT_EQ(row_x_col(3, p, p), 169.0);
  EXPECT_EQ(vec_copy(3, p, q), 3);
  vec_m_vec(3, p, q, q);
  EXPECT_EQ(vec_mag(3, q), 0.0);
  vec_p_vec(3, p, p, q);
  val_x_vec(3, q, q, 0.5);
  EXPECT_EQ(q[2], 12.0);
}

TEST(Matrix, NothingIsWrittenForEmptyDimension) {
  double sentinel[4] = {9, 9, 9, 9};
  mat_ident(0, sentinel);
  mat_x_mat(-1, sentinel, sentinel, sentinel);
  col_x_row(0, sentinel, sentinel, sentinel);
  EXPECT_EQ(sentinel[0], 9.0);
  EXPECT_EQ(vec_mag(0, sentinel), 0.0);
}

TEST(Matrix, PrintFormats) {
  message_capture cap;
  double A[4] = {1, 2, 3, 4};
  mat_print(2, A, "A");
  EXPECT_EQ(cap.text(), "A = \n  1.000000e+00    3.000000e+00  \n  2.000000e+00    4.000000e+00  \n");
  cap.clear();
  vec_print(2, A, "v");
  EXPECT_EQ(cap.text(), "v = \n1.000000  2.000000  \n");
}

TEST(Matrix, DoubleDoubleTwinsKeepWhatDoubleLoses) {
  // Row (1, 1e-20) times column (1, 1): the sum 1 + 1e-20 survives in the
  // low part; every twin agrees with its double form on integers.
  ddouble a[2] = {dd_make(1.0), dd_make(1e-20)}, b[2] = {dd_make(1.0), dd_make(1.0)};
  ddouble dot = hrow_x_col(2, a, b);
  EXPECT_EQ(dot.hi, 1.0);
  EXPECT_DOUBLE_EQ(dot.lo, 1e-20);
  const int n = 3;
  auto A = random_matrix(n, 5), B = random_matrix(n, 6);
  for (double &v : A) v = std::round(v * 8);
  for (double &v : B) v = std::round(v * 8);
  std::vector<ddouble> hA(n * n), hB(n * n), hC(n * n), hO(n * n), hT(n * n), hI(n * n), hy(n);
  for (int k = 0; k < n * n; k++) hA[k] = dd_make(A[k]), hB[k] = dd_make(B[k]);
  std::vector<double> C(n * n), T(n * n), y(n);
  mat_x_mat(n, A.data(), B.data(), C.data());
  hmat_x_mat(n, hA.data(), hB.data(), hC.data());
  mat_transpose(n, A.data(), T.data());
  hmat_transpose(n, hA.data(), hT.data());
  mat_x_col(n, A.data(), B.data(), y.data());
  hmat_x_col(n, hA.data(), hB.data(), hy.data());
  hcol_x_row(n, hA.data(), hB.data(), hO.data());
  std::vector<double> O(n * n);
  col_x_row(n, A.data(), B.data(), O.data());
  for (int k = 0; k < n * n; k++) {
    EXPECT_EQ(hC[k].hi, C[k]);
    EXPECT_EQ(hO[k].hi, O[k]);
    EXPECT_EQ(hT[k].hi, T[k]);
  }
  for (int i = 0; i < n; i++) EXPECT_EQ(hy[i].hi, y[i]);
  hmat_ident(n, hI.data());
  EXPECT_EQ(hmat_trace(n, hI.data()).hi, 3.0);
  EXPECT_EQ(hmat_trace(n, hA.data()).hi, mat_trace(n, A.data()));
}

// ---------------------------------------------------------------------------
// hsqrt

TEST(Hsqrt, AgreesWithOracleToAbout31Digits) {
  auto rows = oracle_rows("hsqrt.txt");
  ASSERT_FALSE(rows.empty());
  for (auto &r : rows) {
    ddouble got = hsqrt(dd_make(r[0]));
    EXPECT_LT(dd_rel_err(got, {r[1], r[2]}), 1e-31) << r[0];
  }
}

TEST(Hsqrt, NonPositiveGivesZero) {
  for (ddouble x : {dd_make(0.0), dd_make(-2.0), ddouble{0.0, -1e-40}}) {
    ddouble r = hsqrt(x);
    EXPECT_EQ(r.hi, 0.0);
    EXPECT_EQ(r.lo, 0.0);
  }
  // A positive value held in the low part alone is still positive.
  EXPECT_GT(hsqrt(ddouble{0.0, 4e-40}).hi, 0.0);
}
