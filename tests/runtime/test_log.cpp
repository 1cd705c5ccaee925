// Messages, prefixes, the message window's control lines and the log file.
#include "vok_capture.h"
#include "vok_log.h"
#include "vok_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

TEST(Messages, PrefixesAndLiteralPercent) {
  message_capture cap;
  struct {
    void (*say)(const char *, ...);
    const char *expect;
  } cases[] = {
      {vok_msg, "file %s.pdb\n"},
      {vok_wrn, "*Warning* file %s.pdb\n"},
      {vok_err, "*Error* file %s.pdb\n"},
  };
  for (auto c : cases) {
    cap.clear();
    c.say("file %s\n", "%s.pdb");  // a '%' in the data is never a conversion
    EXPECT_EQ(cap.text(), c.expect);
  }
}

// A long path once pushed the end of a message (the line number and the
// reason of a reader's complaint) past a 256-character cut.
TEST(Messages, EmptyTextSaysNothingAndLongTextIsKeptWhole) {
  message_capture cap;
  vok_msg("%s", "");
  vok_wrn("%s", "");
  EXPECT_EQ(cap.text(), "");
  std::string big(400, 'x');
  vok_msg("%s, line %d: %s\n", big.c_str(), 3, "bad record");
  EXPECT_EQ(cap.text(), big + ", line 3: bad record\n");
  cap.clear();
  int errors = vok_error_count();
  vok_err("%s", big.c_str());
  EXPECT_EQ(cap.text(), "*Error* " + big);
  EXPECT_EQ(vok_error_count(), errors + 1);
}

// Names and records in messages come from files and macros: a control byte
// among them would act on the terminal (here an escape that sets the
// window's title), so every message leaves escaped, to the sink and the
// log alike, while its own line ends and the user's UTF-8 stay as they are.
TEST(Messages, ControlBytesFromFilesAreShownEscaped) {
  std::string path = scratch_path("escaped.log");
  vok_logger_name(path.c_str());
  message_capture cap;
  vok_logger_state(1);
  cap.clear();
  vok_wrn("Assuming %s is a PDB file.\n", "\x1b]0;owned\x07.ent");
  vok_msg("Assigned R=%.2f to unknown atom %s of %s\n", 1.5, "C\x1b[2J", "Donn\xc3\xa9" "es");
  vok_logger_exit();
  const std::string said =
      "*Warning* Assuming \\x1b]0;owned\\x07.ent is a PDB file.\n"
      "Assigned R=1.50 to unknown atom C\\x1b[2J of Donn\xc3\xa9" "es\n";
  EXPECT_EQ(cap.text(), said);
  std::string log = slurp(path);
  EXPECT_NE(log.find(said), std::string::npos) << log;
  EXPECT_EQ(log.find('\x1b'), std::string::npos);
}

TEST(Messages, BreakLineAndTick) {
  message_capture cap;
  vok_msg_brk();
  EXPECT_EQ(cap.text(), "\n" + std::string(78, '-') + "\n");
  cap.clear();
  vok_tick();
  EXPECT_EQ(cap.text(), ".");
}

TEST(Messages, BufferControlLines) {
  message_capture cap;
  vok_logger_buffer(0);  // off already: nothing
  EXPECT_EQ(cap.text(), "");
  vok_logger_buffer(1);
  vok_logger_buffer(1);  // already on: nothing more
  EXPECT_EQ(cap.text(), "BUFFER_ON\n");
  vok_logger_buffer(0);
  EXPECT_EQ(cap.text(), "BUFFER_ON\nBUFFER_OFF\n");
  cap.clear();
  vok_logger_buffer(-1);  // always sent
  EXPECT_EQ(cap.text(), "BUFFER_OFF\n");
}

TEST(LogFile, OpensWithBannerCopiesMessagesAndCloses) {
  message_capture cap;
  std::string path = scratch_path("run.log");
  vok_logger_name(path.c_str());
  EXPECT_EQ(vok_logger_file(), path);
  const char *empty = "";
  vok_msg("%s", empty);  // an empty text does not open the log
  EXPECT_NE(access(path.c_str(), F_OK), 0);
  vok_logger_state(1);
  EXPECT_EQ(vok_logger_status(), 1);
  vok_msg("opened %s\n", "1abc.pdb");
  vok_wrn("odd %s\n", "%d");
  vok_logger_state(0);
  vok_msg("not logged\n");
  vok_logger_exit();
  std::string log = slurp(path);
  std::string rule(78, '-');
  EXPECT_EQ(log.rfind(rule + "\nVok 5.1 log starting at ", 0), 0u) << log;
  EXPECT_NE(log.find("opened 1abc.pdb\n*Warning* odd %d\n"), std::string::npos);
  EXPECT_EQ(log.find("not logged"), std::string::npos);
  EXPECT_NE(log.find("\n" + rule + "\nVok 5.1 log stopping at "), std::string::npos);
  EXPECT_EQ(log.substr(log.size() - 79), rule + "\n");

  // Turning logging on again after the exit starts a fresh log.
  vok_logger_state(1);
  vok_msg("second run\n");
  vok_logger_exit();
  log = slurp(path);
  EXPECT_EQ(log.find("opened"), std::string::npos);
  EXPECT_NE(log.find("second run"), std::string::npos);
}

TEST(LogFile, CompressedLogByName) {
  std::string path = scratch_path("run.log.gz");
  vok_logger_name(path.c_str());
  vok_logger_state(1);
  vok_msg("zipped\n");
  vok_logger_exit();
  std::string cmd = "gzip -dc " + path;
  FILE *p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[4096];
  size_t n = fread(buf, 1, sizeof buf, p);
  pclose(p);
  EXPECT_NE(std::string(buf, n).find("zipped\n"), std::string::npos);
}

TEST(LogFile, FailedOpenTurnsLoggingOffWithOneError) {
  message_capture cap;
  vok_logger_name("/nonexistent-dir/vok.log");
  vok_logger_state(1);
  EXPECT_EQ(vok_logger_status(), 0);
  EXPECT_NE(cap.text().find("*Error* Failed to open log file /nonexistent-dir/vok.log ["),
            std::string::npos);
  vok_logger_exit();
  vok_logger_name("vok.log");
}
