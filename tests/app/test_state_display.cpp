// The display style states, run as macro lines: the line each records, the
// slots each scope reaches, the lists each drops, the renderer's hooks they
// call and the atom colours they assign.
#include "app_fixture.h"
#include "vok_app_hooks.h"
#include "vok_colours.h"
#include "vok_display_hooks.h"
#include "vok_mol.h"
#include "vok_molecule.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

struct display_states : app_fixture {};

// ---------------------------------------------------------------------------
// Recorded lines

TEST_F(display_states, RecordedLines) {
  const std::string long_font(50, 'f');
  struct {
    const char *line;
    std::string recorded;
  } kCases[] = {
      // The interpreter skips the comment and replays the second line.
      {"MOLECULE_DISPLAY 3", "## molecule_display 3\ndisplay_skeleton 3\n"},
      {"DISPLAY_SKELETON 0", "## molecule_display 0\ndisplay_skeleton 0\n"},
      // Both style keywords set one field, named by the first.
      {"MOLECULE_STYLE 2", "solid_style 2\n"},
      {"SOLID_STYLE 3", "solid_style 3\n"},
      {"MODEL_DISPLAY 1", "model_Display 1\n"},
      {"SOLID_PEPTIDE_THICKNESS 0.2", "solid_peptide_thickness 0.200000\n"},
      {"CARTOON_WIDTH 2.346", "cartoon_width 2.35\n"},
      {"LIGHT_POSITION 1 -2 0.5", "light_position 1.00 -2.00 0.50\n"},
      {"LIGHT_EXPONENT 40", "light_exponent 40.00\n"},
      {"SOLID_SCOPE -1", "solid_scope -1\n"},
      {"SET_COLOUR_FILE colours.txt", "set_colour_file colours.txt\n"},
      // A font is kept to 39 characters, and the line holds what was kept.
      {"FONT_NAME helvetica", "font_name helvetica\n"},
      {"FONT_SIZE", "font_size " + long_font.substr(0, 39) + "\n"},
  };
  for (const auto &c : kCases) {
    std::string line = strcmp(c.line, "FONT_SIZE") ? c.line : "FONT_SIZE " + long_font;
    EXPECT_EQ(lesson_of(line), c.recorded) << line;
  }
  EXPECT_EQ(std::string(app.font_size), long_font.substr(0, 39));
}

// ---------------------------------------------------------------------------
// Scopes

// The value a case reads back from a slot.
using slot_value = std::function<double(const molecule_slot &)>;

