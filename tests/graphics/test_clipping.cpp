// The clipping box: building, editing and committing planes, and clipping
// and drawing them under Xvfb with Mesa's software OpenGL.
//
// Expected plane equations are derived by hand in the comments beside them,
// with Rx, Ry, Rz right-handed: Rx(90) (x, y, z) = (x, -z, y),
// Ry(-90) (x, y, z) = (-z, y, x), Rz(-90) (x, y, z) = (y, -x, z).
#include <gtest/gtest.h>  // before X11
#include "vok_test_states.h"

#include "../runtime/vok_capture.h"
#include "vok_clipping.h"
#include "vok_gl_geom.h"
#include "vok_gl_server.h"
#include "vok_graphics_hooks.h"
#include "vok_state.h"
#include "vok_view.h"

#include <algorithm>
#include <cmath>

namespace {

gl_server server;
const int kSize = 64;
const double kTol = 1e-12;

void expect_plane(plane_eq got, plane_eq want, const char *what) {
  EXPECT_NEAR(got.a, want.a, kTol) << what;
  EXPECT_NEAR(got.b, want.b, kTol) << what;
  EXPECT_NEAR(got.c, want.c, kTol) << what;
  EXPECT_NEAR(got.d, want.d, kTol) << what;
}

rigid_transform deg_z(double deg) { return tf_rotz(deg * M_PI / 180); }
rigid_transform deg_y(double deg) { return tf_roty(deg * M_PI / 180); }

// Every test starts from a closed box.
class Clipping : public ::testing::Test {
protected:
  void SetUp() override { vok_clip_close(); }
  void TearDown() override { vok_clip_close(); }
};

// The box's faces of a fresh box of half-size 1: face i's kept side is the
// inside, at 0.6 from the centre.
const plane_eq kFaces[CLIP_PLANES] = {{-1, 0, 0, 0.6}, {1, 0, 0, 0.6}, {0, -1, 0, 0.6},
                                      {0, 1, 0, 0.6},  {0, 0, -1, 0.6}, {0, 0, 1, 0.6}};

plane_eq scaled(plane_eq e, double s) { return {e.a, e.b, e.c, e.d * s}; }
plane_eq reversed(plane_eq e) { return {-e.a, -e.b, -e.c, -e.d}; }

}  // namespace

// ---------------------------------------------------------------------------
// The box

// Corners at the size, faces pulled in to 0.6 of it; a second open keeps
// the box whatever its size, a close lets the next open build it anew, and
// so does a cancel with no current plane.
TEST_F(Clipping, FreshBoxHasFacesAtSixTenthsAndKeepsItUntilClosed) {
  const double s = 2.5;
  vok_clip_open(s);
  ASSERT_EQ(vok_clip_defined(), 1);
  EXPECT_EQ(vok_clip_display(), 1);
  EXPECT_EQ(vok_clip_current(), -1);
  for (int i = 0; i < CLIP_PLANES; i++) {
    expect_plane(vok_clip_equation(i), scaled(kFaces[i], s), "fresh");
    for (const point3 &q : vok_clip_plane(i)->plane_corners) {
      EXPECT_DOUBLE_EQ(std::fabs(q.x), s);
      EXPECT_DOUBLE_EQ(std::fabs(q.y), s);
      EXPECT_DOUBLE_EQ(std::fabs(q.z), s);
    }
  }
  vok_clip_hide();
  vok_clip_open(7.0);
  EXPECT_EQ(vok_clip_display(), 1);
  for (int i = 0; i < CLIP_PLANES; i++) expect_plane(vok_clip_equation(i), scaled(kFaces[i], s), "reopened");
  vok_clip_close();
  vok_clip_open(7.0);
  for (int i = 0; i < CLIP_PLANES; i++) expect_plane(vok_clip_equation(i), scaled(kFaces[i], 7.0), "rebuilt");
  vok_clip_scale(1);
  vok_clip_cancel(3.0);
  for (int i = 0; i < CLIP_PLANES; i++)
    expect_plane(vok_clip_equation(i), scaled(kFaces[i], 3.0), "cancelled");
}

// ---------------------------------------------------------------------------
// Edits

