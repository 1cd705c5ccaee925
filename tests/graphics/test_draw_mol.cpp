// Molecule drawing under Mesa: bond halves and their colours and pick names,
// the hydrogen and radial-filter rules, the ring tables, the models a slot
// shows, the stippled edited slot, crosses for bondless atoms, atom labels,
// solid ring slabs, the per-style lists, and every style of the real
// structures in render, select and feedback modes without a GL error.
#include <gtest/gtest.h>  // before X11

#include "../molecule/mol_fixture.h"
#include "../molecule/slot_fixture.h"
#include "../runtime/vok_capture.h"
#include "vok_app_hooks.h"
#include "vok_colours.h"
#include "vok_draw_mol.h"
#include "vok_gl_server.h"
#include "vok_hbonds.h"
#include "vok_main.h"
#include "vok_model.h"
#include "vok_mol.h"
#include "vok_molecule.h"
#include "vok_prim.h"
#include "vok_state.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

gl_server server;

// An atom of a hand-made residue: internal name, place, class.
struct atom_row {
  const char *name;
  point3 at;
  char cls;
};

// A residue of a hand-made chain.
struct residue_rows {
  const char *name, *number;
  std::vector<atom_row> atoms;
};

// Bonds by atom index within the whole store.
using bond_rows = std::vector<std::pair<int, int>>;

class DrawMol : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    setenv("VOK_ROOT", VOK_SOURCE_DIR, 0);
    message_capture quiet;
    ASSERT_EQ(vok_setup(), 1);
    if (!server.start(732, 532)) server.stop();
  }
  static void TearDownTestSuite() {
    for (int i = 0; i < MOL_N_SLOTS; i++) close_molecule(&molecule[i]);
    for (int store = 1; store <= 3; store++) mol_close(store);
    if (server.ctx) vok_delete_primitives();
    server.stop();
  }
  void SetUp() override {
    ASSERT_NE(server.ctx, nullptr) << "no X server with GLX could be started (is Xvfb installed?)";
    gl_ortho_view(10, 10);
    app.pointer_mode = 1;
    app.moving_molecule = -1;
    slot = &molecule[0];
    close_molecule(slot);
    vok_default_styles(slot);
    slot->role = 0;
    vok_create_primitives(1);
    gl_error();
  }
  void TearDown() override {
    close_molecule(slot);
    EXPECT_EQ(gl_error(), (GLenum)GL_NO_ERROR);
  }

  // One chain 'A' (or `chain`) of the residues in each of `models` models,
  // with the bonds (atom indices within a model, repeated for each model),
  // bound to the slot as opening binds a file, centred at the origin.
  void make(const std::vector<residue_rows> &residues, const bond_rows &bonds = {}, int models = 1,
            char chain = 'A') {
    close_molecule(slot);
    mol_fixture f(1);
    for (int m = 1; m <= models; m++) {
      f.model(m, std::to_string(m).c_str());
      f.chain(chain);
      int base = f.s->atoms->count;
      for (const residue_rows &r : residues) {
        f.residue(r.name, r.number);
        for (const atom_row &a : r.atoms) f.atom(a.name, a.at, a.cls);
      }
      for (auto &b : bonds) f.bond(base + b.first, base + b.second);
    }
    f.finish();
    slot->loaded = 1;
    slot->store = 1;
    slot->n_models = models;
    slot->model_kind = models > 1 ? 1 : 0;
    slot->centre = pt_zero();
    slot->pdb_frame = tf_identity();
    ASSERT_EQ(allocate_molecule_model(slot), 1);
    for (int k = 0; k <= models; k++) {
      model_record *m = &slot->models[k];
      m->id = mol_model_id(k);
      m->enabled = 1;
      mol_model_atoms(k, &m->first_atom, &m->last_atom);
    }
  }
  // The drawing context of the slot in the current render mode, as
  // draw_molecule sets it, for the single-item routines.
  void context() {
    draw_ctx = {slot, 0, 0.0, vok_gl_get_mode(), 0, pt_zero(), 0.0};
    mol_select(slot->store);
  }
  // Opens a structure file into the slot (its own style blocks kept) and
  // places it for display.
  void open(const std::string &path) {
    message_capture quiet;
    ASSERT_EQ(open_molecule(slot, 0, 1, path.c_str()), 1) << path;
    vok_model_setup_one(slot);  // centred on its centroid, as the scene shows it
  }

  molecule_slot *slot = nullptr;
};

