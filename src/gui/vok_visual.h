// The X visual OpenGL draws into, and the program's window icon.
//
// Both are X11 set-up done once a process: the visual before any window
// exists (FLTK then makes every window on it), the icon on the first window
// that asks for it.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Asks for (non-zero) or against stereo buffers in the visual chosen next.
void gui_request_stereo(int on);
// 1 when the chosen visual has stereo buffers.
int gui_have_stereo(void);
// Opens FLTK's display and makes a double-buffered RGBA visual with depth
// (in stereo when asked for and offered; stereo 0 forgets any request) the
// visual and colormap of every FLTK window. 0 with the error "The X server
// does not seem to have OpenGL. Exiting." when the server offers none.
int gui_open_visual(int stereo);
// The visual for the request: stereo when wanted and offered, else plain;
// null when the server has no GL visual at all.
XVisualInfo *X11CheckVisual(Display *display, int screen);
// The icon pixmap (0 when none), read on the first call only from
// $VOK_ROOT/data/vok<W>x<H>.xpm at the largest size the window manager takes,
// else vok48x48.xpm.
Pixmap gui_icon(void);
// The icon file the window manager's size ranges choose (the rule above);
// `count` ranges, none for a manager that offers no sizes. Kept apart from
// gui_icon so that tests can offer sizes no manager gives here.
const char *gui_icon_path(const XIconSize *ranges, int count, char *path, int room);
// Forgets the icon (and the attempt), so that a test can read it again.
void gui_forget_icon(void);
