// Store accessors and lookups: neutral values, names, colours, atom patterns,
// nearest atom and bond, on stores built in code and read from real files.
#include "../runtime/vok_capture.h"
#include "mol_fixture.h"
#include "vok_mol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// Model 1: chain A with GLY 44, ALA 45, SER 46; model 2: chain B with the
// nucleotide DA 12 (no CA, so its reference atom is C1*).
struct small_protein : ::testing::Test {
  int ca45 = -1, cb45 = -1, c1_12 = -1, og46 = -1;
  void SetUp() override {
    mol_fixture f(1);
    f.model(1, "1");
    f.chain('A');
    const char *backbone[] = {"N", "CA", "C", "O"};
    const char *names[] = {"GLY", "ALA", "SER"};
    for (int r = 0; r < 3; r++) {
      f.residue(names[r], std::to_string(44 + r).c_str());
      for (int k = 0; k < 4; k++) {
        int i = f.atom(backbone[k], {3.8 * r + k, 0, 0});
        if (r == 1 && k == 1) ca45 = i;
      }
      if (r >= 1) cb45 = r == 1 ? f.atom("CB", {3.8 + 1, 1.5, 0}, 's') : cb45;
      if (r == 2) f.atom("CB", {7.6 + 1, 1.5, 0}, 's'), og46 = f.atom("OG", {7.6 + 1, 3, 0}, 's');
    }
    f.model(2, "2");
    f.chain('B');
    f.residue("DA", "12");
    f.atom("P", {20, 0, 0});
    c1_12 = f.atom("C1*", {21, 0, 0});
    f.atom("N9", {22, 0, 0});
    f.finish();
  }
  void TearDown() override { mol_close(1); }
};

}  // namespace

TEST(MolQuery, EmptyRecordGivesNeutralValues) {
  mol_close(2);
  mol_select(2);
  EXPECT_EQ(mol_atom_occupancy(0), 1.0);
  EXPECT_NEAR(mol_atom_temperature(0), 99.99, 1e-12);
  EXPECT_EQ(mol_pt_atom(0, pt_zero()), -1);
  EXPECT_EQ(mol_lookup_pattern("A-45", 0), -1);
  EXPECT_STREQ(mol_model_label(99), "N/A");
  EXPECT_STREQ(mol_filename(), "");
}

TEST_F(small_protein, OutOfRangeAtomsGiveNeutralValues) {
  for (int i : {-1, 1000}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(mol_atom_occupancy(i), 1.0);
    EXPECT_NEAR(mol_atom_temperature(i), 99.99, 1e-12);
    EXPECT_EQ(mol_atom_charge(i), 0.0);
    EXPECT_EQ(mol_atom_radius(i), 0.0);
    EXPECT_EQ(mol_atom_opls(i), -1);
    EXPECT_EQ(mol_atom_pr(i), 0);
    EXPECT_EQ(mol_atom_lp(i), 0);
    EXPECT_EQ(mol_atom_class(i), 'h');
    EXPECT_EQ(mol_atom_hetatm(i), 'H');
    EXPECT_EQ(mol_atom_altatm(i), ' ');
    EXPECT_EQ(mol_atom_access(i), 0);
    EXPECT_EQ(mol_atom_colour(i), -1);
    EXPECT_EQ(mol_is_h(i), 0);
    EXPECT_EQ(mol_is_polar(i), 0);
    EXPECT_EQ(mol_is_apolar(i), 1);
    EXPECT_EQ(mol_atom_residue(i), -1);
    EXPECT_EQ(mol_atom_resnum(i), -1);
    EXPECT_EQ(mol_atom_chain(i), -1);
    EXPECT_EQ(mol_atom_model(i), 0);
    EXPECT_EQ(mol_atom_name(i), nullptr);
    EXPECT_EQ(mol_atom_iname(i), nullptr);
    const int *list = &i;
    EXPECT_EQ(mol_atom_atoms(i, &list), 0);
    EXPECT_EQ(list, nullptr);
    point3 p = mol_atom_pt(i);
    EXPECT_EQ(p.x + p.y + p.z, 0.0);
  }
  int a, b, first, last;
  mol_bond_atoms(1, 99, &a, &b);
  EXPECT_EQ(a, -1);
  EXPECT_EQ(b, -1);
  char name[5] = "X", number[6] = "X";
  mol_resnum_info(1, 4, name, number, &first, &last);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(first, -1);
  EXPECT_EQ(last, -1);
  EXPECT_EQ(mol_chain_id(0), 0);
  EXPECT_EQ(mol_chain_colour(3), -1);
  EXPECT_EQ(mol_model_id(3), 0);
  EXPECT_EQ(mol_energy_colour(0), 1);
  EXPECT_EQ(mol_energy_code(0), -1);
  EXPECT_STREQ(mol_probe_name(1), "");
}

