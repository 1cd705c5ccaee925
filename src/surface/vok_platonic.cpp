// Point sets, rotational sample sets, cube distances and sphere overlap.
#include "vok_platonic.h"

#include <cmath>

#include "vok_log.h"
#include "vok_mesh.h"
#include "vok_transform.h"
#include "vok_vm.h"

namespace {

const double PI = 3.141592653589793;

struct point_set {
  int n;
  const float *dirs;   // n (theta, phi) pairs
  const float *areas;  // n cell areas
  double angle;        // mean neighbour angle
  int dual;
};

// The mesh orders in the order their sets are built.
const int MESH_ORDERS[] = {0, -1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
const int N_MESH = sizeof(MESH_ORDERS) / sizeof(MESH_ORDERS[0]);

// The pole sets platonic_resolution chooses from, largest first.
const int RESOLUTION_SIZES[] = {1692, 1442, 1212, 1002, 812, 642, 492, 362, 252, 162, 92, 60, 42, 32, 20, 12};

const float Tetrahedron_Vertex[] = {0.955317f, 3.926991f, 0.955317f, 0.785398f,
                                    2.186276f, 2.356194f, 2.186276f, 5.497787f};
const float Octahedron_Vertex[] = {1.570796f, 0.0f,      1.570796f, 1.570796f, 0.0f,      0.0f,
                                   3.141593f, 0.0f,      1.570796f, 4.712389f, 1.570796f, 3.141593f};
const float Cube_Vertex[] = {2.186276f, 3.926991f, 0.955317f, 3.926991f, 0.955317f, 2.356194f,
                             2.186276f, 2.356194f, 2.186276f, 5.497787f, 0.955317f, 5.497787f,
                             0.955317f, 0.785398f, 2.186276f, 0.785398f};
const float Solid_Area[8] = {0.0f};

// Faces of the solids as point-index triples, for the winding check.
const int Tetrahedron_Faces[][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}};
const int Octahedron_Faces[][3] = {{0, 1, 2}, {0, 2, 4}, {0, 3, 1}, {0, 4, 3},
                                   {1, 3, 5}, {1, 5, 2}, {2, 5, 4}, {3, 4, 5}};
const int Cube_Faces[][3] = {{0, 1, 2}, {0, 2, 3}, {0, 5, 1}, {0, 4, 5}, {0, 3, 4}, {3, 7, 4},
                             {1, 5, 6}, {1, 6, 2}, {2, 6, 3}, {3, 6, 7}, {4, 7, 5}, {5, 7, 6}};

struct solid_faces {
  const char *name;
  const float *dirs;
  const int (*faces)[3];
  int n_faces;
};

const solid_faces SOLID_FACES[] = {
    {"Tetrahedron", Tetrahedron_Vertex, Tetrahedron_Faces, 4},
    {"Octahedron", Octahedron_Vertex, Octahedron_Faces, 8},
    {"cube", Cube_Vertex, Cube_Faces, 12},
};
const float Fallback_Vertex[2] = {0.0f, 0.0f};

}  // namespace

static point_set Fallback = {1, Fallback_Vertex, Solid_Area, 0.0, 0};

// The three solids, then the pole and node set of each mesh order.
static point_set Sets[3 + 2 * N_MESH] = {
    {4, Tetrahedron_Vertex, Solid_Area, 0.0, 4},
    {6, Octahedron_Vertex, Solid_Area, 0.0, 8},
    {8, Cube_Vertex, Solid_Area, 0.0, 6},
};
static const int N_SETS = 3 + 2 * N_MESH;
static int Sets_Ready;
static double Platonic_Radius = 1.0;

// Pole and node counts of a mesh order; every triangulation of the sphere
// has 2 (poles - 2) triangles, one node each.
static void mesh_sizes(int order, int *np, int *nn) {
  *np = order == -1 ? 32 : vok_nfaces(order);
  *nn = 2 * (*np - 2);
}

// Sizes of the mesh sets are known without building them, so duality and
// look-ups hold before setup_platonic.
static void name_sets(void) {
  if (Sets[3].n) return;
  for (int k = 0; k < N_MESH; k++) {
    point_set *p = &Sets[3 + 2 * k], *q = p + 1;
    mesh_sizes(MESH_ORDERS[k], &p->n, &q->n);
    p->dual = q->n;
    q->dual = p->n;
  }
}

