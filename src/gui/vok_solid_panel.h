// The "Solid Model Control" panel: whether solid models are shown, their
// style and colour scheme, the resolution of spheres and cylinders, the
// sphere and cylinder sizes, the solid aromatic rings and peptide planes
// with their colours and thicknesses, and the molecules these apply to.
//
// Each widget posts one state and shows the setting in force, whatever set
// it (vok_panel_state.h), but for the colour choices. Sizes below 0.02 are
// raised to 0.02 (a sphere or cylinder of no size would vanish); the ring
// thickness may be 0 (flat rings).
#pragma once

// Builds the panel once and shows it.
void gui_create_solid(void);
// The right strip's "Models" switch: flips the display value in force,
// shows it on the panel's toggle once it exists, and posts it.
void toggle_model_display(void);
// Registers the panel ("Solid Models") and its strip switch.
void gui_install_solid_panel(void);
