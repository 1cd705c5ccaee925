// Hydrogens, typing and bonds of PDB structures: the distance rule against a
// plain pair scan, backbone links and traces, the neighbour table, histidine
// forms, terminal hydrogens and the residue charge checks.
#include "../runtime/vok_capture.h"
#include "mol_fixture.h"
#include "pdb_text.h"
#include "vok_chem.h"
#include "vok_colours.h"
#include "vok_htemplate.h"
#include "vok_mol.h"
#include "vok_pdbchem.h"
#include "vok_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

struct PdbChem : ::testing::Test {
  void TearDown() override {
    vok_close_chem_tables();
    vok_close_template();
  }
};

int bond_count() {
  int c, r, a, b;
  mol_structure(&c, &r, &a, &b);
  return b;
}

bool bonded(int a, int b) {
  const int *list;
  int n = mol_atom_atoms(a, &list);
  return std::find(list, list + n, b) != list + n;
}

int atom_named(int residue, const char *name) {
  int first, last;
  mol_residue_atoms(residue, &first, &last);
  return mol_match_atom(name, first, last);
}

std::string het(int serial, const char *name, double x, double y = 0, double z = 0,
                const char *residue = "XYZ", const char *number = "1") {
  return atom("HETATM", serial, name, residue, 'A', number, x, y, z);
}

// ---------------------------------------------------------------------------
// Bonds

TEST_F(PdbChem, DistanceRuleByElementPair) {
  struct pair_case {
    const char *a, *b;
    double d;
    bool bond;
  };
  const pair_case cases[] = {
      {" H1 ", " H2 ", 1.0, false},  // two hydrogens never
      {" C1 ", " H1 ", 1.1, true},   // 1.21 < 3.0
      {" C1 ", " H1 ", 1.8, false},  // 3.24
      {" C1 ", " S1 ", 1.82, true},  // 3.31 < 3.8
      {" P1 ", " O1 ", 1.9, true},   // 3.61 < 3.8
      {" C1 ", " C2 ", 1.95, false}, // 3.80 >= 3.6
      {" C1 ", " N1 ", 1.85, true},  // 3.42 < 3.6
  };
  for (const pair_case &c : cases) {
    SCOPED_TRACE(std::string(c.a) + "-" + c.b + " " + std::to_string(c.d));
    message_capture m;
    ASSERT_EQ(read_text(het(1, c.a, 0) + het(2, c.b, c.d)), 1);
    EXPECT_EQ(bond_count(), c.bond ? 1 : 0);
    if (c.bond) {
      EXPECT_EQ(mol_bond_flag(1, 1), 1);
    }
    EXPECT_NE(m.text().find("Using distance heuristic for bonds in unknown residue: XYZ\n"), std::string::npos);
  }
}

// Above a few dozen atoms the distance rule runs on a grid; it must find the
// very bonds a scan of every pair finds, in the same order.
TEST_F(PdbChem, GridDistanceBondsMatchAPairScan) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> u(0.0, 12.0);
  const char *names[] = {" C%d", " H%d", " S%d", " N%d", " O%d"};
  std::string pdb;
  std::vector<point3> p;
  std::vector<char> element;
  for (int i = 0; i < 400; i++) {
    char name[8];
    snprintf(name, sizeof name, names[i % 5], i % 10);
    // Coordinates as the file holds them, to three decimals.
    double xyz[3];
    for (double &c : xyz) {
      char text[16];
      snprintf(text, sizeof text, "%.3f", u(random));
      c = strtod(text, nullptr);
    }
    p.push_back({xyz[0], xyz[1], xyz[2]});
    element.push_back(name[1]);
    pdb += het(i + 1, name, p.back().x, p.back().y, p.back().z);
  }
  message_capture quiet;
  ASSERT_EQ(read_text(pdb), 1);
  std::vector<std::pair<int, int>> expected;
  for (int i = 0; i < 400; i++)
    for (int j = i + 1; j < 400; j++) {
      double d2 = d2_ptpt(p[i], p[j]);
      int h = (element[i] == 'H') + (element[j] == 'H');
      bool sp = strchr("SP", element[i]) || strchr("SP", element[j]);
      if (h == 2 ? false : h == 1 ? d2 < 3.0 : sp ? d2 < 3.8 : d2 < 3.6) expected.push_back({i, j});
    }
  ASSERT_GT(expected.size(), 100u);
  ASSERT_EQ(bond_count(), (int)expected.size());
  for (int k = 0; k < bond_count(); k++) {
    int a, b;
    mol_bond_atoms(1, k + 1, &a, &b);
    EXPECT_EQ(std::make_pair(a, b), expected[k]) << k;
  }
}

