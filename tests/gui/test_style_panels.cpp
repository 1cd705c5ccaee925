// The molecule, cartoon, dot and solid surface panels and the ramp editors,
// built in-process: widgets set and called back as a click would, what they
// post read back from the lesson.
#include <gtest/gtest.h>  // before X11
#include "vok_test_states.h"

#include "gui_fixture.h"
#include "vok_cartoon_panel.h"
#include "vok_colour_panel.h"
#include "vok_colours.h"
#include "vok_display.h"
#include "vok_dots_panel.h"
#include "vok_file_browser.h"
#include "vok_harmonic_panel.h"
#include "vok_mesh_ramps.h"
#include "vok_mol.h"
#include "vok_molecule.h"
#include "vok_molecule_panel.h"
#include "vok_post.h"
#include "vok_ramp_panel.h"
#include "vok_state_surface.h"
#include "vok_surface_panel.h"
#include "vok_surface_ramps.h"
#include "vok_tm.h"
#include "vok_widgets.h"

#include <FL/Fl.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_File_Browser.H>
#include <FL/Fl_Input.H>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

using lines = std::vector<std::string>;

class Panels : public window_test {
protected:
  // Forgets what was learnt so far.
  static void relearn() {
    vok_close_cmd();
    vok_open_cmd();
  }
};

// The widget of a panel with that label (the first, in build order).
Fl_Widget *child(Fl_Window *panel, const char *label) {
  if (Fl_Widget *w = gui_find_labelled(panel, label)) return w;
  ADD_FAILURE() << "no widget " << label;
  static Fl_Box none(0, 0, 0, 0);
  return &none;
}
// The widget whose label begins with a prefix.
const char *label_from(Fl_Window *panel, const char *prefix) {
  for (int i = 0; panel && i < panel->children(); i++) {
    const char *l = panel->child(i)->label();
    if (l && !strncmp(l, prefix, strlen(prefix))) return l;
  }
  return "";
}

void press(Fl_Window *panel, const char *label) { child(panel, label)->do_callback(); }
void toggle(Fl_Window *panel, const char *label) {
  Fl_Button *b = (Fl_Button *)child(panel, label);
  b->value(!b->value());
  b->do_callback();
}
void choose(Fl_Window *panel, const char *label, const char *item) {
  Fl_Choice *c = (Fl_Choice *)child(panel, label);
  int k = c->find_index(item);
  ASSERT_GE(k, 0) << item;
  c->value(k);
  c->do_callback();
}
void slide(Fl_Window *panel, const char *label, double v) {
  Fl_Valuator *s = (Fl_Valuator *)child(panel, label);
  s->value(v);
  s->do_callback();
}
double valuator(Fl_Window *panel, const char *label) { return ((Fl_Valuator *)child(panel, label))->value(); }
int button(Fl_Window *panel, const char *label) { return ((Fl_Button *)child(panel, label))->value(); }
const char *choice_text(Fl_Window *panel, const char *label) { return ((Fl_Choice *)child(panel, label))->text(); }

// A shown window with that title (the colour choosers, the ramp editors).
Fl_Window *shown(const char *title) {
  for (Fl_Window *w = Fl::first_window(); w; w = Fl::next_window(w))
    if (w->label() && !strcmp(w->label(), title) && w->visible()) return w;
  return nullptr;
}

// Answers the colour chart's pick with Escape once it has taken the pointer.
void escape_colour_chart(void *) {
  Fl_Window *chart = Fl::grab();
  if (!chart) return Fl::add_timeout(0.01, escape_colour_chart);
  Fl::e_keysym = FL_Escape;
  chart->handle(FL_KEYBOARD);
}

}  // namespace

// ---------------------------------------------------------------------------
// Mirrors before their panels exist (these run first: nothing is built yet)

using Mirrors = Panels;

TEST_F(Mirrors, DotSwitchBeforeThePanelOnlyPosts) {
  ASSERT_EQ(gui_dots_panel(), nullptr);
  toggle_dot_display();
  EXPECT_EQ(lesson_lines(), (lines{"dot_display 1"}));
  EXPECT_EQ(gui_dots_panel(), nullptr);
  gui_create_dot();
  EXPECT_EQ(button(gui_dots_panel(), "Enable Surface"), 1);  // built from the kept value
  toggle_dot_display();
  EXPECT_EQ(button(gui_dots_panel(), "Enable Surface"), 0);
}

