// The busy cursor shown during long surface builds.
//
// Building a surface can take seconds, during which the window should show
// that the program is working. The surface layer cannot reach the window, so
// it calls gui_busy_cursor, which does nothing until the GUI installs its own
// function at start-up; batch runs never install one.
#pragma once

typedef void (*busy_cursor_hook)(int on);

// Installs the function that keeps the busy count: 1 raises it, 0 lowers
// it, a negative value clears it; null restores the do-nothing default.
void vok_set_busy_cursor_hook(busy_cursor_hook hook);
// The hook in force (the default until one is installed).
busy_cursor_hook vok_busy_cursor_hook(void);
// Passes n to the installed hook: 1 raises the busy cursor, 0 lowers it, a
// negative n clears the count.
void gui_busy_cursor(int n);
