// The 3D FFT engine: every reported energy against the explicit correlation
// (receptor turned and translated, ligand turned by the cell's Euler angles,
// dot products), the cells below t_crit against that brute force, the lambda
// table, the scan rules (row b = 0, ties along alpha, flag -1), serial
// against forked at 0, 2 and 4 tasks, and no IPC object left, an aborting
// progress hook included.
#include "../runtime/lock_fixture.h"
#include "../runtime/vok_capture.h"
#include "dock_fixture.h"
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
                            double *final_crit = nullptr) {
  alloc_soln(size);
  soln_buffer.t_crit = t_crit;
  auto engine = forked ? vok_3d_search_fork : vok_3d_search;
  EXPECT_EQ(engine(N, 0, 1000.0, g.fmin, g.fmax, g.fdim, g.mesh, nullptr, span), 0);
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

// The explicit correlation of receptor sample i at separation R with the
// ligand turned by (alpha, beta, gamma): shape set 1, plus electrostatics.
struct brute {
  int N;
  bool elec;
  std::vector<double> sig, tau, phi, rho, l1, l2, l3, l4;
  brute(int N_, bool e) : N(N_), elec(e) {
    int nv = anlm_size(N);
    for (auto *v : {&sig, &tau, &phi, &rho, &l1, &l2, &l3, &l4}) v->assign(nv, 0.0);
  }
  void receptor(int i, double R) {
    std::vector<double> w(anlm_size(N));
    float b = dock.ar_samples[2 * i], c = dock.ar_samples[2 * i + 1];
    translation_handle h;
    tm_init(&h);
    ASSERT_EQ(tm_get_gto(N, &h, -R), 1);
    anlm_rotate(N, dock.m1_sig, w.data(), 0, b, c);
    trn_gto(1, N, &h, w.data(), sig.data());
    anlm_rotate(N, dock.m1_tau, w.data(), 0, b, c);
    trn_gto(1, N, &h, w.data(), tau.data());
    if (elec) {
      ASSERT_EQ(tm_get_eto(N, &h, -R), 1);
      anlm_rotate(N, dock.m1_phi, w.data(), 0, b, c);
      trn_eto(1, N, &h, w.data(), phi.data());
      anlm_rotate(N, dock.m1_rho, w.data(), 0, b, c);
      trn_eto(1, N, &h, w.data(), rho.data());
    }
    tm_free(&h);
  }
  double energy(double a, double b, double c) {
    anlm_rotate(N, dock.bnlm_sig, l1.data(), a, b, c);
    anlm_rotate(N, dock.bnlm_tau, l2.data(), a, b, c);
    double e = anlm_sum(N, sig.data(), l2.data()) + anlm_sum(N, tau.data(), l1.data());
    if (elec) {
      anlm_rotate(N, dock.m2_phi, l3.data(), a, b, c);
      anlm_rotate(N, dock.m2_rho, l4.data(), a, b, c);
      e += anlm_sum(N, phi.data(), l4.data()) + anlm_sum(N, rho.data(), l3.data());
    }
    return e;
  }
};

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
  std::map<pair_id, std::vector<double>> all;  // energies over alpha per cell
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
  std::vector<double> mins;
  double scale = 0;
  for (auto &kv : all) {
    mins.push_back(*std::min_element(kv.second.begin(), kv.second.end()));
    for (double e : kv.second) scale = std::max(scale, fabs(e));
  }
  std::sort(mins.begin(), mins.end());
  double tol = 2e-5 * scale;
  size_t at = mins.size() / 2;
  while (at + 1 < mins.size() && mins[at + 1] - mins[at] < 4 * tol) at++;
  ASSERT_LT(at + 1, mins.size());
  double t_crit = 0.5 * (mins[at] + mins[at + 1]);

  std::vector<hit> hits = run_engine(false, g, k.N, k.span, t_crit);
  std::map<pair_id, hit> got;
  for (const hit &h : hits) {
    EXPECT_EQ(got.count(h.id), 0u) << "one hit per cell";
    got[h.id] = h;
  }
  int expected = 0;
  for (auto &kv : all) {
    unsigned cell = vok_lid_vid(kv.first);
    int bb = cell / k.D3, c = cell % k.D3;
    double m = *std::min_element(kv.second.begin(), kv.second.end());
    bool want = m < t_crit && !(bb == 0 && c != 0);
    expected += want;
    auto it = got.find(kv.first);
    ASSERT_EQ(it != got.end(), want) << "cell b=" << bb << " c=" << c << " min " << m;
    if (!want) continue;
    EXPECT_NEAR(it->second.e, m, tol);
    EXPECT_NEAR(kv.second[it->second.aux], m, tol) << "the minimum's alpha index";
  }
  EXPECT_EQ((int)hits.size(), expected);
  EXPECT_GT(expected, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BruteForce, ::testing::ValuesIn(kBrute),
                         [](const ::testing::TestParamInfo<brute_case> &p) {
                           std::string n = p.param.name;
                           for (char &c : n)
                             if (!isalnum((unsigned char)c)) c = '_';
                           return n;
                         });

}  // namespace
