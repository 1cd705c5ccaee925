// Translation matrix retrieval: distance keys, the cached path through the
// whole and hundredths matrices, the cache files it reads and writes, the
// precomputation, and the other generator methods' hooks.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tm_fixture.h"
#include "vok_anlm.h"
#include "vok_mp.h"
#include "vok_tm.h"

namespace fs = std::filesystem;

namespace {

struct handle {
  translation_handle h;
  handle() { tm_init(&h); }
  ~handle() { tm_free(&h); }
  std::vector<double> matrix(int N) const { return std::vector<double>(h.matrix, h.matrix + tm_dim(N)); }
};

// Counts the series runs in a stretch of captured messages.
int series_runs(const std::string &text) {
  int n = 0;
  for (size_t at = 0; (at = text.find("Translation matrix ", at)) != std::string::npos; at++) n++;
  return n;
}

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(DistanceKey, WholeAndHundredthsFollowTheRule) {
  struct row {
    double R;
    int key, whole, hundredths;
  } rows[] = {
      {12.37, 1237, 12, 30}, {12.75, 1275, 12, 75}, {0.999, 100, 1, 0},   {0.05, 5, 0, 0},    {0.0, 0, 0, 0},
      {3.5, 350, 3, 50},     {-3.5, 350, 3, 50},    {0.26, 26, 0, 20},    {0.25, 25, 0, 25},  {7.09, 709, 7, 0},
      {0.1, 10, 0, 10},      {2.999, 299, 2, 90},    {-0.75, 75, 0, 75},   {40.99, 4099, 40, 90},
  };
  for (auto &r : rows) {
    int whole = -1, hundredths = -1;
    EXPECT_EQ(tm_key(r.R, &whole, &hundredths), r.key) << r.R;
    EXPECT_EQ(whole, r.whole) << r.R;
    EXPECT_EQ(hundredths, r.hundredths) << r.R;
  }
  // The tenths that the precomputation asks for, as single-precision values,
  // land on exactly the keys 10..90.
  for (int i = 1; i <= 9; i++) {
    int whole, hundredths;
    EXPECT_EQ(tm_key((float)(i * 0.1), &whole, &hundredths), 10 * i) << i;
  }
}

// 12.37 uses the matrices for 12 and 0.30 (so it is the move by 12.30), each
// stored in its own file; a second request reads them back.
TEST(CachedPath, WholeAndHundredthsAreGeneratedStoredAndReadBack) {
  cache_dir dir;
  int N = 4;
  handle first, second;
  message_capture cap;
  tm_get(N, 1, &first.h, 12.37);
  std::string dim = " <" + std::to_string(tm_dim(N)) + "> done";
  EXPECT_TRUE(contains(cap.text(), "Translation matrix K[4](12.00)" + dim)) << cap.text();
  EXPECT_TRUE(contains(cap.text(), "Translation matrix K[4](0.30)" + dim)) << cap.text();
  EXPECT_FALSE(contains(cap.text(), "12.37"));
  for (const char *name : {"vok_h_12.dat", "vok_h_p30.dat"})
    EXPECT_EQ(fs::file_size(dir.file(name)), 4u * tm_dim(N)) << name;
  cap.clear();
  tm_get(N, 1, &second.h, 12.37);
  EXPECT_EQ(series_runs(cap.text()), 0) << cap.text();
  // Read back in single precision: the same matrix to float rounding.
  for (int i = 0; i < tm_dim(N); i++) EXPECT_NEAR(second.h.matrix[i], first.h.matrix[i], 3e-7) << i;
  // 12.30 exactly gives the same keys and so the same stored matrices.
  handle exact;
  tm_get(N, 1, &exact.h, 12.30);
  EXPECT_EQ(exact.matrix(N), second.matrix(N));
}

// The run that fills a cache and every later run that reads it compute with
// one matrix: what is generated is rounded as the file stores it, so a cold
// and a warm cache give bit-identical matrices, for whole distances,
// hundredths alone, their composition and negative distances in both bases.
TEST(CachedPath, ColdAndWarmCacheGiveTheSameMatrix) {
  struct row {
    int kind, N;
    double R;
  } rows[] = {{1, 6, 12.37}, {0, 6, 12.37}, {1, 5, 3.0}, {0, 5, 0.75}, {1, 4, -7.25}, {0, 4, -0.4}};
  for (const row &r : rows) {
    SCOPED_TRACE("kind " + std::to_string(r.kind) + ", R " + std::to_string(r.R));
    cache_dir dir;
    handle cold, warm;
    message_capture cap;
    tm_get(r.N, r.kind, &cold.h, r.R);
    ASSERT_GT(series_runs(cap.text()), 0) << "the first request computes";
    cap.clear();
    tm_get(r.N, r.kind, &warm.h, r.R);
    ASSERT_EQ(series_runs(cap.text()), 0) << "the second reads the files back";
    EXPECT_EQ(cold.matrix(r.N), warm.matrix(r.N));
  }
}

TEST(CachedPath, OppositeDistancesShareFilesAndDifferByParity) {
  cache_dir dir;
  int N = 3;
  handle plus, minus;
  message_capture cap;
  tm_get_eto(N, &plus.h, 3.5);
  EXPECT_EQ(series_runs(cap.text()), 2);
  cap.clear();
  tm_get_eto(N, &minus.h, -3.5);
  tm_get_eto(N, &plus.h, 3.5);  // now from the same stored parts
  EXPECT_EQ(series_runs(cap.text()), 0);
  EXPECT_FLOAT_EQ(minus.h.R, -3.5f);
  auto m = minus.matrix(N);
  tm_neg(N, m.data());
  EXPECT_EQ(m, plus.matrix(N));
  EXPECT_TRUE(fs::exists(dir.file("vok_e_3.dat")));
  EXPECT_TRUE(fs::exists(dir.file("vok_e_p50.dat")));
}

TEST(CachedPath, BelowATenthNothingIsTranslated) {
  cache_dir dir;
  int N = 3;
  for (double R : {0.05, 0.0, -0.04}) {
    handle h;
    message_capture cap;
    EXPECT_EQ(tm_get_gto(N, &h.h, R), 1);
    EXPECT_EQ(h.h.matrix, nullptr) << R;
    EXPECT_EQ(h.h.count, tm_dim(N));
    EXPECT_EQ(series_runs(cap.text()), 0);
    std::vector<double> in(anlm_size(N), 0.25), out(anlm_size(N));
    tm_mult_gto(N, &h.h, in.data(), out.data());
    EXPECT_EQ(out, in);
  }
  EXPECT_EQ(dir.count("vok_"), 0);
}

TEST(CachedPath, CacheOffComputesTheExactDistanceAndWritesNothing) {
  cache_dir dir;
  vok_cache_mode(0);
  handle h;
  message_capture cap;
  tm_get_gto(3, &h.h, 12.37);
  EXPECT_TRUE(contains(cap.text(), "Translation matrix K[3](12.37) <" + std::to_string(tm_dim(3)) + "> done"))
      << cap.text();
  EXPECT_EQ(series_runs(cap.text()), 1);
  EXPECT_EQ(dir.count("vok_"), 0);
  vok_cache_mode(1);
}

// One file serves every order: a smaller order reads the front of a larger
// order's file; a file too short for a larger order is recomputed and
// rewritten without a word of complaint.
TEST(CachedPath, FilesAreSharedAcrossOrdersAndShortFilesReplaced) {
  cache_dir dir;
  handle big, small, fresh, grown;
  tm_get_gto(5, &big.h, 2.0);
  message_capture cap;
  tm_get_gto(3, &small.h, 2.0);
  EXPECT_EQ(cap.text(), "");
  for (int i = 0; i < tm_dim(3); i++) EXPECT_EQ(small.h.matrix[i], (double)(float)big.h.matrix[i]) << i;
  // An order-3 file truncated by a crash: recomputed and rewritten whole.
  fs::resize_file(dir.file("vok_h_2.dat"), 4 * tm_dim(3) - 3);
  tm_get_gto(3, &fresh.h, 2.0);
  EXPECT_EQ(series_runs(cap.text()), 1);
  EXPECT_FALSE(contains(cap.text(), "*Error*"));
  EXPECT_EQ(fs::file_size(dir.file("vok_h_2.dat")), 4u * tm_dim(3));
  cap.clear();
  tm_get_gto(4, &grown.h, 2.0);
  EXPECT_EQ(series_runs(cap.text()), 1);
  EXPECT_EQ(fs::file_size(dir.file("vok_h_2.dat")), 4u * tm_dim(4));
}

TEST(Precompute, StoresEveryPartTheCachedPathNeeds) {
  cache_dir dir;
  message_capture cap;
  EXPECT_EQ(tm_make(2, 2.7), 1);
  EXPECT_TRUE(contains(cap.text(), "Making all translation matrices to N=2, R=2...\n"));
  // Wholes 1 and 2, hundredths 10..90 with 25 and 75, in both bases.
  EXPECT_EQ(dir.count("vok_h_"), 13);
  EXPECT_EQ(dir.count("vok_e_"), 13);
  for (const char *name : {"vok_h_p25.dat", "vok_e_p75.dat", "vok_h_p90.dat", "vok_e_2.dat"})
    EXPECT_TRUE(fs::exists(dir.file(name))) << name;
  cap.clear();
  for (double R : {0.1, 1.25, 2.75, -2.33, 1.999}) {
    handle h;
    tm_get(2, 0, &h.h, R);
    tm_get(2, 1, &h.h, R);
  }
  EXPECT_EQ(series_runs(cap.text()), 0) << cap.text();
  EXPECT_EQ(tm_mode(-5), 1);
}

TEST(Precompute, RefusedWithoutTheCache) {
  cache_dir dir;
  vok_cache_mode(0);
  message_capture cap;
  EXPECT_EQ(tm_make(2, 3.0), -1);
  EXPECT_EQ(cap.text(), "*Error* Cannot make integrals: Disc cache is not enabled.\n");
  EXPECT_EQ(dir.count("vok_"), 0);
  vok_cache_mode(1);
}

// An order past the expansions' once overflowed the matrix size, a
// distance of 1e5 A filled the disc with a file per Angstrom, and one of
// 1e300 became R=-2147483648: each is refused before anything is made.
TEST(Precompute, OrderOrDistanceOutOfRangeIsRefused) {
  cache_dir dir;
  const struct {
    int N;
    double R;
  } cases[] = {{999, 3.3}, {0, 2.0}, {-1, 2.0}, {2147483647, 1.0}, {3, 1e5}, {25, 1e300},
               {3, 0.0}, {3, -1.0}, {3, std::nan("")}, {3, 64.5}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.N) + " " + std::to_string(c.R));
    message_capture cap;
    EXPECT_EQ(tm_make(c.N, c.R), -1);
    EXPECT_TRUE(contains(cap.text(), "*Error* Cannot make integrals to N=")) << cap.text();
    EXPECT_FALSE(contains(cap.text(), "Making all")) << cap.text();
    EXPECT_EQ(dir.count("vok_"), 0);
  }
}

