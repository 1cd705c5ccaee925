// Which hooks of the lower layers the window and the graphics layer must
// install, and a check that they did.
//
// A lower layer that reaches upward declares a hook with a harmless default
// (vok_view.h, vok_state.h, vok_jobs.h, vok_pointer.h and the like); the
// window installs its functions at start-up (gui_install_hooks), and so
// does the graphics layer (vok_graphics_install_hooks). A hook that nobody
// installs keeps its default and fails silently: a slider that never
// follows, a view that never redraws. One table lists every such hook with
// its installer; a hook the window leaves at its default on purpose is
// listed with the reason. The check compares each hook with the value it
// held before the installers ran.
#pragma once

// Notes the value of every hook in the table; gui_install_hooks calls it
// first, once per process (a later call keeps the first values).
void gui_note_hook_defaults(void);
// Reports, with vok_err, each hook of the table that still holds the value
// noted before installation and has no reason to, naming the hook and its
// installer; the number reported (0 when all are installed, or when no
// values were noted). The window road runs it once its window is up.
int gui_check_hooks(void);
// The table's size, and row i's hook name, installer and reason for being
// left at its default (null when it must be installed); null past the end.
int gui_hook_count(void);
const char *gui_hook_name(int i);
const char *gui_hook_installer(int i);
const char *gui_hook_left_default(int i);
