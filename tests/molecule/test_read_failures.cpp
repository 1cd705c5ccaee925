// Structure files that cannot be read to their end: a .gz or .bz2 file cut
// short, an SD file cut inside a record, an endless device of NUL bytes, a
// file of NUL bytes, a NUL block inside a real file. Each once loaded what
// came before the failure (half a receptor, said "Loaded" after the error)
// or read the device for ever. Now each loads nothing, names the file and
// the line, and the slot keeps the molecule it had; a FIFO delivering a real
// file still loads, and so does a file with a stray NUL byte or a
// byte-order mark.
//
// The fixtures are made at test time from the bundled examples and from the
// SD fixtures of this folder (data/README.md); where a cut compressed file
// stops is found with zlib and libbz2 themselves (vok_test_packed.h).
#include "../runtime/vok_capture.h"
#include "reader_child.h"
#include "vok_mol.h"
#include "vok_molecule.h"
#include "vok_test_packed.h"
#include "vok_test_util.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const std::string kReceptor = VOK_SOURCE_DIR "/examples/1PPE/1PPE_r_u.pdb";
const std::string kLigand = VOK_SOURCE_DIR "/examples/1PPE/1PPE_l_u.pdb";
const std::string kLigandSd = VOK_TEST_DATA "/1ppe_l_u.sdf";
const std::string kLigandsSd = VOK_TEST_DATA "/7ddo_ligands.sdf";

// The atoms (TER pseudo-atoms included) of a file in the store, as
// data/pdb_counts.txt gives them from an independent reader.
int oracle_atoms(const std::string &relative) {
  std::ifstream in(VOK_TEST_DATA "/pdb_counts.txt");
  std::string path;
  int models, residues, atoms;
  for (std::string line; std::getline(in, line);) {
    std::istringstream row(line);
    if (row >> path >> models >> residues >> atoms && path == relative) return atoms;
  }
  return -1;
}

// The atoms of the first record of an SD fixture, as data/sdf_counts.txt
// gives them from Open Babel.
int sdf_oracle_atoms(const std::string &file) {
  std::ifstream in(VOK_TEST_DATA "/sdf_counts.txt");
  std::string name;
  int record, atoms;
  for (std::string line; std::getline(in, line);) {
    std::istringstream row(line);
    if (row >> name >> record >> atoms && name == file && record == 1) return atoms;
  }
  return -1;
}

int slot_atoms(const molecule_slot &slot) {
  mol_select(slot.store);
  int atoms = 0;
  mol_structure(nullptr, nullptr, &atoms, nullptr);
  return atoms;
}

// The first n lines of text.
std::string first_lines(const std::string &text, int n) {
  size_t at = 0;
  for (int k = 0; k < n && at != std::string::npos; k++) at = text.find('\n', at) + 1;
  return text.substr(0, at);
}

// What opening `path` into the receptor slot did, over the receptor that
// was opened there first.
struct reopen {
  bool finished = false;  // the open returned before the deadline
  int first = -1, returned = -1;
  int atoms_before = -1, atoms_after = -1;
  std::string file_after;  // the slot's file afterwards
  std::string said;        // what the second open said
};

reopen open_over_receptor(const std::string &path) {
  child_said c = run_reader_in_child([&] {
    message_capture m;
    if (!vok_molecule_slots()) return std::string("no slots");
    molecule_slot &slot = molecule[0];
    int first = open_molecule(&slot, 0, 1, kReceptor.c_str());
    int before = slot_atoms(slot);
    m.clear();
    int returned = open_molecule(&slot, 0, 1, path.c_str());
    std::ostringstream out;
    out << first << ' ' << returned << ' ' << before << ' ' << slot_atoms(slot) << '\n'
        << slot.file_name << '\n'
        << m.text();
    return out.str();
  });
  reopen r;
  r.finished = c.finished;
  std::istringstream in(c.text);
  in >> r.first >> r.returned >> r.atoms_before >> r.atoms_after;
  in.ignore(1);
  std::getline(in, r.file_after);
  r.said.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return r;
}

std::string failed_read(const std::string &path, const std::string &why) {
  return "*Error* Failed to read " + path + ".\n** [" + why + "]\n";
}

std::string not_loaded(const char *kind, const std::string &path, int line) {
  return "*Error* " + std::string(kind) + " file " + path + " not loaded: reading failed at line " +
         std::to_string(line) + ".\n";
}

struct bad_file {
  const char *name;
  std::string path;
  std::vector<std::string> said;  // in this order
};

