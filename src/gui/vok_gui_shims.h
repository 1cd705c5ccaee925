// GUI services that the lower layers call: OpenGL text and the message link.
//
// The runtime draws text through a hook (vok_gl_string) that this layer
// fills with the GL window's font; the broken-pipe handler ends the message
// redirection through gui_close_messages. gui_install_hooks installs what
// the lower layers need; the GUI start-up calls it once.
#pragma once

// Draws the text with the window's current GL font at the current raster
// position (FLTK's gl_draw of the whole string); always 1.
int gui_write_glfont(const char *text);
// When messages go to the message-window process: stops that, forgets the
// connection (-1) and unregisters the message callback, so later messages go
// to standard output; otherwise nothing.
void gui_close_messages(void);
// Starts sending messages to the message window over the connection
// descriptor fd, through the given callback.
void gui_redirect_messages(int fd, int (*callback)(const char *text));
// The connection descriptor of the message window, -1 when none.
int gui_message_pipe(void);
// Installs what the window gives the layers below it: gui_write_glfont as the
// runtime's GL text drawer, gui_close_messages as the task layer's
// broken-pipe action, the shell's and the main window's mirrors, and the
// graphics layer's hooks. Start-up calls it before anything else, on both
// roads: the mirrors only store while there is no window.
void gui_install_hooks(void);
