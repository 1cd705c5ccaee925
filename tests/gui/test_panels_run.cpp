// A panel of the running program shows what a start-up macro set, read from
// the pixels the program draws on its private X server.
#include <gtest/gtest.h>  // before X11

#include "gui_run.h"
#include "gui_run_steps.h"

namespace {

// Mean brightness (r + g + b) of a row of pixels of a window.
double row_brightness(gui_run &run, Window w, int x0, int x1, int y) {
  XImage *row = XGetImage(run.server.dpy, w, x0, y, (unsigned)(x1 - x0), 1, AllPlanes, ZPixmap);
  if (!row) return -1;
  double sum = 0;
  for (int x = 0; x < x1 - x0; x++) {
    unsigned long p = XGetPixel(row, x, 0);
    sum += ((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255);
  }
  XDestroyImage(row);
  return sum / (x1 - x0);
}

// Whether a toggle of the window at (x, y, 11 x 11) is drawn pressed in: a
// raised box is lit along its top edge and shaded along its bottom one, a
// pressed one the other way round. Waits (woken by each frame the program
// draws into the window) until the box is drawn at all. -1 if the program
// ended first.
int toggle_pressed(gui_run &run, Window w, int x, int y) {
  int damage_base, error_base;
  if (!XDamageQueryExtension(run.server.dpy, &damage_base, &error_base)) return -1;
  Damage damage = XDamageCreate(run.server.dpy, w, XDamageReportNonEmpty);
  XSync(run.server.dpy, False);
  int pressed = -1;
  for (;;) {
    double top = row_brightness(run, w, x + 2, x + 9, y), bottom = row_brightness(run, w, x + 2, x + 9, y + 10);
    if (top >= 0 && bottom >= 0 && top != bottom) {
      pressed = top < bottom;
      break;
    }
    XEvent e;
    do
      if (!run.next_event(&e)) return -1;
    while (e.type != damage_base + XDamageNotify);
    XDamageSubtract(run.server.dpy, damage, None, None);
  }
  XDamageDestroy(run.server.dpy, damage);
  return pressed;
}

}  // namespace

// ENABLE_SPIN 1 from a macro: Graphics > Animation shows "Enable Spinning"
// ticked; without the macro it shows it unticked.
TEST(PanelsRun, AnimationPanelShowsTheSpinAMacroSwitchedOn) {
  for (int spin : {1, 0}) {
    SCOPED_TRACE(spin ? "after ENABLE_SPIN 1" : "at start");
    gui_run run;
    ASSERT_TRUE(run.start_server()) << "no Xvfb";
    std::vector<std::string> args = {"-gui", "-nomessages"};
    if (spin) args.insert(args.end(), {"-e", scratch_file("spin.mac", "ENABLE_SPIN 1\n")});
    ASSERT_TRUE(run.launch(args));
    Window main = run.wait_mapped("Vok 5.1");
    ASSERT_NE(main, 0u) << run.out;
    pick_menu(run, main, "Graphics", 6, 11);  // Animation
    Window panel = run.wait_mapped("Animation Control");
    ASSERT_NE(panel, 0u) << run.out;
    // Below Movie Type, Cycle Movie and Frame Rate.
    EXPECT_EQ(toggle_pressed(run, panel, 10, 105), spin);
    run.close_window(panel);
    quit(run, main);
  }
}
