// Soft molecular-mechanics refinement of docking orientations: the serial and
// the forked driver.
#include "vok_refine.h"

#include "vok_bfgs.h"
#include "vok_fit.h"
#include "vok_log.h"
#include "vok_progress.h"
#include "vok_refine_mm.h"
#include "vok_system.h"
#include "vok_task.h"
#include "vok_threefold.h"
#include "vok_vm.h"

namespace {

// The orientation arrays of one call.
struct refine_job {
  int level, count;
  float *e_total;
  const float *e_shape;
  float *e_force, *r12;
  float (*angles)[5];  // ligand alpha, beta, gamma, receptor beta, gamma
  int16_t *bumps;
};


// A forked task hands each orientation back as search hits with ids 3s + part:
// parts 1 and 2 carry the moved angles (level 3 only), part 0 the bumps, the
// energy and R12 and comes last, so that its arrival means the orientation is
// complete.
enum { N_PARTS = 3 };

// The receptor seen from the ligand: R_rec, then (0, 0, -R12), then R_lig^T.
rigid_transform receptor_in_ligand(const float *a, double r12) {
  return vok_threefold_relation(r12, a[3], a[4], a[0], a[1], a[2]);
}

// Eforce and Etotal in single precision, as both paths store them.
void store_energy(const refine_job &job, int s, double e) {
  job.e_force[s] = (float)e;
  job.e_total[s] = job.e_force[s] + job.e_shape[s];
}

// Minimises the energy over a rigid move of the ligand in its own frame
// (+-7.5 degrees about z, 0..7.5 degrees of tilt, +-0.75 A) and writes the
// moved orientation back: the ligand's new placement in the receptor's frame
// is the move, then R_lig, (0, 0, R12) and R_rec^T, decomposed again into
// docking coordinates.
void minimise(const refine_job &job, int s) {
  const double a = deg2rad(7.5), t = 0.75;
  const double lower[6] = {-a, 0.0, -a, -t, -t, -t}, upper[6] = {a, a, a, t, t, t}, start[6] = {0, 0, 0, 0, 0, 0};
  double step[6], best[6];
  for (int k = 0; k < 6; k++) step[k] = 0.1 * (upper[k] - lower[k]);
  double e = bfgs_solver(mm_ligand_fn, 6, 2, start, lower, upper, step, best, deg2rad(2.0));
  float *ang = job.angles[s];
  rigid_transform placed = tf_tftf(mm_ligand_tf(best), tf_inverse(receptor_in_ligand(ang, job.r12[s])));
  double R, rb, rg, la, lb, lg;
  polar_ligand_tf(placed, &R, &rb, &rg, &la, &lb, &lg);
  const double v[5] = {la, lb, lg, rb, rg};
  for (int k = 0; k < 5; k++) ang[k] = (float)v[k];
  job.r12[s] = (float)R;
  store_energy(job, s, e);
}

// One orientation at the job's level; the bumps always, from the orientation
// as it stands afterwards. 0, or -1 when its pair list could not be built.
int refine_one(const refine_job &job, int s) {
  if (mm_pairs(receptor_in_ligand(job.angles[s], job.r12[s])) < 0) return -1;
  if (job.level == REFINE_ENERGY) store_energy(job, s, mm_energy(mm_moved(0), mm_positions(1)));
  if (job.level >= REFINE_MINIMISE) minimise(job, s);
  mm_place_ligand(tf_inverse(receptor_in_ligand(job.angles[s], job.r12[s])));
  int n = bumps_check(mm_positions(0), mm_moved(1));
  job.bumps[s] = (int16_t)(n < INT16_MAX ? n : INT16_MAX);
  return 0;
}

// In index order, one tick per ten orientations; stops when the progress hook
// asks to. The number processed.
int refine_serial(const refine_job &job) {
  for (int s = 0; s < job.count; s++) {
    if (s % 10 == 0) vok_tick();
    refine_one(job, s);
    if (vok_progress2(2, s + 1, job.count)) return s + 1;
  }
  return job.count;
}

// --- Forked path ---------------------------------------------------------------

int post_result(const refine_job &job, int s) {
  const float *a = job.angles[s];
  uint32_t id = (uint32_t)(N_PARTS * s);
  if (job.level >= REFINE_MINIMISE &&
      (post_search_block(id + 1, 0, a[0], a[1], a[2]) < 0 || post_search_block(id + 2, 0, a[3], a[4], 0.0) < 0))
    return -1;
  return post_search_block(id, job.bumps[s], job.e_force[s], job.r12[s], 0.0);
}

// Task t: orientations t, t + ntask, ...; the end marker carries its energy
// evaluations. An abort ends the share at the next orientation.
[[noreturn]] void run_task(const refine_job &job, int t, int ntask) {
  int own = 0;
  for (int s = t; s < job.count && !vok_progress_aborted(); s += ntask) {
    if (own++ % 10 == 0) vok_tick();
    refine_one(job, s);
    if (post_result(job, s) < 0) break;
  }
  post_search_block((uint32_t)VOK_TASK_END, (int)mm_evaluations(), 0.0, 0.0, 0.0);
  vok_end_task(t);
}

// What the lead has received of the tasks' orientations: an orientation's
// moved angles wait in `staged` until its part 0 completes it, so that a lost
// stage never leaves half of a new orientation behind.
struct collection {
  uint8_t *done;        // per orientation: received
  float (*staged)[5];   // per orientation: the angles of parts 1 and 2
  uint32_t evaluations; // the tasks' energy evaluations
};

void take_part(const refine_job &job, collection *c, const search_hit &h) {
  int s = (int)(h.id / N_PARTS);
  float *a = c->staged[s];
  switch (h.id % N_PARTS) {
  case 1:
    a[0] = h.e1, a[1] = h.e2, a[2] = h.e3;
    return;
  case 2:
    a[3] = h.e1, a[4] = h.e2;
    return;
  }
  job.bumps[s] = (int16_t)h.aux;
  if (job.level >= REFINE_ENERGY) store_energy(job, s, h.e1);
  if (job.level >= REFINE_MINIMISE) {
    job.r12[s] = h.e2;
    for (int k = 0; k < 5; k++) job.angles[s][k] = a[k];
  }
  c->done[s] = 1;
}

// Every hit goes to its orientation; end markers add the tasks' evaluations.
void collect(const refine_job &job, int ntask, collection *c) {
  hit_stream hs;
  hit_stream_start(&hs, ntask);
  search_hit h;
  int posts = 0;
  vok_progress2(2, 0.0, job.count);
  while (next_search_hit(&hs, &h) == 1) {
    if (h.id == (uint32_t)VOK_TASK_END) {
      c->evaluations += (uint32_t)h.aux;
      continue;
    }
    if (h.id / N_PARTS >= (uint32_t)job.count) continue;
    take_part(job, c, h);
    if (h.id % N_PARTS == 0) vok_progress2(2, ++posts, job.count);
  }
}

// The forked path runs every orientation unless an abort stops the tasks, or
// a task dies: the stage is then lost and the job fails, stopping as an
// aborted one does (vok_task.h). The lead refines what did not come back
// itself, unless either stopped the job. -1 when the lead's work memory or
// the private hit block could not be had (nothing done).
int refine_forked(const refine_job &job, int ntask, uint32_t *evaluations) {
  size_t n = (size_t)job.count;
  collection c = {(uint8_t *)vok_vm_get_0(n), (float(*)[5])vok_vm_get(n * sizeof(float[5])), 0};
  if (!c.done || !c.staged || alloc_search_block() < 0) {
    vok_vm_free(c.done);
    vok_vm_free(c.staged);
    return -1;
  }
  vok_msg("Using %d tasks for molecular mechanics...\n", ntask);
  if (int t = vok_start_tasks(ntask); t >= 0) run_task(job, t, ntask);
  collect(job, ntask, &c);
  free_search_block();
  vok_wait_tasks();
  for (int s = 0; s < job.count && !vok_progress_aborted(); s++)
    if (!c.done[s]) refine_one(job, s);
  *evaluations += c.evaluations;
  vok_vm_free(c.done);
  vok_vm_free(c.staged);
  return job.count;
}

int count_bumped(const int16_t *bumps, int n) {
  int k = 0;
  for (int s = 0; s < n; s++) k += bumps[s] > 0;
  return k;
}

double per_second(double n, double seconds) { return seconds > 0.0 ? n / seconds : 0.0; }

}  // namespace

