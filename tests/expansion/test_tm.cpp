// Packed translation matrices and the exact series: the kernels against plain
// dense references, the series against an independent mpmath summation and
// against quadrature of overlaps of moved basis functions, and translation
// checked by what it means.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "tm_fixture.h"
#include "vok_anlm.h"
#include "vok_mp.h"
#include "vok_rnl.h"
#include "vok_system.h"
#include "vok_test_util.h"
#include "vok_tm.h"
#include "vok_tm_coupling.h"
#include "vok_tm_series.h"

namespace {

// The scaled distance of the series for each basis: x = R / (2 sqrt(20))
// for GTO, x = R / 2 for ETO at the start-up scales.
double distance_of(char kind, double x) { return kind == 'h' ? x * 2.0 * std::sqrt(hnl_scale()) : x / tnl_scale(); }

// The series matrix of one basis at the precision tm_get would use.
std::vector<double> series(int N, char kind, double R) {
  std::vector<double> T(tm_dim(N));
  int old = mp_bits(kind == 'h' ? tm_bits_gto() : tm_bits_eto());
  if (kind == 'h')
    tm_gto_ser(N, T.data(), R);
  else
    tm_eto_ser(N, T.data(), R);
  mp_bits(old);
  return T;
}

// Every process test runs without the disc cache unless it makes one.
struct no_cache : cache_dir {
  no_cache() { vok_cache_mode(0); }
};

// A handle for the exact distance R, freed at the end of the scope.
struct handle {
  translation_handle h;
  handle(int N, int kind, double R) {
    tm_init(&h);
    tm_get(N, kind, &h, R);
  }
  ~handle() { tm_free(&h); }
};

// Plain references over the full matrix, through tm_value.
std::vector<double> slow_apply(int N, const double *T, const std::vector<double> &in) {
  std::vector<double> out(anlm_size(N), 0.0);
  for (int n = 1; n <= N; n++)
    for (int l = 0; l < n; l++)
      for (int np = 1; np <= N; np++)
        for (int lp = 0; lp < np; lp++)
          for (int m = -std::min(l, lp); m <= std::min(l, lp); m++)
            out[anlm_index(np, lp, m)] += tm_value(N, n, l, np, lp, std::abs(m), T) * in[anlm_index(n, l, m)];
  return out;
}

double slow_product(int N, const double *A, const double *B, int na, int la, int nb, int lb, int m) {
  double s = 0.0;
  for (int n = 1; n <= N; n++)
    for (int l = m; l < n; l++) s += tm_value(N, n, l, nb, lb, m, B) * tm_value(N, na, la, n, l, m, A);
  return s;
}

// The value of an expansion at the cartesian point (x, y, z).
double value_at(char kind, int N, const std::vector<double> &a, double x, double y, double z) {
  double r = std::sqrt(x * x + y * y + z * z), theta = r > 0 ? std::acos(z / r) : 0.0, phi = std::atan2(y, x);
  return kind == 'h' ? anlm_value_h(N, a.data(), r, theta, phi) : anlm_value_t(N, a.data(), r, theta, phi);
}

// A low-order function (order 3) written as an order-N vector.
std::vector<double> low_order_function(int N, unsigned seed) {
  auto small = random_vector(anlm_size(3), seed);
  std::vector<double> a(anlm_size(N), 0.0);
  std::copy(small.begin(), small.end(), a.begin());
  return a;
}

}  // namespace

// ---------------------------------------------------------------------------
// Layout and kernels

TEST(PackedLayout, CountsMatchTheIndexSets) {
  for (auto &r : oracle_rows("tm_dims.txt")) EXPECT_EQ(tm_dim((int)r[0]), (int)r[1]) << "N " << r[0];
  EXPECT_EQ(tm_dim(0), 0);
}

