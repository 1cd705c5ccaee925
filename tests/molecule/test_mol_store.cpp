// The store's records, opening, memory and transforms.
#include "mol_fixture.h"
#include "../runtime/vok_capture.h"
#include "vok_mol.h"
#include "vok_test_geom.h"
#include "vok_vm.h"

#include <gtest/gtest.h>

#include <string>

// One model, chain A and residue ALA 1 holding its CA at (1, 2, 3); the
// caller adds what else it needs and finishes.
static void one_alanine_ca(mol_fixture &f) {
  f.model(1, "1");
  f.chain('A');
  f.residue("ALA", "1");
  f.atom("CA", {1, 2, 3});
}

TEST(MolSelect, NumbersOutsideOneToThreeSelectRecordOne) {
  for (int n : {0, 4, -1, 1}) {
    mol_select(2);
    mol_select(n);
    EXPECT_EQ(mol_current(), mol_record(1)) << "mol_select(" << n << ")";
  }
  mol_select(3);
  EXPECT_EQ(mol_current(), mol_record(3));
  EXPECT_NE(mol_record(2), mol_record(3));
}

TEST(MolOpen, FormatChosenByExtensionAndSaid) {
  struct {
    const char *path;
    const char *said;
  } cases[] = {
      {"x/1abc.pdb", "Assuming x/1abc.pdb is a PDB file...\n"},
      {"1ABC.ENT", "Assuming 1ABC.ENT is a PDB file...\n"},
      {"lig.SdF", "Assuming lig.SdF is an SDF file...\n"},
      {"lig.asd.gz", "Assuming lig.asd.gz is an SDF file...\n"},
      {"model.mol2", "Assuming model.mol2 is a PDB file...\n"},
      {"noextension", "Assuming noextension is a PDB file...\n"},
      {"dir.sdf/plain", "Assuming dir.sdf/plain is a PDB file...\n"},
  };
  message_capture cap;
  for (auto &c : cases) {
    cap.clear();
    mol_open(2, c.path);  // no file exists: the reader fails after the choice
    EXPECT_EQ(cap.text().rfind(c.said, 0), 0u) << cap.text();
  }
}

TEST(MolOpen, BadNumberSaysFormatAndTouchesNoRecord) {
  mol_fixture f(3);
  one_alanine_ca(f);
  f.finish();
  mol_select(3);
  message_capture cap;
  EXPECT_EQ(mol_open(5, "x.pdb"), 0);
  EXPECT_EQ(cap.text(), "Assuming x.pdb is a PDB file...\n");
  EXPECT_EQ(mol_current(), mol_record(3));
  EXPECT_EQ(mol_record(3)->atoms->count, 1);
  mol_close(3);
}

// A file that cannot be read once emptied the record it was meant to
// replace, losing the molecule already open there.
TEST(MolOpen, FailedReadKeepsTheRecordAndTheSelection) {
  mol_fixture f(2);
  one_alanine_ca(f);
  f.finish();
  message_capture cap;
  EXPECT_EQ(mol_open(2, "/nonexistent/file.pdb"), 0);
  EXPECT_EQ(mol_current(), mol_record(2));
  EXPECT_EQ(mol_record(2)->used, 1);
  int atoms = -1;
  mol_structure(nullptr, nullptr, &atoms, nullptr);
  EXPECT_EQ(atoms, 1);
  mol_close(2);
}

TEST(MolMemory, GrowTrimAndFreeReturnEveryByte) {
  int64_t before = vok_vm_total();
  {
    mol_fixture f(1, "grow", 1);  // room for one of each: every family grows
    f.model(1, "1");
    f.chain('A');
    for (int r = 0; r < 2500; r++) {
      f.residue("GLY", std::to_string(r).c_str());
      int a = f.atom("CA", {double(r), 0, 0});
      if (r) f.bond(a - 1, a);
    }
    f.finish();
    EXPECT_EQ(f.s->atoms->capacity, 2500);
    EXPECT_EQ(f.s->residues->first_atom[2500], 2500);
    EXPECT_EQ(mol_lookup_resnum(1, "2499"), 2500);
    int a, b;
    mol_bond_atoms(1, 2499, &a, &b);
    EXPECT_EQ(a, 2498);
    EXPECT_EQ(b, 2499);
  }
  mol_close(1);
  EXPECT_EQ(vok_vm_total(), before);
  EXPECT_EQ(mol_record(1)->atoms, nullptr);
}

TEST(MolMemory, FreeLeavesAnUnusedRecordAlone) {
  mol_store s{};
  s.radius = 7.0;
  mol_mem_free(&s);
  EXPECT_EQ(s.radius, 7.0);
}

// A store with one atom at (1, 2, 3) and a few symmetry operators.
static void symmetric_store(int record) {
  mol_fixture f(record);
  one_alanine_ca(f);
  f.s->symmetry->crystal[1] = tf_translate(v_make(10, 0, 0));
  f.s->symmetry->crystal_count = 1;
  for (int k = 1; k <= 3; k++) f.s->symmetry->bio[k] = tf_rotz(k * M_PI / 2);
  f.s->symmetry->bio_count = 3;
  f.finish();
}

TEST(MolTransform, KindZeroPutsEveryAtomThroughTheUserTransform) {
  symmetric_store(1);
  rigid_transform T = tf_tftf(tf_euler(0.3, 1.1, -0.4), tf_translate(v_make(5, -2, 1)));
  mol_transform(T);
  expect_pt(mol_atom_pt(0), pt_tfpt(T, pt_make(1, 2, 3)));
  expect_pt(mol_atom_basept(0), pt_make(1, 2, 3));
  mol_close(1);
}

TEST(MolTransform, SymmetryOperatorAppliesBeforeUserTransform) {
  symmetric_store(1);
  rigid_transform T = tf_translate(v_make(0, 0, 100));
  mol_transform(T);
  mol_symmetry_type(1);
  mol_symmetry_num(1);
  expect_pt(mol_atom_pt(0), pt_make(11, 2, 103));
  EXPECT_EQ(mol_nsymmetry(), 1);
  mol_symmetry_type(7);  // any other kind is 0: the identity operator again
  expect_pt(mol_atom_pt(0), pt_make(1, 2, 103));
  mol_close(1);
}

TEST(MolTransform, OutOfRangeOperatorKeepsTheSelectedOne) {
  symmetric_store(1);
  mol_symmetry_type(2);
  mol_symmetry_num(2);
  point3 p2 = mol_atom_pt(0);
  mol_symmetry_num(4);  // bio_count + 1
  expect_pt(mol_atom_pt(0), p2);
  mol_symmetry_num(-1);
  expect_pt(mol_atom_pt(0), p2);
  expect_pt(p2, pt_make(-1, -2, 3));
  EXPECT_EQ(mol_nsymmetry(), 3);
  mol_close(1);
}

TEST(MolTransform, SymmetricRadiusSpansTheCopies) {
  symmetric_store(1);
  double r = mol_radius();
  EXPECT_EQ(mol_radius_sym(), r);  // kind 0
  mol_symmetry_type(1);
  // Centres at (1,2,3) and (11,2,3): half the box diagonal is 5.
  EXPECT_NEAR(mol_radius_sym(), r + 5.0, 1e-12);
  mol_close(1);
}
