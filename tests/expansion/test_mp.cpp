// The multiple-precision layer: precision save and restore, arrays, and the
// factorial ledger read back as exact rationals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "../runtime/vok_capture.h"
#include "vok_mp.h"

namespace {

std::string ratio_text(mpq_srcptr q) {
  char *s = mpq_get_str(nullptr, 10, q);
  std::string t(s);
  void (*gmp_free)(void *, size_t);
  mp_get_memory_functions(nullptr, nullptr, &gmp_free);
  gmp_free(s, strlen(s) + 1);
  return t;
}

// Records one ratio by its entry calls, then reads it exactly.
std::string ledger_ratio(void (*record)()) {
  mpq_t q;
  mpq_init(q);
  record();
  mpq_ans(q);
  std::string t = ratio_text(q);
  mpq_clear(q);
  return t;
}

// The precision GMP reports for a request of bits (whole limbs).
mp_bitcnt_t limb_prec(int bits) {
  mpf_t x;
  mpf_init2(x, (mp_bitcnt_t)bits);
  mp_bitcnt_t p = mpf_get_prec(x);
  mpf_clear(x);
  return p;
}

}  // namespace

// Runs first in the process: nothing has set a precision yet.
TEST(MpPrecision, FirstCallReturns256AndRestoreRoundTrips) {
  EXPECT_EQ(mp_bits(160), 256);
  EXPECT_EQ(mpf_get_default_prec(), limb_prec(160));
  EXPECT_EQ(mp_bits(0), 160);
  EXPECT_EQ(mpf_get_default_prec(), limb_prec(256));
  int old = mp_bits(192);
  mpf_set_default_prec(64);  // changed behind the ledger's back
  mp_fac(1, 3);              // every entry call re-applies the ledger's precision
  mpf_t r;
  mpf_init(r);
  mpf_ans(r);
  EXPECT_EQ(mpf_get_default_prec(), limb_prec(192));
  EXPECT_EQ(mpf_cmp_ui(r, 6), 0);
  mpf_clear(r);
  mp_bits(old);
  EXPECT_EQ(mpf_get_default_prec(), limb_prec(256));
}

TEST(MpPrecision, VersionIsTheLinkedLibrary) { EXPECT_STREQ(mp_version(), gmp_version); }

TEST(MpArrays, ValuesStartAtZeroWithTheDefaultPrecision) {
  int old = mp_bits(320);
  mpf_ptr a = vok_mp_get(5);
  // gmp.h declares operator<< for mpf pointers in libgmpxx, which the test
  // does not link: compare, never print, an mpf pointer.
  ASSERT_TRUE(a != nullptr);
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(mpf_sgn(a + i), 0);
    EXPECT_GE(mpf_get_prec(a + i), 320u);
    mpf_set_d(a + i, i + 0.5);
  }
  vok_mp_zero(a, 5);
  EXPECT_EQ(mpf_sgn(a + 4), 0);
  vok_mp_free(a, 5);
  vok_mp_free(nullptr, 3);
  mpq_ptr q = vok_mq_get(3);
  mpq_set_si(q + 2, -3, 7);
  vok_mq_zero(q, 3);
  EXPECT_EQ(ratio_text(q + 2), "0");
  vok_mq_free(q, 3);
  vok_mq_free(nullptr, 1);
  mp_bits(old);
}

TEST(MpLedger, RatiosComeOutExact) {
  struct row {
    const char *what;
    void (*record)();
    const char *want;
  } rows[] = {
      {"nothing recorded", [] {}, "1"},
      {"0!", [] { mp_fac(1, 0); }, "1"},
      {"10!/(5! 5!)", [] { mp_fac(1, 10), mp_fac(-1, 5), mp_fac(-1, 5); }, "252"},
      {"rise2(3)", [] { mp_rise2(1, 3); }, "15/8"},
      {"rise2(0)", [] { mp_rise2(1, 0); }, "1"},
      {"2^-3", [] { mp_pow(-1, 2, 3); }, "1/8"},
      {"6!/(3! 5 4) cancels", [] { mp_fac(1, 6), mp_fac(-1, 3), mp_pow(-1, 5, 1), mp_pow(-1, 4, 1); }, "6"},
      {"rise 7 8 9 / fall 9 8", [] { mp_rise(1, 7, 3), mp_fall(-1, 9, 2); }, "7"},
      {"170!/169!", [] { mp_fac(1, 170), mp_fac(-1, 169); }, "170"},
      {"composite powers 12^2/(2^4 3^2)", [] { mp_pow(1, 12, 2), mp_pow(-1, 2, 4), mp_pow(-1, 3, 2); }, "1"},
      {"large primes 167^2/163", [] { mp_pow(1, 167, 2), mp_pow(-1, 163, 1); }, "27889/163"},
  };
  for (auto &r : rows) EXPECT_EQ(ledger_ratio(r.record), r.want) << r.what;
  // A ratio that cancelled leaves nothing behind for the next one.
  EXPECT_EQ(ledger_ratio([] {}), "1");
}

TEST(MpLedger, FloatAnswerIsTheRatioAtTheCallersPrecision) {
  mpf_t r, want;
  mpf_init2(r, 400);
  mpf_init2(want, 400);
  mp_fac(1, 60);
  mp_rise2(-1, 40);
  mpf_ans(r);
  // 60! / rise2(40) = 60! 2^40 / 79!!
  mpz_t num, den;
  mpz_inits(num, den, (mpz_ptr)0);
  mpz_fac_ui(num, 60);
  mpz_mul_2exp(num, num, 40);
  mpz_2fac_ui(den, 79);
  mpf_set_z(want, num);
  mpf_t d;
  mpf_init2(d, 400);
  mpf_set_z(d, den);
  mpf_div(want, want, d);
  mpf_sub(want, want, r);
  mpf_div(want, want, r);
  EXPECT_LT(std::fabs(mpf_get_d(want)), 1e-70);
  mpz_clears(num, den, (mpz_ptr)0);
  mpf_clears(r, want, d, (mpf_ptr)0);
}

TEST(MpLedger, OutOfRangeEntriesAreReportedAndRecordNothing) {
  struct row {
    void (*record)();
    const char *message;
  } rows[] = {
      {[] { mp_fac(1, 171); }, "*Error* Factorial out of range in mp_fac: 171\n"},
      {[] { mp_fac(1, -1); }, "*Error* Factorial out of range in mp_fac: -1\n"},
      {[] { mp_rise(1, 160, 12); }, "*Error* Factorial out of range in mp_rise: 160,12\n"},
      {[] { mp_fall(-1, 4, 6); }, "*Error* Factorial out of range in mp_fall: 4,6\n"},
      {[] { mp_rise2(1, 86); }, "*Error* Factorial out of range in mp_rise2: 86\n"},
      {[] { mp_pow(1, 171, 1); }, "*Error* Power out of range in mp_pow: 171\n"},
  };
  for (auto &r : rows) {
    message_capture cap;
    mp_fac(1, 4);  // recorded before the bad entry: kept
    r.record();
    EXPECT_EQ(cap.text(), r.message);
    EXPECT_EQ(ledger_ratio([] {}), "24") << r.message;
  }
  EXPECT_EQ(mp_fac(-1, 2), -1);
  EXPECT_EQ(mp_fac(7, 2), 1);
  EXPECT_EQ(ledger_ratio([] {}), "1");
}