// Walking the blocks in storage order must meet the offsets the table gives.
TEST(PackedLayout, BlockIndexFollowsStorageOrder) {
  int N = 5, pos = 0;
  for (int n = 1; n <= N; n++)
    for (int np = 1; np <= n; np++)
      for (int l = 0; l < n; l++)
        for (int lp = 0; lp < np; lp++) {
          ASSERT_EQ(tm_index(N, n, l, np, lp), pos);
          if (np < n) {
            EXPECT_EQ(tm_index(N, np, lp, n, l), pos);
          }
          EXPECT_EQ(tm_sign(N, n, l, np, lp), 1);
          EXPECT_EQ(tm_sign(N, np, lp, n, l), np == n ? 1 : ((l + lp) % 2 ? -1 : 1));
          pos += std::min(l, lp) + 1;
        }
  EXPECT_EQ(pos, tm_dim(N));
}

TEST(PackedKernels, ApplyMatchesTheDenseReference) {
  for (int N : {1, 2, 4, 7}) {
    auto T = random_vector(tm_dim(N), 11 + N), in = random_vector(anlm_size(N), 3 + N);
    std::vector<double> out(anlm_size(N), 99.0);
    tm_apply(N, T.data(), in.data(), out.data());
    auto want = slow_apply(N, T.data(), in);
    for (int i = 0; i < anlm_size(N); i++) EXPECT_NEAR(out[i], want[i], 1e-13) << "N " << N << " i " << i;
  }
}

TEST(PackedKernels, ProductMatchesTheDenseReference) {
  int N = 5;
  auto A = random_vector(tm_dim(N), 5), B = random_vector(tm_dim(N), 6);
  std::vector<double> out(tm_dim(N));
  tm_product(N, A.data(), B.data(), out.data());
  // Any packed matrices, so only the stored triangle is defined by them.
  for (int na = 1; na <= N; na++)
    for (int la = 0; la < na; la++)
      for (int nb = 1; nb <= na; nb++)
        for (int lb = 0; lb < nb; lb++)
          for (int m = 0; m <= std::min(la, lb); m++)
            EXPECT_NEAR(out[tm_index(N, na, la, nb, lb) + m], slow_product(N, A.data(), B.data(), na, la, nb, lb, m),
                        1e-13);
  std::vector<double> I(tm_dim(N)), P(tm_dim(N));
  tm_ident(N, I.data());
  tm_product(N, A.data(), I.data(), P.data());
  EXPECT_EQ(P, A);
  tm_product(N, I.data(), B.data(), P.data());
  EXPECT_EQ(P, B);
}

TEST(PackedKernels, IdentityNegationUnpackAndCopies) {
  int N = 4;
  std::vector<double> I(tm_dim(N)), out(anlm_size(N));
  tm_ident(N, I.data());
  auto in = random_vector(anlm_size(N), 9);
  tm_apply(N, I.data(), in.data(), out.data());
  EXPECT_EQ(out, in);
  // Negation touches only blocks with l + l' odd, and twice restores.
  auto T = random_vector(tm_dim(N), 4), U = T;
  tm_neg(N, U.data());
  for (int n = 1; n <= N; n++)
    for (int np = 1; np <= n; np++)
      for (int l = 0; l < n; l++)
        for (int lp = 0; lp < np; lp++) {
          int at = tm_index(N, n, l, np, lp);
          EXPECT_EQ(U[at], (l + lp) % 2 ? -T[at] : T[at]);
        }
  tm_neg(N, U.data());
  EXPECT_EQ(U, T);
  tm_neg(-1, U.data());
  EXPECT_EQ(U, T);
  // A dense slice holds M(a', a) at [row(a) D + row(a')].
  int D = N * (N + 1) / 2, m = 1;
  std::vector<double> dense(D * D, 5.0);
  tm_unpack_m(N, m, T.data(), dense.data());
  for (int n = 1; n <= N; n++)
    for (int l = 0; l < n; l++)
      for (int np = 1; np <= N; np++)
        for (int lp = 0; lp < np; lp++) {
          double want = m <= std::min(l, lp) ? tm_value(N, n, l, np, lp, m, T.data()) : 0.0;
          EXPECT_EQ(dense[rnl_index(n, l) * D + rnl_index(np, lp)], want);
        }
}