static const point_set *find_set(int n) {
  name_sets();
  for (const point_set &s : Sets)
    if (s.n == n) return &s;
  return nullptr;
}

// Set n with its tables built, else null.
static const point_set *ready_set(int n) {
  const point_set *s = find_set(n);
  return s && s->dirs ? s : nullptr;
}

// A phi just below 2 pi rounds to the float of 2 pi; it is stored as 0, the
// same direction, so every stored phi lies in [0, 2 pi).
static float float_phi(double phi) {
  float f = (float)phi;
  return f >= (float)(2.0 * PI) ? 0.0f : f;
}

// Directions and areas of count mesh points, from the current mesh.
static void fill_set(point_set *s, point3 (*position)(int), double (*area)(int)) {
  float *dirs = (float *)vok_vm_get(sizeof(float) * 2 * s->n);
  float *areas = (float *)vok_vm_get(sizeof(float) * s->n);
  if (!dirs || !areas) {
    vok_vm_free(dirs);
    vok_vm_free(areas);
    return;
  }
  for (int i = 0; i < s->n; i++) {
    polar_point pp = pp_pt(position(i));
    dirs[2 * i] = (float)pp.theta;
    dirs[2 * i + 1] = float_phi(pp.phi);
    areas[i] = (float)area(i);
  }
  s->dirs = dirs;
  s->areas = areas;
}

static point3 unit_point(const float *dir) { return pt_pp(pp_make(1.0, dir[0], dir[1])); }

// ---------------------------------------------------------------------------
// Public: the sets

void setup_platonic(void) {
  if (Sets_Ready) return;
  Sets_Ready = 1;
  name_sets();
  for (int k = 0; k < N_MESH; k++) {
    vok_open_mesh(MESH_ORDERS[k], 0.0, 1.0);
    point_set *p = &Sets[3 + 2 * k], *q = p + 1;
    if (vok_npoles() != p->n || vok_nnodes() != q->n) continue;
    vok_mesh_angles(&p->angle, &q->angle);
    fill_set(p, vok_pole, vok_pole_area);
    fill_set(q, vok_node, vok_node_area);
  }
}

const float *platonic_vertices(int n) {
  const point_set *s = ready_set(n);
  return (s ? s : &Fallback)->dirs;
}

int platonic_vertex_count(int n) {
  const point_set *s = ready_set(n);
  return (s ? s : &Fallback)->n;
}

const float *platonic_areas(int n) {
  const point_set *s = ready_set(n);
  return (s ? s : &Fallback)->areas;
}

double platonic_angle(int n) {
  const point_set *s = find_set(n);
  return s ? s->angle : 0.0;
}

int platonic_dual(int n) {
  const point_set *s = find_set(n);
  return s ? s->dual : 0;
}

// The pole member of a pair is the smaller one, except 4 which is its own dual.
int platonic_poles(int n) {
  int d = platonic_dual(n);
  return d ? (n < d ? n : d) : 0;
}

int platonic_nodes(int n) {
  int d = platonic_dual(n);
  return d ? (n > d ? n : d) : 0;
}

int platonic_resolution(double angle) {
  int best = RESOLUTION_SIZES[0];
  double d = std::pow(angle - platonic_angle(best), 2);
  for (int size : RESOLUTION_SIZES) {
    double ds = std::pow(angle - platonic_angle(size), 2);
    if (d > ds) best = size, d = ds;
  }
  return best;
}

// ---------------------------------------------------------------------------
// Public: samples, unit vectors and cube distances

