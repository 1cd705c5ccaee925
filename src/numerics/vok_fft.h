// Power-of-two Fourier and Hartley transforms, and the twist-series evaluator.
//
// The docking search scores a receptor-ligand pairing at every twist angle at
// once: the score is a short Fourier series in the twist angle, wanted at
// N = 2^np equally spaced angles (N = 32 .. 256). This module keeps one set of
// transform tables for the current N, shared by every caller in the process
// between vok_fft_alloc and vok_fft_free (a forked task has its own copy):
// cos(pi k / N), +-sin(pi k / N) and the bit-reversal permutation of np bits,
// and two work arrays of N doubles. The tables come from the guarded
// allocator and belong to the module.
//
// vok_fft_fs evaluates a series by a fast Hartley transform when it is short
// enough for the grid (2 n < N) and by direct summation otherwise; with
// Hartley mode off (vok_fft_mode) it takes a complex radix-2 transform
// instead when n <= N. The Hartley path reads the constant term as
// (a[0] + b[0]) / 2 and the other paths as a[0], so callers store the constant
// term in both a[0] and b[0].
//
// The multi-dimensional transforms at the end need none of the module's
// tables (they share its kernels): interleaved (re, im) doubles in row-major
// order, the last dimension varying fastest, each dimension given as its
// log2 size. Every transform here is unscaled; dir 1 takes
// exp(+2 pi i k m / N), any other value exp(-2 pi i k m / N).
#pragma once

// Builds the tables for N = 2^np, 1 <= np <= 30; keeps them when np is the
// current one; releases the old tables first otherwise. np 0 only releases.
// 0, or -1 after a report (bad np, no memory; no tables are then held).
int vok_fft_alloc(int np);
// Releases the tables, if any.
void vok_fft_free(void);
// The current transform size N, 0 when no tables are held.
int vok_fft_size(void);

// f[j] = sum over k < n of a[k] cos(2 pi j k / N) + b[k] sin(2 pi j k / N),
// j = 0 .. N-1 (the constant term as said above). f holds N doubles and must
// not overlap a or b; n <= 0 gives zeros. 0, or -1 without tables.
int vok_fft_fs(int n, const double *a, const double *b, double *f);
// In-place complex transform of N points, unscaled. 0, or -1 without tables.
int vok_fft(int dir, double *re, double *im);
// mode 1 turns Hartley mode on (the start-up state), anything else off.
void vok_fft_mode(int mode);
// Kernels of the table-based and the multi-dimensional transforms, which take
// no module state. order[i] = i with its np low bits reversed, i < 2^np.
void vok_fft_bit_reversal(int np, int *order);
// Radix-2 butterflies in place on n = 2^k points (re, im) in bit-reversed
// order, unscaled. Entry k of the twiddle tables wr, wi is the cosine and the
// signed sine of the angle pi k / half (half a power of two, at least n/2);
// the sign of wi is the sign of the transform's exponent.
void vok_fft_butterflies(int n, int half, const double *wr, const double *wi, double *re, double *im);
// Exchanges two doubles.
void vok_swap(double *p, double *q);

// Reference evaluator for vok_fft_fs's Hartley path: the same Hartley
// sequence, transformed by plain O(N^2) summation. Needs 2 n <= N; 0 or -1.
int vok_do_fht_fs_ref(int n, const double *a, const double *b, double *f);
// Diagnostic: with N = 32, prints for every angle the direct sum, both series
// paths and vok_fft on 16 built-in coefficient pairs, then releases the
// tables. 0, or -1 when the tables could not be built.
int vok_fft_test(void);

// Multi-dimensional complex transforms of interleaved (re, im) doubles;
// log2dims[d] is the log2 size of dimension d. 0, or -1 after a report (bad
// sizes, no memory).
int vok_fft_nd(int ndims, const int *log2dims, int dir, double *data);
int vok_fft_1d(int np, int dir, double *data);
int vok_fft_2d(int np1, int np2, int dir, double *data);
int vok_fft_3d(int np1, int np2, int np3, int dir, double *data);
// The same transform with no tables at all: each stage's twiddles come from
// a recurrence started at that stage. Slow, small and independent of
// vok_fft_nd, so each checks the other. 0, or -1 after a report (bad sizes).
int vok_fft_ref(int ndims, const int *log2dims, int dir, double *data);
