// The alternative translation generators against the exact series and
// against real-space overlaps of translated basis functions
// (tools/make_alt_translation_oracles.py).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "tm_fixture.h"
#include "vok_anlm.h"
#include "vok_mp.h"
#include "vok_pnl.h"
#include "vok_test_util.h"
#include "vok_tm.h"
#include "vok_tm_alt.h"
#include "vok_tm_coupling.h"
#include "vok_tm_series.h"

namespace {

const int kGTO = 1, kETO = 0;

// The whole run uses a scratch matrix cache: the coupling table goes to the
// cache directory when it is first computed.
struct scratch_cache : ::testing::Environment {
  cache_dir *dir = nullptr;
  void SetUp() override { dir = new cache_dir; }
  void TearDown() override { delete dir; }
};
const auto *kScratch = ::testing::AddGlobalTestEnvironment(new scratch_cache);

// Runs f at the series precision of a basis, as tm_get does.
template <class F>
void at_precision(int kind, F f) {
  int old = mp_bits(kind == kGTO ? tm_bits_gto() : tm_bits_eto());
  f();
  mp_bits(old);
}

// The packed matrix of the move by -R (the generators' orientation).
std::vector<double> series(int kind, int N, double R) {
  std::vector<double> T(tm_dim(N));
  at_precision(kind, [&] { (kind == kGTO ? tm_gto_ser : tm_eto_ser)(N, T.data(), R); });
  return T;
}

std::vector<double> quadrature(int kind, int N, double R) {
  std::vector<double> T(tm_dim(N));
  (kind == kGTO ? tm_gto_num : tm_eto_num)(N, T.data(), R);
  return T;
}

// The factor array of a signed distance, applied to one vector.
struct factor_form {
  int kind, N;
  mpf_ptr F;
  factor_form(int kind, int N, double R) : kind(kind), N(N) {
    F = kind == kGTO ? tv_gto(N, R) : tw_eto(N, R);
  }
  ~factor_form() { vok_mp_free(F, tm_dim(N)); }
  std::vector<double> apply(const std::vector<double> &in) const {
    std::vector<double> out(in.size());
    (kind == kGTO ? tv_apply : tw_apply)(N, F, in.data(), out.data());
    return out;
  }
};

// A vector with every coefficient non-zero and of mixed sign, so that each
// matrix element reaches the output.
std::vector<double> test_vector(int N, double seed) {
  std::vector<double> v(anlm_size(N));
  for (size_t i = 0; i < v.size(); i++) v[i] = std::sin(seed * (i + 1.0) + 0.3);
  return v;
}

std::vector<double> apply(int N, const std::vector<double> &T, const std::vector<double> &in) {
  std::vector<double> out(in.size());
  tm_apply(N, T.data(), in.data(), out.data());
  return out;
}

// Tolerances of the quadrature, absolute on elements of size at most 1.
//   GTO: the grid starts at q = 1e-4, where the transforms still have their
//   q = 0 values; the part of the norm integral below it, about
//   s^3 h_n0(0)^2 (1e-4)^3 / 3, is 1e-10 to 2e-10 for n <= 8, and every
//   other error (spacing, top of the grid) is far smaller.
//   ETO: the transforms fall only as q^-(l+4) and the grid stops at
//   q = 12.7 (p = 25); what lies beyond is up to 1.5e-4 of the norm of the
//   l = 0 functions of order 8, which the identity at R = 0 shows in full.
//   From R = 1 the factor j_k(qR) ~ 1/(qR) damps that tail to 1e-6; near
//   R = 20 the steps in ln q (0.059) begin to undersample j_k(qR) at the top
//   of the grid.
const double kGtoQuad = 1e-9;
double eto_quad_tol(double R) { return R == 0.0 ? 3e-4 : R < 1.0 ? 5e-5 : R <= 12.0 ? 1e-5 : 2e-4; }
double quad_tol(int kind, double R) { return kind == kGTO ? kGtoQuad : eto_quad_tol(R); }

// The factorised form is exact arithmetic at the series precision rounded
// once, like the series itself: a few units of the last place on outputs of
// size below 10.
const double kFactorTol = 1e-13;

// tm_quad.txt rows "kind R n l n' l' m value", grouped by (kind, R).
std::map<std::pair<char, double>, std::vector<std::vector<double>>> overlap_oracle() {
  std::map<std::pair<char, double>, std::vector<std::vector<double>>> out;
  for (auto &r : kind_rows("tm_quad.txt")) out[{r.kind, r.v[0]}].push_back(r.v);
  return out;
}

}  // namespace

