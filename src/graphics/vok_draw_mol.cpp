// Drawing molecules: the single items (bonds, atom colours, hydrogen-bond
// lines, ring tests) and the per-model drawing of every style.
#include "vok_draw_mol.h"
#include "vok_render.h"

#include "vok_colours.h"
#include "vok_gl.h"
#include "vok_gl_geom.h"
#include "vok_hbonds.h"
#include "vok_model.h"
#include "vok_mol.h"
#include "vok_prim.h"
#include "vok_state.h"
#include "vok_vm.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>

draw_context draw_ctx = {nullptr, 0, 0.0, GL_RENDER, 0, {0.0, 0.0, 0.0}, 0.0};

// ---------------------------------------------------------------------------
// Ring tables

namespace {

// Residues whose names share a ring, and the ring atoms (internal names).
// The nucleotide rows hold the sugar ring and the base rings together.
struct ring_atoms {
  const char *residues[6];
  const char *atoms[15];
};

const ring_atoms kRingAtoms[] = {
    {{"PHE", "TYR"}, {"CG", "CD1", "CD2", "CE1", "CE2", "CZ"}},
    {{"TRP"}, {"CG", "CD1", "CD2", "NE1", "CE2", "CE3", "CZ2", "CZ3", "CH2"}},
    {{"HIS"}, {"CG", "ND1", "CD2", "CE1", "NE2"}},
    {{"A", "+A", "DA", "G", "+G", "DG"},
     {"C4*", "O4*", "C3*", "C2*", "C1*", "N9", "C8", "N7", "C5", "C6", "N1", "C2", "N3", "C4"}},
    {{"C", "+C", "DC", "T", "+T", "DT"}, {"C4*", "O4*", "C3*", "C2*", "C1*", "N1", "C2", "N3", "C4", "C5", "C6"}},
};

// Residue names of the ring rows of the solid slabs, row by row. The store
// keeps a file's residue names: a deoxynucleotide is "+A" in older files
// and "DA" in current ones.
const char *const kRingRows[][3] = {{"PHE"},           {"TYR"},           {"PRO"},
                                    {"HIS"},           {"TRP"},           {"A", "+A", "DA"},
                                    {"G", "+G", "DG"}, {"C", "+C", "DC"}, {"T", "+T", "DT"}};

bool name_in(const char *name, const char *const *names, int n) {
  for (int i = 0; i < n && names[i]; i++)
    if (!strcmp(name, names[i])) return true;
  return false;
}

bool pick_pass(void) { return draw_ctx.render_mode == GL_SELECT; }

// The colour an atom takes by the colour-id rule; false for -4 (keep the
// current colour).
bool atom_rgb(int atom, int colour_id, float rgb[3]) {
  if (colour_id == -4) return false;
  vok_rgb_n2f(colour_id >= 0 ? colour_id : mol_atom_colour(atom), rgb);
  return true;
}

// glBegin(mode) of a primitive in colour rgb (null: the current colour).
// In feedback mode the colour is set through the wrapper before glBegin, so
// its print token comes outside the primitive, the only place feedback takes
// one. Otherwise it is a plain glColor inside the primitive: a display list
// that changes colour between primitives replays very slowly under Mesa
// (each change closes the list's vertex block; 8,000 two-vertex blocks took
// 270-470 ms a frame that way against 13 ms with the colour inside).
void begin_coloured(GLenum mode, const float *rgb) {
  if (rgb && vok_gl_get_mode() == GL_FEEDBACK) vok_gl_colour3fv(rgb);
  glBegin(mode);
  if (rgb) glColor3fv(rgb);
}

// One half of a bond, from atom's end p to the midpoint m, as its own
// GL_LINES block; a pick pass names it by the atom, a render pass colours it.
void draw_half_bond(int atom, point3 p, point3 m, int colour_id) {
  float rgb[3];
  bool coloured = false;
  if (pick_pass()) {
    glPushName((GLuint)mol_atom_resnum(atom));
    glPushName((GLuint)atom);
  } else {
    coloured = atom_rgb(atom, colour_id, rgb);
  }
  begin_coloured(GL_LINES, coloured ? rgb : nullptr);
  vok_glVertex(p);
  vok_glVertex(m);
  glEnd();
  if (pick_pass()) {
    glPopName();
    glPopName();
  }
}

// Whether draw_bond draws the bond: no hidden hydrogen at either end, both
// ends inside the radial filter.
bool bond_shown(int a, int b, int show_h, point3 *pa, point3 *pb) {
  if (!show_h && (mol_is_h(a) || mol_is_h(b))) return false;
  *pa = mol_atom_pt(a), *pb = mol_atom_pt(b);
  return !outside_radial_filter(pa) && !outside_radial_filter(pb);
}

}  // namespace

