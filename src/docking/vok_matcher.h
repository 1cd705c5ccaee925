// The matcher's search passes: superposing two molecules by correlating one
// expansion of each over a six-dimensional rigid-body search.
//
// The receptor vector a is turned by (0, beta_r, gamma_r) of a receptor
// sample and moved by -R along z; the ligand vector b is turned by
// (alpha, beta_l, gamma_l). The score of that orientation is the plain dot
// product a' . b'; the pair driver scales a so that a perfect match scores
// -1000, and lower is better. The twist alpha mixes only the pair (m, -m) of
// each (n, l), so for fixed (R, r, l) the score is a Fourier series in alpha
// (vok_matcher_reduce, vok_twist.h) resolved at all n twist samples at once.
//
// Passes (one receptor-model, ligand-model pair at a time):
// - the scan keeps, per (distance, receptor sample, ligand sample), the one
//   lowest twist of the window;
// - the main search keeps every local twist minimum of every orientation;
// - the picker revisits only the ids a scan kept (sorted, so that one
//   translation serves a run of equal distance and one receptor turn a run
//   of equal receptor sample) and keeps every local twist minimum.
// Each has a forked variant: worker tasks take distance index d (scan,
// search) or span s of equal distance code (picker) when d or s mod ntask is
// theirs and stream every result through the scan hit block (vok_solutions);
// the lead does no search work and keeps what falls under the threshold. The
// forked variants report progress but never stop on an abort request: the
// tasks always run to their end. A kept result is (pair_id, twist index,
// score), the id packing (ligand sample, receptor sample, distance code of R).
//
// Module state: the one record `matcher` (per process; a forked task works on
// its copy as it was at the fork) holds the sizes of the final order N, the
// scaled vectors, the sample sets and flags, the rotation buffers, the twist
// table and the counters. Every pointer in it is a guarded block owned by the
// record (the sample sets too, once handed to it); vok_matcher_free_run
// releases all. The solution buffer is private to this module: it is sized by
// vok_matcher_buffer, filled by the passes with results strictly under the
// threshold `s_crit` (which every cull lowers; the driver sets it once per
// pair; the buffer itself turns away the rest) and emptied by
// vok_matcher_fetch. Rotation buffers hold one turned vector of the pass
// order per needed sample; flags: -1 not needed, -2 receptor turned on the fly
// (the machine's memory is short), k >= 0 row k.
//
// Vectors are anlm_coeffs (vok_anlm.h): the layout of order N' < N is the
// first anlm_size(N') entries of order N, so the scan reads the same vectors
// at its lower order. Angles in radians, separations in Angstrom.
#pragma once

#include "vok_dock_state.h"
#include "vok_pairid.h"
#include "vok_tm.h"

#include <cstdint>

struct match_run {
  // --- Sizes of the final order N and the translation basis -------------------
  int N, m_max, m_stride, nc;  // N - 1, 2N - 1, N(N+1)(2N+1)/6
  int basis;                   // 1 Gauss-Laguerre (shapes), 0 exponential-Laguerre
  int twist_cap;               // twist samples the twist arrays can hold

  // --- Sample sets, flags and rotation buffers ----------------------------------
  float *ar_samples, *al_samples;  // (beta, gamma) float pairs; sample 0 unturned
  int n_ar, n_al;                  // samples searched (the flags may hold more words)
  int32_t *ar_flags, *al_flags;
  double *anlm_rot, *bnlm_rot;     // rows of anlm_size(rot_order) doubles
  int rot_order;                   // order of the rows held (0 when none)

  // --- Distance grid ----------------------------------------------------------------
  double r12_delta, r12_zero;
  pair_id vid_zero;                // receptor 0, ligand 0, distance code of r12_zero

  // --- Vectors and per-orientation scratch ---------------------------------------------
  double *m1_vector, *m2_vector;   // scaled receptor and ligand expansions, nc each
  double *m1_anlm, *tnlm;          // turned and moved receptor, turn on the fly
  double *lambda1, *lambda2;       // m_stride each: reduction work
  double *fsq1, *fsq2;             // N each: twist series
  double *s_twist;                 // twist_cap scores
  unsigned char *b_peaks;          // twist_cap minimum marks
  translation_handle tr;
  twist_table twist;               // ala, ca, sa of the current twist count

  // --- Threshold, limits and counters ----------------------------------------------------
  double s_crit;                   // only scores strictly below are kept
  int max_search, min_search, max_refine, min_scan, max_scan;
  double expected_pairs, matched_pairs, expected_scans, expected_searches;
  double grand_total_lores, grand_total_hires;  // twist evaluations of scans, final passes
  int aborting;
  int mode;                        // 1 shape, 2 charge density, 3 potential