// The strip's buttons flip the panels' kept values (sidechains start shown,
// the others hidden) without building a panel.
TEST_F(Mirrors, StripButtonsBeforeTheirPanelsOnlyPost) {
  ASSERT_EQ(gui_surface_panel(), nullptr);
  ASSERT_EQ(gui_cartoon_panel(), nullptr);
  ASSERT_EQ(gui_molecule_panel(), nullptr);
  for (const char *name : {"Models", "Surface", "Cartoons", "Sidechains"})
    for (int twice = 0; twice < 2; twice++) button_cb(nullptr, (void *)name);
  EXPECT_EQ(lesson_lines(), (lines{"model_Display 1", "model_Display 0", "mesh_display 1", "mesh_display 0",
                                   "display_cartoon 1", "display_cartoon 0", "display_sidechain 0",
                                   "display_sidechain 1"}));
  EXPECT_EQ(gui_surface_panel(), nullptr);
  EXPECT_EQ(gui_cartoon_panel(), nullptr);
  EXPECT_EQ(gui_molecule_panel(), nullptr);
  EXPECT_EQ(shown("Solid Model Control"), nullptr);
}

TEST_F(Mirrors, MeshRampBeforeItsEditorOnlyStores) {
  ASSERT_EQ(gui_ramp_panel(0), nullptr);
  colour_ramp ramp;
  vok_get_mramp(&ramp, -1);
  ramp.min = 0, ramp.max = 1000;
  post_mramp_gui(&ramp);
  EXPECT_EQ(gui_ramp_panel(0), nullptr);
  EXPECT_EQ(gui_ramp_copy(0)->max, 1000);
  EXPECT_EQ(gui_ramp_precision(0), 1);
  EXPECT_TRUE(lesson_lines().empty());
}

// ---------------------------------------------------------------------------
// Molecule Control

using MoleculePanel = Panels;

TEST_F(MoleculePanel, DefaultsPostTheStandardDisplayInOrder) {
  gui_create_molecule();
  Fl_Window *p = gui_molecule_panel();
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->label(), "Molecule Control");
  choose(p, "Bond Widths", "4");
  relearn();
  press(p, "Defaults");
  EXPECT_EQ(lesson_lines(), (lines{"## molecule_display 1", "display_skeleton 1", "molecule_bondwidth 2",
                                   "molecule_residue_id 0", "display_sidechain 1", "display_hydrogen 0",
                                   "display_hbonds 0", "radial_cutoff 0", "set_colour_file "}));
  EXPECT_STREQ(choice_text(p, "Bond Widths"), "2");
  EXPECT_STREQ(choice_text(p, "Colour By"), "Colour Chart");  // shown, not posted
  EXPECT_EQ(valuator(p, "Radial Cutoff"), 20.0);
}

TEST_F(MoleculePanel, ChoicesPostTheirCodes) {
  gui_create_molecule();
  Fl_Window *p = gui_molecule_panel();
  struct {
    const char *choice, *item, *line;
  } cases[] = {
      {"Bond Widths", "4", "molecule_bondwidth 4"},         {"Bond Widths", "1", "molecule_bondwidth 1"},
      {"Apply To", "Complex", "molecule_scope 2"},          {"Apply To", "Both", "molecule_scope -1"},
      {"Symmetry", "Biological", "symmetry_type 2"},        {"Colour By", "Atom Colours", "molecule_colour_id -1"},
      {"Colour By", "Chain Colours", "molecule_colour_id -2"}, {"Colour By", "Model Colours", "molecule_colour_id -6"},
      {"Colour By", "Sidechain RMS", "molecule_colour_id -5"},
  };
  for (auto &c : cases) {
    relearn();
    choose(p, c.choice, c.item);
    EXPECT_EQ(lesson_lines(), (lines{c.line})) << c.choice << " " << c.item;
  }
}

TEST_F(MoleculePanel, RadialCutoffPostsWhileDragged) {
  gui_create_molecule();
  Fl_Window *p = gui_molecule_panel();
  EXPECT_EQ(child(p, "Radial Cutoff")->when(), FL_WHEN_CHANGED);
  slide(p, "Radial Cutoff", 35);
  slide(p, "Radial Cutoff", 36.5);
  EXPECT_EQ(lesson_lines(), (lines{"radial_distance 35.00", "radial_distance 36.50"}));
}

// The strip's button and the panel's toggle flip one value, so they never
// disagree.
TEST_F(MoleculePanel, SidechainSwitchesStayInStep) {
  gui_create_molecule();
  Fl_Window *p = gui_molecule_panel();
  int before = button(p, "Show Sidechains");
  button_cb(nullptr, (void *)"Sidechains");
  EXPECT_EQ(button(p, "Show Sidechains"), !before);
  toggle(p, "Show Sidechains");
  EXPECT_EQ(button(p, "Show Sidechains"), before);
  EXPECT_EQ(lesson_lines(), (lines{"display_sidechain " + std::to_string(!before),
                                   "display_sidechain " + std::to_string(before)}));
}

