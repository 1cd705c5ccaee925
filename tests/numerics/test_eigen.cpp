// Symmetric eigen-solvers, inverses and least squares, against numpy and
// mpmath references on random well-conditioned matrices.
#include "vok_math.h"

#include "../runtime/vok_capture.h"
#include "oracle_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

// One eigen-solver under test: (n, A, V, d), A possibly destroyed.
struct eigen_engine {
  const char *name;
  // Writes eigenvector k to V[k * n] .. V[k * n + n - 1] and its eigenvalue to d[k].
  void (*solve)(int n, double *A, double *V, double *d);
};

static void ql(int n, double *A, double *V, double *d) { mat_eigen_ql(n, A, V, d); }
static void qlip(int n, double *A, double *V, double *d) {
  // mat_eigen_qlip leaves the eigenvectors in A itself, so they are copied into V to fit the
  // engine's shape.
  mat_eigen_qlip(n, A, d);
  std::copy(A, A + n * n, V);
}
static void jacobi(int n, double *A, double *V, double *d) { mat_eigen_jr(n, A, V, d); }

static const eigen_engine engines[] = {{"ql", ql}, {"qlip", qlip}, {"jacobi", jacobi}};

// Eigenvalues must match the sorted reference; each eigenvector must match
// the reference column of the same eigenvalue up to sign.
static void expect_decomposition(const eigen_engine &e, int n, const double *A0, const double *want_d,
                                 const double *want_V, double tol) {
  // A is copied so the in-place solvers never touch the caller's matrix.
  std::vector<double> A(A0, A0 + n * n), V(n * n), d(n);
  e.solve(n, A.data(), V.data(), d.data());
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  // Solvers may return eigenvalues in any order; after the sort, order[j] is the index of the j-th
  // smallest, to match the sorted reference.
  std::sort(order.begin(), order.end(), [&](int a, int b) { return d[a] < d[b]; });
  for (int j = 0; j < n; j++) {
    int k = order[j];
    EXPECT_NEAR(d[k], want_d[j], tol) << e.name << " n=" << n << " value " << j;
    double dot = 0.0;
    // An eigenvector is fixed only up to sign, so the sign of its dot product with the reference
    // picks which sign to compare against.
    for (int i = 0; i < n; i++) dot += V[k * n + i] * want_V[j * n + i];
    for (int i = 0; i < n; i++)
      EXPECT_NEAR(V[k * n + i], (dot < 0 ? -1 : 1) * want_V[j * n + i], tol)
          << e.name << " n=" << n << " vector " << j;
  }
}

TEST(Eigen, RandomSymmetricMatricesAgreeWithNumpy) {
  // Each row: n, then A as n * n entries, the n sorted eigenvalues, then n reference vectors of n
  // entries each.
  auto rows = oracle_rows("eigen.txt");
  ASSERT_EQ(rows.size(), 10u);
  for (auto &r : rows) {
    int n = (int)r[0];
    const double *A = &r[1], *d = A + n * n, *V = d + n;
    for (auto &e : engines) expect_decomposition(e, n, A, d, V, 1e-10);
  }
}

TEST(Eigen, DiagonalKeepsItsOrderAndUnitVectors) {
  // On a diagonal matrix mat_eigen_ql keeps the diagonal order 3, 1, 2 rather than sorting, and
  // returns unit vectors up to sign.
  double A[9] = {3, 0, 0, 0, 1, 0, 0, 0, 2}, V[9], d[3];
  mat_eigen_ql(3, A, V, d);
  EXPECT_EQ(std::vector<double>(d, d + 3), (std::vector<double>{3, 1, 2}));
  for (int j = 0; j < 3; j++)
    for (int i = 0; i < 3; i++) EXPECT_EQ(std::fabs(V[j * 3 + i]), i == j ? 1.0 : 0.0);
  EXPECT_EQ(A[4], 1.0);  // the input is left alone
}

