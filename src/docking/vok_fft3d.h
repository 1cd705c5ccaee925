// The three-dimensional FFT search engine, the docking default.
//
// For every separation and every receptor rotational sample one 3D complex
// FFT scores all ligand orientations at once: the transform axes are the
// ligand's Euler angles alpha (the twist), beta and gamma. With the receptor
// turned and translated, Q1 = conj of its complex coefficients and Q2 the
// ligand's, the correlation is
//   E(alpha, beta, gamma) = Re sum_l sum_{m,m'} A_l[m,m'] e^(-i m alpha)
//                           d^l_mm'(beta) e^(-i m' gamma),
//   A_l[m,m'] = sum_n Q1(n,l,m) Q2(n,l,m')
// (shape sigma . tau + tau . sigma from the joined vectors sigma + i tau, plus
// the electrostatic phi . rho + rho . phi with correlation type 1 in a search
// pass). d^l(beta) is written as the Fourier sum over v of G[l,v,m,m']
// e^(-i v beta) (gm_make, from d^l(pi/2)), and each e^(-i v beta) at the n
// beta samples of the span as a sum over the transform index q of
// lambda[v][q] e^(-2 pi i b q / n) (lm_make); so the sum is a plain 3D DFT of
// X[m, q, m'] = sum_l LM[q][l,m,m'] A_l[m,m'].
//
// E is the real part of the transform of X; that of the Hermitian part
// (X[k] + conj X[-k]) / 2 is exactly Re, so two consecutive needed receptor
// samples A and B share one transform of H_A + i H_B, A read from its real
// part and B from its imaginary part (an odd last sample is transformed
// alone, as filled).
//
// Each sample yields, per (beta, gamma) cell, the lowest energy over
// alpha; cells below t_crit become hits (a search pass: pair id of the cell
// index b D3 + c; a scan pass: of the nearest ligand sample). The engines
// correlate shape set 1 plus electrostatics only; probe terms enter through
// the 1D refinement after a scan.
//
// Reads the docking run state `dock` (coefficients, rotation caches and
// flags, sample sets, r12_delta, vid_zero, aborting) and the solution buffer
// (t_crit). Everything an engine builds (tables, G, LM, plan, buffers) is a
// guarded block of the call, freed before it returns; nothing is allocated in
// the distance and sample loops. Records: fft_min, fft_max, fft_dim of six
// ints (word 0 distance, words 3, 4, 5 alpha, beta, gamma); mesh: word 0 is
// the number of receptor samples.
#pragma once

#include "vok_zlm.h"

#include <cstdint>

// Times of the last serial engine call, or of the last worker task in that
// task, or in the lead of a forked call its own set-up and the transforms of
// all its tasks (seconds): set-up (tables, G, LM, plan), fetching the translation
// matrices (once per distance), rotation and translation of the receptor,
// accumulation, fill, transform, scan; and the samples scored (a transform
// serves two).
struct fft3d_times {
  int transforms;
  double setup, matrices, rotate, accumulate, fill, fft, scan;
};
void vok_fft3d_last_times(fft3d_times *out);

// Debug level of the engines' timing lines (0 none); the application sets it.
void vok_fft3d_debug(int level);

// Serial engine: hits to the solution buffer (push_search; a scan hit as
// Etotal = Eshape = E, Eforce 0). Stops when the progress hook asks
// (dock.aborting set). scan non-zero: scan pass, ligand ids from lig_ids
// (D2 x D3, row-major b D3 + c). span: range of the beta axis in radians.
// Returns 0, or -1 when memory or a translation was lacking (reported).
int vok_3d_search(int N, int scan, double progress_total, const int *fft_min, const int *fft_max,
                  const int *fft_dim, const int *mesh, const int32_t *lig_ids, double span);
// Forked engine: worker task t takes distance indices r with r mod ntask = t
// and posts its hits; the lead collects them into the solution buffer. Runs
// to the end whatever the progress hook says. 0 or -1 as above.
int vok_3d_search_fork(int N, int scan, double progress_total, const int *fft_min, const int *fft_max,
                       const int *fft_dim, const int *mesh, const int32_t *lig_ids, double span);

// G[offset[l^2+l+v] + (2l+1)(t+l) + (m+l)] = i^(t-m) d^l_vt(pi/2) d^l_vm(pi/2)
// for l = 0..L: S complex doubles, offsets from lumv_make(L). 0 or -1.
int gm_make(int L, int S, const int32_t *offsets, complex_value **out);
// LM: n rows of T' = (L+1)(4(L+1)^2-1)/3 complex floats; row (q+n) mod n for
// q = lo..hi holds sum over v of G[l,v,t,m] lambda[v][q], lambda[v] being
// the n-point inverse DFT of e^(-i v span j / n) / n. Other rows are zero.
// 0 or -1.
int lm_make(int L, int lo, int hi, int n, const int32_t *offsets, const complex_value *G, complex_float **out,
            double span);
// The lambda table alone: (2L+1) rows of n complex doubles, row u + L,
// entries (q+n) mod n for q = lo..hi (the rest zero). 0 or -1.
int lambda_make(int L, int lo, int hi, int n, double span, complex_value **out);

// --- Pieces shared with the 5D engine ----------------------------------------
// Start of the rotation block of degree l: sum over l' < l of (2l'+1)^2.
inline int fft_block_start(int l) { return l * (4 * l * l - 1) / 3; }
// Wrap table idx[j - lo] = (D + j) mod D for j = lo..hi (a guarded block; null
// when memory is short).
int *fft_wrap_table(int lo, int hi, int D);
// Offset table t[j] = scale idx[j] for j < n (a guarded block; null when idx
// is null or memory is short), turning wrapped indices into strides.
int *fft_scaled_table(const int *idx, int n, int scale);
// o[k] += g[k] a[k] for k = k0..k1 (complex floats): one contiguous run of a
// fill, where the FFT index of a frequency j is j or D + j. Two points a
// step, written out, so that the compiler packs their four products into one
// vector; each sum is formed as in the plain loop, so the results are equal.
inline void fft_madd_run(complex_float *o, const complex_float *g, const complex_float *a, int k0, int k1) {
  int k = k0;
  for (; k < k1; k += 2) {
    float gr0 = g[k].re, gi0 = g[k].im, ar0 = a[k].re, ai0 = a[k].im;
    float gr1 = g[k + 1].re, gi1 = g[k + 1].im, ar1 = a[k + 1].re, ai1 = a[k + 1].im;
    float rr0 = gr0 * ar0, ri0 = gr0 * ai0, rr1 = gr1 * ar1, ri1 = gr1 * ai1;
    float ii0 = gi0 * ai0, ir0 = gi0 * ar0, ii1 = gi1 * ai1, ir1 = gi1 * ar1;
    o[k].re += rr0 - ii0;
    o[k].im += ri0 + ir0;
    o[k + 1].re += rr1 - ii1;
    o[k + 1].im += ri1 + ir1;
  }
  for (; k <= k1; k++) {
    o[k].re += g[k].re * a[k].re - g[k].im * a[k].im;
    o[k].im += g[k].re * a[k].im + g[k].im * a[k].re;
  }
}
// "%dD search found %d/%.0lf within threshold" with the start-guess ending.
void fft_found_line(int dims, int hits, double total, int found);
