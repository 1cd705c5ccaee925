// What the docking-engine benchmarks share: the run state on the 812-point
// sample sets (812 poles and their 1620 dual nodes each side), and the timed
// loop of one in-place complex transform by FFTW or by Vok's own engine.
#pragma once

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <random>

#include "vok_anlm.h"
#include "vok_dft.h"
#include "vok_dock_state.h"
#include "vok_log.h"
#include "vok_platonic.h"
#include "vok_vm.h"

inline int bench_drop_messages(const char *) { return 0; }

// A fresh quiet run for order N and engine fft, with one shape set in the
// search and nh_scan in the scan: the work arrays, both 812-point sample sets
// with cleared flags and the full range of angles. False when memory runs out.
inline bool bench_dock_run(int N, int fft, int nh_scan) {
  vok_logger_callback(bench_drop_messages);
  dock_run_free(&dock);
  setup_platonic();
  dock.nh_sea = 1;
  dock.nh_scan = nh_scan;
  dock.docking_fft = fft;
  if (dock_run_alloc_work(&dock, N) != 0) return false;
  dock.n_ar = platonic_samples(812, &dock.ar_samples);
  dock.n_al = platonic_samples(812, &dock.al_samples);
  dock.ar_flags = (int32_t *)vok_vm_get_0(sizeof(int32_t) * dock.n_ar);
  dock.al_flags = (int32_t *)vok_vm_get_0(sizeof(int32_t) * dock.n_al);
  if (!dock.ar_flags || !dock.al_flags) return false;
  dock.ar_range = dock.al_range = 3.141592653589793 + 0.001;
  return true;
}

// Random shape vectors for both molecules at order N, each order n scaled by
// 1/n so the higher orders weigh less, as in a real expansion.
inline void bench_random_shapes(int N, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (double *v : {dock.m1_sig, dock.m1_tau, dock.bnlm_sig, dock.bnlm_tau})
    for (int n = 1; n <= N; n++)
      for (int i = anlm_index(n, 0, 0); i < anlm_size(n); i++) v[i] = u(g) / n;
}

// Times one forward transform of rank dims (n points in all) in place on
// random data, by FFTW (measured plan) when fftw is set, else by vok_dft.
inline void time_transform(benchmark::State &state, bool fftw, int rank, int *dims, int n) {
  fftwf_complex *x = fftwf_alloc_complex(n);
  fftwf_plan fp = fftw ? fftwf_plan_dft(rank, dims, x, x, FFTW_FORWARD, FFTW_MEASURE) : nullptr;
  dft_plan *kp = fftw ? nullptr : vok_dft_open(5, 1, 4, 7, rank, dims, x);
  std::mt19937 g(3);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int i = 0; i < n; i++) x[i][0] = u(g), x[i][1] = u(g);
  for (auto _ : state) {
    if (fftw)
      fftwf_execute(fp);
    else
      vok_dft_execute(kp);
    benchmark::DoNotOptimize(x);
  }
  state.SetLabel(fftw ? "FFTW" : "KISS");
  state.SetItemsProcessed(state.iterations() * (int64_t)n);
  if (fp) fftwf_destroy_plan(fp);
  vok_dft_close(kp);
  fftwf_free(x);
}
