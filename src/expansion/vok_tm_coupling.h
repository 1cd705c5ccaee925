// The coupling-coefficient table of the translation series, its file
// "vok_wigner.asc", and the working precisions of the series.
//
// The translation series couples the angular parts of two radial-angular
// functions through
//   A(L, J, k, m) = sqrt((2L+1)(2J+1)) C(L 0, J 0; k 0) C(L m, J -m; k 0)
// for L >= J >= 0, |L-J| <= k <= L+J with L+J+k even, m = 0..J (vok_cg.h).
// The table keeps one GMP float per coefficient in the order L = 0..N-1,
// J = 0..L, k ascending, m = 0..J, ljk_dim(N) of them; the table of a smaller
// order is a prefix of a larger one. Its numbers are made at the ETO series
// precision and computed with temporaries at the coupling precision.
//
// With the matrix cache on (vok_cache.h), the table is read from
// "vok_wigner.asc" in the cache directory when that file holds enough
// numbers, and written there after it is computed: a count line "%d", then
// one number a line in GMP's base-10 form with all significant digits.
// A missing file, or one with too few numbers, means silent recomputation; a
// bad number is reported, and the table recomputed and the file rewritten.
//
// State, per process: the table, its index and its order (0 = none), and the
// three precisions: GTO series 160 bits, ETO series 192, coupling 256.
#pragma once

#include <gmp.h>

// Working precisions in bits.
int tm_bits_gto(void);
int tm_bits_eto(void);
int tm_bits_coupling(void);
// Sets all three (no checks; the caller frees the tables made at the old ones).
void tm_set_bits(int gto, int eto, int coupling);

// Number of coefficients for order N: 1, 6, 20 for N = 1, 2, 3; 0 for N <= 0.
int ljk_dim(int N);
// Makes sure the table covers order N (rebuilt whole for a larger N); 1, or 0
// when memory is short.
int ljkm_init(int N);
// Frees the table and its index; the order becomes 0.
void ljkm_free(void);
// The order the table covers (0 when none).
int ljkm_order(void);
// The coefficient A(L, J, |L-J|, 0), L >= J, L below the order; the next
// k follows after J+1 values. Null when the table does not cover L.
mpf_srcptr ljkm_first(int L, int J);
// Writes "vok_wigner.asc" for order N into the cache directory; 1 written.
int wcc_write(int N);
