// "Model Control" and "Macro-Sampling Control": which model of a
// multi-model receptor or ligand is shown and docked, and the sampling of
// assembly start orientations over the receptor's surface.
//
// The model menus are built from the molecules each time the panel opens,
// and again when the core says a slot holds another molecule; the choices
// follow the model a slot shows and docks. The sampling panel's values live in this file's
// statics; the core's mirrors (the count of normals made in auto coverage,
// the normal display switched off once the normals became models, the auto
// toggle cleared by a count chosen by hand) store into them and touch the
// widgets only once the panel exists, so batch runs can call them. The
// other settings show their values in force (vok_panel_state.h). Both
// panels grow from their usual widths when the system's font needs more
// room for their labels.
#pragma once

#include <FL/Fl_Menu_Item.H>

// Builds the menus, the panel on first use, and shows it.
void gui_create_model(void);
void gui_create_macrosampling(void);
// A fresh menu table for a slot's models: count + 1 zero-filled rows (the
// last ends the table), count = the slot's models, plus the "-ALL" row 0
// when there are two or more; 0 rows for a closed slot. Frees the previous
// table given in *menu and its labels.
void create_model_strings(int slot, Fl_Menu_Item **menu, int *length);
// The mirrors: a count clamped to 2..100 onto "Samples"; the auto flag onto
// "Auto Sampling"; the display flag stored, posted as MACRO_NORMAL_DISPLAY
// and shown on "Enable Sampling".
void gui_normal_coverage(int n);
void gui_normal_auto(int on);
void gui_normal_display(int flag);
int gui_normal_samples(void);
// Installs the mirrors into the core's hooks and the openers into the menu.
void gui_install_models_panel(void);

// The panels, null before they are built.
class Fl_Window;
Fl_Window *gui_models_panel(void);
Fl_Window *gui_macrosampling_panel(void);
