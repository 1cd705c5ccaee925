// The harmonic surface of a slot built, coloured and drawn for real under
// Xvfb with Mesa's software OpenGL, and the surface ramps it colours through.
// The gnomonic radii are filled here by hand (the projection that makes them
// is a module of its own). Oracles: radii and expansions written down by hand
// (a constant radius r has a_00 = r sqrt(4 pi), so its mean radius is r and
// its radial area 4 pi r^2; y_10 = sqrt(3 / (4 pi)) cos theta), the mesh's
// own counts (12 five-fold poles) and the windings of the projected
// triangles.
#include <gtest/gtest.h>  // before X11

#include "../runtime/vok_capture.h"
#include "gl_surface_suite.h"
#include "surface_slot.h"
#include "vok_colours.h"
#include "vok_general_state.h"
#include "vok_gl_server.h"
#include "vok_gsurface.h"
#include "vok_mesh.h"
#include "vok_shd.h"
#include "vok_surface_hooks.h"
#include "vok_surface_ramps.h"
#include "vok_vm.h"

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace {

const double kPi = 3.14159265358979323846;
const double kY10 = 0.4886025119029199;  // sqrt(3 / (4 pi))
const int kRoom = 1 << 20;

gl_server server;

// The polygons of a wireframe feedback, by their corner count: with polygon
// mode GL_LINE each polygon arrives as a reset line and one more line per
// further edge.
std::map<int, int> outline_sizes(const std::vector<feedback_item> &items) {
  std::map<int, int> sizes;
  int edges = 0;
  for (auto &it : items) {
    if (it.token == GL_LINE_RESET_TOKEN) {
      if (edges) sizes[edges]++;
      edges = 1;
    } else if (it.token == GL_LINE_TOKEN) {
      edges++;
    }
  }
  if (edges) sizes[edges]++;
  return sizes;
}

// Red channel at the window's centre.
int centre_red() {
  glFinish();
  unsigned char px[4] = {};
  glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  return px[0];
}

class GsurfaceDraw : public ::testing::Test {
protected:
  molecule_slot *slots = vok_molecule_slots();
  molecule_slot &slot = slots[0];
  shd_set *set = nullptr;
  int np = 0, nn = 0;

  static void SetUpTestSuite() {
    start_surface_gl_suite(server);
  }
  static void TearDownTestSuite() { server.stop(); }
  void SetUp() override {
    ASSERT_NE(server.ctx, nullptr) << "no X server with GLX could be started (is Xvfb installed?)";
    vok_general_state_init();
    vok_make_sramps();
    vok_open_mesh(1, 0.0, 1.0);
    np = vok_npoles(), nn = vok_nnodes();
    ASSERT_EQ(np, 42);
    gl_ortho_view(6, 50);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
  }
  void TearDown() override {
    for (int s = 0; s < 2; s++) {
      if (slots[s].models) slots[s].models[0].shd = nullptr;  // ours, not the store's
      close_molecule(&slots[s]);
    }
    vok_shd_free(set);
    set = nullptr;
    vok_set_sramp_hook(nullptr);
  }

  // One atom at the origin; gnomonic radii radius(theta, phi) at the poles
  // (none when null); a harmonic set of order 4 for the model; the style
  // filled triangles by source.
  void molecule(int source, double (*radius)(double, double)) {
    make_molecule(&slot, {{"CA", {0, 0, 0}, 1.6f, ' ', 1, 'A'}});
    slot.display_model = 0;
    slot.poly = {1, 1, -1, source, 0, 0, 0, 0.75};
    set = vok_shd_make(4);
    vok_shd_reset(set, -1);  // every component absent, as in a PDB model
    slot.models[0].shd = set;
    if (!radius) return;
    slot.models[0].gnome = (double *)vok_vm_get((size_t)np * sizeof(double));
    for (int i = 0; i < np; i++) {
      polar_point d = pp_pt(vok_pole(i));
      slot.models[0].gnome[i] = radius(d.theta, d.phi);
    }
  }
  void draw(int order, int colour_order = 4, double beta = 0.0) {
    vok_draw_gsurface(&slot, order, colour_order, np, nn, 0.0, beta, 0.0);
  }
  std::vector<feedback_item> feedback_draw(int order) {
    return feedback([&] { draw(order); }, kRoom);
  }
  // The record drawn in two views that together show every face once: a
  // tilted view and the same turned half round y, which mirrors the window's
  // x and so swaps front and back faces.
  std::vector<feedback_item> both_sides(int cells, int mode) {
    std::vector<feedback_item> all;
    for (double turn : {0.0, 180.0}) {
      glLoadIdentity();
      glRotated(turn, 0, 1, 0);
      glRotated(17, 1, 0, 0);
      glRotated(29, 0, 1, 0);
      auto got = feedback([&] { draw_gsurface(&slot.gsurface, cells, mode, -1); }, kRoom);
      all.insert(all.end(), got.begin(), got.end());
    }
    glLoadIdentity();
    return all;
  }
  double length(point3 p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); }
};

