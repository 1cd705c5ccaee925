// Side-chain rotamers: the library files, building a rotamer, and the lists
// that apply and restore side chains.
#include "../runtime/vok_capture.h"
#include "serine_fixture.h"
#include "vok_molecule.h"
#include "vok_rotamer.h"
#include "vok_test_util.h"
#include "vok_vm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

// A non-null pointer, to see that a failed build sets the output to null.
static point3 *original_marker() {
  static point3 p;
  return &p;
}

static double chi1(const serine_atoms &s, const point3 *xyz) {
  return a_ptptptpt(xyz[s.n], xyz[s.ca], xyz[s.cb], xyz[s.og]) * 180.0 / M_PI;
}

TEST(RotamerLibrary, DefaultFilesLoad) {
  vok_rotlib_open("", "");
  EXPECT_EQ(vok_rotlib_count("SER"), 3);
  EXPECT_GT(vok_rotlib_count("LYS"), 10);
  EXPECT_EQ(vok_rotlib_count("GLY"), 0);
  EXPECT_EQ(vok_rotlib_count("NOTARESIDUE"), 0);
}

TEST(RotamerLibrary, BadLinesAreReported) {
  std::string types = scratch_file("types.dat",
                                   "SER N CA CB OG\n"
                                   "ALA N CA CB\n"                      // too few words
                                   "LONGNAME N CA CB CG\n"              // name over 7 characters
                                   "THR N CA CB OGXXXXX\n");            // atom over 4 characters
  std::string data = scratch_file("data.dat",
                                  "SER 1 0 0 0 1 1 0.2 0 0 0 60 0 0 0 0 0 0 0\n"
                                  "SER 1 0 0 0 1 1 0.7 0 0 0 -60 0 0 0 0 0 0 0\n"
                                  "XYZ 1 0 0 0 1 1 0.7 0 0 0 -60 0 0 0 0 0 0 0\n"
                                  "SER 1 0 0 0 1 1 0.7\n");            // no chi1
  message_capture cap;
  vok_rotlib_open(types.c_str(), data.c_str());
  EXPECT_EQ(vok_rotlib_count("SER"), 2);
  EXPECT_EQ(vok_rotlib_count("THR"), 0);
  for (const char *line : {"Bad torsion type: line ignored: ALA N CA CB\n",
                           "Bad torsion type: line ignored: LONGNAME N CA CB CG\n",
                           "Bad torsion type: line ignored: THR N CA CB OGXXXXX\n",
                           "Bad residue torsion: line ignored: XYZ", "Bad residue torsion: line "
                                                                    "ignored: SER 1 0 0 0 1 1 0.7\n"})
    EXPECT_NE(cap.text().find(line), std::string::npos) << line;
  vok_rotlib_close();
}

TEST(RotamerLibrary, ExtraEntriesBeyondTheArraysAreRefused) {
  std::string types, data;
  for (int t = 0; t < ROT_MAX_TYPES + 2; t++) types += "R" + std::to_string(t) + " N CA CB OG\n";
  for (int k = 0; k < ROT_MAX_PER_TYPE + 5; k++) data += "R0 1 0 0 0 1 1 0.5 0 0 0 60 0 0 0 0 0 0 0\n";
  for (int t = 1; t < ROT_MAX_TYPES; t++)
    for (int k = 0; k < ROT_MAX_PER_TYPE; k++)
      data += "R" + std::to_string(t) + " 1 0 0 0 1 1 0.5 0 0 0 60 0 0 0 0 0 0 0\n";
  // A type met again after others starts a second group: past 6000 in all.
  for (int k = 0; k < 3; k++) data += "R1 1 0 0 0 1 1 0.5 0 0 0 60 0 0 0 0 0 0 0\n";
  message_capture cap;
  vok_rotlib_open(scratch_file("many_types.dat", types).c_str(), scratch_file("many_data.dat", data).c_str());
  EXPECT_EQ(vok_rotlib_count("R0"), ROT_MAX_PER_TYPE);
  EXPECT_EQ(vok_rotlib_count(("R" + std::to_string(ROT_MAX_TYPES)).c_str()), 0);
  EXPECT_EQ(vok_rotlib_count("R2"), ROT_MAX_PER_TYPE);
  EXPECT_EQ(vok_rotlib_count("R1"), 0);  // its second group found no room
  EXPECT_NE(cap.text().find("Too many rotamer residue types"), std::string::npos);
  EXPECT_NE(cap.text().find("Too many rotamers for R0"), std::string::npos);
  EXPECT_NE(cap.text().find("Rotamer library full"), std::string::npos);
  vok_rotlib_close();
}

