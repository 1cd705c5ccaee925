// The lighting, projection, about, hetero and solid model panels built
// in-process: widgets set and called back as a click would, what they post
// read back from the lesson, and the core's mirrors followed.
#include <gtest/gtest.h>  // before X11

#include "gui_fixture.h"
#include "vok_about_panel.h"
#include "vok_display.h"
#include "vok_gui_states.h"
#include "vok_hetero_panel.h"
#include "vok_light_panel.h"
#include "vok_post.h"
#include "vok_projection_panel.h"
#include "vok_scene.h"
#include "vok_solid_panel.h"
#include "vok_view.h"
#include "vok_widgets.h"

#include <FL/Fl_Choice.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Valuator.H>

#include <cstring>
#include <string>
#include <vector>

using lines = std::vector<std::string>;

namespace {

// A shown window by its title, null when none is shown.
Fl_Window *shown_window(const char *title) {
  for (Fl_Window *w = Fl::first_window(); w; w = Fl::next_window(w))
    if (w->label() && !strcmp(w->label(), title)) return w;
  return nullptr;
}

Fl_Widget *find_child(Fl_Group *g, const char *label) {
  for (int i = 0; g && i < g->children(); i++) {
    Fl_Widget *c = g->child(i);
    if (c->label() && !strcmp(c->label(), label)) return c;
    if (Fl_Group *inner = c->as_group())
      if (Fl_Widget *found = find_child(inner, label)) return found;
  }
  return nullptr;
}

class Panels : public window_test {
protected:

  // Opens a panel as its menu item does; the panel's window.
  static Fl_Window *open(const char *menu_path, const char *title) {
    const Fl_Menu_Item *item = gui_menu_bar()->find_item(menu_path);
    EXPECT_NE(item, nullptr) << menu_path;
    if (item) item->do_callback(gui_menu_bar());
    return shown_window(title);
  }
  static Fl_Widget *widget(Fl_Window *panel, const char *label) {
    Fl_Widget *w = find_child(panel, label);
    EXPECT_NE(w, nullptr) << label;
    return w;
  }
  static void slide(Fl_Window *panel, const char *label, double v) {
    Fl_Valuator *s = (Fl_Valuator *)widget(panel, label);
    s->value(v);
    s->do_callback();
  }
  static void press(Fl_Window *panel, const char *label) { widget(panel, label)->do_callback(); }
  static void flip(Fl_Window *panel, const char *label) {
    Fl_Button *b = (Fl_Button *)widget(panel, label);
    b->value(!b->value());
    b->do_callback();
  }
  static void choose(Fl_Window *panel, const char *label, const char *item) {
    Fl_Choice *c = (Fl_Choice *)widget(panel, label);
    int k = c->find_index(item);
    ASSERT_GE(k, 0) << item;
    c->value(k);
    c->do_callback();
  }
  static double value(Fl_Window *panel, const char *label) {
    return ((Fl_Valuator *)widget(panel, label))->value();
  }
};

// Pictures of the view with the 1PPE inhibitor (29 residues) in it and no
// text or axes over it, small enough to draw in an instant; everything is closed again afterwards.
class ViewShots : public Panels {
protected:
  int axes = 1, score = 1;
  void SetUp() override {
    Panels::SetUp();
    std::string inhibitor = std::string(VOK_SOURCE_DIR) + "/examples/1PPE/1PPE_l_u.pdb";
    post_text(kw("OPEN_RECEPTOR"), inhibitor.c_str());
    axes = app.display_axes, score = app.display_score;
    post_int("DISPLAY_AXES", 0);
    post_int("DISPLAY_SCORE", 0);
  }
  void TearDown() override {
    post0("CLOSE_ALL");
    post_int("DISPLAY_AXES", axes);
    post_int("DISPLAY_SCORE", score);
    Panels::TearDown();
  }
};

}  // namespace

