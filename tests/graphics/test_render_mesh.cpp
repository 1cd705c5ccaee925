// The renderer's mesh display list and the unit sphere mesh, drawn under
// Xvfb with Mesa's software OpenGL and read back as feedback.
#include <gtest/gtest.h>  // before X11

#include "../runtime/vok_capture.h"
#include "../surface/surface_slot.h"
#include "vok_draw_hooks.h"
#include "vok_general_state.h"
#include "vok_gl_server.h"
#include "vok_graphics_hooks.h"
#include "vok_mesh.h"
#include "vok_mesh_ramps.h"
#include "vok_prim.h"
#include "vok_render_mesh.h"
#include "vok_surface_hooks.h"

#include <cmath>

namespace {

gl_server server;
const int kRoom = 1 << 20;

class RenderMesh : public ::testing::Test {
protected:
  molecule_slot &slot = *vok_molecule_slots();
  static void SetUpTestSuite() {
    vok_surface_install_hooks();
    vok_graphics_install_hooks();
    if (!server.start(64)) server.stop();
  }
  static void TearDownTestSuite() { server.stop(); }
  void SetUp() override {
    ASSERT_NE(server.ctx, nullptr) << "no X server with GLX could be started (is Xvfb installed?)";
    vok_general_state_init();
    vok_make_mramps();
    gl_ortho_view(4, 50);
    make_molecule(&slot, {{"CA", {0, 0, 0}, 1.6f, ' ', 1, 'A'}});
    slot.mesh = {1, 0, 0, 0.5, 1.0, 0.0, 1.4, 1.4, 1, 0, 1, 0, 0, 1.0};
  }
  void TearDown() override {
    delete_mesh_dlist(&slot);
    close_molecule(&slot);
  }
  std::vector<feedback_item> render() {
    message_capture quiet;
    return feedback([this] { render_slot_mesh(&slot, 0); }, kRoom);
  }
};

}  // namespace

// The first frame compiles the list at the scene's line width and draws it;
// later frames replay it unchanged, even when the surface's colours changed
// under it, until the list is dropped.
TEST_F(RenderMesh, ListIsCompiledOnceAndRebuiltWhenDropped) {
  gs.projection_scale = 2.5f;
  auto first = render();
  ASSERT_NE(slot.mesh_list, 0u);
  EXPECT_EQ(slot.mesh_built, 1);
  int triangles = slot.surfaces[SURFACE_SHOWN].n_triangles;
  ASSERT_GT(triangles, 50);
  EXPECT_EQ(count(first, GL_POLYGON_TOKEN), triangles);
  std::vector<float> tokens = passed(first);
  ASSERT_GE(tokens.size(), 2u);
  EXPECT_EQ(tokens[0], (float)VOK_TOKEN_LINEWIDTH);
  EXPECT_EQ(tokens[1], 2.5f);
  unsigned int list = slot.mesh_list;
  slot.mesh.mesh_style = 3;  // not seen until the list is dropped
  auto again = render();
  EXPECT_EQ(slot.mesh_list, list);
  EXPECT_EQ(count(again, GL_POLYGON_TOKEN), triangles);
  EXPECT_EQ(count(again, GL_POINT_TOKEN), 0);
  delete_mesh_dlist(&slot);
  EXPECT_EQ(slot.mesh_list, 0u);
  auto points = render();
  EXPECT_EQ(count(points, GL_POINT_TOKEN), slot.surfaces[SURFACE_SHOWN].n_vertices);
  EXPECT_EQ(count(points, GL_POLYGON_TOKEN), 0);
}

// The display switch, and the culling and blending switches restored after.
TEST_F(RenderMesh, SwitchesAndRestoredState) {
  slot.mesh.mesh_display = 0;
  EXPECT_TRUE(render().empty());
  EXPECT_EQ(slot.mesh_list, 0u);
  slot.mesh.mesh_display = 1;
  slot.mesh.mesh_culling = 1;
  slot.mesh.mesh_transparency = 1;
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  // Culling drops the back half of a closed surface.
  int culled = count(render(), GL_POLYGON_TOKEN);
  int all = slot.surfaces[SURFACE_SHOWN].n_triangles;
  EXPECT_GT(culled, all / 3);
  EXPECT_LT(culled, 2 * all / 3);
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  // An active clipping plane keeps the back faces.
  slot.mesh.mesh_culling = 1;
  EXPECT_EQ(count(feedback([this] { render_slot_mesh(&slot, 1); }, kRoom), GL_POLYGON_TOKEN), all);
}

// The unit sphere mesh through the docking layer's hook: nothing before it
// is built; then each node's triangle as three lines, every end on the unit
// sphere, even when the mesh of that order was current at another radius.
TEST(UnitMesh, DrawnThroughTheDockingHook) {
  if (!server.start(64)) {
    server.stop();
    GTEST_FAIL() << "no X server with GLX could be started (is Xvfb installed?)";
  }
  vok_graphics_install_hooks();
  gl_ortho_view(2, 2);
  vok_delete_primitives();
  EXPECT_TRUE(feedback([] { vok_draw_unit_mesh(); }).empty());
  vok_open_mesh(1, 0.0, 7.5);  // 80 nodes on a sphere of radius 7.5
  prim_create_unit_mesh(1);
  auto items = feedback([] { vok_draw_unit_mesh(); }, kRoom);
  EXPECT_EQ(count(items, GL_POLYGON_TOKEN), 0);
  EXPECT_EQ(count(items, GL_LINE_TOKEN), 3 * vok_nnodes());
  // Window coordinates of the 64-pixel view over -2..2: 16 pixels an
  // Angstrom about the centre, depth 0..1 over z = 2..-2.
  double worst = 0.0;
  for (auto &it : items)
    for (int c = 0; c < 2 && it.token != GL_PASS_THROUGH_TOKEN; c++) {
      double x = (it.values[3 * c] - 32) / 16, y = (it.values[1 + 3 * c] - 32) / 16;
      double z = 2 - 4 * it.values[2 + 3 * c];
      worst = std::fmax(worst, std::fabs(std::sqrt(x * x + y * y + z * z) - 1.0));
    }
  EXPECT_LT(worst, 1e-3);
  vok_delete_primitives();
  vok_set_unit_mesh_hook(nullptr);
  vok_close_mesh();
  server.stop();
}