TEST(Handles, EmptyHandleCopiesAndSetsDoNothingForNone) {
  int N = 3;
  translation_handle h;
  tm_init(&h);
  auto in = random_vector(2 * anlm_size(N), 2);
  std::vector<double> out(2 * anlm_size(N), 0.0);
  trn_gto(2, N, &h, in.data(), out.data());
  EXPECT_EQ(out, in);
  std::vector<double> untouched(anlm_size(N), 4.0);
  trn_eto(0, N, &h, in.data(), untouched.data());
  EXPECT_EQ(untouched, std::vector<double>(anlm_size(N), 4.0));
  std::vector<double> T(tm_dim(N)), I(tm_dim(N));
  tm_copy(N, &h, T.data());
  tm_ident(N, I.data());
  EXPECT_EQ(T, I);
  tm_free(&h);
  tm_free(&h);
}

TEST(Handles, PrintsOneLinePerElement) {
  double T[1] = {0.9139311852712282};
  message_capture cap;
  tm_print(1, 1, T);
  tm_print_all(1, 1, T);
  EXPECT_EQ(cap.text(), "K[1,0, 1,0, 0] =    9.139e-01\nT[1,0, 1,0, 0] =    9.139e-01\n");
  cap.clear();
  std::vector<double> T2(tm_dim(2), 0.5);
  tm_print(2, 2, T2.data());
  EXPECT_EQ(std::count(cap.text().begin(), cap.text().end(), '\n'), 5);  // ((2,1),(2,1)) holds m = 0, 1
}

// ---------------------------------------------------------------------------
// The series

TEST(Series, MatchesIndependentSummation) {
  no_cache cache;
  auto rows = kind_rows("tm_series.txt");
  ASSERT_GT(rows.size(), 300u);
  char kind = 0;
  int N = 0;
  double x = -1.0;
  std::vector<double> T;
  for (auto &r : rows) {
    if (r.kind != kind || r.v[0] != N || r.v[1] != x) {
      kind = r.kind;
      N = (int)r.v[0];
      x = r.v[1];
      T = series(N, kind, distance_of(kind, x));
    }
    int n = (int)r.v[2], l = (int)r.v[3], np = (int)r.v[4], lp = (int)r.v[5], m = (int)r.v[6];
    EXPECT_NEAR(T[tm_index(N, n, l, np, lp) + m], r.v[7], 2e-15) << kind << " N " << N << " x " << x;
  }
}

// The orders 1 and 2 at x = 0.3 as the series gives them; tm_get with R >= 0
// negates the odd blocks, so through it the two middle signs are reversed.
TEST(Series, OrderTwoElementsAndTheirSignsThroughTmGet) {
  no_cache cache;
  auto T = series(2, 'h', distance_of('h', 0.3));
  EXPECT_NEAR(T[0], 0.913931, 5e-7);
  EXPECT_NEAR(T[tm_index(2, 2, 0, 2, 1)], -0.288101, 5e-7);
  EXPECT_NEAR(T[tm_index(2, 2, 1, 2, 0)], 0.288101, 5e-7);
  EXPECT_NEAR(T[tm_index(2, 2, 1, 2, 1)], 0.749424, 5e-7);
  EXPECT_NEAR(T[tm_index(2, 2, 1, 2, 1) + 1], 0.913931, 5e-7);
  EXPECT_NEAR(T[0], std::exp(-0.09), 1e-15);
  EXPECT_NEAR(series(1, 'e', distance_of('e', 0.3))[0], 0.985288, 5e-7);
  handle h(2, 1, distance_of('h', 0.3));
  EXPECT_NEAR(h.h.matrix[tm_index(2, 2, 0, 2, 1)], 0.288101, 5e-7);
  EXPECT_NEAR(h.h.matrix[tm_index(2, 2, 1, 2, 0)], -0.288101, 5e-7);
  EXPECT_EQ(h.h.matrix[tm_index(2, 2, 1, 2, 1)], T[tm_index(2, 2, 1, 2, 1)]);
  EXPECT_EQ(h.h.count, 8);
  EXPECT_FLOAT_EQ(h.h.R, (float)distance_of('h', 0.3));
}

