// "Model Control" and "Macro-Sampling Control" in-process: the model menus
// built from the molecules, what the sampling widgets post, and the core's
// mirrors.
#include "panel_fixture.h"  // gtest before X11

#include "../app/app_fixture.h"
#include "vok_docking_settings.h"
#include "vok_models_panel.h"
#include "vok_normal_hooks.h"
#include "vok_platonic.h"
#include "vok_scene.h"

#include <FL/Fl_Choice.H>

#include <string>
#include <vector>

namespace {

struct models_panel : panel_test {
  void TearDown() override {
    for (int i = 0; i < MOL_N_SLOTS; i++) close_molecule(&molecule[i]);
    for (int store = 1; store <= 3; store++) mol_close(store);
    panel_test::TearDown();
  }
  static void open_pair(const std::string &code) {
    message_capture quiet;
    std::string base = std::string(VOK_SOURCE_DIR) + "/examples/" + code + "/" + code + "_";
    ASSERT_EQ(open_molecule(&molecule[0], 0, 1, (base + "r_b-matched.pdb").c_str()), 1);
    ASSERT_EQ(open_molecule(&molecule[1], 1, 2, (base + "l_b-matched.pdb").c_str()), 1);
    setup_molecules();
    // The surfaces of the sampling are projected onto the sphere mesh.
    setup_platonic();
    setup_mesh(app.surface_density);
  }
  static std::vector<std::string> rows(const char *label) {
    Fl_Choice *c = (Fl_Choice *)find_widget(gui_models_panel(), label);
    std::vector<std::string> texts;
    for (const Fl_Menu_Item *m = c ? c->menu() : nullptr; m && m->text; m++) texts.push_back(m->text);
    return texts;
  }
  static Fl_Widget *sampling(const char *label) { return find_widget(gui_macrosampling_panel(), label); }
};

}  // namespace

// The menus follow the molecules each time the panel opens: none for a
// closed slot, one row for one model, the "-ALL" row first for several.
TEST_F(models_panel, MenusFollowTheModelsWhenOpened) {
  gui_create_model();
  for (const char *label : {"Receptor Display", "Ligand Display", "Receptor Docking", "Ligand Docking"})
    EXPECT_TRUE(rows(label).empty()) << label;

  open_pair("1PPE");
  gui_create_model();
  EXPECT_EQ(rows("Receptor Display").size(), 1u);
  EXPECT_EQ(rows("Ligand Docking").size(), 1u);
  {
    message_capture quiet;
    while (vok_n_models(&molecule[1]) < 3)
      ASSERT_EQ(vok_model_spawn(&molecule[0], &molecule[1], pt_make(0, 0, 0), pt_make(0, 0, 30)), 1);
  }
  EXPECT_EQ(rows("Ligand Display").size(), 1u) << "the open panel keeps its menus";
  gui_create_model();
  std::vector<std::string> ligand = rows("Ligand Display");
  ASSERT_EQ(ligand.size(), 4u);
  EXPECT_NE(ligand[0].find("-ALL"), std::string::npos) << ligand[0];
  EXPECT_EQ(rows("Ligand Docking"), ligand);

  set_choice(find_widget(gui_models_panel(), "Ligand Display"), 2);
  set_choice(find_widget(gui_models_panel(), "Receptor Docking"), 0);
  set_choice(find_widget(gui_models_panel(), "Edit Mode (Exptl)"), 1);
  EXPECT_EQ(lesson_lines(), (std::vector<std::string>{"display_ligand_model 2", "dock_receptor_model 0",
                                                      "edit_model_scope 1"}));

  for (int i = 0; i < MOL_N_SLOTS; i++) close_molecule(&molecule[i]);
  gui_create_model();
  EXPECT_TRUE(rows("Ligand Display").empty());
}

TEST_F(models_panel, MatchChainsPostsUpperCaseAndNothingWhenEmpty) {
  gui_create_macrosampling();
  set_text(sampling("Match Chains"), "ab");
  set_text(sampling("Match Chains"), "");
  set_text(sampling("Match Chains"), "a1-b");
  EXPECT_EQ(lesson_lines(), (std::vector<std::string>{"macro_change_chains AB", "macro_change_chains A1-B"}));
}