double constant3(double, double) { return 3.0; }
double lumpy(double theta, double phi) { return 2.0 + 0.5 * std::cos(theta) + 0.25 * std::sin(2.0 * phi); }

}  // namespace

// ---------------------------------------------------------------------------
// The surface ramps

TEST_F(GsurfaceDraw, SurfaceRampsAreMadeWithTheirTitlesAndRanges) {
  struct {
    int n;
    const char *title;
    double min, max, band;
  } cases[] = {
      {0, "Classic", 0.0, kPi, 0.5 * kPi}, {1, "MEP (KCal/mol)", -1, 1, 0.3}, {2, "IEL (KCal/mol)", -1, 1, 0.3},
      {3, "EAL (KCal/mol)", -1, 1, 0.3},   {4, "ALPHA (A^3)", -1, 1, 0.3},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.title);
    colour_ramp r;
    vok_get_sramp(&r, c.n);
    EXPECT_STREQ(r.name, c.title);
    EXPECT_DOUBLE_EQ(r.min, c.min);
    EXPECT_DOUBLE_EQ(r.max, c.max);
    EXPECT_NEAR(r.band_high - r.band_low, c.band, 1e-12);
    EXPECT_EQ(r.min_colour[0], 1.0);   // red low
    EXPECT_EQ(r.max_colour[2], 1.0);   // blue high
  }
  EXPECT_EQ(gs.surface_ramp_type, 0);
}

TEST_F(GsurfaceDraw, GetSrampTakesTheCurrentRampAndResetsItsColours) {
  gs.surface_ramp_type = 3;
  const double green[3] = {0, 1, 0};
  vok_ramp_colour(&gs.surface_ramps[3], green, green, green);
  colour_ramp r;
  EXPECT_STREQ(vok_get_sramp(&r, -1)->name, "EAL (KCal/mol)");
  EXPECT_EQ(r.min_colour[1], 1.0);
  vok_get_sramp(&r, -2);
  EXPECT_EQ(r.min_colour[0], 1.0);
  EXPECT_EQ(gs.surface_ramps[3].min_colour[0], 1.0);  // restored in the table too
  EXPECT_STREQ(vok_get_sramp(&r, 9)->name, "Classic");
}

