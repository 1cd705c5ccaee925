// Radial basis functions against the stored references
// (tools/make_expansion_oracles.py) and by orthonormality.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "../numerics/oracle_rows.h"
#include "../runtime/vok_capture.h"
#include "vok_anlm.h"
#include "vok_rnl.h"

namespace {

// Sets the ETO scale for one block of rows and restores the start-up scale.
struct eto_scale {
  explicit eto_scale(double t) { tnl_factor(0.5 * t); }
  ~eto_scale() { tnl_factor(0.5); }
};

// The reference rows are written as "kind t_factor ..."; here "kind t_factor
// n l norm", gathered by kind and t_factor.
std::map<std::pair<char, double>, std::vector<double>> reference_norms() {
  std::map<std::pair<char, double>, std::vector<double>> norms;
  for (auto &r : kind_rows("radial_norm.txt")) {
    auto &v = norms[{r.kind, r.v[0]}];
    v.resize(rnl_size(33));
    v[rnl_index((int)r.v[1], (int)r.v[2])] = r.v[3];
  }
  return norms;
}

}  // namespace

TEST(Radial, NormsMatchOracle) {
  auto norms = reference_norms();
  ASSERT_EQ(norms.size(), 3u);
  std::vector<double> out(rnl_size(33));
  for (auto &[key, ref] : norms) {
    if (key.first == 'h') {
      hnl_all_norm(33, out.data());
    } else {
      eto_scale scale(key.second);
      tnl_all_norm(33, out.data());
    }
    for (int i = 0; i < rnl_size(33); i++) EXPECT_NEAR(out[i], ref[i], 2e-15 * ref[i]) << key.first << " " << i;
  }
  hnl_all_norm(1, out.data());
  EXPECT_NEAR(out[0], 0.1588437131906756, 1e-16);
  EXPECT_NEAR(out[0], 0.14953487812212204 * 1.0622519320271968, 1e-16);
}

// Unnormalised values grow and shrink over many decades; the error is taken
// on the normalised function.
TEST(Radial, TablesMatchOracle) {
  auto norms = reference_norms();
  auto rows = kind_rows("radial.txt");
  ASSERT_GT(rows.size(), 5000u);
  std::vector<double> out(rnl_size(33));
  double last_t = -1.0, last_r = -1.0;
  char last_kind = ' ';
  for (auto &row : rows) {
    double t = row.v[0], r = row.v[1];
    if (row.kind != last_kind || t != last_t || r != last_r) {
      if (row.kind == 'h') {
        hnl_all_bar(33, out.data(), r);
      } else {
        eto_scale scale(t);
        tnl_all_bar(33, out.data(), r);
      }
      last_kind = row.kind;
      last_t = t;
      last_r = r;
    }
    int n = (int)row.v[2], l = (int)row.v[3];
    double c = norms[{row.kind, t}][rnl_index(n, l)];
    EXPECT_NEAR(out[rnl_index(n, l)] * c, row.v[4] * c, 1e-12) << row.kind << " r " << r << " n " << n << " l " << l;
  }
}

TEST(Radial, SingleValuesAndWidthTables) {
  std::vector<double> bar(rnl_size(33)), c(rnl_size(33));
  hnl_all_bar(33, bar.data(), 7.5);
  hnl_all_norm(33, c.data());
  EXPECT_NEAR(hnl(12, 5, 7.5), bar[rnl_index(12, 5)] * c[rnl_index(12, 5)], 1e-15);
  tnl_all_bar(33, bar.data(), 7.5);
  tnl_all_norm(33, c.data());
  EXPECT_NEAR(tnl(20, 3, 7.5), bar[rnl_index(20, 3)] * c[rnl_index(20, 3)], 1e-15);
  EXPECT_EQ(hnl(3, 3, 1.0), 0.0);
  EXPECT_EQ(tnl(34, 0, 1.0), 0.0);
  // The l = 0 column with the GTO width is h_n0 itself.
  double w[33];
  hn_all_bar(33, w, 7.5, std::sqrt(hnl_scale()));
  for (int n = 1; n <= 33; n++) EXPECT_NEAR(w[n - 1] * hn_norm(n, std::sqrt(hnl_scale())), hnl(n, 0, 7.5), 1e-14);
  hn_all_bar2(33, c.data(), 7.5 * 7.5, 3.0);
  hn_all_bar(33, w, 7.5, 3.0);
  for (int n = 0; n < 33; n++) EXPECT_NEAR(c[n], w[n], 1e-15 * (1 + std::fabs(w[n])));
  // One value only must not write past it.
  double one[2] = {0.0, -7.0};
  hn_all_bar(1, one, 1.0, 2.0);
  EXPECT_DOUBLE_EQ(one[0], std::exp(-0.125));
  EXPECT_EQ(one[1], -7.0);
}

TEST(Radial, ValuesAtTheOrigin) {
  double out[rnl_size(33)], at0[rnl_size(33)];
  hnl_all_bar(1, out, 0.0);
  EXPECT_EQ(out[0], 1.0);
  // ETO radii below 0.1 count as 0: only l = 0 survives, L_(n-1)^(2)(0) = n(n+1)/2.
  tnl_all_bar(33, out, 0.05);
  tnl_all_bar(33, at0, 0.0);
  for (int n = 1; n <= 33; n++)
    for (int l = 0; l < n; l++) {
      EXPECT_EQ(out[rnl_index(n, l)], at0[rnl_index(n, l)]);
      EXPECT_EQ(out[rnl_index(n, l)], l == 0 ? n * (n + 1) / 2.0 : 0.0);
    }
  EXPECT_EQ(tnl_scale(), 0.5);
}