TEST_F(models_panel, SamplingWidgetsPostTheirStates) {
  gui_create_macrosampling();
  set_toggle(sampling("Show Spheres"), 1);
  set_toggle(sampling("Auto Sampling"), 0);
  set_valuator(sampling("Samples"), 40);
  set_valuator(sampling("Sphere Radius"), 20);
  set_valuator(sampling("Docking Distance"), 30);
  EXPECT_EQ(lesson_lines(),
            (std::vector<std::string>{"macro_sphere_display 1", "macro_auto_coverage 0", "macro_min_coverage 40",
                                      "macro_sphere_radius 20.000000", "macro_docking_separation 30.000000"}));
  EXPECT_EQ(gui_normal_samples(), 40);
  // A count chosen by hand ends the automatic coverage, on the toggle too.
  set_toggle(sampling("Auto Sampling"), 1);
  set_valuator(sampling("Samples"), 41);
  EXPECT_EQ(((Fl_Button *)sampling("Auto Sampling"))->value(), 0);
  EXPECT_EQ(ms.macro_auto_coverage, 0);
}

// The docking layer's calls reach the panel: the count clamped to the
// slider's range.
TEST_F(models_panel, CoverageCountIsClampedOntoSamples) {
  struct coverage_case {
    int n, kept;
  } cases[] = {{1, 2}, {2, 2}, {57, 57}, {100, 100}, {500, 100}};
  for (const coverage_case &c : cases) {
    post_normal_coverage(c.n);
    EXPECT_EQ(gui_normal_samples(), c.kept) << c.n;
    gui_create_macrosampling();
    EXPECT_EQ(((Fl_Valuator *)sampling("Samples"))->value(), c.kept) << c.n;
  }
  EXPECT_TRUE(lesson_lines().empty()) << "the mirror posts nothing";
}

// Committing the assembly spawns models from the normals, which switches
// the normal display off: posted after the commit's own line and shown.
TEST_F(models_panel, CommitSwitchesTheNormalDisplayOff) {
  open_pair("2SNI");
  gui_create_macrosampling();
  set_toggle(sampling("Enable Sampling"), 1);
  std::string said;
  {
    message_capture out;
    press(sampling("Commit"));
    said = out.text();
  }
  EXPECT_GT(molecule[1].n_models, 1) << said;
  EXPECT_EQ(lesson_lines(), (std::vector<std::string>{"macro_normal_display 1", "activate_macro_model",
                                                      "macro_normal_display 0"}));
  EXPECT_EQ(((Fl_Button *)sampling("Enable Sampling"))->value(), 0);
  EXPECT_EQ(ms.macro_normal_display, 0);
  message_capture deleted;
  press(sampling("Delete"));
  EXPECT_EQ(molecule[1].n_models, 1) << deleted.text();
}

TEST_F(models_panel, BlockedDuringAJobButDismiss) {
  gui_create_model();
  gui_create_macrosampling();
  post_block_mode(1);
  for (const char *label : {"Enable Sampling", "Samples", "Match Chains", "Commit", "Delete"})
    EXPECT_FALSE(sampling(label)->active_r()) << label;
  EXPECT_TRUE(sampling("Dismiss")->active_r());
  EXPECT_TRUE(find_widget(gui_models_panel(), "Receptor Display")->active_r());
  EXPECT_FALSE(find_widget(gui_models_panel(), "Ligand Docking")->active_r());
  post_block_mode(0);
  EXPECT_TRUE(sampling("Commit")->active_r());
}

TEST_F(models_panel, PanelsOpenCloseAndReopen) {
  expect_opens_closes_reopens("Models", gui_models_panel);
  expect_opens_closes_reopens("Macro-Sampling", gui_macrosampling_panel);
  // Closing one leaves the other open.
  gui_models_panel()->do_callback();
  EXPECT_TRUE(gui_macrosampling_panel()->visible());
}
