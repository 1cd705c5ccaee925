// Hydrogen templates: loading, lookups, placement in the local frame, the
// shipped templates against real structures, and the template dump.
#include "../runtime/vok_capture.h"
#include "pdb_text.h"
#include "vok_chem.h"
#include "vok_htemplate.h"
#include "vok_mol.h"
#include "vok_test_util.h"
#include "vok_transform.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

struct Templates : ::testing::Test {
  void TearDown() override {
    vok_close_template();
    vok_close_chem_tables();
  }
};

void load_fixture() {
  std::string path = scratch_file("templates.dat",
                                  "# residue hydrogen external X X1 X2 direction length\n"
                                  "TST  H1   xH1  X    A    B    0 0 1 1.0\n"
                                  "TST  H2   HB22 X    A    B    1 0 0 2.0\n"
                                  "OTH  H1   xH1  X    A    B    0 1 0 1.0\n"
                                  "TST  H3   xH3  X    A    B    0.0 0.0 1.0\n"
                                  "TST  H3   xH3  XLONG A   B    0 0 1 1.0\n");
  ASSERT_EQ(vok_open_template(path.c_str()), 3);
}

TEST_F(Templates, LoadingAndLookups) {
  message_capture m;
  load_fixture();
  EXPECT_EQ(occurrences(m.text(), "Bad atom template: line ignored: "), 2u);
  EXPECT_NE(m.text().find("templates.dat, line 6\n"), std::string::npos);
  EXPECT_EQ(vok_template_count(), 3);
  char h[CHEM_NAME], ext[CHEM_NAME], x[CHEM_NAME], x1[CHEM_NAME], x2[CHEM_NAME];
  ASSERT_EQ(vok_lookup_template("TST", "H1", ext, x, x1, x2), 0);
  EXPECT_STREQ(ext, " H1");  // the leading x is the name field's blank
  EXPECT_STREQ(x, "X");
  EXPECT_STREQ(x1, "A");
  EXPECT_STREQ(x2, "B");
  ASSERT_EQ(vok_get_template(1, h, ext, x, x1, x2), 1);
  EXPECT_STREQ(h, "H2");
  EXPECT_STREQ(ext, "HB22");
  EXPECT_EQ(vok_lookup_template("TST", "H3", ext, x, x1, x2), -1);
  EXPECT_EQ(vok_get_template(3, h, ext, x, x1, x2), 0);
  struct match_case {
    int start;
    const char *residue;
    int row;
  };
  const match_case matches[] = {{0, "TST", 0}, {1, "TST", 1}, {2, "TST", -1}, {0, "OTH", 2},
                                {3, "TST", -1}, {3, "OTH", -1}, {0, "NON", -1}, {-5, "TST", 0}};
  for (const match_case &c : matches) {
    SCOPED_TRACE(testing::Message() << c.start << " " << c.residue);
    EXPECT_EQ(vok_match_template(c.start, c.residue), c.row);
  }
}

TEST_F(Templates, PlacementInTheLocalFrame) {
  message_capture quiet;
  load_fixture();
  point3 x = {1, 2, 3}, x1 = {1, 2, 2}, x2 = {2, 2, 3}, h;
  // (0, 0, 1) at 1 A: straight on from X, away from X1.
  ASSERT_EQ(vok_apply_template(&h, 0, x, x1, x2), 1);
  EXPECT_NEAR(d_ptpt(h, pt_make(1, 2, 4)), 0.0, 1e-12);
  // (1, 0, 0) at 2 A: square to X-X1, on X2's side.
  ASSERT_EQ(vok_apply_template(&h, 1, x, x1, x2), 1);
  EXPECT_NEAR(d_ptpt(h, pt_make(3, 2, 3)), 0.0, 1e-12);
  // The hydrogen moves rigidly with its three reference atoms.
  rigid_transform move = tf_tftf(tf_rotv(v_unit(v_make(1, -2, 0.5)), 0.9), tf_translate(v_make(4, -1, 7)));
  point3 moved;
  for (int row = 0; row < 3; row++) {
    ASSERT_EQ(vok_apply_template(&h, row, x, x1, x2), 1);
    ASSERT_EQ(vok_apply_template(&moved, row, pt_tfpt(move, x), pt_tfpt(move, x1), pt_tfpt(move, x2)), 1);
    EXPECT_NEAR(d_ptpt(moved, pt_tfpt(move, h)), 0.0, 1e-12) << row;
  }
  point3 untouched = {9, 9, 9};
  EXPECT_EQ(vok_apply_template(&untouched, 3, x, x1, x2), 0);
  EXPECT_EQ(vok_apply_template(&untouched, -1, x, x1, x2), 0);
  EXPECT_EQ(untouched.x, 9.0);
}

