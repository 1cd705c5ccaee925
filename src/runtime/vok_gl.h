// OpenGL call wrappers and print tokens.
//
// Vector PostScript pictures come from rendering the scene in OpenGL feedback
// mode and translating the feedback buffer. Feedback output holds only
// geometry, so every call that changes a style the picture needs (line width,
// point size, colour, text) goes through a wrapper here: in feedback mode it
// first passes a print token and its values with glPassThrough, then makes
// the GL call; in every other mode it only makes the GL call. Each value is
// one glPassThrough, so in the buffer it arrives as GL_PASS_THROUGH_TOKEN
// (0x0700) followed by the value as a float.
//
//   4097 width          vok_gl_linewidth
//   4098 size           vok_gl_pointsize
//   4099 r, g, b        vok_gl_colour3f, vok_gl_colour3fv (0..1 as passed)
//   4099 r, g, b        vok_glColour (whole numbers 0..255)
//   4100 n, n words     vok_gl_string
//
// Text words: n = length/4 + 1, so at least one zero byte ends the text; word
// k holds characters 4k..4k+3, the first in the most significant byte, and
// its 32-bit pattern is passed unchanged as the float value.
//
// The module remembers the render mode (GL_RENDER at start), set only through
// vok_gl_set_mode. Three things it needs live in upper layers and reach it
// through hooks the upper layer installs at start-up: drawing and measuring
// text with the GL window's font (the GUI), and setting the GL colour from a colour number
// (the named-colour table of the molecule layer). The wrappers that take
// points, vectors and transforms are in vok_gl_geom (numerics), beside those
// types. A GL context must be current for every call except the hook setters
// and vok_gl_get_mode.
#pragma once

enum {
  VOK_TOKEN_LINEWIDTH = 4097,
  VOK_TOKEN_POINTSIZE = 4098,
  VOK_TOKEN_COLOUR = 4099,
  VOK_TOKEN_TEXT = 4100,
};

// Draws NUL-terminated text at the current raster position; returns 1.
typedef int (*gl_text_hook)(const char *text);
// Sets the current GL colour from a colour number.
typedef void (*gl_colour_hook)(int colour);
// The width in pixels of the first n bytes of text as the text hook draws
// them.
typedef double (*gl_text_width_hook)(const char *text, int n);
// The height in pixels of a line of text as the text hook draws it.
typedef double (*gl_text_height_hook)(void);

// Installs the text drawer (null restores the default, which draws nothing
// and returns 1: batch runs have no window font).
void vok_gl_set_text_hook(gl_text_hook hook);
// Installs the text measurer (null restores the default, which gives 0 for
// every text, matching the default drawer that draws nothing).
void vok_gl_set_text_width_hook(gl_text_width_hook hook);
// Installs the line-height measurer (null restores the default, which gives
// 0, matching the default drawer that draws nothing).
void vok_gl_set_text_height_hook(gl_text_height_hook hook);
// The text drawer in force (the default until one is installed).
gl_text_hook vok_gl_text_hook(void);
// The text measurer in force (the default until one is installed).
gl_text_width_hook vok_gl_text_width_hook(void);
// The line-height measurer in force (the default until one is installed).
gl_text_height_hook vok_gl_text_height_hook(void);
// Installs the colour-number setter (null restores the default, which sets
// the bad-colour red 0.9, 0, 0 through vok_gl_colour3f).
void vok_gl_set_colour_hook(gl_colour_hook hook);

// glRenderMode(mode), remembering mode; returns what glRenderMode returns
// (the number of values written when leaving feedback or select mode).
int vok_gl_set_mode(int mode);
// The remembered render mode.
int vok_gl_get_mode(void);

void vok_gl_linewidth(float width);
void vok_gl_pointsize(float size);
void vok_gl_colour3f(float r, float g, float b);
void vok_gl_colour3fv(const float rgb[3]);
// Packed colour A<<24 | B<<16 | G<<8 | R: glColor4ubv of its four bytes; the
// token carries red, green and blue as 0..255.
void vok_glColour(int packed);
// The same colour without a token: for per-vertex colours between glBegin
// and glEnd, where GL refuses a pass-through (GL_INVALID_OPERATION). A
// GL_3D_COLOR feedback buffer carries each vertex's colour anyway.
void vok_gl_vertex_colour(int packed);
// Text at the current raster position with the window's font (text hook);
// returns the hook's result.
int vok_gl_string(const char *text);
// The width in pixels of the first n bytes of text in the window's font
// (text width hook); 0 without a window.
double vok_gl_text_width(const char *text, int n);
// The height in pixels of a line of text in the window's font (text height
// hook): the step from one line to the next; 0 without a window.
double vok_gl_text_height(void);
// The reader's side of a text word: the four characters of one value that
// vok_gl_string passed, the first from the most significant byte.
void vok_gl_text_chars(float word, char chars[4]);
// on: alpha blending without depth writes; off: no blending, depth writes.
void vok_gl_blend(int on);

// One GL_LINE_LOOP of n vertices (r cos t, r sin t, 0), t = 2 pi k / n;
// n <= 0 gives an empty loop.
void vok_draw_circle_xy(int n, double r);
// The three principal ellipses (xz, xy, yz) of semi-axes a, b, c, each as a
// GL_LINES batch of n + 2 vertices (t = 2 pi first, then t = 2 pi k / n for
// k = 0..n) after setting colour 1, 2 or 3 through the colour hook; line
// pairs make each ellipse a dashed one. n <= 0 draws nothing visible: the
// batches are left empty.
void vok_draw_ellipsoid(int n, double a, double b, double c, int colour1, int colour2, int colour3);
