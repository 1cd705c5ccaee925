// Correlation factors and the sizes a search derives from its settings.
//
// The search_params record and its docking and matching blocks (ds, ss) are
// declared below this layer (vok_search_settings.h), since the coefficient
// code reads them too; this module holds what only the searches use.
//
// The module owns the correlation factors (T, Z, F, E, G, Q, P), which live
// for the whole program, and the three scales derived from them: es_scale for
// the receptor's shape vectors, ee_scale for electrostatics and pp_scale for
// pair potentials. A changed factor holds for every later run; the docker
// recomputes the scales at the start of each run.
//
// It also sets out the rotational samples a search walks (vok_search_samples)
// and gives three sizes: the final-search buffer for a pair of rotational
// sample sets (vok_docker_range), the FFT size for an angular step
// (vok_fft_bandlimit) and the block-offset table of per-l rotation blocks
// (lumv_make, whose table the caller frees with vok_vm_free).
#pragma once

#include "vok_search_settings.h"

#include <cstdint>

// --- Correlation factors -----------------------------------------------------
struct correlation_factors {
  double t, z, f, e, g, q, p;        // the factors
  double ee_scale, pp_scale, es_scale;  // T x 6.0303, Z x 4.184, -0.001 x G
};

// The factors and scales now in force.
const correlation_factors *vok_correlation(void);
// Recomputes the three scales from the factors (each run starts with this).
void vok_correlation_rescale(void);
// Puts every factor back to its start value (T 1, Z 5, F 0.6, E 0.2, G 700,
// Q 11, P 0) and rescales.
void vok_correlation_reset(void);

// Each sets one factor and prints "Setting Factor X = %.2lf\n"; T, Z and G
// also update the scale that follows from them.
void anlm_cross_t(double v);
void anlm_cross_z(double v);
void anlm_cross_f(double v);
void anlm_cross_e(double v);
void anlm_cross_g(double v);
void anlm_cross_p(double v);
void anlm_cross_q(double v);

// --- Sizes -------------------------------------------------------------------
// The rotational samples of a search for a requested set size n.
// platonic_samples hands out set n followed by its dual; the search walks the
// first n of them (the one identity sample for n <= 1), and the dual only
// widens the flag array, which gets a zero word for every pair handed out.
// Returns the number of samples to search; 0 when there is no set of n
// (reported) or memory ran short, with *samples and *flags null. The caller
// frees both blocks (vok_vm_free).
int vok_search_samples(int n, float **samples, int32_t **flags);
// How many of the first n samples ((beta, gamma) float pairs) have beta <=
// range, the ones a search walks; 0 without samples.
int vok_samples_in_range(const float *samples, int n, double range);

// Size of the final search buffer for the receptor and ligand sample sets
// (nr and nl (beta, gamma) float pairs) searched up to the given beta ranges:
// per side a factor k of the set size (141, 158, 173, 200 up to 642, 812,
// 1002, 1442 samples; 200 sqrt(n / 1442) beyond) times the share of samples
// with beta <= range, the product rounded up to a multiple of 1000 and kept
// within [10000, 30000]. An empty side counts as no samples in range.
int vok_docker_range(const float *ar_samples, int nr, const float *al_samples, int nl,
                     double receptor_range, double ligand_range);

// FFT size for an angular step in radians: the size of the nearest tabulated
// step (5.5 to 15 degrees); on a tie the entry met first wins, starting from
// 7.5 degrees.
int vok_fft_bandlimit(double step);

// Block-offset table for l = 0..L: entry l^2 + l + m holds the offset of the
// (2l+1)^2 block of (l, m), blocks laid out in that order. Returns the total
// element count, the sum of (2l+1)^3; -1 after an error (L < 0, a total too
// large for 32 bits, no memory), with *table null.
int lumv_make(int L, int32_t **table);