TEST_F(small_protein, ModelsLabelsAndRanges) {
  EXPECT_EQ(mol_models(), 2);
  EXPECT_STREQ(mol_model_label(0), "1abc");
  EXPECT_STREQ(mol_model_label(2), "2");
  EXPECT_STREQ(mol_model_label(99), "N/A");
  EXPECT_EQ(mol_lookup_model("2"), 2);
  EXPECT_EQ(mol_lookup_model("7"), -1);
  int first, last, atoms;
  mol_structure(nullptr, nullptr, &atoms, nullptr);
  mol_model_atoms(2, &first, &last);
  EXPECT_EQ(first, c1_12 - 1);
  EXPECT_EQ(last, atoms - 1);
  mol_model_atoms(0, &first, &last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, atoms - 1);
  EXPECT_EQ(mol_atom_model(c1_12), 2);
  EXPECT_EQ(mol_atom_model(ca45), 1);
}

TEST_F(small_protein, ResiduesAndChainsOfAnAtom) {
  EXPECT_EQ(mol_atom_residue(cb45), 1);
  EXPECT_EQ(mol_atom_resnum(og46), 3);
  EXPECT_EQ(mol_atom_chain(c1_12), 2);
  EXPECT_EQ(mol_atom_resnum(c1_12), 1);
  char chain[2], number[6], name[5];
  EXPECT_EQ(mol_atom_id(og46, chain, number, name), 1);
  EXPECT_STREQ(chain, "A");
  EXPECT_STREQ(number, "46");
  EXPECT_STREQ(name, "SER");
  EXPECT_EQ(mol_lookup_resnum(1, "46"), 3);
  EXPECT_EQ(mol_resnum_residue(2, 1), 3);
  EXPECT_EQ(mol_residue_chain(3), 2);
  EXPECT_EQ(mol_match_atom("CB", 4, 100), cb45);
  EXPECT_EQ(mol_match_atom("CB", 9, 4), -1);
}

TEST_F(small_protein, ExternalNameKeepsItsLeadingBlank) {
  EXPECT_STREQ(mol_atom_ename(ca45), " CA");
  EXPECT_STREQ(mol_atom_name(ca45), "CA");
  EXPECT_STREQ(mol_atom_iname(ca45), "CA");
}

TEST_F(small_protein, AtomColourByModeAndChain) {
  mol_atom_set_colour(c1_12, 33);
  EXPECT_EQ(mol_atom_colour(c1_12), 33);
  EXPECT_EQ(mol_atom_colour(ca45), 5);  // no user colour: the default
  mol_colour_mode(1);
  EXPECT_EQ(mol_atom_colour(c1_12), 11);  // chain 2's colour, user colour or not
  mol_colour_mode(3);
  EXPECT_EQ(mol_atom_colour(c1_12), -1);
  mol_colour_mode(0);
  mol_atom_set_colour(c1_12, -1);
  EXPECT_EQ(mol_atom_colour(c1_12), 5);
}

TEST_F(small_protein, HydrogenAndPolarTestsReadTheInternalName) {
  atom_table *a = mol_current()->atoms;
  struct {
    const char *name;
    int h, polar;
  } cases[] = {{"HB2", 1, 0}, {"Hg", 0, 0}, {"OG", 0, 1}, {"SD", 0, 1}, {"NZ", 0, 1}, {"CB", 0, 0}};
  for (auto &c : cases) {
    strcpy(a->iname[0], c.name);
    EXPECT_EQ(mol_is_h(0), c.h) << c.name;
    EXPECT_EQ(mol_is_polar(0), c.polar) << c.name;
    EXPECT_EQ(mol_is_apolar(0), !c.polar) << c.name;
  }
}

