// The icosahedral sphere mesh.
//
// The module holds one tessellation of a sphere of radius R at a time (the
// "current mesh"), derived from the icosahedron. Its poles are the cell
// centres: the vertices of a geodesic triangulation, twelve of them with five
// neighbours and all others with six. Its nodes are the cell corners: one per
// triangle of that triangulation, at the triangle's centroid pushed out to the
// sphere. The order names the triangulation: 0 is the icosahedron itself (12
// poles, 20 nodes, 30 edges), -1 the truncated icosahedron (32, 60, 90), and
// n >= 1 divides every icosahedron edge into n + 1 arcs (10(n+1)^2 + 2 poles,
// 20(n+1)^2 nodes, 30(n+1)^2 edges).
//
// Numbering: poles 0..11 are the icosahedron vertices, pole 0 on +z and pole
// 6 on -z; then come the edge poles and the face-interior poles. A node's
// three poles and a pole's ring of nodes run counter-clockwise seen from
// outside the sphere. Ring slot 5 of poles 0..11 is -1.
//
// The module owns every table (guarded blocks freed by vok_close_mesh) and an
// optional latitude-longitude grid that maps each grid cell to a pole, so that
// vok_nearest_pole costs one cell look-up and a short neighbour climb. Angles
// are radians: theta from +z in [0, pi], phi in [0, 2 pi]. Indices are not
// range-checked; callers pass valid pole, node, edge and cell numbers. State is
// process-wide and unlocked: forked workers read their inherited copy.
#pragma once

#include "vok_geom.h"

// Makes the mesh of this order current; nothing happens when it already is.
// R is chosen so that neighbouring poles lie about spacing apart when
// spacing > 0, else R = radius when radius > 0, else R = 1. An order below
// -1 only closes the current mesh.
void vok_open_mesh(int order, double spacing, double radius);
// Frees all tables and the grid; the order becomes -9 (no mesh).
void vok_close_mesh(void);

int vok_mesh_order(void);
int vok_npoles(void);
int vok_nnodes(void);
int vok_nedges(void);
int vok_ncells(void);
int vok_nbands(void);
// The pole count of an order >= 0; 12 for a negative order.
int vok_nfaces(int order);

// Stored positions, or passed through the output rotation when one is set.
point3 vok_pole(int i);
point3 vok_node(int i);

void vok_edge_poles(int e, int *a, int *b);
void vok_edge_nodes(int e, int *a, int *b);
void vok_node_poles(int i, int *a, int *b, int *c);
// The mean of node i's three pole values, values indexed by pole: how a
// node takes a value from its poles where it is not evaluated itself.
double vok_node_mean(int i, const double *values);
// Copies all six ring slots (slot 5 is -1 for poles 0..11).
void vok_pole_nodes(int i, int out[6]);
// Copies the filled neighbour slots in creation order; returns their count.
int vok_pole_poles(int i, int out[6]);
// The nodes across the three edges of node i: for each of its poles k, the
// node other than i shared with pole k + 1 (cyclic). Returns their count.
int vok_node_nodes(int i, int out[3]);
// The distinct poles other than i that share a node with pole i, in ring
// order; returns their count (the neighbours found through the nodes).
int vok_pole_poles_old(int i, int out[6]);
// Breadth-first rings of poles round p: each vok_pole_ring_next returns the
// poles that share a node with the current ring and lie in neither it nor the
// one before, at most 200 (a warning for each beyond), and sets *count.
void vok_pole_ring_start(int p);
const int *vok_pole_ring_next(int *count);
void vok_pole_ring_end(void);
// 1 when x is among the first n entries of list.
int list_member(int x, const int *list, int n);

// Flat triangle of the node's three poles.
double vok_node_area(int i);
// Sum of the flat triangles (node k, node k+1, pole) round the pole's ring.
double vok_pole_area(int i);
// Mean angle at the centre between the two poles, and between the two nodes,
// of every edge (radians).
void vok_mesh_angles(double *pole_spacing, double *node_spacing);

// Moves every pole and node radially to radius r.
void vok_set_radius(double r);
// Output rotation tf_euler(alpha, beta, gamma) for vok_pole and vok_node;
// cleared by vok_clear_rotation and by every vok_open_mesh.
void vok_set_rotation(double alpha, double beta, double gamma);
void vok_clear_rotation(void);

// Builds the band grid for the current mesh (nothing without a mesh or when a
// grid exists). Band 0 and the last band are one-cell polar caps.
void vok_enable_grid(void);
// The cell holding direction (theta, phi); needs the grid.
int vok_grid_cell(double theta, double phi);
void vok_grid_region(int cell, double *theta_lo, double *theta_hi, double *phi_lo, double *phi_hi);
// The southern bounding theta of a band; 0 outside 0..nbands-1.
double vok_grid_theta(int band);

// Index of the pole nearest the direction (theta, phi), with or without grid.
int vok_nearest_pole(double theta, double phi);
