// The main scene renderer under Xvfb: projections for each eye, bad views,
// lists, lights, fog, the drag rule and the overlay texts.
#include "scene_fixture.h"

#include "vok_cmd.h"
#include "vok_colours.h"
#include "vok_gl.h"
#include "vok_jobs.h"
#include "vok_mesh_ramps.h"
#include "vok_reports.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

class Render : public SceneFixture {};

using matrix = std::array<double, 16>;

// The projection matrix that setup_main_projection loads for an eye.
matrix projection_for(int eye) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  setup_main_projection(eye);
  matrix m;
  glGetDoublev(GL_PROJECTION_MATRIX, m.data());
  glMatrixMode(GL_MODELVIEW);
  return m;
}

// glFrustum's matrix, written out (OpenGL's reference form).
matrix frustum(double l, double r, double b, double t, double n, double f) {
  matrix m{};
  m[0] = 2 * n / (r - l);
  m[5] = 2 * n / (t - b);
  m[8] = (r + l) / (r - l);
  m[9] = (t + b) / (t - b);
  m[10] = -(f + n) / (f - n);
  m[11] = -1;
  m[14] = -2 * f * n / (f - n);
  return m;
}

// GL keeps its matrices in single precision: tol is relative to the entry.
void expect_matrix(const matrix &a, const matrix &b, double tol, const char *what) {
  for (int i = 0; i < 16; i++) EXPECT_NEAR(a[i], b[i], tol * std::max(1.0, std::fabs(b[i]))) << what << " entry " << i;
}

// A view volume of 20 x 14 at near 40, far 80 (mid 60), zoom 1.
void set_volume(void) {
  float o[6] = {-10, 10, -7, 7, 732, 532};
  for (int i = 0; i < 6; i++) app.ortho_width[i] = o[i];
  app.z_near_far[0] = 40, app.z_near_far[1] = 80;
  app.zoom_factor = 1.0;
  app.pixel_parallax = 7.0f;
}

bool all_finite(const std::vector<float> &v) {
  for (float x : v)
    if (!std::isfinite(x)) return false;
  return true;
}

}  // namespace

TEST_F(Render, PerspectiveFrustaForEachEye) {
  set_volume();
  app.projection_type = 1;
  app.no_logo = 1;
  const double k = 40.0 / 60.0, hw = 10, ht = k * 7, s = 10 * 7.0 / 732;
  matrix mono = frustum(-k * hw, k * hw, -ht, ht, 40, 80);
  app.enable_parallax = 0;
  for (int eye : {-1, 0, 1}) {
    app.projection_width = 99;
    expect_matrix(projection_for(eye), mono, 1e-6, "parallax off");
    EXPECT_EQ(app.projection_width, 0.0f);
  }
  app.enable_parallax = 1;
  expect_matrix(projection_for(0), mono, 1e-6, "mono");
  expect_matrix(projection_for(-1), frustum(k * (s - hw), k * (hw + s), -ht, ht, 40, 80), 1e-6, "left");
  EXPECT_NEAR(app.projection_width, s, 1e-6);
  expect_matrix(projection_for(1), frustum(-k * (hw + s), k * (hw - s), -ht, ht, 40, 80), 1e-6, "right");
  EXPECT_NEAR(app.projection_width, s, 1e-6);
  app.enable_parallax = 0;
}

TEST_F(Render, OrthographicStereoKeepsTheVolume) {
  set_volume();
  app.projection_type = 0;
  app.enable_parallax = 1;
  matrix mono = projection_for(0);
  EXPECT_EQ(app.projection_width, 0.0f);
  for (int eye : {-1, 1}) {
    expect_matrix(projection_for(eye), mono, 0.0, "ortho eye");
    EXPECT_NEAR(app.projection_width, 10 * 7.0 / 732, 1e-6);
  }
  app.enable_parallax = 0;
}

