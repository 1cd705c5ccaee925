// Chemistry tables: the loaders' line rules on small files, the lookups on
// the shipped tables, and the chemistry those tables must hold.
#include "../runtime/vok_capture.h"
#include "pdb_text.h"
#include "reader_child.h"
#include "vok_chem.h"
#include "vok_htemplate.h"
#include "vok_test_packed.h"
#include "vok_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Every test leaves the shipped tables to load again on the next lookup.
struct ChemTables : ::testing::Test {
  void TearDown() override {
    vok_close_chem_tables();
    vok_close_template();
  }
};

// ---------------------------------------------------------------------------
// Line rules

TEST_F(ChemTables, AtomTypeLinesAndEntries) {
  message_capture m;
  std::string path = scratch_file("types.dat",
                                  "# residue atom radius charge class opls donor acceptor\n"
                                  "XXX  N   1.5 -0.4 b 3 0 0\n"
                                  "XXX  H   1.0  0.4 b 4 1      # six fields and a donor\n"
                                  "XXX  HW  1.0  0.4 w 4 1 0\n"
                                  "XXX  HZ  0.0  0.0 s 6 -3 -1\n"
                                  "\n"
                                  "YYY  C   1.7  0.5 s 1\n"
                                  "XXX  OG  1.4 -0.5 s 12 0 2\n"
                                  "XXX  HG  1.0  0.5 s 13 2 0\n"
                                  "XXXXXXXX N 1.5 0 b 3 0 0\n"
                                  "XXX  NAME5 1.5 0 b 3 0 0\n"
                                  "XXX  N 1.5\n");
  EXPECT_EQ(vok_open_atom_data(path.c_str()), 7);
  float radius = 0, charge = 0;
  char cls = 0;
  int opls = 0, donor = 9, acceptor = 9;
  ASSERT_EQ(vok_atom_data("YYY", "C", &radius, &charge, &cls, &opls, &donor, &acceptor), 1);
  EXPECT_FLOAT_EQ(radius, 1.7f);
  EXPECT_FLOAT_EQ(charge, 0.5f);
  EXPECT_EQ(cls, 's');
  EXPECT_EQ(opls, 1);
  EXPECT_EQ(donor, 0);
  EXPECT_EQ(acceptor, 0);
  // Flags below 1 read as 0; the second XXX entry is searched too.
  ASSERT_EQ(vok_atom_data("XXX", "HZ", nullptr, nullptr, nullptr, nullptr, &donor, &acceptor), 1);
  EXPECT_EQ(donor, 0);
  EXPECT_EQ(acceptor, 0);
  ASSERT_EQ(vok_atom_data("XXX", "OG", nullptr, nullptr, nullptr, nullptr, nullptr, &acceptor), 1);
  EXPECT_EQ(acceptor, 2);
  EXPECT_EQ(vok_atom_data("XXX", "CB", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  // Polar hydrogens: the first XXX entry only, not water-class, not neutral.
  char polar[8][CHEM_NAME];
  ASSERT_EQ(vok_atom_polar_hydrogens("XXX", polar, 8), 1);
  EXPECT_STREQ(polar[0], "H");
  // Names too long for their fields make bad lines, reported with the line.
  EXPECT_EQ(occurrences(m.text(), "Bad atom type: line ignored: "), 3u);
  EXPECT_NE(m.text().find("types.dat, line 10\n"), std::string::npos);
  EXPECT_NE(m.text().find("types.dat, line 11\n"), std::string::npos);
  EXPECT_NE(m.text().find("types.dat, line 12\n"), std::string::npos);
}

TEST_F(ChemTables, NameBondAndResidueLines) {
  message_capture m;
  std::string names = scratch_file("names.dat",
                                   "elm ZN Zn\nelm CA Ca\nDA  C1' C1*\nDA  OP1 O1P\nALA HN H\n"
                                   "ALA HB1X HB1\nALA LONGNAME X\nALA two\n");
  EXPECT_EQ(vok_open_names(names.c_str()), 6);
  EXPECT_EQ(occurrences(m.text(), "Bad atom name: line ignored: "), 2u);
  std::string bonds = scratch_file("bonds.dat",
                                   "XXX N  CA 1 b\nXXX CA C 1 b\nYYY C1 C2 2 s\nXXX C O 2 b\n"
                                   "XXX N\nXXX TOOLONG CA 1 b\n");
  EXPECT_EQ(vok_open_bond_template(bonds.c_str()), 4);
  EXPECT_EQ(occurrences(m.text(), "Bad atom bond: line ignored: "), 2u);
  int first, last, order;
  ASSERT_EQ(vok_match_bond_template("XXX", &first, &last), 1);
  EXPECT_EQ(last - first, 1);  // the first XXX entry only
  char a1[CHEM_NAME], a2[CHEM_NAME];
  ASSERT_EQ(vok_get_bond_template(first + 1, a1, a2, &order), 1);
  EXPECT_STREQ(a1, "CA");
  EXPECT_STREQ(a2, "C");
  EXPECT_EQ(order, 1);
  EXPECT_EQ(vok_get_bond_template(99, a1, a2, &order), 0);
  EXPECT_EQ(vok_match_bond_template("ZZZ", &first, &last), 0);
  std::string residues = scratch_file("residues.dat",
                                      "AA  ALA A\nAA  ACE -\nAA  UNX X\nDNA DA A\nRNA U U\n"
                                      "UNK UNK X\nXNA QQQ Q\nAA  LONGR L\n");
  EXPECT_EQ(vok_open_residue_data(residues.c_str()), 6);
  EXPECT_EQ(occurrences(m.text(), "Bad residue type: line ignored: "), 2u);
  struct code_case {
    const char *name;
    char short_code;
    int aa, dna;
  };
  const code_case codes[] = {{"ALA", 'A', 1, 0}, {"DA", 'A', 0, 1}, {"U", 'U', 0, 1},
                             {"ACE", '-', 0, 0}, {"UNX", 'X', 0, 0}, {"XYZ", 'X', 0, 0}};
  for (const code_case &c : codes) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vok_short_code(c.name), c.short_code);
    EXPECT_EQ(vok_is_aa(c.name), c.aa);
    EXPECT_EQ(vok_is_dna(c.name), c.dna);
  }
}