int platonic_samples(int n, float **out) {
  *out = nullptr;
  if (n <= 1) {
    *out = (float *)vok_vm_get_0(2 * sizeof(float));
    return *out ? 1 : 0;
  }
  const point_set *s = ready_set(n);
  if (!s) {
    vok_err("No rotational sample set of %d points.\n", n);
    return 0;
  }
  const point_set *d = ready_set(s->dual);
  int count = n + (d ? d->n : 0);
  float *pairs = (float *)vok_vm_get(sizeof(float) * 2 * count);
  if (!pairs) return 0;
  rigid_transform r = tf_euler(0.0, -s->dirs[0], -s->dirs[1]);
  for (int i = 0; i < count; i++) {
    const float *dir = i < n ? s->dirs + 2 * i : d->dirs + 2 * (i - n);
    polar_point pp = pp_pt(pt_tfpt(r, unit_point(dir)));
    pairs[2 * i] = (float)(pp.theta > PI ? PI : pp.theta);
    pairs[2 * i + 1] = float_phi(pp.phi);
  }
  *out = pairs;
  return count;
}

float *unit_sphere_points(int n) {
  const point_set *s = n > 0 ? ready_set(n) : nullptr;
  if (n > 0 && !s) {
    vok_err("No point set of %d points.\n", n);
    return nullptr;
  }
  float *xyz = (float *)vok_vm_get(sizeof(float) * 3 * (n > 0 ? n : 0) + 1);
  if (!xyz) return nullptr;
  for (int i = 0; i < n; i++) floatv_pt(unit_point(s->dirs + 2 * i), xyz + 3 * i);
  return xyz;
}

// Along unit direction u the ray leaves the cube |x|, |y|, |z| <= h through
// the face of the largest component: distance h / max |u_k|.
double *unit_cube_poles(double size) {
  int np = vok_npoles();
  if (np <= 0) return nullptr;
  double *dist = (double *)vok_vm_get(sizeof(double) * np);
  if (!dist) return nullptr;
  for (int i = 0; i < np; i++) {
    vector3 u = v_unit(v_pt(vok_pole(i)));
    double m = std::fmax(std::fabs(u.x), std::fmax(std::fabs(u.y), std::fabs(u.z)));
    dist[i] = 0.5 * size / m;
  }
  return dist;
}

double platonic_set_radius(double r) {
  double old = Platonic_Radius;
  Platonic_Radius = r;
  return old;
}

int guess_vertices(int n, float **out) {
  *out = nullptr;
  const point_set *s = ready_set(n);
  if (!s) {
    vok_err("No point set of %d points.\n", n);
    return 0;
  }
  int north = -1;
  for (int i = 0; i < n && north < 0; i++)
    if (std::fabs(s->dirs[2 * i]) < 0.01f && std::fabs(s->dirs[2 * i + 1]) < 0.01f) north = i;
  int count = north >= 0 ? n : n + 1, shift = count - n;
  float *copy = (float *)vok_vm_get(sizeof(float) * 2 * count);
  if (!copy) return 0;
  for (int i = 0; i < 2 * n; i++) copy[2 * shift + i] = s->dirs[i];
  if (north > 0) {
    copy[2 * north] = s->dirs[0];
    copy[2 * north + 1] = s->dirs[1];
  }
  copy[0] = copy[1] = 0.0f;
  *out = copy;
  return count;
}

int near_north_points(int n, double **out, double angle) {
  *out = nullptr;
  const point_set *s = ready_set(n);
  if (!s) {
    vok_err("No point set of %d points.\n", n);
    return 0;
  }
  double *xyz = (double *)vok_vm_get(sizeof(double) * 3 * n);
  if (!xyz) return 0;
  rigid_transform r = tf_euler(0.0, -s->dirs[0], -s->dirs[1]);
  point3 first = unit_point(s->dirs);
  int count = 0;
  for (int i = 0; i < n; i++) {
    point3 p = unit_point(s->dirs + 2 * i);
    if (i > 0 && a_vv(v_pt(first), v_pt(p)) >= angle) continue;
    point3 q = pt_tfpt(r, p);
    xyz[3 * count] = q.x;
    xyz[3 * count + 1] = q.y;
    xyz[3 * count + 2] = q.z;
    count++;
  }
  *out = (double *)vok_vm_mod(xyz, sizeof(double) * 3 * count);
  return count;
}

