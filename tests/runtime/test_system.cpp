// Environment readers, timers, elapsed-time texts and the home-directory check.
#include "vok_capture.h"
#include "vok_child.h"
#include "vok_system.h"
#include "vok_test_util.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <unistd.h>

TEST(Environment, IntegerValuesMustBeAllDigits) {
  struct {
    const char *value;
    int expect;
  } cases[] = {{"12", 12}, {"-3", 5}, {" 7", 5}, {"7x", 5}, {"", 5}, {"NULL", 5}, {"0", 0}};
  for (auto c : cases) {
    setenv("VOK_TEST_INT", c.value, 1);
    EXPECT_EQ(vok_int_env("VOK_TEST_INT", 5), c.expect) << "'" << c.value << "'";
  }
  unsetenv("VOK_TEST_INT");
  EXPECT_EQ(vok_int_env("VOK_TEST_INT", 5), 5);
  EXPECT_EQ(vok_int_env("", 5), 5);
  EXPECT_EQ(vok_int_env(nullptr, 5), 5);
}

TEST(Environment, BooleanWords) {
  struct {
    const char *value;
    int def, expect;
  } cases[] = {{"YES", 0, 1}, {"y", 0, 1}, {"True", 0, 1}, {"t", 0, 1}, {"F", 1, 0},
               {"no", 1, 0},  {"N", 1, 0}, {"false", 1, 0}, {"2", 0, 1}, {"0", 1, 0},
               {"abc", 1, 0}, {"NuLL", 1, 1}, {"null", 0, 0}};
  for (auto c : cases) {
    setenv("VOK_TEST_BOOL", c.value, 1);
    EXPECT_EQ(vok_bool_env("VOK_TEST_BOOL", c.def), c.expect) << c.value;
  }
  unsetenv("VOK_TEST_BOOL");
  EXPECT_EQ(vok_bool_env("VOK_TEST_BOOL", 1), 1);
  EXPECT_EQ(vok_bool_env("VOK_TEST_BOOL", 0), 0);
}

TEST(Environment, TextValuesAndDefaults) {
  unsetenv("VOK_TEST_TEXT");
  EXPECT_STREQ(vok_getenv("VOK_TEST_TEXT"), "");
  EXPECT_STREQ(vok_null_env("VOK_TEST_TEXT"), "NULL");
  EXPECT_STREQ(vok_char_env("VOK_TEST_TEXT", "dflt"), "dflt");
  vok_putenv("VOK_TEST_TEXT", "NULL");
  EXPECT_STREQ(vok_char_env("VOK_TEST_TEXT", "dflt"), "dflt");
  vok_putenv("VOK_TEST_TEXT", "/data");
  EXPECT_STREQ(vok_getenv("VOK_TEST_TEXT"), "/data");
  EXPECT_STREQ(vok_char_env("VOK_TEST_TEXT", "dflt"), "/data");
}

TEST(Timers, TwentyFirstTimerIsRefusedAndSlotsAreReused) {
  message_capture cap;
  int slots[20];
  for (int i = 0; i < 20; i++) {
    slots[i] = note_time();
    ASSERT_GE(slots[i], 0);
  }
  EXPECT_EQ(note_time(), -1);
  EXPECT_EQ(cap.text(), "*Warning* ** note_time(): Too many active timers. Timings unreliable...\n");
  // Reading with a negative slot keeps the timer running: two milliseconds
  // of this process's own clock later it reads that much more.
  double a = delta_time(-3);
  for (double t0 = vok_monotonic_seconds(); vok_monotonic_seconds() - t0 < 0.002;) {
  }
  double b = delta_time(-3);
  EXPECT_GE(b - a, 0.0015);
  EXPECT_GE(delta_time(3), b);  // frees slot 3
  EXPECT_EQ(note_time(), 3);
  for (int s : slots) delta_time(s);
  EXPECT_EQ(delta_time(25), 0.0);
}

// A slot magnitude above 19 reads as 0.0 whichever sign it has; INT_MIN has
// no positive counterpart and once indexed far before the table.
TEST(Timers, SlotsOutsideTheTableReadZero) {
  for (int slot : {20, -20, INT_MAX, INT_MIN}) EXPECT_EQ(delta_time(slot), 0.0) << slot;
}

