// The one-dimensional engines: every hit against the explicit correlation
// (receptor turned and moved, ligand turned by the twist too, dot products),
// the hits complete against the minima of those explicit energies, the
// refinement against the search, the walk's edge cases, and serial against
// forked at 0, 2 and 4 tasks with and without an aborting progress hook,
// leaving no IPC object behind.
#include "../runtime/vok_capture.h"
#include "dock_fixture.h"
#include "ipc_fixture.h"
#include "vok_fft1d.h"
#include "vok_jab.h"
#include "vok_lock.h"
#include "vok_progress.h"
#include "vok_rescore.h"
#include "vok_rotbuf.h"
#include "vok_solutions.h"
#include "vok_task.h"
#include "vok_tm.h"
#include "vok_twist.h"

#include <gtest/gtest.h>

#include <sys/sem.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

const double kTwoPi = 6.283185307179586;

enum engine { SCAN, SEARCH, REFINE };

// The stage of a pair: order, twist FFT size and window, distance indices
// (R = r * 2.5), and the start orientation at 7.5 Angstrom.
struct stage {
  int N = 5, nfft = 32, span = 32, first = 3, last = 4;
};
const double kDelta = 2.5, kZero = 7.5;

struct hit {
  uint32_t id;
  int aux;
  float t, s, e;
  bool operator<(const hit &o) const { return std::tie(id, aux) < std::tie(o.id, o.aux); }
};

// A pair ready to search: the run filled, the distance grid, the caches of
// the stage's sets, the twist tables, a solution buffer too large to cull.
struct pair_run {
  message_capture cap;  // everything the pair's stages say
  run_scope run;
  stage st;
  explicit pair_run(const run_setup &s, const stage &t = stage()) : run(s), st(t) {
    dock.r12_delta = kDelta;
    dock.r12_zero = kZero;
    dock.vid_zero = vok_vid_pack(0, 0, vok_did_r12(kZero));
    EXPECT_EQ(alloc_alpha_cache(t.nfft), 0);
  }
  // Rotation caches for the engine's sets; the buffer anew.
  void prepare(engine e, double t_crit = 0.0) {
    int h = e == SCAN ? 1 : dock.nh_sea, c = e == SCAN ? 0 : dock.nc_sea;
    ASSERT_EQ(setup_rot_buffers(h, c, st.N, dock.n_ar, dock.n_al), 0);
    fresh(t_crit);
  }
  void fresh(double t_crit) {
    ASSERT_EQ(alloc_soln(200000), 0);
    soln_buffer.t_crit = t_crit;
    soln_buffer.vid_zero = dock.vid_zero;
    cap.clear();
  }
  double pairs() const { return (double)dock.n_ar * dock.n_al * (st.last - st.first + 1); }
  // Runs one engine, serial or its twin, and returns its count.
  int go(engine e, bool forked, const std::vector<uint32_t> &ids = {}) {
    const stage &t = st;
    double total = pairs();
    int n = (int)ids.size();
    switch (e) {
      case SCAN:
        return forked ? vok_1d_scan_fork(t.N, dock.n_ar, dock.n_al, t.nfft, t.span, t.first, t.last, total)
                      : vok_1d_scan(t.N, dock.n_ar, dock.n_al, t.nfft, t.span, t.first, t.last, total);
      case SEARCH:
        return forked ? vok_1d_search_fork(t.N, dock.n_ar, dock.n_al, t.nfft, t.span, t.first, t.last, total)
                      : vok_1d_search(t.N, dock.n_ar, dock.n_al, t.nfft, t.span, t.first, t.last, total);
      case REFINE:
        return forked ? vok_1d_refine_fork(t.N, t.nfft, t.span, n, ids.data())
                      : vok_1d_refine(t.N, t.nfft, t.span, n, ids.data());
    }
    return -1;
  }
};

// The solution buffer's entries, sorted by (id, aux); the start orientation
// that an empty buffer hands out is dropped.
std::vector<hit> fetched() {
  pair_id *ids;
  uint16_t *aux;
  float *t, *s, *e;
  int n = fetch_soln(&ids, &aux, &t, &s, &e);
  std::vector<hit> out;
  for (int i = 0; i < n; i++)
    if (!(n == 1 && t[0] == 0 && s[0] == 0 && e[0] == 0)) out.push_back({ids[i], aux[i], t[i], s[i], e[i]});
  for (void *p : {(void *)ids, (void *)aux, (void *)t, (void *)s, (void *)e}) vok_vm_free(p);
  std::sort(out.begin(), out.end());
  return out;
}

// --- The explicit correlation ---------------------------------------------------