std::vector<feedback_item> colour_feedback(const std::function<void()> &draw, int room = 1 << 16) {
  return feedback(draw, room, GL_3D_COLOR);
}

std::vector<const feedback_item *> lines(const std::vector<feedback_item> &items) {
  std::vector<const feedback_item *> out;
  for (auto &it : items)
    if (it.token == GL_LINE_TOKEN || it.token == GL_LINE_RESET_TOKEN) out.push_back(&it);
  return out;
}

int polygons(const std::vector<feedback_item> &items) { return count(items, GL_POLYGON_TOKEN); }

// The texts of the text tokens (4100, n, n words, four characters a word,
// the first in the most significant byte).
std::vector<std::string> texts(const std::vector<feedback_item> &items) {
  std::vector<float> v = passed(items);
  std::vector<std::string> out;
  for (size_t i = 0; i + 1 < v.size(); i++) {
    if (v[i] != (float)VOK_TOKEN_TEXT) continue;
    int n = (int)v[i + 1];
    std::string s;
    for (int k = 0; k < n && i + 2 + k < v.size(); k++) {
      uint32_t w;
      memcpy(&w, &v[i + 2 + k], 4);
      for (int b = 3; b >= 0; b--)
        if (char c = (char)((w >> (8 * b)) & 0xff)) s += c;
    }
    out.push_back(s);
    i += 1 + n;
  }
  return out;
}

const std::vector<residue_rows> kCarbonyl = {{"ALA", "1", {{"C", {0, 0, 0}, 'b'}, {"O", {1.2, 0, 0}, 'b'}}}};

}  // namespace

// ---------------------------------------------------------------------------
// Bonds

// Half-bond colouring: each half its own atom's colour with -1, both the
// named colour with 7, and whatever was current with -4.
TEST_F(DrawMol, BondHalvesTakeTheirAtomsOrTheGivenColour) {
  make(kCarbonyl);
  mol_atom_set_colour(0, 2);
  mol_atom_set_colour(1, 3);
  float c[3], o[3], seven[3], current[3] = {0.2f, 0.4f, 0.6f};
  vok_rgb_n2f(2, c), vok_rgb_n2f(3, o), vok_rgb_n2f(7, seven);
  ASSERT_NE(c[0] + 2 * c[1] + 4 * c[2], o[0] + 2 * o[1] + 4 * o[2]);
  struct colour_case {
    int id;
    const float *first, *second;
  } cases[] = {{-1, c, o}, {7, seven, seven}, {-4, current, current}};
  for (const colour_case &k : cases) {
    SCOPED_TRACE(k.id);
    auto items = colour_feedback([&] {
      context();
      glColor3fv(current);
      draw_bond(0, 1, k.id, 0);
    });
    auto l = lines(items);
    ASSERT_EQ(l.size(), 2u);
    for (int j = 0; j < 3; j++) {
      EXPECT_NEAR(l[0]->values[3 + j], k.first[j], 1e-3);
      EXPECT_NEAR(l[0]->values[10 + j], k.first[j], 1e-3);
      EXPECT_NEAR(l[1]->values[3 + j], k.second[j], 1e-3);
    }
    EXPECT_NEAR(l[0]->values[7], 366 + 0.6 * 36.6, 0.5);  // the C half ends at the midpoint
  }
}

