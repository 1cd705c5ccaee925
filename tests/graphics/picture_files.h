// Reading pictures back for the picture writers' tests, independently of
// Vok's own code: PNG files through libpng, JPEG files through libjpeg,
// PostScript through Ghostscript (run as a child process and waited for).
// Also the JPEG fixtures of odd kinds (grey, CMYK, cut short), written with
// libjpeg directly, and a raw feedback buffer of a drawing, as the export
// driver hands it to the PostScript writer.
//
// Include gtest and vok_gl_server.h first.
#pragma once

#include "vok_test_util.h"

#include <GL/gl.h>

#include <csetjmp>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>
#include <png.h>

// ---------------------------------------------------------------------------
// PNG

struct png_picture {
  bool ok = false;
  int width = 0, height = 0, bit_depth = 0, colour_type = -1, interlace = -1;
  std::vector<unsigned char> rgb;  // rows top first, as the file holds them
  // Pixel (x, y), y counted from the top row.
  const unsigned char *at(int x, int y) const { return &rgb[((size_t)y * width + x) * 3]; }
};

// The decoding, on an open file; false after a libpng error.
inline bool read_png_file(FILE *f, png_picture *p) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  p->width = (int)png_get_image_width(png, info);
  p->height = (int)png_get_image_height(png, info);
  p->bit_depth = png_get_bit_depth(png, info);
  p->colour_type = png_get_color_type(png, info);
  p->interlace = png_get_interlace_type(png, info);
  bool rgb8 = p->colour_type == PNG_COLOR_TYPE_RGB && p->bit_depth == 8;
  if (rgb8) {
    p->rgb.resize((size_t)p->width * p->height * 3);
    for (int y = 0; y < p->height; y++) png_read_row(png, &p->rgb[(size_t)y * p->width * 3], nullptr);
    png_read_end(png, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return rgb8;
}

inline png_picture read_png(const std::string &path) {
  png_picture p;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return p;
  p.ok = read_png_file(f, &p);
  fclose(f);
  return p;
}

// Pixels of a top-first RGB block within tol of (r, g, b).
inline long count_near(const std::vector<unsigned char> &rgb, int r, int g, int b, int tol) {
  long n = 0;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3)
    n += std::abs(rgb[i] - r) <= tol && std::abs(rgb[i + 1] - g) <= tol && std::abs(rgb[i + 2] - b) <= tol;
  return n;
}

// ---------------------------------------------------------------------------
// JPEG

struct jpeg_error_jump {
  jpeg_error_mgr mgr;
  jmp_buf back;
};

inline void jpeg_jump(j_common_ptr c) { longjmp(((jpeg_error_jump *)c->err)->back, 1); }

struct jpeg_picture {
  bool ok = false, jfif = false;
  int width = 0, height = 0, components = 0;
  J_COLOR_SPACE space = JCS_UNKNOWN;
  std::vector<unsigned char> rgb;  // rows top first
};

// The decoding, on an open file; false after a libjpeg error.
inline bool read_jpeg_file(FILE *f, jpeg_picture *p) {
  jpeg_decompress_struct c;
  jpeg_error_jump err;
  c.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpeg_jump;
  if (setjmp(err.back)) {
    jpeg_destroy_decompress(&c);
    return false;
  }
  jpeg_create_decompress(&c);
  jpeg_stdio_src(&c, f);
  jpeg_read_header(&c, TRUE);
  p->jfif = c.saw_JFIF_marker;
  p->space = c.jpeg_color_space;
  jpeg_start_decompress(&c);
  p->width = (int)c.output_width, p->height = (int)c.output_height, p->components = c.output_components;
  p->rgb.resize((size_t)p->width * p->height * p->components);
  while (c.output_scanline < c.output_height) {
    JSAMPROW row = &p->rgb[(size_t)c.output_scanline * p->width * p->components];
    jpeg_read_scanlines(&c, &row, 1);
  }
  jpeg_finish_decompress(&c);
  jpeg_destroy_decompress(&c);
  return true;
}

inline jpeg_picture read_jpeg(const std::string &path) {
  jpeg_picture p;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return p;
  p.ok = read_jpeg_file(f, &p);
  fclose(f);
  return p;
}

// A JPEG file of w x h pixels given in colour space `space` (components
// bytes a pixel, each byte from byte(x, y, k), y from the top), stored in
// file_space when one is named (YCCK from CMYK input), else libjpeg's
// choice for the input.
inline bool write_jpeg_fixture(const std::string &path, int w, int h, J_COLOR_SPACE space, int components,
                               const std::function<int(int, int, int)> &byte,
                               J_COLOR_SPACE file_space = JCS_UNKNOWN) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = (JDIMENSION)w, c.image_height = (JDIMENSION)h;
  c.input_components = components;
  c.in_color_space = space;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  if (file_space != JCS_UNKNOWN) jpeg_set_colorspace(&c, file_space);
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row((size_t)w * components);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++)
      for (int k = 0; k < components; k++) row[(size_t)x * components + k] = (unsigned char)byte(x, y, k);
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  return fclose(f) == 0;
}

// ---------------------------------------------------------------------------
// Ghostscript

struct gs_run {
  int status = -1;  // exit status, -1 when it could not be run
  std::string output;
};

// Runs gs -dSAFER -dBATCH -dNOPAUSE -q with the further arguments, its
// output collected through a file, and waits for it.
inline gs_run run_gs(const std::vector<std::string> &args) {
  gs_run r;
  std::string log = scratch_path("gs.log");
  std::vector<std::string> all = {"gs", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-q"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (auto &a : all) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    FILE *out = freopen(log.c_str(), "w", stdout);
    if (out) dup2(fileno(stdout), 2);
    execvp("gs", argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.output = slurp(log);
  return r;
}

// ---------------------------------------------------------------------------
// Feedback

// The raw feedback buffer of a drawing (the values GL wrote, as the export
// driver passes them on), in GL_3D or GL_3D_COLOR.
template <class Draw>
std::vector<float> raw_feedback(Draw draw, GLenum type = GL_3D_COLOR, int room = 1 << 20) {
  std::vector<float> buffer((size_t)room);
  glFeedbackBuffer(room, type, buffer.data());
  vok_gl_set_mode(GL_FEEDBACK);
  draw();
  int n = vok_gl_set_mode(GL_RENDER);
  buffer.resize(n > 0 ? (size_t)n : 0);
  return buffer;
}
