// The Gaussian molecular surface: see vok_msurface.h.
#include "vok_msurface.h"

#include <climits>
#include <cmath>

#include "vok_busy.h"
#include "vok_contour.h"
#include "vok_fnval.h"
#include "vok_general_state.h"
#include "vok_log.h"
#include "vok_model.h"
#include "vok_mol.h"
#include "vok_system.h"
#include "vok_task.h"
#include "vok_anlm.h"
#include "vok_vm.h"

// ===========================================================================
// Gaussian parameters

struct gaussian_params {
  double lambda, factor, level;
};

static gaussian_params params_for(double softness) {
  double lambda = 1.5514 * (softness > 0.25 ? softness : 0.25);
  double factor = 4.1887902047863905 / lambda;  // 4 pi / 3 over lambda
  return {lambda, factor, factor * std::exp(-M_PI * std::pow(lambda, -2.0 / 3.0))};
}

static gaussian_params gp = params_for(1.0);

// ===========================================================================
// Sampling

// exp(alpha (origin + h i - p)^2) for the grid lines i = lo..hi of one axis.
// The Gaussian of an atom factorises over the axes, exp(alpha |g - p|^2) =
// exp(alpha dx^2) exp(alpha dy^2) exp(alpha dz^2), so a cube of (2n + 1)^3
// points needs only 3 (2n + 1) exponentials.
static void axis_factors(float *out, int lo, int hi, double origin, double h, double p, double alpha) {
  for (int i = lo; i <= hi; i++) {
    double d = origin + h * i - p;
    out[i - lo] = (float)std::exp(alpha * d * d);
  }
}

// The window c - n .. c + n of grid lines along one axis, clipped to 0..count-1;
// false when nothing of it lies in the grid.
static bool axis_window(int c, int n, int count, int *lo, int *hi) {
  *lo = c - n > 0 ? c - n : 0;
  *hi = c + n < count - 1 ? c + n : count - 1;
  return *lo <= *hi;
}

// Nearest grid line to coordinate x: floor((x - origin + h/2) / h), as an
// integer part taken towards zero like the grid set-up's counts.
static int nearest_line(double x, double origin, double h) { return (int)((x - origin + 0.5 * h) / h); }

// One atom's Gaussian added over its cube; fx, fy, fz are scratch of at least
// ni, nj, nk floats.
static void sample_atom(point3 p, float r, int ni, int nj, int nk, point3 o, float *grid, double h, float *fx,
                        float *fy, float *fz) {
  double q = std::pow(gp.lambda, -2.0 / 3.0);
  float r2 = r * r;  // single precision, as the radii are
  double alpha = -M_PI * q / r2;
  int n = (int)((1.5 * r + h) / h), i0, i1, j0, j1, k0, k1;
  if (!axis_window(nearest_line(p.x, o.x, h), n, ni, &i0, &i1) ||
      !axis_window(nearest_line(p.y, o.y, h), n, nj, &j0, &j1) ||
      !axis_window(nearest_line(p.z, o.z, h), n, nk, &k0, &k1))
    return;
  axis_factors(fx, i0, i1, o.x, h, p.x, alpha);
  axis_factors(fy, j0, j1, o.y, h, p.y, alpha);
  axis_factors(fz, k0, k1, o.z, h, p.z, alpha);
  float factor = (float)gp.factor;
  int width = i1 - i0 + 1;
  for (int k = k0; k <= k1; k++) {
    float az = factor * fz[k - k0];
    for (int j = j0; j <= j1; j++) {
      float ayz = az * fy[j - j0];
      float *row = grid + ((size_t)k * nj + j) * ni + i0;
      for (int i = 0; i < width; i++) row[i] += ayz * fx[i];
    }
  }
}

// ===========================================================================
// Atoms of a surface

// Radius plus the growth for every atom and the probe of the atom's kind.
static float grown_radius(int i, float r, const msurface_atom_growth &g) {
  r += (float)g.grow;
  if (mol_is_polar(i)) r += (float)g.polar;
  if (mol_is_apolar(i)) r += (float)g.apolar;
  return r;
}

// ===========================================================================
// Surfaces

// Whether the record already holds the surface these arguments ask for. NMR
// ensembles (model kind 1) keep one surface per model; single models,
// spawned orientations and clones one for the whole molecule; any other kind
// is always remade.
static bool up_to_date(const molecule_slot *slot, const msurface_record *r, int model, int hydrogens, int cull,
                       double apolar, double polar, double h, double s) {
  if (slot->model_kind < 0 || slot->model_kind > 3) return false;
  if (r->kind != 0 || r->hydrogens != hydrogens || r->spacing != h || r->softness != s || r->cull != cull ||
      r->apolar_probe != apolar || r->polar_probe != polar)
    return false;
  return slot->model_kind != 1 || r->model == model;
}

