// The icosahedral sphere mesh: construction, neighbour tables, areas, the
// band grid and nearest-pole look-up.
#include "vok_mesh.h"

#include <algorithm>

#include "vok_log.h"
#include "vok_transform.h"
#include "vok_vm.h"

namespace {

const double PI = 3.141592653589793;
const double TWO_PI = 2.0 * PI;

// Angle at the centre between neighbouring icosahedron vertices: cos = 1/sqrt(5).
const double ICO_COS = 0.4472135954999579;

const int N_ICO_EDGES = 30;
const int N_ICO_FACES = 20;

}  // namespace

static int Order = -9;
static double R_Sphere = 1.0, R_Sphere2 = 1.0;
static double Alpha, P_Beta, H_Beta;

static int N_Poles, N_Nodes, N_Edges;
static point3 *Poles, *Nodes;
static int (*Edge_Poles)[2], (*Edge_Nodes)[2], (*Node_Poles)[3];
static int (*Pole_Nodes)[6], (*Pole_Poles)[6];
static int Face_Poles[N_ICO_FACES][3], N_Triples;
// Per face: first interior pole + 1, one past the last interior pole.
static int Face_Range[N_ICO_FACES][2];

// Construction scratch, freed at the end of vok_open_mesh.
static int (*Pole_Edges)[6];
static int Pole_Pairs[N_ICO_EDGES][2], N_Pairs;

static int N_Bands, N_Cells;
static double *Band_Theta;
static int *Band_Size, *Band_Total, *Grid_Index;

// Rings of poles walked outward from one pole.
const int MAX_POLE_RING_LENGTH = 200;
static int This_Pole_Ring[MAX_POLE_RING_LENGTH], Prev_Pole_Ring[MAX_POLE_RING_LENGTH];
static int Next_Pole_Ring[MAX_POLE_RING_LENGTH];
static int N_This_Ring, N_Prev_Ring, N_Next_Ring;

static int output_rotation;
static rigid_transform t_rotation;

// ---------------------------------------------------------------------------
// Construction primitives

static point3 on_sphere(point3 p) { return pt_v(v_magv(v_pt(p), R_Sphere)); }

static point3 polar_on_sphere(double theta, double phi) { return pt_pp(pp_make(R_Sphere, theta, phi)); }

static int make_pole(point3 p) {
  int i = N_Poles++;
  Poles[i] = p;
  for (int k = 0; k < 6; k++) Pole_Nodes[i][k] = Pole_Poles[i][k] = Pole_Edges[i][k] = -1;
  return i;
}

static int pole_slot(int p, int q) {
  for (int k = 0; k < 6; k++)
    if (Pole_Poles[p][k] == q) return k;
  return -1;
}

static int free_slot(const int *slots) {
  for (int k = 0; k < 6; k++)
    if (slots[k] < 0) return k;
  return -1;
}

static int make_edge(int p, int q) {
  int lo = p < q ? p : q, hi = p < q ? q : p;
  int k = pole_slot(lo, hi);
  if (k >= 0) return Pole_Edges[lo][k];
  int e = N_Edges++;
  int kl = free_slot(Pole_Poles[lo]), kh = free_slot(Pole_Poles[hi]);
  Pole_Poles[lo][kl] = hi;
  Pole_Edges[lo][kl] = e;
  Pole_Poles[hi][kh] = lo;
  Pole_Edges[hi][kh] = e;
  Edge_Poles[e][0] = lo;
  Edge_Poles[e][1] = hi;
  Edge_Nodes[e][0] = Edge_Nodes[e][1] = -1;
  return e;
}

// Positive when a, b, c run counter-clockwise seen from outside (a on the sphere).
static double winding(point3 a, point3 b, point3 c) {
  return dot_product(v_cross(v_unit(v_ptpt(a, b)), v_unit(v_ptpt(a, c))), v_pt(a));
}