// ---------------------------------------------------------------------------
// Methods

TEST(Methods, MissingMethodsFallBackToTheSeries) {
  cache_dir dir;
  vok_cache_mode(0);
  EXPECT_EQ(tm_mode(0), 1);
  EXPECT_EQ(tm_mode(7), 0);
  handle h;
  message_capture cap;
  tm_get_gto(2, &h.h, 1.0);
  EXPECT_TRUE(contains(cap.text(), "*Error* Translation method 0 is not available.\n"));
  EXPECT_EQ(series_runs(cap.text()), 1);
  tm_mode(2);
  cap.clear();
  tm_get_gto(2, &h.h, 1.0);
  EXPECT_TRUE(contains(cap.text(), "*Error* Translation method 2 is not available.\n"));
  EXPECT_NE(h.h.matrix, nullptr);
  EXPECT_EQ(tm_mode(1), 2);
  vok_cache_mode(1);
}

namespace {
int fake_generated = 0;
void fake_num(int N, double *T, double) {
  fake_generated++;
  tm_ident(N, T);
}
mpf_ptr fake_factor(int N, double) { return vok_mp_get(tm_dim(N)); }
void fake_apply(int N, mpf_srcptr, const double *in, double *out) {
  for (int i = 0; i < anlm_size(N); i++) out[i] = 2.0 * in[i];
}
}  // namespace