// A pick pass names every half (slot role, model, chain, residue, atom) with
// its own atom last, and leaves the GL colour alone.
TEST_F(DrawMol, PickPassNamesEachHalfByItsAtomAndSetsNoColour) {
  make(kCarbonyl, {{0, 1}});
  auto hits = select_hits([&] { draw_molecule(slot, 0); });
  std::set<unsigned> atoms;
  ASSERT_FALSE(hits.empty());
  for (auto &h : hits) {
    ASSERT_EQ(h.names.size(), 5u);
    EXPECT_EQ(h.names[0], 0u);  // role
    EXPECT_EQ(h.names[1], 1u);  // model
    EXPECT_EQ(h.names[2], 1u);  // chain
    EXPECT_EQ(h.names[3], 1u);  // residue
    atoms.insert(h.names[4]);
  }
  EXPECT_EQ(atoms, (std::set<unsigned>{0, 1}));

  glColor3f(0.2f, 0.4f, 0.6f);
  hits = select_hits([&] {
    context();
    draw_bond(0, 1, 7, 0);
  });
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].names, (std::vector<unsigned>{1, 0}));
  EXPECT_EQ(hits[1].names, (std::vector<unsigned>{1, 1}));
  float rgba[4];
  glGetFloatv(GL_CURRENT_COLOR, rgba);
  EXPECT_FLOAT_EQ(rgba[0], 0.2f);
  EXPECT_FLOAT_EQ(rgba[2], 0.6f);
}

// With hydrogens hidden a C-H bond draws nothing at all, not even its
// carbon half; with a radial filter both ends must lie inside, and an end on
// the sphere counts as inside.
TEST_F(DrawMol, HiddenHydrogensAndTheRadialFilterDropWholeBonds) {
  make({{"ALA", "1",
         {{"C", {1, 2, 3}, 'b'}, {"H1", {1, 2, 4}, 'b'}, {"O", {4, 2, 3}, 'b'}, {"N", {4.001, 2, 3}, 'b'}}}});
  struct bond_case {
    const char *what;
    int a, b, show_h, filter;
    size_t lines;
  } cases[] = {
      {"C-H, hydrogens hidden", 0, 1, 0, 0, 0},  {"C-H, hydrogens shown", 0, 1, 1, 0, 2},
      {"end on the sphere", 0, 2, 0, 1, 2},      {"end past the sphere", 0, 3, 0, 1, 0},
      {"filter off", 0, 3, 0, 0, 2},
  };
  for (const bond_case &k : cases) {
    SCOPED_TRACE(k.what);
    auto items = colour_feedback([&] {
      context();
      draw_ctx.radial_filter = k.filter;
      draw_ctx.radial_filter_pt = pt_make(1, 2, 3);
      draw_ctx.radial_filter_d2 = 9.0;
      draw_bond(k.a, k.b, -1, k.show_h);
    });
    EXPECT_EQ(lines(items).size(), k.lines);
  }
  draw_ctx.radial_filter = 1;
  point3 on = pt_make(4, 2, 3), past = pt_make(4.001, 2, 3), far = pt_make(100, 0, 0);
  EXPECT_EQ(outside_radial_filter(&on), 0);
  EXPECT_EQ(outside_radial_filter(&past), 1);
  draw_ctx.radial_filter = 0;
  EXPECT_EQ(outside_radial_filter(&far), 0);
}

TEST_F(DrawMol, EmptyHydrogenBondListDrawsNothingAndLeavesStippleOff) {
  vok_delete_hbonds(-1);
  for (int list = 0; list < 3; list++) {
    auto items = colour_feedback([&] { vok_draw_hbonds(list); });
    EXPECT_TRUE(items.empty()) << list;
    EXPECT_FALSE(glIsEnabled(GL_LINE_STIPPLE)) << list;
  }
}