// The first browse opens in the examples, where the 2SNI interface file
// lies; picking it colours the receptor's interface.
TEST_F(MoleculePanel, ColourFileOpensInExamplesAndColoursFromThePick) {
  setenv("VOK_COLOURS", "", 1);  // empty counts as unset
  gui_create_molecule();
  Fl_Window *p = gui_molecule_panel();
  std::string examples = std::string(VOK_SOURCE_DIR) + "/examples";
  std::string receptor = examples + "/2SNI/2SNI_r_u.pdb";
  post_text(kw("OPEN_RECEPTOR"), receptor.c_str());
  view_shot before = shoot_view();
  relearn();
  choose(p, "Colour By", "Colour File");
  ASSERT_NE(gui_fsb_widget(7), nullptr);
  EXPECT_TRUE(gui_fsb_widget(7)->visible());
  EXPECT_STREQ(gui_fsb_widget(7)->label(), "Molecule Colours");
  EXPECT_EQ(std::string(((Fl_Input *)gui_fsb_widget(2))->value()), examples);
  EXPECT_STREQ(((Fl_Input *)gui_fsb_widget(1))->value(), "*.col");
  Fl_File_Browser *list = (Fl_File_Browser *)gui_fsb_widget(3);
  int row = 0;
  for (int i = 1; i <= list->size(); i++)
    if (!strcmp(list->text(i), "2SNI_interface.col")) row = i;
  ASSERT_GT(row, 0) << "no colour file in the examples";
  list->select(row);
  Fl::event_clicks(1);
  list->do_callback();
  std::string file = examples + "/2SNI_interface.col";
  EXPECT_EQ(lesson_lines(), (lines{"set_colour_file " + file, "molecule_colour_id -3"}));
  // The colours change on screen.
  EXPECT_GT(shoot_view().differing(before), before.drawn() / 5);
  // Subtilisin's catalytic histidine is red, the rest of its interface
  // orange.
  mol_select(molecule[0].store);
  int atoms = 0, red = 0, orange = 0;
  mol_structure(nullptr, nullptr, &atoms, nullptr);
  for (int i = 0; i < atoms; i++) {
    red += mol_atom_colour(i) == vok_rgb_s2n("red");
    orange += mol_atom_colour(i) == vok_rgb_s2n("orange");
  }
  EXPECT_GE(red, 10);  // the ten heavy atoms of HIS 64 and its hydrogens
  EXPECT_LE(red, 17);
  EXPECT_GT(orange, 100);
  post0("CLOSE_ALL");
  unsetenv("VOK_COLOURS");
}

// A colour file typed in the browser that is missing, or holds no line the
// reader takes, leaves the molecule drawn as it was; the missing one is
// reported.
TEST_F(MoleculePanel, UnreadableColourFileKeepsTheColours) {
  std::string bad = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/vok_bad_" +
                    std::to_string(getpid()) + ".col";
  FILE *f = fopen(bad.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("not a colour file\nA 1\n", f);
  fclose(f);
  gui_create_molecule();
  Fl_Window *p = gui_molecule_panel();
  std::string receptor = std::string(VOK_SOURCE_DIR) + "/examples/2SNI/2SNI_r_u.pdb";
  post_text(kw("OPEN_RECEPTOR"), receptor.c_str());
  view_shot before = shoot_view();
  struct {
    std::string typed;
    const char *said;
  } cases[] = {{"/nonexistent/colours.col", "Failed to open Colour File: /nonexistent/colours.col"}, {bad, ""}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.typed);
    choose(p, "Colour By", "Colour File");
    ASSERT_NE(gui_fsb_widget(4), nullptr);
    ((Fl_Input *)gui_fsb_widget(4))->value(c.typed.c_str());
    message_capture messages;
    gui_fsb_widget(5)->do_callback();  // OK
    EXPECT_NE(messages.text().find(c.said), std::string::npos) << messages.text();
    // Only the frame rate in the corner may differ.
    EXPECT_LT(shoot_view().differing(before), 200);
  }
  post0("CLOSE_ALL");
  remove(bad.c_str());
}

// ---------------------------------------------------------------------------
// Cartoon Control

using CartoonPanel = Panels;

