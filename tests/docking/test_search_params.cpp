// Search settings: default blocks, correlation factors and their scales, the
// search buffer size from the sample sets, FFT sizes for angular steps and the
// block-offset table.
#include "../runtime/vok_capture.h"
#include "vok_search_params.h"
#include "vok_vm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

const double kPi = 3.141592653589793;
double rad(double degrees) { return degrees * kPi / 180.0; }

// The start blocks' FFT sizes, as tabulated for their steps. The docking
// block's sizes are those of its steps; the matching block keeps coarser
// receptor and ligand grids than its steps would give.
TEST(SearchDefaults, FftSizesOfTheStartBlocks) {
  struct row {
    const char *name;
    const search_params *block;
    double steps[3];       // receptor, ligand, alpha, degrees
    int sizes[3];          // the block's FFT sizes
    int from_steps[3];     // vok_fft_bandlimit of the steps
  } rows[] = {
      {"ds", &ds, {7.5, 7.5, 5.5}, {24, 24, 32}, {24, 24, 32}},
      {"ss", &ss, {45.0, 15.0, 5.6}, {8, 12, 32}, {12, 12, 32}},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    const search_params &p = *r.block;
    const double steps[3] = {p.receptor_stepsize, p.ligand_stepsize, p.alpha_stepsize};
    const int sizes[3] = {p.receptor_bandlimit, p.ligand_bandlimit, p.alpha_bandlimit};
    for (int k = 0; k < 3; k++) {
      EXPECT_EQ(steps[k], r.steps[k]) << k;
      EXPECT_EQ(sizes[k], r.sizes[k]) << k;
      EXPECT_EQ(vok_fft_bandlimit(rad(r.steps[k])), r.from_steps[k]) << k;
    }
    // The twist is sampled over a full turn at twice its band limit.
    EXPECT_EQ(p.alpha_samples, 64);
  }
}

TEST(CorrelationFactors, StartValuesGiveTheStartScales) {
  vok_correlation_reset();
  const correlation_factors *f = vok_correlation();
  EXPECT_DOUBLE_EQ(f->es_scale, -0.7);
  EXPECT_DOUBLE_EQ(f->ee_scale, 6.0302926809374995);
  EXPECT_DOUBLE_EQ(f->pp_scale, 20.92);
  EXPECT_DOUBLE_EQ(f->q, 11.0);
  EXPECT_DOUBLE_EQ(f->f, 0.6);
}

TEST(CorrelationFactors, EachSetterSetsItsFactorScaleAndSaysSo) {
  struct row {
    void (*set)(double);
    const char *said;
    double correlation_factors::*factor;
    double correlation_factors::*scale;  // null: no scale follows
    double scale_per_unit;
  } rows[] = {
      {anlm_cross_t, "Setting Factor T = 2.50\n", &correlation_factors::t, &correlation_factors::ee_scale,
       6.0302926809374995},
      {anlm_cross_z, "Setting Factor Z = 2.50\n", &correlation_factors::z, &correlation_factors::pp_scale, 4.184},
      {anlm_cross_g, "Setting Factor G = 2.50\n", &correlation_factors::g, &correlation_factors::es_scale, -0.001},
      {anlm_cross_f, "Setting Factor F = 2.50\n", &correlation_factors::f, nullptr, 0},
      {anlm_cross_e, "Setting Factor E = 2.50\n", &correlation_factors::e, nullptr, 0},
      {anlm_cross_p, "Setting Factor P = 2.50\n", &correlation_factors::p, nullptr, 0},
      {anlm_cross_q, "Setting Factor Q = 2.50\n", &correlation_factors::q, nullptr, 0},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.said);
    vok_correlation_reset();
    correlation_factors before = *vok_correlation();
    message_capture cap;
    r.set(2.5);
    const correlation_factors *f = vok_correlation();
    EXPECT_EQ(cap.text(), r.said);
    EXPECT_DOUBLE_EQ(f->*r.factor, 2.5);
    if (r.scale) {
      EXPECT_DOUBLE_EQ(f->*r.scale, 2.5 * r.scale_per_unit);
    }
    // Nothing else moves.
    for (double correlation_factors::*other :
         {&correlation_factors::t, &correlation_factors::z, &correlation_factors::f, &correlation_factors::e,
          &correlation_factors::g, &correlation_factors::q, &correlation_factors::p}) {
      if (other != r.factor) {
        EXPECT_EQ(f->*other, before.*other);
      }
    }
  }
  vok_correlation_reset();
}

