// Neighbour pair lists by grid cells: the grid plan, the shared cell walk and
// the three builders.
#include "vok_pairs.h"

#include "vok_log.h"
#include "vok_sort.h"
#include "vok_vm.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// ---------------------------------------------------------------------------
// The pair list under construction

// The first block holds 40,000 pairs. Later blocks double: a fixed step would
// copy the list once per step, quadratic in its length, and a loose 9 Angstrom
// list of a large structure runs to millions of pairs.
static const uint32_t PAIR_STEP = 40000;

static struct {
  uint32_t (*pairs)[2];
  float *d2;
  uint32_t count, cap_pairs, cap_dist;
  bool failed;
} pl;

// Starts a build; the arrays of the last build belong to its caller now.
static void pairs_begin(void) { pl = {}; }

// Grows a block of `cap` elements; false (block kept) when memory runs out.
// vok_vm_mod hands the old block back on failure, so the new size is what
// tells.
static bool grow(void **block, uint32_t *cap, size_t elem) {
  uint32_t more = *cap < PAIR_STEP ? PAIR_STEP : *cap;
  if (*cap > (uint32_t)INT32_MAX - more) return !(pl.failed = true);  // counts return as int
  size_t want = (size_t)(*cap + more) * elem;
  void *p = *block ? vok_vm_mod(*block, want) : vok_vm_get(want);
  if (!p || vok_vm_size(p) < want) return !(pl.failed = true);
  *block = p;
  *cap += more;
  return true;
}

static inline bool add_pair(uint32_t i, uint32_t j) {
  if (pl.count == pl.cap_pairs && !grow((void **)&pl.pairs, &pl.cap_pairs, sizeof *pl.pairs))
    return false;
  pl.pairs[pl.count][0] = i;
  pl.pairs[pl.count][1] = j;
  pl.count++;
  return true;
}

// The distance array keeps its own capacity but shares the count, so the
// distance goes in before add_pair moves the count on.
static inline bool add_dist(uint32_t i, uint32_t j, float d2) {
  if (pl.count == pl.cap_dist && !grow((void **)&pl.d2, &pl.cap_dist, sizeof *pl.d2)) return false;
  pl.d2[pl.count] = d2;
  return add_pair(std::min(i, j), std::max(i, j));
}

// Hands the arrays over: the count, or -1 (arrays freed) after a failure.
static int pairs_end(uint32_t (**pairs)[2], float **d2) {
  bool failed = pl.failed;
  if (failed) {
    vok_vm_free(pl.pairs);
    vok_vm_free(pl.d2);
    pl = {};
  }
  *pairs = pl.pairs;
  if (d2) *d2 = pl.d2;
  int n = failed ? -1 : (int)pl.count;
  pl = {};
  return n;
}

// ---------------------------------------------------------------------------
// The grid plan

struct cell_grid {
  int n;                   // points placed
  int nx, ny, nz;
  float e, x0, y0, z0;     // cell edge and the widened box's low corner
  int32_t *key;            // placed point -> cell number
  int *order;              // sorted position -> placed point
  int *first, *count;      // cell -> first sorted position (-1 empty), members
  int *sid;                // placed point -> caller's point number
  int *ssid, *scell;       // sorted position -> caller's number, cell
};

static void grid_close(cell_grid *g) {
  vok_vm_free(g->key);
  vok_vm_free(g->order);
  vok_vm_free(g->first);
  vok_vm_free(g->count);
  vok_vm_free(g->sid);
  vok_vm_free(g->ssid);
  vok_vm_free(g->scell);
  *g = {};
}

static double grid_cells(const cell_grid *g) { return (double)g->nx * g->ny * g->nz; }

// Cells per axis for edge e: ceil(span / e) over the widened span, in single
// precision as the points are placed.
static void grid_size(cell_grid *g, bounding_box box, float e) {
  float span[3] = {(float)(box.xmax - box.xmin), (float)(box.ymax - box.ymin),
                   (float)(box.zmax - box.zmin)};
  int *dim[3] = {&g->nx, &g->ny, &g->nz};
  for (int a = 0; a < 3; a++)
    *dim[a] = (int)std::fmax(1.0f, std::fmin(1e9f, std::ceil((span[a] + 2.0f * e) / e)));
  g->e = e;
}

