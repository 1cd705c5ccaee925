// The positioning states on the bound 2SNI pair (subtilisin and the
// chymotrypsin inhibitor 2, with their complex): random and fitted
// orientations, set rotations, origins and interfaces from atom patterns,
// the separation's shift, and what each records. Driven by macro lines.
#include "app_fixture.h"
#include "vok_jobs.h"
#include "vok_docking_settings.h"
#include "vok_mesh.h"
#include "vok_platonic.h"
#include "vok_pointer.h"
#include "vok_scene.h"
#include "vok_test_states.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string k2SNI = std::string(VOK_SOURCE_DIR) + "/examples/2SNI/2SNI_";

// The panel's inputs as the states leave them: "origin 0 1" is the
// receptor's origin input accepted.
std::vector<std::string> panel;

struct positioning : app_fixture {
  void SetUp() override {
    app_fixture::SetUp();
    panel.clear();
    pointer_hooks h{};
    h.origin_atom = [](int which, int status) {
      panel.push_back("origin " + std::to_string(which) + " " + std::to_string(status));
    };
    h.interface_atom = [](int which, int status) {
      panel.push_back("interface " + std::to_string(which) + " " + std::to_string(status));
    };
    h.autoposition = [](int on) { panel.push_back("auto " + std::to_string(on)); };
    vok_set_pointer_hooks(&h);
    app.batch_mode = 1;
  }
  void TearDown() override {
    vok_close_cmd();
    vok_set_pointer_hooks(nullptr);
    app_fixture::TearDown();
  }
  // Opens the bound pair, and the complex when asked, through the states.
  static void open_2sni(bool with_complex) {
    std::string lines = "OPEN_RECEPTOR " + k2SNI + "r_b-matched.pdb\nOPEN_LIGAND " + k2SNI +
                        "l_b-matched.pdb\n";
    if (with_complex) lines += "OPEN_COMPLEX " + k2SNI + "target.pdb\n";
    run_line(lines);
    ASSERT_EQ(molecule[0].loaded, 1);
    ASSERT_EQ(molecule[1].loaded, 1);
  }
};

bool has(const std::string &text, const std::string &what) {
  return text.find(what) != std::string::npos;
}

bool near_tf(const rigid_transform &a, const rigid_transform &b, double tol) {
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 4; j++)
      if (std::fabs(a.m[i][j] - b.m[i][j]) > tol) return false;
  return true;
}

// Where atom i of a slot lies relative to the slot's origin, in the scene.
vector3 from_origin(int slot, int atom) {
  return v_ptpt(molecule[slot].origin, app_fixture::scene_pt(slot, atom));
}

