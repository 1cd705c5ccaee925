// A private X server with a GL context for tests and benchmarks that draw.
//
// gl_server starts Xvfb (Mesa's software renderer behind GLX) on a display
// number the server picks, makes a GL context on an unmapped window of the
// given size, and stops the server again. feedback() runs a drawing in GL
// feedback mode (GL_3D: three floats a vertex) through the wrappers' mode
// switch and parses the buffer into tokens and their values.
//
// Include gtest (or benchmark) first: X11's macros (None, Bool) would meet
// their names.
#pragma once

#include "vok_gl.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <string>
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

  // Starts Xvfb on a display number of its own choosing: with -displayfd it
  // writes the number to the pipe once it accepts connections, so reading the
  // number is the whole wait.
  bool start(int size = 64) {
    int ready[2];
    if (pipe(ready)) return false;
    pid = fork();
    if (pid == 0) {
      close(ready[0]);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1), dup2(null, 2);
      std::string fd = std::to_string(ready[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "320x240x24", "-nolisten", "tcp",
             (char *)nullptr);
      _exit(127);
    }
    close(ready[1]);
    std::string number;
    char c;
    while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    if (pid < 0 || number.empty()) return false;  // no Xvfb, or it ended without a display
    dpy = XOpenDisplay((":" + number).c_str());
    if (!dpy) return false;
    int attributes[] = {GLX_RGBA, GLX_DEPTH_SIZE, 16, GLX_DOUBLEBUFFER, None};
    XVisualInfo *vi = glXChooseVisual(dpy, DefaultScreen(dpy), attributes);
    if (!vi) return false;
    XSetWindowAttributes wa{};
    wa.colormap = XCreateColormap(dpy, RootWindow(dpy, vi->screen), vi->visual, AllocNone);
    win = XCreateWindow(dpy, RootWindow(dpy, vi->screen), 0, 0, size, size, 0, vi->depth, InputOutput,
                        vi->visual, CWColormap, &wa);
    ctx = glXCreateContext(dpy, vi, nullptr, True);
    XFree(vi);
    bool current = ctx && glXMakeCurrent(dpy, win, ctx);
    dl_iterate_phdr(gl_pin_library, nullptr);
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

// Runs draw in feedback mode (GL_3D) and parses what came; a buffer of
// `room` floats (an overflow shows as an empty result).
template <class Draw>
std::vector<feedback_item> feedback(Draw draw, int room = 4096) {
  std::vector<GLfloat> buffer((size_t)room);
  glFeedbackBuffer(room, GL_3D, buffer.data());
  vok_gl_set_mode(GL_FEEDBACK);
  draw();
  int n = vok_gl_set_mode(GL_RENDER);
  std::vector<feedback_item> items;
  for (int i = 0; i < n;) {
    feedback_item item{(int)buffer[i++], {}};
    int floats = 0;
    switch (item.token) {
    case GL_PASS_THROUGH_TOKEN: floats = 1; break;
    case GL_POINT_TOKEN: floats = 3; break;
    case GL_LINE_TOKEN:
    case GL_LINE_RESET_TOKEN: floats = 6; break;
    case GL_POLYGON_TOKEN: floats = 1 + 3 * (int)buffer[i]; break;
    default: floats = 3; break;
    }
    item.values.assign(buffer.begin() + i, buffer.begin() + i + floats);
    i += floats;
    items.push_back(item);
  }
  return items;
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
