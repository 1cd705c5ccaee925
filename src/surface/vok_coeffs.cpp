// Model expansion coefficients: the gate before a search, the shared work
// blocks, and the allocation and copying of the per-model vector groups.
#include "vok_coeffs.h"

#include "vok_anlm.h"
#include "vok_electro.h"
#include "vok_fnval.h"
#include "vok_lock.h"
#include "vok_log.h"
#include "vok_model.h"
#include "vok_msurface.h"
#include "vok_probe_coeffs.h"
#include "vok_progress.h"
#include "vok_skin.h"
#include "vok_system.h"
#include "vok_vm.h"

#include <cmath>
#include <cstdio>
#include <cstring>

static void *shared_blocks[VOK_SHARED_BLOCKS];

// Which blocks the start-up code makes, and their sizes in bytes: the message
// box, then the scan and search hit blocks (a count word and the parallel
// hit arrays).
static const struct {
  int block;
  size_t bytes;
} shared_block_table[] = {
    {2, 12},
    {3, 4 + 3 * 21840 * 4},
    {4, 4 + 5 * 13104 * 4},
};

enum { COEFF_MAX_ORDER = 33 };

// ---------------------------------------------------------------------------
// Vector groups

enum coeff_group { GROUP_SHAPE, GROUP_ELEC, GROUP_PROBE };

// The groups as rows: how many vectors, what an error calls them, and what a
// copy says. Each copy names its own kind: the probe group holds the probe
// energies, so its copy speaks of energy coefficients.
static const struct {
  int count;
  const char *what;
  const char *copying;
} group_table[] = {
    {2, "skin", "Copying skin density coefficients from %s to %s.\n"},
    {2, "electrostatic", "Copying electrostatic coefficients from %s to %s.\n"},
    {8, "probe", "Copying energy coefficients from %s to %s.\n"},
};

static double **group_vectors(model_coeffs *c, int g) {
  return g == GROUP_SHAPE ? c->shape : g == GROUP_ELEC ? c->elec : c->probe;
}

static void free_group(model_record *m, int g) {
  double **v = group_vectors(&m->coeffs, g);
  for (int i = 0; i < group_table[g].count; i++) {
    vok_vm_free(v[i]);
    v[i] = nullptr;
  }
  if (g == GROUP_SHAPE) m->function_built = 0;
}

// Frees the group and allocates it zero-filled for order N: all of it, or
// (after a report) none of it.
static int alloc_group(molecule_slot *slot, int k, int N, int g) {
  model_record *m = vok_coeffs_model(slot, k);
  const char *what = group_table[g].what;
  if (!m) {
    if (slot && slot->loaded) vok_err("No model %d in this molecule for the %s coefficients.\n", k, what);
    return -1;
  }
  if (N < 1 || N > COEFF_MAX_ORDER) {
    vok_err("The %s coefficients cannot be made to N = %d (1..%d).\n", what, N, COEFF_MAX_ORDER);
    return -1;
  }
  free_group(m, g);
  size_t bytes = (size_t)anlm_size(N) * sizeof(double);
  double **v = group_vectors(&m->coeffs, g);
  for (int i = 0; i < group_table[g].count; i++) {
    v[i] = (double *)vok_vm_get_0(bytes);
    if (!v[i]) {
      vok_err("Cannot hold the %s coefficients of model %d to N = %d.\n", what, k, N);
      free_group(m, g);
      return -1;
    }
  }
  return 0;
}

// Model b's group becomes the order-N prefix of model a's, when a holds the
// group's first vector.
static int copy_group(molecule_slot *slot, int a, int b, int N, int g) {
  model_record *from = vok_coeffs_model(slot, a);
  if (!from || !group_vectors(&from->coeffs, g)[0] || !vok_coeffs_model(slot, b) || a == b) return 0;
  char name_a[MOL_TEXT];  // the model names share one buffer
  snprintf(name_a, sizeof name_a, "%s", vok_model_name(slot, a));
  vok_msg(group_table[g].copying, name_a, vok_model_name(slot, b));
  if (alloc_group(slot, b, N, g) != 0) return -1;
  double **src = group_vectors(&from->coeffs, g);
  double **dst = group_vectors(&slot->models[b].coeffs, g);  // models is not moved by the allocation
  size_t bytes = (size_t)anlm_size(N) * sizeof(double);
  for (int i = 0; i < group_table[g].count; i++) {
    if (!src[i]) continue;
    size_t have = vok_vm_size(src[i]);
    vok_copy(src[i], dst[i], have < bytes ? have : bytes);
  }
  // A copy is no better than its source: skins made for a function surface
  // stay marked as such.
  if (g == GROUP_SHAPE) slot->models[b].function_built = from->function_built;
  return 0;
}

