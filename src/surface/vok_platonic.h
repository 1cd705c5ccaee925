// Point sets on the unit sphere, rotational sample sets and sphere overlap.
//
// A point set is known by its size N alone. The three small Platonic sets
// (tetrahedron 4, octahedron 6, cube 8) are fixed tables; the 28 geodesic
// sets are the pole and node sets of the sphere meshes (vok_mesh) of orders
// 0, -1, 1..12: poles 12, 32, 42, 92, ..., 1692 and nodes 20, 60, 80, 180,
// ..., 3380, in the mesh's own numbering (point 0 of a pole set is +z). Each
// set has a direction table of N (theta, phi) pairs of 32-bit floats in
// radians, an area table of N floats (flat cell areas on the unit sphere)
// and a spacing, the mean angle between neighbours. The solids' areas and
// spacings are 0. A size outside the table gives a one-point fallback set
// (direction (0, 0), area 0, spacing 0, dual 0).
//
// setup_platonic builds the 28 mesh sets once, before any worker is forked,
// and leaves the order-12 unit mesh open; the tables belong to the module
// for the life of the process and are read-only afterwards. Blocks returned
// by platonic_samples, unit_sphere_points and unit_cube_poles are guarded
// blocks owned by the caller (vok_vm_free).
#pragma once

#include "vok_geom.h"

// Builds every mesh set; later calls return at once.
void setup_platonic(void);

// N (theta, phi) float pairs of set N; the fallback table for another N.
const float *platonic_vertices(int n);
// Pairs in platonic_vertices(n): n for a built set, 1 for the fallback (a
// set whose tables were never built, or could not be).
int platonic_vertex_count(int n);
// N cell areas of set N; the fallback table for another N.
const float *platonic_areas(int n);
// Spacing of set N in radians; 0 for the solids and unknown sizes.
double platonic_angle(int n);
// Size of the dual set (4-4, 6-8, 12-20, 32-60, poles-nodes of one order); 0
// for an unknown size.
int platonic_dual(int n);
// Pole-set and node-set size of the dual pair holding n; 0 when none does.
int platonic_poles(int n);
int platonic_nodes(int n);
// The pole set (or 60, 20) whose spacing is nearest angle; ties go to the
// larger set.
int platonic_resolution(double angle);

// Stores in *out a new block of (beta, gamma) float pairs: set N, then its
// dual, every point turned by the rotation that takes set N's first point to
// +z, so sample 0 is the identity orientation. Returns the pair count
// N + dual(N). For N <= 1 the block holds one zero pair and the count is 1.
// A size N > 1 outside the table is refused: "*Error*", *out = null, 0.
int platonic_samples(int n, float **out);
// A new block of N unit vectors (x, y, z floats) of set N; null for a size
// outside the table (reported) or on allocation failure.
float *unit_sphere_points(int n);
// A new block with, per pole of the current mesh (through its output
// rotation), the distance from the centre to the surface of the
// axis-aligned cube of edge size centred on the origin; null without a mesh.
double *unit_cube_poles(double size);

// Stores the given radius for the point sets, which are all built on the
// unit sphere; returns the previous one (default 1.0).
double platonic_set_radius(double r);
// A new block (*out) copying set N with the north pole (0, 0) first: a point
// within 0.01 of it in theta and phi changes place with the first point and is
// set to (0, 0) (count N), otherwise (0, 0) is put in front (count N + 1).
// A size outside the table is refused: 0 and *out = null.
int guess_vertices(int n, float **out);
// A new block (*out) of x, y, z doubles: the first point of set N and each
// later point less than angle from it, turned as in platonic_samples (the
// first point onto +z). Returns their count; 0 and null for an unknown size.
int near_north_points(int n, double **out, double angle);
// Prints, for every face of the three solids, whether it runs
// counter-clockwise or clockwise seen from outside.
void platonic_print_check(void);

// Volume shared by two spheres of radii r1, r2 whose centres are d apart.
double sphere_overlap_volume(double r1, double r2, double d);

// The point where the ray from c through s leaves the sphere (s, r); s itself
// when r is 0 or c and s coincide (within 1e-10).
point3 sphere_radial_edge(point3 c, point3 s, double r);
// A sphere enclosing n spheres (or points): writes its centre and returns its
// radius. The centre starts at the middle of the centres' bounding box and
// steps toward the farthest far surface point, halving the step whenever that
// does not shrink the radius, down to 5e-7. 0 for n < 1.
double sphere_centroid_spheres(int n, const point3 *centres, const double *radii, point3 *centre);
double sphere_centroid_points(int n, const point3 *points, point3 *centre);