int outside_radial_filter(const point3 *p) {
  return draw_ctx.radial_filter && d2_ptpt(*p, draw_ctx.radial_filter_pt) > draw_ctx.radial_filter_d2;
}

// ---------------------------------------------------------------------------
// Single items

void set_atom_colour(int atom, int colour_id) {
  float rgb[3];
  if (atom_rgb(atom, colour_id, rgb)) vok_gl_colour3fv(rgb);
}

void draw_bond(int a, int b, int colour_id, int show_h) {
  point3 pa, pb;
  if (!bond_shown(a, b, show_h, &pa, &pb)) return;
  point3 m = pt_midpt(pa, pb);
  draw_half_bond(a, pa, m, colour_id);
  draw_half_bond(b, m, pb, colour_id);
}

void vok_draw_hbonds(int list) {
  const point3 *first = nullptr, *second = nullptr;
  int n = vok_get_hbonds(list, &first, &second);
  if (n <= 0 || !first || !second) return;
  vok_rgb_setn(vok_rgb_s2n(list <= 1 ? "grey50" : "white"));
  glEnable(GL_LINE_STIPPLE);
  glLineStipple(1, 0x3333);
  glBegin(GL_LINES);
  for (int i = 0; i < n; i++) {
    vok_glVertex(first[i]);
    vok_glVertex(second[i]);
  }
  glEnd();
  glDisable(GL_LINE_STIPPLE);
}

void local_vertex4(const point3 *p, int i, const point3 *q, int j, const point3 *r, int k, const point3 *s,
                   int l) {
  vok_glVertex(p[i]);
  vok_glVertex(q[j]);
  vok_glVertex(r[k]);
  vok_glVertex(s[l]);
}

int is_aromatic_atom(const char *residue, const char *atom) {
  if (!residue || !atom) return 0;
  for (const ring_atoms &row : kRingAtoms)
    if (name_in(residue, row.residues, 6)) return name_in(atom, row.atoms, 15);
  return 0;
}

int amin_index(const char *residue) {
  if (!residue) return -1;
  int rows = (int)(sizeof kRingRows / sizeof kRingRows[0]);
  for (int i = 0; i < rows; i++)
    if (name_in(residue, kRingRows[i], 3)) return i;
  return -1;
}

// ---------------------------------------------------------------------------
// Solid ring slabs

