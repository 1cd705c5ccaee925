// What the window shows of the core, in-process: the hooks the window and
// the graphics layer install (one table, checked), and the widgets and
// styles that follow the program through them: the redraw a re-clustering
// asks for, the separation slider, the normal slider of the clipping-plane
// edit, the origins of the origin-edit mode, the model panel and the
// solution browser, and the scene an opened complex is drawn in.
#include "panel_fixture.h"  // gtest before X11

#include "vok_dock_panel.h"
#include "vok_docking_settings.h"
#include "vok_hook_check.h"
#include "vok_jobs.h"
#include "vok_model.h"
#include "vok_models_panel.h"
#include "vok_orient_panel.h"
#include "vok_pointer.h"
#include "vok_post.h"

#include <FL/Fl_Choice.H>
#include <FL/Fl_Valuator.H>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const std::string k1PPE = std::string(VOK_SOURCE_DIR) + "/examples/1PPE/1PPE_";
const std::string k2SNI = std::string(VOK_SOURCE_DIR) + "/examples/2SNI/2SNI_";

struct WindowHooks : panel_test {
  void TearDown() override {
    vok_update_state(kw("POINTER_MODE"), 1);
    {
      message_capture quiet;
      post0("CLOSE_ALL");
    }
    panel_test::TearDown();
  }
  static void open(const char *keyword, const std::string &path) {
    message_capture quiet;
    post_text(kw(keyword), path.c_str());
  }
  static void open_pair(const std::string &base) {
    open("OPEN_RECEPTOR", base + "r_b-matched.pdb");
    open("OPEN_LIGAND", base + "l_b-matched.pdb");
  }
  static double separation_shown(void) { return ((Fl_Valuator *)gui_display_widget("R12"))->value(); }
};

}  // namespace