TEST(RotamerLibrary, MissingDataFileFreesTheLibrary) {
  message_capture cap;
  vok_rotlib_open("", "/nonexistent/torsion_data.dat");
  EXPECT_EQ(vok_rotlib_count("SER"), 0);
  EXPECT_NE(cap.text().find("Failed to open torsion file: /nonexistent/torsion_data.dat\n"
                            "Make sure that VOK_ROOT is set to Vok's home directory.\n"),
            std::string::npos);
}

TEST(Rotamer, EveryChiReachesItsLibraryValueAndTheBackboneStays) {
  serine_atoms s = make_serine(1);
  vok_rotlib_open("", "");
  const double want[] = {62, -65, -177};  // by decreasing frequency
  for (int k = 0; k < 3; k++) {
    point3 *xyz = nullptr;
    message_capture cap;
    ASSERT_EQ(vok_rotlib_rotamer(1, 1, k, &xyz), 9);
    EXPECT_EQ(cap.text(), "");  // no consistency warning
    EXPECT_NEAR(std::remainder(chi1(s, xyz) - want[k], 360.0), 0.0, 1e-6);
    for (int i : {s.n, s.ca, s.c, s.o, s.h, s.ha, s.cb})
      EXPECT_LT(d_ptpt(xyz[i], mol_atom_basept(i)), 1e-9) << i;
    EXPECT_NEAR(d_ptpt(xyz[s.cb], xyz[s.og]), d_ptpt(mol_atom_basept(s.cb), mol_atom_basept(s.og)),
                1e-9);
    vok_vm_free(xyz);
  }
  point3 *xyz = original_marker();
  EXPECT_EQ(vok_rotlib_rotamer(1, 1, 3, &xyz), 0);  // k equal to the count
  EXPECT_EQ(xyz, nullptr);
  mol_close(1);
}

TEST(Rotamer, MissingTorsionAtomIsReported) {
  serine_atoms s = make_serine(1);
  strcpy(mol_current()->atoms->iname[s.og], "OX");
  point3 *xyz = nullptr;
  message_capture cap;
  EXPECT_EQ(vok_rotlib_rotamer(1, 1, 0, &xyz), 0);
  EXPECT_EQ(cap.text(), "*Warning* Can't make rotamer 0 for  SER:7    (chain 1): atom OG not found "
                        "in PDB database.\n");
  mol_close(1);
}

// A loaded slot over the serine store, and results with two solutions.
struct rotamer_lists : ::testing::Test {
  serine_atoms s;
  molecule_slot slot{};
  docking_results results{};
  point3 original[9];
  void SetUp() override {
    s = make_serine(1);
    slot.loaded = 1;
    slot.store = 1;
    slot.role = 0;
    allocate_docking_solutions(&results, 2);
    for (int i = 0; i < 9; i++) original[i] = mol_atom_basept(i);
  }
  void TearDown() override {
    delete_docking_solutions(&results);
    vok_delete_rotamers(&slot.rotamers);
    vok_delete_rotamers(&slot.saved);
    mol_close(1);
  }
  void expect_original() {
    mol_select(1);
    for (int i = 0; i < 9; i++) EXPECT_EQ(d_ptpt(mol_atom_basept(i), original[i]), 0.0) << i;
  }
};

TEST_F(rotamer_lists, ShowingAnotherSolutionRestoresTheSideChainExactly) {
  vok_insert_rotamer(&results, &slot, 0, 'A', "7", "SER", 1);
  ASSERT_NE(results.solutions[0].rotamers[0], nullptr);
  EXPECT_EQ(vok_install_rotamers(&results, &slot, 0), 1);
  EXPECT_NEAR(std::remainder(a_ptptptpt(mol_atom_basept(s.n), mol_atom_basept(s.ca),
                                        mol_atom_basept(s.cb), mol_atom_basept(s.og)) *
                                     180.0 / M_PI +
                                 65.0,
                             360.0),
              0.0, 1e-6);
  EXPECT_EQ(vok_install_rotamers(&results, &slot, 1), 1);  // no list of its own: saved only
  expect_original();
}

