// The dot surface: a slot's Gaussian surface made with its dot style and
// shown by its vertices, as points or as short spikes along the normals.
//
// The dots live in the slot's third surface record (SURFACE_SAMPLES), in the
// model's docking frame; its colour array (one packed RGBA int per dot) is
// remade on every draw. Only surface dots are drawn: the vertices of the
// primary surface, not those of cavities (vok_surface_dots). The gnomonic
// projection reads the same dots through the same function.
#pragma once

#include "vok_molecule.h"

// Marks is_dot[v] = 1 for each vertex v that a triangle of the primary
// surface (label 1) uses, 0 for every other vertex; the contouring labels
// triangles, not vertices. A triangle with a corner out of range takes no
// part. is_dot holds n_vertices bytes. Returns the number of surface dots.
int vok_surface_dots(const msurface_record *r, unsigned char *is_dot);

// Brings the slot's dot record up to date for the model: the Gaussian surface
// without hydrogens or culling, both probe radii the dot style's probe
// radius, its grid spacing and softness 1. What vok_gaussian_surface
// returns.
int vok_dot_surface(molecule_slot *slot, int model);

// Draws the dots of the slot's current model: style 3 as points, style 0 as
// spikes of length probe radius x length factor running inwards from each
// dot. A spike length of 0.05 or less draws points whatever the style; any
// other style draws nothing. Colour number >= 0 gives every dot that colour;
// -1 and -2 colour the dots from their neighbouring atoms' own or chain
// colours. Nothing for an empty slot. Needs a current GL context.
void vok_draw_dots(molecule_slot *slot);
