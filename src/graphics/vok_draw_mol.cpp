// Drawing molecules: the single items (bonds, atom colours, hydrogen-bond
// lines, ring tests) and the per-model drawing of every style.
#include "vok_draw_mol.h"

#include "vok_colours.h"
#include "vok_gl.h"
#include "vok_gl_geom.h"
#include "vok_hbonds.h"
#include "vok_mol.h"

#include <GL/gl.h>

#include <cstring>

draw_context draw_ctx = {nullptr, 0, 0.0, GL_RENDER, 0, {0.0, 0.0, 0.0}, 0.0};

// ---------------------------------------------------------------------------
// Ring tables

namespace {

// Residues whose names share a ring, and the ring atoms (internal names).
// The nucleotide rows hold the sugar ring and the base rings together.
struct ring_atoms {
  const char *residues[4];
  const char *atoms[15];
};

const ring_atoms kRingAtoms[] = {
    {{"PHE", "TYR"}, {"CG", "CD1", "CD2", "CE1", "CE2", "CZ"}},
    {{"TRP"}, {"CG", "CD1", "CD2", "NE1", "CE2", "CE3", "CZ2", "CZ3", "CH2"}},
    {{"HIS"}, {"CG", "ND1", "CD2", "CE1", "NE2"}},
    {{"A", "+A", "G", "+G"},
     {"C4*", "O4*", "C3*", "C2*", "C1*", "N9", "C8", "N7", "C5", "C6", "N1", "C2", "N3", "C4"}},
    {{"C", "+C", "T", "+T"}, {"C4*", "O4*", "C3*", "C2*", "C1*", "N1", "C2", "N3", "C4", "C5", "C6"}},
};

// Residue names of the ring rows of the solid slabs, row by row.
const char *const kRingRows[][2] = {{"PHE", nullptr}, {"TYR", nullptr}, {"PRO", nullptr},
                                    {"HIS", nullptr}, {"TRP", nullptr}, {"A", "+A"},
                                    {"G", "+G"},      {"C", "+C"},      {"T", "+T"}};

bool name_in(const char *name, const char *const *names, int n) {
  for (int i = 0; i < n && names[i]; i++)
    if (!strcmp(name, names[i])) return true;
  return false;
}

bool pick_pass(void) { return draw_ctx.render_mode == GL_SELECT; }

// One half of a bond, from atom's end p to the midpoint m, as its own
// GL_LINES block; a pick pass names it by the atom, a render pass colours it.
void draw_half_bond(int atom, point3 p, point3 m, int colour_id) {
  if (pick_pass()) {
    glPushName((GLuint)mol_atom_resnum(atom));
    glPushName((GLuint)atom);
  } else {
    set_atom_colour(atom, colour_id);
  }
  vok_draw_line(p, m);
  if (pick_pass()) {
    glPopName();
    glPopName();
  }
}

}  // namespace

int outside_radial_filter(const point3 *p) {
  return draw_ctx.radial_filter && d2_ptpt(*p, draw_ctx.radial_filter_pt) > draw_ctx.radial_filter_d2;
}

// ---------------------------------------------------------------------------
// Single items

void set_atom_colour(int atom, int colour_id) {
  if (colour_id >= 0)
    vok_rgb_setn(colour_id);
  else if (colour_id != -4)
    vok_rgb_setn(mol_atom_colour(atom));
}

void draw_bond(int a, int b, int colour_id, int show_h) {
  if (!show_h && (mol_is_h(a) || mol_is_h(b))) return;
  point3 pa = mol_atom_pt(a), pb = mol_atom_pt(b);
  if (outside_radial_filter(&pa) || outside_radial_filter(&pb)) return;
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
    if (name_in(residue, row.residues, 4)) return name_in(atom, row.atoms, 15);
  return 0;
}

int amin_index(const char *residue) {
  if (!residue) return -1;
  int rows = (int)(sizeof kRingRows / sizeof kRingRows[0]);
  for (int i = 0; i < rows; i++)
    if (name_in(residue, kRingRows[i], 2)) return i;
  return -1;
}
