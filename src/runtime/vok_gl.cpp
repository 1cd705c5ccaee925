// OpenGL call wrappers and print tokens.
#include "vok_gl.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// The default draws nothing but still reports success, so callers behave the same with or without
// a window font.
int default_text(const char *) { return 1; }

double default_text_width(const char *, int) { return 0.0; }

double default_text_height(void) { return 0.0; }

// Goes through vok_gl_colour3f rather than glColor3f, so in feedback mode the fallback red also
// leaves a colour token in the buffer.
void default_colour(int) { vok_gl_colour3f(0.9f, 0.0f, 0.0f); }

// The mode last set through vok_gl_set_mode. feedback() reads this copy, not GL state, so a
// glRenderMode call made elsewhere would leave the wrappers passing the wrong tokens.
int render_mode = GL_RENDER;
gl_text_hook text_hook = default_text;
gl_text_width_hook text_width_hook = default_text_width;
gl_text_height_hook text_height_hook = default_text_height;
gl_colour_hook colour_hook = default_colour;

bool feedback() { return render_mode == GL_FEEDBACK; }

void pass(float v) { glPassThrough(v); }

void pass_colour(float r, float g, float b) {
  pass(VOK_TOKEN_COLOUR);
  pass(r);
  pass(g);
  pass(b);
}

// The 32-bit pattern of word k of the text: characters 4k..4k+3, the first
// in the most significant byte, zero past the end of the text.
uint32_t text_word(const char *text, size_t len, size_t k) {
  uint32_t w = 0;
  for (size_t j = 0; j < 4; j++) {
    size_t i = 4 * k + j;
    uint32_t c = i < len ? (unsigned char)text[i] : 0u;
    // For the text "abcde" (len 5), word 1 holds 'e' in its top byte and zeros in the other three
    // bytes.
    w |= c << (24 - 8 * j);
  }
  return w;
}

// One ellipse batch: vertices (x, y, z) = axes * (cos t, sin t) placed by
// the plane's two coordinate slots.
void ellipse_batch(int n, int colour, double p, double q, int ip, int iq) {
  colour_hook(colour);
  glBegin(GL_LINES);
  // When n <= 0 the batch is left empty, and step is never divided by zero.
  if (n > 0) {
    double step = 2.0 * M_PI / n;
    for (int k = -1; k <= n; k++) {
      // The k = -1 vertex at t = 2 pi pairs with the k = 0 vertex at the same point, giving a
      // zero-length first line. The pairs after it draw every other chord. For n = 4, the vertices
      // are 2pi, 0, pi/2, pi, 3pi/2, 2pi, so the lines drawn are (pi/2, pi) and (3pi/2, 2pi).
      double t = k < 0 ? 2.0 * M_PI : k * step;
      double v[3] = {0.0, 0.0, 0.0};
      v[ip] = p * std::cos(t);
      v[iq] = q * std::sin(t);
      glVertex3d(v[0], v[1], v[2]);
    }
  }
  glEnd();
}

}  // namespace

void vok_gl_set_text_hook(gl_text_hook hook) { text_hook = hook ? hook : default_text; }
gl_text_hook vok_gl_text_hook(void) { return text_hook; }
gl_text_width_hook vok_gl_text_width_hook(void) { return text_width_hook; }

void vok_gl_set_text_width_hook(gl_text_width_hook hook) {
  text_width_hook = hook ? hook : default_text_width;
}

void vok_gl_set_text_height_hook(gl_text_height_hook hook) {
  text_height_hook = hook ? hook : default_text_height;
}
gl_text_height_hook vok_gl_text_height_hook(void) { return text_height_hook; }

void vok_gl_set_colour_hook(gl_colour_hook hook) { colour_hook = hook ? hook : default_colour; }

int vok_gl_set_mode(int mode) {
  int result = glRenderMode((GLenum)mode);
  // Recorded after the switch, so the tokens passed from now on match the mode GL is in.
  render_mode = mode;
  return result;
}

int vok_gl_get_mode(void) { return render_mode; }

