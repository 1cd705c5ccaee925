// SD and ASD reader: files Open Babel wrote from real molecules against its
// own counts, and small inline records for each item and each kind of bad
// input.
#include "../runtime/vok_capture.h"
#include "pdb_text.h"
#include "vok_molecule.h"
#include "vok_mol.h"
#include "vok_sdf.h"
#include "vok_vm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads SD text into record 1 (emptied first, left current) as `name`.
int read_sdf_text(const std::string &text, const char *name = "inline.sdf") {
  mol_select(1);
  mol_store *s = mol_current();
  mol_mem_free(s);
  file_stream *fs = text_stream(text);
  if (!fs) return -1;
  int ok = vok_read_sdf(fs, name, s);
  vok_fclose(fs);
  return ok;
}

// One molfile record: three header lines (the third the name), the counts,
// atom and bond lines as given, then the data items and "$$$$".
std::string record(const std::string &name, const std::string &counts,
                   const std::vector<std::string> &atoms,
                   const std::vector<std::string> &bonds = {}, const std::string &items = "") {
  std::string r = "title\n  Vok test\n" + name + "\n" + counts + "\n";
  for (const std::string &a : atoms) r += a + "\n";
  for (const std::string &b : bonds) r += b + "\n";
  return r + "M  END\n" + items + "$$$$\n";
}

// Water, with its bonds.
std::string water(const std::string &name = "water", const std::string &items = "") {
  return record(
      name, "  3  2  0  0  0  0  0  0  0  0999 V2000",
      {"    0.0000    0.0000    0.0000 O   0  0", "    0.9572    0.0000    0.0000 H   0  0",
       "   -0.2400    0.9266    0.0000 H   0  0"},
      {"  1  2  1  0", "  1  3  1  0"}, items);
}

int models() { return mol_models(); }

int model_atoms(int m) {
  int first, last;
  mol_model_atoms(m, &first, &last);
  return last - first + 1;
}

int chain_bonds(int c) {
  char id[2];
  int residues, atoms, bonds;
  mol_chain(c, id, &residues, &atoms, &bonds);
  return bonds;
}

// ---------------------------------------------------------------------------
// Files written by Open Babel

// tests/molecule/data/sdf_counts.txt comes from tools/make_sdf_fixtures.py:
// the atoms, bonds and molecular weight of each record as Open Babel reads it.
TEST(SdfFiles, CountsMatchOpenBabel) {
  std::ifstream in(VOK_TEST_DATA "/sdf_counts.txt");
  ASSERT_TRUE(in.good());
  message_capture quiet;
  std::string line, open_file;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string file;
    int k, atoms, bonds;
    double weight;
    words >> file >> k >> atoms >> bonds >> weight;
    SCOPED_TRACE(file + " record " + std::to_string(k));
    if (file != open_file) {
      ASSERT_EQ(mol_open(1, (std::string(VOK_TEST_DATA "/") + file).c_str()), 1);
      open_file = file;
    }
    ASSERT_GE(models(), k);
    EXPECT_EQ(model_atoms(k), atoms);
    EXPECT_EQ(chain_bonds(k), bonds);
    EXPECT_EQ(mol_model_id(k), k);
    EXPECT_STREQ(mol_model_label(k), "UNKNOWN");  // Open Babel leaves the third header line blank
    // The record's mass uses Vok's element table; Open Babel's weights differ
    // in the last digits only.
    sdf_record **records = nullptr;
    int n = sdf_read_multi((std::string(VOK_TEST_DATA "/") + file).c_str(), 0, &records);
    ASSERT_GE(n, k);
    EXPECT_NEAR(records[k - 1]->mass, weight, 1.0);
    sdf_free_all(records, n);
    vok_vm_free(records);
    rows++;
  }
  EXPECT_EQ(rows, 6);
  EXPECT_EQ(quiet.text().find("*Error*"), std::string::npos) << quiet.text();
  mol_close(1);
}