// Every hook of the table is installed once the window is set up, and one
// put back to its default is reported by name with its installer.
TEST_F(WindowHooks, EveryHookOfTheTableIsInstalledAndAForgottenOneIsNamed) {
  {
    message_capture said;
    EXPECT_EQ(gui_check_hooks(), 0) << said.text();
  }
  std::vector<std::string> names;
  for (int i = 0; i < gui_hook_count(); i++) {
    names.push_back(gui_hook_name(i));
    EXPECT_NE(std::string(gui_hook_installer(i)), "") << names.back();
  }
  for (const char *name : {"job_view_hooks.redraw", "job_view_hooks.distance_value", "pointer_hooks.plane_normals",
                           "post_redraw", "unit_mesh_hook", "open_clipping_planes"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name << " not in the table";

  const job_view_hooks installed = *vok_job_view_hooks();
  job_view_hooks forgotten = installed;
  forgotten.redraw = nullptr;
  vok_set_job_view_hooks(&forgotten);
  message_capture said;
  int missing = gui_check_hooks();
  vok_set_job_view_hooks(&installed);
  EXPECT_EQ(missing, 1);
  EXPECT_NE(said.text().find("job_view_hooks.redraw"), std::string::npos) << said.text();
  EXPECT_NE(said.text().find("gui_install_shell_hooks"), std::string::npos) << said.text();
}

// A clustering setting re-clusters and asks the window for a frame, with
// solutions or without.
TEST_F(WindowHooks, ClusteringSettingAsksForAFrame) {
  gui_process_events(-1);  // what was asked before
  vok_update_state(kw("DOCKING_CLUSTER_THRESHOLD"), cs.cluster_threshold + 1.0);
  EXPECT_EQ(gui_process_events(-1), 1) << "no redraw asked for";
}

// The "R:" slider shows the separation: after opening, after a change of
// it, and as the job's solutions place the ligand.
TEST_F(WindowHooks, SeparationSliderShowsTheSeparation) {
  open_pair(k1PPE);
  ASSERT_GT(app.molecule_separation, 1.0);
  EXPECT_NEAR(separation_shown(), app.molecule_separation, 1e-9);
  vok_update_state(kw("MOLECULE_SEPARATION"), 31.5);
  EXPECT_NEAR(separation_shown(), 31.5, 1e-9);
  // A solution's placement: select_solution shows its R12.
  app.start_separation = 27.25;
  select_solution(-1);
  EXPECT_NEAR(separation_shown(), 27.25, 1e-9);
}

// The normal slider is up while the clipping planes are edited, and moves
// them along their normals; it goes with the edit when no plane clips.
TEST_F(WindowHooks, NormalSliderComesWithTheClippingPlaneEdit) {
  open_pair(k1PPE);
  Fl_Widget *slider = gui_display_widget("MoveNormal");
  ASSERT_NE(slider, nullptr);
  EXPECT_FALSE(slider->visible());
  {
    message_capture quiet;
    vok_update_state(kw("POINTER_MODE"), 2);
  }
  EXPECT_TRUE(slider->visible());
  set_valuator(slider, 20);
  std::vector<std::string> lines = lesson_lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("move_normal 0.2", 0), 0u) << lines.back();
  vok_update_state(kw("POINTER_MODE"), 1);
  EXPECT_FALSE(slider->visible());
}

// The origin-edit mode shows every molecule's origin, and the orientation
// panel's switch says so.
TEST_F(WindowHooks, OriginEditModeShowsTheOrigins) {
  open_pair(k1PPE);
  gui_create_orientation();
  Fl_Button *toggle = (Fl_Button *)gui_orientation_widget("Show Molecular Origin");
  ASSERT_NE(toggle, nullptr);
  ASSERT_EQ(toggle->value(), 0);
  {
    message_capture quiet;
    vok_update_state(kw("POINTER_MODE"), 5);
  }
  EXPECT_EQ(molecule[0].style.molecular_origin, 1);
  EXPECT_EQ(molecule[1].style.molecular_origin, 1);
  EXPECT_EQ(toggle->value(), 1);
  gui_orientation_panel()->hide();
}

// Opening a complex puts the scene back where the pair sits.
TEST_F(WindowHooks, OpeningTheComplexResetsTheSceneTranslation) {
  open_pair(k1PPE);
  app.scene_translation = tf_v(v_make(3.0, -2.0, 5.0));
  open("OPEN_COMPLEX", k1PPE + "target.pdb");
  ASSERT_TRUE(molecule[2].loaded);
  point3 at = pt_tfpt(app.scene_translation, pt_make(0, 0, 0));
  EXPECT_NEAR(at.x, 0.0, 1e-12);
  EXPECT_NEAR(at.y, 0.0, 1e-12);
  EXPECT_NEAR(at.z, 0.0, 1e-12);
}

// An open model panel names the models of the molecule just opened, not
// those of the one it replaced.
TEST_F(WindowHooks, OpeningAMoleculeRebuildsTheModelMenus) {
  open_pair(k1PPE);
  gui_create_model();
  auto first_row = [](const char *label) {
    Fl_Choice *c = (Fl_Choice *)find_widget(gui_models_panel(), label);
    return c && c->menu() && c->menu()[0].text ? std::string(c->menu()[0].text) : std::string();
  };
  std::string was = first_row("Receptor Display");
  open("OPEN_RECEPTOR", k2SNI + "r_u.pdb");
  std::string now = vok_model_name(&molecule[0], 0);
  ASSERT_NE(now, was) << "the two receptors' models share a name";
  EXPECT_EQ(first_row("Receptor Display"), now);
  EXPECT_EQ(first_row("Receptor Docking"), now);
  gui_models_panel()->hide();
}

// A number posted by the docking panel's slider that shows no new solution
// (no docking done) puts the slider back to the number on view.
TEST_F(WindowHooks, SolutionSliderGoesBackWhenNoSolutionIsShown) {
  gui_create_docking();
  search_panel *p = gui_docking_panel();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(app.job_kind, 0);
  post_docking_max(10);
  set_valuator(p->soln, 4);
  EXPECT_EQ(lesson_lines().back(), "view_docking_solution 4");
  EXPECT_EQ(p->soln->value(), 0);
  post_docking_max(-1);
  p->panel->hide();
}
