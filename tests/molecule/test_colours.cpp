// Named colours, colour tables, colour files and molecule colouring.
#include "../runtime/vok_capture.h"
#include "mol_fixture.h"
#include "vok_colours.h"
#include "vok_molecule.h"
#include "vok_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// Unpacks a packed colour with vok_rgba_i2b and checks its four bytes, in the order the callers
// give them: red, green, blue, then alpha.
static void expect_bytes(int packed, int r, int g, int b, int a) {
  unsigned char x[4];
  vok_rgba_i2b(packed, x);
  EXPECT_EQ(x[0], r);
  EXPECT_EQ(x[1], g);
  EXPECT_EQ(x[2], b);
  EXPECT_EQ(x[3], a);
}

// Each channel is scaled by 255 and truncated, so 0.5 gives 127.5 and packs as 127, not 128.
// vok_rgba_b2i puts byte 0 in the lowest bits: {1, 2, 3, 4} packs to 0x04030201.
TEST(Colours, PackingTruncatesTowardZero) {
  double c[4] = {1, 0.5, 0, 1};
  expect_bytes(vok_rgba_d2i(c), 255, 127, 0, 255);
  expect_bytes(vok_rgb_classic2i(0, 1), 51, 102, 229, 255);
  expect_bytes(vok_rgb_classic2i(20, 1), 255, 102, 0, 255);  // both ends clamped
  unsigned char b[4] = {1, 2, 3, 4};
  EXPECT_EQ(vok_rgba_b2i(b), 0x04030201);
}

// The weight applies to the first colour: out = a * 0.25 + b * 0.75. Channel 0 is 1 * 0.25 + 0 =
// 0.25, and channel 1 is 0 + 1 * 0.75 = 0.75. Channel 2 comes to 0.125 + 1.5 = 1.625, which is
// clamped to 1.0.
TEST(Colours, BlendsClampToUnitRange) {
  double a[3] = {1, 0, 0.5}, b[3] = {0, 1, 2}, out[3];
  vok_rgb_blend_d(a, b, out, 0.25);
  EXPECT_DOUBLE_EQ(out[0], 0.25);
  EXPECT_DOUBLE_EQ(out[1], 0.75);
  EXPECT_DOUBLE_EQ(out[2], 1.0);
}

// With the table from the data directory, white's name and bytes round-trip through the number.
// vok_rgb_b2n finds the nearest entry rather than an exact one, so {250, 3, 1} comes back as red.
// vok_rgb_n2f scales bytes to 0..1, so 255 reads as exactly 1.0f.
TEST(Colours, NamedTableFromTheDataDirectory) {
  int white = vok_rgb_s2n("white");
  ASSERT_GT(vok_rgb_dim(), 100);
  EXPECT_STREQ(vok_rgb_n2s(white), "white");
  unsigned char b[3];
  vok_rgb_n2b(white, b);
  EXPECT_EQ(b[0] + b[1] + b[2], 3 * 255);
  EXPECT_EQ(vok_rgb_b2n(b), white);
  unsigned char near_red[3] = {250, 3, 1};
  EXPECT_STREQ(vok_rgb_n2s(vok_rgb_b2n(near_red)), "red");
  float f[3];
  vok_rgb_n2f(white, f);
  EXPECT_EQ(f[1], 1.0f);
}

// An unknown name still gives a usable number, 1, and prints exactly one warning line naming the
// word.
TEST(Colours, UnknownNameWarnsAndGivesColourOne) {
  message_capture cap;
  EXPECT_EQ(vok_rgb_s2n("no_such_colour"), 1);
  EXPECT_EQ(cap.text(), "*Warning* Failed to find colour number for: no_such_colour\n");
}

TEST(Colours, BadNumbersReadAsDefaultRed) {
  // The test takes one number below zero and one far past the table's end. Each gets a null name,
  // and its bytes and doubles give the same red with alpha 0.
  for (int n : {-1, 100000}) {
    EXPECT_EQ(vok_rgb_n2s(n), nullptr);
    unsigned char b[3];
    vok_rgb_n2b(n, b);
    EXPECT_EQ(b[0], 229);  // 0.9 x 255 truncated
    EXPECT_EQ(b[1], 0);
    double d[4];
    vok_rgba_n2d(n, d);
    EXPECT_DOUBLE_EQ(d[0], 0.9);
    EXPECT_EQ(d[3], 0.0);
  }
}

