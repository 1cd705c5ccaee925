// Cartoons: ribbons and tubes swept along a B-spline through the residues.
#include "vok_cartoon.h"

#include "vok_colours.h"
#include "vok_draw_mol.h"
#include "vok_gl.h"
#include "vok_log.h"
#include "vok_mol.h"
#include "vok_prim.h"
#include "vok_stride.h"
#include "vok_transform.h"
#include "vok_vm.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

// Neighbouring residue normals may differ by at most this angle (0.525 pi)
// before the later one is turned over, so that the ribbon does not flip.
static const double kMaxNormalTurn = 1.6493361431346414;

// Steps per residue: ribbon, arrow head (the last half of the ribbon's
// steps in the last residue), tube facets, tube.
static const cartoon_steps kSteps[4] = {{6, 3, 5, 3}, {12, 6, 8, 8}, {18, 9, 12, 12}, {24, 12, 15, 16}};

enum { MAX_SECTION = 16 };  // outline points of the roundest tube, plus its centre

// A cross-section: n outline points and normals, then the centre.
struct section {
  int n;
  point3 p[MAX_SECTION];
  vector3 v[MAX_SECTION];
};

// The per-chain arrays, n + 3 entries: residue r at r, and points
// extrapolated one residue beyond the ends (at 0 and n + 1 for a chain
// traced end to end), the one after the end repeated once more, so that the
// spline of the last residue (control points n - 1 .. n + 2) stays inside.
struct chain_trace {
  int n;
  int *kind;           // secondary-structure class; -1 no trace
  int *colour;         // packed angle colour (tube style)
  unsigned char *has;  // 1 where the residue has its trace atom
  point3 *trace, *guide;
  vector3 *normal;
};

// ---------------------------------------------------------------------------
// Sections and frames

static void rect_section(section *s, double a, double b) {
  s->n = 4;
  prim_make_xy_rect(s->p, s->v, a, b);
}

// The local section stood up at p: perpendicular to the tangent, its x axis
// along the normal. Returns the placing transform for a second section at
// the same spot.
static rigid_transform place_frame(point3 p, vector3 tangent, vector3 normal) {
  return tf_inverse(tf_origin_poszv_posxv(p, tangent, normal));
}

static void place(const section *local, rigid_transform tf, section *out) {
  out->n = local->n;
  for (int k = 0; k <= local->n; k++) {
    out->p[k] = pt_tfpt(tf, local->p[k]);
    out->v[k] = v_tfv(tf, local->v[k]);
  }
}

// Unit vector of v; `fallback` when v has (next to) no length.
static vector3 unit_or(vector3 v, vector3 fallback) {
  double m = mag_vector(v);
  return m > 1e-12 ? v_lambdav(1.0 / m, v) : fallback;
}

// Turns each normal first + 1 .. last + 1 over when it differs from the one
// before by more than kMaxNormalTurn, so interpolating between neighbours
// never passes near zero.
static void align_normals(int first, int last, vector3 *normal) {
  for (int i = first + 1; i <= last + 1; i++)
    if (geom_acos(dot_product(normal[i], normal[i - 1])) > kMaxNormalTurn) normal[i] = v_neg(normal[i]);
}

// Where the spline is at t of segment i, and its direction; the direction
// stays `*tangent` where the spline stops (coincident control points).
static point3 spline_at(const point3 *trace, int i, double t, vector3 *tangent) {
  *tangent = unit_or(v_bspline(i, trace, t), *tangent);
  return pt_bspline(i, trace, t);
}

// ---------------------------------------------------------------------------
// Ribbons

// unit((1 - t) a + t b): how directions are blended over a residue.
static vector3 blend_unit(vector3 a, vector3 b, double t) {
  return unit_or(v_add(v_lambdav(1.0 - t, a), v_lambdav(t, b)), a);
}

