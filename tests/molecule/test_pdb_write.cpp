// PDB writer and molecule outputs: record columns, serials, remarks,
// placements, symmetry copies, the file writers, and round trips of the
// bundled examples through Vok's own reader and independent readers.
#include "../runtime/vok_capture.h"
#include "pdb_text.h"
#include "slot_fixture.h"
#include "vok_file.h"
#include "vok_model.h"
#include "vok_mol.h"
#include "vok_pdb_write.h"
#include "vok_test_util.h"
#include "vok_vm.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> lines_of(const std::string &text, const char *prefix = "") {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, strlen(prefix), prefix) == 0) out.push_back(line);
  return out;
}

std::string scratch(const char *name) { return scratch_path(name); }

// Everything written into the FIFO at path by the first writer to open it,
// up to that writer's close; what came so far when nothing happens for
// timeout_ms. Opened without blocking, so a writer that never comes cannot
// hang the test.
std::string read_fifo(const std::string &path, int timeout_ms = 30000) {
  std::string text;
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return text;
  // Until a writer has come and gone, poll reports no hang-up, only data.
  pollfd pf = {fd, POLLIN, 0};
  char buf[4096];
  while (poll(&pf, 1, timeout_ms) > 0) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, (size_t)n);
  }
  close(fd);
  return text;
}

// The text mol_write_pdb prints for one slot: a measure pass for the box,
// then the write pass.
std::string write_slot(int role, molecule_slot *receptor, molecule_slot *ligand, int mode = 0,
                       const docking_results *results = nullptr, int solution = -1,
                       int first_serial = 1, int symmetry = 0,
                       rigid_transform frame = tf_identity(), int *last = nullptr) {
  std::string path = scratch("slot.pdb");
  file_stream *fs = vok_fopen(path.c_str(), "w");
  double box[6];
  mol_write_pdb(fs, 1, results, role, first_serial, receptor, ligand, solution, symmetry, mode,
                frame, box, 0.0);
  int n = mol_write_pdb(fs, 0, results, role, first_serial, receptor, ligand, solution, symmetry,
                        mode, frame, box, 0.0);
  if (last) *last = n;
  vok_fclose(fs);
  return slurp(path);
}

struct PdbWriteTest : ::testing::Test {
  molecule_slot *slots = vok_molecule_slots();
  message_capture quiet;
  void TearDown() override {
    for (int s = 0; s < MOL_N_SLOTS; s++) close_molecule(&slots[s]);
  }
  // Binds a store built by hand to slot 0 as a single-model receptor.
  void bind_receptor(mol_fixture &f) {
    f.finish();
    molecule_slot *r = &slots[0];
    r->loaded = 1;
    r->store = 1;
    r->n_models = 1;
    r->pdb_frame = tf_identity();
    ASSERT_EQ(allocate_molecule_model(r), 1);
    for (int k = 0; k <= 1; k++)
      mol_model_atoms(k, &r->models[k].first_atom, &r->models[k].last_atom);
  }
};

// ---------------------------------------------------------------------------
// Records

TEST_F(PdbWriteTest, ColumnsOfAtomAndTerRecords) {
  mol_fixture f(1);
  f.model(1, "1");
  f.chain('A');
  f.residue("ALA", "52A");
  f.atom("N", {1.5, -2.25, 10.125});
  f.atom("CA", {100.0, 0, -99.999});
  f.residue("NAG", "100");
  int het = f.atom("C1", {0, 0, 0});
  f.s->atoms->kind[het] = 'H';
  f.s->atoms->altloc[het] = 'B';
  f.s->atoms->occupancy[het] = 0.5f;
  f.residue("ter", "100");
  int ter = f.atom(" ", {0, 0, 0});
  f.s->atoms->kind[ter] = 'T';
  f.s->atoms->ename[ter][0] = 0;
  f.chain('_');
  f.residue("HOH", "-7");
  f.atom("O", {0, 1, 0});
  bind_receptor(f);
  std::vector<std::string> records = lines_of(write_slot(0, &slots[0], nullptr), "");
  std::vector<std::string> atoms;
  for (const std::string &l : records)
    if (l.compare(0, 4, "ATOM") == 0 || l.compare(0, 6, "HETATM") == 0 ||
        l.compare(0, 3, "TER") == 0)
      atoms.push_back(l);
  const char *expected[] = {
      "ATOM      1  N   ALA A  52A      1.500  -2.250  10.125  1.00 99.99",
      "ATOM      2  CA  ALA A  52A    100.000   0.000 -99.999  1.00 99.99",
      "HETATM    3  C1 BNAG A 100       0.000   0.000   0.000  0.50 99.99",
      "TER       4      NAG A 100    ",
      "ATOM      5  O   HOH    -7       0.000   1.000   0.000  1.00 99.99",
  };
  ASSERT_EQ(atoms.size(), 5u);
  for (int i = 0; i < 5; i++) EXPECT_EQ(atoms[i], expected[i]);
}