TEST(SdfFiles, OpeningBySuffixReadsTheSdReader) {
  message_capture m;
  const std::string path = VOK_TEST_DATA "/7ddo_ligands.sdf";
  ASSERT_EQ(mol_open(2, path.c_str()), 2);
  EXPECT_NE(m.text().find("Assuming " + path + " is an SDF file...\n"), std::string::npos);
  EXPECT_NE(m.text().find("\nOpened SDF file: " + path + ", ID = 7ddo_ligands\n"),
            std::string::npos);
  EXPECT_EQ(mol_models(), 5);
  EXPECT_STREQ(mol_atom_ename(0), "Zn");
  EXPECT_EQ(mol_current()->ss_none, 1);
  // The zinc ion alone has no bonds and no warning; the sugars have theirs.
  EXPECT_EQ(m.text().find("No bond table"), std::string::npos);
  mol_close(2);
}

TEST(SdfFiles, MissingFileFailsWithItsName) {
  message_capture m;
  EXPECT_EQ(mol_open(1, "/nonexistent/none.sdf"), 0);
  EXPECT_NE(m.text().find("Failed to open SDF file: /nonexistent/none.sdf.\n** ["),
            std::string::npos);
  EXPECT_EQ(mol_current()->used, 0);
}

// ---------------------------------------------------------------------------
// Store layout

TEST(SdfStore, RecordIsModelChainAndResidue) {
  message_capture quiet;
  ASSERT_EQ(read_sdf_text(water("first") + water("second")), 1);
  int chains, residues, atoms, bonds;
  mol_structure(&chains, &residues, &atoms, &bonds);
  EXPECT_EQ(chains, 2);
  EXPECT_EQ(residues, 2);
  EXPECT_EQ(atoms, 6);
  EXPECT_EQ(bonds, 4);
  EXPECT_EQ(mol_chain_id(2), 'B');
  char name[5], number[6];
  mol_residue_name(1, name, number);
  EXPECT_STREQ(name, "SDF");
  EXPECT_STREQ(number, "2");
  EXPECT_STREQ(mol_model_label(2), "second");
  // Bonds are offset by the record's first atom.
  int a, b;
  mol_bond_atoms(2, 1, &a, &b);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 4);
  EXPECT_EQ(mol_bond_flag(2, 1), 1);
  // Each atom as an element: class 'b', kind 'A', reader defaults.
  EXPECT_STREQ(mol_atom_ename(1), "H");
  EXPECT_EQ(mol_atom_class(1), 'b');
  EXPECT_EQ(mol_atom_hetatm(1), 'A');
  EXPECT_FLOAT_EQ(mol_atom_temperature(1), 99.99f);
  EXPECT_GT(mol_atom_radius(0), 1.0);
  const int *nbr;
  EXPECT_EQ(mol_atom_atoms(0, &nbr), 2);
}

TEST(SdfStore, TwentySevenRecordsWrapTheChainLetters) {
  message_capture quiet;
  std::string text;
  for (int k = 0; k < 27; k++) text += water();
  ASSERT_EQ(read_sdf_text(text), 1);
  ASSERT_EQ(mol_models(), 27);
  for (int c = 1; c <= 26; c++) EXPECT_EQ(mol_chain_id(c), 'A' + c - 1);
  EXPECT_EQ(mol_chain_id(27), 'A');
  EXPECT_EQ(mol_model_id(27), 27);
}

TEST(SdfStore, CentresOfModelsAndWholeMolecule) {
  message_capture quiet;
  // The second record gives centres that lie outside every atom: kept as read.
  std::string centres =
      ">  <MOLECULAR_CENTERS>\n"
      "Spherical harmonic center = 10.000000   20.000000   30.000000\n"
      "Center of gravity         = 11.000000   21.000000   31.000000\n\n";
  ASSERT_EQ(read_sdf_text(water() + water("far", centres)), 1);
  point3 cog1 = mol_model_cog(1), cog2 = mol_model_cog(2), coh2 = mol_model_coh(2);
  // Water's centre of gravity, weighted by O 15.999 and H 1.008.
  EXPECT_NEAR(cog1.x, (0.9572 - 0.24) * 1.008 / 18.015, 2e-3);
  EXPECT_NEAR(cog1.y, 0.9266 * 1.008 / 18.015, 2e-3);
  EXPECT_DOUBLE_EQ(cog2.x, 11.0);
  EXPECT_DOUBLE_EQ(coh2.z, 30.0);
  point3 whole = mol_model_cog(0);
  EXPECT_NEAR(whole.x, (cog1.x + 11.0) / 2, 1e-9);
  EXPECT_NEAR(mol_centroid().z, (cog1.z + 31.0) / 2, 1e-9);
}