// A one-atom residue the bond templates do not know (an ion) has nothing to
// bond, but used to pass unreported where larger unknown residues are named.
TEST_F(PdbChem, SingleAtomUnknownResidueIsReported) {
  message_capture m;
  ASSERT_EQ(read_text(het(1, "ZN  ", 0, 0, 0, "ZN")), 1);
  EXPECT_EQ(bond_count(), 0);
  EXPECT_NE(m.text().find("Using distance heuristic for bonds in unknown residue: ZN\n"), std::string::npos)
      << m.text();
}

// Dense unknown residues: 65 atoms (more than the pair scan takes, so the
// grid runs) piled on one or two points, every pair within bonding range.
// Where two of the 27 cells around an atom shared a hash slot, its partners
// were collected twice and the list ran past its end, corrupting the heap.
// The points include cells whose neighbours share their slot (the cells of
// (-1,-1,-1) and (-11,-7,3) in a table of 256 slots).
TEST_F(PdbChem, CoincidentAtomsCollectEachPartnerOnce) {
  struct pile {
    point3 p;
    int n;
  };
  struct dense_case {
    const char *what;
    std::vector<pile> piles;
  };
  const dense_case cases[] = {
      {"one point at the origin", {{{0, 0, 0}, 65}}},
      {"one point, neighbour cells sharing its slot", {{{-1, -1, -1}, 65}}},
      {"another such point", {{{-11, -7, 3}, 65}}},
      {"two points across a cell face", {{{-0.4, -1, -1}, 40}, {{0.4, -1, -1}, 40}}},
  };
  for (const dense_case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string pdb;
    int n = 0;
    for (const pile &p : c.piles)
      for (int k = 0; k < p.n; k++, n++) pdb += het(n + 1, " C1 ", p.p.x, p.p.y, p.p.z, "UNL");
    message_capture m;
    ASSERT_EQ(read_text(pdb), 1);
    ASSERT_EQ(bond_count(), n * (n - 1) / 2);
    int k = 0;
    for (int i = 0; i < n; i++)
      for (int j = i + 1; j < n; j++, k++) {
        int a, b;
        mol_bond_atoms(1, k + 1, &a, &b);
        ASSERT_EQ(std::make_pair(a, b), std::make_pair(i, j)) << k;
      }
    EXPECT_EQ(m.text().find("clobbered"), std::string::npos) << m.text();
  }
}

// Atoms far outside any structure (or not numbers at all) that reach the
// distance rule by another road than the readers used to overflow the
// integer cell index of the grid; they must never bond to the near atoms.
TEST_F(PdbChem, FarAtomsNeverOverflowTheBondGrid) {
  mol_fixture f(1);
  f.model(1, "1");
  f.chain('A');
  f.residue("UNL", "1");
  for (int k = 0; k < 66; k++) f.atom("C", {1.5 * k, 0, 0}, 'h');
  const double far[] = {1e307, -1e307, 3e9, -5e18, NAN, INFINITY};
  for (double x : far) f.atom("C", {x, x, 0}, 'h');
  f.finish();
  mol_make_bonds(0, mol_current()->atoms->count - 1);
  const atom_table *at = mol_current()->atoms;
  ASSERT_EQ(at->bond_count, 65);  // the near chain, 1.5 A a link
  for (int k = 0; k < at->bond_count; k++)
    EXPECT_EQ(at->bonds[k][1] - at->bonds[k][0], 1) << k;
}