// First of all: the panel is not built yet, so the mirrors only keep the
// view and the switch; the panel then starts from them.
TEST_F(Panels, ProjectionViewportBeforeThePanelIsItsStart) {
  gui_set_viewport(12, 3, 30);
  gui_set_projection(1);
  Fl_Window *p = open("Graphics/Projection", "Projection Control");
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(lesson_lines().empty());
  EXPECT_DOUBLE_EQ(value(p, "Width"), 12);
  EXPECT_DOUBLE_EQ(value(p, "Near Plane"), 3);
  EXPECT_DOUBLE_EQ(value(p, "Far Plane"), 30);
  Fl_Valuator *width = (Fl_Valuator *)widget(p, "Width");
  EXPECT_DOUBLE_EQ(width->minimum(), 6);
  EXPECT_DOUBLE_EQ(width->maximum(), 48);
  EXPECT_EQ(((Fl_Button *)widget(p, "Perspective Projection"))->value(), 1);
  // Once the panel exists the mirror moves the sliders and their ranges.
  gui_set_viewport(10, 5, 20);
  EXPECT_DOUBLE_EQ(value(p, "Far Plane"), 20);
  Fl_Valuator *far_plane = (Fl_Valuator *)widget(p, "Far Plane");
  EXPECT_DOUBLE_EQ(far_plane->minimum(), 10);
  EXPECT_DOUBLE_EQ(far_plane->maximum(), 80);
  gui_set_projection(0);
}

// ---------------------------------------------------------------------------
// Openers

TEST_F(Panels, MenuItemsOpenEachPanelOnceAndAgainAfterDismiss) {
  static const struct {
    const char *path, *title, *dismiss;
  } kPanels[] = {{"Graphics/Lighting", "Lighting Control", "Dismiss"},
                 {"Graphics/Projection", "Projection Control", "Dismiss"},
                 {"Graphics/Solid Models", "Solid Model Control", "Dismiss"},
                 {"Controls/Hetero", "Hetero Control", "Dismiss"},
                 {"Help/About", "About Vok", "OK"}};
  for (auto &p : kPanels) {
    SCOPED_TRACE(p.title);
    Fl_Window *w = open(p.path, p.title);
    ASSERT_NE(w, nullptr);
    int windows = gui_window_count();
    press(w, p.dismiss);
    EXPECT_FALSE(w->shown() && w->visible());
    EXPECT_EQ(open(p.path, p.title), w);
    EXPECT_EQ(gui_window_count(), windows);  // shown again, not built again
  }
}

TEST_F(Panels, AboutBeginsWithTheVersion) {
  Fl_Window *about = open("Help/About", "About Vok");
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(std::string(gui_about_text()).rfind("Vok version 5.1\n\n", 0), 0u);
  EXPECT_NE(find_child(about, gui_about_text()), nullptr);
  EXPECT_EQ(about->w(), 520);
  EXPECT_EQ(about->h(), 360);
}

// ---------------------------------------------------------------------------
// Lighting

TEST_F(Panels, LightingDefaultsRecordTheFourSettings) {
  Fl_Window *p = open("Graphics/Lighting", "Lighting Control");
  ASSERT_NE(p, nullptr);
  slide(p, "Red", 0.5);
  vok_open_cmd();
  press(p, "Defaults");
  EXPECT_EQ(lesson_lines(), (lines{"light_position 0.00 0.00 1.00", "light_colour 0.95 0.95 0.95",
                                   "light_specular 0.20", "light_exponent 60.00"}));
  EXPECT_DOUBLE_EQ(value(p, "Red"), 0.95);
}

// A slider posts the whole state it belongs to, with the other values as
// last set.
TEST_F(Panels, LightingSlidersPostTheirWholeState) {
  Fl_Window *p = open("Graphics/Lighting", "Lighting Control");
  ASSERT_NE(p, nullptr);
  press(p, "Defaults");
  vok_open_cmd();
  slide(p, "X Position", 0.5);
  slide(p, "Y Position", -0.3);
  slide(p, "Blue", 0.25);
  slide(p, "Specular", 0.7);
  slide(p, "Exponent", 12);
  EXPECT_EQ(lesson_lines(), (lines{"light_position 0.50 0.00 1.00", "light_position 0.50 -0.30 1.00",
                                   "light_colour 0.95 0.95 0.25", "light_specular 0.70",
                                   "light_exponent 12.00"}));
}