TEST_F(PdbWriteTest, SerialsPastFiveDigitsUseTheSevenColumnForm) {
  mol_fixture f(1);
  f.model(1, "1");
  f.chain('A');
  f.residue("LIG", "1");
  for (int i = 0; i < 3; i++) f.s->atoms->kind[f.atom("C", {0, 0, 0})] = 'H';
  f.s->atoms->kind[0] = 'A';
  bind_receptor(f);
  int last = 0;
  std::vector<std::string> atoms = lines_of(
      write_slot(0, &slots[0], nullptr, 0, nullptr, -1, 99998, 0, tf_identity(), &last), "");
  std::vector<std::string> kept;
  for (const std::string &l : atoms)
    if (l.compare(0, 4, "ATOM") == 0 || l.compare(0, 6, "HETATM") == 0)
      kept.push_back(l.substr(0, 11));
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0], "ATOM  99998");
  EXPECT_EQ(kept[1], "HETATM99999");
  EXPECT_EQ(kept[2], "ATOM 100000");  // even for a hetero atom
  EXPECT_EQ(last, 100000);
}

// ---------------------------------------------------------------------------
// Remarks

TEST_F(PdbWriteTest, BoxAndCubeRemarks) {
  mol_fixture f(1);
  f.model(1, "1");
  f.chain('A');
  f.residue("LIG", "1");
  f.atom("C1", {0, 0, 0});
  f.atom("C2", {10, 4, 2});
  bind_receptor(f);
  std::string text = write_slot(0, &slots[0], nullptr);
  const char *expected[] = {
      "REMARK    Box_min: 0.000 0.000 0.000",    "REMARK    Box_max: 10.000 4.000 2.000",
      "REMARK    Cube_min: 0.000 -3.000 -4.000", "REMARK    Cube_max: 10.000 7.000 6.000",
      "REMARK    Symmetry Type: Default",        "REMARK    Source: /data/1abc.pdb",
  };
  for (const char *e : expected)
    EXPECT_NE(text.find(std::string(e) + "\n"), std::string::npos) << e;
  EXPECT_EQ(text.find("REMARK    Solution"), std::string::npos);
}

TEST_F(PdbWriteTest, SolutionRemarksCountFromOne) {
  make_slot(&slots[0], 1, 1);
  make_slot(&slots[1], 2, 1, {0, 0, 0}, "lig");
  docking_results results = {};
  ASSERT_EQ(allocate_docking_solutions(&results, 3), 1);
  results.n_solutions = 3;
  docking_solution &s = results.solutions[2];
  s.id = 0x00abcdef;
  s.alpha_index = 0x1f;
  s.e_total = -123.5f;
  s.reference_rms = 2.25f;
  s.v_shape = 10.25f;
  s.v_clash = 1.5f;
  s.ligand_model = s.receptor_model = 1;
  std::string text = write_slot(1, &slots[0], &slots[1], 0, &results, 2);
  const char *expected[] = {
      "REMARK    Docked ligand coordinates...",
      "REMARK    Solution 3, from model \"lig\", ID: 00abcdef1f",
      "REMARK    Energy  -1.235000e+02, RMS   2.25",
      "REMARK    Overlap Volume 10.2, Clash Volume 1.5",
  };
  for (const char *e : expected)
    EXPECT_NE(text.find(std::string(e) + "\n"), std::string::npos) << e;
  // An index at or past the count is no solution.
  EXPECT_EQ(write_slot(1, &slots[0], &slots[1], 0, &results, 3).find("Solution"),
            std::string::npos);
  delete_docking_solutions(&results);
}

