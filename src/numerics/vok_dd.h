// Double-double numbers: Vok's extended precision.
//
// A ddouble is a pair of doubles (hi, lo) whose exact sum is the value, kept
// normalised so that |lo| <= ulp(hi) / 2; it carries about 106 significant
// bits (some 32 decimal digits) with the exponent range of a double.
// Converting to double takes the high part. x86-64's long double has only 64
// bits of mantissa, too few for the exact factorial ratios and the square-root
// tables, so the arithmetic here is built from error-free transformations:
// Knuth's two-sum for additions and Dekker's product (or one fused
// multiply-add where the compiler targets hardware that has one) for
// multiplications. Everything is inline: these are the inner operations of
// the factorial ledger, the extended matrix twins and the expansion series.
//
// Plain values, copied freely; nothing is allocated or reported. Division by
// zero and overflow give non-finite parts, as in double.
#pragma once

#include <cmath>

struct ddouble {
  double hi, lo;
};

// ---------------------------------------------------------------------------
// Error-free transformations of doubles

// s + e = a + b exactly (Knuth), no condition on the magnitudes.
inline ddouble dd_two_sum(double a, double b) {
  double s = a + b;
  double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// s + e = a + b exactly, given |a| >= |b| (Dekker's fast two-sum).
inline ddouble dd_quick_two_sum(double a, double b) {
  double s = a + b;
  return {s, b - (s - a)};
}

// p + e = a * b exactly.
inline ddouble dd_two_prod(double a, double b) {
  double p = a * b;
#ifdef __FMA__
  return {p, std::fma(a, b, -p)};
#else
  // Dekker: split each factor into two 26-bit halves so that every partial
  // product is exact. Factors near the top of the range would overflow in the
  // split, so they are scaled down by 2^-28 first and the halves scaled back.
  auto split = [](double x, double &h, double &l) {
    const double splitter = 134217729.0;  // 2^27 + 1
    if (std::fabs(x) > 6.69692879491417e+299) {
      double xs = x * 3.7252902984619140625e-09;  // 2^-28
      double t = splitter * xs;
      h = t - (t - xs);
      l = xs - h;
      h *= 268435456.0;  // 2^28
      l *= 268435456.0;
    } else {
      double t = splitter * x;
      h = t - (t - x);
      l = x - h;
    }
  };
  double ah, al, bh, bl;
  split(a, ah, al);
  split(b, bh, bl);
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
#endif
}

// ---------------------------------------------------------------------------
// Construction and conversion

inline ddouble dd_make(double x) { return {x, 0.0}; }
// The pair hi + lo renormalised (any magnitudes).
inline ddouble dd_make2(double hi, double lo) { return dd_two_sum(hi, lo); }
inline double dd_to_double(ddouble a) { return a.hi; }

// ---------------------------------------------------------------------------
// Arithmetic

inline ddouble dd_neg(ddouble a) { return {-a.hi, -a.lo}; }

// Sum with both low parts carried, accurate to about 2^-106 relative.
inline ddouble dd_add(ddouble a, ddouble b) {
  ddouble s = dd_two_sum(a.hi, b.hi);
  ddouble t = dd_two_sum(a.lo, b.lo);
  s.lo += t.hi;
  s = dd_quick_two_sum(s.hi, s.lo);
  s.lo += t.lo;
  return dd_quick_two_sum(s.hi, s.lo);
}

inline ddouble dd_add_d(ddouble a, double b) {
  ddouble s = dd_two_sum(a.hi, b);
  s.lo += a.lo;
  return dd_quick_two_sum(s.hi, s.lo);
}

inline ddouble dd_sub(ddouble a, ddouble b) { return dd_add(a, dd_neg(b)); }

inline ddouble dd_mul(ddouble a, ddouble b) {
  ddouble p = dd_two_prod(a.hi, b.hi);
  p.lo += a.hi * b.lo + a.lo * b.hi;
  return dd_quick_two_sum(p.hi, p.lo);
}

inline ddouble dd_mul_d(ddouble a, double b) {
  ddouble p = dd_two_prod(a.hi, b);
  p.lo += a.lo * b;
  return dd_quick_two_sum(p.hi, p.lo);
}

// Long division in three partial quotients, each taken from the high parts
// of the remainder.
inline ddouble dd_div(ddouble a, ddouble b) {
  double q1 = a.hi / b.hi;
  ddouble r = dd_sub(a, dd_mul_d(b, q1));
  double q2 = r.hi / b.hi;
  r = dd_sub(r, dd_mul_d(b, q2));
  double q3 = r.hi / b.hi;
  return dd_add_d(dd_quick_two_sum(q1, q2), q3);
}

inline ddouble dd_div_d(ddouble a, double b) { return dd_div(a, dd_make(b)); }

inline ddouble dd_abs(ddouble a) { return a.hi < 0.0 || (a.hi == 0.0 && a.lo < 0.0) ? dd_neg(a) : a; }

// -1, 0 or +1 as a < b, a == b, a > b (lexicographic on normalised pairs).
inline int dd_cmp(ddouble a, ddouble b) {
  if (a.hi != b.hi) return a.hi < b.hi ? -1 : 1;
  if (a.lo != b.lo) return a.lo < b.lo ? -1 : 1;
  return 0;
}

inline bool dd_isfinite(ddouble a) { return std::isfinite(a.hi) && std::isfinite(a.lo); }

// ---------------------------------------------------------------------------
// Operators, so that kernels read like their formulas

inline ddouble operator-(ddouble a) { return dd_neg(a); }
inline ddouble operator+(ddouble a, ddouble b) { return dd_add(a, b); }
inline ddouble operator+(ddouble a, double b) { return dd_add_d(a, b); }
inline ddouble operator+(double a, ddouble b) { return dd_add_d(b, a); }
inline ddouble operator-(ddouble a, ddouble b) { return dd_sub(a, b); }
inline ddouble operator-(ddouble a, double b) { return dd_add_d(a, -b); }
inline ddouble operator-(double a, ddouble b) { return dd_add_d(dd_neg(b), a); }
inline ddouble operator*(ddouble a, ddouble b) { return dd_mul(a, b); }
inline ddouble operator*(ddouble a, double b) { return dd_mul_d(a, b); }
inline ddouble operator*(double a, ddouble b) { return dd_mul_d(b, a); }
inline ddouble operator/(ddouble a, ddouble b) { return dd_div(a, b); }
inline ddouble operator/(ddouble a, double b) { return dd_div_d(a, b); }
inline ddouble operator/(double a, ddouble b) { return dd_div(dd_make(a), b); }
inline ddouble &operator+=(ddouble &a, ddouble b) { return a = dd_add(a, b); }
inline ddouble &operator+=(ddouble &a, double b) { return a = dd_add_d(a, b); }
inline ddouble &operator-=(ddouble &a, ddouble b) { return a = dd_sub(a, b); }
inline ddouble &operator*=(ddouble &a, ddouble b) { return a = dd_mul(a, b); }
inline ddouble &operator*=(ddouble &a, double b) { return a = dd_mul_d(a, b); }
inline ddouble &operator/=(ddouble &a, ddouble b) { return a = dd_div(a, b); }
inline bool operator<(ddouble a, ddouble b) { return dd_cmp(a, b) < 0; }
inline bool operator>(ddouble a, ddouble b) { return dd_cmp(a, b) > 0; }
inline bool operator<=(ddouble a, ddouble b) { return dd_cmp(a, b) <= 0; }
inline bool operator>=(ddouble a, ddouble b) { return dd_cmp(a, b) >= 0; }
inline bool operator==(ddouble a, ddouble b) { return dd_cmp(a, b) == 0; }
inline bool operator!=(ddouble a, ddouble b) { return dd_cmp(a, b) != 0; }
