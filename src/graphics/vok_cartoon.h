// Cartoons: each chain of a protein or nucleic acid as a smooth uniform
// cubic B-spline through one trace point per residue, cut into segments by
// secondary structure. Helices and strands are flat ribbons ending in an
// arrow head, coil (and, in tube style, everything) a round tube.
//
// draw_cartoons (declared with the other molecule drawers in vok_draw_mol.h)
// draws the cartoon of one model's atom range under the slot's cartoon
// block: it selects the slot's store record, and reads positions with
// mol_atom_pt, so the store's user transform places the cartoon. A residue
// is traced by its CA atom (nucleotides C5*) and oriented by its O atom
// (C4*); one missing either breaks the cartoon there. Secondary structure
// comes from mol_residue_sstype (the assignment program of vok_stride.h).
//
// The segment routines below take per-chain arrays indexed by residue
// position, with the spline's guard entries round them: entry r for residue
// r of an n-residue chain, entries 0, n + 1 and n + 2 for the extrapolated
// ends, so that segment i may read control points i - 1 .. i + 2 for every
// drawn residue i in 1..n. They draw residues first..last, each from t = 0
// to 1 of its spline segment; the normals over first..last + 1 are turned
// in place so that neighbours never differ by more than 0.525 pi. Lengths
// in Angstrom; GL context current; GUI thread only.
#pragma once

#include "vok_geom.h"
#include "vok_molecule.h"

// Steps along the spline per residue and facets round the tube, by
// cartoon_resolution (values other than 1..3 act as 0).
struct cartoon_steps {
  int ribbon, arrow, facets, tube;
};
cartoon_steps cartoon_resolution_steps(int resolution);

// A ribbon over residues first..last in body colour colour_id with edges in
// edge_colour_id, ending in an arrow head. draw_helix lays segments of five
// or more residues along the helix axis; shorter ones, and draw_strand,
// follow the residues' peptide-plane normals.
void draw_helix(const cartoon_block *cartoon, int colour_id, int edge_colour_id, int first, int last,
                const point3 *trace, vector3 *normal);
void draw_strand(const cartoon_block *cartoon, int colour_id, int edge_colour_id, int first, int last,
                 const point3 *trace, vector3 *normal);
// A tube over residues first..last, in colour colour_id, or for a negative
// id in each residue's packed colour (colours, A<<24 | B<<16 | G<<8 | R).
void draw_loop(const cartoon_block *cartoon, int colour_id, int first, int last, const point3 *trace,
               vector3 *normal, const int *colours);
