// Shape skins: grid marking and the serial and forked integration.
#include "vok_skin.h"

#include "vok_docking_frame.h"
#include "vok_mesh.h"
#include "vok_msurface.h"
#include "vok_shs.h"

#include "vok_anlm.h"
#include "vok_coeffs.h"
#include "vok_file.h"
#include "vok_lock.h"
#include "vok_log.h"
#include "vok_model.h"
#include "vok_mol.h"
#include "vok_progress.h"
#include "vok_rnl.h"
#include "vok_simd.h"
#include "vok_system.h"
#include "vok_task.h"
#include "vok_vm.h"
#include "vok_ylm.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

enum {
  SKIN_MAX_N = 33,                                   // radial tables and harmonics stop here
  SKIN_RADIAL = SKIN_MAX_N * (SKIN_MAX_N + 1) / 2,   // 561 radial values
  SKIN_ANGULAR = SKIN_MAX_N * SKIN_MAX_N,            // 1089 harmonics, l <= 32
  SKIN_MAX_VECTORS = 4,
  SKIN_MAX_TASKS = 16,
};

static const double kSubLattice = 0.2;  // Angstrom between ball samples

static int task_cells[SKIN_MAX_TASKS];  // what each task reported last

// ---------------------------------------------------------------------------
// Marking

// The grid as the marker sees it.
struct grid_view {
  unsigned char *cells;
  int n;
  point3 o;
  double h;
};

// The cell index along one axis of a sample at offset x from the low corner:
// trunc(x / h), toward zero, so that -h < x < 0 gives 0; -1 outside the grid.
static inline int axis_cell(double x, double h, int n) {
  double f = x / h;
  return f > -1.0 && f < n ? (int)f : -1;
}

// ORs bit into every cell that holds a sample of the ball marker of radius
// b around q. The samples sit at q + d, d = 0.2 (ix, iy, iz) with |d| < b,
// each step from -s/2 to s/2 with s = trunc(5 (b + 0.2)): a cube of about
// half the radius on each side, so an atom marks its core and a surface
// triangle a small block just inside the surface. The shape factors (Q
// above all, which weighs the ligand's interior against the receptor's) are
// set for these cores: marking whole van der Waals balls instead makes the
// close packing of a real interface read as a clash (the bound 2SNI pose
// then scores +33 kJ/mol in the scan and is lost).
static void mark_ball(const grid_view &g, point3 q, double b, unsigned char bit) {
  int s = (int)((b + kSubLattice) * 5.0) / 2;
  double b2 = b * b;
  int n = g.n;
  for (int iz = -s; iz <= s; iz++) {
    double dz = kSubLattice * iz, rz = dz * dz;
    int k = rz < b2 ? axis_cell(q.z + dz - g.o.z, g.h, n) : -1;
    if (k < 0) continue;
    for (int iy = -s; iy <= s; iy++) {
      double dy = kSubLattice * iy, ry = rz + dy * dy;
      int j = ry < b2 ? axis_cell(q.y + dy - g.o.y, g.h, n) : -1;
      if (j < 0) continue;
      unsigned char *row = g.cells + ((size_t)k * n + j) * n;
      for (int ix = -s; ix <= s; ix++) {
        double dx = kSubLattice * ix;
        if (ry + dx * dx >= b2) continue;
        int i = axis_cell(q.x + dx - g.o.x, g.h, n);
        if (i >= 0) row[i] |= bit;
      }
    }
  }
}

static inline bool within(point3 p, double w2) { return p.x * p.x + p.y * p.y + p.z * p.z <= w2; }

