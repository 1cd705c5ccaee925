// Pictures of the view: the export driver behind the picture states.
#include "vok_print.h"

#include "vok_backdrop.h"
#include "vok_colours.h"
#include "vok_log.h"
#include "vok_gl.h"
#include "vok_image.h"
#include "vok_jobs.h"
#include "vok_molecule.h"
#include "vok_ps.h"
#include "vok_render.h"
#include "vok_state.h"
#include "vok_vm.h"

#include <GL/gl.h>

// The lists of the slots, the test object and the axes hold no print tokens
// when they were compiled for the screen (the wrappers pass tokens only in
// feedback mode), and lists compiled while printing hold tokens the screen
// does not need: a vector picture drops them all on both sides.
static void drop_all_lists(void) {
  remove_all_lists();
  vok_axes_delete();
}

static print_drawer scene_drawer = draw_main_scene;
static void leave_view(void) {}
static print_preparer view_preparer = leave_view;

static void viewport(GLint v[4]) { glGetIntegerv(GL_VIEWPORT, v); }

// An image of the viewport's size; 0 after a message when the view has no
// pixels (the allocator speaks for a block it cannot give).
static int view_image(rgb_image *image, const GLint v[4], const char *path) {
  if (v[2] <= 0 || v[3] <= 0) {
    vok_err("The view has no pixels to print: %s not written.\n", path);
    return 0;
  }
  return vok_image_alloc(image, v[2], v[3])->pixels != nullptr;
}

// Draws the mono view and reads it back from the buffer it went to. A
// stereo window leaves GL drawing into its right back buffer while reading
// from the left one, which holds the other eye's view: the read buffer
// follows the draw buffer for the read, and is given back afterwards.
static void draw_and_read(const GLint v[4], rgb_image *image) {
  scene_drawer(0);
  GLint draw = GL_NONE, read = GL_NONE;
  glGetIntegerv(GL_DRAW_BUFFER, &draw);
  glGetIntegerv(GL_READ_BUFFER, &read);
  int follow = draw != GL_NONE && draw != GL_FRONT_AND_BACK && draw != read;  // neither can be read from
  if (follow) glReadBuffer((GLenum)draw);
  vok_image_load(v[0], v[1], image);
  if (follow) glReadBuffer((GLenum)read);
}

// The mono view in an image of the viewport's size.
static int grab_view(rgb_image *image, const char *path) {
  GLint v[4];
  viewport(v);
  if (!view_image(image, v, path)) return 0;
  draw_and_read(v, image);
  return 1;
}

// Shared body of the JPEG and PNG routes.
static int image_pixmap(const char *path, int (*write)(const char *, const rgb_image *)) {
  rgb_image image = {};
  int ok = grab_view(&image, path) && write(path, &image);
  vok_image_free(&image);
  return ok;
}

// ---------------------------------------------------------------------------

int vok_print_scene_gl(const char *path, int type, int eps) {
  if (!path) path = "";  // the writers then refuse it by name
  view_preparer();
  switch (type) {
  case 0: {
    double rgba[4] = {0, 0, 0, 1};
    vok_rgba_n2d(app.background_colour, rgba);
    if (vok_print_needs_bitmap()) return vok_ps_pixmap(path, eps, rgba);
    drop_all_lists();
    int ok = vok_ps_feedback(path, eps, rgba);
    drop_all_lists();
    return ok;
  }
  case 1: return vok_jpeg_pixmap(path);
  case 2: return vok_png_pixmap(path);
  default: vok_err("Requested print type not supported. Nothing written to %s\n", path); return 0;
  }
}

void vok_print_set_drawer(print_drawer draw) { scene_drawer = draw ? draw : draw_main_scene; }
print_drawer vok_print_drawer(void) { return scene_drawer; }
void vok_print_set_preparer(print_preparer prepare) { view_preparer = prepare ? prepare : leave_view; }
print_preparer vok_print_preparer(void) { return view_preparer; }

int vok_print_needs_bitmap(void) {
  if (!molecule) return 0;
  for (int i = 0; i < MOL_N_SLOTS; i++) {
    const molecule_slot *s = &molecule[i];
    if (s->loaded && (s->solid.model_display > 0 || s->cartoon.display_cartoon > 0 || s->mesh.mesh_display > 0))
      return 1;
  }
  return 0;
}

int vok_ps_feedback(const char *path, int eps, const double rgba[4]) {
  int n_floats = app.feedback_size / (int)sizeof(GLfloat);
  if (n_floats <= 0) n_floats = 0;
  GLfloat *buffer = (GLfloat *)vok_vm_get(sizeof(GLfloat) * (size_t)(n_floats > 0 ? n_floats : 1));
  if (!buffer) return 0;
  glFeedbackBuffer(n_floats, GL_3D_COLOR, buffer);
  vok_gl_set_mode(GL_FEEDBACK);
  scene_drawer(0);
  int count = vok_gl_set_mode(GL_RENDER);
  GLint v[4];
  viewport(v);
  int ok = 0;
  if (count < 0) {
    vok_err("Sorry, the scene is too complicated to print (16MB max).\n");
  } else {
    // The buffer is given back down to what the scene used before writing,
    // which can take a while for a large picture.
    if (count > 0) {
      GLfloat *used = (GLfloat *)vok_vm_mod(buffer, sizeof(GLfloat) * (size_t)count);
      if (used) buffer = used;
    }
    ok = vok_print(path, eps, rgba, v[2], v[3], GL_3D_COLOR, count, buffer);
  }
  vok_vm_free(buffer);
  return ok;
}

int vok_ps_pixmap(const char *path, int eps, const double rgba[4]) {
  rgb_image image = {};
  GLint v[4];
  viewport(v);
  int ok = 0;
  if (view_image(&image, v, path) && vok_ps_open(path, eps, rgba, v[2], v[3])) {
    draw_and_read(v, &image);
    // The picture's lower-left corner is the page's origin: the page is
    // already scaled and placed to the picture's size.
    vok_ps_image(&image, 0, 0);
    ok = vok_ps_close();
  }
  vok_image_free(&image);
  return ok;
}

int vok_jpeg_pixmap(const char *path) { return image_pixmap(path, vok_jpeg_write); }

int vok_png_pixmap(const char *path) { return image_pixmap(path, vok_png_write); }
