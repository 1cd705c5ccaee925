// GUI services that the lower layers call: OpenGL text and the hooks.
//
// The runtime draws text through a hook (vok_gl_string) that this layer
// fills with the GL window's font. gui_install_hooks installs what
// the lower layers need; the GUI start-up calls it once.
#pragma once

// Draws the text with the window's current GL font at the current raster
// position (FLTK's gl_draw of the whole string); always 1.
int gui_write_glfont(const char *text);
// The width in pixels of the first n bytes of text as gui_write_glfont draws
// them in the current GL font.
double gui_glfont_width(const char *text, int n);
// The height of a line in the current GL font (FLTK's gl_height).
double gui_glfont_height(void);
// Makes the view's font (Courier 14) the current GL font; the view's
// context must be current. FLTK measures GL text in its current font,
// which every widget drawn changes: the view sets it again before each
// frame, so that the text it measures is the text it draws.
void gui_use_glfont(void);
// Installs what the window gives the layers below it: gui_write_glfont and
// gui_glfont_width and gui_glfont_height as the runtime's GL text drawer and measurers, the message window's and the progress panel's
// hooks, the shell's and the main window's mirrors, and the graphics layer's
// hooks. Start-up calls it before anything else, on both
// roads: the mirrors only store while there is no window.
void gui_install_hooks(void);