TEST_F(rotamer_lists, ASecondRotamerKeepsTheOriginalSaved) {
  vok_insert_rotamer(&results, &slot, 0, 'A', "7", "SER", 1);
  vok_install_rotamers(&results, &slot, 0);
  vok_insert_rotamer(&results, &slot, 0, 'A', "7", "SER", 2);  // made while rotamer 1 shows
  vok_insert_rotamer(&results, &slot, -1, 'A', "7", "SER", 0);
  EXPECT_EQ(results.solutions[0].rotamers[0]->rotamer, 2);
  EXPECT_EQ(results.solutions[0].rotamers[0]->next, nullptr);  // one record, reused
  EXPECT_EQ(slot.saved->next, nullptr);
  EXPECT_EQ(slot.saved->rotamer, -1);
  vok_install_rotamers(&results, &slot, 1);
  expect_original();
}

TEST_F(rotamer_lists, NothingToInstallWithoutLists) {
  EXPECT_EQ(vok_install_rotamers(&results, &slot, 1), 0);
  EXPECT_EQ(vok_install_rotamers(&results, &slot, -1), 0);
  message_capture cap;
  vok_insert_rotamer(&results, &slot, 0, 'A', "99", "SER", 0);
  EXPECT_EQ(cap.text(), "Couldn't find residue: A:99(SER). Can't create rotamer.\n");
  cap.clear();
  vok_insert_rotamer(&results, &slot, 0, 'A', "7", "SER", 3);
  EXPECT_EQ(cap.text(), "Couldn't create all rotamer atoms for : A:7(SER).\n");
  EXPECT_EQ(slot.saved, nullptr);
}

TEST_F(rotamer_lists, CopiesAreDeepAndReversed) {
  vok_insert_rotamer(&results, &slot, -1, 'A', "7", "SER", 0);
  point3 xyz[9];
  for (int i = 0; i < 9; i++) xyz[i] = original[i];
  vok_create_rotamer(&results, &slot, -1, 5, 1, 2, xyz);  // no residue 2: nothing happens
  rotamer_record second{};
  second.next = slot.rotamers;
  second.chain = 9;
  second.count = 0;
  rotamer_record *copy = nullptr;
  vok_copy_rotamers(&second, &copy);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->chain, 1);  // reversed
  EXPECT_EQ(copy->next->chain, 9);
  EXPECT_NE(copy->coords, slot.rotamers->coords);
  EXPECT_EQ(copy->coords[4].x, slot.rotamers->coords[4].x);
  vok_delete_rotamers(&copy);
  EXPECT_EQ(copy, nullptr);
}

// ---------------------------------------------------------------------------
// A real structure: 1PPE's inhibitor chain, with the hydrogens and bonds the
// reader adds and disulfide bridges between residues, in a receptor slot.