// ---------------------------------------------------------------------------
// Placements

TEST_F(PdbWriteTest, MatrixSnapsNearZeroAndOne) {
  make_slot(&slots[0], 1, 1);
  rigid_transform frame = tf_rotz(std::acos(0.9999995));
  frame.m[0][3] = 1e-7;
  frame.m[1][3] = -3e-7;  // no "-0.000000e+00"
  frame.m[2][3] = 2.5;
  slots[0].pdb_frame = frame;
  std::vector<std::string> rows = lines_of(write_slot(0, &slots[0], nullptr, PDB_WRITE_MATRIX));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].substr(0, 15), "  1.000000e+00 ");
  EXPECT_EQ(rows[0].substr(45, 15), "  0.000000e+00 ");
  EXPECT_EQ(rows[1].substr(45, 15), "  0.000000e+00 ");
  EXPECT_EQ(rows[2], "  0.000000e+00   0.000000e+00   1.000000e+00   2.500000e+00 ");
  EXPECT_EQ(rows[3], "  0.000000e+00   0.000000e+00   0.000000e+00   1.000000e+00 ");
}

TEST_F(PdbWriteTest, PlacementLineIsTranslationAndEulerAngles) {
  make_slot(&slots[0], 1, 1);
  slots[0].pdb_frame = tf_tftf(tf_euler(0.3, 0.4, 0.5), tf_v({1, 2, 3}));
  EXPECT_EQ(write_slot(0, &slots[0], nullptr, PDB_WRITE_LINE),
            " 1.000000 2.000000 3.000000 0.300000 0.400000 0.500000\n");
}

// A receptor at the origin and a ligand at (30, 40, 0), set up for docking,
// with one solution that undoes the setup: no turn, separation 50 A.
static void dock_pair_with_one_solution(molecule_slot *slots, docking_results *results) {
  make_slot(&slots[0], 1, 1, {0, 0, 0}, "rec");
  make_slot(&slots[1], 2, 1, {30, 40, 0}, "lig");
  vok_model_setup_one(&slots[0]);
  vok_model_setup_one(&slots[1]);
  vok_model_setup_two(&slots[0], &slots[1], 0);
  *results = {};
  ASSERT_EQ(allocate_docking_solutions(results, 1), 1);
  results->n_solutions = 1;
  results->solutions[0].r12 = 50.0f;
  results->solutions[0].ligand_model = results->solutions[0].receptor_model = 1;
}

// Set up for docking, a ligand written with the solution that undoes the
// setup (no turn, separation equal to the centroids' distance) lands where
// its own file has it; an offset moves it along the line of centres.
TEST_F(PdbWriteTest, DockedLigandReturnsToItsFileCoordinates) {
  docking_results results;
  dock_pair_with_one_solution(slots, &results);
  for (int with_solution = 0; with_solution <= 1; with_solution++) {
    std::string text = write_slot(1, &slots[0], &slots[1], 0, &results, with_solution ? 0 : -1);
    std::vector<std::string> atoms = lines_of(text, "ATOM");
    ASSERT_EQ(atoms.size(), 3u);
    EXPECT_EQ(atoms[2].substr(30, 24), "  33.000  40.000   0.000") << with_solution;
  }
  // The receptor written alone stays in its own frame.
  EXPECT_EQ(lines_of(write_slot(0, &slots[0], &slots[1]), "ATOM")[1].substr(30, 24),
            "   1.500   0.000   0.000");
  delete_docking_solutions(&results);
}

// A docked complex used to label its one copy "Symmetry Matrix: 1"; the
// pose is written once, as copy 0, for either molecule of the solution.
TEST_F(PdbWriteTest, DockedComplexWritesOnlySymmetryCopyZero) {
  docking_results results;
  dock_pair_with_one_solution(slots, &results);
  struct copy_case {
    int role, solution;
    const char *matrices;  // the Symmetry Matrix lines, joined
  };
  const copy_case cases[] = {
      {0, 0, "REMARK    Symmetry Matrix: 0"},
      {1, 0, "REMARK    Symmetry Matrix: 0"},
      {1, -1, "REMARK    Symmetry Matrix: 1"},  // no solution: the default copy
  };
  for (const copy_case &c : cases) {
    SCOPED_TRACE(std::to_string(c.role) + " " + std::to_string(c.solution));
    std::string text = write_slot(c.role, &slots[0], &slots[1], 0, &results, c.solution);
    std::string matrices;
    for (const std::string &l : lines_of(text, "REMARK    Symmetry Matrix"))
      matrices += (matrices.empty() ? "" : "|") + l;
    EXPECT_EQ(matrices, c.matrices);
    EXPECT_EQ(lines_of(text, "ATOM").size(), 3u);
  }
  delete_docking_solutions(&results);
}

