// The message window as a user meets it: the program started with its
// window on a private X server, the monitor process beside it.
#include <gtest/gtest.h>  // before X11

#include "gui_run.h"
#include "vok_messages.h"
#include "vok_test_util.h"

#include <csignal>
#include <fstream>
#include <sstream>

namespace {

const std::string k2SNI = std::string(VOK_SOURCE_DIR) + "/examples/2SNI/2SNI_";
const char kMain[] = "Vok 5.1", kMonitor[] = "Vok Messages";

// Waits until a window of each title has been mapped; the windows in the
// order of the titles.
std::vector<Window> wait_all_mapped(gui_run &run, const std::vector<std::string> &titles) {
  std::vector<Window> found(titles.size(), 0);
  size_t left = titles.size();
  XEvent e;
  while (left && run.next_event(&e)) {
    if (e.type != MapNotify) continue;
    std::string t = run.title(e.xmap.window);
    for (size_t i = 0; i < titles.size(); i++)
      if (!found[i] && t == titles[i]) found[i] = e.xmap.window, left--;
  }
  return found;
}

// Waits for an event on the window of the given type, reading only the X
// connection: the monitor may outlive the program that started it.
bool wait_window_event(gui_run &run, Window w, int type) {
  for (;;) {
    while (XPending(run.server.dpy)) {
      XEvent e;
      XNextEvent(run.server.dpy, &e);
      // Seen through the root: the window is the event's subject, not its
      // receiver.
      if (e.type == type && type == ConfigureNotify && e.xconfigure.window == w) return true;
      if (e.type == DestroyNotify && e.xdestroywindow.window == w) return false;
    }
    run.drain();
    pollfd p = {ConnectionNumber(run.server.dpy), POLLIN, 0};
    // A limit only so that a missing event fails rather than hangs.
    if (poll(&p, 1, 120000) <= 0) return false;
    XEventsQueued(run.server.dpy, QueuedAfterReading);
  }
}
bool wait_gone(gui_run &run, Window w) {
  for (;;) {
    while (XPending(run.server.dpy)) {
      XEvent e;
      XNextEvent(run.server.dpy, &e);
      if (e.type == DestroyNotify && e.xdestroywindow.window == w) return true;
    }
    run.drain();
    pollfd p = {ConnectionNumber(run.server.dpy), POLLIN, 0};
    if (poll(&p, 1, 120000) <= 0) return false;
    XEventsQueued(run.server.dpy, QueuedAfterReading);
  }
}

// The window's place in the root's stacking order, bottom first.
int stack_index(gui_run &run, Window w) {
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  XQueryTree(run.server.dpy, DefaultRootWindow(run.server.dpy), &root, &parent, &children, &n);
  int at = -1;
  for (unsigned i = 0; i < n; i++)
    if (children[i] == w) at = (int)i;
  if (children) XFree(children);
  return at;
}

// Raises the window above the other one, again when the program raised
// its own window meanwhile (a starting program may still be showing it).
bool raise_above(gui_run &run, Window w, Window other) {
  for (int tries = 0; tries < 100; tries++) {
    XRaiseWindow(run.server.dpy, w);
    XSync(run.server.dpy, False);
    if (stack_index(run, w) > stack_index(run, other)) return true;
  }
  return false;
}

// Waits until the window is restacked above the other one.
bool wait_raised_above(gui_run &run, Window w, Window other) {
  while (stack_index(run, w) <= stack_index(run, other))
    if (!wait_window_event(run, w, ConfigureNotify)) return false;
  return true;
}

// The program's one child process: its message monitor.
pid_t monitor_pid(pid_t parent) {
  std::ifstream in("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
  pid_t pid = -1;
  in >> pid;
  return pid;
}

int count_of(const std::string &text, const std::string &part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

// The Messages button and the monitor's widgets, in their windows.
const int kMessagesX = 800 - 129 + 47, kMessagesY = 16;
const int kSaveX = 50, kSaveY = 503, kSaveOnExitY = 503;

// The x of the monitor's "Save on Exit" toggle: it stands clear of the label
// before it as the fonts measure it, so the test builds the same panel with
// the same fonts (FLTK keeps the first server it meets; every private server
// has the same fonts) and reads the toggle's place.
int save_on_exit_x(gui_run &run) {
  static int x = -1;
  if (x < 0) {
    setenv("DISPLAY", run.server.display.c_str(), 1);
    fl_open_display();
    gui_messages_build();
    x = gui_messages_widget("Save on Exit")->x() + 5;
  }
  return x;
}

}  // namespace

// The monitor shows the messages, rises on "Messages", saves them, and
// goes when the program ends.
TEST(MessagesRun, TheMonitorShowsRaisesSavesAndEndsWithTheProgram) {
  gui_run run;
  ASSERT_TRUE(run.start_server()) << "no Xvfb";
  std::string saved = scratch_path("vok_messages_saved.log");
  unlink(saved.c_str());
  ASSERT_TRUE(run.launch({"-gui", "-messages", k2SNI + "r_u.pdb", k2SNI + "l_u.pdb"}));
  std::vector<Window> w = wait_all_mapped(run, {kMain, kMonitor});
  ASSERT_NE(w[0], 0u) << run.out;
  ASSERT_NE(w[1], 0u) << run.out;
  Window main = w[0], monitor = w[1];

  // As a window manager would when the user clicks the main window.
  ASSERT_TRUE(raise_above(run, main, monitor));
  run.click(main, kMessagesX, kMessagesY);
  EXPECT_TRUE(wait_raised_above(run, monitor, main));

  run.click(monitor, kSaveX, kSaveY);
  Window browser = run.wait_mapped("Save Messages");
  ASSERT_NE(browser, 0u) << run.out;
  run.click(browser, 150, 422);  // the File input
  run.type(saved);
  run.key(XK_Return);

  XRaiseWindow(run.server.dpy, main);  // the pointer's keys go to the view
  run.move_to(main, 400, 300);
  run.key(XK_q);
  EXPECT_TRUE(wait_gone(run, monitor));
  EXPECT_EQ(run.finish(), 0) << run.out;
  run.stop();
  EXPECT_EQ(run.out.find("Vok 5.1 starting at"), std::string::npos) << run.out;
  std::ifstream in(saved);
  std::stringstream text;
  text << in.rdbuf();
  unlink(saved.c_str());
  EXPECT_NE(text.str().find("Vok 5.1 starting at"), std::string::npos) << text.str();
}

// With "Save on Exit" the monitor shows itself when the program ends and
// stays until the user closes it. The start-up wait of 0 still connects.
TEST(MessagesRun, SaveOnExitKeepsTheWindowUntilItIsClosed) {
  gui_run run;
  ASSERT_TRUE(run.start_server()) << "no Xvfb";
  setenv("VOK_MESSAGE_TIMEOUT", "0", 1);
  bool launched = run.launch({"-gui", "-messages"});
  unsetenv("VOK_MESSAGE_TIMEOUT");
  ASSERT_TRUE(launched);
  std::vector<Window> w = wait_all_mapped(run, {kMain, kMonitor});
  ASSERT_NE(w[1], 0u) << run.out;
  Window main = w[0], monitor = w[1];
  // The two windows overlap, stacked in the order they happened to map, and
  // a starting program may raise its own again at any moment: set side by
  // side, no raise puts the main window over the monitor's toggle.
  XMoveWindow(run.server.dpy, monitor, 0, 0);
  XMoveWindow(run.server.dpy, main, 680, 0);
  ASSERT_TRUE(raise_above(run, monitor, main));
  run.click(monitor, save_on_exit_x(run), kSaveOnExitY);
  // The toggle shows nothing a test can see: opening the Save browser next
  // tells when the monitor has handled the click (its events come in
  // order), before the parent's exit can reach it.
  run.click(monitor, kSaveX, kSaveY);
  Window browser = run.wait_mapped("Save Messages");
  ASSERT_NE(browser, 0u) << run.out;
  run.close_window(browser);
  // A window of the test's own above the monitor: the monitor showing
  // itself at the end restacks above it.
  Display *dpy = run.server.dpy;
  Window cover = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 50, 50, 0, 0, 0);
  XRaiseWindow(dpy, main);
  XMapRaised(dpy, cover);
  XSync(dpy, False);
  run.move_to(main, 400, 300);
  run.key(XK_q);
  ASSERT_TRUE(wait_raised_above(run, monitor, cover)) << run.out;
  int status = -1;
  waitpid(run.pid, &status, 0);
  run.pid = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(stack_index(run, monitor), -1);
  run.close_window(monitor);
  EXPECT_TRUE(wait_gone(run, monitor));
  XDestroyWindow(dpy, cover);
  run.finish();
  run.stop();
}

// Killing the monitor mid-run: the run goes on, says so once, and the
// messages come on standard output from then on.
TEST(MessagesRun, AKilledMonitorSendsTheMessagesToStandardOutput) {
  gui_run run;
  ASSERT_TRUE(run.start_server()) << "no Xvfb";
  ASSERT_TRUE(run.launch({"-gui", "-messages"}));
  std::vector<Window> w = wait_all_mapped(run, {kMain, kMonitor});
  ASSERT_NE(w[1], 0u) << run.out;
  Window main = w[0], monitor = w[1];
  pid_t mon = monitor_pid(run.pid);
  ASSERT_GT(mon, 0);
  // The monitor's window can go before its process has closed the link
  // (on a loaded machine the kill's exit is pre-empted between the two):
  // wait for the process itself, whose exit notice comes after its files
  // are closed.
  int mon_fd = (int)syscall(SYS_pidfd_open, mon, 0);
  ASSERT_GE(mon_fd, 0);
  kill(mon, SIGKILL);
  ASSERT_TRUE(wait_gone(run, monitor));
  pollfd gone = {mon_fd, POLLIN, 0};
  ASSERT_EQ(poll(&gone, 1, 120000), 1);
  close(mon_fd);
  // The last words of the run: the first text may vanish into the dead
  // connection, the next fails and is printed here.
  XRaiseWindow(run.server.dpy, main);
  run.move_to(main, 400, 300);
  run.key(XK_q);
  EXPECT_EQ(run.finish(), 0) << run.out;
  run.stop();
  std::string report = "*Error* SIGPIPE received. Trying to continue...\n";
  EXPECT_EQ(count_of(run.out, report), 1) << run.out;
  EXPECT_EQ(run.out.find("DIE_NOW"), std::string::npos) << run.out;  // control lines are not messages
}

// A program name that names no file: its monitor cannot start, which the
// program notices without waiting out the start-up span.
TEST(MessagesRun, AMonitorThatCannotStartLeavesMessagesOnStandardOutput) {
  gui_run run;
  ASSERT_TRUE(run.start_server()) << "no Xvfb";
  ASSERT_TRUE(run.launch({"-gui", "-messages"}, "/nonexistent/vok"));
  Window main = run.wait_mapped(kMain);
  ASSERT_NE(main, 0u) << run.out;
  ASSERT_TRUE(run.wait_output("Vok 5.1 starting at")) << run.out;
  EXPECT_NE(run.out.find("*Error* Failed to hear Message Window client: using stdout.\n"), std::string::npos)
      << run.out;
  run.move_to(main, 400, 300);
  run.key(XK_q);
  EXPECT_EQ(run.finish(), 0) << run.out;
  run.stop();
}