// Which slots a state reaches under a scope: the pair rule never reaches
// the complex or the clone, the four rule reaches all, and the tiered rule
// reaches the pair for a negative scope and the others only by name. The
// slots are closed: the style blocks are the slot's, not the file's.
TEST_F(display_states, ScopesReachTheirSlots) {
  struct {
    int *scope;  // set directly: some scope states are not this file's
    int scope_value;
    const char *line;
    slot_value value;
    double want;
    unsigned slots;  // bit s: slot s takes the value
  } kCases[] = {
      {&app.solid_scope, 0, "SOLID_STYLE 2", [](auto &m) { return m.solid.solid_style; }, 2, 0x1},
      {&app.solid_scope, 1, "MOLECULE_STYLE 2", [](auto &m) { return m.solid.solid_style; }, 2, 0x2},
      {&app.solid_scope, -1, "SOLID_STYLE 3", [](auto &m) { return m.solid.solid_style; }, 3, 0x3},
      {&app.solid_scope, 2, "SOLID_STYLE 3", [](auto &m) { return m.solid.solid_style; }, 3, 0x0},
      {&app.solid_scope, 0, "SOLID_SPHERE_SIZE 0.7", [](auto &m) { return m.solid.solid_sphere_size; }, 0.7, 0x1},
      {&app.solid_scope, -1, "MODEL_DISPLAY 2", [](auto &m) { return m.solid.model_display; }, 2, 0x3},
      {&app.molecule_scope, -1, "MOLECULE_BONDWIDTH 5", [](auto &m) { return m.style.molecule_bondwidth; }, 5, 0x3},
      {&app.molecule_scope, 2, "MOLECULE_BONDWIDTH 5", [](auto &m) { return m.style.molecule_bondwidth; }, 5, 0x4},
      {&app.molecule_scope, 3, "MOLECULE_BONDWIDTH 5", [](auto &m) { return m.style.molecule_bondwidth; }, 5, 0x8},
      {&app.molecule_scope, -1, "DISPLAY_SKELETON 3", [](auto &m) { return m.style.molecule_display; }, 3, 0xF},
      {&app.molecule_scope, 0, "MOLECULE_DISPLAY 3", [](auto &m) { return m.style.molecule_display; }, 3, 0x1},
      {&app.molecule_scope, 3, "MOLECULE_ATOMFILL 1", [](auto &m) { return m.style.molecule_atomfill; }, 1, 0x8},
      {&app.molecule_scope, 1, "DISPLAY_HYDROGEN 1", [](auto &m) { return m.style.display_hydrogen; }, 1, 0x2},
      {&app.molecule_scope, -1, "DISPLAY_SIDECHAIN 0", [](auto &m) { return m.style.display_sidechain; }, 0, 0xF},
      {&app.molecule_scope, -1, "DISPLAY_SIDECHAIN 0", [](auto &m) { return m.style.sidechain_choice; }, 1, 0xF},
      {&app.solvent_scope, 0, "DISPLAY_HETERO 0", [](auto &m) { return m.style.display_hetero; }, 0, 0x1},
      {&app.solvent_scope, 2, "SYMMETRY_TYPE 1", [](auto &m) { return m.style.symmetry_type; }, 1, 0x4},
      {&app.solvent_scope, -1, "ENABLE_HETERO 0", [](auto &m) { return m.enable_hetero; }, 0, 0xF},
      {&app.cartoon_scope, 0, "CARTOON_WIDTH 2.5", [](auto &m) { return m.cartoon.cartoon_width; }, 2.5, 0x1},
      {&app.cartoon_scope, -1, "CARTOON_COLOUR_SCHEME 1", [](auto &m) { return m.cartoon.cartoon_colour_scheme; }, 1, 0x3},
      {&app.cartoon_scope, 3, "DISPLAY_CARTOON 1", [](auto &m) { return m.cartoon.display_cartoon; }, 1, 0x0},
  };
  for (const auto &c : kCases) {
    std::vector<double> before;
    for (int s = 0; s < MOL_N_SLOTS; s++) before.push_back(c.value(molecule[s]));
    *c.scope = c.scope_value;
    run_line(c.line);
    for (int s = 0; s < MOL_N_SLOTS; s++) {
      bool reached = c.slots >> s & 1;
      EXPECT_EQ(c.value(molecule[s]), reached ? c.want : before[s])
          << "scope " << c.scope_value << ", " << c.line << ": slot " << s;
    }
    for (int s = 0; s < MOL_N_SLOTS; s++) vok_default_styles(&molecule[s]), molecule[s].enable_hetero = 1;
  }
}

// ---------------------------------------------------------------------------
// Lists and hooks

int primitives_dropped = 0, axes_dropped = 0;
std::vector<double> light_calls;

void count_primitives(void) { primitives_dropped++; }
void count_axes(void) { axes_dropped++; }
void note_light3(double x, double y, double z) { light_calls.insert(light_calls.end(), {x, y, z}); }
void note_light1(double v) { light_calls.push_back(v); }

// The pair open, with stand-in list ids that a drop turns to 0 (no context
// is current, so GL deletes nothing), and the renderer's hooks counting.
struct display_lists : app_fixture {
  void SetUp() override {
    app_fixture::SetUp();
    place_bound_pair(false);
    primitives_dropped = axes_dropped = 0;
    light_calls.clear();
    delete_primitives_hook = count_primitives;
    delete_axes_hook = count_axes;
    light_position_hook = light_diffuse_hook = note_light3;
    light_shininess_hook = light_specular_hook = note_light1;
  }
  void TearDown() override {
    for (int s = 0; s < 2; s++) molecule[s].atom_list[0] = molecule[s].atom_list[1] = molecule[s].cartoon_list = 0;
    app_fixture::TearDown();
  }
  static void give_lists() {
    for (int s = 0; s < 2; s++) molecule[s].atom_list[0] = molecule[s].atom_list[1] = molecule[s].cartoon_list = 7;
  }
  // Bits: 1 receptor atoms, 2 receptor cartoon, 4 ligand atoms, 8 ligand
  // cartoon; set when that list was dropped.
  static unsigned dropped() {
    unsigned bits = 0;
    for (int s = 0; s < 2; s++) {
      bits |= (molecule[s].atom_list[0] == 0 && molecule[s].atom_list[1] == 0) << (2 * s);
      bits |= (molecule[s].cartoon_list == 0) << (2 * s + 1);
    }
    return bits;
  }
};

