// Iso-surface contouring: see vok_contour.h.
#include "vok_contour.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "vok_log.h"
#include "vok_sort.h"
#include "vok_special.h"
#include "vok_system.h"
#include "vok_task.h"
#include "vok_vm.h"

// ===========================================================================
// Tables

// The five tetrahedra of a cell by corner number; n_nodes is p_nodes
// mirrored in x (corner c -> c ^ 1). Tetrahedron 4 is the central one.
static const int p_nodes[5][4] = {{0, 1, 2, 4}, {3, 2, 1, 7}, {5, 4, 7, 1}, {6, 7, 4, 2}, {1, 2, 4, 7}};
static const int n_nodes[5][4] = {{1, 0, 3, 5}, {2, 3, 0, 6}, {4, 5, 6, 0}, {7, 6, 5, 3}, {0, 3, 5, 6}};

// Crossed edges as pairs of positions in state_order (negative side first):
// one negative corner; one positive (or one zero) corner; two and two.
static const int en[3][2] = {{0, 1}, {0, 2}, {0, 3}};
static const int ep[3][2] = {{0, 3}, {1, 3}, {2, 3}};
static const int e4[4][2] = {{0, 2}, {0, 3}, {1, 3}, {1, 2}};

// The 18 edge slots of a cell: its 12 edges and one diagonal per face (both
// diagonals of a face share the slot; a cell and its neighbour across the
// face use the same one). Each slot lives in one of nine edge arrays, at the
// cell's (i, j) plus (di, dj).
struct edge_slot {
  int pairs[2][2];   // corner pairs of the slot (second -1 for a cube edge)
  const char *array; // which edge array
  int di, dj;
};

static const edge_slot cache[18] = {
    {{{0, 1}, {-1, -1}}, "by", 0, 0}, {{{0, 2}, {-1, -1}}, "bx", 0, 0}, {{{0, 3}, {1, 2}}, "bc", 0, 0},
    {{{0, 4}, {-1, -1}}, "xy", 0, 0}, {{{0, 5}, {1, 4}}, "yc", 0, 0},   {{{0, 6}, {2, 4}}, "xc", 0, 0},
    {{{1, 3}, {-1, -1}}, "bx", 1, 0}, {{{1, 5}, {-1, -1}}, "xy", 1, 0}, {{{1, 7}, {3, 5}}, "xc", 1, 0},
    {{{2, 3}, {-1, -1}}, "by", 0, 1}, {{{2, 6}, {-1, -1}}, "xy", 0, 1}, {{{2, 7}, {3, 6}}, "yc", 0, 1},
    {{{3, 7}, {-1, -1}}, "xy", 1, 1}, {{{4, 5}, {-1, -1}}, "ty", 0, 0}, {{{4, 6}, {-1, -1}}, "tx", 0, 0},
    {{{4, 7}, {5, 6}}, "tc", 0, 0},   {{{5, 7}, {-1, -1}}, "tx", 1, 0}, {{{6, 7}, {-1, -1}}, "ty", 0, 1},
};

// The nine edge arrays in the order they sit in the cache block: lower plane
// (face diagonals, edges along y, edges along x), upper plane, then between
// the planes (diagonals of x faces, of y faces, edges along z).
enum { N_EDGE_ARRAYS = 9, N_PLANE_ARRAYS = 3 };
// Behind them, the vertices made at grid points lying exactly on the level,
// lower plane then upper plane (see point_vertex).
enum { N_CACHE_ARRAYS = N_EDGE_ARRAYS + 2, LOWER_POINTS = N_EDGE_ARRAYS, UPPER_POINTS = N_EDGE_ARRAYS + 1 };
static const char *const edge_arrays[N_EDGE_ARRAYS] = {"bc", "bx", "by", "tc", "tx", "ty", "xc", "yc", "xy"};

static cell_index3 shifts[8];
static point3 corners[8];
static int p_parity[5], n_parity[5];
static int state_order[16][4], state_parity[16];
static int map_edge[64];  // corner pair -> slot, -1 for none
static int diagonal[64];  // 0 for a cube edge, else the face's other corners c + 8 d
static bool tables_ready = false;

// Work-array growth steps.
enum { V_STEP = 50000, T_STEP = 20000, S_STEP = 50000, E_STEP = 50000 };
enum { MAX_CULL_CYCLES = 10, CULL_FEW = 99 };
// Single-precision coefficients give roots good to about this.
static const double kRootSnap = 1e-5;

// ===========================================================================
// Working state of one contouring

static int ni, nj, nk;
static const float *grid_values;
static point3 grid_origin;
static double dg;
static float level_f;
static double e_min, a_min, v_min, s_min;
static bool out_of_memory;

static int *edge_block;             // 11 ni nj vertex indices
static int *point_ptr[2];           // vertices at grid points of the lower and upper plane
static int *slot_ptr[18];           // per slot: its array, already offset by (di, dj)
static int corner_offset[8];        // grid index offset of each corner

