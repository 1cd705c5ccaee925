// The X visual OpenGL draws into, and the program's window icon.
#include "vok_visual.h"

#include "vok_log.h"
#include "vok_system.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <GL/glx.h>
#include <X11/xpm.h>

#include <cstdio>
#include <unistd.h>

namespace {

// Set by gui_request_stereo and cleared by gui_open_visual(0); have_stereo records whether the
// request was met.
int want_stereo = 0;
int want_alpha = 0;  // nothing asks for alpha buffers; kept for the lists
int have_stereo = 0;
int have_alpha = 0;

// Set before the read is tried, so a failed read is not retried until gui_forget_icon clears it.
int icon_done = 0;
Pixmap icon_pixmap = 0;

// Icon sizes, smallest first; the chooser tries them from the largest.
const int kIconSizes[][2] = {{16, 16}, {32, 32}, {48, 48}, {64, 64}, {72, 72}, {85, 67}};
// Six sizes; gui_icon_path walks them from index 5 down to 0.
const int kIconCount = sizeof kIconSizes / sizeof kIconSizes[0];

// A GLX attribute list: RGBA, double buffer, optional stereo, depth and
// colour sizes of at least one bit (and alpha when wanted), ended by 0.
void visual_attributes(int stereo, int *list) {
  int n = 0;
  list[n++] = GLX_RGBA;
  list[n++] = GLX_DOUBLEBUFFER;
  if (stereo) list[n++] = GLX_STEREO;
  list[n++] = GLX_DEPTH_SIZE, list[n++] = 1;
  list[n++] = GLX_RED_SIZE, list[n++] = 1;
  list[n++] = GLX_GREEN_SIZE, list[n++] = 1;
  list[n++] = GLX_BLUE_SIZE, list[n++] = 1;
  if (want_alpha) list[n++] = GLX_ALPHA_SIZE, list[n++] = 1;
  list[n] = 0;
}

XVisualInfo *choose(Display *display, int screen, int stereo) {
  int list[16];
  visual_attributes(stereo, list);
  return glXChooseVisual(display, screen, list);
}

void icon_file(char *path, int room, int w, int h) {
  snprintf(path, (size_t)room, "%s/data/vok%2dx%2d.xpm", vok_getenv("VOK_ROOT"), w, h);
}

}  // namespace

void gui_request_stereo(int on) { want_stereo = on ? 1 : 0; }

int gui_have_stereo(void) { return have_stereo; }

// Stereo is tried first and plain RGBA after; have_stereo is reset on every call so an earlier
// result cannot survive a plain choice.
XVisualInfo *X11CheckVisual(Display *display, int screen) {
  XVisualInfo *vi = nullptr;
  have_stereo = 0;
  if (want_stereo) {
    vi = choose(display, screen, 1);
    have_stereo = vi != nullptr;
  }
  if (!vi) vi = choose(display, screen, 0);
  // Alpha counts as present only when a visual was found and alpha was wanted.
  have_alpha = vi && want_alpha;
  return vi;
}

int gui_open_visual(int stereo) {
  // A non-stereo open drops any earlier request before the visual is chosen.
  if (!stereo) want_stereo = want_alpha = 0;
  fl_open_display();
  XVisualInfo *vi = X11CheckVisual(fl_display, fl_screen);
  if (!vi) {
    vok_err("The X server does not seem to have OpenGL. Exiting.\n\n");
    return 0;
  }
  fl_visual = vi;
  // FLTK windows built on this visual need a colormap made for the same visual.
  fl_colormap = XCreateColormap(fl_display, RootWindow(fl_display, fl_screen), vi->visual, AllocNone);
  return 1;
}

// Ranges are tried in order and sizes largest first within each; for ranges 16..64 in both
// dimensions, 85x67 and 72x72 are skipped and vok64x64.xpm is tried, and the first readable file
// wins.
const char *gui_icon_path(const XIconSize *ranges, int count, char *path, int room) {
  for (int r = 0; r < count; r++)
    for (int k = kIconCount - 1; k >= 0; k--) {
      int w = kIconSizes[k][0], h = kIconSizes[k][1];
      if (w < ranges[r].min_width || w > ranges[r].max_width) continue;
      if (h < ranges[r].min_height || h > ranges[r].max_height) continue;
      icon_file(path, room, w, h);
      if (access(path, R_OK) == 0) return path;
    }
  // When nothing fits, the 48x48 path is returned unchecked; gui_icon then reports any read
  // failure.
  icon_file(path, room, 48, 48);
  return path;
}

Pixmap gui_icon(void) {
  if (icon_done) return icon_pixmap;
  icon_done = 1;
  fl_open_display();
  Window root = RootWindow(fl_display, fl_screen);
  XIconSize *ranges = nullptr;
  int count = 0;
  if (!XGetIconSizes(fl_display, root, &ranges, &count)) count = 0;
  char path[1024];
  gui_icon_path(ranges, count, path, (int)sizeof path);
  if (ranges) XFree(ranges);
  XpmAttributes attributes{};
  attributes.valuemask = XpmExactColors | XpmCloseness;
  attributes.exactColors = 0;
  // With exactColors off, a closeness of 40000 lets Xpm take a near colour when an exact one
  // cannot be allocated.
  attributes.closeness = 40000;
  Pixmap mask = 0;
  int status = XpmReadFileToPixmap(fl_display, root, path, &icon_pixmap, &mask, &attributes);
  if (status != XpmSuccess) {
    vok_err("XpmReadFileToPixmap: %s\n", XpmGetErrorString(status));
    icon_pixmap = 0;
  }
  // Only the pixmap is kept; the shape mask is released at once.
  if (mask) XFreePixmap(fl_display, mask);
  return icon_pixmap;
}

void gui_forget_icon(void) {
  // The pixmap is freed only while a display is open to free it on.
  if (icon_pixmap && fl_display) XFreePixmap(fl_display, icon_pixmap);
  icon_pixmap = 0;
  icon_done = 0;
}
