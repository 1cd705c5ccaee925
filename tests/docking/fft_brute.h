// The explicit correlation that the FFT engines must reproduce: receptor
// turned (anlm_rotate) and translated (the packed translation matrix), ligand
// turned by Euler angles, then plain dot products of the coefficient vectors.
#pragma once

#include "vok_anlm.h"
#include "vok_dock_state.h"
#include "vok_jab.h"
#include "vok_tm.h"

#include <gtest/gtest.h>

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