TEST(SdfStore, HarmonicItemsBecomeTheModelsSets) {
  message_capture quiet;
  std::string items =
      ">  <SPHERICAL_HARMONIC_SURFACE>\nOrder = 1\n0 5.0\n1 0.1 0.2 0.3\nRMSD 0.1\n\n"
      ">  <SPHERICAL_HARMONIC_MEP>\n0 -1.5\n\n";
  ASSERT_EQ(read_sdf_text(water("w", items)), 1);
  shd_set *set = mol_model_shd(1);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(vok_shd_order(set, 0), 1);
  EXPECT_DOUBLE_EQ(vok_shd_alm(set, 0)[0], 5.0);
  EXPECT_DOUBLE_EQ(vok_shd_alm(set, 0)[3], 0.3);
  EXPECT_EQ(vok_shd_order(set, 1), 0);
  EXPECT_DOUBLE_EQ(vok_shd_alm(set, 1)[0], -1.5);
}

// ---------------------------------------------------------------------------
// Records through the handle

struct sdf_text {
  file_stream *fs;
  sdf_handle *h;
  char line[SDF_LINE + 1];
  explicit sdf_text(const std::string &text, const char *name = "case.sdf") {
    fs = text_stream(text);
    h = sdf_attach(fs, name);
    line[0] = 0;
  }
  ~sdf_text() {
    sdf_close(h);
    vok_fclose(fs);
  }
  sdf_record *next() { return sdf_next_record(h, line, 0); }
};

TEST(SdfRecord, Names) {
  struct {
    const char *what;
    std::string text;
    const char *name;
  } cases[] = {
      {"blank third header line", water("   "), "UNKNOWN"},
      {"trimmed", water("  aspirin  "), "aspirin"},
      {"<NAME> replaces it", water("", ">  <NAME>\nCaffeine\n\n"), "Caffeine"},
      {"<MOLNAME> trimmed", water("x", "> <MOLNAME>\n  theine \n\n"), "theine"},
      {"blank <MOLNAME> ignored", water("x", "> <MOLNAME>\n   \n\n"), "x"},
  };
  message_capture quiet;
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    sdf_text t(c.text);
    sdf_record *r = t.next();
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->name, c.name);
    sdf_free(r);
  }
}

TEST(SdfRecord, CasNumberIsTheLabelOfAnUnnamedRecord) {
  message_capture quiet;
  ASSERT_EQ(read_sdf_text(water("", "> <NAME>\n\n> <CAS_RN>\n58-08-2\n\n")), 1);
  EXPECT_STREQ(mol_model_label(1), "58-08-2");
}

