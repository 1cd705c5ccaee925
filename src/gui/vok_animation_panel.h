// "Animation Control": movies through docking solutions or a molecule's
// models, and spinning of the scene. The panel only posts states; the
// animation timer belongs to the shell. Its widgets show the settings in
// force (vok_panel_state.h), whatever set them.
#pragma once

class Fl_Window;

// Builds the panel on first use and shows it.
void gui_create_movie(void);
// Registers the opener with the menu.
void gui_install_animation_panel(void);
// The panel, null before it is built.
Fl_Window *gui_animation_panel(void);