// n (beta, gamma) pairs with beta spread evenly over [0, pi], the poles
// included, as the platonic sets have them.
std::vector<float> sample_set(int n) {
  std::vector<float> s(2 * (size_t)n);
  for (int i = 0; i < n; i++) {
    s[2 * i] = n > 1 ? (float)(kPi * i / (n - 1)) : 0.0f;
    s[2 * i + 1] = (float)(0.1 * i);
  }
  return s;
}

TEST(DockerRange, SizesTheBufferFromTheSamplesInRange) {
  const double full = kPi + 0.001;
  struct row {
    const char *name;
    int nr, nl;
    double rr, rl;
    int expected;
  } rows[] = {
      {"full ranges of 812 each: 158 x 158 rounded up", 812, 812, full, full, 25000},
      {"642 each: 141 x 141", 642, 642, full, full, 20000},
      {"1442 each is capped", 1442, 1442, full, full, 30000},
      {"ranges of 0 give none, raised to the floor", 812, 812, 0.0, 0.0, 10000},
      {"an empty set counts as none in range", 0, 812, full, full, 10000},
      {"half the ligand's betas: 158 x 79", 812, 812, full, kPi / 2, 13000},
      {"1442 beside half of 812: 200 x 79", 1442, 812, full, kPi / 2, 16000},
      // Past the table the factor grows with the set: 216 x 79.
      {"1692 beside half of 812", 1692, 812, full, kPi / 2, 18000},
  };
  for (const row &r : rows) {
    std::vector<float> ar = sample_set(r.nr), al = sample_set(r.nl);
    EXPECT_EQ(vok_docker_range(ar.data(), r.nr, al.data(), r.nl, r.rr, r.rl), r.expected) << r.name;
  }
}

TEST(DockerRange, ABetaEqualToTheRangeCounts) {
  // Four samples, betas 0, 1, 2, 3: a range of exactly 2 takes three.
  std::vector<float> four = {0, 0, 1, 0, 2, 0, 3, 0}, all = sample_set(812);
  // 141 x 3 / 4 = 105, times 158 = 16590 -> 17000; without the boundary
  // sample it would be 70 x 158 = 11060 -> 12000.
  EXPECT_EQ(vok_docker_range(four.data(), 4, all.data(), 812, 2.0, kPi + 0.001), 17000);
}

TEST(FftBandlimit, NearestTabulatedStepWithEarlierEntriesWinningTies) {
  struct row {
    double degrees;
    int size;
  } rows[] = {
      {7.5, 24}, {5.5, 32}, {15.0, 12}, {8.0, 22},
      {13.5, 16},  // halfway between 12 and 15
      {11.0, 18},  // halfway between 10 and 12
      {2.0, 32},   {30.0, 12}, {45.0, 12}, {7.6, 24},
  };
  for (const row &r : rows) EXPECT_EQ(vok_fft_bandlimit(rad(r.degrees)), r.size) << r.degrees << " degrees";
}

TEST(LumvMake, BlocksOfEachLFollowOneAnother) {
  for (int L : {0, 1, 2, 5, 32}) {
    SCOPED_TRACE("L = " + std::to_string(L));
    int64_t held = vok_vm_total();
    int32_t *t = nullptr;
    int total = lumv_make(L, &t);
    ASSERT_NE(t, nullptr);
    int64_t sum = 0;
    for (int l = 0; l <= L; l++) sum += (int64_t)(2 * l + 1) * (2 * l + 1) * (2 * l + 1);
    EXPECT_EQ(total, sum);
    EXPECT_EQ(t[0], 0);
    // Entry l^2 + l + m runs in storage order, so each block starts where the
    // one before it ends and the last ends at the total.
    for (int e = 1; e < (L + 1) * (L + 1); e++) {
      int l = (int)std::sqrt((double)(e - 1));
      EXPECT_EQ(t[e] - t[e - 1], (2 * l + 1) * (2 * l + 1)) << "entry " << e;
    }
    EXPECT_EQ(t[L * L + 2 * L] + (2 * L + 1) * (2 * L + 1), total);
    vok_vm_free(t);
    EXPECT_EQ(vok_vm_total(), held);
  }
  int32_t *t = nullptr;
  EXPECT_EQ(lumv_make(2, &t), 153);
  EXPECT_EQ(std::vector<int32_t>(t, t + 9), (std::vector<int32_t>{0, 1, 10, 19, 28, 53, 78, 103, 128}));
  vok_vm_free(t);
}

TEST(LumvMake, ANegativeOrderIsAnError) {
  message_capture cap;
  int32_t *t = (int32_t *)&cap;
  EXPECT_EQ(lumv_make(-1, &t), -1);
  EXPECT_EQ(t, nullptr);
  EXPECT_NE(cap.text().find("*Error* "), std::string::npos);
}

}  // namespace