// Ramp 1 fitted to the receptor's data -2..3, then the data moved by the
// given amounts: at 0.001 or less at both ends the ramp keeps the band set
// by hand; beyond that it is fitted anew, and the panel is told only of the
// current ramp.
TEST_F(GsurfaceDraw, RescaleSrampLeavesARampThatAlreadyFits) {
  struct {
    const char *name;
    double dlo, dhi;
    bool refit;
  } cases[] = {
      {"unchanged", 0, 0, false},
      {"both ends 0.001 off", 0.001, -0.001, false},
      {"low end beyond", 0.0015, 0, true},
      {"high end beyond", 0, -0.0015, true},
  };
  static int told;
  vok_set_sramp_hook([](const colour_ramp *) { told++; });
  molecule(11, nullptr);
  for (int current : {1, 0}) {
    for (auto &c : cases) {
      SCOPED_TRACE(c.name);
      gs.surface_ramp_type = current;
      slot.gsurface.ranges[0][0] = -2, slot.gsurface.ranges[0][1] = 3;
      vok_rescale_sramp(1);
      vok_ramp_range(&gs.surface_ramps[1], -2, 3, 0.5);  // a band set by hand
      told = 0;
      slot.gsurface.ranges[0][0] = -2 + c.dlo, slot.gsurface.ranges[0][1] = 3 + c.dhi;
      vok_rescale_sramp(1);
      const colour_ramp &r = gs.surface_ramps[1];
      EXPECT_NEAR(r.band_high - r.band_low, c.refit ? 0.15 * (5 - c.dlo + c.dhi) : 2.5, 1e-9);
      EXPECT_DOUBLE_EQ(r.min, c.refit ? -2 + c.dlo : -2);
      EXPECT_EQ(told, c.refit && current == 1 ? 1 : 0);
    }
  }
}

TEST_F(GsurfaceDraw, RescaleSrampZeroSpansThePolarAngle) {
  vok_ramp_range(&gs.surface_ramps[0], -5, 5, 0.15);
  vok_rescale_sramp(0);
  EXPECT_DOUBLE_EQ(gs.surface_ramps[0].min, 0.0);
  EXPECT_DOUBLE_EQ(gs.surface_ramps[0].max, kPi);
  colour_ramp before = gs.surface_ramps[4];
  vok_rescale_sramp(5);  // no such ramp: nothing moves
  vok_rescale_sramp(-1);
  EXPECT_EQ(std::memcmp(&before, &gs.surface_ramps[4], sizeof before), 0);
}

// Receptor data -1..2, ligand -3..1: the scope picks whose data count, and a
// slot with no range for the component (0, 0) counts for nothing.
TEST_F(GsurfaceDraw, RescaleSrampTakesTheSlotsOfThePolyScope) {
  struct {
    int scope;
    double lo, hi;
  } cases[] = {{-1, -3, 2}, {0, -1, 2}, {1, -3, 1}};
  molecule(11, nullptr);
  slots[1].loaded = 1;  // only its harmonic surface's ranges are read
  slot.gsurface.ranges[2][0] = -1, slot.gsurface.ranges[2][1] = 2;
  slots[1].gsurface.ranges[2][0] = -3, slots[1].gsurface.ranges[2][1] = 1;
  for (auto &c : cases) {
    SCOPED_TRACE(c.scope);
    gs.poly_scope = c.scope;
    vok_rescale_sramp(3);
    EXPECT_DOUBLE_EQ(gs.surface_ramps[3].min, c.lo);
    EXPECT_DOUBLE_EQ(gs.surface_ramps[3].max, c.hi);
  }
  gs.poly_scope = -1;
  slots[1].gsurface.ranges[2][0] = slots[1].gsurface.ranges[2][1] = 0;
  vok_rescale_sramp(3);
  EXPECT_DOUBLE_EQ(gs.surface_ramps[3].min, -1);
  slots[1] = molecule_slot{};
}

// ---------------------------------------------------------------------------
// Building

// Order -1 lays the gnomonic radii themselves on the mesh: poles at their
// radius, nodes at the mean of their three poles, and nothing integrated.
TEST_F(GsurfaceDraw, OrderMinusOneDrawsTheRawRadii) {
  molecule(10, lumpy);
  message_capture said;
  auto items = feedback_draw(-1);
  const gsurface_record &g = slot.gsurface;
  ASSERT_EQ(g.n_poles, np);
  ASSERT_EQ(g.n_nodes, nn);
  for (int i = 0; i < np; i++) {
    polar_point d = pp_pt(vok_pole(i)), v = pp_pt(g.pole_vertices[i]);
    EXPECT_NEAR(v.r, lumpy(d.theta, d.phi), 1e-12) << "pole " << i;
    EXPECT_NEAR(g.pole_values[i], d.theta, 1e-12);  // coloured by polar angle
  }
  for (int j = 0; j < nn; j++) {
    int a, b, c;
    vok_node_poles(j, &a, &b, &c);
    double mean = (slot.models[0].gnome[a] + slot.models[0].gnome[b] + slot.models[0].gnome[c]) / 3;
    EXPECT_NEAR(length(g.node_vertices[j]), mean, 1e-12) << "node " << j;
  }
  EXPECT_EQ(said.text().find("Integration"), std::string::npos);
  EXPECT_EQ(g.key_order, -1);
  EXPECT_EQ(g.key_component, 0);
  EXPECT_GT(count(items, GL_POLYGON_TOKEN), 0);
}

