// "Save Docking Range": writes a range of docking solutions as PDB files
// named <directory>/<prefix>NNNN.<extension>, or as one multi-model file.
// Each input cleans the text on every change: it is cut at its first
// character that the field does not allow (blanks end every text).
#pragma once

class Fl_Window;

// Builds the panel on first use and shows it.
void gui_create_save(void);
// The length a text keeps before it is cut at its first character that
// kind does not allow: 0 digits, 1 prefix, 2 extension, 3 directory. At
// most 256.
int gui_range_clean_length(int kind, const char *text);
// Registers the opener as "Save Range".
void gui_install_range_panel(void);
// The panel, null before it is built.
Fl_Window *gui_range_panel(void);
