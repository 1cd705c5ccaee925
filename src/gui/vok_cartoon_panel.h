// "Cartoon Control": whether cartoons are shown, their style, resolution,
// ribbon width and loop radius, colouring and the face and edge colour of
// each kind of secondary structure, and the molecules it applies to.
//
// Built on first use and kept; each widget posts its state and shows the
// setting in force (vok_panel_state.h). The two sliders keep the ribbon width at least
// twice the loop radius: moving one past the other drags the other along
// and posts it too.
#pragma once

class Fl_Window;

// Shows the panel, building it on first use.
void gui_create_cartoon(void);
// The main window's "Cartoons" switch: flips the display in force, posts it
// and sets
// the panel's toggle once the panel exists.
void toggle_cartoon_display(void);
// Registers the opener ("Cartoons") and the strip's switch.
void gui_install_cartoon_panel(void);
// The panel, null before it is built (for tests).
Fl_Window *gui_cartoon_panel(void);
