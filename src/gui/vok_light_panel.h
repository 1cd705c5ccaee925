// The "Lighting Control" panel: the direction and colour of the scene's
// light and the strength and exponent of the specular highlight.
//
// The panel is built on first use and then only shown again. Its sliders
// show the light in force (vok_panel_state.h); a moved slider posts its
// state with the other values of that state as they show.
#pragma once

// Builds the panel once and shows it.
void gui_create_lighting(void);
// Registers the panel under its menu name ("Lighting").
void gui_install_light_panel(void);