namespace {

enum { RING_MAX_ATOMS = 14, RING_MAX_SIZE = 6 };

// One ring of a slab row: its vertices in drawing order (numbers of the
// residue's ring atoms as collected, in file order) and its centre, the
// midpoint of centre[0] and centre[1] for a six-membered ring, or of atom
// centre[0] and the midpoint of the opposite edge centre[1]-centre[2] for a
// five-membered one.
struct ring_shape {
  int size;
  int vertex[RING_MAX_SIZE];
  int centre[3];
};

// The rings of one residue kind: ring atom count, rings, the edge two rings
// share (kept in place when the other vertices move out; -1 none), and the
// sugar-to-base link of nucleotides (C1* to N9 or N1; -1 none).
struct ring_row {
  int n_atoms;
  int n_rings;
  ring_shape rings[3];
  int shared[2];
  int link[2];
};

const ring_shape kBenzene = {6, {0, 2, 4, 5, 3, 1}, {0, 5, -1}};
const ring_shape kSugarPurine = {5, {0, 2, 3, 4, 1}, {0, 3, 4}};
const ring_shape kSugarPyrimidine = {5, {0, 1, 4, 3, 2}, {0, 3, 4}};
const ring_shape kPurine5 = {5, {5, 13, 8, 7, 6}, {5, 8, 7}};
const ring_shape kPurine6 = {6, {13, 12, 11, 10, 9, 8}, {13, 10, -1}};
const ring_shape kPyrimidine = {6, {5, 10, 9, 8, 7, 6}, {5, 8, -1}};

// Rows in amin_index order.
const ring_row kRingInfo[] = {
    {6, 1, {kBenzene}, {-1, -1}, {-1, -1}},                                         // PHE
    {6, 1, {kBenzene}, {-1, -1}, {-1, -1}},                                         // TYR
    {5, 1, {{5, {0, 1, 2, 3, 4}, {0, 2, 3}}}, {-1, -1}, {-1, -1}},                  // PRO
    {5, 1, {{5, {0, 1, 3, 4, 2}, {0, 3, 4}}}, {-1, -1}, {-1, -1}},                  // HIS
    {9, 2, {{6, {2, 5, 7, 8, 6, 4}, {2, 8, -1}}, {5, {2, 4, 3, 1, 0}, {0, 3, 4}}}, {2, 4}, {-1, -1}},  // TRP
    {14, 3, {kSugarPurine, kPurine5, kPurine6}, {13, 8}, {4, 5}},                   // A
    {14, 3, {kSugarPurine, kPurine5, kPurine6}, {13, 8}, {4, 5}},                   // G
    {11, 2, {kSugarPyrimidine, kPyrimidine}, {-1, -1}, {4, 5}},                     // C
    {11, 2, {kSugarPyrimidine, kPyrimidine}, {-1, -1}, {4, 5}},                     // T
};

point3 ring_centre(const ring_shape &ring, const point3 *p) {
  const int *c = ring.centre;
  return c[2] < 0 ? pt_midpt(p[c[0]], p[c[1]]) : pt_midpt(p[c[0]], pt_midpt(p[c[1]], p[c[2]]));
}

// The unit normal of the plane through a, b, c, turned to the side of
// `toward` (a direction the face should look along).
vector3 face_normal(point3 a, point3 b, point3 c, vector3 toward) {
  vector3 n = v_unit(v_cross(v_ptpt(a, b), v_ptpt(a, c)));
  return dot_product(n, toward) < 0.0 ? v_neg(n) : n;
}

void quad(vector3 n, point3 a, point3 b, point3 c, point3 d) {
  vok_glNormal(n);
  vok_glVertex(a);
  vok_glVertex(b);
  vok_glVertex(c);
  vok_glVertex(d);
}

// Ring colour of one vertex's group: a named colour, the atom's colour
// (-1), or for any other negative value the colour of the base; false when
// the current colour stays (an atom colour id of -4).
bool ring_rgb(int atom, const char *residue, float out[3]) {
  const solid_block &solid = draw_ctx.mol->solid;
  if (solid.solid_aromatic_colour >= 0) {
    vok_rgb_n2f(solid.solid_aromatic_colour, out);
  } else if (solid.solid_aromatic_colour == -1) {
    return atom_rgb(atom, draw_ctx.mol->style.molecule_colour_id, out);
  } else {
    static const struct {
      char base;
      float rgb[3];
    } kBases[] = {{'A', {0.7f, 0.0f, 0.0f}}, {'T', {0.0f, 0.6f, 0.0f}}, {'G', {0.0f, 0.0f, 0.7f}},
                  {'C', {0.6f, 0.6f, 0.0f}}};
    const char *base = residue[0] == '+' || residue[0] == 'D' ? residue + 1 : residue;
    float other[3] = {0.8f, 0.3f, 0.3f};
    const float *rgb = other;
    if (base[0] && !base[1])
      for (const auto &b : kBases)
        if (b.base == base[0]) rgb = b.rgb;
    memcpy(out, rgb, sizeof(float) * 3);
  }
  return true;
}

// The ring geometry one vertex group needs: the vertex and its two
// neighbours (moved out), the ring's centre and the half-thickness offset.
struct slab_vertex {
  point3 prev, at, next;
  point3 centre;
  vector3 up;
};

// The four quads of one vertex: top and bottom faces between the vertex, the
// midpoints of its two edges and the centre, and a wall along each edge.
// Facet lighting tilts the face normals outward: the normal of the plane
// through the two edge midpoints (in the ring plane) and the centre top.
void draw_slab_vertex(const slab_vertex &s, int facets) {
  vector3 down = v_neg(s.up);
  point3 m1 = pt_midpt(s.prev, s.at), m2 = pt_midpt(s.at, s.next);
  point3 m1t = pt_ptv(m1, s.up), m2t = pt_ptv(m2, s.up), m1b = pt_ptv(m1, down), m2b = pt_ptv(m2, down);
  point3 vt = pt_ptv(s.at, s.up), vb = pt_ptv(s.at, down);
  point3 ct = pt_ptv(s.centre, s.up), cb = pt_ptv(s.centre, down);
  vector3 n_top = facets ? face_normal(m1, m2, ct, s.up) : v_unit(s.up);
  vector3 n_bottom = facets ? face_normal(m1, m2, cb, down) : v_unit(down);
  quad(n_top, m1t, ct, m2t, vt);
  quad(n_bottom, vb, m2b, cb, m1b);
  quad(face_normal(vt, m1t, m1b, v_ptpt(s.centre, m1)), vt, m1t, m1b, vb);
  quad(face_normal(vt, vb, m2b, v_ptpt(s.centre, m2)), vt, vb, m2b, m2t);
}

// The ring atoms of a residue (its name and atom range) as the slab of its
// row needs them: backbone or side-chain atoms, enabled, accepted by
// is_aromatic_atom, in file order. The count found, or -1 when more than fit.
int collect_ring_atoms(const char *name, int from, int to, int *atoms) {
  int n = 0;
  for (int i = from; i <= to; i++) {
    char cls = mol_atom_class(i);
    if ((cls != 'b' && cls != 's') || !mol_atom_access(i) || !is_aromatic_atom(name, mol_atom_iname(i)))
      continue;
    if (n == RING_MAX_ATOMS) return -1;
    atoms[n++] = i;
  }
  return n;
}

// The stick joining a nucleotide's sugar to its base, in the colour last
// set. A pick pass names it by its sugar atom, as the slab groups are
// named, so that every hit on a molecule carries five names.
void draw_link(int sugar_atom, const point3 *p, const point3 *q) {
  if (pick_pass()) {
    glPushName((GLuint)mol_atom_chain(sugar_atom));
    glPushName((GLuint)mol_atom_resnum(sugar_atom));
    glPushName((GLuint)sugar_atom);
  }
  draw_cylinder(p, q);
  if (pick_pass()) {
    glPopName();
    glPopName();
    glPopName();
  }
}

// The slab of one residue, when its ring atoms are complete, enabled and
// inside the radial filter.
void ring_slab(const char *name, int from, int to) {
  const ring_row &row = kRingInfo[amin_index(name)];
  int atoms[RING_MAX_ATOMS];
  point3 p[RING_MAX_ATOMS], moved[RING_MAX_ATOMS];
  if (collect_ring_atoms(name, from, to, atoms) != row.n_atoms) return;
  for (int i = 0; i < row.n_atoms; i++) {
    p[i] = moved[i] = mol_atom_pt(atoms[i]);
    if (outside_radial_filter(&p[i])) return;
  }
  const solid_block &solid = draw_ctx.mol->solid;
  point3 centre[3];
  vector3 up[3];
  // Centres and normals come from the atoms as they are; then each ring
  // pushes its own vertices 0.25 A outward, all but the edge it shares with
  // its neighbour, so the two rings of a fused pair still meet.
  for (int k = 0; k < row.n_rings; k++) {
    const ring_shape &ring = row.rings[k];
    centre[k] = ring_centre(ring, p);
    const point3 &p0 = p[ring.vertex[0]], &p1 = p[ring.vertex[1]], &p2 = p[ring.vertex[2]];
    up[k] = v_lambdav(solid.solid_aromatic_thickness, v_unit(v_cross(v_ptpt(p1, p2), v_ptpt(p1, p0))));
  }
  for (int k = 0; k < row.n_rings; k++)
    for (int j = 0; j < row.rings[k].size; j++) {
      int v = row.rings[k].vertex[j];
      if (v == row.shared[0] || v == row.shared[1]) continue;
      moved[v] = pt_ptv(p[v], v_magv(v_ptpt(centre[k], p[v]), 0.25));
    }
  for (int k = 0; k < row.n_rings; k++) {
    const ring_shape &ring = row.rings[k];
    for (int j = 0; j < ring.size; j++) {
      int v = ring.vertex[j], atom = atoms[v];
      slab_vertex s = {moved[ring.vertex[(j + ring.size - 1) % ring.size]], moved[v],
                       moved[ring.vertex[(j + 1) % ring.size]], centre[k], up[k]};
      if (pick_pass()) {
        glPushName((GLuint)mol_atom_chain(atom));
        glPushName((GLuint)mol_atom_resnum(atom));
        glPushName((GLuint)atom);
      }
      glPushMatrix();
      float rgb[3];
      begin_coloured(GL_QUADS, ring_rgb(atom, name, rgb) ? rgb : nullptr);
      draw_slab_vertex(s, solid.solid_aromatic_facets);
      glEnd();
      glPopMatrix();
      if (pick_pass()) {
        glPopName();
        glPopName();
        glPopName();
      }
    }
  }
  if (row.link[0] >= 0) draw_link(atoms[row.link[0]], &p[row.link[0]], &p[row.link[1]]);
}

void draw_ring_slabs(int first, int last) {
  glEnable(GL_LIGHTING);
  int residues = 0;
  for (int c = 1; mol_chain(c, nullptr, &residues, nullptr, nullptr), residues > 0; c++)
    for (int r = 1; r <= residues; r++) {
      char name[5], number[6];
      int from, to;
      mol_resnum_info(c, r, name, number, &from, &to);
      if (amin_index(name) >= 0 && from >= first && to <= last) ring_slab(name, from, to);
    }
}

// ---------------------------------------------------------------------------
// Wireframe

bool both_class(int a, int b, char cls) { return mol_atom_class(a) == cls && mol_atom_class(b) == cls; }
bool protein_class(char cls) { return cls == 'b' || cls == 's'; }

// The colour of a bond or cross: its class's colour when every atom of it is
// enabled, else the disabled colour.
int class_colour(int enabled, int colour_id) {
  return enabled ? colour_id : draw_ctx.mol->style.disabled_colour_id;
}

// The bonds of every chain with both atoms in [first, last], by the class
// tests; each test that matches draws the bond, and marks its atoms bonded.
void draw_wire_bonds(int first, int last, unsigned char *bonded) {
  const style_block &st = draw_ctx.mol->style;
  int residues = 0, bonds = 0;
  for (int c = 1; mol_chain(c, nullptr, &residues, nullptr, &bonds), residues > 0; c++) {
    if (pick_pass()) glPushName((GLuint)c);
    for (int k = 1; k <= bonds; k++) {
      int a, b;
      mol_bond_atoms(c, k, &a, &b);
      // The store keeps a < b in every bond (mol_add_bond), so these two
      // tests put both atoms inside [first, last] and inside the marks.
      if (a < first || b > last) continue;
      int enabled = mol_atom_access(a) && mol_atom_access(b);
      char ca = mol_atom_class(a), cb = mol_atom_class(b);
      const struct {
        bool match;
        int colour_id;
      } tests[] = {
          {st.display_backbone && both_class(a, b, 'b'), st.molecule_colour_id},
          {st.display_sidechain && both_class(a, b, 's'), st.molecule_colour_id},
          {st.display_backbone && st.display_sidechain && protein_class(ca) && protein_class(cb),
           st.molecule_colour_id},
          {st.display_solvent && both_class(a, b, 'w'), st.solvent_colour_id},
          {st.display_hetero && both_class(a, b, 'h'), st.molecule_colour_id},
      };
      point3 pa, pb;
      for (const auto &t : tests) {
        if (!t.match) continue;
        draw_bond(a, b, class_colour(enabled, t.colour_id), st.display_hydrogen);
        // Only a bond that shows spares its atoms the cross: a water whose
        // hydrogens are hidden is still drawn, as a cross.
        if (bond_shown(a, b, st.display_hydrogen, &pa, &pb)) bonded[a] = bonded[b] = 1;
      }
    }
    if (pick_pass()) glPopName();
  }
}

// Three 1 A lines through p along z, y and x, in colour rgb (null: the
// current colour).
void draw_atom_cross(point3 p, const float *rgb) {
  const vector3 arms[3] = {{0, 0, 0.5}, {0, 0.5, 0}, {0.5, 0, 0}};
  begin_coloured(GL_LINES, rgb);
  for (const vector3 &v : arms) {
    vok_glVertex(pt_ptv(p, v));
    vok_glVertex(pt_ptv(p, v_neg(v)));
  }
  glEnd();
}

// Crosses for the atoms of class cls in chain c and [first, last] that no
// drawn bond reached (lone ions, bondless waters).
void draw_wire_crosses(int c, int residues, char cls, int colour_id, int first, int last,
                       const unsigned char *bonded) {
  vok_gl_linewidth(2.0f);
  for (int r = 1; r <= residues; r++) {
    char name[5], number[6];
    int from, to;
    mol_resnum_info(c, r, name, number, &from, &to);
    if (pick_pass()) glPushName((GLuint)r);
    for (int i = from < first ? first : from; i <= to && i <= last; i++) {
      if (mol_atom_class(i) != cls || bonded[i]) continue;
      if (!draw_ctx.mol->style.display_hydrogen && mol_is_h(i)) continue;
      point3 p = mol_atom_pt(i);
      if (outside_radial_filter(&p)) continue;
      float rgb[3];
      bool coloured = atom_rgb(i, class_colour(mol_atom_access(i), colour_id), rgb);
      if (pick_pass()) glPushName((GLuint)i);
      draw_atom_cross(p, coloured ? rgb : nullptr);
      if (pick_pass()) glPopName();
    }
    if (pick_pass()) glPopName();
  }
}

void draw_wireframe(int first, int last, int mode) {
  if (last < first || last < 0) return;
  unsigned char *bonded = (unsigned char *)vok_vm_get_0((size_t)last + 1);
  if (!bonded) return;
  if (mode == 2) {
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, 0xF3F3);
  }
  // The lines are drawn lit: without a normal of their own they would take
  // whatever normal was set last (a sphere's, a surface vertex's), and the
  // wireframe would dim or brighten with what the frame before drew.
  glNormal3f(0.0f, 0.0f, 1.0f);
  draw_wire_bonds(first, last, bonded);
  const style_block &st = draw_ctx.mol->style;
  int residues = 0;
  for (int c = 1; mol_chain(c, nullptr, &residues, nullptr, nullptr), residues > 0; c++) {
    if (pick_pass()) glPushName((GLuint)c);
    if (st.display_hetero) draw_wire_crosses(c, residues, 'h', st.molecule_colour_id, first, last, bonded);
    if (st.display_solvent > 0) draw_wire_crosses(c, residues, 'w', st.solvent_colour_id, first, last, bonded);
    if (pick_pass()) glPopName();
  }
  vok_vm_free(bonded);
  if (mode == 2) glDisable(GL_LINE_STIPPLE);
}

