// The 5D FFT engine: every reported energy against the explicit correlation
// (receptor turned by its cell's (beta, gamma) and translated, ligand turned
// by its cell's Euler angles, dot products) and the cells below t_crit
// against that brute force, over equal and different beta axes and with
// electrostatics; the skipped cells; the plan code by distance count; the
// scan pass's id tables; abort and an empty range; no memory left behind.
#include "../runtime/vok_capture.h"
#include "dock_fixture.h"
#include "fft_brute.h"
#include "vok_dft.h"
#include "vok_fft5d.h"
#include "vok_progress.h"
#include "vok_solutions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

const double kPi = 3.141592653589793;

// The grid records of one pass: distances r0..r1, transform sizes D[1..5]
// (receptor beta, receptor gamma, alpha, ligand beta, ligand gamma); beta
// axes take all D transform indices up to D/2 (a restricted span needs every
// one), the others [-(D-1)/2, (D-1)/2].
struct grid5d {
  int fmin[6], fmax[6], fdim[6];
  grid5d(const int *D, int r0, int r1) {
    fmin[0] = r0, fmax[0] = r1, fdim[0] = r1 - r0 + 1;
    for (int k = 1; k <= 5; k++) {
      bool beta = k == 1 || k == 4;
      fdim[k] = D[k - 1];
      fmax[k] = beta ? D[k - 1] / 2 : (D[k - 1] - 1) / 2;
      fmin[k] = beta ? fmax[k] - D[k - 1] + 1 : -fmax[k];
    }
  }
  int cells() const { return fdim[1] * fdim[2] * fdim[3] * fdim[4] * fdim[5]; }
};

struct hit {
  pair_id id;
  int aux;
  float e;
};

std::vector<hit> run5d(const grid5d &g, int N, double rspan, double lspan, double t_crit, int scan = 0,
                       const int32_t *rec = nullptr, const int32_t *lig = nullptr) {
  alloc_soln(1000000);
  soln_buffer.t_crit = t_crit;
  EXPECT_EQ(vok_5d_search(N, scan, g.fmin, g.fmax, g.fdim, rec, lig, rspan, lspan), 0);
  pair_id *ids;
  uint16_t *aux;
  float *et, *es, *ef;
  int n = fetch_soln(&ids, &aux, &et, &es, &ef);
  std::vector<hit> out;
  for (int k = 0; k < n; k++)
    if (!(ids[k] == dock.vid_zero && et[k] == 0.0f && n == 1)) out.push_back({ids[k], aux[k], et[k]});
  for (void *p : {(void *)ids, (void *)aux, (void *)et, (void *)es, (void *)ef}) vok_vm_free(p);
  return out;
}

struct run5 {
  run_setup s;
  run_scope run;
  run5(int N, int correlation_type) : s(make(N, correlation_type)), run(s) { dock.r12_delta = 0.75; }
  static run_setup make(int N, int ct) {
    run_setup r;
    r.N = N;
    r.correlation_type = ct;
    r.nc_sea = ct == 1 ? 1 : 0;
    return r;
  }
};

struct brute_case {
  const char *name;
  int N, correlation_type;
  int D[5];
  double rspan, lspan;
};

// The frequency axes have half-width N - 1, so the transform is exact.
const brute_case kBrute[] = {
    {"shape N4 equal beta axes", 4, 0, {4, 7, 7, 4, 7}, kPi, kPi},
    {"shape N4 restricted receptor beta", 4, 0, {6, 7, 7, 4, 8}, 1.5, kPi},
    {"shape and electrostatics N5", 5, 1, {4, 9, 9, 5, 9}, kPi, 2.0},
};

class BruteForce5d : public ::testing::TestWithParam<brute_case> {};

