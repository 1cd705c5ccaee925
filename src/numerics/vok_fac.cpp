// Factorial tables and the factorial ledger.
#include "vok_fac.h"

#include <cmath>

#include "vok_log.h"
#include "vok_vm.h"

// ---------------------------------------------------------------------------
// The ledger: net exponent of every integer 0..512 in the pending ratio.

enum { LEDGER_TOP = 512, N_FAC = 171, N_RFAC2 = 133 };

static int ledger[LEDGER_TOP + 1];
static int *primes;        // the 97 primes 2..509, ascending
static int np1, np2;       // primes below 257 (54), primes up to 512 (97)
static int n_top;          // largest integer touched since the last sp_ans
static int ledger_sign = 1;  // product of the signs of negative factors

static int applied(int sign) { return sign == -1 ? -1 : 1; }

static void touch(int k) {
  if (k > n_top) n_top = k;
}

// Adds s to the exponent of every k = first, first + step, ..., last.
static void enter_run(int s, int first, int last, int step) {
  for (int k = first; k <= last; k += step) ledger[k] += s;
  touch(last);
}

// Trial division of every integer 2..512 by the integers from 3 up; even
// numbers above 2 are skipped.
static void find_primes(void) {
  primes = (int *)vok_vm_get((LEDGER_TOP + 1) * sizeof(int));
  if (!primes) return;
  int np = 0;
  primes[np++] = 2;
  for (int k = 3; k <= LEDGER_TOP; k += 2) {
    bool prime = true;
    for (int j = 3; j < k && prime; j++) prime = k % j != 0;
    if (!prime) continue;
    if (k < 257) np1 = np + 1;
    primes[np++] = k;
  }
  np2 = np;
  int *shrunk = (int *)vok_vm_mod(primes, (size_t)np * sizeof(int));
  if (shrunk) primes = shrunk;
}

// Numerator and denominator are multiplied out separately, and a ratio of
// large factorials can have a reduced numerator beyond the double range
// (200! / 3^300 = 5.6e231 has 1e328 above the line). Each side is therefore
// scaled down by 2^-512 whenever it passes 2^512, exactly, and the powers of
// two are restored on the quotient.
static ddouble keep_in_range(ddouble x, int &scale, int side) {
  const double big = 1.3407807929942597e+154;  // 2^512
  if (x.hi < big) return x;
  scale += side * 512;
  return {std::ldexp(x.hi, -512), std::ldexp(x.lo, -512)};
}

// ---------------------------------------------------------------------------
// Ledger operations

void init_sp(void) {
  if (!primes) find_primes();
}

int sp_fac(int sign, int n) {
  init_sp();
  if (n < 0 || n > LEDGER_TOP) {
    vok_err("Factorial out of range in sp_fac: %d\n", n);
    return applied(sign);
  }
  enter_run(applied(sign), 1, n, 1);
  return applied(sign);
}

int sp_pow(int sign, int k, int p) {
  init_sp();
  if (k < 0 || k > LEDGER_TOP) {
    vok_err("Power out of range in sp_pow: %d\n", k);
    return applied(sign);
  }
  ledger[k] += applied(sign) * p;
  touch(k);
  return applied(sign);
}

int sp_rise(int sign, int a, int m) {
  init_sp();
  if (a < 0 || a + m - 1 > LEDGER_TOP) {
    vok_err("Factorial out of range in sp_rise: %d,%d\n", a, m);
    return applied(sign);
  }
  enter_run(applied(sign), a, a + m - 1, 1);
  return applied(sign);
}

int sp_fall(int sign, int a, int m) {
  init_sp();
  if (a - m + 1 < 0 || a > LEDGER_TOP) {
    vok_err("Factorial out of range in sp_fall: %d,%d\n", a, m);
    return applied(sign);
  }
  enter_run(applied(sign), a - m + 1, a, 1);
  return applied(sign);
}

// (1/2)(3/2)...(n - 1/2) = 1 3 5 ... (2n - 1) / 2^n.
int sp_rise2(int sign, int n) {
  init_sp();
  if (n < 0 || 2 * n - 1 > LEDGER_TOP) {
    vok_err("Factorial out of range in sp_rise2: %d\n", n);
    return applied(sign);
  }
  int s = applied(sign);
  enter_run(s, 1, 2 * n - 1, 2);
  ledger[2] -= s * n;
  touch(2);
  return s;
}

// (a + 1/2)(a - 1/2)... m factors = (2a+1)(2a-1)...(2(a-m)+3) / 2^m. Once
// m > a + 1 the factors go below zero; each is entered by its magnitude and
// its sign joins ledger_sign, since a ratio's sign flips with every negative
// factor whether it multiplies or divides.
int sp_fall2(int sign, int a, int m) {
  init_sp();
  if (a < 0 || 2 * a + 1 > LEDGER_TOP) {
    vok_err("Factorial out of range in sp_fall2: %d\n", a);
    return applied(sign);
  }
  int last = 2 * (a - m) + 3;  // the smallest odd factor
  if (m < 0 || -last > LEDGER_TOP) {
    vok_err("Factorial out of range in sp_fall2: %d,%d\n", a, m);
    return applied(sign);
  }
  int s = applied(sign);
  for (int k = 2 * a + 1; k >= last; k -= 2) {
    ledger[k < 0 ? -k : k] += s;
    if (k < 0) ledger_sign = -ledger_sign;
    touch(k < 0 ? -k : k);
  }
  ledger[2] -= s * m;
  touch(2);
  return s;
}