// Bad input: each case is reported with its line and the file, and the good
// record after it still loads whole.
TEST(SdfRecord, BadInputIsReportedAndTheNextRecordLoads) {
  struct {
    const char *what;
    std::string bad;
    const char *message;
    int atoms, bonds;  // what the bad record keeps
  } cases[] = {
      {"zero atoms", record("z", "  0  0", {}), "Bad atom/bond count at line 4 in case.sdf", 0, 0},
      {"counts not numbers", record("z", "abcdef", {}), "Bad atom/bond count at line 4 in case.sdf",
       0, 0},
      {"blank counts line", record("z", "", {}), "Bad atom/bond count at line 4 in case.sdf", 0, 0},
      {"short atom line",
       record("s", "  2  1", {"    0.0 1.0", "    1.0 0.0 0.0 C"}, {"  1  2  1"}),
       "Bad atom/element data at line 5 in case.sdf", 0, 0},
      {"coordinate not a number",
       record("n", "  2  1", {"    1.0 0.0 0.0 C", "    x.0 0.0 0.0 C"}, {"  1  2  1"}),
       "Bad atom/element data at line 6 in case.sdf", 1, 0},
      {"coordinate far outside any structure",
       record("f", "  2  1", {"    1.0 0.0 0.0 C", "    1e307 0.0 0.0 C"}, {"  1  2  1"}),
       "Bad atom/element data at line 6 in case.sdf", 1, 0},
      // Left without bonds, the two carbons 1.5 A apart are bonded by distance.
      {"bond line of one number", record("b", "  2  1", {"0 0 0 C", "1.5 0 0 C"}, {"  1"}),
       "Bad bond data at line 7 in case.sdf", 2, 1},
      {"item without value", water("v", "> <NAME>\n> <CAS>\n12-3\n\n"),
       "Data item <NAME> without a value at line 12 in case.sdf", 3, 2},
      {"centres cut short", water("c", "> <MOLECULAR_CENTERS>\nshort\n\n"),
       "Bad centre data at line 12 in case.sdf", 3, 2},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    message_capture m;
    ASSERT_EQ(read_sdf_text(c.bad + water("good"), "case.sdf"), 1);
    EXPECT_NE(m.text().find(c.message), std::string::npos) << m.text();
    ASSERT_EQ(mol_models(), 2);
    EXPECT_EQ(model_atoms(1), c.atoms);
    EXPECT_EQ(chain_bonds(1), c.bonds);
    EXPECT_EQ(model_atoms(2), 3);
    EXPECT_EQ(chain_bonds(2), 2);
    EXPECT_STREQ(mol_model_label(2), "good");
  }
}

TEST(SdfRecord, BondsNamingNoAtomAreDropped) {
  message_capture quiet;
  sdf_text t(
      record("b", "  2  3", {"0 0 0 C", "1.5 0 0 C"}, {"  0  1  1", "  1  3  1", "  2  1  1"}));
  sdf_record *r = t.next();
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->atoms->n_bonds, 1);
  EXPECT_EQ(r->atoms->bonds[0][0], 1);
  EXPECT_EQ(r->atoms->bonds[0][1], 0);
  sdf_free(r);
}

// Bond fields are fixed columns: "  1100" is atom 1 to atom 100.
TEST(SdfRecord, BondToAtomPast99ReadsByColumns) {
  message_capture quiet;
  std::vector<std::string> atoms;
  for (int i = 0; i < 100; i++) atoms.push_back(std::to_string(1.5 * i) + " 0 0 C");
  sdf_text t(record("chain", "100  1", atoms, {"  1100  1  0"}));
  sdf_record *r = t.next();
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->atoms->n_bonds, 1);
  EXPECT_EQ(r->atoms->bonds[0][0], 0);
  EXPECT_EQ(r->atoms->bonds[0][1], 99);
  sdf_free(r);
}

// A record without a bond block is bonded by distance; 65 atoms on one point
// (in a cell whose neighbours share its hash slot) used to make the bonding
// collect partners twice and write past the end of its list.
TEST(SdfRecord, CoincidentAtomsWithoutBondsCollectEachPartnerOnce) {
  std::vector<std::string> atoms(65, "   -1.0000   -1.0000   -1.0000 C   0  0");
  message_capture m;
  ASSERT_EQ(read_sdf_text(record("pile", " 65  0", atoms)), 1);
  EXPECT_EQ(chain_bonds(1), 65 * 64 / 2);
  EXPECT_NE(m.text().find("Using distance heuristics"), std::string::npos) << m.text();
  EXPECT_EQ(m.text().find("clobbered"), std::string::npos) << m.text();
}

TEST(SdfRecord, OverlongElementTokenIsUnknown) {
  message_capture quiet;
  sdf_text t(record("e", "  2  0", {"0 0 0 Carbonium", "1 0 0 Cl"}));
  sdf_record *r = t.next();
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->atoms->n_atoms, 2);
  EXPECT_EQ(r->atoms->element[0], -1);
  EXPECT_STREQ(r->atoms->symbol[0], "XX");
  EXPECT_DOUBLE_EQ(r->atoms->weight[0], 0.0);
  EXPECT_STREQ(r->atoms->symbol[1], "Cl");
  EXPECT_EQ(r->mass, 35);  // chlorine alone
  sdf_free(r);
}