// vok_copy takes the source first (the reverse of memcpy), and overlapping
// ranges copy as if through a buffer.
TEST(MemoryAndCharacters, CopyZeroAndIndex) {
  char text[] = "abcdef";
  vok_copy(text, text + 2, 4);
  EXPECT_STREQ(text, "ababcd");
  vok_copy(text + 2, text, 4);
  EXPECT_STREQ(text, "abcdcd");
  vok_zero(text + 1, 2);
  EXPECT_EQ(text[0], 'a');
  EXPECT_EQ(text[1] | text[2], 0);
  EXPECT_EQ(text[3], 'd');

  const char *s = "key=value=x";
  EXPECT_EQ(vok_index(s, '='), s + 3) << "the first occurrence";
  EXPECT_EQ(vok_index(s, '#'), nullptr);
  EXPECT_EQ(vok_index(s, 0), s + 11) << "the terminator";
}

TEST(Timers, ElapsedTimeText) {
  struct {
    double seconds;
    const char *text;
  } cases[] = {{3725, "1 hr, 2 min, 5 sec"}, {75.4, "1 min, 15 sec"}, {59.6, "0 min, 60 sec"},
               {0, "0 min, 0 sec"},         {7200, "2 hr, 0 min, 0 sec"}};
  for (auto c : cases) EXPECT_STREQ(elapsed_time_string(c.seconds), c.text) << c.seconds;
}

TEST(Machine, MemoryFigureCanBeSetForTests) {
  int real = vok_mb_memory();
  vok_set_mb_memory(123);
  EXPECT_EQ(vok_mb_memory(), 123);
  vok_set_mb_memory(0);
  EXPECT_EQ(vok_mb_memory(), real);
  vok_set_mb_memory(-5);
  EXPECT_EQ(vok_mb_memory(), real);
}

TEST(Machine, QueriesGiveSaneAnswers) {
  EXPECT_GE(vok_cpus_online(), 1);
  EXPECT_GE(vok_cpus_configured(), vok_cpus_online());
  EXPECT_GT(vok_mb_memory(), 0);
  EXPECT_EQ(vok_endian(), 0);  // x86-64 and arm64 Linux are little-endian
  EXPECT_LE(strlen(vok_hostname()), 25u);
  EXPECT_EQ(strlen(vok_datetime()), 24u);
  EXPECT_STREQ(vok_version(), "Vok 5.1");
  EXPECT_STREQ(vok_version_only(), "5.1");
  for (int i = 0; i < 100; i++) {
    double r = ran_range(2.0, 3.0);
    EXPECT_GE(r, 2.0);
    EXPECT_LE(r, 3.0);
  }
}

// Run as "build/vok" from the source tree, the guess used to be "build"
// (the directory of "build" is itself), so no data table was found; the
// path is made absolute first.
TEST(Root, RelativeProgramPathGuessesTheTreeAboveIt) {
  scratch_dir tree("vok_root");
  ASSERT_FALSE(tree.path.empty());
  child_run c = child_start([&](child_ends e) {
    unsetenv("VOK_ROOT");
    if (chdir(tree.path.c_str()) != 0) _exit(2);
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here)) _exit(3);
    vok_check_root("build/vok");
    char same = std::string(vok_getenv("VOK_ROOT")) == here ? 1 : 0;
    child_report(e, &same, 1);
    _exit(0);
  });
  char same = 0;
  EXPECT_TRUE(child_read(c, &same, 1));
  EXPECT_EQ(exit_code(child_finish(c)), 0) << c.out;
  EXPECT_EQ(same, 1) << c.out;
}

TEST(Root, GuessedFromTheProgramPathAndPutFirstOnThePath) {
  message_capture cap;
  unsetenv("VOK_ROOT");
  setenv("PATH", "/usr/bin", 1);
  vok_check_root("/opt/vok/bin/vok");
  EXPECT_STREQ(vok_getenv("VOK_ROOT"), "/opt/vok");
  EXPECT_STREQ(vok_getenv("PATH"), "/opt/vok/exe:/opt/vok/bin:/usr/bin");
  EXPECT_NE(cap.text().find("*Warning* The environment variable VOK_ROOT is not set.\n"),
            std::string::npos);
  EXPECT_NE(cap.text().find("*Warning* Guessing VOK_ROOT = /opt/vok\n"), std::string::npos);
  // Only once per run.
  vok_check_root("/elsewhere/bin/vok");
  EXPECT_STREQ(vok_getenv("VOK_ROOT"), "/opt/vok");
}
