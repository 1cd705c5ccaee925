// Colouring and drawing of the displayed molecular surface and of the dot
// surface, drawn for real under Xvfb with Mesa's software OpenGL and read
// back as feedback (primitives and their order) and pixels. Vertex colours
// are checked in the colour arrays and on screen: GL takes no pass-through
// token inside a primitive, so the colour wrapper's tokens do not carry them.
// Colour oracles are the ramp colours by hand (red, light grey 0.9 and blue
// at 255 steps) and the colour table's entries for the atoms' colours.
#include <gtest/gtest.h>  // before X11

#include "../runtime/vok_capture.h"
#include "gl_surface_suite.h"
#include "surface_slot.h"
#include "vok_colours.h"
#include "vok_draw_dots.h"
#include "vok_draw_msurface.h"
#include "vok_general_state.h"
#include "vok_gl_server.h"
#include "vok_mesh_ramps.h"
#include "vok_msurface.h"
#include "vok_surface_hooks.h"
#include "vok_vm.h"

#include <cmath>
#include <vector>

namespace {

const double kPi = 3.14159265358979323846;

gl_server server;

// Packed colours equal to a byte in each channel: the blends truncate, so a
// mean of equal colours may land one below.
::testing::AssertionResult near_colour(unsigned int got, unsigned int want) {
  for (int k = 0; k < 4; k++) {
    int g = (int)(got >> (8 * k) & 255), w = (int)(want >> (8 * k) & 255);
    if (std::abs(g - w) > 1)
      return ::testing::AssertionFailure() << std::hex << got << " is not " << want;
  }
  return ::testing::AssertionSuccess();
}

unsigned int rgba(int r, int g, int b, int a) {
  return (unsigned)r | (unsigned)g << 8 | (unsigned)b << 16 | (unsigned)a << 24;
}

// Mean window depth of each polygon, in the order drawn.
std::vector<float> polygon_depths(const std::vector<feedback_item> &items) {
  std::vector<float> z;
  for (auto &it : items)
    if (it.token == GL_POLYGON_TOKEN) z.push_back((it.values[3] + it.values[6] + it.values[9]) / 3.0f);
  return z;
}

const int kRoom = 1 << 21;

class DrawSurface : public ::testing::Test {
protected:
  // The receptor slot: ramps fit themselves to the program's slots.
  molecule_slot &slot = *vok_molecule_slots();
  static void SetUpTestSuite() {
    start_surface_gl_suite(server);
  }
  static void TearDownTestSuite() { server.stop(); }
  void SetUp() override {
    ASSERT_NE(server.ctx, nullptr) << "no X server with GLX could be started (is Xvfb installed?)";
    vok_general_state_init();
    vok_make_mramps();
    gl_ortho_view(6, 50);
    glDisable(GL_LIGHTING);
  }
  void TearDown() override { close_molecule(&slot); }

