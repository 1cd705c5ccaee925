// The 3D FFT engine: every reported energy against the explicit correlation
// (receptor turned and translated, ligand turned by the cell's Euler angles,
// dot products), the cells below t_crit against that brute force, the lambda
// table, the scan rules (row b = 0, ties along alpha, flag -1), samples
// sharing a transform two by two with an odd one left alone, serial
// against forked at 0, 2 and 4 tasks, and no IPC object left, an aborting
// progress hook included.
#include "../runtime/vok_capture.h"
#include "dock_fixture.h"
#include "ipc_fixture.h"
#include "fft_brute.h"
#include "vok_fft3d.h"
#include "vok_jab.h"
#include "vok_lock.h"
#include "vok_progress.h"
#include "vok_rotbuf.h"
#include "vok_solutions.h"
#include "vok_task.h"
#include "vok_tm.h"

#include <gtest/gtest.h>

#include <sys/sem.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const double kPi = 3.141592653589793;

struct quiet {
  message_capture cap;
};

// The grid records of one pass: distances r0..r1, an alpha x beta x gamma
// transform of D1 x D2 x D3, ns receptor samples.
struct grid3d {
  int fmin[6], fmax[6], fdim[6], mesh[3];
  grid3d(int D1, int D2, int D3, int r0, int r1, int ns) {
    int h1 = (D1 - 1) / 2, h2 = D2 / 2, h3 = (D3 - 1) / 2;
    int lo[6] = {r0, 1, 1, -h1, 1 - h2, -h3}, hi[6] = {r1, 1, 1, h1, h2, h3}, d[6] = {r1 - r0 + 1, 1, 1, D1, D2, D3};
    std::copy(lo, lo + 6, fmin);
    std::copy(hi, hi + 6, fmax);
    std::copy(d, d + 6, fdim);
    mesh[0] = ns, mesh[1] = 1, mesh[2] = 1;
  }
};

struct hit {
  pair_id id;
  int aux;
  float e;
};

// Runs one engine into a fresh buffer of `size` and fetches the hits.
std::vector<hit> run_engine(bool forked, const grid3d &g, int N, double span, double t_crit, int size = 100000,
                            double *final_crit = nullptr, const int32_t *lig_ids = nullptr) {
  alloc_soln(size);
  soln_buffer.t_crit = t_crit;
  auto engine = forked ? vok_3d_search_fork : vok_3d_search;
  EXPECT_EQ(engine(N, lig_ids != nullptr, 1000.0, g.fmin, g.fmax, g.fdim, g.mesh, lig_ids, span), 0);
  pair_id *ids;
  uint16_t *aux;
  float *et, *es, *ef;
  int n = fetch_soln(&ids, &aux, &et, &es, &ef);
  if (final_crit) *final_crit = soln_buffer.t_crit;
  std::vector<hit> out;
  for (int k = 0; k < n; k++)
    if (!(ids[k] == dock.vid_zero && et[k] == 0.0f && n == 1)) out.push_back({ids[k], aux[k], et[k]});
  for (void *p : {(void *)ids, (void *)aux, (void *)et, (void *)es, (void *)ef}) vok_vm_free(p);
  return out;
}

struct brute_case {
  const char *name;
  int N, correlation_type;
  int D1, D2, D3;
  double span;
};

const brute_case kBrute[] = {
    {"shape N4 full beta", 4, 0, 8, 6, 8, kPi},
    {"shape N5 restricted beta", 5, 0, 10, 6, 10, 2.0},
    {"shape and electrostatics N5", 5, 1, 10, 8, 10, kPi},
    {"shape N6", 6, 0, 12, 6, 12, kPi},
};

class BruteForce : public ::testing::TestWithParam<brute_case> {};

