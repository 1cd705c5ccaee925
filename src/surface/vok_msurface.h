// The Gaussian molecular surface of a molecule model.
//
// Every selected atom, of radius r (van der Waals radius plus a probe radius)
// at centre p, spreads a Gaussian density
//   rho_a(x) = sfactor exp(-pi lambda^(-2/3) |x - p|^2 / r^2)
// whose integral over space is sfactor (r^2 / q)^(3/2) with q = lambda^(-2/3),
// that is sfactor lambda r^3; with sfactor = (4 pi / 3) / lambda it is
// 4/3 pi r^3, so each atom weighs as much as its sphere. The densities are summed on a cubic
// grid, and the sum is contoured (vok_contour.h, culling as asked) at slevel,
// the density one isolated atom has at distance r: slevel = sfactor
// exp(-pi lambda^(-2/3)). Where atoms overlap their densities add, so the
// surface runs outside the union of their spheres and smooths the crevices
// between them. lambda = 1.5514 times the softness: a larger softness spreads
// each Gaussian wider and blurs the surface more.
//
// The Gaussian parameters (lambda, sfactor, slevel) are module state, set by
// vok_gaussian_softness (every surface sets them from its own softness) and
// read by the sampler; they start at softness 1. One surface at a time in a
// process.
//
// A surface lives in an msurface_record of a molecule slot (vok_molecule.h),
// in the model's docking frame: the atoms are read with the molecule's
// current transform followed by vok_model_to_origin. The record owns its
// arrays until the slot code drops it (delete_msurf). A record is remade only
// when what shapes it changes (hydrogens, spacing, softness, culling,
// probes, and the model for NMR ensembles).
//
// Units are Angstrom. Grids hold ni x nj x nk floats, x fastest, point
// (i, j, k) at origin + h (i, j, k).
#pragma once

#include "vok_geom.h"
#include "vok_molecule.h"

// Sets the Gaussian parameters from a softness (below 0.25 taken as 0.25):
// lambda = 1.5514 softness, sfactor = (4 pi / 3) / lambda, slevel = sfactor
// exp(-pi lambda^(-2/3)).
void vok_gaussian_softness(double softness);
// The contour level slevel of the current softness.
double vok_gaussian_threshold(void);
// The current lambda and sfactor.
double vok_gaussian_lambda(void);
double vok_gaussian_factor(void);

// The grid around a box of atom centres (minimum x, y, z, maximum x, y, z)
// for atoms no larger than r, at spacing h: each axis runs from the box
// minimum less h + 2r to at least its maximum plus h + 2r, so every atom's
// density has died away well inside the grid and the surface is closed.
// 1; 0 with every count 0 when the grid cannot be made: h not positive, or
// more points than an int counts (a spacing of 1e-9 A, an atom of 1e300 A).
int vok_setup_8cell(bounding_box box, int *ni, int *nj, int *nk, point3 *origin, double r, double h);

// Adds every atom's Gaussian to the grid (zero-filled by the caller, or
// holding densities to add to) over the cube of grid points within
// n = floor((1.5 r + h) / h) points of the atom's nearest point, clipped to
// the grid. Reports the time taken. 0, or -1 when its small work block cannot
// be had (the grid is then untouched).
int vok_sample_8cell(int n_atoms, const point3 *centres, const float *radii, int ni, int nj, int nk,
                     point3 origin, float *grid, double h);

// Atom i's radius for a surface of the current store record, before any
// probe: its van der Waals radius when it is used, else 0. An atom is left
// out when its alternate location is other than blank or "A", when its access
// switch is off, when it is a hydrogen and hydrogens are not asked for, or
// when it has no positive radius; a hydrogen without a radius takes 1.0.
float vok_msurface_radius(int i, int hydrogens);

// The atoms of one model that a surface is made of, in the model's docking
// frame, and what each radius grows by: grow for every atom, then apolar or
// polar by the atom's kind (both 0 for a bare radius). shift is added to the
// centres; the box holds the frame origin and every centre.
struct msurface_atom_growth {
  double grow, apolar, polar;
  point3 shift;
};
struct msurface_atoms {
  int n;
  point3 *centres;
  float *radii;
  int *colours;  // atom colour numbers, only when asked for
  bounding_box box;
  double largest;  // radius
};

// Fills a with the model's atoms that vok_msurface_radius keeps, their
// colours too when colours is set. 0, or -1 when memory runs out (reported,
// a left empty). vok_msurface_atoms_free frees the arrays.
int vok_msurface_atoms(msurface_atoms *a, const molecule_slot *slot, int model, int hydrogens,
                       const msurface_atom_growth &g, bool colours);
void vok_msurface_atoms_free(msurface_atoms *a);

// Makes the Gaussian surface of the slot's model into the record unless the
// record already holds it: hydrogens included when asked, culled short edges
// when cull is set, apolar and polar probe radii added to the atoms of each
// kind, grid spacing h, softness s. A new surface first drops the slot's skin
// and displayed records and whatever the record held. Returns 1 when the
// record holds the surface (possibly empty when the contouring found
// nothing), 0 when no surface was made: an unloaded slot, a spacing that is
// not positive or a grid too large (both reported), no usable atom ("No
// enabled atoms in molecule. Can't make a surface."), or memory running out.
int vok_gaussian_surface(molecule_slot *slot, int model, int hydrogens, int cull, msurface_record *record,
                         double apolar_probe, double polar_probe, double h, double s);

// The slot's displayed surface from its mesh settings: the display model (all
// atoms when 0 or less), the mesh hydrogen flag, culling on, the mesh
// spacing and softness. A non-zero mesh type is the function of a function
// surface (vok_fnval.h) at the general settings' harmonic order and the
// slot's z distance sigma_tau_shift; otherwise the Gaussian surface with the
// viewing probe on every atom. Returns what vok_function_surface or
// vok_gaussian_surface returns.
int vok_calculate_msurface(molecule_slot *slot);

// The largest distance of a vertex of the record from the frame origin (0
// for no vertices): what a contouring stores as the record's extent.
double vok_msurface_extent(const msurface_record *r);

// Property values at the displayed surface's vertices, from the expansions
// of the surface's model at the general settings' harmonic order, moved by
// the record's offset along z: vok_grid_compute fills the four probe-energy
// arrays (building the probe expansions when missing), vok_electro_compute
// the potential and charge-density arrays; both set the ranges and report
// them. 0, or -1 for an unloaded slot, no surface, or a failure (reported).
int vok_grid_compute(molecule_slot *slot);
int vok_electro_compute(molecule_slot *slot);