std::vector<double> turned(int sets, int N, const double *v, double a, double b, double c) {
  int nv = anlm_size(N);
  std::vector<double> out((size_t)sets * nv);
  for (int k = 0; k < sets; k++) EXPECT_EQ(anlm_rotate(N, v + (size_t)k * nv, out.data() + (size_t)k * nv, a, b, c), 0);
  return out;
}

std::vector<double> moved(int sets, int N, bool eto, const std::vector<double> &v, double R) {
  translation_handle h;
  tm_init(&h);
  EXPECT_EQ(eto ? tm_get_eto(N, &h, -R) : tm_get_gto(N, &h, -R), 1);
  std::vector<double> out(v.size());
  (eto ? trn_eto : trn_gto)(sets, N, &h, v.data(), out.data());
  tm_free(&h);
  return out;
}

double dot(int N, const double *a, const double *b) {
  double s = 0;
  for (int i = 0; i < anlm_size(N); i++) s += a[i] * b[i];
  return s;
}

// The energies of one orientation, computed from scratch.
struct energies {
  double shape, force;
};

// Receptor sample i at the id's separation, its vectors turned by
// (0, beta_i, gamma_i) and moved; kept per (receptor, distance).
struct receptor_view {
  std::vector<double> sig, tau, phi, rho;
};

struct oracle {
  int N, h, c, nfft;
  std::map<std::pair<unsigned, unsigned>, receptor_view> seen;
  const receptor_view &receptor(pair_id id) {
    auto key = std::make_pair(vok_rid_vid(id), vok_did_vid(id));
    auto it = seen.find(key);
    if (it != seen.end()) return it->second;
    unsigned i = key.first;
    double b = dock.ar_samples[2 * i], g = dock.ar_samples[2 * i + 1], R = (float)vok_r12_vid(id);
    receptor_view v;
    v.sig = moved(h, N, false, turned(h, N, dock.m1_sig, 0, b, g), R);
    v.tau = moved(h, N, false, turned(h, N, dock.m1_tau, 0, b, g), R);
    if (c) {
      v.phi = moved(c, N, true, turned(c, N, dock.m1_phi, 0, b, g), R);
      v.rho = moved(c, N, true, turned(c, N, dock.m1_rho, 0, b, g), R);
    }
    return seen[key] = v;
  }
  // Twist index k of the id: the ligand turned by (k 2 pi / nfft, beta,
  // gamma), in search modes 1 and 2 on the receptor's axis.
  energies at(pair_id id, int k) {
    const receptor_view &r = receptor(id);
    unsigned i = vok_rid_vid(id), j = vok_lid_vid(id);
    double alpha = k * kTwoPi / nfft, b = dock.al_samples[2 * j], g = dock.al_samples[2 * j + 1];
    if (dock.search_mode != 0) {
      b = dock.ar_samples[2 * i];
      g = (float)(dock.ar_samples[2 * i + 1] + dock.al_samples[2 * j + 1]);
    }
    std::vector<double> ls = turned(h, N, dock.bnlm_sig, alpha, b, g), lt = turned(h, N, dock.bnlm_tau, alpha, b, g);
    int nv = anlm_size(N);
    energies e = {0, 0};
    for (int s = 0; s < h; s++) {
      size_t o = (size_t)s * nv;
      double v = dot(N, &r.sig[o], &lt[o]) + dot(N, &r.tau[o], &ls[o]);
      (s == 0 ? e.shape : e.force) += v;
    }
    if (c) {
      std::vector<double> lp = turned(c, N, dock.m2_phi, alpha, b, g), lr = turned(c, N, dock.m2_rho, alpha, b, g);
      for (int s = 0; s < c; s++) {
        size_t o = (size_t)s * nv;
        e.force += dot(N, &r.phi[o], &lr[o]) + dot(N, &r.rho[o], &lp[o]);
      }
    }
    return e;
  }
};

void expect_close(double got, double want, const std::string &what) {
  EXPECT_NEAR(got, want, 2e-6 * (1 + fabs(want))) << what;
}

// --- Against brute force ----------------------------------------------------------

struct brute_case {
  const char *name;
  int type, h, c, mode;
  int N = 5, receptor_set = 6, ligand_set = 8, last = 4;
};
const brute_case kCases[] = {
    {"shape", 0, 1, 0, 0},
    {"shape and electrostatics", 1, 1, 1, 0},
    {"probe sets", 2, 4, 0, 0},
    {"ligand translation", 0, 1, 0, 1},
    {"ligand orbit with electrostatics", 1, 1, 1, 2},
    // Above order 15 a full circle of 32 twists is summed by the FFT.
    {"order 16, the series by FFT", 1, 1, 1, 0, 16, 4, 4, 3},
};

