// Assembly surface normals: start orientations for macro-assembly docking.
#include "vok_normals.h"

#include "vok_busy.h"
#include "vok_colours.h"
#include "vok_docking_frame.h"
#include "vok_docking_settings.h"
#include "vok_draw_hooks.h"
#include "vok_gl_geom.h"
#include "vok_gnome.h"
#include "vok_log.h"
#include "vok_mesh.h"
#include "vok_model.h"
#include "vok_mol.h"
#include "vok_molecule.h"
#include "vok_normal_hooks.h"
#include "vok_platonic.h"
#include "vok_shd.h"
#include "vok_shs.h"
#include "vok_system.h"
#include "vok_vm.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// The harmonic model of the surface is kept smooth on purpose: order 5 keeps
// the overall shape and loses the crevices, so neighbouring normals stay
// nearly parallel. The normals are taken on the order-4 mesh (500 nodes).
enum { NORMAL_SHAPE_ORDER = 5, NORMAL_MESH_ORDER = 4 };

static const double kInset = 1.4;          // centre below the surface, about a water radius
static const double kOverlapStop = 5.0;    // auto coverage stops below this total
static const double kInvSphere = 0.23873241463784303;  // 3 / (4 pi)

static char *chain_labels = nullptr;

// ---------------------------------------------------------------------------
// Static helpers

// The model record whose gnomonic radii stand for the model shown (the
// projection keeps spawned and clone-built models' radii in record 0).
static int gnome_record(const molecule_slot *slot) {
  int k = slot->display_model > 0 ? slot->display_model : 0;
  return vok_gnome_record(slot, k <= slot->n_models ? k : 0);
}

// Projects the model's dot surface onto the mesh poles; 1 when radii exist.
static int project_surface(molecule_slot *slot, int model) { return vok_gnome(slot, model); }

// The surface point in direction (theta, phi) of p on the order-L model.
static point3 surface_point(const shd_set *set, int L, point3 p) {
  polar_point pp = pp_pt(p);
  pp.r = vok_shs_value(set, 5, L, pp.theta, pp.phi);
  return pt_pp(pp);
}

// Step 5: one normal per node. The node's three poles run counter-clockwise
// seen from outside, so (b - a) x (c - a) points outward; the centre sits
// kInset below the surface point and the segment runs separation/2 either
// side of it, first point outside.
static void node_normals(const shd_set *set, int L, point3 *pole_pts, point3 *centres, point3 *first,
                         point3 *second) {
  int np = vok_npoles(), nn = vok_nnodes();
  for (int i = 0; i < np; i++) pole_pts[i] = surface_point(set, L, vok_pole(i));
  double half = 0.5 * ms.macro_docking_separation;
  for (int i = 0; i < nn; i++) {
    int a, b, c;
    vok_node_poles(i, &a, &b, &c);
    vector3 n = v_unit(v_n_pl(pl_ptptpt(pole_pts[a], pole_pts[b], pole_pts[c])));
    point3 s = surface_point(set, L, vok_node(i));
    centres[i] = pt_ptv(s, v_lambdav(-kInset, n));
    first[i] = pt_ptv(centres[i], v_lambdav(half, n));
    second[i] = pt_ptv(centres[i], v_lambdav(-half, n));
  }
}

// The chain id of the atom in first..last (alternate location blank or A,
// accessible, radius > 0) nearest to p; 0 when there is none.
static char nearest_chain(int first, int last, point3 p) {
  double best = HUGE_VAL;
  int at = -1;
  for (int i = first; i <= last; i++) {
    char alt = mol_atom_altatm(i);
    if ((alt != ' ' && alt != 'A') || !mol_atom_access(i) || mol_atom_radius(i) <= 0.0) continue;
    double d = d2_ptpt(p, mol_atom_pt(i));
    if (d < best) best = d, at = i;
  }
  return at < 0 ? 0 : mol_chain_id(mol_atom_chain(at));
}

// Step 6: a node whose nearest atom belongs to a chain outside the labels is
// disabled. Atoms are model 1's, read in the docking frame of the model the
// surface came from, where the centres are.
static void filter_chains(const molecule_slot *slot, int model, int nn, const point3 *centres, int *enabled) {
  if (!chain_labels || !chain_labels[0]) return;
  int one = slot->n_models >= 1 ? 1 : 0;
  int first = slot->models[one].first_atom, last = slot->models[one].last_atom;
  rigid_transform saved = vok_docking_frame_set(slot, model);
  for (int i = 0; i < nn; i++) {
    if (!enabled[i]) continue;
    char c = nearest_chain(first, last, centres[i]);
    if (c && !strchr(chain_labels, c)) enabled[i] = 0;
  }
  vok_docking_frame_restore(slot, saved);
}