// A vector that serves a search of order N: present, and large enough for
// the prefix the search reads. The size test also catches a vector built at
// a lower order than the slot's recorded order (a model built by a lower
// search after a higher one), which would otherwise be read past its end.
static bool holds(const double *v, int N) {
  return v && vok_vm_size(v) >= (size_t)anlm_size(N) * sizeof(double);
}

// ---------------------------------------------------------------------------
// The gate: what one call works on

enum { RECEPTOR, LIGAND };

struct coeff_run {
  int type, N;
  double h, g, R;             // skin grid, potential grid, radius limit (Angstrom)
  molecule_slot *slot[2];
  int first[2], last[2];      // docking model ranges
  bool spawned;               // both slots hold spawned orientations
  int failed;
};

static bool in_use(const coeff_run &r, int s) { return r.slot[s]->loaded && r.slot[s]->models; }

static model_coeffs &coeffs_of(const coeff_run &r, int s, int k) { return r.slot[s]->models[k].coeffs; }

// Step 1: the recommended probe ranges, checked in this order.
static const struct {
  int side;
  const char *role, *kind;
  double mesh_block::*radius;
  double high;
} probe_checks[] = {
    {RECEPTOR, "receptor", "apolar", &mesh_block::apolar_probe, 1.75},
    {RECEPTOR, "receptor", "polar", &mesh_block::polar_probe, 1.5},
    {LIGAND, "ligand", "apolar", &mesh_block::apolar_probe, 1.75},
    {LIGAND, "ligand", "polar", &mesh_block::polar_probe, 1.5},
};

static void warn_probes(const coeff_run &r) {
  for (const auto &c : probe_checks) {
    double radius = r.slot[c.side]->mesh.*c.radius;
    if (radius < 1.0 || radius > c.high)
      vok_wrn("The %s %s probe radius (%.2lf) is outside the recommended range for docking.\n", c.role,
              c.kind, radius);
  }
}

// Step 3: a search above a slot's order drops that order's vectors, since a
// vector of order M holds no terms beyond M; one at or below it reads the
// prefix of what is there. The skins and probe terms are projections, so the
// prefix of order N of an order-M vector is the order-N vector. The potential
// is not (vok_es_order), so the electrostatic pair is made again at any order
// but its own.
static void check_orders(molecule_slot *slot, int N) {
  if (N > slot->shape_order || N > slot->probe_order) {
    delete_molecule_gto(slot, -1);
    slot->shape_order = slot->probe_order = N;
  }
  vok_es_order(slot, N);
}

// ---------------------------------------------------------------------------
// Point expansions: electrostatics and probe energies

// Whether model k of side s still needs its group; for model 1 of a spawned
// ligand the probe group is judged by its first energy alone.
typedef bool (*group_missing)(const coeff_run &r, int s, int k, bool spawned_first);
// Allocates and computes the group of model k of side s: 0, or -1 when the
// vectors could not be allocated (reported; the group stays absent).
typedef int (*group_build)(const coeff_run &r, int s, int k);

struct point_group {
  int group;
  group_missing missing;
  group_build build;
};

static bool elec_missing(const coeff_run &r, int s, int k, bool) {
  return !holds(coeffs_of(r, s, k).elec[COEFF_POTENTIAL], r.N);
}

static bool probe_missing(const coeff_run &r, int s, int k, bool spawned_first) {
  const double *const *v = coeffs_of(r, s, k).probe;
  return !holds(v[COEFF_PROBE_ENERGY], r.N) || (!spawned_first && !holds(v[COEFF_PROBE_DENSITY], r.N));
}

static int elec_build(const coeff_run &r, int s, int k) {
  if (vok_es_alloc(r.slot[s], k, r.N) != 0) return -1;
  if (vok_es_calc(r.slot[s], k, r.N, r.R) == 0) return 0;
  free_group(&r.slot[s]->models[k], GROUP_ELEC);  // half-made vectors must not pass for built ones
  return -1;
}