// What a ribbon runs along: residues first..last of the trace, oriented by
// the residue normals or by the helix axis.
struct ribbon_path {
  int first, last;
  const point3 *trace;
  const vector3 *normal;
  int along_axis;
};

// The helix axis at residue i: from its trace point to the one four
// residues on, the last such for residues past last - 4.
static vector3 helix_axis(const ribbon_path *r, int i, vector3 fallback) {
  int a = i < r->first ? r->first : (i < r->last - 4 ? i : r->last - 4);
  return unit_or(v_ptpt(r->trace[a], r->trace[a + 4]), fallback);
}

// The ribbon's normal at t of residue i. Along a helix axis: the axis is
// blended over the residue from the previous residue's, and the normal is
// tangent x axis, so the ribbon's broad face lies along the helix.
// Otherwise the residues' own normals, blended over the residue.
static vector3 ribbon_normal(const ribbon_path *r, int i, double t, vector3 tangent) {
  if (!r->along_axis) return blend_unit(r->normal[i], r->normal[i + 1], t);
  vector3 d = blend_unit(helix_axis(r, i - 1, tangent), helix_axis(r, i, tangent), t);
  return unit_or(v_cross(tangent, d), r->normal[i]);
}

// The section of the ribbon at t of residue i, placed; returns the placing
// transform.
static rigid_transform place_ribbon(const ribbon_path *r, int i, double t, vector3 *tangent,
                                    const section *local, section *out) {
  point3 p = spline_at(r->trace, i, t, tangent);
  rigid_transform tf = place_frame(p, *tangent, ribbon_normal(r, i, t, *tangent));
  place(local, tf, out);
  return tf;
}

// One ribbon. The last residue narrows to an arrow head over its last
// `arrow` steps: at step h = arrow the body is closed, a base wider than
// the body by 1/h of the head opens, and the head then narrows linearly to
// 1/h of its width at the tip.
static void draw_ribbon(const cartoon_block *cartoon, int colour_id, int edge_colour_id, int first, int last,
                        const point3 *trace, vector3 *normal, int along_axis) {
  cartoon_steps st = cartoon_resolution_steps(cartoon->cartoon_resolution);
  float body[3], edge[3], blended[3];
  vok_rgb_n2f(colour_id, body);
  vok_rgb_n2f(edge_colour_id, edge);
  vok_rgb_blend_f(edge, body, blended, 0.8f);
  ribbon_path path = {first, last, trace, normal, along_axis && first + 4 <= last};
  if (!path.along_axis) align_normals(first, last, normal);

  double a = cartoon->cartoon_radius, head = 0.7 * cartoon->cartoon_width;
  int h = st.arrow;
  section local, prev, cur;
  rect_section(&local, a, 0.5 * cartoon->cartoon_width);
  vector3 tangent = unit_or(v_ptpt(trace[first], trace[first + 1]), v_make(0, 0, 1));
  place_ribbon(&path, first, 0.0, &tangent, &local, &prev);
  vok_gl_colour3fv(blended);
  prim_draw_xy_rect(0, prev.p, prev.v);
  for (int i = first; i <= last; i++)
    for (int k = 1; k <= st.ribbon; k++) {
      int m = i == last ? k - h : 0;  // step into the arrow head
      if (m > 0) rect_section(&local, a, head * (h + 1 - m) / h);
      rigid_transform tf = place_ribbon(&path, i, (double)k / st.ribbon, &tangent, &local, &cur);
      prim_draw_xy_strip(prev.p, prev.v, cur.p, cur.v, body, blended);
      if (i == last && k == h) {
        vok_gl_colour3fv(body);
        prim_draw_xy_rect(0, cur.p, cur.v);
        prim_draw_xy_rect(1, cur.p, cur.v);
        rect_section(&local, a, head * (1.0 + 1.0 / h));
        place(&local, tf, &cur);
        vok_gl_colour3fv(blended);
        prim_draw_xy_rect(0, cur.p, cur.v);
      }
      prev = cur;
    }
  vok_gl_colour3fv(blended);
  prim_draw_xy_rect(1, prev.p, prev.v);
}

