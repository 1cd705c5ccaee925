// The busy cursor shown during long surface builds.
//
// Building a surface can take seconds, during which the window should show
// that the program is working. The surface layer cannot reach the window, so
// it calls gui_busy_cursor, which does nothing until the GUI installs its own
// function at start-up; batch runs never install one.
#pragma once

typedef void (*busy_cursor_hook)(int on);

// Installs the function that raises (on non-zero) or lowers the busy cursor;
// null restores the do-nothing default.
void vok_set_busy_cursor_hook(busy_cursor_hook hook);
// Raises (on non-zero) or lowers the busy cursor through the installed hook.
void gui_busy_cursor(int on);
