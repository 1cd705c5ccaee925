// A window of 732 x 532 under Xvfb with the application set up, the graphics
// hooks installed and the bundled 1PPE pair at hand, for the scene and
// renderer tests.
#pragma once

#include <gtest/gtest.h>  // before X11

#include "../runtime/vok_capture.h"
#include "vok_clipping.h"
#include "vok_gl_server.h"
#include "vok_colours.h"
#include "vok_graphics_hooks.h"
#include "vok_jobs.h"
#include "vok_main.h"
#include "vok_mol.h"
#include "vok_molecule.h"
#include "vok_prim.h"
#include "vok_render.h"
#include "vok_scene.h"
#include "vok_scene_view.h"
#include "vok_state.h"

#include <cmath>
#include <string>

inline const std::string kPair = std::string(VOK_SOURCE_DIR) + "/examples/1PPE/1PPE_";

class SceneFixture : public ::testing::Test {
protected:
  static constexpr int kW = 732, kH = 532;
  static gl_server &server() {
    static gl_server s;
    return s;
  }
  static void SetUpTestSuite() {
    setenv("VOK_ROOT", VOK_SOURCE_DIR, 0);
    message_capture quiet;
    ASSERT_EQ(vok_setup(), 1);
    vok_graphics_install_hooks();
    if (!server().start(kW, kH)) server().stop();
  }
  static void TearDownTestSuite() {
    for (int i = 0; i < MOL_N_SLOTS; i++) close_molecule(&molecule[i]);
    if (server().ctx) vok_delete_primitives();
    server().stop();
  }
  void SetUp() override {
    ASSERT_NE(server().ctx, nullptr) << "no X server with GLX could be started (is Xvfb installed?)";
    app.batch_mode = 0;
    app.viewport_width = kW;
    app.viewport_height = kH;
    vok_reset_scene();
    gl_error();
  }
  void TearDown() override {
    for (int i = 0; i < MOL_N_SLOTS; i++) close_molecule(&molecule[i]);
    vok_clip_close();
    app.button_held = 0;
    EXPECT_EQ(gl_error(), (GLenum)GL_NO_ERROR);
  }
  // Opens what is asked of the pair (r receptor, l ligand) and opens the
  // scene, orthographic, without axes, score or backdrop.
  void open_pair(bool r = true, bool l = true) {
    message_capture quiet;
    if (r) {
      ASSERT_EQ(open_the_receptor((kPair + "r_u.pdb").c_str()), 1);
    }
    if (l) {
      ASSERT_EQ(open_the_ligand((kPair + "l_u.pdb").c_str()), 1);
    }
    app.projection_type = 0;
    app.display_axes = 0;
    app.display_score = 0;
    app.display_background = 0;
    app.toggle_fog = 0;
    vok_scene_setup();
  }
  // A hand-made docking solution of the pair (no search), shown: the
  // receptor turned and the ligand at r12 from it.
  static void show_hand_made_solution(float r12) {
    ASSERT_EQ(allocate_docking_solutions(&docking, 1), 1);
    docking.n_solutions = docking.n_clusters = 1;
    docking_solution &s = docking.solutions[0];
    s.receptor_beta = 0.8f, s.receptor_gamma = -1.2f;
    s.ligand_alpha = 2.1f, s.ligand_beta = 0.4f, s.ligand_gamma = 0.9f;
    s.r12 = r12;
    app.job_kind = 2;
    message_capture quiet;
    ASSERT_EQ(select_solution(0), 0);
  }
  // The receptor alone, space-filled, on black.
  void open_space_filled_receptor(void) {
    open_pair(true, false);
    molecule_slot &r = molecule[0];
    r.style.molecule_display = 0;
    r.solid.model_display = 1;
    r.solid.solid_style = 1;
    app.background_colour = vok_rgb_s2n("black");
  }
  // One mono frame into the back buffer.
  static void frame(int eye = 0) {
    draw_main_scene(eye);
    finish_main_scene();
  }
};

// Every vertex coordinate of a feedback run, in order.
inline std::vector<float> vertex_floats(const std::vector<feedback_item> &items) {
  std::vector<float> v;
  for (auto &it : items)
    if (it.token != GL_PASS_THROUGH_TOKEN) v.insert(v.end(), it.values.begin(), it.values.end());
  return v;
}
