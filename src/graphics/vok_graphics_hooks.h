// What the graphics layer gives the layers below it.
//
// The docking layer draws the unit sphere mesh through a hook; this installs
// the graphics layer's drawer into it. The GUI's start-up calls it once,
// before the first frame.
#pragma once

// Installs prim_draw_unit_mesh as the docking layer's unit-mesh drawer, and
// vok_delete_primitives as the display states' drop of the primitives.
void vok_graphics_install_hooks(void);
