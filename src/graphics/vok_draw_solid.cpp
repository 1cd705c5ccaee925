// Solid models: atoms as lit spheres and bonds as lit cylinders (the space
// filling, ball and stick and licorice styles), and the solid peptide slabs.
//
// Spheres are the primitives' unit sphere, scaled per atom; cylinders are
// drawn directly at the primitives' side count. Both read the drawing
// context of vok_draw_mol (the slot, its style, the pass, the radial
// filter) and the slot's style blocks.
#include "vok_draw_mol.h"

#include "vok_colours.h"
#include "vok_gl.h"
#include "vok_gl_geom.h"
#include "vok_mol.h"
#include "vok_prim.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

namespace {

const double kDegrees = 57.29577951308232;

bool pick_pass(void) { return draw_ctx.render_mode == GL_SELECT; }

void push_atom_names(int atom) {
  glPushName((GLuint)mol_atom_resnum(atom));
  glPushName((GLuint)atom);
}

void pop_atom_names(void) {
  glPopName();
  glPopName();
}

// ---------------------------------------------------------------------------
// Classes and colours

bool is_class(char c, const char *classes) { return c && strchr(classes, c); }

// The colour id an atom of class c takes by the slot's style, enabled
// meaning its access flag is on; false when its class is hidden.
bool atom_colour_id(const style_block &s, char c, int enabled, int *colour_id) {
  int id = enabled ? s.molecule_colour_id : s.disabled_colour_id;
  if ((c == 'b' && s.display_backbone) || (c == 's' && s.display_sidechain) ||
      (c == 'h' && s.display_hetero)) {
    *colour_id = id;
    return true;
  }
  if (c == 'w' && s.display_solvent) {
    *colour_id = enabled ? s.solvent_colour_id : s.disabled_colour_id;
    return true;
  }
  return false;
}

// The colour id of a bond by its two atoms' classes, enabled meaning both
// atoms have their access flag on; false when no test draws it. The tests
// run in order and the first that holds colours the bond (a bond that met
// a second test would only be drawn again in the same place, hidden by the
// first). Water and hetero bonds need only one atom of their class, so a
// ligand's or a water's bond to the protein shows.
bool bond_colour_id(const style_block &s, char ca, char cb, int enabled, int *colour_id) {
  bool chains = (s.display_backbone && ca == 'b' && cb == 'b') ||
                (s.display_sidechain && ca == 's' && cb == 's') ||
                (s.display_backbone && s.display_sidechain && is_class(ca, "bs") && is_class(cb, "bs"));
  bool water = s.display_solvent && (ca == 'w' || cb == 'w');
  bool hetero = s.display_hetero && (ca == 'h' || cb == 'h');
  if (!chains && !water && !hetero) return false;
  if (chains || !water) *colour_id = enabled ? s.molecule_colour_id : s.disabled_colour_id;
  else *colour_id = enabled ? s.solvent_colour_id : s.disabled_colour_id;
  return true;
}

// The distance schemes: f = 0.7 d / max_distance for an atom d from the
// molecule's centre, scheme 1 red (0.8 - f, 0.25, f) near the centre to blue
// at the rim, scheme 2 the reverse. A model whose atoms all sit at the
// centre has no rim: its atoms take the centre's colour.
void distance_colour(int atom, int scheme) {
  double d = d_ptpt(mol_atom_pt(atom), mol_centroid());
  float f = draw_ctx.max_distance > 0.0 ? (float)(0.7 * d / draw_ctx.max_distance) : 0.0f;
  if (scheme == 1) vok_gl_colour3f(0.8f - f, 0.25f, f);
  else vok_gl_colour3f(f, 0.25f, 0.8f - f);
}

// Sets an atom's colour by the solid colour scheme; other schemes keep the
// current colour.
void solid_colour(int atom, int colour_id) {
  int scheme = draw_ctx.mol->solid.solid_colour_scheme;
  if (scheme == 0) set_atom_colour(atom, colour_id);
  else if (scheme == 1 || scheme == 2) distance_colour(atom, scheme);
}

// 1 when the atom's internal name is one of the ring atoms of its residue.
int ring_atom(int atom) {
  char name[8] = "", number[8] = "";
  mol_residue_name(mol_atom_residue(atom), name, number);
  return is_aromatic_atom(name, mol_atom_iname(atom));
}

}  // namespace

// ---------------------------------------------------------------------------
// Spheres and cylinders

