// The orientation, clustering and restraint panels and the colour choosers,
// built in-process: their widgets set and called back as a user would, what
// they post read back from the lesson, what the core mirrors into them read
// back from the widgets.
#include <gtest/gtest.h> // before X11
#include "vok_test_states.h"

#include "../app/app_fixture.h"
#include "gui_fixture.h"
#include "vok_animation_panel.h"
#include "vok_cluster_panel.h"
#include "vok_colour_panel.h"
#include "vok_colours.h"
#include "vok_display.h"
#include "vok_docking_settings.h"
#include "vok_harmonic_panel.h"
#include "vok_jobs.h"
#include "vok_models_panel.h"
#include "vok_orient_panel.h"
#include "vok_pointer.h"
#include "vok_post.h"
#include "vok_range_panel.h"
#include "vok_scene.h"
#include "vok_test_util.h"
#include "vok_view.h"
#include "vok_widgets.h"

#include <FL/Fl_Color_Chooser.H>
#include <FL/Fl_Menu_Bar.H>

#include <cmath>
#include <fstream>

namespace {

class Panels : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (gui_start())
      gui_build_main_window();
  }
  void SetUp() override {
    ASSERT_NE(gui_main_window(), nullptr) << "no X server with GLX, or Vok could not be set up";
    vok_open_cmd();
  }
  void TearDown() override {
    vok_close_cmd();
    message_capture quiet;
    docking.n_solutions = 0;
    app.job_kind = 0;
    for (int i = 0; i < MOL_N_SLOTS; i++)
      close_molecule(&molecule[i]);
  }
  static void open(const char *name) { panel_cb(nullptr, (void *)name); }
  static void type(Fl_Widget *w, const std::string &text) {
    ASSERT_NE(w, nullptr);
    ((Fl_Input *)w)->value(text.c_str());
    w->do_callback();
  }
  static void choose(Fl_Widget *w, int row) {
    ASSERT_NE(w, nullptr);
    ((Fl_Choice *)w)->value(row);
    w->do_callback();
  }
  static void slide(Fl_Widget *w, double v) {
    ASSERT_NE(w, nullptr);
    ((Fl_Valuator *)w)->value(v);
    w->do_callback();
  }
  static double value(Fl_Widget *w) { return ((Fl_Valuator *)w)->value(); }
  static Fl_Widget *orient(const char *label) {
    open("Orientation");
    return gui_orientation_widget(label);
  }
  static std::vector<unsigned> rgb_of(Fl_Color c) {
    unsigned char r, g, b;
    Fl::get_color(c, r, g, b);
    return {r, g, b};
  }
};

// ---------------------------------------------------------------------------
// Orientation

// Before the panel is built the window's "Axis" button flips the axis all
// the same; the panel then opens with its toggle showing it. (First in the
// file: the later tests build the panel.)
TEST_F(Panels, AxisButtonWorksBeforeThePanelIsBuilt) {
  if (gui_orientation_panel())
    GTEST_SKIP() << "the panel was built by an earlier test";
  gui_display_widget("Axis")->do_callback();
  EXPECT_EQ(app.molecular_axis, 1);
  EXPECT_EQ(((Fl_Button *)orient("Show Molecular Axis"))->value(), 1);
  gui_display_widget("Axis")->do_callback();
  EXPECT_EQ(((Fl_Button *)orient("Show Molecular Axis"))->value(), 0);
  EXPECT_EQ(lesson_lines(), (std::vector<std::string>{"molecular_axis 1", "molecular_axis 0"}));
}

TEST_F(Panels, AtomInputsPostTheirPatterns) {
  message_capture quiet;
  type(orient("Receptor Origin"), "A-16:CA");
  type(orient("Ligand Interface"), "I-5:CB");
  EXPECT_EQ(lesson_lines(),
            (std::vector<std::string>{"receptor_origin A-16:CA", "ligand_interface I-5:CB"}));
}

