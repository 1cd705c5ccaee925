// Shape skins: sampling a model's shape on a grid and integrating it into
// Gauss-Laguerre expansion coefficients.
//
// A molecule's shape enters the docking correlation as two anlm_coeffs
// vectors per model: the exterior skin, a thin layer just inside its
// molecular surface, and the interior skin, the volume of its atoms. They are
// made in two stages over a cubic flag grid that the caller owns:
//
//   vok_skin_calc / vok_skin_mark  mark the cells of each skin with a bit;
//   vok_skin_integrate(2)          integrate the marked cells against the
//                                  GTO radial functions and real harmonics.
//
// Beside them stand variants that the program does not call: a marking from
// Gaussian atom densities (vok_skin_calc_new), a test shell that integrates a
// spherical shell and dumps its coefficients (vok_skin_cube), and the
// integration of values on the sphere mesh into real harmonics
// (vok_envelope_integrate(2)).
//
// Grid (skin_grid): n x n x n bytes, zero-filled by the caller, cubic cells of
// side h (Angstrom). The origin o is the low corner of cell (0, 0, 0); cell
// (i, j, k) lies at i + n j + n^2 k and its centre at o + h (i + 1/2, j + 1/2,
// k + 1/2). Each byte holds flag bits; one molecule uses an exterior bit and
// an interior bit: 1 and 2 for the receptor or a single molecule, 4 and 8 for
// the ligand when both share a grid. W = n h / 2 is the half-width of the
// grid: atoms and surface points further than W from the frame origin are
// left out.
//
// Integration is midpoint quadrature over the cells: each vector holds
//   a_nlm = h^3 x sum over its cells of h_nl(r) y_lm(theta, phi)
// at the cell centres (normalised GTO radial functions and orthonormal real
// harmonics of vok_rnl.h and vok_ylm.h), in the anlm layout of order N <= 33.
// A cell holding both bits of one molecule adds half its value to each of
// that molecule's two vectors.
//
// With worker tasks configured (vok_get_ntask() > 0), shared work block 2
// present (vok_coeffs.h) and one shared segment per vector obtainable, the
// integration is forked: the j-th marked cell (j = 1, 2, ... in index order)
// goes to task j mod T, each task sums its cells privately and hands its
// count and vectors to the lead through block 2 and the segments under
// hand-off lock 0; the lead adds them in arrival order and normalises once.
// Otherwise the lead integrates serially. Both runs print the same closing
// lines; their sums agree to the last bits of floating-point rounding.
#pragma once

#include "vok_geom.h"
#include "vok_molecule.h"
#include "vok_transform.h"

#include <cstdint>

// A skin surface as plain arrays: n_triangles triangles of three indices into
// vertices, and one segment label per triangle, of which only label 1 (the
// primary surface) takes part; null labels let every triangle take part.
// Triangles wind so that (B - A) x (C - A) points out of the molecule.
struct skin_surface {
  int n_triangles;
  const point3 *vertices;
  const int (*triangles)[3];
  const uint16_t *labels;
};

// The atoms of one model in its docking frame: n centres and radii.
struct skin_atoms {
  int n;
  const point3 *centres;
  const float *radii;
};

// Where the dealing of marked cells to one task stands: the next cell index
// to look at and the marked cells seen so far. Start from {0, 0}.
struct skin_cursor {
  int next;
  int seen;
};

// Marks the skins of one molecule on the grid:
//   exterior: for each surface triangle (A, B, C) of label 1, the point
//     q = c - b u, c = midpoint(midpoint(A, B), C), u the unit normal of
//     (A, B, C), b = min(apolar, polar) / 2, is mapped by docking_tf; unless
//     |q| > W a ball of radius b around it gets the exterior bit;
//   interior: each atom within W of the origin marks a ball of its radius
//     with the interior bit;
// then every cell holding both bits loses the exterior bit. A ball is sampled
// on a 0.2 Angstrom sub-lattice of offsets d from its centre (|d| < radius,
// strict) reaching out to the radius plus 0.2; a sample's cell index on each
// axis is trunc((q + d - o) / h), toward zero, so samples up to one cell
// below the low corner land in cell 0; samples outside the grid are dropped.
// Prints "Generated %d exterior and %d interior skin grid cells.\n",
// "Exterior skin volume = %.2lf; interior skin volume = %.2lf.\n" and
// "Volume sampling done in %.2lf seconds.\n". The counts go to n_exterior and
// n_interior when those are not null. 0, or -1 for a bad grid (reported).
int vok_skin_mark(const skin_surface *surface, rigid_transform docking_tf, const skin_atoms *atoms,
                  int n, point3 o, int exterior_bit, int interior_bit, unsigned char *grid, double h,
                  double apolar, double polar, int *n_exterior, int *n_interior);

// The marking for model k of a molecule slot: prints "Sampling surface and
// interior volumes for molecule %s.\n", replaces the model's two shape
// vectors by fresh zeroed blocks of order N (vok_skin_alloc), collects the
// model's atoms (alternate location blank or 'A', access switch on, radius
// above 0) in the model's docking frame (the molecule's user transform, then
// vok_model_to_origin, then the model's docking transform; the user transform
// is restored afterwards), takes the skin surface of the slot's skin record
// and runs vok_skin_mark. 0, or -1 (reported) for an unloaded slot, a missing
// model, a bad grid or when memory runs out.
int vok_skin_calc(molecule_slot *slot, int k, int N, int n, point3 o, int exterior_bit,
                  int interior_bit, unsigned char *grid, double h, double apolar, double polar);

