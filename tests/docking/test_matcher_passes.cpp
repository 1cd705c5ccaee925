// The matcher's passes at small order against the explicit correlation: the
// receptor turned by anlm_rotate and moved with its translation matrix, the
// ligand turned by (alpha, beta, gamma), their plain dot product. Then the
// threshold and the start-orientation fallback, the twist window, the twist
// series at orders where the FFT takes over, the buffer's culls, serial
// against forked at 0, 2 and 4 tasks, the abort rule of each, and no IPC
// object left behind.
#include "../runtime/vok_capture.h"
#include "dock_fixture.h"
#include "ipc_fixture.h"
#include "vok_cache.h"
#include "vok_fft.h"
#include "vok_jab.h"
#include "vok_matcher.h"
#include "vok_progress.h"
#include "vok_solutions.h"
#include "vok_system.h"
#include "vok_task.h"
#include "vok_twist.h"

#include <gtest/gtest.h>

#include <sys/sem.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

const double kPi = 3.141592653589793;

struct quiet {
  message_capture cap;
};

// What the driver would set up for one model pair.
struct match_setup {
  int N = 5;
  int n_alpha = 64;
  int receptor_set = 6, ligand_set = 6;
  int basis = 1;
  double r12_zero = 5.0, step = 0.25;
  int d0 = 20, d1 = 22;  // 5.0, 5.25, 5.5 Angstrom
  unsigned seed = 11;
};

// The matcher state of a pair; freed when it goes. Translations are computed
// afresh (the disk cache is off and points at a scratch directory).
struct match_scope {
  match_setup s;
  explicit match_scope(const match_setup &setup) : s(setup) {
    static scratch_dir cache_probe("vok_match_cache");
    setenv("VOK_CACHE", cache_probe.path.c_str(), 1);
    vok_cache_reset();
    vok_cache_mode(0);
    setup_platonic();
    match_run *m = &matcher;
    EXPECT_EQ(vok_matcher_alloc_work(m, s.N, s.n_alpha), 0);
    m->basis = s.basis;
    m->n_ar = platonic_samples(s.receptor_set, &m->ar_samples);
    m->n_al = platonic_samples(s.ligand_set, &m->al_samples);
    m->ar_flags = (int32_t *)vok_vm_get_0(sizeof(int32_t) * m->n_ar);
    m->al_flags = (int32_t *)vok_vm_get_0(sizeof(int32_t) * m->n_al);
    m->r12_delta = s.step;
    m->r12_zero = s.r12_zero;
    m->vid_zero = vok_vid_pack(0, 0, vok_did_r12(s.r12_zero));
    m->s_crit = 1e30;
    m->expected_scans = m->expected_searches = 1e6;
    std::mt19937 g(s.seed);
    random_anlm(m->m1_vector, 1, s.N, g);
    random_anlm(m->m2_vector, 1, s.N, g);
  }
  ~match_scope() {
    vok_matcher_free_run(&matcher);
    vok_set_mb_memory(0);
  }
};

// One kept result.
struct hit {
  pair_id id;
  int twist;
  float score;
  bool operator<(const hit &o) const { return std::tie(score, id, twist) < std::tie(o.score, o.id, o.twist); }
};

std::vector<hit> fetch_all() {
  pair_id *ids;
  uint16_t *tw;
  float *sc;
  int n = vok_matcher_fetch(&ids, &tw, &sc);
  EXPECT_GT(n, 0);
  std::vector<hit> out;
  for (int i = 0; i < n; i++) out.push_back({ids[i], tw[i], sc[i]});
  vok_vm_free(ids);
  vok_vm_free(tw);
  vok_vm_free(sc);
  return out;
}

// The explicit scores of every (distance, receptor, ligand, twist): the
// receptor turned and moved once per (distance, receptor), the ligand
// turned by the full (alpha, beta, gamma) once per (ligand, twist).
struct brute {
  int N, n;
  std::map<std::pair<unsigned, unsigned>, std::vector<double>> receptor;  // (did, rid)
  std::map<std::pair<unsigned, int>, std::vector<double>> ligand;         // (lid, twist)

  brute(int N_, int n_) : N(N_), n(n_) {}