TEST_F(display_lists, StatesDropTheListsTheyFeed) {
  struct {
    const char *lines;
    unsigned dropped;
    int primitives, axes;
  } kCases[] = {
      {"SOLID_SCOPE 0\nSOLID_STYLE 2", 0x1, 0, 0},
      {"SOLID_SCOPE -1\nSOLID_COLOUR_SCHEME 1", 0x5, 0, 0},
      {"CARTOON_SCOPE 1\nCARTOON_RADIUS 0.3", 0x8, 0, 0},
      // The cartoon style as it is drops nothing; another style drops both.
      {"CARTOON_SCOPE -1\nCARTOON_STYLE 0", 0x0, 0, 0},
      {"CARTOON_SCOPE -1\nCARTOON_STYLE 2", 0xA, 0, 0},
      // Placing the pair again drops every list.
      {"SOLID_SCOPE 0\nSYMMETRY_TYPE 0", 0xF, 0, 0},
      {"SOLID_RESOLUTION 3", 0x5, 1, 0},
      {"FONT_NAME times", 0x5, 0, 1},
      {"FONT_WEIGHT bold", 0x5, 0, 0},
      {"SET_COLOUR_FILE colours.txt", 0x0, 0, 0},
      {"BACKGROUND_COLOUR 3", 0x0, 0, 0},
  };
  for (const auto &c : kCases) {
    give_lists();
    primitives_dropped = axes_dropped = 0;
    run_line(c.lines);
    EXPECT_EQ(dropped(), c.dropped) << c.lines;
    EXPECT_EQ(primitives_dropped, c.primitives) << c.lines;
    EXPECT_EQ(axes_dropped, c.axes) << c.lines;
    for (int s = 0; s < 2; s++) vok_default_styles(&molecule[s]);
  }
  EXPECT_EQ(app.solid_resolution, 3);
  EXPECT_EQ(app.background_colour, 3);
}

TEST_F(display_lists, LightsReachTheRenderer) {
  run_line("LIGHT_POSITION 1 2 3\nLIGHT_COLOUR 0.5 0.25 1\nLIGHT_EXPONENT 40\nLIGHT_SPECULAR 0.75");
  EXPECT_EQ(light_calls, (std::vector<double>{1, 2, 3, 0.5, 0.25, 1, 40, 0.75}));
}

// ---------------------------------------------------------------------------
// Colours

std::vector<int> atom_colours(int slot) {
  mol_select(molecule[slot].store);
  int atoms = 0;
  mol_structure(nullptr, nullptr, &atoms, nullptr);
  std::vector<int> c;
  for (int i = 0; i < atoms; i++) c.push_back(mol_atom_colour(i));
  return c;
}

// A colour number colours every atom of the slots in scope at once, with no
// complex open as with one; the other slot keeps its colours.
TEST_F(display_lists, ColourNumberColoursTheSlotsInScope) {
  std::vector<int> ligand = atom_colours(1);
  run_line("MOLECULE_SCOPE 0\nMOLECULE_COLOUR_ID 9");
  EXPECT_EQ(molecule[0].style.molecule_colour_id, 9);
  EXPECT_EQ(molecule[1].style.molecule_colour_id, -1);
  std::vector<int> receptor = atom_colours(0);
  EXPECT_EQ(receptor, std::vector<int>(receptor.size(), 9));
  EXPECT_EQ(atom_colours(1), ligand);
}

// With the complex open, it takes its own colours back; the pair is coloured
// by the number.
TEST_F(display_lists, ColourNumberWithTheComplex) {
  open(2, "target");
  run_line("MOLECULE_SCOPE -1\nMOLECULE_COLOUR_ID 11");
  std::vector<int> complex = atom_colours(2);
  EXPECT_EQ(complex, std::vector<int>(complex.size(), vok_rgb_s2n("grey43")));
  for (int s = 0; s < 2; s++) {
    std::vector<int> c = atom_colours(s);
    EXPECT_EQ(c, std::vector<int>(c.size(), 11)) << s;
  }
}

// A colour file is named, not read: a missing one says nothing until the
// colours are next assigned.
TEST_F(display_lists, ColourFileIsOnlyNamed) {
  std::string said = run_line("MOLECULE_SCOPE 1\nSET_COLOUR_FILE no_such_colours.txt");
  EXPECT_EQ(said, "");
  EXPECT_EQ(molecule[1].style.molecule_colour_id, -3);
  EXPECT_STREQ(molecule[1].style.colour_file, "no_such_colours.txt");
  EXPECT_EQ(molecule[0].style.colour_file[0], '\0');
}

}  // namespace
