// The help browser launcher and the start-up logo.
//
// The manual, doc/vok_manual.html under VOK_ROOT, opens in an outside web
// browser: the first of the primary and the two Unix browser names (the
// application's settings, vok_browser.h) that is found on PATH, a name with
// a "/" taken as a path of its own. The launcher forks the browser and does
// not wait for it; the SIGCHLD handler reaps it.
//
// The logo is two RGB pictures this module owns: vok_logo1.jpg (looked for
// in VOK_DATA, then in VOK_ROOT's data directory), centred in the view, and
// vok_logo2.jpg (VOK_ROOT's data directory), shown instead, filling the
// view from its lower-left corner on its own last pixel's colour, once a
// view of at most 400 x 400 pixels has asked for it. A logo file that does
// not exist is simply not drawn; one that cannot be read is reported once.
// The drawing expects a projection in pixels centred on the view (the
// renderer's logo box) and a current GL context.
#pragma once

// Says the manual's URL and the browser list, then starts the first browser
// found on PATH with the URL. Returns the child's pid; 0 when no browser
// was found or the fork failed, after the failure text (the list, the URL,
// PATH, and where to look by hand).
int vok_help_launch(void);
// The same for the LAUNCH_BROWSER hook, which wants no result.
void vok_help_start_browser(void);

// Reads vok_logo1.jpg, once per run (the first call only).
void vok_logo_setup(void);
// Draws the logo into a view of width x height pixels; nothing when
// neither picture has pixels.
void vok_draw_logo(int width, int height);
// Frees both pictures (the overlay calls it on every frame once the logo
// mode has ended).
void vok_close_logo(void);
