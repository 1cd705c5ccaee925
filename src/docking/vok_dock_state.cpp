/*
 * Holds the one docking run record and manages its guarded blocks. A table of member pointers
 * pairs each work array with a size kind, so one walk allocates them all and another frees them.
 * dock_run_alloc_work sets the order-dependent sizes first, because count_of reads them, then
 * makes every array zero-filled and drops them all if any allocation fails. dock_tops_grow resizes
 * the merged list's parallel arrays all or nothing. dock_run_free releases everything and zeroes
 * the record.
 */
#include "vok_dock_state.h"

#include "vok_anlm.h"
#include "vok_log.h"
#include "vok_progress.h"
#include "vok_vm.h"

#include <cstddef>
#include <cstring>

dock_run dock;

// One work array of the run: where it lives and how many elements it takes.
enum size_kind { TWIST_D, TWIST_B, STRIDE, SERIES_H, SERIES_C, WIDE, NH, NC };

// Element counts of each size kind for the run's current sizes.
static size_t count_of(const dock_run *r, size_kind k) {
  // Set counts are clamped to at least 1, so a run with nc_sea 0 still gets a non-empty
  // electrostatic series; order 5 with nc_sea 0 gives 5 doubles for SERIES_C.
  int hs = r->nh_sea > 1 ? r->nh_sea : 1, cs = r->nc_sea > 1 ? r->nc_sea : 1;
  switch (k) {
    case TWIST_D: return DOCK_TWIST_MAX * sizeof(double);
    // Byte count, one per twist, for the unsigned char arrays.
    case TWIST_B: return DOCK_TWIST_MAX;
    case STRIDE: return (size_t)r->m_stride * sizeof(double);
    case SERIES_H: return (size_t)r->order * hs * sizeof(double);
    case SERIES_C: return (size_t)r->order * cs * sizeof(double);
    case WIDE: return (size_t)(r->nh > r->nc ? r->nh : r->nc) * sizeof(double);
    case NH: return (size_t)r->nh * sizeof(double);
    case NC: return (size_t)r->nc * sizeof(double);
  }
  return 0;
}

// The work arrays with their size kinds, walked by the allocator and the
// release alike.
struct work_row {
  // Each row sets exactly one of d and b; slot_of takes d when it is set.
  double *dock_run::*d;
  unsigned char *dock_run::*b;
  size_kind size;
};

static const work_row kWork[] = {
    {&dock_run::t_twist, nullptr, TWIST_D},  {&dock_run::s_twist, nullptr, TWIST_D},
    {&dock_run::e_twist, nullptr, TWIST_D},  {&dock_run::w_twist, nullptr, TWIST_D},
    {nullptr, &dock_run::b_twist, TWIST_B},  {nullptr, &dock_run::b_peaks, TWIST_B},
    {&dock_run::lam1, nullptr, STRIDE},      {&dock_run::lam2, nullptr, STRIDE},
    {&dock_run::fsh1, nullptr, SERIES_H},    {&dock_run::fsh2, nullptr, SERIES_H},
    {&dock_run::fsc1, nullptr, SERIES_C},    {&dock_run::fsc2, nullptr, SERIES_C},
    {&dock_run::t1nlm, nullptr, WIDE},       {&dock_run::t2nlm, nullptr, WIDE},
    {&dock_run::anlm_sig, nullptr, NH},      {&dock_run::anlm_tau, nullptr, NH},
    {&dock_run::bnlm_sig, nullptr, NH},      {&dock_run::bnlm_tau, nullptr, NH},
    {&dock_run::m1_sig, nullptr, NH},        {&dock_run::m1_tau, nullptr, NH},
    {&dock_run::m2_sig, nullptr, NH},        {&dock_run::m2_tau, nullptr, NH},
    {&dock_run::anlm_phi, nullptr, NC},      {&dock_run::anlm_rho, nullptr, NC},
    {&dock_run::bnlm_phi, nullptr, NC},      {&dock_run::bnlm_rho, nullptr, NC},
    {&dock_run::m1_phi, nullptr, NC},        {&dock_run::m1_rho, nullptr, NC},
    {&dock_run::m2_phi, nullptr, NC},        {&dock_run::m2_rho, nullptr, NC},
};

static void **slot_of(dock_run *r, const work_row &w) {
  // Returns the member's own address, so callers can both free the block and reset the pointer.
  return w.d ? (void **)&(r->*w.d) : (void **)&(r->*w.b);
}