// Sizes the grid for n points and takes its memory; a grid too large for
// VOK_PAIR_MAX_CELLS is built with a wider edge. -1 on failure.
static int grid_open(cell_grid *g, int n, bounding_box box, double e) {
  *g = {};
  // Spans are taken in single precision, so they must be finite there.
  float span[3] = {(float)(box.xmax - box.xmin), (float)(box.ymax - box.ymin),
                   (float)(box.zmax - box.zmin)};
  for (float c : span)
    if (!std::isfinite(c) || !std::isfinite((float)box.xmin) || !std::isfinite((float)box.ymin) ||
        !std::isfinite((float)box.zmin)) {
      vok_err("Pair grid: the bounding box is not finite.\n");
      return -1;
    }
  if (!(e > 0.0) || !std::isfinite(e)) {
    vok_err("Pair grid: bad cell edge %g.\n", e);
    return -1;
  }
  grid_size(g, box, (float)e);
  if (grid_cells(g) > VOK_PAIR_MAX_CELLS) {
    while (grid_cells(g) > VOK_PAIR_MAX_CELLS)
      grid_size(g, box, g->e * 1.01f * (float)std::cbrt(grid_cells(g) / VOK_PAIR_MAX_CELLS));
    vok_wrn("Pair grid: cell edge widened from %.3f to %.3f to keep the grid small.\n", e, g->e);
  }
  g->x0 = (float)box.xmin - g->e;
  g->y0 = (float)box.ymin - g->e;
  g->z0 = (float)box.zmin - g->e;
  size_t nc = (size_t)grid_cells(g), np = (size_t)std::max(n, 1);
  g->key = (int32_t *)vok_vm_get(sizeof(int32_t) * np);
  g->order = (int *)vok_vm_get(sizeof(int) * np);
  g->sid = (int *)vok_vm_get(sizeof(int) * np);
  g->ssid = (int *)vok_vm_get(sizeof(int) * np);
  g->scell = (int *)vok_vm_get(sizeof(int) * np);
  g->first = (int *)vok_vm_get(sizeof(int) * nc);
  g->count = (int *)vok_vm_get(sizeof(int) * nc);
  if (g->key && g->order && g->sid && g->ssid && g->scell && g->first && g->count) return 0;
  grid_close(g);
  return -1;
}

// trunc(f) as a cell index, kept within int range for the report of a point
// far outside the grid (-1 for a coordinate that is not a number).
static int cell_trunc(float f) {
  return std::isnan(f) ? -1 : (int)std::fmax(-1e9f, std::fmin(1e9f, f));
}

// Places point p (the caller's number `id`, reported as `own` within its own
// set) at (x, y, z): trunc((x - x0) / e) per axis. A point outside the grid
// (or not a number) goes into cell 0.
static void grid_place(cell_grid *g, int p, int id, int own, double x, double y, double z) {
  float f[3] = {((float)x - g->x0) / g->e, ((float)y - g->y0) / g->e, ((float)z - g->z0) / g->e};
  int lim[3] = {g->nx, g->ny, g->nz}, c[3];
  bool bad = false;
  for (int a = 0; a < 3; a++) {
    bool inside = f[a] >= 0.0f && f[a] < (float)lim[a];
    c[a] = cell_trunc(f[a]);
    bad = bad || !inside;
  }
  if (bad) vok_wrn("Bad grid cell: [%d,%d,%d] for atom %d\n", c[0], c[1], c[2], own);
  g->key[p] = bad ? 0 : idx_ijk(c[0], c[1], c[2], g->nx, g->ny);
  g->sid[p] = id;
}

// Sorts the placed points by cell and records each occupied cell's run and,
// per sorted position, the caller's number and the cell.
static int grid_index(cell_grid *g) {
  memset(g->first, 0xff, sizeof(int) * (size_t)grid_cells(g));
  if (g->n > 0 && vok_sortl(g->key, g->n, g->order) < 0) return -1;
  for (int s = 0; s < g->n;) {
    int c = g->key[g->order[s]], len = vok_spanl_s(g->key, s, g->n, g->order);
    g->first[c] = s;
    g->count[c] = len;
    s += len;
  }
  for (int s = 0; s < g->n; s++) {
    g->ssid[s] = g->sid[g->order[s]];
    g->scell[s] = g->key[g->order[s]];
  }
  return 0;
}

// Visits every unordered pair of sorted positions in the same or adjacent
// cells once: cells in increasing number (k outer, j, i inner), the pairs
// inside a cell, then those with each neighbour of higher number. visit
// returns false to stop (memory ran out).
template <class Visit> static bool grid_walk(const cell_grid *g, Visit &&visit) {
  for (int s = 0; s < g->n;) {
    int c = g->scell[s], end = s + g->count[c];
    cell_index3 ijk = c3_idx(c, g->nx, g->ny);
    for (int a = s; a < end; a++)
      for (int b = a + 1; b < end; b++)
        if (!visit(a, b)) return false;
    // Neighbours of higher number: offsets after (0, 0, 0) in (k, j, i) order.
    for (int dk = 0; dk <= 1; dk++)
      for (int dj = dk ? -1 : 0; dj <= 1; dj++)
        for (int di = (dk || dj) ? -1 : 1; di <= 1; di++) {
          int i = ijk.i + di, j = ijk.j + dj, k = ijk.k + dk;
          if (i < 0 || j < 0 || i >= g->nx || j >= g->ny || k >= g->nz) continue;
          int c2 = idx_ijk(i, j, k, g->nx, g->ny), f = g->first[c2];
          if (f < 0) continue;
          for (int a = s; a < end; a++)
            for (int b = f; b < f + g->count[c2]; b++)
              if (!visit(a, b)) return false;
        }
    s = end;
  }
  return true;
}

