// Distance-dependent integral tables of the exact translation series.
//
// For each distance the translation series needs one table of integrals; the
// rest of the series (normalisations, Laguerre coefficients, coupling
// coefficients) does not depend on the distance. The tables are GMP float
// arrays (vok_mp.h) at the default precision in force when the call begins
// (set by the caller with mp_bits: 160 bits for the GTO series, 192 for ETO),
// owned by the caller, who frees them with vok_mp_free and the count given
// back. x is the scaled distance: R / (2 sqrt(s)) for the GTO basis (s its
// radial scale, hnl_scale) and t R for the ETO basis (t = tnl_scale); x^2
// enters as the double product x x.
//
//   B = mp_bkj: B[k (3N-1) + j] = x^k j! L_j^(k+1/2)(x^2), k = 0..2N-2,
//       j = 0..3N-2, with the generalised Laguerre polynomials L.
//   D = mp_dkjn: D[(k N + q)(2N+1) + i], k = 0..2N, q = 0..N-1, i = 0..2N,
//       = sum over s = 0..min(q, i-k) of (-1)^(q+s) C(q, s) x^k
//         theta_(i-k-s)(x) / (2^(i-s+1) (i-s+1)!),
//       with the reverse Bessel polynomials theta_0 = 1, theta_1 = x + 1,
//       theta_(t+1) = (2t+1) theta_t + x^2 theta_(t-1); entries with
//       i + 2 < k + 2q (and i < k) are 0.
//   E = mp_dkj: exp(-x^2) times B's formula, k, j = 0..2N-2.
// N >= 1; the factorials reach 3N-2 and 2N+1, within the ledger's 170.
#pragma once

#include <gmp.h>

// Table B; ncols = 3N-1, count = (2N-1)(3N-1).
mpf_ptr mp_bkj(int N, int *ncols, int *count, double x);
// Table D; rowlen = 2N+1, blocklen = N(2N+1), count = N(2N+1)^2.
mpf_ptr mp_dkjn(int N, int *rowlen, int *blocklen, int *count, double x);
// Table D rounded to doubles in a guarded block (free with vok_vm_free).
double *dkjn_mp(int N, int *rowlen, int *blocklen, double x);
// Table E; ncols = 2N-1, count = (2N-1)^2. Re-applies the ledger precision.
mpf_ptr mp_dkj(int N, int *ncols, int *count, double x);
// Table E rounded to doubles in a guarded block.
double *dkj_mp(int N, int *ncols, double x);