  const std::vector<double> &moved_receptor(unsigned did, unsigned rid, double R) {
    auto key = std::make_pair(did, rid);
    auto it = receptor.find(key);
    if (it != receptor.end()) return it->second;
    const match_run *m = &matcher;
    std::vector<double> t(anlm_size(N)), out(anlm_size(N));
    EXPECT_EQ(anlm_rotate(N, m->m1_vector, t.data(), 0.0, m->ar_samples[2 * rid], m->ar_samples[2 * rid + 1]), 0);
    translation_handle h;
    tm_init(&h);
    EXPECT_EQ(tm_get(N, m->basis, &h, -R), 1);
    tm_mult(N, m->basis, &h, t.data(), out.data());
    tm_free(&h);
    return receptor[key] = out;
  }

  const std::vector<double> &turned_ligand(unsigned lid, int k) {
    auto key = std::make_pair(lid, k);
    auto it = ligand.find(key);
    if (it != ligand.end()) return it->second;
    const match_run *m = &matcher;
    std::vector<double> out(anlm_size(N));
    EXPECT_EQ(anlm_rotate(N, m->m2_vector, out.data(), 2 * kPi * k / n, m->al_samples[2 * lid],
                          m->al_samples[2 * lid + 1]),
              0);
    return ligand[key] = out;
  }

  double score(pair_id id, int k) {
    const std::vector<double> &a = moved_receptor(vok_did_vid(id), vok_rid_vid(id), vok_r12_vid(id));
    const std::vector<double> &b = turned_ligand(vok_lid_vid(id), k);
    double s = 0;
    for (int i = 0; i < anlm_size(N); i++) s += a[i] * b[i];
    return s;
  }

  // The twist profile of id (entries outside the window of `used` are 0).
  std::vector<double> profile(pair_id id, int used) {
    std::vector<double> E(n, 0.0);
    for (int k = 0; k < n; k++)
      if (used >= n || k <= used / 2 || k >= n - used / 2) E[k] = score(id, k);
    return E;
  }

  // What each pass should keep of id with every score accepted: the window's
  // lowest (scan) or every marked local minimum.
  std::vector<hit> expected(pair_id id, int used, bool all_minima) {
    std::vector<double> E = profile(id, used);
    std::vector<hit> out;
    if (!all_minima) {
      int k;
      double low;
      vok_min_scanner(n, used, E.data(), &k, &low);
      out.push_back({id, k, (float)low});
      return out;
    }
    std::vector<unsigned char> flags(n);
    vok_min_picker(n, used, E.data(), flags.data());
    for (int k = 0; k < n; k++)
      if (flags[k]) out.push_back({id, k, (float)E[k]});
    return out;
  }
};

// Every id of the grid whose samples are flagged for the pass.
std::vector<pair_id> grid_ids(int d0, int d1, int nr, int nl) {
  std::vector<pair_id> ids;
  for (int d = d0; d <= d1; d++)
    for (int r = 0; r < nr; r++)
      for (int l = 0; l < nl; l++)
        if (matcher.ar_flags[r] != -1 && matcher.al_flags[l] >= 0)
          ids.push_back(vok_vid_pack(l, r, vok_did_r12(d * matcher.r12_delta)));
  return ids;
}

// Compares the kept results with the explicit ones, as sets keyed by (id,
// twist), scores to single precision.
void expect_same_hits(std::vector<hit> got, std::vector<hit> want) {
  auto by_key = [](const hit &a, const hit &b) { return std::tie(a.id, a.twist) < std::tie(b.id, b.twist); };
  std::sort(got.begin(), got.end(), by_key);
  std::sort(want.begin(), want.end(), by_key);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); i++) {
    ASSERT_EQ(got[i].id, want[i].id) << i;
    ASSERT_EQ(got[i].twist, want[i].twist) << "id " << got[i].id;
    EXPECT_NEAR(got[i].score, want[i].score, 2e-6 * (1 + fabs(want[i].score))) << "id " << got[i].id;
  }
}

enum pass_type { SCAN, SEARCH, PICKER };