// Moving a slider past the other drags the other along: the ribbon stays at
// least twice the loop radius, and neither goes below its thinnest.
TEST_F(CartoonPanel, WidthAndRadiusStayConsistent) {
  gui_create_cartoon();
  Fl_Window *p = gui_cartoon_panel();
  ASSERT_NE(p, nullptr);
  struct {
    const char *name;
    double width, radius;  // before
    const char *slider, *other;
    double to;
    lines posted;
    double other_after;  // what the other slider shows
  } cases[] = {
      {"radius past the width", 0.8, 0.16, "Loop Radius", "Ribbon Width", 0.5,
       {"cartoon_radius 0.50", "cartoon_width 1.00"}, 1.0},
      {"width below the radius", 1.8, 0.16, "Ribbon Width", "Loop Radius", 0.2,
       {"cartoon_width 0.20", "cartoon_radius 0.10"}, 0.1},
      {"width zero", 1.8, 0.16, "Ribbon Width", "Loop Radius", 0, {"cartoon_width 0.04", "cartoon_radius 0.02"}, 0.02},
      {"radius zero", 1.8, 0.16, "Loop Radius", "Ribbon Width", 0, {"cartoon_radius 0.02"}, 1.8},
  };
  for (auto &c : cases) {
    slide(p, "Ribbon Width", c.width);
    slide(p, "Loop Radius", c.radius);
    relearn();
    slide(p, c.slider, c.to);
    EXPECT_EQ(lesson_lines(), c.posted) << c.name;
    EXPECT_NEAR(valuator(p, c.other), c.other_after, 1e-12) << c.name;
  }
}

TEST_F(CartoonPanel, DefaultsPostTheScopeFirstAndKeepTheDisplay) {
  gui_create_cartoon();
  Fl_Window *p = gui_cartoon_panel();
  toggle(p, "Display Cartoons");
  int display = button(p, "Display Cartoons");
  choose(p, "Apply To", "Ligand");
  choose(p, "Style", "Tube");
  relearn();
  press(p, "Defaults");
  auto colour = [](const char *keyword, const char *name) {
    return std::string(keyword) + " " + std::to_string(vok_rgb_s2n(name));
  };
  EXPECT_EQ(lesson_lines(),
            (lines{"cartoon_scope -1", "cartoon_style 0", "cartoon_colour_scheme 0", "cartoon_resolution 1",
                   "cartoon_radius 0.16", "cartoon_width 1.80", colour("cartoon_helix_colour_id", "blue"),
                   colour("cartoon_sheet_colour_id", "green"), colour("cartoon_loop_colour_id", "red"),
                   colour("cartoon_turn_colour_id", "orange"), colour("cartoon_310_colour_id", "magenta"),
                   colour("cartoon_helix_edge_colour_id", "white"), colour("cartoon_sheet_edge_colour_id", "white"),
                   colour("cartoon_turn_edge_colour_id", "white"), colour("cartoon_310_edge_colour_id", "white")}));
  EXPECT_EQ(button(p, "Display Cartoons"), display);
  EXPECT_STREQ(choice_text(p, "Apply To"), "Both");
  EXPECT_STREQ(choice_text(p, "Style"), "Edged Ribbon");
  EXPECT_EQ(valuator(p, "Ribbon Width"), 1.8);
}

// Each item opens its chooser, and the same item chosen again reopens it.
TEST_F(CartoonPanel, ColourItemsOpenTheirChooserEveryTime) {
  gui_create_cartoon();
  Fl_Window *p = gui_cartoon_panel();
  EXPECT_EQ(child(p, "Face Colour")->when(), FL_WHEN_RELEASE_ALWAYS);
  struct {
    const char *choice, *item, *title;
  } cases[] = {{"Face Colour", "Helix", "Cartoon Helix Faces"}, {"Face Colour", "Loop", "Cartoon Loops"},
               {"Face Colour", "310/Pi", "Cartoon 310/Pi Faces"}, {"Edge Colour", "Sheet", "Cartoon Sheet Edges"},
               {"Edge Colour", "310/Pi", "Cartoon 310/Pi Edges"}};
  for (auto &c : cases)
    for (int twice = 0; twice < 2; twice++) {
      choose(p, c.choice, c.item);
      Fl_Window *chooser = shown(c.title);
      ASSERT_NE(chooser, nullptr) << c.title << " time " << twice + 1;
      chooser->hide();
    }
  EXPECT_TRUE(lesson_lines().empty());
}

TEST_F(CartoonPanel, StripButtonSetsTheToggle) {
  gui_create_cartoon();
  Fl_Window *p = gui_cartoon_panel();
  int before = button(p, "Display Cartoons");
  button_cb(nullptr, (void *)"Cartoons");
  EXPECT_EQ(button(p, "Display Cartoons"), !before);
  EXPECT_EQ(lesson_lines(), (lines{"display_cartoon " + std::to_string(!before)}));
}

// ---------------------------------------------------------------------------
// Dot Surface Control

using DotPanel = Panels;

TEST_F(DotPanel, OpeningTwiceBuildsOnce) {
  panel_cb(nullptr, (void *)"Dot Surfaces");
  Fl_Window *p = gui_dots_panel();
  int windows = gui_window_count();
  panel_cb(nullptr, (void *)"Dot Surfaces");
  EXPECT_EQ(gui_dots_panel(), p);
  EXPECT_EQ(gui_window_count(), windows);
  EXPECT_STREQ(p->label(), "Dot Surface Control");
}

