// The docking driver: one FFT docking run from its settings to the results.
//
// vok_docker prepares one run in the docking run state `dock`
// (vok_dock_state.h): the search kind, the distance grid, the correlation
// scales, the expansion coefficients of both slots (vok_coeffs), the
// rotational sample sets (platonic_samples), the buffer limits and the work
// arrays. It then docks every chosen pair of receptor and ligand models
// through the pair driver (vok_dock_pair.h), which appends each pair's best
// orientations to the merged list dock.tops, and finally keeps the best
// trunc(sqrt(pairs) x maximum solutions) of the list, by ascending Etotal, as
// the docking_solution records of the results, each with its RMS against the
// reference complex (-1 without one). Everything the run allocates is freed
// before it returns; only the results record keeps what it made.
//
// Angles are radians (z-y-z), separations Angstrom. A separation must fit a
// pair_id, so the requested R12 and the distance range are clamped to
// [0, 63.9]. An abort (vok_progress.h), heard within every phase, ends the
// run with no solutions and "Docking aborted after %s: no solutions
// kept.\n" in place of the closing "Docking done in a total of %s.\n"; a
// worker task lost in any phase ends it the same way, with "Docking failed
// after %s: a worker task was lost, no solutions kept.\n".
#pragma once

#include "vok_molecule.h"
#include "vok_search_settings.h"

// Runs the docking search of params over the receptor and ligand slots and
// fills results (emptied first; solution count 0 after an abort or a refused
// run, which is reported through vok_err).
void vok_docker(const search_params *params, docking_results *results, molecule_slot *receptor_slot,
                molecule_slot *ligand_slot);

// The closing line of a job ("Docking", "Matching") stopped before its end
// after seconds: "<job> aborted after ...: no solutions kept.", or, when it
// lost a worker task (vok_progress_failed), "<job> failed after ...: a
// worker task was lost, no solutions kept.", each between blank lines.
void vok_job_stopped(const char *job, double seconds);

// The solution table: its four header lines, and one row (nothing for an RMS
// below 0 or above 10; the RMS column by its size, energies in %9.2e when
// |Etotal| > 100000, "  ?" for bumps below 0).
void print_score_header(void);
void print_score_rms(int soln, int bumps, double e_total, double e_shape, double e_force, double e_air,
                     double rms);

// The RMS of one orientation of the run's receptor and ligand models against
// the reference complex (angles: ligand alpha, beta, gamma, receptor beta,
// gamma), -1 without reference points.
double vok_docker_rms(int receptor_model, int ligand_model, double r12, const float *angles);