// Runs one pass serially or, when the tasks allow, forked, over the grid
// (scan, search) or over `ids` (picker), with the rotation buffers and twist
// table it needs. Returns the pass's result code.
int run_pass(pass_type type, const match_setup &s, int n, int used, const std::vector<pair_id> &ids,
             double range_r = kPi + 0.001, double range_l = kPi + 0.001) {
  match_run *m = &matcher;
  EXPECT_EQ(vok_matcher_alpha_cache(n), 0);
  bool fork = vok_matcher_forks();
  if (type == PICKER) {
    EXPECT_GE(vok_matcher_rot_survivors(s.N, m->n_ar, m->n_al, (int)ids.size(), ids.data()), 0);
    return (fork ? vok_matcher_picker_fork : vok_matcher_picker)(s.N, n, used, (int)ids.size(), ids.data());
  }
  EXPECT_GE(vok_matcher_rot_setup(s.N, m->n_ar, m->n_al, range_r, range_l), 0);
  if (type == SCAN) return (fork ? vok_matcher_scan_fork : vok_matcher_scan)(s.N, m->n_ar, m->n_al, n, used, s.d0, s.d1);
  return (fork ? vok_matcher_search_fork : vok_matcher_search)(s.N, m->n_ar, m->n_al, n, used, s.d0, s.d1);
}

// A spread of grid ids for the picker, out of order, so the pass's own sort
// has work to do: ligand 3 at every receptor (runs where the receptor
// changes under the same ligand) and every fifth id of the odd receptors.
std::vector<pair_id> picker_ids(const std::vector<pair_id> &grid) {
  std::vector<pair_id> ids;
  for (size_t i = 0; i < grid.size(); i++)
    if (vok_lid_vid(grid[i]) == 3 || (i % 5 == 0 && vok_rid_vid(grid[i]) % 2 == 1)) ids.push_back(grid[i]);
  std::reverse(ids.begin(), ids.end());
  std::rotate(ids.begin(), ids.begin() + ids.size() / 3, ids.end());
  return ids;
}

// ---------------------------------------------------------------------------
// Scores

TEST(MatcherPasses, EveryScoreIsTheExplicitCorrelation) {
  struct row {
    const char *name;
    pass_type type;
    int N, n, used, basis;
    double range_r;   // receptor samples with beta above are left out
    int memory_mb;    // 0: the machine's; 1: the receptor is turned on the fly
  } rows[] = {
      {"scan, order 4", SCAN, 4, 64, 64, 1, kPi + 0.001, 0},
      {"scan, window of 17", SCAN, 5, 64, 17, 1, kPi + 0.001, 0},
      {"search, order 5", SEARCH, 5, 64, 64, 1, kPi + 0.001, 0},
      {"search, order 6 on 32 twists", SEARCH, 6, 32, 32, 1, kPi + 0.001, 0},
      {"search, 60 twists", SEARCH, 4, 60, 60, 1, kPi + 0.001, 0},
      {"search, window of 9", SEARCH, 5, 64, 9, 1, kPi + 0.001, 0},
      {"search, exponential-Laguerre basis", SEARCH, 4, 64, 64, 0, kPi + 0.001, 0},
      {"search, receptor range 1.2", SEARCH, 4, 64, 64, 1, 1.2, 0},
      {"search, receptor turned on the fly", SEARCH, 4, 64, 64, 1, kPi + 0.001, 1},
      {"picker, order 5", PICKER, 5, 64, 64, 1, kPi + 0.001, 0},
      {"picker, window of 17, receptor on the fly", PICKER, 6, 64, 17, 1, kPi + 0.001, 1},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    quiet q;
    match_setup s;
    s.N = r.N;
    s.n_alpha = r.n;
    s.basis = r.basis;
    match_scope scope(s);
    if (r.memory_mb) vok_set_mb_memory(r.memory_mb);
    ASSERT_EQ(vok_matcher_buffer(100000), 0);
    // The grid's ids as the pass will flag them.
    ASSERT_EQ(vok_matcher_rot_setup(s.N, matcher.n_ar, matcher.n_al, r.range_r, kPi + 0.001), 0);
    std::vector<pair_id> all = grid_ids(s.d0, s.d1, matcher.n_ar, matcher.n_al);
    std::vector<pair_id> ids = r.type == PICKER ? picker_ids(all) : all;
    ASSERT_EQ(run_pass(r.type, s, r.n, r.used, ids, r.range_r), 0);
    if (r.memory_mb) {
      EXPECT_EQ(matcher.ar_flags[0], -2);
    }
    brute b(s.N, r.n);
    std::vector<hit> want;
    for (pair_id id : ids) {
      std::vector<hit> h = b.expected(id, r.used, r.type != SCAN);
      want.insert(want.end(), h.begin(), h.end());
    }
    if (r.range_r < 3) {
      EXPECT_LT(ids.size(), (size_t)(3 * matcher.n_ar * matcher.n_al)) << "the range leaves samples out";
    }
    expect_same_hits(fetch_all(), want);
  }
}