TEST_F(PdbChem, NineNeighboursListEight) {
  // A centre bonded (by CONECT) to nine atoms 1.5 A away.
  std::string pdb = het(1, " C0 ", 0);
  std::string conect = "CONECT    1";
  for (int k = 0; k < 9; k++) {
    double a = 2 * M_PI * k / 9;
    char name[8];
    snprintf(name, sizeof name, " C%d ", k + 1);
    pdb += het(k + 2, name, 1.5 * cos(a), 1.5 * sin(a), k % 2 ? 0.3 : -0.3);
    char field[8];
    snprintf(field, sizeof field, "%5d", k + 2);
    conect += field;
    if (k == 3) conect += "\nCONECT    1";
  }
  message_capture quiet;
  ASSERT_EQ(read_text(pdb + conect + "\n"), 1);
  EXPECT_EQ(bond_count(), 9);
  const int *list;
  ASSERT_EQ(mol_atom_atoms(0, &list), 8);
  for (int k = 0; k < 8; k++) EXPECT_EQ(list[k], k + 1);
  EXPECT_EQ(mol_atom_atoms(9, &list), 1);  // the ninth still knows the centre
}

TEST_F(PdbChem, BackboneLinksAreDistanceTestedTracesAreNot) {
  message_capture m;
  // Ubiquitin's first residues with the third moved 10 A away: no bond
  // across the break, the peptide bond before it kept.
  std::string head = ubiquitin_head(), moved;
  std::istringstream lines(head);
  for (std::string line; std::getline(lines, line);) {
    if (line.substr(17, 3) == "ILE") {
      char x[9];
      snprintf(x, sizeof x, "%8.3f", atof(line.substr(30, 8).c_str()) + 10.0);
      line.replace(30, 8, x);
    }
    moved += line + "\n";
  }
  ASSERT_EQ(read_text(moved), 1);
  EXPECT_TRUE(bonded(atom_named(0, "C"), atom_named(1, "N")));
  EXPECT_FALSE(bonded(atom_named(1, "C"), atom_named(2, "N")));
  // A CA-only chain is joined CA to CA whatever the distance.
  std::string trace = atom("ATOM", 1, " CA ", "ALA", 'A', "1", 0, 0, 0) +
                      atom("ATOM", 2, " CA ", "GLY", 'A', "2", 3.8, 0, 0) +
                      atom("ATOM", 3, " CA ", "SER", 'A', "3", 9.8, 0, 0);
  m.clear();
  ASSERT_EQ(read_text(trace), 1);
  EXPECT_TRUE(bonded(0, 1));
  EXPECT_TRUE(bonded(1, 2));
  EXPECT_EQ(bond_count(), 2);
  EXPECT_NE(m.text().find("Chain A looks like a CA-trace.\n"), std::string::npos);
}

// With the data directory missing, every atom used to search for every
// table again (some 85,000 failed look-ups for 4,800 atoms, loading twenty
// times slower). Each table is looked for once per run and reported once,
// however many structures load, until the tables are closed.
TEST_F(PdbChem, MissingDataDirectoryIsSearchedOncePerRun) {
  std::string root = getenv("VOK_ROOT") ? getenv("VOK_ROOT") : "";
  auto forget_tables = [] {
    vok_close_chem_tables();
    vok_close_template();
    vok_close_colour_tables();
  };
  forget_tables();
  setenv("VOK_ROOT", "/nonexistent", 1);
  setenv("VOK_DATA", "/nonexistent", 1);
  message_capture m;
  for (int load = 0; load < 3; load++) ASSERT_EQ(read_text(ubiquitin_head()), 1);
  // Without residue types no residue takes hydrogens: ask for the templates.
  for (int ask = 0; ask < 3; ask++) EXPECT_EQ(vok_template_count(), 0);
  const char *reports[] = {
      "Failed to open atom names file: atom_names.dat\n",
      "Failed to open atom colour file: atom_colours.dat\n",
      "Failed to open chain colour file: chain_colours.dat\n",
      "Failed to open residue type file: residue_types.dat\n",
      "Failed to open atom data file: atom_types.dat\n",
      "Failed to open atom bonds file: atom_bonds.dat\n",
      "Failed to open hydrogen template file: atom_templates.dat\n",
  };
  for (const char *r : reports) EXPECT_EQ(occurrences(m.text(), r), 1u) << r << m.text();
  // Found again, the tables still are not searched for until closed.
  setenv("VOK_ROOT", root.c_str(), 1);
  unsetenv("VOK_DATA");
  EXPECT_EQ(vok_template_count(), 0);
  EXPECT_EQ(vok_atom_colour("ALA", "CA"), -1);
  forget_tables();
  EXPECT_GT(vok_template_count(), 0);
  EXPECT_GE(vok_atom_colour("ALA", "CA"), 0);
  m.clear();
  ASSERT_EQ(read_text(ubiquitin_head()), 1);
  EXPECT_EQ(m.text().find("Failed to open"), std::string::npos) << m.text();
}

