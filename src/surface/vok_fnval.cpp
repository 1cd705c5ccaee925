// Grid functions and function surfaces: see vok_fnval.h.
#include "vok_fnval.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "vok_anlm.h"
#include "vok_anlm_accum.h"
#include "vok_busy.h"
#include "vok_coeffs.h"
#include "vok_contour.h"
#include "vok_dock_atoms.h"
#include "vok_electro.h"
#include "vok_lock.h"
#include "vok_log.h"
#include "vok_model.h"
#include "vok_msurface.h"
#include "vok_probe_coeffs.h"
#include "vok_rnl.h"
#include "vok_search_settings.h"
#include "vok_skin.h"
#include "vok_system.h"
#include "vok_task.h"
#include "vok_tm.h"
#include "vok_vm.h"

enum { FN_MAX_VECTORS = 4, FN_MAX_ORDER = 33 };

// ===========================================================================
// Evaluation plan

// The vectors of one evaluation with their normalisation folded in:
//   f(p) = sum a_nlm N_nl c_lm Rbar_nl(r) Ybar_lm(theta, phi)
// so a'_nlm = scale a_nlm N_nl c_lm is formed once, and each point costs one
// table of unnormalised radial and angular values and one dot product per
// vector.
struct fn_plan {
  int N, nv;
  anlm_work w;
  double *a[FN_MAX_VECTORS];  // null: the function is zero
};

static void plan_free(fn_plan *p) {
  for (int v = 0; v < p->nv; v++) vok_vm_free(p->a[v]);
  anlm_work_free(&p->w);
  *p = fn_plan{};
}

// 0, or -1 when memory is short (reported; the plan is then empty).
static int plan_init(fn_plan *p, int N, anlm_basis basis, int nv, const double *const *vec, const double *scale) {
  *p = fn_plan{};
  p->N = N, p->nv = nv;
  if (N <= 0) return 0;
  if (anlm_work_init(&p->w, N, basis) < 0) return -1;
  size_t bytes = (size_t)anlm_size(N) * sizeof(double);
  for (int v = 0; v < nv; v++) {
    if (!vec[v]) continue;
    p->a[v] = (double *)vok_vm_get(bytes);
    if (!p->a[v]) {
      plan_free(p);
      vok_err("No memory for the grid function vectors (N = %d).\n", N);
      return -1;
    }
    anlm_scale(N, vec[v], p->a[v], scale[v]);
    anlm_work_normalise(&p->w, p->a[v]);
  }
  return 0;
}

// sum a(n,l,m) rad[n,l] ylm[l,m]: within one (n, l) the 2l + 1 values of a
// and of the angular table lie back to back.
static double dot_tables(int N, const double *a, const double *rad, const double *ylm) {
  double s = 0.0;
  for (int n = 1; n <= N; n++) {
    const double *rn = rad + rnl_index(n, 0), *an = a + anlm_index(n, 0, 0);
    for (int l = 0; l < n; l++) {
      const double *y = ylm + l * l, *al = an + l * l;
      double t = 0.0;
      for (int j = 0; j <= 2 * l; j++) t += al[j] * y[j];
      s += rn[l] * t;
    }
  }
  return s;
}

// The plan's values at p into out[0..nv-1].
static void plan_values(fn_plan *p, point3 pt, float *const *out, size_t at) {
  if (p->N > 0) anlm_work_point(&p->w, pp_pt(pt));
  for (int v = 0; v < p->nv; v++) {
    if (!out[v]) continue;
    out[v][at] = p->N > 0 && p->a[v] ? (float)dot_tables(p->N, p->a[v], p->w.rad, p->w.ylm) : 0.0f;
  }
}

static int eval_points(int count, int N, anlm_basis basis, int nv, const double *const *vec, const double *scale,
                       const point3 *points, float *const *out) {
  fn_plan plan;
  if (plan_init(&plan, N, basis, nv, vec, scale) < 0) return -1;
  for (int i = 0; i < count; i++) plan_values(&plan, points[i], out, (size_t)i);
  plan_free(&plan);
  return 0;
}

