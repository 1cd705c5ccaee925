// The surface, mesh, dot, water and harmonic display states and the colour
// ramp states, driven by macro lines: which slots a scope reaches, what a
// change drops, the sphere mesh's density, the harmonic settings, the ramps
// and their panels, and the lines a lesson records. Expected values are
// worked by hand: the sphere mesh of order n has 10 (n + 1)^2 + 2 poles, X11
// green is (0, 255, 0), and a packed colour is A<<24 | B<<16 | G<<8 | R with
// each channel 255 times its value, truncated.
#include "app_fixture.h"
#include "vok_test_states.h"
#include "vok_app_hooks.h"
#include "vok_colours.h"
#include "vok_docking_settings.h"
#include "vok_general_state.h"
#include "vok_mesh.h"
#include "vok_mesh_ramps.h"
#include "vok_scene.h"
#include "vok_state_surface.h"
#include "vok_surface_ramps.h"
#include "vok_vm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

const double kPi = 3.141592653589793;

bool has(const std::string &text, const std::string &what) { return text.find(what) != std::string::npos; }

// Counts of the hooks the states call.
int test_list_drops = 0;
int mramps_shown = 0, sramps_shown = 0;
colour_ramp last_shown;

void count_test_list(void) { test_list_drops++; }
void show_mramp(const colour_ramp *r) { mramps_shown++, last_shown = *r; }
void show_sramp(const colour_ramp *r) { sramps_shown++, last_shown = *r; }

struct surface_states : app_fixture {
  void (*saved_test_lists)(void) = nullptr;
  void SetUp() override {
    app_fixture::SetUp();
    saved_test_lists = remove_test_lists;
    remove_test_lists = count_test_list;
    post_mramp_gui = show_mramp;
    post_sramp_gui = show_sramp;
    test_list_drops = mramps_shown = sramps_shown = 0;
  }
  void TearDown() override {
    remove_test_lists = saved_test_lists;
    post_mramp_gui = post_sramp_gui = nullptr;
    vok_close_cmd();
    app_fixture::TearDown();
  }
};

// Derived data that a state may drop, each made to look built so that its
// dropping shows.
enum {
  GONE_MESH_LIST = 1,
  GONE_GNOME_LIST = 2,
  GONE_COLOURS = 4,
  GONE_MESH = 8,
  GONE_EXPANSIONS = 16,
  GONE_GNOME = 32,
  GONE_NORMALS = 64,
};

void make_built(molecule_slot &m) {
  m.mesh_built = m.gnome_built = 1;
  msurface_record &shown = m.surfaces[SURFACE_SHOWN];
  shown.kind = 0;
  if (!shown.colours) shown.colours = (unsigned int *)vok_vm_get_0(16);
  m.shape_order = m.elec_order = 5;
  if (!m.models[0].gnome) m.models[0].gnome = (double *)vok_vm_get_0(16);
  m.n_normals = 3;
}

// A dropped mesh takes its vertex colours with it, so GONE_MESH stands for
// both.
int gone(const molecule_slot &m) {
  const msurface_record &shown = m.surfaces[SURFACE_SHOWN];
  int mesh = shown.kind == 0 ? 0 : GONE_MESH;
  return (m.mesh_built ? 0 : GONE_MESH_LIST) | (m.gnome_built ? 0 : GONE_GNOME_LIST) |
         (shown.colours || mesh ? 0 : GONE_COLOURS) | mesh |
         (m.shape_order == 5 && m.elec_order == 5 ? 0 : GONE_EXPANSIONS) | (m.models[0].gnome ? 0 : GONE_GNOME) |
         (m.n_normals == 3 ? 0 : GONE_NORMALS);
}

}  // namespace

// ---------------------------------------------------------------------------
// Scopes