// ---------------------------------------------------------------------------
// Hydrogens and typing

// Histidine 68 of ubiquitin (PDB 1D3Z, model 1), with its hydrogens; HE2
// added on the ring's outer bisector for the doubly protonated form.
const char *his68 =
    "ATOM   1079  N   HIS A  68      46.852 -77.366  -0.742  1.00  2.94\n"
    "ATOM   1080  CA  HIS A  68      46.079 -77.015  -1.927  1.00  4.17\n"
    "ATOM   1081  C   HIS A  68      46.948 -77.193  -3.163  1.00  5.32\n"
    "ATOM   1082  O   HIS A  68      48.104 -76.769  -3.185  1.00  7.70\n"
    "ATOM   1083  CB  HIS A  68      45.620 -75.557  -1.839  1.00  5.57\n"
    "ATOM   1084  CG  HIS A  68      44.598 -75.412  -0.748  1.00  9.95\n"
    "ATOM   1085  ND1 HIS A  68      44.954 -75.118   0.558  1.00 13.74\n"
    "ATOM   1086  CD2 HIS A  68      43.229 -75.518  -0.749  1.00 12.79\n"
    "ATOM   1087  CE1 HIS A  68      43.824 -75.058   1.284  1.00 14.75\n"
    "ATOM   1088  NE2 HIS A  68      42.742 -75.294   0.536  1.00 16.30\n"
    "ATOM   1089  H   HIS A  68      47.609 -76.801  -0.490  1.00  0.00\n"
    "ATOM   1090  HA  HIS A  68      45.214 -77.659  -2.006  1.00  0.00\n"
    "ATOM   1091  HB2 HIS A  68      46.471 -74.930  -1.615  1.00  0.00\n"
    "ATOM   1092  HB3 HIS A  68      45.194 -75.252  -2.783  1.00  0.00\n"
    "ATOM   1093  HD1 HIS A  68      45.865 -74.977   0.892  1.00  0.00\n"
    "ATOM   1094  HD2 HIS A  68      42.622 -75.742  -1.614  1.00  0.00\n"
    "ATOM   1095  HE1 HIS A  68      43.796 -74.846   2.342  1.00  0.00\n";
const char *his68_he2 = "ATOM   1096  HE2 HIS A  68      41.787 -75.301   0.863  1.00  0.00\n";

// A histidine whose file protonates ND1 only used to be given an HE2 as
// well and typed as the neutral NE2-H form.
TEST_F(PdbChem, HistidineTakesTheFormItsHydrogensName) {
  struct his_case {
    std::string text;
    const char *atoms;  // hydrogens on the ring nitrogens after the read
    float nd1_charge;   // PARSE: HID -0.40, HIP -0.35, HIS (NE2-H) -0.56
  };
  std::string no_ring_h = his68;
  no_ring_h.erase(no_ring_h.find("ATOM   1093"), strlen(his68_he2));
  const his_case cases[] = {
      {his68, "HD1", -0.40f},
      {std::string(his68) + his68_he2, "HD1 HE2", -0.35f},
      {no_ring_h, "HE2", -0.56f},
  };
  for (const his_case &c : cases) {
    SCOPED_TRACE(c.atoms);
    message_capture quiet;
    ASSERT_EQ(read_text(c.text), 1);
    EXPECT_EQ(residue_name(0), "HIS");  // the form is Vok's, the file's name stays
    std::string ring;
    for (const char *h : {"HD1", "HE2"})
      if (atom_named(0, h) >= 0) ring += std::string(ring.empty() ? "" : " ") + h;
    EXPECT_EQ(ring, c.atoms);
    EXPECT_FLOAT_EQ((float)mol_atom_charge(atom_named(0, "ND1")), c.nd1_charge);
  }
}