TEST(SdfRecord, NoWeightGivesThePlainMeanAndNoAtomsTheOrigin) {
  message_capture quiet;
  sdf_text t(record("u", "  2  0", {"0 0 0 Qq", "2 4 0 Xx"}) + record("none", "  0  0", {}));
  sdf_record *r = t.next();
  ASSERT_NE(r, nullptr);
  EXPECT_DOUBLE_EQ(r->centres[0], 1.0);
  EXPECT_DOUBLE_EQ(r->centres[1], 2.0);
  sdf_free(r);
  r = t.next();
  ASSERT_NE(r, nullptr);
  for (double c : r->centres) EXPECT_EQ(c, 0.0);
  sdf_free(r);
  EXPECT_EQ(t.next(), nullptr);
}

// A file that holds no molecule fails with its name, as an empty PDB file
// does, instead of loading a molecule of nothing; blank lines after the last
// record are no record.
TEST(SdfRecord, FileWithoutAMoleculeFails) {
  struct text_case {
    const char *name;
    std::string text;
    int read;
  };
  const text_case cases[] = {
      {"empty", "", 0},
      {"blank lines", "\n\n", 0},
      {"text that is no molfile", "just some words\n$$$$\nmore words\n", 0},
      {"a record without atoms", record("none", "  0  0", {}), 0},
      {"water and trailing blanks", water() + "\n  \n", 1},
  };
  for (const text_case &c : cases) {
    SCOPED_TRACE(c.name);
    message_capture m;
    ASSERT_EQ(read_sdf_text(c.text, "no_mol.sdf"), c.read);
    if (c.read) {
      EXPECT_EQ(mol_models(), 1);
      EXPECT_TRUE(std::isfinite(mol_centroid().x));
    } else {
      EXPECT_NE(m.text().find("*Error* No molecule found in SDF file: no_mol.sdf\n"),
                std::string::npos)
          << m.text();
      EXPECT_EQ(mol_current()->used, 0);
    }
  }
}

TEST(SdfRecord, AsdRecordsHoldOnlyDataItems) {
  message_capture quiet;
  std::string asd =
      "a\nb\ndescriptor one\n\n> <SPHERICAL_HARMONIC_IEL>\n0 2.5\n\n$$$$\n"
      "a\nb\n\n\n> <NAME>\ntwo\n\n$$$$\n";
  ASSERT_EQ(read_sdf_text(asd, "shapes.ASD"), 1);
  ASSERT_EQ(mol_models(), 2);
  EXPECT_EQ(model_atoms(1), 0);
  EXPECT_STREQ(mol_model_label(1), "descriptor one");
  EXPECT_STREQ(mol_model_label(2), "two");
  EXPECT_DOUBLE_EQ(vok_shd_alm(mol_model_shd(1), 2)[0], 2.5);
  EXPECT_EQ(mol_model_cog(1).x, 0.0);
}

// ---------------------------------------------------------------------------
// Harmonic rows

// Reads one harmonic item given after its header line.
int read_rows(const std::string &rows, std::vector<double> &out, std::string *said = nullptr) {
  message_capture m;
  sdf_text t("> <SPHERICAL_HARMONIC_SURFACE>\n" + rows);
  out.assign(SDF_MAX_COEFFS + 64, -7.0);  // guard zone past the buffer
  sdf_readln(t.h, t.line);
  int L = sdf_read_shd(t.h, t.line, out.data());
  if (said) *said = m.text();
  return L;
}

TEST(SdfHarmonics, RowsAndTheirEnds) {
  struct {
    const char *what;
    std::string rows;
    int L;
  } cases[] = {
      {"ended by RMSD", "0 1\n1 1 2 3\nRMSD = 0.01\n", 1},
      {"ended by the next item", "Order = 2\nCenter = 0 0 0\n0 1\n1 1 2 3\n> <NAME>\n", 1},
      {"ended by the record", "0 1\n1 1 2 3\n2 1 2 3 4 5\n$$$$\n", 2},
      {"row cut short by the next item", "0 1\n1 1 2\n> <NAME>\n", 0},
      {"only RMSD", "RMSD 0\n", -1},
      {"L skips a row", "0 1\n1 1 2 3\n3 1 2 3 4 5 6 7\n", 1},
      {"L not a number", "zero 1\n", -1},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> out;
    EXPECT_EQ(read_rows(c.rows, out), c.L);
  }
}