TEST_F(Panels, LightingExponentShowsWholeNumbersAndSlidersFollowDrags) {
  Fl_Window *p = open("Graphics/Lighting", "Lighting Control");
  ASSERT_NE(p, nullptr);
  Fl_Valuator *exponent = (Fl_Valuator *)widget(p, "Exponent");
  char shown[32];
  exponent->value(60.4);
  exponent->format(shown);
  EXPECT_STREQ(shown, "60");
  post_drag_mode(1);
  EXPECT_EQ(exponent->when(), FL_WHEN_CHANGED);
  post_drag_mode(0);
  EXPECT_EQ(exponent->when(), FL_WHEN_RELEASE);
}

// ---------------------------------------------------------------------------
// Projection

// The near plane stays in front of the far one.
TEST_F(Panels, ProjectionPlanesNeverCross) {
  Fl_Window *p = open("Graphics/Projection", "Projection Control");
  ASSERT_NE(p, nullptr);
  static const struct {
    const char *name, *moved;
    double near_plane, far_plane;
    const char *line;
  } kCases[] = {
      {"near onto far pushes far out", "Near Plane", 20, 20, "z_near_far 20.0000 30.0000"},
      {"near past far pushes far out", "Near Plane", 25, 20, "z_near_far 25.0000 35.0000"},
      {"far onto near moves nothing", "Far Plane", 8, 8, "z_near_far 8.0000 8.0000"},
      {"far past near pulls near in", "Far Plane", 18, 15, "z_near_far 5.0000 15.0000"},
      {"apart stay as they are", "Far Plane", 6, 40, "z_near_far 6.0000 40.0000"},
  };
  for (auto &c : kCases) {
    SCOPED_TRACE(c.name);
    ((Fl_Valuator *)widget(p, "Near Plane"))->value(c.near_plane);
    ((Fl_Valuator *)widget(p, "Far Plane"))->value(c.far_plane);
    vok_open_cmd();
    press(p, c.moved);
    EXPECT_EQ(lesson_lines(), (lines{c.line}));
    EXPECT_LT(value(p, "Near Plane"), value(p, "Far Plane") + 1e-9);
  }
}

TEST_F(Panels, ProjectionWidgetsPostAndDefaultsGoBackToOrthographic) {
  Fl_Window *p = open("Graphics/Projection", "Projection Control");
  ASSERT_NE(p, nullptr);
  gui_set_viewport(10, 5, 20);
  flip(p, "Perspective Projection");
  flip(p, "Perspective Background");
  flip(p, "Stereo Parallax");
  slide(p, "Parallax", -15);
  slide(p, "Width", 30);
  EXPECT_EQ(lesson_lines(), (lines{"projection_type 1", "display_background 1", "enable_parallax 1",
                                   "pixel_parallax -15.00", "ortho_width 30.0000"}));
  EXPECT_EQ(app.projection_type, 1);
  vok_open_cmd();
  press(p, "Defaults");
  EXPECT_EQ(lesson_lines(), (lines{"enable_parallax 0", "projection_type 0", "display_background 0",
                                   "pixel_parallax 7.00", "ortho_width 10.0000", "z_near_far 5.0000 20.0000"}));
  EXPECT_EQ(app.projection_type, 0);
  EXPECT_EQ(app.enable_parallax, 0);
  for (const char *t : {"Perspective Projection", "Perspective Background", "Stereo Parallax"})
    EXPECT_EQ(((Fl_Button *)widget(p, t))->value(), 0) << t;
  EXPECT_DOUBLE_EQ(value(p, "Parallax"), 7);
  EXPECT_DOUBLE_EQ(value(p, "Width"), 10);
}