// Energies from the molecule's own GRID points; densities of the atoms that
// answer the partner's probes.
static int probe_build(const coeff_run &r, int s, int k) {
  if (vok_ge_alloc(r.slot[s], k, r.N) != 0) return -1;
  if (vok_ge_calc3(r.slot[s], k, r.N, r.g, r.R) == 0 &&
      vok_gtau_calc3(r.slot[s], k, r.slot[1 - s], r.N) == 0)
    return 0;
  free_group(&r.slot[s]->models[k], GROUP_PROBE);
  return -1;
}

static const point_group elec_group = {GROUP_ELEC, elec_missing, elec_build};
static const point_group probe_group = {GROUP_PROBE, probe_missing, probe_build};

// After an abort the models not yet built are left without their group:
// building them would only hold the run up.
static bool stopped(coeff_run &r) {
  if (!vok_progress_aborted()) return false;
  r.failed = 1;
  return true;
}

static void build_models(coeff_run &r, const point_group &pg, int s, int first, int last, bool spawned_first) {
  for (int k = first; k <= last && !stopped(r); k++)
    if (pg.missing(r, s, k, spawned_first) && pg.build(r, s, k) != 0) r.failed = 1;
}

// Ligand model 1's group copied to models 2..last: every spawned orientation
// has model 1's atoms, and only its docking frame differs, which the search
// applies itself.
static void copy_spawned(coeff_run &r, int g) {
  for (int k = 2; k <= r.last[LIGAND]; k++)
    if (copy_group(r.slot[LIGAND], 1, k, r.N, g) != 0) r.failed = 1;
}

static void build_point_group(coeff_run &r, const point_group &pg) {
  if (in_use(r, RECEPTOR)) build_models(r, pg, RECEPTOR, r.first[RECEPTOR], r.last[RECEPTOR], false);
  if (!in_use(r, LIGAND)) return;
  if (!r.spawned) {
    build_models(r, pg, LIGAND, r.first[LIGAND], r.last[LIGAND], false);
    return;
  }
  if (r.slot[LIGAND]->n_models < 1) return;
  build_models(r, pg, LIGAND, 1, 1, true);
  copy_spawned(r, pg.group);
}

// ---------------------------------------------------------------------------
// Shape skins

// A cubic flag grid centred on the frame origin: n odd cells a side, so the
// origin is the centre of the middle cell, and side = n or n + 1 (one more
// cell on the high side of each axis).
struct skin_grid {
  int side;
  point3 o;
  unsigned char *cells;
};

// The grid that reaches radius rho (vok_skin_grid_side). 0, or -1 when it
// cannot be had (reported).
static int make_grid(skin_grid *g, double rho, double h, bool extra) {
  g->side = vok_skin_grid_side(rho, h, &g->o) + (extra ? 1 : 0);
  g->cells = (unsigned char *)vok_vm_get_0((size_t)g->side * g->side * g->side);
  if (!g->cells) vok_err("Cannot hold a skin grid of %d cells a side.\n", g->side);
  return g->cells ? 0 : -1;
}

// Model k's skin surface (no hydrogens, culled, the slot's docking probes and
// surface settings) into the slot's skin record; its extent, the largest
// vertex distance from the frame origin, goes to *s.
static int skin_surface(const coeff_run &r, int side, int k, double *s) {
  molecule_slot *slot = r.slot[side];
  msurface_record *rec = &slot->surfaces[SURFACE_SKIN];
  const mesh_block &m = slot->mesh;
  if (!vok_gaussian_surface(slot, k, 0, 1, rec, m.apolar_probe, m.polar_probe, m.mesh_grid, m.mesh_softness))
    return -1;
  *s = rec->extent;
  return 0;
}

static int mark_skin(const coeff_run &r, int side, int k, const skin_grid &g, int ext_bit, int in_bit) {
  molecule_slot *slot = r.slot[side];
  // vok_skin_calc allocates the model's shape pair itself, zero-filled.
  return vok_skin_calc(slot, k, r.N, g.side, g.o, ext_bit, in_bit, g.cells, r.h, slot->mesh.apolar_probe,
                       slot->mesh.polar_probe);
}

