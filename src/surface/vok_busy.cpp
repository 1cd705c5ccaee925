// The busy-cursor hook: see vok_busy.h.
#include "vok_busy.h"

static void no_busy_cursor(int) {}

// Starts as the do-nothing function, so calls before any hook is installed are harmless.
static busy_cursor_hook busy_cursor = no_busy_cursor;

// Null falls back to the default, so gui_busy_cursor never calls through a null pointer.
void vok_set_busy_cursor_hook(busy_cursor_hook hook) { busy_cursor = hook ? hook : no_busy_cursor; }
busy_cursor_hook vok_busy_cursor_hook(void) { return busy_cursor; }

void gui_busy_cursor(int n) { busy_cursor(n); }