// Normals point outwards: on a sphere they are the vertex directions.
TEST_F(GsurfaceDraw, NormalsOfASpherePointOut) {
  molecule(10, constant3);
  draw(-1);
  const gsurface_record &g = slot.gsurface;
  for (int i = 0; i < np; i++) {
    point3 p = g.pole_vertices[i];
    vector3 n = g.pole_normals[i];
    EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0, 1e-12);
    EXPECT_GT(n.x * p.x + n.y * p.y + n.z * p.z, 0.99 * 3.0) << "pole " << i;
  }
  for (int j = 0; j < nn; j++) {
    point3 p = g.node_vertices[j];
    vector3 n = g.node_normals[j];
    EXPECT_GT(n.x * p.x + n.y * p.y + n.z * p.z, 0.99 * length(p)) << "node " << j;
  }
}

// A constant radius 3 integrates to a_00 = 3 sqrt(4 pi): mean radius 3 and
// radial area 4 pi 9. The expansion is kept, so the next build at the same
// order integrates nothing.
TEST_F(GsurfaceDraw, IntegratedShapeReportsMeanRadiusAndArea) {
  molecule(10, constant3);
  message_capture said;
  draw(4);
  EXPECT_NE(said.text().find("Average R  = 3.00\nRadial Surface Area = 113.10\n"
                             "Integration to order 4, over 80 nodes in "),
            std::string::npos)
      << said.text();
  // The 80-node quadrature leaves degrees 1..4 of a constant within 0.03.
  for (int i = 0; i < np; i++) EXPECT_NEAR(length(slot.gsurface.pole_vertices[i]), 3.0, 0.03);
  EXPECT_EQ(vok_shd_order(set, 5), 4);
  said.clear();
  slot.gsurface.key_order = 99;  // force a full build
  draw(4);
  EXPECT_EQ(said.text().find("Integration"), std::string::npos);
}

TEST_F(GsurfaceDraw, NoGnomonicRadiiDrawsNothingAndKeepsTheKeys) {
  molecule(10, nullptr);
  EXPECT_TRUE(feedback_draw(4).empty());
  EXPECT_EQ(slot.gsurface.n_poles, 0);
  EXPECT_EQ(slot.gsurface.key_source, 0);
}

TEST_F(GsurfaceDraw, EmptySlotDrawsNothing) {
  EXPECT_TRUE(feedback_draw(4).empty());
}

