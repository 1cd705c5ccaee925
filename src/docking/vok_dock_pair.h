// The model-pair driver and its three search masters.
//
// Inside a run of vok_docker, vok_dock_pair docks one receptor model against
// one ligand model: it scales the two models' expansion vectors into the
// correlation vectors of the run state `dock`, lays out the FFT grid of the
// pair (fft_dim, fft_min, fft_max: six entries indexed 0 distance, 1 and 2
// receptor beta and gamma, 3 twist alpha, 4 and 5 ligand beta and gamma) and
// the two rotational meshes (receptor, ligand and twist sample counts of the
// scan and of the final stage), hands the search to a master, and then
// decodes, filters (three-fold check), refines, rescores and appends the
// pair's best orientations to the run's merged list dock.tops.
//
// A master runs an optional coarse scan at the scan order and then the final
// search at order N, or, after a scan, the one-dimensional refinement of the
// resampled scan hits; the forked engine variants are used when worker tasks
// are configured and shared work block 2 exists. The 5D engine (one transform
// per distance over both sides' angles, no forked variant) runs when the
// memory estimate of its grid fits the machine; otherwise the pair is
// searched in 3D.
//
// Every block a pair allocates is freed before it returns; the solution
// buffer is made at the start and freed at the end of each pair.
#pragma once

#include <cstdint>

// Docks receptor_model against ligand_model (ranges in radians, the largest
// beta searched on each side and the twist range). The effect is the growth
// of dock.tops, dock.docked_pairs + 1 and the progress report. A pair whose
// vectors are missing or, for a matching run, have zero length is skipped
// with a warning (it still counts as docked).
void vok_dock_pair(double receptor_range, double ligand_range, double alpha_range, int fft_mode, int receptor_model,
                   int ligand_model, int scan_order, int search_order, int receptor_samples, int ligand_samples,
                   int scan_twists, int search_twists, int first_distance, int last_distance, int buffer_size,
                   int receptor_fft, int ligand_fft, int alpha_fft);

// Takes receptor model rm's and ligand model lm's expansion vectors (slots
// dock.m1_ptr, dock.m2_ptr) and builds the correlation vectors of order N
// in dock (m1_sig, m1_tau, bnlm_sig, bnlm_tau, and per correlation type the
// electrostatic or probe sets) with the run's factors and scales, as the
// pair's search correlates them. The work arrays must be allocated for N.
// False (warned) when the pair cannot be docked.
bool vok_dock_pair_vectors(int N, int receptor_model, int ligand_model);

// The masters. fft_min, fft_max, fft_dim: the pair's grid; mesh_scan and
// mesh_search: (receptor, ligand, twist) sample counts of the two stages;
// ranges as above (3D and 5D take the adjusted beta ranges). The 3D master
// reads the ligand grid (fft_dim[4] x fft_dim[5] nearest ligand samples,
// grid2mesh) in its scan; the 5D master both grids (receptor fft_dim[1] x
// fft_dim[2], ligand fft_dim[4] x fft_dim[5]) in its scan. 0, or -1 when a
// stage could not get its memory or a translation (reported).
int vok_1d_master(int scan_order, int search_order, const int *fft_min, const int *fft_max, const int *fft_dim,
                  const int *mesh_scan, const int *mesh_search, double receptor_range, double ligand_range,
                  double alpha_range);
int vok_3d_master(int scan_order, int search_order, const int *fft_min, const int *fft_max, const int *fft_dim,
                  const int *mesh_scan, const int *mesh_search, double receptor_range, double ligand_range,
                  double alpha_range, const int32_t *ligand_grid);
int vok_5d_master(int scan_order, int search_order, const int *fft_min, const int *fft_max, const int *fft_dim,
                  const int *mesh_scan, const int *mesh_search, double receptor_range, double ligand_range,
                  double alpha_range, const int32_t *receptor_grid, const int32_t *ligand_grid);

// Prints where the start orientation (dock.vid_zero) ranks among n fetched
// orientations in the given order, and the energy range.
void vok_docker_stats(int n, const uint32_t *ids, const uint16_t *alphas, const float *e_total,
                      const float *e_shape, const float *e_force, const int *order);
