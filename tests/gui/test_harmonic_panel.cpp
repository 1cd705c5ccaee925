// "Harmonic Surface Control" and "Harmonic Test" in-process: the two
// surfaces that exclude each other, order and degree, colouring and its
// ramp, the main window's "Harmonics" button, and the test panel.
#include "panel_fixture.h"  // gtest before X11

#include "vok_harmonic_panel.h"
#include "vok_platonic.h"
#include "vok_scene.h"
#include "vok_post.h"

#include <string>
#include <vector>

namespace {

int ramp_panels_opened = 0;

struct harmonic_panel : panel_test {
  void SetUp() override {
    panel_test::SetUp();
    gui_create_harmonics();
  }
  void TearDown() override {
    post0("CLOSE_ALL");
    panel_test::TearDown();
  }
  static Fl_Widget *widget(const char *label) { return find_widget(gui_harmonic_panel(), label); }
  static int toggle(const char *label) { return ((Fl_Button *)widget(label))->value(); }
};

}  // namespace

// Switching one surface on switches a shown other one off first, posted in
// that order; the strip's button then flips the surface chosen last.
TEST_F(harmonic_panel, SurfacesExcludeEachOtherAndTheButtonFlipsTheLastChosen) {
  Fl_Widget *harmonics = gui_display_widget("Harmonics");
  ASSERT_NE(harmonics, nullptr);
  set_toggle(widget("Enable Harmonic Surface"), 1);
  set_toggle(widget("Enable Gnomonic Surface"), 1);
  EXPECT_EQ(toggle("Enable Harmonic Surface"), 0);
  press(harmonics);
  EXPECT_EQ(toggle("Enable Gnomonic Surface"), 0);
  set_toggle(widget("Enable Harmonic Surface"), 1);
  press(harmonics);
  EXPECT_EQ(toggle("Enable Harmonic Surface"), 0);
  press(harmonics);
  EXPECT_EQ(toggle("Enable Harmonic Surface"), 1);
  EXPECT_EQ(lesson_lines(), (std::vector<std::string>{"harmonic_display 1", "harmonic_display 0",
                                                      "surface_display 1", "surface_display 0", "harmonic_display 1",
                                                      "harmonic_display 0", "harmonic_display 1"}));
  set_toggle(widget("Enable Harmonic Surface"), 0);
}

// On screen: the strip's button lays the surface chosen last over the
// molecule's wireframe, and a second press takes it away again.
TEST_F(harmonic_panel, HarmonicsButtonShowsTheChosenSurface) {
  std::string receptor = std::string(VOK_SOURCE_DIR) + "/examples/2SNI/2SNI_r_u.pdb";
  {
    message_capture quiet;
    // The surfaces are drawn on the sphere mesh, made once as the program
    // starts.
    setup_platonic();
    setup_mesh(app.surface_density);
    post_text(kw("OPEN_RECEPTOR"), receptor.c_str());
  }
  view_shot bare = shoot_view();
  ASSERT_GT(bare.drawn(), 1000) << "the receptor is not drawn";
  for (const char *chosen : {"Enable Harmonic Surface", "Enable Gnomonic Surface"}) {
    SCOPED_TRACE(chosen);
    set_toggle(widget(chosen), 1);  // chosen last: the surface the button flips
    set_toggle(widget(chosen), 0);
    ASSERT_EQ(shoot_view().differing(bare, 2, view_shot::kRateRows), 0);
    press(gui_display_widget("Harmonics"));
    EXPECT_EQ(toggle(chosen), 1);
    view_shot surface = shoot_view();
    EXPECT_GT(surface.drawn(), bare.drawn() + 1000);
    EXPECT_GT(surface.differing(bare, 2, view_shot::kRateRows), 1000);
    press(gui_display_widget("Harmonics"));
    EXPECT_EQ(toggle(chosen), 0);
    EXPECT_EQ(shoot_view().differing(bare, 2, view_shot::kRateRows), 0);
  }
  set_toggle(widget("Enable Harmonic Surface"), 0);
}

// |M| never exceeds L: the degree slider follows the order down.
TEST_F(harmonic_panel, DegreeFollowsTheOrderDown) {
  set_valuator(widget("Surface Order (L)"), 12);
  set_valuator(widget("Surface Degree (M)"), -8);
  set_valuator(widget("Surface Order (L)"), 5);
  set_valuator(widget("Surface Degree (M)"), 9);
  set_valuator(widget("Surface Order (L)"), 0);
  EXPECT_EQ(lesson_lines(), (std::vector<std::string>{"harmonic_order 12 0", "harmonic_order 12 -8",
                                                      "harmonic_order 5 -5", "harmonic_order 5 5",
                                                      "harmonic_order 0 0"}));
  EXPECT_EQ(((Fl_Valuator *)widget("Surface Degree (M)"))->value(), 0);
  set_valuator(widget("Surface Order (L)"), 12);
}

