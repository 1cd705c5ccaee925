// The docking run state: what one run of the docker keeps between its stages.
//
// A docking run sets up the search kind, the distance grid, the term counts
// and sizes of the expansion order, the rotational sample sets and the work
// arrays once, and then every model pair, search master, engine and kernel
// reads them from here. The one record is `dock` (module state of the docker;
// each process serves one run at a time, and a forked worker task works on
// its own copy as it was at the fork).
//
// Ownership: every pointer below that is not marked "borrowed" is a guarded
// block (vok_vm_get) owned by the record; dock_run_free releases them all,
// closes the translation handles and the twist tables and zeroes the record
// (the counters and settings too). dock_run_alloc_work sizes and allocates
// the work arrays for the final order N from nh_sea and nc_sea, as the driver
// does once per run. The sample sets come from vok_search_samples and are
// handed to the record (it frees them); the flag arrays get one word per
// sample handed out, which may be more than the samples searched. The
// rotation caches are made and freed by vok_rotbuf, the twist tables by
// vok_twist.
//
// Units: angles in radians, separations in Angstrom. Coefficient vectors are
// anlm_coeffs of order N (nv doubles per set), h shape sets or c
// electrostatic sets back to back.
#pragma once

#include "vok_pairid.h"
#include "vok_tm.h"

#include <cstdint>

struct molecule_slot;
struct docking_results;

// Twist tables: the cosines and sines of m k ala for every twist index k and
// every m = -m_range..m_range (row k, entry m + m_range), ala = 2 pi / n.
// The matcher keeps one of its own; the kernels take the table they are given.
struct twist_table {
  int n;            // twist samples (rows); 0 when none are held
  int m_range;      // largest |m| of a row
  int m_stride;     // 2 m_range + 1 doubles per row
  double ala;       // twist step 2 pi / n
  double *ca, *sa;  // n x m_stride cosines and sines
};

// Largest twist count whose arrays the run holds (the FFT goes up to 2^8).
enum { DOCK_TWIST_MAX = 256 };

// The merged list of the best orientations of every docked pair (parallel
// arrays of `capacity` entries, `count` used).
struct dock_tops {
  int count, capacity;
  uint32_t *pair;             // receptor model << 16 | ligand model
  pair_id *id;
  uint16_t *alpha;            // twist sample index
  int16_t *bumps;             // -1 when not computed
  float *e_total, *e_shape, *e_force, *v_shape, *v_clash, *r12;
  float *angles;              // 5 per entry: ligand alpha, beta, gamma, receptor beta, gamma
};

struct dock_run {
  // --- Search kind (copied from the search settings) -------------------------
  int problem_type, correlation_type;
  int docking_fft;            // FFT mode 1, 3 or 5
  int search_mode;            // 0 6D, 1 ligand translation, 2 ligand orbit
  int docking_refine;         // post-processing level 0..3
  int check_threefold;

  // --- Term counts and sizes of the final order N ----------------------------
  int nh_sea, nc_sea;         // shape-like and electrostatic sets of the search
  int nh_scan, nc_scan;       // of the coarse scan: 1 and 0
  int order;                  // N
  int nv;                     // N(N+1)(2N+1)/6
  int nh, nc;                 // doubles per shape or electrostatic row (>= 1); the rotation
                              // caches set them for the order of their stage
  int m_range, m_stride;      // N - 1 and 2N - 1

  // --- Correlation scales of this run (from the factors at its start) ---------
  double es_scale, ee_scale, pp_scale;

  // --- Distance grid -----------------------------------------------------------
  double r12_delta;           // step
  double r12_zero;            // start separation on the grid
  pair_id vid_zero;           // rotation ids 0 at r12_zero
  int n_mini;                 // sub-steps of the final refinement per step
  double r12_mini;            // sub-step length

  // --- Limits and counters -----------------------------------------------------
  int max_solutions, max_refine, min_search, max_search, min_scan, max_scan;
  int docked_pairs, expected_pairs;
  int aborting;               // non-zero once the progress hook asked to stop
  int found_zero;             // the start orientation was among a stage's hits

