// Messages, warnings, errors and the log file.
//
// Every text shown to the user passes through vok_msg, vok_wrn ("*Warning* ")
// or vok_err ("*Error* "). Each formats its arguments once, whatever the
// length of the text, and hands the finished text to one sink: the
// registered message callback, or standard output. Names and records in a
// message may come from files and macros, so the text leaves with its
// control bytes and broken UTF-8 escaped as \xNN (str_shown, vok_text.h);
// its newlines and valid UTF-8 pass unchanged.
// While logging is on the same text is appended to the log file (default
// "vok.log", written through the stream layer, so ".gz" and ".bz2" names are
// compressed), which opens lazily and is framed by start and stop banners of
// 78 dashes. vok_err also flushes every output stream.
#pragma once

typedef int (*message_callback)(const char *text);

void vok_msg(const char *format, ...) __attribute__((format(printf, 1, 2)));
void vok_wrn(const char *format, ...) __attribute__((format(printf, 1, 2)));
void vok_err(const char *format, ...) __attribute__((format(printf, 1, 2)));
// How many errors vok_err has reported since the process started: the
// program tells from it whether a run went wrong.
int vok_error_count(void);
// A blank line, then a rule of 78 dashes.
void vok_msg_brk(void);
// One progress tick ".".
void vok_tick(void);

void vok_logger_callback(message_callback cb);
// n > 0 starts buffering in the message window, n < 0 always ends it, n = 0
// ends it only when it is on.
void vok_logger_buffer(int n);
void vok_logger_stderr(int on);
// Names the log file (null or "" leaves the name as it is): 0, or -1 after
// an error naming a name longer than 256 characters, which is refused whole
// and leaves the name as it was.
int vok_logger_name(const char *name);
void vok_logger_state(int on);
int vok_logger_status(void);
const char *vok_logger_file(void);
// Closing banner and close; registered with atexit by the program entry.
void vok_logger_exit(void);