// ---------------------------------------------------------------------------
// Models and symmetry

TEST_F(PdbWriteTest, NmrModelsGetModelBlocks) {
  make_slot(&slots[0], 1, 3);
  std::string text = write_slot(0, &slots[0], nullptr);
  std::vector<std::string> models = lines_of(text, "MODEL"), ends = lines_of(text, "ENDMDL");
  ASSERT_EQ(models.size(), 3u);
  EXPECT_EQ(models[0], "MODEL       11 M1");
  EXPECT_EQ(models[2], "MODEL       13 M3");
  EXPECT_EQ(ends.size(), 3u);
  EXPECT_EQ(lines_of(text, "ATOM").size(), 9u);
  // A shown model writes that model alone, in its own block.
  slots[0].display_model = 2;
  text = write_slot(0, &slots[0], nullptr);
  EXPECT_EQ(lines_of(text, "MODEL"), std::vector<std::string>{"MODEL       12 M2"});
  EXPECT_EQ(lines_of(text, "ATOM").size(), 3u);
  EXPECT_EQ(lines_of(text, "ATOM")[0].substr(6, 5), "    1");  // numbered from its first atom
}

TEST_F(PdbWriteTest, CrystalCopiesIncludeTheAsymmetricUnit) {
  make_slot(&slots[0], 1, 1);
  mol_select(1);
  symmetry_table *t = mol_current()->symmetry;
  // Two SMTRY operators fill crystal slots 0 and 1 (the list was trimmed to
  // one slot when the store was finished).
  t->crystal = (rigid_transform *)vok_vm_mod(t->crystal, 2 * sizeof(rigid_transform));
  t->crystal[1] = tf_v({0, 0, 10});
  t->crystal_count = 1;
  std::string text = write_slot(0, &slots[0], nullptr, 0, nullptr, -1, 1, 1);
  EXPECT_NE(text.find("REMARK    Symmetry Type: Crystal\n"), std::string::npos);
  EXPECT_NE(text.find("REMARK    Symmetry Matrix: 0\n"), std::string::npos);
  EXPECT_NE(text.find("REMARK    Symmetry Matrix: 1\n"), std::string::npos);
  std::vector<std::string> atoms = lines_of(text, "ATOM");
  ASSERT_EQ(atoms.size(), 6u);
  EXPECT_EQ(atoms[0].substr(46, 8), "   0.000");
  EXPECT_EQ(atoms[3].substr(46, 8), "  10.000");
  EXPECT_EQ(mol_current()->symmetry_kind, 0);  // reset after writing
}

// ---------------------------------------------------------------------------
// Files, pipes and dumps

