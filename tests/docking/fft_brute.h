// The explicit correlation that the FFT engines must reproduce: receptor
// turned (anlm_rotate) and translated (the packed translation matrix), ligand
// turned by Euler angles, then plain dot products of the coefficient vectors.
#pragma once

#include "vok_anlm.h"
#include "vok_dock_state.h"
#include "vok_jab.h"
#include "vok_pairid.h"
#include "vok_tm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <string>
#include <vector>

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
  void receptor(int i, double R) { receptor_at(dock.ar_samples[2 * i], dock.ar_samples[2 * i + 1], R); }
  // The receptor turned by (0, b, c) and moved by -R along z.
  void receptor_at(double b, double c, double R) {
    std::vector<double> w(anlm_size(N));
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

// The explicit energies of each cell over the alpha samples, by pair id.
typedef std::map<pair_id, std::vector<double>> cell_energies;

// A cut-off between two cell minima well clear of both: from the median cell
// minimum upwards, the first gap of at least 4 tol, where tol is 2e-5 of the
// largest energy. False when no such gap exists.
inline bool cell_cutoff(const cell_energies &all, double *t_crit, double *tol) {
  std::vector<double> mins;
  double scale = 0;
  for (auto &kv : all) {
    mins.push_back(*std::min_element(kv.second.begin(), kv.second.end()));
    for (double e : kv.second) scale = std::max(scale, fabs(e));
  }
  std::sort(mins.begin(), mins.end());
  *tol = 2e-5 * scale;
  size_t at = mins.size() / 2;
  while (at + 1 < mins.size() && mins[at + 1] - mins[at] < 4 * *tol) at++;
  if (at + 1 >= mins.size()) return false;
  *t_crit = 0.5 * (mins[at] + mins[at + 1]);
  return true;
}

// The engine's hits against the explicit energies: one hit per cell, and
// exactly the cells whose minimum is below t_crit and that skip(id) does not
// pass over (an orientation another cell already stands for), each with the
// minimum's energy and alpha index. describe(id) names a cell in a failure.
template <class Hit, class Skip, class Describe>
void expect_cell_minima(const std::vector<Hit> &hits, const cell_energies &all, double t_crit, double tol,
                        Skip skip, Describe describe) {
  std::map<pair_id, Hit> got;
  for (const Hit &h : hits) {
    EXPECT_EQ(got.count(h.id), 0u) << "one hit per cell";
    got[h.id] = h;
  }
  int expected = 0;
  for (auto &kv : all) {
    double m = *std::min_element(kv.second.begin(), kv.second.end());
    bool want = m < t_crit && !skip(kv.first);
    expected += want;
    auto it = got.find(kv.first);
    ASSERT_EQ(it != got.end(), want) << "cell " << describe(kv.first) << " min " << m;
    if (!want) continue;
    EXPECT_NEAR(it->second.e, m, tol);
    EXPECT_NEAR(kv.second[it->second.aux], m, tol) << "the minimum's alpha index";
  }
  EXPECT_EQ((int)hits.size(), expected);
  EXPECT_GT(expected, 0);
}

// A parameterised test's name from its case's name, every character that a
// test name may not hold turned into '_'.
struct case_name {
  template <class T>
  std::string operator()(const ::testing::TestParamInfo<T> &p) const {
    std::string n = p.param.name;
    for (char &c : n)
      if (!isalnum((unsigned char)c)) c = '_';
    return n;
  }
};