TEST_F(ChemTables, OplsCodesSharePairsAndReadInKilojoules) {
  message_capture m;
  std::string path = scratch_file("opls.dat", "1 3.5 0.066\n2 3.5 0.066\n5 2.96 0.21\n"
                                              "100 1.0 1.0\n-1 1.0 1.0\n7 1.0\n");
  vok_open_opls_data(path.c_str());
  double sigma, epsilon;
  ASSERT_EQ(vok_opls_data(2, &sigma, &epsilon), 1);
  EXPECT_DOUBLE_EQ(sigma, 3.5);
  EXPECT_NEAR(epsilon, 0.066 * 4.184, 1e-7);
  ASSERT_EQ(vok_opls_data(5, &sigma, &epsilon), 1);
  EXPECT_NEAR(epsilon, 0.21 * 4.184, 1e-7);
  // Unread codes, the -1 of an untyped atom and codes past the table: none.
  for (int code : {0, 3, -1, 6, 100, 1000}) {
    SCOPED_TRACE(code);
    sigma = epsilon = 7;
    EXPECT_EQ(vok_opls_data(code, &sigma, &epsilon), 0);
    EXPECT_EQ(sigma, 0.0);
    EXPECT_EQ(epsilon, 0.0);
  }
  EXPECT_EQ(occurrences(m.text(), "Bad OPLS code number, line ignored: "), 2u);
  EXPECT_EQ(occurrences(m.text(), "Bad opls type: line ignored: "), 1u);
}

// Donor 0 with acceptor 11 used to read the pair of (1, 1), and negative
// types fell before the table.
TEST_F(ChemTables, HbondPairsOnlyForTypesOneToTen) {
  message_capture m;
  std::string path = scratch_file("hbond.dat", "1 1 10 20\n10 10 30 40\n3 4 50 0\n0 11 5 5\n11 1 5 5\n");
  vok_open_hbond_data(path.c_str());
  double c, d;
  ASSERT_EQ(vok_hbond_data(1, 1, &c, &d), 1);
  EXPECT_NEAR(c, 41.84, 1e-9);
  EXPECT_NEAR(d, 83.68, 1e-9);
  ASSERT_EQ(vok_hbond_data(10, 10, &c, &d), 1);
  EXPECT_NEAR(c, 30 * 4.184, 1e-9);
  const int none[][2] = {{0, 11}, {11, 1}, {-1, -1}, {0, 0}, {2, 2}, {3, 4}, {1, 11}};
  for (const auto &p : none) {
    SCOPED_TRACE(testing::Message() << p[0] << "," << p[1]);
    c = d = 7;
    EXPECT_EQ(vok_hbond_data(p[0], p[1], &c, &d), 0);
    EXPECT_EQ(c, 0.0);
    EXPECT_EQ(d, 0.0);
  }
  EXPECT_EQ(occurrences(m.text(), "Bad hbond code number, line ignored: "), 2u);
}

