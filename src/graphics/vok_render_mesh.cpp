// The displayed molecular surface in the scene: its display list.
#include "vok_render_mesh.h"

#include "vok_draw_msurface.h"
#include "vok_general_state.h"
#include "vok_gl.h"
#include "vok_render.h"

#include <GL/gl.h>

// Runs only while the list is compiled, so the line width at that moment is stored in the list and
// reused until the list is dropped.
static void draw_mesh(molecule_slot *slot, int) {
  vok_gl_linewidth(gs.projection_scale);
  vok_draw_msurface(slot);
}

void render_mesh_list(molecule_slot *slot) {
  if (!slot || !slot->loaded) return;
  // mesh_built is set only when vok_cached_list returns a nonzero list id.
  if (vok_cached_list(&slot->mesh_list, draw_mesh, slot, 0)) slot->mesh_built = 1;
}

void render_slot_mesh(molecule_slot *slot, int clipping) {
  if (!slot || !slot->loaded || !slot->mesh.mesh_display) return;
  // Saving these attribute groups lets glPopAttrib undo the culling and blending set below.
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // A clipping plane cuts the surface open and shows its back faces, so culling stays off then.
  if (slot->mesh.mesh_culling && !clipping) {
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
  }
  if (slot->mesh.mesh_transparency) vok_gl_blend(1);
  render_mesh_list(slot);
  glPopAttrib();
}