TEST(Series, ZeroDistanceIsTheIdentityInBothBases) {
  no_cache cache;
  int N = 6;
  std::vector<double> I(tm_dim(N));
  tm_ident(N, I.data());
  for (char kind : {'h', 'e'}) {
    auto T = series(N, kind, 0.0);
    for (int i = 0; i < tm_dim(N); i++) EXPECT_NEAR(T[i], I[i], 1e-15) << kind << " " << i;
    tm_neg(N, T.data());
    for (int i = 0; i < tm_dim(N); i++) EXPECT_NEAR(T[i], I[i], 1e-15) << kind << " " << i;
  }
}

TEST(Series, ReportsEachMatrix) {
  no_cache cache;
  message_capture cap;
  series(2, 'h', 2.5);
  series(2, 'e', 0.5);
  EXPECT_NE(cap.text().find("Translation matrix K[2](2.50) <8> done in "), std::string::npos) << cap.text();
  EXPECT_NE(cap.text().find("Translation matrix J[2](0.50) done in "), std::string::npos) << cap.text();
}

// The translations by x = 0.2 and x = 0.3 compose to x = 0.5; truncation
// at order 9 reaches the lowest blocks only far below double precision.
TEST(Series, CompositionOfTwoDistancesIsTheirSum) {
  no_cache cache;
  int N = 9;
  auto A = series(N, 'h', distance_of('h', 0.2)), B = series(N, 'h', distance_of('h', 0.3));
  auto C = series(N, 'h', distance_of('h', 0.5));
  std::vector<double> P(tm_dim(N));
  tm_product(N, A.data(), B.data(), P.data());
  for (int n = 1; n <= 2; n++)
    for (int np = 1; np <= n; np++)
      for (int l = 0; l < n; l++)
        for (int lp = 0; lp < np; lp++)
          for (int m = 0; m <= std::min(l, lp); m++) {
            int at = tm_index(N, n, l, np, lp) + m;
            EXPECT_NEAR(P[at], C[at], 1e-13) << n << l << np << lp << m;
          }
}

TEST(Series, LargerOrderExtendsTheCouplingTableAndBitsResetTables) {
  no_cache cache;
  series(3, 'h', 1.0);
  EXPECT_GE(ljkm_order(), 3);
  auto T = series(7, 'e', 1.0);
  EXPECT_GE(ljkm_order(), 7);
  int old = tm_bits(300);
  EXPECT_EQ(ljkm_order(), 0);
  EXPECT_EQ(tm_bits_gto(), 300);
  EXPECT_EQ(tm_bits_coupling(), 300);
  auto U = series(7, 'e', 1.0);
  for (int i = 0; i < tm_dim(7); i++) EXPECT_NEAR(U[i], T[i], 1e-15) << i;
  EXPECT_EQ(tm_bits(0), 300);
  EXPECT_EQ(tm_bits_gto(), 32);
  EXPECT_EQ(tm_bits_coupling(), 256);
  tm_set_bits(160, 192, 256);
  tm_bits(old);
  tm_set_bits(160, 192, 256);
}

// ---------------------------------------------------------------------------
// Direction and meaning

// tm_get for +R gives the overlaps of the basis functions moved by +R along z
// with those at the origin (quadrature reference); for -R, the move the other
// way, whose overlaps differ by the parity (-1)^(l + l'). The second table
// holds blocks of order 25 at 26.5 A, where the series cancels hardest: its
// integrals must be formed for x^2 exactly, not for x * x rounded to double
// (which left elements up to 9 there, where an overlap of two normalised
// functions is at most 1). Its matrices take a second each, so it is read
// for +R alone; the direction rule is the same at every order.
TEST(Translation, MatrixIsTheOverlapOfFunctionsMovedAlongZ) {
  no_cache cache;
  struct table {
    const char *file;
    size_t least;
    std::vector<double> signs;
  } tables[] = {{"tm_overlap.txt", 3000, {1.0, -1.0}}, {"tm_overlap_far.txt", 190, {1.0}}};
  for (const table &t : tables) {
    auto rows = kind_rows(t.file);
    ASSERT_GT(rows.size(), t.least) << t.file;
    for (double sign : t.signs) {
      char kind = 0;
      double R = -1.0;
      translation_handle h;
      tm_init(&h);
      for (auto &r : rows) {
        int N = (int)r.v[0];
        if (r.kind != kind || r.v[1] != R) {
          kind = r.kind;
          R = r.v[1];
          tm_get(N, basis_kind(kind), &h, sign * R);
        }
        int n = (int)r.v[2], l = (int)r.v[3], np = (int)r.v[4], lp = (int)r.v[5], m = (int)r.v[6];
        double want = sign > 0 || (l + lp) % 2 == 0 ? r.v[7] : -r.v[7];
        EXPECT_NEAR(tm_value(N, n, l, np, lp, m, h.matrix), want, 1e-11)
            << t.file << " " << kind << " R " << sign * R << " (" << n << l << ")(" << np << lp << ") m " << m;
      }
      tm_free(&h);
    }
  }
}

