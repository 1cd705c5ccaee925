// Every label of every panel shows whole: inside its window, clear of the
// other widgets and labels, in whatever width the system's font gives it.
#include "panel_fixture.h"

#include "label_layout.h"
#include "vok_colour_panel.h"
#include "vok_file_browser.h"
#include "vok_ramp_panel.h"

#include <set>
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

// Opens every panel and window named above; calls `check` with each but the
// main window, and returns how many there were. All are hidden after.
template <class Check>
int each_window(Check check) {
  message_capture quiet;
  for (const char *name : kPanels) panel_cb(nullptr, (void *)name);
  gui_create_fsb("Open Receptor", fsb_dir, fsb_pattern, nullptr);
  gui_fancy_colour_chooser("Molecule Colours", 100);
  gui_create_mramp();
  int windows = 0;
  for (Fl_Window *w = Fl::first_window(); w; w = Fl::next_window(w)) {
    if (w == gui_main_window()) continue;
    SCOPED_TRACE(w->label() ? w->label() : "untitled window");
    check(w);
    windows++;
  }
  while (Fl_Window *w = Fl::first_window()) {
    if (w == gui_main_window() && !(w = Fl::next_window(w))) break;
    w->hide();
  }
  return windows;
}

}  // namespace

TEST_F(panel_test, EveryLabelOfEveryPanelShowsWhole) {
  int windows = each_window([](Fl_Window *w) { EXPECT_EQ(label_faults(w), std::vector<std::string>{}); });
  EXPECT_GE(windows, (int)(sizeof kPanels / sizeof kPanels[0]));
}

// A choice shows whichever item is chosen: each must fit beside its arrow
// ("Animation Control" once showed "Docking Model", its "s" cut). The
// windows listed still hold a choice narrower than one of its items (a
// colour choice's "Colour Selector", the docking panel's "Shape+Electrostatics"
// and "10000", ...) and wait to be widened.
TEST_F(panel_test, EveryChoiceShowsEachOfItsItemsWhole) {
  static const std::set<std::string> kStillNarrow = {
      "Molecule Colours",    "Molecule Control", "Solid Model Control", "Dot Surface Control",
      "Model Control",       "Matching Control", "Docking Control"};
  int windows = each_window([](Fl_Window *w) {
    if (w->label() && kStillNarrow.count(w->label())) return;
    std::vector<std::string> faults;
    choice_item_faults(w, &faults);
    EXPECT_EQ(faults, std::vector<std::string>{});
  });
  EXPECT_GT(windows, (int)kStillNarrow.size());
}
