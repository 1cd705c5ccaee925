// Fitting the view to the scene, the sphere mesh of surfaces, and the
// scene's colours at start-up.
#include "app_fixture.h"
#include "vok_colours.h"
#include "vok_docking_settings.h"
#include "vok_mesh.h"
#include "vok_rnl.h"
#include "vok_scene.h"

#include <regex>

namespace {

// What the window and the renderer were told.
struct view_calls {
  int viewports = 0, width = 0, logos = 0, centres = 0;
  float z_near = 0.0f, z_far = 0.0f;
  point3 centre = {1.0, 1.0, 1.0};
};
view_calls calls;

void record_viewport(int width, float z_near, float z_far) {
  calls.viewports++;
  calls.width = width, calls.z_near = z_near, calls.z_far = z_far;
}
void record_logo(void) { calls.logos++; }
void record_centre(point3 p) { calls.centres++, calls.centre = p; }

struct view_fixture : app_fixture {
  void SetUp() override {
    app_fixture::SetUp();
    calls = view_calls();
    saved_viewport = gui_set_viewport, saved_logo = vok_setup_logo;
    saved_centre = vok_set_user_centre;
    gui_set_viewport = record_viewport, vok_setup_logo = record_logo;
    vok_set_user_centre = record_centre;
  }
  void TearDown() override {
    gui_set_viewport = saved_viewport, vok_setup_logo = saved_logo;
    vok_set_user_centre = saved_centre;
    for (int i = 0; i < MOL_N_SLOTS; i++) molecule[i].loaded = 0;
    app_fixture::TearDown();
  }
  // Slots stand open with only the radius the view reads.
  static void pretend_open(int slot, double radius) {
    molecule[slot].loaded = 1;
    molecule[slot].sym_radius = radius;
  }
  static void expect_box(const float want[8]) {
    for (int i = 0; i < 6; i++) EXPECT_FLOAT_EQ(app.ortho_width[i], want[i]) << "box " << i;
    EXPECT_FLOAT_EQ(app.z_near_far[0], want[6]);
    EXPECT_FLOAT_EQ(app.z_near_far[1], want[7]);
    EXPECT_EQ(calls.viewports, 1);
    EXPECT_EQ(calls.width, (int)want[4]);
    EXPECT_FLOAT_EQ(calls.z_near, want[6]);
    EXPECT_FLOAT_EQ(calls.z_far, want[7]);
    EXPECT_EQ(app.view_changed, 0);
  }
  void (*saved_viewport)(int, float, float) = nullptr;
  void (*saved_logo)(void) = nullptr;
  void (*saved_centre)(point3) = nullptr;
};

using view = view_fixture;

}  // namespace