TEST(Eigen, TwoByTwoWithEqualDiagonal) {
  const double s = std::sqrt(0.5);
  // [[2, 1], [1, 2]] has eigenvalues 1 and 3 with vectors (s, -s) and (s, s), s = sqrt(1/2); every
  // engine must match to 1e-14.
  const double want_d[2] = {1, 3}, want_V[4] = {s, -s, s, s};
  const double A[4] = {2, 1, 1, 2};
  for (auto &e : engines) expect_decomposition(e, 2, A, want_d, want_V, 1e-14);
}

TEST(Eigen, JacobiSkipsZeroOffDiagonalBetweenEqualValues) {
  // A(0, 1) = 0 between the equal values 2 and 2 would make theta 0/0; the
  // rotation that pair does not need must not poison the others with NaN.
  const double A0[9] = {2, 0, 1, 0, 2, 0, 1, 0, 5};
  std::vector<double> A(A0, A0 + 9), V(9), d(3);
  mat_eigen_jr(3, A.data(), V.data(), d.data());
  for (double v : d) EXPECT_TRUE(std::isfinite(v));
  std::sort(d.begin(), d.end());
  // Indices 0 and 2 form [[2, 1], [1, 5]], whose eigenvalues are 3.5 ± sqrt(1.5^2 + 1) = 3.5 ±
  // sqrt(3.25); index 1 is decoupled and keeps 2.
  EXPECT_NEAR(d[0], 3.5 - std::sqrt(3.25), 1e-14);
  EXPECT_NEAR(d[1], 2.0, 1e-14);
  EXPECT_NEAR(d[2], 3.5 + std::sqrt(3.25), 1e-14);
}

TEST(Eigen, SizeOneAndTolerance) {
  double A[1] = {-4}, V[1], d[1];
  mat_eigen_ql(1, A, V, d);
  EXPECT_EQ(d[0], -4.0);
  EXPECT_EQ(V[0], 1.0);
  // The tolerance is global, so it is saved and restored; the double-double tolerance becomes the
  // square of the given one, 1e-20 for 1e-10.
  double saved = deigen_tol;
  vok_eigen_tol(1e-10);
  EXPECT_EQ(deigen_tol, 1e-10);
  EXPECT_NEAR(heigen_tol.hi, 1e-20, 1e-35);
  vok_eigen_tol(saved);
  // Holds only if the saved value was 1e-16, so this also checks that no earlier test changed the
  // tolerance.
  EXPECT_EQ(deigen_tol, 1e-16);
}

// ---------------------------------------------------------------------------
// Inverse

TEST(Inverse, FirstPivotIsTheLargerDiagonal) {
  // Rows (0, 1) and (1, 1): pivot 1 first, then the first diagonal element,
  // made -1 by that elimination; the inverse has rows (-1, 1) and (1, 0).
  double A[4] = {0, 1, 1, 1}, B[4];
  EXPECT_EQ(mat_inverse(2, A, B), 1);
  EXPECT_EQ(std::vector<double>(B, B + 4), (std::vector<double>{-1, 1, 1, 0}));
  // The same matrix in double-double; its high parts must equal the double inverse exactly.
  ddouble hA[4] = {dd_make(0), dd_make(1), dd_make(1), dd_make(1)}, hB[4];
  EXPECT_EQ(hmat_inverse(2, hA, hB), 1);
  for (int k = 0; k < 4; k++) EXPECT_EQ(hB[k].hi, B[k]);
}

TEST(Inverse, RandomMatricesAgreeWithExactInverse) {
  auto rows = oracle_rows("inverse.txt");
  ASSERT_EQ(rows.size(), 4u);
  for (auto &r : rows) {
    int n = (int)r[0];
    // Each row: n, then A as n * n entries, then the n * n reference inverse.
    std::vector<double> A(&r[1], &r[1] + n * n), B(n * n);
    const double *want = &r[1 + n * n];
    std::vector<ddouble> hA(n * n), hB(n * n);
    for (int k = 0; k < n * n; k++) hA[k] = dd_make(A[k]);
    ASSERT_EQ(mat_inverse(n, A.data(), B.data()), 1);
    ASSERT_EQ(hmat_inverse(n, hA.data(), hB.data()), 1);
    for (int k = 0; k < n * n; k++) {
      // A relative bound with 1 added, so entries near zero get an absolute bound of 1e-12.
      EXPECT_NEAR(B[k], want[k], 1e-12 * (1 + std::fabs(want[k]))) << n;
      // the double-double result rounds to the correctly rounded inverse
      EXPECT_NEAR(hB[k].hi, want[k], 2e-16 * std::fabs(want[k])) << n;
    }
  }
}

