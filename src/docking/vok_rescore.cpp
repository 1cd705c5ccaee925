#include "vok_rescore.h"

#include "vok_anlm.h"
#include "vok_dock_state.h"
#include "vok_jab.h"
#include "vok_log.h"
#include "vok_pairid.h"
#include "vok_progress.h"
#include "vok_solutions.h"
#include "vok_sort.h"
#include "vok_system.h"
#include "vok_task.h"
#include "vok_tm.h"
#include "vok_vm.h"

#include <cstddef>
#include <cstring>

// ---------------------------------------------------------------------------
// Helpers

// A span list of at most n pairs, or null (reported by the allocator).
static int32_t *new_spans(int n) { return (int32_t *)vok_vm_get(sizeof(int32_t) * 2 * (size_t)(n > 0 ? n : 1)); }

// Sorts ids ascending and drops repeats in place; returns the count kept.
// `order` is work of n ints.
static int sort_unique(uint32_t *ids, int n, int *order, uint32_t *out) {
  if (n < 1 || vok_sortu(ids, n, order) != 0) return n < 1 ? 0 : -1;
  int m = 0;
  for (int p = 0; p < n; p++) {
    uint32_t id = ids[order[p]];
    if (m == 0 || out[m - 1] != id) out[m++] = id;
  }
  return m;
}

// What one rescoring pass computes, and how it speaks.
struct rescore_kind {
  bool volumes;        // Vshape and Vclash too
  const char *serial;  // "... for top %d orientations...\n"
};

static const rescore_kind kVolume = {true, "Updating volume overlaps for top %d orientations...\n"};
static const rescore_kind kUpdate = {false, "Updating skin overlaps for top %d orientations...\n"};

// The arrays of one pass (the caller's) and its work: eight vectors of one
// set and a scratch for the turn before the move, one translation, and the
// distance keys with their order.
struct rescore_pass {
  const rescore_kind *kind;
  int N, nv, count;
  bool shape;  // Eshape is recomputed
  float *e_total, *e_shape, *v_shape, *v_clash;
  const float *e_force, *angles, *r12;
  double *work;  // 9 nv doubles
  uint32_t *keys;
  int *order;
  translation_handle tr;
};

// The energies of orientation i at the current translation.
struct scores {
  double e_shape, v_shape, v_clash;
};

// Receptor vectors a, b turned by (0, beta, gamma) and moved; ligand vectors
// c, d turned by (alpha, beta, gamma). Returns a . d + b . c and leaves the
// four results in out[0..3] (receptor sigma, tau, ligand sigma, tau).
static double cross(rescore_pass *p, const double *a, const double *b, const double *c, const double *d,
                    const float *ang, double *out) {
  int N = p->N, nv = p->nv;
  double *tmp = p->work + 8 * (size_t)nv;
  double *rs = out, *rt = out + nv, *ls = out + 2 * (size_t)nv, *lt = out + 3 * (size_t)nv;
  anlm_rotate(N, a, tmp, 0.0, ang[3], ang[4]);
  trn_gto(1, N, &p->tr, tmp, rs);
  anlm_rotate(N, b, tmp, 0.0, ang[3], ang[4]);
  trn_gto(1, N, &p->tr, tmp, rt);
  anlm_rotate(N, c, ls, ang[0], ang[1], ang[2]);
  anlm_rotate(N, d, lt, ang[0], ang[1], ang[2]);
  return anlm_sum(N, rs, lt) + anlm_sum(N, rt, ls);
}

static scores score_one(rescore_pass *p, int i) {
  const dock_run *r = &dock;
  const float *ang = p->angles + 5 * (size_t)i;
  scores s = {p->e_shape[i], 0.0, 0.0};
  if (p->shape) s.e_shape = cross(p, r->m1_sig, r->m1_tau, r->bnlm_sig, r->bnlm_tau, ang, p->work);
  if (p->kind->volumes) {
    double *v = p->work + 4 * (size_t)p->nv;
    s.v_shape = cross(p, r->m1_base_sig, r->m1_base_tau, r->m2_sig, r->m2_tau, ang, v);
    // tau_r . tau_l: the receptor's interior against the ligand's interior.
    s.v_clash = anlm_sum(p->N, v + p->nv, v + 3 * (size_t)p->nv);
    if (s.v_clash < 0.0) s.v_clash = 0.0;
  }
  return s;
}

static void store(rescore_pass *p, int i, double e_shape, double v_shape, double v_clash) {
  p->e_shape[i] = (float)e_shape;
  p->e_total[i] = p->e_shape[i] + p->e_force[i];
  if (p->kind->volumes) {
    p->v_shape[i] = (float)v_shape;
    p->v_clash[i] = (float)v_clash;
  }
}

// The translation for the separation of orientation i.
static int move_to(rescore_pass *p, int i) {
  float R = p->r12[i];
  return tm_get_gto(p->N, &p->tr, -R) == 1 ? 0 : -1;
}