// ---------------------------------------------------------------------------
// Chains

// Trace and guide atoms of residue r within the atom range: CA and O, or
// for nucleotides C5* and C4*. The kind is set only when both were found.
static void trace_residue(chain_trace *ct, int chain, int r, int first_atom, int last_atom) {
  int res = mol_resnum_residue(chain, r), a0 = -1, a1 = -1;
  mol_residue_atoms(res, &a0, &a1);
  int trace_atom = -1, guide_atom = -1;
  for (int i = a0 < first_atom ? first_atom : a0; i >= 0 && i <= a1 && i <= last_atom; i++) {
    const char *name = mol_atom_iname(i);
    if (!name) continue;
    if (!strcmp(name, "CA") || !strcmp(name, "C5*")) trace_atom = i;
    if (!strcmp(name, "O") || !strcmp(name, "C4*")) guide_atom = i;
  }
  if (trace_atom >= 0) ct->trace[r] = mol_atom_pt(trace_atom), ct->has[r] = 1;
  if (guide_atom >= 0) ct->guide[r] = mol_atom_pt(guide_atom);
  ct->kind[r] = trace_atom >= 0 && guide_atom >= 0 ? mol_residue_sstype(res) : -1;
}

static int valid(const chain_trace *ct, int r) { return r >= 0 && r <= ct->n + 1 && ct->kind[r] >= 0; }

// A residue without a trace atom next to a drawn one still serves as a
// spline control point: it takes the midpoint of its traced neighbours, or
// the one neighbour's point, so that the spline stays among the atoms.
static void fill_missing_traces(chain_trace *ct) {
  for (int r = 1; r <= ct->n; r++) {
    if (ct->has[r]) continue;
    int before = r > 1 && ct->has[r - 1], after = r < ct->n && ct->has[r + 1];
    if (before && after) ct->trace[r] = pt_midpt(ct->trace[r - 1], ct->trace[r + 1]);
    else if (before || after) ct->trace[r] = ct->trace[before ? r - 1 : r + 1];
  }
}

// Peptide-plane normals, (next trace - trace) x (guide - trace). The last
// residue of a run has no next trace and keeps the normal before it, which
// the segment ending there blends towards.
static void residue_normals(chain_trace *ct) {
  for (int i = 1; i <= ct->n; i++) {
    if (!valid(ct, i)) continue;
    if (valid(ct, i + 1)) {
      vector3 along = v_ptpt(ct->trace[i], ct->trace[i + 1]);
      vector3 side = v_ptpt(ct->trace[i], ct->guide[i]);
      // O on the CA-CA line (bad coordinates): any normal across the chain.
      vector3 across = unit_or(v_cross(along, v_make(0.6, 0.8, 0.0)), v_make(0, 0, 1));
      ct->normal[i] = unit_or(v_cross(along, side), valid(ct, i - 1) ? ct->normal[i - 1] : across);
    } else if (valid(ct, i - 1)) {
      ct->normal[i] = ct->normal[i - 1];
    }
  }
}

// Colour by the angle a at each trace point between its neighbours:
// (0.45 - a/(3 pi), 0.6 - a/(3 pi), a/pi), blue on a straight stretch,
// greyer as the chain bends; 0 where a neighbour is missing.
static void angle_colours(chain_trace *ct) {
  for (int i = 1; i <= ct->n; i++) {
    ct->colour[i] = 0;
    if (!valid(ct, i - 1) || !valid(ct, i) || !valid(ct, i + 1)) continue;
    double a = a_vv(v_ptpt(ct->trace[i], ct->trace[i - 1]), v_ptpt(ct->trace[i], ct->trace[i + 1]));
    double rgba[4] = {0.45 - a / (3.0 * M_PI), 0.6 - a / (3.0 * M_PI), a / M_PI, 0.0};
    ct->colour[i] = vok_rgba_d2i(rgba);
  }
}

