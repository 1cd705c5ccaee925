// Stand-in colour choosers until the real ones land: each shows an empty
// panel titled as the chooser would be and posts nothing.
#pragma once

void gui_fancy_colour_chooser(const char *title, int id);
void gui_simple_colour_chooser(int id);
