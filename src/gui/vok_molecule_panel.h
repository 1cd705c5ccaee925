// "Molecule Control": the wireframe display of the molecules (skeleton,
// side chains, hydrogens, hydrogen bonds, residue ids, the radial cut-off,
// symmetry copies, colouring, bond width) and the molecules it applies to.
//
// Built on first use and kept. Each widget posts one state and shows the
// setting in force (vok_panel_state.h), but for the colour choice. The
// colour-file browser opens in VOK_COLOURS, or VOK_ROOT/examples when that
// is unset or empty, and later in the directory last browsed.
#pragma once

class Fl_Window;

// Shows the panel, building it on first use.
void gui_create_molecule(void);
// The main window's switches: flip the value in force, post it, and set
// the panel's toggle once the panel exists.
void toggle_sidechain_display(void);
void toggle_hydrogen_display(void);
// Registers the panel's opener ("Molecule") and the "Sidechains" switch.
void gui_install_molecule_panel(void);
// The panel, null before it is built (for tests).
Fl_Window *gui_molecule_panel(void);