// Samples the atoms onto a grid and contours it into the record. 1, or 0
// when the grid is too large or memory ran out (reported).
static int contour_atoms(const msurface_atoms *a, msurface_record *record, int cull, double h) {
  int ni, nj, nk;
  point3 origin;
  if (!vok_setup_8cell(a->box, &ni, &nj, &nk, &origin, a->largest, h)) {
    vok_err("Surface grid at %gA spacing for atoms up to %gA across is too large.\n", h,
            (double)a->largest);
    return 0;
  }
  long long points = (long long)ni * nj * nk;
  float *grid = (float *)vok_vm_get_0((size_t)points * sizeof(float));
  if (!grid || vok_sample_8cell(a->n, a->centres, a->radii, ni, nj, nk, origin, grid, h) < 0) {
    vok_vm_free(grid);
    vok_err("Out of memory for a surface grid of %d x %d x %d points.\n", ni, nj, nk);
    return 0;
  }
  contour_surface c = vok_contour(cull, ni, nj, nk, origin, grid, h, (float)gp.level);
  vok_vm_free(grid);
  // A dot-sample record is not dropped with the skin and displayed ones:
  // release what it held before it takes the new arrays.
  delete_msurf(record);
  vok_surface_store(record, &c);
  return 1;
}

// ===========================================================================
// Public functions

void vok_gaussian_softness(double softness) { gp = params_for(softness); }

double vok_gaussian_threshold(void) { return gp.level; }

double vok_gaussian_lambda(void) { return gp.lambda; }

double vok_gaussian_factor(void) { return gp.factor; }

int vok_setup_8cell(bounding_box box, int *ni, int *nj, int *nk, point3 *origin, double r, double h) {
  const double lo[3] = {box.xmin, box.ymin, box.zmin}, hi[3] = {box.xmax, box.ymax, box.zmax};
  int *count[3] = {ni, nj, nk};
  double start[3], cells[3], points = 1.0;
  // The counts are found in double and checked before they become ints: a
  // spacing of 1e-9 A or an atom grown to 1e300 A gives counts no int holds
  // (or infinity), and the cast of those is undefined.
  for (int a = 0; a < 3; a++) {
    start[a] = lo[a] - h - 2.0 * r;
    double span = (hi[a] + h + 2.0 * r) - start[a];
    double n = std::floor(span / h);
    cells[a] = n + (span > h * n ? 1.0 : 0.0);
    points *= cells[a];
  }
  bool fits = h > 0.0 && std::isfinite(points) && points >= 1.0 && points <= INT_MAX;
  for (int a = 0; a < 3; a++) *count[a] = fits ? (int)cells[a] : 0;
  *origin = pt_make(start[0], start[1], start[2]);
  return fits ? 1 : 0;
}

int vok_sample_8cell(int n_atoms, const point3 *centres, const float *radii, int ni, int nj, int nk,
                     point3 origin, float *grid, double h) {
  int timer = note_time();
  if (n_atoms > 0) {
    float *scratch = (float *)vok_vm_get((size_t)(ni + nj + nk) * sizeof(float));
    if (!scratch) {
      delta_time(timer);
      return -1;
    }
    for (int a = 0; a < n_atoms; a++) {
      if (a % 256 == 0) vok_signal_look();  // a run asked to end ends here
      sample_atom(centres[a], radii[a], ni, nj, nk, origin, grid, h, scratch, scratch + ni, scratch + ni + nj);
    }
    vok_vm_free(scratch);
  }
  vok_msg("Gaussian sampling over %d atoms done in %.2lf seconds.\n", n_atoms, delta_time(timer));
  return 0;
}

float vok_msurface_radius(int i, int hydrogens) {
  char alt = mol_atom_altatm(i);
  if (alt != ' ' && alt != 0 && alt != 'A') return 0.0f;
  if (!mol_atom_access(i)) return 0.0f;
  bool hydrogen = mol_is_h(i) != 0;
  if (hydrogen && !hydrogens) return 0.0f;
  float r = (float)mol_atom_radius(i);
  if (r > 0.0f) return r;
  return hydrogen ? 1.0f : 0.0f;
}