TEST_P(BruteForce, EveryHitIsTheExplicitCorrelationAndTheCellsBelowTcritAgree) {
  const brute_case &k = GetParam();
  quiet q;
  run_setup s;
  s.N = k.N;
  s.correlation_type = k.correlation_type;
  s.nc_sea = k.correlation_type == 1 ? 1 : 0;
  run_scope run(s);
  dock.r12_delta = 0.75;
  ASSERT_EQ(setup_rot_buffers(dock.nh_sea, dock.nc_sea, k.N, dock.n_ar, dock.n_al), 0);
  const int ns = 4;
  dock.ar_flags[1] = -2;  // turned when used
  dock.ar_flags[2] = -1;  // not needed
  grid3d g(k.D1, k.D2, k.D3, 12, 13, ns);
  // Oracle minima per (distance, sample, cell) and the energy of every cell.
  brute b(k.N, k.correlation_type == 1);
  cell_energies all;
  for (int r = 12; r <= 13; r++) {
    double R = (float)(r * 0.75);
    for (int i = 0; i < ns; i++) {
      if (dock.ar_flags[i] == -1) continue;
      b.receptor(i, R);
      for (int bb = 0; bb < k.D2; bb++)
        for (int c = 0; c < k.D3; c++) {
          auto &v = all[vok_vid_pack(bb * k.D3 + c, i, vok_did_r12(r * 0.75))];
          for (int a = 0; a < k.D1; a++)
            v.push_back(b.energy(2 * kPi * a / k.D1, k.span * bb / k.D2, 2 * kPi * c / k.D3));
        }
    }
  }
  // A cut-off between two cell minima, well clear of both.
  double t_crit, tol;
  ASSERT_TRUE(cell_cutoff(all, &t_crit, &tol)) << "no clear gap between the cell minima";

  std::vector<hit> hits = run_engine(false, g, k.N, k.span, t_crit);
  // At beta 0 every gamma is one orientation: only c = 0 is reported there.
  auto skip = [&](pair_id id) { return vok_lid_vid(id) / k.D3 == 0 && vok_lid_vid(id) % k.D3 != 0; };
  auto describe = [&](pair_id id) {
    return "b=" + std::to_string(vok_lid_vid(id) / k.D3) + " c=" + std::to_string(vok_lid_vid(id) % k.D3);
  };
  expect_cell_minima(hits, all, t_crit, tol, skip, describe);
}

INSTANTIATE_TEST_SUITE_P(Cases, BruteForce, ::testing::ValuesIn(kBrute),
                         case_name());

// --- Lambda table, scan rules ------------------------------------------------

TEST(Lambda, FullSpanIsOneOnlyAtQEqualUModN) {
  quiet q;
  const int L = 5, n = 8;
  complex_value *lam = nullptr;
  ASSERT_EQ(lambda_make(L, 1 - n / 2, n / 2, n, 2 * kPi, &lam), 0);
  for (int u = -L; u <= L; u++)
    for (int k = 0; k < n; k++) {
      complex_value z = lam[(u + L) * n + k];
      double want = k == ((u % n) + n) % n ? 1.0 : 0.0;
      EXPECT_NEAR(z.re, want, 1e-6) << "u=" << u << " q=" << k;
      EXPECT_NEAR(z.im, 0.0, 1e-6) << "u=" << u << " q=" << k;
    }
  vok_vm_free(lam);
}

// A small serial pass: N 4, an 8 x 4 x 8 transform, receptor samples 0..3.
struct small_pass {
  run_setup s;
  run_scope run;
  grid3d g{8, 4, 8, 10, 11, 4};
  explicit small_pass(int N = 4, int nh = 1) : s(make(N, nh)), run(s) {
    dock.r12_delta = 0.75;
    EXPECT_EQ(setup_rot_buffers(dock.nh_sea, dock.nc_sea, N, dock.n_ar, dock.n_al), 0);
  }
  static run_setup make(int N, int nh) {
    run_setup r;
    r.N = N;
    r.nh_sea = nh;
    return r;
  }
  int needed() const {
    int k = 0;
    for (int i = 0; i < g.mesh[0]; i++) k += dock.ar_flags[i] != -1;
    return k * (g.fmax[0] - g.fmin[0] + 1);
  }
};