TEST_F(PdbChem, TypingOfAPeptide) {
  message_capture quiet;
  ASSERT_EQ(read_text(ubiquitin_head()), 1);
  struct type_case {
    int residue;
    const char *atom;
    float charge;
    char cls;
    int donor, acceptor;
  };
  const type_case cases[] = {
      {0, "N", -0.32f, 'b', 0, 0},   // N-terminal: PARSE's charged amine
      {0, "H1", 0.33f, 'b', 1, 0},
      {0, "SD", -0.53f, 's', 0, 4},
      {1, "H", 0.40f, 'b', 1, 0},
      {1, "OE1", -0.55f, 's', 0, 1},
      {1, "HE21", 0.39f, 's', 1, 0},
      {2, "C", 0.10f, 'b', 0, 0},    // C-terminal carboxylate carbon
  };
  for (const type_case &c : cases) {
    SCOPED_TRACE(std::to_string(c.residue) + " " + c.atom);
    int i = atom_named(c.residue, c.atom);
    ASSERT_GE(i, 0);
    EXPECT_FLOAT_EQ((float)mol_atom_charge(i), c.charge);
    EXPECT_EQ(mol_atom_class(i), c.cls);
    EXPECT_EQ(mol_atom_pr(i), c.donor);
    EXPECT_EQ(mol_atom_lp(i), c.acceptor);
    EXPECT_GE(mol_atom_opls(i), 1);
  }
  // Hydrogens sit at their bond lengths and join their residue.
  int h = atom_named(1, "H"), n = atom_named(1, "N");
  EXPECT_NEAR(d_ptpt(mol_atom_basept(h), mol_atom_basept(n)), 1.01, 1e-6);  // N-H
  EXPECT_TRUE(bonded(h, n));
  EXPECT_EQ(mol_atom_hetatm(h), 'A');
}

TEST_F(PdbChem, UnknownAtomsFallBackToTheirElement) {
  message_capture m;
  ASSERT_EQ(read_text(het(1, " C12", 0) + het(2, " Q1 ", 1.5)), 1);
  EXPECT_FLOAT_EQ((float)mol_atom_radius(0), 1.70f);
  EXPECT_FLOAT_EQ((float)mol_atom_radius(1), 1.50f);
  EXPECT_NE(m.text().find("Assigned R=1.70, Q=0.00 to unknown atom A 1:XYZ(C12)\n"), std::string::npos);
  EXPECT_NE(m.text().find("Assigned R=1.50, Q=0.00 to unknown atom A 1:XYZ(Q1)\n"), std::string::npos);
}

TEST_F(PdbChem, IncompleteResidueIsReported) {
  message_capture m;
  std::string pdb = std::string(ubiquitin_head()) +
                    atom("ATOM", 26, " N  ", "LYS", 'A', "4", 26.214, 32.097, 8.771) +
                    atom("ATOM", 27, " CA ", "LYS", 'A', "4", 26.772, 33.436, 9.197) +
                    atom("ATOM", 28, " NZ ", "LYS", 'A', "4", 27.5, 35.0, 12.0);
  ASSERT_EQ(read_text(pdb), 1);
  EXPECT_NE(m.text().find("Can't add all hydrogens to incomplete residue: A 4:LYS\n"), std::string::npos);
  EXPECT_EQ(atom_named(3, "HZ1"), -1);
}