// The start score is the unturned pair at the rounded start separation, and
// a scan keeping everything reports it with its rank.
TEST(MatcherPasses, StartScoreRankAndClosingLines) {
  match_setup s;
  s.N = 4;
  match_scope scope(s);
  ASSERT_EQ(vok_matcher_buffer(100000), 0);
  message_capture cap;
  ASSERT_EQ(run_pass(SCAN, s, 64, 64, {}), 0);
  brute b(s.N, 64);
  pair_id zero = matcher.vid_zero;
  EXPECT_NEAR(matcher.s0, b.score(zero, 0), 1e-10 * (1 + fabs(matcher.s0)));
  std::vector<hit> got = fetch_all();
  int pairs = 3 * matcher.n_ar * matcher.n_al;
  ASSERT_EQ((int)got.size(), pairs);
  int below = 0;
  for (const hit &h : got) below += h.id != zero && h.score < (float)matcher.s0;
  EXPECT_EQ(matcher.rank, 1 + below);
  EXPECT_EQ(matcher.found_zero, 1);
  EXPECT_EQ(matcher.grand_total_lores, 64.0 * pairs);
  char line[200];
  snprintf(line, sizeof line, "Estart = %.2lf\n", matcher.s0);
  size_t start = cap.text().find("Starting docking search with N=4, Nalpha=64/64.\n");
  EXPECT_LT(start, cap.text().find(line)) << cap.text();
  EXPECT_LT(cap.text().find(line), cap.text().find("R = 5.00\n"));
  snprintf(line, sizeof line, "Estart = %.2lf -> rank %d\n\nFirst pass found %d/%d within threshold including start guess.\n",
           matcher.s0, matcher.rank, pairs, 64 * pairs);
  EXPECT_NE(cap.text().find(line), std::string::npos) << cap.text();
  EXPECT_NE(cap.text().find("First pass done in "), std::string::npos);
}

// ---------------------------------------------------------------------------
// Threshold, fallback and window

TEST(MatcherPasses, EmptyPassReturnsTheStartOrientation) {
  quiet q;
  for (pass_type type : {SCAN, SEARCH}) {
    match_setup s;
    s.N = 4;
    match_scope scope(s);
    matcher.s_crit = -1e30;
    ASSERT_EQ(vok_matcher_buffer(1000), 0);
    message_capture cap;
    ASSERT_EQ(run_pass(type, s, 64, 64, {}), 0);
    EXPECT_NE(cap.text().find(" found 0/"), std::string::npos);
    EXPECT_NE(cap.text().find(" but *not* including start guess.\n"), std::string::npos);
    std::vector<hit> got = fetch_all();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, matcher.vid_zero);
    EXPECT_EQ(got[0].twist, 0);
    EXPECT_EQ(got[0].score, 0.0f);
  }
}

TEST(MatcherPasses, ThresholdZeroKeepsNoPositiveScore) {
  quiet q;
  match_setup s;
  s.N = 4;
  match_scope scope(s);
  ASSERT_EQ(vok_matcher_buffer(100000), 0);
  ASSERT_EQ(run_pass(SEARCH, s, 64, 64, {}), 0);
  std::vector<hit> all = fetch_all();
  int positive = (int)std::count_if(all.begin(), all.end(), [](const hit &h) { return h.score > 0; });
  ASSERT_GT(positive, 0) << "the fixture has positive minima";
  matcher.s_crit = 0.0;
  ASSERT_EQ(vok_matcher_buffer(100000), 0);
  ASSERT_EQ(run_pass(SEARCH, s, 64, 64, {}), 0);
  std::vector<hit> kept = fetch_all();
  EXPECT_EQ(kept.size(), all.size() - positive - std::count_if(all.begin(), all.end(), [](const hit &h) {
                           return h.score == 0;
                         }));
  for (const hit &h : kept) EXPECT_LT(h.score, 0.0f);
}