// Step 7: the overlap of two spheres of radius R as a fraction of one
// sphere's volume, V_overlap / (4 pi R^3 / 3).
static void overlap_fractions(int nn, const point3 *centres, const int *enabled, double *o) {
  double R = ms.macro_sphere_radius, scale = kInvSphere / (R * R * R);
  for (int i = 0; i < nn * nn; i++) o[i] = 0.0;
  for (int i = 0; i < nn; i++) {
    if (!enabled[i]) continue;
    for (int j = i + 1; j < nn; j++) {
      if (!enabled[j]) continue;
      double v = sphere_overlap_volume(R, R, d_ptpt(centres[i], centres[j])) * scale;
      o[(size_t)i * nn + j] = o[(size_t)j * nn + i] = v;
    }
  }
}

// Step 10: the enabled nodes' points, in node order, become the slot's
// normals. Returns their count (0 when memory runs out).
static int store_normals(molecule_slot *slot, int nn, const int *enabled, const point3 *first,
                         const point3 *second) {
  delete_molecule_normals(slot);
  int k = 0;
  for (int i = 0; i < nn; i++) k += enabled[i] != 0;
  if (k == 0) return 0;
  slot->normal_a = (point3 *)vok_vm_get(sizeof(point3) * k);
  slot->normal_b = (point3 *)vok_vm_get(sizeof(point3) * k);
  if (!slot->normal_a || !slot->normal_b) {
    vok_err("Out of memory for %d surface normals.\n", k);
    delete_molecule_normals(slot);
    return 0;
  }
  for (int i = 0, j = 0; i < nn; i++)
    if (enabled[i]) slot->normal_a[j] = first[i], slot->normal_b[j] = second[i], j++;
  slot->n_normals = k;
  return k;
}

// Steps 4 to 10 on the current (order-4) mesh. 0, or -1 when memory runs out.
static int build_normals(molecule_slot *slot, int model, const shd_set *set) {
  int np = vok_npoles(), nn = vok_nnodes();
  int L = std::min((int)NORMAL_SHAPE_ORDER, ys.harmonic_order[0]);
  point3 *pts = (point3 *)vok_vm_get(sizeof(point3) * (np + 3 * (size_t)nn));
  int *enabled = (int *)vok_vm_get(sizeof(int) * nn);
  double *o = (double *)vok_vm_get(sizeof(double) * ((size_t)nn * nn + nn));
  int rc = -1;
  if (pts && enabled && o) {
    point3 *centres = pts + np, *first = centres + nn, *second = first + nn;
    node_normals(set, L, pts, centres, first, second);
    for (int i = 0; i < nn; i++) enabled[i] = 1;
    filter_chains(slot, model, nn, centres, enabled);
    overlap_fractions(nn, centres, enabled, o);
    int k = thin_macro_normals(nn, enabled, o, o + (size_t)nn * nn);
    ms.macro_min_coverage = k;
    if (ms.macro_auto_coverage) post_normal_coverage(k);
    store_normals(slot, nn, enabled, first, second);
    rc = 0;
  } else {
    vok_err("Out of memory for the surface normals of %d mesh nodes.\n", nn);
  }
  vok_vm_free(pts);
  vok_vm_free(enabled);
  vok_vm_free(o);
  return rc;
}

// ---------------------------------------------------------------------------
// Public

const char *set_macro_chains(const char *text) {
  vok_vm_free(chain_labels);
  chain_labels = text ? vok_vm_strdup(text) : nullptr;
  return chain_labels;
}

int setup_macro_normals(int flag) {
  if (flag != 0 || !molecule) return flag;
  molecule_slot *slot = &molecule[0];
  if (!slot->loaded || !slot->models) return flag;
  int model = slot->display_model > 0 ? slot->display_model : 0;
  if (!project_surface(slot, model) || slot->n_normals > 0) return flag;
  model_record *m = &slot->models[gnome_record(slot)];
  if (!m->shd || vok_npoles() <= 0) return flag;  // the radii belong to the open mesh
  gui_busy_cursor(1);
  int timer = note_time();
  if (vok_shs_store(m->shd, 5, NORMAL_SHAPE_ORDER, vok_npoles(), vok_nnodes(), m->gnome) == 0) {
    int previous = vok_mesh_order();
    if (previous != NORMAL_MESH_ORDER) vok_open_mesh(NORMAL_MESH_ORDER, 0.0, 1.0);
    if (build_normals(slot, model, m->shd) == 0)
      vok_msg("Calculated %d surface normals (docking orientations) in %.2lf seconds.\n", slot->n_normals,
              delta_time(timer));
    if (previous != NORMAL_MESH_ORDER) vok_open_mesh(previous, 0.0, 1.0);
  }
  gui_busy_cursor(0);
  return flag;
}