// A view of no width counts as square for the parallax; a volume of no size
// loads nothing. Neither draws a NaN or raises a GL error.
TEST_F(Render, BadViewsDrawNoNaN) {
  open_pair();
  app.projection_type = 1;
  app.enable_parallax = 1;
  app.display_score = 1;
  app.display_axes = 2;
  struct view_case {
    const char *name;
    int w, h;
    float ortho[4];
  } cases[] = {
      {"zero width", 0, 532, {-10, 10, -7, 7}},
      {"zero height", 732, 0, {-10, 10, -7, 7}},
      {"no window", 0, 0, {-10, 10, -7, 7}},
      {"flat volume", 732, 532, {0, 0, -7, 7}},
  };
  for (auto &c : cases) {
    app.viewport_width = c.w, app.viewport_height = c.h;
    for (int i = 0; i < 4; i++) app.ortho_width[i] = c.ortho[i];
    for (int eye : {-1, 0, 1}) {
      auto items = feedback([eye] { draw_main_scene(eye); }, 1 << 22);
      EXPECT_TRUE(all_finite(vertex_floats(items))) << c.name << " eye " << eye;
      EXPECT_TRUE(std::isfinite(app.projection_width)) << c.name;
      EXPECT_EQ(gl_error(), (GLenum)GL_NO_ERROR) << c.name << " eye " << eye;
    }
  }
  app.enable_parallax = 0;
  app.display_score = 0;
  app.display_axes = 0;
}

TEST_F(Render, SlotWithoutDisplayFlagsBuildsNoList) {
  open_pair();
  molecule_slot &r = molecule[0];
  r.style.molecule_display = 0;
  r.solid.model_display = 0;
  r.cartoon.display_cartoon = 0;
  delete_atom_dlist(&r);
  frame();
  EXPECT_EQ(r.atom_list[0], 0u);
  EXPECT_EQ(r.atom_list[1], 0u);
  EXPECT_EQ(r.cartoon_list, 0u);
  EXPECT_EQ(r.mesh_list, 0u);
  EXPECT_EQ(r.dots_list, 0u);
  EXPECT_EQ(r.gnome_list, 0u);
  EXPECT_NE(molecule[1].atom_list[0], 0u);  // the ligand's wireframe is shown
}

// The lights are loaded each frame: a new diffuse colour shows at once while
// the solid model's list stays the one built first.
TEST_F(Render, LightChangeShowsWithoutRebuild) {
  open_space_filled_receptor();
  molecule_slot &r = molecule[0];
  frame();
  unsigned list = r.atom_list[1];
  ASSERT_NE(list, 0u);
  auto lit = read_pixels(kW, kH);
  const double dark[3] = {0.2, 0.2, 0.2};
  vok_light_diffuse(dark);
  frame();
  auto dim = read_pixels(kW, kH);
  const double bright[3] = {0.95, 0.95, 0.95};
  vok_light_diffuse(bright);
  EXPECT_EQ(r.atom_list[1], list);
  long sum_lit = 0, sum_dim = 0;
  for (size_t i = 0; i < lit.size(); i++) sum_lit += lit[i], sum_dim += dim[i];
  EXPECT_LT(sum_dim, sum_lit * 0.7);
}

TEST_F(Render, FogDarkensFarPixels) {
  open_pair(true, false);
  molecule_slot &r = molecule[0];
  r.solid.model_display = 1;
  r.solid.solid_style = 1;
  app.background_colour = vok_rgb_s2n("black");
  auto brightness = [] {
    frame();
    auto px = read_pixels(kW, kH);
    long s = 0;
    for (unsigned char c : px) s += c;
    return s;
  };
  app.toggle_fog = 0;
  long clear = brightness();
  app.toggle_fog = 1;
  long fogged = brightness();
  app.toggle_fog = 0;
  EXPECT_LT(fogged, clear * 0.9);
}

