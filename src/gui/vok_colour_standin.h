// Stand-in for the colour choosers until they land: the same calls, a bare
// panel in place of the fancy chooser and nothing for the colour map.
#pragma once

void gui_simple_colour_chooser(int id);
void gui_fancy_colour_chooser(const char *title, int id);