void vok_gl_linewidth(float width) {
  if (feedback()) {
    // The token enters the feedback buffer in call order, ahead of any geometry drawn with the new
    // width.
    pass(VOK_TOKEN_LINEWIDTH);
    pass(width);
  }
  glLineWidth(width);
}

void vok_gl_pointsize(float size) {
  if (feedback()) {
    pass(VOK_TOKEN_POINTSIZE);
    pass(size);
  }
  glPointSize(size);
}

void vok_gl_colour3f(float r, float g, float b) {
  if (feedback()) pass_colour(r, g, b);
  glColor3f(r, g, b);
}

void vok_gl_colour3fv(const float rgb[3]) {
  if (feedback()) pass_colour(rgb[0], rgb[1], rgb[2]);
  glColor3fv(rgb);
}

void vok_glColour(int packed) {
  uint32_t u = (uint32_t)packed;
  GLubyte bytes[4] = {(GLubyte)(u & 0xFF), (GLubyte)((u >> 8) & 0xFF), (GLubyte)((u >> 16) & 0xFF),
                      (GLubyte)(u >> 24)};
  // For packed 0x80FF4020 the bytes are R 32, G 64, B 255, A 128. The token carries 32, 64 and 255
  // unscaled, while GL scales them to 0..1.
  if (feedback()) pass_colour(bytes[0], bytes[1], bytes[2]);
  glColor4ubv(bytes);
}

void vok_gl_vertex_colour(int packed) {
  uint32_t u = (uint32_t)packed;
  GLubyte bytes[4] = {(GLubyte)(u & 0xFF), (GLubyte)((u >> 8) & 0xFF), (GLubyte)((u >> 16) & 0xFF),
                      (GLubyte)(u >> 24)};
  glColor4ubv(bytes);
}

int vok_gl_string(const char *text) {
  if (!text) text = "";
  if (feedback()) {
    // For len 8, n is 3, and the third word is all zeros. For len 5, n is 2, and 'e' is followed
    // by three zero bytes.
    size_t len = strlen(text), n = len / 4 + 1;
    pass(VOK_TOKEN_TEXT);
    pass((float)n);
    for (size_t k = 0; k < n; k++) {
      uint32_t w = text_word(text, len, k);
      float f;
      memcpy(&f, &w, sizeof f);  // the bit pattern travels, not the value
      pass(f);
    }
  }
  // The hook draws the text in every mode; the words passed above only add a copy of it to the
  // feedback buffer.
  return text_hook(text);
}

// Null text or n <= 0 gives 0 without calling the hook.
double vok_gl_text_width(const char *text, int n) { return text && n > 0 ? text_width_hook(text, n) : 0.0; }

double vok_gl_text_height(void) { return text_height_hook(); }

void vok_gl_text_chars(float word, char chars[4]) {
  uint32_t w;
  memcpy(&w, &word, sizeof w);
  // Reverses text_word: the top byte becomes chars[0].
  for (int j = 0; j < 4; j++) chars[j] = (char)((w >> (24 - 8 * j)) & 0xFF);
}

void vok_gl_blend(int on) {
  if (on) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    // Depth writes stay off while blending and are turned back on by the off branch.
    glDepthMask(GL_FALSE);
  } else {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
  }
}

void vok_draw_circle_xy(int n, double r) {
  glBegin(GL_LINE_LOOP);
  for (int k = 0; k < n; k++) {
    double t = k * 2.0 * M_PI / n;
    glVertex3d(r * std::cos(t), r * std::sin(t), 0.0);
  }
  glEnd();
}

void vok_draw_ellipsoid(int n, double a, double b, double c, int colour1, int colour2, int colour3) {
  // The last two arguments are the coordinate slots (0 x, 1 y, 2 z) that take the cosine and sine
  // terms.
  ellipse_batch(n, colour1, a, c, 0, 2);  // xz: (a cos t, 0, c sin t)
  ellipse_batch(n, colour2, a, b, 0, 1);  // xy: (a cos t, b sin t, 0)
  ellipse_batch(n, colour3, b, c, 1, 2);  // yz: (0, b cos t, c sin t)
}
