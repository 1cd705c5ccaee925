// Translation matrices: packed storage, application, composition, retrieval.
//
// A translation_matrix carries an anlm_coeffs expansion of order N (vok_anlm.h)
// along the z axis. A z-translation keeps m, so the full matrix falls into
// blocks by |m|, and coefficients m and -m see the same factors.
//
// Direction. The matrix that tm_get returns for a signed distance R turns the
// coefficients of f about the origin into those of f(r - R z): the function
// moved by +R along z (for R < 0, moved towards -z). Its element for input
// (n, l, m) and output (n', l', m) is the overlap
//   M(a', a) = integral phi_n'l'm(r) phi_nlm(r - R z) d^3r
// of the two orthonormal basis functions. The exact series (vok_tm_series.h)
// produces the matrix for a move by -|R|; the parity negation tm_neg turns it
// into its transpose, the move by +|R|, and tm_get applies it for R >= 0.
//
// Packed layout of order N (doubles). Rows are the pairs (n, l), n = 1..N,
// l < n, numbered n(n-1)/2 + l (D = N(N+1)/2 rows). One block per ordered pair
// of rows ((n, l), (n', l')) with n' <= n, stored back to back in the order
// n = 1..N, n' = 1..n, l = 0..n-1, l' = 0..n'-1 (l' fastest). A block holds
// min(l, l') + 1 values, for |m| = 0..min(l, l'). For n' <= n the block
// ((n, l), (n', l')) at |m| is M((n', l'), (n, l)); for n' > n,
// M(a', a) = (-1)^(l + l') times block (a', a). Elements with |m| above
// min(l, l') are zero. tm_dim(N) values in all (315315 at N = 25).
//
// translation_handle holds one translation: the distance as given, the element
// count, an optional factor array (factorised method, installed from outside
// through tm_set_methods) and the packed matrix, owned by the handle; a null
// matrix means no translation (applying copies the coefficients).
//
// Module state, per process: the last tm_dim and its block index table, the
// generator method (1 = exact series) and the largest order (tm_top). Kernels
// (tm_apply, tm_neg, tm_ident, tm_product's sums) allocate nothing and
// report nothing.
#pragma once

#include <gmp.h>

struct translation_handle {
  float R;        // distance as the caller gave it, signed
  int count;      // tm_dim(N)
  mpf_ptr factor; // factorised form (count GMP floats), null unless method 2
  double *matrix; // packed matrix, null = identity
};

// ---------------------------------------------------------------------------
// Handles

// Zero distance and count, no factor array, no matrix.
void tm_init(translation_handle *h);
// Frees the factor array and the matrix; zeroes count and R. Safe on an
// initialised, empty handle.
void tm_free(translation_handle *h);

// ---------------------------------------------------------------------------
// Layout

// Number of packed values of order N (1, 8, 33 for N = 1, 2, 3); 0 for N < 1.
int tm_dim(int N);
// Calls f(n, l, n', l', mn, offset) for every stored block of order N in
// storage order, each block holding mn + 1 = min(l, l') + 1 values from
// offset on: the one walk of the layout, shared by the kernels and the
// generators.
template <class F>
inline void tm_for_each_block(int N, F f) {
  int pos = 0;
  for (int n = 1; n <= N; n++)
    for (int np = 1; np <= n; np++)
      for (int l = 0; l < n; l++)
        for (int lp = 0; lp < np; lp++) {
          int mn = l < lp ? l : lp;
          f(n, l, np, lp, mn, pos);
          pos += mn + 1;
        }
}
// The D x D block index table of order N, row-major: entry
// [row(n, l) D + row(n', l')] for n' <= n is the offset of that block; entries
// with n' > n are 0. Kept for the last N asked; null when memory is short.
const int *tm_table(int N);
// Offset of the block that serves (n, l), (n', l') in either order.
int tm_index(int N, int n, int l, int np, int lp);
// 1 when n >= n', else (-1)^(l + l').
int tm_sign(int N, int n, int l, int np, int lp);
// The full-matrix factor from input (n, l, m) to output (n', l', m), m >= 0,
// m <= min(l, l').
double tm_value(int N, int n, int l, int np, int lp, int m, const double *T);

// ---------------------------------------------------------------------------
// Kernels on packed matrices

// Negates every block with l + l' odd: the reverse translation. Nothing for
// N < 0.
void tm_neg(int N, double *T);
// The identity: 1 in the blocks ((n, l), (n, l)), 0 elsewhere.
void tm_ident(int N, double *T);
// out = M in for one anlm vector of order N; in and out distinct.
void tm_apply(int N, const double *T, const double *in, double *out);
// The packed matrix of the composition of translations A and B (truncated
// matrix product), accumulated in double-double and rounded once.
void tm_product(int N, const double *A, const double *B, double *out);
// A dense D x D slice of |m| = m, row-major by row number (zeroed first):
// out[row(a) D + row(a')] = M(a', a).
void tm_unpack_m(int N, int m, const double *T, double *out);

