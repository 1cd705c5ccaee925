// The outside web browser that shows the manual: its command names, and the
// hook that launches it.
//
// Seven command names, one buffer each of VOK_BROWSER_NAME bytes: the primary
// browser, then two fallbacks for each platform (Unix, Windows, Darwin). On
// Linux the launcher tries the primary and the two Unix names in turn. The
// names are the application's settings, kept here so that the states that
// change them need no window; the renderer installs the launcher. Without
// it (a batch run) launching does nothing.
#pragma once

// A command is a program's path: it is held whole, up to the 256 characters
// of any path, or refused.
enum { VOK_BROWSER_NAME = 257 };

extern char primary_browser[VOK_BROWSER_NAME];  // "firefox"
extern char unix_browser1[VOK_BROWSER_NAME];    // "mozilla"
extern char unix_browser2[VOK_BROWSER_NAME];    // "netscape"
extern char win32_browser1[VOK_BROWSER_NAME];   // "iexplore"
extern char win32_browser2[VOK_BROWSER_NAME];   // "netscp"
extern char darwin_browser1[VOK_BROWSER_NAME];  // the Firefox application's program
extern char darwin_browser2[VOK_BROWSER_NAME];  // the Safari application's program

// Each copies its command into its buffer and returns the buffer. A
// command longer than VOK_BROWSER_NAME - 1 characters is cut there, with a
// warning naming it; a null command is taken as "".
char *vok_set_browser0(const char *command);
char *vok_set_browseru1(const char *command);
char *vok_set_browseru2(const char *command);
char *vok_set_browserw1(const char *command);
char *vok_set_browserw2(const char *command);
char *vok_set_browserd1(const char *command);
char *vok_set_browserd2(const char *command);
// Puts the seven names to their start values (the settings' start-up).
void vok_browser_defaults(void);

// Opens the manual in the browser (LAUNCH_BROWSER). Does nothing until the
// renderer installs its launcher.
extern void (*vok_start_browser)(void);
