// Solvent accessibility against a plain sample-by-sample scan and against
// Shrake-Rupley areas from Biopython; the access switches and water culling
// on a small molecule built in code.
#include "../molecule/mol_fixture.h"
#include "../runtime/vok_capture.h"
#include "vok_access.h"
#include "vok_mol.h"
#include "vok_molecule.h"
#include "vok_platonic.h"
#include "vok_surface_hooks.h"
#include "vok_test_util.h"
#include "vok_vm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct spheres {
  std::vector<float> xyz, r;
  int n() const { return (int)r.size(); }
  const float (*pts() const)[3] { return (const float(*)[3])xyz.data(); }
  void add(double x, double y, double z, double radius) {
    xyz.insert(xyz.end(), {(float)x, (float)y, (float)z});
    r.push_back((float)radius);
  }
  bounding_box box() const {
    bounding_box b = {xyz[0], xyz[1], xyz[2], xyz[0], xyz[1], xyz[2]};
    for (int i = 0; i < n(); i++) b = box_boxpt(b, {xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]});
    return b;
  }
};

std::vector<unsigned char> accessibility(const spheres &s, int m, std::vector<unsigned char> flags,
                                         double probe = 1.4) {
  EXPECT_GE(vok_accessibility(s.n(), m, s.box(), s.pts(), s.r.data(), flags.data(), probe), 0);
  return flags;
}

// The plain definition: a sample of a considered atom is exposed when it lies
// inside no other considered atom's grown sphere.
std::vector<unsigned char> reference(const spheres &s, int m, const std::vector<unsigned char> &on,
                                     double probe = 1.4) {
  float *u = unit_sphere_points(m);
  std::vector<unsigned char> out(s.n(), 0);
  for (int i = 0; i < s.n(); i++) {
    if (!on[i]) continue;
    double ri = s.r[i] + probe;
    for (int k = 0; k < m && !out[i]; k++) {
      double p[3], inside = false;
      for (int a = 0; a < 3; a++) p[a] = s.xyz[3 * i + a] + ri * u[3 * k + a];
      for (int j = 0; j < s.n() && !inside; j++) {
        double rj = s.r[j] + probe, d2 = 0;
        for (int a = 0; a < 3; a++) d2 += (p[a] - s.xyz[3 * j + a]) * (p[a] - s.xyz[3 * j + a]);
        inside = j != i && on[j] && d2 < rj * rj;
      }
      out[i] = !inside;
    }
  }
  vok_vm_free(u);
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// A real structure

struct real_access : ::testing::Test {
  static spheres ligand;
  static void SetUpTestSuite() {
    vok_surface_install_hooks();
    setup_platonic();
    ASSERT_TRUE(vok_molecule_slots());
    message_capture quiet;
    ASSERT_EQ(open_molecule(&molecule[1], 1, 2, VOK_SOURCE_DIR "/examples/1PPE/1PPE_l_u.pdb"), 1);
    mol_select(molecule[1].store);
    int chains, residues, atoms, bonds;
    mol_structure(&chains, &residues, &atoms, &bonds);
    for (int i = 0; i < atoms; i++) {
      point3 p = mol_atom_pt(i);
      if (mol_atom_class(i) != 'T') ligand.add(p.x, p.y, p.z, mol_atom_radius(i));
    }
  }
};
spheres real_access::ligand;

// One body over point sets and over which atoms are considered.
TEST_F(real_access, MatchesThePlainScan) {
  const int n = ligand.n();
  std::vector<unsigned char> all(n, 1), some(n);
  for (int i = 0; i < n; i++) some[i] = i % 3 != 0;
  for (int m : {42, 92, 362})
    for (const auto *on : {&all, &some}) {
      std::vector<unsigned char> got = accessibility(ligand, m, *on), want = reference(ligand, m, *on);
      EXPECT_EQ(got, want) << m << " samples, " << (on == &all ? "all" : "some") << " atoms";
    }
}

// Areas from an independent Shrake-Rupley code with 5,000 samples per atom
// (tools/make_access_oracle.py). Buried atoms must come out inaccessible;
// atoms with a clear share of their grown sphere exposed must come out
// accessible. In between, a sparse set may miss a small patch.
TEST(AccessOracle, AgreesWithShrakeRupleyAreas) {
  setup_platonic();
  std::ifstream in(VOK_TEST_DATA "/1PPE_l_u_sasa.txt");
  ASSERT_TRUE(in) << "missing fixture";
  spheres s;
  std::vector<double> area;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream row(line);
    double x, y, z, r, a;
    row >> x >> y >> z >> r >> a;
    s.add(x, y, z, r);
    area.push_back(a);
  }
  ASSERT_EQ(s.n(), 222);
  struct {
    int m;
    double share;  // exposed share of the grown sphere that must be found
  } sets[] = {{92, 0.10}, {1692, 0.01}};
  for (const auto &set : sets) {
    std::vector<unsigned char> got = accessibility(s, set.m, std::vector<unsigned char>(s.n(), 1));
    int buried = 0, exposed = 0;
    for (int i = 0; i < s.n(); i++) {
      double whole = 4 * M_PI * (s.r[i] + 1.4) * (s.r[i] + 1.4);
      if (area[i] == 0.0) {
        EXPECT_EQ(got[i], 0) << "atom " << i << ", " << set.m << " samples";
        buried++;
      }
      if (area[i] > set.share * whole) {
        EXPECT_EQ(got[i], 1) << "atom " << i << ", " << set.m << " samples";
        exposed++;
      }
    }
    EXPECT_GT(buried, 10);
    EXPECT_GT(exposed, 50);
  }
}

