// The graphics layer's hooks into the layers below.
#include "vok_graphics_hooks.h"

#include "vok_browser.h"
#include "vok_draw_hooks.h"
#include "vok_help.h"
#include "vok_prim.h"
#include "vok_scene.h"

void vok_graphics_install_hooks(void) {
  vok_set_unit_mesh_hook(prim_draw_unit_mesh);
  vok_setup_logo = vok_logo_setup;
  vok_start_browser = vok_help_start_browser;
}
