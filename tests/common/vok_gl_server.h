// A private X server with a GL context for tests and benchmarks that draw.
//
// gl_server starts Xvfb (Mesa's software renderer behind GLX) on a display
// number the server picks, makes a GL context on an unmapped window of the
// given size, and stops the server again. feedback() runs a drawing in GL
// feedback mode (GL_3D, or GL_3D_COLOR with the RGBA colour after each
// vertex) through the wrappers' mode switch and parses the buffer into tokens
// and their values; select_hits() runs one in selection mode and returns the
// hit records; read_pixels() reads the back buffer the drawing went to, and
// gl_error() drains GL's error flags.
//
// Include gtest (or benchmark) first: X11's macros (None, Bool) would meet
// their names.
#pragma once

#include "vok_gl.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Marks every library loaded so far as never to be unloaded. Mesa loads its
// driver when the context is made and unloads it when the display closes; the
// driver keeps buffers to the end, which the leak checker of a sanitizer build
// can only name (and tests/lsan.supp suppress) while the library is there.
inline int gl_pin_library(dl_phdr_info *info, size_t, void *) {
  if (info->dlpi_name && info->dlpi_name[0]) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  return 0;
}

struct gl_server {
  pid_t pid = -1;
  Display *dpy = nullptr;
  Window win = 0;
  GLXContext ctx = nullptr;
  int width = 0, height = 0;
  // Set before start(): the screen Xvfb makes (a window larger than the
  // screen still draws and reads back in full) and any further server
  // options, such as "-extension" "GLX".
  std::string screen = "320x240x24";
  std::vector<std::string> options;
  // The display name (":N") once started, for child processes.
  std::string display;

  bool start(int size = 64) { return start(size, size); }

  // Starts Xvfb on a display number of its own choosing: with -displayfd it
  // writes the number to the pipe once it accepts connections, so reading the
  // number is the whole wait.
  bool start(int w, int h) {
    int ready[2];
    if (pipe(ready)) return false;
    std::string fd = std::to_string(ready[1]);
    std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_t parent = getpid();
    pid = fork();
    if (pid == 0) {
      // The server ends with the test, however the test ends.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(0);
      close(ready[0]);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1), dup2(null, 2);
      execvp("Xvfb", argv.data());
      _exit(127);
    }
    close(ready[1]);
    std::string number;
    char c;
    while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    if (pid < 0 || number.empty()) return false;  // no Xvfb, or it ended without a display
    display = ":" + number;
    dpy = XOpenDisplay(display.c_str());
    if (!dpy) return false;
    int attributes[] = {GLX_RGBA, GLX_DEPTH_SIZE, 16, GLX_DOUBLEBUFFER, None};
    XVisualInfo *vi = glXChooseVisual(dpy, DefaultScreen(dpy), attributes);
    if (!vi) return false;
    XSetWindowAttributes wa{};
    wa.colormap = XCreateColormap(dpy, RootWindow(dpy, vi->screen), vi->visual, AllocNone);
    width = w, height = h;
    win = XCreateWindow(dpy, RootWindow(dpy, vi->screen), 0, 0, w, h, 0, vi->depth, InputOutput, vi->visual,
                        CWColormap, &wa);
    ctx = glXCreateContext(dpy, vi, nullptr, True);
    XFree(vi);
    bool current = ctx && glXMakeCurrent(dpy, win, ctx);
    dl_iterate_phdr(gl_pin_library, nullptr);
    if (current) glViewport(0, 0, w, h);
    return current;
  }

  void stop() {
    if (dpy) {
      glXMakeCurrent(dpy, None, nullptr);
      if (ctx) glXDestroyContext(dpy, ctx);
      XCloseDisplay(dpy);
    }
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    *this = gl_server{};
  }
};

// An orthographic view of the box |x|, |y| <= half, |z| <= depth, with an
// identity model view, so drawn coordinates map straight to the view.
inline void gl_ortho_view(double half, double depth) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-half, half, -half, half, -depth, depth);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// One record of the feedback buffer: its token and the floats that follow.
struct feedback_item {
  int token;
  std::vector<float> values;
};

