// The twin colour-ramp editors: "Solid Surface Ramp" edits the current mesh
// (solid surface) ramp, "Harmonic Surface Ramp" the current harmonic surface
// ramp.
//
// Each shows its ramp as a gradient between two vertical scales that move
// the lower and upper edge of the middle band, the ramp's ends and name, and
// buttons for its three colours. Moving a scale changes only the editor's
// copy; "Apply" posts the band and ends (MESH_RAMP_VALUES or
// SURFACE_RAMP_VALUES), "Reset" reloads the ramp with its made colours and
// centres the band without posting. Each editor keeps its own copy of the
// ramp, which the core refreshes through post_mramp_gui / post_sramp_gui
// (stored only until the editor is built).
#pragma once

struct colour_ramp;
class Fl_Window;

// Show the editor, loading the current ramp and building it on first use.
void gui_create_mramp(void);
void gui_create_sramp(void);
// What the harmonic surface panel's "Colour Ramp" opens.
void gui_open_harmonic_ramp(void);
// Mirrors of the core's current ramps, installed as its post_mramp_gui and
// post_sramp_gui: each copies the ramp and refreshes its open editor.
void gui_mramp_mirror(const colour_ramp *ramp);
void gui_sramp_mirror(const colour_ramp *ramp);
// Installs the two mirrors into the core's ramp hooks.
void gui_install_ramp_panels(void);

// Decimals of the end labels for a ramp from min to max: the integer part
// of 4 - log10(max - min), kept within 0..4; 4 when max is not above min.
int gui_ramp_digits(double min, double max);

// For tests: an editor's window (0 mesh, 1 harmonic; null before it is
// built), its ramp copy and its precision.
Fl_Window *gui_ramp_panel(int which);
const colour_ramp *gui_ramp_copy(int which);
int gui_ramp_precision(int which);