TEST(RingTables, ResidueRowsAndRingAtoms) {
  const struct {
    const char *name;
    int row;
  } rows[] = {{"PHE", 0}, {"TYR", 1}, {"PRO", 2}, {"HIS", 3}, {"TRP", 4}, {"A", 5},   {"+A", 5},
              {"G", 6},   {"+G", 6},  {"C", 7},   {"+C", 7},  {"T", 8},   {"+T", 8},  {"U", -1},
              {"+U", -1}, {"ALA", -1}, {"PH", -1}, {"PHEX", -1}, {"", -1}, {"DA", 5},
              {"DG", 6},  {"DC", 7},   {"DT", 8},   {"DU", -1}};
  for (auto &r : rows) EXPECT_EQ(amin_index(r.name), r.row) << r.name;
  const struct {
    const char *residue, *atom;
    int ring;
  } atoms[] = {{"TRP", "NE1", 1}, {"PHE", "CB", 0},  {"A", "C1*", 1},  {"+G", "N9", 1}, {"T", "N9", 0},
               {"C", "N1", 1},    {"TYR", "OH", 0},  {"HIS", "NE2", 1}, {"PRO", "CG", 0}, {"U", "C1*", 0},
               {"PHE", "cz", 0},  {"PHE", "CZ ", 0}, {"TYR", "CZ", 1},  {"DA", "N9", 1},  {"DC", "O4*", 1}};
  for (auto &a : atoms) EXPECT_EQ(is_aromatic_atom(a.residue, a.atom), a.ring) << a.residue << " " << a.atom;
}

// ---------------------------------------------------------------------------
// Models

// A carbonyl in each of three models: the models a pick pass reaches.
TEST_F(DrawMol, DisplayModelAndEnabledFlagsChooseTheModels) {
  struct model_case {
    const char *what;
    int display_model, disabled;
    std::set<unsigned> models;
  } cases[] = {{"all", 0, 0, {1, 2, 3}}, {"model 2", 2, 0, {2}}, {"model 3 disabled", -1, 3, {1, 2}}};
  for (const model_case &k : cases) {
    SCOPED_TRACE(k.what);
    make(kCarbonyl, {{0, 1}}, 3);
    slot->display_model = k.display_model;
    if (k.disabled) slot->models[k.disabled].enabled = 0;
    std::set<unsigned> seen;
    for (auto &h : select_hits([&] { draw_molecule(slot, 0); })) seen.insert(h.names.at(1));
    EXPECT_EQ(seen, k.models);
  }
}

// Models without atoms, disabled residues, hetero groups and waters without
// bonds draw without a fault; only the models with atoms are hit.
TEST_F(DrawMol, EmptyModelsDisabledResiduesAndHeteroGroups) {
  close_molecule(slot);
  {
    mol_fixture f(1);
    f.model(1, "1");
    f.chain('A');
    f.residue("ALA", "1");
    int n = f.atom("N", {0, 0, 0}), ca = f.atom("CA", {1.4, 0, 0});
    f.bond(n, ca);
    f.residue("HOH", "2");
    f.atom("O", {3, 0, 0}, 'w');
    f.residue("ZN", "3");
    f.atom("ZN", {-3, 0, 0}, 'h');
    f.model(2, "2");  // no atoms
    f.model(3, "3");
    f.chain('B');
    f.residue("GLY", "1");
    int n3 = f.atom("N", {0, 2, 0}), ca3 = f.atom("CA", {1.4, 2, 0});
    f.bond(n3, ca3);
    f.s->atoms->access[n3] = f.s->atoms->access[ca3] = 0;  // a disabled residue
    f.finish();
  }
  slot->loaded = 1, slot->store = 1, slot->n_models = 3, slot->model_kind = 1;
  slot->style.display_sidechain = 0;  // each bond drawn once, by the backbone test
  slot->pdb_frame = tf_identity();
  ASSERT_EQ(allocate_molecule_model(slot), 1);
  for (int k = 0; k <= 3; k++) {
    slot->models[k].enabled = 1;
    mol_model_atoms(k, &slot->models[k].first_atom, &slot->models[k].last_atom);
  }
  std::set<unsigned> models;
  for (auto &h : select_hits([&] { draw_molecule(slot, 0); })) models.insert(h.names.at(1));
  EXPECT_EQ(models, (std::set<unsigned>{1, 3}));
  for (int style = 0; style <= 5; style++) {
    auto items = colour_feedback([&] { draw_molecule(slot, style); });
    EXPECT_EQ(gl_error(), (GLenum)GL_NO_ERROR) << style;
    if (style == 0) {
      EXPECT_EQ(lines(items).size(), 4u + 6u);  // two bonds, two crosses
    }
  }
}