static point3 *v_buffer;            // vertices
static int *u_buffer;               // head of each vertex's triangle list
static int nv, v_cap;
static int (*t_buffer)[3];          // triangles
static unsigned char *t_live;
static int nt, t_cap;
static int *w_buffer, *z_buffer;    // list links: triangle, next link
static int ns, s_cap;
static int (*e_buffer)[2];          // culling edges: vertex pair
static int (*q_buffer)[2];          // and the two triangles sharing it
static int ne, e_cap;
static int *stack_buffer;           // walk stack of the edge and segment searches
static int n_stack, stack_cap;

// ===========================================================================
// Set-up

// Parity of each tetrahedron: 0 when ((c1 - c0) x (c2 - c1)) . (c3 - c2) < 0.
static void setup_parity(const int (*nodes)[4], int *parity) {
  for (int t = 0; t < 5; t++) {
    const point3 *c[4] = {&corners[nodes[t][0]], &corners[nodes[t][1]], &corners[nodes[t][2]], &corners[nodes[t][3]]};
    double d = det_vvv(v_ptpt(*c[0], *c[1]), v_ptpt(*c[1], *c[2]), v_ptpt(*c[2], *c[3]));
    parity[t] = d < 0.0 ? 0 : 1;
  }
}

// Order: positions with a clear bit (negative corners), then set ones; its
// parity counted by exchanges that move 0, 1 and 2 into place.
static void setup_states(void) {
  for (int s = 0; s < 16; s++) {
    int n = 0;
    for (int side = 0; side < 2; side++)
      for (int q = 0; q < 4; q++)
        if (((s >> q) & 1) == side) state_order[s][n++] = q;
    int p[4], swaps = 0;
    std::memcpy(p, state_order[s], sizeof p);
    for (int i = 0; i < 3; i++) {
      if (p[i] == i) continue;
      for (int j = i + 1; j < 4; j++)
        if (p[j] == i) {
          p[j] = p[i];
          p[i] = i;
          break;
        }
      swaps++;
    }
    state_parity[s] = swaps & 1;
  }
}

static void setup_edges(void) {
  for (int i = 0; i < 64; i++) map_edge[i] = -1, diagonal[i] = 0;
  for (int s = 0; s < 18; s++)
    for (const int *pair : cache[s].pairs) {
      int a = pair[0], b = pair[1];
      if (a < 0) continue;
      map_edge[8 * a + b] = map_edge[8 * b + a] = s;
      int bits = a ^ b;
      if ((bits & (bits - 1)) == 0) continue; // a cube edge
      // A face diagonal: the face's other corners flip one of the two bits.
      int low = bits & -bits, c = a ^ low, d = a ^ (bits ^ low);
      if (c < d) std::swap(c, d);
      diagonal[8 * a + b] = diagonal[8 * b + a] = c + 8 * d;
    }
}

static void setup_tables(void) {
  if (tables_ready) return;
  for (int c = 0; c < 8; c++) {
    shifts[c] = c3_byte(c);
    corners[c] = pt_make(shifts[c].i, shifts[c].j, shifts[c].k);
  }
  setup_parity(p_nodes, p_parity);
  setup_parity(n_nodes, n_parity);
  setup_states();
  setup_edges();
  tables_ready = true;
}

// ===========================================================================
// Working arrays

static void reset_int_m1(int n, int *a) {
  for (int i = 0; i < n; i++) a[i] = -1;
}

// Resizes (or first allocates) a block to hold bytes; false, with the block
// kept as it was, when memory ran out.
static bool resize_block(void **p, size_t bytes) {
  void *q = *p ? vok_vm_mod(*p, bytes) : vok_vm_get(bytes);
  if (!q || vok_vm_size(q) < bytes) return false;
  *p = q;
  return true;
}

// Makes room for item n of an array set of capacity cap growing by step; the
// arrays and their item sizes come in pairs. Sets out_of_memory on failure.
static bool fit(int n, int &cap, int step, std::initializer_list<std::pair<void **, size_t>> arrays) {
  if (n < cap) return true;
  for (const auto &a : arrays)
    if (!resize_block(a.first, (size_t)(cap + step) * a.second)) {
      out_of_memory = true;
      return false;
    }
  cap += step;
  return true;
}

template <class T> static void free_block(T *&p) {
  vok_vm_free(p);
  p = nullptr;
}

static bool push_stack(int t) {
  if (!fit(n_stack, stack_cap, T_STEP, {{(void **)&stack_buffer, sizeof(int)}})) return false;
  stack_buffer[n_stack++] = t;
  return true;
}

static void free_edges(void) {
  free_block(e_buffer);
  free_block(q_buffer);
  ne = e_cap = 0;
}

static void free_work(void) {
  free_block(edge_block);
  free_block(v_buffer);
  free_block(u_buffer);
  free_block(t_buffer);
  free_block(t_live);
  free_block(w_buffer);
  free_block(z_buffer);
  free_block(stack_buffer);
  free_edges();
  nv = v_cap = nt = t_cap = ns = s_cap = n_stack = stack_cap = 0;
}