ddouble sp_ans(void) {
  init_sp();
  ddouble num = dd_make(1.0), den = dd_make(1.0);
  int scale = 0;  // the result is num / den * 2^scale
  if (primes) {
    sp_fold_primes(ledger, n_top, primes, np1);
    for (int ip = 0; ip < np2 && primes[ip] <= n_top; ip++) {
      int p = primes[ip];
      int e = ledger[p];
      ledger[p] = 0;
      for (; e > 0; e--) num = keep_in_range(num * (double)p, scale, +1);
      for (; e < 0; e++) den = keep_in_range(den * (double)p, scale, -1);
    }
  }
  // Entries at 0 and 1 are never evaluated; clearing them keeps their
  // counts from growing without bound over a long run.
  ledger[0] = ledger[1] = 0;
  n_top = 0;
  ddouble r = num / den;
  r = {std::ldexp(r.hi, scale), std::ldexp(r.lo, scale)};
  if (ledger_sign < 0) r = dd_neg(r);
  ledger_sign = 1;
  return r;
}

void print_primes(void) {
  init_sp();
  for (int i = 0; primes && i < np2; i++) vok_msg("%d\n", primes[i]);
}

// Every composite p j is moved onto p and j, primes taken from 257 down and
// cofactors j from the top down, so each composite is split at its largest
// prime factor before its cofactor is visited and every exponent ends on a
// prime.
void sp_fold_primes(int *exponents, int top, const int *primes, int first) {
  for (int ip = first; ip >= 0; ip--) {
    int p = primes[ip];
    if (p > top) continue;
    for (int j = top / p; j >= 2; j--) {
      int e = exponents[p * j];
      if (e == 0) continue;
      exponents[p] += e;
      exponents[j] += e;
      exponents[p * j] = 0;
    }
  }
}

// ---------------------------------------------------------------------------
// Tables

static ddouble hfac_table[N_FAC];
static double fac_table[N_FAC];
static double rfac2_table[N_RFAC2];
static bool hfac_built, fac_built, rfac2_built;

static bool fac_in_range(int n) {
  if ((unsigned)n < N_FAC) return true;
  vok_err("Factorial out of range: %d\n", n);
  return false;
}

// The table is built through the ledger, possibly while a caller has a
// ratio half entered (fac called between its entries), so the pending
// entries are set aside and put back afterwards.
static void build_hfac_table(void) {
  init_sp();
  static int saved[LEDGER_TOP + 1];
  int saved_top = n_top, saved_sign = ledger_sign;
  for (int k = 0; k <= LEDGER_TOP; k++) saved[k] = ledger[k], ledger[k] = 0;
  n_top = 0;
  ledger_sign = 1;
  for (int k = 0; k < N_FAC; k++) {
    sp_fac(+1, k);
    hfac_table[k] = sp_ans();
  }
  for (int k = 0; k <= LEDGER_TOP; k++) ledger[k] = saved[k];
  n_top = saved_top;
  ledger_sign = saved_sign;
  hfac_built = true;
}

ddouble hfac(int n) {
  if (!hfac_built) build_hfac_table();
  return fac_in_range(n) ? hfac_table[n] : hfac_table[0];
}

double fac(int n) {
  if (!fac_built) {
    hfac(0);
    for (int k = 0; k < N_FAC; k++) fac_table[k] = hfac_table[k].hi;
    fac_built = true;
  }
  return fac_in_range(n) ? fac_table[n] : 1.0;
}

double rfac2(int n) {
  if (!rfac2_built) {
    rfac2_table[0] = 1.0;
    for (int j = 0; j + 1 < N_RFAC2; j++) rfac2_table[j + 1] = rfac2_table[j] * (j + 0.5);
    rfac2_built = true;
  }
  if ((unsigned)n < N_RFAC2) return rfac2_table[n];
  vok_err("Rising factorial out of range in rfac2(%d).\n", n);
  return 1.0;
}

static const double SQRT_PI = 1.7724538509055159;
static const double PI = 3.141592653589793;

double gam2(int n) { return rfac2(n) * SQRT_PI; }

double g2dg2(int a, int b) { return rfac2(a) / rfac2(b); }

double g2mg2(int a, int b) { return rfac2(a) * rfac2(b) * PI; }

// ---------------------------------------------------------------------------
// Products

double ffac(int n, double x) {
  double p = 1.0;
  for (int k = 0; k < n; k++) p *= x - k;
  return p;
}

double rfac(int n, double x) {
  double p = 1.0;
  for (int k = 0; k < n; k++) p *= x + k;
  return p;
}

ddouble hffac(int n, ddouble x) {
  ddouble p = dd_make(1.0);
  for (int k = 0; k < n; k++) p *= x - (double)k;
  return p;
}

ddouble hrfac(int n, ddouble x) {
  ddouble p = dd_make(1.0);
  for (int k = 0; k < n; k++) p *= x + (double)k;
  return p;
}

// Each factor is formed as x - (k - 1), never as (x + 1) - k: for small x the
// sum x + 1 rounds away the low bits of x before they can come back, so the
// k = 1 factor alone would lose about log10(1/x) digits.
double gbcf(int n, double x) {
  double p = 1.0;
  for (int k = 1; k <= n; k++) p *= (x - (k - 1)) / k;
  return p;
}
