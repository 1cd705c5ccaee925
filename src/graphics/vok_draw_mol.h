// Drawing molecules: wireframe, spheres, ball and stick, licorice, cartoons,
// ring and peptide slabs, labels, hydrogen-bond lines and GRID points.
//
// draw_molecule is the one entry for a slot: it fills the drawing context
// (draw_ctx) once, then draws every shown model through draw_solid_model,
// which places the model, draws its style and then the extras every style
// shares. The item routines below draw one thing at a time and read the
// context; they are only valid inside a draw_molecule call, or after a test
// has filled draw_ctx and selected the slot's store record (mol_select).
//
// Colour ids are numbers of the named-colour table (vok_colours.h): an id of
// 0 or more is that colour, -4 keeps the current GL colour, and any other
// negative id (the defaults are -1) means the atom's own colour.
//
// Pick names: in a GL_SELECT pass every atom, bond half and slab carries
// five names, (slot role, model, chain, residue number in the chain, atom
// index); draw_solid_model pushes the first two, the chain loops the third
// and the item routines the last two.
//
// Colour, width and text changes go through the vok_gl wrappers, so they
// reach the PostScript writer as print tokens. No wrapper colour call is made
// between glBegin and glEnd: in feedback mode a pass-through inside a
// primitive is an invalid operation and the token would be lost. Outside
// feedback mode the lines, slabs and points take their colour as a plain
// glColor inside the primitive, which a display list replays far faster.
//
// Atom positions are read with mol_atom_pt, under the store's user transform,
// which draw_solid_model sets to the model's scene placement for the
// duration of one model. Lengths in Angstrom. GUI thread only.
#pragma once

#include "vok_geom.h"
#include "vok_molecule.h"

// The drawing context, set by draw_molecule before any item routine runs.
struct draw_context {
  molecule_slot *mol;         // slot being drawn; its style blocks are read directly
  int drawing_style;          // 0 wireframe, 1 spheres, 2 ball and stick, 3 licorice, 4 cartoon
  double max_distance;        // largest atom distance from the molecule centre in the model
  int render_mode;            // vok_gl_get_mode() at the start; GL_SELECT is a pick pass
  int radial_filter;          // non-zero: only atoms inside the filter sphere are drawn
  point3 radial_filter_pt;    // centre of the filter sphere
  double radial_filter_d2;    // squared radius of the filter sphere
};
extern draw_context draw_ctx;

// 1 when the radial filter is on and p lies farther than its radius from its
// centre; a point on the sphere counts as inside.
int outside_radial_filter(const point3 *p);

// ---------------------------------------------------------------------------
// Single items

// Sets the GL colour for an atom by the colour-id rule above.
void set_atom_colour(int atom, int colour_id);
// One bond as two half lines, each in its own atom's colour (or colour_id),
// each a GL_LINES block carrying its atom's residue and index as pick names.
// Nothing when show_h is 0 and either end is a hydrogen, or when either end
// lies outside the radial filter.
void draw_bond(int a, int b, int colour_id, int show_h);
// Hydrogen-bond list `list` (0 receptor, 1 ligand, 2 between the two) as
// stippled lines: grey50 within a molecule, white between the molecules.
// An empty list draws nothing and leaves stippling off. Never picked.
void vok_draw_hbonds(int list);
// vok_glVertex of p[i], q[j], r[k], s[l], in that order: one face's corners.
void local_vertex4(const point3 *p, int i, const point3 *q, int j, const point3 *r, int k, const point3 *s,
                   int l);
// 1 when atom (internal name) belongs to the aromatic ring atoms of residue:
// the rings of PHE, TYR, TRP and HIS, and the sugar and base rings of the
// nucleotides A, G, C and T (with their deoxy forms "+A" and "DA"); else 0.
int is_aromatic_atom(const char *residue, const char *atom);
// Ring row of a residue for the solid ring slabs: PHE 0, TYR 1, PRO 2, HIS 3,
// TRP 4, A/+A/DA 5, G/+G/DG 6, C/+C/DC 7, T/+T/DT 8; -1 for any other name.
int amin_index(const char *residue);

// ---------------------------------------------------------------------------
// Spheres, cylinders, cartoons and peptide slabs (drawn by their own modules)

// Atoms of [first, last] as lit spheres, by class and the style's flags.
void draw_atoms_spheres(molecule_slot *slot, int first, int last);
// Bonds with a >= first and b <= last as lit cylinders.
void draw_bonds_cylinders(molecule_slot *slot, int first, int last);
void draw_sphere_solid(int atom, int colour_id, int show_h);
void draw_bond_cylinder(int a, int b, int colour_id, int show_h);
// One cylinder from p to q, its radius set by the drawing style.
void draw_cylinder(const point3 *p, const point3 *q);

// Cartoon of the atom range.
void draw_cartoons(molecule_slot *slot, int first, int last);
// Solid peptide slabs of the atom range.
void draw_peptide_planes(molecule_slot *slot, int first, int last);

// ---------------------------------------------------------------------------
// Molecules and models

// Draws every shown model of the slot in style 0 wireframe, 1 spheres, 2 ball
// and stick, 3 licorice, 4 cartoon (negative counts as 0; other values draw
// only the shared extras). In a GL_SELECT pass every model is drawn as a pick
// pass; the moving slot of pointer modes 4 and 5 is drawn stippled.
void draw_molecule(molecule_slot *slot, int style);
// Draws model `model` (1-based) of the slot; mode -1 pick pass, 0 plain,
// 2 the slot is being edited (wireframe stippled). GL attributes and the
// store's user transform are restored before return.
void draw_solid_model(molecule_slot *slot, int model, int mode);
// The store's GRID energy points as GL points in their probes' colours.
void draw_grid_dots(molecule_slot *slot);
// The slot's list of a style, built on first use (GL_COMPILE_AND_EXECUTE)
// and called after that: atom_list[0] for the wireframe, atom_list[1] for the
// solid styles 1-3, cartoon_list for style 4. Nothing is drawn and no list
// built while the style's display flag (molecule_display, the solid block's
// model_display, display_cartoon) is off or the slot is unloaded. A pick
// pass draws directly: the display lists carry no names. Before a list is
// built the unit primitives are made at the solid resolution (app's
// solid_resolution), so that the list holds their calls. The lists are
// dropped by delete_atom_dlist and delete_cartoon_dlist. Returns the list
// (0 when nothing was kept: flag off, a pick pass, or no list to be had).
unsigned draw_mol_list(molecule_slot *slot, int style);
