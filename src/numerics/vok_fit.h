// Point-set superposition, RMS deviation and rotation analysis.
//
// Rigid least-squares superposition of two equally long point lists (index
// i of one paired with index i of the other, equal weights), RMS deviations
// with or without a transform applied first, the decomposition of a ligand
// transform into the polar docking coordinates of the refinement, and
// analyses of rotation matrices. Comparing a docked complex with a reference,
// fitting a molecule onto a reference and clustering solutions rest on
// tf_fitpts, rms_pts and rms_tf_pts.
//
// Conventions: points in Angstrom, angles in radians, Euler angles z-y-z as
// in vok_transform.h. A bare rotation matrix is 3 x 3 column-major (element
// (r, c) at index 3 c + r), equal to the rotation block of a rigid_transform.
// No state is kept; only tf_fit_anlm and tf_fit_alm allocate (temporary
// point arrays) and only the tf_fit_rot family prints.
#pragma once

#include "vok_transform.h"

// The rigid transform that best maps the moving points onto the fixed ones,
// x -> U (x - c_moving) + c_fixed; written into *out (when out is not null)
// and returned. The rotation U is always proper: a set better matched by a
// mirror image gets the best rotation, never a reflection. Identity for
// n < 1; a pure translation for n = 1; collinear sets map the line.
rigid_transform tf_fitpts(rigid_transform *out, int n, const point3 *moving, const point3 *fixed);
// Square root of the mean squared distance between a[i] and b[i]; 0 for
// n < 1.
double rms_pts(int n, const point3 *a, const point3 *b);
// The same after applying T to every a[i].
double rms_tf_pts(int n, rigid_transform T, const point3 *a, const point3 *b);
// Decomposes a ligand transform T into the separation R (Angstrom) and the
// angles of the docking frame: receptor beta and gamma, ligand alpha, beta
// and gamma.
void polar_ligand_tf(rigid_transform T, double *R, double *beta_r, double *gamma_r, double *alpha_l, double *beta_l,
                     double *gamma_l);
// The superposition of tf_fitpts without centring (a pure rotation about the
// origin), printing its eigenvectors, eigenvalues and the two diagonality
// checks through vok_msg.
rigid_transform tf_fit_rot(rigid_transform *out, int n, const point3 *moving, const point3 *fixed);
// Rotation best aligning the dipole-like triples (a(n,l,+1), a(n,l,-1),
// a(n,l,0)), n = 2..N, l = 1..n-1, of two anlm coefficient sets of order N,
// with a printed report of the pairs and their distance sums.
rigid_transform tf_fit_anlm(rigid_transform *out, int N, const double *moving, const double *fixed);
// The same with one triple per l = 1..L of two alm coefficient sets.
rigid_transform tf_fit_alm(rigid_transform *out, int L, const double *moving, const double *fixed);
// z-y-z Euler angles of a 3 x 3 column-major rotation matrix (beta in
// [0, pi], alpha and gamma in [0, 2 pi]).
void rot_to_angles(const double R[9], double *alpha, double *beta, double *gamma);
// The rotation angle in [0, pi]; the unit axis into *axis (for the angle 0
// the axis (1, 1, 1) normalised).
double rot_to_axis(const double R[9], vector3 *axis);
// 1 when the two rotations are the same to within tol (radians): axes
// within tol of each other and angles equal modulo pi within tol; else 0.
int degenerate_axes(axis_angle a, axis_angle b, double tol);
// degenerate_axes of the rotations of two Euler-angle triples.
int degenerate_rotn(double alpha1, double beta1, double gamma1, double alpha2, double beta2, double gamma2, double tol);