// The file's surface: component 0 a sphere of radius 4, component 1 y_10
// (cos theta), no component 2. Source 11 colours by component 1 (turned by
// beta with the shape), source 12 falls back to the polar angle, and below
// order 0 the file is not used at all.
TEST_F(GsurfaceDraw, FileSurfaceColoursByItsPropertiesWhenPresent) {
  struct {
    const char *name;
    int source, order;
    double beta;
    int component;
    double pole0;  // value behind pole 0 (on +z)
  } cases[] = {
      {"source 11", 11, 4, 0.0, 1, kY10},
      {"source 11 turned over", 11, 4, kPi, 1, -kY10},
      {"source 12, no component 2", 12, 4, 0.0, 0, 0.0},
      {"source 10", 10, 4, 0.0, 0, 0.0},
  };
  molecule(10, constant3);
  double sphere[1] = {4.0 * std::sqrt(4 * kPi)}, dipole[4] = {0, 0, 1, 0};
  double s1[4] = {sphere[0], 0, 0, 0};
  vok_shd_set(set, 0, 1, s1);  // order above 0 marks the file's surface
  vok_shd_set(set, 1, 1, dipole);
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    slot.poly.surface_data = c.source;
    free_gsurface(&slot.gsurface);  // the angles are no key: only a new build turns
    message_capture said;
    draw(c.order, 4, c.beta);
    const gsurface_record &g = slot.gsurface;
    EXPECT_NE(said.text().find("Using Parasurf SH surface.\n"), std::string::npos);
    EXPECT_EQ(said.text().find("Integration"), std::string::npos);
    EXPECT_EQ(g.key_component, c.component);
    for (int i = 0; i < np; i++) ASSERT_NEAR(length(g.pole_vertices[i]), 4.0, 1e-9);
    EXPECT_NEAR(g.pole_values[0], c.pole0, 1e-9);
    if (c.component == 1) {
      EXPECT_NEAR(g.ranges[0][0], -kY10, 1e-9);  // poles 0 and 6 sit on the axis
      EXPECT_NEAR(g.ranges[0][1], kY10, 1e-9);
      EXPECT_NEAR(gs.surface_ramps[1].min, -kY10, 1e-9);
      EXPECT_NEAR(gs.surface_ramps[1].max, kY10, 1e-9);
    }
  }
  message_capture said;
  slot.poly.surface_data = 11;
  draw(-1);
  EXPECT_EQ(said.text().find("Parasurf"), std::string::npos);
  EXPECT_NEAR(length(slot.gsurface.pole_vertices[0]), 3.0, 1e-12);  // the gnomonic radii
}

// A repeat with the same keys and a ramp colouring only recolours, through
// the ramp as it is now; atom colours keep no values, so a repeat rebuilds.
TEST_F(GsurfaceDraw, RepeatRecoloursOnlyWhenValuesAreKept) {
  molecule(10, constant3);
  draw(-1);
  gsurface_record &g = slot.gsurface;
  g.pole_vertices[0] = pt_make(9, 9, 9);  // a build would overwrite it
  const double green[3] = {0, 1, 0};
  vok_ramp_colour(&gs.surface_ramps[0], green, green, green);
  draw(-1);
  EXPECT_EQ(g.pole_vertices[0].x, 9.0);
  EXPECT_EQ((unsigned)g.pole_colours[5], 0xBF00FF00u);  // green at opacity 0.75 (191)

}

// Atom colours keep no values, so a repeat rebuilds. Every pole lies 1.5 A
// from the one atom, within its reach, so it takes that atom's colour.
TEST_F(GsurfaceDraw, AtomColoursRebuildOnRepeat) {
  molecule(1, [](double, double) { return 1.5; });
  draw(-1);
  gsurface_record &g = slot.gsurface;
  EXPECT_EQ(g.key_component, -1);
  EXPECT_EQ(g.pole_values, nullptr);
  g.pole_vertices[0] = pt_make(9, 9, 9);
  draw(-1);
  EXPECT_NE(g.pole_vertices[0].x, 9.0);
  double c[4];
  vok_rgba_n2d(mol_atom_colour(0), c);
  for (int i = 0; i < np; i++) {
    for (int k = 0; k < 3; k++)
      EXPECT_NEAR((g.pole_colours[i] >> (8 * k)) & 255, (int)(255 * c[k]), 1) << "pole " << i;
    EXPECT_EQ((unsigned)g.pole_colours[i] >> 24, 191u);  // opacity 0.75
  }
}

// ---------------------------------------------------------------------------
// Drawing