TEST_F(PdbWriteTest, FileWritersAndTheirFailures) {
  make_slot(&slots[0], 1, 1, {0, 0, 0}, "rec");
  make_slot(&slots[1], 2, 1, {5, 0, 0}, "lig");
  std::string both = scratch("both.pdb");
  EXPECT_EQ(vok_save_pdbs(both.c_str(), nullptr, &slots[0], &slots[1], -1, 0.0), 1);
  std::string text = slurp(both);
  EXPECT_EQ(text.find("REMARK    File generated by "), 0u);
  std::vector<std::string> atoms = lines_of(text, "ATOM");
  ASSERT_EQ(atoms.size(), 6u);
  EXPECT_EQ(atoms[3].substr(6, 5), "    4");  // the ligand numbers on
  // One box for both molecules, in both blocks.
  EXPECT_EQ(lines_of(text, "REMARK    Box_max: 8.000 0.000 0.000").size(), 2u);

  std::string models = scratch("models.pdb");
  file_stream *fs = save_model_open(models.c_str());
  ASSERT_NE(fs, nullptr);
  save_model_write(fs, nullptr, &slots[0], &slots[1], -1, 1, 0.0);
  save_model_write(fs, nullptr, &slots[0], &slots[1], -1, 2, 0.0);
  EXPECT_EQ(save_model_close(fs), 1);
  text = slurp(models);
  EXPECT_EQ(lines_of(text, "MODEL        2").size(), 1u);
  EXPECT_EQ(lines_of(text, "ENDMDL").size(), 2u);

  message_capture m;
  EXPECT_EQ(vok_save_pdb("/nonexistent/dir/x.pdb", nullptr, 0, &slots[0], &slots[1], -1, 0, 0.0), 0);
  EXPECT_NE(m.text().find("*Error* Failed to write PDB file: /nonexistent/dir/x.pdb.\n** ["),
            std::string::npos);
  // A file that opens but cannot be written: the closing flush fails.
  if (access("/dev/full", W_OK) == 0) {
    m.clear();
    EXPECT_EQ(vok_save_pdb("/dev/full", nullptr, 0, &slots[0], &slots[1], -1, 0, 0.0), 0);
    EXPECT_EQ(m.text(), std::string("*Error* Failed to write PDB file: /dev/full.\n** [") + strerror(ENOSPC) + "]\n");
  }
  // An unloaded slot writes nothing, not even a file.
  std::string none = scratch("none.pdb");
  unlink(none.c_str());
  EXPECT_EQ(vok_save_pdb(none.c_str(), nullptr, 1, &slots[0], &slots[2], -1, 0, 0.0), 0);
  EXPECT_NE(access(none.c_str(), F_OK), 0);
}

TEST_F(PdbWriteTest, PipeWritesThroughTheProgram) {
  make_slot(&slots[0], 1, 1);
  std::string out = scratch("piped.pdb");
  unlink(out.c_str());
  // The pipe is closed without waiting for the program: the sink writes into
  // a FIFO, whose end of file is the program closing it.
  ASSERT_EQ(mkfifo(out.c_str(), 0600), 0);
  setenv("VOK_PIPE_OUT", out.c_str(), 1);
  pipe_molecules(nullptr, &slots[0], &slots[1], VOK_TEST_DATA "/pipe_sink.sh", -1, 0,
                 tf_v({0, 0, 1}), 0.0);
  std::string text = read_fifo(out);
  std::vector<std::string> atoms = lines_of(text, "ATOM");
  ASSERT_EQ(atoms.size(), 3u);
  EXPECT_EQ(atoms[0].substr(30, 24), "   0.000   0.000   1.000");  // in the given frame
}

