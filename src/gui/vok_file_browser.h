// The one file selection panel behind every open, save, print and run action.
//
// The caller owns a directory and a pattern buffer of GUI_PATH_BUFFER bytes
// for each kind of file and keeps them between uses, so each kind remembers
// its own directory and filter; the panel walks the tree in them and hands
// the chosen path to the caller's callback with the action word (the title).
#pragma once

enum { GUI_PATH_BUFFER = 257 };

typedef void (*gui_fsb_callback)(const char *action, const char *path);

// Shows the panel for an action (built on first use, relabelled after). An
// empty directory buffer is first filled with the current directory.
void gui_create_fsb(const char *title, char *dir, char *pattern, gui_fsb_callback cb);
// "Keep Panel Visible": kept, and shown once the panel exists. The state
// dispatcher reaches it through its gui_sticky_fsb hook.
void fsb_set_sticky(int on);

// The panel's parts, for tests: 0 toggle, 1 filter, 2 path, 3 list, 4 file,
// 5 OK, 6 dismiss, 7 the window; null before the panel is built.
class Fl_Widget;
Fl_Widget *gui_fsb_widget(int which);
