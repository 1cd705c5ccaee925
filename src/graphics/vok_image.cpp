// RGB pictures: the image buffer, the frame-buffer read-back, the JPEG and
// PNG writers and the JPEG reader.
#include "vok_image.h"

#include "vok_log.h"
#include "vok_replace.h"
#include "vok_vm.h"

#include <GL/gl.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include <jpeglib.h>
#include <png.h>

// ---------------------------------------------------------------------------
// Files and rows

// The start of row r (0 = bottom) of the image.
static unsigned char *image_row(const rgb_image *image, int r) {
  return image->pixels + (size_t)r * (size_t)image->width * 3;
}

static bool has_pixels(const rgb_image *image) {
  return image && image->pixels && image->width > 0 && image->height > 0;
}

static FILE *open_file(const char *name, const char *mode, const char *what) {
  FILE *f = fopen(name, mode);
  if (!f) vok_err("Failed to %s file: %s.\n** [%s]\n", what, name, strerror(errno));
  return f;
}

// A picture being written: the file replaces any earlier one of the name
// only once it is whole (vok_replace.h).
struct picture_file {
  FILE *f;
  vok_replacement *r;
};

static bool create_file(picture_file *p, const char *name, const char *what) {
  int fd = -1;
  p->f = nullptr;
  p->r = vok_replace_open(name, &fd);
  if (p->r && !(p->f = fdopen(fd, "wb"))) {
    int err = errno;
    close(fd);
    vok_replace_abandon(p->r);
    errno = err;
  }
  if (!p->f) vok_err("Failed to %s file: %s.\n** [%s]\n", what, name, strerror(errno));
  return p->f != nullptr;
}

// Drops a picture the library could not finish: the earlier file stays.
static void abandon_file(picture_file *p) {
  fclose(p->f);
  vok_replace_abandon(p->r);
}

// Closes a written file. Bytes that the C library still buffered reach the
// disk only here, so a full disk shows at the flush or the close rather than
// at any library call: both are checked, and then the file takes its name.
// 1 when all went well.
static int close_written(picture_file *p, const char *kind, const char *name) {
  errno = 0;
  bool failed = fflush(p->f) != 0 || ferror(p->f);
  int err = errno ? errno : EIO;
  if (fclose(p->f) != 0 && !failed) {
    failed = true;
    err = errno;
  }
  if (failed) {
    vok_replace_abandon(p->r);
  } else if (vok_replace_commit(p->r) != 0) {
    failed = true;
    err = errno;
  }
  if (failed) vok_err("Error during %s output: %s.\n** [%s]\n", kind, name, strerror(err));
  return failed ? 0 : 1;
}

// ---------------------------------------------------------------------------
// libjpeg's error manager
//
// The library reports a fatal error by calling error_exit, which must not
// return: it longjmps back to the caller's set-up point, after the message
// has gone through vok_err with the file's name. A corrupt-data warning
// (a cut file, a bad Huffman code) would otherwise leave grey rows in the
// picture without a word, so it is fatal too.

struct jpeg_failure {
  jpeg_error_mgr mgr;  // first, so the library's pointer is ours
  jmp_buf back;
  const char *name;
  const char *doing;  // "read" or "write"
};

static void jpeg_fail(j_common_ptr cinfo) {
  jpeg_failure *f = (jpeg_failure *)cinfo->err;
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  vok_err("Failed to %s JPEG file: %s.\n** [%s]\n", f->doing, f->name, text);
  longjmp(f->back, 1);
}

static void jpeg_notice(j_common_ptr cinfo, int level) {
  if (level < 0) jpeg_fail(cinfo);  // warnings; trace levels (>= 0) are dropped
}

static jpeg_error_mgr *jpeg_failure_init(jpeg_failure *f, const char *name, const char *doing) {
  jpeg_std_error(&f->mgr);
  f->mgr.error_exit = jpeg_fail;
  f->mgr.emit_message = jpeg_notice;
  f->name = name;
  f->doing = doing;
  return &f->mgr;
}

// ---------------------------------------------------------------------------
// libpng's error handling: the same, through the structure's own jump buffer.

struct png_failure {
  const char *name;
};

static void png_fail(png_structp png, png_const_charp message) {
  png_failure *f = (png_failure *)png_get_error_ptr(png);
  vok_err("Error during PNG output: %s.\n** [%s]\n", f->name, message);
  png_longjmp(png, 1);
}

static void png_notice(png_structp png, png_const_charp message) {
  png_failure *f = (png_failure *)png_get_error_ptr(png);
  vok_wrn("PNG file %s: %s.\n", f->name, message);
}

// ---------------------------------------------------------------------------
// The image buffer

rgb_image *vok_image_alloc(rgb_image *image, int width, int height) {
  image->width = width;
  image->height = height;
  image->pixels = nullptr;
  if (width > 0 && height > 0) {
    image->pixels = (unsigned char *)vok_vm_get((size_t)width * (size_t)height * 3);
    if (!image->pixels) image->width = image->height = 0;
  }
  return image;
}

