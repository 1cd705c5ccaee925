// Twist evaluation: the energy of a receptor-ligand pairing as a Fourier
// series in the twist angle alpha, and the minima over the twist circle.
//
// With the receptor vector a fixed and the ligand vector b turned about z by
// alpha (b rotated by (alpha, 0, 0), so the ligand's full turn is
// Rz(alpha) Ry(beta) Rz(gamma)), a turn about z mixes only the pair (m, -m)
// of each (n, l): for m > 0, b'(m) = b(m) cos m alpha - b(-m) sin m alpha and
// b'(-m) = b(m) sin m alpha + b(-m) cos m alpha. So
//   a . b'(alpha) = sum over k = 0..N-1 of C_k cos k alpha + S_k sin k alpha,
//   C_k = sum a(k) b(k) + a(-k) b(-k),  S_k = sum a(-k) b(k) - a(k) b(-k),
// summed over every (n, l) with l >= k (C_0 = S_0 = sum a(0) b(0)). The
// reductions compute C and S; the twist scans evaluate the series at the n
// equally spaced twists k ala, ala = 2 pi / n, by direct sums over the
// cosine and sine rows of a twist_table or, for a full circle of a long
// series, by the FFT of vok_fft (whose tables alloc_alpha_cache prepares).
//
// A twist window of span indices (odd) is the centred run around alpha = 0:
// indices 0..span/2 and n - span/2..n-1; span = n is the full circle.
//
// The table-taking kernels (twist_table_*, twist_series, the reductions, the
// minimum scanner and picker) read no module state and allocate nothing, so
// the matcher calls them with its own tables; the vok_twist_ and
// alloc_alpha_cache functions work on the docking run state `dock`.
#pragma once

#include "vok_dock_state.h"

// --- Twist tables ------------------------------------------------------------
// Builds t for n twists and |m| <= m_range (the previous rows freed first):
// rows of cos(m k ala) and sin(m k ala). 0, or -1 (reported; t empty).
int twist_table_build(twist_table *t, int n, int m_range);
// Frees the rows; t empty.
void twist_table_free(twist_table *t);

// Builds t for n twists and |m| <= m_range and, for n = 32, 64, 128 or 256,
// the FFT tables of 2^5..2^8 points. 0 or -1 (reported).
int twist_cache_build(twist_table *t, int n, int m_range);
// twist_cache_build of the run's tables at the run's m_range.
int alloc_alpha_cache(int n);
// Frees the run's twist tables (the FFT tables stay until vok_fft_free).
void free_alpha_cache(void);

// The odd span of twist indices that covers the range: 1 for range <= 0.01,
// n for range >= 2 pi, else 2 (q / 2) + 1 with q = trunc(range / (2 ala)).
int num_alpha_samples(int n, double range);

// --- Series ------------------------------------------------------------------
// sum over i < n of a[i] b[i]; 0 for n < 1.
double local_prod(int n, const double *a, const double *b);
// E[k] = sum over j < N of fc[j] cos(j k ala) + fs[j] sin(j k ala) for the k
// of the window (only those are written), from t's rows. N above
// t->m_range + 1 is cut to it.
void twist_series(const twist_table *t, int N, int span, const double *fc, const double *fs, double *E);
// The series of the window from t's rows, or by vok_fft_fs when the window
// is the full circle (span = t->n), N > fft_above (the order from which the
// FFT pays; the docker and the matcher's passes switch at different orders)
// and the FFT tables hold t->n points. Only 32, 64, 128 and 256 twists have
// such tables; any other count is summed directly.
void twist_series_fft(const twist_table *t, int N, int span, int fft_above, const double *fc, const double *fs,
                      double *E);
// The run's twist scan: with the FFT mode positive, a full circle (span = n),
// N > 15 and FFT tables of n points, the series by vok_fft_fs; otherwise
// twist_series on the run's table.
void vok_twist_scan(int N, int n, int span, const double *fc, const double *fs, double *E);
// Window entries of s_twist (series of shape set 0 in fsh1, fsh2), e_twist
// (the sum over shape sets 1..h-1 and the c electrostatic sets in fsc1,
// fsc2; untouched when there are none) and t_twist (s_twist, plus e_twist
// when h >= 2 or c >= 1). Sets advance by N in the series arrays.
void vok_twist_search(int h, int c, int N, int n, int span);

// --- Reductions ----------------------------------------------------------------
// Work arrays c, s of 2N-1 doubles (indexed m + N - 1) are zeroed and filled;
// cosine and sine get N coefficients each.
// One pair: c[m] += a(m) b(m), s[m] += a(m) b(-m).
void vok_matcher_reduce(int N, const double *a, const double *b, double *c, double *s, double *cosine,
                        double *sine);
// The cross pair a1 . b2' + a2 . b1': c[m] += a1(m) b2(m) + a2(m) b1(m),
// s[m] += a1(m) b2(-m) + a2(m) b1(-m).
void vok_basic_reduce(int N, const double *a1, const double *a2, const double *b1, const double *b2, double *c,
                      double *s, double *cosine, double *sine);
// vok_basic_reduce for each of `sets` consecutive sets: inputs advance by
// nv, outputs by N.
void vok_docker_reduce(int sets, int N, const double *a1, const double *a2, const double *b1, const double *b2,
                       double *c, double *s, double *cosine, double *sine);
// N(N+1)(2N+1)/6 counted by walking the n, l, m loops.
int vok_reduce_count(int N);

// --- Minima over the twist circle ------------------------------------------------
// The lowest energy of the window: index 0 first, then 1..n-1 (full circle)
// or 1..span/2 and n-span/2..n-1; only a strictly lower energy replaces the
// minimum, so the first lowest in that order wins.
void vok_min_scanner(int n, int span, const double *E, int *index, double *minimum);
// Clears n flags and sets flags[k] = 1 at the local minima of the window:
// walking from its first index (0 on the full circle, n - span/2 otherwise,
// wrapping at n), an index reached by a strict decrease becomes the
// candidate, the first step that does not decrease flags the candidate, and
// a candidate left at the end of a window is flagged (at the end of the full
// circle only when it lies below index 0). The first index starts as the
// candidate (on the full circle only when E[0] <= E[n-1]). span < 2 flags
// index 0 only.
void vok_min_picker(int n, int span, const double *E, unsigned char *flags);