// ---------------------------------------------------------------------------
// Labels and the model's extent

bool label_shown(int atom) {
  char cls = mol_atom_class(atom);
  if (cls == 's') return draw_ctx.mol->style.display_sidechain != 0;
  if (cls == 'b' || cls == 'h' || cls == 'w') return true;
  const char *name = mol_atom_name(atom);
  return !name || strcmp(name, "O") != 0;
}

// "[model]A-45:ALA-CA" beside each labelled atom of [first, last]; the chain
// part is left out for a blank chain id.
void draw_labels(int model_id, int first, int last) {
  const unsigned char *labels = draw_ctx.mol->labels;
  vok_gl_colour3f(1.0f, 1.0f, 1.0f);
  int residues = 0;
  for (int c = 1; mol_chain(c, nullptr, &residues, nullptr, nullptr), residues > 0; c++) {
    char chain = mol_chain_id(c);
    char prefix[24];
    if (chain && chain != ' ')
      snprintf(prefix, sizeof prefix, "[%d]%c-", model_id, chain);
    else
      snprintf(prefix, sizeof prefix, "[%d]", model_id);
    for (int r = 1; r <= residues; r++) {
      char name[5], number[6];
      int from, to;
      mol_resnum_info(c, r, name, number, &from, &to);
      for (int i = from < first ? first : from; i <= to && i <= last; i++) {
        if (!labels[i] || !label_shown(i)) continue;
        point3 p = mol_atom_pt(i);
        if (outside_radial_filter(&p)) continue;
        const char *atom = mol_atom_name(i);
        char text[64];
        snprintf(text, sizeof text, "%s%s:%s-%s", prefix, number, name, atom ? atom : "");
        glRasterPos3d(p.x + 0.25, p.y + 0.25, p.z);
        vok_gl_string(text);
      }
    }
  }
}

