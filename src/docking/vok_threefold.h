// Three-fold symmetry filter for docking candidates.
//
// A docking candidate places the receptor rotated by Rr = Rz(0) Ry(beta_r)
// Rz(gamma_r) at the origin and the ligand rotated by Rl = Rz(alpha) Ry(beta_l)
// Rz(gamma_l) at (0, 0, R). When both are copies of one molecule, the relation
// B: p -> Rl^T (Rr p - (0, 0, R)) carries a receptor-frame point to the ligand
// frame; a three-fold ring closes when B applied three times is the identity,
// so the copies at the origin, at B(0) and at B^-1(0) sit at the corners of
// an equilateral triangle and B turns by 120 degrees. The filter accepts a
// candidate whose relation meets both within a window of 7.5 degrees.
//
// Angles are radians (z-y-z, as in vok_transform.h), R in Angstrom. The module
// keeps no state, allocates nothing and prints nothing.
#pragma once

#include "vok_transform.h"

// The relation B of a candidate: Rr, then the shift by (0, 0, -R), then Rl^T.
// Its inverse is the ligand's placement in the receptor frame.
rigid_transform vok_threefold_relation(double R, double beta_r, double gamma_r, double alpha_l, double beta_l,
                                       double gamma_l);

// 1 when the triangle of the three copy centres c0, c1, c2 is nearly
// equilateral: seen from its centroid, each pair of corners is 120 +- 7.5
// degrees apart (bounds included) and no corner is nearer the centroid than
// 0.75 of the farthest one; else 0 (also when corners coincide).
int vok_threefold_triangle(point3 c0, point3 c1, point3 c2);

// 1 when the candidate can close a three-fold ring, 0 when it cannot: the
// rotation angle of its relation is 120 +- 7.5 degrees and the centres of the
// receptor copy, its image under B and its image under B^-1 pass
// vok_threefold_triangle.
int vok_check_threefold(double R, double beta_r, double gamma_r, double alpha_l, double beta_l, double gamma_l);