namespace {

bool same_point(point3 a, point3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

struct real_rotamers : ::testing::Test {
  molecule_slot slot{};
  docking_results results{};
  std::vector<point3> original;
  std::vector<int> residues;  // positions in chain 1 of the library's residue types

  void SetUp() override {
    message_capture quiet;
    ASSERT_EQ(open_molecule(&slot, 0, 1, VOK_SOURCE_DIR "/examples/1PPE/1PPE_l_u.pdb"), 1);
    vok_rotlib_open("", "");  // other tests leave their own libraries behind
    ASSERT_EQ(allocate_docking_solutions(&results, 3), 1);
    int atoms, n;
    mol_structure(nullptr, nullptr, &atoms, nullptr);
    for (int i = 0; i < atoms; i++) original.push_back(mol_atom_basept(i));
    mol_chain(1, nullptr, &n, nullptr, nullptr);
    for (int k = 1; k <= n; k++)
      if (vok_rotlib_count(info(k).name) > 0) residues.push_back(k);
  }
  void TearDown() override {
    delete_docking_solutions(&results);
    close_molecule(&slot);
    mol_close(1);
  }

  struct residue_info {
    char name[5], number[6];
    int first, last;
  };
  static residue_info info(int k) {
    residue_info r;
    mol_resnum_info(1, k, r.name, r.number, &r.first, &r.last);
    return r;
  }
  // Rotamer `pick` (taken modulo the type's count) of residue k.
  void insert(int solution, int k, int pick) {
    residue_info r = info(k);
    vok_insert_rotamer(&results, &slot, solution, mol_chain_id(1), r.number, r.name,
                       pick % vok_rotlib_count(r.name));
  }
  bool at_original(int i) { return same_point(mol_atom_basept(i), original[i]); }
  // Atoms outside the listed residues as read, bit for bit.
  void expect_others_original(const std::vector<int> &changed) {
    for (int i = 0; i < (int)original.size(); i++) {
      bool listed = std::find(changed.begin(), changed.end(), mol_atom_resnum(i)) != changed.end();
      EXPECT_TRUE(listed || at_original(i)) << "atom " << i;
    }
  }
  // The side chain moved as a rigid body about its torsion bonds: the
  // backbone stays exactly, every bond inside the residue keeps its length.
  // True when some atom moved.
  bool expect_rotamer_shape(int k) {
    residue_info r = info(k);
    for (const char *name : {"N", "CA", "C", "O"})
      EXPECT_TRUE(at_original(mol_match_atom(name, r.first, r.last))) << r.number << " " << name;
    bool moved = false;
    for (int i = r.first; i <= r.last; i++) {
      moved = moved || d_ptpt(mol_atom_basept(i), original[i]) > 0.1;
      const int *nbr;
      for (int j = 0, n = mol_atom_atoms(i, &nbr); j < n; j++) {
        if (nbr[j] < r.first || nbr[j] > r.last) continue;  // e.g. a disulfide bridge
        EXPECT_NEAR(d_ptpt(mol_atom_basept(i), mol_atom_basept(nbr[j])),
                    d_ptpt(original[i], original[nbr[j]]), 1e-9)
            << r.name << r.number << ": " << mol_atom_iname(i) << "-" << mol_atom_iname(nbr[j]);
      }
    }
    return moved;
  }
};

}  // namespace

TEST_F(real_rotamers, ShowingAnotherSolutionPutsTheFileCoordinatesBackExactly) {
  ASSERT_GE(residues.size(), 15u);
  message_capture cap;
  for (size_t j = 0; j < residues.size(); j++) insert(0, residues[j], (int)j + 1);
  EXPECT_EQ(cap.text(), "");  // every torsion atom found, every chi reached
  ASSERT_EQ(vok_install_rotamers(&results, &slot, 0), 1);
  expect_others_original(residues);
  size_t moved = 0;
  for (int k : residues) moved += expect_rotamer_shape(k);
  EXPECT_GT(moved, residues.size() / 2);

  // Solution 1 is built while solution 0 shows, on half the same residues.
  std::vector<int> half;
  for (size_t j = 0; j < residues.size(); j += 2) half.push_back(residues[j]);
  for (int k : half) insert(1, k, k);
  EXPECT_EQ(cap.text(), "");
  ASSERT_EQ(vok_install_rotamers(&results, &slot, 1), 1);
  expect_others_original(half);  // solution 0's other residues went back
  for (int k : half) expect_rotamer_shape(k);

  EXPECT_EQ(vok_install_rotamers(&results, &slot, 2), 1);  // no list: the saved coordinates
  expect_others_original({});

  insert(-1, residues[1], 0);  // the slot's own list, then a solution again
  EXPECT_EQ(vok_install_rotamers(&results, &slot, -1), 1);
  expect_others_original({residues[1]});
  EXPECT_EQ(vok_install_rotamers(&results, &slot, 2), 1);
  expect_others_original({});
}

TEST_F(real_rotamers, NTerminalHydrogensStayOnTheirNitrogen) {
  residue_info r = info(1);  // ARG 1 carries H1, H2 and H3 on its free amine
  ASSERT_GT(vok_rotlib_count(r.name), 1);
  insert(-1, 1, 1);
  ASSERT_EQ(vok_install_rotamers(&results, &slot, -1), 1);
  const int *nbr;
  int n = mol_atom_atoms(mol_match_atom("N", r.first, r.last), &nbr);
  ASSERT_GE(n, 4);  // CA and three hydrogens
  for (int j = 0; j < n; j++) EXPECT_TRUE(at_original(nbr[j])) << mol_atom_iname(nbr[j]);
}
