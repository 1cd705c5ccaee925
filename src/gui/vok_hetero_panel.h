// The "Hetero Control" panel: hetero groups and water shown or hidden,
// hetero groups, water and Arg/Lys side chains switched on or off for the
// calculations, the atoms of picked residues toggled, buried water removed,
// and the molecules the solvent settings apply to.
//
// Each widget posts one state. The panel keeps its widget values in its
// own statics and has no mirror: after a macro changed the same settings it
// still shows what the user last chose.
#pragma once

// Builds the panel once and shows it.
void gui_create_hetero(void);
// Registers the panel under its menu name ("Hetero").
void gui_install_hetero_panel(void);