// A key pressed and released in the view.
static void view_key(int key) {
  Fl::e_keysym = key;
  Fl::e_state = 0;
  Fl::e_text = (char *)"";
  Fl::e_length = 0;
  gui_view()->handle(FL_KEYDOWN);
  gui_view()->handle(FL_KEYUP);
}

// The P and B keys switch in the core, which mirrors the switch back.
TEST_F(Panels, ProjectionFollowsTheKeys) {
  Fl_Window *p = open("Graphics/Projection", "Projection Control");
  ASSERT_NE(p, nullptr);
  Fl_Button *perspective = (Fl_Button *)widget(p, "Perspective Projection");
  Fl_Button *backdrop = (Fl_Button *)widget(p, "Perspective Background");
  int was = app.projection_type;
  view_key('p');
  EXPECT_EQ(perspective->value(), 1 - was);
  view_key('p');
  EXPECT_EQ(perspective->value(), was);
  view_key('b');
  EXPECT_EQ(backdrop->value(), app.display_background);
  view_key('b');
  EXPECT_EQ(backdrop->value(), app.display_background);
}

// ---------------------------------------------------------------------------
// Hetero

TEST_F(Panels, HeteroWidgetsPostTheirStates) {
  Fl_Window *p = open("Controls/Hetero", "Hetero Control");
  ASSERT_NE(p, nullptr);
  flip(p, "Display Hetero");
  flip(p, "Enable Solvent");
  flip(p, "Enable Arg/Lys");
  choose(p, "Apply To:", "Complex");
  choose(p, "Apply To:", "All");
  press(p, "Toggle Picked IDs");
  press(p, "Toggle Picked IDs");
  press(p, "Cull Solvent");
  EXPECT_EQ(lesson_lines(), (lines{"display_hetero 0", "enable_solvent 1", "enable_arglys 0", "solvent_scope 2",
                                   "solvent_scope -1", "toggle_picks", "toggle_picks", "cull_solvent"}));
  flip(p, "Display Hetero");
  flip(p, "Enable Solvent");
  flip(p, "Enable Arg/Lys");
}