// A face winds counter-clockwise seen from outside when the normal of its
// corners in order points away from the centre.
void platonic_print_check(void) {
  for (const solid_faces &sf : SOLID_FACES)
    for (int f = 0; f < sf.n_faces; f++) {
      const int *t = sf.faces[f];
      point3 a = unit_point(sf.dirs + 2 * t[0]), b = unit_point(sf.dirs + 2 * t[1]), c = unit_point(sf.dirs + 2 * t[2]);
      double w = dot_product(v_cross(v_ptpt(a, b), v_ptpt(a, c)), v_pt(a));
      vok_msg("%s face %d = %d,%d,%d: %s.\n", sf.name, f, t[0], t[1], t[2], w > 0.0 ? "counter-clockwise" : "clockwise");
    }
}

// ---------------------------------------------------------------------------
// Public: sphere overlap

// Two caps on either side of the plane of the intersection circle, at h from
// the larger centre: V = (2 pi / 3)(R^3 - h (h^2 + 1.5 a^2) + s^3 - g (g^2 + 1.5 a^2))
// with g = d - h, which turns negative when the smaller centre lies inside.
double sphere_overlap_volume(double r1, double r2, double d) {
  if (r1 + r2 <= d) return 0.0;
  double s = std::fmin(r1, r2), R = std::fmax(r1, r2);
  if (R >= s + d) return 4.1887902047863905 * s * s * s;
  double h = (d * d + R * R - s * s) / (2.0 * d);
  double a2 = R * R - h * h, g = d - h;
  return 2.0943951023931953 * (R * R * R - h * (h * h + 1.5 * a2) + s * s * s - g * (g * g + 1.5 * a2));
}

// ---------------------------------------------------------------------------
// Public: enclosing sphere

point3 sphere_radial_edge(point3 c, point3 s, double r) {
  double d = d_ptpt(c, s);
  if (r == 0.0 || d < 1e-10) return s;
  return pt_ptv(c, v_lambdav(r / d + 1.0, v_ptpt(c, s)));
}

// Index of the sphere whose far surface point lies farthest from c; its
// distance in *far.
static int sphere_farthest(int n, const point3 *centres, const double *radii, point3 c, double *far) {
  int best = 0;
  *far = -1.0;
  for (int i = 0; i < n; i++) {
    double d = d_ptpt(c, centres[i]) + radii[i];
    if (d > *far) best = i, *far = d;
  }
  return best;
}

// Steps toward the farthest far point while that shrinks the enclosing
// radius max |c - s_i| + r_i, halving the step when it does not. Where two
// far points pull against each other the walk stops, so the sphere always
// encloses the set but is not always the smallest.
static double sphere_move_centroid(int n, const point3 *centres, const double *radii, point3 *c, double step) {
  double far;
  int i = sphere_farthest(n, centres, radii, *c, &far);
  while (step > 5e-7) {
    point3 edge = sphere_radial_edge(*c, centres[i], radii[i]);
    vector3 toward = v_ptpt(*c, edge);
    double len = mag_vector(toward);
    if (len < 1e-12) break;
    point3 trial = pt_ptv(*c, v_lambdav(step / len, toward));
    double trial_far;
    int j = sphere_farthest(n, centres, radii, trial, &trial_far);
    if (trial_far < far) *c = trial, far = trial_far, i = j;
    else step *= 0.5;
  }
  return far;
}

double sphere_centroid_spheres(int n, const point3 *centres, const double *radii, point3 *centre) {
  if (n < 1) {
    *centre = pt_zero();
    return 0.0;
  }
  bounding_box box = box_pts(n, centres);
  *centre = pt_make(0.5 * (box.xmin + box.xmax), 0.5 * (box.ymin + box.ymax), 0.5 * (box.zmin + box.zmax));
  double step = 0.5 * d_ptpt(pt_make(box.xmin, box.ymin, box.zmin), pt_make(box.xmax, box.ymax, box.zmax));
  return sphere_move_centroid(n, centres, radii, centre, step);
}

double sphere_centroid_points(int n, const point3 *points, point3 *centre) {
  double *radii = n > 0 ? (double *)vok_vm_get_0(sizeof(double) * n) : nullptr;
  if (n > 0 && !radii) return 0.0;
  double r = sphere_centroid_spheres(n, points, radii, centre);
  vok_vm_free(radii);
  return r;
}
