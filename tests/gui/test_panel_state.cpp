// Panels show the settings in force: what a macro set before a panel was
// opened shows when it opens, and what one sets while it is up shows at
// once, in every panel that shows settings.
#include "panel_fixture.h"

#include "vok_dock_panel.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>

#include <sstream>
#include <vector>

namespace {

// One macro line, run as the interpreter runs it.
void run_line(const std::string &line) {
  std::istringstream in(line);
  std::vector<std::string> t;
  for (std::string word; in >> word;) t.push_back(word);
  t.resize(6);
  auto at = [&](int k) { return t[k].empty() ? nullptr : t[k].c_str(); };
  vok_run_cmd(at(0), at(1), at(2), at(3), at(4), at(5));
}

// The shown window titled so, null when none is.
Fl_Window *shown_window(const char *title) {
  for (Fl_Window *w = Fl::first_window(); w; w = Fl::next_window(w))
    if (w->label() && !strcmp(w->label(), title)) return w;
  return nullptr;
}

// What a widget shows: a choice's row, a valuator's value, a toggle's mark.
double shown_value(Fl_Widget *w) {
  if (Fl_Choice *c = dynamic_cast<Fl_Choice *>(w)) return c->value();
  if (Fl_Valuator *v = dynamic_cast<Fl_Valuator *>(w)) return v->value();
  return ((Fl_Button *)w)->value();
}

struct shown_case {
  const char *panel, *title, *label;
  const char *before, *during;  // macro lines: with the panel down, then up
  double shown_before, shown_during;
};

// Each setting is given a value its widget does not show at first, then
// another; a choice shows the row of the value.
const shown_case kCases[] = {
    {"Docking", "Docking Control", "Final Search", "DOCKING_MAIN_SEARCH 12", "DOCKING_MAIN_SEARCH 20", 12, 20},
    {"Docking", "Docking Control", "Grid Dimension", "DOCKING_GRID_SIZE 0.75", "DOCKING_GRID_SIZE 0.4", 3, 0},
    {"Docking", "Docking Control", "FFT Mode", "DOCKING_FFT_TYPE 5", "DOCKING_FFT_TYPE 1", 2, 0},
    {"Docking", "Docking Control", "Correlation Type", "DOCKING_CORRELATION 0", "DOCKING_CORRELATION 1", 0, 1},
    {"Matching", "Matching Control", "Final Search", "MATCHING_MAIN_SEARCH 9", "MATCHING_MAIN_SEARCH 7", 9, 7},
    {"Animation", "Animation Control", "Enable Spinning", "ENABLE_SPIN 1", "ENABLE_SPIN 0", 1, 0},
    {"Animation", "Animation Control", "Frame Rate", "MOVIE_RATE 25", "MOVIE_RATE 40", 25, 40},
    {"Clustering", "Clustering Control", "Sort Solutions By", "DOCKING_SORT_MODE 0", "DOCKING_SORT_MODE 1", 1, 0},
    {"Clustering", "Clustering Control", "Max Clusters", "MAX_DOCKING_CLUSTERS 1000", "MAX_DOCKING_CLUSTERS 100", 3, 0},
    {"Restraints", "Restraint Control", "Apply Restraints", "RESTRAINT_ENABLE 1", "RESTRAINT_ENABLE 0", 1, 0},
    {"Macro-Sampling", "Macro-Sampling Control", "Sphere Radius", "MACRO_SPHERE_RADIUS 20", "MACRO_SPHERE_RADIUS 9",
     20, 9},
    {"Models", "Model Control", "Edit Mode (Exptl)", "EDIT_MODEL_SCOPE 1", "EDIT_MODEL_SCOPE 0", 1, 0},
    {"Dot Surfaces", "Dot Surface Control", "Dot Size", "DOT_SIZE 3", "DOT_SIZE 2", 2, 1},
    {"Solid Surfaces", "Solid Surface Control", "Display Mode", "MESH_STYLE 0", "MESH_STYLE 3", 2, 3},
    {"Molecule", "Molecule Control", "Bond Widths", "MOLECULE_BONDWIDTH 3", "MOLECULE_BONDWIDTH 4", 2, 3},
    {"Cartoons", "Cartoon Control", "Ribbon Width", "CARTOON_WIDTH 2.5", "CARTOON_WIDTH 1.2", 2.5, 1.2},
    {"Harmonic Surfaces", "Harmonic Surface Control", "Property Order (J)", "HARMONIC_PROPERTY 7",
     "HARMONIC_PROPERTY 3", 7, 3},
    {"Solid Models", "Solid Model Control", "Resolution", "SOLID_RESOLUTION 3", "SOLID_RESOLUTION 0", 3, 0},
    {"Lighting", "Lighting Control", "Green", "LIGHT_COLOUR 0.5 0.6 0.7", "LIGHT_COLOUR 0.5 0.3 0.7", 0.6, 0.3},
    {"Projection", "Projection Control", "Parallax", "PIXEL_PARALLAX 12", "PIXEL_PARALLAX -3", 12, -3},
    {"Hetero", "Hetero Control", "Enable Solvent", "ENABLE_SOLVENT 1", "ENABLE_SOLVENT 0", 1, 0},
    {"Orientation", "Orientation Control", "Snap Origin To Bond", "SNAP_ORIGINS 1", "SNAP_ORIGINS 0", 1, 0},
    {"Save Range", "Save Docking Range", " Unified Multi-Model File", "UNIFY_MODELS 1", "UNIFY_MODELS 0", 1, 0},
};

}  // namespace

TEST_F(panel_test, PanelsShowTheSettingsInForce) {
  message_capture quiet;
  for (const shown_case &c : kCases) {
    SCOPED_TRACE(std::string(c.panel) + ": " + c.label);
    run_line(c.before);
    panel_cb(nullptr, (void *)c.panel);
    Fl_Window *w = shown_window(c.title);
    ASSERT_NE(w, nullptr);
    Fl_Widget *widget = find_widget(w, c.label);
    ASSERT_NE(widget, nullptr);
    EXPECT_DOUBLE_EQ(shown_value(widget), c.shown_before) << "when the panel opens after " << c.before;
    run_line(c.during);
    EXPECT_DOUBLE_EQ(shown_value(widget), c.shown_during) << "while the panel is up, after " << c.during;
    w->hide();
  }
}

// The scan switch and its slider share one setting: an order shows the
// switch on at that order, 0 the switch off with the slider where it was;
// the switch turned on again scans at the order shown.
TEST_F(panel_test, DockingScanShowsTheOrderInForceAndTheSwitchPostsIt) {
  message_capture quiet;
  run_line("DOCKING_MAIN_SCAN 10");
  panel_cb(nullptr, (void *)"Docking");
  search_panel *p = gui_docking_panel();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->scan_toggle->value(), 1);
  EXPECT_EQ(p->scan->value(), 10);
  run_line("DOCKING_MAIN_SCAN 0");
  EXPECT_EQ(p->scan_toggle->value(), 0);
  EXPECT_EQ(p->scan->value(), 10);
  p->scan_toggle->value(1);
  p->scan_toggle->do_callback();
  EXPECT_EQ(lesson_lines().back(), "docking_main_scan 10");
  p->panel->hide();
}
