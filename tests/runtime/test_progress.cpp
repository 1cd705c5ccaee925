// The progress and abort hook.
#include "vok_progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sys/wait.h>
#include <unistd.h>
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

// A job opens a computation around its search, which opens its own: only
// the outermost start and end reach the window, so the panel stays up
// through the clustering after the search.
TEST_F(Progress, OnlyTheOutermostStartAndEndReachTheCallback) {
  vok_progress_start();
  vok_progress_start();
  vok_progress1(3, 0.5);
  vok_progress_end();
  vok_progress1(1, 1.0);
  vok_progress_end();
  std::vector<int> stages;
  for (const report &r : reports) stages.push_back(r.stage);
  EXPECT_EQ(stages, (std::vector<int>{-1, 3, 1, 0}));
}

// The flag: raised by the Abort call or a callback's answer, heard by every
// later report of the computation with or without a callback, lowered only
// by the next outermost start, and never heard outside a computation.
TEST_F(Progress, TheAbortFlagHoldsUntilTheNextComputation) {
  EXPECT_EQ(vok_progress_aborted(), 0);
  vok_progress_start();
  answer = 1;
  EXPECT_EQ(vok_progress1(3, 0.1), 1);
  answer = 0;
  EXPECT_EQ(vok_progress_aborted(), 1) << "a callback's answer raises the flag";
  EXPECT_EQ(vok_progress1(3, 0.2), 1);
  vok_progress_callback(nullptr);
  EXPECT_EQ(vok_progress2(2, 1, 2), 1);
  vok_progress_callback(recorder);
  vok_progress_end();
  EXPECT_EQ(vok_progress_aborted(), 0) << "outside a computation";
  vok_progress_start();
  EXPECT_EQ(vok_progress_aborted(), 0) << "lowered by the next start";
  vok_progress_abort();
  EXPECT_EQ(vok_progress_aborted(), 1);
  EXPECT_EQ(vok_progress_poll(), 1);
  vok_progress_end();
}

// A poll sends the last stage report again, and before any the first phase
// at 0: never a start, which would lower the window's flag.
TEST_F(Progress, APollRepeatsTheLastStageReport) {
  vok_progress_start();
  vok_progress_poll();
  vok_progress2(4, 1, 4);
  vok_progress_poll();
  vok_progress_end();
  ASSERT_EQ(reports.size(), 5u);
  EXPECT_EQ(reports[1].stage, 5);
  EXPECT_EQ(reports[1].percent, 0);
  EXPECT_EQ(reports[3].stage, 4);
  EXPECT_EQ(reports[3].percent, 25);
}

// A worker task forked during the computation sees its lead's abort; it
// answers through its exit status (0 once it saw the flag).
TEST_F(Progress, AForkedTaskSeesItsLeadsAbort) {
  vok_progress_start();
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char c;
    close(go[1]);
    bool read_ok = read(go[0], &c, 1) == 1;  // the lead has raised the flag
    _exit(read_ok && vok_progress_aborted() ? 0 : 1);
  }
  close(go[0]);
  vok_progress_abort();
  ASSERT_EQ(write(go[1], "x", 1), 1);
  close(go[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the task did not see the flag";
  vok_progress_end();
}

TEST(ProgressWithoutCallback, NeverAsksToStop) {
  vok_progress_callback(nullptr);
  EXPECT_EQ(vok_progress_start(), -1);
  EXPECT_EQ(vok_progress1(1, 0.5), 0);
  EXPECT_EQ(vok_progress2(1, 1, 0), 0);
  EXPECT_EQ(vok_progress_end(), 0);
}

}  // namespace