TEST(Scan, RowBZeroTakesOnlyGammaZero) {
  quiet q;
  small_pass p;
  std::vector<hit> hits = run_engine(false, p.g, 4, kPi, 1e30);
  int D3 = p.g.fdim[5], cells = (p.g.fdim[4] - 1) * D3 + 1;
  EXPECT_EQ((int)hits.size(), cells * p.needed());
  for (const hit &h : hits) {
    unsigned cell = vok_lid_vid(h.id);
    EXPECT_FALSE(cell > 0 && (int)cell < D3) << "cell " << cell;
  }
}

TEST(Scan, EqualMinimaAlongAlphaKeepTheLowestIndex) {
  quiet q;
  small_pass p;
  // A ligand of degree 0 alone scores every twist alike, so every minimum
  // is tied over alpha.
  for (double *v : {dock.bnlm_sig, dock.bnlm_tau})
    for (int n = 1; n <= 4; n++)
      for (int l = 1; l < n; l++)
        for (int m = -l; m <= l; m++) v[anlm_index(n, l, m)] = 0.0;
  std::vector<hit> hits = run_engine(false, p.g, 4, kPi, 1e30);
  ASSERT_FALSE(hits.empty());
  for (const hit &h : hits) EXPECT_EQ(h.aux, 0) << "cell " << vok_lid_vid(h.id);
}

int progress_calls = 0;
int counting_hook(int stage, float) {
  if (stage == 3) progress_calls++;
  return 0;
}

TEST(Scan, FlagMinusOneCostsNoTransform) {
  small_pass p;
  dock.ar_flags[0] = -1;
  dock.ar_flags[3] = -1;
  progress_calls = 0;
  vok_progress_callback(counting_hook);
  message_capture cap;
  std::vector<hit> hits = run_engine(false, p.g, 4, kPi, 1e30);
  vok_progress_callback(nullptr);
  EXPECT_EQ(progress_calls, 4);
  EXPECT_NE(cap.text().find("Done 4 3D FFTs for 1024 orientations"), std::string::npos) << cap.text();
  for (const hit &h : hits) {
    EXPECT_NE(vok_rid_vid(h.id), 0u);
    EXPECT_NE(vok_rid_vid(h.id), 3u);
  }
}

// The start guess is found only through its own pair id among the hits; a
// cell the scan skips (b = 0, c != 0) never finds it.
TEST(Scan, StartGuessFoundOnlyByItsOwnId) {
  small_pass p;
  unsigned did = vok_did_r12(10 * 0.75);
  struct {
    unsigned cell;
    const char *line;
  } cases[] = {{0, "threshold including start guess.\n"}, {1, "threshold but NOT including start guess.\n"}};
  for (auto &c : cases) {
    dock.vid_zero = vok_vid_pack(c.cell, 0, did);
    message_capture cap;
    run_engine(false, p.g, 4, kPi, 1e30);
    EXPECT_NE(cap.text().find(c.line), std::string::npos) << "cell " << c.cell;
  }
}