  // Two atoms 2.5 A apart on x, chains A and B; a solid, opaque surface by
  // atom colour on a 0.5 A grid.
  void two_atoms() {
    make_molecule(&slot, {{"CA", {-1.25, 0, 0}, 1.6f, ' ', 1, 'A'}, {"CB", {1.25, 0, 0}, 1.6f, ' ', 1, 'B'}});
    slot.mesh = {1, 0, 0, 0.5, 1.0, 0.0, 1.4, 1.4, 1, 0, 1, 0, 0, 1.0};
    slot.dots = {1, 1, -1, 3, 0.0, 1.0, 0.5};
    slot.display_model = 0;
  }
  msurface_record &shown() { return slot.surfaces[SURFACE_SHOWN]; }
  // Makes the displayed surface now (quietly), as drawing would.
  void make_shown() {
    message_capture quiet;
    ASSERT_EQ(vok_calculate_msurface(&slot), 1);
    ASSERT_GT(shown().n_triangles, 50);
  }
  std::vector<feedback_item> draw() {
    message_capture quiet;
    return feedback([this] { vok_draw_msurface(&slot); }, kRoom);
  }
  std::vector<feedback_item> draw_dots() {
    message_capture quiet;
    return feedback([this] { vok_draw_dots(&slot); }, kRoom);
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// The displayed surface

TEST_F(DrawSurface, SelectionModeEmitsNothingAndMakesNoSurface) {
  two_atoms();
  GLuint hits[64];
  glSelectBuffer(64, hits);
  vok_gl_set_mode(GL_SELECT);
  glInitNames();
  glPushName(7);
  vok_draw_msurface(&slot);
  EXPECT_EQ(vok_gl_set_mode(GL_RENDER), 0);
  EXPECT_EQ(shown().n_triangles, 0);  // it returned before making the surface
  EXPECT_EQ(shown().vertices, nullptr);
}

TEST_F(DrawSurface, EmptySlotDrawsNothing) {
  EXPECT_TRUE(draw().empty());
}

// A surface made only of secondary segments: draw mode 1 (primary) leaves
// every triangle out, draw mode 2 and "all" keep them, and the points style
// ignores the marking.
TEST_F(DrawSurface, DrawModeMarksTrianglesButNotPoints) {
  two_atoms();
  make_shown();
  for (int t = 0; t < shown().n_triangles; t++) shown().labels[t] = 2;
  struct {
    const char *name;
    int style, draw, polygons, points;
  } cases[] = {
      {"solid, primary only", 1, 1, 0, 0},
      {"wireframe, primary only", 0, 1, 0, 0},
      {"solid and wire, primary only", 2, 1, 0, 0},
      {"solid, secondary only", 1, 2, -1, 0},
      {"solid, all", 1, 0, -1, 0},
      {"solid and wire, all", 2, 0, -2, 0},
      {"points, primary only", 3, 1, 0, -1},
      {"unknown style", 4, 0, 0, 0},
  };
  for (const auto &c : cases) {
    slot.mesh.mesh_style = c.style, slot.mesh.mesh_draw = c.draw;
    auto items = draw();
    int n_tri = shown().n_triangles, n_vert = shown().n_vertices;
    // Wireframe triangles reach feedback as three lines each.
    int polygons = count(items, GL_POLYGON_TOKEN) + count(items, GL_LINE_TOKEN) / 3;
    EXPECT_EQ(polygons, c.polygons < 0 ? -c.polygons * n_tri : c.polygons) << c.name;
    EXPECT_EQ(count(items, GL_POINT_TOKEN), c.points < 0 ? n_vert : 0) << c.name;
  }
}

// Ramp colouring: probe 4 energies through mesh ramp 0 (0..pi, band pi/4 ..
// 3 pi/4), the potential through ramp 1 fitted to the values on show.
TEST_F(DrawSurface, PropertyModesColourThroughTheirRamps) {
  two_atoms();
  make_shown();
  struct {
    const char *name;
    int mode, property;
    float range[2];
    std::vector<float> values;
    std::vector<unsigned int> want;
  } cases[] = {
      {"probe 4 by ramp 0", 8, MSURF_PROBE_4, {-5, 10}, {0.0f, 1.5707964f, 10.0f, -5.0f},
       {rgba(255, 0, 0, 127), rgba(229, 229, 229, 127), rgba(0, 0, 255, 127), rgba(255, 0, 0, 127)}},
      {"potential by ramp 1 over -2..4", 3, MSURF_POTENTIAL, {-2, 4}, {-2.0f, 1.0f, 4.0f, 0.9f},
       {rgba(255, 0, 0, 127), rgba(229, 229, 229, 127), rgba(0, 0, 255, 127), rgba(229, 229, 229, 127)}},
  };
  for (const auto &c : cases) {
    msurface_record &r = shown();
    vok_vm_free(r.values[c.property]);
    r.values[c.property] = (float *)vok_vm_get((size_t)r.n_vertices * sizeof(float));
    for (int v = 0; v < r.n_vertices; v++) r.values[c.property][v] = c.values[v % c.values.size()];
    r.ranges[c.property][0] = c.range[0], r.ranges[c.property][1] = c.range[1];
    slot.mesh.mesh_colour = c.mode, slot.mesh.mesh_alpha = 0.5;
    delete_molecule_vcolours(&slot);
    auto items = draw();
    ASSERT_EQ(count(items, GL_POLYGON_TOKEN), r.n_triangles) << c.name;
    for (int v = 0; v < r.n_vertices; v++)
      ASSERT_EQ(r.colours[v], c.want[v % c.want.size()]) << c.name << " vertex " << v;
  }
  EXPECT_DOUBLE_EQ(gs.mesh_ramps[0].max, kPi);  // ramp 0 keeps its angle range
  EXPECT_DOUBLE_EQ(gs.mesh_ramps[1].min, -2.0);
  EXPECT_DOUBLE_EQ(gs.mesh_ramps[1].max, 4.0);
}

// Mode 0: the polar angle of each vertex through "Classic" (0..pi, band
// pi/4 .. 3 pi/4), blended by hand: red (1, 0, 0) to grey 0.9 below the
// band, grey to blue (0, 0, 1) above it.
// A real protein coloured by potential: the drawing evaluates the missing
// property itself, and a charged inhibitor's surface reaches both ends of
// the potential ramp fitted to it.
TEST_F(DrawSurface, BundledProteinByPotentialShowsBothRampEnds) {
  message_capture quiet;
  ASSERT_EQ(open_molecule(&slot, 0, 1, VOK_SOURCE_DIR "/examples/1PPE/1PPE_l_u.pdb"), 1);
  slot.mesh.mesh_grid = 1.0;
  slot.mesh.mesh_colour = 3;  // potential
  slot.mesh.mesh_alpha = 1.0;
  slot.display_model = 0;
  ASSERT_EQ(vok_calculate_msurface(&slot), 1);
  ASSERT_EQ(shown().values[MSURF_POTENTIAL], nullptr);
  ASSERT_EQ(vok_msurface_colour(&slot), 0);
  ASSERT_NE(shown().values[MSURF_POTENTIAL], nullptr) << "the drawing computes what it colours by";
  colour_ramp ramp;
  vok_get_mramp(&ramp, 1);
  unsigned int low = (unsigned)vok_ramp_value(&ramp, 1.0, ramp.min);
  unsigned int high = (unsigned)vok_ramp_value(&ramp, 1.0, ramp.max);
  ASSERT_NE(low, high);
  int n_low = 0, n_high = 0;
  for (int v = 0; v < shown().n_vertices; v++) {
    n_low += near_colour(shown().colours[v], low) ? 1 : 0;
    n_high += near_colour(shown().colours[v], high) ? 1 : 0;
  }
  EXPECT_GT(n_low, 0);
  EXPECT_GT(n_high, 0);
}

TEST_F(DrawSurface, PolarAngleModeBlendsRedGreyBlue) {
  two_atoms();
  make_shown();
  slot.mesh.mesh_colour = 0;
  ASSERT_EQ(vok_msurface_colour(&slot), 0);
  msurface_record &r = shown();
  int blended = 0;
  for (int v = 0; v < r.n_vertices; v++) {
    point3 p = r.vertices[v];
    double theta = std::atan2(std::hypot(p.x, p.y), p.z);
    double t = 0.0, rgb[3] = {0.9, 0.9, 0.9};
    if (theta < kPi / 4) t = 1 - theta / (kPi / 4), rgb[0] = 0.9 + 0.1 * t, rgb[1] = rgb[2] = 0.9 * (1 - t);
    if (theta > 3 * kPi / 4) t = (theta - 3 * kPi / 4) / (kPi / 4), rgb[2] = 0.9 + 0.1 * t, rgb[0] = rgb[1] = 0.9 * (1 - t);
    blended += t > 0.2;
    for (int k = 0; k < 3; k++) ASSERT_NEAR((double)(r.colours[v] >> (8 * k) & 255), 255 * rgb[k], 1.01) << v;
    ASSERT_EQ(r.colours[v] >> 24, 255u);
  }
  EXPECT_GT(blended, 10);
}

// With alpha below 1 the solid styles come farthest first, whatever the
// view: window depth grows away from the viewer.
TEST_F(DrawSurface, TransparentTrianglesComeFarthestFirst) {
  two_atoms();
  slot.mesh.mesh_alpha = 0.4;
  for (double angle : {0.0, 35.0, 90.0, 160.0}) {
    glLoadIdentity();
    glRotated(angle, 0.3, 1.0, 0.2);
    auto z = polygon_depths(draw());
    ASSERT_EQ((int)z.size(), shown().n_triangles);
    int out_of_order = 0;
    for (size_t i = 1; i < z.size(); i++) out_of_order += z[i] > z[i - 1] + 1e-5f;
    EXPECT_EQ(out_of_order, 0) << angle << " degrees";
    EXPECT_GT(z.front(), z.back() + 0.01f);
  }
}

TEST_F(DrawSurface, DepthSortOrdersPointsFarthestFirst) {
  glLoadIdentity();
  glRotated(90.0, 0.0, 1.0, 0.0);  // x becomes -z: the largest x is farthest
  std::vector<point3> p = {{1, 0, 0}, {3, 1, 0}, {-2, 0, 5}, {0, 0, 0}};
  std::vector<int> order(p.size());
  ASSERT_EQ(vok_depth_sort((int)p.size(), p.data(), order.data()), 0);
  EXPECT_EQ(order, (std::vector<int>{1, 0, 3, 2}));
}

// Colours by atom: the weighted mean of the atoms within 1.25 times the
// largest radius. The cell search hands over the whole neighbouring cells,
// so a vertex just past the reach, in the next cell, must stay uncoloured.
TEST_F(DrawSurface, CellNeighboursBeyondTheReachLeaveAVertexUncoloured) {
  make_molecule(&slot, {{"CA", {0, 0, 0}, 1.0f, ' ', 1, 'A'}, {"CB", {0, 0, 2}, 1.0f, ' ', 1, 'B'}});
  // The slot's centre is the origin, so the atoms stay at z = 0 and 2.
  std::vector<point3> v = {{0, 0, -1.2}, {0, 0, -1.3}, {0, 0, -3.0}, {0.5, 0, 1.0}, {0, 0, 3.2}};
  std::vector<unsigned int> colours(v.size(), 0);
  mol_select(slot.store);
  unsigned int a = (unsigned)vok_rgba_n2i(10), b = (unsigned)vok_rgba_n2i(11);  // the chains' colours
  mol_colour_mode(1);
  ASSERT_EQ(vok_vertex_atom_colour(&slot, 0, 0, (int)v.size(), v.data(), colours.data(), 0.0, 0.0, 1.0), 0);
  mol_colour_mode(0);
  EXPECT_TRUE(near_colour(colours[0], a | 0xFF000000u)) << "1.2 from chain A";
  EXPECT_EQ(colours[1], 0u) << "1.3 from chain A: past 1.25, in the next cell";
  EXPECT_EQ(colours[2], 0u) << "3.0 away";
  EXPECT_TRUE(near_colour(colours[4], b | 0xFF000000u)) << "1.2 from chain B";
  // Equidistant from both: the mean of the two colours, channel by channel.
  for (int k = 0; k < 3; k++) {
    int ca = (int)(a >> (8 * k) & 255), cb = (int)(b >> (8 * k) & 255), got = (int)(colours[3] >> (8 * k) & 255);
    EXPECT_NEAR(got, (ca + cb) / 2.0, 1.0) << "channel " << k;
  }
}

// The solid surface on screen: every lit pixel of a surface coloured all
// blue (probe 4 energies above pi) is blue.
TEST_F(DrawSurface, SolidSurfacePixelsShowTheRampColour) {
  two_atoms();
  make_shown();
  msurface_record &r = shown();
  r.values[MSURF_PROBE_4] = (float *)vok_vm_get((size_t)r.n_vertices * sizeof(float));
  for (int v = 0; v < r.n_vertices; v++) r.values[MSURF_PROBE_4][v] = 9.0f;
  slot.mesh.mesh_colour = 8;
  // Lighting is on while the surface draws: let the vertex colours through
  // as the material under a white ambient light.
  float white[4] = {1, 1, 1, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, white);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
  glDrawBuffer(GL_BACK);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  {
    message_capture quiet;
    vok_draw_msurface(&slot);
  }
  glFinish();
  glDisable(GL_COLOR_MATERIAL);
  std::vector<unsigned char> px(64 * 64 * 4);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  int lit = 0, blue = 0;
  for (size_t i = 0; i < px.size(); i += 4) {
    if (px[i] + px[i + 1] + px[i + 2] == 0) continue;
    lit++;
    blue += px[i] == 0 && px[i + 1] == 0 && px[i + 2] == 255;
  }
  EXPECT_GT(lit, 200);  // the two balls span about 5 x 3 of the 12 A view
  EXPECT_EQ(blue, lit);
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));  // restored as it was
}

// ---------------------------------------------------------------------------
// The dot surface

TEST(SurfaceDots, LabelsAreReadPerTriangleNotPerVertex) {
  msurface_record r{};
  int tri[4][3] = {{0, 1, 2}, {2, 3, 4}, {5, 6, 7}, {1, 8, 99}};
  uint16_t labels[4] = {1, 2, 2, 1};
  r.n_vertices = 9, r.n_triangles = 4;
  r.triangles = tri, r.labels = labels;
  unsigned char is_dot[9];
  EXPECT_EQ(vok_surface_dots(&r, is_dot), 3);
  EXPECT_EQ(std::vector<int>(is_dot, is_dot + 9), (std::vector<int>{1, 1, 1, 0, 0, 0, 0, 0, 0}));
}

// Points for style 3 and short spikes; spikes for style 0 above 0.05;
// nothing for other styles above 0.05.
TEST_F(DrawSurface, DotStylesAndTheShortestSpike) {
  two_atoms();
  struct {
    const char *name;
    int style;
    double probe, skin;
    bool points, lines;
  } cases[] = {
      {"default points", 3, 0.0, 1.0, true, false},
      {"spikes", 0, 0.5, 1.0, false, true},
      {"spikes of 0.05 are points", 0, 0.1, 0.5, true, false},
      {"style 1 long", 1, 0.5, 1.0, false, false},
      {"style 2 long", 2, 0.5, 0.2, false, false},
      {"style 1 of 0.05", 1, 0.05, 1.0, true, false},
      {"style 2 short", 2, 0.5, 0.02, true, false},
  };
  for (const auto &c : cases) {
    slot.dots.dot_style = c.style, slot.dots.probe_radius = c.probe, slot.dots.dot_skin = c.skin;
    auto items = draw_dots();
    msurface_record &r = slot.surfaces[SURFACE_SAMPLES];
    ASSERT_GT(r.n_vertices, 50) << c.name;
    std::vector<unsigned char> is_dot((size_t)r.n_vertices);
    int dots = vok_surface_dots(&r, is_dot.data());
    EXPECT_EQ(count(items, GL_POINT_TOKEN), c.points ? dots : 0) << c.name;
    EXPECT_EQ(count(items, GL_LINE_TOKEN), c.lines ? dots : 0) << c.name;
    if (c.lines) {  // each spike runs probe x skin into the surface
      for (auto &it : items)
        if (it.token == GL_LINE_TOKEN || it.token == GL_LINE_RESET_TOKEN) {
          double dx = it.values[3] - it.values[0], dy = it.values[4] - it.values[1];
          EXPECT_LE(std::hypot(dx, dy), 0.5 * 64 / 12 + 1e-3);  // no longer than 0.5 A on screen
        }
    }
  }
}

// Colour -2: each dot takes its nearby chain's colour (alpha 0) and the
// store goes back to atom colours; a fixed colour number colours every dot.
TEST_F(DrawSurface, DotColoursByChainAndByNumber) {
  make_molecule(&slot, {{"CA", {-3, 0, 0}, 1.5f, ' ', 1, 'A'}, {"CB", {3, 0, 0}, 1.5f, ' ', 1, 'B'}});
  slot.dots = {1, 1, -2, 3, 0.0, 1.0, 0.5};
  draw_dots();
  msurface_record &r = slot.surfaces[SURFACE_SAMPLES];
  ASSERT_GT(r.n_vertices, 50);
  mol_select(slot.store);
  unsigned int a = (unsigned)vok_rgba_n2i(10), b = (unsigned)vok_rgba_n2i(11);
  ASSERT_NE(a, b);
  for (int v = 0; v < r.n_vertices; v++) ASSERT_TRUE(near_colour(r.colours[v], r.vertices[v].x < 0 ? a : b)) << v;
  EXPECT_EQ(mol_atom_colour(0), 5);  // atom colours again
  slot.dots.dot_colour = 3;
  draw_dots();
  for (int v = 0; v < r.n_vertices; v++) ASSERT_EQ(r.colours[v], (unsigned)vok_rgba_n2i(3)) << v;
}

// Points on screen: the dots' own colour at their pixels.
TEST_F(DrawSurface, DotPixelsShowTheDotColour) {
  two_atoms();
  slot.dots.dot_colour = 3;
  slot.dots.dot_size = 2;
  glDrawBuffer(GL_BACK);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_DEPTH_TEST);
  {
    message_capture quiet;
    vok_draw_dots(&slot);
  }
  glFinish();
  std::vector<unsigned char> px(64 * 64 * 4);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  unsigned char want[3];
  vok_rgb_n2b(3, want);
  int lit = 0, right = 0;
  for (size_t i = 0; i < px.size(); i += 4) {
    if (px[i] + px[i + 1] + px[i + 2] == 0) continue;
    lit++;
    right += px[i] == want[0] && px[i + 1] == want[1] && px[i + 2] == want[2];
  }
  EXPECT_GT(lit, 100);
  EXPECT_EQ(right, lit);
}