TEST_F(small_protein, AtomPatternsInEachFormOfTheGrammar) {
  struct {
    const char *pattern;
    int expect;
  } cases[] = {
      {"A-45:ALA-CB", cb45},
      {"A-45:SER-CB", -1},  // the residue name must agree
      {"A-45-CB", cb45},
      {"A-45", ca45},
      {"45", ca45},         // chain 1
      {"45:CB", cb45},      // "45" is no chain: residue and atom of chain 1
      {"B-12", -1},         // without a prefix only model 1 is searched
      {"[2]B-12", c1_12},   // nucleotide: C1*
      {"[2]A-45", -1},      // chain A lies in model 1
      {"[1]A-45-CB", cb45},
      {"[9]A-45", ca45},    // unknown model: model 1's range
      {"A-47", -1},
      {"Z-45", -1},
      {"", -1},
      {"A-123456789012345678:ALA-CB", -1},
      {"A-45:ALA-CBXXXXXXXXXXXXXXXXXXXXXXXX", -1},
  };
  message_capture cap;
  for (auto &c : cases) EXPECT_EQ(mol_lookup_pattern(c.pattern, 0), c.expect) << c.pattern;
}

TEST_F(small_protein, VerbosePatternsReportTheMatch) {
  message_capture cap;
  mol_lookup_pattern("A-45-CB", 1);
  EXPECT_EQ(cap.text(), "Matched: A-45-CB -> A-45:ALA-CB = atom " + std::to_string(cb45) + "\n");
  cap.clear();
  mol_lookup_pattern("A-45:SER-CB", 1);
  EXPECT_EQ(cap.text(),
            "*Warning* No Match: A-45:SER-CB -> A-45:SER-CB (Chain-ResidueID:ResidueName-AtomName)\n");
  cap.clear();
  mol_lookup_pattern("[2]B-12", 0);
  EXPECT_EQ(cap.text(), "found model_id = 2\n");
}

TEST_F(small_protein, NearestAtomTiesGoToTheLowerIndex) {
  point3 a = mol_atom_pt(ca45), b = mol_atom_pt(ca45 + 1);
  EXPECT_EQ(mol_pt_atom(0, pt_midpt(a, b)), ca45);
}

TEST_F(small_protein, NearestBondOfModelOne) {
  mol_close(1);
  mol_fixture f(1);
  f.model(1, "1");
  f.chain('A');
  f.residue("ALA", "1");
  int n = f.atom("N", {0, 0, 0}), ca = f.atom("CA", {1.5, 0, 0}), h = f.atom("H", {0, 1, 0});
  f.bond(n, ca);
  f.bond(n, h);
  f.model(2, "2");
  f.chain('B');
  f.residue("ALA", "1");
  int n2 = f.atom("N", {0, 0.9, 0}), ca2 = f.atom("CA", {0, 2.4, 0});
  f.bond(n2, ca2);
  f.finish();
  int chain, k;
  mol_pt_bond(0, pt_make(0, 0.5, 0), &chain, &k);  // the N-H bond; model 2's is nearer yet not in model 1
  EXPECT_EQ(chain, 1);
  EXPECT_EQ(k, 2);
  mol_pt_bond(1, pt_make(0, 0.5, 0), &chain, &k);  // hydrogens skipped: N-CA
  EXPECT_EQ(k, 1);
}