// A triangle whose edges already carry two nodes each is a duplicate: skip it.
static void make_triangle(int p0, int p1, int p2) {
  int e[3] = {make_edge(p0, p1), make_edge(p0, p2), make_edge(p1, p2)};
  for (int k = 0; k < 3; k++)
    if (Edge_Nodes[e[k]][1] >= 0) return;
  int n = N_Nodes++;
  for (int k = 0; k < 3; k++) Edge_Nodes[e[k]][Edge_Nodes[e[k]][0] < 0 ? 0 : 1] = n;
  bool ccw = winding(Poles[p0], Poles[p1], Poles[p2]) > 0.0;
  Node_Poles[n][0] = p0;
  Node_Poles[n][1] = ccw ? p1 : p2;
  Node_Poles[n][2] = ccw ? p2 : p1;
  vector3 s = v_add(v_add(v_pt(Poles[p0]), v_pt(Poles[p1])), v_pt(Poles[p2]));
  Nodes[n] = on_sphere(pt_v(s));
}

static int pair_index(int a, int b) {
  for (int k = 0; k < N_Pairs; k++)
    if (Pole_Pairs[k][0] == a && Pole_Pairs[k][1] == b) return k;
  return -1;
}

static void record_pair(int a, int b) {
  Pole_Pairs[N_Pairs][0] = a < b ? a : b;
  Pole_Pairs[N_Pairs][1] = a < b ? b : a;
  N_Pairs++;
}

// p turned toward q along their great circle by angle a (right-handed about p x q).
static point3 turn_toward(point3 p, point3 q, double a) {
  point3 axis = pt_v(v_cross(v_pt(p), v_pt(q)));
  return pt_tfpt(tf_ptpta(axis, pt_zero(), a), p);
}

// ---------------------------------------------------------------------------
// Opening a mesh

static void mesh_counts(int order, int *np, int *nn, int *ne) {
  int f = order == 0 ? 1 : order == -1 ? 3 : (order + 1) * (order + 1);
  *np = order == -1 ? 32 : 10 * f + 2;
  *nn = 20 * f;
  *ne = 30 * f;
}

// Construction angles of each order; returns the distance between
// neighbouring poles on the unit sphere, which sizes R for a wanted spacing.
static double construction_angles(int order) {
  const double A = Alpha, f = 0.6283185307179586, s = 0.5235987755982988;
  if (order == 0) {
    P_Beta = A / 2.0;
    H_Beta = 0.0;
    return 2.0 * std::sin(A / 2.0);
  }
  if (order >= 2) {
    P_Beta = H_Beta = A / (order + 1) / 2.0;
    return 2.0 * std::sin(P_Beta);
  }
  double t = order == -1 ? std::sin(A / 2.0) / (std::sin(f) + std::cos(A / 2.0))
                         : std::sin(A / 2.0) / (std::cos(f) * std::cos(A / 2.0) + 2.0 * std::sin(f) * std::cos(s));
  P_Beta = std::atan(t * std::cos(f));
  H_Beta = std::atan(2.0 * t * std::sin(f) * std::cos(s));
  return std::sin(P_Beta) + std::sin(H_Beta);
}

static bool alloc_tables(int order) {
  int np, nn, ne;
  mesh_counts(order, &np, &nn, &ne);
  Poles = (point3 *)vok_vm_get(sizeof(point3) * np);
  Nodes = (point3 *)vok_vm_get(sizeof(point3) * nn);
  Edge_Poles = (int(*)[2])vok_vm_get(sizeof(int[2]) * ne);
  Edge_Nodes = (int(*)[2])vok_vm_get(sizeof(int[2]) * ne);
  Node_Poles = (int(*)[3])vok_vm_get(sizeof(int[3]) * nn);
  Pole_Nodes = (int(*)[6])vok_vm_get(sizeof(int[6]) * np);
  Pole_Poles = (int(*)[6])vok_vm_get(sizeof(int[6]) * np);
  Pole_Edges = (int(*)[6])vok_vm_get(sizeof(int[6]) * np);
  return Poles && Nodes && Edge_Poles && Edge_Nodes && Node_Poles && Pole_Nodes && Pole_Poles && Pole_Edges;
}