// Index of a new vertex with an empty triangle list, -1 when out of memory.
static int make_vertex(point3 p) {
  if (!fit(nv, v_cap, V_STEP, {{(void **)&v_buffer, sizeof(point3)}, {(void **)&u_buffer, sizeof(int)}})) return -1;
  v_buffer[nv] = p;
  u_buffer[nv] = -1;
  return nv++;
}

// Puts triangle t at the head of vertex v's list.
static void push_triangle(int v, int t) {
  if (!fit(ns, s_cap, S_STEP, {{(void **)&w_buffer, sizeof(int)}, {(void **)&z_buffer, sizeof(int)}})) return;
  w_buffer[ns] = t;
  z_buffer[ns] = u_buffer[v];
  u_buffer[v] = ns++;
}

// A triangle with a repeated vertex (all its crossings on one grid point on
// the level) has no area and no normal, and is not made.
static void make_triangle(int flip, int a, int b, int c) {
  if (a < 0 || b < 0 || c < 0 || a == b || b == c || c == a) return;
  if (!fit(nt, t_cap, T_STEP, {{(void **)&t_buffer, sizeof(int[3])}, {(void **)&t_live, 1}})) return;
  t_buffer[nt][0] = a, t_buffer[nt][1] = flip ? c : b, t_buffer[nt][2] = flip ? b : c;
  t_live[nt] = 1;
  push_triangle(a, nt);
  push_triangle(b, nt);
  push_triangle(c, nt);
  nt++;
}

static bool has_vertex(int t, int v) { return t_buffer[t][0] == v || t_buffer[t][1] == v || t_buffer[t][2] == v; }

// ===========================================================================
// Contouring

// Crossing on a cube edge, in single precision: the zero of the linear
// interpolant from fa to fb.
static double linear_zero(float fa, float fb) { return fa / (fa - fb); }

// Crossing on a face diagonal from a to b, c and d the face's other corners.
// Along the diagonal the bilinear interpolant of the face is
// fa (1-u)^2 + (fc + fd) u (1-u) + fb u^2 = C + B u + A u^2. The smaller
// root is the crossing nearer a when both lie on the diagonal.
static double quad_zero(float fa, float fb, float fc, float fd) {
  float A = (fa + fb) - fc - fd, B = fd + (fc - 2.0f * fa), C = fa;
  double r1, r2;
  int n = quad_roots(&r1, &r2, A, B, C);
  auto clamp01 = [](double u) { return u < 0.0 ? 0.0 : (u > 1.0 ? 1.0 : u); };
  double u = n == 2 ? ((r2 >= 0.0 && r2 <= 1.0) ? r2 : clamp01(r1)) : (n == 1 ? clamp01(r1) : linear_zero(fa, fb));
  // An end on the level is an exact root, which the square root only comes
  // near; snapped, the crossing joins the vertex of that grid point.
  if (fb == 0.0f && std::fabs(u - 1.0) < kRootSnap) return 1.0;
  if (fa == 0.0f && std::fabs(u) < kRootSnap) return 0.0;
  return u;
}

// The vertex at corner c of the cell whose value is exactly the level. Every
// edge ending there meets the level at the grid point itself; one vertex per
// point keeps the triangles around it joined, where one per edge would leave
// the surface in loose pieces at every such point.
static int point_vertex(int c, int cell, point3 bp) {
  int *entry = &point_ptr[shifts[c].k][cell + shifts[c].j * ni + shifts[c].i];
  if (*entry < 0) *entry = make_vertex(pt_ptv(bp, v_lambdav(dg, v_pt(corners[c]))));
  return *entry;
}

// The vertex on the edge from corner ca (negative) to cb of the cell at
// base point bp, made once per grid edge through the edge cache.
static int edge_vertex(int ca, int cb, const float *f, int cell, point3 bp) {
  int *entry = &slot_ptr[map_edge[8 * ca + cb]][cell];
  if (*entry >= 0) return *entry;
  int other = diagonal[8 * ca + cb];
  double u = other ? quad_zero(f[ca], f[cb], f[other & 7], f[other >> 3]) : linear_zero(f[ca], f[cb]);
  if ((u == 0.0 && f[ca] == 0.0f) || (u == 1.0 && f[cb] == 0.0f)) {
    *entry = point_vertex(u == 0.0 ? ca : cb, cell, bp);
    return *entry;
  }
  vector3 step = v_ptpt(corners[ca], corners[cb]);
  point3 p = pt_ptv(corners[ca], v_lambdav(u, step));
  *entry = make_vertex(pt_ptv(bp, v_lambdav(dg, v_pt(p))));
  return *entry;
}