run_setup setup_of(const brute_case &b) {
  run_setup s;
  s.N = b.N;
  s.correlation_type = b.type;
  s.nh_sea = b.h;
  s.nc_sea = b.c;
  s.search_mode = b.mode;
  s.receptor_set = b.receptor_set;
  s.ligand_set = b.ligand_set;
  return s;
}

stage stage_of(const brute_case &b) {
  stage st;
  st.N = b.N;
  st.last = b.last;
  return st;
}

// Every pair's explicit twist energies, the minima vok_min_picker finds on
// them, and of those the ones below the cut-off: the search must report
// exactly these, each with its energies.
TEST(Search, EveryHitIsTheExplicitCorrelationAndNoneIsMissing) {
  for (const brute_case &b : kCases) {
    SCOPED_TRACE(b.name);
    pair_run p(setup_of(b), stage_of(b));
    p.prepare(SEARCH);
    int n = p.go(SEARCH, false);
    std::vector<hit> hits = fetched();
    ASSERT_EQ(n, (int)hits.size());
    ASSERT_GT(n, 0);
    oracle o{p.st.N, b.h, b.c, p.st.nfft, {}};
    std::vector<hit> want;
    std::vector<double> E(p.st.nfft);
    std::vector<unsigned char> flags(p.st.nfft);
    for (int r = p.st.first; r <= p.st.last; r++)
      for (int i = 0; i < dock.n_ar; i++)
        for (int j = 0; j < dock.n_al; j++) {
          pair_id id = vok_vid_pack(j, i, vok_did_r12(r * kDelta));
          std::vector<energies> es;
          for (int k = 0; k < p.st.nfft; k++) {
            es.push_back(o.at(id, k));
            E[k] = es[k].shape + es[k].force;
          }
          vok_min_picker(p.st.nfft, p.st.span, E.data(), flags.data());
          for (int k = 0; k < p.st.nfft; k++)
            if (flags[k] && E[k] < 0.0) want.push_back({id, k, (float)E[k], (float)es[k].shape, (float)es[k].force});
        }
    std::sort(want.begin(), want.end());
    ASSERT_EQ(hits.size(), want.size());
    for (size_t q = 0; q < hits.size(); q++) {
      ASSERT_EQ(hits[q].id, want[q].id) << q;
      ASSERT_EQ(hits[q].aux, want[q].aux) << q;
      expect_close(hits[q].t, want[q].t, "Etotal");
      expect_close(hits[q].s, want[q].s, "Eshape");
      expect_close(hits[q].e, want[q].e, "Eforce");
    }
    EXPECT_NE(p.cap.text().find("1D search found " + std::to_string(n) + "/" +
                              std::to_string((int)(p.pairs() * p.st.nfft)) + " within threshold"),
              std::string::npos)
        << p.cap.text();
  }
}

// The scan keeps the best twist of the window per pair; its energy is both
// Etotal and Eshape, Eforce 0, and electrostatics never enter.
TEST(Scan, BestTwistOfTheWindowPerPair) {
  for (int span : {32, 9}) {
    SCOPED_TRACE("span " + std::to_string(span));
    brute_case b = kCases[1];
    stage st;
    st.span = span;
    pair_run p(setup_of(b), st);
    p.prepare(SCAN, 1e30);
    ASSERT_EQ(p.go(SCAN, false), (int)p.pairs());
    std::vector<hit> hits = fetched();
    ASSERT_EQ(hits.size(), (size_t)p.pairs());
    oracle o{st.N, 1, 0, st.nfft, {}};
    for (const hit &x : hits) {
      bool inside = x.aux <= span / 2 || x.aux >= st.nfft - span / 2;
      EXPECT_TRUE(inside) << x.aux;
      double best = 1e300;
      for (int k = 0; k < st.nfft; k++)
        if (k <= span / 2 || k >= st.nfft - span / 2) best = std::min(best, o.at(x.id, k).shape);
      expect_close(x.t, best, "best twist");
      expect_close(x.t, o.at(x.id, x.aux).shape, "at its index");
      EXPECT_EQ(x.s, x.t);
      EXPECT_EQ(x.e, 0.0f);
    }
  }
}