TEST(MatcherPasses, NarrowTwistRangeEvaluatesAlphaZeroOnly) {
  quiet q;
  int used = num_alpha_samples(64, 0.01);
  ASSERT_EQ(used, 1);
  for (pass_type type : {SCAN, SEARCH, PICKER}) {
    match_setup s;
    s.N = 4;
    match_scope scope(s);
    ASSERT_EQ(vok_matcher_buffer(100000), 0);
    ASSERT_EQ(vok_matcher_rot_setup(s.N, matcher.n_ar, matcher.n_al, 4.0, 4.0), 0);
    std::vector<pair_id> ids = grid_ids(s.d0, s.d1, matcher.n_ar, matcher.n_al);
    if (type == PICKER) ids = picker_ids(ids);
    // Stale twist scores must never be read: poison the array first.
    std::fill(matcher.s_twist, matcher.s_twist + 64, -1e9);
    ASSERT_EQ(run_pass(type, s, 64, used, ids), 0);
    brute b(s.N, 64);
    std::vector<hit> want;
    for (pair_id id : ids) want.push_back({id, 0, (float)b.score(id, 0)});
    expect_same_hits(fetch_all(), want);
  }
}

// ---------------------------------------------------------------------------
// Twist series from the order where the FFT takes over

TEST(MatcherTwist, SeriesValuesOnEveryPath) {
  struct row {
    const char *name;
    int N, n;
  } rows[] = {
      {"order 15, 64 twists: FFT for the search, direct for the scan", 15, 64},
      {"order 16, 64 twists: FFT for both", 16, 64},
      {"order 16, 60 twists: no FFT table, summed directly", 16, 60},
      {"order 16, 96 twists: no FFT table", 16, 96},
      {"order 20, 128 twists", 20, 128},
      {"order 14, 32 twists: direct", 14, 32},
  };
  quiet q;
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    match_setup s;
    s.N = r.N;
    s.n_alpha = r.n;
    match_scope scope(s);
    // An FFT table of another size may be held from before.
    ASSERT_EQ(vok_fft_alloc(6), 0);
    ASSERT_EQ(vok_matcher_alpha_cache(r.n), 0);
    std::mt19937 g(r.N * 100 + r.n);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<double> fc(r.N), fs(r.N);
    for (int j = 0; j < r.N; j++) fc[j] = u(g), fs[j] = u(g);
    std::vector<double> es(r.n), ea(r.n);
    vok_alpha_search(r.N, r.n, r.n, fc.data(), fs.data(), es.data());
    vok_alpha_scan(r.N, r.n, r.n, fc.data(), fs.data(), ea.data());
    for (int k = 0; k < r.n; k++) {
      double want = 0;
      for (int j = 0; j < r.N; j++) want += fc[j] * cos(2 * kPi * j * k / r.n) + fs[j] * sin(2 * kPi * j * k / r.n);
      EXPECT_NEAR(es[k], want, 1e-11) << "search, twist " << k;
      EXPECT_NEAR(ea[k], want, 1e-11) << "scan, twist " << k;
    }
  }
  vok_fft_free();
}

TEST(MatcherTwist, TablesBeyondTheArraysAreRefused) {
  quiet q;
  match_setup s;
  s.N = 4;
  s.n_alpha = 64;
  match_scope scope(s);
  message_capture cap;
  EXPECT_EQ(vok_matcher_alpha_cache(65), -1);
  EXPECT_EQ(vok_matcher_alpha_cache(0), -1);
  EXPECT_NE(cap.text().find("cannot hold 65 twist samples"), std::string::npos);
  // A pass whose table is of another twist count is refused before it starts.
  ASSERT_EQ(vok_matcher_alpha_cache(32), 0);
  ASSERT_EQ(vok_matcher_rot_setup(s.N, matcher.n_ar, matcher.n_al, 4, 4), 0);
  ASSERT_EQ(vok_matcher_buffer(10), 0);
  EXPECT_EQ(vok_matcher_search(s.N, matcher.n_ar, matcher.n_al, 64, 64, 20, 20), -1);
}