// Contours the five tetrahedra of cell (i, j, k).
static void process_cell(int i, int j, int k, const int (*nodes)[4], const int *parity) {
  int g = idx_ijk(i, j, k, ni, nj), negative = 0;
  float f[8];
  for (int c = 0; c < 8; c++) {
    f[c] = grid_values[g + corner_offset[c]] - level_f;
    negative += f[c] < 0.0f;
  }
  if (negative == 0 || negative == 8) return; // the usual cell: nothing crosses
  int cell = j * ni + i;
  point3 bp = pt_ptv(grid_origin, v_make(dg * i, dg * j, dg * k));
  for (int t = 0; t < 5; t++) {
    const int *tc = nodes[t];
    int nn = 0, nz = 0, s = 0;
    for (int q = 0; q < 4; q++) {
      float v = f[tc[q]];
      if (v < 0.0f) nn++;
      else s |= 1 << q, nz += v == 0.0f;
    }
    int np = 4 - nn - nz;
    if (nn == 0 || nn == 4 || (nn == 3 && nz == 1) || (nn == 2 && nz == 2)) continue;
    int order[4], flip = parity[t] ^ state_parity[s];
    std::memcpy(order, state_order[s], sizeof order);
    const int(*pairs)[2] = nn == 1 ? en : (np == 1 || nz == 1) ? ep : e4;
    int n_pairs = pairs == e4 ? 4 : 3;
    // Two negative, one zero and one positive corner: ep reaches every
    // crossing from the last position, which must be the positive corner;
    // with the zero corner there all three vertices would sit on it and the
    // true triangle would be lost. Exchanging the two keeps the winding by
    // flipping the order's parity.
    if (pairs == ep && nn == 2 && f[tc[order[3]]] == 0.0f) {
      std::swap(order[2], order[3]);
      flip ^= 1;
    }
    int e[4];
    for (int q = 0; q < n_pairs; q++) e[q] = edge_vertex(tc[order[pairs[q][0]]], tc[order[pairs[q][1]]], f, cell, bp);
    if (n_pairs == 3) make_triangle(flip, e[0], e[1], e[2]);
    else if (parity[t]) make_triangle(flip, e[0], e[1], e[3]), make_triangle(flip, e[1], e[2], e[3]);
    else make_triangle(flip, e[0], e[1], e[2]), make_triangle(flip, e[2], e[3], e[0]);
  }
}

static void process_plane(int k) {
  for (int j = 0; j + 1 < nj; j++)
    for (int i = 0; i + 1 < ni; i++) {
      if ((i + j + k) & 1) process_cell(i, j, k, n_nodes, n_parity);
      else process_cell(i, j, k, p_nodes, p_parity);
    }
}

// Binds the 18 slots to their arrays in the cache block.
static void bind_slots(void) {
  size_t plane = (size_t)ni * nj;
  for (int s = 0; s < 18; s++)
    for (int a = 0; a < N_EDGE_ARRAYS; a++)
      if (std::strcmp(cache[s].array, edge_arrays[a]) == 0)
        slot_ptr[s] = edge_block + a * plane + cache[s].dj * ni + cache[s].di;
  point_ptr[0] = edge_block + LOWER_POINTS * plane;
  point_ptr[1] = edge_block + UPPER_POINTS * plane;
}

// The upper plane's edges and points become the lower plane's; the rest
// starts empty.
static void next_layer(size_t plane) {
  std::memcpy(edge_block, edge_block + N_PLANE_ARRAYS * plane, N_PLANE_ARRAYS * plane * sizeof(int));
  std::memcpy(point_ptr[0], point_ptr[1], plane * sizeof(int));
  reset_int_m1((int)((N_EDGE_ARRAYS - N_PLANE_ARRAYS) * plane), edge_block + N_PLANE_ARRAYS * plane);
  reset_int_m1((int)plane, point_ptr[1]);
}

// Makes the raw mesh, layer by layer; false when memory ran out.
static bool contour_grid(void) {
  size_t plane = (size_t)ni * nj;
  edge_block = (int *)vok_vm_get(N_CACHE_ARRAYS * plane * sizeof(int));
  if (!edge_block) return false;
  reset_int_m1((int)(N_CACHE_ARRAYS * plane), edge_block);
  bind_slots();
  for (int c = 0; c < 8; c++) corner_offset[c] = idx_c3(shifts[c], ni, nj);
  for (int k = 0; k + 1 < nk && !out_of_memory; k++) {
    // A run asked to end ends here rather than after the whole surface,
    // which takes seconds on a loaded machine.
    vok_signal_look();
    if (k > 0) next_layer(plane);
    process_plane(k);
  }
  free_block(edge_block);
  return !out_of_memory;
}

// ===========================================================================
// Short-edge culling

// The vertex of triangle t that is neither a nor b.
static int third_vertex(int t, int a, int b) {
  for (int q = 0; q < 3; q++)
    if (t_buffer[t][q] != a && t_buffer[t][q] != b) return t_buffer[t][q];
  return t_buffer[t][0];
}