static int serial_pass(rescore_pass *p) {
  vok_msg(p->kind->serial, p->count);
  for (int pos = 0; pos < p->count; pos++) {
    int i = p->order[pos];
    if (pos == 0 || p->keys[i] != p->keys[p->order[pos - 1]]) {
      if (vok_progress2(2, pos, p->count)) {
        dock.aborting = 1;
        break;
      }
      vok_msg("R = %.2lf\n", (double)p->r12[i]);
      if (move_to(p, i) != 0) return -1;
    }
    scores s = score_one(p, i);
    store(p, i, s.e_shape, s.v_shape, s.v_clash);
  }
  return 0;
}

// A worker: the spans t, t + ntask, ...; every orientation goes back as a
// hit (its index, Vclash, Eshape, Vshape), then the end marker with the
// number scored. An abort ends the share at the next span.
[[noreturn]] static void task_pass(rescore_pass *p, const int32_t *spans, int n_spans, int t, int ntask) {
  int done = 0;
  for (int s = t; s < n_spans && !vok_progress_aborted(); s += ntask) {
    for (int pos = spans[2 * s]; pos <= spans[2 * s + 1]; pos++) {
      int i = p->order[pos];
      if (pos == spans[2 * s]) {
        vok_msg("R = %.2lf (Task %d)\n", (double)p->r12[i], t);
        if (move_to(p, i) != 0) break;
      }
      scores e = score_one(p, i);
      post_search_block((uint32_t)i, 0, e.v_clash, e.e_shape, e.v_shape);
      done++;
    }
  }
  post_search_block((uint32_t)VOK_TASK_END, done, 0, 0, 0);
  vok_end_task(t);
}

static int forked_pass(rescore_pass *p, int ntask) {
  vok_msg("Using %d tasks to update skin overlaps for top %d orientations...\n", ntask, p->count);
  int n_spans = 0;
  int32_t *spans = nullptr;
  if (vok_find_ispans(p->count, (const int32_t *)p->keys, p->order, &n_spans, &spans) != 0) return -1;
  int t = vok_start_tasks(ntask);
  if (t >= 0) task_pass(p, spans, n_spans, t, ntask);
  vok_vm_free(spans);

  hit_stream s;
  hit_stream_start(&s, ntask);
  search_hit h;
  int got, blocks = 0, received = 0;
  if (vok_progress2(2, 0.0, p->count)) dock.aborting = 1;
  while ((got = next_search_hit(&s, &h)) == 1) {
    if (s.blocks != blocks) {
      blocks = s.blocks;
      if (vok_progress2(2, received, p->count)) dock.aborting = 1;
    }
    if (h.id == (uint32_t)VOK_TASK_END || h.id >= (uint32_t)p->count) continue;
    received++;
    store(p, (int)h.id, p->shape ? h.e2 : p->e_shape[h.id], h.e3, h.e1);
  }
  vok_wait_tasks();
  return got == 0 ? 0 : -1;
}

static void free_pass(rescore_pass *p) {
  vok_vm_free(p->work);
  vok_vm_free(p->keys);
  vok_vm_free(p->order);
  tm_free(&p->tr);
}

// Steps shared by both passes: key each orientation by the pair id of its
// separation alone and order the keys, so that equal separations follow
// each other; score serially or through the tasks; report.
static int rescore(rescore_pass *p) {
  int slot = note_time();
  int n = p->count;
  p->nv = anlm_size(p->N);
  tm_init(&p->tr);
  p->work = (double *)vok_vm_get(sizeof(double) * 9 * (size_t)p->nv);
  p->keys = (uint32_t *)vok_vm_get(sizeof(uint32_t) * (size_t)(n > 0 ? n : 1));
  p->order = (int *)vok_vm_get(sizeof(int) * (size_t)(n > 0 ? n : 1));
  if (!p->work || !p->keys || !p->order || alloc_search_block() != 0) {
    free_pass(p);
    delta_time(slot);
    return -1;
  }
  for (int i = 0; i < n; i++) p->keys[i] = vok_vid_pack(0, 0, vok_did_r12(p->r12[i]));
  int rc = n > 0 ? vok_sortu(p->keys, n, p->order) : 0;
  if (rc == 0) {
    int ntask = vok_get_ntask();
    rc = ntask >= 2 && search_block_shared() ? forked_pass(p, ntask) : serial_pass(p);
  }
  double t = delta_time(slot);
  // Cut short by an abort, not all n are done: the run closes as aborted.
  if (!vok_progress_aborted())
    vok_msg("Done %d steric overlaps in %s (%.2lf/s).\n", n, elapsed_time_string(t), t > 0 ? n / t : 0.0);
  free_search_block();
  free_pass(p);
  return rc;
}

// ---------------------------------------------------------------------------
// Spans

int vok_find_ispans(int n, const int32_t *keys, const int *order, int *count, int32_t **spans) {
  *count = 0;
  *spans = n > 0 ? new_spans(n) : nullptr;
  if (n > 0 && !*spans) return -1;
  for (int p = 0; p < n;) {
    int run = vok_spanl_s(keys, p, n, order);
    (*spans)[2 * *count] = p;
    (*spans)[2 * *count + 1] = p + run - 1;
    (*count)++;
    p += run;
  }
  return 0;
}