// The files that must load nothing, made once per test program.
std::vector<bad_file> bad_files() {
  const std::string pdb = slurp(kReceptor), sd = slurp(kLigandSd), sds = slurp(kLigandsSd);
  std::vector<bad_file> files;

  // As a download or a copy that stopped part way leaves them.
  std::string gz = gzip_bytes(pdb).substr(0, 20000);
  std::string gz_path = scratch_file("cut.pdb.gz", gz);
  files.push_back({"a .gz file cut short", gz_path,
                   {failed_read(gz_path, "unexpected end of file"),
                    not_loaded("PDB", gz_path, packed_lines_left(gz, packed_gzip) + 1)}});
  // Blocks of 100,000 bytes: the cut falls in the second block, and the
  // first reads before the library finds the end missing. Its reader drops
  // what the failing call had decoded, so the line named lies somewhere in
  // the first block, not just after it.
  std::string bz = bzip2_bytes(pdb, 1);
  bz = bz.substr(0, bz.size() * 9 / 10);
  std::string bz_path = scratch_file("cut.pdb.bz2", bz);
  files.push_back({"a .bz2 file cut short", bz_path,
                   {failed_read(bz_path, "compressed file ends unexpectedly"),
                    "*Error* PDB file " + bz_path + " not loaded: reading failed at line "}});
  std::string sdgz = gzip_bytes(sds);
  sdgz = sdgz.substr(0, sdgz.size() / 2);
  std::string sdgz_path = scratch_file("cut.sdf.gz", sdgz);
  files.push_back({"an SD .gz file cut short", sdgz_path,
                   {failed_read(sdgz_path, "unexpected end of file"),
                    not_loaded("SDF", sdgz_path, packed_lines_left(sdgz, packed_gzip) + 1)}});

  // A plain SD file cut inside its only record: the counts line promised 437
  // atoms and 442 bonds.
  const std::string cut_record = "*Error* SDF file %s not loaded: the record from line 1 is cut "
                                 "short by the end of the file.\n";
  auto sd_cut = [&](const char *name, const char *file, const std::string &text) {
    std::string path = scratch_file(file, text);
    std::string said = cut_record;
    said.replace(said.find("%s"), 2, path);
    files.push_back({name, path, {said}});
  };
  sd_cut("an SD file cut after an atom line", "cut_atoms.sdf", first_lines(sd, 40));
  sd_cut("an SD file cut inside an atom line", "cut_in_line.sdf",
         first_lines(sd, 40) + "    4.7580    2.7400   -2.2");
  sd_cut("an SD file cut inside the bond block", "cut_bonds.sdf", first_lines(sd, 4 + 437 + 100));

  // Bytes that are not text at all.
  for (const char *device : {"/dev/zero", "/dev/full"})
    files.push_back({device, device,
                     {failed_read(device, "line 1 starts with a NUL byte: not text"),
                      not_loaded("PDB", device, 1)}});
  std::string zeros(4096, '\0');
  std::string nul_pdb = scratch_file("zeros.pdb", zeros);
  files.push_back({"a PDB file of NUL bytes", nul_pdb,
                   {failed_read(nul_pdb, "line 1 starts with a NUL byte: not text"),
                    not_loaded("PDB", nul_pdb, 1)}});
  std::string nul_sd = scratch_file("zeros.sdf", zeros);
  files.push_back({"an SD file of NUL bytes", nul_sd,
                   {failed_read(nul_sd, "line 1 starts with a NUL byte: not text"),
                    "*Error* No molecule found in SDF file: " + nul_sd + "\n"}});
  // A block of NULs where line 500 was, as a crash can leave in a file
  // being written: the rest of the file reads, but it is not the file.
  std::string holed = first_lines(pdb, 499) + zeros + "\n" + pdb.substr(first_lines(pdb, 500).size());
  std::string holed_path = scratch_file("holed.pdb", holed);
  files.push_back({"a PDB file with NUL bytes for a line", holed_path,
                   {failed_read(holed_path, "line 500 starts with a NUL byte: not text"),
                    not_loaded("PDB", holed_path, 500)}});
  return files;
}

// A receptor in the slot, then a file that cannot be read to its end: the
// open fails with the file and the line, and the slot keeps its molecule.
TEST(ReadFailures, ACutOrEndlessFileLoadsNothingAndTheSlotKeepsItsMolecule) {
  const int receptor_atoms = oracle_atoms("examples/1PPE/1PPE_r_u.pdb");
  ASSERT_GT(receptor_atoms, 0);
  for (const bad_file &f : bad_files()) {
    SCOPED_TRACE(f.name);
    reopen r = open_over_receptor(f.path);
    EXPECT_TRUE(r.finished) << "the open did not return";
    if (!r.finished) continue;
    ASSERT_EQ(r.first, 1);
    EXPECT_EQ(r.atoms_before, receptor_atoms);
    EXPECT_EQ(r.returned, 0) << r.said;
    EXPECT_EQ(r.atoms_after, receptor_atoms);
    EXPECT_EQ(r.file_after, kReceptor);
    size_t at = 0;
    for (const std::string &s : f.said) {
      size_t found = r.said.find(s, at);
      EXPECT_NE(found, std::string::npos) << "missing, or out of order: " << s << "\nin:\n" << r.said;
      if (found != std::string::npos) at = found + s.size();
    }
    EXPECT_EQ(r.said.find("Loaded PDB file: " + f.path), std::string::npos) << r.said;
  }
}