// A face turned, shifted and dragged stays where it was through the commit.
// Scene Rz(90), box of half-size 2, face 3: corners at y = -2, shifted in to
// y = -1.2, kept side (0, 1, 0).
//  - Activation maps it into the scene by Rz(-90): centre (0, -1.2, 0) ->
//    (-1.2, 0, 0), normal -> (1, 0, 0): x + 1.2 >= 0.
//  - The turn Rz(90) of the viewer's frame is about Rz(-90) (0, 0, 1) = z in
//    the scene's, about the centre: normal (1, 0, 0) -> (0, 1, 0) through
//    (-1.2, 0, 0): (0, 1, 0, 0).
//  - Shift 0.5 along the outward normal (-1, 0, 0) turned by Rz(90), i.e.
//    (0, -1, 0): the plane y = -0.5, (0, 1, 0, 0.5).
//  - The drag (dx, dy) = (0.5, 0.25) moves by Rz(-90) Ry(-90) (0.5, 0.25, 0)
//    = Rz(-90) (0, 0.25, 0.5) = (0.25, 0, 0.5): the equation stays, the
//    centre goes to (-1.2, 0, 0) + (0, -0.5, 0) + (0.25, 0, 0.5) =
//    (-0.95, -0.5, 0.5).
// Folding the turn about the origin instead of the centre would put the
// committed plane through Rz(90) (-1.2, -0.5, 0) = (0.5, -1.2, 0):
// (0, 1, 0, 1.2), a jump of 0.7.
TEST_F(Clipping, TurnedShiftedAndDraggedPlaneKeepsItsEquationThroughTheCommit) {
  const rigid_transform scene = deg_z(90);
  vok_clip_open(2.0);
  activate_clipping_plane(scene, 3, 1.0);
  ASSERT_EQ(vok_clip_current(), 3);
  expect_plane(vok_clip_equation(3), {1, 0, 0, 1.2}, "activated");
  vok_clip_rotate(scene, deg_z(90));
  expect_plane(vok_clip_equation(3), {0, 1, 0, 0}, "turned");
  vok_clip_shift(0.5);
  expect_plane(vok_clip_equation(3), {0, 1, 0, 0.5}, "shifted");
  vok_clip_translate_plane(scene, 0.5, 0.25);
  plane_eq before = vok_clip_equation(3);
  expect_plane(before, {0, 1, 0, 0.5}, "dragged");
  EXPECT_EQ(vok_clip_plane(3)->plane_edits, 1);

  vok_clip_commit();
  const clip_plane *p = vok_clip_plane(3);
  EXPECT_EQ(p->plane_edits, 0);
  EXPECT_EQ(p->plane_shifts.x, 0);
  expect_plane(vok_clip_equation(3), before, "committed");
  EXPECT_NEAR(p->plane_centres.x, -0.95, kTol);
  EXPECT_NEAR(p->plane_centres.y, -0.5, kTol);
  EXPECT_NEAR(p->plane_centres.z, 0.5, kTol);
  for (const point3 &q : p->plane_corners) EXPECT_NEAR(q.y, -0.5, kTol);
  // A second commit has nothing left to fold.
  vok_clip_commit();
  expect_plane(vok_clip_equation(3), before, "committed twice");
}

// A turn of the viewer's frame is carried into the scene's by the inverse
// scene rotation. Scene Rz(90), face 4 of a box of half-size 1: activated it
// stays (0, 0, -1, 0.6), centre (0, 0, 0.6). The viewer's Ry(90) is about
// Rz(-90) (0, 1, 0) = (1, 0, 0) in the scene: Rx(90) takes the normal to
// (0, 1, 0) through the centre, (0, 1, 0, 0). Carried the other way, by
// Rz(90), it would be Rx(-90) and (0, -1, 0, 0). With no current plane the
// turn goes to the box: its faces keep their places in the box's frame
// and are activated from where the turned box draws them.
TEST_F(Clipping, TurnsAreCarriedIntoTheScenesFrame) {
  const rigid_transform scene = deg_z(90);
  vok_clip_open(1.0);
  vok_clip_rotate(scene, deg_y(30));
  expect_plane(vok_clip_equation(4), kFaces[4], "box turned, face in its frame");
  EXPECT_NEAR(vok_clip_box_rotation().m[0][2], 0.5, kTol);  // Ry(30): sin 30
  // Activated from the turned box: the normal (0, 0, -1) goes by Ry(30) to
  // (-1/2, 0, -sqrt(3)/2), then by Rz(-90) to (0, 1/2, -sqrt(3)/2); the
  // face stays 0.6 from the box's centre.
  activate_clipping_plane(scene, 4, 1.0);
  expect_plane(vok_clip_equation(4), {0, 0.5, -std::sqrt(3.0) / 2, 0.6}, "activated from the turned box");
  vok_clip_close();
  vok_clip_open(1.0);
  activate_clipping_plane(scene, 4, 1.0);
  expect_plane(vok_clip_equation(4), {0, 0, -1, 0.6}, "activated");
  vok_clip_rotate(scene, deg_y(90));
  expect_plane(vok_clip_equation(4), {0, 1, 0, 0}, "turned");
}