// A line whose name is too long for its field is dropped whole rather than cut short. A line with
// three numbers and no name is dropped too, and "#" starts a comment either at the start of a line
// or after a name. Only red and green survive, at numbers 0 and 1, and vok_rgb_open returns 1 once
// the file is read.
TEST(Colours, OverlongWordsNeverOverflowTheirFields) {
  std::string rgb = scratch_file("rgb.dat",
                                 "# test colours\n"
                                 "255 0 0 red\n"
                                 "1 2 3 a_colour_name_much_longer_than_twenty_three\n"
                                 "0 0 255\n"
                                 "0 255 0 green # a comment\n");
  message_capture cap;
  ASSERT_EQ(vok_rgb_open(rgb.c_str()), 1);
  EXPECT_EQ(vok_rgb_dim(), 2);
  EXPECT_EQ(vok_rgb_s2n("green"), 1);
  EXPECT_NE(cap.text().find("Bad RGB colour: line ignored: 1 2 3 a_colour"), std::string::npos);
  EXPECT_NE(cap.text().find("Bad RGB colour: line ignored: 0 0 255\n"), std::string::npos);

  // The chain file keys each line by its word's first character, so "BravoCharlie" sets chain B. A
  // line with no colour word, such as "C", is rejected. Colour numbers come from the table loaded
  // just above: red is 0 and green is 1.
  std::string chains = scratch_file("chains.dat", "A red\nBravoCharlie green\nC\n");
  // A residue name or an atom name too long for its field drops the line, as LONGRES and TOOLONG
  // show.
  std::string atoms = scratch_file("atoms.dat",
                                   "UNK CG green\nUNK C red\nLONGRES CA green\nALA TOOLONG red\n"
                                   "ALA CB green\n");
  cap.clear();
  vok_open_chain_colours(chains.c_str());
  vok_open_atom_colours(atoms.c_str());
  EXPECT_EQ(vok_chain_colour('A'), 0);
  EXPECT_EQ(vok_chain_colour('B'), 1);  // a chain word counts by its first character
  EXPECT_EQ(vok_chain_colour('Z'), -1);
  EXPECT_NE(cap.text().find("Bad chain colour: line ignored: C\n"), std::string::npos);
  EXPECT_NE(cap.text().find("Bad atom colour: line ignored: LONGRES CA green\n"), std::string::npos);
  EXPECT_NE(cap.text().find("Bad atom colour: line ignored: ALA TOOLONG red\n"), std::string::npos);
  // The tables are process-wide state, so an empty path reloads the default files before later
  // tests run.
  vok_rgb_open("");  // the data directory's tables again for the other tests
  vok_open_chain_colours("");
}

TEST(Colours, AtomColourFallsBackStepByStep) {
  // Names c0..c4 sit at numbers 0..4, so each expected colour equals the digit in its name.
  std::string rgb = scratch_file("rgb2.dat", "0 0 0 c0\n1 1 1 c1\n2 2 2 c2\n3 3 3 c3\n4 4 4 c4\n");
  std::string atoms = scratch_file("atoms2.dat",
                                   "SER OG c4\nSER CB c3\nUNK C c1\nUNK CG c2\nUNK N c0\n");
  vok_rgb_open(rgb.c_str());
  vok_open_atom_colours(atoms.c_str());
  struct {
    const char *residue, *atom;
    int colour;
  } cases[] = {
      {"SER", "OG", 4},    // residue and name
      {"SER", "CA", 3},    // residue row with the same first character
      {"LYS", "CG", 2},    // "UNK" row of the name
      {"LYS", "CG2", 2},   // "UNK" row of its letters
      {"LYS", "CZ", 1},    // "UNK" row starting with its first letter
      {"LYS", "NZ", 0},
      {"LYS", "OXT", -1},
  };
  // OXT gets -1 because no SER row, UNK name row or UNK row starting with O matches it.
  for (auto &c : cases) EXPECT_EQ(vok_atom_colour(c.residue, c.atom), c.colour) << c.atom;
  vok_rgb_open("");
  vok_open_atom_colours("");
}

// A file that fails to open makes the call return 0 and print the error followed by a hint about
// VOK_ROOT.
TEST(Colours, MissingTableSaysWhereToLook) {
  message_capture cap;
  EXPECT_EQ(vok_open_chain_colours("/nonexistent/chains.dat"), 0);
  EXPECT_EQ(cap.text(),
            "*Error* Failed to open chain colour file: /nonexistent/chains.dat\n"
            "Make sure that VOK_ROOT is set to Vok's home directory.\n");
  vok_open_chain_colours("");
}

