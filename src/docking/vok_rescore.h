// Post-processing kernels of a docking pair: spans over sorted ids, the
// distance resampling between a scan and its refinement, the energy of the
// start orientation and the volume rescoring of the refined orientations.
//
// All of them read the docking run state `dock` (vok_dock_state.h): the
// distance grid (r12_zero, n_mini, r12_mini), the correlation vectors
// m1_sig, m1_tau (receptor, scaled), bnlm_sig, bnlm_tau (ligand combination),
// m1_phi, m1_rho, m2_phi, m2_rho (electrostatics), and for the volumes the
// unscaled shape vectors m1_base_sig, m1_base_tau (receptor model) and
// m2_sig, m2_tau (ligand). Shape vectors are the exterior skin sigma and the
// interior skin tau; the correlation of a receptor r and a ligand l is
// sigma_r . tau_l + tau_r . sigma_l.
//
// Orientations are (ligand alpha, ligand beta, ligand gamma, receptor beta,
// receptor gamma) float records with a separation R12 (Angstrom): the
// receptor is turned by (0, beta, gamma) and moved by -R12 along z, the
// ligand turned by (alpha, beta, gamma).
//
// Span lists are guarded blocks of (first, last) position pairs that the
// caller frees with vok_vm_free, as are the resampled ids.
#pragma once

#include <cstdint>

// --- Spans ---------------------------------------------------------------------
// Cuts positions 0..n-1 of the order into maximal runs of equal key
// (keys[order[p]]). *spans gets *count pairs (first, last). 0, or -1 when
// memory is short (reported; *spans null, *count 0).
int vok_find_ispans(int n, const int32_t *keys, const int *order, int *count, int32_t **spans);
// Spans of equal distance code of the pair ids: positions 1..n-2 open a new
// span where their code differs from their predecessor's, and the last
// position always closes the last span (a worker walking a span changes
// distance where the code changes, so a last id of its own distance rides
// along with the span before it). For n <= 2 one span [0, n-1]; none for
// n < 1. 0 or -1 as above.
int vok_find_rspans(int n, const uint32_t *ids, const int *order, int *count, int32_t **spans);

// --- Resampling ------------------------------------------------------------------
// The ids to refine from the first n of the order: with n_mini > 0 each id
// at its R12 + k r12_mini for k = -n_mini..n_mini (receptor and ligand kept;
// the code of |r|, clamped to 63.9), else the ids themselves; sorted
// ascending without repeats into a new block *out. Returns their number,
// or -1 when memory is short (reported; *out null).
int vok_docker_resample(int n, const uint32_t *ids, const int *order, uint32_t **out);

// --- Start orientation -------------------------------------------------------------
// The energies of the start orientation (no rotation, separation r12_zero):
// Eshape over the first shape set; Eforce 0, or for correlation type 2 with
// h >= 2 the sum over all h sets less Eshape, or for type 1 (c >= 1) the
// electrostatic correlation phi_r . rho_l + rho_r . phi_l. Uses anlm_sig,
// anlm_tau (and anlm_phi, anlm_rho) as work. 0, or -1 when the translation
// could not be had (the energies are then 0).
int vok_start_energy(int h, int c, int N, double *e_shape, double *e_force);

// --- Volume rescoring ----------------------------------------------------------------
// For `count` orientations of order N: Vshape (the skin cross overlap of the
// unscaled vectors, sigma_r . tau_l + tau_r . sigma_l) and Vclash (the
// interior overlap tau_r . tau_l, never negative); at level > 2 Eshape
// becomes the scaled correlation; Etotal = Eshape + Eforce. Orientations of
// equal separation are scored together (one translation each); with at
// least two worker tasks and the shared search block the spans of equal
// separation are dealt to the tasks, whose results come back as search hits
// (index, 0, Vclash, Eshape, Vshape). The progress hook is told how far the
// stage is (stage 2): the serial walk stops at an abort request (the rest
// keep their values), a forked stage always collects every task; either way
// `dock.aborting` is set. 0, or -1 when memory or a translation was lacking
// (reported).
int vok_docker_volume(int N, int count, int level, float *e_total, float *e_shape, const float *e_force,
                      float *v_shape, float *v_clash, const float *angles, const float *r12);
// The same for Eshape and Etotal alone (whatever the level).
int vok_docker_update(int N, int count, float *e_total, float *e_shape, const float *e_force,
                      const float *angles, const float *r12);
