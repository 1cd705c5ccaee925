// The graphics layer's hooks into the layers below.
#include "vok_graphics_hooks.h"

#include "vok_display_hooks.h"
#include "vok_draw_hooks.h"
#include "vok_prim.h"

void vok_graphics_install_hooks(void) {
  vok_set_unit_mesh_hook(prim_draw_unit_mesh);
  delete_primitives_hook = vok_delete_primitives;
}
