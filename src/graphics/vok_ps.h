// PostScript and EPS pictures.
//
// Two kinds of content: vector pictures, made by rendering the scene into an
// OpenGL feedback buffer and turning the buffer into PostScript paths
// (vok_print), and bitmap pictures, a read-back of the frame buffer written
// as a colour image (vok_ps_image between vok_ps_open and vok_ps_close).
//
// The writer keeps one file open at a time, in this module's statics. Every
// token goes through a line buffer that joins tokens with single blanks into
// lines of at most 80 characters (a longer token stands alone on its line).
// Coordinates are pixels of the view, y up, one PostScript unit a pixel; an
// EPS file's bounding box is the picture, a PostScript page scales (and,
// for a picture wider than high, turns) the picture to fit the printable
// area. A point size s draws a dot of radius s, a line width w a stroke of
// width w / 2. Numbers are written with at most three decimals and no
// trailing zeros (100, 0.5, 1.235); black and white are the procedures BLK
// and WHT, other colours "r g b RGB".
//
// The feedback buffer is read as OpenGL writes it (GL_3D or GL_3D_COLOR
// vertices: window x, y, depth 0..1, then r, g, b, a) with the print tokens
// of the GL wrappers (vok_gl.h) passed through it: line width, point size,
// colour (0..1, or 0..255 from a packed colour: a component of 2 or more
// marks the latter) and text, whose characters go one each to the glyph bitmaps
// that follow. Primitives are written farthest first (painter's order); a
// line sorts slightly in front of a surface at its own depth. Reading never
// goes past the value count, whatever a token claims.
//
// Failures: a file that cannot be opened, or a write or close that fails
// (a full disk), is an "*Error* " naming the file and the system's words;
// the vok_print warnings name codes it does not know and an empty buffer.
#pragma once

#include "vok_image.h"

// Writes the feedback buffer (count values of feedback type GL_3D or
// GL_3D_COLOR) as a PostScript page, or EPS when eps is non-zero, of
// width x height pixels on the background colour bg (0..1). 1 when a file
// was written whole; 0 when there was nothing to print (a warning, no
// file), the type is not supported, or the file failed (an error).
int vok_print(const char *name, int eps, const double bg[3], int width, int height, int type, int count,
              const float *buffer);

// Opens the file, writes the header, the prolog and the background; 1 on
// success, 0 (after an error naming the file) on failure. A file still
// open is closed first.
int vok_ps_open(const char *name, int eps, const double bg[3], int width, int height);
// Writes the trailer and closes the file: 1 when every byte reached it, 0
// after an error naming the file; nothing (1) when no file is open.
int vok_ps_close(void);
// The image as a colour image with its lower-left corner at (x, y).
void vok_ps_image(const rgb_image *image, double x, double y);

// Colour change, written only when a component moved by more than 0.0001
// from the last colour written.
void vok_ps_colour(double r, double g, double b);
// "size FR" (dot radius) and "width LW" (stroke width twice LW's).
void vok_ps_pointsize(double size);
void vok_ps_linewidth(double width);
// The primitives; each point is x, y[, z] of which z is not written.
void vok_ps_point(const double p[3]);
void vok_ps_line(const double a[3], const double b[3]);
void vok_ps_newline(const double a[3], const double b[3]);
void vok_ps_poly3(const double p[3][3]);
void vok_ps_polyn(int n, const double (*p)[3]);
// The character at p, as a PostScript string (with "(", ")" and "\"
// escaped); nothing for character 0.
void vok_ps_char(const double p[3], int c);

// The line buffer: write_ps joins the token to the current line (an empty
// token is ignored), write_ps_nl starts a new line with it.
void write_ps(const char *token);
void write_ps_nl(const char *token);
// Number texts in a static buffer each, valid until the next call: three
// decimals without trailing zeros or point ("%15.3f" trimmed), and "%d".
const char *fmt_double(double x);
const char *fmt_int(int i);
