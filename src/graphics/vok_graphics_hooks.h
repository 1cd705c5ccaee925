// What the graphics layer gives the layers below.
//
// The docking layer draws the unit sphere mesh through a hook, and the
// application reaches the clipping planes, the axes, the start-up logo and
// the help browser through its own; this installs the graphics layer's
// functions into them. Start-up calls it once, before the first frame.
#pragma once

// Installs the unit-mesh drawer, the clipping-plane operations, the axes'
// list drop, the logo's set-up, the help browser's launcher and the display
// states' drop of the primitives, the picture writer and picking.
void vok_graphics_install_hooks(void);