TEST_F(DotPanel, WidgetsPostTheirCodesAndChoosersPostNothing) {
  gui_create_dot();
  Fl_Window *p = gui_dots_panel();
  struct {
    const char *choice, *item;
    lines posted;
  } cases[] = {
      {"Display Mode", "Vectors", {"dot_style 0"}},   {"Display Mode", "Dots", {"dot_style 3"}},
      {"Dot Size", "3", {"dot_size 3"}},               {"Sampling Grid", "1.25", {"dot_grid 1.2500"}},
      {"Apply To", "Ligand", {"dot_scope 1"}},         {"Dot Colours", "Chain Colours", {"dot_colour_id -2"}},
      {"Dot Colours", "Colour Selector", {}},
  };
  for (auto &c : cases) {
    relearn();
    choose(p, c.choice, c.item);
    EXPECT_EQ(lesson_lines(), c.posted) << c.choice << " " << c.item;
  }
  EXPECT_NE(shown("Dot Colours"), nullptr);
  // The colour chart waits in its own loop for a pick; answered with
  // Escape it posts the colour it opened at, and the panel adds nothing.
  relearn();
  Fl::add_timeout(0.0, escape_colour_chart);
  choose(p, "Dot Colours", "Colour Chart");
  EXPECT_EQ(lesson_lines(), (lines{"dot_colour_id " + std::to_string(gui_colour_posted())}));
  relearn();
  slide(p, "Probe Radius", 1.4);
  slide(p, "Skin Factor", 0.5);
  EXPECT_EQ(lesson_lines(), (lines{"dot_probe 1.4000", "dot_skin 0.5000"}));
}

// ---------------------------------------------------------------------------
// Solid Surface Control

using SurfacePanel = Panels;

TEST_F(SurfacePanel, AlphaIsPostedWithinZeroToOne) {
  panel_cb(nullptr, (void *)"Solid Surfaces");
  Fl_Window *p = gui_surface_panel();
  ASSERT_NE(p, nullptr);
  slide(p, "Surface Alpha", 1.5);
  slide(p, "Surface Alpha", -0.5);
  slide(p, "Surface Alpha", 0.5);
  EXPECT_EQ(lesson_lines(), (lines{"mesh_alpha 1.0000", "mesh_alpha 0.0000", "mesh_alpha 0.5000"}));
}

// Atom colours keep the ramp the last ramp colouring chose.
TEST_F(SurfacePanel, ColourModeChoosesTheRamp) {
  gui_create_surfaces();
  Fl_Window *p = gui_surface_panel();
  choose(p, "Colour Mode", "Charge");
  choose(p, "Colour Mode", "Atoms");
  choose(p, "Colour Mode", "Classic");
  EXPECT_EQ(lesson_lines(), (lines{"mesh_colour 4", "mesh_ramp_type 2", "mesh_colour 1", "mesh_ramp_type 2",
                                   "mesh_colour 0", "mesh_ramp_type 0"}));
}

TEST_F(SurfacePanel, ChoicesAndSlidersPostTheirCodes) {
  gui_create_surfaces();
  Fl_Window *p = gui_surface_panel();
  choose(p, "Display Mode", "WireFrame");
  choose(p, "Draw Surface", "Both");
  choose(p, "Surface Type", "Del2-tau");
  choose(p, "Apply To", "Receptor");
  slide(p, "Solid Order", 12);
  slide(p, "Smoothing Factor", 2.5);
  toggle(p, "Back Face Culling");
  EXPECT_EQ(lesson_lines(), (lines{"mesh_style 0", "mesh_draw 0", "mesh_type 3", "mesh_scope 0", "solid_order 12",
                                   "mesh_softness 2.50", "mesh_culling 0"}));
}

TEST_F(SurfacePanel, SolidOrderEndsAtTheLargestOrder) {
  gui_create_surfaces();
  Fl_Valuator *order = (Fl_Valuator *)child(gui_surface_panel(), "Solid Order");
  EXPECT_EQ(order->minimum(), 1);
  EXPECT_EQ(order->maximum(), tm_top());
}

TEST_F(SurfacePanel, DisplayAndTypeAreGreyedDuringAJob) {
  gui_create_surfaces();
  Fl_Window *p = gui_surface_panel();
  post_block_mode(1);
  EXPECT_FALSE(child(p, "Display Surface")->active());
  EXPECT_FALSE(child(p, "Surface Type")->active());
  EXPECT_TRUE(child(p, "Grid Size")->active());
  post_block_mode(0);
  EXPECT_TRUE(child(p, "Display Surface")->active());
}

