// Index sorts by byte radix, and run lengths of equal keys: see vok_sort.h.
//
// The radix sort is the classic least-significant-byte-first sort over the
// key's bytes, each pass a stable counting sort of the index array by one
// byte. One sequential sweep over the keys counts every byte position at
// once; a pass whose byte is the same in every key would leave the order as
// it is, so it is skipped.
#include "vok_sort.h"

#include "vok_system.h"
#include "vok_vm.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

// ---------------------------------------------------------------------------
// Byte radix sort

// Offsets of a key's bytes in memory, from the most significant to the least.
static const int sig4_big[4] = {0, 1, 2, 3};
static const int sig4_little[4] = {3, 2, 1, 0};
static const int sig8_big[8] = {0, 1, 2, 3, 4, 5, 6, 7};
static const int sig8_little[8] = {7, 6, 5, 4, 3, 2, 1, 0};

enum key_sign { KEY_UNSIGNED, KEY_SIGNED, KEY_REAL };

// Where the keys lie and how to read them.
struct radix_keys {
  const unsigned char *base;  // the first key
  size_t stride;              // bytes from one key to the next
  int width;                  // bytes per key, 4 or 8
  key_sign sign;
};

static const int *significance(int width) {
  int big = vok_endian() == 1;
  if (width == 8) return big ? sig8_big : sig8_little;
  return big ? sig4_big : sig4_little;
}

// One stable counting pass: src is scattered into dst by the byte at offset
// off of each key, xor flip; count is that byte's histogram.
static void radix_pass(const radix_keys *k, int off, unsigned flip, const int *count, int n,
                       const int *src, int *dst) {
  int pos[256];
  int sum = 0;
  for (int v = 0; v < 256; v++) {
    pos[v] = sum;
    sum += count[v];
  }
  const unsigned char *b = k->base + off;
  for (int i = 0; i < n; i++) {
    int x = src[i];
    unsigned v = b[(size_t)x * k->stride] ^ flip;
    dst[pos[v]++] = x;
  }
}

static int radix_sort(const radix_keys *k, int n, int *order) {
  if (n <= 0) return 0;
  int *work = (int *)vok_vm_get((size_t)n * sizeof(int));
  if (!work) return -1;
  const int *sig = significance(k->width);

  // Flipping the sign bit of the top byte (v > 127 -> v & 127, else v | 128)
  // puts the keys with the sign bit set first; for two's-complement integers
  // that alone gives the signed order.
  unsigned top_flip = k->sign == KEY_UNSIGNED ? 0 : 128;

  // count[s][v]: keys whose byte of significance s is v (top byte flipped).
  int count[8][256];
  memset(count, 0, sizeof(count[0]) * k->width);
  for (int i = 0; i < n; i++) {
    const unsigned char *key = k->base + (size_t)i * k->stride;
    count[0][key[sig[0]] ^ top_flip]++;
    for (int s = 1; s < k->width; s++) count[s][key[sig[s]]]++;
  }

  for (int i = 0; i < n; i++) order[i] = i;
  int *src = order, *dst = work;
  for (int s = k->width - 1; s >= 0; s--) {
    unsigned flip = s == 0 ? top_flip : 0;
    if (count[s][k->base[sig[s]] ^ flip] == n) continue;  // one bucket: nothing moves
    radix_pass(k, sig[s], flip, count[s], n, src, dst);
    std::swap(src, dst);
  }
  if (src != order) memcpy(order, src, (size_t)n * sizeof(int));
  vok_vm_free(work);

  // Sign and magnitude: the keys with the sign bit set now lead, ordered by
  // their magnitude bits, smallest first. Reversing that block ranks them
  // from the most negative up (and reverses the input order of equal ones).
  if (k->sign == KEY_REAL) {
    int neg = 0;
    for (int v = 0; v < 128; v++) neg += count[0][v];
    std::reverse(order, order + neg);
  }
  return 0;
}