// While a button is held without motion fill only the wireframe lists are
// drawn (lines, no polygons); the transparent mesh drawn before the drag is
// marked stale and rebuilt once on release.
TEST_F(Render, DragDrawsWireframeAndRebuildsTransparentMeshOnce) {
  open_pair(true, false);
  molecule_slot &r = molecule[0];
  r.style.molecule_display = 0;
  r.cartoon.display_cartoon = 1;
  r.mesh.mesh_display = 1;
  r.mesh.mesh_transparency = 1;
  app.display_axes = 0;
  {
    message_capture quiet;
    frame();
  }
  unsigned mesh = r.mesh_list;
  ASSERT_NE(mesh, 0u);
  app.button_held = 1;
  app.motion_fill = 0;
  auto items = feedback([] { draw_main_scene(0); }, 1 << 22);
  EXPECT_GT(count(items, GL_LINE_TOKEN), 0);
  EXPECT_EQ(count(items, GL_POLYGON_TOKEN), 0);
  finish_main_scene();
  EXPECT_EQ(r.mesh_list, mesh);  // still held: kept
  app.button_held = 0;
  finish_main_scene();
  EXPECT_EQ(r.mesh_list, 0u);
  EXPECT_EQ(r.mesh_stale, 0);
  {
    message_capture quiet;
    frame();
  }
  EXPECT_NE(r.mesh_list, 0u);
  unsigned rebuilt = r.mesh_list;
  frame();
  EXPECT_EQ(r.mesh_list, rebuilt);
  r.mesh.mesh_display = 0;
  r.cartoon.display_cartoon = 0;
}

// Each test object is drawn as itself: the list of the one shown before
// goes when another is opened, either way round.
TEST_F(Render, SwitchingTestObjectsShowsTheNewOne) {
  auto drawn = [] { return vertex_floats(feedback([] { draw_main_scene(0); }, 1 << 22)); };
  message_capture quiet;
  setup_mesh(8);
  vok_run_cmd("OPEN_TEST", nullptr, nullptr, nullptr, nullptr, nullptr);
  auto mesh = drawn();
  vok_run_cmd("OPEN_CUBE", nullptr, nullptr, nullptr, nullptr, nullptr);
  auto cube = drawn();
  vok_run_cmd("OPEN_TEST", nullptr, nullptr, nullptr, nullptr, nullptr);
  auto mesh_again = drawn();
  ASSERT_GT(mesh.size(), 100u);
  ASSERT_GT(cube.size(), 100u);
  EXPECT_NE(cube, mesh) << "the cube showed the test shape";
  EXPECT_EQ(mesh_again, mesh) << "the test shape showed the cube";
  app.no_logo = 1;
}

// With the logo dismissed nothing of the scene is drawn but the plane
// outlines and the overlay.
TEST_F(Render, DismissedLogoShowsOnlyPlanesAndOverlay) {
  open_pair();
  app.no_logo = -2;
  auto without = feedback([] { draw_main_scene(0); }, 1 << 22);
  EXPECT_EQ(count(without, GL_LINE_TOKEN), 0);
  EXPECT_EQ(count(without, GL_POLYGON_TOKEN), 0);
  vok_clip_open(30.0);
  auto with = feedback([] { draw_main_scene(0); }, 1 << 22);
  EXPECT_GT(count(with, GL_LINE_TOKEN), 0);
  app.no_logo = 1;
}

// The texts of a feedback run: each VOK_TOKEN_TEXT pass-through, its word
// count and the words, four characters each, the first in the top byte.
static std::vector<std::string> feedback_texts(const std::vector<feedback_item> &items) {
  std::vector<float> v = passed(items);
  std::vector<std::string> texts;
  for (size_t k = 0; k + 1 < v.size(); k++) {
    if ((int)v[k] != VOK_TOKEN_TEXT) continue;
    size_t n = (size_t)v[k + 1];
    std::string t;
    for (size_t w = 0; w < n && k + 2 + w < v.size(); w++) {
      uint32_t bits;
      std::memcpy(&bits, &v[k + 2 + w], sizeof bits);
      for (int j = 0; j < 4; j++)
        if (char c = (char)(bits >> (24 - 8 * j))) t += c;
    }
    texts.push_back(t);
    k += 1 + n;
  }
  return texts;
}

