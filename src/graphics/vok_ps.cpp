// PostScript and EPS pictures.
#include "vok_ps.h"

#include "vok_file.h"
#include "vok_gl.h"
#include "vok_log.h"
#include "vok_sort.h"
#include "vok_system.h"
#include "vok_vm.h"

#include <GL/gl.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

// ---------------------------------------------------------------------------
// The writer's state: one file at a time.

enum { LINE_MAX_CHARS = 80 };

static file_stream *ps_file = nullptr;
static char *ps_name = nullptr;  // the file's name, for the messages
static int eps_output = 0;
static char pending_buf[LINE_MAX_CHARS + 1];
static int pending_chars = 0;
static double colour[3] = {-1.0, -1.0, -1.0};  // the last colour written

static void put_line(const char *text) { vok_fwriteln(ps_file, text); }

// Writes the line buffer out as a line of its own.
static void flush_pending(void) {
  if (pending_chars == 0) return;
  pending_buf[pending_chars] = '\0';
  put_line(pending_buf);
  pending_chars = 0;
}

// A token on an empty line: kept when it fits, else a line by itself.
static void start_line(const char *token, int len) {
  if (len < LINE_MAX_CHARS) {
    memcpy(pending_buf, token, (size_t)len);
    pending_chars = len;
  } else {
    put_line(token);
  }
}

// ---------------------------------------------------------------------------
// The line buffer and numbers

void write_ps(const char *token) {
  if (!ps_file || !token) return;
  int len = (int)strlen(token);
  if (len == 0) return;
  if (pending_chars == 0) {
    start_line(token, len);
  } else if (pending_chars + len <= LINE_MAX_CHARS - 1) {
    pending_buf[pending_chars++] = ' ';
    memcpy(pending_buf + pending_chars, token, (size_t)len);
    pending_chars += len;
  } else {
    flush_pending();
    start_line(token, len);
  }
}

void write_ps_nl(const char *token) {
  if (!ps_file) return;
  flush_pending();
  write_ps(token);
}

const char *fmt_double(double x) {
  static char text[64];
  if (!std::isfinite(x)) x = 0.0;  // PostScript has no word for these
  snprintf(text, sizeof text, "%15.3f", x);
  char *s = text;
  while (*s == ' ') s++;
  char *end = s + strlen(s);
  if (strchr(s, '.')) {
    while (end[-1] == '0') end--;
    if (end[-1] == '.') end--;
    *end = '\0';
  }
  if (strcmp(s, "-0") == 0) s++;  // a tiny negative rounds to plain 0
  return s;
}

const char *fmt_int(int i) {
  static char text[16];
  snprintf(text, sizeof text, "%d", i);
  return text;
}

// Writes x and y of a point.
static void write_xy(const double p[3]) {
  write_ps(fmt_double(p[0]));
  write_ps(fmt_double(p[1]));
}

// ---------------------------------------------------------------------------
// Header, prolog and trailer

// Lines of the prolog; each starts a line of its own.
static const char *const kFitPage[] = {
    "newpath clippath pathbbox", "/Y1 exch def", "/X1 exch def", "/Y0 exch def", "/X0 exch def",
    "/PW X1 X0 sub def", "/PH Y1 Y0 sub def"};
static const char *const kTurnPage[] = {"0 0 translate",
                                        "UH UW lt {",
                                        "   90 rotate",
                                        "   UH PW div UW PH div lt {",
                                        "      /SC PH UW div def",
                                        "      0 UH SC mul PW add 2 div neg translate",
                                        "   } {",
                                        "      /SC PW UH div def",
                                        "      UW SC mul PH sub 2 div neg UH SC mul neg translate",
                                        "   } ifelse",
                                        "} {",
                                        "   UH PH div UW PW div lt {",
                                        "      /SC PW UW div def",
                                        "      0 PH SC div UH sub 2 div translate",
                                        "   } {",
                                        "      /SC PH UH div def",
                                        "      PW SC div UW sub 2 div 0 translate",
                                        "   } ifelse",
                                        "} ifelse",
                                        "SC SC scale"};
