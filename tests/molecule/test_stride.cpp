// Secondary structure through the outside assignment program: the letters
// and their classes, reading its output, running it once per structure, and
// the project's stand-in program on a real protein.
#include "../runtime/vok_capture.h"
#include "mol_fixture.h"
#include "pdb_text.h"
#include "vok_mol.h"
#include "vok_stride.h"
#include "vok_test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Writes text as a PDB file in the scratch directory and opens it into record 1.
void open_text(const std::string &text) {
  std::string path = scratch_path("stride.pdb");
  std::ofstream(path) << text;
  ASSERT_EQ(mol_open(1, path.c_str()), 1);
}

struct StrideTest : ::testing::Test {
  void TearDown() override {
    unsetenv("VOK_STRIDE");
    mol_close(1);
  }
};

TEST_F(StrideTest, LettersAndTheirClasses) {
  const struct {
    char letter;
    int cls;
  } cases[] = {{'C', SS_COIL}, {'E', SS_STRAND},    {'T', SS_TURN},  {'B', SS_COIL},
               {'b', SS_COIL}, {'G', SS_HELIX_310}, {'H', SS_HELIX}, {'I', SS_HELIX_PI},
               {0, SS_COIL},   {'X', SS_COIL}};
  mol_fixture f(1);
  f.model(1, "1");
  f.chain('A');
  for (size_t r = 0; r < sizeof cases / sizeof cases[0]; r++) {
    f.residue("ALA", "1");
    f.atom("CA", {0, 0, 0});
  }
  f.finish();
  f.s->ss_done = 1;  // as if the program had run
  for (int r = 0; r < (int)(sizeof cases / sizeof cases[0]); r++) {
    f.s->residues->ss[r] = cases[r].letter;
    EXPECT_EQ(mol_residue_sstype(r), cases[r].cls) << "letter " << cases[r].letter;
  }
  EXPECT_EQ(mol_residue_sstype(-1), SS_COIL);
  EXPECT_EQ(mol_residue_sstype(99), SS_COIL);
}

TEST_F(StrideTest, AssignmentLinesReachTheirResidues) {
  message_capture m;
  open_text(atom("ATOM", 1, " CA ", "ALA", ' ', "1", 0, 0, 0) +
            atom("ATOM", 2, " CA ", "GLY", ' ', "52", 3.8, 0, 0) +
            atom("ATOM", 3, " CA ", "GLY", ' ', "52A", 7.6, 0, 0) +
            atom("ATOM", 4, " CA ", "SER", 'B', "7", 20, 0, 0) +
            atom("ATOM", 5, " CA ", "SER", 'B', "8", 23.8, 0, 0));
  setenv("VOK_STRIDE", VOK_TEST_DATA "/stride_fixed.sh", 1);
  int residue_52a = -1, residue_8 = -1;
  for (int r = 0; r < 5; r++) {
    char name[5], number[6];
    mol_residue_name(r, name, number);
    if (std::string(number) == "52A") residue_52a = r;
    if (std::string(number) == "8") residue_8 = r;
  }
  EXPECT_EQ(mol_residue_sstype(0), SS_HELIX);  // chain '-' is the blank chain
  EXPECT_EQ(mol_residue_sstype(1), SS_COIL);   // 52 itself is not assigned
  EXPECT_EQ(mol_residue_sstype(residue_52a), SS_HELIX_310);
  EXPECT_EQ(mol_residue_sstype(residue_8), SS_COIL);  // its line is cut short
  int chain_b = mol_lookup_chain('B');
  EXPECT_EQ(mol_residue_sstype(mol_resnum_residue(chain_b, 1)), SS_STRAND);
  // Every line of the program's output is echoed.
  EXPECT_NE(m.text().find("Trying to run stride program: " VOK_TEST_DATA "/stride_fixed.sh\n"),
            std::string::npos);
  EXPECT_NE(m.text().find("CHN  inline.pdb -\n"), std::string::npos);
}

// A program that cannot be run is said once a run, with what to do, and no
// child is started to fail at it: cartoons switched on ask for the receptor
// and the ligand, and each child once printed its own failure to exec. A
// program named anew is looked for anew.
TEST_F(StrideTest, MissingProgramIsReportedOnceWithTheRemedy) {
  message_capture m;
  setenv("VOK_STRIDE", "/nonexistent/stride", 1);
  for (int store = 0; store < 2; store++) {
    open_text(atom("ATOM", 1, " CA ", "ALA", 'A', "1", 0, 0, 0));
    EXPECT_EQ(mol_residue_sstype(0), SS_COIL);
    EXPECT_EQ(mol_residue_sstype(0), SS_COIL);
  }
  std::string said = m.text();
  EXPECT_EQ(occurrences(said, "/nonexistent/stride"), 1u) << said;
  EXPECT_EQ(occurrences(said, "*Error* "), 1u) << said;
  EXPECT_NE(said.find("VOK_STRIDE"), std::string::npos) << said;
  EXPECT_NE(said.find("tools/stride_standin.sh"), std::string::npos) << said;
  EXPECT_EQ(said.find("Failed to exec"), std::string::npos) << said;

  setenv("VOK_STRIDE", "vok-no-such-stride", 1);
  open_text(atom("ATOM", 1, " CA ", "ALA", 'A', "1", 0, 0, 0));
  mol_residue_sstype(0);
  EXPECT_EQ(occurrences(m.text(), "vok-no-such-stride"), 1u) << m.text();
}

TEST_F(StrideTest, SdDataNeverStartsTheProgram) {
  message_capture m;
  ASSERT_EQ(mol_open(1, VOK_TEST_DATA "/7ddo_ligands.sdf"), 1);
  setenv("VOK_STRIDE", VOK_TEST_DATA "/stride_fixed.sh", 1);
  EXPECT_EQ(mol_residue_sstype(0), SS_COIL);
  EXPECT_EQ(m.text().find("Trying to run stride program"), std::string::npos);
}

// The stand-in program against the depositors' own assignment in the file:
// ubiquitin's HELIX records give residues 23-34 and its SHEET records the
// strand 1-7 (and 10-17, 40-45, 64-72). The stand-in works from CA geometry
// alone, so the test asks only the cores of these elements.
TEST_F(StrideTest, StandInFindsUbiquitinsHelixAndStrands) {
  message_capture quiet;
  ASSERT_EQ(mol_open(1, VOK_TEST_DATA "/1ubq.pdb"), 1);
  setenv("VOK_STRIDE", VOK_SOURCE_DIR "/tools/stride_standin.sh", 1);
  int chain = mol_lookup_chain('A');
  auto cls = [&](const char *number) {
    return mol_residue_sstype(mol_resnum_residue(chain, mol_lookup_resnum(chain, number)));
  };
  for (const char *n : {"24", "26", "28", "30", "32"}) EXPECT_EQ(cls(n), SS_HELIX) << n;
  for (const char *n : {"3", "4", "13", "15", "44", "67"}) EXPECT_EQ(cls(n), SS_STRAND) << n;
}

}  // namespace
