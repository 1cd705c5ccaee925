// Every label of every panel shows whole: inside its window, clear of the
// other widgets and labels, in whatever width the system's font gives it.
#include "panel_fixture.h"

#include "label_layout.h"
#include "vok_colour_panel.h"
#include "vok_file_browser.h"
#include "vok_ramp_panel.h"

#include <string>
#include <vector>

namespace {

// The panels the window opens by name, and the windows it opens otherwise.
const char *const kPanels[] = {
    "Docking",     "Matching",       "Orientation",       "Clustering",    "Restraints",   "Models",
    "Macro-Sampling", "Animation",   "Harmonic Surfaces", "Harmonic Tests", "Save Range",  "Progress",
    "Hetero",      "Dot Surfaces",   "Solid Surfaces",    "Solid Models",  "Molecule",     "Cartoons",
    "Lighting",    "Projection",     "About",
};

char fsb_dir[GUI_PATH_BUFFER] = "", fsb_pattern[GUI_PATH_BUFFER] = "*";

}  // namespace

TEST_F(panel_test, EveryLabelOfEveryPanelShowsWhole) {
  message_capture quiet;
  for (const char *name : kPanels) panel_cb(nullptr, (void *)name);
  gui_create_fsb("Open Receptor", fsb_dir, fsb_pattern, nullptr);
  gui_fancy_colour_chooser("Molecule Colours", 100);
  gui_create_mramp();
  int windows = 0;
  for (Fl_Window *w = Fl::first_window(); w; w = Fl::next_window(w)) {
    if (w == gui_main_window()) continue;
    SCOPED_TRACE(w->label() ? w->label() : "untitled window");
    EXPECT_EQ(label_faults(w), std::vector<std::string>{});
    windows++;
  }
  EXPECT_GE(windows, (int)(sizeof kPanels / sizeof kPanels[0]));
  while (Fl_Window *w = Fl::first_window()) {
    if (w == gui_main_window() && !(w = Fl::next_window(w))) break;
    w->hide();
  }
}