// A missing table is reported with the VOK_ROOT hint once, not at every
// lookup of every atom, and is not searched for again in the same run: the
// search per lookup made loading a structure twenty times slower.
TEST_F(ChemTables, MissingTableIsReportedOnce) {
  message_capture m;
  std::string root = getenv("VOK_ROOT") ? getenv("VOK_ROOT") : "";
  setenv("VOK_ROOT", "/nonexistent", 1);
  setenv("VOK_DATA", "/nonexistent", 1);
  vok_close_chem_tables();
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(vok_atom_data("ALA", "CA", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    double s, e;
    EXPECT_EQ(vok_opls_data(1, &s, &e), 0);
  }
  EXPECT_EQ(occurrences(m.text(), "Failed to open atom data file: atom_types.dat\n"), 1u);
  EXPECT_EQ(occurrences(m.text(), "Failed to open OPLS data file: opls_data.dat\n"), 1u);
  EXPECT_EQ(occurrences(m.text(), "Make sure that VOK_ROOT is set to Vok's home directory.\n"), 2u);
  // Even once the file could be found, lookups do not search again; closing
  // the tables forgets the attempt, and the next lookup loads the file.
  setenv("VOK_ROOT", root.c_str(), 1);
  unsetenv("VOK_DATA");
  EXPECT_EQ(vok_atom_data("ALA", "CA", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  vok_close_chem_tables();
  EXPECT_EQ(vok_atom_data("ALA", "CA", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
}

// OPEN_DATA of a file that cannot be read to its end: /dev/full and
// /dev/zero were read for ever, and a cut or holed file left part of a
// table, typing some atoms and not others. The table in use stays, and the
// error names the file and the line.
TEST_F(ChemTables, AtomDataThatCannotBeReadKeepsTheTable) {
  const std::string in_use = scratch_file("in_use.dat", "XXX  N   1.5 -0.4 b 3 0 0\n");
  std::string gz = gzip_bytes(slurp(VOK_SOURCE_DIR "/data/atom_types.dat"));
  gz = gz.substr(0, gz.size() / 2);
  struct unreadable {
    std::string path, why;
    int line;
  };
  const unreadable files[] = {
      {"/dev/full", "line 1 starts with a NUL byte: not text", 1},
      {"/dev/zero", "line 1 starts with a NUL byte: not text", 1},
      {scratch_file("cut.dat.gz", gz), "unexpected end of file", packed_lines_left(gz, packed_gzip) + 1},
      {scratch_file("holed.dat", "XXX  N   9.9 -0.4 b 3 0 0\n" + std::string(100, '\0') + "\n"),
       "line 2 starts with a NUL byte: not text", 2},
  };
  for (const unreadable &f : files) {
    SCOPED_TRACE(f.path);
    child_said c = run_reader_in_child([&] {
      message_capture m;
      int first = vok_open_atom_data(in_use.c_str());
      m.clear();
      int returned = vok_open_atom_data(f.path.c_str());
      float radius = 0.0f;
      int found = vok_atom_data("XXX", "N", &radius, nullptr, nullptr, nullptr, nullptr, nullptr);
      return std::to_string(first) + " " + std::to_string(returned) + " " + std::to_string(found) +
             " " + std::to_string(radius) + "\n" + m.text();
    });
    EXPECT_TRUE(c.finished) << "the read did not end";
    if (!c.finished) continue;
    int first = 0, returned = 0, found = 0;
    float radius = 0.0f;
    ASSERT_EQ(sscanf(c.text.c_str(), "%d %d %d %f", &first, &returned, &found, &radius), 4) << c.text;
    EXPECT_EQ(first, 1);
    EXPECT_EQ(returned, CHEM_UNREAD);
    EXPECT_EQ(found, 1);
    EXPECT_FLOAT_EQ(radius, 1.5f);
    std::string said = "*Error* Failed to read " + f.path + ".\n** [" + f.why + "]\n*Error* Data file " +
                       f.path + " not loaded: reading failed at line " + std::to_string(f.line) + ".\n";
    EXPECT_NE(c.text.find(said), std::string::npos) << c.text;
  }
  // A table not loaded yet stays so: the next lookup still loads the default.
  child_said fresh = run_reader_in_child([] {
    message_capture m;
    vok_close_chem_tables();
    vok_open_atom_data("/dev/full");
    return std::to_string(vok_atom_data("ALA", "CA", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  });
  EXPECT_TRUE(fresh.finished);
  EXPECT_EQ(fresh.text, "1");
}

// ---------------------------------------------------------------------------
// Lookups on the shipped tables

TEST_F(ChemTables, InternalNames) {
  struct name_case {
    const char *residue, *external, *internal;
  };
  const name_case cases[] = {
      {"ALA", "1HB", "HB1"},    // older numbering: the digit moves to the end
      {"ARG", "1HH1", "HH11"},
      {"ZN", " ZN", "Zn"},      // a lone ion is an element
      {"CA", "CA", "Ca"},       // two-letter element names start in column 13
      {"HG", "HG", "Hg"},
      {"SER", " HG", "HG"},     // ...but a blank-led HG is serine's hydrogen
      {"HEM", " NA", "NA"},
      {"DA", " C1'", "C1*"},    // nucleic acids: primes become stars
      {"DA", " OP1", "O1P"},
      {"DT", "H2''", "H2*2"},
      {"A", "2HO*", "HO*2"},
      {"ALA", " HN", "H"},      // X-PLOR's amide hydrogen
      {"ILE", " CD", "CD1"},
      {"XYZ", " C12", "C12"},   // unknown names stay as they are
  };
  for (const name_case &c : cases) {
    SCOPED_TRACE(std::string(c.residue) + " '" + c.external + "'");
    EXPECT_STREQ(vok_internal_name(c.residue, c.external), c.internal);
  }
}

// Published PARSE values (Sitkoff, Sharp and Honig 1994, Table 1): radius
// and charge of backbone and side-chain atoms, the charged termini and water.
TEST_F(ChemTables, ShippedAtomTypesHoldParseValues) {
  struct parse_case {
    const char *residue, *atom;
    float radius, charge;
  };
  const parse_case cases[] = {
      {"ALA", "N", 1.5f, -0.40f},  {"ALA", "H", 1.0f, 0.40f},    {"ALA", "C", 1.7f, 0.55f},
      {"ALA", "O", 1.4f, -0.55f},  {"ALA", "CB", 2.0f, 0.0f},    {"ASP", "OD1", 1.4f, -0.55f},
      {"LYS", "NZ", 2.0f, -0.32f}, {"SER", "OG", 1.4f, -0.49f},  {"SER", "HG", 1.0f, 0.49f},
      {"TRP", "NE1", 1.5f, -0.40f}, {"MET", "SD", 1.85f, -0.53f}, {"NTER", "N", 2.0f, -0.32f},
      {"CTER", "OXT", 1.4f, -0.55f}, {"HOH", "O", 1.4f, -0.72f},
  };
  for (const parse_case &c : cases) {
    SCOPED_TRACE(std::string(c.residue) + " " + c.atom);
    float radius, charge;
    ASSERT_EQ(vok_atom_data(c.residue, c.atom, &radius, &charge, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_NEAR(radius, c.radius, 1e-4);
    EXPECT_NEAR(charge, c.charge, 1e-4);
  }
}

// The shipped atom types read as text: residue -> (atom -> charge), first
// entry of each residue.
std::map<std::string, std::map<std::string, double>> shipped_charges() {
  std::map<std::string, std::map<std::string, double>> out;
  std::ifstream in(VOK_SOURCE_DIR "/data/atom_types.dat");
  std::string line, last;
  std::map<std::string, bool> done;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream w(line);
    std::string res, atom;
    double radius, charge;
    if (!(w >> res >> atom >> radius >> charge)) continue;
    if (res != last && out.count(res)) done[res] = true;
    last = res;
    if (!done[res]) out[res][atom] = charge;
  }
  return out;
}

// Each residue's charges add up to its formal charge (OXT, listed for a
// chain of one residue, aside): the check the reader makes of every residue.
TEST_F(ChemTables, ShippedResiduesCarryTheirFormalCharges) {
  const std::map<std::string, int> formal = {
      {"ARG", 1}, {"LYS", 1}, {"HIP", 1}, {"ASP", -1}, {"GLU", -1}, {"A", -1},  {"C", -1},
      {"G", -1},  {"U", -1},  {"T", -1},  {"DA", -1},  {"DC", -1},  {"DG", -1}, {"DT", -1}};
  const char *neutral[] = {"ALA", "ASN", "CYS", "GLN", "GLY", "HIS", "ILE", "LEU", "MET", "PHE",
                           "PRO", "SER", "THR", "TRP", "TYR", "VAL", "HIE", "HID", "CYX", "ASH",
                           "GLH", "LYN", "HOH"};
  auto charges = shipped_charges();
  std::map<std::string, int> all(formal);
  for (const char *n : neutral) all[n] = 0;
  for (const auto &[residue, q] : all) {
    SCOPED_TRACE(residue);
    ASSERT_TRUE(charges.count(residue));
    double sum = 0;
    for (const auto &[atom, charge] : charges[residue])
      if (atom != "OXT") sum += charge;
    EXPECT_NEAR(sum, q, 1e-6);
  }
}

// Whether an atom of residue r gets its type from the residue's own entry or
// from one of the groups the reader consults for chain ends and RNA.
bool typed(const char *r, const char *atom) {
  for (const char *source : {r, "NTER", "CTER", "5TER", "3TER", "RNAP"})
    if (vok_atom_data(source, atom, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)) return true;
  return false;
}

// Every polar hydrogen of a standard residue can be placed: it has a
// template whose reference atoms the residue (or, for the amide H, the one
// before) has; and every template bond names atoms the types know.
TEST_F(ChemTables, ShippedTablesAgreeWithEachOther) {
  const char *residues[] = {"ALA", "ARG", "ASN", "ASP", "CYS", "GLN", "GLU", "GLY", "HIS", "ILE",
                            "LEU", "LYS", "MET", "PHE", "PRO", "SER", "THR", "TRP", "TYR", "VAL",
                            "HIE", "HID", "HIP", "CYX", "ASH", "GLH", "LYN", "A",   "C",   "G",
                            "U",   "T",   "DA",  "DC",  "DG",  "DT"};
  for (const char *r : residues) {
    SCOPED_TRACE(r);
    char polar[32][CHEM_NAME];
    int n = vok_atom_polar_hydrogens(r, polar, 32);
    EXPECT_EQ(n == 0, std::string(r) == "PRO");  // proline's N carries no H
    for (int k = 0; k < n; k++) {
      SCOPED_TRACE(polar[k]);
      char ext[CHEM_NAME], x[CHEM_NAME], x1[CHEM_NAME], x2[CHEM_NAME];
      ASSERT_GE(vok_lookup_template(r, polar[k], ext, x, x1, x2), 0);
      for (const char *ref : {x, x1, x2})
        EXPECT_EQ(vok_atom_data(r, ref, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 1) << ref;
    }
    int first, last, order;
    ASSERT_EQ(vok_match_bond_template(r, &first, &last), 1);
    for (int row = first; row <= last; row++) {
      char a1[CHEM_NAME], a2[CHEM_NAME];
      vok_get_bond_template(row, a1, a2, &order);
      EXPECT_TRUE(typed(r, a1)) << a1;
      EXPECT_TRUE(typed(r, a2)) << a2;
      EXPECT_TRUE(order == 1 || order == 2);
    }
  }
}

TEST_F(ChemTables, ShippedForceFieldParameters) {
  // OPLS-AA (Jorgensen et al. 1996): opls_235 carbonyl C and opls_236 O.
  double sigma, epsilon;
  ASSERT_EQ(vok_opls_data(1, &sigma, &epsilon), 1);
  EXPECT_DOUBLE_EQ(sigma, 3.75);
  EXPECT_NEAR(epsilon, 0.105 * 4.184, 1e-6);
  // Every typed atom of alanine has OPLS parameters.
  for (const char *atom : {"N", "H", "CA", "C", "O", "CB"}) {
    int opls;
    ASSERT_EQ(vok_atom_data("ALA", atom, nullptr, nullptr, nullptr, &opls, nullptr, nullptr), 1);
    EXPECT_EQ(vok_opls_data(opls, &sigma, &epsilon), 1) << atom;
  }
  // An N-H donor on a carbonyl O: a 12-10 well of 5 kcal/mol at 1.9 A.
  int donor, acceptor;
  vok_atom_data("ALA", "H", nullptr, nullptr, nullptr, nullptr, &donor, nullptr);
  vok_atom_data("ALA", "O", nullptr, nullptr, nullptr, nullptr, nullptr, &acceptor);
  double c, d;
  ASSERT_EQ(vok_hbond_data(donor, acceptor, &c, &d), 1);
  double r = std::sqrt(1.2 * c / d), e = c / std::pow(r, 12) - d / std::pow(r, 10);
  EXPECT_NEAR(r, 1.9, 1e-6);
  EXPECT_NEAR(e, -5.0 * 4.184, 1e-3);
}

}  // namespace
