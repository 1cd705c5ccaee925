// Panels show the settings in force.
//
// A panel's widgets are built with their table values, but a macro, a key
// or another panel may have set the same states since (the start-up macro
// does at once). So each widget that shows a setting is tied here to its
// state, and every tied widget takes the value the state last settled on
// (vok_state_in_force) when its panel is shown and after every state change.
// A state never set keeps the widget's own value. Taking a value calls no
// callback, so nothing is posted back.
//
// A panel whose widgets are coupled (a switch and a slider that share one
// state) adds a refresh function of its own, run at the same moments.
// Panels are never freed; a window that is goes with its ties (gui_win's
// destructor).
#pragma once

class Fl_Widget;
class Fl_Window;

// How a choice shows a number: its row index, the row whose label reads the
// number, or the row whose code (in the codes given) is the number.
enum gui_shows { SHOWS_ROW, SHOWS_LABEL, SHOWS_CODE };

// Ties w to a state: a toggle shows whether the value is not 0, a valuator
// the value, an input the text (or the number), a choice as `how` says.
// `arg` picks the state's value; `which` the setting of a state whose first
// value picks one (see vok_state_in_force), -1 for any. Returns w.
Fl_Widget *gui_show_state(Fl_Widget *w, const char *keyword, gui_shows how = SHOWS_ROW, const int *codes = nullptr,
                          int n_codes = 0, int arg = 0, int which = -1);
// The same for a state named by its id (one without a keyword).
Fl_Widget *gui_show_id(Fl_Widget *w, int id, gui_shows how = SHOWS_ROW, const int *codes = nullptr, int n_codes = 0,
                       int arg = 0, int which = -1);
// A refresh of the panel's own, run with data after the ties.
void gui_on_refresh(Fl_Window *panel, void (*refresh)(void *data), void *data);
// The value in force of a keyword's state (its first value), or fallback.
double gui_state_value(const char *keyword, double fallback);

// Shows the values in force in one window (its tied widgets and its refresh
// functions), or in every window (null).
void gui_refresh_panels(Fl_Window *panel);
// Drops a window's ties and refresh functions.
void gui_forget_panel(Fl_Window *panel);
// Installs the core's post_state_changed hook: every state change
// refreshes the panels.
void gui_install_panel_state(void);