// ---------------------------------------------------------------------------
// Mesh ramps

TEST(MeshRamps, MadeWithTheirTitlesRangesAndColours) {
  vok_general_state_init();
  vok_make_mramps();
  const char *titles[6] = {"Classic", "Potential (mV)", "Charge Density (e/A^3)", "Probe 1 (KJ/mol)",
                           "Probe 2 (KJ/mol)", "Probe 3 (KJ/mol)"};
  for (int k = 0; k < 6; k++) {
    colour_ramp r;
    vok_get_mramp(&r, k);
    EXPECT_STREQ(r.name, titles[k]);
    EXPECT_DOUBLE_EQ(r.min, k ? -1.0 : 0.0);
    EXPECT_DOUBLE_EQ(r.max, k ? 1.0 : kPi);
    // Band fraction f: band_low = min + (1 - f) h, h half the range.
    EXPECT_NEAR(r.band_low, k ? -1.0 + 0.85 : kPi / 4, 1e-12) << titles[k];
    EXPECT_EQ(r.min_colour[0], 1.0);
    EXPECT_EQ(r.mid_colour[1], 0.9);
    EXPECT_EQ(r.max_colour[2], 1.0);
  }
  EXPECT_EQ(gs.mesh_ramp_type, 0);
}

TEST(MeshRamps, CurrentRampAndResetOnRequest) {
  vok_general_state_init();
  vok_make_mramps();
  gs.mesh_ramp_type = 2;
  double green[3] = {0, 1, 0};
  vok_ramp_colour(&gs.mesh_ramps[2], green, green, green);
  colour_ramp r;
  EXPECT_EQ(vok_get_mramp(&r, -1)->mid_colour[1], 1.0);
  EXPECT_STREQ(r.name, "Charge Density (e/A^3)");
  EXPECT_EQ(vok_get_mramp(&r, -2)->mid_colour[0], 0.9);  // made colours back
  EXPECT_EQ(gs.mesh_ramps[2].mid_colour[0], 0.9);         // in the table too
}