// A slot bound to a store of 2 chains x 12 residues x 4 atoms, numbered 1..12.
struct coloured_slot : ::testing::Test {
  // Value-initialised, so every field that SetUp and the tests do not set starts at zero.
  molecule_slot slot{};
  // Builds 96 atoms in store 1. Atom i belongs to chain i / 48 and residue (i % 48) / 4 + 1.
  void SetUp() override {
    mol_fixture f(1);
    f.model(1, "1");
    for (char c : {'A', 'B'}) {
      f.chain(c);
      for (int r = 1; r <= 12; r++) {
        f.residue("ALA", std::to_string(r).c_str());
        for (int k = 0; k < 4; k++) f.atom("CA", {double(r), double(k), 0});
      }
    }
    f.finish();
    slot.loaded = 1;
    slot.store = 1;
  }
  void TearDown() override { mol_close(1); }
  // Renders all 96 atoms as one string: 'r' for red, 'b' for blue and '.' for any other colour.
  std::string colours() {
    std::string s;
    for (int i = 0; i < 96; i++) s += mol_atom_colour(i) == vok_rgb_s2n("red") ? 'r'
                                      : mol_atom_colour(i) == vok_rgb_s2n("blue") ? 'b' : '.';
    return s;
  }
};

// "A 10 5" is read as residues 5..10 of chain A, atoms 16..39, which is 24 atoms. The line with
// too few words is skipped. "B 11 999" is cut to the chain's last residue, 12, which colours atoms
// 88..95, the last 8.
TEST_F(coloured_slot, ColourFileLinesInEitherOrder) {
  std::string file = scratch_file("mol.col",
                                  "# residues 5..10 of chain A, to and from swapped\n"
                                  "A 10 5 red\n"
                                  "too few words\n"
                                  "B 11 999 blue\n");
  snprintf(slot.style.colour_file, sizeof slot.style.colour_file, "%s", file.c_str());
  // With -3, assign_molecule_colours takes its colours from style.colour_file.
  slot.style.molecule_colour_id = -3;
  assign_molecule_colours(&slot, nullptr, tf_identity(), 0.0);
  std::string want = std::string(16, '.') + std::string(24, 'r') + std::string(8, '.') +
                     std::string(40, '.') + std::string(8, 'b');
  EXPECT_EQ(colours(), want);
}

TEST_F(coloured_slot, AtomSelectorIsClampedToTheMolecule) {
  // The range 0..99999 is cut to the molecule's atoms 0..95, so every atom turns blue.
  std::string file = scratch_file("atoms.col", "atom 0 99999 blue\n");
  snprintf(slot.style.colour_file, sizeof slot.style.colour_file, "%s", file.c_str());
  load_molecule_colours(&slot);
  EXPECT_EQ(colours(), std::string(96, 'b'));
}

// A colour number of zero or more paints every atom with it. -2 colours by chain, here 10 and 11,
// and -1 brings back colour 5. -6 only warns. assign_complex_colours paints grey43 and sets the
// mode back to -1.
TEST_F(coloured_slot, ModesColourEveryAtom) {
  mol_select(1);
  slot.style.molecule_colour_id = vok_rgb_s2n("red");
  assign_molecule_colours(&slot, nullptr, tf_identity(), 0.0);
  EXPECT_EQ(colours(), std::string(96, 'r'));
  slot.style.molecule_colour_id = -2;
  assign_molecule_colours(&slot, nullptr, tf_identity(), 0.0);
  EXPECT_EQ(mol_atom_colour(0), 10);   // chain 1's colour
  EXPECT_EQ(mol_atom_colour(95), 11);
  slot.style.molecule_colour_id = -1;
  assign_molecule_colours(&slot, nullptr, tf_identity(), 0.0);
  EXPECT_EQ(mol_atom_colour(0), 5);    // the default colour again
  message_capture cap;
  slot.style.molecule_colour_id = -6;
  assign_molecule_colours(&slot, nullptr, tf_identity(), 0.0);
  EXPECT_EQ(cap.text(), "*Warning* Colouring by model is not implemented yet.\n");
  assign_complex_colours(&slot);
  EXPECT_EQ(mol_atom_colour(7), vok_rgb_s2n("grey43"));
  EXPECT_EQ(slot.style.molecule_colour_id, -1);
}

TEST_F(coloured_slot, MissingColourFileIsReported) {
  snprintf(slot.style.colour_file, sizeof slot.style.colour_file, "/nonexistent/x.col");
  message_capture cap;
  load_molecule_colours(&slot);
  // A missing colour file prints one error line.
  EXPECT_EQ(cap.text(), "*Error* Failed to open Colour File: /nonexistent/x.col\n");
}