// One model on a grid of its own reaching min(R, s) + pad.
static int build_skin(coeff_run &r, int side, int k, double pad, bool extra) {
  double s;
  skin_grid g;
  if (skin_surface(r, side, k, &s) != 0 || make_grid(&g, std::fmin(r.R, s) + pad, r.h, extra) != 0) return -1;
  model_coeffs &c = coeffs_of(r, side, k);
  int rc = mark_skin(r, side, k, g, 1, 2);
  if (rc == 0)
    rc = vok_skin_integrate(r.N, g.side, g.o, g.cells, c.shape[COEFF_EXTERIOR], c.shape[COEFF_INTERIOR], r.h);
  vok_vm_free(g.cells);
  if (rc != 0) free_group(&r.slot[side]->models[k], GROUP_SHAPE);
  return rc;
}

// Receptor model kr and ligand model kl on one grid, the ligand's skins in
// bits 4 and 8, all four vectors integrated in one pass over the cells.
static int build_shared(coeff_run &r, int kr, int kl, double pad) {
  double sr, sl;
  skin_grid g;
  if (skin_surface(r, RECEPTOR, kr, &sr) != 0 || skin_surface(r, LIGAND, kl, &sl) != 0 ||
      make_grid(&g, std::fmax(sr, sl) + pad, r.h, true) != 0)
    return -1;
  model_coeffs &a = coeffs_of(r, RECEPTOR, kr), &b = coeffs_of(r, LIGAND, kl);
  int rc = mark_skin(r, RECEPTOR, kr, g, 1, 2);
  if (rc == 0) rc = mark_skin(r, LIGAND, kl, g, 4, 8);
  if (rc == 0)
    rc = vok_skin_integrate2(r.N, g.side, g.o, g.cells, a.shape[COEFF_EXTERIOR], a.shape[COEFF_INTERIOR],
                             b.shape[COEFF_EXTERIOR], b.shape[COEFF_INTERIOR], r.h);
  vok_vm_free(g.cells);
  if (rc != 0) {
    free_group(&r.slot[RECEPTOR]->models[kr], GROUP_SHAPE);
    free_group(&r.slot[LIGAND]->models[kl], GROUP_SHAPE);
  }
  return rc;
}

// Skins integrated for a function surface used that surface's spacing and
// hydrogen setting, not the search's: a search builds its own over them.
static bool skin_missing(const coeff_run &r, int s, int k) {
  return !holds(coeffs_of(r, s, k).shape[COEFF_EXTERIOR], r.N) ||
         vok_skin_function_built(&r.slot[s]->models[k]);
}

static void build_skin_range(coeff_run &r, int s, int first, int last, double pad, bool extra) {
  for (int k = first; k <= last && !stopped(r); k++)
    if (skin_missing(r, s, k) && build_skin(r, s, k, pad, extra) != 0) r.failed = 1;
}

// The ligand's grid reaches twice the largest probe radius further than its
// surface: the partner's probe layer around it must lie inside the grid.
static void build_skins(coeff_run &r) {
  vok_msg("Calculating surface skins: Grid = %.2lfA\n", r.h);
  double pmax = 0.0;
  for (molecule_slot *slot : r.slot)
    pmax = std::fmax(pmax, std::fmax(slot->mesh.apolar_probe, slot->mesh.polar_probe));
  double pad = 2.0 * pmax;
  bool rec = in_use(r, RECEPTOR), lig = in_use(r, LIGAND);
  if (r.spawned && rec && lig) {
    build_skin_range(r, RECEPTOR, r.first[RECEPTOR], r.last[RECEPTOR], pad, true);
    if (r.slot[LIGAND]->n_models < 1) return;
    build_skin_range(r, LIGAND, 1, 1, pad, true);
    copy_spawned(r, GROUP_SHAPE);
    return;
  }
  // One model each: both on one grid, so that both expansions come from the
  // same cells. Both are rebuilt even when one of them was already there.
  bool one_each = rec && lig && r.first[RECEPTOR] == r.last[RECEPTOR] && r.first[LIGAND] == r.last[LIGAND];
  if (one_each && (skin_missing(r, RECEPTOR, r.first[RECEPTOR]) || skin_missing(r, LIGAND, r.first[LIGAND]))) {
    if (build_shared(r, r.first[RECEPTOR], r.first[LIGAND], pad) != 0) r.failed = 1;
    return;
  }
  if (rec) build_skin_range(r, RECEPTOR, r.first[RECEPTOR], r.last[RECEPTOR], 0.0, false);
  if (lig) build_skin_range(r, LIGAND, r.first[LIGAND], r.last[LIGAND], pad, true);
}