// The exterior layer: a ball of radius b just inside each primary triangle,
// its centre b below the triangle's centre along the outward normal.
static void mark_surface(const grid_view &g, const skin_surface *s, rigid_transform tf, double b,
                         double w2, unsigned char bit) {
  if (!s || !s->vertices || !s->triangles) return;
  for (int t = 0; t < s->n_triangles; t++) {
    if (s->labels && s->labels[t] != 1) continue;
    const int *v = s->triangles[t];
    point3 A = s->vertices[v[0]], B = s->vertices[v[1]], C = s->vertices[v[2]];
    point3 c = pt_midpt(pt_midpt(A, B), C);
    vector3 u = n_ptptpt(A, B, C);
    point3 q = pt_tfpt(tf, pt_ptv(c, v_lambdav(-b, u)));
    if (within(q, w2)) mark_ball(g, q, b, bit);
  }
}

static void mark_atoms(const grid_view &g, const skin_atoms *a, double w2, unsigned char bit) {
  if (!a || !a->centres || !a->radii) return;
  for (int i = 0; i < a->n; i++)
    if (within(a->centres[i], w2)) mark_ball(g, a->centres[i], a->radii[i], bit);
}

// A cell in both skins belongs to the interior; counts what is left of each.
static void resolve_skins(const grid_view &g, unsigned char ext, unsigned char in, int *n_ext,
                          int *n_in) {
  size_t cells = (size_t)g.n * g.n * g.n;
  int ne = 0, ni = 0;
  for (size_t c = 0; c < cells; c++) {
    unsigned char f = g.cells[c];
    if (f & in) {
      g.cells[c] = f & (unsigned char)~ext;
      ni++;
    } else if (f & ext) {
      ne++;
    }
  }
  *n_ext = ne;
  *n_in = ni;
}

// Resolves the two skins and reports them as every marking does; the counts
// go to n_ext and n_in when those are not null.
static void finish_marking(const grid_view &g, unsigned char ext, unsigned char in, int timer, int *n_ext,
                           int *n_in) {
  int ne, ni;
  resolve_skins(g, ext, in, &ne, &ni);
  double cell = g.h * g.h * g.h;
  vok_msg("Generated %d exterior and %d interior skin grid cells.\n", ne, ni);
  vok_msg("Exterior skin volume = %.2lf; interior skin volume = %.2lf.\n", ne * cell, ni * cell);
  vok_msg("Volume sampling done in %.2lf seconds.\n", delta_time(timer));
  if (n_ext) *n_ext = ne;
  if (n_in) *n_in = ni;
}

// ORs bit into every cell whose 8 corner densities (corners: (n + 1)^3
// values, x fastest) average above level.
static void mark_mean_above(const grid_view &g, const float *corners, double level, unsigned char bit) {
  size_t m = (size_t)g.n + 1, row = m, slab = m * m;
  for (int k = 0; k < g.n; k++)
    for (int j = 0; j < g.n; j++) {
      const float *c = corners + k * slab + j * row;
      unsigned char *cell = g.cells + ((size_t)k * g.n + j) * g.n;
      for (int i = 0; i < g.n; i++) {
        double sum = (double)c[i] + c[i + 1] + c[i + row] + c[i + row + 1] + c[i + slab] + c[i + slab + 1] +
                     c[i + slab + row] + c[i + slab + row + 1];
        if (sum * 0.125 > level) cell[i] |= bit;
      }
    }
}

// One density pass: the atoms' Gaussians at the corners, then the cells
// whose mean lies above the surface level. 0, or -1 when the sampler fails.
static int mark_density(const grid_view &g, const skin_atoms *a, float *corners, unsigned char bit) {
  int m = g.n + 1;
  vok_zero(corners, (size_t)m * m * m * sizeof(float));
  if (!a || a->n <= 0 || !a->centres || !a->radii) return 0;
  if (vok_sample_8cell(a->n, a->centres, a->radii, m, m, m, g.o, corners, g.h) != 0) return -1;
  mark_mean_above(g, corners, vok_gaussian_threshold(), bit);
  return 0;
}