// ---------------------------------------------------------------------------
// Buffer

// Every result strictly below the final threshold is kept and nothing else;
// the threshold only falls, and at most the asked size comes back.
TEST(MatcherBuffer, CullsKeepEverythingBelowTheFinalThreshold) {
  quiet q;
  match_setup s;
  s.N = 4;
  match_scope scope(s);
  const int size = 40;
  ASSERT_EQ(vok_matcher_buffer(size), 0);
  ASSERT_EQ(run_pass(SEARCH, s, 64, 64, {}), 0);
  double crit = matcher.s_crit;
  ASSERT_LT(crit, 1e30) << "the buffer culled";
  std::vector<hit> got = fetch_all();
  EXPECT_LE((int)got.size(), size);
  brute b(s.N, 64);
  std::vector<hit> want;
  for (pair_id id : grid_ids(s.d0, s.d1, matcher.n_ar, matcher.n_al))
    for (const hit &h : b.expected(id, 64, true))
      if (h.score < (float)matcher.s_crit) want.push_back(h);
  EXPECT_LE(matcher.s_crit, crit);
  expect_same_hits(got, want);
}

TEST(MatcherBuffer, CullToTheBestKeep) {
  match_setup s;
  match_scope scope(s);
  pair_id zero = matcher.vid_zero;
  std::vector<pair_id> ids = {11, zero, 33, 44, 55};
  std::vector<uint16_t> tw = {1, 2, 3, 4, 5};
  std::vector<float> sc = {-1.0f, -7.0f, 3.0f, -9.0f, 0.5f};
  message_capture cap;
  ASSERT_EQ(vok_matcher_cull(3, 5, ids.data(), tw.data(), sc.data()), 0);
  EXPECT_EQ(std::vector<pair_id>(ids.begin(), ids.begin() + 3), (std::vector<pair_id>{44, zero, 11}));
  EXPECT_EQ(std::vector<uint16_t>(tw.begin(), tw.begin() + 3), (std::vector<uint16_t>{4, 2, 1}));
  EXPECT_EQ(sc[1], -7.0f) << "the scores stay as they were";
  EXPECT_EQ(cap.text(),
            "Best start orientation [alpha=2] (Score=-7.00) is at 2/5 (20.00 per cent).\n"
            "Score range: Emin = -9.00, Emax = 3.00\n\nRetaining top 3 solutions.\n");
  cap.clear();
  ids = {1, 2};
  sc = {0.0f, 1.0f};
  ASSERT_EQ(vok_matcher_cull(5, 2, ids.data(), tw.data(), sc.data()), 0);
  EXPECT_EQ(cap.text(), "Starting guess not found in top 2 solutions.\nScore range: Emin = 0.00, Emax = 1.00\n\n"
                        "Retaining top 2 solutions.\n");
}

// ---------------------------------------------------------------------------
// Forked

scan_block *the_block = nullptr;
int32_t box[3];  // stands for shared work block 2
void *lookup(int i) { return i == 3 ? (void *)the_block : i == 2 ? (void *)box : nullptr; }

int aborting_hook(int, float) { return 1; }

struct MatcherTasks : ipc_fixture<scan_block> {
  void SetUp() override {
    ipc_fixture::SetUp();
    the_block = shared;
    vok_hit_block_lookup(lookup);
  }
  void TearDown() override {
    the_block = nullptr;
    ipc_fixture::TearDown();
  }
};

// One pass run with a buffer of `size`: its results and final threshold and
// the orientations counted in the grand totals.
struct pass_run {
  std::vector<hit> hits;
  double crit, total;
};