// The refinement of the search's ids finds what the search found for them.
TEST(Refine, TheSearchsIdsGiveTheSearchsHits) {
  for (int c : {0, 1, 4}) {
    brute_case b = kCases[c];
    SCOPED_TRACE(b.name);
    pair_run p(setup_of(b));
    p.prepare(SEARCH);
    p.go(SEARCH, false);
    std::vector<hit> searched = fetched();
    std::vector<uint32_t> ids;
    for (const hit &x : searched)
      if (ids.empty() || ids.back() != x.id) ids.push_back(x.id);
    std::reverse(ids.begin(), ids.end());  // the refinement orders them itself
    p.fresh(0.0);
    ASSERT_EQ(p.go(REFINE, false, ids), (int)searched.size());
    std::vector<hit> refined = fetched();
    ASSERT_EQ(refined.size(), searched.size());
    for (size_t q = 0; q < refined.size(); q++) {
      EXPECT_EQ(refined[q].id, searched[q].id);
      EXPECT_EQ(refined[q].aux, searched[q].aux);
      EXPECT_FLOAT_EQ(refined[q].t, searched[q].t);
    }
  }
}

TEST(Refine, WalkEdgeCases) {
  pair_run p(setup_of(kCases[0]));
  p.prepare(SEARCH, 1e30);
  unsigned d = vok_did_r12(10.0);
  uint32_t a = vok_vid_pack(1, 2, d), b = vok_vid_pack(3, 4, d);
  // Adjacent equal ids: twist-searched twice, so every hit comes twice.
  ASSERT_GT(p.go(REFINE, false, {a}), 0);
  std::vector<hit> once = fetched();
  p.fresh(1e30);
  p.go(REFINE, false, {a, a});
  std::vector<hit> twice = fetched();
  ASSERT_EQ(twice.size(), 2 * once.size());
  for (size_t q = 0; q < once.size(); q++) {
    EXPECT_EQ(twice[2 * q].aux, once[q].aux);
    EXPECT_EQ(twice[2 * q + 1].aux, once[q].aux);
  }
  // A receptor flagged -1 is skipped; the ids around it are not.
  p.fresh(1e30);
  uint32_t skipped = vok_vid_pack(1, 3, d);
  dock.ar_flags[3] = -1;
  p.go(REFINE, false, {a, skipped, b});
  std::vector<hit> got = fetched();
  for (const hit &x : got) EXPECT_NE(vok_rid_vid(x.id), 3u);
  EXPECT_TRUE(std::any_of(got.begin(), got.end(), [&](const hit &x) { return x.id == b; }));
  // An empty list: nothing, rank 1.
  p.fresh(1e30);
  EXPECT_EQ(p.go(REFINE, false, {}), 0);
  EXPECT_NE(p.cap.text().find("-> rank 1\n\nMain pass found 0 minima within threshold but NOT including start guess.\n"),
            std::string::npos)
      << p.cap.text();
  free_soln();
}

// The rank counts candidates below Estart, kept or not; the start guess is
// found when it is among the hits kept.
TEST(Search, RankAndStartGuess) {
  pair_run p(setup_of(kCases[0]));
  double es, ef;
  ASSERT_EQ(vok_start_energy(1, 0, p.st.N, &es, &ef), 0);
  p.prepare(SEARCH, 1e30);
  stage &st = p.st;
  st.first = st.last = 3;  // 7.5 A: the start orientation's distance
  p.go(SEARCH, false);
  std::vector<hit> all = fetched();
  int below = 0;
  for (const hit &x : all) below += x.t < (float)es && x.id != dock.vid_zero;
  EXPECT_NE(p.cap.text().find("-> rank " + std::to_string(below + 1) + "\n"), std::string::npos) << p.cap.text();
  bool zero = std::any_of(all.begin(), all.end(), [](const hit &x) { return x.id == dock.vid_zero; });
  EXPECT_TRUE(zero);
  EXPECT_EQ(dock.found_zero, 1);
  EXPECT_NE(p.cap.text().find(" including start guess.\n"), std::string::npos);
  // Nothing passes a cut-off below every energy, yet the rank is the same.
  p.fresh(-1e30);
  EXPECT_EQ(p.go(SEARCH, false), 0);
  EXPECT_NE(p.cap.text().find("-> rank " + std::to_string(below + 1) + "\n"), std::string::npos) << p.cap.text();
  EXPECT_EQ(dock.found_zero, 0);
  EXPECT_NE(p.cap.text().find(" but NOT including start guess.\n"), std::string::npos);
  free_soln();
}

// --- Serial = forked --------------------------------------------------------------

void *blocks[5];
void *lookup(int i) { return i >= 0 && i < 5 ? blocks[i] : nullptr; }
int aborting_hook(int, float) { return 1; }