// ORs bit into the cell holding p, when the grid has one.
static void mark_point(const grid_view &g, point3 p, unsigned char bit) {
  int i = axis_cell(p.x - g.o.x, g.h, g.n), j = axis_cell(p.y - g.o.y, g.h, g.n),
      k = axis_cell(p.z - g.o.z, g.h, g.n);
  if (i >= 0 && j >= 0 && k >= 0) g.cells[i + ((size_t)k * g.n + j) * g.n] |= bit;
}

static bool bad_grid(const char *who, int n, const void *grid, double h) {
  if (n >= 1 && n <= 1290 && grid && h > 0.0) return false;  // 1290^3 still indexes as int
  vok_err("%s: no usable grid (n = %d, h = %g).\n", who, n, h);
  return true;
}

// ---------------------------------------------------------------------------
// The slot wrapper: atoms and surface as plain arrays

struct atom_arrays {
  point3 *centres = nullptr;
  float *radii = nullptr;
  float *grown = nullptr;  // radii with the probe of each atom's kind
  ~atom_arrays() {
    vok_vm_free(centres);
    vok_vm_free(radii);
    vok_vm_free(grown);
  }
};

// Probe radii to grow the atoms by; none for the plain marking.
struct atom_probes {
  bool wanted;
  double apolar, polar;
};

// Model k's atoms that take part, in its docking frame; with probes wanted,
// grown holds each radius plus the probe of its kind (the polar probe for
// polar atoms, the apolar one for apolar atoms), as the Gaussian surface
// grows them. atoms and grown_atoms share the centres.
static int collect_atoms(molecule_slot *slot, int k, atom_probes probes, atom_arrays *out, skin_atoms *atoms,
                         skin_atoms *grown_atoms) {
  int first, last;
  vok_model_atoms(slot, k, &first, &last);
  int room = last >= first && first >= 0 ? last - first + 1 : 0;
  *atoms = {0, nullptr, nullptr};
  if (grown_atoms) *grown_atoms = {0, nullptr, nullptr};
  if (room == 0) return 0;
  out->centres = (point3 *)vok_vm_get(room * sizeof(point3));
  out->radii = (float *)vok_vm_get(room * sizeof(float));
  if (probes.wanted) out->grown = (float *)vok_vm_get(room * sizeof(float));
  if (!out->centres || !out->radii || (probes.wanted && !out->grown)) {
    vok_err("Skin sampling: out of memory for %d atoms.\n", room);
    return -1;
  }
  rigid_transform saved = vok_docking_frame_set(slot, k);
  int n = 0;
  for (int i = first; i <= last; i++) {
    char alt = mol_atom_altatm(i);
    double r = mol_atom_radius(i);
    if ((alt != ' ' && alt != 'A') || !mol_atom_access(i) || !(r > 0.0)) continue;
    out->centres[n] = mol_atom_pt(i);
    out->radii[n] = (float)r;
    if (probes.wanted)
      out->grown[n] = (float)(r + (mol_is_polar(i) ? probes.polar : 0.0) + (mol_is_apolar(i) ? probes.apolar : 0.0));
    n++;
  }
  vok_docking_frame_restore(slot, saved);
  *atoms = {n, out->centres, out->radii};
  if (grown_atoms) *grown_atoms = {n, out->centres, out->grown};
  return 0;
}

// What both slot markings do first: check the model, say which one is
// sampled and give it fresh shape vectors for the integration.
static int begin_model(molecule_slot *slot, int k, int N) {
  if (!slot || !slot->loaded || !slot->models || k < 0 || k > slot->n_models) {
    vok_err("Skin sampling: no model %d in this molecule slot.\n", k);
    return -1;
  }
  vok_signal_look();  // a run asked to end samples nothing more
  vok_msg("Sampling surface and interior volumes for molecule %s.\n", vok_model_name(slot, k));
  return vok_skin_alloc(slot, k, N, 0);
}