// A long bond drawn one pixel wide: the edited (moving) slot in pointer
// modes 4 and 5 is stippled 0xF3F3, twelve pixels in sixteen lit.
TEST_F(DrawMol, OnlyTheMovingSlotIsStippled) {
  make({{"ALA", "1", {{"C", {-8, 0, 0}, 'b'}, {"O", {8, 0, 0}, 'b'}}}}, {{0, 1}});
  slot->style.molecule_bondwidth = 1;
  slot->style.display_sidechain = 0;  // one test draws the bond, once
  slot->style.molecule_colour_id = vok_rgb_s2n("white");
  auto lit = [&] {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw_molecule(slot, 0);
    auto rgb = read_pixels(server.width, server.height);
    return (long)(rgb.size() / 3) - count_colour(rgb, 0, 0, 0);
  };
  long plain = lit();
  ASSERT_GT(plain, 500);
  struct pointer_case {
    int mode, moving;
    bool stippled;
  } cases[] = {{1, 0, false}, {4, 0, true}, {5, 0, true}, {4, 1, false}, {6, 0, false}};
  for (const pointer_case &k : cases) {
    SCOPED_TRACE(k.mode * 10 + k.moving);
    app.pointer_mode = k.mode;
    app.moving_molecule = k.moving;
    long n = lit();
    if (k.stippled)
      EXPECT_NEAR((double)n / plain, 0.75, 0.05);
    else
      EXPECT_EQ(n, plain);
    EXPECT_FALSE(glIsEnabled(GL_LINE_STIPPLE));
  }
}

// A water (or lone ion) with no drawn bond is a cross of three 1 A lines
// along z, y and x; with a drawn bond it is drawn as the bond only.
TEST_F(DrawMol, BondlessWaterIsACrossOfThreeLines) {
  const std::vector<residue_rows> water = {{"HOH", "1", {{"O", {0, 0, 0}, 'w'}, {"H1", {0.96, 0, 0}, 'w'}}}};
  struct water_case {
    const char *what;
    bond_rows bonds;
    int show_h;
    size_t lines;
  } cases[] = {{"no bond", {}, 1, 3 + 3},  // both atoms are crosses
               {"bond shown", {{0, 1}}, 1, 2},
               {"bond to a hidden hydrogen", {{0, 1}}, 0, 3},  // the oxygen's cross
               {"hidden hydrogen, no bond", {}, 0, 3}};
  for (const water_case &k : cases) {
    SCOPED_TRACE(k.what);
    make(water, k.bonds);
    slot->style.display_hydrogen = k.show_h;
    auto l = lines(colour_feedback([&] { draw_molecule(slot, 0); }));
    ASSERT_EQ(l.size(), k.lines);
  }
  make({{"HOH", "1", {{"O", {0, 0, 0}, 'w'}}}});
  auto items = colour_feedback([&] { draw_molecule(slot, 0); });
  auto l = lines(items);
  ASSERT_EQ(l.size(), 3u);
  // 1 A spans 36.6 pixels across, 26.6 up, and 1/20 of the depth range.
  const double span[3][3] = {{0, 0, 0.05}, {0, 26.6, 0}, {36.6, 0, 0}};
  for (int k = 0; k < 3; k++)
    for (int j = 0; j < 3; j++) EXPECT_NEAR(std::fabs(l[k]->values[j] - l[k]->values[7 + j]), span[k][j], 1e-3);
}

// A labelled atom's text arrives as one text token; the chain part is left
// out for a blank chain id.
TEST_F(DrawMol, LabelIsOneTextToken) {
  struct label_case {
    char chain;
    const char *text;
  } cases[] = {{'A', "[1]A-45:ALA-CA"}, {' ', "[1]45:ALA-CA"}};
  for (const label_case &k : cases) {
    make({{"ALA", "45", {{"N", {0, 0, 0}, 'b'}, {"CA", {1.4, 0, 0}, 'b'}}}}, {{0, 1}}, 1, k.chain);
    post_molecule_label(slot, 1, 1);
    auto items = colour_feedback([&] { draw_molecule(slot, 0); });
    EXPECT_EQ(texts(items), (std::vector<std::string>{k.text}));
  }
}

// ---------------------------------------------------------------------------
// Solid ring slabs