// The 3' end keeps its own phosphate, which used to stop its hydroxyl
// hydrogen from being added; the 5' end has none and gets one too.
TEST_F(PdbChem, NucleicEndsGetTheirHydroxylHydrogens) {
  std::string text;
  {
    FILE *f = fopen(VOK_TEST_DATA "/1lcd_dna.pdb", "r");
    ASSERT_TRUE(f);
    char line[128];
    while (fgets(line, sizeof line, f))
      if (!strstr(line, "HO5'") && !strstr(line, "HO3'")) text += line;
    fclose(f);
  }
  message_capture quiet;
  ASSERT_EQ(read_text(text), 1);
  int last_residue = 10;
  EXPECT_GE(atom_named(last_residue, "P"), 0);
  struct end_case {
    int residue;
    const char *h, *o, *c;
  };
  const end_case ends[] = {{0, "HO*5", "O5*", "C5*"}, {last_residue, "HO*3", "O3*", "C3*"}};
  for (const end_case &e : ends) {
    SCOPED_TRACE(e.h);
    int h = atom_named(e.residue, e.h), o = atom_named(e.residue, e.o), c = atom_named(e.residue, e.c);
    ASSERT_GE(h, 0);
    EXPECT_NEAR(d_ptpt(mol_atom_basept(h), mol_atom_basept(o)), 0.96, 1e-6);
    double angle = std::acos(dot_product(v_unit(v_ptpt(mol_atom_basept(o), mol_atom_basept(h))),
                                         v_unit(v_ptpt(mol_atom_basept(o), mol_atom_basept(c)))));
    EXPECT_NEAR(angle * 180 / M_PI, 108.5, 0.5);
    EXPECT_TRUE(bonded(h, o));
  }
}

// ---------------------------------------------------------------------------
// Residue charges

TEST_F(PdbChem, FractionalChargesAreReported) {
  std::string types = scratch_file("charge_types.dat",
                                   "TAA N  1.5  0.5 b 3\nTAA CA 2.0  0.0 b 5\n"
                                   "TAB N  1.5  0.0 b 3\nTAB CA 2.0  0.0 b 5\n"
                                   "TNA P  1.9 -0.5 b 25\nTNA C1* 1.7 0.0 b 5\n");
  std::string residues = scratch_file("charge_residues.dat", "AA TAA Z\nAA TAB B\nDNA TNA N\n");
  vok_open_atom_data(types.c_str());
  vok_open_residue_data(residues.c_str());
  auto pair = [](const char *res, const char *number, double x) {
    return atom("ATOM", 1, " N  ", res, 'A', number, x, 0, 0) + atom("ATOM", 2, " CA ", res, 'A', number, x + 1.5, 0, 0);
  };
  struct charge_case {
    const char *what;
    std::string pdb;
    const char *report;  // null: nothing reported
  };
  const charge_case cases[] = {
      {"protein end at 0.5", pair("TAA", "1", 0), "Fractional charge (0.50) for terminal residue: A 1:TAA\n"},
      {"protein middle at 0.5", pair("TAB", "1", 0) + pair("TAA", "2", 4) + pair("TAB", "3", 8),
       "Fractional charge (0.50) for non-terminal residue: A 2:TAA\n"},
      {"nucleic end at -0.5",
       atom("ATOM", 1, " P  ", "TNA", 'A', "1", 0, 0, 0) + atom("ATOM", 2, " C1*", "TNA", 'A', "1", 1.5, 0, 0),
       nullptr},
  };
  for (const charge_case &c : cases) {
    SCOPED_TRACE(c.what);
    message_capture m;
    ASSERT_EQ(read_text(c.pdb), 1);
    if (c.report) {
      EXPECT_NE(m.text().find(c.report), std::string::npos) << m.text();
      EXPECT_NE(m.text().find("   TAA:N    Radius = 1.50, Charge = 0.50\n"), std::string::npos);
    } else {
      EXPECT_EQ(m.text().find("Fractional charge"), std::string::npos) << m.text();
    }
  }
}

}  // namespace
