// RGB pictures: the image buffer, the frame-buffer read-back, the JPEG and
// PNG writers and the JPEG reader.
//
// An rgb_image holds width x height pixels of three bytes (R, G, B), rows
// stored from the bottom row of the picture up, the order glReadPixels and
// glDrawPixels use, with no bytes between rows. The pixel block comes from
// the guarded allocator and belongs to the image until vok_image_free; an
// image without pixels (null) is empty and is drawn and written as nothing.
//
// The files hold the picture top row first, so the writers walk the rows
// from the last in memory to the first and the reader fills them the other
// way. Failures are reported through vok_err naming the file (with the
// system's or the library's words after "** "); a file that cannot be
// created is not created, a write that fails part way may leave a cut file.
#pragma once

struct rgb_image {
  int width;
  int height;
  unsigned char *pixels;  // width * height * 3 bytes, bottom row first; null when empty
};

// Gives the image a new, uninitialised pixel block when both sizes are
// positive, else null pixels; the sizes are stored as given, except that a
// block that cannot be had leaves the image empty (0 x 0). An earlier block
// is not freed: release it with vok_image_free first. Returns the image.
rgb_image *vok_image_alloc(rgb_image *image, int width, int height);
// Frees the pixels (when present) and leaves the image empty (0 x 0).
void vok_image_free(rgb_image *image);
// Reads the image's width x height pixels of the current read buffer from
// the window position (x, y) of their lower-left corner, with pack
// alignment 1 for the read (restored afterwards). An empty image reads
// nothing.
void vok_image_load(int x, int y, rgb_image *image);

// Write the image as a baseline JPEG file (the library's default quality)
// or as an 8-bit RGB PNG file without interlace. 1 when the whole file was
// written, 0 after an error message naming the file.
int vok_jpeg_write(const char *name, const rgb_image *image);
int vok_png_write(const char *name, const rgb_image *image);
// Replaces the image by the picture of a JPEG file: colour and grey-scale
// files decode to RGB; CMYK and YCCK files, damaged or cut files and a
// pixel block that cannot be had leave it empty after an error naming the
// file. The image must hold no pixels when called (its block would not be
// freed). Returns the image.
rgb_image *vok_jpeg_read(rgb_image *image, const char *name);
