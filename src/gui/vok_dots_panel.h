// "Dot Surface Control": how the molecular dot surfaces are computed and
// drawn (style, dot size, colours, probe radius, skin, sampling grid) and
// the molecules it applies to.
//
// Built on first use and kept; each widget posts its state and shows the
// setting in force (vok_panel_state.h).
#pragma once

class Fl_Window;

// Shows the panel, building it on first use.
void gui_create_dot(void);
// Flips the dot display in force, posts it and sets the panel's toggle once the panel
// exists.
void toggle_dot_display(void);
// Registers the opener ("Dot Surfaces").
void gui_install_dots_panel(void);
// The panel, null before it is built (for tests).
Fl_Window *gui_dots_panel(void);
