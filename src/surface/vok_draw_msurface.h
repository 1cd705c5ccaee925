// Colouring and drawing of a slot's displayed molecular surface (the mesh).
//
// Vertex colours are packed RGBA ints (red in the low byte, alpha in the
// high byte); 0 means the vertex has no colour. They live in the displayed
// msurface_record and are made on demand, for the slot's mesh colour mode:
// from the atoms near each vertex (their own or their chain's colours), or
// through a mesh ramp (vok_mesh_ramps.h) from the polar angle of the vertex
// or a property at it. The colour array is dropped with the slot's mesh
// display list when the colour settings change (delete_molecule_vcolours).
//
// Drawing goes through the vok_gl wrappers so that feedback (picture)
// output sees the colours, and needs a current GL context. It is meant to be
// compiled into the slot's mesh display list: the depth order of transparent
// triangles is the one of the modelview matrix at compile time. Blending and
// face culling are the caller's; this code only sets lighting, polygon mode,
// line and point state, restored on return.
//
// The atom blending and the depth sort serve the dot and harmonic surfaces
// too.
#pragma once

#include "vok_geom.h"
#include "vok_molecule.h"

// Draws the slot's displayed surface in its mesh style; nothing for an empty
// slot, in selection mode (the surface is never picked) or when the surface
// has no triangle.
void vok_draw_msurface(molecule_slot *slot);

// Remakes the colour array of the slot's displayed surface for its mesh
// colour mode and opacity. A property that has not been computed leaves its
// vertices uncoloured. 0, or -1 when memory runs out (reported).
int vok_msurface_colour(molecule_slot *slot);

// Colours n vertices from the atoms of the slot's model (atom or chain
// colour as the store's colour mode says) with opacity alpha. The atoms are
// selected as for the Gaussian surface (hydrogens when asked), in the
// model's docking frame, each radius grown by `increment` and each centre
// moved by z_shift along z. An atom of radius r at distance d weighs
//   w = 2.7 exp(-pi 1.5514^(-2/3) d^2 / r^2)
// (the Gaussian of the surface at softness 1), counted only within 1.25
// times the largest radius; a vertex takes the weighted mean RGB of its
// atoms, or keeps colour 0 with none in reach. 0, or -1 when memory runs out
// (reported; colours untouched).
int vok_vertex_atom_colour(molecule_slot *slot, int model, int hydrogens, int n, const point3 *vertices,
                           unsigned int *colours, double increment, double z_shift, double alpha);

// Fills order[0..n) with the triangle indices, farthest from the viewer
// first under the current modelview matrix (eye-space z of the centroid,
// ascending). 0, or -1 when memory runs out (reported; order is then the
// identity).
int vok_triangle_sort(int n, const int (*triangles)[3], const point3 *vertices, int *order);
// The same for points.
int vok_depth_sort(int n, const point3 *points, int *order);
