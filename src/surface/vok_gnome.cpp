// Gnomonic projection of the dot surface onto the sphere mesh.
#include "vok_gnome.h"

#include <cmath>

#include "vok_draw_dots.h"
#include "vok_log.h"
#include "vok_mesh.h"
#include "vok_mol.h"
#include "vok_system.h"
#include "vok_vm.h"

namespace {

const int kFillSweeps = 10;
// An inward sample is a pit when its nearest higher neighbour is more than
// this many probe radii further out: deeper than a probe could reach.
const double kPitDepth = 3.0;
const double kNoExcess = 1e10;
const double kThird = 0.3333333333333333;
const double kDegrees = 57.29577951308232;

struct gnome_stats {
  double mean_radius;
  double area_min, area_max, area_sum, area_mean;
  double mean_arc;      // radians
  double edge_length;   // Angstrom
};

}  // namespace

// A pole placed at its radius along its direction.
static point3 pole_at(int i, const double *radii) {
  polar_point p = pp_pt(vok_pole(i));
  p.r = radii[i];
  return pt_pp(p);
}

// Statistics over the mesh triangles (one per node): the mean radius of their
// corners, their flat areas, and the arc between their first two corners,
// from which a typical edge is 2 r tan(arc / 2), the chord of that arc at the
// mean radius.
static gnome_stats triangle_stats(const double *radii) {
  gnome_stats s = {0.0, 1e30, 0.0, 0.0, 0.0, 0.0, 0.0};
  int n = vok_nnodes();
  double arc_sum = 0.0;
  for (int j = 0; j < n; j++) {
    int a, b, c;
    vok_node_poles(j, &a, &b, &c);
    s.mean_radius += (radii[a] + radii[b] + radii[c]) * kThird;
    point3 pa = pole_at(a, radii), pb = pole_at(b, radii), pc = pole_at(c, radii);
    double area = triangle_area(pa, pb, pc);
    if (area < s.area_min) s.area_min = area;
    if (area > s.area_max) s.area_max = area;
    s.area_sum += area;
    arc_sum += a_vv(v_pt(pa), v_pt(pb));
  }
  if (n > 0) {
    s.mean_radius /= n;
    s.area_mean = s.area_sum / n;
    s.mean_arc = arc_sum / n;
  } else {
    s.area_min = 0.0;
  }
  s.edge_length = s.mean_radius * 2.0 * std::tan(s.mean_arc / 2.0);
  return s;
}

static void print_stats(const gnome_stats &s, double seconds, double max_radius) {
  vok_msg("\n");
  vok_msg("Gnomonic Projection:   %.2lf seconds.\n", seconds);
  vok_msg("Min,Max,Ave Triangles: %.2lf, %.2lf, %.2lf\n", s.area_min, s.area_max, s.area_mean);
  vok_msg("Typical edge arc:      %.2lf degrees\n", s.mean_arc * kDegrees);
  vok_msg("Typical edge length:   %.2lf Angstrom\n", s.edge_length);
  vok_msg("Average radius:        %.2lf Angstrom\n", s.mean_radius);
  vok_msg("Maximum radius:        %.2lf Angstrom\n", max_radius);
  vok_msg("Surface area:          %.2lf Angstrom^2\n", s.area_sum);
  vok_msg("\n");
}

// The radii are current when they were built from a dot surface with the
// parameters the slot's dot record holds now.
static bool radii_current(const model_record *m, const msurface_record *dots) {
  return m->gnome && m->gnome_probe == dots->apolar_probe && m->gnome_softness == dots->softness &&
         m->gnome_spacing == dots->spacing;
}

// Projects, cleans and fills the surface dots of r into m's new radii.
// Returns the largest dot distance, or -1 when memory runs out.
static double build_radii(model_record *m, const msurface_record *r, const unsigned char *is_dot) {
  int n_poles = vok_npoles();
  m->gnome = (double *)vok_vm_get_0(sizeof(double) * (size_t)n_poles);
  unsigned char *marked = (unsigned char *)vok_vm_get_0((size_t)n_poles);
  if (!m->gnome || !marked) {
    vok_err("Out of memory for the gnomonic radii of %d poles.\n", n_poles);
    vok_vm_free(marked);
    return -1.0;
  }
  vok_enable_grid();
  double max_radius = vok_gnome_project(r->vertices, is_dot, r->n_vertices, m->gnome, marked);
  vok_gnome_pits(m->gnome, marked, m->gnome_probe);
  int missing = vok_gnome_fill(m->gnome, marked);
  if (missing > 0) vok_msg("There remain %d missing samples (set to zero).\n", missing);
  vok_vm_free(marked);
  return max_radius;
}

