// Neighbour pair lists by grid cells.
//
// Three builders share one cell grid. The caller's box is widened by the cell
// edge e on every side and cut into cubes of edge e; every point goes into the
// cube that holds it, and each unordered pair of points lying in the same or
// in adjacent cells (the 3 x 3 x 3 block) is visited exactly once. Any two
// points closer than e are therefore visited; points two or more cells apart
// never are, whatever their distance.
//
//   vok_interface_pairs   every cross pair of two point sets (no distance test)
//   vok_atom_pairs        every pair within one point set (no distance test)
//   vok_accessible_pairs  overlapping spheres within one set, with d^2
//
// Each build returns a new array of (i, j) index pairs (and, for accessible
// pairs, a parallel array of squared distances): guarded blocks that the
// caller owns and frees with vok_vm_free. A build that finds no pair returns
// 0 and allocates nothing (the out pointers are set to null). Failures are
// reported through vok_err and return -1 with null arrays.
//
// A point outside the caller's box (further than e beyond it) is reported
// ("Bad grid cell") and placed in cell 0. A grid that would need more than
// VOK_PAIR_MAX_CELLS cells (a stray point far from the rest) is built with a
// wider edge, with a warning: every pair closer than the asked edge is still
// visited, so callers' own distance limits still hold. Lengths in Angstrom.
#pragma once

#include "vok_geom.h"

#include <cstdint>

enum { VOK_PAIR_MAX_CELLS = 1 << 22 };

// Cross pairs (index in a, index in b) of points in the same or adjacent
// cells of edge e. Returns the count; 0 with *pairs null when na < 1 or
// nb < 1 or nothing is found; -1 for e <= 0 or no memory.
int vok_interface_pairs(int na, const point3 *a, int nb, const point3 *b, bounding_box box,
                        uint32_t (**pairs)[2], double e);

// Pairs (i, j) within one set in the same or adjacent cells of edge e.
// Returns the count; 0 for n < 2 or nothing found; -1 for e <= 0 or no memory.
int vok_atom_pairs(int n, const point3 *points, bounding_box box, uint32_t (**pairs)[2], double e);

// Pairs (i < j) of enabled points (enabled[i] != 0) whose spheres overlap:
// squared distance (single precision) below (r_i + r_j)^2, stored in *d2.
// The cell edge is twice the largest radius. Returns the count; 0 for n < 2,
// no positive radius or nothing found; -1 when memory runs out.
int vok_accessible_pairs(int n, const float (*points)[3], const float *radii, bounding_box box,
                         const unsigned char *enabled, uint32_t (**pairs)[2], float **d2);