// Integrates bit 1 of the grid into exterior and bit 2 into interior, both
// order N, zeroed first. Prints "\nCalculating skin coefficients to N =
// %d...\n" (serial) or "\nCalculating skin coefficients to N = %d using %d
// Tasks ...\n" (forked), then "Integration applied to %d cells: %.2f per cent
// of the total grid volume.\n" and "Skin integration to N = %d done in %.2lf
// seconds.\n\n". 0, or -1 for bad arguments (reported, vectors untouched).
// When forked tasks die the lead warns and integrates serially instead. An
// abort of the computation in progress (vok_progress.h) stops the cells at
// the next one and returns -1 unreported, the vectors holding partial sums.
int vok_skin_integrate(int N, int n, point3 o, const unsigned char *grid, double *exterior,
                       double *interior, double h);
// The same for bits 1, 2, 4 and 8 into four vectors in one pass.
int vok_skin_integrate2(int N, int n, point3 o, const unsigned char *grid, double *receptor_exterior,
                        double *receptor_interior, double *ligand_exterior, double *ligand_interior,
                        double h);

// The cubic grid about the frame origin that reaches radius rho at spacing
// h: m = trunc(2 rho / h), n the least odd number above m cells a side, so
// the frame origin is the centre of the middle cell; *o, the low corner, is
// -n h / 2 on each axis. Returns n.
int vok_skin_grid_side(double rho, double h, point3 *o);

// The dealing rule: the task (0..T-1) that integrates the j-th marked cell,
// j counted from 1 in index order, of a run over T tasks (a serial run is
// T = 1).
inline int vok_skin_task_of(int j, int T) { return j % T; }
// The next cell of the n_cells that task t of T integrates: a cell is marked
// when it holds one of the mask bits, and task t takes the marked cells that
// vok_skin_task_of gives it. The cell index, or -1 when none is left.
int vok_skin_next_cell(const unsigned char *grid, int n_cells, unsigned mask, int t, int T,
                       skin_cursor *cursor);
// The cell count that task t reported in the last forked integration of this
// process; -1 when the last integration was serial or t took no part.
int vok_skin_task_cells(int t);

// ---------------------------------------------------------------------------
// Variants the program does not call

// Marks the skins from Gaussian atom densities (vok_msurface.h) instead of
// ball samples: each atom's density is sampled (vok_sample_8cell) at the
// (n + 1)^3 cell corners, once with the radii of exterior_atoms and once with
// those of interior_atoms; a cell takes the exterior (interior) bit when the
// mean of its 8 corner densities exceeds the surface level of the current
// softness (vok_gaussian_threshold). With exterior radii grown by a probe the
// exterior skin is then the layer between the atoms' Gaussian surface and
// the probe-grown one. No atom is left out for its distance from the origin:
// the sampler clips each density to the grid. Resolution, counts and
// messages as vok_skin_mark. 0, or -1 for a bad grid or when memory for the
// corner grid or the sampler runs out (reported).
int vok_skin_mark_density(const skin_atoms *exterior_atoms, const skin_atoms *interior_atoms, int n, point3 o,
                          int exterior_bit, int interior_bit, unsigned char *grid, double h, int *n_exterior,
                          int *n_interior);

// The density marking for model k of a molecule slot, with the prologue of
// vok_skin_calc (message, fresh shape vectors, the same atoms in the docking
// frame): interior radii are the atoms' own, exterior radii add the polar
// probe to polar atoms and the apolar probe to apolar ones, as the Gaussian
// surface does. The densities are those of the current softness, which the
// skin surface's build (vok_gaussian_surface) leaves set. 0, or -1 as
// vok_skin_calc.
int vok_skin_calc_new(molecule_slot *slot, int k, int N, int n, point3 o, int exterior_bit,
                      int interior_bit, unsigned char *grid, double h, double apolar, double polar);

// A test shell for the integration: marks bit 1 in the cells of the points at
// radii 15.0 + 0.175 s Angstrom (s = 0..8) along every pole direction of the
// current sphere mesh, on the grid of vok_skin_grid_side for radius 16.5 at
// spacing h, integrates to order N and prints, for each even order L = 2, 4,
// ... up to N, the 61 lines "[%d]: %6.2lf, %8.2lf\n" (L, r = 0.5 i, the
// exterior expansion truncated to order L at r along +z, theta = phi = 0,
// in the GTO basis of the skins) and an empty line after each block of 61.
// Then prints "Dumping density coefficients to cube.dmp.\n" and writes
// "cube.dmp" in the working directory: "%d %d\n" (N, tag), then the
// exterior vector and the interior one (all zero here), one "%14.10lf\n"
// line per coefficient. 0, or -1 (reported) with no mesh open, a bad order
// or spacing, memory short, or the file not written.
int vok_skin_cube(int N, int tag, double h);

// Integrates values sampled at the poles of the current sphere mesh into the
// (L+1)^2 real-harmonic coefficients of order L: the quadrature of
// vok_shs_integrate (cell areas rescaled to sum to 4 pi; above 12 poles over
// the nodes, each taking the mean of its three poles), which keeps its own
// harmonic tables, so scratch is not needed and may be null. Prints
// "\nCalculating surface envelope to L = %d...\n" and "Surface envelope to
// L = %d done in %.2lf seconds.\n\n". 0, or -1 when the quadrature's tables
// cannot be had (output then zero) or no mesh is open (reported).
int vok_envelope_integrate(int L, const double *pole_values, double *scratch, double *output);
// The same for two value sets in one call ("envelopes" in its messages).
int vok_envelope_integrate2(int L, const double *pole_values1, const double *pole_values2, double *scratch,
                            double *output1, double *output2);