// The slot's skin surface as plain arrays: the record holds the contoured
// surface itself, so its vertices and segment labels pass straight through.
static void skin_surface_of(const msurface_record *rec, skin_surface *s) {
  *s = {0, nullptr, nullptr, nullptr};
  if (rec->n_triangles <= 0 || rec->n_vertices <= 0 || !rec->vertices || !rec->triangles) return;
  *s = {rec->n_triangles, rec->vertices, rec->triangles, rec->labels};
}

// ---------------------------------------------------------------------------
// Integration

// One run: the grid, the order and up to four output vectors; vector v takes
// bit 1 << v, and vectors 2p, 2p + 1 are molecule p's exterior and interior.
struct skin_job {
  int N, n, nvec;
  point3 o;
  double h;
  const unsigned char *grid;
  double *out[SKIN_MAX_VECTORS];
  unsigned mask() const { return (1u << nvec) - 1; }
  size_t bytes() const { return (size_t)anlm_size(N) * sizeof(double); }
};

// The unnormalised radial values and harmonics at one cell centre.
struct cell_tables {
  double rad[SKIN_RADIAL];
  double ang[SKIN_ANGULAR];
};

// o[m] += w a[m] for m < len, two lanes at a time.
static inline void axpy(int len, double w, const double *a, double *o) {
  v2d wv = v2_set1(w);
  int m = 0;
  for (; m + 2 <= len; m += 2) v2_store(o + m, v2_load(o + m) + wv * v2_load(a + m));
  if (m < len) o[m] += w * a[m];
}

// The same for two rows sharing one a, so each pair of a's lanes is loaded
// once for both.
static inline void axpy2(int len, double w0, double w1, const double *a, double *o0, double *o1) {
  v2d w0v = v2_set1(w0), w1v = v2_set1(w1);
  int m = 0;
  for (; m + 2 <= len; m += 2) {
    v2d am = v2_load(a + m);
    v2_store(o0 + m, v2_load(o0 + m) + w0v * am);
    v2_store(o1 + m, v2_load(o1 + m) + w1v * am);
  }
  if (m < len) {
    o0[m] += w0 * a[m];
    o1[m] += w1 * a[m];
  }
}

// out(n, l, m) += w hbar_nl ybar_lm over the whole order. For each l the
// harmonics m = -l..l are one contiguous row, and so is each (n, l) block of
// out: a scaled copy of the row is added to the block of every n > l, two n
// at a time.
static inline void accum_cell(int N, const cell_tables &t, double w, double *out) {
  for (int l = 0; l < N; l++) {
    const double *a = t.ang + l * l;  // m = -l of l
    int len = 2 * l + 1, n = l + 1;
    for (; n + 1 <= N; n += 2)
      axpy2(len, w * t.rad[rnl_index(n, l)], w * t.rad[rnl_index(n + 1, l)], a,
            out + anlm_index(n, l, -l), out + anlm_index(n + 1, l, -l));
    if (n <= N) axpy(len, w * t.rad[rnl_index(n, l)], a, out + anlm_index(n, l, -l));
  }
}

// Adds one marked cell to the vectors acc[0 .. nvec-1]: the tables once, then
// each vector whose bit the cell holds, halved when the cell is in both skins
// of its molecule.
static void integrate_cell(const skin_job &job, int cell, double *const *acc, cell_tables &t) {
  int n = job.n, i = cell % n, j = (cell / n) % n, k = cell / n / n;
  point3 c = {job.o.x + job.h * (i + 0.5), job.o.y + job.h * (j + 0.5), job.o.z + job.h * (k + 0.5)};
  polar_point p = pp_pt(c);
  hnl_all_bar(job.N, t.rad, p.r);
  ylm_all_bar(job.N - 1, t.ang, p.theta, p.phi);
  unsigned flags = job.grid[cell];
  for (int v = 0; v < job.nvec; v += 2) {
    unsigned bits = (flags >> v) & 3u;
    if (!bits) continue;
    double w = bits == 3u ? 0.5 : 1.0;
    if (bits & 1u) accum_cell(job.N, t, w, acc[v]);
    if (bits & 2u) accum_cell(job.N, t, w, acc[v + 1]);
  }
}