TEST_F(PdbWriteTest, DensityDump) {
  make_slot(&slots[0], 1, 1);
  std::string path = scratch("dump.txt");
  message_capture m;
  dump_molecule(&slots[0], path.c_str());
  EXPECT_NE(m.text().find("No density coefficients to dump.\n"), std::string::npos);
  const int N = 2, n = 5;  // N(N+1)(2N+1)/6
  slots[0].shape_order = N;
  slots[0].elec_order = 1;  // built lower: its vectors hold one value
  model_coeffs &c = slots[0].models[0].coeffs;
  for (int v = 0; v < 2; v++) {
    c.shape[v] = (double *)vok_vm_get_0(sizeof(double) * n);
    for (int i = 0; i < n; i++) c.shape[v][i] = 0.5 * (v * n + i);
    c.elec[v] = (double *)vok_vm_get_0(sizeof(double));
  }
  dump_molecule(&slots[0], path.c_str());
  std::vector<std::string> rows = lines_of(slurp(path));
  ASSERT_EQ(rows.size(), 1u + 2 * n);
  EXPECT_EQ(rows[0], "2");
  EXPECT_EQ(rows[10], "  4.5000000000");
  EXPECT_NE(m.text().find("Dumping density coefficients to " + path), std::string::npos);
  EXPECT_NE(m.text().find("not dumped"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Round trips of real files

// Per-atom and per-residue content of the current store.
struct store_view {
  std::vector<std::string> atoms;  // name, alt, kind, residue, number, chain, model
  std::vector<point3> points;
  std::vector<std::string> models;  // id and label
  int residues = 0;
};

store_view view_store() {
  store_view v;
  int chains, atoms, bonds;
  mol_structure(&chains, &v.residues, &atoms, &bonds);
  for (int i = 0; i < atoms; i++) {
    char chain[2], number[6], name[5], resname[5], resnum[6];
    mol_atom_id(i, chain, number, name);
    mol_residue_name(mol_atom_residue(i), resname, resnum);
    char kind = mol_atom_hetatm(i);
    if (kind == 'a') kind = 'H';  // read back, a leading HETATM group keeps its kind byte
    v.atoms.push_back(std::string(mol_atom_ename(i)) + "|" + mol_atom_altatm(i) + "|" + kind + "|" +
                      resname + "|" + number + "|" + chain + "|" +
                      std::to_string(mol_atom_model(i)));
    v.points.push_back(mol_atom_basept(i));
  }
  for (int m = 1; m <= mol_models(); m++)
    v.models.push_back(std::to_string(mol_model_id(m)) + ":" + mol_model_label(m));
  return v;
}

int ter_residues() {
  int chains, residues, atoms, bonds, n = 0;
  mol_structure(&chains, &residues, &atoms, &bonds);
  for (int r = 0; r < residues; r++) {
    char name[5], number[6];
    mol_residue_name(r, name, number);
    n += strcmp(name, "ter") == 0;
  }
  return n;
}

// Insertion codes and alternate locations, as in antibody numbering and
// refined crystal structures: 52, 52A, 52B, the second location of a side
// chain kept disabled, and a TER record.
TEST_F(PdbWriteTest, InsertionCodesAndAlternateLocationsReadBack) {
  std::string pdb = atom("ATOM", 1, " N  ", "SER", 'H', "52", 1, 0, 0) +
                    atom("ATOM", 2, " CA ", "SER", 'H', "52", 2, 0, 0) +
                    atom("ATOM", 3, " OG ", "SER", 'H', "52", 2, 1, 0, 'A', 0.6) +
                    atom("ATOM", 4, " OG ", "SER", 'H', "52", 2, -1, 0, 'B', 0.4) +
                    atom("ATOM", 5, " N  ", "GLY", 'H', "52A", 3, 0, 0) +
                    atom("ATOM", 6, " CA ", "GLY", 'H', "52A", 4, 0, 0) +
                    atom("ATOM", 7, " N  ", "GLY", 'H', "52B", 5, 0, 0) +
                    ter(8, "GLY", 'H', "52B") + "END\n";
  std::string in = scratch("inscodes.pdb"), out = scratch("inscodes_written.pdb");
  {
    std::ofstream f(in);
    f << pdb;
  }
  ASSERT_EQ(open_molecule(&slots[0], 0, 1, in.c_str()), 1);
  vok_model_setup_one(&slots[0]);
  store_view before = view_store();
  vok_save_pdb(out.c_str(), nullptr, 0, &slots[0], nullptr, -1, 0, 0.0);
  ASSERT_EQ(mol_open(2, out.c_str()), 2);
  store_view after = view_store();
  EXPECT_EQ(after.atoms, before.atoms);
  EXPECT_EQ(after.residues, before.residues);
  std::string text = slurp(out);
  EXPECT_EQ(lines_of(text, "ATOM      6  CA  GLY H  52A").size(), 1u);
  EXPECT_EQ(lines_of(text, "ATOM      4  OG BSER H  52 ").size(), 1u);
  EXPECT_EQ(lines_of(text, "TER").size(), 1u);
  mol_close(2);
}

// Writing before any docking set-up: the slot's docking frame starts as the
// file's own, so the atoms come out where the file put them (not at 0,0,0).
TEST_F(PdbWriteTest, WritingStraightAfterOpeningKeepsTheCoordinates) {
  std::string in = scratch("fresh.pdb"), out = scratch("fresh_written.pdb");
  {
    std::ofstream f(in);
    f << atom("ATOM", 1, " N  ", "GLY", 'A', "1", 11.5, -3.25, 7, ' ', 1.0) +
             atom("ATOM", 2, " CA ", "GLY", 'A', "1", 12.5, -2.5, 7.75, ' ', 1.0) + "END\n";
  }
  ASSERT_EQ(open_molecule(&slots[0], 0, 1, in.c_str()), 1);
  vok_save_pdb(out.c_str(), nullptr, 0, &slots[0], nullptr, -1, 0, 0.0);
  std::vector<std::string> ca = lines_of(slurp(out), "ATOM      2  CA  GLY A   1");
  ASSERT_EQ(ca.size(), 1u);
  EXPECT_EQ(ca[0].substr(30, 24), "  12.500  -2.500   7.750");
}

// tests/molecule/data/pdb_write_counts.txt comes from
// tools/make_pdb_write_oracle.py: Biopython, gemmi and Open Babel counting the
// files this test writes (into the build tree). Vok's store holds each TER
// record as a residue "ter" with one pseudo-atom, which those readers do not
// count; every other atom, alternate locations and added hydrogens included,
// is a record of the file.
struct oracle_counts {
  int bio_models, bio_residues, bio_atoms, gemmi_models, gemmi_residues, gemmi_atoms, obabel_atoms;
};

std::map<std::string, oracle_counts> read_oracle() {
  std::map<std::string, oracle_counts> out;
  std::ifstream in(VOK_TEST_DATA "/pdb_write_counts.txt");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream w(line);
    std::string name;
    oracle_counts c;
    w >> name >> c.bio_models >> c.bio_residues >> c.bio_atoms >> c.gemmi_models >>
        c.gemmi_residues >> c.gemmi_atoms >> c.obabel_atoms;
    out[name] = c;
  }
  return out;
}

// Real files: a single chain (1PPE_l_u), a complex split by TER records
// (1PPE_target), waters after the chain (1ubq), ten NMR models (1d3z), and
// alternate locations with sugars and an ion filed under other chains (7DDO).
TEST_F(PdbWriteTest, ExamplesReadBackAlikeHereAndInIndependentReaders) {
  const char *files[] = {
      "examples/1PPE/1PPE_l_u.pdb",      "examples/1PPE/1PPE_target.pdb",
      "tests/molecule/data/1ubq.pdb",    "tests/molecule/data/1d3z.pdb.bz2",
      "tests/molecule/data/7DDO.pdb.gz",
  };
  std::map<std::string, oracle_counts> oracle = read_oracle();
  std::string dir = scratch_path("written");
  mkdir(dir.c_str(), 0755);
  for (const char *file : files) {
    SCOPED_TRACE(file);
    std::string name = std::string(vok_rootname(file)) + ".pdb", out = dir + "/" + name;
    ASSERT_EQ(open_molecule(&slots[0], 0, 1, (std::string(VOK_SOURCE_DIR "/") + file).c_str()), 1);
    vok_model_setup_one(&slots[0]);
    store_view before = view_store();
    int ters = ter_residues();
    vok_save_pdb(out.c_str(), nullptr, 0, &slots[0], &slots[1], -1, 0, 0.0);

    ASSERT_EQ(mol_open(2, out.c_str()), 2);
    store_view after = view_store();
    EXPECT_EQ(after.models, before.models);
    EXPECT_EQ(after.residues, before.residues);
    ASSERT_EQ(after.atoms.size(), before.atoms.size());
    for (size_t i = 0; i < before.atoms.size(); i++) {
      ASSERT_EQ(after.atoms[i], before.atoms[i]) << "atom " << i;
      ASSERT_NEAR(after.points[i].x, before.points[i].x, 5e-4) << "atom " << i;
      ASSERT_NEAR(after.points[i].y, before.points[i].y, 5e-4) << "atom " << i;
      ASSERT_NEAR(after.points[i].z, before.points[i].z, 5e-4) << "atom " << i;
    }

    auto it = oracle.find(name);
    if (it == oracle.end()) {
      ADD_FAILURE() << "no oracle line for " << name;
      continue;
    }
    const oracle_counts &c = it->second;
    int models = (int)before.models.size();
    int residues = before.residues - ters, atoms = (int)before.atoms.size() - ters;
    const int expected[] = {models, residues, atoms, models, residues, atoms, atoms};
    const int found[] = {c.bio_models,     c.bio_residues, c.bio_atoms,   c.gemmi_models,
                         c.gemmi_residues, c.gemmi_atoms,  c.obabel_atoms};
    const char *what[] = {"Biopython models", "Biopython residues", "Biopython atoms",
                          "gemmi models",     "gemmi residues",     "gemmi atoms",
                          "Open Babel atoms"};
    for (int k = 0; k < 7; k++) EXPECT_EQ(found[k], expected[k]) << what[k];
    mol_close(2);
  }
}

}  // namespace