static void copy_end(chain_trace *ct, int to, int from, point3 at) {
  ct->trace[to] = at;
  ct->colour[to] = ct->colour[from];
  ct->kind[to] = ct->kind[from];
  ct->normal[to] = ct->normal[from];
}

// The spline runs to the chain's ends through points extrapolated one
// residue beyond the first residue that starts a drawable pair and beyond
// the last traced residue (when the one before it is traced too). Returns
// that first residue, 0 when the chain has no pair to draw.
static int extend_ends(chain_trace *ct) {
  int f = 1;
  while (f < ct->n && !(valid(ct, f) && valid(ct, f + 1))) f++;
  if (f >= ct->n) return 0;
  copy_end(ct, f - 1, f, pt_ptv(ct->trace[f], v_ptpt(ct->trace[f + 1], ct->trace[f])));
  int l = ct->n;
  while (!valid(ct, l)) l--;
  if (valid(ct, l - 1)) {
    copy_end(ct, l + 1, l, pt_ptv(ct->trace[l], v_ptpt(ct->trace[l - 1], ct->trace[l])));
    ct->trace[l + 2] = ct->trace[l + 1];
  }
  return f;
}

// One run of residues s..e of one kind, by the cartoon style.
static void draw_segment(const cartoon_block *c, chain_trace *ct, int s, int e) {
  int style = c->cartoon_style, kind = ct->kind[s];
  if (style == 2 || kind == SS_COIL) {
    draw_loop(c, style == 2 ? -1 : c->cartoon_loop_colour_id, s, e, ct->trace, ct->normal, ct->colour);
    return;
  }
  int body, edge;
  switch (kind) {
  case SS_STRAND: body = c->cartoon_sheet_colour_id, edge = c->cartoon_sheet_edge_colour_id; break;
  case SS_TURN: body = c->cartoon_turn_colour_id, edge = c->cartoon_turn_edge_colour_id; break;
  case SS_HELIX: body = c->cartoon_helix_colour_id, edge = c->cartoon_helix_edge_colour_id; break;
  default: body = c->cartoon_310_colour_id, edge = c->cartoon_310_edge_colour_id; break;
  }
  if (style == 1) edge = body;
  if (kind == SS_STRAND || kind == SS_TURN) draw_strand(c, body, edge, s, e, ct->trace, ct->normal);
  else draw_helix(c, body, edge, s, e, ct->trace, ct->normal);
}

// Runs of equal kind from the first drawable residue on (the guard entry
// before it carries its kind too, and must not start a run). Each run ends
// at its last residue whose successor is traced, the spline's last span.
static void draw_chain(const cartoon_block *c, chain_trace *ct, int from) {
  for (int s = from; s <= ct->n;) {
    int e = s;
    while (e < ct->n && ct->kind[e + 1] == ct->kind[s]) e++;
    int next = e + 1;
    if (ct->kind[s] >= 0) {
      while (e >= s && !(valid(ct, e) && valid(ct, e + 1))) e--;
      if (e >= s) draw_segment(c, ct, s, e);
    }
    s = next;
  }
}

static chain_trace alloc_trace(int most) {
  chain_trace ct{};
  size_t m = (size_t)most + 3;
  ct.kind = (int *)vok_vm_get(m * sizeof(int));
  ct.colour = (int *)vok_vm_get(m * sizeof(int));
  ct.has = (unsigned char *)vok_vm_get(m);
  ct.trace = (point3 *)vok_vm_get(m * sizeof(point3));
  ct.guide = (point3 *)vok_vm_get(m * sizeof(point3));
  ct.normal = (vector3 *)vok_vm_get(m * sizeof(vector3));
  return ct;
}

static void free_trace(chain_trace *ct) {
  vok_vm_free(ct->kind), vok_vm_free(ct->colour), vok_vm_free(ct->has);
  vok_vm_free(ct->trace), vok_vm_free(ct->guide), vok_vm_free(ct->normal);
}