// White and yellow are the colour table's "white" and "yellow3".
TEST_F(Panels, OriginInputsShowWhetherTheAtomWasAccepted) {
  Fl_Input *in = (Fl_Input *)orient("Receptor Origin");
  const std::vector<unsigned> white = {255, 255, 255}, yellow = {205, 205, 0};
  in->value("A-16:CA");
  post_origin_atom(0, -1);
  EXPECT_EQ(rgb_of(in->color()), yellow);
  EXPECT_STREQ(in->value(), "A-16:CA");
  post_origin_atom(0, 0);
  EXPECT_EQ(rgb_of(in->color()), white);
  EXPECT_STREQ(in->value(), "");
  in->value("B-3:N");
  for (auto [which, status] : {std::pair{2, 1}, {0, 7}, {-1, -1}}) {
    post_origin_atom(which, status);
    EXPECT_EQ(rgb_of(in->color()), white) << which << " " << status;
    EXPECT_STREQ(in->value(), "B-3:N");
  }
  // Through the core: a pattern with no molecule to match marks the input.
  message_capture quiet;
  type(in, "Z-999:XX");
  EXPECT_EQ(rgb_of(in->color()), yellow);
  type(in, "");
  EXPECT_EQ(rgb_of(in->color()), white);
}

TEST_F(Panels, SceneCentreFollowsTheCoreOnlyWhenItChanges) {
  Fl_Choice *centre = (Fl_Choice *)orient("Scene Centre");
  post_centre_thing(-2);
  EXPECT_STREQ(centre->text(), "User");
  centre->value(0); // out of step on purpose: a repeat must not touch it
  post_centre_thing(-2);
  EXPECT_EQ(centre->value(), 0);
  post_centre_thing(1);
  EXPECT_STREQ(centre->text(), "Ligand");
  choose(centre, 1);
  choose(centre, 3);
  EXPECT_EQ(lesson_lines(), (std::vector<std::string>{"centre_molecule 0", "centre_molecule -2"}));
}

TEST_F(Panels, ShiftSliderShowsValuesClampedTo100) {
  Fl_Widget *shift = orient("Shift");
  for (auto [posted, shown] : {std::pair{250.0, 100.0}, {-250.0, -100.0}, {7.5, 7.5}}) {
    post_shift_value(posted);
    EXPECT_EQ(value(shift), shown) << posted;
  }
  vok_update_state(kw("MOLECULE_SHIFT"), 42.0); // the core's road
  EXPECT_EQ(value(shift), 42.0);
  slide(shift, -3.5);
  EXPECT_EQ(lesson_lines().back(), "molecule_shift -3.500");
}

// A drag while editing the ligand turns it by the Euler angles of the drag
// (from no edit, with the scene unturned); normalising the receptor leaves
// the ligand's angles as they are.
TEST_F(Panels, AngleSlidersFollowTheMovingMolecule) {
  app_fixture::open(0, "r_b-matched");
  app_fixture::open(1, "l_b-matched");
  message_capture quiet;
  open("Orientation");
  vok_update_state(kw("POINTER_MODE"), 4);
  choose(orient("Move"), 2);
  ASSERT_EQ(app.moving_molecule, 1);
  const double deg = M_PI / 180;
  apply_rotation(tf_euler(30.5 * deg, 40.5 * deg, 50.5 * deg));
  Fl_Widget *sliders[] = {orient("Alpha"), orient("Beta"), orient("Gamma")};
  const double shown[] = {30, 40, 50};
  for (int k = 0; k < 3; k++)
    EXPECT_EQ(value(sliders[k]), shown[k]) << k;
  choose(orient("Normalise"), 1);
  for (int k = 0; k < 3; k++)
    EXPECT_EQ(value(sliders[k]), shown[k]) << k;
  slide(sliders[1], 90);
  EXPECT_EQ(lesson_lines().back(), "set_rotation 30.500000 90.000000 50.500000");
  vok_update_state(kw("POINTER_MODE"), 1);
}

