// The displayed molecular surface in the scene: its display list.
#include "vok_render_mesh.h"

#include "vok_draw_msurface.h"
#include "vok_general_state.h"
#include "vok_gl.h"

#include <GL/gl.h>

void render_mesh_list(molecule_slot *slot) {
  if (!slot || !slot->loaded) return;
  if (slot->mesh_list) {
    glCallList(slot->mesh_list);
    return;
  }
  GLuint list = glGenLists(1);
  if (list) glNewList(list, GL_COMPILE_AND_EXECUTE);
  vok_gl_linewidth(gs.projection_scale);
  vok_draw_msurface(slot);
  if (!list) return;  // drawn directly: no list to keep
  glEndList();
  slot->mesh_list = list;
  slot->mesh_built = 1;
}

void render_slot_mesh(molecule_slot *slot, int clipping) {
  if (!slot || !slot->loaded || !slot->mesh.mesh_display) return;
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (slot->mesh.mesh_culling && !clipping) {
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
  }
  if (slot->mesh.mesh_transparency) vok_gl_blend(1);
  render_mesh_list(slot);
  glPopAttrib();
}
