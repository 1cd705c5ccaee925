// The main scene renderer.
//
// For now the frame is the backdrop alone: the scene's lists, lights and
// projections come with the renderer proper.
#include "vok_render.h"

#include "vok_colours.h"
#include "vok_state.h"

#include <GL/gl.h>

void draw_main_scene(int) {
  float rgb[3] = {0, 0, 0};
  if (app.background_colour > 0) vok_rgb_n2f(app.background_colour, rgb);
  glClearColor(rgb[0], rgb[1], rgb[2], 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void finish_main_scene(void) {}