// In feedback mode the triangles facing away are culled: exactly those whose
// projected corners turn clockwise; turning the front face round culls the
// others. Culling is left as it was found.
TEST_F(GsurfaceDraw, BackFacesAreCulledInFeedback) {
  molecule(10, lumpy);
  draw(-1);
  const gsurface_record &g = slot.gsurface;
  int facing = 0;
  for (int j = 0; j < nn; j++) {
    int a, b, c;
    vok_node_poles(j, &a, &b, &c);
    point3 p = g.pole_vertices[a], q = g.pole_vertices[b], r = g.pole_vertices[c];
    facing += (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x) > 0;
  }
  ASSERT_GT(facing, 0);
  ASSERT_LT(facing, nn);
  for (bool culling : {false, true}) {
    culling ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
    auto items = feedback([&] { draw_gsurface(&g, 0, 1, -1); }, kRoom);
    EXPECT_EQ(count(items, GL_POLYGON_TOKEN), facing);
    EXPECT_EQ((bool)glIsEnabled(GL_CULL_FACE), culling);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  }
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CW);
  auto items = feedback([&] { draw_gsurface(&g, 0, 1, -1); }, kRoom);
  EXPECT_EQ(count(items, GL_POLYGON_TOKEN), nn - facing);
}

// On screen nothing is culled unless the caller culls: with additive
// blending and no depth test, each pixel inside the outline is covered by
// the front and the back of the closed surface, twice as bright as with
// culling on.
TEST_F(GsurfaceDraw, RenderingLeavesCullingAsFound) {
  molecule(10, constant3);
  draw(-1);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  int red[2];
  for (bool culling : {false, true}) {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    culling ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
    draw_gsurface(&slot.gsurface, 0, 1, -1);
    red[culling] = centre_red();
  }
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  ASSERT_GT(red[1], 0);
  EXPECT_NEAR(red[0], 2 * red[1], 1);
}

// Every face drawn once over both views: the cells of the twelve five-fold
// poles are pentagons, all others hexagons; the triangles are triangles, one
// per node; the fans close on their first node.
TEST_F(GsurfaceDraw, CellsOfTheFivefoldPolesArePentagons) {
  molecule(10, lumpy);
  draw(-1);
  auto cells = outline_sizes(both_sides(1, 0));
  EXPECT_EQ(cells, (std::map<int, int>{{5, 12}, {6, np - 12}}));
  auto triangles = outline_sizes(both_sides(0, 0));
  EXPECT_EQ(triangles, (std::map<int, int>{{3, nn}}));
  EXPECT_EQ(count(both_sides(1, 1), GL_POLYGON_TOKEN), 5 * 12 + 6 * (np - 12));
  EXPECT_EQ(count(both_sides(0, 1), GL_POLYGON_TOKEN), nn);
}

// Mode 2 draws the filled faces and then their outlines; mode 3 a point per
// pole, or per node with cells; other modes nothing.
TEST_F(GsurfaceDraw, ModesDrawTheirPrimitives) {
  struct {
    const char *name;
    int cells, mode, polygons, points;
    bool lines;
  } cases[] = {
      {"filled and outlined triangles", 0, 2, -1, 0, true},
      {"points on the poles", 0, 3, 0, 42, false},
      {"points on the nodes", 1, 3, 0, 80, false},
      {"unknown mode", 0, 7, 0, 0, false},
  };
  molecule(10, lumpy);
  draw(-1);
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto items = feedback([&] { draw_gsurface(&slot.gsurface, c.cells, c.mode, -1); }, kRoom);
    if (c.polygons >= 0) EXPECT_EQ(count(items, GL_POLYGON_TOKEN), c.polygons);
    else EXPECT_GT(count(items, GL_POLYGON_TOKEN), 0);
    EXPECT_EQ(count(items, GL_POINT_TOKEN), c.points);
    EXPECT_EQ(count(items, GL_LINE_TOKEN) > 0, c.lines);
  }
}

// Filled faces come farthest first.
TEST_F(GsurfaceDraw, FilledFacesComeBackToFront) {
  molecule(10, lumpy);
  draw(-1);
  glDisable(GL_CULL_FACE);
  auto items = feedback([&] { draw_gsurface(&slot.gsurface, 1, 1, -1); }, kRoom);
  std::vector<float> z;
  for (auto &it : items)
    if (it.token == GL_POLYGON_TOKEN) z.push_back(it.values[3]);  // the fan's pole
  ASSERT_GT(z.size(), 10u);
  EXPECT_GT(z.front(), z.back());
}