static int sort_words(const void *keys, int n, size_t stride, key_sign sign, int *order) {
  radix_keys k = {(const unsigned char *)keys, stride, 4, sign};
  return radix_sort(&k, n, order);
}

// ---------------------------------------------------------------------------
// Run lengths

// The run of positions from i on whose keys are equal by same(first, prev, j).
template <class Same>
static int run_length(int i, int n, Same same) {
  if (i < 0 || i >= n) return 0;
  int j = i + 1;
  while (j < n && same(i, j - 1, j)) j++;
  return j - i;
}

static const double span_tolerance = 1e-6;

// ---------------------------------------------------------------------------
// Public functions

int vok_sortu(const uint32_t *keys, int n, int *order) {
  return sort_words(keys, n, sizeof(uint32_t), KEY_UNSIGNED, order);
}

int vok_sortl(const int32_t *keys, int n, int *order) {
  return sort_words(keys, n, sizeof(int32_t), KEY_SIGNED, order);
}

int vok_sortf(const float *keys, int n, int *order) {
  static_assert(sizeof(float) == 4, "32-bit floats");
  return sort_words(keys, n, sizeof(float), KEY_REAL, order);
}

int vok_sortd(const double *keys, int n, int *order) {
  static_assert(sizeof(double) == 8, "64-bit doubles");
  radix_keys k = {(const unsigned char *)keys, sizeof(double), 8, KEY_REAL};
  return radix_sort(&k, n, order);
}

int vok_sortj(const int32_t *records, int n, int stride, int *order) {
  if (stride < 1) stride = 1;
  return sort_words(records, n, (size_t)stride * sizeof(int32_t), KEY_SIGNED, order);
}

// Quicksort with an explicit stack of pending (low, high) ranges. The
// partition walks two ends towards each other with the pivot always at the
// end that stands still: whenever the pair is out of order they are swapped,
// which moves the pivot to the other end, and the other end starts moving.
// Where the ends meet is the pivot's place. The moving end carries over from
// one range to the next.
int vok_sortc(const char *const *strings, int n, int *order) {
  if (n <= 0) return 0;
  // Pending ranges are disjoint and hold two or more entries each, so n/2
  // pairs at most; the first range needs a pair even when n is 1.
  int *stack = (int *)vok_vm_get((size_t)(n < 2 ? 2 : n) * sizeof(int));
  if (!stack) return -1;
  for (int i = 0; i < n; i++) order[i] = i;

  int top = 0, j_moves = 1;
  stack[top++] = 0;
  stack[top++] = n - 1;
  while (top > 0) {
    int high = stack[--top], low = stack[--top];
    int i = low, j = high;
    while (i < j) {
      if (strcmp(strings[order[i]], strings[order[j]]) > 0) {
        std::swap(order[i], order[j]);
        j_moves = !j_moves;
      }
      if (j_moves) j--;
      else i++;
    }
    if (i - low >= 2) {
      stack[top++] = low;
      stack[top++] = i - 1;
    }
    if (high - i >= 2) {
      stack[top++] = i + 1;
      stack[top++] = high;
    }
  }
  vok_vm_free(stack);
  return 0;
}

int vok_spanl(const int32_t *keys, int i, int n) {
  return run_length(i, n, [keys](int first, int, int j) { return keys[j] == keys[first]; });
}

int vok_spani(const int32_t *keys, int i, int n) { return vok_spanl(keys, i, n); }

int vok_spanl_s(const int32_t *keys, int i, int n, const int *order) {
  return run_length(i, n, [keys, order](int first, int, int j) {
    return keys[order[j]] == keys[order[first]];
  });
}

int vok_spanf(const float *keys, int i, int n) {
  return run_length(i, n, [keys](int, int prev, int j) {
    return std::fabs((double)keys[j] - keys[prev]) <= span_tolerance;
  });
}

int vok_spanf_s(const float *keys, int i, int n, const int *order) {
  return run_length(i, n, [keys, order](int first, int, int j) {
    return std::fabs((double)keys[order[j]] - keys[order[first]]) <= span_tolerance;
  });
}