// Step 8: the skin surface's triangle neighbours and vertex colours serve
// only drawing and editing, which never use the skin record.
static void release_skin_extras(molecule_slot *slot) {
  msurface_record &rec = slot->surfaces[SURFACE_SKIN];
  vok_vm_free(rec.neighbours);
  rec.neighbours = nullptr;
  vok_vm_free(rec.colours);
  rec.colours = nullptr;
}

// ---------------------------------------------------------------------------
// Shared work blocks

void vok_alloc_shared_mem(void) {
  for (const auto &row : shared_block_table)
    if (!shared_blocks[row.block]) shared_blocks[row.block] = vok_sm_get(row.bytes);
}

void *vok_shared_mem(int i) { return i < 0 || i >= VOK_SHARED_BLOCKS ? nullptr : shared_blocks[i]; }

void vok_free_shared_mem(void) {
  for (void *&block : shared_blocks) {
    if (block) vok_sm_free(block);
    block = nullptr;
  }
}

// ---------------------------------------------------------------------------
// The gate

int vok_coeffs(const search_params *p, molecule_slot *receptor, molecule_slot *ligand) {
  if (!p || !receptor || !ligand) {
    vok_err("vok_coeffs: no search parameters or molecule slots.\n");
    return -1;
  }
  coeff_run r = {};
  r.type = p->electrostatics;
  r.N = p->main_search;
  r.h = p->grid_size;
  r.g = p->potential_grid_size;
  r.R = p->grid_margin;
  r.slot[RECEPTOR] = receptor;
  r.slot[LIGAND] = ligand;
  r.spawned = receptor->model_kind == 2 && ligand->model_kind == 2;
  warn_probes(r);
  if (r.N < 1 || r.N > COEFF_MAX_ORDER) {
    vok_err("Expansion order N = %d is outside 1..%d.\n", r.N, COEFF_MAX_ORDER);
    return -1;
  }
  for (int s = RECEPTOR; s <= LIGAND; s++) vok_docking_model_range(r.slot[s], &r.first[s], &r.last[s]);
  for (molecule_slot *slot : r.slot) check_orders(slot, r.N);
  if (r.type == 1) build_point_group(r, elec_group);
  if (r.type == 2 || r.type == 3) build_point_group(r, probe_group);
  if (r.type != 4) build_skins(r);
  for (molecule_slot *slot : r.slot) release_skin_extras(slot);
  return r.failed ? -1 : 0;
}

// ---------------------------------------------------------------------------
// Vector groups

int vok_skin_alloc(molecule_slot *slot, int k, int N, int /*ignored*/) {
  return alloc_group(slot, k, N, GROUP_SHAPE);
}

int vok_es_alloc(molecule_slot *slot, int k, int N) { return alloc_group(slot, k, N, GROUP_ELEC); }

int vok_ge_alloc(molecule_slot *slot, int k, int N) { return alloc_group(slot, k, N, GROUP_PROBE); }

int vok_skin_copy(molecule_slot *slot, int a, int b, int N, int /*ignored*/) {
  return copy_group(slot, a, b, N, GROUP_SHAPE);
}

int vok_es_copy(molecule_slot *slot, int a, int b, int N) { return copy_group(slot, a, b, N, GROUP_ELEC); }

int vok_ge_copy(molecule_slot *slot, int a, int b, int N) { return copy_group(slot, a, b, N, GROUP_PROBE); }

model_record *vok_coeffs_model(molecule_slot *slot, int k) {
  if (!slot || !slot->loaded || !slot->models || k < 0 || k > slot->n_models) return nullptr;
  return &slot->models[k];
}

// The potential solves the Poisson equation in the first N - l radial
// functions of each l, and the inverse of that block is not the leading
// block of a larger one's inverse: the order-N prefix of a higher-order
// potential differs from the order-N potential (2SNI's native pose at order
// 25: -47.0 kJ/mol from an order-30 potential, -40.9 from its own). The pair
// is cheap beside the skins, so it is solved again rather than let the
// searches run before decide the answer.
void vok_es_order(molecule_slot *slot, int N) {
  if (N == slot->elec_order) return;
  delete_molecule_eto(slot, -1);
  slot->elec_order = N;
}