// ---------------------------------------------------------------------------

int vok_gnome_record(const molecule_slot *slot, int model) {
  return slot->model_kind == 2 || slot->model_kind == 3 ? 0 : model;
}

double vok_gnome_project(const point3 *dots, const unsigned char *is_dot, int n, double *radii,
                         unsigned char *marked) {
  double max_radius = 0.0;
  for (int v = 0; v < n; v++) {
    if (is_dot && !is_dot[v]) continue;
    polar_point p = pp_pt(dots[v]);
    if (p.r > max_radius) max_radius = p.r;
    int i = vok_nearest_pole(p.theta, p.phi);
    if (p.r > radii[i]) {
      radii[i] = p.r;
      marked[i] = 1;
    }
  }
  return max_radius;
}

int vok_gnome_pits(double *radii, unsigned char *marked, double probe) {
  int n_poles = vok_npoles(), dropped = 0;
  for (int i = 0; i < n_poles; i++) {
    if (!marked[i]) continue;
    int nb[6];
    int m = vok_pole_poles(i, nb);
    int count = 1;
    double excess = kNoExcess;
    for (int k = 0; k < m; k++) {
      int j = nb[k];
      if (!marked[j] || radii[j] <= radii[i]) continue;
      count++;
      if (radii[j] - radii[i] < excess) excess = radii[j] - radii[i];
    }
    if (count >= m && kPitDepth * probe < excess) {
      radii[i] = 0.0;
      marked[i] = 0;
      dropped++;
    }
  }
  return dropped;
}

int vok_gnome_fill(double *radii, unsigned char *marked) {
  int n_poles = vok_npoles(), missing = 0;
  for (int sweep = 0; sweep < kFillSweeps; sweep++) {
    missing = 0;
    for (int i = 0; i < n_poles; i++) {
      if (marked[i]) continue;
      int nb[6];
      int m = vok_pole_poles(i, nb), count = 0;
      double sum = 0.0;
      for (int k = 0; k < m; k++) {
        if (!marked[nb[k]]) continue;
        sum += radii[nb[k]];
        count++;
      }
      if (count > 0) {
        radii[i] = sum / count;
        marked[i] = 1;  // later poles of this sweep already lean on it
      } else {
        missing++;
      }
    }
    if (missing == 0) break;
  }
  return missing;
}

int vok_gnome(molecule_slot *slot, int model) {
  if (!slot || !slot->loaded) return 1;
  int k = vok_gnome_record(slot, model);
  if (k < 0 || k > slot->n_models || !slot->models) {
    vok_err("No model %d to project the dot surface of.\n", model);
    return 0;
  }
  if (vok_npoles() <= 0) {
    vok_err("No sphere mesh to project the dot surface onto.\n");
    return 0;
  }
  model_record *m = &slot->models[k];
  msurface_record *r = &slot->surfaces[SURFACE_SAMPLES];
  if (radii_current(m, r)) return 1;

  mol_select(slot->store);
  vok_dot_surface(slot, k);
  m->gnome_probe = r->apolar_probe;
  m->gnome_softness = r->softness;
  m->gnome_spacing = r->spacing;
  int n = r->n_vertices > 0 ? r->n_vertices : 0;
  unsigned char *is_dot = (unsigned char *)vok_vm_get_0((size_t)n + 1);
  if (!is_dot) {
    vok_err("Out of memory for the dots of a surface.\n");
    return 0;
  }
  if (n == 0 || vok_surface_dots(r, is_dot) <= 0) {
    vok_vm_free(is_dot);
    vok_wrn("No dot surface - can't sample surface.\n");
    return 0;
  }

  int timer = note_time();
  delete_molecule_ylm(slot, k);
  delete_molecule_gnome(slot, k);
  double max_radius = build_radii(m, r, is_dot);
  vok_vm_free(is_dot);
  if (max_radius < 0.0) {
    delete_molecule_gnome(slot, k);
    return 0;
  }
  gnome_stats s = triangle_stats(m->gnome);
  print_stats(s, timer >= 0 ? delta_time(timer) : 0.0, max_radius);
  return 1;
}