// With the score shown (DISPLAY_SCORE 1) and a hand-made solution on show,
// the overlay's frame rate and both solution texts reach feedback as text
// tokens; DISPLAY_SCORE 0 sends none.
TEST_F(Render, ScoreTextsArriveAsTextTokens) {
  open_pair();
  ASSERT_EQ(allocate_docking_solutions(&docking, 1), 1);
  docking.n_solutions = docking.n_clusters = 1;
  docking.solutions[0].r12 = 30.0f;
  docking.solutions[0].e_total = -123.25f;
  app.job_kind = 2;
  {
    message_capture quiet;
    ASSERT_EQ(select_solution(0), 0);
    vok_run_cmd("DISPLAY_SCORE", "1", nullptr, nullptr, nullptr, nullptr);
  }
  ASSERT_EQ(app.display_score, 1);
  auto texts = feedback_texts(feedback([] { draw_main_scene(0); }, 1 << 22));
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].rfind("Frame Rate: ", 0), 0u) << texts[0];
  EXPECT_EQ(texts[1].rfind("Cluster: 1 Solution: 1 ", 0), 0u) << texts[1];
  EXPECT_EQ(texts[2].rfind("Etotal: -123.25 ", 0), 0u) << texts[2];
  {
    message_capture quiet;
    vok_run_cmd("DISPLAY_SCORE", "0", nullptr, nullptr, nullptr, nullptr);
    select_solution(-1);
  }
  EXPECT_TRUE(feedback_texts(feedback([] { draw_main_scene(0); }, 1 << 22)).empty());
  delete_docking_solutions(&docking);
  app.job_kind = 0;
}

// Score lines break only before a field ("Name:"), at the last field that
// keeps the line within the room; measured here at 10 pixels a byte.
TEST(OverlayBreaks, LinesBreakBeforeTheLastFieldThatFits) {
  vok_gl_set_text_width_hook([](const char *, int n) { return 10.0 * n; });
  const struct {
    const char *what;
    const char *text;
    double room;
    int max;
    std::vector<int> starts;
  } cases[] = {
      {"fits", "Cluster: 1 Solution: 2", 220, 8, {0}},
      {"trailing blanks do not count", "A: 1   ", 40, 8, {0}},
      {"last field that fits", "A: 1 B: 2 C: 3", 90, 8, {0, 10}},
      {"a line a field", "A: 1 B: 2 C: 3", 40, 8, {0, 5, 10}},
      {"wide field stays whole", "Name: verylongvalue X: 1", 50, 8, {0, 20}},
      {"no field to break at", "abc def ghi", 10, 8, {0}},
      {"blanks before a field", "Receptor: r   Ligand: l", 120, 8, {0, 14}},
      {"the last line takes the rest", "A: 1 B: 2 C: 3", 10, 2, {0, 5}},
      {"empty", "", 10, 8, {0}},
  };
  for (const auto &c : cases) {
    int starts[8] = {};
    int n = vok_overlay_breaks(c.text, c.room, starts, c.max);
    EXPECT_EQ(std::vector<int>(starts, starts + n), c.starts) << c.what;
  }
  // Without a window's font every text measures 0 and stays one line.
  vok_gl_set_text_width_hook(nullptr);
  int starts[8];
  EXPECT_EQ(vok_overlay_breaks("A: 1 B: 2 C: 3", 1, starts, 8), 1);
}

// A space-filled receptor cut by the box face y = -0.6 s moved in to pass
// through the scene centre (the receptor's), enabled and applied before the
// models: every pixel on the cut side of the plane's image goes to the
// background, every other pixel keeps what it showed, and the molecule
// loses about half its pixels. The half is a protein's, not a disc's: its
// atoms lie unevenly about its centre, so the share is allowed 0.4 to 0.6.
TEST_F(Render, EnabledPlaneThroughTheCentreRemovesHalfASpaceFilledMolecule) {
  open_space_filled_receptor();
  app.keyboard_equal = 1;
  vok_scene_set_centre(0);
  frame();
  auto whole = read_pixels(kW, kH);
  auto lit = [](const std::vector<unsigned char> &px, size_t k) { return px[3 * k] + px[3 * k + 1] + px[3 * k + 2] > 0; };
  const double s = 40.0;
  vok_clip_open(s);
  activate_clipping_plane(app.scene_rotation, 2, 1.0);
  vok_clip_shift(-0.6 * s);
  toggle_current_plane();
  vok_clip_hide();  // the outlines would light pixels of their own
  frame();
  auto cut = read_pixels(kW, kH);
  // The plane as OpenGL holds it, in eye coordinates: it contains the view
  // direction, so its image is a line across the window.
  double eq[4];
  glGetClipPlane(GL_CLIP_PLANE2, eq);
  EXPECT_NEAR(eq[2], 0.0, 1e-9);
  ASSERT_GT(std::fabs(eq[1]), 0.99);
  const float *o = app.ortho_width;
  long before = 0, after = 0, kept_changed = 0, cut_lit = 0;
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) {
      size_t k = (size_t)y * kW + x;
      double ex = o[0] + (x + 0.5) * (o[1] - o[0]) / kW, ey = o[2] + (y + 0.5) * (o[3] - o[2]) / kH;
      double side = eq[0] * ex + eq[1] * ey + eq[3];
      double margin = 2.0 * (o[1] - o[0]) / kW;  // two pixels either side of the line
      before += lit(whole, k);
      after += lit(cut, k);
      if (side < -margin) cut_lit += lit(cut, k);
      if (side > margin) kept_changed += lit(cut, k) != lit(whole, k);
    }
  ASSERT_GT(before, 5000);
  EXPECT_EQ(cut_lit, 0);
  EXPECT_EQ(kept_changed, 0);
  EXPECT_NEAR((double)after / before, 0.5, 0.1);
  app.keyboard_equal = 0;
}