// Task t of T: integrates its share into acc; the cell count. An abort ends
// the share at the next cell: the serial lead hears it from its report, a
// task from the flag.
static int integrate_share(const skin_job &job, int t, int T, double *const *acc, bool progress) {
  int cells = job.n * job.n * job.n, total = 0, done = 0;
  if (progress)
    for (int c = 0; c < cells; c++) total += (job.grid[c] & job.mask()) != 0;
  cell_tables tables;
  skin_cursor cursor = {0, 0};
  for (int c; (c = vok_skin_next_cell(job.grid, cells, job.mask(), t, T, &cursor)) >= 0;) {
    integrate_cell(job, c, acc, tables);
    done++;
    if (progress ? vok_progress2(5, done, total) : vok_progress_aborted()) break;
  }
  return done;
}

// a_nlm *= h^3 N_nl c_lm, turning the sums of unnormalised products into the
// quadrature of the orthonormal basis.
static void normalise(const skin_job &job) {
  double rn[SKIN_RADIAL], an[SKIN_ANGULAR], h3 = job.h * job.h * job.h;
  hnl_all_norm(job.N, rn);
  ylm_all_norm(job.N - 1, an);
  for (int v = 0; v < job.nvec; v++)
    for (int n = 1; n <= job.N; n++)
      for (int l = 0; l < n; l++) {
        double f = h3 * rn[rnl_index(n, l)], *o = job.out[v] + anlm_index(n, l, -l);
        for (int m = 0; m <= 2 * l; m++) o[m] *= f * an[l * l + m];
      }
}

// The task's side of the hand-off: its count and t in block 2, its vectors in
// the segments, one message under lock 0. Never returns.
[[noreturn]] static void run_task(const skin_job &job, int t, int T, int32_t *box, double *const *seg) {
  // The task's copies of the output vectors were zeroed before the fork and
  // are private to it: they serve as its accumulators.
  int cells = integrate_share(job, t, T, job.out, false);
  if (vok_write_acquire(0) == 0) {
    box[0] = cells;
    box[1] = t;
    for (int v = 0; v < job.nvec; v++) memcpy(seg[v], job.out[v], job.bytes());
    vok_write_release(0);
  }
  vok_end_task(t);
}

// The lead's side: T messages added in arrival order, then the tasks reaped.
// The cell count, or -1 when tasks were lost before all had reported.
static int run_forked(const skin_job &job, int T, int32_t *box, double *const *seg) {
  int t = vok_start_tasks(T);
  if (t >= 0) run_task(job, t, T, box, seg);
  int cells = 0, got = 0;
  for (; got < T; got++) {
    if (vok_read_acquire(0) != 0) break;
    cells += box[0];
    if (box[1] >= 0 && box[1] < SKIN_MAX_TASKS) task_cells[box[1]] = box[0];
    for (int v = 0; v < job.nvec; v++) anlm_accum(job.N, seg[v], job.out[v]);
    vok_read_release(0);
  }
  vok_wait_tasks();
  return got == T ? cells : -1;
}

static int run_serial(const skin_job &job) {
  vok_msg("\nCalculating skin coefficients to N = %d...\n", job.N);
  return integrate_share(job, 0, 1, job.out, true);
}

static void zero_outputs(const skin_job &job) {
  for (int v = 0; v < job.nvec; v++) vok_zero(job.out[v], job.bytes());
}

// Segments for a forked run: all of them, or none (what was got is freed).
static bool get_segments(const skin_job &job, double **seg) {
  for (int v = 0; v < job.nvec; v++) {
    seg[v] = (double *)vok_sm_get(job.bytes());
    if (seg[v]) continue;
    for (int u = 0; u < v; u++) {
      vok_sm_free(seg[u]);
      seg[u] = nullptr;
    }
    return false;
  }
  return true;
}