// Runs draw in feedback mode and parses what came; a buffer of `room` floats
// (an overflow shows as an empty result). type is GL_3D (x, y, z a vertex) or
// GL_3D_COLOR (x, y, z, then r, g, b, a in RGBA mode).
template <class Draw>
std::vector<feedback_item> feedback(Draw draw, int room = 4096, GLenum type = GL_3D) {
  std::vector<GLfloat> buffer((size_t)room);
  glFeedbackBuffer(room, type, buffer.data());
  vok_gl_set_mode(GL_FEEDBACK);
  draw();
  int n = vok_gl_set_mode(GL_RENDER);
  int k = type == GL_3D_COLOR ? 7 : 3;  // floats a vertex
  std::vector<feedback_item> items;
  for (int i = 0; i < n;) {
    feedback_item item{(int)buffer[i++], {}};
    int floats = 0;
    switch (item.token) {
    case GL_PASS_THROUGH_TOKEN: floats = 1; break;
    case GL_POINT_TOKEN: floats = k; break;
    case GL_LINE_TOKEN:
    case GL_LINE_RESET_TOKEN: floats = 2 * k; break;
    case GL_POLYGON_TOKEN: floats = 1 + k * (int)buffer[i]; break;
    default: floats = k; break;  // bitmap and pixel tokens: one vertex
    }
    if (i + floats > n) break;  // a cut record: nothing past the count
    item.values.assign(buffer.begin() + i, buffer.begin() + i + floats);
    i += floats;
    items.push_back(item);
  }
  return items;
}

// One hit record of a selection pass: depth range and the name stack.
struct hit_record {
  unsigned zmin = 0, zmax = 0;
  std::vector<unsigned> names;
};

// Runs draw in selection mode with an empty name stack and returns the hit
// records; an overflow (GL reports -1 hits) gives an empty result.
template <class Draw>
std::vector<hit_record> select_hits(Draw draw, int room = 4096) {
  std::vector<GLuint> buffer((size_t)room);
  glSelectBuffer(room, buffer.data());
  vok_gl_set_mode(GL_SELECT);
  glInitNames();
  draw();
  int hits = vok_gl_set_mode(GL_RENDER);
  std::vector<hit_record> records;
  for (int h = 0, i = 0; h < hits && i + 3 <= room; h++) {
    hit_record r;
    unsigned count = buffer[i];
    r.zmin = buffer[i + 1], r.zmax = buffer[i + 2];
    i += 3;
    for (unsigned j = 0; j < count && i < room; j++) r.names.push_back(buffer[i++]);
    records.push_back(r);
  }
  return records;
}

// The back buffer's pixels as RGB bytes, rows bottom first (GL's order).
inline std::vector<unsigned char> read_pixels(int w, int h) {
  std::vector<unsigned char> rgb((size_t)w * h * 3);
  glFinish();
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  return rgb;
}

// Pixels of read_pixels' result within tol of the colour (r, g, b).
inline long count_colour(const std::vector<unsigned char> &rgb, int r, int g, int b, int tol = 2) {
  long n = 0;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3)
    n += std::abs(rgb[i] - r) <= tol && std::abs(rgb[i + 1] - g) <= tol && std::abs(rgb[i + 2] - b) <= tol;
  return n;
}

// The first GL error raised since the last call (GL_NO_ERROR when none);
// drains every flag, so the next call sees only new errors.
inline GLenum gl_error() {
  GLenum first = glGetError();
  for (int i = 0, e = (int)first; e != GL_NO_ERROR && i < 64; i++) e = (int)glGetError();
  return first;
}

// No vertex (nor vertex colour) of the records is a NaN or an infinity.
inline bool finite_vertices(const std::vector<feedback_item> &items) {
  for (auto &it : items)
    if (it.token != GL_PASS_THROUGH_TOKEN)
      for (float v : it.values)
        if (!std::isfinite(v)) return false;
  return true;
}

// The pass-through values, in order.
inline std::vector<float> passed(const std::vector<feedback_item> &items) {
  std::vector<float> v;
  for (auto &it : items)
    if (it.token == GL_PASS_THROUGH_TOKEN) v.push_back(it.values[0]);
  return v;
}

// Records of a token (lines with their reset form).
inline int count(const std::vector<feedback_item> &items, int token) {
  int n = 0;
  for (auto &it : items) n += it.token == token || (token == GL_LINE_TOKEN && it.token == GL_LINE_RESET_TOKEN);
  return n;
}
