// Multiple-precision arrays, the default precision and exact factorial ratios.
#include "vok_mp.h"

#include <cstdio>

#include "vok_fac.h"
#include "vok_log.h"
#include "vok_vm.h"

enum {
  MP_TOP = 512,        // the ledger holds exponents of 0..512
  MP_ARG = 170,        // entry arguments stop here
  MP_PRIMES_MAX = 100, // room for the primes up to 509 (97 of them)
};

static int nbits = 256;

// The ledger: factors[v] is the exponent of the integer v (positive in the
// numerator); only prime indices are multiplied in, 0 and 1 never are.
static int factors[MP_TOP + 1];
static int primes[MP_PRIMES_MAX];
static int np1 = 0, np2 = 0;  // primes below 257; all primes
static int n_top = 0;         // largest index touched since the last answer
static int ledger_built = 0;

// ---------------------------------------------------------------------------
// Ledger helpers

static void build_ledger(void) {
  np2 = 0;
  primes[np2++] = 2;
  for (int v = 3; v <= MP_TOP; v += 2) {
    int prime = 1;
    for (int d = 3; d * d <= v && prime; d += 2) prime = v % d != 0;
    if (prime) primes[np2++] = v;
  }
  np1 = 0;
  while (primes[np1] < 257) np1++;
  ledger_built = 1;
}

static int ledger_sign(int sign) { return sign == -1 ? -1 : 1; }

// Adds s to the exponents of lo, lo + step, ..., hi.
static void ledger_run(int s, int lo, int hi, int step) {
  for (int v = lo; v <= hi; v += step) factors[v] += s;
  if (hi > n_top) n_top = hi;
}

// Multiplies the prime powers out exactly into numerator and denominator and
// clears the ledger.
static void ledger_product(mpz_ptr num, mpz_ptr den) {
  sp_fold_primes(factors, n_top, primes, np1);
  mpz_t pw;
  mpz_init(pw);
  mpz_set_ui(num, 1);
  mpz_set_ui(den, 1);
  for (int i = 0; i < np2 && primes[i] <= n_top; i++) {
    int p = primes[i], e = factors[p];
    if (e == 0) continue;
    mpz_ui_pow_ui(pw, (unsigned long)p, (unsigned long)(e > 0 ? e : -e));
    mpz_mul(e > 0 ? num : den, e > 0 ? num : den, pw);
  }
  mpz_clear(pw);
  for (int v = 0; v <= MP_TOP; v++) factors[v] = 0;
  n_top = 0;
}

// ---------------------------------------------------------------------------
// Arrays

mpf_ptr vok_mp_get(int n) {
  mpf_ptr a = (mpf_ptr)vok_vm_get_0(sizeof(__mpf_struct) * (size_t)(n > 0 ? n : 0));
  if (!a) return nullptr;
  for (int i = 0; i < n; i++) mpf_init(a + i);
  return a;
}

void vok_mp_free(mpf_ptr a, int n) {
  if (!a) return;
  for (int i = 0; i < n; i++) mpf_clear(a + i);
  vok_vm_free(a);
}

void vok_mp_zero(mpf_ptr a, int n) {
  for (int i = 0; i < n; i++) mpf_set_ui(a + i, 0);
}

mpq_ptr vok_mq_get(int n) {
  mpq_ptr q = (mpq_ptr)vok_vm_get_0(sizeof(__mpq_struct) * (size_t)(n > 0 ? n : 0));
  if (!q) return nullptr;
  for (int i = 0; i < n; i++) mpq_init(q + i);
  return q;
}

void vok_mq_free(mpq_ptr q, int n) {
  if (!q) return;
  for (int i = 0; i < n; i++) mpq_clear(q + i);
  vok_vm_free(q);
}

void vok_mq_zero(mpq_ptr q, int n) {
  for (int i = 0; i < n; i++) mpq_set_ui(q + i, 0, 1);
}

// ---------------------------------------------------------------------------
// Precision and version

int mp_bits(int bits) {
  int old = nbits > 0 ? nbits : 256;
  nbits = bits < 1 ? 256 : bits;
  mpf_set_default_prec((mp_bitcnt_t)nbits);
  return old;
}

int init_mp(void) {
  mp_bits(nbits);
  if (!ledger_built) build_ledger();
  return 1;
}

// Each part is kept below 1000, so the text always fits its 12 bytes.
const char *mp_version(void) {
  static char text[12];
  snprintf(text, sizeof text, "%d.%d.%d", __GNU_MP_VERSION % 1000, __GNU_MP_VERSION_MINOR % 1000,
           __GNU_MP_VERSION_PATCHLEVEL % 1000);
  return text;
}

// ---------------------------------------------------------------------------
// The ledger

int mp_fac(int sign, int n) {
  init_mp();
  int s = ledger_sign(sign);
  if (n < 0 || n > MP_ARG) {
    vok_err("Factorial out of range in mp_fac: %d\n", n);
    return s;
  }
  ledger_run(s, 1, n, 1);
  return s;
}

int mp_rise(int sign, int a, int n) {
  init_mp();
  int s = ledger_sign(sign);
  if (a < 0 || a + n - 1 > MP_ARG) {
    vok_err("Factorial out of range in mp_rise: %d,%d\n", a, n);
    return s;
  }
  ledger_run(s, a, a + n - 1, 1);
  return s;
}

int mp_fall(int sign, int a, int n) {
  init_mp();
  int s = ledger_sign(sign);
  if (a - n + 1 < 0 || a > MP_ARG) {
    vok_err("Factorial out of range in mp_fall: %d,%d\n", a, n);
    return s;
  }
  ledger_run(s, a - n + 1, a, 1);
  return s;
}

// 1 3 5 ... (2n-1) over 2^n: the odd numbers, and n factors of 2 the other way.
int mp_rise2(int sign, int n) {
  init_mp();
  int s = ledger_sign(sign);
  if (n < 0 || 2 * n - 1 > MP_ARG) {
    vok_err("Factorial out of range in mp_rise2: %d\n", n);
    return s;
  }
  ledger_run(s, 1, 2 * n - 1, 2);
  factors[2] -= s * n;
  if (n_top < 2) n_top = 2;
  return s;
}

int mp_pow(int sign, int p, int k) {
  init_mp();
  int s = ledger_sign(sign);
  if (p < 0 || p > MP_ARG) {
    vok_err("Power out of range in mp_pow: %d\n", p);
    return s;
  }
  factors[p] += s * k;
  if (p > n_top) n_top = p;
  return s;
}

void mpf_ans(mpf_ptr result) {
  init_mp();
  mpz_t num, den;
  mpz_init(num);
  mpz_init(den);
  ledger_product(num, den);
  mpf_t fn, fd;
  mpf_init(fn);
  mpf_init(fd);
  mpf_set_z(fn, num);
  mpf_set_z(fd, den);
  mpf_div(result, fn, fd);
  mpf_clear(fn);
  mpf_clear(fd);
  mpz_clear(num);
  mpz_clear(den);
}

void mpq_ans(mpq_ptr result) {
  init_mp();
  mpz_t num, den;
  mpz_init(num);
  mpz_init(den);
  ledger_product(num, den);
  mpq_set_num(result, num);
  mpq_set_den(result, den);
  mpq_canonicalize(result);
  mpz_clear(num);
  mpz_clear(den);
}
