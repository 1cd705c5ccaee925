// "Harmonic Surface Control" and "Harmonic Test": the display of a
// molecule's spherical-harmonic shape (the harmonic surface or the gnomonic
// surface, never both), its order, degree, property, style, colouring and
// colour ramp; and the Euler rotation and integration test of that shape.
//
// The widgets show the settings in force (vok_panel_state.h). The main
// window's "Harmonics" button flips whichever surface the panel last switched
// (toggle_harmonic_display), so it works before the panel exists.
#pragma once

class Fl_Window;

// Build on first use, then show.
void gui_create_harmonics(void);
void gui_create_test(void);
// Flips the gnomonic surface when it was the last one chosen, else the
// harmonic one; posts it and sets its toggle when the panel exists.
void toggle_harmonic_display(void);
// n when it is the sample count of a supported sphere tessellation, else 80.
int gui_get_beta(int n);
// Opens the "Harmonic Surface Ramp" panel, which "Colour Ramp" shows after
// posting the ramp type; does nothing until that panel installs its opener.
extern void (*gui_open_sramp)(void);
// Installs "Harmonics" into the main window's strip and the openers into
// the menu.
void gui_install_harmonic_panel(void);
// The panels, null before they are built.
Fl_Window *gui_harmonic_panel(void);
Fl_Window *gui_harmonic_test_panel(void);