// The receptor's mesh coloured by the electrostatic potential, from macro
// lines. The potential ramp is fitted to the values on the surface, so its
// ends are reached, each at the surface's extreme patches. The whole
// receptor is drawn from six sides; a lit pixel is near an end colour when,
// scaled to its brightest channel, it lies within 0.2 of that colour scaled
// the same way in every channel (the light dims a colour and its highlight
// whitens it a little). Each end colour must cover 50 pixels or more over
// the six pictures; about 1,300 each do (trypsin is mostly positive: the
// front view alone shows no saturated red).
TEST_F(Render, PotentialColouredMeshShowsBothRampEnds) {
  open_pair(true, false);
  molecule[0].style.molecule_display = 0;  // the atoms' own red and blue would count
  app.background_colour = vok_rgb_s2n("black");
  float wide[4] = {-30, 30, -21.8f, 21.8f};
  for (int i = 0; i < 4; i++) app.ortho_width[i] = wide[i];
  {
    message_capture quiet;
    for (const char *line : {"MESH_SCOPE 0", "MESH_STYLE 1", "MESH_DISPLAY 1", "MESH_COLOUR 3"}) {
      std::string k(line), arg = k.substr(k.find(' ') + 1);
      k.resize(k.find(' '));
      vok_run_cmd(k.c_str(), arg.c_str(), nullptr, nullptr, nullptr, nullptr);
    }
    frame();
  }
  ASSERT_NE(molecule[0].mesh_list, 0u);
  colour_ramp ramp;
  vok_get_mramp(&ramp, 1);
  EXPECT_LT(ramp.max - ramp.min, 1e29) << "fitted to the surface, not the empty start";
  auto near_colour = [](const unsigned char *p, const double c[3]) {
    double top = std::max({p[0], p[1], p[2]}) / 255.0, ctop = std::max({c[0], c[1], c[2]});
    if (top < 0.15 || ctop <= 0) return false;
    for (int i = 0; i < 3; i++)
      if (std::fabs(p[i] / 255.0 / top - c[i] / ctop) > 0.2) return false;
    return true;
  };
  const double q = M_PI / 2;
  const double sides[6][3] = {{0, 0, 0}, {0, q, 0}, {0, 2 * q, 0}, {0, -q, 0}, {q, q, 0}, {-q, q, 0}};
  long lit = 0, low = 0, high = 0;
  for (auto &e : sides) {
    app.scene_rotation = tf_euler(e[0], e[1], e[2]);
    frame();
    auto px = read_pixels(kW, kH);
    for (size_t k = 0; k + 2 < px.size(); k += 3) {
      lit += px[k] + px[k + 1] + px[k + 2] > 0;
      low += near_colour(&px[k], ramp.min_colour);
      high += near_colour(&px[k], ramp.max_colour);
    }
  }
  app.scene_rotation = tf_identity();
  ASSERT_GT(lit, 100000);
  EXPECT_GE(low, 50) << "pixels near the low end's colour";
  EXPECT_GE(high, 50) << "pixels near the high end's colour";
}
