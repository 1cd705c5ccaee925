// Opening molecules into the scene, and placing a molecule on its origin
// and interface atoms.
#include "app_fixture.h"
#include "vok_edits.h"
#include "vok_scene.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using opening = app_fixture;
using placing = app_fixture;

namespace {

vector3 between(point3 a, point3 b) { return v_make(b.x - a.x, b.y - a.y, b.z - a.z); }

double distance(point3 a, point3 b) { return mag_vector(between(a, b)); }

// The cosine of the angle between two directions.
double cosine(vector3 a, vector3 b) { return dot_product(a, b) / (mag_vector(a) * mag_vector(b)); }

int atom_count(int slot) {
  mol_select(molecule[slot].store);
  int atoms = 0;
  mol_structure(nullptr, nullptr, &atoms, nullptr);
  return atoms;
}

// A scratch file under $TMPDIR, removed at the end of the test.
struct scratch_file {
  std::string path;
  scratch_file(const std::string &name, const std::string &text) {
    const char *t = getenv("TMPDIR");
    path = std::string(t && *t ? t : "/tmp") + "/vok_scene_" + std::to_string(getpid()) + name;
    std::ofstream(path) << text;
  }
  ~scratch_file() { std::filesystem::remove(path); }
};

}  // namespace

// Bytes that are no SD text: a fixed pseudo-random run, as a file saved
// under the wrong name would hold.
std::string garbage_bytes(size_t n) {
  std::string out(n, '\0');
  unsigned x = 12345u;
  for (char &c : out) {
    x = x * 1103515245u + 12345u;
    c = (char)(x >> 16);
  }
  return out;
}

// A file that cannot be read changes nothing: each slot keeps its molecule
// and its place, the pair its separation, and the results stay. Once the
// slot was closed before the file was read, so a mistyped name lost the
// molecule; and an SD file without a molecule in it (empty, or other bytes
// under the name) loaded as an empty one.
TEST_F(opening, AFileThatFailsChangesNothing) {
  struct fail_case {
    const char *name;
    int (*open_fn)(const char *);
    int slot;
  };
  const fail_case cases[] = {{"receptor", open_the_receptor, 0},
                             {"ligand", open_the_ligand, 1},
                             {"complex", open_the_complex, 2}};
  const scratch_file empty("empty.sdf", ""), blank("blank.sdf", "\n\n  \n"),
      garbage("garbage.sdf", garbage_bytes(20000));
  struct bad_file {
    std::string path;
    const char *said;
  };
  const bad_file files[] = {{"/nonexistent/none.pdb", "Failed to open PDB file"},
                            {empty.path, "No molecule found in SDF file: "},
                            {blank.path, "No molecule found in SDF file: "},
                            {garbage.path, "No molecule found in SDF file: "}};
  {
    message_capture quiet;
    ASSERT_EQ(open_the_receptor((k1PPE + "r_u.pdb").c_str()), 1);
    ASSERT_EQ(open_the_ligand((k1PPE + "l_u.pdb").c_str()), 1);
    ASSERT_EQ(open_the_complex((k1PPE + "target.pdb").c_str()), 1);
  }
  for (const bad_file &f : files)
  for (const fail_case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + f.path);
    message_capture said;
    molecule_slot &m = molecule[c.slot];
    std::string file = m.file_name;
    int atoms = atom_count(c.slot);
    point3 origin = m.origin;
    double separation = app.molecule_separation;
    make_results({{-10.0f, {0, 0, 0, 0, 0}, 20.0f}});
    app.job_kind = 2;
    EXPECT_EQ(c.open_fn(f.path.c_str()), 0);
    EXPECT_NE(said.text().find(std::string("*Error* ") + f.said), std::string::npos) << said.text();
    EXPECT_EQ(m.loaded, 1);
    EXPECT_EQ(std::string(m.file_name), file);
    EXPECT_EQ(atom_count(c.slot), atoms);
    EXPECT_EQ(m.origin.x, origin.x);
    EXPECT_EQ(m.origin.z, origin.z);
    EXPECT_EQ(app.molecule_separation, separation);
    EXPECT_EQ(docking.n_solutions, 1);
    EXPECT_EQ(app.job_kind, 2);
  }
}

