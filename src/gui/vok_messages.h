// The message window: a second copy of the program that shows this one's
// messages in a window of its own, and the link between the two.
//
// The parent (the GUI lead) starts the monitor with "-message_monitor PORT",
// accepts one loopback TCP connection from it and from then on hands every
// message text to that connection instead of standard output. The link is a
// plain byte stream, parent to child only: the child cuts it into lines at
// each newline (a line that reaches 120 characters is cut there and given a
// newline), and a line that begins with one of the words DIE_NOW, DIE_SOON,
// RAISE_NOW, BUFFER_ON, BUFFER_OFF is a control line, never shown (only the
// word is compared: "DIE_NOWxyz" is a die-now line).
//
// Parent statics: the connection (-1 when none) and the redirection flag.
// Child statics: the window, its text buffer, the line being received and
// the text gathered between BUFFER_ON and BUFFER_OFF. Both sides live for
// the process; nothing is freed.
#pragma once

class Fl_Text_Buffer;
class Fl_Window;
class Fl_Widget;

// --- the parent ----------------------------------------------------------------

// Starts the link: a socket on the host, the monitor process started with the
// port, and one connection accepted while the monitor lives, at most for the
// start-up wait (VOK_MESSAGE_TIMEOUT milliseconds, default 1000, capped at
// 1000 above 10000) plus the monitor's 5 s of connect retries. Each failure
// is an error naming the step and leaves messages on standard output. The
// third argument is not used.
void gui_spawn_messages(const char *program, const char *host, int port);
// 1 while messages go to the message window (the main window then shows its
// "Messages" button).
int gui_redirect_messages(void);
// Messages go to standard output again; the connection is forgotten. The
// broken-pipe handler calls it.
void gui_close_messages(void);
// Asks the monitor to show its window above the others.
void gui_raise_messages(void);
// The normal end: the monitor goes at once (unless the user asked it to
// stay), and messages return to standard output.
void gui_kill_messages(void);
// The end after a fault: the monitor shows its window and stays until the
// user closes it.
void gui_abort_messages(void);
// The message callback while the link is up: sends the text; a text whose
// send fails is printed on standard output, and the link is closed. 0.
int gui_redirect_text(const char *text);
// The milliseconds the parent waits for its monitor to start, from
// VOK_MESSAGE_TIMEOUT: unset or not all digits 1000, above 10000 1000.
int gui_message_wait(const char *value);

// --- the child -------------------------------------------------------------------

// The whole life of the monitor process: connects to host:port (status 1
// when it cannot), shows the messages until told to die, then ends with
// status 0. Never returns.
void gui_create_messages(const char *host, int port);

// The monitor's parts, for tests in one process: builds the window (once;
// hidden), reads one batch from the connection fd and acts on its lines (1
// while the stream goes on, 0 at its end), the die request (0 run, 1 now, 2
// after the user closes the window), the text buffer, the window, the
// buttons by label ("Save", "Clear", "Dismiss", "Clear after Save", "Save on
// Exit"), and a fresh start (empty text, nothing pending).
void gui_messages_build(void);
int gui_messages_receive(int fd);
int gui_messages_pending_die(void);
Fl_Text_Buffer *gui_messages_buffer(void);
Fl_Window *gui_messages_window(void);
Fl_Widget *gui_messages_widget(const char *label);
void gui_messages_reset(void);
// Save's result: writes the whole text to the path (an empty path does
// nothing); a failure is told at the end of the text, and a success clears
// the text when "Clear after Save" is on.
void gui_messages_save(const char *path);

// Installs the start-up's two message hooks and the broken-pipe action.
void gui_messages_install_hooks(void);
