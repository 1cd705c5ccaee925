// The docking panel ("Docking Control") and the search-panel machinery that
// the matching panel shares with it.
//
// A search panel is a form: rows of choices, each posting one setting; the
// steric-scan switch with its scan-order slider and the final-order slider,
// coupled so that the scan order never exceeds the final one; a solution
// slider; and Activate, which posts the job (the event loop runs it). All
// but Dismiss sit in one blockable group, so a panel is inactive while a job
// runs. A panel is built on first use and never freed; its widgets start
// from their table values and show the settings in force from then on
// (vok_panel_state.h), the scan switch on for a scan order above 0; the
// solution slider and its maximum follow the core through the two mirrors.
//
// Mirrors (callable in batch, without the panel): post_docking_solution(n)
// shows solution n (from 0) as n + 1, ignoring numbers already shown and
// those of 128 or more, and caps it at the slider's maximum;
// post_docking_max(n) makes n, capped at 128, the slider's maximum.
#pragma once

#include "vok_widgets.h"

// One choice of a search panel: its row labels, the one shown first, and
// what a pick posts: the row index (index set), a code per row (codes
// given), or the number the label reads.
struct search_choice {
  const char *label;
  int x;
  char width;  // 'b' big(), 't' tiny(), anything else the panel's default
  int beside;  // 1: on the row of the choice before it
  const char *const *rows;
  int initial;
  const char *keyword;
  int index;
  const int *codes;
  const char *message;  // printed with the row index before posting, or null
};

// A search panel: its fixed description (first block) and its statics.
struct search_panel {
  const char *title;
  int w, h, x_slider;
  const search_choice *choices;
  int n_choices;
  const char *scan_label;
  int scan_min, scan_max;  // scan_max 0: top_cache
  int final_value, final_min;
  const char *scan_keyword, *search_keyword, *view_keyword, *activate_keyword;

  int scan_set, scan_value, top_cache, current_solution, top_solution;
  gui_panel *panel;
  gui_toggle *scan_toggle;
  gui_slider *scan, *final_order, *soln;
  gui_action *activate;
};

// Builds a search panel on first use, then shows it.
void search_panel_open(search_panel *p);
// The two mirrors of a search panel (see post_docking_solution and
// post_docking_max).
void search_panel_solution(search_panel *p, int n);
void search_panel_max(search_panel *p, int n);

void gui_create_docking(void);
void post_docking_solution(int n);
void post_docking_max(int n);
// The panel's state, for tests: null before the panel is built.
search_panel *gui_docking_panel(void);
// Registers "Docking" with the main window and installs the mirrors into
// the jobs layer's view hooks.
void gui_install_docking_panel(void);