// Opening a molecule empties the texts that named atoms and residues of the
// one it replaced.
TEST_F(Panels, OpeningAMoleculeEmptiesItsInputs) {
  open("Restraints");
  Fl_Input *inputs[] = {(Fl_Input *)orient("Ligand Origin"), (Fl_Input *)orient("Ligand Interface"),
                        (Fl_Input *)gui_restraint_widget("Active Ligand Residues"),
                        (Fl_Input *)gui_restraint_widget("Passive Ligand Residues")};
  Fl_Input *receptor = (Fl_Input *)orient("Receptor Origin");
  for (Fl_Input *in : inputs)
    in->value("I-5");
  receptor->value("A-16");
  post_interface_atom(1, -1);
  {
    message_capture quiet;
    ASSERT_EQ(open_the_ligand((k1PPE + "l_b-matched.pdb").c_str()), 1);
  }
  for (Fl_Input *in : inputs)
    EXPECT_STREQ(in->value(), "") << in->label();
  EXPECT_EQ(rgb_of(inputs[1]->color()), (std::vector<unsigned>{255, 255, 255}));
  EXPECT_STREQ(receptor->value(), "A-16");
}

// The window's "Axis" button is the panel's: it flips what it posts and the
// panel's toggle follows.
TEST_F(Panels, AxisButtonFlipsTheAxisDisplay) {
  Fl_Button *toggle = (Fl_Button *)orient("Show Molecular Axis");
  int v = toggle->value();
  gui_display_widget("Axis")->do_callback();
  EXPECT_EQ(toggle->value(), 1 - v);
  gui_display_widget("Axis")->do_callback();
  EXPECT_EQ(toggle->value(), v);
  std::string a = "molecular_axis " + std::to_string(1 - v),
              b = "molecular_axis " + std::to_string(v);
  EXPECT_EQ(lesson_lines(), (std::vector<std::string>{a, b}));
}

// On screen the axis is a line in the foreground colour between the two
// molecules' centres: switched on it adds such pixels, switched off the
// picture is as it was.
TEST_F(Panels, AxisButtonDrawsTheAxisBetweenTheMolecules) {
  {
    message_capture quiet;
    post_text(kw("OPEN_RECEPTOR"), (k1PPE + "r_b-matched.pdb").c_str());
    post_text(kw("OPEN_LIGAND"), (k1PPE + "l_b-matched.pdb").c_str());
  }
  orient("Show Molecular Axis");
  ASSERT_EQ(app.molecular_axis, 0);
  unsigned char fg[3];
  vok_rgb_n2b(app.foreground_colour, fg);
  view_shot before = shoot_view();
  ASSERT_GT(before.drawn(), 1000) << "the pair is not drawn";
  gui_display_widget("Axis")->do_callback();
  view_shot shown = shoot_view();
  gui_display_widget("Axis")->do_callback();
  view_shot hidden = shoot_view();
  EXPECT_EQ(app.molecular_axis, 0);
  EXPECT_GT(shown.differing(before, 2, view_shot::kRateRows), 20);
  const int above = view_shot::kRateRows;
  EXPECT_GT(shown.count(fg[0], fg[1], fg[2], 2, above), before.count(fg[0], fg[1], fg[2], 2, above) + 20);
  EXPECT_EQ(hidden.differing(before, 2, view_shot::kRateRows), 0);
}

// ---------------------------------------------------------------------------
// Clustering and restraints