TEST(Inverse, SingularMatrixIsReportedNotReturnedAsInfinities) {
  struct {
    const char *name;
    int n;
    std::vector<double> A;
  } cases[] = {
      {"zero_matrix", 2, {0, 0, 0, 0}},
      {"equal_rows", 2, {1, 2, 1, 2}},
      {"rank_two_of_three", 3, {1, 2, 3, 2, 4, 6, 0, 1, 1}},
      {"nan_element", 2, {1, NAN, 0, 1}},
  };
  for (auto &c : cases) {
    message_capture cap;
    // B starts at 7, so the zero check shows that on failure the routine overwrote every entry.
    std::vector<double> A = c.A, B(c.n * c.n, 7.0);
    EXPECT_EQ(mat_inverse(c.n, A.data(), B.data()), 0) << c.name;
    for (double v : B) EXPECT_EQ(v, 0.0) << c.name;
    EXPECT_NE(cap.text().find("*Error* Singular matrix in mat_inverse"), std::string::npos) << c.name;
    std::vector<ddouble> hA(c.n * c.n), hB(c.n * c.n);
    for (int k = 0; k < c.n * c.n; k++) hA[k] = dd_make(c.A[k]);
    EXPECT_EQ(hmat_inverse(c.n, hA.data(), hB.data()), 0) << c.name;
    for (ddouble v : hB) EXPECT_EQ(v.hi, 0.0) << c.name;
  }
}

// ---------------------------------------------------------------------------
// Least squares

TEST(LeastSquares, ParabolaThroughFivePoints) {
  // y = 1 + 2x + 3x^2 at x = -2..2, coefficients (1, x, x^2) per observation.
  std::vector<double> A, b, w(5, 1.0);
  for (int k = -2; k <= 2; k++) {
    // Row k is (1, k, k^2) and b is exact, so least squares over the five rows must return 1, 2
    // and 3 up to rounding.
    A.insert(A.end(), {1.0, (double)k, (double)(k * k)});
    b.push_back(1 + 2 * k + 3 * k * k);
  }
  double x[3];
  EXPECT_EQ(mat_lsq(5, 3, b.data(), A.data(), w.data(), x), 1);
  EXPECT_NEAR(x[0], 1.0, 1e-14);
  EXPECT_NEAR(x[1], 2.0, 1e-14);
  EXPECT_NEAR(x[2], 3.0, 1e-14);
}

TEST(LeastSquares, WeightedRandomProblemsAgreeWithNumpy) {
  auto rows = oracle_rows("lsq.txt");
  ASSERT_EQ(rows.size(), 3u);
  for (auto &r : rows) {
    int m = (int)r[0], n = (int)r[1];
    // Each row: m and n, then A as m * n entries, b and w of m entries each, then the n reference
    // coefficients.
    const double *A = &r[2], *b = A + m * n, *w = b + m, *want = w + m;
    std::vector<double> x(n);
    ASSERT_EQ(mat_lsq(m, n, b, A, w, x.data()), 1);
    for (int j = 0; j < n; j++) EXPECT_NEAR(x[j], want[j], 1e-12 * (1 + std::fabs(want[j]))) << m;
  }
}

TEST(LeastSquares, SingularNormalMatrixGivesZerosAndFailure) {
  // Two identical columns: the normal matrix is singular.
  double A[6] = {1, 1, 2, 2, 3, 3}, b[3] = {1, 2, 3}, w[3] = {1, 1, 1}, x[2] = {5, 5};
  message_capture cap;
  EXPECT_EQ(mat_lsq(3, 2, b, A, w, x), 0);
  EXPECT_EQ(x[0], 0.0);
  EXPECT_EQ(x[1], 0.0);
  EXPECT_NE(cap.text().find("Singular matrix"), std::string::npos);
}
