// Fills the docking run state as the driver does for one pair: term counts
// and work arrays for an order N, the receptor and ligand sample sets from
// platonic_samples with zeroed flags, the ranges, and coefficient vectors.
// The vectors are random with a decay in n, like a molecule's expansion, and
// made reproducible by a seed. The run is freed when the fixture goes; the
// matrix disk cache is off.
#pragma once

#include "vok_anlm.h"
#include "vok_cache.h"
#include "vok_dock_state.h"
#include "vok_platonic.h"
#include "vok_test_util.h"
#include "vok_vm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

struct run_setup {
  int N = 6;
  int nh_sea = 1, nc_sea = 0;
  int receptor_set = 12, ligand_set = 12;  // platonic set sizes
  int search_mode = 0;
  int correlation_type = 0;
  double receptor_range = 3.141592653589793 + 0.001, ligand_range = 3.141592653589793 + 0.001;
  unsigned seed = 5;
};

// Random anlm values for `sets` sets of order N, each coefficient scaled by
// 1/n so the series decays.
inline void random_anlm(double *v, int sets, int N, std::mt19937 &g) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int j = 0; j < sets; j++)
    for (int n = 1; n <= N; n++)
      for (int l = 0; l < n; l++)
        for (int m = -l; m <= l; m++) v[(size_t)j * anlm_size(N) + anlm_index(n, l, m)] = u(g) / n;
}

// Makes dock what the driver would make; ASSERTs on failure.
inline void fill_run(const run_setup &s) {
  dock_run_free(&dock);
  // Translations are computed afresh: the disk cache keeps them in single
  // precision, so a matrix read back would differ from the one first made,
  // and a test must leave no cache directory behind.
  // The probe that decides the cache directory is pointed at a scratch
  // directory of this process, so no "vok_cache" appears where tests run.
  static scratch_dir cache_probe("vok_dock_cache");
  setenv("VOK_CACHE", cache_probe.path.c_str(), 1);
  vok_cache_reset();
  vok_cache_mode(0);
  setup_platonic();
  dock.nh_sea = s.nh_sea;
  dock.nc_sea = s.nc_sea;
  dock.nh_scan = 1;
  dock.search_mode = s.search_mode;
  dock.correlation_type = s.correlation_type;
  dock.docking_fft = 1;
  ASSERT_EQ(dock_run_alloc_work(&dock, s.N), 0);
  dock.n_ar = platonic_samples(s.receptor_set, &dock.ar_samples);
  dock.n_al = platonic_samples(s.ligand_set, &dock.al_samples);
  ASSERT_GT(dock.n_ar, 0);
  ASSERT_GT(dock.n_al, 0);
  dock.ar_flags = (int32_t *)vok_vm_get_0(sizeof(int32_t) * dock.n_ar);
  dock.al_flags = (int32_t *)vok_vm_get_0(sizeof(int32_t) * dock.n_al);
  dock.ar_range = s.receptor_range;
  dock.al_range = s.ligand_range;
  std::mt19937 g(s.seed);
  int h = s.nh_sea, c = s.nc_sea;
  double *shape[] = {dock.m1_sig, dock.m1_tau, dock.bnlm_sig, dock.bnlm_tau, dock.m2_sig, dock.m2_tau};
  for (double *v : shape) random_anlm(v, h, s.N, g);
  if (c > 0) {
    double *elec[] = {dock.m1_phi, dock.m1_rho, dock.m2_phi, dock.m2_rho};
    for (double *v : elec) random_anlm(v, c, s.N, g);
  }
}

struct run_scope {
  explicit run_scope(const run_setup &s) { fill_run(s); }
  ~run_scope() { dock_run_free(&dock); }
};