// A macro's change shows in the panel: the switch in force, not the user's
// last click.
TEST_F(Panels, HeteroShowsWhatAMacroSet) {
  Fl_Window *p = open("Controls/Hetero", "Hetero Control");
  ASSERT_NE(p, nullptr);
  flip(p, "Display Solvent");
  int shown = ((Fl_Button *)widget(p, "Display Solvent"))->value();
  vok_run_cmd("DISPLAY_SOLVENT", shown ? "0" : "1", nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(((Fl_Button *)widget(p, "Display Solvent"))->value(), 1 - shown);
  press(p, "Dismiss");
  p = open("Controls/Hetero", "Hetero Control");
  EXPECT_EQ(((Fl_Button *)widget(p, "Display Solvent"))->value(), 1 - shown);
  flip(p, "Display Solvent");
}

TEST_F(Panels, HeteroCalculationSwitchesAreGreyedDuringAJob) {
  Fl_Window *p = open("Controls/Hetero", "Hetero Control");
  ASSERT_NE(p, nullptr);
  post_block_mode(1);
  for (const char *off : {"Enable Hetero", "Enable Solvent", "Enable Arg/Lys", "Toggle Picked IDs", "Cull Solvent"})
    EXPECT_FALSE(widget(p, off)->active_r()) << off;
  for (const char *on : {"Display Hetero", "Display Solvent", "Dismiss"})
    EXPECT_TRUE(widget(p, on)->active_r()) << on;
  post_block_mode(0);
  EXPECT_TRUE(widget(p, "Cull Solvent")->active_r());
}

// ---------------------------------------------------------------------------
// Solid models

TEST_F(Panels, SolidSizesHaveAFloorButRingsMayBeFlat) {
  Fl_Window *p = open("Graphics/Solid Models", "Solid Model Control");
  ASSERT_NE(p, nullptr);
  slide(p, "Atom Radius Scale", 0);
  slide(p, "Cylinder Thickness", 0.01);
  slide(p, "Peptide Thickness", 0.02);
  slide(p, "Ring Thickness", 0);
  slide(p, "Atom Radius Scale", 3);
  EXPECT_EQ(lesson_lines(), (lines{"solid_sphere_size 0.020000", "solid_cylinder_size 0.020000",
                                   "solid_peptide_thickness 0.020000", "solid_aromatic_thickness 0.000000",
                                   "solid_sphere_size 3.000000"}));
}

TEST_F(Panels, SolidChoicesAndSwitchesPostTheirStates) {
  Fl_Window *p = open("Graphics/Solid Models", "Solid Model Control");
  ASSERT_NE(p, nullptr);
  choose(p, "Model Type", "Licorice");
  choose(p, "Colour By", "Inverse Distance");
  choose(p, "Resolution", "Ultra");
  flip(p, "Aromatic Ring Polygons");
  flip(p, "Aromatic Facet Lighting");
  flip(p, "Peptide Plane Polygons");
  choose(p, "Ring Colours", "Atom Colours");
  choose(p, "Ring Colours", "DNA Colours");
  choose(p, "Peptide Colours", "Atom Colours");
  choose(p, "Apply To", "Both");
  choose(p, "Apply To", "Ligand");
  EXPECT_EQ(lesson_lines(),
            (lines{"solid_style 3", "solid_colour_scheme 2", "solid_resolution 3", "display_solid_aromatics 1",
                   "solid_aromatic_facets 0", "display_solid_peptides 1", "solid_aromatic_colour -1",
                   "solid_aromatic_colour -2", "solid_peptide_colour -1", "solid_scope -1", "solid_scope 1"}));
  choose(p, "Apply To", "Both");
  flip(p, "Aromatic Ring Polygons");
  flip(p, "Aromatic Facet Lighting");
  flip(p, "Peptide Plane Polygons");
}

// The colour choices call back even when the item shown is picked again, so
// the chooser opens every time.
TEST_F(Panels, SolidColourSelectorOpensTheChooserEachTime) {
  Fl_Window *p = open("Graphics/Solid Models", "Solid Model Control");
  ASSERT_NE(p, nullptr);
  for (const char *choice : {"Ring Colours", "Peptide Colours"})
    EXPECT_EQ(widget(p, choice)->when(), FL_WHEN_RELEASE_ALWAYS) << choice;
  for (int round = 0; round < 2; round++) {
    choose(p, "Ring Colours", "Colour Selector");
    Fl_Window *chooser = shown_window("Aromatic Colours");
    ASSERT_NE(chooser, nullptr) << "round " << round;
    chooser->hide();
  }
  choose(p, "Peptide Colours", "Colour Selector");
  Fl_Window *chooser = shown_window("Peptide Colours");
  ASSERT_NE(chooser, nullptr);
  chooser->hide();
  EXPECT_TRUE(lesson_lines().empty());
}

// The colour chart waits for a pick in its own loop; the timer, which
// runs inside that loop, presses Escape on it (which picks nothing, so the
// chart posts the colour it opened at) and keeps the loop awake until the
// chart has closed.
int chart_seen = 0;
void escape_chart(void *) {
  if (Fl_Window *chart = Fl::grab()) {
    chart_seen = 1;
    Fl::e_keysym = FL_Escape;
    chart->handle(FL_KEYBOARD);
  }
  Fl::repeat_timeout(0.01, escape_chart);
}

TEST_F(Panels, SolidColourChartOpensEachTime) {
  Fl_Window *p = open("Graphics/Solid Models", "Solid Model Control");
  ASSERT_NE(p, nullptr);
  for (int round = 0; round < 2; round++) {
    chart_seen = 0;
    Fl::add_timeout(0.01, escape_chart);
    choose(p, "Ring Colours", "Colour Chart");
    Fl::remove_timeout(escape_chart);
    EXPECT_EQ(chart_seen, 1) << "round " << round;
  }
  lines posted = lesson_lines();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].rfind("solid_aromatic_colour ", 0), 0u);
  EXPECT_EQ(posted[1], posted[0]);
}

