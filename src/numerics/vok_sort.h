// Index sorts by byte radix, and run lengths of equal keys.
//
// The sorts leave the keys where they are and write into the caller's array
// order the permutation that ranks them: keys[order[0]] <= keys[order[1]] <=
// ... . Integer and floating keys go through a least-significant-byte-first
// radix sort: linear in n, no comparisons, stable. The host's byte order
// (vok_endian) decides which byte of a key in memory is which. For signed and
// floating keys the top byte is bucketed with its sign bit flipped, so that
// keys with the sign bit set come first; for floating keys that leading block
// (negative by their bits, -0.0 included) is then reversed so that it runs
// from the most negative up. Consequences the callers rely on: equal
// non-negative floats keep their input order, equal negative floats come out
// in reverse input order, and -0.0 sorts before +0.0.
//
// Each call takes one work array of n ints from the guarded allocator and
// releases it before returning; nothing is kept between calls, so the sorts
// may be called from any process at any time. n <= 0 returns at once and
// leaves order untouched. A sort returns 0, or -1 (order untouched) when its
// work memory could not be had.
//
// The run-length functions count equal keys in an already sorted sequence,
// either in array order or through an order permutation.
#pragma once

#include <cstdint>

// Unsigned 32-bit keys.
int vok_sortu(const uint32_t *keys, int n, int *order);
// Signed 32-bit keys.
int vok_sortl(const int32_t *keys, int n, int *order);
// Single-precision keys.
int vok_sortf(const float *keys, int n, int *order);
// Double-precision keys.
int vok_sortd(const double *keys, int n, int *order);
// Records of stride 32-bit words, ranked by their first word as a signed
// 32-bit key; stride 1 is vok_sortl.
int vok_sortj(const int32_t *records, int n, int stride, int *order);
// Strings by strcmp: a quicksort, not stable (equal strings may change order).
int vok_sortc(const char *const *strings, int n, int *order);

// Run lengths from position i of n: 0 when i is outside 0..n-1, 1 when i is
// the last position, else the number of consecutive keys from i on that equal
// the key at i.
// 32-bit integers in array order (vok_spani is the same count).
int vok_spanl(const int32_t *keys, int i, int n);
int vok_spani(const int32_t *keys, int i, int n);
// 32-bit integers visited through order: keys[order[i]], keys[order[i+1]], ...
int vok_spanl_s(const int32_t *keys, int i, int n, const int *order);
// Floats in array order; the run goes on while each key is within 1e-6 of
// the one before it (so a slow drift can make a long run).
int vok_spanf(const float *keys, int i, int n);
// Floats through order; the run goes on while each key is within 1e-6 of the
// run's first key.
int vok_spanf_s(const float *keys, int i, int n, const int *order);
