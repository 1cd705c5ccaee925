// What the graphics layer gives the layers below it.
//
// The docking layer draws the unit sphere mesh through a hook, and the
// application reaches the clipping planes and the axes through its own;
// this installs the graphics layer's functions into them. Start-up calls it
// once, before the first frame.
#pragma once

// Installs the unit-mesh drawer, the clipping-plane operations and the
// axes' list drop.
void vok_graphics_install_hooks(void);