// First index in [start, end) of array holding value, -1 when none.
static int find_first(int value, int start, int end, const int16_t *array) {
  for (int i = start; i < end; i++)
    if (array[i] == value) return i;
  return -1;
}

// One edge record per pair of adjacent live triangles, by a depth-first walk
// over the triangle lists. visited holds nt flags.
static bool build_edges(int16_t *visited) {
  ne = 0;
  std::memset(visited, 0, (size_t)nt * sizeof(int16_t));
  for (int start = find_first(0, 0, nt, visited); start >= 0; start = find_first(0, start, nt, visited)) {
    n_stack = 0;
    if (!push_stack(start)) return false;
    while (n_stack > 0) {
      int t = stack_buffer[--n_stack];
      if (visited[t]) continue; // popped before: every neighbour then seen is visited by now
      for (int q = 0; q < 3 && t_live[t]; q++) {
        int a = t_buffer[t][q], b = t_buffer[t][(q + 1) % 3];
        for (int l = u_buffer[a]; l >= 0; l = z_buffer[l]) {
          int u = w_buffer[l];
          if (u == t || !t_live[u] || visited[u] || !has_vertex(u, b)) continue;
          if (!fit(ne, e_cap, E_STEP, {{(void **)&e_buffer, sizeof(int[2])}, {(void **)&q_buffer, sizeof(int[2])}}))
            return false;
          e_buffer[ne][0] = a, e_buffer[ne][1] = b;
          q_buffer[ne][0] = t, q_buffer[ne][1] = u;
          ne++;
          if (!push_stack(u)) return false;
        }
      }
      visited[t] = 1;
    }
  }
  return true;
}

// Collapses edge (a, b): a moves to the midpoint and takes over b's
// triangles; t1, t2 and any triangle left with a repeated vertex die.
static void delete_edge(int a, int b, int t1, int t2) {
  v_buffer[a] = pt_midpt(v_buffer[a], v_buffer[b]);
  for (int l = u_buffer[b]; l >= 0; l = z_buffer[l]) {
    int u = w_buffer[l];
    if (!t_live[u] || u == t1 || u == t2) {
      t_live[u] = 0;
      continue;
    }
    int *tv = t_buffer[u];
    for (int q = 0; q < 3; q++)
      if (tv[q] == b) tv[q] = a;
    if (tv[0] == tv[1] || tv[1] == tv[2] || tv[2] == tv[0]) {
      t_live[u] = 0;
      continue;
    }
    bool listed = false;
    for (int m = u_buffer[a]; m >= 0 && !listed; m = z_buffer[m]) listed = w_buffer[m] == u;
    if (!listed) push_triangle(a, u);
  }
  u_buffer[b] = -1;
}

// Whether a live triangle on v's list has vertex w (v and w are joined).
static bool joined(int v, int w) {
  for (int l = u_buffer[v]; l >= 0; l = z_buffer[l])
    if (t_live[w_buffer[l]] && has_vertex(w_buffer[l], w)) return true;
  return false;
}

// The link condition: collapsing (a, b) keeps a closed surface a closed
// 2-manifold exactly when the only vertices joined to both a and b are the
// third vertices of t1 and t2. A further common neighbour c would have the
// edges (a, c) and (b, c) merge into one edge shared by four triangles: a
// pinch, or, around a vertex of three edges, two faces folded back to back.
static bool link_condition(int a, int b, int t1, int t2) {
  int c = third_vertex(t1, a, b), d = third_vertex(t2, a, b);
  for (int l = u_buffer[b]; l >= 0; l = z_buffer[l]) {
    int u = w_buffer[l];
    if (!t_live[u]) continue;
    for (int q = 0; q < 3; q++) {
      int v = t_buffer[u][q];
      if (v != a && v != b && v != c && v != d && joined(a, v)) return false;
    }
  }
  return true;
}

// Whether the edge (a, b) between t1 and t2 goes: shorter than e_min, or,
// with the angle test on, facing an angle below a_min in either triangle.
static bool edge_collapses(float length2, int a, int b, int t1, int t2, bool angles) {
  if (length2 < e_min) return true;
  if (!angles) return false;
  point3 pa = v_buffer[a], pb = v_buffer[b];
  return a_ptptpt(pa, v_buffer[third_vertex(t1, a, b)], pb) < a_min ||
         a_ptptpt(pa, v_buffer[third_vertex(t2, a, b)], pb) < a_min;
}