static int integrate(skin_job &job) {
  if (job.N < 1 || job.N > SKIN_MAX_N) {
    vok_err("Skin integration: order N = %d is outside 1..%d.\n", job.N, SKIN_MAX_N);
    return -1;
  }
  if (bad_grid("Skin integration", job.n, job.grid, job.h)) return -1;
  for (int v = 0; v < job.nvec; v++)
    if (!job.out[v]) {
      vok_err("Skin integration: output vector %d is missing.\n", v + 1);
      return -1;
    }
  int timer = note_time();
  for (int &c : task_cells) c = -1;
  zero_outputs(job);
  int T = vok_get_ntask(), cells = -1;
  int32_t *box = (int32_t *)vok_shared_mem(2);
  double *seg[SKIN_MAX_VECTORS] = {};
  if (T > 0 && box && get_segments(job, seg)) {
    vok_msg("\nCalculating skin coefficients to N = %d using %d Tasks ...\n", job.N, T);
    cells = run_forked(job, T, box, seg);
    for (int v = 0; v < job.nvec; v++) vok_sm_free(seg[v]);
    if (cells < 0) {
      vok_wrn("Skin integration lost its worker tasks; integrating serially instead.\n");
      for (int &c : task_cells) c = -1;
      zero_outputs(job);
    }
  }
  if (cells < 0) cells = run_serial(job);
  // Sums over part of the cells are no expansion: the caller drops them.
  if (vok_progress_aborted()) return -1;
  normalise(job);
  float fcells = (float)cells;
  vok_msg("Integration applied to %d cells: %.2f per cent of the total grid volume.\n", cells,
          100.0 * fcells / ((double)job.n * job.n * job.n));
  vok_msg("Skin integration to N = %d done in %.2lf seconds.\n\n", job.N, delta_time(timer));
  return 0;
}

// ---------------------------------------------------------------------------
// The shell test and the envelopes

// The shell: points at radii 15.0 + 0.175 s, s = 0..8, along every pole
// direction, on a grid that reaches 16.5 A; the thickness of 1.4 A is about
// two cells of the docking grid.
static const double kShellInner = 15.0, kShellStep = 0.175, kShellReach = 16.5;
enum { SHELL_RADII = 9, PROFILE_POINTS = 61 };

static void mark_shell(const grid_view &g, unsigned char bit) {
  for (int p = 0; p < vok_npoles(); p++) {
    vector3 u = v_unit(v_pt(vok_pole(p)));
    for (int s = 0; s < SHELL_RADII; s++) {
      vector3 x = v_lambdav(kShellInner + kShellStep * s, u);
      mark_point(g, pt_make(x.x, x.y, x.z), bit);
    }
  }
}

// The exterior expansion along +z at r = 0, 0.5, ..., 30 A for each even
// order up to N: the radial profile of the shell that the truncated
// expansion reproduces, sharpening as the order grows.
static void print_profiles(int N, const double *a) {
  for (int L = 2; L <= N; L += 2) {
    for (int i = 0; i < PROFILE_POINTS; i++) {
      double r = 0.5 * i;
      vok_msg("[%d]: %6.2lf, %8.2lf\n", L, r, anlm_value_h(L, a, r, 0.0, 0.0));
    }
    vok_msg("\n");
  }
}

// "cube.dmp" in the working directory: N and the tag, then both vectors.
static int dump_cube(int N, int tag, const double *exterior, const double *interior) {
  vok_msg("Dumping density coefficients to cube.dmp.\n");
  file_stream *f = vok_fopen("cube.dmp", "w");
  if (!f) {
    vok_err("Cannot write cube.dmp.\n");
    return -1;
  }
  bool ok = vok_fprintf(f, "%d %d\n", N, tag) > 0;
  for (const double *v : {exterior, interior})
    for (int i = 0; i < anlm_size(N) && ok; i++) ok = vok_fprintf(f, "%14.10lf\n", v[i]) > 0;
  if (vok_fclose(f) != 0 || !ok) {
    vok_err("Cannot write cube.dmp.\n");
    return -1;
  }
  return 0;
}