// Both the panel's toggle and the strip's "Models" button flip the value in
// force, which a macro may have set meanwhile.
TEST_F(Panels, SolidDisplayFlipsThePanelsOwnValue) {
  Fl_Window *p = open("Graphics/Solid Models", "Solid Model Control");
  ASSERT_NE(p, nullptr);
  Fl_Button *enable = (Fl_Button *)widget(p, "Enable Solid Models");
  int before = enable->value();
  gui_display_widget("Models")->do_callback();
  EXPECT_EQ(enable->value(), 1 - before);
  vok_run_cmd("MODEL_DISPLAY", before ? "1" : "0", nullptr, nullptr, nullptr, nullptr);
  flip(p, "Enable Solid Models");
  std::string flipped = "model_Display " + std::to_string(1 - before);
  std::string back = "model_Display " + std::to_string(before);
  EXPECT_EQ(lesson_lines(), (lines{flipped, back, flipped}));
}

// ---------------------------------------------------------------------------
// What the panels change in the view

// A light from behind leaves the spheres' faces to the ambient light, one
// from the side lights half of each: both darken the drawn pixels.
TEST_F(ViewShots, MovingTheLightChangesTheLitPixels) {
  Fl_Window *p = open("Graphics/Lighting", "Lighting Control");
  ASSERT_NE(p, nullptr);
  press(p, "Defaults");
  post_int("SOLID_STYLE", 1);  // spheres
  post_int("MODEL_DISPLAY", 1);
  view_shot front = shoot_view();
  slide(p, "X Position", 1);
  slide(p, "Z Position", 0);
  view_shot side = shoot_view();
  slide(p, "X Position", 0);
  slide(p, "Z Position", -1);
  view_shot behind = shoot_view();
  press(p, "Defaults");
  post_int("MODEL_DISPLAY", 0);
  EXPECT_GT(front.drawn(), 5000);
  EXPECT_LT(side.brightness(), front.brightness() - 20);
  EXPECT_LT(behind.brightness(), front.brightness() - 20);
}

// The perspective view keeps the scene's middle depth at the orthographic
// size: the molecule's near half grows and its far half shrinks.
TEST_F(ViewShots, PerspectiveChangesTheMoleculesExtent) {
  Fl_Window *p = open("Graphics/Projection", "Projection Control");
  ASSERT_NE(p, nullptr);
  press(p, "Defaults");
  int ortho_w = 0, ortho_h = 0, persp_w = 0, persp_h = 0;
  view_shot ortho = shoot_view();
  ortho.extent(&ortho_w, &ortho_h);
  flip(p, "Perspective Projection");
  view_shot persp = shoot_view();
  persp.extent(&persp_w, &persp_h);
  press(p, "Defaults");
  EXPECT_GT(ortho_w, 100);
  EXPECT_TRUE(persp_w != ortho_w || persp_h != ortho_h);
  EXPECT_GT(persp.differing(ortho), 1000);
}

// Solid models cover what the wireframe leaves open.
TEST_F(ViewShots, SolidModelsFillTheView) {
  Fl_Window *p = open("Graphics/Solid Models", "Solid Model Control");
  ASSERT_NE(p, nullptr);
  Fl_Button *enable = (Fl_Button *)widget(p, "Enable Solid Models");
  if (enable->value()) flip(p, "Enable Solid Models");
  view_shot wires = shoot_view();
  flip(p, "Enable Solid Models");
  view_shot solids = shoot_view();
  flip(p, "Enable Solid Models");
  EXPECT_GT(wires.drawn(), 1000);
  EXPECT_GT(solids.drawn(), 2 * wires.drawn());
}
