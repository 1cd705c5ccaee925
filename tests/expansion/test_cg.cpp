// Clebsch-Gordan coefficients against sympy's exact values, and the coupling
// table with its file "vok_wigner.asc".
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>

#include "tm_fixture.h"
#include "vok_cg.h"
#include "vok_mp.h"
#include "vok_tm_coupling.h"

namespace {

typedef std::tuple<int, int, int, int, int, int> cg_key;  // j1 j2 j m1 m2 m

std::map<cg_key, double> cg_oracle() {
  std::map<cg_key, double> m;
  for (auto &r : oracle_rows("cg.txt"))
    m[cg_key((int)r[0], (int)r[1], (int)r[2], (int)r[3], (int)r[4], (int)r[5])] = r[6];
  return m;
}

// The cache probe runs once; every table test starts from a fresh directory
// and an empty table.
struct coupling_cache : cache_dir {
  // Freeing in both constructor and destructor leaves no table from another test to be reused.
  coupling_cache() { ljkm_free(); }
  ~coupling_cache() { ljkm_free(); }
  std::string wigner() const { return file("vok_wigner.asc"); }
};

std::vector<std::string> lines_of(const std::string &name) {
  std::ifstream in(name);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

double table_value(int L, int J, int k, int m) {
  // Each (L, J) run holds k = L-J .. L+J in steps of 2, each with J + 1 values for m = 0..J. For L
  // = 2, J = 1, k = 3 the offset is (3 - 1) / 2 * 2 + m.
  return mpf_get_d(ljkm_first(L, J) + (k - (L - J)) / 2 * (J + 1) + m);
}

}  // namespace

TEST(ClebschGordan, MatchesExactValuesInEveryForm) {
  auto oracle = cg_oracle();
  // Guards against a missing or truncated oracle file passing with no checks.
  ASSERT_GT(oracle.size(), 5000u);
  mpf_t r;
  mpf_init2(r, 256);
  for (auto &[k, want] : oracle) {
    auto [j1, j2, j, m1, m2, m] = k;
    // Three forms are checked: the 256-bit result, its double from wcc_mp, and the .hi field of
    // wcc with a looser 2e-15.
    mp_wcc(j1, j2, j, m1, m2, m, r);
    ASSERT_NEAR(mpf_get_d(r), want, 1e-15) << j1 << " " << j2 << " " << j << " " << m1 << " " << m2 << " " << m;
    ASSERT_NEAR(wcc_mp(j1, j2, j, m1, m2, m), want, 1e-15);
    ASSERT_NEAR(wcc(j1, j2, j, m1, m2, m).hi, want, 2e-15);
  }
  mpf_clear(r);
  // Closed forms: C(1 0, 1 0; 0 0) = -1/sqrt 3 and C(1 1, 1 -1; 2 0) = 1/sqrt 6.
  EXPECT_DOUBLE_EQ(wcc_mp(1, 1, 0, 0, 0, 0), -1.0 / std::sqrt(3.0));
  EXPECT_DOUBLE_EQ(wcc_mp(1, 1, 2, 1, -1, 0), 1.0 / std::sqrt(6.0));
}

TEST(ClebschGordan, SelectionRulesGiveExactZero) {
  struct row {
    int j1, j2, j, m1, m2, m;
  } rows[] = {{1, 1, 1, 0, 0, 0}, {2, 1, 2, 1, 0, 0}, {1, 1, 1, 2, -2, 0},
              {1, 1, 3, 0, 0, 0}, {3, 1, 1, 0, 0, 0}, {2, 2, 1, 1, 1, 2}};
  // Each row breaks one rule: odd j1 + j2 + j with all m zero, m1 + m2 != m, |m1| > j1, j > j1 +
  // j2, j < |j1 - j2|, and |m| > j.
  for (auto &r : rows) {
    EXPECT_EQ(wcc_mp(r.j1, r.j2, r.j, r.m1, r.m2, r.m), 0.0) << r.j1 << r.j2 << r.j << r.m1 << r.m2 << r.m;
    EXPECT_EQ(wcc(r.j1, r.j2, r.j, r.m1, r.m2, r.m).hi, 0.0);
  }
}

// sum over m1 of C(j1 m1, j2 m-m1; j m) C(j1 m1, j2 m-m1; j' m) = delta(j, j')
// to the working precision, far below what a double shows.
TEST(ClebschGordan, OrthogonalToWorkingPrecision) {
  // mp_bits returns the previous precision, which is restored at the end.
  int old = mp_bits(256);
  mpf_t a, b, s, t;
  mpf_inits(a, b, s, t, (mpf_ptr)0);
  for (int j1 = 0; j1 <= 6; j1++)
    for (int j2 = 0; j2 <= 5; j2++)
      for (int j = std::abs(j1 - j2); j <= j1 + j2; j++)
        for (int jp = std::abs(j1 - j2); jp <= j1 + j2; jp++) {
          // min(j, j')/2 is a projection that both j and j' allow.
          int m = std::min(j, jp) / 2;
          mpf_set_ui(s, 0);
          for (int m1 = -j1; m1 <= j1; m1++) {
            mp_wcc(j1, j2, j, m1, m - m1, m, a);
            mp_wcc(j1, j2, jp, m1, m - m1, m, b);
            mpf_mul(t, a, b);
            mpf_add(s, s, t);
          }
          // Subtracting the Kronecker delta leaves only the error.
          mpf_sub_ui(s, s, j == jp ? 1 : 0);
          // A residual under 1e-70 is reachable only by the 256-bit arithmetic, far past double
          // precision.
          EXPECT_LT(std::fabs(mpf_get_d(s)), 1e-70) << j1 << " " << j2 << " " << j << " " << jp;
        }
  mpf_clears(a, b, s, t, (mpf_ptr)0);
  mp_bits(old);
}

TEST(ClebschGordan, RunOverMFillsOnlyTheSmallerMomentum) {
  mpf_ptr out = vok_mp_get(3);
  // The third slot is preset to 9, so a write past the filled entries would show.
  mpf_set_d(out + 2, 9.0);
  // With m = 0, out[i] holds C(2 i, 1 -i; 2 0) for i = 0..1, bounded by the smaller momentum j2 =
  // 1.
  mp_wcc_all(2, 1, 2, out);
  EXPECT_NEAR(mpf_get_d(out), wcc_mp(2, 1, 2, 0, 0, 0), 1e-16);
  EXPECT_NEAR(mpf_get_d(out + 1), wcc_mp(2, 1, 2, 1, -1, 0), 1e-16);
  EXPECT_EQ(mpf_get_d(out + 2), 9.0);
  vok_mp_free(out, 3);
  // 3j symbols by their own phase rule (sympy: -sqrt(3)/3, -sqrt(70)/35,
  // -sqrt(10)/10 for (2 1 1; -1 0 1)).
  EXPECT_NEAR(w3j(1, 1, 0, 0, 0, 0).hi, -0.57735026918962576, 2e-16);
  EXPECT_NEAR(w3j(2, 2, 2, 0, 0, 0).hi, -0.23904572186687873, 2e-16);
  EXPECT_NEAR(w3j(2, 1, 1, -1, 0, 1).hi, -0.31622776601683794, 2e-16);
}

// ---------------------------------------------------------------------------
// The coupling table

TEST(CouplingTable, CountsMatchTheIndexSets) {
  auto rows = oracle_rows("tm_dims.txt");
  ASSERT_EQ(rows.size(), 6u);
  // r[0] is the order N and r[2] the count ljk_dim must give.
  for (auto &r : rows) EXPECT_EQ(ljk_dim((int)r[0]), (int)r[2]) << "N " << r[0];
  EXPECT_EQ(ljk_dim(0), 0);
  EXPECT_EQ(ljk_dim(-3), 0);
}

TEST(CouplingTable, EntriesAreProductsOfCoefficients) {
  coupling_cache cache;
  auto oracle = cg_oracle();
  // The table covers L < 8, with ljkm_init expected to return 1.
  ASSERT_EQ(ljkm_init(8), 1);
  for (int L = 0; L < 8; L++)
    for (int J = 0; J <= L; J++)
      for (int k = L - J; k <= L + J; k += 2)
        for (int m = 0; m <= J; m++) {
          // Each entry is sqrt((2L+1)(2J+1)) C(L 0, J 0; k 0) C(L m, J -m; k 0).
          double want = std::sqrt((2.0 * L + 1) * (2 * J + 1)) * oracle[cg_key(L, J, k, 0, 0, 0)] *
                        oracle[cg_key(L, J, k, m, -m, 0)];
          ASSERT_NEAR(table_value(L, J, k, m), want, 1e-14) << L << " " << J << " " << k << " " << m;
        }
  // L = 8 lies past the order asked, so it has no run.
  EXPECT_TRUE(ljkm_first(8, 0) == nullptr);
}

TEST(CouplingTable, FileIsWrittenOnceAndReadBack) {
  coupling_cache cache;
  message_capture cap;
  ASSERT_EQ(ljkm_init(3), 1);
  EXPECT_NE(cap.text().find("Calculating Wigner coefficients to N=3 ...\n"), std::string::npos);
  EXPECT_NE(cap.text().find("Done 20 coupling coefficients to N=3 in "), std::string::npos);
  auto lines = lines_of(cache.wigner());
  // A count line is followed by one line per coefficient, 20 + 1 lines.
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(lines[0], "20");
  // A(0, 0, 0, 0) = 1, in GMP's own form.
  EXPECT_EQ(lines[1], "0.1e1");
  // Kept to compare with the value read back from the file.
  double a = table_value(2, 1, 3, 1);
  // A later run reads the file instead of computing.
  ljkm_free();
  cap.clear();
  ASSERT_EQ(ljkm_init(3), 1);
  // No message means the file was read, not recomputed.
  EXPECT_EQ(cap.text(), "");
  EXPECT_EQ(table_value(2, 1, 3, 1), a);
  // Asking for a smaller order changes nothing.
  ASSERT_EQ(ljkm_init(2), 1);
  EXPECT_EQ(ljkm_order(), 3);
  EXPECT_EQ(cap.text(), "");
}

TEST(CouplingTable, LargerFileIsAcceptedSmallerOneReplaced) {
  coupling_cache cache;
  // Writes a table of order 4, with 50 entries.
  ASSERT_EQ(ljkm_init(4), 1);
  ljkm_free();
  message_capture cap;
  ASSERT_EQ(ljkm_init(3), 1);
  // The order-4 file serves order 3 silently and is left as it was.
  EXPECT_EQ(cap.text(), "");
  EXPECT_EQ(lines_of(cache.wigner())[0], "50");
  ljkm_free();
  ASSERT_EQ(ljkm_init(5), 1);  // 50 < 105: computed and rewritten
  EXPECT_NE(cap.text().find("Calculating Wigner coefficients to N=5"), std::string::npos);
  EXPECT_EQ(lines_of(cache.wigner())[0], "105");
  EXPECT_EQ(lines_of(cache.wigner()).size(), 106u);
}

TEST(CouplingTable, BadNumberIsReportedAndTheFileRewritten) {
  coupling_cache cache;
  ASSERT_EQ(ljkm_init(3), 1);
  double want = table_value(2, 2, 2, 1);
  auto lines = lines_of(cache.wigner());
  lines[5] = "0.12x";
  {
    std::ofstream out(cache.wigner());
    for (auto &l : lines) out << l << "\n";
  }
  ljkm_free();
  message_capture cap;
  ASSERT_EQ(ljkm_init(3), 1);
  // rfind with position 0 tests that the captured text starts with the error.
  EXPECT_EQ(cap.text().rfind("*Error* Error reading vok_wigner.asc at line 5.\n** [", 0), 0u) << cap.text();
  EXPECT_NE(cap.text().find("Calculating Wigner coefficients to N=3"), std::string::npos);
  // The recomputed value equals the one from before the corruption.
  EXPECT_EQ(table_value(2, 2, 2, 1), want);
  EXPECT_NE(lines_of(cache.wigner())[5], "0.12x");
}

TEST(CouplingTable, CacheOffNeitherReadsNorWrites) {
  coupling_cache cache;
  vok_cache_mode(0);
  // A junk file that a reading run would reject.
  std::ofstream(cache.wigner()) << "20\nnot numbers\n";
  message_capture cap;
  ASSERT_EQ(ljkm_init(3), 1);
  EXPECT_NE(cap.text().find("Calculating"), std::string::npos);
  EXPECT_EQ(cap.text().find("Error"), std::string::npos);
  // The file is neither read nor overwritten.
  EXPECT_EQ(lines_of(cache.wigner())[1], "not numbers");
  // The mode is set back so later tests use the cache.
  vok_cache_mode(1);
}