TEST_P(BruteForce5d, EveryHitIsTheExplicitCorrelationAndTheCellsBelowTcritAgree) {
  const brute_case &k = GetParam();
  message_capture quiet;
  run5 r5(k.N, k.correlation_type);
  grid5d g(k.D, 12, 13);
  const int *D = g.fdim;
  brute b(k.N, k.correlation_type == 1);
  cell_energies all;
  for (int r = 12; r <= 13; r++) {
    double R = (float)(r * 0.75);
    unsigned did = vok_did_r12(r * 0.75);
    for (int p = 0; p < D[1]; p++)
      for (int q = 0; q < D[2]; q++) {
        b.receptor_at(k.rspan * p / D[1], 2 * kPi * q / D[2], R);
        for (int bb = 0; bb < D[4]; bb++)
          for (int c = 0; c < D[5]; c++) {
            auto &v = all[vok_vid_pack(bb * D[5] + c, p * D[2] + q, did)];
            for (int a = 0; a < D[3]; a++)
              v.push_back(b.energy(2 * kPi * a / D[3], k.lspan * bb / D[4], 2 * kPi * c / D[5]));
          }
      }
  }
  double t_crit, tol;
  ASSERT_TRUE(cell_cutoff(all, &t_crit, &tol)) << "no clear gap between the cell minima";

  std::vector<hit> hits = run5d(g, k.N, k.rspan, k.lspan, t_crit);
  // At beta 0 every gamma is one orientation, on either side: only q = 0
  // and c = 0 are reported there.
  auto skip = [&](pair_id id) {
    unsigned lc = vok_lid_vid(id), rc = vok_rid_vid(id);
    return (lc / D[5] == 0 && lc % D[5] != 0) || (rc / D[2] == 0 && rc % D[2] != 0);
  };
  auto describe = [&](pair_id id) {
    unsigned lc = vok_lid_vid(id), rc = vok_rid_vid(id);
    return "p=" + std::to_string(rc / D[2]) + " q=" + std::to_string(rc % D[2]) + " b=" + std::to_string(lc / D[5]) +
           " c=" + std::to_string(lc % D[5]);
  };
  expect_cell_minima(hits, all, t_crit, tol, skip, describe);
}

INSTANTIATE_TEST_SUITE_P(Cases, BruteForce5d, ::testing::ValuesIn(kBrute),
                         case_name());

// --- Cells, plan, ids ----------------------------------------------------------

const int kSmall[5] = {4, 5, 5, 4, 5};

// At receptor beta 0 every receptor gamma is one orientation, and so at
// ligand beta 0 for the ligand gamma: only q = 0 and c = 0 are reported.
TEST(Scan5d, NoCellWithPZeroQNonZeroOrBZeroCNonZero) {
  message_capture quiet;
  run5 r5(3, 0);
  grid5d g(kSmall, 10, 11);
  std::vector<hit> hits = run5d(g, 3, kPi, kPi, 1e30);
  int D2 = g.fdim[2], D5 = g.fdim[5];
  int rec_cells = (g.fdim[1] - 1) * D2 + 1, lig_cells = (g.fdim[4] - 1) * D5 + 1;
  EXPECT_EQ((int)hits.size(), rec_cells * lig_cells * 2);
  for (const hit &h : hits) {
    unsigned lc = vok_lid_vid(h.id), rc = vok_rid_vid(h.id);
    EXPECT_FALSE(lc > 0 && (int)lc < D5) << "ligand cell " << lc;
    EXPECT_FALSE(rc > 0 && (int)rc < D2) << "receptor cell " << rc;
  }
}

TEST(Plan5d, FourthCodeIsZeroBelowFiveDistanceStepsAndSevenFromFive) {
  message_capture quiet;
  run5 r5(2, 0);
  struct {
    int steps, code;
  } cases[] = {{1, 0}, {4, 0}, {5, 7}, {6, 7}};
  for (auto &c : cases) {
    grid5d g(kSmall, 10, 10 + c.steps - 1);
    run5d(g, 2, kPi, kPi, -1e30);
    fft5d_stats st;
    vok_fft5d_last_stats(&st);
    EXPECT_EQ(st.plan_code4, c.code) << c.steps << " steps";
    EXPECT_EQ(st.transforms, c.steps);
  }
}

// The scan pass reports the same cells as the search, under the ids of the
// caller's tables.
TEST(Scan5d, ScanPassMapsCellsThroughTheIdTables) {
  message_capture quiet;
  run5 r5(3, 0);
  grid5d g(kSmall, 10, 11);
  int nr = g.fdim[1] * g.fdim[2], nl = g.fdim[4] * g.fdim[5];
  std::vector<int32_t> rec(nr), lig(nl);
  for (int i = 0; i < nr; i++) rec[i] = 100 + 3 * i;
  for (int i = 0; i < nl; i++) lig[i] = 500 + 7 * i;
  std::vector<hit> search = run5d(g, 3, kPi, kPi, 0.0);
  std::vector<hit> scan = run5d(g, 3, kPi, kPi, 0.0, 1, rec.data(), lig.data());
  ASSERT_GT(search.size(), 0u);
  std::map<pair_id, hit> want;
  for (const hit &h : search)
    want[vok_vid_pack(lig[vok_lid_vid(h.id)], rec[vok_rid_vid(h.id)], vok_did_vid(h.id))] = h;
  ASSERT_EQ(scan.size(), want.size());
  for (const hit &h : scan) {
    auto it = want.find(h.id);
    ASSERT_NE(it, want.end());
    EXPECT_EQ(h.aux, it->second.aux);
    EXPECT_FLOAT_EQ(h.e, it->second.e);
  }
}