TEST_F(SurfacePanel, StripButtonSetsTheToggle) {
  gui_create_surfaces();
  Fl_Window *p = gui_surface_panel();
  int before = button(p, "Display Surface");
  button_cb(nullptr, (void *)"Surface");
  EXPECT_EQ(button(p, "Display Surface"), !before);
  toggle(p, "Display Surface");
  EXPECT_EQ(button(p, "Display Surface"), before);
  EXPECT_EQ(lesson_lines(), (lines{"mesh_display " + std::to_string(!before), "mesh_display " + std::to_string(before)}));
}

// ---------------------------------------------------------------------------
// Ramp editors

using RampPanels = Panels;

TEST(RampDigits, FollowTheSpanAndStayWithinZeroToFour) {
  struct {
    double min, max;
    int digits;
  } cases[] = {{0, 1, 4},      {0, 10, 3},     {0, 1000, 1},    {0, 99999, 0}, {0, 100000, 0},
               {-1, 1, 3},     {0, 0.001, 4},  {1, 1, 4},       {1, 0, 4},     {0, NAN, 4}};
  for (auto &c : cases) EXPECT_EQ(gui_ramp_digits(c.min, c.max), c.digits) << c.min << ".." << c.max;
}

TEST_F(RampPanels, ColourRampPostsTheTypeThenOpensTheMeshEditor) {
  gui_create_surfaces();
  Fl_Window *p = gui_surface_panel();
  choose(p, "Colour Mode", "Potential");
  relearn();
  press(p, "Colour Ramp");
  EXPECT_EQ(lesson_lines(), (lines{"mesh_ramp_type 1"}));
  Fl_Window *editor = gui_ramp_panel(0);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(shown("Solid Surface Ramp"), editor);
  EXPECT_EQ(editor->w(), 316);
  EXPECT_EQ(editor->h(), 262);
}

// The harmonic panel's button posts its colouring's ramp first, so the
// editor it opens loads that ramp.
TEST_F(RampPanels, HarmonicColourRampPostsTheTypeThenOpensItsEditor) {
  panel_cb(nullptr, (void *)"Harmonic Surfaces");
  Fl_Window *p = gui_harmonic_panel();
  ASSERT_NE(p, nullptr);
  choose(p, "Surface Colour", "PS-MEP");
  relearn();
  press(p, "Colour Ramp");
  EXPECT_EQ(lesson_lines(), (lines{"surface_ramp_type 1"}));
  Fl_Window *editor = gui_ramp_panel(1);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(shown("Harmonic Surface Ramp"), editor);
  colour_ramp current;
  vok_get_sramp(&current, -1);
  EXPECT_EQ(gui_ramp_copy(1)->max, current.max);
  choose(p, "Surface Colour", "Classic");
  p->hide();
}

// A ramp squeezed to one value has no width to size the decimals by.
TEST_F(RampPanels, EqualEndsShowFourDecimals) {
  gui_create_mramp();
  Fl_Window *e = gui_ramp_panel(0);
  vok_update_state(state_id("MESH_RAMP_TYPE"), 1);
  vok_update_state(state_id("MESH_RAMP_VALUES"), 1.0, 1.0, 1.0, 1.0);
  EXPECT_STREQ(label_from(e, "Min"), "Min  1.0000");
  EXPECT_STREQ(label_from(e, "Max"), "Max  1.0000");
  EXPECT_EQ(gui_ramp_precision(0), 4);
}

// A refit of the current ramp while drawing reaches the open editor.
TEST_F(RampPanels, RefitOfTheCurrentRampShowsOnTheEditor) {
  gui_create_mramp();
  Fl_Window *e = gui_ramp_panel(0);
  vok_update_state(state_id("MESH_RAMP_TYPE"), 0);
  vok_update_state(state_id("MESH_RAMP_VALUES"), 5.0, 6.0, 7.0, 8.0);
  EXPECT_STREQ(label_from(e, "Max"), "Max   8.000");
  vok_rescale_mramp(0);  // the classic ramp spans 0..pi
  EXPECT_STREQ(label_from(e, "Min"), "Min   0.000");
  EXPECT_STREQ(label_from(e, "Max"), "Max   3.142");
  EXPECT_NEAR(gui_ramp_copy(0)->max, M_PI, 1e-12);
}