// Each colouring posts its surface data, then the ramp type: its own, or
// for Atoms and Chains the one in use.
TEST_F(harmonic_panel, ColouringPostsItsDataAndRamp) {
  set_choice(widget("Surface Colour"), 6);  // PS-EAL
  set_choice(widget("Surface Colour"), 1);  // Chains
  set_choice(widget("Surface Colour"), 4);  // PS-MEP
  set_choice(widget("Surface Colour"), 0);  // Atoms
  set_choice(widget("Surface Colour"), 2);  // Classic
  EXPECT_EQ(lesson_lines(),
            (std::vector<std::string>{"surface_data 13", "surface_ramp_type 3", "surface_data 2", "surface_ramp_type 3",
                                      "surface_data 11", "surface_ramp_type 1", "surface_data 1", "surface_ramp_type 1",
                                      "surface_data 0", "surface_ramp_type 0"}));
}

TEST_F(harmonic_panel, ColourRampPostsTheRampAndOpensItsPanel) {
  void (*was)(void) = gui_open_sramp;
  gui_open_sramp = [] { ramp_panels_opened++; };
  set_choice(widget("Surface Colour"), 7);  // PS-ALPHA
  press(widget("Colour Ramp"));
  gui_open_sramp = was;
  EXPECT_EQ(ramp_panels_opened, 1);
  EXPECT_EQ(lesson_lines().back(), "surface_ramp_type 4");
  set_choice(widget("Surface Colour"), 2);
}

TEST_F(harmonic_panel, OtherWidgetsPostTheirStates) {
  set_toggle(widget("Transparency"), 1);
  set_toggle(widget("Vok Mesh"), 1);
  set_toggle(widget("Back Face Culling"), 0);
  set_toggle(widget("Show Ellipsoid"), 1);
  set_toggle(widget("Show Ellipsoid Axes"), 1);
  set_valuator(widget("Property Order (J)"), 20);
  set_choice(widget("Display Mode"), 2);
  set_valuator(widget("Transparency Alpha"), 0.5);
  set_valuator(widget("Surface Mesh Order"), 30);
  set_choice(widget("Apply To"), 1);
  set_choice(widget("Apply To"), 0);
  EXPECT_EQ(lesson_lines(),
            (std::vector<std::string>{"surface_transparency 1", "vok_mesh 1", "surface_culling 0", "ellipsoid_arcs 1",
                                      "ellipsoid_axes 1", "harmonic_property 20", "surface_style 0",
                                      "surface_alpha 0.5000", "surface_density 30", "poly_scope 0",
                                      "poly_scope -1"}));
}

TEST(HarmonicBeta, OnlySupportedTessellationsPass) {
  struct beta_case {
    int n, expected;
  } cases[] = {{100, 80}, {642, 642}, {12, 12}, {1280, 1280}, {0, 80}, {-12, 80}, {1281, 80}};
  for (const beta_case &c : cases) EXPECT_EQ(gui_get_beta(c.n), c.expected) << c.n;
}

TEST_F(harmonic_panel, TestPanelPostsAnglesAndTheTest) {
  gui_create_test();
  Fl_Window *test = gui_harmonic_test_panel();
  set_valuator(find_widget(test, "Alpha"), 30);
  set_valuator(find_widget(test, "Beta"), 45);
  set_valuator(find_widget(test, "Gamma"), 360);
  set_toggle(find_widget(test, "Rotate Coefficients"), 1);  // a state without a line
  message_capture said;
  press(find_widget(test, "Test"));
  EXPECT_EQ(lesson_lines(), (std::vector<std::string>{"harmonic_angle 1 30", "harmonic_angle 2 45",
                                                      "harmonic_angle 3 360", "harmonic_integral"}));
  EXPECT_NE(said.text().find("A receptor must be open for this test."), std::string::npos) << said.text();
  post_block_mode(1);
  EXPECT_FALSE(find_widget(test, "Test")->active_r());
  EXPECT_TRUE(find_widget(test, "Dismiss")->active_r());
  post_block_mode(0);
}

TEST_F(harmonic_panel, PanelsOpenCloseAndReopen) {
  expect_opens_closes_reopens("Harmonic Surfaces", gui_harmonic_panel);
  expect_opens_closes_reopens("Harmonic Tests", gui_harmonic_test_panel);
}
