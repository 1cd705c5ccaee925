// Application-wide settings that the lower layers read, and their hooks.
//
// The debug level and the default display styles are the application's; the
// molecule layer reads the level through a hook that this installs, and a
// slot takes its style blocks from the defaults at start-up. The program
// entry calls vok_app_install_hooks once, before anything is opened.
#pragma once

#include "vok_molecule.h"

// Process-wide debug level, 0 off; raised by one per "-debug".
extern int vok_debug;

// The program's default style blocks, copied into every slot at start-up.
extern style_block default_style;
extern dots_block default_dots;
extern poly_block default_poly;
extern solid_block default_solid;
extern cartoon_block default_cartoon;
extern mesh_block default_mesh;

// Names the default cartoon's colours: helices blue, strands green, turns
// orange, 3-10 helices magenta, coil red, every edge white. The colour
// table must be readable, so start-up calls this before the slots copy the
// defaults.
void vok_name_cartoon_colours(void);
// Copies the six default style blocks into the slot.
void vok_default_styles(molecule_slot *slot);
// Installs the debug-level hook of the molecule layer and the surface
// layer's ramp-refit hooks.
void vok_app_install_hooks(void);