// One culling cycle: the collapse count, or -1 when memory ran out.
static int cull_cycle(bool angles, int16_t *visited, unsigned char *touched) {
  if (!build_edges(visited)) return -1;
  if (ne == 0) return 0;
  float *length2 = (float *)vok_vm_get((size_t)ne * sizeof(float));
  int *order = (int *)vok_vm_get((size_t)ne * sizeof(int));
  int count = -1;
  if (length2 && order) {
    for (int e = 0; e < ne; e++) length2[e] = (float)d2_ptpt(v_buffer[e_buffer[e][0]], v_buffer[e_buffer[e][1]]);
    if (vok_sortf(length2, ne, order) == 0) {
      std::memset(touched, 0, (size_t)nv);
      count = 0;
      for (int r = 0; r < ne; r++) {
        int e = order[r], a = e_buffer[e][0], b = e_buffer[e][1], t1 = q_buffer[e][0], t2 = q_buffer[e][1];
        if (touched[a] || touched[b] || !t_live[t1] || !t_live[t2]) continue;
        if (!edge_collapses(length2[e], a, b, t1, t2, angles) || !link_condition(a, b, t1, t2)) continue;
        delete_edge(a, b, t1, t2);
        touched[a] = touched[b] = 1;
        count++;
      }
    }
  }
  vok_vm_free(length2);
  vok_vm_free(order);
  if (count < 0) out_of_memory = true;
  return count;
}

// Up to ten cycles: the first with lengths alone; the angle test joins when a
// cycle collapses few edges, or from the fourth cycle on; a quiet cycle with
// the angle test on ends the culling. False when memory ran out.
static bool cull_edges(void) {
  int timer = note_time();
  int16_t *visited = (int16_t *)vok_vm_get((size_t)(nt > 0 ? nt : 1) * sizeof(int16_t));
  unsigned char *touched = (unsigned char *)vok_vm_get((size_t)(nv > 0 ? nv : 1));
  int counts[MAX_CULL_CYCLES], cycles = 0, total = 0;
  bool angles = false, ok = visited && touched;
  while (ok && cycles < MAX_CULL_CYCLES) {
    int n = cull_cycle(angles, visited, touched);
    if (n < 0) {
      ok = false;
      break;
    }
    counts[cycles++] = n;
    total += n;
    if (n > CULL_FEW) {
      if (cycles >= 4) angles = true;
    } else if (angles) {
      break;
    } else {
      angles = true;
    }
  }
  vok_vm_free(visited);
  vok_vm_free(touched);
  free_edges();
  if (!ok) {
    out_of_memory = true;
    delta_time(timer);
    return false;
  }
  vok_msg("Culled %d short edges in %d cycles in %.2lf seconds.\n", total, cycles, delta_time(timer));
  char line[256];
  int at = std::snprintf(line, sizeof line, "[%d", counts[0]);
  for (int c = 1; c < cycles; c++) at += std::snprintf(line + at, sizeof line - at, ",%d", counts[c]);
  vok_msg("%s]\n", line);
  return true;
}

// ===========================================================================
// Segments, classification, normals and compaction

// Labels each live triangle with its segment number 1.. (dead ones -2) by
// depth-first walks, recording edge neighbours on the way; the number of
// segments, -1 when memory ran out. Numbers are 32-bit: a noisy grid can
// hold far more than 32,767 specks, and each number indexes the per-segment
// sums of classify.
static int find_segments(int32_t *label, int (*nbr)[3]) {
  int segments = 0;
  for (int start = 0; start < nt; start++) {
    if (label[start]) continue;
    if (!t_live[start]) {
      label[start] = -2;
      continue;
    }
    int id = ++segments;
    n_stack = 0;
    if (!push_stack(start)) return -1;
    while (n_stack > 0) {
      int t = stack_buffer[--n_stack];
      if (label[t]) continue; // popped before
      for (int q = 0; q < 3; q++) {
        int a = t_buffer[t][q], b = t_buffer[t][(q + 1) % 3];
        for (int l = u_buffer[a]; l >= 0; l = z_buffer[l]) {
          int u = w_buffer[l];
          if (u == t || !t_live[u] || label[u] || !has_vertex(u, b)) continue;
          for (int m = 0; m < 3; m++)
            if (nbr[t][m] < 0) {
              nbr[t][m] = u;
              break;
            }
          for (int m = 0; m < 3; m++)
            if (nbr[u][m] < 0) {
              nbr[u][m] = t;
              break;
            }
          if (!push_stack(u)) return -1;
        }
      }
      label[t] = id;
    }
  }
  return segments;
}

struct surface_totals {
  double area[2], volume[2];
  int small_segments;
  bool secondary;
};

