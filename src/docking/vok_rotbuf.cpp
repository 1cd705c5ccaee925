#include "vok_rotbuf.h"

#include "vok_anlm.h"
#include "vok_dock_state.h"
#include "vok_jab.h"
#include "vok_log.h"
#include "vok_progress.h"
#include "vok_system.h"
#include "vok_vm.h"

#include <cmath>
#include <cstddef>

// ---------------------------------------------------------------------------
// Helpers

// Megabytes for `rows` rows of the h + c sets: each set a pair of vectors
// (sigma and tau, or phi and rho) of nv doubles, rounded up per kind.
static int64_t rows_mb(int64_t rows, int nv, int h, int c) {
  int64_t bytes = rows * (int64_t)nv * 16;
  return ((bytes + (1 << 20) - 1) >> 20) * (h + c);
}

static int at_least_1(int64_t mb) { return mb < 1 ? 1 : (int)mb; }

// Numbers the marked flags (0) consecutively; -1 stays. Returns the count.
static int number_rows(int32_t *flags, int n) {
  int rows = 0;
  for (int i = 0; i < n; i++)
    if (flags[i] >= 0) flags[i] = rows++;
  return rows;
}

// Marks (0) the first n samples whose beta is within range; -1 elsewhere.
static void mark_in_range(int32_t *flags, int n, const float *samples, double range) {
  for (int i = 0; i < n; i++) flags[i] = samples[2 * i] <= range ? 0 : -1;
}

// The common end of setup and reset: the flags are marked (0 needed, -1
// not). The receptor rows are given up for turning on the fly when the
// receptor cache and what stays resident would fill the machine's memory.
static int place_rows(int h, int c, int N, int nr, int nl, int64_t heap_mb, bool initial, int stage) {
  dock_run *r = &dock;
  int nv = anlm_size(N);
  r->nh = nv * h > 1 ? nv * h : 1;
  r->nc = nv * c > 1 ? nv * c : 1;
  int64_t need_r = 0, need_l = 0;
  for (int i = 0; i < nr; i++) need_r += r->ar_flags[i] >= 0;
  for (int i = 0; i < nl; i++) need_l += r->al_flags[i] >= 0;
  int64_t receptor = rows_mb(need_r, nv, h, c), ligand = rows_mb(need_l, nv, h, c);
  int64_t resident = ligand + heap_mb + 10;
  int64_t physical = vok_mb_memory();
  if (receptor + resident >= physical && r->search_mode == 0) {
    for (int i = 0; i < nr; i++)
      if (r->ar_flags[i] >= 0) r->ar_flags[i] = -2;
    vok_msg("Loading only ligand coeffient vectors into memory...\n");
  } else {
    vok_msg("Loading all coefficient vectors into memory...\n");
  }
  int rows_r = number_rows(r->ar_flags, nr), rows_l = number_rows(r->al_flags, nl);
  int mb_r = at_least_1(rows_mb(rows_r, nv, h, c)), mb_l = at_least_1(rows_mb(rows_l, nv, h, c));
  vok_msg("%s (N=%d) Receptor: %d (%dMb), Ligand: %d (%dMb)\n",
          initial ? "Initial rotational increments" : "Surviving rotational steps", N, rows_r, mb_r, rows_l, mb_l);
  if (resident > physical) small_memory_warning((int)resident);
  return alloc_rot_buffers(h, c, N, nr, nl, stage);
}

// The cache arrays with the side (0 receptor, 1 ligand) and kind (0 shape,
// 1 electrostatics) of each, the source vector they turn and its sets.
struct cache_row {
  double *dock_run::*cache;
  int side, kind;
  double *dock_run::*source;
};

static const cache_row kCaches[] = {
    {&dock_run::anlm_sas, 0, 0, &dock_run::m1_sig},   {&dock_run::anlm_tas, 0, 0, &dock_run::m1_tau},
    {&dock_run::anlm_pas, 0, 1, &dock_run::m1_phi},   {&dock_run::anlm_ras, 0, 1, &dock_run::m1_rho},
    {&dock_run::bnlm_sas, 1, 0, &dock_run::bnlm_sig}, {&dock_run::bnlm_tas, 1, 0, &dock_run::bnlm_tau},
    {&dock_run::bnlm_pas, 1, 1, &dock_run::m2_phi},   {&dock_run::bnlm_ras, 1, 1, &dock_run::m2_rho},
};

