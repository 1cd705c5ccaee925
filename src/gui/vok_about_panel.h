// The "About Vok" window: the program's version and its credits. Built on
// first use, then only shown again.
#pragma once

void gui_create_about(void);
// The window's text: the version line, a blank line, the credits.
const char *gui_about_text(void);
// Registers the window under its menu name ("About").
void gui_install_about_panel(void);
