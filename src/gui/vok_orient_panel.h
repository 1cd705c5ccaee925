// "Orientation Control": places the receptor and the ligand by hand (fit,
// randomise, origins and interfaces typed as atom identifiers, the scene
// centre, the docking motion, which molecule is normalised and which one
// the mouse moves, the Euler angles and the shift of the moving molecule).
// The core mirrors its values back through the pointer hooks and the text
// and centre hooks, which keep them until the panel is built.
#pragma once

// Builds the panel on first use, then shows it.
void gui_create_orientation(void);
// The main window's "Axis" button: flips the axis display and posts it.
void toggle_axis_display(void);
// Installs the mirrors, the "Axis" toggle and the "Orientation" opener.
void gui_install_orientation_panel(void);

// Mirrors (which 0 receptor, 1 ligand; status 1 accepted, -1 not
// accepted, 0 cleared).
void post_molecule_rotation(double alpha, double beta, double gamma);
void post_shift_value(double shift);
void post_origin_atom(int which, int status);
void post_interface_atom(int which, int status);
void post_autoposition(int on);
// The core's post_centre_thing: -2 user, -1 scene, 0 receptor, 1 ligand.
void show_centre_thing(int thing);
void post_moving_molecule(int slot);

// For tests: the panel and a widget by its label (null before the build).
class gui_panel;
class Fl_Widget;
gui_panel *gui_orientation_panel(void);
Fl_Widget *gui_orientation_widget(const char *label);