// Turns the sources of one side into row `row` of its caches.
static int fill_row(int side, int row, int h, int c, int N, const float *angles) {
  dock_run *r = &dock;
  for (const cache_row &k : kCaches) {
    if (k.side != side || !(r->*k.cache)) continue;
    int sets = k.kind ? c : h;
    size_t width = (size_t)(k.kind ? r->nc : r->nh);
    double *out = r->*k.cache + (size_t)row * width;
    int (*rot)(int, int, const double *, double *, double, double, double) = k.kind ? rot_eto : rot_gto;
    if (rot(sets, N, r->*k.source, out, 0.0, angles[0], angles[1]) != 0) return -1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Rotation caches

int setup_rot_buffers(int h, int c, int N, int nr, int nl, int stage) {
  dock_run *r = &dock;
  mark_in_range(r->ar_flags, nr, r->ar_samples, r->ar_range);
  mark_in_range(r->al_flags, nl, r->al_samples, r->al_range);
  return place_rows(h, c, N, nr, nl, vok_vm_total() / 1024, true, stage);
}

int reset_rot_buffers(int h, int c, int N, int nr, int nl, int m, const uint32_t *ids) {
  dock_run *r = &dock;
  for (int i = 0; i < nr; i++) r->ar_flags[i] = -1;
  for (int i = 0; i < nl; i++) r->al_flags[i] = -1;
  for (int k = 0; k < m; k++) {
    unsigned rid = vok_rid_vid(ids[k]), lid = vok_lid_vid(ids[k]);
    if ((int)rid < nr) r->ar_flags[rid] = 0;
    if ((int)lid < nl) r->al_flags[lid] = 0;
  }
  return place_rows(h, c, N, nr, nl, 0, false, 3);
}

int alloc_rot_buffers(int h, int c, int N, int nr, int nl, int stage) {
  dock_run *r = &dock;
  free_rot_buffers();
  int slot = note_time();
  int rows[2] = {0, 0};
  for (int i = 0; i < nr; i++) rows[0] += r->ar_flags[i] >= 0;
  for (int i = 0; i < nl; i++) rows[1] += r->al_flags[i] >= 0;
  for (const cache_row &k : kCaches) {
    bool wanted = rows[k.side] > 0 && (k.kind == 0 || c > 0) && (k.side == 0 || r->search_mode == 0);
    if (!wanted) continue;
    size_t width = (size_t)(k.kind ? r->nc : r->nh);
    r->*k.cache = (double *)vok_vm_get(sizeof(double) * width * (size_t)rows[k.side]);
    if (!(r->*k.cache)) {
      free_rot_buffers();
      delta_time(slot);
      return -1;
    }
  }
  r->nr_rows = r->anlm_sas ? rows[0] : 0;
  r->nl_rows = r->bnlm_sas ? rows[1] : 0;
  // Receptor and ligand rows of one sample index are turned together: when
  // both sides draw from the same set the angles agree, and the rotation
  // blocks built for one beta serve both. Every index is a report and a look
  // at the abort flag: a clock read at most, beside the row's turning.
  int n = nr > nl ? nr : nl;
  for (int i = 0; i < n; i++) {
    if (vok_progress1(stage, 0.0)) {
      r->aborting = 1;
      free_rot_buffers();
      delta_time(slot);
      return 1;
    }
    bool ok = true;
    if (i < nr && r->ar_flags[i] >= 0 && r->anlm_sas) ok = fill_row(0, r->ar_flags[i], h, c, N, r->ar_samples + 2 * i) == 0;
    if (ok && i < nl && r->al_flags[i] >= 0 && r->bnlm_sas) ok = fill_row(1, r->al_flags[i], h, c, N, r->al_samples + 2 * i) == 0;
    if (!ok) {
      free_rot_buffers();
      delta_time(slot);
      return -1;
    }
  }
  vok_msg("Coefficient rotations done in %.2lf seconds.\n\n", delta_time(slot));
  return 0;
}

void free_rot_buffers(void) {
  dock_run *r = &dock;
  for (const cache_row &k : kCaches) {
    vok_vm_free(r->*k.cache);
    r->*k.cache = nullptr;
  }
  r->nr_rows = r->nl_rows = 0;
}

void small_memory_warning(int mb) {
  vok_wrn("Your machine has only %d Mb of physical memory.\n", vok_mb_memory());
  vok_wrn("This calculation needs about %d Mb of memory.\nTrying anyway (hope you have a big system swap file) ...\n",
          mb);
}

// ---------------------------------------------------------------------------
// Grid to samples

int32_t *grid2mesh(double range_b, double range_g, int nb, int ng, int ns, const float *samples) {
  if (nb < 1 || ng < 1) {
    vok_err("Angle grid %d x %d has no points.\n", nb, ng);
    return nullptr;
  }
  int32_t *table = (int32_t *)vok_vm_get_0(sizeof(int32_t) * (size_t)nb * (size_t)ng);
  if (!table || ns < 2) return table;
  double *u = (double *)vok_vm_get(sizeof(double) * 3 * (size_t)ns);
  if (!u) {
    vok_vm_free(table);
    return nullptr;
  }
  for (int k = 0; k < ns; k++) {
    double b = samples[2 * k], g = samples[2 * k + 1];
    u[3 * k] = sin(b) * cos(g);
    u[3 * k + 1] = sin(b) * sin(g);
    u[3 * k + 2] = cos(b);
  }
  for (int i = 0; i < nb; i++) {
    double beta = i * range_b / nb;
    for (int j = 0; j < ng; j++) {
      double gamma = j * range_g / ng;
      double x = sin(beta) * cos(gamma), y = sin(beta) * sin(gamma), z = cos(beta);
      int best = 0;
      double low = HUGE_VAL;
      for (int k = 0; k < ns; k++) {
        double dx = u[3 * k] - x, dy = u[3 * k + 1] - y, dz = u[3 * k + 2] - z;
        double d = dx * dx + dy * dy + dz * dz;
        if (d < low) {
          low = d;
          best = k;
        }
      }
      table[(size_t)i * ng + j] = best;
    }
  }
  vok_vm_free(u);
  return table;
}
