// Alternative translation generators: quadrature (method 0) and the
// factorised form (method 2).
//
// Both give the same translation as the exact series (vok_tm_series.h) by
// other routes, and are installed into the translation module with
// tm_alt_install, after which tm_mode(0) or tm_mode(2) selects them in
// tm_get (vok_tm.h). The running program keeps the exact series.
//
// Quadrature. A z-translation is diagonal in reciprocal space: with the
// Fourier-Bessel transforms R~_nl(q) = integral of R_nl(r) j_l(q r) r^2 dr,
//   M(a', a)[m] = sum over k of (-1)^((k+l-l')/2 + l + l' + m) A(L, J, k, m)
//                 (2/pi) integral of q^2 R~_nl(q) R~_n'l'(q) j_k(q |R|) dq
// (A the coupling table of vok_tm_coupling.h, k = |l-l'|..l+l' in steps of
// 2), which is the overlap matrix of the move by -|R|, the orientation of the
// series. The transforms are closed forms: a GTO function transforms into
// itself, R~ = (-1)^(n-l-1) sqrt(pi/2) s^3/2 h_nl(s q) (s = hnl_scale), and
// an ETO function into the rational basis, R~ = sqrt(pi/2) p_nl(q) with
// p_factor = t (vok_pnl.h). The q-integral is a sum over 200 points evenly
// spaced in ln q from 1e-4 up to about sqrt(400/s) (GTO) or sqrt(100/t)
// (ETO), where the integrands have died away (the ETO transforms only as
// q^-(l+4), which bounds that method to about 1e-7).
//
// Factorised form. Writing each radial function as its Laguerre polynomial,
// the series becomes M = H^T V H for each (l, m): H changes the radial index
// n to the power index j of exp(-rho^2/2) rho^(l+2j) (GTO) or
// exp(-rho/2) rho^(l+j) (ETO), H(n, l, j) = d(n, l) c(n, l, j) / sqrt(2)
// with the series' normalisations d and Laguerre coefficients c, and V, the
// translation between power functions, has the packed layout of a
// translation matrix with j + l + 1 in place of n. The power basis is far
// from orthogonal and its sums cancel heavily, so V, H and every application
// stay in GMP floats (the series precisions: GTO 160 bits, ETO 192); an
// application costs some tm_dim(N) multiple-precision products.
//
// Owned state: H for each basis (6545 GMP floats, built on first use at the
// series precision), and the coupling table rounded to doubles with its block
// offsets for the largest order asked; tm_alt_free (installed as the
// translation module's free_tables hook, run by tm_bits) frees them. Not
// re-entrant; forked tasks have their own copies.
#pragma once

#include <gmp.h>

// ---------------------------------------------------------------------------
// Method 0: quadrature

// The packed matrix (tm_dim(N) doubles, vok_tm.h) of order N, 1..33, for the
// move by -R, R >= 0 in Angstrom, in the GTO (ETO) basis, with a message of
// the time taken. T is left zero when memory is short, and untouched for an
// order outside 1..33 (each after a message).
void tm_gto_num(int N, double *T, double R);
void tm_eto_num(int N, double *T, double R);

// ---------------------------------------------------------------------------
// Method 2: factorised form

// V of the power bases for the scaled distance x (GTO: R / (2 sqrt(s)),
// ETO: t R), for the move by -R: tm_dim(N) GMP floats at the precision in
// force (free with vok_mp_free and tm_dim(N)); null when memory is short or
// N is outside 1..33.
mpf_ptr ts_gto(int N, double x);
mpf_ptr ts_eto(int N, double x);
// The factor array of a handle for the signed distance R: ts_gto (ts_eto) of
// |R|, parity-negated for R > 0 so that it moves by +R, at the series
// precision, with a message of the time taken.
mpf_ptr tv_gto(int N, double R);
mpf_ptr tw_eto(int N, double R);
// out = H^T F H in: one anlm vector of order N translated by the factor
// array F of tv_gto (tw_eto); in and out may be the same array. A null F, an
// order outside 1..33 or a lack of memory leaves out untouched (a message
// for the first two).
void tv_apply(int N, mpf_srcptr F, const double *in, double *out);
void tw_apply(int N, mpf_srcptr F, const double *in, double *out);

// Kernels of the factorised form, on GMP float arrays at the precision in
// force. tm_neg_mpf and tm_apply_mpf are the twins of tm_neg and tm_apply
// (same layout, same parity rule; out cleared first, in and out distinct).
void tm_neg_mpf(int N, mpf_ptr F);
void tm_apply_mpf(int N, mpf_srcptr F, mpf_srcptr in, mpf_ptr out);
// The change of radial index in one anlm-shaped vector: to the power index
// (out(j+l+1, l, m) = sum over n of H(n, l, j) in(n, l, m)) and back
// (out(n, l, m) = sum over j of H(n, l, j) in(j+l+1, l, m)); in and out
// distinct. False when H cannot be made.
int anlm_to_ajlm_gto(int N, mpf_srcptr in, mpf_ptr out);
int ajlm_to_anlm_gto(int N, mpf_srcptr in, mpf_ptr out);
int anlm_to_ajlm_eto(int N, mpf_srcptr in, mpf_ptr out);
int ajlm_to_anlm_eto(int N, mpf_srcptr in, mpf_ptr out);
// The tables H of each basis, n <= 33, entry (n, l, j) at
// (n-1)n(n+1)/6 + l(2n-l+1)/2 + j; built once; null when memory is short.
mpf_srcptr hnlj_init(void);
mpf_srcptr cnlj_init(void);

// ---------------------------------------------------------------------------
// Installation

// Frees the tables of this module (they are rebuilt on next use).
void tm_alt_free(void);
// Installs both methods and tm_alt_free into the translation module.
void tm_alt_install(void);