// Largest distance between a hydrogen of the file and where its shipped
// template puts it from the file's heavy atoms, over the rows whose
// hydrogen matches `pick`.
double worst_placement(int chain, bool (*pick)(const char *h, const char *x), int *count) {
  char id[2];
  int residues;
  mol_chain(chain, id, &residues, nullptr, nullptr);
  double worst = 0;
  *count = 0;
  for (int k = 1; k <= residues; k++) {
    char name[CHEM_NAME], number[6];
    int first, last, pfirst = -1, plast = -1;
    mol_resnum_info(chain, k, name, number, &first, &last);
    char previous[CHEM_NAME], previous_number[6];
    if (k > 1) mol_resnum_info(chain, k - 1, previous, previous_number, &pfirst, &plast);
    for (int row = vok_match_template(0, name); row >= 0; row = vok_match_template(row + 1, name)) {
      char h[CHEM_NAME], ext[CHEM_NAME], x[CHEM_NAME], x1[CHEM_NAME], x2[CHEM_NAME];
      vok_get_template(row, h, ext, x, x1, x2);
      if (!pick(h, x)) continue;
      bool amide = strcmp(h, "H") == 0;
      int ih = mol_match_atom(h, first, last), ix = mol_match_atom(x, first, last);
      int ix1 = mol_match_atom(x1, first, last);
      int ix2 = amide ? mol_match_atom(x2, pfirst, plast) : mol_match_atom(x2, first, last);
      if (ih < 0 || ix < 0 || ix1 < 0 || ix2 < 0) continue;
      point3 p;
      vok_apply_template(&p, row, mol_atom_basept(ix), mol_atom_basept(ix1), mol_atom_basept(ix2));
      worst = std::fmax(worst, d_ptpt(p, mol_atom_basept(ih)));
      (*count)++;
    }
  }
  return worst;
}

bool amide_h(const char *h, const char *) { return strcmp(h, "H") == 0; }
bool carbon_h(const char *h, const char *x) { return h[0] == 'H' && x[0] == 'C'; }
bool planar_nh2(const char *h, const char *x) {
  const char *amino[] = {"NH1", "NH2", "ND2", "NE2", "N6", "N4", "N2"};
  for (const char *a : amino)
    if (strcmp(x, a) == 0 && strlen(h) == 4) return true;
  return false;
}
bool base_nh(const char *h, const char *x) { return x[0] == 'N' && strcmp(h, "H") != 0; }

// Ubiquitin's NMR models (PDB 1D3Z) carry every hydrogen, placed by the
// refinement with standard geometry: the templates must put the hydrogens
// that have no free turn (amide, aromatic, amide and guanidinium NH2) where
// the file has them. The NMR DNA of PDB 1LCD is looser (its base hydrogens
// scatter up to 0.6 A about ideal positions) but still tells each amino
// hydrogen's name: the other hydrogen of the group lies 1.7 A away.
TEST_F(Templates, ShippedTemplatesPlaceHydrogensAsRealStructuresHaveThem) {
  message_capture quiet;
  ASSERT_EQ(mol_open(1, VOK_TEST_DATA "/1d3z.pdb.bz2"), 1);
  struct kind_case {
    const char *what;
    bool (*pick)(const char *, const char *);
    double bound;
    int at_least;
  };
  const kind_case kinds[] = {{"amide H", amide_h, 0.12, 60},
                             {"aromatic C-H", carbon_h, 0.05, 10},
                             {"NH2", planar_nh2, 0.06, 20}};
  for (const kind_case &k : kinds) {
    SCOPED_TRACE(k.what);
    int n;
    EXPECT_LT(worst_placement(1, k.pick, &n), k.bound);
    EXPECT_GE(n, k.at_least);
  }
  ASSERT_EQ(mol_open(1, VOK_TEST_DATA "/1lcd_dna.pdb"), 1);
  int n;
  EXPECT_LT(worst_placement(1, base_nh, &n), 0.8);
  EXPECT_GE(n, 20);
}