TEST_F(RampPanels, ScalesPushEachOtherAndApplyPostsTheBand) {
  gui_create_mramp();
  Fl_Window *e = gui_ramp_panel(0);
  vok_update_state(state_id("MESH_RAMP_TYPE"), 1);
  vok_update_state(state_id("MESH_RAMP_VALUES"), 0.0, 0.4, 0.6, 1.0);
  relearn();
  Fl_Valuator *left = nullptr, *right = nullptr;
  for (int i = 0; i < e->children(); i++)
    if (Fl_Valuator *v = dynamic_cast<Fl_Valuator *>(e->child(i))) (left ? right : left) = v;
  ASSERT_TRUE(left && right);
  left->value(0.8);
  left->do_callback();
  EXPECT_EQ(right->value(), 0.8);
  right->value(0.2);
  right->do_callback();
  EXPECT_EQ(left->value(), 0.2);
  EXPECT_TRUE(lesson_lines().empty());  // nothing until Apply
  right->value(0.9);
  right->do_callback();
  press(e, "Apply");
  EXPECT_EQ(lesson_lines(), (lines{"mesh_ramp_values 0.00 0.20 0.90 1.00"}));
}

TEST_F(RampPanels, ResetThenDismissPostsNothing) {
  gui_create_mramp();
  Fl_Window *e = gui_ramp_panel(0);
  vok_update_state(state_id("MESH_RAMP_TYPE"), 1);
  vok_update_state(state_id("MESH_RAMP_VALUES"), -2.0, -1.0, 0.0, 4.0);
  relearn();
  press(e, "Reset");
  EXPECT_EQ(gui_ramp_copy(0)->band_low, gui_ramp_copy(0)->band_high);
  EXPECT_EQ(gui_ramp_copy(0)->band_low, 0.5 * (gui_ramp_copy(0)->min + gui_ramp_copy(0)->max));
  press(e, "Dismiss");
  EXPECT_FALSE(e->visible());
  EXPECT_TRUE(lesson_lines().empty());
}

TEST_F(RampPanels, ColourButtonsOpenTheirChoosers) {
  gui_create_mramp();
  press(gui_ramp_panel(0), "Mid Col");
  EXPECT_NE(shown("Surface Mid Colour"), nullptr);
  gui_open_harmonic_ramp();
  press(gui_ramp_panel(1), "Max Col");
  EXPECT_NE(shown("Harmonic Max Colour"), nullptr);
  EXPECT_TRUE(lesson_lines().empty());
}