// The twelve vertices and the thirty edges, numbered as the header states.
static void make_icosahedron(void) {
  const double A = Alpha, step = TWO_PI / 5.0;
  N_Pairs = 0;
  make_pole(polar_on_sphere(0.0, 0.0));
  for (int k = 0; k < 5; k++) {
    make_pole(polar_on_sphere(A, k * step));
    record_pair(0, 1 + k);
  }
  make_pole(polar_on_sphere(PI, 0.0));
  for (int k = 0; k < 5; k++) {
    make_pole(polar_on_sphere(PI - A, PI / 5.0 + k * step));
    record_pair(6, 7 + k);
  }
  for (int k = 1; k <= 5; k++) {
    int u0 = 1 + (k - 1), u1 = 1 + k % 5, l0 = 7 + (k - 1), l1 = 7 + k % 5;
    record_pair(u0, u1);
    record_pair(l0, l1);
    record_pair(u1, l0);
    record_pair(u0, l0);
  }
  N_Triples = 0;
  for (int e = 0; e < N_Pairs; e++) {
    int a = Pole_Pairs[e][0], b = Pole_Pairs[e][1];
    for (int c = b + 1; c < 12; c++) {
      if (pair_index(a, c) < 0 || pair_index(b, c) < 0) continue;
      Face_Poles[N_Triples][0] = a;
      Face_Poles[N_Triples][1] = b;
      Face_Poles[N_Triples][2] = c;
      N_Triples++;
    }
  }
}

static void build_order_0(void) {
  for (int f = 0; f < N_Triples; f++) make_triangle(Face_Poles[f][0], Face_Poles[f][1], Face_Poles[f][2]);
}

// Pole nearest p among the vertex pole 0 and the face-centre poles 12.. .
static int nearest_centre(point3 p) {
  int best = 0;
  double d = d2_ptpt(p, Poles[0]);
  for (int i = 12; i < N_Poles; i++) {
    double di = d2_ptpt(p, Poles[i]);
    if (di < d) best = i, d = di;
  }
  return best;
}

// Face centres become poles 12..31; each vertex is then fanned to the five
// centres round it, found by turning its first neighbour in 72 degree steps.
static void build_truncated(void) {
  for (int f = 0; f < N_Triples; f++) {
    const int *t = Face_Poles[f];
    vector3 s = v_add(v_add(v_pt(Poles[t[0]]), v_pt(Poles[t[1]])), v_pt(Poles[t[2]]));
    int p = make_pole(on_sphere(pt_v(s)));
    for (int k = 0; k < 3; k++) make_edge(t[k], p);
  }
  for (int i = 0; i < 12; i++) {
    int first = Pole_Poles[i][0], prev = first;
    for (int k = 1; k < 5; k++) {
      rigid_transform r = tf_ptpta(Poles[i], pt_zero(), k * TWO_PI / 5.0);
      int next = nearest_centre(pt_tfpt(r, Poles[first]));
      make_triangle(i, prev, next);
      prev = next;
    }
    make_triangle(i, prev, first);
  }
}

// n poles along every icosahedron edge, running from its lower vertex;
// edge_first[e] is the first of them.
static void make_edge_poles(int n, int *edge_first) {
  for (int e = 0; e < N_Pairs; e++) {
    point3 a = Poles[Pole_Pairs[e][0]], b = Poles[Pole_Pairs[e][1]];
    edge_first[e] = N_Poles;
    double angle = P_Beta + H_Beta;
    for (int j = 0; j < n; j++, angle += 2.0 * H_Beta) make_pole(turn_toward(a, b, angle));
  }
}

// Rows of a face (a, b, c), counted from a: row r runs from AB[r-1] to AC[r-1]
// with r - 1 new poles between, stitched to row r - 1; the last row is the
// edge b..c. row[] and prev[] hold n + 2 indices each.
static void fill_face(int f, int n, const int *edge_first, int *row, int *prev) {
  const int a = Face_Poles[f][0], b = Face_Poles[f][1], c = Face_Poles[f][2];
  const int AB = edge_first[pair_index(a, b)], AC = edge_first[pair_index(a, c)];
  const int BC = edge_first[pair_index(b, c)];
  Face_Range[f][0] = N_Poles + 1;
  row[0] = AB;
  row[1] = AC;
  make_triangle(a, AB, AC);
  for (int r = 2; r <= n; r++) {
    for (int k = 0; k < r; k++) prev[k] = row[k];
    int left = AB + r - 1, right = AC + r - 1;
    double span = a_vv(v_pt(Poles[left]), v_pt(Poles[right]));
    row[0] = left;
    for (int k = 1; k < r; k++) {
      row[k] = make_pole(turn_toward(Poles[left], Poles[right], span * k / r));
      make_triangle(row[k - 1], row[k], prev[k - 1]);
      make_triangle(row[k], prev[k - 1], prev[k]);
    }
    row[r] = right;
    make_triangle(row[r - 1], right, prev[r - 1]);
  }
  for (int j = 0; j < n; j++) {
    make_triangle(j == 0 ? b : BC + j - 1, BC + j, row[j]);
    make_triangle(BC + j, row[j], row[j + 1]);
  }
  make_triangle(BC + n - 1, c, row[n]);
  Face_Range[f][1] = N_Poles;
}

