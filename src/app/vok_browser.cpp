// The outside web browser's command names and the launcher's hook.
#include "vok_browser.h"

#include "vok_log.h"
#include "vok_path.h"

#include <cstdio>
#include <cstring>

// Each buffer starts zeroed, as any global does, so it holds an empty name until
// vok_browser_defaults or its setter fills it.
char primary_browser[VOK_BROWSER_NAME];
char unix_browser1[VOK_BROWSER_NAME];
char unix_browser2[VOK_BROWSER_NAME];
char win32_browser1[VOK_BROWSER_NAME];
char win32_browser2[VOK_BROWSER_NAME];
char darwin_browser1[VOK_BROWSER_NAME];
char darwin_browser2[VOK_BROWSER_NAME];

// A command too long to hold is refused by name and the old one kept: cut,
// it would run some other program.
static char *copy_name(char *buffer, const char *command) {
  if (!command) command = "";
  // The command is formatted into a local buffer first, and only when vok_path_format returns 0 is
  // the whole buffer copied over, so any other result leaves the earlier name in place.
  char whole[VOK_BROWSER_NAME];
  if (vok_path_format(whole, sizeof whole, "%s", command) == 0) memcpy(buffer, whole, sizeof whole);
  return buffer;
}

// Each setter binds one buffer to copy_name and returns that buffer, whether or not it changed.
char *vok_set_browser0(const char *command) { return copy_name(primary_browser, command); }
char *vok_set_browseru1(const char *command) { return copy_name(unix_browser1, command); }
char *vok_set_browseru2(const char *command) { return copy_name(unix_browser2, command); }
char *vok_set_browserw1(const char *command) { return copy_name(win32_browser1, command); }
char *vok_set_browserw2(const char *command) { return copy_name(win32_browser2, command); }
char *vok_set_browserd1(const char *command) { return copy_name(darwin_browser1, command); }
char *vok_set_browserd2(const char *command) { return copy_name(darwin_browser2, command); }

void vok_browser_defaults(void) {
  static const struct {
    char *(*set)(const char *);
    const char *name;
  } kStart[] = {
      {vok_set_browser0, "firefox"},
      {vok_set_browseru1, "mozilla"},
      {vok_set_browseru2, "netscape"},
      {vok_set_browserw1, "iexplore"},
      {vok_set_browserw2, "netscp"},
      {vok_set_browserd1, "/Applications/Firefox.app/Contents/MacOS/firefox"},
      {vok_set_browserd2, "/Applications/Safari.app/Contents/MacOS/Safari"},
  };
  // Every setter runs once, in table order, with its start name.
  for (const auto &b : kStart) b.set(b.name);
}

// The launcher stays this empty function until another is assigned, so calling vok_start_browser
// before then does nothing.
static void no_browser(void) {}
void (*vok_start_browser)(void) = no_browser;