// ---------------------------------------------------------------------------

int vok_refine(const molecule_slot *receptor, const molecule_slot *ligand, int receptor_model, int ligand_model,
               int level, int count, float *e_total, const float *e_shape, float *e_force, float *r12,
               float (*angles)[5], int16_t *bumps, double *elapsed, double q_factor, double) {
  *elapsed = 0.0;
  if (level <= REFINE_NONE || count < 1) return count;
  if (level == REFINE_BUMPS)
    vok_msg("Checking top %d orientations for main-chain bumps ...\n", count);
  else
    vok_msg("Recalculating top %d orientations using soft molecular mechanics ...\n", count);
  int timer = note_time();
  if (mm_setup(receptor, ligand, receptor_model, ligand_model, q_factor, level >= REFINE_ENERGY) < 0) {
    vok_err("Molecular mechanics skipped: out of memory.\n");
    return count;
  }
  refine_job job = {level, count, e_total, e_shape, e_force, r12, angles, bumps};
  uint32_t evaluations = 0;
  int ntask = vok_get_ntask(), done = -1;
  vok_msg("One \".\" = 10 orientations...\n");
  if (ntask > 0 && vok_work_block(2)) done = refine_forked(job, ntask, &evaluations);
  if (done < 0) done = refine_serial(job);
  evaluations += mm_evaluations();
  mm_free();

  *elapsed = timer >= 0 ? delta_time(timer) : 0.0;
  vok_msg("\n");
  // Cut short by an abort, the refinement has no summary: its counts are
  // part of the list, and the run closes as aborted.
  if (vok_progress_aborted()) return done;
  vok_msg("Detected %d orientations with main-chain bumps.\n", count_bumped(bumps, done));
  vok_msg("Molecular mechanics used %d energy evaluations (%.2lf energies/sec).\n", (int)evaluations,
          per_second(evaluations, *elapsed));
  vok_msg("Molecular mechanics done in %s (%.2lf orientations/sec).\n\n", elapsed_time_string(*elapsed),
          per_second(done, *elapsed));
  return done;
}

