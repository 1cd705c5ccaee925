// The message window's receiving end, fed in one process over a socket pair,
// and the parent's side of the link that needs no second process.
#include <gtest/gtest.h>  // before X11

#include "gui_fixture.h"
#include "label_layout.h"
#include "vok_messages.h"
#include "vok_system.h"
#include "vok_test_util.h"
#include "../runtime/vok_child.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Window.H>

#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

class MessageLink : public ::testing::Test {
protected:
  int fds[2] = {-1, -1};
  int insertions = 0;

  static void count(int, int inserted, int, int, const char *, void *self) {
    if (inserted > 0) ((MessageLink *)self)->insertions++;
  }

  void SetUp() override {
    ASSERT_TRUE(gui_start());
    gui_messages_build();
    gui_messages_reset();
    insertions = 0;
    gui_messages_buffer()->add_modify_callback(count, this);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  }
  void TearDown() override {
    if (gui_messages_buffer()) gui_messages_buffer()->remove_modify_callback(count, this);
    for (int fd : fds)
      if (fd >= 0) close(fd);
  }

  void send(const std::string &bytes) {
    ASSERT_EQ(write(fds[0], bytes.data(), bytes.size()), (ssize_t)bytes.size());
  }
  // Acts on everything sent so far; with end, on the end of the stream too.
  void receive(bool end) {
    if (end) {
      close(fds[0]);
      fds[0] = -1;
    }
    for (;;) {
      pollfd p = {fds[1], POLLIN, 0};
      if (poll(&p, 1, 0) <= 0 || !gui_messages_receive(fds[1])) return;
    }
  }
  std::string shown() {
    char *t = gui_messages_buffer()->text();
    std::string s = t ? t : "";
    free(t);
    return s;
  }
};

struct link_case {
  const char *name;
  std::string sent;
  bool end;  // the parent closes the link after it
  std::string shown;
  int die;
  int insertions;
};

std::string chars(int n, char c) { return std::string((size_t)n, c); }

}  // namespace

TEST_F(MessageLink, EachStreamShowsItsLinesAndActsOnItsControlLines) {
  const link_case cases[] = {
      {"300 characters without a newline, then the end", chars(300, 'a'), true,
       chars(120, 'a') + "\n" + chars(120, 'a') + "\n" + chars(60, 'a') + "\n", 1, 3},
      {"300 characters and their newline", chars(300, 'b') + "\n", false,
       chars(120, 'b') + "\n" + chars(120, 'b') + "\n" + chars(60, 'b') + "\n", 0, 3},
      {"a line longer than one read", chars(4500, 'c') + "\n", false, "", 0, 38},
      {"a control word with more after it", "DIE_NOWxyz\n", false, "", 1, 0},
      {"die soon", "DIE_SOON\n", false, "", 2, 0},
      {"the first letters of a control word are text", "RAISE\n", false, "RAISE\n", 0, 1},
      {"a control word inside a line is text", "say DIE_NOW\n", false, "say DIE_NOW\n", 0, 1},
      {"buffered lines come in one insertion", "BUFFER_ON\none\ntwo\nthree\nBUFFER_OFF\n", false,
       "one\ntwo\nthree\n", 0, 1},
      {"nothing gathered appends nothing", "x\nBUFFER_ON\nBUFFER_OFF\n", false, "x\n", 0, 1},
      {"a partial line at the end gets its newline", "last", true, "last\n", 1, 1},
      {"the end of the stream alone means die now", "", true, "", 1, 0},
  };
  for (const link_case &c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    send(c.sent);
    receive(c.end);
    if (c.shown.empty() && c.insertions > 1) {
      // 4500 characters: 37 lines of 120 and one of 60, each with a newline.
      std::string want;
      for (int i = 0; i < 37; i++) want += chars(120, 'c') + "\n";
      want += chars(60, 'c') + "\n";
      EXPECT_EQ(shown(), want);
    } else {
      EXPECT_EQ(shown(), c.shown);
    }
    EXPECT_EQ(gui_messages_pending_die(), c.die);
    EXPECT_EQ(insertions, c.insertions);
  }
}

