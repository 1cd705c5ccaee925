// Rotation caches: the coefficient vectors of every needed rotational sample,
// turned once per stage, and the map from an FFT angle grid to the samples.
//
// A search correlates the receptor turned by (0, beta_i, gamma_i) of each
// receptor sample with the ligand turned by (0, beta_j, gamma_j) of each
// ligand sample (the twist alpha is evaluated separately). Turning the
// vectors once per stage and keeping them as cache rows makes every
// correlation a set of dot products. The receptor rows hold m1_sig, m1_tau
// (h shape sets, `nh` doubles a row) and m1_phi, m1_rho (c electrostatic
// sets, `nc` doubles); the ligand rows bnlm_sig, bnlm_tau, m2_phi, m2_rho.
// The flags of the run (ar_flags, al_flags) say where each sample is: -1 not
// needed, -2 needed but turned when used (the receptor cache is given up
// first when the machine's memory is short), k >= 0 row k. Ligand caches are
// kept in search mode 0 only (modes 1 and 2 turn the ligand per receptor
// sample). Rotations go through rot_gto and rot_eto.
//
// The caches are guarded blocks owned by the run state `dock`;
// free_rot_buffers (or dock_run_free) releases them. The physical memory
// figure is vok_mb_memory(), which tests may override.
//
// At the largest orders the turning takes seconds, so it reports to the
// progress hook under the stage of the pass the caches prepare (4 a scan, 3
// a search or a refinement; that pass's bar stays at its start) and stops
// at the next row when an abort is asked for.
#pragma once

#include <cstdint>

// Sets nh = max(1, nv h) and nc = max(1, nv c) for order N, flags the
// samples whose beta lies within the run's range on each side (of the first
// nr receptor and nl ligand samples; the rest -1), chooses between caching
// every needed receptor sample and turning them when used by the memory
// estimate, reports the sizes and makes the caches, reporting under `stage`.
// 0; -1 when the caches could not be made (reported; the flags then stand,
// the caches are freed); 1 when an abort stopped the turning (dock.aborting
// set, the caches freed, nothing more said).
int setup_rot_buffers(int h, int c, int N, int nr, int nl, int stage = 3);
// The same for a refinement (stage 3): a sample is needed only when one of
// the m ids names it as receptor or ligand.
int reset_rot_buffers(int h, int c, int N, int nr, int nl, int m, const uint32_t *ids);
// Frees the old caches, allocates rows for the flagged samples and fills
// them, reporting under `stage`; prints the time taken. 0, -1 or 1 as
// setup_rot_buffers.
int alloc_rot_buffers(int h, int c, int N, int nr, int nl, int stage = 3);
// Frees the caches; the flags stay.
void free_rot_buffers(void);
// Warns that the machine has less memory than the mb this calculation needs.
void small_memory_warning(int mb);

// A new nb x ng table (row-major, i ng + j; the caller frees it with
// vok_vm_free) of the sample nearest, by squared distance of unit vectors, to
// the grid direction beta = i range_b / nb, gamma = j range_g / ng; the first
// lowest wins, and every entry is 0 when ns < 2. Samples are (beta, gamma)
// float pairs. Null when nb or ng is below 1 or memory is short (reported).
int32_t *grid2mesh(double range_b, double range_g, int nb, int ng, int ns, const float *samples);
