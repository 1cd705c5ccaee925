// The help browser launcher and the start-up logo.
#include "vok_help.h"

#include "vok_browser.h"
#include "vok_file.h"
#include "vok_image.h"
#include "vok_log.h"
#include "vok_path.h"
#include "vok_system.h"

#include <GL/gl.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------------------
// The browser

enum { N_BROWSERS = 3 };

// An executable regular file at path.
static bool executable(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Whether exec would find the program: a name with a "/" as it stands,
// else in a directory of PATH (an empty entry is the current directory;
// with PATH unset, the C library's default list).
static bool on_path(const char *name) {
  if (!name[0]) return false;
  if (strchr(name, '/')) return executable(name);
  std::string path = vok_getenv("PATH");
  if (path.empty()) path = "/bin:/usr/bin";
  size_t start = 0;
  for (;;) {
    size_t end = path.find(':', start);
    std::string dir = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (executable((dir.empty() ? std::string(".") : dir) + "/" + name)) return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

// "[a] [b] [c]" of the names.
static std::string bracketed(const char *const names[N_BROWSERS]) {
  std::string list;
  for (int i = 0; i < N_BROWSERS; i++) list += std::string(i ? " [" : "[") + names[i] + "]";
  return list;
}

int vok_help_launch(void) {
  std::string url = std::string("file://") + vok_getenv("VOK_ROOT") + vok_fileslash() + "doc" +
                    vok_fileslash() + "vok_manual.html";
  const char *names[N_BROWSERS] = {primary_browser, unix_browser1, unix_browser2};
  vok_msg("Help file URL = %s\n", url.c_str());
  vok_msg("\nBrowser executable list = %s\n", bracketed(names).c_str());
  // The child would try each name in turn, but a fork always succeeds
  // whether or not any of them exists: look first, so that the user hears
  // when none does.
  const char *found[N_BROWSERS + 1] = {nullptr};
  int n = 0;
  for (const char *name : names)
    if (on_path(name)) found[n++] = name;
  int pid = n > 0 ? vok_spawn_list(found, url.c_str(), nullptr) : 0;
  if (pid == 0) {
    vok_msg("\n");
    vok_err("Failed to launch any browser: %s\n", bracketed(names).c_str());
    vok_msg("Help file name: %s\n", url.c_str());
    vok_msg("Current PATH:   %s\n", vok_getenv("PATH"));
    vok_msg("Sorry. You will have to find vok_manual.html and vok_manual.pdf by yourself.\n");
  }
  return pid;
}

void vok_help_start_browser(void) { vok_help_launch(); }

// ---------------------------------------------------------------------------
// The logo

static rgb_image image1 = {0, 0, nullptr};  // the logo
static rgb_image image2 = {0, 0, nullptr};  // the picture for small views
static bool tried_load = false;             // vok_logo1.jpg looked for
static bool tried_small = false;            // vok_logo2.jpg looked for

// Reads the picture when its file exists; a missing file is no error.
static void read_logo(rgb_image *image, const char *path) {
  if (vok_filesize(path) >= 0) vok_jpeg_read(image, path);
}

static std::string root_data(const char *name) {
  return std::string(vok_getenv("VOK_ROOT")) + "/data/" + name;
}

void vok_logo_setup(void) {
  if (tried_load) return;
  tried_load = true;
  vok_image_alloc(&image1, 0, 0);
  vok_image_alloc(&image2, 0, 0);
  std::string data = std::string(vok_getenv("VOK_ROOT")) + "/data";
  read_logo(&image1, vok_findfile("vok_logo1.jpg", 2, vok_getenv("VOK_DATA"), data.c_str()));
}

// The picture at the current raster position: rows of 3 * width bytes with
// no padding, whatever the caller's unpack state.
static void draw_picture(const rgb_image *image) {
  glPixelStorei(GL_UNPACK_SWAP_BYTES, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, image->width);
  glDrawPixels(image->width, image->height, GL_RGB, GL_UNSIGNED_BYTE, image->pixels);
}

void vok_draw_logo(int width, int height) {
  if (width <= 400 && height <= 400 && !tried_small && !image2.pixels) {
    // Looked for once: a damaged file would otherwise be reported on every
    // frame.
    tried_small = true;
    read_logo(&image2, root_data("vok_logo2.jpg").c_str());
    if (image2.pixels) vok_msg("Planet Vok.\n");
  }
  if (!image1.pixels && !image2.pixels) return;
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  if (image2.pixels) {
    // The picture's own last pixel (top right) fills what it leaves.
    const unsigned char *last = image2.pixels + ((size_t)image2.width * image2.height - 1) * 3;
    glClearColor(last[0] / 255.0f, last[1] / 255.0f, last[2] / 255.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glRasterPos2i(-width / 2, -height / 2);
    draw_picture(&image2);
  } else {
    glRasterPos2i(-image1.width / 2, -image1.height / 2);
    draw_picture(&image1);
  }
  glPopClientAttrib();
}

void vok_close_logo(void) {
  vok_image_free(&image1);
  vok_image_free(&image2);
}
