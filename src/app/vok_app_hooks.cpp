// Application-wide settings that the lower layers read, and their hooks.
#include "vok_app_hooks.h"

int vok_debug = 0;

// Molecules show in their default atom colours until a colour is chosen;
// hydrogens and hydrogen bonds stay hidden.
style_block default_style = {1, -1, "", 0, 0, 0};
// Dots: hidden; one-pixel points coloured by atom, from a probe of radius 0
// (the van der Waals surface) sampled on a 1 Angstrom grid; spikes as long as
// the probe radius.
dots_block default_dots = {0, 1, -1, 3, 0.0, 1.0, 1.0};
// Harmonic surface: hidden; filled in depth order, default outline colour,
// atom colours, triangles on the poles, opaque to 0.75.
poly_block default_poly = {0, 1, -1, 1, 0, 0, 0, 0.75};
solid_block default_solid = {0};
cartoon_block default_cartoon = {0};
// The displayed surface: Gaussian, no hydrogens, 0.75 A grid, softness 1,
// no viewing probe; docking probes of 1.4 A (a water) on apolar and polar
// atoms alike; drawn solid, every segment, atom colours, opaque.
mesh_block default_mesh = {0, 0, 0, 0.75, 1.0, 0.0, 1.4, 1.4, 1, 0, 1, 0, 0, 1.0};

static int debug_level(void) { return vok_debug; }

void vok_default_styles(molecule_slot *slot) {
  slot->style = default_style;
  slot->dots = default_dots;
  slot->poly = default_poly;
  slot->solid = default_solid;
  slot->cartoon = default_cartoon;
  slot->mesh = default_mesh;
}

void vok_app_install_hooks(void) { vok_set_debug_hook(debug_level); }