// ---------------------------------------------------------------------------
// Small fixtures

namespace {

struct access_case {
  const char *name;
  std::vector<std::vector<double>> atoms;  // x, y, z, radius, considered
  std::vector<unsigned char> want;
};

}  // namespace

TEST(Access, SmallCases) {
  setup_platonic();
  const double a = 1.5;
  const access_case cases[] = {
      {"an isolated atom", {{0, 0, 0, 1.7, 1}}, {1}},
      {"a small atom inside a large one", {{0, 0, 0, 1.0, 1}, {0.5, 0, 0, 3.0, 1}}, {0, 1}},
      {"the large one not considered", {{0, 0, 0, 1.0, 1}, {0.5, 0, 0, 3.0, 0}}, {1, 0}},
      {"buried in a shell of six",
       {{0, 0, 0, 1.7, 1}, {a, 0, 0, 1.7, 1}, {-a, 0, 0, 1.7, 1}, {0, a, 0, 1.7, 1},
        {0, -a, 0, 1.7, 1}, {0, 0, a, 1.7, 1}, {0, 0, -a, 1.7, 1}},
       {0, 1, 1, 1, 1, 1, 1}},
      // Two atoms at one place have no direction between them.
      {"coincident, the smaller inside", {{1, 2, 3, 1.2, 1}, {1, 2, 3, 1.7, 1}}, {0, 1}},
      {"coincident and equal", {{1, 2, 3, 1.7, 1}, {1, 2, 3, 1.7, 1}}, {1, 1}},
  };
  for (const access_case &c : cases) {
    spheres s;
    std::vector<unsigned char> on;
    for (const auto &at : c.atoms) {
      s.add(at[0], at[1], at[2], at[3]);
      on.push_back((unsigned char)at[4]);
    }
    EXPECT_EQ(accessibility(s, 92, on), c.want) << c.name;
    EXPECT_EQ(reference(s, 92, on), c.want) << c.name;
  }
}

TEST(Access, UnknownSampleCountFails) {
  setup_platonic();
  spheres s;
  s.add(0, 0, 0, 1.7);
  unsigned char flag = 1;
  message_capture m;
  for (int count : {0, 93}) {
    EXPECT_EQ(vok_accessibility(1, count, s.box(), s.pts(), s.r.data(), &flag, 1.4), -1) << count;
    EXPECT_EQ(flag, 1);
  }
  EXPECT_NE(m.text().find("*Error* "), std::string::npos);
}

// ---------------------------------------------------------------------------
// Switches and culling on a slot