TEST_F(Panels, ClusteringWidgetsRecordTheirSettings) {
  open("Clustering");
  const struct {
    const char *label;
    int row;      // a choice's row, or -1
    double value; // a slider's value
    const char *line;
  } cases[] = {
      {"Sort Solutions By", 1, 0, "docking_sort_mode 0"},
      {"Sort Solutions By", 0, 0, "docking_sort_mode 1"},
      {"Display Clusters", 1, 0, "docking_cluster_mode 0"},
      {"Display Clusters", 0, 0, "docking_cluster_mode 1"},
      {"Max Clusters", 3, 0, "max_docking_clusters 1000"},
      {"Cluster Window", 0, 0, "docking_cluster_window  1"},
      {"Bumps Threshold", -1, 3.0, "docking_cluster_bumps  3"},
      {"Bumps Threshold", -1, 4.9, "docking_cluster_bumps  4"},
      {"RMS Threshold", -1, 4.5, "docking_cluster_threshold 4.50"},
  };
  message_capture quiet;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    Fl_Widget *w = gui_cluster_widget(c.label);
    if (c.row >= 0)
      choose(w, c.row);
    else
      slide(w, c.value);
    EXPECT_EQ(lesson_lines().back(), c.line);
  }
}

// With results of a job a new threshold clusters them again, and the
// solution table is printed again.
TEST_F(Panels, NewRmsThresholdReclustersTheResults) {
  open("Clustering");
  place_bound_pair(true);
  message_capture said;
  slide(gui_cluster_widget("RMS Threshold"), 7.5);
  EXPECT_NE(said.text().find("Clst Soln  Models"), std::string::npos) << said.text();
}

// An atom pattern longer than the core's 256-character fields is posted
// whole and refused by name, never cut to some other pattern.
TEST_F(Panels, OverlongAtomPatternsAreRefusedWhole) {
  const std::string typed = "A-1" + std::string(297, 'b');
  for (const char *label : {"Receptor Origin", "Receptor Interface", "Ligand Origin", "Ligand Interface"}) {
    SCOPED_TRACE(label);
    Fl_Input *in = (Fl_Input *)orient(label);
    message_capture said;
    type(in, typed);
    EXPECT_NE(said.text().find(" text longer than 256 characters is refused: " + typed + "\n"),
              std::string::npos)
        << said.text();
    type(in, "");
  }
}

// A list longer than 256 characters is refused whole: no word of it is
// looked up (cut, its words past the cut were silently dropped).
TEST_F(Panels, RestraintWidgetsRecordTheirSettings) {
  open("Restraints");
  app_fixture::open(0, "r_b-matched");
  message_capture said;
  std::string list = "nomatch1" + std::string(248, ' ') + " nomatch2" + std::string(35, ' ');
  ASSERT_EQ(list.size(), 300u);
  type(gui_restraint_widget("Active Receptor Residues"), list);
  EXPECT_NE(said.text().find("*Error* RECEPTOR_ACTIVE_RESIDUES: a text longer than 256 characters is "
                             "refused: nomatch1"),
            std::string::npos)
      << said.text();
  EXPECT_EQ(said.text().find("Failed to match"), std::string::npos) << said.text();
  type(gui_restraint_widget("Passive Ligand Residues"), "I-5 I-7");
  EXPECT_EQ(lesson_lines().back(), "ligand_passive_residues I-5 I-7");
  slide(gui_restraint_widget("Restraint Energy Boost"), 40);
  EXPECT_EQ(lesson_lines().back(), "restraint_energy 40.00");
  slide(gui_restraint_widget("Restraint Distance Threshold"), 3.5);
  EXPECT_EQ(lesson_lines().back(), "restraint_distance 3.50");
  Fl_Widget *apply = gui_restraint_widget("Apply Restraints");
  apply->do_callback();
  apply->do_callback();
  std::vector<std::string> lines = lesson_lines();
  EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
            (std::vector<std::string>{"restraint_enable 1", "restraint_enable 0"}));
}

// ---------------------------------------------------------------------------
// Colour choosers

// The named colour nearest to rgb, read from the table file itself: the
// first of the least sum of squared differences.
struct named_colour {
  int number;
  std::string name;
};
named_colour nearest_in_file(const unsigned char rgb[3]) {
  std::ifstream in(std::string(VOK_SOURCE_DIR) + "/data/rgb_colours.dat");
  named_colour best{-1, ""};
  long least = -1;
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#')
      continue;
    std::istringstream words(line);
    int r, g, b;
    std::string name;
    if (!(words >> r >> g >> b >> name))
      continue;
    long d = (long)(r - rgb[0]) * (r - rgb[0]) + (long)(g - rgb[1]) * (g - rgb[1]) +
             (long)(b - rgb[2]) * (b - rgb[2]);
    if (least < 0 || d < least)
      least = d, best = {n, name};
    n++;
  }
  return best;
}