// ===========================================================================
// Grids

// The n^2 values of slice k into out.
static void grid_slice(fn_plan *plan, int k, int n, point3 o, double h, float *out) {
  float *outs[1] = {out};
  size_t at = 0;
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++, at++) plan_values(plan, pt_make(o.x + h * i, o.y + h * j, o.z + h * k), outs, at);
}

static void grid_serial(fn_plan *plan, int n, point3 o, double h, float *out) {
  size_t slice = (size_t)n * n;
  for (int k = 0; k < n; k++) grid_slice(plan, k, n, o, h, out + slice * k);
}

// A task's side: its slices, one message each under lock 0. Never returns.
[[noreturn]] static void grid_task(fn_plan *plan, int t, int T, int n, point3 o, double h, float *seg) {
  size_t slice = (size_t)n * n;
  float *buf = (float *)vok_vm_get((slice + 1) * sizeof(float));
  if (!buf) vok_abort_tasks("no memory for a grid slice.\n");
  for (int k = t; k < n; k += T) {
    grid_slice(plan, k, n, o, h, buf);
    buf[slice] = (float)k;
    if (vok_write_acquire(0) != 0) break;
    memcpy(seg, buf, (slice + 1) * sizeof(float));
    vok_write_release(0);
  }
  vok_end_task(t);
}

// The lead's side: n slices in any order. 0, or -1 when the tasks were lost.
static int grid_forked(fn_plan *plan, int T, int n, point3 o, double h, float *out, float *seg) {
  int t = vok_start_tasks(T);
  if (t >= 0) grid_task(plan, t, T, n, o, h, seg);
  size_t slice = (size_t)n * n;
  int got = 0;
  for (; got < n; got++) {
    if (vok_read_acquire(0) != 0) break;
    int k = (int)seg[slice];
    if (k >= 0 && k < n) memcpy(out + slice * k, seg, slice * sizeof(float));
    vok_read_release(0);
  }
  vok_wait_tasks();
  return got == n ? 0 : -1;
}

// ===========================================================================
// Function surfaces

// What each kind contours: which shape vector (or the charge density), in
// which basis, through the Laplacian or not, at which level (a negative
// level: from the histogram).
struct fn_kind {
  int shape;  // COEFF_EXTERIOR or COEFF_INTERIOR; -1 for the charge density
  int gto;
  int laplacian;
  float level;
};

static const fn_kind fn_kinds[] = {
    {COEFF_EXTERIOR, 1, 0, 0.25f}, {COEFF_INTERIOR, 1, 0, 0.25f}, {COEFF_EXTERIOR, 1, 1, -1.0f},
    {COEFF_INTERIOR, 1, 1, -1.0f}, {-1, 0, 0, 0.1f},
};

static bool key_matches(const msurface_record *r, int k, int kind, int hydrogens, int N, double h, double s,
                        double a, double p, double d) {
  return r->model == k && r->kind == kind && r->hydrogens == hydrogens && r->order == N && r->spacing == h &&
         r->softness == s && r->apolar_probe == a && r->polar_probe == p && r->offset == d;
}

// Keeps the slot's expansions when its shape vectors were integrated for a
// function surface at this order, spacing and probes; otherwise drops every
// expansion of every model and records the new key.
static void check_skin_key(molecule_slot *slot, int N, double h, double a, double p) {
  const function_skin_key &key = slot->function_key;
  if (key.set && slot->shape_order == N && key.order == N && key.spacing == h && key.apolar_probe == a &&
      key.polar_probe == p)
    return;
  delete_molecule_gto(slot, -1);
  delete_molecule_eto(slot, -1);
  slot->shape_order = N;
  slot->function_key = function_skin_key{1, N, h, a, p};
}