namespace {

// A 6 x 6 x 6 block of carbons 1.8 apart with a water at a site two layers
// in; two waters outside it (one with hydrogens, 3 Angstrom off a face; one
// far off), an ARG and a LYS, a glycine, and hetero atoms of both classes,
// all well away from the block.
struct built_slot : ::testing::Test {
  molecule_slot slot{};
  int buried_o = -1, face_o = -1, far_o = -1, face_h[2] = {-1, -1};
  std::vector<int> arg_side, lys_side, kept, hetero, gly;

  static void SetUpTestSuite() {
    vok_surface_install_hooks();
    setup_platonic();
    mol_select(1);
  }

  int side(mol_fixture &f, std::vector<int> &into, const char *name, point3 p, char cls = 'b') {
    into.push_back(f.atom(name, p, cls));
    return into.back();
  }

  void build(bool waters) {
    mol_fixture f(3, "1blk");
    f.model(1, "1");
    f.chain('A');
    f.residue("BLK", "1");
    for (int i = 0; i < 6; i++)
      for (int j = 0; j < 6; j++)
        for (int k = 0; k < 6; k++)
          if (!(waters && i == 2 && j == 2 && k == 2)) f.atom("C", {1.8 * i, 1.8 * j, 1.8 * k});
    const char *arg[] = {"N", "CA", "C", "O", "CB", "CG", "CD", "NE", "CZ", "NH1", "NH2"};
    const char *lys[] = {"N", "CA", "C", "O", "CB", "CG", "CD", "CE", "NZ", "H"};
    f.residue("ARG", "2");
    for (int a = 0; a < 11; a++) {
      bool main = a < 5;
      side(f, main ? kept : arg_side, arg[a], {40.0 + 2 * a, 0, 0});
    }
    f.residue("LYS", "3");
    for (int a = 0; a < 10; a++) {
      bool main = a < 5 || a == 9;
      side(f, main ? kept : lys_side, lys[a], {40.0 + 2 * a, 10, 0});
    }
    f.residue("GLY", "4");
    for (const char *n : {"N", "CA", "C", "O"}) side(f, gly, n, {40, 20, 0});
    f.residue("HEM", "5");
    side(f, hetero, "FE", {60, 0, 0}, 'h');
    side(f, hetero, "NA", {62, 0, 0}, 'H');
    if (waters) {
      f.residue("HOH", "6");
      buried_o = f.atom("O", {3.6, 3.6, 3.6}, 'w');
      f.residue("HOH", "7");
      face_o = f.atom("O", {4.5, 4.5, 9.0 + 3.0}, 'w');
      face_h[0] = f.atom("H1", {5.3, 4.5, 12.5}, 'w');
      face_h[1] = f.atom("H2", {3.7, 4.5, 12.5}, 'w');
      f.residue("HOH", "8");
      far_o = f.atom("O", {-30, -30, -30}, 'w');
    }
    f.finish();
    bind();
  }

  // As opening binds a read file: one model covering every atom.
  void bind() {
    slot.loaded = 1;
    slot.store = 3;
    slot.n_models = 1;
    slot.model_kind = 0;
    slot.pdb_frame = tf_identity();
    ASSERT_EQ(allocate_molecule_model(&slot), 1);
    for (int k = 0; k <= 1; k++) mol_model_atoms(k, &slot.models[k].first_atom, &slot.models[k].last_atom);
  }

  // Derived data that a switch must drop (or keep).
  void derive() { slot.shape_order = slot.elec_order = slot.probe_order = 25; }
  bool derived() const { return slot.shape_order == 25; }

  int access(int i) {
    mol_select(3);
    return mol_atom_access(i);
  }
  std::vector<int> access(const std::vector<int> &atoms) {
    std::vector<int> v;
    for (int i : atoms) v.push_back(access(i));
    return v;
  }

  void TearDown() override {
    close_molecule(&slot);
  }
};

}  // namespace