TEST(MolNearest, AgreesWithABruteForceScan) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-20.0, 20.0);
  mol_fixture f(1);
  f.model(1, "1");
  f.chain('A');
  for (int r = 0; r < 60; r++) {
    f.residue("LYS", std::to_string(r).c_str());
    const char *names[] = {"N", "CA", "H", "HZ1", "Hg"};
    for (const char *name : names) f.atom(name, {u(rng), u(rng), u(rng)});
  }
  f.finish();
  rigid_transform T = tf_tftf(tf_euler(0.7, 2.0, 4.1), tf_translate(v_make(3, -8, 12)));
  mol_transform(T);
  int atoms;
  mol_structure(nullptr, nullptr, &atoms, nullptr);
  for (int trial = 0; trial < 200; trial++) {
    point3 p = pt_make(u(rng), u(rng), u(rng));
    for (int skip_h : {0, 1}) {
      double best = 1e300;
      for (int i = 0; i < atoms; i++)
        if (!(skip_h && mol_is_h(i))) best = std::min(best, d2_ptpt(mol_atom_pt(i), p));
      int found = mol_pt_atom(skip_h, p);
      ASSERT_GE(found, 0);
      EXPECT_FALSE(skip_h && mol_is_h(found));
      EXPECT_NEAR(d2_ptpt(mol_atom_pt(found), p), best, 1e-9);
    }
  }
  mol_close(1);
}

// Without an atom name a pattern takes the residue's reference atom, chosen by
// the residue table: C1* for nucleotides, CA for everything else.
TEST(MolPattern, ReferenceAtomFollowsTheResidueTable) {
  mol_fixture f(1);
  f.model(1, "1");
  f.chain('A');
  f.residue("ALA", "1");
  f.atom("N", {0, 0, 0});
  int ca = f.atom("CA", {1, 0, 0});
  f.residue("ATP", "2");  // a ligand with primed sugar names
  f.atom("PA", {2, 0, 0});
  int c1_atp = f.atom("C1*", {3, 0, 0});
  f.residue("U", "3");    // RNA
  f.atom("P", {4, 0, 0});
  int c1_u = f.atom("C1*", {5, 0, 0});
  f.residue("DT", "4");   // DNA
  int c1_dt = f.atom("C1*", {6, 0, 0});
  f.atom("N1", {7, 0, 0});
  f.finish();
  struct {
    const char *name, *pattern;
    int expect;
  } cases[] = {
      {"amino acid", "A-1", ca},
      {"ligand holding a C1* is no nucleotide", "A-2", -1},
      {"ligand's C1* named outright", "A-2-C1*", c1_atp},
      {"RNA", "A-3", c1_u},
      {"DNA", "A-4", c1_dt},
      {"residue number alone", "4", c1_dt},
  };
  for (auto &c : cases) EXPECT_EQ(mol_lookup_pattern(c.pattern, 0), c.expect) << c.name;
  mol_close(1);
}

// ---------------------------------------------------------------------------
// Nearest atom and bond on real structures, against a plain scan of every
// atom and bond through the transformed positions.