static const char *const kProcedures[] = {
    "/M { moveto } bind def", "/L { lineto } bind def", "/S { show } bind def",
    "/NL { newpath } bind def", "/NP { newpath } bind def", "/NT { newpath } bind def",
    "/NC { newpath } bind def", "/EL { stroke } bind def", "/EP { closepath fill } bind def",
    "/ET { closepath fill } bind def", "/EC { CR 0 360 arc fill } def",
    "/LW { 0.5 mul setlinewidth } bind def", "/CR 1.0 def", "/FR { 1.0 mul /CR exch def } def",
    "/RGB { setrgbcolor } bind def", "/BLK { 0 setgray } bind def", "/WHT { 1 setgray } bind def"};
// A grey-scale colorimage for printers that have none.
static const char *const kGreyImage[] = {"/bwproc {",
                                         "   rgbproc",
                                         "   dup length 3 idiv string 0 3 0",
                                         "   5 -1 roll {",
                                         "      add 2 1 roll 1 sub dup 0 eq",
                                         "      { pop 3 idiv 3 -1 roll dup 4 -1 roll dup",
                                         "         3 1 roll 5 -1 roll put 1 add 3 0 }",
                                         "      { 2 1 roll } ifelse",
                                         "   } forall",
                                         "   pop pop pop",
                                         "} def",
                                         "systemdict /colorimage known not {",
                                         "   /colorimage {",
                                         "      pop pop /rgbproc exch def",
                                         "      { bwproc } image",
                                         "   } def",
                                         "} if",
                                         "/Times-Roman findfont 15 scalefont setfont",
                                         "1 setlinecap",
                                         "1 setlinejoin"};
static const char *const kBackground[] = {"newpath", "X0 Y0 M", "X0 Y1 L", "X1 Y1 L",
                                          "X1 Y0 L", "X0 Y0 L", "closepath", "fill"};

template <size_t N>
static void write_lines(const char *const (&lines)[N]) {
  for (const char *line : lines) write_ps_nl(line);
}

// A comment line: the literal and its value as two tokens of one line.
static void write_comment(const char *literal, const char *value) {
  write_ps_nl(literal);
  write_ps(value);
}

static void write_header(int width, int height) {
  write_ps_nl("%!PS-Adobe-2.0");
  if (eps_output) write_ps("EPSF-1.2");
  write_comment("%%Creator: ", vok_version());
  write_comment("%%For:", vok_username());
  write_comment("%%Title:", ps_name);
  write_comment("%%CreationDate:", vok_datetime());
  write_ps_nl("%%BoundingBox: 0 0");
  write_ps(fmt_int(width));
  write_ps(fmt_int(height));
  write_ps_nl("%%EndComments");
  write_ps_nl("40 dict begin");
  write_ps_nl("gsave");
}

// The picture's extent, X0 Y0 X1 Y1, which the background fills: the
// bounding box in EPS. A page first fits the picture into the printable
// area (found as X0 Y0 X1 Y1 in the page's own units), scaled and turned by
// 90 degrees when it is wider than high; the extent is then set to the
// picture's own size in the new units, so that the background covers the
// picture and nothing else.
static void write_extent(int width, int height) {
  if (!eps_output) {
    write_lines(kFitPage);
    write_comment("/UW", fmt_int(width + 1));
    write_ps("def");
    write_comment("/UH", fmt_int(height + 1));
    write_ps("def");
    write_lines(kTurnPage);
  }
  write_ps_nl("/X0 0 def");
  write_comment("/X1", fmt_int(width));
  write_ps("def");
  write_ps_nl("/Y0 0 def");
  write_comment("/Y1", fmt_int(height));
  write_ps("def");
}

static void write_prolog(const double bg[3]) {
  write_lines(kProcedures);
  write_lines(kGreyImage);
  write_ps_nl("1 LW");
  vok_ps_colour(bg[0], bg[1], bg[2]);
  for (const char *token : kBackground) write_ps(token);
}