// A marked activated plane moves with the current one; the current plane
// itself, once marked, moves against its outward normal.
TEST_F(Clipping, MarkedPlanesShiftWithTheCurrentOneKeepingASlab) {
  vok_clip_open(1.0);
  const rigid_transform I = tf_identity();
  activate_clipping_plane(I, 0, 1.0);  // x = 0.6, kept x <= 0.6
  activate_clipping_plane(I, 1, 1.0);  // x = -0.6, kept x >= -0.6, now current
  toggle_plane_marking(0);
  vok_clip_shift(0.25);
  // Current face 1 moves along its outward -x by 0.25: x = -0.85; marked
  // face 0 against its outward +x: x = 0.35. The slab keeps its width 1.2.
  expect_plane(vok_clip_equation(1), {1, 0, 0, 0.85}, "current");
  expect_plane(vok_clip_equation(0), {-1, 0, 0, 0.35}, "marked");
  toggle_plane_marking(1);
  vok_clip_shift(0.25);
  expect_plane(vok_clip_equation(1), {1, 0, 0, 0.6}, "current and marked");
}

// Exactly 1.05 and 0.95 about each plane's own centre, so a grow and a
// shrink do not cancel; the current plane alone, or every box face.
TEST_F(Clipping, ScalingIsExactlyFivePercentEachWay) {
  vok_clip_open(1.0);
  const point3 corner = vok_clip_plane(4)->plane_corners[0];  // (1, -1, 1), centre (0, 0, 1)
  ASSERT_EQ(corner.x, 1.0);
  vok_clip_scale(1);
  EXPECT_EQ(vok_clip_plane(4)->plane_corners[0].x, 1.05);
  EXPECT_EQ(vok_clip_plane(4)->plane_corners[0].z, 1.0);
  vok_clip_scale(0);
  EXPECT_DOUBLE_EQ(vok_clip_plane(4)->plane_corners[0].x, 0.9975);
  activate_clipping_plane(tf_identity(), 2, 1.0);
  double face4 = vok_clip_plane(4)->plane_corners[0].x;
  double before = vok_clip_plane(2)->plane_corners[0].x;
  vok_clip_scale(0);
  EXPECT_DOUBLE_EQ(vok_clip_plane(2)->plane_corners[0].x, 0.95 * before);
  EXPECT_EQ(vok_clip_plane(4)->plane_corners[0].x, face4);
}

// With no current plane only the box faces swap; the current plane alone
// otherwise.
TEST_F(Clipping, SwappingWithNoCurrentPlaneSwapsBoxFacesOnly) {
  vok_clip_open(1.0);
  activate_clipping_plane(tf_identity(), 0, 1.0);
  clear_current_plane();
  vok_clip_swap();
  expect_plane(vok_clip_equation(0), kFaces[0], "activated face");
  for (int i = 1; i < CLIP_PLANES; i++) expect_plane(vok_clip_equation(i), reversed(kFaces[i]), "box face");
  activate_clipping_plane(tf_identity(), 0, 1.0);
  vok_clip_swap();
  expect_plane(vok_clip_equation(0), reversed(kFaces[0]), "current");
  expect_plane(vok_clip_equation(1), reversed(kFaces[1]), "box face untouched");
}

// Enabling needs activation; a cancel steps back one stage at a time.
TEST_F(Clipping, EnablingAndCancelling) {
  vok_clip_open(1.0);
  toggle_current_plane();
  EXPECT_EQ(vok_clip_any_active(), 0) << "box faces are never enabled";
  activate_clipping_plane(tf_identity(), 5, 1.0);
  toggle_current_plane();
  EXPECT_EQ(vok_clip_any_active(), 1);
  vok_clip_shift(0.1);
  vok_clip_cancel(1.0);  // drops the pending shift
  expect_plane(vok_clip_equation(5), kFaces[5], "edits dropped");
  EXPECT_EQ(vok_clip_plane(5)->plane_enabled, 1);
  vok_clip_cancel(1.0);  // switches it off
  EXPECT_EQ(vok_clip_any_active(), 0);
  EXPECT_EQ(vok_clip_plane(5)->plane_status, 1);
  vok_clip_cancel(1.0);  // back to its box face
  EXPECT_EQ(vok_clip_plane(5)->plane_status, 0);
  EXPECT_EQ(vok_clip_current(), -1);
  activate_clipping_plane(tf_identity(), 5, 1.0);
  toggle_current_plane();
  vok_clip_close();
  EXPECT_EQ(vok_clip_any_active(), 0) << "a closed box clips nothing";
}