TEST_F(built_slot, HeteroSwitchChangesOnlyHeteroAtomsAndDropsOnlyOnChange) {
  build(true);
  derive();
  vok_enable_hetero(&slot, 1);  // already on
  EXPECT_TRUE(derived());
  vok_enable_hetero(&slot, 0);
  EXPECT_EQ(access(hetero), (std::vector<int>{0, 0}));
  EXPECT_EQ(access(gly), (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(access(face_o), 1);
  EXPECT_FALSE(derived());
}

TEST_F(built_slot, ArgLysSwitchKeepsMainChainAndCbAsTheyWere) {
  build(false);
  mol_select(3);
  mol_atom_set_access(kept[1], 0);  // a main-chain atom already off stays off
  message_capture m;
  derive();
  vok_enable_arglys(&slot, 0);
  EXPECT_EQ(m.text(), "Disabled 2 Arg and Lys side chains.\n");
  EXPECT_FALSE(derived());
  EXPECT_EQ(access(arg_side), std::vector<int>(arg_side.size(), 0));
  EXPECT_EQ(access(lys_side), std::vector<int>(lys_side.size(), 0));
  std::vector<int> want_kept(kept.size(), 1);
  want_kept[1] = 0;
  EXPECT_EQ(access(kept), want_kept);
  EXPECT_EQ(access(gly), (std::vector<int>{1, 1, 1, 1}));
  m.clear();
  vok_enable_arglys(&slot, 1);
  EXPECT_EQ(m.text(), "");
  EXPECT_EQ(access(arg_side), std::vector<int>(arg_side.size(), 1));
  EXPECT_EQ(access(kept), want_kept);
}

// The exterior oxygens go in the first run; the hydrogens, hidden inside
// their oxygen's sphere, in the second, yet their water counts once; the
// third run finds nothing more. The water inside the block stays.
TEST_F(built_slot, CullingPeelsExposedWatersAndKeepsTheBuriedOne) {
  build(true);
  derive();
  message_capture m;
  vok_cull_solvent(&slot);
  EXPECT_EQ(m.text().rfind("Culled 2 water molecules (out of 3) in 3 cycles: ", 0), 0u) << m.text();
  EXPECT_EQ(access(buried_o), 1);
  EXPECT_EQ(access(std::vector<int>{face_o, face_h[0], face_h[1], far_o}), std::vector<int>(4, 0));
  EXPECT_EQ(access(hetero), (std::vector<int>{1, 1}));
  EXPECT_FALSE(derived());
  EXPECT_TRUE(vok_solvent_culled(&slot));
  m.clear();
  vok_cull_solvent(&slot);
  EXPECT_EQ(m.text(), "Already culled.\n");
  // Switching the solvent back on brings every water back and allows a new cull.
  vok_enable_solvent(&slot, 1);
  EXPECT_FALSE(vok_solvent_culled(&slot));
  EXPECT_EQ(access(std::vector<int>{face_o, face_h[0], far_o}), std::vector<int>(3, 1));
  m.clear();
  vok_cull_solvent(&slot);
  EXPECT_NE(m.text().find("Culled 2 water molecules (out of 3)"), std::string::npos);
}

TEST_F(built_slot, CullingWithoutWaterStillMarksTheSlot) {
  build(false);
  derive();
  message_capture m;
  vok_cull_solvent(&slot);
  vok_cull_solvent(&slot);
  EXPECT_EQ(m.text(), "No solvent to cull.\nAlready culled.\n");
  EXPECT_TRUE(derived());
}

TEST_F(built_slot, TogglingPicksInvertsPickedAtomsOnly) {
  build(true);
  vok_enable_solvent(&slot, 0);
  derive();
  unsigned char *picks = vok_pick_flags(&slot);
  ASSERT_NE(picks, nullptr);
  picks[gly[0]] = picks[far_o] = 1;
  vok_toggle_picks(&slot);
  EXPECT_EQ(access(gly), (std::vector<int>{0, 1, 1, 1}));
  EXPECT_EQ(access(far_o), 1);
  EXPECT_EQ(access(face_o), 0);
  EXPECT_EQ(picks[gly[0]] + picks[far_o], 0);
  EXPECT_FALSE(derived());
  derive();
  vok_toggle_picks(&slot);  // nothing picked now
  EXPECT_TRUE(derived());
}

TEST_F(built_slot, UnloadedSlotIsLeftAlone) {
  message_capture m;
  vok_enable_hetero(&slot, 0);
  vok_enable_solvent(&slot, 0);
  vok_enable_arglys(&slot, 0);
  vok_toggle_picks(&slot);
  vok_cull_solvent(&slot);
  EXPECT_EQ(vok_pick_flags(&slot), nullptr);
  EXPECT_FALSE(vok_solvent_culled(&slot));
  EXPECT_EQ(m.text(), "");
}

// ---------------------------------------------------------------------------
// Culling on a real protein

namespace {

// The outcome the culling rule gives for a fixture, from its REMARK 250 lines.
struct cull_outcome {
  int culled = -1, waters = -1, cycles = -1;
  std::vector<int> kept;  // residue numbers of the waters left
};

cull_outcome read_outcome(const char *path) {
  cull_outcome o;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("REMARK 250 ", 0) != 0) continue;
    std::istringstream row(line.substr(11));
    std::string word, of, in_, cycles;
    row >> word;
    if (word == "CULLED") row >> o.culled >> of >> o.waters >> in_ >> o.cycles;
    if (word == "KEPT")
      for (int k; row >> k;) o.kept.push_back(k);
  }
  return o;
}

}  // namespace