int vok_ps_open(const char *name, int eps, const double bg[3], int width, int height) {
  if (ps_file) vok_ps_close();
  file_stream *fs = vok_fopen(name, "w");
  if (!fs) {
    vok_err("Failed to open Postscript file: %s.\n** [%s]\n", name, strerror(errno));
    return 0;
  }
  vok_msg(eps ? "Writing EPS file: %s\n" : "Writing Display Postscript file: %s\n", name);
  ps_file = fs;
  ps_name = vok_vm_strdup(name);
  eps_output = eps;
  pending_chars = 0;
  colour[0] = colour[1] = colour[2] = -1.0;
  write_header(width, height);
  write_extent(width, height);
  write_prolog(bg);
  return 1;
}

int vok_ps_close(void) {
  if (!ps_file) return 1;
  write_ps_nl("grestore");
  write_ps_nl("end");
  if (!eps_output) write_ps_nl("showpage");
  flush_pending();
  put_line("%%EOF");
  // The stream remembers a write that failed on the way (a full disk), and
  // the close flushes what was still buffered: either failure means a cut
  // file.
  int ok = vok_fclose(ps_file) == 0;
  if (!ok) vok_err("Failed to write Postscript file: %s.\n** [%s]\n", ps_name, strerror(errno));
  ps_file = nullptr;
  vok_vm_free(ps_name);
  ps_name = nullptr;
  return ok;
}

// ---------------------------------------------------------------------------
// Bitmap content

void vok_ps_image(const rgb_image *image, double x, double y) {
  if (!ps_file || !image || !image->pixels) return;
  int w = image->width, h = image->height;
  write_ps_nl("gsave\n");
  write_ps(fmt_double(x));
  write_ps(fmt_double(y));
  write_ps("translate");
  write_ps_nl("/row {");
  write_ps(fmt_int(w));
  write_ps("string} def\n");
  write_ps_nl(fmt_int(w));
  write_ps(fmt_int(h));
  write_ps("scale");
  write_ps_nl(fmt_int(w));
  write_ps(fmt_int(h));
  write_ps("8");
  write_ps("[");
  write_ps(fmt_int(w));
  write_ps("0");
  write_ps("0");
  write_ps(fmt_int(h));
  write_ps("0");
  write_ps("0");
  write_ps("]");
  write_ps("{currentfile row readhexstring pop} false 3 colorimage");
  flush_pending();
  // The bytes as two lower-case hex digits each, 40 bytes (80 digits) a
  // line, from the first row in memory: the bottom row, where the image
  // matrix puts the first data row.
  static const char kHex[] = "0123456789abcdef";
  char line[LINE_MAX_CHARS + 1];
  int used = 0;
  size_t n = (size_t)w * (size_t)h * 3;
  for (size_t i = 0; i < n; i++) {
    unsigned char b = image->pixels[i];
    line[used++] = kHex[b >> 4];
    line[used++] = kHex[b & 15];
    if (used == LINE_MAX_CHARS) {
      line[used] = '\0';
      put_line(line);
      used = 0;
    }
  }
  if (used > 0) {
    line[used] = '\0';
    put_line(line);
  }
  write_ps_nl("grestore\n");
}

// ---------------------------------------------------------------------------
// Styles and primitives

static bool near(double a, double b) { return (a - b) * (a - b) <= 1e-8; }

static bool near3(double r, double g, double b, double x, double y, double z) {
  return near(r, x) && near(g, y) && near(b, z);
}

void vok_ps_colour(double r, double g, double b) {
  if (near3(r, g, b, colour[0], colour[1], colour[2])) return;
  if (near3(r, g, b, 0, 0, 0)) {
    write_ps("BLK");
  } else if (near3(r, g, b, 1, 1, 1)) {
    write_ps("WHT");
  } else {
    write_ps(fmt_double(r));
    write_ps(fmt_double(g));
    write_ps(fmt_double(b));
    write_ps("RGB");
  }
  colour[0] = r, colour[1] = g, colour[2] = b;
}

void vok_ps_pointsize(double size) {
  write_ps(fmt_double(size));
  write_ps("FR");
}

void vok_ps_linewidth(double width) {
  write_ps(fmt_double(width));
  write_ps("LW");
}

void vok_ps_point(const double p[3]) {
  write_ps("NC");
  write_xy(p);
  write_ps("EC");
}