// A ring residue with its ring atoms set out on a circle in file order (any
// plane polygon will do), and a CB outside it.
residue_rows ring_residue(const char *name, const std::vector<const char *> &ring) {
  residue_rows r{name, "7", {{"CB", {-3, 0, 0}, 's'}}};
  for (size_t k = 0; k < ring.size(); k++) {
    double t = 2 * M_PI * k / ring.size();
    r.atoms.push_back({ring[k], {1.4 * std::cos(t), 1.4 * std::sin(t), 0.1 * k}, 's'});
  }
  return r;
}

// Four quads a ring vertex: a PHE slab is 24, a TRP slab 44; a TRP with a
// ring atom disabled, and a proline, get none. Every group's colour is set
// outside its quads, so feedback raises no error; a pick reaches each ring
// atom.
TEST_F(DrawMol, SolidRingSlabsHaveFourQuadsAVertex) {
  const std::vector<const char *> benzene = {"CG", "CD1", "CD2", "CE1", "CE2", "CZ"};
  const std::vector<const char *> indole = {"CG", "CD1", "CD2", "NE1", "CE2", "CE3", "CZ2", "CZ3", "CH2"};
  struct slab_case {
    residue_rows residue;
    int disabled;  // atom index, or -1
    int quads;
  } cases[] = {{ring_residue("PHE", benzene), -1, 24},
               {ring_residue("TYR", benzene), -1, 24},
               {ring_residue("HIS", {"CG", "ND1", "CD2", "CE1", "NE2"}), -1, 20},
               {ring_residue("TRP", indole), -1, 44},
               {ring_residue("TRP", indole), 4, 0},
               {ring_residue("PRO", {"CG", "CD", "N", "CA", "CB"}), -1, 0},
               {ring_residue("PHE", {"CG", "CD1", "CD2", "CE1", "CE2"}), -1, 0}};
  for (const slab_case &k : cases) {
    SCOPED_TRACE(k.residue.name + std::string(" ") + std::to_string(k.quads));
    make({k.residue});
    if (k.disabled >= 0) mol_atom_set_access(k.disabled, 0);
    slot->solid.display_solid_aromatics = 1;
    slot->style.display_backbone = slot->style.display_sidechain = 0;
    auto items = colour_feedback([&] { draw_molecule(slot, 0); });
    EXPECT_EQ(polygons(items), 2 * k.quads);  // Mesa feeds back a quad as two triangles
    int colours = 0;
    for (float v : passed(items)) colours += v == (float)VOK_TOKEN_COLOUR;
    EXPECT_GE(colours, k.quads / 4);
    EXPECT_EQ(gl_error(), (GLenum)GL_NO_ERROR);
    std::set<unsigned> atoms;
    for (auto &h : select_hits([&] { draw_molecule(slot, 0); })) {
      ASSERT_EQ(h.names.size(), 5u);
      atoms.insert(h.names[4]);
    }
    EXPECT_EQ(atoms.size(), (size_t)(k.quads ? k.residue.atoms.size() - 1 : 0));
  }
}