// Integrates model k's two skins for the surface: the skin surface at the
// function's settings, its cells marked on an n^3 byte grid and integrated.
static int build_skins(molecule_slot *slot, int k, int hydrogens, int cull, int N, int n, point3 o, double h,
                       double s, double a, double p) {
  msurface_record *skin = &slot->surfaces[SURFACE_SKIN];
  if (!vok_gaussian_surface(slot, k, hydrogens, cull, skin, a, p, h, s)) return -1;
  // The marking reads only triangles and labels.
  vok_vm_free(skin->neighbours), skin->neighbours = nullptr;
  vok_vm_free(skin->colours), skin->colours = nullptr;
  unsigned char *grid = (unsigned char *)vok_vm_get_0((size_t)n * n * n);
  if (!grid) {
    vok_err("No memory for a skin grid of %d^3 cells.\n", n);
    return -1;
  }
  int rc = vok_skin_calc(slot, k, N, n, o, 1, 2, grid, h, a, p);
  model_record *m = &slot->models[k];
  if (rc == 0) rc = vok_skin_integrate(N, n, o, grid, m->coeffs.shape[0], m->coeffs.shape[1], h);
  vok_vm_free(grid);
  if (rc == 0) m->function_built = 1;
  return rc;
}

// The vector the kind contours, moved by d along z, into out (anlm_size(N)).
static int translated_vector(const model_record *m, const fn_kind &fk, int N, double d, double *out) {
  const double *src = fk.shape >= 0 ? m->coeffs.shape[fk.shape] : m->coeffs.elec[COEFF_CHARGE];
  size_t bytes = (size_t)anlm_size(N) * sizeof(double);
  double *lap = nullptr;
  if (fk.laplacian) {
    if (!(lap = (double *)vok_vm_get(bytes))) return -1;
    vok_skin_laplacian(N, src, lap);
    src = lap;
  }
  int ok = vok_fn_translate(fk.gto, N, d, 1, &src, out) == 0;
  vok_vm_free(lap);
  return ok ? 0 : -1;
}

// The Laplacians have no natural level: contour where most of the grid lies,
// from a 21-bin histogram of the values. A flat grid has no bins; its level
// is its one value.
float vok_histogram_level(const float *v, size_t count, float lo, float hi) {
  if (!(hi > lo)) {
    vok_msg("Colour contouring on bin %d = %.2lf\n", 1, (double)lo);
    return lo;
  }
  int bins[21] = {0};
  float span = hi - lo, inv = 1.0f / span;
  for (size_t i = 0; i < count; i++) {
    int b = (int)(20.0f * ((v[i] - lo) * inv));
    bins[b < 0 ? 0 : b > 20 ? 20 : b]++;
  }
  int best = 0;
  for (int b = 1; b < 21; b++)
    if (bins[b] > bins[best]) best = b;
  double level = lo + (double)span * (best + 1.5) * 0.05;
  if (level > 0.9 * hi) level = 0.9 * hi;
  vok_msg("Colour contouring on bin %d = %.2lf\n", best + 1, level);
  return (float)level;
}

// Evaluates, contours and stores the surface. 1, or 0 on a failure.
static int contour_function(molecule_slot *slot, int k, const fn_kind &fk, int cull, int N, int n, point3 o, double h,
                            double d, msurface_record *record) {
  size_t count = (size_t)n * n * n;
  double *vec = (double *)vok_vm_get((size_t)anlm_size(N) * sizeof(double));
  float *values = (float *)vok_vm_get(count * sizeof(float));
  point3 shifted = pt_make(o.x, o.y, o.z + d);
  int ok = vec && values && translated_vector(&slot->models[k], fk, N, d, vec) == 0 &&
           vok_grid_fn(slot, k, fk.gto, N, vec, shifted, n, values, h) == 0;
  vok_vm_free(vec);
  if (!ok) {
    vok_vm_free(values);
    vok_err("Function surface of %s not made.\n", vok_model_name(slot, k));
    return 0;
  }
  float lo = 1e20f, hi = -1e20f;
  for (size_t i = 0; i < count; i++) lo = std::fmin(lo, values[i]), hi = std::fmax(hi, values[i]);
  vok_msg("Grid data range: [%.2f,%.2f]\n", (double)lo, (double)hi);
  float level = fk.level >= 0.0f ? fk.level : vok_histogram_level(values, count, lo, hi);
  contour_surface c = vok_contour(cull, n, n, n, shifted, values, h, level);
  vok_vm_free(values);
  vok_surface_store(record, &c);
  record->extent = vok_msurface_extent(record);
  return 1;
}