void vok_ps_line(const double a[3], const double b[3]) {
  write_ps("NL");
  write_xy(a);
  write_ps("M");
  write_xy(b);
  write_ps("L");
  write_ps("EL");
}

void vok_ps_newline(const double a[3], const double b[3]) { vok_ps_line(a, b); }

void vok_ps_poly3(const double p[3][3]) {
  write_ps("NT");
  write_xy(p[0]);
  write_ps("M");
  write_xy(p[1]);
  write_ps("L");
  write_xy(p[2]);
  write_ps("L");
  write_ps("ET");
}

void vok_ps_polyn(int n, const double (*p)[3]) {
  if (n < 1) return;
  write_ps("NP");
  write_xy(p[0]);
  write_ps("M");
  for (int i = 1; i < n; i++) {
    write_xy(p[i]);
    write_ps("L");
  }
  write_ps("EP");
}

void vok_ps_char(const double p[3], int c) {
  if (c == 0) return;
  // A one-character PostScript string: the string's own delimiters and the
  // escape character are escaped, and so is anything outside printable
  // ASCII (as an octal code), so that every label survives the reader.
  unsigned char u = (unsigned char)c;
  char text[8];
  if (u == '(' || u == ')' || u == '\\')
    snprintf(text, sizeof text, "(\\%c)", u);
  else if (u < 32 || u > 126)
    snprintf(text, sizeof text, "(\\%03o)", u);
  else
    snprintf(text, sizeof text, "(%c)", u);
  write_xy(p);
  write_ps("M");
  write_ps(text);
  write_ps("S");
}

// ---------------------------------------------------------------------------
// The feedback buffer
//
// A record is a feedback token with its vertices, or one print token: a run
// of pass-throughs (each a GL_PASS_THROUGH_TOKEN word and its value), the
// code first. The reader takes a record only when all of it lies within the
// value count, so a cut buffer ends the walk instead of being read past.

enum {
  REC_UNKNOWN = 0,     // a feedback code that is not one: skipped by one word
  REC_LONE_PASS = 1,   // a pass-through whose value is no print token
};

struct fb_record {
  int kind;  // a GL_*_TOKEN, a VOK_TOKEN_*, or REC_*
  int at;    // index of its first word
  int len;   // words
  int n;     // polygon vertices, or text words
};

struct fb_reader {
  const float *buf;
  int count;
  int vsize;  // floats a vertex: 3, or 7 with colour
};

static uint32_t float_bits(float f) {
  uint32_t u;
  memcpy(&u, &f, sizeof u);
  return u;
}

// A small whole number in the buffer, or -1 for anything else (a value that
// is not integral, negative, too large, or not a number at all).
static int whole_value(float f) {
  if (!(f >= 0.0f && f < 16777216.0f) || f != std::floor(f)) return -1;
  return (int)f;
}

// How many pass-throughs (pairs of words) run from index i, at most max.
static int pass_run(const fb_reader &fb, int i, int max) {
  int k = 0;
  while (k < max && i + 2 * k + 1 < fb.count && whole_value(fb.buf[i + 2 * k]) == GL_PASS_THROUGH_TOKEN) k++;
  return k;
}

// The value of pass-through k of the run at i.
static float passed_value(const fb_reader &fb, int i, int k) { return fb.buf[i + 2 * k + 1]; }

// The print token at i, or a lone pass-through when its run is not whole.
static bool read_print_token(const fb_reader &fb, int i, fb_record *r) {
  int code = whole_value(passed_value(fb, i, 0));
  int values = code == VOK_TOKEN_LINEWIDTH || code == VOK_TOKEN_POINTSIZE ? 1 : code == VOK_TOKEN_COLOUR ? 3 : 0;
  if (code == VOK_TOKEN_TEXT && pass_run(fb, i, 2) == 2) {
    int n = whole_value(passed_value(fb, i, 1));
    values = n >= 0 && n <= fb.count / 2 ? 1 + n : -1;
    r->n = n;
  }
  if (values > 0 && pass_run(fb, i, 1 + values) == 1 + values) {
    r->kind = code;
    r->len = 2 * (1 + values);
    return true;
  }
  r->kind = REC_LONE_PASS;
  r->len = 2;
  return true;
}