void pick(const unsigned char rgb[3]) {
  double r, g, b;
  gui_rgb_b2d(rgb, &r, &g, &b);
  gui_colour_chooser()->rgb(r, g, b);
  gui_colour_apply();
}

TEST_F(Panels, FancyChooserPostsTheNearestNamedColour) {
  const unsigned char black[3] = {0, 0, 0}, reddish[3] = {250, 10, 12};
  gui_fancy_colour_chooser("Background Colour", 41);
  gui_panel *panel = gui_colour_panel();
  message_capture said;
  pick(black);
  EXPECT_EQ(gui_colour_picked(), 56u);
  named_colour near = nearest_in_file(black);
  EXPECT_EQ(lesson_lines().back(), "background_colour " + std::to_string(near.number));
  EXPECT_EQ(said.text(), "[0,0,0] = " + near.name + "\n");

  said.clear();
  pick(reddish);
  near = nearest_in_file(reddish);
  EXPECT_EQ(said.text(), "[250,10,12] = " + near.name + "\n");
  EXPECT_EQ(gui_colour_posted(), near.number);

  // A second target: the same panel, relabelled, at the last colour picked.
  gui_fancy_colour_chooser("Foreground Colour", 51);
  EXPECT_EQ(gui_colour_panel(), panel);
  EXPECT_STREQ(panel->label(), "Foreground Colour");
  unsigned char shown[3];
  gui_rgb_d2b(gui_colour_chooser()->r(), gui_colour_chooser()->g(), gui_colour_chooser()->b(),
              shown);
  EXPECT_EQ(std::vector<int>(shown, shown + 3), (std::vector<int>{250, 10, 12}));
  gui_colour_apply();
  EXPECT_EQ(lesson_lines().back(), "foreground_colour " + std::to_string(near.number));
}

