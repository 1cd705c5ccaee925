// Iso-surface contouring: a scalar grid to a triangulated surface.
//
// vok_contour is a marching-tetrahedra contourer. Each cube cell of the grid
// is split into five tetrahedra, in two mirror-image layouts alternating like
// a chess board so that neighbouring cells use the same diagonal on every
// shared face, and each grid-edge crossing is made once and shared, which
// keeps the mesh watertight inside the grid. The raw mesh may then lose its
// short edges (culling), is split into connected segments, and each segment
// is kept as primary surface (positive enclosed volume: a blob of values
// above the level), kept as secondary surface (negative volume: a cavity,
// whose triangles are then turned to wind like the primary ones) or dropped
// when its area is at most 6 dg^2 or its volume magnitude at most dg^3.
//
// Grid layout: ni x nj x nk floats, x fastest, value (i, j, k) at
// i + ni (j + nj k), lying at origin + dg (i, j, k); one spacing dg in
// Angstrom on all axes. A value equal to the level counts as above it.
//
// The contour_surface returned owns its arrays (guarded allocator) until
// vok_surface_free. Primary triangles wind counter-clockwise seen from the
// side below the level; face normals (p1 - p0) x (p2 - p0) point from above
// the level to below it (out of a density blob, into a cavity's surrounding).
// A vertex normal is the mean of the unit normals of its triangles, not
// renormalised.
//
// The contourer keeps its tables and its working state in module statics:
// one contouring at a time in a process.
//
// The module also stores a result into a molecule slot's surface record
// (msurface_record, declared with the molecule slots, whose first eight
// fields mirror contour_surface) and frees it there, which the slot code
// reaches through its surface-free hook.
#pragma once

#include <cstdint>

#include "vok_geom.h"
#include "vok_molecule.h"

struct contour_surface {
  int n_vertices;         // -1 after vok_surface_free: no surface
  int n_triangles;
  int n_surfaces;         // 1, 2 with a secondary surface, 0 when empty
  point3 *vertices;
  vector3 *normals;       // per vertex
  int (*triangles)[3];    // vertex indices
  int (*neighbours)[3];   // edge-sharing triangles in order found, -1 empty
  uint16_t *labels;       // per triangle: 1 primary, 2 secondary
};

// The iso-surface of the grid at level; cull non-zero collapses short edges
// first. A grid with fewer than two points along an axis has no cells. With
// no crossing at all it warns "Contouring produced ZERO triangles." and
// returns the all-zero record; when every segment is too small the record has
// no vertex or triangle but a surface count of 1. When memory runs out it
// reports, frees its working state and returns the all-zero record.
contour_surface vok_contour(int cull, int ni, int nj, int nk, point3 origin, const float *grid, double dg,
                            double level);

// Frees every array present (pointers null), vertex count -1, triangle and
// surface counts 0; null is allowed.
void vok_surface_free(contour_surface *surface);

// Puts a contouring result into the record's first eight fields; the record
// takes over its arrays (free what it held first).
void vok_surface_store(msurface_record *record, const contour_surface *surface);

// The same release on the record's first eight fields: arrays freed
// (pointers null), vertex count -1, triangle and surface counts 0; the rest
// of the record is the slot code's. Null is allowed.
void vok_surface_free(msurface_record *surface);