// The record at i; false when none is left whole before the count.
static bool next_record(const fb_reader &fb, int i, fb_record *r) {
  if (i >= fb.count) return false;
  r->at = i;
  r->n = 0;
  int token = whole_value(fb.buf[i]);
  switch (token) {
  case GL_PASS_THROUGH_TOKEN:
    if (i + 1 >= fb.count) return false;
    return read_print_token(fb, i, r);
  case GL_POINT_TOKEN:
  case GL_BITMAP_TOKEN:
  case GL_DRAW_PIXEL_TOKEN:
  case GL_COPY_PIXEL_TOKEN: r->len = 1 + fb.vsize; break;
  case GL_LINE_TOKEN:
  case GL_LINE_RESET_TOKEN: r->len = 1 + 2 * fb.vsize; break;
  case GL_POLYGON_TOKEN:
    if (i + 1 >= fb.count) return false;
    r->n = whole_value(fb.buf[i + 1]);
    if (r->n < 0 || r->n > fb.count / fb.vsize) return false;  // no whole polygon can claim more
    r->len = 2 + r->n * fb.vsize;
    break;
  default: token = REC_UNKNOWN, r->len = 1; break;
  }
  r->kind = token;
  return i + r->len <= fb.count;
}

static bool is_primitive(int kind) {
  return kind == GL_POINT_TOKEN || kind == GL_LINE_TOKEN || kind == GL_LINE_RESET_TOKEN ||
         kind == GL_POLYGON_TOKEN || kind == GL_BITMAP_TOKEN;
}

static bool is_style(int kind) {
  return kind == VOK_TOKEN_LINEWIDTH || kind == VOK_TOKEN_POINTSIZE || kind == VOK_TOKEN_COLOUR;
}

// What the first pass finds.
struct fb_census {
  int primitives;
  int styles;
  int max_vertices;  // of a polygon, at least 3
  float point_size;  // the first of each, 1 when there is none
  float line_width;
  bool cut;          // the buffer ends inside a record
};

static fb_census take_census(const fb_reader &fb) {
  fb_census c{0, 0, 3, 1.0f, 1.0f, false};
  bool have_size = false, have_width = false;
  fb_record r;
  int i = 0;
  for (; next_record(fb, i, &r); i += r.len) {
    if (r.kind == REC_UNKNOWN)
      vok_wrn("Feedback code.f 0X%X not recognised.\n", float_bits(fb.buf[i]));
    c.primitives += is_primitive(r.kind);
    c.styles += is_style(r.kind);
    if (r.kind == GL_POLYGON_TOKEN && r.n > c.max_vertices) c.max_vertices = r.n;
    if (r.kind == VOK_TOKEN_POINTSIZE && !have_size) c.point_size = passed_value(fb, i, 1), have_size = true;
    if (r.kind == VOK_TOKEN_LINEWIDTH && !have_width) c.line_width = passed_value(fb, i, 1), have_width = true;
  }
  c.cut = i < fb.count;
  return c;
}

// One entry of the style table: what a style token changed, on top of the
// entry before it.
struct ps_style {
  float point_size;
  float line_width;
  int colour_at;  // buffer index of a colour token's first value, -1 none
};

struct ps_primitive {
  int at;     // buffer index of its token
  int style;  // style entry in force
  int kind;
  char c;     // a bitmap's character, 0 none
};

// The work arrays of one print, from the guarded allocator.
struct ps_work {
  ps_style *styles;
  ps_primitive *prims;
  float *depth;
  int *order;
  double (*points)[3];
  int nstyles, nprims;
};

static void free_work(ps_work *w) {
  vok_vm_free(w->styles);
  vok_vm_free(w->prims);
  vok_vm_free(w->depth);
  vok_vm_free(w->order);
  vok_vm_free(w->points);
}