void draw_atoms_spheres(molecule_slot *slot, int first, int last) {
  const style_block &style = slot->style;
  int skip_rings = slot->solid.display_solid_aromatics;
  glEnable(GL_LIGHTING);
  int residues = 0;
  for (int c = 1; mol_chain(c, nullptr, &residues, nullptr, nullptr), residues > 0; c++) {
    if (pick_pass()) glPushName((GLuint)c);
    for (int r = 1; r <= residues; r++) {
      char name[8] = "", number[8] = "";
      int from = -1, to = -1;
      mol_resnum_info(c, r, name, number, &from, &to);
      for (int atom = from < first ? first : from; from >= 0 && atom <= to && atom <= last; atom++) {
        // Ring atoms belong to the ring slabs.
        if (skip_rings && is_aromatic_atom(name, mol_atom_iname(atom))) continue;
        int colour_id;
        if (atom_colour_id(style, mol_atom_class(atom), mol_atom_access(atom), &colour_id))
          draw_sphere_solid(atom, colour_id, style.display_hydrogen);
      }
    }
    if (pick_pass()) glPopName();
  }
}

void draw_bonds_cylinders(molecule_slot *slot, int first, int last) {
  const style_block &style = slot->style;
  int skip_rings = slot->solid.display_solid_aromatics;
  glEnable(GL_LIGHTING);
  int residues = 0, bonds = 0;
  for (int c = 1; mol_chain(c, nullptr, &residues, nullptr, &bonds), residues > 0; c++) {
    if (pick_pass()) glPushName((GLuint)c);
    for (int k = 1; k <= bonds; k++) {
      int a = -1, b = -1;
      mol_bond_atoms(c, k, &a, &b);
      // The store keeps a < b in every bond, so these two tests keep both
      // atoms inside [first, last].
      if (a < first || b > last || a < 0) continue;
      if (skip_rings && ring_atom(a) && ring_atom(b)) continue;
      int colour_id;
      int enabled = mol_atom_access(a) && mol_atom_access(b);
      if (bond_colour_id(style, mol_atom_class(a), mol_atom_class(b), enabled, &colour_id))
        draw_bond_cylinder(a, b, colour_id, style.display_hydrogen);
    }
    if (pick_pass()) glPopName();
  }
}

void draw_sphere_solid(int atom, int colour_id, int show_h) {
  int hydrogen = mol_is_h(atom);
  if (hydrogen && !show_h) return;
  double radius = mol_atom_radius(atom);
  if (hydrogen && radius <= 0.0) radius = 1.0;
  point3 p = mol_atom_pt(atom);
  if (outside_radial_filter(&p)) return;
  const solid_block &solid = draw_ctx.mol->solid;
  switch (draw_ctx.drawing_style) {
    case 1: radius *= solid.solid_sphere_size; break;
    case 2: radius *= solid.solid_sphere_size * 0.26; break;
    case 3: radius = solid.solid_cylinder_size; break;
    default: radius = 1.0; break;
  }
  // Spheres are coloured in a pick pass too: the colour is harmless there.
  solid_colour(atom, colour_id);
  if (pick_pass()) push_atom_names(atom);
  glPushMatrix();
  glTranslated(p.x, p.y, p.z);
  glScaled(radius, radius, radius);
  prim_draw_unit_sphere();
  glPopMatrix();
  if (pick_pass()) pop_atom_names();
}

void draw_bond_cylinder(int a, int b, int colour_id, int show_h) {
  if (!show_h && (mol_is_h(a) || mol_is_h(b))) return;
  point3 pa = mol_atom_pt(a), pb = mol_atom_pt(b);
  if (outside_radial_filter(&pa) || outside_radial_filter(&pb)) return;
  point3 m = pt_midpt(pa, pb);
  if (pick_pass()) {
    push_atom_names(a);
    draw_cylinder(&pa, &m);
    pop_atom_names();
    push_atom_names(b);
    draw_cylinder(&m, &pb);
    pop_atom_names();
    return;
  }
  int scheme = draw_ctx.mol->solid.solid_colour_scheme;
  if (scheme == 0) set_atom_colour(a, colour_id);
  else if (scheme == 1 || scheme == 2) distance_colour(a, scheme);
  draw_cylinder(&pa, &m);
  if (scheme == 0) set_atom_colour(b, colour_id);
  draw_cylinder(&m, &pb);
}

