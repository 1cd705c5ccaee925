// Factorials and exact factorial ratios.
//
// The expansion mathematics needs factorials, half-integer Gamma values and
// long ratios of factorials far beyond the range where numerator and
// denominator could be formed separately. This module owns three cached
// tables, built completely on first use and kept for the process:
//   fac    k! for k = 0..170 in double (the high parts of hfac),
//   hfac   k! for k = 0..170 in double-double,
//   rfac2  (1/2)(3/2)...(n - 1/2) = Gamma(n + 1/2) / sqrt(pi), n = 0..132,
// and the factorial ledger: one process-wide accumulator of integer
// exponents, one per integer k = 0..512, with the primes up to 509. A ratio
// is recorded by a run of entry calls and read by exactly one sp_ans, which
// factorises every entry into primes, multiplies the primes out in
// double-double and clears the ledger for the next ratio. A ratio whose
// numerator and denominator are integers below 2^106 comes out exact.
//
// Entry calls take a sign first: -1 divides by the quantity, any other value
// multiplies by it; each returns the sign it applied (+1 or -1). A factor 0
// or 1 is not represented (an entry at 0 counts as 1). A negative factor,
// which only sp_fall2 can meet, is entered by its magnitude and its sign is
// kept beside the ledger and applied by sp_ans. Out of range, an entry call
// reports through vok_err and leaves the ledger unchanged; a table lookup
// reports and returns 1. The tables may be consulted between entries (their
// first build sets pending entries aside). Single-threaded: a run of entries
// and its sp_ans must not interleave with another ratio (forked tasks have
// their own copy).
#pragma once

#include "vok_dd.h"

// ---------------------------------------------------------------------------
// The ledger

// Creates the ledger (exponents and primes) once; every entry call calls it.
void init_sp(void);
// n!, for 0 <= n <= 512.
int sp_fac(int sign, int n);
// k to the power p, for 0 <= k <= 512.
int sp_pow(int sign, int k, int p);
// Rising product a(a+1)...(a+m-1), for a >= 0 and a+m-1 <= 512.
int sp_rise(int sign, int a, int m);
// Falling product a(a-1)...(a-m+1), for a-m+1 >= 0 and a <= 512.
int sp_fall(int sign, int a, int m);
// (1/2)(3/2)...(n - 1/2), for n >= 0 and 2n-1 <= 512.
int sp_rise2(int sign, int n);
// (a+1/2)(a-1/2)... m factors, for a >= 0, 2a+1 <= 512, m >= 0 and every
// factor's magnitude within 512/2; factors below zero (m > a+1) keep their
// sign: a = 0, m = 3 gives (1/2)(-1/2)(-3/2) = 3/8.
int sp_fall2(int sign, int a, int m);
// The recorded ratio in double-double; 1 for an empty ledger. Clears it.
ddouble sp_ans(void);
// Prints the 97 primes of the ledger, one a line.
void print_primes(void);
// The ledger's factorisation step on any array of exponents by integer:
// moves the exponent of every composite up to top (at most 512) onto its
// factors, so that afterwards only primes hold exponents. primes lists the
// primes in ascending order and first is the index of 257 among them (the
// first prime whose only multiple up to 512 is itself). The exact ledger of
// vok_mp shares it.
void sp_fold_primes(int *exponents, int top, const int *primes, int first);

// ---------------------------------------------------------------------------
// Tables and products

// n! in double-double; outside 0..170 "Factorial out of range: %d\n" and 1.
ddouble hfac(int n);
// n! in double; outside 0..170 the same message and 1.
double fac(int n);
// (1/2)(3/2)...(n - 1/2); outside 0..132
// "Rising factorial out of range in rfac2(%d).\n" and 1.
double rfac2(int n);
// Gamma(n + 1/2) = rfac2(n) sqrt(pi).
double gam2(int n);
// Gamma(a + 1/2) / Gamma(b + 1/2).
double g2dg2(int a, int b);
// Gamma(a + 1/2) Gamma(b + 1/2).
double g2mg2(int a, int b);
// Falling product x(x-1)...(x-n+1); 1 for n < 1.
double ffac(int n, double x);
// Rising product x(x+1)...(x+n-1); 1 for n < 1.
double rfac(int n, double x);
// The same two products in double-double.
ddouble hffac(int n, ddouble x);
ddouble hrfac(int n, ddouble x);
// Generalised binomial coefficient: product over k = 1..n of (x+1-k)/k;
// 1 for n < 1.
double gbcf(int n, double x);