// The harmonic twin keeps its own copy and posts its own states.
TEST_F(RampPanels, HarmonicTwinAppliesItsOwnRamp) {
  gui_open_harmonic_ramp();
  Fl_Window *e = gui_ramp_panel(1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(shown("Harmonic Surface Ramp"), e);
  EXPECT_NE(e, gui_ramp_panel(0));
  colour_ramp r;
  vok_get_sramp(&r, -1);
  r.min = 0, r.band_low = 10, r.band_high = 20, r.max = 100;
  post_sramp_gui(&r);
  EXPECT_STREQ(label_from(e, "Max"), "Max  100.00");
  press(e, "Apply");
  EXPECT_EQ(lesson_lines(), (lines{"surface_ramp_values 0.00 10.00 20.00 100.00"}));
}

// ---------------------------------------------------------------------------
// What the panels change in the view

namespace {

// Pictures of the view with the 1PPE inhibitor (29 residues) in it and no
// text or axes over it, small enough to draw and surface in an instant; everything is closed again
// afterwards.
class ViewShots : public Panels {
protected:
  int axes = 1, score = 1;
  void SetUp() override {
    Panels::SetUp();
    setenv("VOK_STRIDE", VOK_SOURCE_DIR "/tools/stride_standin.sh", 1);  // secondary structure for cartoons
    std::string inhibitor = std::string(VOK_SOURCE_DIR) + "/examples/1PPE/1PPE_l_u.pdb";
    post_text(kw("OPEN_RECEPTOR"), inhibitor.c_str());
    axes = app.display_axes, score = app.display_score;
    post_int("DISPLAY_AXES", 0);
    post_int("DISPLAY_SCORE", 0);
    relearn();
  }
  void TearDown() override {
    post0("CLOSE_ALL");
    post_int("DISPLAY_AXES", axes);
    post_int("DISPLAY_SCORE", score);
    Panels::TearDown();
  }
  // The solid surface panel showing the molecule's Gaussian surface as
  // polygons, whatever earlier tests chose.
  static Fl_Window *show_surface(const char *colour_mode) {
    gui_create_surfaces();
    Fl_Window *p = gui_surface_panel();
    choose(p, "Apply To", "Both");
    choose(p, "Surface Type", "Gaussian");
    choose(p, "Display Mode", "Polygons");
    choose(p, "Draw Surface", "Primary");
    choose(p, "Colour Mode", colour_mode);
    if (!button(p, "Display Surface")) toggle(p, "Display Surface");
    return p;
  }
};

// Pixels of the hue of magenta: red and blue alike, green well below both
// (lighting scales the colour, specular light adds grey).
long magenta_pixels(const view_shot &shot) {
  long n = 0;
  for (int i = 0; i < shot.w * shot.h; i++) {
    const unsigned char *p = &shot.rgb[3 * i];
    n += p[0] > 40 && std::abs(p[0] - p[2]) <= 8 && 2 * p[1] < p[0];
  }
  return n;
}

}  // namespace

TEST_F(ViewShots, ShowingDotsAddsPixelsOfTheDotColour) {
  gui_create_dot();
  Fl_Window *p = gui_dots_panel();
  choose(p, "Apply To", "Both");
  choose(p, "Display Mode", "Dots");
  if (button(p, "Enable Surface")) toggle(p, "Enable Surface");
  post_int("DOT_COLOUR_ID", vok_rgb_s2n("magenta"));
  view_shot bare = shoot_view();
  toggle(p, "Enable Surface");
  view_shot dotted = shoot_view();
  toggle(p, "Enable Surface");
  EXPECT_EQ(magenta_pixels(bare), 0);
  EXPECT_GT(magenta_pixels(dotted), 500);
}

// "Apply" posts the band, and the surface is drawn with it.
TEST_F(ViewShots, RampApplyRecoloursTheSurface) {
  Fl_Window *p = show_surface("Classic");
  press(p, "Colour Ramp");
  Fl_Window *e = gui_ramp_panel(0);
  ASSERT_NE(e, nullptr);
  view_shot before = shoot_view();
  Fl_Valuator *left = nullptr, *right = nullptr;
  for (int i = 0; i < e->children(); i++)
    if (Fl_Valuator *v = dynamic_cast<Fl_Valuator *>(e->child(i))) (left ? right : left) = v;
  ASSERT_TRUE(left && right);
  relearn();
  left->value(0.3);
  left->do_callback();
  right->value(0.4);
  right->do_callback();
  press(e, "Apply");
  EXPECT_EQ(lesson_lines(), (lines{"mesh_ramp_values 0.00 0.30 0.40 3.14"}));
  view_shot after = shoot_view();
  toggle(p, "Display Surface");
  press(e, "Dismiss");
  EXPECT_GT(before.drawn(), 100000);
  EXPECT_GT(after.differing(before), before.drawn() / 4);
}

// Drawing a surface coloured by potential fits the potential ramp to the
// surface's values, and the open editor shows the fitted ends.
TEST_F(ViewShots, RefitOfTheCurrentRampShowsOnItsOpenEditor) {
  Fl_Window *p = show_surface("Potential");
  press(p, "Colour Ramp");
  Fl_Window *e = gui_ramp_panel(0);
  vok_update_state(state_id("MESH_RAMP_VALUES"), 5.0, 6.0, 7.0, 8.0);
  EXPECT_STREQ(label_from(e, "Max"), "Max   8.000");
  shoot_view();
  toggle(p, "Display Surface");
  colour_ramp fitted;
  vok_get_mramp(&fitted, -1);
  EXPECT_NE(fitted.max, 8.0);
  EXPECT_EQ(gui_ramp_copy(0)->min, fitted.min);
  EXPECT_EQ(gui_ramp_copy(0)->max, fitted.max);
  EXPECT_STRNE(label_from(e, "Max"), "Max   8.000");
  choose(p, "Colour Mode", "Classic");
  press(e, "Dismiss");
}

// Each strip button flips what it names, on screen and on its panel, and
// pressed again gives back the same picture (the wireframe once came back
// dimmed after solid models, lit with the last sphere's normal).
TEST_F(ViewShots, StripButtonsToggleWhatTheyNameAndTheirPanels) {
  struct {
    const char *button, *panel, *toggle;
    Fl_Window *(*window)(void);
  } cases[] = {
      {"Models", "Solid Models", "Enable Solid Models", nullptr},
      {"Surface", "Solid Surfaces", "Display Surface", gui_surface_panel},
      {"Cartoons", "Cartoons", "Display Cartoons", gui_cartoon_panel},
      {"Sidechains", "Molecule", "Show Sidechains", gui_molecule_panel},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.button);
    panel_cb(nullptr, (void *)c.panel);
    Fl_Window *panel = c.window ? c.window() : shown("Solid Model Control");
    ASSERT_NE(panel, nullptr);
    int before = button(panel, c.toggle);
    view_shot was = shoot_view();
    button_cb(nullptr, (void *)c.button);
    view_shot flipped = shoot_view();
    EXPECT_EQ(button(panel, c.toggle), !before);
    button_cb(nullptr, (void *)c.button);
    view_shot back = shoot_view();
    EXPECT_EQ(button(panel, c.toggle), before);
    EXPECT_GT(flipped.differing(was), 1000);
    EXPECT_EQ(back.differing(was), 0);
    panel->hide();
  }
}