void vok_image_free(rgb_image *image) {
  if (image->pixels) vok_vm_free(image->pixels);
  image->pixels = nullptr;
  image->width = image->height = 0;
}

void vok_image_load(int x, int y, rgb_image *image) {
  if (!has_pixels(image)) return;
  // Rows of 3 * width bytes are not padded: alignment 1, and no row length
  // or skips left over from a caller.
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  glReadPixels(x, y, image->width, image->height, GL_RGB, GL_UNSIGNED_BYTE, image->pixels);
  glPopClientAttrib();
}

// ---------------------------------------------------------------------------
// JPEG

// The compression proper, on an open file; 1 when the library finished.
static int jpeg_compress(FILE *file, const char *name, const rgb_image *image) {
  jpeg_compress_struct cinfo;
  jpeg_failure failure;
  cinfo.err = jpeg_failure_init(&failure, name, "write");
  if (setjmp(failure.back)) {
    jpeg_destroy_compress(&cinfo);
    return 0;
  }
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = (JDIMENSION)image->width;
  cinfo.image_height = (JDIMENSION)image->height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = image_row(image, image->height - 1 - (int)cinfo.next_scanline);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return 1;
}

int vok_jpeg_write(const char *name, const rgb_image *image) {
  if (!has_pixels(image)) {
    vok_err("Failed to create JPEG file: %s.\n** [the picture is empty]\n", name);
    return 0;
  }
  picture_file file;
  if (!create_file(&file, name, "create JPEG")) return 0;
  if (!jpeg_compress(file.f, name, image)) {
    abandon_file(&file);
    return 0;
  }
  return close_written(&file, "JPEG", name);
}

// Decodes an open file into the empty image; on any failure the image is
// left empty and the library's message (or ours) has been given.
static void jpeg_decompress(FILE *file, const char *name, rgb_image *image) {
  jpeg_decompress_struct cinfo;
  jpeg_failure failure;
  cinfo.err = jpeg_failure_init(&failure, name, "read");
  if (setjmp(failure.back)) {
    jpeg_destroy_decompress(&cinfo);
    vok_image_free(image);
    return;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, file);
  jpeg_read_header(&cinfo, TRUE);
  if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
    vok_err("Cannot read JPEG file %s: CMYK colour is not supported.\n", name);
    jpeg_destroy_decompress(&cinfo);
    return;
  }
  // Grey-scale and colour files both come out as three bytes a pixel, so
  // each decoded row is exactly one row of the image.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_components != 3) {
    vok_err("Cannot read JPEG file %s: %d colour components instead of 3.\n", name,
            cinfo.output_components);
    jpeg_destroy_decompress(&cinfo);
    return;
  }
  vok_image_alloc(image, (int)cinfo.output_width, (int)cinfo.output_height);
  if (!image->pixels) {
    vok_err("Cannot read JPEG file %s: no memory for %u x %u pixels.\n", name, cinfo.output_width,
            cinfo.output_height);
    jpeg_destroy_decompress(&cinfo);
    return;
  }
  // The file's first scanline is the picture's top row: the last in memory.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = image_row(image, image->height - 1 - (int)cinfo.output_scanline);
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
}

rgb_image *vok_jpeg_read(rgb_image *image, const char *name) {
  vok_image_alloc(image, 0, 0);
  FILE *file = open_file(name, "rb", "read JPEG");
  if (!file) return image;
  jpeg_decompress(file, name, image);
  fclose(file);
  return image;
}

// ---------------------------------------------------------------------------
// PNG

// The encoding proper, on an open file; 1 when the library finished.
static int png_encode(FILE *file, const char *name, const rgb_image *image) {
  png_failure failure{name};
  // The installed library's own version: libpng refuses a structure asked
  // for by an application built against an older major version.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, png_fail, png_notice);
  if (!png) {
    vok_err("Failed to create PNG output structure for %s.\n", name);
    return 0;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    vok_err("Error during PNG output: %s.\n** [no memory for the header]\n", name);
    png_destroy_write_struct(&png, nullptr);
    return 0;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, (png_uint_32)image->width, (png_uint_32)image->height, 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int r = image->height - 1; r >= 0; r--) png_write_row(png, image_row(image, r));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return 1;
}

int vok_png_write(const char *name, const rgb_image *image) {
  if (!has_pixels(image)) {
    vok_err("Failed to create PNG file: %s.\n** [the picture is empty]\n", name);
    return 0;
  }
  picture_file file;
  if (!create_file(&file, name, "create PNG")) return 0;
  if (!png_encode(file.f, name, image)) {
    abandon_file(&file);
    return 0;
  }
  return close_written(&file, "PNG", name);
}