int vok_msurface_atoms(msurface_atoms *a, const molecule_slot *slot, int model, int hydrogens,
                       const msurface_atom_growth &g, bool colours) {
  *a = {};
  a->box = box_pt(pt_zero());
  int first, last;
  vok_model_atoms(slot, model, &first, &last);
  if (first < 0 || last < first) return 0;
  size_t room = (size_t)(last - first + 1);
  a->centres = (point3 *)vok_vm_get(room * sizeof(point3));
  a->radii = (float *)vok_vm_get(room * sizeof(float));
  if (colours) a->colours = (int *)vok_vm_get(room * sizeof(int));
  if (!a->centres || !a->radii || (colours && !a->colours)) {
    vok_msurface_atoms_free(a);
    vok_err("Out of memory for the atoms of a surface.\n");
    return -1;
  }
  mol_select(slot->store);
  rigid_transform saved = mol_get_transform(), origin;
  vok_model_to_origin(&origin, slot, model);
  mol_transform(tf_tftf(saved, origin));
  for (int i = first; i <= last; i++) {
    float r = vok_msurface_radius(i, hydrogens);
    if (r <= 0.0f) continue;
    r = grown_radius(i, r, g);
    point3 p = mol_atom_pt(i);
    p.x += g.shift.x, p.y += g.shift.y, p.z += g.shift.z;
    if (colours) a->colours[a->n] = mol_atom_colour(i);
    a->centres[a->n] = p;
    a->radii[a->n++] = r;
    a->box = box_boxpt(a->box, p);
    if (r > a->largest) a->largest = r;
  }
  mol_transform(saved);
  return 0;
}

void vok_msurface_atoms_free(msurface_atoms *a) {
  vok_vm_free(a->centres);
  vok_vm_free(a->radii);
  vok_vm_free(a->colours);
  *a = {};
}

int vok_gaussian_surface(molecule_slot *slot, int model, int hydrogens, int cull, msurface_record *record,
                         double apolar_probe, double polar_probe, double h, double s) {
  if (!slot || !slot->loaded || !record) return 0;
  if (!(h > 0.0)) {
    vok_err("Surface grid spacing %.3lf is not positive.\n", h);
    return 0;
  }
  if (slot->model_kind == 2 || slot->model_kind == 3) model = 0;
  hydrogens = hydrogens ? 1 : 0;
  if (up_to_date(slot, record, model, hydrogens, cull, apolar_probe, polar_probe, h, s)) return 1;
  vok_msg("\nContouring surface for molecule %s.\n", vok_model_name(slot, model));
  vok_msg("Polar probe = %.2lfA, Apolar probe = %.2lfA\n", polar_probe, apolar_probe);
  delete_molecule_mesh(slot);
  msurface_atoms atoms;
  if (vok_msurface_atoms(&atoms, slot, model, hydrogens, {0.0, apolar_probe, polar_probe, pt_zero()}, false) < 0)
    return 0;
  if (atoms.n == 0) {
    vok_msurface_atoms_free(&atoms);
    vok_wrn("No enabled atoms in molecule. Can't make a surface.\n");
    return 0;
  }
  gui_busy_cursor(1);
  vok_gaussian_softness(s);
  int made = contour_atoms(&atoms, record, cull, h);
  vok_msurface_atoms_free(&atoms);
  if (made) {
    record->extent = vok_msurface_extent(record);
    record->spacing = h, record->softness = s, record->cull = cull, record->kind = 0;
    record->apolar_probe = apolar_probe, record->polar_probe = polar_probe;
    record->model = model, record->hydrogens = hydrogens;
  }
  gui_busy_cursor(0);
  return made;
}

int vok_calculate_msurface(molecule_slot *slot) {
  if (!slot || !slot->loaded) return 0;
  const mesh_block &m = slot->mesh;
  int model = slot->display_model > 0 ? slot->display_model : 0;
  if (m.mesh_type != 0)
    return vok_function_surface(slot, model, m.mesh_hydrogens, 1, m.mesh_type, gs.harmonic_order, gs.harmonic_spare,
                                &slot->surfaces[SURFACE_SHOWN], m.mesh_grid, m.mesh_softness, slot->sigma_tau_shift);
  double probe = m.mesh_viewing_probe;
  return vok_gaussian_surface(slot, model, m.mesh_hydrogens, 1, &slot->surfaces[SURFACE_SHOWN], probe, probe,
                              m.mesh_grid, m.mesh_softness);
}