// The envelopes of n value sets: one quadrature per set, the harmonic tables
// built by the first and read by the others.
static int envelopes(int L, int n, const double *const *values, double *const *out) {
  const char *what = n > 1 ? "envelopes" : "envelope";
  if (vok_npoles() <= 0) {
    vok_err("Surface %s: no sphere mesh is open.\n", what);
    return -1;
  }
  int timer = note_time(), rc = 0;
  vok_msg("\nCalculating surface %s to L = %d...\n", what, L);
  for (int v = 0; v < n && rc == 0; v++) rc = vok_shs_integrate(L, vok_npoles(), vok_nnodes(), values[v], out[v]);
  if (rc != 0) vok_err("Surface %s: out of memory for the quadrature at L = %d.\n", what, L);
  vok_msg("Surface %s to L = %d done in %.2lf seconds.\n\n", what, L, delta_time(timer));
  return rc;
}

// ---------------------------------------------------------------------------
// Public functions

int vok_skin_mark(const skin_surface *surface, rigid_transform docking_tf, const skin_atoms *atoms,
                  int n, point3 o, int exterior_bit, int interior_bit, unsigned char *grid, double h,
                  double apolar, double polar, int *n_exterior, int *n_interior) {
  if (bad_grid("Skin sampling", n, grid, h)) return -1;
  int timer = note_time();
  grid_view g = {grid, n, o, h};
  double w = n * h / 2.0, w2 = w * w;
  unsigned char ext = (unsigned char)exterior_bit, in = (unsigned char)interior_bit;
  mark_surface(g, surface, docking_tf, std::fmin(apolar, polar) / 2.0, w2, ext);
  mark_atoms(g, atoms, w2, in);
  finish_marking(g, ext, in, timer, n_exterior, n_interior);
  return 0;
}

int vok_skin_calc(molecule_slot *slot, int k, int N, int n, point3 o, int exterior_bit,
                  int interior_bit, unsigned char *grid, double h, double apolar, double polar) {
  if (begin_model(slot, k, N) != 0) return -1;
  atom_arrays held;
  skin_atoms atoms;
  skin_surface surface;
  skin_surface_of(&slot->surfaces[SURFACE_SKIN], &surface);
  if (collect_atoms(slot, k, {false, 0.0, 0.0}, &held, &atoms, nullptr) != 0) return -1;
  return vok_skin_mark(&surface, slot->models[k].docking_tf, &atoms, n, o, exterior_bit,
                       interior_bit, grid, h, apolar, polar, nullptr, nullptr);
}

int vok_skin_integrate(int N, int n, point3 o, const unsigned char *grid, double *exterior,
                       double *interior, double h) {
  skin_job job = {N, n, 2, o, h, grid, {exterior, interior, nullptr, nullptr}};
  return integrate(job);
}

int vok_skin_integrate2(int N, int n, point3 o, const unsigned char *grid, double *receptor_exterior,
                        double *receptor_interior, double *ligand_exterior, double *ligand_interior,
                        double h) {
  skin_job job = {N, n, 4, o, h, grid,
                  {receptor_exterior, receptor_interior, ligand_exterior, ligand_interior}};
  return integrate(job);
}

int vok_skin_grid_side(double rho, double h, point3 *o) {
  int m = (int)(2.0 * rho / h), n = m % 2 ? m + 2 : m + 1;
  *o = pt_make(-n * h / 2, -n * h / 2, -n * h / 2);
  return n;
}

int vok_skin_next_cell(const unsigned char *grid, int n_cells, unsigned mask, int t, int T,
                       skin_cursor *cursor) {
  for (int c = cursor->next; c < n_cells; c++) {
    if (!(grid[c] & mask)) continue;
    if (vok_skin_task_of(++cursor->seen, T) == t) {
      cursor->next = c + 1;
      return c;
    }
  }
  cursor->next = n_cells;
  return -1;
}