static bool alloc_work(ps_work *w, const fb_census &c) {
  *w = ps_work{};
  w->styles = (ps_style *)vok_vm_get(sizeof(ps_style) * (size_t)(c.styles + 1));
  w->prims = (ps_primitive *)vok_vm_get(sizeof(ps_primitive) * (size_t)c.primitives);
  w->depth = (float *)vok_vm_get(sizeof(float) * (size_t)c.primitives);
  w->order = (int *)vok_vm_get(sizeof(int) * (size_t)c.primitives);
  w->points = (double(*)[3])vok_vm_get(sizeof(double[3]) * (size_t)c.max_vertices);
  if (w->styles && w->prims && w->depth && w->order && w->points) return true;
  free_work(w);
  return false;
}

// Vertex v of the record: its x, y, z and (with colour) r, g, b, a.
static const float *vertex(const fb_reader &fb, const fb_record &r, int v) {
  int first = r.at + (r.kind == GL_POLYGON_TOKEN ? 2 : 1);
  return fb.buf + first + v * fb.vsize;
}

// The depth a primitive sorts by: a line sits slightly in front of the
// surfaces it lies on, a polygon at its nearest vertex.
static float sort_depth(const fb_reader &fb, const fb_record &r) {
  switch (r.kind) {
  case GL_LINE_TOKEN:
  case GL_LINE_RESET_TOKEN: return 0.99f * std::fmin(vertex(fb, r, 0)[2], vertex(fb, r, 1)[2]);
  case GL_POLYGON_TOKEN: {
    float z = 1e10f;
    for (int v = 0; v < r.n; v++) z = std::fmin(z, vertex(fb, r, v)[2]);
    return z;
  }
  default: return vertex(fb, r, 0)[2];
  }
}

// The text of a text token, at most 100 characters, NUL-terminated.
static void load_text(const fb_reader &fb, const fb_record &r, char text[101]) {
  memset(text, 0, 101);
  int words = r.n < 25 ? r.n : 25;
  for (int k = 0; k < words; k++) vok_gl_text_chars(passed_value(fb, r.at, 2 + k), text + 4 * k);
}

// The second pass: the style table and the primitive table.
static void build_tables(const fb_reader &fb, ps_work *w, const fb_census &c) {
  w->styles[0] = ps_style{c.point_size, c.line_width, -1};
  w->nstyles = 1;
  w->nprims = 0;
  char text[101] = {0};
  int cursor = 0;
  fb_record r;
  for (int i = 0; next_record(fb, i, &r); i += r.len) {
    if (is_style(r.kind)) {
      ps_style s = w->styles[w->nstyles - 1];
      if (r.kind == VOK_TOKEN_LINEWIDTH) s.line_width = passed_value(fb, i, 1);
      if (r.kind == VOK_TOKEN_POINTSIZE) s.point_size = passed_value(fb, i, 1);
      if (r.kind == VOK_TOKEN_COLOUR) s.colour_at = i + 3;
      w->styles[w->nstyles++] = s;
    } else if (r.kind == VOK_TOKEN_TEXT) {
      load_text(fb, r, text);
      cursor = 0;
    } else if (r.kind == REC_LONE_PASS) {
      vok_wrn("Print token.f 0X%X not recognised. **\n", float_bits(passed_value(fb, i, 0)));
    } else if (is_primitive(r.kind)) {
      ps_primitive &p = w->prims[w->nprims];
      p = ps_primitive{i, w->nstyles - 1, r.kind, 0};
      if (r.kind == GL_BITMAP_TOKEN && cursor < 100) p.c = text[cursor++];
      w->depth[w->nprims++] = sort_depth(fb, r);
    }
  }
}

// The colour a token carried: 0..1 as given, or whole numbers 0..255 from
// a packed colour, told apart by a component of 2 or more. A float colour a
// little above 1 thus stays a float colour; the price is that a packed
// colour whose bytes are all 0 or 1 (all but black) reads as 0..1.
static void token_colour(const fb_reader &fb, int at, double rgb[3]) {
  double scale = 1.0;
  for (int k = 0; k < 3; k++)
    if (fb.buf[at + 2 * k] >= 2.0f) scale = 1.0 / 255.0;
  for (int k = 0; k < 3; k++) rgb[k] = fb.buf[at + 2 * k] * scale;
}