int vok_find_rspans(int n, const uint32_t *ids, const int *order, int *count, int32_t **spans) {
  *count = 0;
  *spans = n > 0 ? new_spans(n) : nullptr;
  if (n < 1) return 0;
  if (!*spans) return -1;
  int32_t *s = *spans, first = 0;
  for (int p = 1; p < n - 1; p++) {
    if (vok_did_vid(ids[order[p]]) == vok_did_vid(ids[order[p - 1]])) continue;
    s[2 * *count] = first;
    s[2 * *count + 1] = p - 1;
    (*count)++;
    first = p;
  }
  s[2 * *count] = first;
  s[2 * *count + 1] = n - 1;
  (*count)++;
  return 0;
}

// ---------------------------------------------------------------------------
// Resampling

int vok_docker_resample(int n, const uint32_t *ids, const int *order, uint32_t **out) {
  const dock_run *r = &dock;
  int per = r->n_mini > 0 ? 2 * r->n_mini + 1 : 1;
  int total = n > 0 ? n * per : 0;
  uint32_t *all = (uint32_t *)vok_vm_get(sizeof(uint32_t) * (size_t)(total > 0 ? total : 1));
  int *work = (int *)vok_vm_get(sizeof(int) * (size_t)(total > 0 ? total : 1));
  *out = (uint32_t *)vok_vm_get(sizeof(uint32_t) * (size_t)(total > 0 ? total : 1));
  if (!all || !work || !*out) {
    vok_vm_free(all);
    vok_vm_free(work);
    vok_vm_free(*out);
    *out = nullptr;
    return -1;
  }
  int k = 0;
  for (int p = 0; p < n; p++) {
    uint32_t id = ids[order[p]];
    if (r->n_mini < 1) {
      all[k++] = id;
      continue;
    }
    double R = vok_r12_vid(id);
    for (int j = -r->n_mini; j <= r->n_mini; j++)
      all[k++] = vok_vid_pack(vok_lid_vid(id), vok_rid_vid(id), vok_did_r12(R + j * r->r12_mini));
  }
  int m = sort_unique(all, total, work, *out);
  vok_vm_free(all);
  vok_vm_free(work);
  if (m < 0) {
    vok_vm_free(*out);
    *out = nullptr;
    return -1;
  }
  if (r->n_mini > 0)
    vok_msg("\nTop %d orientations -> %d after distance sub-sampling.\n", n, m);
  else
    vok_msg("\nRetaining top %d solutions.\n", n);
  return m;
}

// ---------------------------------------------------------------------------
// Start orientation

int vok_start_energy(int h, int c, int N, double *e_shape, double *e_force) {
  dock_run *r = &dock;
  *e_shape = *e_force = 0.0;
  translation_handle t;
  tm_init(&t);
  float R = (float)r->r12_zero;
  if (tm_get_gto(N, &t, -R) != 1) return -1;
  trn_gto(h, N, &t, r->m1_sig, r->anlm_sig);
  trn_gto(h, N, &t, r->m1_tau, r->anlm_tau);
  *e_shape = anlm_sum(N, r->anlm_sig, r->bnlm_tau) + anlm_sum(N, r->anlm_tau, r->bnlm_sig);
  int rc = 0;
  if (r->correlation_type == 2 && h >= 2) {
    *e_force = anlm_dot(h, N, r->anlm_sig, r->bnlm_tau) + anlm_dot(h, N, r->anlm_tau, r->bnlm_sig) - *e_shape;
  } else if (r->correlation_type == 1 && c >= 1) {
    if (tm_get_eto(N, &t, -R) != 1) {
      rc = -1;
    } else {
      trn_eto(c, N, &t, r->m1_phi, r->anlm_phi);
      trn_eto(c, N, &t, r->m1_rho, r->anlm_rho);
      *e_force = anlm_dot(c, N, r->anlm_phi, r->m2_rho) + anlm_dot(c, N, r->anlm_rho, r->m2_phi);
    }
  }
  tm_free(&t);
  return rc;
}

// ---------------------------------------------------------------------------
// Volume rescoring

int vok_docker_volume(int N, int count, int level, float *e_total, float *e_shape, const float *e_force,
                      float *v_shape, float *v_clash, const float *angles, const float *r12) {
  rescore_pass p = {};
  p.kind = &kVolume;
  p.N = N;
  p.count = count;
  p.shape = level > 2;
  p.e_total = e_total, p.e_shape = e_shape, p.v_shape = v_shape, p.v_clash = v_clash;
  p.e_force = e_force, p.angles = angles, p.r12 = r12;
  return rescore(&p);
}

int vok_docker_update(int N, int count, float *e_total, float *e_shape, const float *e_force, const float *angles,
                      const float *r12) {
  rescore_pass p = {};
  p.kind = &kUpdate;
  p.N = N;
  p.count = count;
  p.shape = true;
  p.e_total = e_total, p.e_shape = e_shape;
  p.e_force = e_force, p.angles = angles, p.r12 = r12;
  return rescore(&p);
}