// ---------------------------------------------------------------------------
// The builders

// Pairs of one or two point sets with no distance test; set b (when nb > 0)
// is numbered after set a, and only cross pairs are kept.
static int point_pairs(int na, const point3 *a, int nb, const point3 *b, bounding_box box,
                       uint32_t (**pairs)[2], double e) {
  *pairs = nullptr;
  cell_grid g;
  if (grid_open(&g, na + nb, box, e) < 0) return -1;
  g.n = na + nb;
  for (int p = 0; p < na; p++) grid_place(&g, p, p, p, a[p].x, a[p].y, a[p].z);
  for (int p = 0; p < nb; p++) grid_place(&g, na + p, na + p, p, b[p].x, b[p].y, b[p].z);
  if (grid_index(&g) < 0) {
    grid_close(&g);
    return -1;
  }
  pairs_begin();
  const int *id = g.ssid;
  if (nb > 0)
    grid_walk(&g, [&](int s, int t) {
      int i = id[s], j = id[t];
      if ((i < na) == (j < na)) return true;
      return i < na ? add_pair((uint32_t)i, (uint32_t)(j - na)) : add_pair((uint32_t)j, (uint32_t)(i - na));
    });
  else
    grid_walk(&g, [&](int s, int t) { return add_pair((uint32_t)id[s], (uint32_t)id[t]); });
  grid_close(&g);
  return pairs_end(pairs, nullptr);
}

int vok_interface_pairs(int na, const point3 *a, int nb, const point3 *b, bounding_box box,
                        uint32_t (**pairs)[2], double e) {
  if (na < 1 || nb < 1) {
    *pairs = nullptr;
    return 0;
  }
  return point_pairs(na, a, nb, b, box, pairs, e);
}

int vok_atom_pairs(int n, const point3 *points, bounding_box box, uint32_t (**pairs)[2], double e) {
  if (n < 2) {
    *pairs = nullptr;
    return 0;
  }
  return point_pairs(n, points, 0, nullptr, box, pairs, e);
}

// Enabled points in sorted order, packed with their radii as (x, y, z, r)
// so the distance test reads one line per point.
static float (*sorted_spheres(const cell_grid *g, const float (*pts)[3], const float *radii))[4] {
  float(*xyzr)[4] = (float(*)[4])vok_vm_get(sizeof(float) * 4 * (size_t)std::max(g->n, 1));
  if (!xyzr) return nullptr;
  for (int s = 0; s < g->n; s++) {
    int i = g->ssid[s];
    xyzr[s][0] = pts[i][0];
    xyzr[s][1] = pts[i][1];
    xyzr[s][2] = pts[i][2];
    xyzr[s][3] = radii[i];
  }
  return xyzr;
}

int vok_accessible_pairs(int n, const float (*points)[3], const float *radii, bounding_box box,
                         const unsigned char *enabled, uint32_t (**pairs)[2], float **d2) {
  *pairs = nullptr;
  *d2 = nullptr;
  if (n < 2) return 0;
  float rmax = 0.0f;
  for (int i = 0; i < n; i++) rmax = std::fmax(rmax, radii[i]);
  if (!(rmax > 0.0f)) return 0;  // no sphere has any extent, so none overlap
  cell_grid g;
  if (grid_open(&g, n, box, 2.0 * rmax) < 0) return -1;
  for (int i = 0; i < n; i++)
    if (enabled[i]) grid_place(&g, g.n++, i, i, points[i][0], points[i][1], points[i][2]);
  float(*xyzr)[4] = grid_index(&g) < 0 ? nullptr : sorted_spheres(&g, points, radii);
  if (!xyzr) {
    grid_close(&g);
    return -1;
  }
  pairs_begin();
  const int *id = g.ssid;
  grid_walk(&g, [&](int s, int t) {
    float dx = xyzr[t][0] - xyzr[s][0], dy = xyzr[t][1] - xyzr[s][1], dz = xyzr[t][2] - xyzr[s][2];
    float r = xyzr[s][3] + xyzr[t][3], dd = dx * dx + dy * dy + dz * dz;
    return dd < r * r ? add_dist((uint32_t)id[s], (uint32_t)id[t], dd) : true;
  });
  vok_vm_free(xyzr);
  grid_close(&g);
  return pairs_end(pairs, d2);
}