// The squash inhibitor of 1PPE with waters added by tools/make_cull_fixture.py:
// three buried in its crevices, three lone ones out in the solvent and a
// cluster of seven whose centre is hidden by the other six until they go.
// The script works the culling rule out independently (and checks that the
// outcome holds for any reasonable radii); the test holds Vok to it, then
// to the second call and to a protein without water.
TEST(CullFixture, PeelsTheSolventAndKeepsTheBuriedWaters) {
  vok_surface_install_hooks();
  setup_platonic();
  ASSERT_TRUE(vok_molecule_slots());
  const char *path = VOK_TEST_DATA "/1PPE_l_waters.pdb";
  cull_outcome want = read_outcome(path);
  ASSERT_EQ(want.waters, 13) << "missing or damaged fixture";
  molecule_slot *slot = &molecule[2];
  {
    message_capture quiet;
    ASSERT_EQ(open_molecule(slot, 2, 3, path), 1);
  }
  mol_select(slot->store);
  int atoms;
  mol_structure(nullptr, nullptr, &atoms, nullptr);
  std::vector<int> water;  // the waters' oxygens, W 1, W 2, ... in file order
  for (int i = 0; i < atoms; i++)
    if (mol_atom_class(i) == 'w') water.push_back(i);
  ASSERT_EQ((int)water.size(), want.waters);

  message_capture m;
  vok_cull_solvent(slot);
  char head[80];
  std::snprintf(head, sizeof head, "Culled %d water molecules (out of %d) in %d cycles: ", want.culled, want.waters,
                want.cycles);
  const std::string text = m.text(), tail = " seconds.\n";
  ASSERT_EQ(text.rfind(head, 0), 0u) << text;
  ASSERT_GT(text.size(), std::strlen(head) + tail.size());
  const std::string seconds = text.substr(std::strlen(head), text.size() - std::strlen(head) - tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
  EXPECT_GE(seconds.size(), 6u) << text;  // %6.3lf
  EXPECT_EQ(seconds.find_first_not_of(" 0123456789."), std::string::npos) << text;
  EXPECT_EQ(seconds.substr(seconds.size() - 4, 1), ".") << text;

  mol_select(slot->store);
  for (int k = 0; k < want.waters; k++) {
    bool kept = std::find(want.kept.begin(), want.kept.end(), k + 1) != want.kept.end();
    EXPECT_EQ(mol_atom_access(water[k]), kept ? 1 : 0) << "HOH W " << k + 1;
  }
  int protein_off = 0;
  for (int i = 0; i < atoms; i++)
    protein_off += mol_atom_class(i) != 'w' && mol_atom_class(i) != 'T' && !mol_atom_access(i);
  EXPECT_EQ(protein_off, 0);

  m.clear();
  vok_cull_solvent(slot);
  EXPECT_EQ(m.text(), "Already culled.\n");

  {
    message_capture quiet;
    ASSERT_EQ(open_molecule(slot, 2, 3, VOK_SOURCE_DIR "/examples/1PPE/1PPE_l_u.pdb"), 1);
  }
  message_capture dry;  // captures do not nest: a fresh one after the quiet open
  vok_cull_solvent(slot);
  vok_cull_solvent(slot);
  EXPECT_EQ(dry.text(), "No solvent to cull.\nAlready culled.\n");
  close_molecule(slot);
}
