// Assembly surface normals: start orientations for macro-assembly docking.
//
// Copies of the ligand are placed round the receptor at evenly spread points
// of its surface. The surface is the smooth order-5 harmonic model of the
// receptor's gnomonic radii (model_record.gnome, made on the current sphere
// mesh); on the order-4 sphere mesh each node gives one "normal": a segment
// of length ms.macro_docking_separation along the local surface normal,
// centred 1.4 Angstrom inside the surface. Spheres of radius
// ms.macro_sphere_radius round the centres are then thinned until they
// overlap little (auto coverage) or until ms.macro_min_coverage remain.
//
// The normals live in the receptor slot (n_normals, normal_a the outer
// "first" points, normal_b the inner "second" points), freed by
// delete_molecule_normals. activate_macro_normals turns each into a spawned
// model orientation of receptor and ligand (vok_model_spawn); positions are
// Angstrom in the docking frame of the receptor model the surface came from.
// The module keeps one private copy of the chain labels. Settings are read
// from ms (and the shape order from ys) of vok_docking_settings.h.
#pragma once

// Replaces the chain labels (one-letter chain ids; null or empty: every
// chain) by a private copy of text; returns the copy (null when cleared).
const char *set_macro_chains(const char *text);

// With flag 0, computes the receptor's normals unless it already has some
// or its model shows no gnomonic radii; any other flag does nothing. Returns
// flag.
int setup_macro_normals(int flag);

// Spawns one model orientation of receptor and ligand per normal (computing
// them first when there are none), then switches the normal display off and
// frees the normals. Returns the number spawned; 0 with a warning when a slot
// is empty or holds NMR models.
int activate_macro_normals(void);

// Draws the normals as purple lines and, with sphere display on, a cyan1
// mesh sphere of the sphere radius at each centre; computes them first when
// there are none. The caller sets the line width (the scene's), as for the
// other display lists. Needs a current GL context.
void display_macro_normals(void);

// Overlap fractions o (n x n, symmetric, row-major) of the enabled points:
// with w = ms.macro_weighting clamped to [0, 1], each enabled pair i < j adds
// v = w o_ij + (1 - w) k, k the positive o_ij met so far in row i; half of v
// goes to each share. Writes shares (n, zeroed first) and returns the total.
double pairwise_overlaps(int n, const int *enabled, const double *overlap, double *shares);

// The enabled point with the largest share (the first on a tie); -1 when
// none is enabled.
int select_victim(int n, const double *shares, const int *enabled);

// Disables points until the overlap total would fall below 5.0 (auto
// coverage), or removes n - ms.macro_min_coverage of them one at a time
// (count mode). shares is n doubles of scratch. Returns the enabled count.
int thin_macro_normals(int n, int *enabled, const double *overlap, double *shares);