static void reset_trace(chain_trace *ct, int n) {
  ct->n = n;
  for (int r = 0; r < n + 3; r++) {
    ct->kind[r] = -1, ct->colour[r] = 0, ct->has[r] = 0;
    ct->trace[r] = ct->guide[r] = pt_zero();
    ct->normal[r] = v_make(0, 0, 1);
  }
}

// ---------------------------------------------------------------------------
// Public

cartoon_steps cartoon_resolution_steps(int resolution) {
  return kSteps[resolution >= 1 && resolution <= 3 ? resolution : 0];
}

void draw_helix(const cartoon_block *cartoon, int colour_id, int edge_colour_id, int first, int last,
                const point3 *trace, vector3 *normal) {
  draw_ribbon(cartoon, colour_id, edge_colour_id, first, last, trace, normal, 1);
}

void draw_strand(const cartoon_block *cartoon, int colour_id, int edge_colour_id, int first, int last,
                 const point3 *trace, vector3 *normal) {
  draw_ribbon(cartoon, colour_id, edge_colour_id, first, last, trace, normal, 0);
}

void draw_loop(const cartoon_block *cartoon, int colour_id, int first, int last, const point3 *trace,
               vector3 *normal, const int *colours) {
  cartoon_steps st = cartoon_resolution_steps(cartoon->cartoon_resolution);
  if (colour_id >= 0) vok_rgb_setn(colour_id);
  else vok_glColour(colours[first]);
  align_normals(first, last, normal);
  section local, prev, cur;
  local.n = st.facets;
  prim_make_xy_circle(st.facets, local.p, local.v, cartoon->cartoon_radius);
  vector3 tangent = unit_or(v_ptpt(trace[first], trace[first + 1]), v_make(0, 0, 1));
  point3 p = spline_at(trace, first, 0.0, &tangent);
  place(&local, place_frame(p, tangent, normal[first]), &prev);
  prim_draw_xy_circle(st.facets, 0, prev.p, prev.v);
  for (int i = first; i <= last; i++) {
    if (colour_id < 0) vok_glColour(colours[i]);
    for (int k = 1; k <= st.tube; k++) {
      double t = (double)k / st.tube;
      p = spline_at(trace, i, t, &tangent);
      place(&local, place_frame(p, tangent, blend_unit(normal[i], normal[i + 1], t)), &cur);
      prim_draw_xy_cylinder(st.facets, prev.p, prev.v, cur.p, cur.v);
      prev = cur;
    }
  }
  prim_draw_xy_circle(st.facets, 1, prev.p, prev.v);
}

void draw_cartoons(molecule_slot *slot, int first, int last) {
  if (!slot || !slot->loaded) return;
  const cartoon_block *c = &slot->cartoon;
  if (c->cartoon_style < 0 || c->cartoon_style > 2) return;
  mol_select(slot->store);
  int most = 0, n = 0;
  for (int k = 1; mol_chain(k, nullptr, &n, nullptr, nullptr), n > 0; k++) most = n > most ? n : most;
  if (most == 0) return;
  chain_trace ct = alloc_trace(most);
  if (!ct.kind || !ct.colour || !ct.has || !ct.trace || !ct.guide || !ct.normal) {
    vok_err("Out of memory for the cartoon of %d residues\n", most);
    free_trace(&ct);
    return;
  }
  glEnable(GL_LIGHTING);
  for (int k = 1; mol_chain(k, nullptr, &n, nullptr, nullptr), n > 0; k++) {
    reset_trace(&ct, n);
    for (int r = 1; r <= n; r++) trace_residue(&ct, k, r, first, last);
    fill_missing_traces(&ct);
    residue_normals(&ct);
    angle_colours(&ct);
    int from = extend_ends(&ct);
    if (from > 0) draw_chain(c, &ct, from);
  }
  glDisable(GL_LIGHTING);
  free_trace(&ct);
}
