// What the graphics layer gives the layers below.
//
// The docking layer draws the unit sphere mesh through a hook, and the
// application prepares the start-up logo and opens the manual in a browser
// through hooks; this installs the graphics layer's functions into them.
// The GUI's start-up calls it once, before the first frame.
#pragma once

// Installs prim_draw_unit_mesh as the docking layer's unit-mesh drawer, and
// the logo's set-up and the help browser's launcher as the application's.
void vok_graphics_install_hooks(void);
