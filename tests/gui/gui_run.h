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
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct gui_run {
  ~gui_run() { stop(); }
  gl_server server;
  pid_t pid = -1;
  int pidfd = -1;
  int out_fd = -1;
  std::string out;
  int status = -1;
  // The program leads a process group of its own (set before launch), so
  // that a test can signal the group as a terminal signals its foreground
  // job: the program and every worker task it forked.
  bool own_group = false;

  // Starts the server (a real screen's size; extra options first) and
  // watches the root window for windows being mapped.
  bool start_server(const std::vector<std::string> &options = {}) {
    server.screen = "1280x1024x24";
    server.options = options;
    server.start(16);  // the context may fail on a server without GLX
    if (!server.dpy) return false;
    // A window may be gone by the time the test looks at it (a change of
    // screen mode makes the main window anew): a failed request is no
    // reason to end the test.
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    XSelectInput(server.dpy, DefaultRootWindow(server.dpy), SubstructureNotifyMask);
    XSync(server.dpy, False);
    return true;
  }

  // Runs VOK_BINARY_DIR/vok with the arguments, output to a pipe; argv0,
  // when given, is the name the program is told it was started as.
  bool launch(const std::vector<std::string> &args, const std::string &argv0 = "") {
    int out[2];
    if (pipe(out)) return false;
    pid_t parent = getpid();
    pid = fork();
    if (pid == 0) {
      // The program ends with the test, however the test ends.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(0);
      if (own_group) setpgid(0, 0);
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
      std::string name = argv0.empty() ? all[0] : argv0;
      argv[0] = &name[0];
      execv(all[0].c_str(), argv.data());
      _exit(127);
    }
    if (own_group && pid > 0) setpgid(pid, pid);  // before the test can signal it
    close(out[1]);
    out_fd = out[0];
    pidfd = (int)syscall(SYS_pidfd_open, pid, 0);
    return pid > 0 && pidfd >= 0;
  }

  // Signals the program's process group (see own_group).
  bool signal_group(int sig) { return own_group && pid > 0 && kill(-pid, sig) == 0; }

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
  // false when the program ended first or nothing came within `limit_ms`
  // (counted from the call, however many of the program's lines come
  // meanwhile). The wait is for an event; the default limit only turns a
  // test whose event never comes into a failure rather than a hang.
  bool next_event(XEvent *e, int limit_ms = 120000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    for (;;) {
      if (XPending(server.dpy)) {
        XNextEvent(server.dpy, e);
        return true;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p[3] = {{ConnectionNumber(server.dpy), POLLIN, 0}, {pidfd, POLLIN, 0}, {out_fd, POLLIN, 0}};
      if (poll(p, 3, (int)left.count()) <= 0) return false;
      if (p[2].revents) drain();
      if (p[1].revents && !XPending(server.dpy)) return false;
      if (p[0].revents) XEventsQueued(server.dpy, QueuedAfterReading);
    }
  }

  // Waits until the program has written `text` (false if it ended first).
  bool wait_output(const std::string &text) {
    while (out.find(text) == std::string::npos) {
      pollfd p[2] = {{out_fd, POLLIN, 0}, {pidfd, POLLIN, 0}};
      if (poll(p, 2, 120000) <= 0) return false;
      if (p[0].revents) {
        char buf[4096];
        ssize_t n = read(out_fd, buf, sizeof buf);
        if (n <= 0) return out.find(text) != std::string::npos;
        out.append(buf, (size_t)n);
      } else if (p[1].revents) {
        drain();
        return out.find(text) != std::string::npos;
      }
    }
    return true;
  }

  // The first window with this title to be mapped (0 if the program ended).
  Window wait_mapped(const std::string &name) {
    XEvent e;
    while (next_event(&e))
      if (e.type == MapNotify && title(e.xmap.window) == name) return e.xmap.window;
    return 0;
  }

  // Waits until the window takes a new size; false if the program ended.
  bool wait_resized(Window w, int width, int height) {
    XEvent e;
    while (next_event(&e))
      if (e.type == ConfigureNotify && e.xconfigure.window == w && e.xconfigure.width == width &&
          e.xconfigure.height == height)
        return true;
    return false;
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

  // Ends the program (SIGTERM) and the server. Only what the pipe already
  // holds is read: a child of the program can keep the pipe open (a message
  // monitor that a run told to end leaves up for its user), and it ends
  // with the server.
  void stop(void) {
    if (pid > 0) {
      kill(pid, SIGTERM);
      kill(pid, SIGCONT);  // a program a failed test left held
      waitpid(pid, &status, 0);
      pid = -1;
    }
    if (out_fd >= 0) {
      drain();
      close(out_fd);
      out_fd = -1;
    }
    if (pidfd >= 0) close(pidfd);
    pidfd = -1;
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
  // With a delay the server holds the event that many milliseconds past
  // the last one it handled: a hand standing still for a span of the
  // server's own clock, which stamps the events, whatever the load.
  void button(int b, bool down, unsigned long delay_ms = CurrentTime) {
    XTestFakeButtonEvent(server.dpy, (unsigned)b, down, delay_ms);
    XSync(server.dpy, False);
  }

  // A hand letting go while still moving: the last motion, to a window's
  // point, and the release leave in one request buffer, so the server
  // stamps them within a millisecond of each other, however late the test
  // or the server gets to run.
  void release_moving(Window w, int x, int y, int b) {
    Window child;
    int rx, ry;
    XTranslateCoordinates(server.dpy, w, DefaultRootWindow(server.dpy), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(server.dpy, -1, rx, ry, CurrentTime);
    XTestFakeButtonEvent(server.dpy, (unsigned)b, False, CurrentTime);
    XSync(server.dpy, False);
  }

  // Holds the program stopped (seen stopped through waitpid), so that the
  // input sent meanwhile piles up and reaches it all at once, as it does
  // when a busy machine keeps the program from running; resume() lets it
  // go once the server has passed everything on.
  bool hold(void) {
    int st = 0;
    return pid > 0 && kill(pid, SIGSTOP) == 0 && waitpid(pid, &st, WUNTRACED) == pid && WIFSTOPPED(st);
  }
  void resume(void) {
    // The second round trip comes after the server has written out what
    // the first one's requests made for other clients.
    XSync(server.dpy, False);
    XSync(server.dpy, False);
    kill(pid, SIGCONT);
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

  // A click of a button at a window's point (root coordinates for w = 0).
  void click(Window w, int x, int y, int b = 1) {
    if (w)
      move_to(w, x, y);
    else
      XTestFakeMotionEvent(server.dpy, -1, x, y, CurrentTime);
    button(b, true);
    button(b, false);
  }

  // The next menu popup to be mapped. A menu bar's title is drawn in a
  // window of its own, one row high, mapped just before its menu: skipped.
  Window wait_any_mapped(void) {
    XEvent e;
    while (next_event(&e)) {
      if (e.type != MapNotify) continue;
      // A window mapped and gone again before the test looks (a progress
      // panel of a job that ran at start-up) is no menu: its attributes
      // cannot be read, or it is no longer viewable.
      XWindowAttributes a;
      if (!XGetWindowAttributes(server.dpy, e.xmap.window, &a) || a.map_state != IsViewable) continue;
      if (getenv("VOK_TEST_DEBUG")) fprintf(stderr, "mapped %dx%d+%d+%d\n", a.width, a.height, a.x, a.y);
      if (a.height > 30) return e.xmap.window;
    }
    return 0;
  }

  // Picks row `row` of `rows` in a popup menu window: rows share its height
  // less a 3-pixel border.
  // Pointing at a row that holds a submenu opens it (press = false).
  void pick_row(Window popup, int row, int rows, bool press = true) {
    XWindowAttributes a;
    XGetWindowAttributes(server.dpy, popup, &a);
    double h = (a.height - 6.0) / rows;
    int x = a.x + a.width / 2, y = a.y + 3 + (int)(h * (row + 0.5));
    if (press)
      click(0, x, y);
    else {
      XTestFakeMotionEvent(server.dpy, -1, x, y, CurrentTime);
      XSync(server.dpy, False);
    }
  }

  // Types text into the focused widget (xdotool through XTEST) and waits for
  // it to finish sending.
  void type(const std::string &text) {
    std::string cmd = "DISPLAY=" + server.display + " xdotool type --delay 1 '" + text + "'";
    if (system(cmd.c_str()) != 0) fprintf(stderr, "xdotool failed\n");
    XSync(server.dpy, False);
  }

  // The window's size.
  void size_of(Window w, int *width, int *height) {
    XWindowAttributes a;
    XGetWindowAttributes(server.dpy, w, &a);
    *width = a.width, *height = a.height;
  }

  // --- pictures of the view ---------------------------------------------------
  // The server reports each frame the program puts into the view (DAMAGE),
  // so a picture is read once a whole frame has been drawn, never after a
  // guessed time.

  // The view as read back: RGB rows top first.
  struct shot {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char *at(int x, int y) const { return &rgb[((size_t)y * width + x) * 3]; }
    // Pixels of the background, the colour of the top left corner.
    long background(void) const {
      long n = 0;
      for (size_t i = 0; i + 2 < rgb.size(); i += 3) n += !memcmp(&rgb[i], rgb.data(), 3);
      return n;
    }
    // The box round every pixel that is not background: left, top, right,
    // bottom; all -1 when the view holds only background.
    std::array<int, 4> extents(void) const {
      std::array<int, 4> box = {-1, -1, -1, -1};
      for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
          if (!memcmp(at(x, y), rgb.data(), 3)) continue;
          if (box[0] < 0) box = {x, y, x, y};
          box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
        }
      return box;
    }
  };
  Window watched = 0;
  Damage damage = 0;
  int damage_base = -1;

  // The OpenGL view: the only X window inside the main window (the menu
  // bar, strips and sliders are drawn in the main window itself). It is
  // looked up each time, since a change of screen mode may make it anew.
  Window view_of(Window main) {
    Window root, parent, *children = nullptr, view = 0;
    unsigned n = 0;
    long area = 0;
    if (!XQueryTree(server.dpy, main, &root, &parent, &children, &n)) return 0;
    for (unsigned i = 0; i < n; i++) {
      XWindowAttributes a;
      XGetWindowAttributes(server.dpy, children[i], &a);
      if (a.map_state == IsViewable && (long)a.width * a.height > area)
        area = (long)a.width * a.height, view = children[i];
    }
    if (children) XFree(children);
    return view;
  }

  // The view once it is mapped: a window made anew maps its view after
  // itself. 0 if the program ended first.
  Window wait_view(Window main) {
    XSelectInput(server.dpy, main, SubstructureNotifyMask);
    XSync(server.dpy, False);
    for (;;) {
      if (Window view = view_of(main)) return view;
      XEvent e;
      do
        if (!next_event(&e)) return 0;
      while (e.type != MapNotify || e.xmap.event != main);
    }
  }

  // Watches the view for frames (once per view window).
  bool watch(Window view) {
    if (!view) return false;
    if (view == watched) return true;
    int error_base;
    if (damage_base < 0 && !XDamageQueryExtension(server.dpy, &damage_base, &error_base)) return false;
    if (damage) XDamageDestroy(server.dpy, damage);
    damage = XDamageCreate(server.dpy, view, XDamageReportNonEmpty);
    watched = view;
    forget_frames();  // what the new object reports at once is no frame
    return true;
  }

  // Forgets the frames put into the watched view so far, reported or not
  // (a new damage object reports the whole window at once).
  void forget_frames(void) {
    XDamageSubtract(server.dpy, damage, None, None);
    XSync(server.dpy, False);
    XEvent e;
    while (XCheckTypedEvent(server.dpy, damage_base + XDamageNotify, &e)) {
    }
  }

  // How long a test waits for a frame the program owes it. A frame of the
  // software renderer takes well under a second, but the frame that follows
  // a macro comes after the macro's work (OPEN_TEST builds a shape first),
  // which under the sanitizers on a loaded machine takes tens of seconds.
  // No test waits for a frame that should not come, so the bound is that of
  // every other event.
  static constexpr int kFrameLimitMs = 120000;

  // Reads the view of the main window. With `expose` the view is asked to
  // draw itself (as when a window above it goes away) and the frame it
  // draws is read; without, the next frame the program draws on its own,
  // within kFrameLimitMs. An empty shot when the program ended, has no view
  // or drew nothing in time.
  shot grab_view(Window main, bool expose = true) {
    shot s;
    Window view = wait_view(main);
    if (!watch(view)) return s;
    if (expose) {
      forget_frames();
      // Sent rather than made by clearing the window, which would paint
      // the window's background colour first.
      XEvent e{};
      e.xexpose.type = Expose;
      e.xexpose.window = view;
      size_of(view, &e.xexpose.width, &e.xexpose.height);
      XSendEvent(server.dpy, view, False, ExposureMask, &e);
    }
    XSync(server.dpy, False);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFrameLimitMs);
    XEvent e;
    bool drawn = false;
    while (!drawn) {
      int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                     .count();
      if (left <= 0 || !next_event(&e, left)) break;
      drawn = e.type == damage_base + XDamageNotify;
    }
    if (!drawn) return s;
    // The frame is taken: the next read waits for a later one.
    XDamageSubtract(server.dpy, damage, None, None);
    return read_view(view);
  }

  // The view as the server holds it now (what the program drew last),
  // without waiting for a frame. Empty when it cannot be read.
  shot read_view(Window view) {
    shot s;
    int width, height;
    size_of(view, &width, &height);
    XImage *image = XGetImage(server.dpy, view, 0, 0, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
    if (!image) return s;
    s.width = width, s.height = height;
    s.rgb.resize((size_t)width * height * 3);
    auto channel = [](unsigned long pixel, unsigned long mask) {
      int shift = 0;
      while (mask && !(mask & 1)) mask >>= 1, shift++;
      return (unsigned char)(((pixel >> shift) & mask) * 255 / (mask ? mask : 1));
    };
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) {
        unsigned long p = XGetPixel(image, x, y);
        unsigned char *c = &s.rgb[((size_t)y * width + x) * 3];
        c[0] = channel(p, image->red_mask), c[1] = channel(p, image->green_mask), c[2] = channel(p, image->blue_mask);
      }
    XDestroyImage(image);
    // VOK_TEST_SHOT=PREFIX keeps each picture as PREFIX<n>.ppm, to look at
    // when a test fails.
    if (const char *dump = getenv("VOK_TEST_SHOT")) {
      static int n = 0;
      std::string name = std::string(dump) + std::to_string(n++) + ".ppm";
      FILE *f = fopen(name.c_str(), "wb");
      if (f) {
        fprintf(f, "P6 %d %d 255\n", width, height);
        fwrite(s.rgb.data(), 1, s.rgb.size(), f);
        fclose(f);
      }
    }
    return s;
  }

  // The view as the user sees it after an action: the next frame the
  // program draws by itself, never one the test asked for. A frame drawn
  // since the last read counts, so start watching with begin_frames()
  // before the action when a frame of before must not pass for it.
  // Empty when no frame comes within kFrameLimitMs: the program never asked
  // for one.
  shot next_frame(Window main) { return grab_view(main, false); }

  // Starts watching the view and forgets the frames drawn so far: the
  // frames next_frame then reads are the ones drawn after this call.
  void begin_frames(Window main) {
    if (watch(wait_view(main))) forget_frames();
  }
};

// Pixels that differ between two pictures of the view, the frame-rate line
// in the bottom left corner left out (it changes with every frame); -1 for
// pictures of different sizes.
inline long scene_difference(const gui_run::shot &a, const gui_run::shot &b) {
  if (a.width != b.width || a.height != b.height) return -1;
  long n = 0;
  for (int y = 0; y < a.height; y++)
    for (int x = 0; x < a.width; x++)
      n += !(x < a.width / 3 && y > a.height * 9 / 10) && memcmp(a.at(x, y), b.at(x, y), 3);
  return n;
}

// Where the main window's menu titles sit: FLTK lays the titles of a menu
// bar out from 3 pixels in, each as wide as its label plus 16. The test
// measures the labels with the same font on the same server.
#include <FL/Fl.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/x.H>

struct menu_titles {
  int bar_x = 32, bar_y = 1, bar_h = 30;
  std::vector<std::string> labels;
  std::vector<int> centres;

  void measure(const std::string &display, const std::vector<std::string> &titles) {
    setenv("DISPLAY", display.c_str(), 1);
    fl_open_display();
    std::vector<Fl_Menu_Item> items;
    for (auto &t : titles) items.push_back({t.c_str(), 0, nullptr, nullptr, FL_SUBMENU, 0, 0, 0, 0});
    items.push_back({nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0});
    Fl_Menu_Bar bar(bar_x, bar_y, 316, bar_h);
    bar.textsize(13);
    labels = titles;
    int x = 3;
    for (size_t i = 0; i < titles.size(); i++) {
      int w = items[i].measure(nullptr, &bar) + 16;
      centres.push_back(bar_x + x + w / 2);
      x += w;
    }
  }
  int centre_of(const std::string &title) const {
    for (size_t i = 0; i < labels.size(); i++)
      if (labels[i] == title) return centres[i];
    return -1;
  }
};