  // --- Slots and results (borrowed) ----------------------------------------------
  molecule_slot *m1_ptr, *m2_ptr;
  docking_results *docking_ptr;

  // --- Rotational sample sets and their flags ----------------------------------
  // (beta, gamma) float pairs; sample 0 is the identity orientation. Flags:
  // -1 not needed, -2 needed but rotated when used, k >= 0 row k of the cache.
  float *ar_samples, *al_samples;
  int n_ar, n_al;             // samples searched (the flags may hold more words)
  int32_t *ar_flags, *al_flags;
  double ar_range, al_range;  // largest beta searched on each side

  // --- Rotation caches (rows of nh or nc doubles) -------------------------------
  double *anlm_sas, *anlm_tas, *anlm_pas, *anlm_ras;  // receptor sigma, tau, phi, rho
  double *bnlm_sas, *bnlm_tas, *bnlm_pas, *bnlm_ras;  // ligand
  int nr_rows, nl_rows;       // rows held

  // --- Twist evaluation ----------------------------------------------------------
  twist_table twist;          // ala, ca, sa
  double *t_twist, *s_twist, *e_twist, *w_twist;  // DOCK_TWIST_MAX doubles each
  unsigned char *b_twist, *b_peaks;               // DOCK_TWIST_MAX bytes each
  double *lam1, *lam2;        // m_stride doubles: reduction work
  double *fsh1, *fsh2;        // N x max(nh_sea, 1): twist series of the shape sets
  double *fsc1, *fsc2;        // N x max(nc_sea, 1): of the electrostatic sets

  // --- Coefficient vectors -------------------------------------------------------
  double *t1nlm, *t2nlm;                          // max(nh, nc)
  double *anlm_sig, *anlm_tau, *bnlm_sig, *bnlm_tau;  // nh each
  double *m1_sig, *m1_tau, *m2_sig, *m2_tau;
  double *anlm_phi, *anlm_rho, *bnlm_phi, *bnlm_rho;  // nc each
  double *m1_phi, *m1_rho, *m2_phi, *m2_rho;
  // The receptor model's own shape, potential and charge-density vectors
  // (borrowed from its model record for one pair; unscaled).
  const double *m1_base_sig, *m1_base_tau, *m1_base_phi, *m1_base_rho;
  const double *m2_base_sig, *m2_base_tau, *m2_base_phi, *m2_base_rho;
  translation_handle vr, wr;  // shape (GTO) and electrostatic (ETO) translations

  // --- Pair grid -------------------------------------------------------------------
  int fft_dim[6], fft_min[6], fft_max[6];  // distance, rec beta, gamma, alpha, lig beta, gamma
  int mesh_scan[3], mesh_search[3];        // receptor, ligand, twist samples

  dock_tops tops;
};

extern dock_run dock;

// Whether the pass under way was cut short by an abort (the run's, or one
// heard through the progress flag, a lost worker task's included). Such a
// pass prints no summary: its counts and times are part of a pass, and the
// run closes as aborted.
bool dock_pass_cut_short(void);

// Sets order, nv, nh, nc, m_range and m_stride for order N from nh_sea and
// nc_sea, and allocates the work arrays for them (twist arrays, reduction
// work, twist series, coefficient vectors; all zero-filled) and initialises
// vr and wr. Arrays held before are freed first. 0, or -1 when memory ran
// short (reported; what was made is freed) or N is outside 1..33.
int dock_run_alloc_work(dock_run *r, int N);
// Grows the merged list by `more` entries, contents kept. 0 or -1 (reported;
// the list is unchanged).
int dock_tops_grow(dock_tops *t, int more);
// Frees everything the record owns (work arrays, sample sets and flags,
// rotation caches, twist tables, the merged list, translation handles) and
// zeroes it. Safe on a zeroed record.
void dock_run_free(dock_run *r);