// The box around the molecules, worked by hand: depth = 0.75 D + 2 for the
// largest diameter D; a pair adds the separation to the width; the shorter
// side grows to the window's shape; near and far are 2 and 4 depths.
TEST_F(view, TheWorldBoxFitsTheMoleculesAndTheWindow) {
  struct world_case {
    const char *name;
    double receptor_radius, ligand_radius;  // 0: not open
    double separation;
    int window_w, window_h;
    float box[8];  // x lo, x hi, y lo, y hi, width, height, near, far
  };
  const world_case cases[] = {
      // D 20, depth 17; no separation term for a lone molecule.
      {"lone ligand, no window yet", 0, 10, 50, 0, 0, {-8.5f, 8.5f, -8.5f, 8.5f, 17, 17, 34, 68}},
      {"lone ligand, wide window", 0, 10, 50, 400, 100, {-34, 34, -8.5f, 8.5f, 68, 17, 34, 68}},
      // D 40, depth 32, width 32 + 30 = 62.
      {"pair, square", 20, 10, 30, 0, 0, {-31, 31, -31, 31, 62, 62, 64, 128}},
      {"pair, tall window", 20, 10, 30, 100, 200, {-31, 31, -62, 62, 62, 124, 64, 128}},
      {"pair, wide window", 20, 10, 30, 400, 100, {-31, 31, -7.75f, 7.75f, 62, 15.5f, 64, 128}},
      // A window of zero height counts as square.
      {"pair, window of no height", 20, 10, 30, 300, 0, {-31, 31, -31, 31, 62, 62, 64, 128}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    calls = view_calls();
    for (int i = 0; i < MOL_N_SLOTS; i++) molecule[i].loaded = 0;
    if (c.receptor_radius > 0) pretend_open(0, c.receptor_radius);
    if (c.ligand_radius > 0) pretend_open(1, c.ligand_radius);
    app.start_separation = c.separation;
    app.viewport_width = c.window_w, app.viewport_height = c.window_h;
    app.view_changed = 1;
    setup_world();
    expect_box(c.box);
  }
}

TEST_F(view, AnEmptySceneKeepsItsBox) {
  float before[6];
  for (int i = 0; i < 6; i++) before[i] = app.ortho_width[i];
  app.view_changed = 1;
  setup_world();
  for (int i = 0; i < 6; i++) EXPECT_EQ(app.ortho_width[i], before[i]);
  EXPECT_EQ(calls.viewports, 0);
  EXPECT_EQ(app.view_changed, 1);
}

// The logo is laid out in pixels: halves by whole division, planes from the
// larger side. A test object sits in a 1.5 box about the origin.
TEST_F(view, LogoAndTestBoxes) {
  struct box_case {
    const char *name;
    int no_logo, window_w, window_h;
    float box[8];
    int logos, centres;
  };
  const box_case cases[] = {
      {"logo", 2, 301, 200, {-150, 150, -100, 100, 300, 200, 602, 1204}, 1, 0},
      {"logo, tall", 2, 100, 400, {-50, 50, -200, 200, 100, 400, 800, 1600}, 1, 0},
      {"test object", 0, 0, 0, {-0.75f, 0.75f, -0.75f, 0.75f, 1.5f, 1.5f, 12, 24}, 0, 1},
      {"test cube, wide", -1, 200, 100, {-1.5f, 1.5f, -0.75f, 0.75f, 3, 1.5f, 12, 24}, 0, 1},
      {"logo dismissed", -2, 100, 200, {-0.375f, 0.375f, -0.75f, 0.75f, 0.75f, 1.5f, 12, 24}, 0,
       1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    calls = view_calls();
    app.no_logo = c.no_logo;
    app.viewport_width = c.window_w, app.viewport_height = c.window_h;
    app.view_changed = 1;
    setup_space();
    // The test box's width is not a whole number of pixels; the window takes
    // its whole part.
    expect_box(c.box);
    EXPECT_EQ(calls.logos, c.logos);
    EXPECT_EQ(calls.centres, c.centres);
    if (c.centres) {
      EXPECT_EQ(calls.centre.x, 0.0);
      EXPECT_EQ(calls.centre.y, 0.0);
      EXPECT_EQ(calls.centre.z, 0.0);
    }
  }
}

TEST_F(view, MoleculesSceneFitsTheWorld) {
  pretend_open(1, 10);
  app.no_logo = 1;
  app.viewport_width = app.viewport_height = 0;
  setup_space();
  const float want[8] = {-8.5f, 8.5f, -8.5f, 8.5f, 17, 17, 34, 68};
  expect_box(want);
  EXPECT_EQ(calls.logos + calls.centres, 0);
}

// Icosahedral meshes of order n have 10(n+1)^2 + 2 poles, 20(n+1)^2 nodes
// and 30(n+1)^2 edges. The first mesh after start-up is quiet, the same
// order again does nothing, a new order says what it made.
TEST_F(view, MeshSetUpKeepsTheCountsAndSpeaksAfterTheFirst) {
  struct mesh_case {
    const char *name;
    int order;
    int poles, nodes, edges;
    bool speaks;
  };
  const mesh_case cases[] = {
      {"first of the run", 3, 162, 320, 480, false},
      {"same order", 3, 162, 320, 480, false},
      {"new order", 4, 252, 500, 750, true},
      {"truncated icosahedron", -1, 32, 60, 90, true},
  };
  vok_close_mesh();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    message_capture out;
    setup_mesh(c.order);
    EXPECT_EQ(vok_mesh_order(), c.order);
    EXPECT_EQ(ys.mesh_poles, c.poles);
    EXPECT_EQ(ys.mesh_nodes, c.nodes);
    EXPECT_EQ(ys.mesh_edges, c.edges);
    if (!c.speaks) {
      EXPECT_EQ(out.text(), "");
      continue;
    }
    std::string first = "New mesh: " + std::to_string(c.poles) + " Poles, " +
                        std::to_string(c.nodes) + " Nodes.\n";
    EXPECT_EQ(out.text().substr(0, first.size()), first);
    EXPECT_TRUE(std::regex_search(
        out.text(), std::regex("\nMesh pole angle = [ 0-9]{2}\\.[0-9]{2}, "
                               "node angle = [ 0-9]{2}\\.[0-9]{2}\\.\n$")))
        << out.text();
  }
}

// The settings start again with no mesh counts while the mesh module may
// still hold the same order: the counts must still be filled.
TEST_F(view, MeshCountsAfterTheSettingsStartAgain) {
  {
    message_capture quiet;
    setup_mesh(2);
  }
  vok_init_state();
  ASSERT_EQ(ys.mesh_poles, 0);
  message_capture out;
  setup_mesh(2);
  EXPECT_EQ(ys.mesh_poles, 92);
  EXPECT_EQ(out.text(), "");
}

// Start-up: the scene's colours are the named colours (their X11 values),
// and the run's mesh is the surface density's, made quietly.
TEST_F(view, StartUpNamesTheSceneColoursAndMakesTheMesh) {
  {
    message_capture quiet;
    vok_close_mesh();
    ASSERT_EQ(vok_final_setup(1, "vok"), 1);
    EXPECT_EQ(quiet.text().find("New mesh"), std::string::npos);
  }
  struct colour_case {
    const char *name;
    int colour;
    unsigned char rgb[3];
  };
  const colour_case cases[] = {
      {"background", app.background_colour, {0, 0, 0}},
      {"foreground", app.foreground_colour, {255, 255, 255}},
      {"grey88", app.scene_colour_1, {224, 224, 224}},
      {"orange", app.scene_colour_2, {255, 165, 0}},
      {"green4", app.scene_colour_3, {0, 139, 0}},
      {"yellow3", app.scene_colour_4, {205, 205, 0}},
      {"cyan", app.scene_colour_5, {0, 255, 255}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    unsigned char rgb[3];
    vok_rgb_n2b(c.colour, rgb);
    for (int k = 0; k < 3; k++) EXPECT_EQ(rgb[k], c.rgb[k]) << k;
  }
  EXPECT_EQ(app.surface_density, 14);
  EXPECT_EQ(vok_mesh_order(), 14);
  EXPECT_EQ(ys.mesh_poles, 10 * 15 * 15 + 2);
  EXPECT_EQ(ys.mesh_nodes, 20 * 15 * 15);
  EXPECT_EQ(ys.mesh_edges, 30 * 15 * 15);
}

// Every slot starts with the drawing defaults: all atom classes but
// hydrogens, 2-pixel bonds, a 20 A radial filter left off; spheres of the
// van der Waals radius on 0.3 A sticks; edged ribbons 1.8 A wide on 0.16 A
// tubes, coloured by kind from the named colours (their X11 values).
TEST_F(view, SlotsStartWithTheDrawingDefaults) {
  struct number_case {
    const char *name;
    double value, want;
  };
  for (int slot = 0; slot < MOL_N_SLOTS; slot++) {
    SCOPED_TRACE(slot);
    const style_block &st = molecule[slot].style;
    const solid_block &so = molecule[slot].solid;
    const cartoon_block &ca = molecule[slot].cartoon;
    const number_case numbers[] = {
        {"solvent colour", (double)st.solvent_colour_id, -1},
        {"disabled colour", (double)st.disabled_colour_id, -1},
        {"backbone", (double)st.display_backbone, 1},
        {"side chains", (double)st.display_sidechain, 1},
        {"water", (double)st.display_solvent, 1},
        {"hetero", (double)st.display_hetero, 1},
        {"hydrogens", (double)st.display_hydrogen, 0},
        {"bond width", (double)st.molecule_bondwidth, 2},
        {"radial cutoff", (double)st.radial_cutoff, 0},
        {"radial distance", st.radial_distance, 20.0},
        {"solid model", (double)so.model_display, 0},
        {"solid style", (double)so.solid_style, 1},
        {"sphere size", so.solid_sphere_size, 1.0},
        {"cylinder size", so.solid_cylinder_size, 0.3},
        {"solid colours", (double)so.solid_colour_scheme, 0},
        {"ring slabs", (double)so.display_solid_aromatics, 0},
        {"ring thickness", so.solid_aromatic_thickness, 0.3},
        {"ring colour", (double)so.solid_aromatic_colour, 310},
        {"peptide slabs", (double)so.display_solid_peptides, 0},
        {"peptide thickness", so.solid_peptide_thickness, 0.1},
        {"peptide colour", (double)so.solid_peptide_colour, 395},
        {"cartoon", (double)ca.display_cartoon, 0},
        {"cartoon style", (double)ca.cartoon_style, 0},
        {"cartoon resolution", (double)ca.cartoon_resolution, 1},
        {"tube radius", ca.cartoon_radius, 0.16},
        {"ribbon width", ca.cartoon_width, 1.8},
    };
    for (const auto &c : numbers) EXPECT_EQ(c.value, c.want) << c.name;
    struct colour_case {
      const char *name;
      int colour;
      unsigned char rgb[3];
    };
    const colour_case colours[] = {
        {"helix", ca.cartoon_helix_colour_id, {0, 0, 255}},
        {"sheet", ca.cartoon_sheet_colour_id, {0, 255, 0}},
        {"turn", ca.cartoon_turn_colour_id, {255, 165, 0}},
        {"3-10", ca.cartoon_310_colour_id, {255, 0, 255}},
        {"loop", ca.cartoon_loop_colour_id, {255, 0, 0}},
        {"helix edge", ca.cartoon_helix_edge_colour_id, {255, 255, 255}},
        {"sheet edge", ca.cartoon_sheet_edge_colour_id, {255, 255, 255}},
        {"turn edge", ca.cartoon_turn_edge_colour_id, {255, 255, 255}},
        {"3-10 edge", ca.cartoon_310_edge_colour_id, {255, 255, 255}},
    };
    for (const auto &c : colours) {
      unsigned char rgb[3];
      vok_rgb_n2b(c.colour, rgb);
      for (int k = 0; k < 3; k++) EXPECT_EQ(rgb[k], c.rgb[k]) << c.name << " " << k;
    }
  }
}

// A scale left by an earlier job or test does not leak into the next run's
// settings: the ETO radial scale s starts at 0.5 (t_factor 1).
TEST_F(view, SettingsStartWithTheStandardRadialScale) {
  tnl_factor(3.0);
  vok_init_state();
  EXPECT_EQ(tnl_scale(), 0.5);
}

// The clone of a model takes its place (the source stops drawing and
// docking that model until the next clone) and is coloured from the
// complex; a clone of no particular model is drawn in NavajoWhite.
TEST_F(view, TheCloneStandsForItsModel) {
  open(1, "l_u");
  ASSERT_GE(get_num_models(1), 1);
  EXPECT_EQ(get_num_models(3), 1);  // an empty slot counts as one model
  message_capture quiet;
  struct clone_case {
    const char *name;
    int model;
    int source_enabled;
    bool navajo;
  };
  const clone_case cases[] = {
      {"of model 1", 1, 0, false},
      {"of no model, after one of model 1", 0, 1, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(open_the_clone(1, 1, c.model), 1);
    EXPECT_TRUE(molecule[3].loaded);
    EXPECT_EQ(molecule[1].models[1].enabled, c.source_enabled);
    unsigned char rgb[3];
    vok_rgb_n2b(molecule[3].style.molecule_colour_id, rgb);
    bool navajo = rgb[0] == 255 && rgb[1] == 222 && rgb[2] == 173;
    EXPECT_EQ(navajo, c.navajo);
  }
  EXPECT_EQ(open_the_clone(0, 1, 0), 0) << "an empty source";
}