// ===========================================================================
// Public functions

int vok_steric_fn(int count, int N, const double *a1, const double *a2, const double *a3, const double *a4,
                  const point3 *points, float *out1, float *out2, float *out3, float *out4) {
  const double *vec[4] = {a1, a2, a3, a4}, scale[4] = {1.0, 1.0, 1.0, 1.0};
  float *out[4] = {out1, out2, out3, out4};
  return eval_points(count, N, ANLM_GTO, 4, vec, scale, points, out);
}

int vok_electro_fn(int count, int N, const double *a, const double *b, const point3 *points, float *out1,
                   float *out2) {
  const double *vec[2] = {a, b}, scale[2] = {0.125, 1.0};
  float *out[2] = {out1, out2};
  return eval_points(count, N, ANLM_ETO, 2, vec, scale, points, out);
}

int vok_fn_translate(int gto, int N, double d, int count, const double *const *in, double *out) {
  size_t sz = (size_t)anlm_size(N);
  if (d == 0.0) {  // the identity: no matrix to make
    for (int v = 0; v < count; v++) memcpy(out + v * sz, in[v], sz * sizeof(double));
    return 0;
  }
  translation_handle th;
  tm_init(&th);
  int ok = gto ? tm_get_gto(N, &th, (float)d) : tm_get_eto(N, &th, (float)d);
  for (int v = 0; ok && v < count; v++) (gto ? tm_mult_gto : tm_mult_eto)(N, &th, in[v], out + v * sz);
  tm_free(&th);
  if (!ok) vok_err("No translation matrix to N = %d for %.2lf Angstrom.\n", N, d);
  return ok ? 0 : -1;
}

int vok_grid_slices(int t, int T, int n, int *out) {
  int c = 0;
  for (int k = t; T > 0 && k < n; k += T) out[c++] = k;
  return c;
}

int vok_grid_fn(molecule_slot *slot, int k, int gto, int N, const double *vector, point3 o, int n, float *out,
                double h) {
  gui_busy_cursor(1);
  int timer = note_time();
  fn_plan plan;
  const double scale = 1.0;
  int rc = plan_init(&plan, N, gto == 1 ? ANLM_GTO : ANLM_ETO, 1, &vector, &scale);
  int T = vok_get_ntask();
  float *seg = rc == 0 && T > 0 ? (float *)vok_sm_get((size_t)4 * n * n + 4) : nullptr;
  const char *name = vok_model_name(slot, k);
  if (rc == 0 && seg) {
    vok_msg("Calculating %d grid functions to N=%d for %s using %d Tasks...\n", n * n * n, N, name, T);
    rc = grid_forked(&plan, T, n, o, h, out, seg);
    vok_sm_free(seg);
    if (rc < 0) vok_err("Grid function tasks were lost before every slice arrived.\n");
  } else if (rc == 0) {
    vok_msg("Calculating %d grid functions to N=%d for %s...\n", n * n * n, N, name);
    grid_serial(&plan, n, o, h, out);
  }
  plan_free(&plan);
  gui_busy_cursor(0);
  vok_msg("Done grid sampling in %.2lf seconds.\n\n", delta_time(timer));
  return rc;
}