// Under a light, the top face of a flat-lit slab takes one shade; facet
// lighting tilts each vertex's face quads outward, so the top shades
// differently at each of the six vertices.
TEST_F(DrawMol, FacetLightingShadesEachVertexOfTheRing) {
  residue_rows phe{"PHE", "7", {}};
  // File order, each at its place on a regular hexagon taken in ring order
  // (CG CD2 CE2 CZ CE1 CD1).
  const char *names[] = {"CG", "CD1", "CD2", "CE1", "CE2", "CZ"};
  const int place[] = {0, 5, 1, 4, 2, 3};
  for (int k = 0; k < 6; k++) {
    double t = place[k] * M_PI / 3;
    phe.atoms.push_back({names[k], {1.4 * std::cos(t), 1.4 * std::sin(t), 0}, 's'});
  }
  make({phe});
  slot->solid.display_solid_aromatics = 1;
  slot->solid.solid_aromatic_colour = -2;  // (0.8, 0.3, 0.3): no channel saturates
  glEnable(GL_LIGHT0);
  glEnable(GL_COLOR_MATERIAL);
  float from[4] = {0.8f, 0.3f, 0.5f, 0.0f};  // low, so the tilts shade well apart
  glLightfv(GL_LIGHT0, GL_POSITION, from);
  for (int facets = 0; facets < 2; facets++) {
    slot->solid.solid_aromatic_facets = facets;
    auto items = colour_feedback([&] { draw_molecule(slot, 0); });
    // The top face lies nearest the viewer: the least window depth.
    float top = 1.0f;
    for (auto &it : items)
      if (it.token == GL_POLYGON_TOKEN)
        for (size_t v = 1; v + 7 <= it.values.size(); v += 7) top = std::min(top, it.values[v + 2]);
    std::set<int> shades;
    int faces = 0;
    for (auto &it : items) {
      if (it.token != GL_POLYGON_TOKEN) continue;
      bool on_top = true;
      for (size_t v = 1; v + 7 <= it.values.size(); v += 7) on_top = on_top && it.values[v + 2] < top + 1e-5f;
      if (!on_top) continue;
      faces++;
      for (size_t v = 1; v + 7 <= it.values.size(); v += 7) shades.insert((int)std::lround(it.values[v + 3] * 1000));
    }
    EXPECT_EQ(faces, 12) << facets;  // six quads as triangle pairs
    if (facets)
      EXPECT_EQ(shades.size(), 6u);
    else
      EXPECT_EQ(shades.size(), 1u);
  }
  glDisable(GL_LIGHT0);
  glDisable(GL_COLOR_MATERIAL);
}

// Each nucleotide of the DNA chain gets its sugar ring and its base rings:
// a pick reaches all 14 ring atoms of a purine and 11 of a pyrimidine.
TEST_F(DrawMol, EachNucleotideGetsSugarAndBaseSlabs) {
  open(VOK_SOURCE_DIR "/tests/molecule/data/1lcd_dna.pdb");
  slot->solid.display_solid_aromatics = 1;
  slot->style.display_backbone = slot->style.display_sidechain = 0;
  slot->style.display_hetero = slot->style.display_solvent = 0;
  gl_ortho_view(100, 200);
  std::map<unsigned, std::set<unsigned>> ring_atoms;
  for (auto &h : select_hits([&] { draw_molecule(slot, 0); }, 1 << 16)) ring_atoms[h.names.at(3)].insert(h.names.at(4));
  mol_select(slot->store);
  int residues = 0, expected_quads = 0, nucleotides = 0;
  mol_chain(1, nullptr, &residues, nullptr, nullptr);
  for (int r = 1; r <= residues; r++) {
    char name[5], number[6];
    int from, to;
    mol_resnum_info(1, r, name, number, &from, &to);
    int row = amin_index(name);
    if (row < 5) continue;
    nucleotides++;
    int n = row <= 6 ? 14 : 11;
    EXPECT_EQ(ring_atoms[(unsigned)r].size(), (size_t)n) << name << " " << number;
    expected_quads += 4 * (row <= 6 ? 5 + 5 + 6 : 5 + 6);
  }
  EXPECT_GE(nucleotides, 10);
  // One colour a ring vertex (after the model's own) and four quads each;
  // the sticks from sugar to base add their own polygons.
  auto items = colour_feedback([&] { draw_molecule(slot, 0); }, 1 << 20);
  int colours = 0;
  for (float v : passed(items)) colours += v == (float)VOK_TOKEN_COLOUR;
  EXPECT_EQ(colours, 1 + expected_quads / 4);
  EXPECT_GT(polygons(items), 2 * expected_quads);
}

// ---------------------------------------------------------------------------
// Lists and real structures

