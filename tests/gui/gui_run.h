// The vok program run with its window on a private X server, driven like a
// user would drive it: keys and clicks through XTEST, windows found by their
// titles as they are mapped, WM_DELETE_WINDOW sent as a window manager would.
// No window manager runs: focus follows the pointer. Every wait is for an
// event (a window mapped or destroyed, the program's exit), never a fixed
// time.
#pragma once

#include "vok_gl_server.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstring>
#include <poll.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct gui_run {
  gl_server server;
  pid_t pid = -1;
  int pidfd = -1;
  int out_fd = -1;
  std::string out;
  int status = -1;

  // Starts the server (a real screen's size; extra options first) and
  // watches the root window for windows being mapped.
  bool start_server(const std::vector<std::string> &options = {}) {
    server.screen = "1280x1024x24";
    server.options = options;
    server.start(16);  // the context may fail on a server without GLX
    if (!server.dpy) return false;
    XSelectInput(server.dpy, DefaultRootWindow(server.dpy), SubstructureNotifyMask);
    XSync(server.dpy, False);
    return true;
  }

  // Runs VOK_BINARY_DIR/vok with the arguments, output to a pipe.
  bool launch(const std::vector<std::string> &args) {
    int out[2];
    if (pipe(out)) return false;
    pid = fork();
    if (pid == 0) {
      close(out[0]);
      dup2(out[1], 1);
      dup2(out[1], 2);
      setenv("DISPLAY", server.display.c_str(), 1);
      setenv("VOK_ROOT", VOK_SOURCE_DIR, 1);
      std::vector<std::string> all = {std::string(VOK_BINARY_DIR) + "/vok"};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char *> argv;
      for (auto &a : all) argv.push_back(&a[0]);
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    out_fd = out[0];
    pidfd = (int)syscall(SYS_pidfd_open, pid, 0);
    return pid > 0 && pidfd >= 0;
  }

  // The title of a window, empty when it has none.
  std::string title(Window w) {
    char *name = nullptr;
    std::string t;
    if (XFetchName(server.dpy, w, &name) && name) t = name;
    if (name) XFree(name);
    return t;
  }

  // Reads what the program wrote so far without blocking.
  void drain(void) {
    char buf[4096];
    for (;;) {
      pollfd p = {out_fd, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP))) return;
      ssize_t n = read(out_fd, buf, sizeof buf);
      if (n <= 0) return;
      out.append(buf, (size_t)n);
    }
  }

  // Waits for the next X event, reading the program's output meanwhile;
  // false when the program ended first.
  bool next_event(XEvent *e) {
    for (;;) {
      if (XPending(server.dpy)) {
        XNextEvent(server.dpy, e);
        return true;
      }
      pollfd p[3] = {{ConnectionNumber(server.dpy), POLLIN, 0}, {pidfd, POLLIN, 0}, {out_fd, POLLIN, 0}};
      if (poll(p, 3, -1) < 0) return false;
      if (p[2].revents) drain();
      if (p[1].revents && !XPending(server.dpy)) return false;
      if (p[0].revents) XEventsQueued(server.dpy, QueuedAfterReading);
    }
  }

  // The first window with this title to be mapped (0 if the program ended).
  Window wait_mapped(const std::string &name) {
    XEvent e;
    while (next_event(&e))
      if (e.type == MapNotify && title(e.xmap.window) == name) return e.xmap.window;
    return 0;
  }

  // Waits until the window is destroyed (false if the program ended first).
  bool wait_destroyed(Window w) {
    XEvent e;
    while (next_event(&e))
      if (e.type == DestroyNotify && e.xdestroywindow.window == w) return true;
    return false;
  }

  // Reads the rest of the output and reaps the program; its exit status.
  int finish(void) {
    char buf[4096];
    ssize_t n;
    while (out_fd >= 0 && (n = read(out_fd, buf, sizeof buf)) > 0) out.append(buf, (size_t)n);
    if (pid > 0) waitpid(pid, &status, 0);
    if (out_fd >= 0) close(out_fd);
    if (pidfd >= 0) close(pidfd);
    out_fd = pidfd = -1;
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void stop(void) {
    if (pid > 0) {
      kill(pid, SIGTERM);
      finish();
    }
    server.stop();
  }

  // XTEST: the pointer to a window's point, a key, a button.
  void move_to(Window w, int x, int y) {
    Window child;
    int rx, ry;
    XTranslateCoordinates(server.dpy, w, DefaultRootWindow(server.dpy), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(server.dpy, -1, rx, ry, CurrentTime);
    XSync(server.dpy, False);
  }
  void key(KeySym sym, bool shift = false) {
    KeyCode shift_code = XKeysymToKeycode(server.dpy, XK_Shift_L);
    KeyCode code = XKeysymToKeycode(server.dpy, sym);
    if (shift) XTestFakeKeyEvent(server.dpy, shift_code, True, CurrentTime);
    XTestFakeKeyEvent(server.dpy, code, True, CurrentTime);
    XTestFakeKeyEvent(server.dpy, code, False, CurrentTime);
    if (shift) XTestFakeKeyEvent(server.dpy, shift_code, False, CurrentTime);
    XSync(server.dpy, False);
  }
  void button(int b, bool down) {
    XTestFakeButtonEvent(server.dpy, (unsigned)b, down, CurrentTime);
    XSync(server.dpy, False);
  }

  // What a window manager sends when the user closes a window.
  void close_window(Window w) {
    Atom protocols = XInternAtom(server.dpy, "WM_PROTOCOLS", False);
    Atom del = XInternAtom(server.dpy, "WM_DELETE_WINDOW", False);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = protocols;
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)del;
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(server.dpy, w, False, NoEventMask, &e);
    XSync(server.dpy, False);
  }

  // The window's size.
  void size_of(Window w, int *width, int *height) {
    XWindowAttributes a;
    XGetWindowAttributes(server.dpy, w, &a);
    *width = a.width, *height = a.height;
  }
};
