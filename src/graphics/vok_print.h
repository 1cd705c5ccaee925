// Pictures of the view: the export driver behind the picture states.
//
// A picture is PostScript (EPS when asked), JPEG or PNG. PostScript comes in
// two kinds: a vector picture, made by rendering the scene once more in
// OpenGL feedback mode and translating the buffer (vok_print, vok_ps.h), and
// a bitmap picture of the frame buffer. Vector pictures are only made of
// line and point scenes: once a loaded slot shows a solid model, a cartoon or
// a mesh surface the scene is written as a bitmap, since filled models would
// overflow the buffer and sort slowly. JPEG and PNG are always the frame
// buffer.
//
// Every route first lets the window bring its view up to date (the print
// preparer below), then draws the mono (eye 0) view into the current draw
// buffer and reads the picture back from that buffer (not GL's read buffer,
// which a stereo window leaves on the other eye) at the size of the GL
// viewport. A vector picture drops every display list before and after it
// renders, so that the picture's primitives pass their style tokens and the
// next frame rebuilds lists without them. Buffers come from the guarded
// allocator and are freed on every path. A GL context must be current (the
// window's preparer makes its view's so).
//
// Failures: file errors are reported by the writers and name the file; a
// scene that overflows the feedback buffer (app.feedback_size bytes) is
// "Sorry, the scene is too complicated to print (16MB max).", a scene with
// nothing to draw "Nothing to print."; neither writes a file.
#pragma once

// The picture of kind type (0 PostScript, EPS when eps is non-zero; 1 JPEG;
// 2 PNG) written to path. Any other type is refused with "Requested print
// type not supported." naming the path, and writes nothing; so is a view
// without pixels. The application calls it
// through its picture hook of the name vok_print_scene (vok_state.h), which
// the graphics layer fills with this at start-up. 1 when the file was
// written; 0 after the writer (or the refusal) said why not.
int vok_print_scene_gl(const char *path, int type, int eps);
// 1 when some loaded slot shows a solid model, a cartoon or a mesh surface:
// the scene then goes to PostScript as a bitmap.
int vok_print_needs_bitmap(void);

// What the routes draw: draw_main_scene by default. The window installs its
// own drawing of the view, so that a picture is drawn as the view is; a
// test installs a drawing of its own to print a scene the renderer would
// not make; null restores the default.
typedef void (*print_drawer)(int eye);
void vok_print_set_drawer(print_drawer draw);
// The drawer in force.
print_drawer vok_print_drawer(void);
// What a picture asks of the view before it reads the viewport's size:
// nothing by default (a test sets its own viewport). The window installs
// the bringing of its view up to date, since the view takes a new size
// (a macro's RESIZE_WINDOW just before) only at its next frame: its
// context current, the resize carried out, the viewport and projection at
// the view's size. Null restores the default.
typedef void (*print_preparer)(void);
void vok_print_set_preparer(print_preparer prepare);
// The preparer in force.
print_preparer vok_print_preparer(void);

// The routes; each returns 1 when the file was written whole, else 0 after a
// message. rgba is the background (0..1) handed to PostScript.
int vok_ps_feedback(const char *path, int eps, const double rgba[4]);
int vok_ps_pixmap(const char *path, int eps, const double rgba[4]);
int vok_jpeg_pixmap(const char *path);
int vok_png_pixmap(const char *path);