// A style's list is built on first use and called after that; a slot whose
// display flag is off draws nothing and builds no list.
TEST_F(DrawMol, ListsAreBuiltOnceAndOnlyForShownStyles) {
  make(kCarbonyl, {{0, 1}});
  slot->style.molecule_display = 0;
  EXPECT_TRUE(colour_feedback([&] { draw_mol_list(slot, 0); }).empty());
  EXPECT_EQ(slot->atom_list[0], 0u);
  slot->solid.model_display = 0;
  slot->cartoon.display_cartoon = 0;
  draw_mol_list(slot, 2);
  draw_mol_list(slot, 4);
  EXPECT_EQ(slot->atom_list[1], 0u);
  EXPECT_EQ(slot->cartoon_list, 0u);

  slot->style.molecule_display = 1;
  auto first = lines(colour_feedback([&] { draw_mol_list(slot, 0); }));
  unsigned list = slot->atom_list[0];
  EXPECT_NE(list, 0u);
  auto again = lines(colour_feedback([&] { draw_mol_list(slot, 0); }));
  EXPECT_EQ(slot->atom_list[0], list);
  EXPECT_EQ(again.size(), first.size());
  EXPECT_FALSE(again.empty());
  EXPECT_EQ(select_hits([&] { draw_mol_list(slot, 0); }).size(), first.size());  // names come back
  delete_atom_dlist(slot);
  EXPECT_EQ(slot->atom_list[0], 0u);

  // A solid list built before any unit sphere exists still holds spheres.
  vok_delete_primitives();
  slot->solid.model_display = 1;
  draw_mol_list(slot, 1);
  EXPECT_NE(slot->atom_list[1], 0u);
  EXPECT_GT(polygons(colour_feedback([&] { draw_mol_list(slot, 1); }, 1 << 18)), 0);
  delete_atom_dlist(slot);
}

// Every style of the bundled structures and of the fixtures with waters,
// models, hydrogens, nucleotides, sugars and a zinc draws in render, select
// and feedback modes without a GL error; in a view that holds the molecule,
// less background shows from wireframe to ball and stick to spheres.
TEST_F(DrawMol, RealStructuresDrawInEveryModeWithoutAnError) {
  setenv("VOK_STRIDE", VOK_SOURCE_DIR "/tools/stride_standin.sh", 1);  // secondary structure for cartoons
  vok_delete_primitives();
  vok_create_primitives(0);  // the coarsest spheres and sticks keep the test quick
  std::vector<std::string> files = {"/tests/molecule/data/1ubq.pdb", "/tests/molecule/data/1d3z.pdb.bz2",
                                    "/tests/molecule/data/1lcd_dna.pdb", "/tests/molecule/data/7DDO.pdb.gz"};
  for (const char *code : {"1PPE", "2SNI", "7CEI"})
    files.push_back(std::string("/examples/") + code + "/" + code + "_target.pdb");  // the complex
  for (const std::string &file : files) {
    SCOPED_TRACE(file);
    open(std::string(VOK_SOURCE_DIR) + file);
    slot->style.display_hydrogen = 1;
    slot->style.display_hbonds = 1;
    slot->solid.display_solid_aromatics = slot->solid.display_solid_peptides = 1;
    slot->cartoon.cartoon_resolution = 0;
    post_molecule_residues(slot, 1);
    mol_select(slot->store);
    gl_ortho_view(1.2 * mol_radius() + 2, 400);
    long background[5];
    message_capture quiet;  // the secondary-structure program's lines
    for (int style = 0; style <= 4; style++) {
      SCOPED_TRACE(style);
      glClearColor(0.1f, 0.2f, 0.3f, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      draw_molecule(slot, style);
      EXPECT_EQ(gl_error(), (GLenum)GL_NO_ERROR) << "render";
      background[style] = count_colour(read_pixels(server.width, server.height), 26, 51, 77, 1);
      select_hits([&] { draw_molecule(slot, style); }, 1 << 16);
      EXPECT_EQ(gl_error(), (GLenum)GL_NO_ERROR) << "select";
      feedback([&] { draw_molecule(slot, style); }, 1 << 16, GL_3D_COLOR);
      EXPECT_EQ(gl_error(), (GLenum)GL_NO_ERROR) << "feedback";
    }
    EXPECT_GT(background[0], background[2]);
    EXPECT_GT(background[2], background[1]);
    EXPECT_GT(background[1], 0);
  }
  glClearColor(0, 0, 0, 1);
  vok_delete_primitives();
  unsetenv("VOK_STRIDE");
}