static bool build_geodesic(int n) {
  int *scratch = (int *)vok_vm_get(sizeof(int) * (N_ICO_EDGES + 2 * (n + 2)));
  if (!scratch) return false;
  make_edge_poles(n, scratch);
  for (int f = 0; f < N_Triples; f++) fill_face(f, n, scratch, scratch + N_ICO_EDGES, scratch + N_ICO_EDGES + n + 2);
  vok_vm_free(scratch);
  return true;
}

// The ring of nodes round pole p, walked edge by edge from its first edge
// and then turned counter-clockwise seen from outside.
static void make_pole_ring(int p) {
  const int size = p < 12 ? 5 : 6;
  int *ring = Pole_Nodes[p];
  ring[0] = Edge_Nodes[Pole_Edges[p][0]][0];
  ring[1] = Edge_Nodes[Pole_Edges[p][0]][1];
  for (int len = 2; len < size; len++) {
    int cur = ring[len - 1], before = ring[len - 2];
    for (int k = 1; k < size; k++) {
      const int *en = Edge_Nodes[Pole_Edges[p][k]];
      bool has_cur = en[0] == cur || en[1] == cur, has_before = en[0] == before || en[1] == before;
      if (has_cur && !has_before) {
        ring[len] = en[0] == cur ? en[1] : en[0];
        break;
      }
    }
  }
  if (winding(Nodes[ring[0]], Nodes[ring[1]], Nodes[ring[2]]) > 0.0) return;
  for (int i = 0, j = size - 1; i < j; i++, j--) {
    int t = ring[i];
    ring[i] = ring[j];
    ring[j] = t;
  }
}

static void free_grid(void) {
  vok_vm_free(Band_Theta);
  vok_vm_free(Band_Size);
  vok_vm_free(Band_Total);
  vok_vm_free(Grid_Index);
  Band_Theta = nullptr;
  Band_Size = Band_Total = Grid_Index = nullptr;
  N_Bands = N_Cells = 0;
}

// ---------------------------------------------------------------------------
// Public: opening and closing

void vok_open_mesh(int order, double spacing, double radius) {
  if (order == Order) return;
  vok_close_mesh();
  if (order < -1) return;
  Order = order;
  output_rotation = 0;
  Alpha = std::acos(ICO_COS);
  double unit_spacing = construction_angles(order);
  R_Sphere = spacing > 0.0 ? spacing / unit_spacing : radius > 0.0 ? radius : 1.0;
  R_Sphere2 = R_Sphere * R_Sphere;
  N_Poles = N_Nodes = N_Edges = 0;
  std::fill(&Face_Range[0][0], &Face_Range[0][0] + 2 * N_ICO_FACES, 0);
  bool ok = alloc_tables(order);
  if (ok) {
    make_icosahedron();
    if (order == 0) build_order_0();
    else if (order == -1) build_truncated();
    else ok = build_geodesic(order);
  }
  if (ok)
    for (int p = 0; p < N_Poles; p++) make_pole_ring(p);
  vok_vm_free(Pole_Edges);
  Pole_Edges = nullptr;
  if (!ok) vok_close_mesh();
}

void vok_close_mesh(void) {
  free_grid();
  vok_vm_free(Poles);
  vok_vm_free(Nodes);
  vok_vm_free(Edge_Poles);
  vok_vm_free(Edge_Nodes);
  vok_vm_free(Node_Poles);
  vok_vm_free(Pole_Nodes);
  vok_vm_free(Pole_Poles);
  vok_vm_free(Pole_Edges);
  Poles = Nodes = nullptr;
  Edge_Poles = Edge_Nodes = nullptr;
  Node_Poles = nullptr;
  Pole_Nodes = Pole_Poles = Pole_Edges = nullptr;
  N_Poles = N_Nodes = N_Edges = N_Triples = N_Pairs = 0;
  Order = -9;
}