// The scan pass's cache rows hold the scan's single shape set while the
// search has several: only set 1 may be turned and translated, never the
// sets past the row. The hits are those of set 1 against the ligand cells'
// nearest samples.
TEST(Scan, ScanRowsHoldOnlyTheScanSets) {
  quiet q;
  small_pass p(4, 4);
  // Rows for the pass's four samples only, so the last sample's row ends
  // the cache block: a translation of more sets would read past it.
  ASSERT_EQ(setup_rot_buffers(dock.nh_scan, 0, 4, p.g.mesh[0], dock.n_al), 0);
  ASSERT_EQ(dock.nh, anlm_size(4));
  ASSERT_EQ(dock.nr_rows, 4);
  int D2 = p.g.fdim[4], D3 = p.g.fdim[5];
  int32_t *ids = grid2mesh(kPi, 2 * kPi, D2, D3, dock.n_al, dock.al_samples);
  ASSERT_NE(ids, nullptr);
  alloc_soln(100000);
  soln_buffer.t_crit = 1e30;
  ASSERT_EQ(vok_3d_search(4, 1, 100.0, p.g.fmin, p.g.fmax, p.g.fdim, p.g.mesh, ids, kPi), 0);
  pair_id *got;
  uint16_t *aux;
  float *et, *es, *ef;
  int n = fetch_soln(&got, &aux, &et, &es, &ef);
  EXPECT_EQ(n, ((D2 - 1) * D3 + 1) * p.needed());
  brute b(4, false);
  // Neighbouring cells may share their nearest ligand sample, so an id can
  // come more than once: the cell's energy must be among its hits.
  std::multimap<pair_id, float> seen;
  for (int k = 0; k < n; k++) seen.insert({got[k], et[k]});
  for (int r = 10; r <= 11; r++)
    for (int i = 0; i < 4; i++) {
      b.receptor(i, (float)(r * 0.75));
      for (int cell : {0, D3 + 1, 2 * D3 + 3}) {
        int bb = cell / D3, c = cell % D3;
        double e = 1e300;
        for (int a = 0; a < p.g.fdim[3]; a++)
          e = std::min(e, b.energy(2 * kPi * a / p.g.fdim[3], kPi * bb / D2, 2 * kPi * c / D3));
        pair_id id = vok_vid_pack(ids[cell], i, vok_did_r12(r * 0.75));
        auto range = seen.equal_range(id);
        bool match = false;
        for (auto it = range.first; it != range.second; ++it) match |= fabs(it->second - e) < 1e-4 * (1 + fabs(e));
        EXPECT_TRUE(match) << "cell " << cell << " energy " << e;
      }
    }
  for (void *v : {(void *)got, (void *)aux, (void *)et, (void *)es, (void *)ef, (void *)ids}) vok_vm_free(v);
}

// --- Pairs of samples ---------------------------------------------------------

// Needed receptor samples share transforms two by two, in order, skipping
// those not needed; an odd count leaves the last one to a transform of its
// own. Every cell of every sample, paired or alone, must keep its explicit
// minimum over alpha.
struct pair_case {
  const char *name;
  int ns, skipped;  // samples in the pass, the one not needed (-1 none)
};

const pair_case kPairs[] = {
    {"five samples, the last alone", 5, -1},
    {"a gap inside the first pair, the last alone", 6, 1},
    {"one sample alone", 1, -1},
};

TEST(Pairs, OddSampleCountsKeepEveryCellsExplicitMinimum) {
  for (const pair_case &k : kPairs) {
    SCOPED_TRACE(k.name);
    quiet q;
    small_pass p;
    p.g.mesh[0] = k.ns;
    for (int i = 0; i < k.ns; i++) dock.ar_flags[i] = i == k.skipped ? -1 : -2;
    int D1 = p.g.fdim[3], D2 = p.g.fdim[4], D3 = p.g.fdim[5];
    message_capture cap;
    std::vector<hit> hits = run_engine(false, p.g, 4, kPi, 1e30);
    std::string done = "Done " + std::to_string(p.needed()) + " 3D FFTs";
    EXPECT_NE(cap.text().find(done), std::string::npos) << cap.text();
    ASSERT_EQ((int)hits.size(), ((D2 - 1) * D3 + 1) * p.needed());
    std::map<pair_id, float> got;
    for (const hit &h : hits) got[h.id] = h.e;
    brute b(4, false);
    for (int r = 10; r <= 11; r++)
      for (int i = 0; i < k.ns; i++) {
        if (i == k.skipped) continue;
        b.receptor(i, (float)(r * 0.75));
        for (int cell = 0; cell < D2 * D3; cell++) {
          if (cell > 0 && cell < D3) continue;
          double e = 1e300;
          for (int a = 0; a < D1; a++)
            e = std::min(e, b.energy(2 * kPi * a / D1, kPi * (cell / D3) / D2, 2 * kPi * (cell % D3) / D3));
          auto it = got.find(vok_vid_pack(cell, i, vok_did_r12(r * 0.75)));
          ASSERT_NE(it, got.end()) << "sample " << i << " cell " << cell;
          EXPECT_NEAR(it->second, e, 1e-4 * (1 + fabs(e))) << "sample " << i << " cell " << cell;
        }
      }
  }
}

