// "Clustering Control" (how docking solutions are clustered, sorted and
// shown) and "Restraint Control" (the residue lists of distance restraints,
// their energy boost and distance threshold). The restraint panel has no
// menu item: it opens by the name "Restraints".
#pragma once

void gui_create_cluster(void);
void gui_create_restraint(void);
// Installs the residue-list mirrors and the "Clustering" and "Restraints"
// openers.
void gui_install_cluster_panels(void);

// For tests: the panels and a widget by its label (null before the build).
class gui_panel;
class Fl_Widget;
gui_panel *gui_cluster_panel(void);
gui_panel *gui_restraint_panel(void);
Fl_Widget *gui_cluster_widget(const char *label);
Fl_Widget *gui_restraint_widget(const char *label);