// ---------------------------------------------------------------------------
// Public: counts, positions and tables

int vok_mesh_order(void) { return Order; }
int vok_npoles(void) { return N_Poles; }
int vok_nnodes(void) { return N_Nodes; }
int vok_nedges(void) { return N_Edges; }
int vok_ncells(void) { return N_Cells; }
int vok_nbands(void) { return N_Bands; }
int vok_nfaces(int order) { return order < 0 ? 12 : 10 * order * (order + 2) + 12; }

point3 vok_pole(int i) { return output_rotation ? pt_tfpt(t_rotation, Poles[i]) : Poles[i]; }
point3 vok_node(int i) { return output_rotation ? pt_tfpt(t_rotation, Nodes[i]) : Nodes[i]; }

void vok_edge_poles(int e, int *a, int *b) {
  *a = Edge_Poles[e][0];
  *b = Edge_Poles[e][1];
}

void vok_edge_nodes(int e, int *a, int *b) {
  *a = Edge_Nodes[e][0];
  *b = Edge_Nodes[e][1];
}

void vok_node_poles(int i, int *a, int *b, int *c) {
  *a = Node_Poles[i][0];
  *b = Node_Poles[i][1];
  *c = Node_Poles[i][2];
}

double vok_node_mean(int i, const double *values) {
  return (values[Node_Poles[i][0]] + values[Node_Poles[i][1]] + values[Node_Poles[i][2]]) * 0.3333333333333333;
}

void vok_pole_nodes(int i, int out[6]) {
  for (int k = 0; k < 6; k++) out[k] = Pole_Nodes[i][k];
}

int vok_pole_poles(int i, int out[6]) {
  int n = 0;
  for (int k = 0; k < 6; k++)
    if (Pole_Poles[i][k] >= 0) out[n++] = Pole_Poles[i][k];
  return n;
}

int vok_node_nodes(int i, int out[3]) {
  int n = 0;
  for (int k = 0; k < 3; k++) {
    const int *a = Pole_Nodes[Node_Poles[i][k]], *b = Pole_Nodes[Node_Poles[i][(k + 1) % 3]];
    for (int j = 0; j < 6; j++)
      if (a[j] >= 0 && a[j] != i && list_member(a[j], b, 6)) {
        out[n++] = a[j];
        break;
      }
  }
  return n;
}

int vok_pole_poles_old(int i, int out[6]) {
  int n = 0;
  for (int k = 0; k < 6 && Pole_Nodes[i][k] >= 0; k++)
    for (int q : Node_Poles[Pole_Nodes[i][k]])
      if (q != i && !list_member(q, out, n) && n < 6) out[n++] = q;
  return n;
}

void vok_pole_ring_start(int p) {
  This_Pole_Ring[0] = p;
  N_This_Ring = 1;
  N_Prev_Ring = N_Next_Ring = 0;
}

const int *vok_pole_ring_next(int *count) {
  N_Next_Ring = 0;
  for (int r = 0; r < N_This_Ring; r++) {
    int p = This_Pole_Ring[r];
    for (int k = 0; k < 6 && Pole_Nodes[p][k] >= 0; k++)
      for (int q : Node_Poles[Pole_Nodes[p][k]]) {
        if (list_member(q, This_Pole_Ring, N_This_Ring) || list_member(q, Prev_Pole_Ring, N_Prev_Ring) ||
            list_member(q, Next_Pole_Ring, N_Next_Ring))
          continue;
        if (N_Next_Ring < MAX_POLE_RING_LENGTH) Next_Pole_Ring[N_Next_Ring++] = q;
        else vok_msg("Warning: Increase MAX_POLE_RING_LENGTH.\n");
      }
  }
  for (int r = 0; r < N_This_Ring; r++) Prev_Pole_Ring[r] = This_Pole_Ring[r];
  N_Prev_Ring = N_This_Ring;
  for (int r = 0; r < N_Next_Ring; r++) This_Pole_Ring[r] = Next_Pole_Ring[r];
  N_This_Ring = N_Next_Ring;
  *count = N_Next_Ring;
  return This_Pole_Ring;
}

