// Two-lane double vectors for the expansion kernels.
//
// The kernels of this folder (dot products, the Wigner block products, the
// harmonic tables) run over short arrays of odd length, which the compiler's
// cheap vectoriser at -O2 leaves scalar. These few inline helpers spell the
// two-lane SSE2 form out with the compiler's vector extension, so the code is
// the same on every x86-64 and wider hardware can widen it. Loads and stores
// are unaligned; nothing here allocates or keeps state.
#pragma once

typedef double v2d __attribute__((vector_size(16)));
// The same vector seen through an unaligned, aliasing pointer, for loads and
// stores straight from double arrays (a memcpy would make the register
// variable addressable and keep it in memory).
typedef double v2d_mem __attribute__((vector_size(16), aligned(8), may_alias));

inline v2d v2_load(const double *p) { return *(const v2d_mem *)p; }
inline void v2_store(double *p, v2d v) { *(v2d_mem *)p = v; }
inline v2d v2_set1(double x) { return v2d{x, x}; }
inline v2d v2_zero(void) { return v2d{0.0, 0.0}; }
inline double v2_hsum(v2d v) { return v[0] + v[1]; }

// Sum of a[i] b[i] over n values with four running partial sums, so the adds
// do not wait on each other.
inline double v2_dot(int n, const double *a, const double *b) {
  v2d s0 = v2_zero(), s1 = v2_zero();
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    s0 += v2_load(a + i) * v2_load(b + i);
    s1 += v2_load(a + i + 2) * v2_load(b + i + 2);
  }
  if (i + 2 <= n) {
    s0 += v2_load(a + i) * v2_load(b + i);
    i += 2;
  }
  double s = v2_hsum(s0 + s1);
  if (i < n) s += a[i] * b[i];
  return s;
}

// a b + c, fused where the target has the instruction. Without it (the plain
// x86-64 baseline) std::fma is a library call per element, which would cost
// more than the loop it sits in, so the product is rounded once more instead.
inline double fused_madd(double a, double b, double c) {
#ifdef __FMA__
  return __builtin_fma(a, b, c);
#else
  return a * b + c;
#endif
}