pass_run run_with(pass_type type, const match_setup &s, int size, int used, const std::vector<pair_id> &ids) {
  matcher.s_crit = 1e30;
  matcher.grand_total_lores = matcher.grand_total_hires = 0;
  EXPECT_EQ(vok_matcher_buffer(size), 0);
  EXPECT_EQ(run_pass(type, s, 64, used, ids), 0);
  return pass_run{fetch_all(), matcher.s_crit, matcher.grand_total_lores + matcher.grand_total_hires};
}

void expect_equal_runs(const std::vector<hit> &a, const std::vector<hit> &b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); i++) {
    EXPECT_EQ(a[i].id, b[i].id) << i;
    EXPECT_EQ(a[i].twist, b[i].twist) << i;
    EXPECT_FLOAT_EQ(a[i].score, b[i].score) << i;
  }
}

// Serial and forked passes, whatever order the tasks' results arrive in,
// keep the same results in the same ranked order under the same final
// threshold, whether or not their buffers cull.
TEST_F(MatcherTasks, ForkedEqualsSerial) {
  quiet q;
  match_setup s;
  s.N = 5;
  s.d0 = 16, s.d1 = 23;  // eight distances, dealt unevenly to 2 and 4 tasks
  match_scope scope(s);
  ASSERT_EQ(vok_matcher_rot_setup(s.N, matcher.n_ar, matcher.n_al, 4, 4), 0);
  std::vector<pair_id> grid = grid_ids(s.d0, s.d1, matcher.n_ar, matcher.n_al);
  std::vector<pair_id> picks = picker_ids(grid);
  struct row {
    const char *name;
    pass_type type;
    int size, used;
  } rows[] = {
      {"scan, no cull", SCAN, 100000, 64},    {"search, no cull", SEARCH, 100000, 64},
      {"picker, no cull", PICKER, 100000, 17}, {"scan, culled", SCAN, 60, 64},
      {"search, culled", SEARCH, 100, 64},     {"picker, culled", PICKER, 30, 64},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    vok_setup_tasks(0, 0);
    const std::vector<pair_id> &ids = r.type == PICKER ? picks : grid;
    pass_run serial = run_with(r.type, s, r.size, r.used, ids);
    bool culls = r.size < 1000;
    EXPECT_EQ(serial.crit < 1e30, culls);
    for (int ntask : {0, 2, 4}) {
      SCOPED_TRACE(std::to_string(ntask) + " tasks");
      vok_setup_tasks(ntask, 0);
      ASSERT_EQ(vok_matcher_forks(), ntask > 0);
      pass_run forked = run_with(r.type, s, r.size, r.used, ids);
      EXPECT_EQ(forked.total, serial.total);
      EXPECT_EQ(forked.crit, serial.crit);
      expect_equal_runs(forked.hits, serial.hits);
    }
  }
  EXPECT_EQ(vok_wait_tasks(), 0);
}

// An abort stops a pass at its next orientation, serial or forked: the lead
// at its report, each task at its look at the flag (raised before the pass
// here, so every task has it from its first orientation on).
TEST_F(MatcherTasks, AbortStopsSerialAndForkedPassesAtTheNextOrientation) {
  quiet q;
  match_setup s;
  s.N = 4;
  match_scope scope(s);
  ASSERT_EQ(vok_matcher_rot_setup(s.N, matcher.n_ar, matcher.n_al, 4, 4), 0);
  std::vector<pair_id> grid = grid_ids(s.d0, s.d1, matcher.n_ar, matcher.n_al);
  vok_progress_callback(aborting_hook);
  for (pass_type type : {SCAN, SEARCH, PICKER}) {
    for (int ntask : {0, 2}) {
      SCOPED_TRACE(std::to_string(type) + " with " + std::to_string(ntask) + " tasks");
      vok_setup_tasks(ntask, 0);
      matcher.aborting = 0;
      vok_progress_start();
      vok_progress_abort();
      pass_run run = run_with(type, s, 100000, 64, type == PICKER ? picker_ids(grid) : grid);
      vok_progress_end();
      double each = 64;
      EXPECT_LE(run.total, each * (ntask ? ntask : 1)) << "one orientation a process";
      EXPECT_EQ(matcher.aborting, 1);
    }
  }
}

}  // namespace