// Largest distance of an enabled atom of [first, last] from the molecule
// centre; 0 when there is none.
double model_extent(int first, int last) {
  point3 centre = mol_centroid();
  double d2 = 0.0;
  for (int i = first < 0 ? 0 : first; i <= last; i++)
    if (mol_atom_access(i)) {
      double e = d2_ptpt(mol_atom_pt(i), centre);
      if (e > d2) d2 = e;
    }
  return std::sqrt(d2);
}

void draw_style(molecule_slot *slot, int first, int last, int mode) {
  switch (draw_ctx.drawing_style) {
  case 0: draw_wireframe(first, last, mode); break;
  case 1: draw_atoms_spheres(slot, first, last); break;
  case 2:
  case 3:
    draw_atoms_spheres(slot, first, last);
    draw_bonds_cylinders(slot, first, last);
    break;
  case 4: draw_cartoons(slot, first, last); break;
  default: break;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Molecules and models

void draw_molecule(molecule_slot *slot, int style) {
  if (!slot || !slot->loaded || !slot->models) return;
  const style_block &st = slot->style;
  draw_ctx.mol = slot;
  draw_ctx.drawing_style = style > 0 ? style : 0;
  draw_ctx.radial_filter_pt = st.radial_centre;
  draw_ctx.radial_filter = st.radial_cutoff;
  draw_ctx.radial_filter_d2 = st.radial_distance * st.radial_distance;
  draw_ctx.render_mode = vok_gl_get_mode();
  int n = vok_n_models(slot);
  for (int m = 1; m <= n; m++) {
    if ((slot->display_model > 0 && slot->display_model != m) || !slot->models[m].enabled) continue;
    int mode = 0;
    if (pick_pass())
      mode = -1;
    else if ((app.pointer_mode == 4 || app.pointer_mode == 5) && slot->role == app.moving_molecule)
      mode = 2;
    draw_solid_model(slot, m, mode);
  }
}

void draw_solid_model(molecule_slot *slot, int model, int mode) {
  if (!slot || !slot->loaded || !slot->models || model < 1 || model > slot->n_models) return;
  const style_block &st = slot->style;
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glEnable(GL_NORMALIZE);
  glDisable(GL_RESCALE_NORMAL);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  mol_select(slot->store);
  if (pick_pass()) {
    glPushName((GLuint)slot->role);
    glPushName((GLuint)model);
    vok_gl_linewidth(2.0f);
  } else {
    vok_gl_linewidth((float)st.molecule_bondwidth);
  }
  // Every position read below is a scene position: the model's placement
  // follows the user transform for the length of this model.
  rigid_transform saved = mol_get_transform(), placement;
  vok_mol_to_origin(&placement, slot, model);
  mol_transform(tf_tftf(saved, placement));
  int first, last;
  vok_model_atoms(slot, model, &first, &last);
  vok_gl_colour3f(0.8f, 0.8f, 0.0f);
  draw_ctx.max_distance = model_extent(first, last);
  if (first >= 0 && last >= first) {
    draw_style(slot, first, last, mode);
    if (slot->solid.display_solid_aromatics) draw_ring_slabs(first, last);
    if (slot->solid.display_solid_peptides) draw_peptide_planes(slot, first, last);
  }
  glDisable(GL_LIGHTING);
  if (!pick_pass() && slot->labels && first >= 0) draw_labels(slot->models[model].id, first, last);
  if (!pick_pass() && (slot->role == 0 || slot->role == 1) && st.display_hbonds) vok_draw_hbonds(slot->role);
  if (st.display_hydrogen) draw_grid_dots(slot);
  mol_transform(saved);
  if (pick_pass()) {
    glPopName();
    glPopName();
  }
  glPopAttrib();
}

void draw_grid_dots(molecule_slot *slot) {
  if (!slot) return;
  mol_select(slot->store);
  int n = mol_energies();
  if (n <= 0) return;
  vok_gl_pointsize((float)slot->style.molecule_bondwidth);
  vok_gl_colour3f(0.8f, 0.8f, 0.8f);
  for (int i = 0; i < n; i++) {
    float rgb[3];
    vok_rgb_n2f(mol_energy_colour(i), rgb);
    begin_coloured(GL_POINTS, rgb);
    vok_glVertex(mol_energy_pt(i));
    glEnd();
  }
}

// The list a style is kept in, and the display flag that shows it.
static unsigned int *style_list(molecule_slot *slot, int style, int *shown) {
  if (style <= 0) {
    *shown = slot->style.molecule_display;
    return &slot->atom_list[0];
  }
  if (style <= 3) {
    *shown = slot->solid.model_display;
    return &slot->atom_list[1];
  }
  *shown = slot->cartoon.display_cartoon;
  return &slot->cartoon_list;
}

unsigned draw_mol_list(molecule_slot *slot, int style) {
  if (!slot || !slot->loaded) return 0;
  int shown = 0;
  unsigned int *list = style_list(slot, style, &shown);
  if (!shown) return 0;
  // A pick pass needs the names, which a list built for display lacks.
  if (vok_gl_get_mode() == GL_SELECT) {
    draw_molecule(slot, style);
    return 0;
  }
  // The unit sphere and cylinder lists must exist before they are compiled
  // into this one: a call of a missing list would be left out for good.
  if (!*list) vok_create_primitives(app.solid_resolution);
  return vok_cached_list(list, draw_molecule, slot, style);
}
