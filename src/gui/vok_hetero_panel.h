// The "Hetero Control" panel: hetero groups and water shown or hidden,
// hetero groups, water and Arg/Lys side chains switched on or off for the
// calculations, the atoms of picked residues toggled, buried water removed,
// and the molecules the solvent settings apply to.
//
// Each widget posts one state and shows the setting in force, whatever set
// it (vok_panel_state.h).
#pragma once

// Builds the panel once and shows it.
void gui_create_hetero(void);
// Registers the panel under its menu name ("Hetero").
void gui_install_hetero_panel(void);