// With no colour table every colour is colour 1, which has no name: the
// message gives the number.
TEST_F(Panels, ChooserWithoutAColourTableNamesTheNumber) {
  scratch_dir empty("vok_no_colours");
  std::string root = getenv("VOK_ROOT"), data = getenv("VOK_DATA") ? getenv("VOK_DATA") : "";
  setenv("VOK_ROOT", empty.path.c_str(), 1);
  setenv("VOK_DATA", empty.path.c_str(), 1);
  message_capture said;
  vok_close_colour_tables();
  gui_fancy_colour_chooser("Background Colour", 41);
  const unsigned char grey[3] = {100, 100, 100};
  said.clear();
  pick(grey);
  std::string text = said.text();
  setenv("VOK_ROOT", root.c_str(), 1);
  if (data.empty())
    unsetenv("VOK_DATA");
  else
    setenv("VOK_DATA", data.c_str(), 1);
  vok_close_colour_tables();
  EXPECT_NE(text.find("\n[100,100,100] = 1\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("null"), std::string::npos) << text;
  EXPECT_EQ(lesson_lines().back(), "background_colour 1");
}

// The simple chooser is FLTK's colour map, a modal popup that a user walks
// with the arrow keys and leaves with Enter (the colour under the cursor)
// or Escape (the colour it opened at). The keys go to the popup from a
// timeout that fires inside its own event loop.
std::vector<int> colour_map_keys;
bool colour_map_worked = false;

void work_colour_map(void *) {
  Fl_Window *map = Fl::grab();  // the popup grabs every event while it is up
  if (!map || !map->shown()) {
    Fl::repeat_timeout(0.01, work_colour_map);
    return;
  }
  for (int key : colour_map_keys) {
    Fl::e_keysym = key;
    map->handle(FL_KEYBOARD);
  }
  colour_map_worked = true;
}

// Opens the chooser from its menu item, works the popup with the keys, and
// returns what the chooser printed.
std::string pick_from_colour_map(std::vector<int> keys) {
  colour_map_keys = std::move(keys);
  colour_map_worked = false;
  const Fl_Menu_Item *item = gui_menu_bar()->find_item("Graphics/Window/Background");
  EXPECT_NE(item, nullptr);
  if (!item)
    return "";
  message_capture said;
  Fl::add_timeout(0.0, work_colour_map);
  item->do_callback(gui_menu_bar());
  Fl::remove_timeout(work_colour_map);
  EXPECT_TRUE(colour_map_worked) << "the colour map never came up";
  return said.text();
}

// From index 56 (where black puts it), two steps right and one down is
// index 66; Escape after a step keeps 66. Each pick posts the named colour
// nearest to the index's RGB, and the view is cleared to it.
TEST_F(Panels, SimpleChooserPostsTheColourPickedInTheColourMap) {
  const int was = app.background_colour;
  gui_fancy_colour_chooser("Background Colour", 41);
  const unsigned char black[3] = {0, 0, 0};
  {
    message_capture quiet;
    pick(black);
  }
  ASSERT_EQ(gui_colour_picked(), 56u);
  for (const auto &keys : {std::vector<int>{FL_Right, FL_Right, FL_Down, FL_Enter},
                           std::vector<int>{FL_Left, FL_Escape}}) {
    std::string said = pick_from_colour_map(keys);
    EXPECT_EQ(gui_colour_picked(), 66u);
    unsigned char rgb[3];
    Fl::get_color(66, rgb[0], rgb[1], rgb[2]);
    named_colour near = nearest_in_file(rgb);
    std::string where = "[" + std::to_string(rgb[0]) + "," + std::to_string(rgb[1]) + "," +
                        std::to_string(rgb[2]) + "]";
    EXPECT_EQ(said, where + " = " + near.name + "\n");
    EXPECT_EQ(gui_colour_posted(), near.number);
    EXPECT_EQ(lesson_lines().back(), "background_colour " + std::to_string(near.number));
    unsigned char named[3];
    vok_rgb_n2b(near.number, named);
    view_shot shot = shoot_view();
    ASSERT_GT(shot.w, 0);
    EXPECT_TRUE(view_shot::near(shot.at(0, 0), named[0], named[1], named[2], 1)) << where;
  }
  // The fancy chooser opens at the colour the simple one picked.
  gui_fancy_colour_chooser("Foreground Colour", 51);
  unsigned char shown[3], picked[3];
  gui_rgb_d2b(gui_colour_chooser()->r(), gui_colour_chooser()->g(), gui_colour_chooser()->b(),
              shown);
  Fl::get_color(66, picked[0], picked[1], picked[2]);
  EXPECT_EQ(std::vector<int>(shown, shown + 3), std::vector<int>(picked, picked + 3));
  vok_update_state(state_id("BACKGROUND_COLOUR"), was);
}

// ---------------------------------------------------------------------------
// Every panel: built once, hidden alone by Dismiss or the window manager's
// close, shown again as it was.

TEST_F(Panels, PanelsOpenCloseAndReopenWithoutRebuilding) {
  const struct {
    const char *name;
    gui_panel *(*panel)(void);
    Fl_Widget *(*widget)(const char *);
  } cases[] = {
      {"Orientation", gui_orientation_panel, gui_orientation_widget},
      {"Clustering", gui_cluster_panel, gui_cluster_widget},
      {"Restraints", gui_restraint_panel, gui_restraint_widget},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    open(c.name);
    gui_panel *p = c.panel();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->shown());
    c.widget("Dismiss")->do_callback();
    EXPECT_FALSE(p->visible());
    EXPECT_TRUE(gui_main_window()->visible());
    open(c.name);
    EXPECT_EQ(c.panel(), p);
    EXPECT_TRUE(p->visible());
    p->do_callback(); // the window manager's close
    EXPECT_FALSE(p->visible());
    open(c.name);
    EXPECT_TRUE(p->visible());
  }
  gui_fancy_colour_chooser("Background Colour", 41);
  gui_panel *colour = gui_colour_panel();
  gui_find_labelled(colour, "Dismiss")->do_callback();
  EXPECT_FALSE(colour->visible());
  gui_fancy_colour_chooser("Background Colour", 41);
  EXPECT_EQ(gui_colour_panel(), colour);
  EXPECT_TRUE(colour->visible());
  EXPECT_TRUE(gui_orientation_panel()->visible());
}

// Each panel opens from its item in the main menu: the item's own callback
// shows it.
TEST_F(Panels, MenuItemsOpenTheirPanels) {
  const struct {
    const char *path;
    Fl_Window *(*panel)(void);
  } cases[] = {
      {"Controls/Orientation", [] { return (Fl_Window *)gui_orientation_panel(); }},
      {"Controls/Clustering", [] { return (Fl_Window *)gui_cluster_panel(); }},
      {"Controls/Models", gui_models_panel},
      {"Controls/Macro-Sampling", gui_macrosampling_panel},
      {"Controls/Harmonic Tests", gui_harmonic_test_panel},
      {"Graphics/Animation", gui_animation_panel},
      {"Graphics/Harmonic Surfaces", gui_harmonic_panel},
      {"File/Save/Range", gui_range_panel},
  };
  Fl_Menu_Bar *bar = gui_menu_bar();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    if (c.panel())
      c.panel()->hide();
    const Fl_Menu_Item *item = bar->find_item(c.path);
    ASSERT_NE(item, nullptr);
    item->do_callback(bar);
    ASSERT_NE(c.panel(), nullptr);
    EXPECT_TRUE(c.panel()->visible());
  }
}

} // namespace