void vok_pole_ring_end(void) { N_This_Ring = N_Prev_Ring = N_Next_Ring = 0; }

int list_member(int x, const int *list, int n) {
  for (int k = 0; k < n; k++)
    if (list[k] == x) return 1;
  return 0;
}

// ---------------------------------------------------------------------------
// Public: areas, spacing, radius and rotation

double vok_node_area(int i) {
  const int *p = Node_Poles[i];
  return triangle_area(Poles[p[0]], Poles[p[1]], Poles[p[2]]);
}

double vok_pole_area(int i) {
  const int size = i < 12 ? 5 : 6;
  double a = 0.0;
  for (int k = 0; k < size; k++)
    a += triangle_area(Nodes[Pole_Nodes[i][k]], Nodes[Pole_Nodes[i][(k + 1) % size]], Poles[i]);
  return a;
}

void vok_mesh_angles(double *pole_spacing, double *node_spacing) {
  double sp = 0.0, sn = 0.0;
  for (int e = 0; e < N_Edges; e++) {
    sp += a_vv(v_pt(Poles[Edge_Poles[e][0]]), v_pt(Poles[Edge_Poles[e][1]]));
    sn += a_vv(v_pt(Nodes[Edge_Nodes[e][0]]), v_pt(Nodes[Edge_Nodes[e][1]]));
  }
  *pole_spacing = N_Edges > 0 ? sp / N_Edges : 0.0;
  *node_spacing = N_Edges > 0 ? sn / N_Edges : 0.0;
}

void vok_set_radius(double r) {
  R_Sphere = r;
  R_Sphere2 = r * r;
  for (int i = 0; i < N_Poles; i++) Poles[i] = on_sphere(Poles[i]);
  for (int i = 0; i < N_Nodes; i++) Nodes[i] = on_sphere(Nodes[i]);
}

void vok_set_rotation(double alpha, double beta, double gamma) {
  t_rotation = tf_euler(alpha, beta, gamma);
  output_rotation = 1;
}

void vok_clear_rotation(void) { output_rotation = 0; }

// ---------------------------------------------------------------------------
// The band grid

static polar_point unit_dir(point3 p) {
  polar_point pp = pp_pt(p);
  pp.r = 1.0;
  return pp;
}

static polar_point cell_centre(int cell) {
  double t0, t1, p0, p1;
  vok_grid_region(cell, &t0, &t1, &p0, &p1);
  return pp_make(1.0, 0.5 * (t0 + t1), 0.5 * (p0 + p1));
}

// Northern bands: equal-area steps in sin(theta) up to theta = asin(0.1), then
// equal steps in theta to the equator; the south mirrors the north.
static void lay_bands(int M, int K, double theta0, double cell_area) {
  Band_Size[0] = Band_Total[0] = 1;
  Band_Theta[0] = theta0;
  double s0 = std::sin(theta0);
  double step = K != 1 ? (0.1 - s0) / (K - 1) : 0.0;
  double t = K != 1 ? std::asin(0.1) : theta0;
  double w = (PI / 2.0 - t) / (M - K >= 1 ? M - K : 1);
  for (int i = 1; i < M; i++) {
    double th = i < K ? std::asin(s0 + i * step) : t + (i - K + 1) * w;
    Band_Theta[i] = th > PI / 2.0 ? PI / 2.0 : th;
    Band_Size[i] = (int)((std::cos(Band_Theta[i - 1]) - std::cos(Band_Theta[i])) * TWO_PI / cell_area + 1.0);
    Band_Total[i] = Band_Total[i - 1] + Band_Size[i];
  }
  for (int j = 0; j < M; j++) {
    Band_Theta[M + j] = j < M - 1 ? PI - Band_Theta[M - 2 - j] : PI;
    Band_Size[M + j] = Band_Size[M - 1 - j];
    Band_Total[M + j] = Band_Total[M + j - 1] + Band_Size[M + j];
  }
}

