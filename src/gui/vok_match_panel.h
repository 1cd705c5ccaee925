// The matching panel ("Matching Control"): the docking panel's twin for
// shape matching (vok_dock_panel.h), with its own rows, orders and states.
// Its scan order runs 5..12; the angular ranges post the same settings as
// the docking panel's, so both panels change one shared range each.
#pragma once

#include "vok_dock_panel.h"

void gui_create_matching(void);
// As post_docking_solution and post_docking_max, on this panel's slider.
void post_matching_solution(int n);
void post_matching_max(int n);
search_panel *gui_matching_panel(void);
// Registers "Matching" and installs the mirrors into the view hooks.
void gui_install_matching_panel(void);
