// The "Lighting Control" panel: the direction and colour of the scene's
// light and the strength and exponent of the specular highlight.
//
// The panel is built on first use and then only shown again. Its sliders
// keep the values last posted from it in file statics; nothing mirrors a
// macro's light states back, so after a macro the sliders show what the
// user last chose.
#pragma once

// Builds the panel once and shows it.
void gui_create_lighting(void);
// Registers the panel under its menu name ("Lighting").
void gui_install_light_panel(void);