// Shared LM table (equal beta axes) and separate ones: every block of the
// call is freed, the shared one once. A first call fills what the lower
// layers keep between calls (the translation block table, FFT set-ups).
TEST(Memory5d, EveryTableIsFreedWithSharedOrSeparateBetaTables) {
  message_capture quiet;
  run5 r5(3, 1);
  grid5d g(kSmall, 10, 11);
  run5d(g, 3, 1.0, kPi, -1e30);
  for (double rspan : {kPi, 1.0}) {
    alloc_soln(1000);
    soln_buffer.t_crit = -1e30;
    int64_t before = vok_vm_total();
    ASSERT_EQ(vok_5d_search(3, 0, g.fmin, g.fmax, g.fdim, nullptr, nullptr, rspan, kPi), 0);
    EXPECT_EQ(vok_vm_total(), before) << "span " << rspan;
    free_soln();
  }
}

int abort_hook(int, float) { return 1; }

TEST(Run5d, AbortStopsAfterOneTransformAndAnEmptyRangeDoesNone) {
  run5 r5(2, 0);
  grid5d g(kSmall, 10, 13);
  {
    vok_progress_callback(abort_hook);
    dock.aborting = 0;
    message_capture cap;
    run5d(g, 2, kPi, kPi, 1e30);
    vok_progress_callback(nullptr);
    EXPECT_EQ(dock.aborting, 1);
    fft5d_stats s;
    vok_fft5d_last_stats(&s);
    EXPECT_EQ(s.transforms, 1);
    // Cut short, the pass is not done and has no summary.
    for (const char *line : {" 5D FFTs for ", "5D search found ", "GF phase-", "GF: "})
      EXPECT_EQ(cap.text().find(line), std::string::npos) << line << "\n" << cap.text();
  }
  dock.aborting = 0;
  grid5d empty(kSmall, 10, 9);
  message_capture cap;
  EXPECT_TRUE(run5d(empty, 2, kPi, kPi, 1e30).empty());
  EXPECT_NE(cap.text().find("5D search found 0/0 within threshold but NOT including start guess.\n"),
            std::string::npos)
      << cap.text();
}

TEST(Run5d, StartGuessFoundOnlyThroughItsOwnCell) {
  run5 r5(2, 0);
  grid5d g(kSmall, 10, 10);
  unsigned did = vok_did_r12(10 * 0.75);
  struct {
    unsigned lig, rec;
    const char *line;
  } cases[] = {{0, 0, "threshold including start guess.\n"},
               {1, 0, "threshold but NOT including start guess.\n"},
               {0, 1, "threshold but NOT including start guess.\n"}};
  for (auto &c : cases) {
    dock.vid_zero = vok_vid_pack(c.lig, c.rec, did);
    message_capture cap;
    run5d(g, 2, kPi, kPi, 1e30);
    EXPECT_NE(cap.text().find(c.line), std::string::npos) << c.lig << " " << c.rec;
    EXPECT_EQ(cap.text().find("rank"), std::string::npos) << "no rank of the start guess";
  }
}

// With no translation (null matrix) the coupling is the plain sum over n of
// conj P(n,l,m1) Q(n,l,m2), the same for every v, and zero across degrees.
TEST(SmLoad, IdentityTranslationCouplesOnlyEqualDegrees) {
  const int N = 3;
  int N2 = N * N, NC = N * (N + 1) / 2;
  std::vector<int> s_off(N2 * N2), x_off(N2 * NC);
  int s_size, x_size;
  sm_layout(N, s_off.data(), x_off.data(), &s_size, &x_size);
  std::vector<complex_value> P(anlm_size(N)), Q(anlm_size(N)), S(s_size, {0, 0}), X(x_size);
  for (size_t i = 0; i < P.size(); i++) P[i] = {0.1 * i + 0.3, -0.2 * i}, Q[i] = {0.5 - 0.1 * i, 0.05 * i * i};
  ASSERT_EQ(sm_load(N - 1, N, x_size, nullptr, P.data(), Q.data(), x_off.data(), X.data(), s_off.data(), S.data()),
            0);
  for (int l1 = 0; l1 < N; l1++)
    for (int m1 = -l1; m1 <= l1; m1++)
      for (int l2 = 0; l2 < N; l2++)
        for (int m2 = -l2; m2 <= l2; m2++) {
          double re = 0, im = 0;
          if (l1 == l2)
            for (int n = l1 + 1; n <= N; n++) {
              complex_value p = P[anlm_index(n, l1, m1)], q = Q[anlm_index(n, l2, m2)];
              re += p.re * q.re + p.im * q.im, im += p.re * q.im - p.im * q.re;
            }
          const complex_value *s = S.data() + s_off[(l1 * l1 + l1 + m1) * N2 + l2 * l2 + l2 + m2];
          for (int v = 0; v <= std::min(l1, l2); v++) {
            EXPECT_NEAR(s[v].re, re, 1e-12);
            EXPECT_NEAR(s[v].im, im, 1e-12);
          }
        }
}

}  // namespace