TEST(Quadrature, MatchesRealSpaceOverlaps) {
  auto oracle = overlap_oracle();
  ASSERT_EQ(oracle.size(), 6u);
  for (auto &[key, rows] : oracle) {
    int kind = basis_kind(key.first);
    double R = key.second;
    auto T = quadrature(kind, 3, R);
    ASSERT_EQ(rows.size(), (size_t)tm_dim(3));
    for (auto &v : rows) {
      int n = (int)v[1], l = (int)v[2], np = (int)v[3], lp = (int)v[4], m = (int)v[5];
      EXPECT_NEAR(T[tm_index(3, n, l, np, lp) + m], v[6], quad_tol(kind, R))
          << key.first << " R " << R << " (" << n << "," << l << "),(" << np << "," << lp << ") m " << m;
    }
  }
}

TEST(Quadrature, AgreesWithTheExactSeriesUpToOrderEight) {
  for (int kind : {kGTO, kETO})
    for (int N : {1, 2, 5, 8})
      for (double R : {0.0, 0.3, 1.0, 3.0, 6.0, 12.0, 20.0}) {
        auto S = series(kind, N, R), Q = quadrature(kind, N, R);
        EXPECT_LE(max_diff(S, Q), quad_tol(kind, R)) << (kind == kGTO ? "GTO" : "ETO") << " N " << N << " R " << R;
      }
}

// R = 0: the grid sums reproduce the orthonormality of the transforms.
TEST(Quadrature, ZeroDistanceGivesTheIdentity) {
  std::vector<double> I(tm_dim(6));
  tm_ident(6, I.data());
  EXPECT_LE(max_diff(quadrature(kGTO, 6, 0.0), I), kGtoQuad);
  EXPECT_LE(max_diff(quadrature(kETO, 6, 0.0), I), eto_quad_tol(0.0));
}

// The ETO transforms are the rational basis at the ETO scale: a caller's
// p_factor is neither used nor lost.
TEST(Quadrature, EtoKeepsTheCallersRationalScale) {
  auto before = quadrature(kETO, 3, 2.5);
  pnl_factor(1.7);
  auto during = quadrature(kETO, 3, 2.5);
  EXPECT_EQ(pnl_scale(), 1.7);
  pnl_factor(0.5);
  EXPECT_EQ(before, during);
}

// Signed distances: the factor array of R > 0 moves by +R, the parity
// negation of the series matrix; R <= 0 uses it as it is.
TEST(Factorised, AgreesWithTheExactSeriesUpToOrderEight) {
  for (int kind : {kGTO, kETO})
    for (int N : {1, 3, 5, 8})
      for (double R : {-12.0, -3.0, -0.3, 0.0, 0.3, 3.0, 12.0}) {
        auto S = series(kind, N, std::fabs(R));
        if (R > 0.0) tm_neg(N, S.data());
        factor_form f(kind, N, R);
        ASSERT_TRUE(f.F != nullptr);
        for (double seed : {0.7, 2.9}) {
          auto in = test_vector(N, seed);
          EXPECT_LE(max_diff(f.apply(in), apply(N, S, in)), kFactorTol)
              << (kind == kGTO ? "GTO" : "ETO") << " N " << N << " R " << R << " seed " << seed;
        }
      }
}

// Column by column through unit vectors: out = M e_a holds M(a', a).
TEST(Factorised, MatchesRealSpaceOverlaps) {
  for (auto &[key, rows] : overlap_oracle()) {
    int kind = basis_kind(key.first);
    factor_form f(kind, 3, -key.second);  // the overlaps are the move by -R
    for (auto &v : rows) {
      int n = (int)v[1], l = (int)v[2], np = (int)v[3], lp = (int)v[4], m = (int)v[5];
      std::vector<double> e(anlm_size(3), 0.0);
      for (int s : {m, -m}) {
        e[anlm_index(n, l, s)] = 1.0;
        auto out = f.apply(e);
        EXPECT_NEAR(out[anlm_index(np, lp, s)], v[6], 1e-10) << key.first << " " << n << l << np << lp << s;
        e[anlm_index(n, l, s)] = 0.0;
      }
    }
  }
}

