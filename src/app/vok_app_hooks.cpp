// Application-wide settings that the lower layers read, and their hooks.
#include "vok_app_hooks.h"

#include "vok_colours.h"
#include "vok_state_surface.h"

int vok_debug = 0;

// Molecules show in their default atom colours until a colour is chosen,
// every atom class but hydrogens, bonds two pixels wide, no radial filter
// (20 Angstrom when it is turned on); hydrogen bonds stay hidden.
static style_block start_style(void) {
  style_block s = {};
  s.molecule_display = 1;
  s.molecule_colour_id = -1;
  s.solvent_colour_id = s.disabled_colour_id = -1;
  s.display_backbone = s.display_sidechain = s.display_solvent = s.display_hetero = 1;
  s.molecule_bondwidth = 2;
  s.radial_cutoff = 0;
  s.radial_distance = 20.0;
  s.radial_centre = pt_zero();
  return s;
}
style_block default_style = start_style();
// Dots: hidden; one-pixel points coloured by atom, from a probe of radius 0
// (the van der Waals surface) sampled on a 1 Angstrom grid; spikes as long as
// the probe radius.
dots_block default_dots = {0, 1, -1, 3, 0.0, 1.0, 1.0};
// Harmonic surface: hidden; filled in depth order, default outline colour,
// atom colours, triangles on the poles, opaque to 0.75.
poly_block default_poly = {0, 1, -1, 1, 0, 0, 0, 0.75};
// Solid models: hidden; spheres of the van der Waals radius, 0.3 A sticks,
// atom colours; ring slabs 0.3 A half thick in colour 310 with facet
// lighting, peptide slabs 0.1 A in colour 395, both hidden.
solid_block default_solid = {0, 1, 0.3, 0.1, 1.0, 0.3, 0, 0, 0, 310, 395, 1};
// Cartoons: hidden; edged ribbons at resolution 1, 0.16 A tubes and 1.8 A
// ribbons, in atom colours until start-up names the kinds' colours.
cartoon_block default_cartoon = {0, 0, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0.16, 1.8};
// The displayed surface: Gaussian, no hydrogens, 0.75 A grid, softness 1,
// no viewing probe; docking probes of 1.4 A (a water) on apolar and polar
// atoms alike; drawn solid, every segment, atom colours, opaque.
mesh_block default_mesh = {0, 0, 0, 0.75, 1.0, 0.0, 1.4, 1.4, 1, 0, 1, 0, 0, 1.0};

void vok_name_cartoon_colours(void) {
  static const char *const kNames[9] = {"blue",  "green", "orange", "magenta", "red",
                                        "white", "white", "white",  "white"};
  int *const ids[9] = {&default_cartoon.cartoon_helix_colour_id,
                       &default_cartoon.cartoon_sheet_colour_id,
                       &default_cartoon.cartoon_turn_colour_id,
                       &default_cartoon.cartoon_310_colour_id,
                       &default_cartoon.cartoon_loop_colour_id,
                       &default_cartoon.cartoon_helix_edge_colour_id,
                       &default_cartoon.cartoon_sheet_edge_colour_id,
                       &default_cartoon.cartoon_turn_edge_colour_id,
                       &default_cartoon.cartoon_310_edge_colour_id};
  for (int i = 0; i < 9; i++) *ids[i] = vok_rgb_s2n(kNames[i]);
}

static int debug_level(void) { return vok_debug; }

void vok_default_styles(molecule_slot *slot) {
  slot->style = default_style;
  slot->dots = default_dots;
  slot->poly = default_poly;
  slot->solid = default_solid;
  slot->cartoon = default_cartoon;
  slot->mesh = default_mesh;
}

void vok_app_install_hooks(void) {
  vok_set_debug_hook(debug_level);
  vok_install_ramp_hooks();
}