// The slot's switches for water and hetero groups belong to the slot: they
// survive closing and apply to each file opened into it. The file: an
// alanine, a zinc ion and a water.
TEST_F(opening, SlotSwitchesApplyToTheFileOpened) {
  scratch_file pdb(
      "switches.pdb",
      "ATOM      1  N   ALA A   1      11.104   6.134  -6.504  1.00  0.00           N\n"
      "ATOM      2  CA  ALA A   1      11.639   6.071  -5.147  1.00  0.00           C\n"
      "ATOM      3  C   ALA A   1      13.140   6.200  -5.200  1.00  0.00           C\n"
      "ATOM      4  O   ALA A   1      13.700   6.800  -6.100  1.00  0.00           O\n"
      "ATOM      5  CB  ALA A   1      11.000   7.200  -4.300  1.00  0.00           C\n"
      "HETATM    6 ZN    ZN A 101      15.000   8.000  -3.000  1.00  0.00          ZN\n"
      "HETATM    7  O   HOH A 201      18.000   9.000  -2.000  1.00  0.00           O\n"
      "END\n");
  struct switch_case {
    int solvent, hetero;
    int zinc, water;  // their access bytes after opening
  };
  const switch_case cases[] = {{1, 1, 1, 1}, {0, 1, 1, 0}, {1, 0, 0, 1}, {0, 0, 0, 0}};
  message_capture quiet;
  for (const switch_case &c : cases) {
    SCOPED_TRACE("solvent " + std::to_string(c.solvent) + ", hetero " + std::to_string(c.hetero));
    molecule[0].enable_solvent = c.solvent;
    molecule[0].enable_hetero = c.hetero;
    close_molecule(&molecule[0]);
    EXPECT_EQ(molecule[0].enable_solvent, c.solvent) << "kept by closing";
    ASSERT_EQ(open_the_receptor(pdb.path.c_str()), 1);
    int seen[2] = {0, 0};  // zinc, water
    for (int i = 0, n = atom_count(0); i < n; i++) {
      char kind = mol_atom_class(i);
      if (kind == 'T' || kind == 'x') continue;  // not atoms that take part
      int expect = kind == 'w' ? c.water : kind == 'h' || kind == 'H' ? c.zinc : 1;
      seen[0] += kind == 'h' || kind == 'H';
      seen[1] += kind == 'w';
      EXPECT_EQ(mol_atom_access(i), expect) << i << " of class " << kind;
    }
    EXPECT_EQ(seen[0], 1) << "the zinc";
    EXPECT_EQ(seen[1], 1) << "the water";
  }
}

// An origin atom becomes the molecule's centre; with an interface atom as
// well the molecule turns so that the interface faces the partner along
// the axis between the centres (receptor and ligand alike), and the
// interface radius is the distance between the two atoms.
TEST_F(placing, OriginAndInterfaceFaceThePartner) {
  struct origin_case {
    int slot, origin_atom, interface_atom;
  };
  const origin_case cases[] = {{0, 300, 500}, {1, 50, 100}};
  for (const origin_case &c : cases) {
    SCOPED_TRACE(c.slot ? "ligand" : "receptor");
    open(0, "r_u");
    open(1, "l_u");
    app.auto_positioning = 0;
    setup_molecules();
    double span = distance(scene_pt(c.slot, c.origin_atom), scene_pt(c.slot, c.interface_atom));
    molecule[c.slot].origin_atom = c.origin_atom;
    molecule[c.slot].interface_atom = c.interface_atom;
    set_the_origin(c.slot);
    const molecule_slot &m = molecule[c.slot];
    EXPECT_LT(distance(scene_pt(c.slot, c.origin_atom), m.origin), 1e-9);
    EXPECT_NEAR(m.interface_radius, span, 1e-9);
    vector3 towards_partner = between(m.origin, molecule[1 - c.slot].origin);
    vector3 facing = between(m.origin, scene_pt(c.slot, c.interface_atom));
    EXPECT_NEAR(cosine(facing, towards_partner), 1.0, 1e-9);
  }
}

// Automatic positioning with both interfaces set moves the second molecule
// along the axis until the two interface atoms are 4 Angstrom apart, facing
// each other; without it the molecules turn and stay where they are.
TEST_F(placing, AutomaticPositioningLeavesTheInterfaces4Apart) {
  for (int autopos : {1, 0}) {
    SCOPED_TRACE(autopos ? "automatic" : "by hand");
    open(0, "r_u");
    open(1, "l_u");
    app.auto_positioning = 1;
    setup_molecules();
    app.auto_positioning = autopos;
    double separation = app.molecule_separation;
    molecule[0].interface_atom = 500;
    set_the_interface(0);
    molecule[1].interface_atom = 100;
    set_the_interface(1);
    point3 a = scene_pt(0, 500), b = scene_pt(1, 100);
    vector3 axis = between(molecule[0].origin, molecule[1].origin);
    EXPECT_NEAR(cosine(between(molecule[0].origin, a), axis), 1.0, 1e-9);
    EXPECT_NEAR(cosine(between(molecule[1].origin, b), axis), -1.0, 1e-9);
    if (autopos) {
      EXPECT_NEAR(distance(a, b), 4.0, 1e-6);
      EXPECT_NEAR(app.molecule_separation,
                  molecule[0].interface_radius + 4.0 + molecule[1].interface_radius, 1e-6);
    } else {
      EXPECT_NEAR(app.molecule_separation, separation, 1e-9);
    }
  }
}

// With only one molecule open, an origin atom becomes its centre and the
// molecule stays where it is drawn.
TEST_F(placing, ALoneMoleculeKeepsItsPlace) {
  open(1, "l_u");
  setup_molecules();
  point3 before[3] = {scene_pt(1, 50), scene_pt(1, 0), scene_pt(1, 150)};
  molecule[1].origin_atom = 50;
  set_the_origin(1);
  EXPECT_LT(distance(scene_pt(1, 50), molecule[1].origin), 1e-9);
  const int atoms[3] = {50, 0, 150};
  for (int k = 0; k < 3; k++) EXPECT_LT(distance(scene_pt(1, atoms[k]), before[k]), 1e-9) << atoms[k];
}
