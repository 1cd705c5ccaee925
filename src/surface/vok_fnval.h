// Grid functions: a model's expansions evaluated at points and on grids, and
// the function surfaces contoured from them.
//
// An expansion of order N (vok_anlm.h) is the function
//   f(p) = sum over n = 1..N, l < n, |m| <= l of a_nlm R_nl(r) Y_lm(theta, phi)
// with (r, theta, phi) the polar form of p, R_nl the normalised radial
// functions of its basis (GTO for shape and probe expansions, ETO for
// electrostatics, vok_rnl.h) and Y_lm the orthonormal real harmonics.
//
// Function grid: n x n x n nodes (not cells) at o + h (i, j, k), one float
// each at i + n j + n^2 k. vok_grid_fn fills it serially, or, with worker
// tasks configured and a shared segment of 4 n^2 + 4 bytes of its own to
// hand slices through, over forked tasks: task t computes the z-slices k
// with k mod T = t (vok_grid_slices), each handed to the lead under hand-off
// lock 0 with its slice number in the last float. The segment is removed
// before return on every path.
//
// Function surfaces (vok_function_surface) are iso-surfaces of one of five
// functions of a model, kept in an msurface_record of the slot whose key
// fields (model, kind, hydrogens, order, spacing, softness, probes, offset)
// say what it holds:
//   1 exterior skin, 2 interior skin (contoured at 0.25),
//   3, 4 the Laplacians of the two skins (at a level from their histogram),
//   5 charge density (ETO, at 0.1),
// each moved by the offset d along z through the translation matrices. The
// skins are integrated at the surface's own spacing and hydrogen flag, so
// the model's shape pair is marked function-built: a search must not take
// it for its own (vok_skin_function_built). The slot remembers what its
// shape vectors were integrated with in function_key.
#pragma once

#include <cstddef>

#include "vok_geom.h"
#include "vok_molecule.h"

enum {
  FN_EXTERIOR = 1,
  FN_INTERIOR = 2,
  FN_EXTERIOR_LAPLACIAN = 3,
  FN_INTERIOR_LAPLACIAN = 4,
  FN_CHARGE = 5
};

// For each of count points: out_k = f(point) of GTO vector a_k of order N, as
// floats. With N <= 0 every value is 0; a null vector gives 0 in its output,
// a null output is skipped. 0, or -1 when work memory is short (reported).
int vok_steric_fn(int count, int N, const double *a1, const double *a2, const double *a3, const double *a4,
                  const point3 *points, float *out1, float *out2, float *out3, float *out4);
// ETO: out1 = 0.125 f(a) (the potential as the surface colours it), out2 =
// f(b) (the charge density). Same conventions.
int vok_electro_fn(int count, int N, const double *a, const double *b, const point3 *points, float *out1,
                   float *out2);

// The n^3 node values of one expansion (GTO when gto is 1, else ETO) on the
// grid at origin o, spacing h; the slot and model k only name the model in
// the messages. 0, or -1 (reported) when work memory is short or the forked
// tasks were lost before every slice arrived.
int vok_grid_fn(molecule_slot *slot, int k, int gto, int N, const double *vector, point3 o, int n, float *out,
                double h);
// The slices that task t of T computes of a grid of n slices, ascending, into
// out (room for n); their count.
int vok_grid_slices(int t, int T, int n, int *out);

// The count vectors in[v] of order N (GTO when gto is 1, else ETO) moved by
// d along z, back to back into out; d = 0 copies them. 0, or -1 when the
// translation matrix could not be had (reported).
int vok_fn_translate(int gto, int N, double d, int count, const double *const *in, double *out);

// Makes sure model k has its four probe-energy expansions of order N: a slot
// whose probe order is below N first drops the shape and probe vectors of all
// its models. Built with the docking settings' potential grid size and radius
// limit. 0, or -1 when memory runs out (reported).
int vok_setup_grid(molecule_slot *slot, int k, int N);
// The same for the potential and charge density, with the radius limit.
int vok_setup_electro(molecule_slot *slot, int k, int N);

// out(n, l, m) = sum over n' = l+1..N of hnjl(n, n', l) in(n', l, m): the
// Laplacian of a GTO expansion in the same basis. Prints "Laplacian to N =
// %d done in %.2lf seconds.\n".
void vok_skin_laplacian(int N, const double *in, double *out);

// The contour level of a Laplacian grid of count values between lo and hi:
// 21 bins, value v in bin trunc(20 (v - lo) / (hi - lo)); with b the fullest
// bin (the first of equals), lo + (hi - lo)(b + 1.5) 0.05, lowered to 0.9 hi
// when above it. A flat grid (hi = lo) has no bins: its level is lo. Prints
// "Colour contouring on bin %d = %.2lf\n" (b + 1, level).
float vok_histogram_level(const float *v, size_t count, float lo, float hi);

// Builds into the record, unless it already holds it, the function surface
// of kind 1..5 of model k at order N, grid spacing h and offset d along z;
// hydrogens and softness shape the skin surface that the skins come from,
// cull is the contour option. Returns 1 when the record holds the surface,
// 0 when none was made: an unloaded slot, a kind outside 1..5 (refused with
// vok_err), an order outside 1..33 or a spacing that is not positive
// (reported), or a failure of what it builds on.
int vok_function_surface(molecule_slot *slot, int k, int hydrogens, int cull, int kind, int N, int ignored,
                         msurface_record *record, double h, double softness, double d);

// Whether model's shape pair was integrated for a function surface rather
// than at a search's settings; the coefficient gate rebuilds such a pair.
inline int vok_skin_function_built(const model_record *model) { return model && model->function_built; }
