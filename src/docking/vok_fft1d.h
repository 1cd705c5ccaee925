// The one-dimensional FFT search engines: the coarse scan, the full search
// and the refinement of a list of pair ids, each serial and forked.
//
// Five of the six degrees of freedom (separation, receptor beta and gamma,
// ligand beta and gamma) are walked explicitly; for each combination the
// twist alpha about the intermolecular axis is scored at once as a Fourier
// series (vok_twist). Per separation R the receptor vectors, turned by
// (0, beta_i, gamma_i) of its sample, are moved by -R along z; the ligand
// vectors turned by (0, beta_j, gamma_j) come from the cache rows (search
// mode 0) or are turned per receptor sample by (0, beta_i, gamma_i + gamma_j)
// (modes 1 and 2, where the ligand shares the receptor's axis). The
// reduction of the two gives the twist series, whose minima are the hits.
//
// Everything reads the docking run state `dock`: sample sets and flags, the
// correlation vectors, rotation caches (setup_rot_buffers / reset_rot_buffers
// first), twist tables (alloc_alpha_cache first), the work arrays and the
// translation handles vr, wr, which an engine leaves empty. Hits go to the
// solution buffer (soln_buffer; alloc_soln first) when they lie strictly
// below its t_crit; the start orientation is dock.vid_zero, and
// dock.found_zero says whether it is among the hits within the pass's final
// threshold, which are also the hits an engine reports. A serial engine
// stops at an abort request of the progress hook and leaves dock.aborting
// set; a forked one always collects every task.
//
// The forked twins deal distances (scan, search) or spans of equal distance
// code (refinement) to the worker tasks by index modulo the task count; the
// workers post every candidate through the hit blocks (alloc_search_block /
// alloc_scan_block are made here) and the lead applies the cut-off while it
// collects. A twin needs the shared hit block; without tasks it finds nothing.
//
// Every engine returns the number of hits within its final threshold, or -1
// when its work memory could not be had (reported).
#pragma once

#include "vok_pairid.h"

// --- Serial engines ------------------------------------------------------------
// N: expansion order; nr, nl: receptor and ligand sample counts; nfft: twist
// FFT size; span: twist samples of the window (odd, or nfft); distance
// indices first..last (R = r r12_delta); total: the progress total.
// The scan (shape set 1 at nh_scan sets of the cache rows): per sample pair
// the best twist of the window, pushed as (id, twist index, energy).
int vok_1d_scan(int N, int nr, int nl, int nfft, int span, int first, int last, double total);
// The search (nh_sea shape and nc_sea electrostatic sets): every picked twist
// minimum, pushed as (id, twist index, Etotal, Eshape, Eforce).
int vok_1d_search(int N, int nr, int nl, int nfft, int span, int first, int last, double total);
// The refinement of count pair ids (walked in ascending order so that equal
// distance codes and receptors follow each other), hits as the search's.
int vok_1d_refine(int N, int nfft, int span, int count, const pair_id *ids);

// --- Forked twins ----------------------------------------------------------------
int vok_1d_scan_fork(int N, int nr, int nl, int nfft, int span, int first, int last, double total);
int vok_1d_search_fork(int N, int nr, int nl, int nfft, int span, int first, int last, double total);
int vok_1d_refine_fork(int N, int nfft, int span, int count, const pair_id *ids);