// Each pole claims its own cell, the one nearest the cell centre winning.
static void grid_pole_pass(void) {
  for (int p = 0; p < N_Poles; p++) {
    polar_point u = unit_dir(Poles[p]);
    int c = vok_grid_cell(u.theta, u.phi);
    int q = Grid_Index[c];
    if (q < 0) Grid_Index[c] = p;
    else if (d_pp_pp(u, cell_centre(c)) < d_pp_pp(unit_dir(Poles[q]), cell_centre(c))) Grid_Index[c] = p;
  }
}

// An empty cell takes the best pole of four cells diagonally beyond its
// corners; returns the number of cells still empty.
static int grid_fill_pass(void) {
  int left = 0;
  for (int c = 0; c < N_Cells; c++) {
    if (Grid_Index[c] >= 0) continue;
    double t0, t1, p0, p1;
    vok_grid_region(c, &t0, &t1, &p0, &p1);
    double dt = t1 - t0, dp = (p1 - p0) / 3.0;
    double ta = t0 - dt / 3.0, tb = t1 + dt / 3.0, pa = p0 - dp, pb = p1 + dp;
    if (ta < 0.0) ta += PI;
    if (tb >= PI) tb -= PI;
    if (pa < 0.0) pa += TWO_PI;
    if (pb >= TWO_PI) pb -= TWO_PI;
    const double probe[4][2] = {{ta, pa}, {ta, pb}, {tb, pb}, {tb, pa}};
    polar_point centre = cell_centre(c);
    int best = -1;
    double dbest = 0.0;
    for (const auto &pr : probe) {
      int q = Grid_Index[vok_grid_cell(pr[0], pr[1])];
      if (q < 0) continue;
      double d = d_pp_pp(unit_dir(Poles[q]), centre);
      if (best < 0 || d < dbest) best = q, dbest = d;
    }
    Grid_Index[c] = best;
    if (best < 0) left++;
  }
  return left;
}

void vok_enable_grid(void) {
  if (Order < -1 || Grid_Index) return;
  const double cell_area = 4.0 * PI / N_Poles;
  const double theta0 = std::acos(1.0 - cell_area / TWO_PI);
  int M = (int)(1.0 / theta0 + 1.001), K;
  if (M > 2) {
    K = (int)(0.1 * M) - 1;
  } else {
    M = 3;
    K = -1;
  }
  if (K < 1) K = 1;
  N_Bands = 2 * M;
  Band_Theta = (double *)vok_vm_get(sizeof(double) * N_Bands);
  Band_Size = (int *)vok_vm_get(sizeof(int) * N_Bands);
  Band_Total = (int *)vok_vm_get(sizeof(int) * N_Bands);
  if (!Band_Theta || !Band_Size || !Band_Total) return free_grid();
  lay_bands(M, K, theta0, cell_area);
  N_Cells = Band_Total[N_Bands - 1];
  Grid_Index = (int *)vok_vm_get(sizeof(int) * N_Cells);
  if (!Grid_Index) return free_grid();
  std::fill(Grid_Index, Grid_Index + N_Cells, -1);
  grid_pole_pass();
  for (int pass = 0; pass < 3; pass++)
    if (grid_fill_pass() == 0) return;
  vok_wrn("Warning: did not map all grid cells to mesh.\n");
}

// phi = 0 would fall one cell before the band's first cell; it is kept in
// the band, where phi = 0 and phi = 2 pi meet.
int vok_grid_cell(double theta, double phi) {
  if (theta <= Band_Theta[0]) return 0;
  int b = 1;
  while (b < N_Bands - 1 && Band_Theta[b] < theta) b++;
  if (b == N_Bands - 1) return N_Cells - 1;
  int k = (int)std::floor(Band_Size[b] * phi / TWO_PI - 1e-12);
  if (k < 0) k = 0;
  if (k >= Band_Size[b]) k = Band_Size[b] - 1;
  return Band_Total[b - 1] + k;
}

void vok_grid_region(int cell, double *theta_lo, double *theta_hi, double *phi_lo, double *phi_hi) {
  *phi_lo = 0.0;
  *phi_hi = TWO_PI;
  if (cell == 0) {
    *theta_lo = 0.0;
    *theta_hi = Band_Theta[0];
    return;
  }
  if (cell == N_Cells - 1) {
    *theta_lo = Band_Theta[N_Bands - 2];
    *theta_hi = PI;
    return;
  }
  int b = 1;
  while (Band_Total[b] <= cell) b++;
  *theta_lo = Band_Theta[b - 1];
  *theta_hi = Band_Theta[b];
  double width = TWO_PI / Band_Size[b];
  *phi_lo = (cell - Band_Total[b - 1]) * width;
  *phi_hi = *phi_lo + width;
}