// Classes of the segments by area and signed volume (1 primary, 2
// secondary, 0 dropped), then every live triangle takes its class: class 0
// dies, class 2 is turned to wind like class 1. Labels become classes.
static surface_totals classify(int segments, int32_t *label) {
  surface_totals s = {{0.0, 0.0}, {0.0, 0.0}, 0, false};
  double *area = (double *)vok_vm_get_0((size_t)(segments + 1) * sizeof(double));
  double *volume = (double *)vok_vm_get_0((size_t)(segments + 1) * sizeof(double));
  int16_t *kind = (int16_t *)vok_vm_get((size_t)(segments + 1) * sizeof(int16_t));
  if (!area || !volume || !kind) {
    vok_vm_free(area);
    vok_vm_free(volume);
    vok_vm_free(kind);
    out_of_memory = true;
    return s;
  }
  for (int t = 0; t < nt; t++) {
    if (!t_live[t]) continue;
    point3 p0 = v_buffer[t_buffer[t][0]], p1 = v_buffer[t_buffer[t][1]], p2 = v_buffer[t_buffer[t][2]];
    area[label[t]] += triangle_area(p0, p1, p2);
    volume[label[t]] += det_vvv(v_pt(p0), v_pt(p1), v_pt(p2)) / 6.0;
  }
  for (int g = 1; g <= segments; g++) {
    double a = area[g], v = volume[g];
    int c = a > s_min && v > v_min ? 1 : (a > s_min && -v > v_min ? 2 : 0);
    if (c == 1) s.area[0] += a, s.volume[0] += v;
    if (c == 2) s.area[1] += a, s.volume[1] -= v;
    if (c == 0) s.small_segments++;
    kind[g] = (int16_t)c;
  }
  for (int t = 0; t < nt; t++) {
    if (!t_live[t]) continue;
    label[t] = kind[label[t]];
    if (label[t] == 0) t_live[t] = 0;
    if (label[t] == 2) s.secondary = true, std::swap(t_buffer[t][0], t_buffer[t][1]);
  }
  vok_vm_free(area);
  vok_vm_free(volume);
  vok_vm_free(kind);
  return s;
}

// Face normal of live triangle t; zero for a degenerate triangle, whose
// normal is undefined (a zero-length cross product would give NaN).
static vector3 face_normal(int t) {
  point3 p0 = v_buffer[t_buffer[t][0]], p1 = v_buffer[t_buffer[t][1]], p2 = v_buffer[t_buffer[t][2]];
  vector3 n = v_cross(v_ptpt(p0, p1), v_ptpt(p0, p2));
  return square_vector(n) > 0.0 ? v_unit(n) : v_zero();
}

// Mean of the face normals of the vertex's live, non-degenerate triangles.
static vector3 vertex_normal(int v) {
  vector3 sum = v_zero();
  int n = 0;
  for (int l = u_buffer[v]; l >= 0; l = z_buffer[l]) {
    int t = w_buffer[l];
    if (!t_live[t]) continue;
    vector3 f = face_normal(t);
    if (square_vector(f) == 0.0) continue;
    sum = v_add(sum, f);
    n++;
  }
  return n ? v_lambdav(1.0 / n, sum) : sum;
}

// New numbers of the used vertices and live triangles, in index order (-1
// for the others); the counts go into out.
static void renumber(int *vnew, int *tnew, contour_surface &out) {
  reset_int_m1(nv, vnew);
  for (int t = 0; t < nt; t++) {
    tnew[t] = t_live[t] ? out.n_triangles++ : -1;
    for (int q = 0; q < 3 && t_live[t]; q++) vnew[t_buffer[t][q]] = 0;
  }
  for (int v = 0; v < nv; v++) vnew[v] = vnew[v] == 0 ? out.n_vertices++ : -1;
}

// The output arrays for out's counts; false when memory ran out.
static bool alloc_output(contour_surface &out) {
  if (out.n_triangles == 0) return true;
  out.vertices = (point3 *)vok_vm_get((size_t)out.n_vertices * sizeof(point3));
  out.normals = (vector3 *)vok_vm_get((size_t)out.n_vertices * sizeof(vector3));
  out.triangles = (int(*)[3])vok_vm_get((size_t)out.n_triangles * sizeof(int[3]));
  out.neighbours = (int(*)[3])vok_vm_get((size_t)out.n_triangles * sizeof(int[3]));
  out.labels = (uint16_t *)vok_vm_get((size_t)out.n_triangles * sizeof(uint16_t));
  return out.vertices && out.normals && out.triangles && out.neighbours && out.labels;
}

// The output record: used vertices and live triangles renumbered in index
// order, with normals, remapped neighbours and labels.
static contour_surface compact(const int32_t *label, const int (*nbr)[3], bool secondary) {
  contour_surface out = {0, 0, secondary ? 2 : 1, nullptr, nullptr, nullptr, nullptr, nullptr};
  int *vnew = (int *)vok_vm_get((size_t)(nv > 0 ? nv : 1) * sizeof(int));
  int *tnew = (int *)vok_vm_get((size_t)(nt > 0 ? nt : 1) * sizeof(int));
  bool ok = vnew && tnew;
  if (ok) renumber(vnew, tnew, out);
  ok = ok && alloc_output(out);
  for (int v = 0; ok && v < nv; v++) {
    if (vnew[v] < 0) continue;
    out.vertices[vnew[v]] = v_buffer[v];
    out.normals[vnew[v]] = vertex_normal(v);
  }
  for (int t = 0; ok && t < nt; t++) {
    int n = tnew[t];
    if (n < 0) continue;
    for (int q = 0; q < 3; q++) {
      out.triangles[n][q] = vnew[t_buffer[t][q]];
      out.neighbours[n][q] = nbr[t][q] >= 0 ? tnew[nbr[t][q]] : -1;
    }
    out.labels[n] = (uint16_t)label[t];
  }
  vok_vm_free(vnew);
  vok_vm_free(tnew);
  if (!ok) {
    vok_surface_free(&out);
    out_of_memory = true;
  }
  return out;
}