// A ramp is fitted to the chosen slots' values; the scope picks the slots.
TEST(MeshRamps, RescaleTakesTheScopedSlotsWithData) {
  vok_general_state_init();
  vok_make_mramps();
  molecule_slot *slots = vok_molecule_slots();
  ASSERT_NE(slots, nullptr);
  float values[1] = {0};
  float ranges[2][2] = {{-3, 2}, {-1, 7}};
  for (int s = 0; s < 2; s++) {
    slots[s].loaded = 1;
    slots[s].surfaces[SURFACE_SHOWN].values[MSURF_PROBE_2] = values;
    slots[s].surfaces[SURFACE_SHOWN].ranges[MSURF_PROBE_2][0] = ranges[s][0];
    slots[s].surfaces[SURFACE_SHOWN].ranges[MSURF_PROBE_2][1] = ranges[s][1];
  }
  struct {
    int scope;
    double min, max;
  } cases[] = {{-1, -3, 7}, {0, -3, 2}, {1, -1, 7}};
  for (const auto &c : cases) {
    gs.mesh_scope = c.scope;
    vok_rescale_mramp(4);
    EXPECT_DOUBLE_EQ(gs.mesh_ramps[4].min, c.min) << c.scope;
    EXPECT_DOUBLE_EQ(gs.mesh_ramps[4].max, c.max) << c.scope;
  }
  colour_ramp before = gs.mesh_ramps[4];
  vok_rescale_mramp(6);
  vok_rescale_mramp(-1);
  EXPECT_EQ(gs.mesh_ramps[4].band_low, before.band_low);
  for (int s = 0; s < 2; s++) slots[s].surfaces[SURFACE_SHOWN].values[MSURF_PROBE_2] = nullptr, slots[s].loaded = 0;
}