// ---------------------------------------------------------------------------
// Applying handles

// out = translation of in: the factorised form when the handle has one (kind
// 1 GTO, else ETO), a copy when it has no matrix, else tm_apply.
void tm_mult(int N, int kind, const translation_handle *h, const double *in, double *out);
void tm_mult_gto(int N, const translation_handle *h, const double *in, double *out);
void tm_mult_eto(int N, const translation_handle *h, const double *in, double *out);
// nsets consecutive vectors of anlm_size(N) doubles, set by set; nothing for
// nsets <= 0.
void trn_gto(int nsets, int N, const translation_handle *h, const double *in, double *out);
void trn_eto(int nsets, int N, const translation_handle *h, const double *in, double *out);
// Copies the handle's matrix (tm_dim(N) values); the identity when it has
// none; a factorised handle is reported and gives the identity.
void tm_copy(int N, const translation_handle *h, double *out);

// ---------------------------------------------------------------------------
// Diagnostics

// "K[%d,%d, %d,%d, %d] = %12.3e\n" per stored element with n, n' >= nmin.
void tm_print(int nmin, int N, const double *T);
// "T[%d,%d, %d,%d, %d] = %12.3e\n" over all row pairs through tm_value.
void tm_print_all(int nmin, int N, const double *T);

// ---------------------------------------------------------------------------
// Retrieval

// Fills the handle with the translation by R (signed, in Angstrom) of order N
// (1..33) in basis kind (1 GTO, else ETO; also the cache file kind). With the
// matrix cache on, |R| is cut to a distance key: the matrices of its whole
// Angstroms and of its hundredths (0, 10, 20, 25, 30, ..., 75, 80, 90) come
// from the cache or the series and are composed; |R| below 0.1 leaves no
// matrix. With the cache off, the matrix is computed for exactly |R|. Returns
// 1, or 0 when memory ran short (the handle is then empty).
int tm_get(int N, int kind, translation_handle *h, double R);
int tm_get_gto(int N, translation_handle *h, double R);
int tm_get_eto(int N, translation_handle *h, double R);
// The distance key of |R|: key = (int)(float(100 |R|) + 0.1), whole = key /
// 100, hundredths = key % 100 cut to a multiple of 10 unless a multiple of 25.
int tm_key(double R, int *whole, int *hundredths);
// Sets the generator method (0 quadrature, 1 exact series, 2 factorised) when
// it is 0, 1 or 2; returns the previous method.
int tm_mode(int method);
// The largest order a cached matrix is made for, and the largest distance
// (Angstrom): a docking's separations end at 63.9 A.
enum { TM_MAX_ORDER = 33 };
constexpr double TM_MAX_R = 64.0;
// Computes and stores every matrix the cached path can need up to Rmax, for
// both bases: wholes 1..(int)Rmax, hundredths 10..90, 25 and 75. Refused with
// "Cannot make integrals: Disc cache is not enabled.\n" unless the cache is on,
// and with an error naming N and Rmax when N lies outside 1..TM_MAX_ORDER or
// Rmax outside (0, TM_MAX_R] (returns -1); else the method in force before
// its final restore.
int tm_make(int N, double Rmax);
// Largest order the machine's memory allows, decided and reported once.
int tm_top(void);
// The rule of tm_top for a memory of mb MB: 25 below 65, 33 above 120, else 30.
int tm_top_for(int mb);

// ---------------------------------------------------------------------------
// Other generator methods

// The quadrature (method 0) and factorised (method 2) generators live in their
// own module, which installs them here. Until it does, asking for them falls
// back to the exact series with "Translation method %d is not available.\n".
struct tm_methods {
  void (*gto_num)(int N, double *T, double R);  // method 0, packed matrix of |R|
  void (*eto_num)(int N, double *T, double R);
  mpf_ptr (*gto_factor)(int N, double R);       // method 2, tm_dim(N) GMP floats
  mpf_ptr (*eto_factor)(int N, double R);
  void (*gto_apply)(int N, mpf_srcptr F, const double *in, double *out);
  void (*eto_apply)(int N, mpf_srcptr F, const double *in, double *out);
  void (*free_tables)(void);                    // called by tm_bits
};
// Copies the table (null members stay unavailable); null uninstalls all.
void tm_set_methods(const tm_methods *m);
// The installed table (members may be null).
const tm_methods *tm_get_methods(void);
