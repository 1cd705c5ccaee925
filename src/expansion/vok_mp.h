// Multiple-precision arrays, the default precision and exact factorial ratios.
//
// The exact translation series and the coupling coefficients are summed in
// GMP floats and rounded to double only at the end. This module is the thin
// layer they share:
//   - arrays of n GMP floats (or rationals) back to back in one guarded block,
//     each value 0 at the default precision in force when the array is made;
//     the count is not stored, so whoever frees or zeroes it passes the same n;
//   - the process-wide default precision: mp_bits sets it and returns the
//     previous value, which callers pass back to restore it (160 bits for the
//     GTO series, 192 for the ETO series, 256 for the coupling coefficients
//     and when nothing was set);
//   - the multiple-precision factorial ledger: exponents of the integers
//     0..512, with the 97 primes up to 509. A ratio is recorded by a run of
//     entry calls (sign -1 divides, any other value multiplies; each returns
//     the sign applied) and read by exactly one mpf_ans or mpq_ans, which
//     folds composites onto primes, multiplies the primes out exactly in
//     integers and clears the ledger. Entry arguments stop at 170.
// An out-of-range entry is reported through vok_err and records nothing.
// Single-threaded: one ratio at a time (forked tasks have their own copy).
// It is the twin of the double-double ledger of vok_fac.h; they share nothing.
#pragma once

#include <gmp.h>

// ---------------------------------------------------------------------------
// Arrays (nothing is done for n < 1 beyond allocating or freeing the block)

// n GMP floats, each 0; null when memory is short.
mpf_ptr vok_mp_get(int n);
// Clears the n values and frees the block; null is ignored.
void vok_mp_free(mpf_ptr a, int n);
void vok_mp_zero(mpf_ptr a, int n);
// n GMP rationals, each 0/1.
mpq_ptr vok_mq_get(int n);
void vok_mq_free(mpq_ptr q, int n);
void vok_mq_zero(mpq_ptr q, int n);

// ---------------------------------------------------------------------------
// Precision and version

// Sets the default precision to bits (below 1: 256); returns the previous
// setting (256 before any call).
int mp_bits(int bits);
// Re-applies the ledger's precision and builds the ledger on first use.
int init_mp(void);
// "major.minor.patch" of the GMP the program was built with (static text).
const char *mp_version(void);

// ---------------------------------------------------------------------------
// The ledger

// n!, 0 <= n <= 170.
int mp_fac(int sign, int n);
// a(a+1)...(a+n-1), a >= 0 and a+n-1 <= 170.
int mp_rise(int sign, int a, int n);
// a(a-1)...(a-n+1), a-n+1 >= 0 and a <= 170.
int mp_fall(int sign, int a, int n);
// (1/2)(3/2)...(n-1/2) = 1 3 5 ... (2n-1) / 2^n, n >= 0 and 2n-1 <= 170.
int mp_rise2(int sign, int n);
// p^k, 0 <= p <= 170, any k.
int mp_pow(int sign, int p, int k);
// The recorded ratio into an initialised float (at its own precision); 1 for
// an empty ledger. Clears the ledger.
void mpf_ans(mpf_ptr result);
// The recorded ratio as an exact canonical rational. Clears the ledger.
void mpq_ans(mpq_ptr result);