// Gram matrix of one l by the trapezoidal rule; for the GTO the integrand is
// even in r, so the rule converges faster than any power of the step. The
// ETO integrand is taken in u = sqrt(r), where it is odd and smooth enough
// for the same rule; its scale is set to 0.01 so that the table's treatment
// of radii below 0.1 as 0 only touches rho < 0.001, whose share of the
// integrals is below the tolerance (orthonormality holds at every scale).
TEST(Radial, BasesAreOrthonormal) {
  const int N = 33;
  struct basis {
    const char *name;
    void (*bar)(int, double *, double);
    void (*norm)(int, double *);
    bool sqrt_map;
    double umax, step, tol;
  } bases[] = {{"GTO", hnl_all_bar, hnl_all_norm, false, 95.0, 0.02, 1e-12},
               {"ETO", tnl_all_bar, tnl_all_norm, true, 175.0, 0.02, 5e-9}};
  for (auto &b : bases) {
    eto_scale scale(0.01);
    int count = rnl_size(N);
    std::vector<double> v(count), c(count), gram(count * N, 0.0);
    b.norm(N, c.data());
    for (double u = b.step; u < b.umax; u += b.step) {
      double r = b.sqrt_map ? u * u : u, w = b.step * r * r * (b.sqrt_map ? 2.0 * u : 1.0);
      b.bar(N, v.data(), r);
      for (int i = 0; i < count; i++) v[i] *= c[i];
      for (int n = 1; n <= N; n++)
        for (int l = 0; l < n; l++)
          for (int np = l + 1; np <= N; np++) gram[rnl_index(n, l) * N + np - 1] += w * v[rnl_index(n, l)] * v[rnl_index(np, l)];
    }
    for (int n = 1; n <= N; n++)
      for (int l = 0; l < n; l++)
        for (int np = l + 1; np <= N; np++)
          ASSERT_NEAR(gram[rnl_index(n, l) * N + np - 1], n == np ? 1.0 : 0.0, b.tol) << b.name << " " << n << " " << np << " " << l;
  }
}

TEST(Laplacian, MatchesExactOracle) {
  auto rows = kind_rows("laplacian.txt");
  ASSERT_GT(rows.size(), 800u);
  for (auto &row : rows) {
    int n = (int)row.v[1], np = (int)row.v[2], l = (int)row.v[3];
    double got;
    if (row.kind == 'h') {
      got = hnjl(n, np, l);
    } else {
      eto_scale scale(row.v[0]);
      got = tnjl(n, np, l);
    }
    EXPECT_NEAR(got, row.v[4], 1e-12 * (1.0 + std::fabs(row.v[4]))) << row.kind << " " << n << " " << np << " " << l;
  }
}

TEST(Laplacian, QuotedValuesAndSymmetry) {
  EXPECT_DOUBLE_EQ(hnjl(1, 1, 0), -0.075);
  EXPECT_DOUBLE_EQ(hnjl(3, 3, 2), -0.175);
  EXPECT_EQ(hnjl(4, 2, 1), 0.0);
  EXPECT_DOUBLE_EQ(tnjl(1, 1, 0), -0.25);
  {
    eto_scale scale(2.0);
    EXPECT_NEAR(tnjl(3, 3, 2), -1.0, 1e-15);
  }
  for (int l = 0; l < 6; l++)
    for (int n = l + 1; n <= 12; n++)
      for (int np = l + 1; np <= 12; np++) EXPECT_NEAR(tnjl(n, np, l), tnjl(np, n, l), 1e-13);
  EXPECT_EQ(tnjl(2, 5, 2), 0.0);
}

// The lanes multiply by 1/(k+1) where the plain recurrence divides, so the
// two agree to rounding rather than bit for bit.
TEST(Laguerre, LaneTableMatchesPlainRecurrence) {
  const int N = 33;
  for (auto [a, step] : {std::pair{0.5, 1}, {2.0, 2}, {-0.3, 3}})
    for (double x : {0.0, 0.7, 12.0, 80.0}) {
      std::vector<double> tab(rnl_size(N)), col(N + 2);
      lna_all_bar(N, step, tab.data(), a, x);
      for (int l = 0; l < N; l++) {
        lna_all_vec(N - l - 1, col.data(), a + l * step, x);
        for (int n = l + 1; n <= N; n++)
          EXPECT_NEAR(tab[rnl_index(n, l)], col[n - l - 1], 1e-11 * (1.0 + std::fabs(col[n - l - 1])))
              << a << " " << x << " " << n << " " << l;
      }
    }
  double out[2] = {0.0, 0.0};
  lna_all_vec(0, out, 1.5, 0.25);
  EXPECT_EQ(out[0], 1.0);
  EXPECT_EQ(out[1], 2.25);
}

TEST(Laguerre, PowerTable) {
  message_capture captured;
  const double *p = set_r_powers(70, 1.1);
  ASSERT_NE(p, nullptr);
  EXPECT_NE(captured.text().find("Max power exceeded in r_powers: 70"), std::string::npos);
  EXPECT_EQ(p[-1], 0.0);
  EXPECT_EQ(p[0], 1.0);
  EXPECT_NEAR(p[69], std::pow(1.1, 69), 1e-13 * std::pow(1.1, 69));
  p = set_r_powers(5, 1.1);
  EXPECT_NEAR(p[69], std::pow(1.1, 69), 1e-13 * std::pow(1.1, 69));
  p = set_r_powers(3, 2.0);
  EXPECT_EQ(p[3], 8.0);
  p = set_r_powers(6, 2.0);
  EXPECT_EQ(p[6], 64.0);
  EXPECT_EQ(p[1], 2.0);
}
