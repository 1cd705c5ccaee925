// The progress and abort hook.
#include "vok_progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct report {
  int stage;
  float percent;
};

std::vector<report> reports;
int answer = 0;

int recorder(int stage, float percent) {
  reports.push_back({stage, percent});
  return answer;
}

struct Progress : ::testing::Test {
  void SetUp() override {
    reports.clear();
    answer = 0;
    vok_progress_callback(recorder);
  }
  void TearDown() override { vok_progress_callback(nullptr); }
};

TEST_F(Progress, FractionsRoundHalfUpWithinZeroToHundred) {
  struct row {
    double fraction;
    float percent;
  } rows[] = {
      {0.0, 0},     {0.004, 0},   {0.005, 1},   {0.5, 50},   {0.994, 99},
      {0.995, 100}, {1.0, 100},   {1.7, 100},   {-0.2, 0},   {-0.004, 0},
      {1e300, 100}, {-1e300, 0},  {NAN, 0},     {INFINITY, 100},
  };
  for (const row &r : rows) {
    reports.clear();
    vok_progress1(7, r.fraction);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].stage, 7);
    EXPECT_EQ(reports[0].percent, r.percent) << "fraction " << r.fraction;
  }
}

TEST_F(Progress, DoneOverTotal) {
  struct row {
    double done, total;
    float percent;
  } rows[] = {
      {3, 3, 100}, {1, 3, 33}, {2, 3, 67}, {0, 5, 0},
      {0, 0, 100}, {5, 0, 100},  // nothing to do is all done, never NaN
  };
  for (const row &r : rows) {
    reports.clear();
    vok_progress2(3, r.done, r.total);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].percent, r.percent) << r.done << " of " << r.total;
  }
}

TEST_F(Progress, StartAndEndFrameTheStagesAndPassTheAnswerBack) {
  answer = 1;
  EXPECT_EQ(vok_progress_start(), 1);
  EXPECT_EQ(vok_progress1(2, 0.5), 1);
  EXPECT_EQ(vok_progress_end(), 1);
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0].stage, -1);
  EXPECT_EQ(reports[0].percent, 0);
  EXPECT_EQ(reports[2].stage, 0);
  EXPECT_EQ(reports[2].percent, 100);
}

TEST(ProgressWithoutCallback, NeverAsksToStop) {
  vok_progress_callback(nullptr);
  EXPECT_EQ(vok_progress_start(), -1);
  EXPECT_EQ(vok_progress1(1, 0.5), 0);
  EXPECT_EQ(vok_progress2(1, 1, 0), 0);
  EXPECT_EQ(vok_progress_end(), 0);
}

}  // namespace