int activate_macro_normals(void) {
  molecule_slot *receptor = molecule ? &molecule[0] : nullptr, *ligand = molecule ? &molecule[1] : nullptr;
  if (!receptor || !receptor->loaded || !ligand->loaded) {
    vok_wrn("Both a receptor and a ligand must be open for this to work.\n");
    return 0;
  }
  if (receptor->model_kind == 1 || ligand->model_kind == 3) {
    vok_wrn("New model orientations cannot be created for NMR structures.\n");
    return 0;
  }
  if (receptor->n_normals == 0) setup_macro_normals(0);
  int spawned = 0;
  for (int i = 0; i < receptor->n_normals; i++)
    spawned += vok_model_spawn(receptor, ligand, receptor->normal_b[i], receptor->normal_a[i]);
  post_normal_display(0);
  delete_molecule_normals(receptor);
  delete_atom_dlist(receptor);
  delete_atom_dlist(ligand);
  return spawned;
}

void display_macro_normals(void) {
  if (!molecule || !molecule[0].loaded) return;
  molecule_slot *slot = &molecule[0];
  if (slot->n_normals == 0) setup_macro_normals(0);
  vok_rgb_setn(vok_rgb_s2n("purple"));
  glBegin(GL_LINES);
  for (int i = 0; i < slot->n_normals; i++) vok_glVertex(slot->normal_a[i]), vok_glVertex(slot->normal_b[i]);
  glEnd();
  if (!ms.macro_sphere_display || slot->n_normals == 0) return;
  vok_rgb_setn(vok_rgb_s2n("cyan1"));
  double R = ms.macro_sphere_radius;
  for (int i = 0; i < slot->n_normals; i++) {
    point3 a = slot->normal_a[i], b = slot->normal_b[i];
    glPushMatrix();
    glTranslated(0.5 * (a.x + b.x), 0.5 * (a.y + b.y), 0.5 * (a.z + b.z));
    glScaled(R, R, R);
    vok_draw_unit_mesh();
    glPopMatrix();
  }
}

double pairwise_overlaps(int n, const int *enabled, const double *overlap, double *shares) {
  double w = std::min(1.0, std::max(0.0, ms.macro_weighting)), total = 0.0;
  for (int i = 0; i < n; i++) shares[i] = 0.0;
  for (int i = 0; i < n; i++) {
    if (!enabled[i]) continue;
    const double *row = overlap + (size_t)i * n;
    int k = 0;
    for (int j = i + 1; j < n; j++) {
      if (!enabled[j]) continue;
      if (row[j] > 0.0) k++;
      double v = w * row[j] + (1.0 - w) * k;
      total += v;
      shares[i] += 0.5 * v;
      shares[j] += 0.5 * v;
    }
  }
  return total;
}

int select_victim(int n, const double *shares, const int *enabled) {
  int best = -1;
  for (int i = 0; i < n; i++)
    if (enabled[i] && (best < 0 || shares[i] > shares[best])) best = i;
  return best;
}

int thin_macro_normals(int n, int *enabled, const double *overlap, double *shares) {
  pairwise_overlaps(n, enabled, overlap, shares);
  if (ms.macro_auto_coverage) {
    for (int t = 0; t < n; t++) {
      int v = select_victim(n, shares, enabled);
      if (v < 0) break;
      enabled[v] = 0;
      if (pairwise_overlaps(n, enabled, overlap, shares) < kOverlapStop) {
        enabled[v] = 1;
        break;
      }
    }
  } else {
    int c = ms.macro_min_coverage;
    for (int t = c > n - 1 ? n : c; t < n; t++) {
      int v = select_victim(n, shares, enabled);
      if (v < 0) break;
      enabled[v] = 0;
      pairwise_overlaps(n, enabled, overlap, shares);
    }
  }
  int k = 0;
  for (int i = 0; i < n; i++) k += enabled[i] != 0;
  return k;
}