TEST_F(MessageLink, ClearLeavesOnlyTheFinalNewline) {
  send("a\nb\n");
  receive(false);
  ASSERT_EQ(shown(), "a\nb\n");
  gui_messages_widget("Clear")->do_callback();
  EXPECT_EQ(shown(), "\n");
}

TEST_F(MessageLink, RaiseNowShowsTheWindow) {
  Fl_Window *w = gui_messages_window();
  w->hide();
  ASSERT_FALSE(w->visible());
  send("RAISE_NOW\n");
  receive(false);
  EXPECT_TRUE(w->visible());
  EXPECT_EQ(shown(), "");
  w->hide();
}

// The buttons and toggles below the text show their labels whole, the two
// toggles' labels clear of each other, in the system's font.
TEST_F(MessageLink, EveryLabelShowsWhole) {
  EXPECT_EQ(label_faults(gui_messages_window()), std::vector<std::string>{});
}

// A failed save is told in the window itself; a good one, with "Clear after
// Save", leaves the display cleared and the file holding the text.
TEST_F(MessageLink, SaveWritesTheTextOrSaysItFailed) {
  send("kept line\n");
  receive(false);
  std::string dir = getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp";
  std::string path = dir + "/vok_messages_" + std::to_string(getpid()) + ".log";
  Fl_Button *clear_after = (Fl_Button *)gui_messages_widget("Clear after Save");
  clear_after->value(1);
  clear_after->do_callback();
  gui_messages_save(path.c_str());
  FILE *f = fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char line[64] = "";
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  fclose(f);
  unlink(path.c_str());
  EXPECT_STREQ(line, "kept line\n");
  EXPECT_EQ(shown(), "\n");
  std::string bad = dir + "/no_such_dir_" + std::to_string(getpid()) + "/x.log";
  gui_messages_save(bad.c_str());
  EXPECT_NE(shown().find("Save to " + bad + " failed! Messages not saved!"), std::string::npos);
  clear_after->value(0);
  clear_after->do_callback();
}

// A disk that fills while the messages are saved: the window says the save
// failed and the earlier file of that name is still whole, with nothing
// beside it. Once the file was left cut short.
TEST_F(MessageLink, FailedSaveKeepsTheOldFile) {
  std::string text;
  for (int i = 0; i < 20; i++) text += "message line " + std::to_string(i) + " of the run\n";
  send(text);
  receive(false);
  scratch_dir dir("vok_messages");
  std::string path = dir.file("messages.log");
  ASSERT_TRUE(write_file(path, "earlier messages\n"));
  const auto before = folder_files(dir.path);
  int status = child_with_file_limit(100, [&] {
    gui_messages_save(path.c_str());
    return shown().find("Save to " + path + " failed! Messages not saved!") != std::string::npos ? 1 : 0;
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(folder_files(dir.path), before);
}

TEST(MessageWait, StartUpWaitFromTheEnvironment) {
  const struct {
    const char *value;
    int ms;
  } cases[] = {{nullptr, 1000}, {"", 1000}, {"0", 0}, {"250", 250}, {"10000", 10000},
               {"10001", 1000},  {"99999999999", 1000}, {"12x", 1000}, {"-5", 1000}};
  for (auto &c : cases) EXPECT_EQ(gui_message_wait(c.value), c.ms) << (c.value ? c.value : "unset");
}

// A monitor that ends before it connects, or whose program cannot run, is
// noticed at once: the parent does not wait out the whole start-up span,
// stays on standard output and shows no "Messages".
TEST(MessageParent, AMonitorThatNeverConnectsLeavesMessagesOnStandardOutput) {
  const char *const programs[] = {"/bin/true", "/nonexistent/vok"};
  for (const char *program : programs) {
    SCOPED_TRACE(program);
    message_capture said;
    double start = vok_elapsed_time();
    gui_spawn_messages(program, "localhost", 0);
    EXPECT_LT(vok_elapsed_time() - start, 5.0);
    EXPECT_EQ(gui_redirect_messages(), 0);
    EXPECT_NE(said.text().find("*Error* Failed to hear Message Window client: using stdout.\n"), std::string::npos)
        << said.text();
    gui_raise_messages();  // no link: nothing is sent
    EXPECT_EQ(said.text().find("RAISE_NOW"), std::string::npos);
  }
}