// The locks, shared hit blocks 3 and 4; afterwards neither the semaphore set
// nor any segment this process made is left.
struct Tasks : ipc_fixture<search_block> {
  void SetUp() override {
    ipc_fixture::SetUp();
    blocks[4] = shared;
    blocks[3] = vok_sm_get(sizeof(scan_block));
    ASSERT_NE(blocks[3], nullptr);
    vok_hit_block_lookup(lookup);
  }
  void TearDown() override {
    // A hook left asking to stop would stop the next test's rotation caches.
    vok_progress_callback(nullptr);
    blocks[3] = blocks[4] = nullptr;
    ipc_fixture::TearDown();
  }
};

void expect_same(const std::vector<hit> &a, const std::vector<hit> &b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t q = 0; q < a.size(); q++) {
    ASSERT_EQ(a[q].id, b[q].id) << q;
    ASSERT_EQ(a[q].aux, b[q].aux) << q;
    EXPECT_EQ(a[q].t, b[q].t) << q;
    EXPECT_EQ(a[q].s, b[q].s) << q;
    EXPECT_EQ(a[q].e, b[q].e) << q;
  }
}

// Ids for the refinement over several distances: every pair at three
// separations, shuffled, with repeats.
std::vector<uint32_t> refine_list() {
  std::vector<uint32_t> ids;
  for (double R : {7.5, 10.0, 12.5, 15.0, 17.5})
    for (int i = 0; i < dock.n_ar; i += 2)
      for (int j = 0; j < dock.n_al; j++) ids.push_back(vok_vid_pack(j, i, vok_did_r12(R)));
  std::mt19937 g(3);
  std::shuffle(ids.begin(), ids.end(), g);
  ids.push_back(ids[5]);
  return ids;
}

TEST_F(Tasks, ForkedEqualsSerial) {
  for (engine e : {SCAN, SEARCH, REFINE}) {
    brute_case b = kCases[1];
    SCOPED_TRACE("engine " + std::to_string(e));
    stage st;
    st.first = 2, st.last = 7;
    pair_run p(setup_of(b), st);
    std::vector<uint32_t> ids = refine_list();
    p.prepare(e);
    int n = p.go(e, false, ids);
    std::vector<hit> serial = fetched();
    ASSERT_GT(n, 0);
    for (int ntask : {0, 2, 4}) {
      SCOPED_TRACE(std::to_string(ntask) + " tasks");
      vok_setup_tasks(ntask, 0);
      p.prepare(e);
      // As the masters choose: the twin when there are tasks.
      EXPECT_EQ(p.go(e, ntask > 0, ids), n);
      expect_same(fetched(), serial);
    }
    vok_setup_tasks(0, 0);
  }
}

// Without tasks a twin finds nothing and ranks the start first.
TEST_F(Tasks, TwinWithoutTasks) {
  pair_run p(setup_of(kCases[0]));
  p.prepare(SEARCH);
  EXPECT_EQ(p.go(SEARCH, true), 0);
  EXPECT_NE(p.cap.text().find("-> rank 1\n\n1D search found 0/0 within threshold"), std::string::npos)
      << p.cap.text();
  free_soln();
}

// An abort request stops a serial engine after its first pair and leaves
// dock.aborting set. Inside a computation the tasks of a twin watch the
// flag: raised before the pass, each scores one pair and stops.
TEST_F(Tasks, AbortStopsSerialAndForkedEnginesAtTheirNextPair) {
  for (engine e : {SCAN, SEARCH, REFINE}) {
    SCOPED_TRACE("engine " + std::to_string(e));
    pair_run p(setup_of(kCases[0]));
    std::vector<uint32_t> ids = refine_list();
    p.prepare(e, 1e30);
    p.go(e, false, ids);
    std::vector<hit> full = fetched();
    // The caches first: the hook would stop their turning too.
    p.prepare(e, 1e30);
    vok_progress_callback(aborting_hook);
    dock.aborting = 0;
    p.go(e, false, ids);
    vok_progress_callback(nullptr);
    EXPECT_EQ(dock.aborting, 1);
    std::set<uint32_t> seen;
    for (const hit &x : fetched()) seen.insert(x.id);
    EXPECT_EQ(seen.size(), 1u) << "one pair scored";
    vok_setup_tasks(4, 0);
    p.prepare(e, 1e30);
    vok_progress_start();
    vok_progress_abort();
    p.go(e, true, ids);
    vok_progress_end();
    seen.clear();
    for (const hit &x : fetched()) seen.insert(x.id);
    EXPECT_LE(seen.size(), 4u) << "one pair a task";
    EXPECT_LT(seen.size(), full.size());
    EXPECT_EQ(vok_wait_tasks(), 0);
    vok_setup_tasks(0, 0);
  }
}

}  // namespace