// --- Forked -----------------------------------------------------------------

search_block *the_search = nullptr;
scan_block *the_scan = nullptr;
void *lookup(int i) { return i == 4 ? (void *)the_search : i == 3 ? (void *)the_scan : nullptr; }
int aborting_hook(int, float) { return 1; }

// The shared hit blocks, the locks and the tasks go with the fixture, and
// afterwards neither the semaphore set nor any segment this process made is
// left in the system.
struct Forked : ipc_fixture<search_block> {
  void SetUp() override {
    ipc_fixture::SetUp();
    the_search = shared;
    the_scan = (scan_block *)vok_sm_get(sizeof(scan_block));
    ASSERT_NE(the_scan, nullptr);
    vok_hit_block_lookup(lookup);
  }
  void TearDown() override {
    // A hook left asking to stop would stop the next test's rotation caches.
    vok_progress_callback(nullptr);
    the_search = nullptr;
    the_scan = nullptr;
    ipc_fixture::TearDown();
  }
};

std::multimap<std::pair<pair_id, int>, float> as_multiset(const std::vector<hit> &h) {
  std::multimap<std::pair<pair_id, int>, float> m;
  for (const hit &x : h) m.insert({{x.id, x.aux}, x.e});
  return m;
}

// A pass over four distances, so that every task count splits them.
struct fork_pass : small_pass {
  fork_pass() {
    g.fmin[0] = 10;
    g.fmax[0] = 13;
    dock.ar_flags[2] = -2;
  }
};

TEST_F(Forked, NoCullSameHitsAtZeroTwoAndFourTasks) {
  quiet q;
  fork_pass p;
  const double t_crit = 0.0;
  std::vector<hit> serial = run_engine(false, p.g, 4, kPi, t_crit);
  ASSERT_FALSE(serial.empty());
  auto want = as_multiset(serial);
  for (int ntask : {0, 2, 4}) {
    SCOPED_TRACE(std::to_string(ntask) + " tasks");
    vok_setup_tasks(ntask, 0);
    ASSERT_EQ(vok_get_ntask(), ntask);
    std::vector<hit> forked = run_engine(true, p.g, 4, kPi, t_crit);
    if (ntask == 0) {
      EXPECT_TRUE(forked.empty());
      continue;
    }
    auto got = as_multiset(forked);
    ASSERT_EQ(got.size(), want.size());
    for (auto a = got.begin(), b = want.begin(); a != got.end(); ++a, ++b) {
      EXPECT_EQ(a->first, b->first);
      EXPECT_FLOAT_EQ(a->second, b->second);
    }
  }
}

TEST_F(Forked, ScanPassSameHitsAtTwoTasks) {
  quiet q;
  fork_pass p;
  int32_t *ids = grid2mesh(kPi, 2 * kPi, p.g.fdim[4], p.g.fdim[5], dock.n_al, dock.al_samples);
  ASSERT_NE(ids, nullptr);
  auto want = as_multiset(run_engine(false, p.g, 4, kPi, 0.0, 100000, nullptr, ids));
  vok_setup_tasks(2, 0);
  auto got = as_multiset(run_engine(true, p.g, 4, kPi, 0.0, 100000, nullptr, ids));
  vok_vm_free(ids);
  ASSERT_EQ(got.size(), want.size());
  ASSERT_GT(got.size(), 0u);
  for (auto a = got.begin(), b = want.begin(); a != got.end(); ++a, ++b) {
    EXPECT_EQ(a->first, b->first);
    EXPECT_FLOAT_EQ(a->second, b->second);
  }
}