static void free_work(dock_run *r) {
  for (const work_row &w : kWork) {
    void **p = slot_of(r, w);
    vok_vm_free(*p);
    *p = nullptr;
  }
}

static void free_ptr(void *p) { vok_vm_free(p); }

static void free_tops(dock_tops *t) {
  void *all[] = {t->pair, t->id, t->alpha, t->bumps, t->e_total, t->e_shape, t->e_force,
                 t->v_shape, t->v_clash, t->r12, t->angles};
  for (void *p : all) free_ptr(p);
  *t = dock_tops{};
}

bool dock_pass_cut_short(void) { return dock.aborting || vok_progress_aborted(); }

int dock_run_alloc_work(dock_run *r, int N) {
  free_work(r);
  // The check follows free_work, so a rejected order leaves no arrays held.
  if (N < 1 || N > 33) {
    vok_err("Docking order %d is outside 1..33.\n", N);
    return -1;
  }
  r->order = N;
  r->nv = anlm_size(N);
  // nh is nv times nh_sea, but never below 1; with nv 5, nh_sea 2 gives 10 and nh_sea 0 gives 1.
  r->nh = r->nv * r->nh_sea > 1 ? r->nv * r->nh_sea : 1;
  r->nc = r->nv * r->nc_sea > 1 ? r->nv * r->nc_sea : 1;
  r->m_range = N - 1;
  // For N 3, m_range is 2 and m_stride is 5.
  r->m_stride = 2 * N - 1;
  // Must follow the size assignments above, since count_of reads order, nh, nc and m_stride.
  for (const work_row &w : kWork) {
    void **p = slot_of(r, w);
    *p = vok_vm_get_0(count_of(r, w.size));
    if (!*p) {
      free_work(r);
      return -1;
    }
  }
  // The handles are set up only after every array was made, because the failure path returns
  // before this point.
  tm_init(&r->vr);
  tm_init(&r->wr);
  return 0;
}

int dock_tops_grow(dock_tops *t, int more) {
  // A negative `more` counts as zero, so the call reallocates at the current capacity.
  size_t n = (size_t)t->capacity + (size_t)(more > 0 ? more : 0);
  struct grow {
    void **p;
    size_t width;
  } rows[] = {{(void **)&t->pair, 4},    {(void **)&t->id, 4},      {(void **)&t->alpha, 2},
              {(void **)&t->bumps, 2},   {(void **)&t->e_total, 4}, {(void **)&t->e_shape, 4},
              {(void **)&t->e_force, 4}, {(void **)&t->v_shape, 4}, {(void **)&t->v_clash, 4},
              {(void **)&t->r12, 4},     {(void **)&t->angles, 20}};
  // Every array is resized before any is replaced, so a failure leaves the
  // list as it was.
  void *fresh[sizeof(rows) / sizeof(rows[0])] = {};
  size_t k = 0;
  for (; k < sizeof(rows) / sizeof(rows[0]); k++) {
    // Widths are in bytes: 4 for 32-bit fields, 2 for 16-bit ones, 20 for the five angle floats.
    fresh[k] = vok_vm_get_0(n * rows[k].width);
    if (!fresh[k]) break;
  }
  if (k < sizeof(rows) / sizeof(rows[0])) {
    // Releases the new blocks made so far; the old arrays are not touched.
    for (void *p : fresh) free_ptr(p);
    return -1;
  }
  for (k = 0; k < sizeof(rows) / sizeof(rows[0]); k++) {
    // Only the used entries are copied; the rest of the new block stays zero-filled.
    if (*rows[k].p) memcpy(fresh[k], *rows[k].p, (size_t)t->count * rows[k].width);
    free_ptr(*rows[k].p);
    *rows[k].p = fresh[k];
  }
  t->capacity = (int)n;
  return 0;
}

void dock_run_free(dock_run *r) {
  free_work(r);
  // These are the owned blocks outside the work table: sample sets, flags, rotation caches and
  // twist tables.
  void *owned[] = {r->ar_samples, r->al_samples, r->ar_flags, r->al_flags, r->anlm_sas, r->anlm_tas,
                   r->anlm_pas,   r->anlm_ras,   r->bnlm_sas, r->bnlm_tas, r->bnlm_pas, r->bnlm_ras,
                   r->twist.ca,   r->twist.sa};
  for (void *p : owned) free_ptr(p);
  free_tops(&r->tops);
  tm_free(&r->vr);
  tm_free(&r->wr);
  *r = dock_run{};
}