namespace {

const double kNone = HUGE_VAL;

// Whether `got` answers a nearest search over the squared distances d2
// (kNone: not a candidate). With no candidate it must be -1; else an entry
// within rounding of the least (hydrogens placed at one bond length tie up to
// rounding), and the first of them when they tie exactly (atoms sharing a
// position, as the TER pseudo-atoms at the origin do).
::testing::AssertionResult is_nearest(const std::vector<double> &d2, int got) {
  double best = kNone;
  for (double d : d2) best = std::min(best, d);
  std::vector<int> near;
  bool exact = true;
  for (int i = 0; i < (int)d2.size(); i++)
    if (best != kNone && d2[i] <= best + 1e-9) near.push_back(i), exact = exact && d2[i] == best;
  if (near.empty() ? got == -1 : exact ? got == near[0]
                                       : std::find(near.begin(), near.end(), got) != near.end())
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << got << ", nearest "
                                       << (near.empty() ? -1 : near[0]) << " of " << near.size();
}

std::vector<double> atom_d2(int skip_h, point3 p) {
  int atoms;
  mol_structure(nullptr, nullptr, &atoms, nullptr);
  std::vector<double> d2(atoms, kNone);
  for (int i = 0; i < atoms; i++)
    if (!(skip_h && mol_is_h(i))) d2[i] = d2_ptpt(mol_atom_pt(i), p);
  return d2;
}

struct bond_ref {
  int chain, k;
};

// Every bond of every chain, in chain order.
std::vector<bond_ref> all_bonds() {
  std::vector<bond_ref> list;
  int chains;
  mol_structure(&chains, nullptr, nullptr, nullptr);
  for (int c = 1; c <= chains; c++) {
    char id[2];
    int bonds = 0;
    mol_chain(c, id, nullptr, nullptr, &bonds);
    for (int k = 1; k <= bonds; k++) list.push_back({c, k});
  }
  return list;
}

// Bonds with both atoms in model 1 count, hydrogens' bonds too unless skipped.
std::vector<double> bond_d2(const std::vector<bond_ref> &bonds, int skip_h, point3 p) {
  int first, last;
  mol_model_atoms(1, &first, &last);
  std::vector<double> d2(bonds.size(), kNone);
  for (size_t j = 0; j < bonds.size(); j++) {
    int a, b;
    mol_bond_atoms(bonds[j].chain, bonds[j].k, &a, &b);
    bool inside = a >= first && a <= last && b >= first && b <= last;
    if (inside && !(skip_h && (mol_is_h(a) || mol_is_h(b))))
      d2[j] = d2_ptpt(pt_midpt(mol_atom_pt(a), mol_atom_pt(b)), p);
  }
  return d2;
}

// Position of the search's answer in the bond list: -1 for none, -2 for a
// chain and number that name no bond.
int found_bond(const std::vector<bond_ref> &bonds, int skip_h, point3 p) {
  bond_ref got;
  mol_pt_bond(skip_h, p, &got.chain, &got.k);
  for (size_t j = 0; j < bonds.size(); j++)
    if (bonds[j].chain == got.chain && bonds[j].k == got.k) return (int)j;
  return got.chain == -1 && got.k == -1 ? -1 : -2;
}

// Probes about a few hundred atoms: each one's own position and a point
// scattered up to 2 A around it; the last atom, a TER pseudo-atom that in a
// file of several models shares the origin with the others (an exact tie);
// the centre and a point far outside.
std::vector<point3> probes(std::mt19937 &rng) {
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  int atoms;
  mol_structure(nullptr, nullptr, &atoms, nullptr);
  std::vector<point3> list = {mol_atom_pt(atoms - 1), mol_centroid(),
                              pt_ptv(mol_centroid(), v_make(0, 0, 5 * mol_radius()))};
  int stride = std::max(1, atoms / 300);
  for (int i = 0; i < atoms; i += stride) {
    point3 at = mol_atom_pt(i);
    list.push_back(at);
    list.push_back(pt_ptv(at, v_make(u(rng), u(rng), u(rng))));
  }
  return list;
}

}  // namespace

TEST(MolNearestFiles, AtomAndBondAgreeWithAPlainScan) {
  struct {
    const char *name;
    std::string path;
    int symmetry_kind, symmetry_op;  // crystal operator put before the user transform
    bool moved;                      // user transform applied
  } cases[] = {
      {"single chain", VOK_SOURCE_DIR "/examples/1PPE/1PPE_l_u.pdb", 0, 0, false},
      {"crystal operator and user transform", VOK_TEST_DATA "/1ubq.pdb", 1, 2, true},
      {"ten NMR models: bonds of model 1 only", VOK_TEST_DATA "/1d3z.pdb.bz2", 0, 0, true},
  };
  std::mt19937 rng(11);
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    {
      message_capture quiet;
      ASSERT_EQ(mol_open(1, c.path.c_str()), 1);
    }
    mol_symmetry_type(c.symmetry_kind);
    if (c.symmetry_kind) {
      ASSERT_GE(mol_nsymmetry(), c.symmetry_op);
      mol_symmetry_num(c.symmetry_op);
    }
    if (c.moved) mol_transform(tf_tftf(tf_euler(0.4, 1.1, -2.3), tf_translate(v_make(-7, 15, 2))));
    std::vector<bond_ref> bonds = all_bonds();
    ASSERT_GT(bonds.size(), 100u);
    for (point3 p : probes(rng))
      for (int skip_h : {0, 1}) {
        EXPECT_TRUE(is_nearest(atom_d2(skip_h, p), mol_pt_atom(skip_h, p))) << skip_h;
        EXPECT_TRUE(is_nearest(bond_d2(bonds, skip_h, p), found_bond(bonds, skip_h, p))) << skip_h;
      }
    mol_close(1);
  }
}
