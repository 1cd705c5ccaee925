// The matching driver: superposes the molecules of the receptor and ligand
// slots by one expansion of each (shape skin, charge density or potential)
// over every chosen model pair, and keeps the best orientations as
// docking_solution records, exactly as a docking run stores them, so that
// display, clustering and saving treat both alike.
//
// Per model pair (vok_match_pair) the receptor vector a and the ligand vector
// b are scaled so that a . b = -1000 for a perfect overlap (a x -1000 /
// (|a| |b|)); an optional low-order scan keeps the best twist of every
// (distance, receptor sample, ligand sample), a picker revisits the best of
// those at the final order, or, without a scan, a main search covers the
// whole grid (vok_matcher.h). The best orientations of every pair go to the
// cross-pair store, which the driver ranks at the end; it keeps
// trunc(sqrt(pairs matched) x max solutions) of them.
//
// Module state: the matcher record (vok_matcher.h) and this module's store
// of kept orientations and borrowed slots live for one vok_matcher call and
// are freed before it returns. The sample counts searched are the ones
// requested (vok_search_samples); separations are Angstrom, angles radians.
#pragma once

#include "vok_molecule.h"
#include "vok_search_settings.h"

// Runs a matching of receptor slot against ligand slot with settings p and
// fills results (emptied first). Kinds (p->search_mode): 2 charge density,
// 3 potential, any other shape. A failure (bad step, no coefficients, an
// empty sample set) ends the run with 0 solutions and a message.
void vok_matcher(const search_params *p, docking_results *results, molecule_slot *receptor,
                 molecule_slot *ligand);
// The "Test" kind: fits the rotation between model 1's interior-skin
// expansions of the ligand and the receptor and stores it as the one
// solution (ligand alpha, beta, gamma; all else zero).
void vok_matcher_test(const search_params *p, docking_results *results, molecule_slot *receptor,
                      molecule_slot *ligand);

// Matches receptor model rm with ligand model lm of the slots of the running
// vok_matcher and appends its kept orientations to the store; the scan with
// n_scan twists at scan_order (none when 0 or less), the final pass with
// n_alpha twists at final_order over distance indices d0..d1. Returns the
// progress hook's answer (non-zero: abort).
int vok_match_pair(int rm, int lm, int scan_order, int final_order, int nr, int nl, int n_scan, int n_alpha,
                   int d0, int d1, int working, double range_r, double range_l, double range_a);

// The search size limit for the first nr receptor and nl ligand samples of
// the matcher's sample sets searched up to the given beta ranges: a factor
// f(n) per side (141 up to 492 samples, 158 to 642, 173 to 720, 187 to 1279,
// 200 beyond) times the share k / n of samples within range, the product
// rounded up to a multiple of 1000, at least 10000, at most INT_MAX rounded
// down to a thousand.
int vok_matcher_range(int nr, int nl, double range_r, double range_l);
// Sets max_search from vok_matcher_range and derives min_search (/5),
// max_refine (/20), min_scan (max(400 min_search, 10000)) and max_scan
// (min(400 min_search, 800000)) in the matcher record.
void vok_matcher_limits(int nr, int nl, double range_r, double range_l);
// The samples within range on each side times nd distances into *total, the
// twist samples of the window into *n_alpha_used; prints
// "\nNr, Nl, Na, Nd = %d %d %d %d\n".
void vok_matcher_count(int nr, int nl, int n_alpha, int nd, double *total, int *n_alpha_used, double range_r,
                       double range_l, double range_a);

// The summary table of a multi-model run.
void print_match_header(void);
// One row: nothing for a negative RMS or one above 6.0; the RMS in the left
// column up to 4.0, else the right.
void print_match_rms(int k, int bumps, double e_total, double e_shape, double e_force, double rms);