// The largest error, over random points, between the translated expansion of
// a low-order function and the function itself evaluated at r - R z.
double translation_error(char kind, int N, double R, double *top) {
  auto a = low_order_function(N, 21);
  handle h(N, basis_kind(kind), R);
  std::vector<double> b(anlm_size(N));
  tm_mult(N, basis_kind(kind), &h.h, a.data(), b.data());
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(-4.0, 4.0);
  double worst = 0.0;
  *top = 0.0;
  for (int i = 0; i < 40; i++) {
    double x = u(gen), y = u(gen), z = u(gen);
    double want = value_at(kind, N, a, x, y, z - R);
    *top = std::max(*top, std::fabs(want));
    worst = std::max(worst, std::fabs(value_at(kind, N, b, x, y, z) - want));
  }
  return worst;
}

// A function expanded about the origin and translated by R along z takes the
// values of the function itself at r - R z, within the truncation of the
// order. A Gaussian-Laguerre function moved by a fraction of its width
// converges fast (order 12 leaves < 1e-6 of the values' size); the
// exponential functions have a cusp at their centre, which a finite
// expansion about another point can only approach slowly (about 2% at order
// 6, 0.5% at order 12 here), so for them the error must be small and shrink
// with the order. A wrong sign or element gives errors of the values' size.
TEST(Translation, TranslatedExpansionTakesTheMovedFunctionsValues) {
  no_cache cache;
  struct row {
    char kind;
    double R, tol;
  } rows[] = {{'h', 1.5, 1e-6}, {'h', -2.0, 1e-6}, {'e', 0.6, 2e-2}, {'e', -0.4, 2e-2}};
  for (auto &r : rows) {
    double top6, top12;
    double e6 = translation_error(r.kind, 6, r.R, &top6), e12 = translation_error(r.kind, 12, r.R, &top12);
    EXPECT_LT(e12, r.tol * top12) << r.kind << " R " << r.R;
    EXPECT_LT(e12, e6 / 3) << r.kind << " R " << r.R;
  }
}

// Moving by R1 and then R2 is moving by R1 + R2, up to truncation.
TEST(Translation, TwoMovesAddUp) {
  no_cache cache;
  int N = 12;
  auto a = low_order_function(N, 8);
  handle h1(N, 1, 1.0), h2(N, 1, -2.5), h3(N, 1, -1.5);
  std::vector<double> b(anlm_size(N)), c(anlm_size(N)), d(anlm_size(N));
  trn_gto(1, N, &h1.h, a.data(), b.data());
  trn_gto(1, N, &h2.h, b.data(), c.data());
  trn_gto(1, N, &h3.h, a.data(), d.data());
  for (int i = 0; i < anlm_size(4); i++) EXPECT_NEAR(c[i], d[i], 1e-7) << i;
}

TEST(LargestOrder, FollowsTheMemorySize) {
  struct row {
    int mb, n;
  } rows[] = {{32, 25}, {64, 25}, {65, 30}, {120, 30}, {121, 33}, {24000, 33}};
  for (auto &r : rows) EXPECT_EQ(tm_top_for(r.mb), r.n) << r.mb;
  message_capture cap;
  int n = tm_top();
  EXPECT_EQ(n, tm_top_for(vok_mb_memory()));
  EXPECT_EQ(tm_top(), n);
  EXPECT_EQ(cap.text(), "Found " + std::to_string(vok_mb_memory()) + " MB main memory: setting N_MAX=" +
                            std::to_string(n) + ".\n");
}