// A primitive's own colour under GL_3D_COLOR: the mean of its vertices'.
static void vertex_colour(const fb_reader &fb, const fb_record &r) {
  int n = r.kind == GL_POLYGON_TOKEN ? r.n : r.kind == GL_POINT_TOKEN || r.kind == GL_BITMAP_TOKEN ? 1 : 2;
  if (n < 1) return;
  double rgb[3] = {0, 0, 0};
  for (int v = 0; v < n; v++)
    for (int k = 0; k < 3; k++) rgb[k] += vertex(fb, r, v)[3 + k];
  vok_ps_colour(rgb[0] / n, rgb[1] / n, rgb[2] / n);
}

static void write_primitive(const fb_reader &fb, const ps_primitive &p, double (*pts)[3]) {
  fb_record r;
  next_record(fb, p.at, &r);  // whole: it was read so before
  if (fb.vsize == 7) vertex_colour(fb, r);
  int n = r.kind == GL_POLYGON_TOKEN ? r.n : r.kind == GL_LINE_TOKEN || r.kind == GL_LINE_RESET_TOKEN ? 2 : 1;
  for (int v = 0; v < n; v++)
    for (int k = 0; k < 3; k++) pts[v][k] = vertex(fb, r, v)[k];
  switch (r.kind) {
  case GL_POINT_TOKEN: vok_ps_point(pts[0]); break;
  case GL_LINE_TOKEN:
  case GL_LINE_RESET_TOKEN: vok_ps_newline(pts[0], pts[1]); break;
  case GL_POLYGON_TOKEN:
    if (n == 3)
      vok_ps_poly3(pts);
    else
      vok_ps_polyn(n, pts);
    break;
  case GL_BITMAP_TOKEN: vok_ps_char(pts[0], p.c); break;
  }
}

// Writes the primitives farthest first, each after the style changes it
// needs: sizes when they differ from the last written, and (without vertex
// colours, which replace it at once) the style's colour when its token
// differs from the previous primitive's.
static void write_primitives(const fb_reader &fb, const ps_work &w) {
  float last_size = -1.0f, last_width = -1.0f;
  int prev_style = -1, prev_colour = -1;
  for (int k = w.nprims - 1; k >= 0; k--) {
    const ps_primitive &p = w.prims[w.order[k]];
    if (p.style != prev_style) {
      const ps_style &s = w.styles[p.style];
      if (s.point_size != last_size) vok_ps_pointsize(last_size = s.point_size);
      if (s.line_width != last_width) vok_ps_linewidth(last_width = s.line_width);
      if (s.colour_at >= 0 && s.colour_at != prev_colour && fb.vsize == 3) {
        double rgb[3];
        token_colour(fb, s.colour_at, rgb);
        vok_ps_colour(rgb[0], rgb[1], rgb[2]);
      }
      prev_style = p.style;
      prev_colour = s.colour_at;
    }
    write_primitive(fb, p, w.points);
  }
}

int vok_print(const char *name, int eps, const double bg[3], int width, int height, int type, int count,
              const float *buffer) {
  if (type != GL_3D && type != GL_3D_COLOR) {
    vok_wrn("Requested feedback mode not supported in vok_print\n");
    return 0;
  }
  fb_reader fb{buffer, buffer ? count : 0, type == GL_3D ? 3 : 7};
  fb_census census = take_census(fb);
  if (census.cut) vok_wrn("The feedback buffer ends inside a record; the rest is left out.\n");
  if (census.primitives == 0) {
    vok_wrn("Nothing to print.\n");
    return 0;
  }
  ps_work work;
  if (!alloc_work(&work, census)) return 0;
  if (!vok_ps_open(name, eps, bg, width, height)) {
    free_work(&work);
    return 0;
  }
  build_tables(fb, &work, census);
  if (vok_sortf(work.depth, work.nprims, work.order) != 0) {
    for (int k = 0; k < work.nprims; k++) work.order[k] = k;  // unsorted beats nothing
  }
  write_primitives(fb, work);
  free_work(&work);
  return vok_ps_close();
}