int vok_skin_task_cells(int t) { return t >= 0 && t < SKIN_MAX_TASKS ? task_cells[t] : -1; }

// ---------------------------------------------------------------------------
// Variants the program does not call

int vok_skin_mark_density(const skin_atoms *exterior_atoms, const skin_atoms *interior_atoms, int n, point3 o,
                          int exterior_bit, int interior_bit, unsigned char *grid, double h, int *n_exterior,
                          int *n_interior) {
  if (bad_grid("Skin sampling", n, grid, h)) return -1;
  int timer = note_time();
  size_t corners = (size_t)(n + 1) * (n + 1) * (n + 1);
  float *c = (float *)vok_vm_get(corners * sizeof(float));
  if (!c) {
    vok_err("Skin sampling: out of memory for a density grid of %d^3 points.\n", n + 1);
    return -1;
  }
  grid_view g = {grid, n, o, h};
  unsigned char ext = (unsigned char)exterior_bit, in = (unsigned char)interior_bit;
  int rc = mark_density(g, exterior_atoms, c, ext);
  if (rc == 0) rc = mark_density(g, interior_atoms, c, in);
  vok_vm_free(c);
  if (rc != 0) {
    vok_err("Skin sampling: the density sampler found no memory.\n");
    return -1;
  }
  finish_marking(g, ext, in, timer, n_exterior, n_interior);
  return 0;
}

int vok_skin_calc_new(molecule_slot *slot, int k, int N, int n, point3 o, int exterior_bit,
                      int interior_bit, unsigned char *grid, double h, double apolar, double polar) {
  if (begin_model(slot, k, N) != 0) return -1;
  atom_arrays held;
  skin_atoms atoms, grown;
  if (collect_atoms(slot, k, {true, apolar, polar}, &held, &atoms, &grown) != 0) return -1;
  return vok_skin_mark_density(&grown, &atoms, n, o, exterior_bit, interior_bit, grid, h, nullptr, nullptr);
}

int vok_skin_cube(int N, int tag, double h) {
  if (vok_npoles() <= 0) {
    vok_err("Skin cube: no sphere mesh is open.\n");
    return -1;
  }
  if (N < 1 || N > SKIN_MAX_N || !(h > 0.0)) {
    vok_err("Skin cube: order N = %d (1..%d) or spacing %g is unusable.\n", N, SKIN_MAX_N, h);
    return -1;
  }
  point3 o;
  int n = vok_skin_grid_side(kShellReach, h, &o);
  if (bad_grid("Skin cube", n, &o, h)) return -1;  // the side alone: the grid is made below
  unsigned char *grid = (unsigned char *)vok_vm_get_0((size_t)n * n * n);
  double *ext = (double *)vok_vm_get(2 * (size_t)anlm_size(N) * sizeof(double));
  int rc = -1;
  if (!grid || !ext) {
    vok_err("Skin cube: out of memory for a grid of %d^3 cells.\n", n);
  } else {
    double *in = ext + anlm_size(N);
    mark_shell({grid, n, o, h}, 1);
    rc = vok_skin_integrate(N, n, o, grid, ext, in, h);
    if (rc == 0) {
      print_profiles(N, ext);
      rc = dump_cube(N, tag, ext, in);
    }
  }
  vok_vm_free(grid);
  vok_vm_free(ext);
  return rc;
}

int vok_envelope_integrate(int L, const double *pole_values, double * /*scratch*/, double *output) {
  return envelopes(L, 1, &pole_values, &output);
}

int vok_envelope_integrate2(int L, const double *pole_values1, const double *pole_values2, double * /*scratch*/,
                            double *output1, double *output2) {
  const double *values[2] = {pole_values1, pole_values2};
  double *out[2] = {output1, output2};
  return envelopes(L, 2, values, out);
}
