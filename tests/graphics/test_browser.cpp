// The help browser launcher: stub browsers on a PATH of the test's own,
// each writing its arguments into a FIFO that the test reads once the stub
// has ended (waited for by its pid, so no timed wait).
#include <gtest/gtest.h>

#include "../runtime/vok_capture.h"
#include "vok_browser.h"
#include "vok_cmd.h"
#include "vok_graphics_hooks.h"
#include "vok_help.h"
#include "vok_main.h"
#include "vok_test_util.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class Browser : public ::testing::Test {
protected:
  scratch_dir bin, other;  // a PATH directory with the stubs, and one without
  std::string fifo, old_path, url;
  int reader = -1;

  void SetUp() override {
    old_path = getenv("PATH") ? getenv("PATH") : "";
    fifo = bin.file("args.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opened before any stub runs, without blocking, so the stub's open for
    // writing finds a reader and its few bytes wait in the pipe.
    reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    setenv("VOK_TEST_FIFO", fifo.c_str(), 1);
    const char *root = getenv("VOK_ROOT");
    url = std::string("file://") + (root ? root : "") + "/doc/vok_manual.html";
    vok_browser_defaults();
  }
  void TearDown() override {
    close(reader);
    setenv("PATH", old_path.c_str(), 1);
    vok_browser_defaults();
  }
  // A stub browser of the given name in dir: it writes its arguments, one a
  // line, into the FIFO.
  void stub(const scratch_dir &dir, const std::string &name) {
    std::string path = dir.file(name);
    ASSERT_TRUE(write_file(path, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$VOK_TEST_FIFO\"\n"));
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  }
  // What the stub wrote, once the launched child has ended.
  std::string stub_said(int pid) {
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::string text;
    char buf[512];
    for (ssize_t n; (n = read(reader, buf, sizeof buf)) > 0;) text.append(buf, (size_t)n);
    return text;
  }
};

}  // namespace

TEST_F(Browser, FirstBrowserFoundOnPathGetsTheManualsUrl) {
  struct {
    const char *name;
    std::vector<std::string> stubs;  // stubs made on PATH
    std::string primary;             // the primary browser's name, "" keeps "firefox"
    std::string ran;                 // the script the stub's shell ran
  } cases[] = {
      {"primary", {"firefox", "mozilla"}, "", "PATH/firefox"},
      {"first missing, second taken", {"mozilla"}, "", "PATH/mozilla"},
      {"a path with a slash, off PATH", {}, "OTHER/firefox", "OTHER/firefox"},
      {"a missing path, then a name", {"netscape"}, "OTHER/nothing", "PATH/netscape"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    scratch_dir path_dir;
    for (auto &s : c.stubs) stub(path_dir, s);
    stub(other, "firefox");
    auto in_other = [&](std::string s) {
      if (s.rfind("OTHER/", 0) == 0) return other.path + s.substr(5);
      return s.rfind("PATH/", 0) == 0 ? path_dir.path + s.substr(4) : s;
    };
    if (!c.primary.empty()) vok_set_browser0(in_other(c.primary).c_str());
    setenv("PATH", path_dir.path.c_str(), 1);
    message_capture said;
    int pid = vok_help_launch();
    ASSERT_GT(pid, 0) << said.text();
    EXPECT_EQ(stub_said(pid), in_other(c.ran) + "\n" + url + "\n");
    EXPECT_EQ(said.text().find("*Error*"), std::string::npos) << said.text();
    vok_browser_defaults();
  }
}

// With nothing to run, nothing is forked: the user is told what was tried,
// the URL and PATH, at once.
TEST_F(Browser, NoBrowserOnPathGivesTheFailureTextAndForksNothing) {
  setenv("PATH", other.path.c_str(), 1);  // empty of browsers
  message_capture said;
  EXPECT_EQ(vok_help_launch(), 0);
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD) << "a child was forked";
  EXPECT_EQ(said.text(), "Help file URL = " + url +
                             "\n"
                             "\nBrowser executable list = [firefox] [mozilla] [netscape]\n"
                             "\n"
                             "*Error* Failed to launch any browser: [firefox] [mozilla] [netscape]\n"
                             "Help file name: " +
                             url + "\nCurrent PATH:   " + other.path +
                             "\n"
                             "Sorry. You will have to find vok_manual.html and vok_manual.pdf by yourself.\n");
}

// A browser command of 200 characters is kept whole (cut, it would run
// another program); the launcher looks for it by its whole name and
// reports that.
TEST_F(Browser, LongBrowserCommandIsLookedForWhole) {
  setenv("PATH", other.path.c_str(), 1);
  std::string name(200, 'b');
  message_capture said;
  vok_set_browser0(name.c_str());
  EXPECT_EQ(vok_help_launch(), 0);
  EXPECT_NE(said.text().find("[" + name + "] [mozilla]"), std::string::npos) << said.text();
}

// LAUNCH_BROWSER from the macro language, once the graphics layer has
// installed its launcher: the default list with a firefox on PATH, then a
// name given by BROWSER_NAME.
TEST_F(Browser, LaunchBrowserStateStartsTheNamedBrowser) {
  {
    message_capture quiet;
    ASSERT_EQ(vok_setup(), 1);
  }
  vok_graphics_install_hooks();
  struct {
    const char *stub, *browser_name, *list;
  } cases[] = {
      {"firefox", nullptr, "[firefox] [mozilla] [netscape]"},
      {"vok-help-viewer", "vok-help-viewer", "[vok-help-viewer] [mozilla] [netscape]"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.stub);
    scratch_dir dir;
    stub(dir, c.stub);
    setenv("PATH", dir.path.c_str(), 1);
    message_capture said;
    if (c.browser_name) vok_run_cmd("BROWSER_NAME", c.browser_name, nullptr, nullptr, nullptr, nullptr);
    vok_run_cmd("LAUNCH_BROWSER", nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(said.text().find("Help file URL = " + url + "\n"), std::string::npos) << said.text();
    EXPECT_NE(said.text().find(std::string("Browser executable list = ") + c.list + "\n"), std::string::npos)
        << said.text();
    EXPECT_EQ(said.text().find("*Error*"), std::string::npos) << said.text();
    // The launcher's pid stays inside the hook: wait for whichever child ends.
    int status = 0;
    pid_t pid = waitpid(-1, &status, 0);
    ASSERT_GT(pid, 0);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = read(reader, buf, sizeof buf)) > 0;) text.append(buf, (size_t)n);
    EXPECT_EQ(text, dir.file(c.stub) + "\n" + url + "\n");
  }
}