// The application's keys reach the box through its hooks: + grows, - shrinks.
TEST_F(Clipping, KeysOfTheViewScaleThroughTheHooks) {
  message_capture quiet;
  vok_init_state();
  vok_graphics_install_hooks();
  app.pointer_mode = 2;
  open_clipping_planes(1.0);
  vok_update_state(state_id("KEYBOARD_PLUS"));
  EXPECT_EQ(vok_clip_plane(0)->plane_corners[0].y, 1.05);
  vok_update_state(state_id("KEYBOARD_MINUS"));
  EXPECT_DOUBLE_EQ(vok_clip_plane(0)->plane_corners[0].y, 0.9975);
  vok_update_state(state_id("KEYBOARD_BACKSPACE"));
  expect_plane(vok_clip_equation(0), reversed(kFaces[0]), "swapped");
  vok_init_state();
}

// ---------------------------------------------------------------------------
// OpenGL

namespace {

class ClippingGL : public Clipping {
protected:
  static void SetUpTestSuite() {
    if (!server.start(kSize)) server.stop();
  }
  static void TearDownTestSuite() { server.stop(); }
  void SetUp() override {
    ASSERT_NE(server.ctx, nullptr) << "no X server with GLX could be started (is Xvfb installed?)";
    Clipping::SetUp();
    gl_ortho_view(1, 10);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glViewport(0, 0, kSize, kSize);
    gl_error();
  }
  void TearDown() override {
    disable_clipping_planes();
    Clipping::TearDown();
  }
};

// A white disc of radius 0.8 about the origin, drawn into the back buffer
// and read back: the number of lit pixels and of those right of the middle.
struct pixels {
  int lit = 0, right = 0;
};

pixels draw_disc(void) {
  glDrawBuffer(GL_BACK);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3f(1, 1, 1);
  glBegin(GL_TRIANGLE_FAN);
  glVertex3d(0, 0, 0);
  for (int k = 0; k <= 90; k++) glVertex3d(0.8 * std::cos(k * M_PI / 45), 0.8 * std::sin(k * M_PI / 45), 0);
  glEnd();
  std::vector<unsigned char> rgb = read_pixels(kSize, kSize);
  pixels n;
  for (int y = 0; y < kSize; y++)
    for (int x = 0; x < kSize; x++)
      if (rgb[3 * (y * kSize + x)] > 128) n.lit++, n.right += x >= kSize / 2;
  return n;
}

}  // namespace

// The face x = 0.6 of a box of half-size 1, shifted in by 0.6 to pass
// through the disc's centre and enabled, keeps the half x <= 0: half the
// disc's pixels go, within 5 % (the column on the cut is one in 64), and
// none of those left lie right of the middle.
TEST_F(ClippingGL, PlaneThroughTheCentreRemovesHalfTheDisc) {
  pixels whole = draw_disc();
  ASSERT_GT(whole.lit, 1000);
  vok_clip_open(1.0);
  activate_clipping_plane(tf_identity(), 0, 1.0);
  vok_clip_shift(-0.6);
  toggle_current_plane();
  apply_clipping_planes();
  EXPECT_EQ(enabled_clipping_planes(), 1);
  double eq[4];
  glGetClipPlane(GL_CLIP_PLANE0, eq);
  EXPECT_NEAR(eq[0], -1, 1e-6);
  EXPECT_NEAR(eq[3], 0, 1e-6);
  GLboolean two_sided = GL_FALSE;
  glGetBooleanv(GL_LIGHT_MODEL_TWO_SIDE, &two_sided);
  EXPECT_TRUE(two_sided);
  pixels cut = draw_disc();
  EXPECT_NEAR((double)cut.lit / whole.lit, 0.5, 0.05);
  EXPECT_EQ(cut.right, 0);
  disable_clipping_planes();
  EXPECT_EQ(enabled_clipping_planes(), 0);
  EXPECT_EQ(draw_disc().lit, whole.lit);
  EXPECT_EQ(gl_error(), (GLenum)GL_NO_ERROR);
}

// Applying with planes defined but none enabled still marks clipping in
// force; with no box nothing happens.
TEST_F(ClippingGL, ApplyingWithNoneEnabled) {
  apply_clipping_planes();
  EXPECT_EQ(enabled_clipping_planes(), 0);
  vok_clip_open(1.0);
  apply_clipping_planes();
  EXPECT_EQ(enabled_clipping_planes(), 1);
  EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0));
}

