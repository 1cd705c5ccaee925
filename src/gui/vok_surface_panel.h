// "Solid Surface Control": how the solid molecular surfaces (meshes) are
// computed, coloured and drawn, and the molecules it applies to. Its
// "Colour Ramp" opens the "Solid Surface Ramp" editor.
//
// Built on first use and kept; each widget posts its state and shows the
// setting in force (vok_panel_state.h). "Display Surface" and "Surface Type" are
// greyed while a job runs. The "Solid Order" slider ends at the largest
// expansion order available when the panel is built.
#pragma once

class Fl_Window;

// Shows the panel, building it on first use.
void gui_create_surfaces(void);
// The main window's "Surface" switch: flips the mesh display in force, posts
// it and
// sets the panel's toggle once the panel exists.
void toggle_surface_display(void);
// Registers the opener ("Solid Surfaces"), the strip's switch and the ramp
// editors' mirrors.
void gui_install_surface_panel(void);
// The panel, null before it is built (for tests).
Fl_Window *gui_surface_panel(void);