// The file has no sugar hydrogens, so the reader adds them: each methine H
// must point away from its carbon's three other bonds (within 15 degrees,
// as the ring pucker varies), which fixes the sugar's handedness.
TEST_F(Templates, AddedSugarHydrogensPointAwayFromTheirBonds) {
  message_capture quiet;
  ASSERT_EQ(mol_open(1, VOK_TEST_DATA "/1lcd_dna.pdb"), 1);
  struct methine {
    const char *h, *x, *n[3];
  };
  const methine rows[] = {{"H1*", "C1*", {"O4*", "C2*", "N"}},
                          {"H3*", "C3*", {"C2*", "C4*", "O3*"}},
                          {"H4*", "C4*", {"C3*", "O4*", "C5*"}}};
  int chains, residues, atoms, bonds, checked = 0;
  mol_structure(&chains, &residues, &atoms, &bonds);
  for (int r = 0; r < residues; r++) {
    int first, last;
    mol_residue_atoms(r, &first, &last);
    const char *glycosidic = mol_match_atom("N9", first, last) >= 0 ? "N9" : "N1";
    for (const methine &m : rows) {
      int h = mol_match_atom(m.h, first, last), x = mol_match_atom(m.x, first, last);
      if (h < 0 || x < 0) continue;
      vector3 sum = v_zero();
      for (const char *name : m.n) {
        int a = mol_match_atom(strcmp(name, "N") ? name : glycosidic, first, last);
        ASSERT_GE(a, 0) << name;
        sum = v_add(sum, v_unit(v_ptpt(mol_atom_basept(x), mol_atom_basept(a))));
      }
      double c = dot_product(v_unit(v_neg(sum)), v_unit(v_ptpt(mol_atom_basept(x), mol_atom_basept(h))));
      EXPECT_GT(c, std::cos(15.0 * M_PI / 180.0)) << m.h << " of residue " << r;
      checked++;
    }
  }
  EXPECT_GE(checked, 30);
}

// Runs the dump in a scratch directory, back to the test's own afterwards.
struct in_directory {
  char saved[4096];
  explicit in_directory(const std::string &dir) {
    if (!getcwd(saved, sizeof saved)) saved[0] = 0;
    mkdir(dir.c_str(), 0700);
    EXPECT_EQ(chdir(dir.c_str()), 0);
  }
  ~in_directory() {
    if (saved[0] && chdir(saved) != 0) ADD_FAILURE() << "cannot return to " << saved;
  }
};

TEST_F(Templates, DumpDerivesRowsFromAStructure) {
  message_capture m;
  ASSERT_EQ(mol_open(1, VOK_TEST_DATA "/1d3z.pdb.bz2"), 1);
  std::string dir = scratch_file("dump", "");
  unlink(dir.c_str());
  in_directory here(dir);
  ASSERT_EQ(vok_dump_template(), 0);
  EXPECT_NE(m.text().find("Writing hydrogen template file: template.dmp\n"), std::string::npos);
  std::ifstream in("template.dmp");
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  // MET 1 opens the chain: it has no residue before it for the amide row.
  EXPECT_EQ(line.substr(0, 25), "GLN  H    N    CA   C    ");
  int rows = 1, phe = 0;
  while (std::getline(in, line)) {
    rows++;
    std::istringstream w(line.substr(25));
    double dx, dy, dz, length;
    ASSERT_TRUE(w >> dx >> dy >> dz >> length) << line;
    EXPECT_NEAR(dx * dx + dy * dy + dz * dz, 1.0, 0.01) << line;
    if (line.substr(0, 10) == "PHE  HZ   ") {
      // The dump reads back the shipped row from a structure built with it.
      EXPECT_NEAR(length, 1.08, 0.03) << line;
      phe++;
    }
  }
  EXPECT_GT(rows, 500);
  EXPECT_EQ(phe, 20);  // two phenylalanines in each of ten models
}

// The dump used to write without looking whether its file had opened.
TEST_F(Templates, DumpReportsAFileItCannotCreate) {
  message_capture m;
  ASSERT_EQ(read_text(ubiquitin_head()), 1);
  std::string dir = scratch_file("blocked", "");
  unlink(dir.c_str());
  in_directory here(dir);
  mkdir("template.dmp", 0700);  // a directory where the file should go
  EXPECT_EQ(vok_dump_template(), -1);
  EXPECT_NE(m.text().find("Failed to create hydrogen template file: template.dmp"), std::string::npos);
}

}  // namespace
