// Accumulating weighted points into an expansion, and its normalisation.
//
// Every point-based expansion of a molecule (atom charges, probe energy
// points, probe-specific atom densities, surface samples) is a sum over
// points p of w_p R_nl(r_p) y_lm(theta_p, phi_p). The radial and angular
// constants factor out of that sum, so the inner loop works with the
// unnormalised tables (hnl_all_bar or tnl_all_bar, ylm_all_bar) and the
// vector is multiplied by radial norm x c_lm once at the end:
//
//   a(n,l,m) += w Rbar_nl(r) Ybar_lm(theta, phi)      per point
//   a(n,l,m) *= N_nl c_lm                             once
//
// The kernels take caller-owned tables in the layouts of vok_anlm.h (radial
// n(n-1)/2 + l, angular l(l+1) + m, coefficients anlm) and allocate nothing.
// The anlm_work record bundles the four tables a driver needs for one basis
// and order; its blocks come from the guarded heap and belong to the record
// until anlm_work_free.
#pragma once

#include "vok_geom.h"

enum anlm_basis { ANLM_GTO, ANLM_ETO };

// a(n,l,m) += w rad[n(n-1)/2 + l] ylm[l(l+1) + m] for n = 1..N, l < n, |m| <= l.
void anlm_accum_point(int N, double *a, double w, const double *rad, const double *ylm);
// a(n,l,m) *= rnorm[n(n-1)/2 + l] cnorm[l(l+1) + m] over the same range.
void anlm_accum_normalise(int N, double *a, const double *rnorm, const double *cnorm);

// Work tables of one basis and order N: the radial values at the current
// point (N(N+1)/2), the angular values (N^2), and both tables of constants.
struct anlm_work {
  int N;
  anlm_basis basis;
  double *rad, *ylm, *rnorm, *cnorm;
};

// Allocates the tables and fills the constants; 0, or -1 after vok_err when
// memory is short (the record is then empty and anlm_work_free is harmless).
int anlm_work_init(anlm_work *w, int N, anlm_basis basis);
void anlm_work_free(anlm_work *w);
// The radial and angular tables at one point (r, theta, phi).
void anlm_work_point(anlm_work *w, polar_point p);
// anlm_work_point, then anlm_accum_point into a with weight wt.
void anlm_work_add(anlm_work *w, double *a, double wt, polar_point p);
// anlm_accum_normalise of a with the record's constants.
void anlm_work_normalise(const anlm_work *w, double *a);