// Square root of the largest squared vertex distance from the origin.
double vok_msurface_extent(const msurface_record *r) {
  double d2 = 0.0;
  for (int v = 0; v < r->n_vertices; v++) d2 = std::fmax(d2, square_vector(v_pt(r->vertices[v])));
  return std::sqrt(d2);
}

// ===========================================================================
// Property values at the vertices

// What one family of surface properties is made from: its first property
// array, how many, its basis and the messages that close it.
struct property_family {
  int first, count, gto;
  const char *done;
  const char *lines[4];
};

static const property_family probe_family = {
    MSURF_PROBE_1, 4, 1, "Calculated surface grid potentials to N=%d at %d vsurf.vertices in %.2lf seconds.\n",
    {"Probe 1 Energy (KJ/mol):   %9.3f (min) to %9.3f (max)\n", "Probe 2 Energy (KJ/mol):   %9.3f (min) to %9.3f (max)\n",
     "Probe 3 Energy (KJ/mol):   %9.3f (min) to %9.3f (max)\n", "Probe 4 Energy (KJ/mol):   %9.3f (min) to %9.3f (max)\n"}};

static const property_family electro_family = {
    MSURF_POTENTIAL, 2, 0, "Calculated surface electrostatics to N=%d at %d vsurf.vertices in %.2lf seconds.\n",
    {"Electrostatic Potential (mV):   %9.3f (min) to %9.3f (max)\n",
     "Surface Charge Density (e/A^3): %9.3f (min) to %9.3f (max)\n\n"}};

// Fresh arrays for the family, one float per vertex. 0, or -1 (reported).
static int property_arrays(msurface_record *r, const property_family &f) {
  size_t n = r->n_vertices > 0 ? (size_t)r->n_vertices : 1;
  for (int p = f.first; p < f.first + f.count; p++) {
    vok_vm_free(r->values[p]);
    r->values[p] = (float *)vok_vm_get_0(n * sizeof(float));
    if (!r->values[p]) {
      vok_err("No memory for the surface property values.\n");
      return -1;
    }
  }
  return 0;
}

static void property_ranges(msurface_record *r, const property_family &f) {
  for (int p = f.first; p < f.first + f.count; p++) {
    float lo = 1e21f, hi = -1e21f;
    for (int v = 0; v < r->n_vertices; v++) lo = std::fmin(lo, r->values[p][v]), hi = std::fmax(hi, r->values[p][v]);
    r->ranges[p][0] = lo, r->ranges[p][1] = hi;
  }
}

// The family's values at the displayed surface's vertices: the model's
// expansions, moved to where the surface sits, evaluated at each vertex.
static int compute_family(molecule_slot *slot, const property_family &f) {
  if (!slot || !slot->loaded) return -1;
  msurface_record *r = &slot->surfaces[SURFACE_SHOWN];
  int m = r->model > 0 ? r->model : 0, N = gs.harmonic_order, timer = note_time();
  if (r->n_vertices < 0 || property_arrays(r, f) < 0) return -1;
  if ((f.gto ? vok_setup_grid(slot, m, N) : vok_setup_electro(slot, m, N)) < 0) return -1;
  const model_coeffs &c = slot->models[m].coeffs;
  double *const *src = f.gto ? &c.probe[COEFF_PROBE_ENERGY] : c.elec;
  double *work = (double *)vok_vm_get((size_t)f.count * anlm_size(N) * sizeof(double));
  if (!work || vok_fn_translate(f.gto, N, r->offset, f.count, src, work) < 0) {
    vok_vm_free(work);
    vok_err("No memory for the surface property expansions.\n");
    return -1;
  }
  size_t sz = (size_t)anlm_size(N);
  float **out = &r->values[f.first];
  int rc = f.gto ? vok_steric_fn(r->n_vertices, N, work, work + sz, work + 2 * sz, work + 3 * sz, r->vertices, out[0],
                                 out[1], out[2], out[3])
                 : vok_electro_fn(r->n_vertices, N, work, work + sz, r->vertices, out[0], out[1]);
  vok_vm_free(work);
  if (rc < 0) return -1;
  property_ranges(r, f);
  vok_msg(f.done, N, r->n_vertices, delta_time(timer));
  for (int p = 0; p < f.count; p++)
    vok_msg(f.lines[p], (double)r->ranges[f.first + p][0], (double)r->ranges[f.first + p][1]);
  return 0;
}

int vok_grid_compute(molecule_slot *slot) { return compute_family(slot, probe_family); }

int vok_electro_compute(molecule_slot *slot) { return compute_family(slot, electro_family); }