double vok_grid_theta(int band) { return band >= 0 && band < N_Bands ? Band_Theta[band] : 0.0; }

// ---------------------------------------------------------------------------
// Nearest pole

// Angle at a between the great circles toward p and toward q.
static double azimuth(point3 a, point3 p, point3 q) {
  vector3 u = v_unit(v_pt(a));
  vector3 vp = v_sub(v_pt(p), v_lambdav(dot_product(v_pt(p), u), u));
  vector3 vq = v_sub(v_pt(q), v_lambdav(dot_product(v_pt(q), u), u));
  return a_vv(vp, vq);
}

// A pole inside face (a, b, c) near x: the row from x's angle to a, the place
// in the row from x's turn about a from b toward c. Any seed inside the face
// serves, since the climb that follows finds the nearest pole.
static int face_seed(int a, int b, int c, point3 x) {
  int f = 0;
  while (f < N_Triples && !(Face_Poles[f][0] == a && Face_Poles[f][1] == b && Face_Poles[f][2] == c)) f++;
  if (f == N_Triples) return a;
  double angle = a_vv(v_pt(Poles[a]), v_pt(x));
  int r = (int)((angle + H_Beta) / Alpha * (Order + 1));
  if (r < 2) return a;
  if (r > Order) return b;
  double turn = azimuth(Poles[a], Poles[b], x) / azimuth(Poles[a], Poles[b], Poles[c]);
  int k = (int)(turn * r + 0.5);
  if (k <= 0) return b;
  if (k >= r) return c;
  int p = Face_Range[f][0] - 1 + (r - 2) * (r - 1) / 2 + (k - 1);
  return p < Face_Range[f][1] ? p : c;
}

// Steepest ascent of x . pole through the neighbour tables, repeated until
// no neighbour is nearer. The geodesic triangles are the faces of the poles'
// convex hull, so a pole with no nearer neighbour is the nearest pole
// overall (as in the simplex method, a local maximum of a linear function
// over a convex polytope's vertex graph is the global one). The grid start
// is used the same way: a single sweep over the neighbours of a grid cell's
// pole is not enough, because the pole a cell is mapped to can lie two or
// more steps from the nearest pole of a direction near the cell's corners
// (and cells filled from their diagonal neighbours lie farther still), so
// that sweep returned poles that were not the nearest.
static int climb(int best, point3 x) {
  double dbest = dot_product(v_pt(Poles[best]), v_pt(x));
  bool better = true;
  while (better) {
    better = false;
    for (int k = 0; k < 6; k++) {
      int q = Pole_Poles[best][k];
      if (q < 0) continue;
      double d = dot_product(v_pt(Poles[q]), v_pt(x));
      if (d > dbest) best = q, dbest = d, better = true;
    }
  }
  return best;
}

static int seed_from_vertices(point3 x) {
  int top[3] = {-1, -1, -1};
  double dot[3] = {-1e300, -1e300, -1e300};
  for (int i = 0; i < 12; i++) {
    double d = dot_product(v_pt(Poles[i]), v_pt(x));
    int k = 3;
    while (k > 0 && d > dot[k - 1]) k--;
    for (int j = 2; j > k; j--) top[j] = top[j - 1], dot[j] = dot[j - 1];
    if (k < 3) top[k] = i, dot[k] = d;
  }
  int best = top[0];
  if (Order > 29) {
    int s[3] = {top[0], top[1], top[2]};
    std::sort(s, s + 3);
    int seed = face_seed(s[0], s[1], s[2], x);
    if (dot_product(v_pt(Poles[seed]), v_pt(x)) > dot[0]) best = seed;
  }
  return best;
}

int vok_nearest_pole(double theta, double phi) {
  point3 x = pt_pp(pp_make(R_Sphere, theta, phi));
  int seed = Grid_Index ? Grid_Index[vok_grid_cell(theta, phi)] : -1;
  return climb(seed >= 0 ? seed : seed_from_vertices(x), x);
}