// The multiple-precision kernels against their double twins on a series
// matrix; the application may work in place; tables come back after
// tm_alt_free.
TEST(Factorised, KernelsFollowTheirDoubleTwins) {
  const int N = 5, dim = tm_dim(N), size = anlm_size(N);
  auto T = series(kGTO, N, 4.0);
  auto in = test_vector(N, 1.3);
  mpf_ptr F = vok_mp_get(dim), u = vok_mp_get(size), v = vok_mp_get(size);
  for (int i = 0; i < dim; i++) mpf_set_d(F + i, T[i]);
  for (int i = 0; i < size; i++) mpf_set_d(u + i, in[i]);
  tm_neg_mpf(N, F);
  tm_neg(N, T.data());
  for (int i = 0; i < dim; i++) EXPECT_EQ(mpf_get_d(F + i), T[i]) << i;
  tm_apply_mpf(N, F, u, v);
  auto ref = apply(N, T, in);
  for (int i = 0; i < size; i++) EXPECT_NEAR(mpf_get_d(v + i), ref[i], 1e-15) << i;
  vok_mp_free(F, dim);
  vok_mp_free(u, size);
  vok_mp_free(v, size);

  factor_form f(kETO, N, 2.0);
  auto expect = f.apply(in);
  tm_alt_free();
  std::vector<double> same = in;
  tw_apply(N, f.F, same.data(), same.data());
  EXPECT_LE(max_diff(same, expect), 1e-15);
}

// With the methods installed, tm_mode selects them inside tm_get; each
// handle then translates as the exact series' handle does.
TEST(Methods, SelectedThroughTmGet) {
  vok_cache_mode(0);
  tm_alt_install();
  const int N = 4;
  auto in = test_vector(N, 0.9);
  for (int kind : {kGTO, kETO})
    for (double R : {2.5, -2.5}) {
      translation_handle h;
      tm_init(&h);
      std::vector<double> ref(in.size()), out(in.size());
      tm_mode(1);
      tm_get(N, kind, &h, R);
      tm_mult(N, kind, &h, in.data(), ref.data());
      for (int method : {0, 2}) {
        tm_mode(method);
        tm_get(N, kind, &h, R);
        EXPECT_EQ(h.factor != nullptr, method == 2);
        EXPECT_EQ(h.matrix != nullptr, method == 0);
        tm_mult(N, kind, &h, in.data(), out.data());
        double tol = method == 2 ? kFactorTol : 10.0 * quad_tol(kind, 2.5);  // summed over a row
        EXPECT_LE(max_diff(out, ref), tol) << kind << " R " << R << " method " << method;
      }
      tm_free(&h);
    }
  tm_mode(1);
  tm_set_methods(nullptr);
  vok_cache_mode(1);
}

TEST(Methods, ReportTheirTime) {
  message_capture capture;
  std::vector<double> T(tm_dim(3));
  tm_gto_num(3, T.data(), 2.5);
  tm_eto_num(3, T.data(), 0.25);
  factor_form v(kGTO, 3, 2.5), w(kETO, 3, -1.0);
  const std::string &text = capture.text();
  for (const char *part : {"Done 33 K[3](R=2.50) translation elements in ", "Done 33 J[3](R=0.25) translation elements in ",
                           "Translation matrix V[3](2.50) done in ", "Translation matrix W[3](1.00) done in "})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
}

// Orders the fixed tables cannot hold, and a missing factor array, are
// refused with a message and leave the outputs alone.
TEST(Methods, RefuseWhatTheTablesCannotHold) {
  message_capture capture;
  std::vector<double> T(tm_dim(3), 7.0);
  tm_gto_num(34, T.data(), 1.0);
  tm_eto_num(0, T.data(), 1.0);
  EXPECT_EQ(T, std::vector<double>(tm_dim(3), 7.0));
  EXPECT_TRUE(ts_gto(34, 0.1) == nullptr);
  EXPECT_TRUE(ts_eto(-1, 0.1) == nullptr);
  std::vector<double> in = test_vector(3, 0.4), out(in.size(), 7.0);
  tv_apply(3, nullptr, in.data(), out.data());
  EXPECT_EQ(out, std::vector<double>(in.size(), 7.0));
  EXPECT_NE(capture.text().find("Translation order out of range: 34\n"), std::string::npos);
  EXPECT_NE(capture.text().find("Translation by the factorised form: no factor array.\n"), std::string::npos);
}