int vok_setup_grid(molecule_slot *slot, int k, int N) {
  model_record *m = vok_coeffs_model(slot, k);
  if (!m) return -1;
  if (slot->probe_order < N) {
    delete_molecule_gto(slot, -1);
    slot->probe_order = N;
  }
  for (int p = 0; p < COEFF_N_PROBES; p++)
    if (!m->coeffs.probe[COEFF_PROBE_ENERGY + p]) {
      if (vok_ge_alloc(slot, k, N) < 0) return -1;
      return vok_ge_calc3(slot, k, N, ds.potential_grid_size, ds.grid_margin);
    }
  return 0;
}

int vok_setup_electro(molecule_slot *slot, int k, int N) {
  model_record *m = vok_coeffs_model(slot, k);
  if (!m) return -1;
  vok_es_order(slot, N);
  if (m->coeffs.elec[COEFF_POTENTIAL] && m->coeffs.elec[COEFF_CHARGE]) return 0;
  if (vok_es_alloc(slot, k, N) < 0) return -1;
  return vok_es_calc(slot, k, N, ds.grid_margin);
}

void vok_skin_laplacian(int N, const double *in, double *out) {
  int timer = note_time();
  anlm_zero(N, out);
  for (int n = 1; n <= N; n++)
    for (int l = 0; l < n; l++)
      for (int np = l + 1; np <= N; np++) {
        double f = hnjl(n, np, l);
        const double *a = in + anlm_index(np, l, -l);
        double *b = out + anlm_index(n, l, -l);
        for (int j = 0; j <= 2 * l; j++) b[j] += f * a[j];
      }
  vok_msg("Laplacian to N = %d done in %.2lf seconds.\n", N, delta_time(timer));
}

int vok_function_surface(molecule_slot *slot, int k, int hydrogens, int cull, int kind, int N, int /*ignored*/,
                         msurface_record *record, double h, double softness, double d) {
  model_record *m = vok_coeffs_model(slot, k);
  if (!m || !record) return 0;
  if (kind < FN_EXTERIOR || kind > FN_CHARGE) {
    vok_err("Function surface kind %d is not one of 1 to 5.\n", kind);
    return 0;
  }
  if (N < 1 || N > FN_MAX_ORDER || !(h > 0.0)) {
    vok_err("Function surface order %d or spacing %.3lf is out of range.\n", N, h);
    return 0;
  }
  const fn_kind &fk = fn_kinds[kind - 1];
  double a = slot->mesh.apolar_probe, p = slot->mesh.polar_probe;
  hydrogens = hydrogens ? 1 : 0;
  docking_atoms *atoms = vok_docking_atoms_get(slot, k, a, p);
  if (!atoms) return 0;
  check_skin_key(slot, N, h, a, p);
  if (!key_matches(record, k, kind, hydrogens, N, h, softness, a, p, d)) delete_msurf(record);
  point3 o;
  // The grid reaches the smaller of the radius limit and the atoms' enclosing radius.
  int n = vok_skin_grid_side(std::fmin(ds.grid_margin, (double)atoms->radius), h, &o);
  vok_docking_atoms_free(atoms);
  int rc = 0;
  if (fk.shape >= 0 && (!m->coeffs.shape[0] || !m->coeffs.shape[1])) {
    delete_msurf(record);
    rc = build_skins(slot, k, hydrogens, cull, N, n, o, h, softness, a, p);
  } else if (fk.shape < 0 && (!m->coeffs.elec[COEFF_POTENTIAL] || !m->coeffs.elec[COEFF_CHARGE])) {
    delete_msurf(record);
    rc = vok_setup_electro(slot, k, N);
  }
  if (rc < 0) return 0;
  if (record->kind == kind) return 1;
  delete_msurf(record);
  if (!contour_function(slot, k, fk, cull, N, n, o, h, d, record)) return 0;
  record->model = k, record->kind = kind, record->hydrogens = hydrogens, record->order = N;
  record->spacing = h, record->softness = softness, record->apolar_probe = a, record->polar_probe = p;
  record->offset = d, record->cull = cull;
  return 1;
}