// The fixtures above are cut where half a molecule would load: the readable
// part holds atoms, and the same bytes whole load in full.
TEST(ReadFailures, WholeCompressedFilesAndAFifoLoadInFull) {
  const std::string pdb = slurp(kReceptor);
  const int receptor_atoms = oracle_atoms("examples/1PPE/1PPE_r_u.pdb");
  EXPECT_GT(packed_lines_left(bzip2_bytes(pdb, 1).substr(0, bzip2_bytes(pdb, 1).size() * 9 / 10),
                              packed_bzip2),
            1000);
  EXPECT_GT(packed_lines_left(gzip_bytes(pdb).substr(0, 20000), packed_gzip), 900);
  const std::string gz = scratch_file("whole.pdb.gz", gzip_bytes(pdb));
  const std::string bz = scratch_file("whole.pdb.bz2", bzip2_bytes(pdb, 1));
  for (const std::string &path : {gz, bz}) {
    SCOPED_TRACE(path);
    reopen r = open_over_receptor(path);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.returned, 1) << r.said;
    EXPECT_EQ(r.atoms_after, receptor_atoms);
    EXPECT_EQ(r.said.find("*Error*"), std::string::npos) << r.said;
  }

  // Users pipe files in: a FIFO delivering the receptor is read as the file.
  const std::string fifo = scratch_path("receptor_fifo.pdb");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  child_run writer = child_start([&](child_ends) {
    int fd = open(fifo.c_str(), O_WRONLY);  // waits for the reader
    if (fd < 0) _exit(1);
    bool whole = write(fd, pdb.data(), pdb.size()) == (ssize_t)pdb.size();
    close(fd);
    _exit(whole ? 0 : 2);
  });
  reopen r = open_over_receptor(fifo);
  // Once the reader has read to the end, the writer is done; a reader that
  // never opened the FIFO leaves it waiting, and it is killed.
  int written = exit_code(child_finish(writer, r.finished && r.returned == 1 ? 30.0 : 0.0));
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.returned, 1) << r.said;
  EXPECT_EQ(r.atoms_after, receptor_atoms);
  EXPECT_EQ(r.file_after, fifo);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(r.said.find("*Error*"), std::string::npos) << r.said;
}

// A stray NUL byte, as a hand edit or an editor leaves one, and a UTF-8
// byte-order mark: the NUL files were refused whole ("reading failed at line
// N"), and the mark hid the first ATOM record. Now each loads every atom of
// the clean file, as an independent reader (Biopython for the PDB file, Open
// Babel for the SD file) finds them: a NUL ends its line's text, padding
// after the last line is ignored, and the mark at the file's start is
// dropped.
TEST(ReadFailures, AStrayNulByteOrAByteOrderMarkLoadsEveryAtom) {
  const std::string pdb = slurp(kLigand), sd = slurp(kLigandSd), nul(1, '\0');
  const int ligand_atoms = oracle_atoms("examples/1PPE/1PPE_l_u.pdb");
  const int sd_atoms = sdf_oracle_atoms("1ppe_l_u.sdf");
  ASSERT_GT(ligand_atoms, 0);
  ASSERT_GT(sd_atoms, 0);
  // The 80 columns of the tenth line, an ATOM record; its newline follows.
  const size_t column_81 = first_lines(pdb, 9).size() + 80;
  ASSERT_EQ(pdb.compare(column_81 - 80, 6, "ATOM  "), 0);
  ASSERT_EQ(pdb[column_81], '\n');
  const std::string pad(512, '\0');
  const struct {
    const char *name;
    std::string file, text;
    int atoms;
  } files[] = {
      {"a NUL inside a REMARK", "remark_nul.pdb", "REMARK   1 CHECKED" + nul + " BY HAND\n" + pdb,
       ligand_atoms},
      {"a NUL just past column 80 of an ATOM line", "column81_nul.pdb",
       pdb.substr(0, column_81) + nul + pdb.substr(column_81), ligand_atoms},
      {"512 NUL bytes of padding after END", "padded.pdb", pdb + pad, ligand_atoms},
      {"a byte-order mark before the first ATOM line", "marked.pdb", "\xEF\xBB\xBF" + pdb,
       ligand_atoms},
      {"an SD file padded with NUL bytes", "padded.sdf", sd + pad, sd_atoms},
  };
  for (const auto &f : files) {
    SCOPED_TRACE(f.name);
    const std::string path = scratch_file(f.file, f.text);
    reopen r = open_over_receptor(path);
    ASSERT_TRUE(r.finished) << "the open did not return";
    EXPECT_EQ(r.returned, 1) << r.said;
    EXPECT_EQ(r.atoms_after, f.atoms) << r.said;
    EXPECT_EQ(r.file_after, path);
    EXPECT_EQ(r.said.find("*Error*"), std::string::npos) << r.said;
  }
}

}  // namespace