TEST(SdfHarmonics, UnexpectedLIsReported) {
  std::vector<double> out;
  std::string said;
  EXPECT_EQ(read_rows("0 1\n1 1 2 3\n3 1 2 3 4 5 6 7\n", out, &said), 1);
  EXPECT_NE(
      said.find("Unexpected L value found when reading SH coefficients at line 4 in case.sdf"),
      std::string::npos)
      << said;
}

TEST(SdfHarmonics, RowSpanningThreeLinesIsReadWhole) {
  std::vector<double> out;
  ASSERT_EQ(read_rows("0 9\n1 0.5\n0.25\n0.125\n2 1 2 3 4 5\n", out), 2);
  EXPECT_DOUBLE_EQ(out[0], 9.0);
  EXPECT_DOUBLE_EQ(out[1], 0.5);
  EXPECT_DOUBLE_EQ(out[2], 0.25);
  EXPECT_DOUBLE_EQ(out[3], 0.125);
  EXPECT_DOUBLE_EQ(out[8], 5.0);
}

TEST(SdfHarmonics, RowsBeyondL32StopThereWithAWarning) {
  std::string rows;
  for (int L = 0; L <= 34; L++) {
    rows += std::to_string(L);
    for (int m = 0; m < 2 * L + 1; m++)
      rows += m % 10 == 9 ? " 1.0\n" : " 1.0";  // lines stay short
    rows += "\n";
  }
  std::vector<double> out;
  std::string said;
  EXPECT_EQ(read_rows(rows + "> <NAME>\n", out, &said), 32);
  EXPECT_NE(said.find("beyond L = 32"), std::string::npos) << said;
  EXPECT_DOUBLE_EQ(out[SDF_MAX_COEFFS - 1], 1.0);
  for (size_t i = SDF_MAX_COEFFS; i < out.size(); i++) ASSERT_EQ(out[i], -7.0) << i;
}

// ---------------------------------------------------------------------------
// Centres

TEST(SdfCentres, HarmonicCentreMovesInsideTheMolecule) {
  const point3 pts[] = {{0, 0, 0}, {1.5, 0, 0}, {3.0, 0, 0}};
  const double radii[] = {1.0, 1.0, 1.0}, weights[] = {12.0, 12.0, 16.0};
  point3 cog = sdf_cog(3, pts, radii, weights);
  EXPECT_DOUBLE_EQ(cog.x, (1.5 * 12.0 + 3.0 * 16.0) / 40.0);
  // Already inside an atom: unchanged.
  EXPECT_DOUBLE_EQ(sdf_coh(3, pts, radii, cog, nullptr).x, cog.x);
  // One atom off the start on the x axis: the x shift is its whole offset
  // (weight e^0), the other axes see it at distance 3 with offset 0.
  const point3 one[] = {{3, 0, 0}};
  point3 c = sdf_coh(1, one, radii, pt_zero(), nullptr);
  EXPECT_DOUBLE_EQ(c.x, 3.0);
  EXPECT_DOUBLE_EQ(c.y, 0.0);
}

TEST(SdfCentres, CentreThatCannotMoveInsideIsReportedAndKept) {
  message_capture m;
  // Two atoms symmetric about the start, both outside their spheres: every
  // shift is zero, so the search gives up after its 50 shifts.
  const point3 pts[] = {{-3, 0, 0}, {3, 0, 0}};
  const double radii[] = {1.0, 1.0};
  sdf_text t("", "far.sdf");
  point3 c = sdf_coh(2, pts, radii, pt_zero(), t.h);
  EXPECT_EQ(c.x, 0.0);
  EXPECT_NE(m.text().find("Failed to shift CoH inside molecule for file far.sdf"),
            std::string::npos);
}

}  // namespace