// The atom a pattern names in a slot, looked up quietly.
int atom_of(int slot, const char *pattern) {
  message_capture quiet;
  mol_select(molecule[slot].store);
  return mol_lookup_pattern(pattern, 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// Random and fitted orientations

TEST_F(positioning, RandomisingNeedsAMovingMolecule) {
  open_2sni(false);
  std::string said;
  EXPECT_EQ(lesson_of("RANDOMISE_MOLECULE", &said), "randomise_molecule\n");
  EXPECT_EQ(said, "*Warning* A recptor or ligand must be selected to randomise.\n");
  EXPECT_EQ(app.edits_pending, 0);
}

// Twenty draws within a range of 30 degrees: each reports a sample whose
// beta lies in the range, and the ligand's pending turn grows by it.
TEST_F(positioning, RandomisingStaysWithinTheRangeAngle) {
  setup_platonic();  // as the program's start-up makes them
  open_2sni(false);
  std::string lines = "MOVING_THING 1\nLIGAND_RANGE_ANGLE 30\n";
  for (int k = 0; k < 20; k++) lines += "RANDOMISE_MOLECULE\n";
  std::string said = run_line(lines);
  std::istringstream in(said);
  int reports = 0;
  std::set<int> drawn;
  for (std::string line; std::getline(in, line);) {
    int i;
    double b, g;
    if (sscanf(line.c_str(), "Randomising ligand: (beta,gamma)[%d] = (%lf,%lf)", &i, &b, &g) != 3)
      continue;
    reports++;
    drawn.insert(i);
    EXPECT_GE(b, 0.0) << line;
    EXPECT_LE(b, 30.005) << line;
    EXPECT_GE(i, 0) << line;
  }
  EXPECT_EQ(reports, 20) << said;
  EXPECT_GT(drawn.size(), 1u) << "every draw the same sample";
  EXPECT_EQ(app.edits_pending, 1);
  EXPECT_FALSE(near_tf(app.edit_rotation[1], tf_identity(), 1e-6));
}

// Fitting the ligand onto the complex after it was turned at random puts
// it back in its bound place: the complex's matched atoms then lie on the
// ligand's within 0.05 Angstrom (the bound ligand is the complex's own
// chain). The fit forgets the ligand's interface atom and keeps its origin.
TEST_F(positioning, FittingTheLigandUndoesARandomTurn) {
  open_2sni(true);
  run_line("LIGAND_ORIGIN B-60-CA\nMOVING_THING 1\nRANDOMISE_MOLECULE\nCOMMIT_EDITS");
  molecule[1].interface_atom = atom_of(1, "B-61-CA");
  int origin = molecule[1].origin_atom;
  ASSERT_GE(origin, 0);
  std::string said;
  EXPECT_EQ(lesson_of("FIT_LIGAND", &said), "fit_ligand\n");
  EXPECT_GE(app.reference_rms, 0.0f) << said;
  EXPECT_NEAR(app.reference_rms, 0.0, 0.05) << said;
  EXPECT_EQ(molecule[1].interface_atom, -1);
  EXPECT_EQ(molecule[1].origin_atom, origin);
  mol_select(molecule[1].store);
  EXPECT_DOUBLE_EQ(molecule[1].interface_radius, mol_radius());
}

TEST_F(positioning, FittingNeedsTheLigandAndTheComplex) {
  const struct {
    const char *name, *opened;
  } cases[] = {{"no complex", "OPEN_RECEPTOR r_b-matched\nOPEN_LIGAND l_b-matched"},
               {"no ligand", "OPEN_RECEPTOR r_b-matched\nOPEN_COMPLEX target"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.opened);
    for (std::string key, name; in >> key >> name;) run_line(key + " " + k2SNI + name + ".pdb");
    EXPECT_EQ(run_line("FIT_LIGAND"),
              "*Warning* Fitting ligand to complex requires both to be open.\n");
    app_fixture::TearDown();
    SetUp();
  }
}

// ---------------------------------------------------------------------------
// Set rotations

// The angles are recorded as given and the turn reduced: 370 degrees turns
// by 10. With a moving molecule the turn is its pending edit; NORMALISE_
// MOLECULE 2 puts the scene back and nothing else.
TEST_F(positioning, SetRotationTable) {
  open_2sni(false);
  const struct {
    const char *name;
    const char *lines;
    const char *recorded;
    int moving;
    rigid_transform scene, ligand;
  } cases[] = {
      {"the scene", "SET_ROTATION 370 0 0", "set_rotation 370.000000 0.000000 0.000000\n", -1,
       tf_rotz(10.0 * M_PI / 180.0), tf_identity()},
      {"the ligand", "SET_ROTATION 0 90 -90", "set_rotation 0.000000 90.000000 -90.000000\n", 1,
       tf_rotx(0.3), tf_euler(0.0, 0.5 * M_PI, 1.5 * M_PI)},
      {"normalising resets the scene only", "SET_ROTATION 0 90 -90\nNORMALISE_MOLECULE 2",
       "set_rotation 0.000000 90.000000 -90.000000\nnormalise_molecule 2\n", 1, tf_identity(),
       tf_euler(0.0, 0.5 * M_PI, 1.5 * M_PI)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    app.scene_rotation = tf_rotx(0.3);
    clear_mol_transformations(-1);
    app.moving_molecule = c.moving;
    EXPECT_EQ(lesson_of(c.lines), c.recorded);
    EXPECT_TRUE(near_tf(app.scene_rotation, c.scene, 1e-12));
    EXPECT_TRUE(near_tf(app.edit_rotation[1], c.ligand, 1e-12));
  }
}

// ---------------------------------------------------------------------------
// Origins and interfaces

// An atom of each partner in contact across the bound interface (their CA
// atoms 4.1 Angstrom apart): as interfaces, each molecule turns so that its
// atom lies on the docking axis facing the other, the receptor's towards
// +z and the ligand's towards -z. Automatic positioning then leaves the two
// atoms 4 Angstrom apart; without it the molecules turn where they are.
TEST_F(positioning, ContactInterfacesFaceEachOtherOnTheAxis) {
  for (int autopos : {1, 0}) {
    SCOPED_TRACE(autopos ? "automatic positioning" : "by hand");
    open_2sni(false);
    run_line("AUTO_POSITIONING " + std::to_string(autopos));
    point3 origins[2] = {molecule[0].origin, molecule[1].origin};
    panel.clear();
    std::string lesson = lesson_of("RECEPTOR_INTERFACE A-219-CA\nLIGAND_INTERFACE B-60-CA");
    EXPECT_EQ(lesson, "receptor_interface A-219-CA\nligand_interface B-60-CA\n");
    EXPECT_EQ(panel, (std::vector<std::string>{"interface 0 1", "interface 1 1"}));
    int a = molecule[0].interface_atom, b = molecule[1].interface_atom;
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_EQ(molecule[0].origin_atom, -1) << "an interface, not an origin";
    vector3 ra = from_origin(0, a), lb = from_origin(1, b);
    EXPECT_NEAR(std::hypot(ra.x, ra.y), 0.0, 1e-6);
    EXPECT_GT(ra.z, 0.0);
    EXPECT_NEAR(std::hypot(lb.x, lb.y), 0.0, 1e-6);
    EXPECT_LT(lb.z, 0.0);
    EXPECT_NEAR(molecule[0].interface_radius, ra.z, 1e-6);
    EXPECT_NEAR(molecule[1].interface_radius, -lb.z, 1e-6);
    vector3 axis = v_ptpt(molecule[0].origin, molecule[1].origin);
    EXPECT_NEAR(std::hypot(axis.x, axis.y), 0.0, 1e-6);
    EXPECT_GT(axis.z, 0.0);
    double gap = d_ptpt(scene_pt(0, a), scene_pt(1, b));
    if (autopos) {
      EXPECT_NEAR(gap, 4.0, 1e-6);
    } else {
      EXPECT_NEAR(d_ptpt(molecule[0].origin, origins[0]), 0.0, 1e-9);
      EXPECT_NEAR(d_ptpt(molecule[1].origin, origins[1]), 0.0, 1e-9);
    }
    app_fixture::TearDown();
    SetUp();
  }
}

// A pattern that matches no atom says "No Match", leaves no atom chosen,
// marks the panel's input and moves nothing; an empty pattern clears the
// choice and the input, and still records its line.
TEST_F(positioning, PatternsThatMatchNoAtom) {
  open_2sni(false);
  run_line("RECEPTOR_ORIGIN A-219-CA");
  ASSERT_GE(molecule[0].origin_atom, 0);
  const struct {
    const char *name;
    const char *keyword;
    const char *pattern;
    const char *recorded, *said;
    std::string panel;
  } cases[] = {
      {"an origin past the chain", "RECEPTOR_ORIGIN", "A-999-CA", "receptor_origin A-999-CA\n", "No Match",
       "origin 0 -1"},
      {"an interface in no chain", "LIGAND_INTERFACE", "Q-60-CA", "ligand_interface Q-60-CA\n", "No Match",
       "interface 1 -1"},
      {"an empty origin", "RECEPTOR_CHANGE_ORIGIN", "", "receptor_origin \n", nullptr, "origin 0 0"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    point3 before[2] = {scene_pt(0, 10), scene_pt(1, 10)};
    point3 origins[2] = {molecule[0].origin, molecule[1].origin};
    panel.clear();
    vok_open_cmd();
    std::string said;
    {
      message_capture out;
      vok_update_state(state_id(c.keyword), c.pattern);
      said = out.text();
    }
    EXPECT_EQ(std::string(vok_lesson_text()), c.recorded);
    vok_close_cmd();
    if (c.said) {
      EXPECT_TRUE(has(said, c.said)) << said;
    }
    EXPECT_EQ(panel, std::vector<std::string>{c.panel});
    EXPECT_EQ(strcmp(c.keyword, "LIGAND_INTERFACE") == 0 ? molecule[1].interface_atom : molecule[0].origin_atom, -1);
    for (int s = 0; s < 2; s++) {
      EXPECT_LT(d_ptpt(scene_pt(s, 10), before[s]), 1e-9) << s;
      EXPECT_LT(d_ptpt(molecule[s].origin, origins[s]), 1e-9) << s;
    }
  }
}

// A lesson that set the receptor's interface replays as the interface, not
// the origin; one that set its origin makes the atom the receptor's centre.
TEST_F(positioning, OriginAndInterfaceReplay) {
  open_2sni(false);
  std::string lesson = lesson_of("RECEPTOR_INTERFACE A-219-CA\nRECEPTOR_CHANGE_ORIGIN A-101-CA");
  EXPECT_EQ(lesson, "receptor_interface A-219-CA\nreceptor_origin A-101-CA\n");
  app_fixture::TearDown();
  SetUp();
  open_2sni(false);
  run_line(lesson);
  int face = atom_of(0, "A-219-CA"), centre = atom_of(0, "A-101-CA");
  EXPECT_EQ(molecule[0].interface_atom, face);
  EXPECT_EQ(molecule[0].origin_atom, centre);
  EXPECT_LT(d_ptpt(scene_pt(0, centre), molecule[0].origin), 1e-9);
  vector3 ra = from_origin(0, face);
  EXPECT_NEAR(std::hypot(ra.x, ra.y), 0.0, 1e-6);
  EXPECT_GT(ra.z, 0.0);
}

// ---------------------------------------------------------------------------
// Switches and the separation's shift

TEST_F(positioning, SwitchesTable) {
  const struct {
    const char *lines;
    const char *recorded, *said;
    std::vector<std::string> panel;
  } cases[] = {
      {"SNAP_ORIGINS 1", "snap_origins 1\n", "Molecular origins will snap to atoms.\n", {}},
      {"SNAP_ORIGINS 0", "snap_origins 0\n", "Molecular origins dont snap to atoms.\n", {}},
      {"AUTO_POSITIONING 0", "auto_positioning 0\n", "Auto positioning molecules off.\n", {"auto 0"}},
      {"AUTO_POSITIONING 1", "auto_positioning 1\n", "Auto positioning molecules on.\n", {"auto 1"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.lines);
    panel.clear();
    std::string said;
    EXPECT_EQ(lesson_of(c.lines, &said), c.recorded);
    EXPECT_EQ(said, c.said);
    EXPECT_EQ(panel, c.panel);
  }
  EXPECT_EQ(app.snap_origins, 0);
  EXPECT_EQ(app.auto_positioning, 1);
}

// The shift adds to the separation where the pair is drawn; the default
// separation drops the pending edits and shows the pair as placed.
TEST_F(positioning, ShiftAndDefaultSeparation) {
  open_2sni(false);
  double start = app.start_separation;
  EXPECT_EQ(lesson_of("MOLECULE_SHIFT 2.5"), "molecule_shift 2.500\n");
  EXPECT_NEAR(d_ptpt(molecule[0].origin, molecule[1].origin), start + 2.5, 1e-9);
  run_line("MOLECULE_SHIFT 0\nMOVING_THING 1\nSET_ROTATION 10 20 30");
  ASSERT_EQ(app.edits_pending, 1);
  EXPECT_EQ(lesson_of("DEFAULT_SEPARATION"), "default_separation\n");
  EXPECT_TRUE(near_tf(app.edit_rotation[1], tf_identity(), 0.0));
  EXPECT_NEAR(d_ptpt(molecule[0].origin, molecule[1].origin), start, 1e-9);
}

// A molecule normalised, turned and committed comes back to its normalised
// pose when normalised again: the turn dropped the canonical record that the
// first normalisation left, so the second finds the frame afresh rather
// than keeping the molecule where the turn put it.
TEST_F(positioning, NormalisingAgainAfterATurnComesBack) {
  setup_platonic();
  vok_open_mesh(12, 0.0, 1.0);
  ys.mesh_poles = vok_npoles();
  ys.mesh_nodes = vok_nnodes();
  run_line("OPEN_RECEPTOR " + k1PPE + "r_u.pdb\nOPEN_LIGAND " + k1PPE + "l_u.pdb");
  molecule[1].dots.probe_radius = 1.4;
  molecule[1].dots.dot_grid = 0.6;
  int chains = 0, residues = 0, n = 0, bonds = 0;
  mol_select(molecule[1].store);
  mol_structure(&chains, &residues, &n, &bonds);
  ASSERT_GT(n, 100);
  auto centred = [n] {
    std::vector<point3> p(n);
    point3 c = pt_zero();
    for (int i = 0; i < n; i++) {
      p[i] = scene_pt(1, i);
      c = pt_make(c.x + p[i].x / n, c.y + p[i].y / n, c.z + p[i].z / n);
    }
    for (point3 &q : p) q = pt_make(q.x - c.x, q.y - c.y, q.z - c.z);
    return p;
  };
  auto rms = [n](const std::vector<point3> &a, const std::vector<point3> &b) {
    double sum = 0.0;
    for (int i = 0; i < n; i++) sum += d_ptpt(a[i], b[i]) * d_ptpt(a[i], b[i]);
    return std::sqrt(sum / n);
  };
  run_line("NORMALISE_MOLECULE 1");
  std::vector<point3> normalised = centred();
  run_line("MOVING_THING 1\nSET_ROTATION 90 45 30\nCOMMIT_EDITS");
  ASSERT_GT(rms(centred(), normalised), 5.0) << "the turn did not reach the coordinates";
  std::string said = run_line("NORMALISE_MOLECULE 1");
  EXPECT_NE(said.find("Ellipsoidal radii"), std::string::npos) << said;
  EXPECT_LT(rms(centred(), normalised), 1.0);
}