// The module of the other methods installs them; retrieval and application
// then go through them, and the handle owns the factor array.
TEST(Methods, InstalledMethodsAreUsed) {
  cache_dir dir;
  vok_cache_mode(0);
  tm_methods m = {fake_num, fake_num, fake_factor, fake_factor, fake_apply, fake_apply, nullptr};
  tm_set_methods(&m);
  tm_mode(0);
  handle h;
  tm_get_eto(3, &h.h, 2.0);
  EXPECT_EQ(fake_generated, 1);
  tm_mode(2);
  tm_get_eto(3, &h.h, 2.0);
  ASSERT_TRUE(h.h.factor != nullptr);
  EXPECT_EQ(h.h.matrix, nullptr);
  std::vector<double> in(anlm_size(3), 1.5), out(anlm_size(3));
  trn_eto(1, 3, &h.h, in.data(), out.data());
  EXPECT_EQ(out[13], 3.0);
  message_capture cap;
  std::vector<double> T(tm_dim(3));
  tm_copy(3, &h.h, T.data());
  EXPECT_EQ(cap.text(), "*Error* tm_copy() cannot work with non-orthogonal matrices.\n");
  EXPECT_EQ(T[0], 1.0);
  tm_mode(1);
  tm_set_methods(nullptr);
  vok_cache_mode(1);
}