// Segments, classes, normals and the compacted record, with the reports.
static contour_surface finish_surface(void) {
  contour_surface out = {0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr};
  int timer = note_time();
  int32_t *label = (int32_t *)vok_vm_get_0((size_t)nt * sizeof(int32_t));
  int(*nbr)[3] = (int(*)[3])vok_vm_get((size_t)nt * sizeof(int[3]));
  if (label && nbr) {
    reset_int_m1(3 * nt, &nbr[0][0]);
    int segments = find_segments(label, nbr);
    if (segments >= 0) {
      vok_msg("Surface traversal done in %.2lf seconds - Found %d surface segments.\n", delta_time(-timer),
              segments);
      surface_totals s = classify(segments, label);
      if (!out_of_memory) {
        vok_msg("Primary surface:   Area = %.2lf, Volume = %.2lf.\n", s.area[0], s.volume[0]);
        if (s.secondary) vok_msg("Secondary surface: Area = %.2lf, Volume = %.2lf.\n", s.area[1], s.volume[1]);
        out = compact(label, nbr, s.secondary);
        if (!out_of_memory)
          vok_msg("Culled %d small segments in %.2lf seconds.\n", s.small_segments, delta_time(-timer));
      }
    }
  }
  if (!label || !nbr) out_of_memory = true;
  vok_vm_free(label);
  vok_vm_free(nbr);
  delta_time(timer);
  return out;
}

// ===========================================================================
// Public functions

contour_surface vok_contour(int cull, int ni_, int nj_, int nk_, point3 origin, const float *grid, double dg_,
                            double level) {
  contour_surface none = {0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr};
  setup_tables();
  ni = ni_, nj = nj_, nk = nk_, grid_origin = origin, grid_values = grid, dg = dg_;
  level_f = (float)level;
  e_min = dg * dg / 2.0, a_min = deg2rad(20.0), v_min = dg * dg * dg, s_min = 6.0 * dg * dg;
  out_of_memory = false;
  free_work();
  double total_time = 0.0;
  int timer = note_time();
  // Fewer than two points along an axis leaves no cell (and no upper plane
  // to read).
  bool cells = grid && ni >= 2 && nj >= 2 && nk >= 2;
  bool ok = !cells || contour_grid();
  double contour_time = delta_time(timer);
  total_time += contour_time;
  if (!ok || nt == 0) {
    free_work();
    if (ok) {
      vok_wrn("Contouring produced ZERO triangles.\n");
      vok_msg("Total contouring time: %.2lf seconds.\n\n", contour_time);
    } else {
      vok_err("Contouring ran out of memory.\n");
    }
    return none;
  }
  vok_msg("Contoured %d triangles (%d vertices) in %.2lf seconds.\n", nt, nv, contour_time);
  int made = nt;
  if (cull) {
    timer = note_time();
    ok = cull_edges();
    total_time += delta_time(timer);
  }
  timer = note_time();
  contour_surface out = ok ? finish_surface() : none;
  total_time += delta_time(timer);
  free_work();
  if (out_of_memory) {
    vok_surface_free(&out);
    vok_err("Contouring ran out of memory.\n");
    return none;
  }
  if (cull)
    vok_msg("Culling reduced surface complexity by %d per cent (%d triangles, %d vertices).\n",
            (int)(((long long)(made - out.n_triangles) * 100 + 1) / made), out.n_triangles, out.n_vertices);
  vok_msg("Total contouring time: %.2lf seconds.\n\n", total_time);
  return out;
}

void vok_surface_free(contour_surface *surface) {
  if (!surface) return;
  free_block(surface->vertices);
  free_block(surface->normals);
  free_block(surface->triangles);
  free_block(surface->neighbours);
  free_block(surface->labels);
  surface->n_vertices = -1;
  surface->n_triangles = surface->n_surfaces = 0;
}

void vok_surface_store(msurface_record *record, const contour_surface *surface) {
  record->n_vertices = surface->n_vertices;
  record->n_triangles = surface->n_triangles;
  record->n_surfaces = surface->n_surfaces;
  record->vertices = surface->vertices;
  record->normals = surface->normals;
  record->triangles = surface->triangles;
  record->neighbours = surface->neighbours;
  record->labels = surface->labels;
}

// The record's first eight fields are a contour_surface laid out field by
// field, so one release serves both.
void vok_surface_free(msurface_record *record) {
  if (!record) return;
  contour_surface c = {record->n_vertices, record->n_triangles, record->n_surfaces, record->vertices,
                       record->normals,    record->triangles,   record->neighbours, record->labels};
  vok_surface_free(&c);
  vok_surface_store(record, &c);
}