void draw_cylinder(const point3 *p, const point3 *q) {
  vector3 d = v_ptpt(*p, *q);
  polar_point pp = pp_pt(pt_make(d.x, d.y, d.z));
  double c = draw_ctx.mol->solid.solid_cylinder_size;
  double radius = 0.45 * c, length = pp.r;
  switch (draw_ctx.drawing_style) {
    case 3: radius = c; break;
    case 5: radius = 0.65 * c, length += 0.08; break;
    case 6: radius = 0.65 * c; break;
    default: break;
  }
  // Turning by phi about z, then theta about y, lays the cylinder's own z
  // axis along p -> q.
  glPushMatrix();
  glTranslated(p->x, p->y, p->z);
  glRotated(pp.phi * kDegrees, 0.0, 0.0, 1.0);
  glRotated(pp.theta * kDegrees, 0.0, 1.0, 0.0);
  prim_draw_cylinder(radius, length);
  glPopMatrix();
}

// ---------------------------------------------------------------------------
// Peptide slabs

namespace {

// The six atoms of a peptide unit, in tile order: CA, O, C of residue i,
// then N, H (CD of a proline) and CA of residue i + 1.
enum { T_CA1, T_O, T_C, T_N, T_H, T_CA2, N_TILES };

// Lattice corners of each tile in drawing order, and the tile's two edges
// on the slab's outline (pairs of lattice points).
const int kTileCorners[N_TILES][4] = {{0, 1, 4, 3},   {1, 2, 5, 4},    {3, 5, 7, 6},
                                      {6, 7, 10, 8},  {8, 9, 12, 11},  {9, 10, 13, 12}};
const int kTileEdges[N_TILES][2][2] = {{{0, 1}, {3, 0}},   {{1, 2}, {2, 5}},   {{6, 3}, {5, 7}},
                                       {{8, 6}, {7, 10}},  {{11, 8}, {12, 11}}, {{10, 13}, {13, 12}}};
// The outline side each edge lies on: 0 CA(i)-O, 1 O-CA(i+1), 2 CA(i+1)-H,
// 3 H-CA(i).
const int kEdgeSide[N_TILES][2] = {{0, 3}, {0, 1}, {3, 1}, {3, 1}, {3, 2}, {1, 2}};
// Each side's corners on the lattice.
const int kSideCorners[4][2] = {{0, 2}, {2, 13}, {13, 11}, {11, 0}};

// The slab of one unit: its atoms by tile, the top and bottom lattices, the
// face normal and the four side normals.
struct peptide_slab {
  int atom[N_TILES];
  point3 top[14], bottom[14];
  vector3 normal;
  vector3 side[4];
};

// The atom of residue range [from, to] with that internal name which the
// slab may use: inside [first, last], of the backbone or side-chain class
// and enabled; -1 when there is none.
int unit_atom(const char *name, int from, int to, int first, int last) {
  for (int i = from < first ? first : from; from >= 0 && i <= to && i <= last; i++) {
    const char *iname = mol_atom_iname(i);
    if (iname && !strcmp(iname, name) && is_class(mol_atom_class(i), "bs") && mol_atom_access(i))
      return i;
  }
  return -1;
}

// Finds the unit's six atoms for residue r of chain c and its successor;
// false when one is missing or lies outside the radial filter.
bool find_unit(int c, int r, int first, int last, int atom[N_TILES]) {
  char name[8] = "", next[8] = "", number[8] = "";
  int f1 = -1, t1 = -1, f2 = -1, t2 = -1;
  mol_resnum_info(c, r, name, number, &f1, &t1);
  mol_resnum_info(c, r + 1, next, number, &f2, &t2);
  bool proline = !strcmp(next, "PRO");
  atom[T_CA1] = unit_atom("CA", f1, t1, first, last);
  atom[T_O] = unit_atom("O", f1, t1, first, last);
  atom[T_C] = unit_atom("C", f1, t1, first, last);
  atom[T_N] = unit_atom("N", f2, t2, first, last);
  atom[T_H] = unit_atom(proline ? "CD" : "H", f2, t2, first, last);
  atom[T_CA2] = unit_atom("CA", f2, t2, first, last);
  for (int t = 0; t < N_TILES; t++) {
    if (atom[t] < 0) return false;
    point3 p = mol_atom_pt(atom[t]);
    if (outside_radial_filter(&p)) return false;
  }
  // A cis proline: CD lies on the side of CA(i) (the normals of C's two
  // planes point the same way), so CD and CA(i+1) trade places and the slab
  // follows the real geometry.
  if (proline) {
    point3 cc = mol_atom_pt(atom[T_C]);
    vector3 u = v_cross(v_ptpt(cc, mol_atom_pt(atom[T_CA1])), v_ptpt(cc, mol_atom_pt(atom[T_O])));
    vector3 w = v_cross(v_ptpt(cc, mol_atom_pt(atom[T_H])), v_ptpt(cc, mol_atom_pt(atom[T_CA2])));
    if (a_vv(u, w) < 1.5707963267948966) {
      int cd = atom[T_H];
      atom[T_H] = atom[T_CA2];
      atom[T_CA2] = cd;
    }
  }
  return true;
}

// The lattice of 14 points in the plane of CA(i), N(i+1) and CA(i+1):
// the four outline corners, then midpoints that split the quadrilateral
// into halves of its first and last quarters and the two middle quarters.
void build_slab(peptide_slab &s, double thickness) {
  point3 ca1 = mol_atom_pt(s.atom[T_CA1]), ca2 = mol_atom_pt(s.atom[T_CA2]);
  plane_eq pl = pl_ptptpt(ca1, mol_atom_pt(s.atom[T_N]), ca2);
  point3 p[14];
  p[0] = ca1;
  p[2] = pt_n_ptpl(mol_atom_pt(s.atom[T_O]), pl);
  p[11] = pt_n_ptpl(mol_atom_pt(s.atom[T_H]), pl);
  p[13] = ca2;
  // Each point is the midpoint of the two before it in this table.
  static const int kMid[10][3] = {{1, 0, 2},  {12, 11, 13}, {6, 0, 11}, {7, 2, 13}, {3, 0, 6},
                                  {5, 2, 7},  {4, 3, 5},    {8, 6, 11}, {10, 7, 13}, {9, 8, 10}};
  for (const auto &m : kMid) p[m[0]] = pt_midpt(p[m[1]], p[m[2]]);
  s.normal = v_magv(v_cross(v_ptpt(p[0], p[13]), v_ptpt(p[0], p[9])), 1.0);
  // Half the thickness above the plane, the whole thickness below it.
  vector3 up = v_lambdav(0.5 * thickness, s.normal), down = v_lambdav(-thickness, s.normal);
  for (int i = 0; i < 14; i++) {
    s.top[i] = pt_ptv(p[i], up);
    s.bottom[i] = pt_ptv(p[i], down);
  }
  for (int k = 0; k < 4; k++) {
    int a = kSideCorners[k][0], b = kSideCorners[k][1];
    vector3 depth = v_ptpt(s.top[a], s.bottom[a]);
    s.side[k] = v_magv(v_cross(depth, v_ptpt(p[a], p[b])), 1.0);
  }
}

// One tile: top face, bottom face (reversed) and its two outline faces, one
// GL_QUADS block, coloured before it begins.
void draw_tile(const peptide_slab &s, int t) {
  int atom = s.atom[t];
  if (pick_pass()) push_atom_names(atom);
  int colour = draw_ctx.mol->solid.solid_peptide_colour;
  if (colour >= 0) {
    float rgb[3];
    vok_rgb_n2f(colour, rgb);
    vok_gl_colour3fv(rgb);
  } else {
    set_atom_colour(atom, draw_ctx.mol->style.molecule_colour_id);
  }
  const int *c = kTileCorners[t];
  glPushMatrix();
  glBegin(GL_QUADS);
  vok_glNormal(s.normal);
  local_vertex4(s.top, c[0], s.top, c[1], s.top, c[2], s.top, c[3]);
  vok_glNormal(v_lambdav(-1.0, s.normal));
  local_vertex4(s.bottom, c[3], s.bottom, c[2], s.bottom, c[1], s.bottom, c[0]);
  for (int e = 0; e < 2; e++) {
    int a = kTileEdges[t][e][0], b = kTileEdges[t][e][1];
    vok_glNormal(s.side[kEdgeSide[t][e]]);
    local_vertex4(s.top, a, s.bottom, a, s.bottom, b, s.top, b);
  }
  glEnd();
  glPopMatrix();
  if (pick_pass()) pop_atom_names();
}

}  // namespace

void draw_peptide_planes(molecule_slot *slot, int first, int last) {
  double thickness = slot->solid.solid_peptide_thickness;
  glEnable(GL_LIGHTING);
  glPushAttrib(GL_LINE_BIT | GL_POLYGON_BIT);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  int residues = 0;
  for (int c = 1; mol_chain(c, nullptr, &residues, nullptr, nullptr), residues > 0; c++) {
    if (pick_pass()) glPushName((GLuint)c);
    for (int r = 1; r < residues; r++) {
      peptide_slab s;
      if (!find_unit(c, r, first, last, s.atom)) continue;
      build_slab(s, thickness);
      for (int t = 0; t < N_TILES; t++) draw_tile(s, t);
    }
    if (pick_pass()) glPopName();
  }
  glPopAttrib();
}
