// The panels of the molecules' display styles and surfaces: molecule,
// cartoon, dot surface and solid surface controls with the ramp editors.
#pragma once

#include "vok_cartoon_panel.h"
#include "vok_dots_panel.h"
#include "vok_molecule_panel.h"
#include "vok_ramp_panel.h"
#include "vok_surface_panel.h"

// Registers their openers, the strip's switches they own and the ramp
// mirrors; called once at start-up.
inline void gui_install_style_panels(void) {
  gui_install_molecule_panel();
  gui_install_cartoon_panel();
  gui_install_dots_panel();
  gui_install_surface_panel();
}