  // --- Bookkeeping of the last pass -------------------------------------------------------
  double s0;                       // score of the start orientation
  int found_zero;                  // vid_zero was kept
  int rank;                        // 1 + scores below s0 of other ids
};

extern match_run matcher;

// --- Run state -------------------------------------------------------------------------------
// Sets the sizes for order N (1..33), allocates the vectors and scratch (zero-
// filled; twist arrays for max(n_alpha, 64) samples) and initialises the
// translation; what r held is freed first. 0, or -1 (reported; r freed).
int vok_matcher_alloc_work(match_run *r, int N, int n_alpha);
// Frees everything r owns (also the solution buffer and the twist table) and
// zeroes it. Safe on a zeroed record.
void vok_matcher_free_run(match_run *r);

// --- Solution buffer -----------------------------------------------------------------------
// A buffer for twice `size` results (size below 1 counts as 1); prints
// "Working buffer for %d orientations: (%dMb)\n". 0 or -1 (reported).
int vok_matcher_buffer(int size);
// Culls (when more than half full: s_crit becomes the score at rank
// capacity / 2 and only results strictly below it stay), hands out new
// guarded copies ranked by score, then id, then twist (vok_rank_hits: the
// same list for any order the results came in; the caller frees them) and
// frees the buffer.
// An empty buffer gives the one entry (vid_zero, 0, 0.0). The count, or -1
// when memory is short (outputs null).
int vok_matcher_fetch(pair_id **ids, uint16_t **twists, float **scores);
// Frees the buffer.
void vok_matcher_buffer_free(void);
// Ranks the n scores, prints where the start orientation stands
// (vok_matcher_stats), puts the first `keep` ids and twists in score order at
// the front of their arrays (the scores stay as they were) and prints
// "\nRetaining top %d solutions.\n". 0 or -1 (memory; nothing changed).
int vok_matcher_cull(int keep, int n, pair_id *ids, uint16_t *twists, const float *scores);
// Prints the rank of vid_zero among the n results taken in `order` and the
// score range.
void vok_matcher_stats(int n, const pair_id *ids, const uint16_t *twists, const float *scores, const int *order);

// --- Rotation buffers and twist tables ---------------------------------------------------------
// Flags the first nr receptor and nl ligand samples whose beta is within the
// ranges, keeps every receptor row only when memory allows, reports and turns
// the scaled vectors at order N into the buffers. 0 or -1 (reported).
int vok_matcher_rot_setup(int N, int nr, int nl, double range_r, double range_l);
// The same for the m ids a picker will revisit: a sample is needed only when
// one of them names it.
int vok_matcher_rot_survivors(int N, int nr, int nl, int m, const pair_id *ids);
// Frees the rotation buffers; the flags stay.
void vok_matcher_rot_free(void);
// The twist table of n twists at |m| <= m_max (and the FFT tables of 32..256
// points). 0 or -1 (reported; also when n exceeds twist_cap).
int vok_matcher_alpha_cache(int n);
// The twist scores E of the window of n_used twists (all n when n_used = n)
// from the series fsq1, fsq2 of order N, on the current table: by FFT on the
// full circle from order 15 (search) or 16 (scan), directly otherwise.
void vok_alpha_search(int N, int n, int n_used, const double *fsq1, const double *fsq2, double *E);
void vok_alpha_scan(int N, int n, int n_used, const double *fsq1, const double *fsq2, double *E);

// --- Passes ----------------------------------------------------------------------------------------
// 1 when the forked variants are to run: worker tasks are configured and
// shared work block 2 exists.
int vok_matcher_forks(void);
// Scan and main search over distance indices d0..d1 (R = d r12_delta), the
// first nr receptor and nl ligand samples whose flags allow, n twist samples
// of which the window of n_used is evaluated. The table must be of n twists
// and the rotation buffers of this order. Results go to the solution buffer.
// 0, or -1 (reported) when the state does not fit or a translation or memory
// failed. A serial pass stops at an abort request (matcher.aborting = 1).
int vok_matcher_scan(int N, int nr, int nl, int n, int n_used, int d0, int d1);
int vok_matcher_scan_fork(int N, int nr, int nl, int n, int n_used, int d0, int d1);
int vok_matcher_search(int N, int nr, int nl, int n, int n_used, int d0, int d1);
int vok_matcher_search_fork(int N, int nr, int nl, int n, int n_used, int d0, int d1);
// The picker over m kept ids (the rotation buffers from
// vok_matcher_rot_survivors). 0 or -1 as above.
int vok_matcher_picker(int N, int n, int n_used, int m, const pair_id *ids);
int vok_matcher_picker_fork(int N, int n, int n_used, int m, const pair_id *ids);