// A lesson made with the panels, replayed as macro lines, sets the same
// settings again.
TEST_F(Panels, LessonFromThePanelsReplaysToTheSameSettings) {
  open("Clustering");
  open("Restraints");
  message_capture quiet;
  choose(gui_cluster_widget("Sort Solutions By"), 1);
  choose(gui_cluster_widget("Display Clusters"), 1);
  choose(gui_cluster_widget("Max Clusters"), 4);
  choose(gui_cluster_widget("Cluster Window"), 3);
  slide(gui_cluster_widget("RMS Threshold"), 5.5);
  slide(gui_cluster_widget("Bumps Threshold"), 6);
  slide(gui_restraint_widget("Restraint Energy Boost"), 70);
  slide(gui_restraint_widget("Restraint Distance Threshold"), 4.5);
  slide(orient("Shift"), 2.5);
  struct settings {
    int sort, show, max, window, bumps;
    double rms, energy, distance, shift;
    bool operator==(const settings &o) const {
      return sort == o.sort && show == o.show && max == o.max && window == o.window &&
             bumps == o.bumps && rms == o.rms && energy == o.energy && distance == o.distance &&
             shift == o.shift;
    }
  };
  auto now = [] {
    return settings{cs.sort_mode,        cs.cluster_mode,       cs.max_clusters,
                    cs.cluster_window,   cs.cluster_bumps,      cs.cluster_threshold,
                    ds.restraint_energy, ds.restraint_distance, app.molecule_shift};
  };
  const settings made = now();
  EXPECT_TRUE(made == (settings{0, 0, 2000, 500, 6, 5.5, 70, 4.5, 2.5}));
  std::string lesson;
  for (const std::string &line : lesson_lines())
    lesson += line + "\n";
  cs.sort_mode = cs.cluster_mode = 1, cs.max_clusters = 500, cs.cluster_window = 200;
  cs.cluster_bumps = 0, cs.cluster_threshold = 3.0;
  ds.restraint_energy = 25, ds.restraint_distance = 2, app.molecule_shift = 0;
  run_line(lesson);
  EXPECT_TRUE(now() == made) << lesson;
}
