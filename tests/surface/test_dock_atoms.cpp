// Docking atoms and their PDB writer. Oracles: PDB lines written out by hand
// from the record layout, the enclosing radius worked by hand, and the heavy
// atoms of 1ubq.pdb as Biopython reads them (tools/make_dock_atoms_oracle.py).
#include "../runtime/vok_capture.h"
#include "coeffs_fixture.h"
#include "vok_dock_atoms.h"
#include "vok_file.h"
#include "vok_mol.h"
#include "vok_molecule.h"
#include "vok_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

namespace {

struct DockAtoms : ::testing::Test {
  molecule_slot slot{};
  void TearDown() override { close_molecule(&slot); }
  std::string written(int k = 0) {
    std::string path = scratch_path("dock_atoms.pdb");
    file_stream *fs = vok_fopen(path.c_str(), "w");
    EXPECT_NE(fs, nullptr);
    write_docking_atoms(fs, &slot, k);
    vok_fclose(fs);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

}  // namespace

// A "ter" residue opening the chain, an inserted residue, a hydrogen among
// heavy atoms and a residue of hydrogens only, in one chain.
TEST_F(DockAtoms, WriterSplitsInsertionCodesAndLeavesHydrogensOut) {
  make_molecule(&slot, 1,
                {{"ter", "1", "X", {0, 0, 0}, 0, ' ', 1},
                 {"ALA", "52A", "N", {1, 2, 3}, 0, ' ', 1},
                 {"ALA", "52A", "H", {1.5, 2, 3}, 0, ' ', 1},
                 {"ALA", "52A", "CA", {2, 2, 3}, 0, ' ', 1},
                 {"GLY", "52", "CA", {-1.25, 0.5, 10}, 0, ' ', 1},
                 {"HYD", "53", "H1", {5, 5, 5}, 0, ' ', 1},
                 {"HYD", "53", "H2", {6, 5, 5}, 0, ' ', 1}});
  std::string expected =
      "TER       1      TER A   1    \n"
      "ATOM      2  N   ALA A  52A      1.000   2.000   3.000  1.00 99.99\n"
      "ATOM      3  CA  ALA A  52A      2.000   2.000   3.000  1.00 99.99\n"
      "ATOM      4  CA  GLY A  52      -1.250   0.500  10.000  1.00 99.99\n";
  EXPECT_EQ(written(), expected);
}

TEST_F(DockAtoms, RecordTakesUsableAtomsWithTheirProbes) {
  // C: |P| 3 + 1.7 + apolar 1.5 = 6.2; O: 4 + 1.7 + polar 1.0 = 6.7; the
  // enclosing radius is 6.7 + 3.
  make_molecule(&slot, 1,
                {{"ALA", "1", "C", {3, 0, 0}, 0, ' ', 1},
                 {"ALA", "1", "O", {0, 4, 0}, 0, 'A', 1},
                 {"ALA", "1", "CB", {0, 0, 30}, 0, 'B', 1},
                 {"ALA", "1", "N", {0, 0, 40}, 0, ' ', 0}});
  docking_atoms *a = vok_docking_atoms_get(&slot, 0, 1.5, 1.0);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->count, 2);
  EXPECT_NEAR(a->radius, 9.7f, 1e-5);
  EXPECT_FLOAT_EQ(a->radii[0], 1.7f);
  EXPECT_FLOAT_EQ(a->probe_radii[0], 3.2f);
  EXPECT_FLOAT_EQ(a->probe_radii[1], 2.7f);
  EXPECT_DOUBLE_EQ(a->positions[1].y, 4.0);
  vok_docking_atoms_free(a);
}

TEST_F(DockAtoms, ModelWithoutUsableAtomsHasCountZeroAndRadiusThree) {
  const struct {
    const char *name;
    std::vector<fixture_atom> atoms;
  } cases[] = {
      {"no atoms", {}},
      {"every atom switched off", {{"ALA", "1", "C", {9, 0, 0}, 0, ' ', 0}}},
  };
  for (const auto &c : cases) {
    make_molecule(&slot, 1, c.atoms);
    docking_atoms *a = vok_docking_atoms_get(&slot, 0, 1.4, 1.4);
    ASSERT_NE(a, nullptr) << c.name;
    EXPECT_EQ(a->count, 0) << c.name;
    EXPECT_FLOAT_EQ(a->radius, 3.0f) << c.name;
    vok_docking_atoms_free(a);
  }
}

TEST_F(DockAtoms, UnwritableFileIsReportedAndNothingWritten) {
  make_molecule(&slot, 1, {{"ALA", "1", "C", {3, 0, 0}, 0, ' ', 1}});
  std::string path = scratch_path("no_such_dir") + "/out.pdb";
  message_capture m;
  EXPECT_EQ(save_docking_atoms(path.c_str(), &slot, 0), -1);
  EXPECT_NE(m.text().find("Failed to write PDB file: " + path + ".\n** ["), std::string::npos) << m.text();
}

// The written file of a real protein reads back through Vok's reader with
// the heavy atoms and coordinates an independent reader finds in the input.
TEST_F(DockAtoms, WrittenProteinReadsBackWithTheHeavyAtomsOfItsInput) {
  typedef std::tuple<char, int, char, std::string> atom_key;
  std::map<atom_key, point3> oracle;
  std::ifstream in(VOK_TEST_DATA "/dock_atoms_1ubq.txt");
  ASSERT_TRUE(in) << "missing fixture";
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    char chain, icode;
    int number;
    std::string name;
    point3 p;
    f >> chain >> number >> icode >> name >> p.x >> p.y >> p.z;
    oracle[{chain, number, icode == '-' ? ' ' : icode, name}] = p;
  }
  ASSERT_GT(oracle.size(), 600u);

  message_capture quiet;
  ASSERT_EQ(open_molecule(&slot, 0, 1, VOK_SOURCE_DIR "/tests/molecule/data/1ubq.pdb"), 1);
  slot.centre = pt_zero();  // the docking frame is then the file's own
  std::string path = scratch_path("1ubq_docking_atoms.pdb");
  ASSERT_EQ(save_docking_atoms(path.c_str(), &slot, 0), 0);
  molecule_slot back{};
  ASSERT_EQ(open_molecule(&back, 1, 2, path.c_str()), 1);
  mol_select(back.store);
  int first, last, heavy = 0;
  mol_model_atoms(0, &first, &last);
  for (int i = first; i <= last; i++) {
    if (mol_is_h(i) || mol_atom_class(i) == 'T') continue;  // hydrogens the reader adds, TER pseudo-atoms
    char chain[2], number[6], residue[5];
    mol_atom_id(i, chain, number, residue);
    std::string name;
    std::istringstream(mol_atom_ename(i)) >> name;
    char icode = ' ';
    std::string num = number;
    if (!num.empty() && isalpha((unsigned char)num.back())) icode = num.back(), num.pop_back();
    auto it = oracle.find({chain[0], std::stoi(num), icode, name});
    ASSERT_NE(it, oracle.end()) << chain << " " << number << " " << name;
    point3 p = mol_atom_pt(i);
    EXPECT_NEAR(p.x, it->second.x, 1e-3);
    EXPECT_NEAR(p.y, it->second.y, 1e-3);
    EXPECT_NEAR(p.z, it->second.z, 1e-3);
    heavy++;
  }
  EXPECT_EQ(heavy, (int)oracle.size());
  close_molecule(&back);
}