// Each value lands in the slots its scope selects and no others; the slots
// are empty, as the style blocks outlive the molecules.
TEST_F(surface_states, ScopesChooseTheSlotsOnEmptySlots) {
  struct scope_case {
    const char *name;
    const char *lines;
    std::function<double(const molecule_slot &)> field;
    double before, after;
    bool slots[4];  // which slots take the value
    int molecule_scope = -1;  // set directly: its state belongs to the style states
  };
  int green = vok_rgb_s2n("green");
  const scope_case cases[] = {
      {"dot size, both", "DOT_SCOPE -1\nDOT_SIZE 3", [](const molecule_slot &m) { return m.dots.dot_size; }, 1, 3,
       {1, 1, 0, 0}},
      {"dot size, the ligand", "DOT_SCOPE 1\nDOT_SIZE 5", [](const molecule_slot &m) { return m.dots.dot_size; }, 1, 5,
       {0, 1, 0, 0}},
      {"dot display reaches receptor and ligand only", "DOT_SCOPE -1\nDOT_DISPLAY 1",
       [](const molecule_slot &m) { return m.dots.dot_display; }, 0, 1, {1, 1, 0, 0}},
      {"dot colour by name", "DOT_COLOUR_NAME green", [](const molecule_slot &m) { return m.dots.dot_colour; }, -1,
       (double)green, {1, 1, 0, 0}},
      {"dot probe", "DOT_SCOPE 0\nDOT_PROBE 1.4", [](const molecule_slot &m) { return m.dots.probe_radius; }, 0, 1.4,
       {1, 0, 0, 0}},
      {"water shown in all four slots", "SOLVENT_SCOPE -1\nDISPLAY_SOLVENT 0",
       [](const molecule_slot &m) { return m.style.display_solvent; }, 1, 0, {1, 1, 1, 1}},
      {"water colour, the complex", "SOLVENT_SCOPE 2\nSOLVENT_COLOUR_ID 7",
       [](const molecule_slot &m) { return m.style.solvent_colour_id; }, -1, 7, {0, 0, 1, 0}},
      {"water enabled, the clone", "SOLVENT_SCOPE 3\nENABLE_SOLVENT 0",
       [](const molecule_slot &m) { return m.enable_solvent; }, 1, 0, {0, 0, 0, 1}},
      {"radial cut-off in all four", "RADIAL_CUTOFF 1",
       [](const molecule_slot &m) { return m.style.radial_cutoff; }, 0, 1, {1, 1, 1, 1}, -1},
      {"radial distance, the complex", "RADIAL_DISTANCE 8.5",
       [](const molecule_slot &m) { return m.style.radial_distance; }, 20, 8.5, {0, 0, 1, 0}, 2},
      {"ellipsoid arcs stop at the ligand", "ELLIPSOID_ARCS 1",
       [](const molecule_slot &m) { return m.style.ellipsoid_arcs; }, 0, 1, {1, 1, 0, 0}, -1},
      {"ellipsoid axes", "ELLIPSOID_AXES 1",
       [](const molecule_slot &m) { return m.style.ellipsoid_axes; }, 0, 1, {1, 0, 0, 0}, 0},
      {"harmonic surface colour", "POLY_SCOPE 1\nPOLY_COLOUR_ID 9",
       [](const molecule_slot &m) { return m.poly.poly_colour; }, -1, 9, {0, 1, 0, 0}},
      {"harmonic surface culling follows the mesh scope", "POLY_SCOPE 0\nMESH_SCOPE 1\nSURFACE_CULLING 1",
       [](const molecule_slot &m) { return m.poly.surface_culling; }, 0, 1, {0, 1, 0, 0}},
      {"surface transparency has no scope", "POLY_SCOPE 1\nSURFACE_TRANSPARENCY 1",
       [](const molecule_slot &m) { return m.poly.surface_transparency; }, 0, 1, {1, 1, 0, 0}},
      {"mesh alpha has no scope", "MESH_SCOPE 0\nMESH_ALPHA 0.5",
       [](const molecule_slot &m) { return m.mesh.mesh_alpha; }, 1, 0.5, {1, 1, 0, 0}},
      {"mesh display", "MESH_SCOPE 0\nMESH_DISPLAY 1", [](const molecule_slot &m) { return m.mesh.mesh_display; }, 0,
       1, {1, 0, 0, 0}},
      {"mesh type", "MESH_SCOPE 1\nMESH_TYPE 2", [](const molecule_slot &m) { return m.mesh.mesh_type; }, 0, 2,
       {0, 1, 0, 0}},
      {"sigma-tau shift", "MESH_SCOPE -1\nSIGMA_TAU_SHIFT 2.5",
       [](const molecule_slot &m) { return m.sigma_tau_shift; }, 0, 2.5, {1, 1, 0, 0}},
      {"a scope past the ligand reaches no mesh", "MESH_SCOPE 3\nMESH_GRID 0.5",
       [](const molecule_slot &m) { return m.mesh.mesh_grid; }, 0.75, 0.5, {0, 0, 0, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    vok_init_state();
    app.molecule_scope = c.molecule_scope;
    for (int s = 0; s < MOL_N_SLOTS; s++) {
      vok_default_styles(&molecule[s]);
      molecule[s].enable_solvent = 1;
      molecule[s].sigma_tau_shift = 0.0;
      EXPECT_EQ(c.field(molecule[s]), c.before) << "slot " << s;
    }
    std::string said = run_line(c.lines);
    EXPECT_FALSE(has(said, "unknown keyword")) << said;
    for (int s = 0; s < MOL_N_SLOTS; s++)
      EXPECT_EQ(c.field(molecule[s]), c.slots[s] ? c.after : c.before) << "slot " << s;
  }
}

// ---------------------------------------------------------------------------
// What a change drops

// With the pair open and everything built, each line drops what was built
// from the old value, in the slots it reaches; a line that repeats a value
// its row only takes when changed drops nothing.
TEST_F(surface_states, ChangesDropWhatWasBuiltFromTheOldValue) {
  place_bound_pair(false);
  struct drop_case {
    const char *lines;
    int receptor, ligand;  // GONE_ flags
  };
  const drop_case cases[] = {
      {"MESH_STYLE 0", GONE_MESH_LIST, GONE_MESH_LIST},
      {"MESH_STYLE 1", 0, 0},  // the value each slot holds already
      {"MESH_SCOPE 1\nMESH_DRAW 2", 0, GONE_MESH_LIST},
      {"MESH_COLOUR 3", GONE_MESH_LIST | GONE_COLOURS, GONE_MESH_LIST | GONE_COLOURS},
      {"MESH_TYPE 1", GONE_MESH_LIST | GONE_COLOURS, GONE_MESH_LIST | GONE_COLOURS},
      {"MESH_GRID 0.5", GONE_MESH_LIST | GONE_MESH | GONE_EXPANSIONS, GONE_MESH_LIST | GONE_MESH | GONE_EXPANSIONS},
      {"MESH_SOFTNESS 2", GONE_MESH_LIST | GONE_MESH | GONE_EXPANSIONS, GONE_MESH_LIST | GONE_MESH | GONE_EXPANSIONS},
      {"MESH_VIEWING_PROBE 1", GONE_MESH_LIST | GONE_MESH, GONE_MESH_LIST | GONE_MESH},
      {"MESH_SCOPE 0\nSIGMA_TAU_SHIFT 3", GONE_MESH_LIST | GONE_MESH, 0},
      {"MESH_ALPHA 0.5", GONE_MESH_LIST | GONE_COLOURS, GONE_MESH_LIST | GONE_COLOURS},
      {"MESH_TRANSPARENCY 1", 0, 0},
      {"MESH_DISPLAY 1", 0, 0},
      {"DOT_PROBE 1.4", GONE_GNOME_LIST | GONE_GNOME | GONE_NORMALS, GONE_GNOME_LIST | GONE_GNOME | GONE_NORMALS},
      {"DOT_GRID 0.5", GONE_GNOME_LIST | GONE_GNOME | GONE_NORMALS, GONE_GNOME_LIST | GONE_GNOME | GONE_NORMALS},
      {"DOT_SKIN 0.5", GONE_GNOME_LIST | GONE_NORMALS, GONE_GNOME_LIST | GONE_NORMALS},
      {"DOT_SKIN 1", 0, 0},
      {"POLY_SCOPE 0\nSURFACE_DATA 11", GONE_GNOME_LIST, 0},
      {"SURFACE_ALPHA 0.5", GONE_GNOME_LIST, GONE_GNOME_LIST},
      {"SURFACE_DISPLAY 1", GONE_GNOME_LIST, GONE_GNOME_LIST},
      {"HARMONIC_PROPERTY 7", GONE_GNOME_LIST | GONE_GNOME, GONE_GNOME_LIST | GONE_GNOME},
      {"HARMONIC_ORDER 12 0", GONE_GNOME_LIST | GONE_NORMALS, GONE_GNOME_LIST},
      {"SURFACE_DENSITY 10", GONE_MESH_LIST | GONE_GNOME_LIST | GONE_GNOME,
       GONE_MESH_LIST | GONE_GNOME_LIST | GONE_GNOME},
      {"SURFACE_DENSITY 14", 0, 0},  // the density it has
      {"SOLID_ORDER 20", 0, 0},      // a Gaussian mesh has no order
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.lines);
    vok_init_state();
    for (int s = 0; s < 2; s++) {
      vok_default_styles(&molecule[s]);
      make_built(molecule[s]);
    }
    run_line(c.lines);
    EXPECT_EQ(gone(molecule[0]), c.receptor);
    EXPECT_EQ(gone(molecule[1]), c.ligand);
  }
}

// SOLID_ORDER makes a skin surface again only when it was made at another
// order.
TEST_F(surface_states, SolidOrderDropsSkinSurfacesOfAnotherOrder) {
  place_bound_pair(false);
  struct {
    int kind, order;
    bool dropped;
  } cases[] = {{1, 12, true}, {2, 12, true}, {1, 20, false}, {0, 12, false}, {3, 12, false}};
  for (const auto &c : cases) {
    msurface_record &shown = molecule[0].surfaces[SURFACE_SHOWN];
    shown.kind = c.kind, shown.order = c.order;
    run_line("SOLID_ORDER 20");
    EXPECT_EQ(app.solid_order, 20);
    EXPECT_EQ(shown.kind == -1, c.dropped) << c.kind << " " << c.order;
  }
}

// The harmonic test shape is drawn again after the changes it shows.
TEST_F(surface_states, TestShapeListDroppedByWhatItShows) {
  struct {
    const char *lines;
    int drops;
  } cases[] = {
      {"SURFACE_STYLE 1", 0},  // the style it has
      {"SURFACE_STYLE 2", 1},
      {"HARMONIC_DISPLAY 1", 1},
      {"SURFACE_DISPLAY 1", 1},
      {"VOK_MESH 1", 1},
      {"SURFACE_CULLING 1", 1},
      {"HARMONIC_ANGLE 1 30", 0},  // the shape is not shown
      {"HARMONIC_DISPLAY 1\nHARMONIC_ANGLE 1 30", 2},
      {"HARMONIC_ORDER 8 2", 1},
      {"MESH_RAMP_TYPE 1", 1},
      {"MESH_RAMP_TYPE 6", 0},
      {"SURFACE_RAMP_MAXCOL 3", 1},
      {"DOT_SIZE 2", 0},
  };
  for (const auto &c : cases) {
    vok_init_state();
    test_list_drops = 0;
    run_line(c.lines);
    EXPECT_EQ(test_list_drops, c.drops) << c.lines;
  }
}

// ---------------------------------------------------------------------------
// The scene's surface settings

TEST_F(surface_states, SurfaceDensityClampsAndTimesTheMesh) {
  // Past 50 the line runs as 50, with a warning, and records it.
  struct {
    int start;
    const char *line;
    int density;
    bool built;
  } cases[] = {
      {14, "SURFACE_DENSITY 80", 50, true},
      {12, "SURFACE_DENSITY -5", 11, true},
      {0, "SURFACE_DENSITY -5", -1, true},
      {14, "SURFACE_DENSITY -1", -1, true},
      {14, "SURFACE_DENSITY 49", 49, true},
      {14, "SURFACE_DENSITY 14", 14, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    app.surface_density = c.start;
    {
      message_capture quiet;
      setup_mesh(c.start);
    }
    std::string said;
    std::string lesson = lesson_of(c.line, &said);
    std::string word = std::string(c.line).substr(16);
    if (word == "80") word = "50";
    EXPECT_EQ(lesson, "surface_density " + word + "\n");
    EXPECT_EQ(app.surface_density, c.density);
    EXPECT_EQ(vok_mesh_order(), c.density);
    EXPECT_EQ(has(said, "Mesh calculated in "), c.built) << said;
    EXPECT_EQ(has(said, " seconds.\n"), c.built) << said;
  }
  // Order 50: 10 * 51^2 + 2 poles.
  app.surface_density = 14;
  run_line("SURFACE_DENSITY 80");
  EXPECT_EQ(ys.mesh_poles, 26012);
  message_capture quiet;
  setup_mesh(14);
}

TEST_F(surface_states, SceneSettingsAndTheirWords) {
  struct {
    const char *line;
    std::function<bool()> holds;
    const char *says;  // or null
    const char *recorded;
  } cases[] = {
      {"MOTION_FILL 1", [] { return app.motion_fill == 1; }, "Mouse moves surface shapes.\n", "motion_fill 1\n"},
      {"MOTION_FILL 0", [] { return app.motion_fill == 0; }, "Mouse moves molecular skeleton.\n", "motion_fill 0\n"},
      {"HARMONIC_RECURSION 4", [] { return true; }, "HARMONIC_RECURSION is obsolete.\n", ""},
      {"HARMONIC_INTEGRAL", [] { return true; }, "A receptor must be open for this test.\n", "harmonic_integral\n"},
      {"HARMONIC_ORDER 20 6",
       [] {
         return ys.harmonic_order[0] == 20 && ys.harmonic_order[1] == 6 && ss.harmonic_order == 20 &&
                gs.harmonic_order == 20;
       },
       nullptr, "harmonic_order 20 6\n"},
      {"HARMONIC_PROPERTY 9", [] { return ys.harmonic_property == 9; }, nullptr, "harmonic_property 9\n"},
      {"HARMONIC_DISPLAY 1", [] { return ys.harmonic_display == 1 && molecule[0].poly.harmonic_display == 1; },
       nullptr, "harmonic_display 1\n"},
      {"VOK_MESH 1", [] { return app.vok_mesh == 1 && molecule[1].poly.vok_mesh == 1; }, nullptr, "vok_mesh 1\n"},
      {"SURFACE_STYLE 3", [] { return app.surface_style == 3 && molecule[0].poly.surface_style == 3; }, nullptr,
       "surface_style 3\n"},
      {"SURFACE_DISPLAY 1", [] { return app.surface_display == 1; }, nullptr, "surface_display 1\n"},
      {"MESH_GRID 0.5", [] { return molecule[0].mesh.mesh_grid == 0.5; }, nullptr, "mesh_grid 0.50\n"},
      {"MESH_TYPE 3", [] { return molecule[1].mesh.mesh_type == 3; }, nullptr, "mesh_type 3\n"},
      {"DOT_PROBE 1.4", [] { return molecule[0].dots.probe_radius == 1.4; }, nullptr, "dot_probe 1.4000\n"},
      {"RADIAL_DISTANCE 12.25", [] { return molecule[3].style.radial_distance == 12.25; }, nullptr,
       "radial_distance 12.25\n"},
      {"DOT_DENSITY 3", [] { return true; }, nullptr, ""},
      {"SURFACE_DOTS 1", [] { return true; }, nullptr, ""},
  };
  for (const auto &c : cases) {
    vok_init_state();
    for (int s = 0; s < MOL_N_SLOTS; s++) vok_default_styles(&molecule[s]);
    std::string said;
    EXPECT_EQ(lesson_of(c.line, &said), c.recorded) << c.line;
    EXPECT_TRUE(c.holds()) << c.line;
    if (c.says) {
      EXPECT_TRUE(has(said, c.says)) << c.line << "\n" << said;
    }
  }
}

// HARMONIC_ANGLE which degrees: angles 1 to 3 turn the harmonic shape and
// both molecules; any other which records its line and changes nothing.
TEST_F(surface_states, HarmonicAnglesReachBothMolecules) {
  struct {
    const char *line;
    double want[3];
  } cases[] = {
      {"HARMONIC_ANGLE 1 90", {kPi / 2, 0, 0}},
      {"HARMONIC_ANGLE 2 30", {0, kPi / 6, 0}},
      {"HARMONIC_ANGLE 3 -45", {0, 0, -kPi / 4}},
      {"HARMONIC_ANGLE 4 30", {0, 0, 0}},
      {"HARMONIC_ANGLE 0 30", {0, 0, 0}},
  };
  for (const auto &c : cases) {
    vok_init_state();
    for (int s = 0; s < 2; s++) molecule[s].euler[0] = molecule[s].euler[1] = molecule[s].euler[2] = 0.0;
    std::string lesson = lesson_of(c.line);
    EXPECT_EQ(lesson, std::string("harmonic_angle") + (c.line + 14) + "\n");
    for (int k = 0; k < 3; k++) {
      EXPECT_NEAR(ys.harmonic_angle[k], c.want[k], 1e-15) << c.line;
      for (int s = 0; s < 2; s++) EXPECT_EQ(molecule[s].euler[k], ys.harmonic_angle[k]) << c.line;
    }
  }
}

TEST_F(surface_states, HarmonicOrderClearsTheModelsMarks) {
  place_bound_pair(false);
  for (int s = 0; s < 2; s++)
    for (int k = 0; k <= molecule[s].n_models; k++) molecule[s].models[k].harmonic_surface = 1;
  run_line("HARMONIC_ORDER 16 0");
  for (int s = 0; s < 2; s++)
    for (int k = 0; k <= molecule[s].n_models; k++) EXPECT_EQ(molecule[s].models[k].harmonic_surface, 0) << s << k;
}

// "Atom Id" colours the dots by atom. A macro line splits the name at its
// blank, so the lesson holds the colour id, which replays.
TEST_F(surface_states, AtomIdDotColourRecordsItsIdAndReplays) {
  vok_open_cmd();
  message_capture quiet;
  molecule[0].dots.dot_colour = 5;
  vok_update_state(state_id("DOT_COLOUR_NAME"), "Atom Id");
  std::string lesson = vok_lesson_text();
  vok_close_cmd();
  EXPECT_EQ(lesson, "dot_colour_id -1\n");
  EXPECT_EQ(molecule[0].dots.dot_colour, -1);
  molecule[0].dots.dot_colour = 5;
  run_line(lesson);
  EXPECT_EQ(molecule[0].dots.dot_colour, -1);
  // A name without a colour takes the colour table's fall-back, colour 1.
  std::string said = run_line("DOT_COLOUR_NAME nosuchcolour");
  EXPECT_EQ(molecule[0].dots.dot_colour, 1);
  EXPECT_TRUE(has(said, "Failed to find colour number for: nosuchcolour")) << said;
}

// ---------------------------------------------------------------------------
// Colour ramps

// A ramp type outside the tables is refused and changes nothing.
TEST_F(surface_states, RampTypeOutsideTheTableIsNoChange) {
  struct {
    const char *line;
    int mesh_type, surface_type;
    const char *recorded;
    int shown;  // panel shows
  } cases[] = {
      {"MESH_RAMP_TYPE 6", 0, 0, "", 0},
      {"MESH_RAMP_TYPE -1", 0, 0, "", 0},
      {"MESH_RAMP_TYPE 2", 2, 0, "mesh_ramp_type 2\n", 1},
      {"MESH_RAMP_TYPE 5", 5, 0, "mesh_ramp_type 5\n", 1},
      {"SURFACE_RAMP_TYPE 5", 0, 0, "", 0},
      {"SURFACE_RAMP_TYPE 4", 0, 4, "surface_ramp_type 4\n", 1},
  };
  for (const auto &c : cases) {
    gs.mesh_ramp_type = gs.surface_ramp_type = 0;
    mramps_shown = sramps_shown = 0;
    EXPECT_EQ(lesson_of(c.line), c.recorded) << c.line;
    EXPECT_EQ(gs.mesh_ramp_type, c.mesh_type) << c.line;
    EXPECT_EQ(gs.surface_ramp_type, c.surface_type) << c.line;
    EXPECT_EQ(mramps_shown + sramps_shown, c.shown) << c.line;
  }
  run_line("MESH_RAMP_TYPE 2");
  EXPECT_STREQ(last_shown.name, "Charge Density (e/A^3)");
}

// The values go to the current ramp in the order minimum, band low, band
// high, maximum, as given, even equal or out of order; the panel is shown
// the ramp, and colouring through it stays sound.
TEST_F(surface_states, RampValuesAreKeptAsGiven) {
  gs.surface_ramp_type = 3;
  EXPECT_EQ(lesson_of("SURFACE_RAMP_VALUES -1 -0.2 0.2 1"), "surface_ramp_values -1.00 -0.20 0.20 1.00\n");
  const colour_ramp &s = gs.surface_ramps[3];
  EXPECT_EQ(s.min, -1.0);
  EXPECT_EQ(s.band_low, -0.2);
  EXPECT_EQ(s.band_high, 0.2);
  EXPECT_EQ(s.max, 1.0);
  EXPECT_EQ(sramps_shown, 1);
  EXPECT_EQ(last_shown.band_low, -0.2);

  gs.mesh_ramp_type = 1;
  EXPECT_EQ(lesson_of("MESH_RAMP_VALUES 1 1 1 1"), "mesh_ramp_values 1.00 1.00 1.00 1.00\n");
  const colour_ramp &m = gs.mesh_ramps[1];
  EXPECT_TRUE(m.min == 1.0 && m.band_low == 1.0 && m.band_high == 1.0 && m.max == 1.0);
  // Red below the single value, blue at and above it, opaque.
  const unsigned int kRed = 0xff0000ffu, kBlue = 0xffff0000u;
  EXPECT_EQ((unsigned)vok_ramp_value(&m, 1.0, 0.5), kRed);
  EXPECT_EQ((unsigned)vok_ramp_value(&m, 1.0, 1.0), kBlue);
  EXPECT_EQ((unsigned)vok_ramp_value(&m, 1.0, 7.0), kBlue);
}

TEST_F(surface_states, RampColoursComeFromTheColourTable) {
  int green = vok_rgb_s2n("green");
  struct {
    std::string line;
    const double *colour;
  } cases[] = {
      {"MESH_RAMP_MINCOL " + std::to_string(green), gs.mesh_ramps[4].min_colour},
      {"MESH_RAMP_MIDCOL " + std::to_string(green), gs.mesh_ramps[4].mid_colour},
      {"MESH_RAMP_MAXCOL " + std::to_string(green), gs.mesh_ramps[4].max_colour},
      {"SURFACE_RAMP_MINCOL " + std::to_string(green), gs.surface_ramps[2].min_colour},
      {"SURFACE_RAMP_MIDCOL " + std::to_string(green), gs.surface_ramps[2].mid_colour},
      {"SURFACE_RAMP_MAXCOL " + std::to_string(green), gs.surface_ramps[2].max_colour},
  };
  for (const auto &c : cases) {
    vok_make_mramps();
    vok_make_sramps();
    gs.mesh_ramp_type = 4, gs.surface_ramp_type = 2;
    std::string lesson = lesson_of(c.line);
    std::string lower = c.line;
    for (char &ch : lower) ch = (char)tolower(ch);
    EXPECT_EQ(lesson, lower + "\n");
    EXPECT_EQ(c.colour[0], 0.0) << c.line;
    EXPECT_EQ(c.colour[1], 1.0) << c.line;
    EXPECT_EQ(c.colour[2], 0.0) << c.line;
  }
  // The made colours stay for a reset.
  EXPECT_EQ(gs.surface_ramps[2].saved_max_colour[0], 0.0);
  EXPECT_EQ(gs.surface_ramps[2].saved_max_colour[2], 1.0);
}

// After a ramp change, only the meshes and harmonic surfaces coloured
// through the current ramp, in the slots the scope selects, are coloured
// again.
TEST_F(surface_states, RampChangeRecoloursWhatTheRampColours) {
  place_bound_pair(false);
  struct {
    const char *name;
    bool mesh;        // mesh ramp, else surface ramp
    int ramp, scope;  // current ramp, scope
    int source[2];    // mesh_colour or surface_data of receptor, ligand
    bool dropped[2];
  } cases[] = {
      {"classic mesh ramp", true, 0, -1, {0, 1}, {true, false}},
      {"potential", true, 1, -1, {3, 4}, {true, false}},
      {"probe 3", true, 5, -1, {7, 8}, {true, false}},
      {"scope picks the ligand", true, 5, 1, {7, 7}, {false, true}},
      {"classic surface ramp, angle data", false, 0, -1, {0, 10}, {true, true}},
      {"surface property 4", false, 4, -1, {14, 13}, {true, false}},
      {"scope picks the receptor", false, 1, 0, {11, 11}, {true, false}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    vok_init_state();
    vok_make_mramps();
    vok_make_sramps();
    for (int s = 0; s < 2; s++) {
      make_built(molecule[s]);
      if (c.mesh) molecule[s].mesh.mesh_colour = c.source[s];
      else molecule[s].poly.surface_data = c.source[s];
    }
    (c.mesh ? gs.mesh_scope : gs.poly_scope) = c.scope;
    (c.mesh ? gs.mesh_ramp_type : gs.surface_ramp_type) = c.ramp;
    run_line(c.mesh ? "MESH_RAMP_MAXCOL 3" : "SURFACE_RAMP_MAXCOL 3");
    for (int s = 0; s < 2; s++) {
      int want = !c.dropped[s] ? 0 : c.mesh ? GONE_MESH_LIST | GONE_COLOURS : GONE_GNOME_LIST;
      EXPECT_EQ(gone(molecule[s]), want) << "slot " << s;
    }
  }
}

// A refit of the current ramp while drawing reaches its panel; a refit of
// another ramp, or one that changed nothing, does not.
TEST_F(surface_states, RefitOfTheCurrentRampReachesItsPanel) {
  gs.mesh_ramp_type = 0;
  gs.surface_ramp_type = 0;
  vok_ramp_range(&gs.mesh_ramps[0], -1, 1, 0.15);
  vok_ramp_range(&gs.surface_ramps[0], -1, 1, 0.15);
  vok_rescale_mramp(0);
  EXPECT_EQ(mramps_shown, 1);
  EXPECT_DOUBLE_EQ(last_shown.max, kPi);
  vok_rescale_sramp(0);
  EXPECT_EQ(sramps_shown, 1);
  vok_rescale_mramp(0);  // fits already
  vok_ramp_range(&gs.mesh_ramps[3], -5, 5, 0.15);
  vok_rescale_mramp(3);  // not the current ramp
  EXPECT_EQ(mramps_shown, 1);
}