TEST_F(Forked, WithCullsTheHitsBelowBothCutoffsAgree) {
  quiet q;
  fork_pass p;
  const int size = 40;
  double crit_serial = 0;
  std::vector<hit> serial = run_engine(false, p.g, 4, kPi, 1e30, size, &crit_serial);
  for (int ntask : {2, 4}) {
    SCOPED_TRACE(std::to_string(ntask) + " tasks");
    vok_setup_tasks(ntask, 0);
    double crit_forked = 0;
    std::vector<hit> forked = run_engine(true, p.g, 4, kPi, 1e30, size, &crit_forked);
    double cut = std::min(crit_serial, crit_forked);
    std::vector<hit> all = serial;
    all.insert(all.end(), forked.begin(), forked.end());
    for (const hit &h : all)
      ASSERT_GT(fabs(h.e - cut), 1e-4 * (1 + fabs(cut))) << "the fixture keeps energies clear of the cut-off";
    auto below = [cut](const std::vector<hit> &v) {
      std::vector<hit> b;
      for (const hit &h : v)
        if (h.e < cut) b.push_back(h);
      return as_multiset(b);
    };
    auto a = below(serial), b = below(forked);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_GT(a.size(), 0u);
    for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
      EXPECT_EQ(x->first, y->first);
      EXPECT_FLOAT_EQ(x->second, y->second);
    }
  }
}

// A cull lowers the buffer's cut-off while the search goes on; from then on
// only hits below the lowered one may enter, so when the engine returns no
// entry of the buffer is at or above it. The serial engine and the lead of a
// forked one alike: a cut-off copied when the search began would let in,
// after each cull, the hits between the two.
TEST_F(Forked, AfterACullOnlyHitsBelowTheLoweredCutoffEnter) {
  quiet q;
  fork_pass p;
  for (int ntask : {0, 2}) {
    SCOPED_TRACE(std::to_string(ntask) + " tasks");
    vok_setup_tasks(ntask, 0);
    alloc_soln(20);
    soln_buffer.t_crit = 1e30;
    auto engine = ntask ? vok_3d_search_fork : vok_3d_search;
    ASSERT_EQ(engine(4, 0, 1000.0, p.g.fmin, p.g.fmax, p.g.fdim, p.g.mesh, nullptr, kPi), 0);
    ASSERT_LT(soln_buffer.t_crit, 1e30) << "the buffer was culled";
    ASSERT_GT(soln_buffer.vid_count, 0);
    for (int i = 0; i < soln_buffer.vid_count; i++)
      EXPECT_LT(soln_buffer.t_buffer[i], soln_buffer.t_crit) << "entry " << i;
    free_soln();
  }
}

// What a pass says once it is over: that it is done, and its summary (the
// hits it found out of the orientations it searched, the start's rank, the
// times and rates); a pass cut short says none of it.
bool sums_itself_up(const std::string &said) {
  for (const char *line : {" 3D FFTs for ", "3D search found ", " -> rank ", "FFT Rate: "})
    if (said.find(line) != std::string::npos) return true;
  return false;
}

// Serial, the progress hook's answer stops the engine after its first
// transform; forked inside a computation, each task stops at its first
// sample once the flag is up (the lead counts the transforms its tasks
// report). Cut short, neither says it is done or sums its pass up.
TEST_F(Forked, AbortStopsTheSerialAndTheForkedEngine) {
  quiet q;
  fork_pass p;
  std::vector<hit> full = run_engine(false, p.g, 4, kPi, 1e30);
  vok_progress_callback(aborting_hook);
  dock.aborting = 0;
  {
    message_capture cap;
    run_engine(false, p.g, 4, kPi, 1e30);
    EXPECT_EQ(dock.aborting, 1);
    fft3d_times t;
    vok_fft3d_last_times(&t);
    EXPECT_EQ(t.transforms, 1);
    EXPECT_FALSE(sums_itself_up(cap.text())) << cap.text();
  }
  vok_setup_tasks(4, 0);
  dock.aborting = 0;
  vok_progress_start();
  vok_progress_abort();
  {
    message_capture cap;
    run_engine(true, p.g, 4, kPi, 1e30);
    fft3d_times t;
    vok_fft3d_last_times(&t);
    EXPECT_GE(t.transforms, 1);
    EXPECT_LE(t.transforms, 4) << "one transform a task";
    EXPECT_FALSE(sums_itself_up(cap.text())) << cap.text();
  }
  vok_progress_end();
  EXPECT_EQ(vok_wait_tasks(), 0);
}

}  // namespace
