// The five-dimensional FFT search engine ("5D Mega Memory").
//
// Only the distance is iterated: for each separation R one 5D complex FFT
// scores every receptor orientation (beta_r, gamma_r) against every ligand
// orientation (alpha, beta, gamma) at once. With P the receptor's complex
// coefficients (unrotated), Q the ligand's and T^v the z-translation by -R
// for |m| = v, the receptor turned by (0, beta_r, gamma_r) and moved, then
// correlated with the ligand turned by (alpha, beta, gamma), gives
//   E = Re sum S[(l1,m''),(l2,m')][|m|] d^l1_{m m''}(beta_r) e^(i m'' gamma_r)
//          e^(-i m alpha) d^l2_{m m'}(beta) e^(-i m' gamma),
//   S[(l1,m1),(l2,m2)][v] = sum_{n,k} T^v[(k,l2),(n,l1)] conj P(n,l1,m1) Q(k,l2,m2),
// the coupling table that sm_load builds once per distance. With the Fourier
// forms of d^l over the beta samples (the LM tables of the 3D engine) the
// sum is a plain 5D DFT over the transform indices (p, q, a, b, c) of
//   F[p, m1, a, b, c] = sum_l2 Y_p[m1][l2,a,c] LMl[b][l2,a,c],
//   Y_p[m1][l2,a,c]   = sum_l1 LMr[p][l1,a,-m1] S[(l1,-m1),(l2,c)][|a|],
// m1 = -m'' the receptor gamma frequency (phase 1 folds in the receptor's
// beta once per slab p, phase 2 spreads it over the ligand's axes).
//
// After the transform every cell (p, q, b, c) keeps its lowest real part over
// alpha; cells below t_crit are hits (search pass: receptor id p D2 + q,
// ligand id b D5 + c; scan pass: ids from the caller's tables). Cells with
// p = 0, q != 0 or b = 0, c != 0 repeat the orientation at q = 0 or c = 0
// and are skipped. Shape set 1 plus, with correlation type 1, the
// electrostatic phi . rho + rho . phi enter, in both passes.
//
// Reads the docking run state `dock` (coefficients, r12_delta, vid_zero,
// nh_sea and nc_sea for the start energy; sets aborting) and the solution
// buffer (t_crit). Every table, the transform buffer (D1..D5 complex floats)
// and the plan are guarded blocks of the call, freed before it returns;
// nothing is allocated in the distance loop. Records fft_min, fft_max,
// fft_dim of six ints: word 0 distance, words 1-5 receptor beta, receptor
// gamma, ligand alpha, ligand beta, ligand gamma. Runs in the lead only.
#pragma once

#include "vok_zlm.h"

#include <cstdint>

// Figures of the last call: transforms done, the fourth plan code used (7
// from 5 distance steps on, else 0), hits kept; times in seconds (set-up,
// translation matrices, sm_load, phases 0-2 of the fill, transform without
// set-up, scan); products of phases 1 and 2 over all transforms.
struct fft5d_stats {
  int transforms, plan_code4, hits;
  double setup, matrices, sm_load, phase0, phase1, phase2, fft, scan;
  double products1, products2;
};
void vok_fft5d_last_stats(fft5d_stats *out);

// Debug level of the timing lines (0 none).
void vok_fft5d_debug(int level);

// One pass. scan non-zero: scan pass, ids from rec_ids (D1 x D2, p D2 + q)
// and lig_ids (D4 x D5, b D5 + c); hits by push_scan, else push_search(id,
// a, E, E, 0). rec_span, lig_span: ranges of the two beta axes (radians).
// Stops when the progress hook asks (dock.aborting set). 0, or -1 when
// memory or a translation was lacking (reported).
int vok_5d_search(int N, int scan, const int *fft_min, const int *fft_max, const int *fft_dim,
                  const int32_t *rec_ids, const int32_t *lig_ids, double rec_span, double lig_span);

// Layout of the coupling tables for order N (L = N - 1). S: a block of
// min(l1, l2) + 1 values (v = |m|) per pair of harmonics, at
// s_off[(l1^2+l1+m1) N^2 + l2^2+l2+m2]; X: the same per row (l1, m1) and
// column (k, l2), l2 < k <= N, at x_off[(l1^2+l1+m1) N(N+1)/2 + k(k-1)/2 + l2].
// Fills the tables (N^4 and N^3 (N+1) / 2 ints) and returns the sizes in
// complex values through s_size, x_size.
void sm_layout(int N, int *s_off, int *x_off, int *s_size, int *x_size);

// Adds to S the coupling of receptor vector P and ligand vector Q (cnlm form,
// order N) through the packed z-translation T of order N (null: the
// identity). X (x_size values) is work space. L = N - 1. Allocates nothing
// once tm_table(N) is held; -1 when that table cannot be had (reported).
int sm_load(int L, int N, int x_size, const double *T, const complex_value *P, const complex_value *Q,
            const int *x_off, complex_value *X, const int *s_off, complex_value *S);
