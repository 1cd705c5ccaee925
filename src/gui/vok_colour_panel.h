// The two colour choosers. Both turn the colour picked into the number of
// the nearest named colour and post a colour-valued state with it, so every
// colour setting of the program stays a colour number. They share the last
// colour picked (an FLTK colour), which is where either opens next.
//
// The message "[r,g,b] = name" reports what was posted; with no colour
// table the name is the colour number.
#pragma once

// FLTK's indexed colour map: waits for a pick, then posts state `id` with
// the nearest named colour. "Background" and "Foreground" open it.
void gui_simple_colour_chooser(int id);
// The RGB chooser panel for state `id`, titled `title`: built once, then
// relabelled and aimed at the new state; starts at the last colour picked.
// Its Apply posts `id` with the nearest named colour.
void gui_fancy_colour_chooser(const char *title, int id);
// Registers "Background" and "Foreground" with the main window's panels.
void gui_install_colour_panel(void);

// For tests: the last colour picked (FLTK colour), the last colour number
// posted, and the fancy panel's parts (null before it is built).
unsigned int gui_colour_picked(void);
int gui_colour_posted(void);
class Fl_Color_Chooser;
class gui_panel;
gui_panel *gui_colour_panel(void);
Fl_Color_Chooser *gui_colour_chooser(void);
// Posts the chooser's colour as Apply does.
void gui_colour_apply(void);