// The outlines: the box fixed to the viewer at 0.6 of its size times the
// scale, whatever the scene's turn; the current plane wide and in its own
// colour; a marked face not drawn; in selection mode each plane its name.
TEST_F(ClippingGL, OutlinesOfTheBoxAndTheCurrentPlane) {
  vok_clip_open(1.0);
  const rigid_transform scene = deg_y(30);
  glPushMatrix();
  vok_gl_mult_tf(scene);  // the renderer draws under the scene's turn
  auto items = feedback([&] { draw_clipping_planes(scene, 3, 4, 5, 0.5); });
  glPopMatrix();
  // Faces 0 and 1 lie at x = +-0.6 x 0.5 in a view of +-1 over 64 pixels,
  // 9.6 pixels from the middle; the others' corners at x = +-0.5, 16.
  std::vector<float> xs;
  for (auto &it : items)
    if (it.token == GL_LINE_TOKEN || it.token == GL_LINE_RESET_TOKEN)
      for (int k = 0; k < 6; k += 3) xs.push_back(std::fabs(it.values[k] - kSize / 2.0f));
  ASSERT_FALSE(xs.empty());
  for (float x : xs) EXPECT_TRUE(std::fabs(x - 9.6f) < 1e-3 || std::fabs(x - 16.0f) < 1e-3) << x;
  EXPECT_NE(std::count_if(xs.begin(), xs.end(), [](float x) { return std::fabs(x - 9.6f) < 1e-3; }), 0);
  EXPECT_EQ(count(items, GL_POLYGON_TOKEN), 0) << "no plane is current: outlines only";

  // The box turned so that no face is seen edge on, face 0's outside
  // towards the viewer; face 1 marked, face 0 current.
  vok_clip_rotate(tf_identity(), tf_tftf(deg_y(-40), tf_rotx(25 * M_PI / 180)));
  toggle_plane_marking(1);
  activate_clipping_plane(tf_identity(), 0, 0.4);
  items = feedback([&] { draw_clipping_planes(tf_identity(), 3, 4, 5, 0.4); });
  std::vector<float> tokens = passed(items);
  int wide = 0, thin = 0;
  for (size_t k = 0; k + 1 < tokens.size(); k++)
    if (tokens[k] == VOK_TOKEN_LINEWIDTH) (tokens[k + 1] == 2.0f ? wide : thin)++;
  EXPECT_EQ(wide, 1) << "the current plane alone";
  EXPECT_EQ(thin, 4) << "the marked box face is not drawn";
  EXPECT_GT(count(items, GL_POLYGON_TOKEN), 0) << "the current plane is filled in front";

  auto hits = select_hits([] { draw_clipping_planes(tf_identity(), 3, 4, 5, 1.0); });
  std::vector<int> names;
  for (const hit_record &h : hits) {
    EXPECT_EQ(h.names.size(), 1u);
    if (!h.names.empty()) names.push_back((int)h.names[0]);
  }
  EXPECT_EQ(names, (std::vector<int>{0, 2, 3, 4, 5}));
  EXPECT_EQ(gl_error(), (GLenum)GL_NO_ERROR);
}

// A box of size 0 (no world scale yet) has only zero-length normals: every
// edit, the commit, clipping and drawing stay finite and error-free.
TEST_F(ClippingGL, ZeroSizeBoxDrawsNoNaN) {
  vok_clip_open(0.0);
  const rigid_transform scene = deg_z(20);
  activate_clipping_plane(scene, 2, 1.0);
  vok_clip_rotate(scene, deg_y(40));
  vok_clip_shift(1.0);
  vok_clip_translate_plane(scene, 0.1, 0.2);
  vok_clip_scale(1);
  toggle_current_plane();
  toggle_plane_marking(-1);
  for (int i = 0; i < CLIP_PLANES; i++) {
    plane_eq e = vok_clip_equation(i);
    EXPECT_TRUE(std::isfinite(e.a) && std::isfinite(e.b) && std::isfinite(e.c) && std::isfinite(e.d)) << i;
  }
  vok_clip_commit();
  for (const point3 &q : vok_clip_plane(2)->plane_corners)
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z));
  toggle_plane_marking(-1);
  auto items = feedback([&] {
    apply_clipping_planes();
    draw_clipping_planes(scene, 3, 4, 5, 1.0);
    disable_clipping_planes();
  });
  EXPECT_TRUE(finite_vertices(items));
  EXPECT_GT(items.size(), 0u);
  EXPECT_EQ(gl_error(), (GLenum)GL_NO_ERROR);
}
