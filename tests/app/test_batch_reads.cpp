// Batch runs of the built program given files that cannot be read to their
// end. A cut .gz receptor once said "Failed to read" and then "Loaded" half
// of it, which SAVE_RECEPTOR wrote and a docking would have used; OPEN_RECEPTOR
// /dev/zero, OPEN_COMPLEX /dev/full, OPEN_DATA /dev/full, -e /dev/zero and
// RUN_MACRO /dev/zero read for ever. Now each is an error naming the file and
// the line, the run ends with status 1, and the slot (or the atom table, or
// the macro queue) keeps what it had; a FIFO delivering a real file loads.
// A stray NUL byte piped into standard input once ended it there: now that
// one line is refused and the next runs. A macro saved with a byte-order
// mark failed its first line as an unknown keyword: now the mark at the
// start of a macro is dropped.
#include "vok_test_packed.h"
#include "vok_test_util.h"
#include "../runtime/vok_child.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

const std::string kReceptor = std::string(VOK_SOURCE_DIR) + "/examples/1PPE/1PPE_r_u.pdb";
const std::string kLigand = std::string(VOK_SOURCE_DIR) + "/examples/1PPE/1PPE_l_u.pdb";
const std::string kComplex = std::string(VOK_SOURCE_DIR) + "/examples/1PPE/1PPE_target.pdb";
const std::string kLigandSd = std::string(VOK_SOURCE_DIR) + "/tests/molecule/data/1ppe_l_u.sdf";

// The process's scratch directory, the runs' working directory.
std::string work_dir() { return std::filesystem::path(scratch_path("x")).parent_path().string(); }

// vok -noexec ARGS with the text as its standard input (so a batch run), an
// empty start-up macro, in the scratch directory.
child_run start_vok(const std::vector<std::string> &args, const std::string &input) {
  const std::string startup = scratch_file("startup.mac", "# nothing\n");
  const std::string in = scratch_file("stdin.mac", input);
  return child_start([=](child_ends) {
    int fd = open(in.c_str(), O_RDONLY);
    if (fd < 0 || dup2(fd, 0) < 0 || chdir(work_dir().c_str()) != 0) _exit(126);
    setenv("VOK_STARTUP", startup.c_str(), 1);
    unsetenv("VOK_CPUS");
    std::vector<char *> argv = {(char *)"vok", (char *)"-noexec"};
    for (const std::string &a : args) argv.push_back((char *)a.c_str());
    argv.push_back(nullptr);
    execv(VOK_BINARY_DIR "/vok", argv.data());
    _exit(127);
  });
}

// The atom records of a PDB file, in order.
std::vector<std::string> atom_records(const std::string &path) {
  std::vector<std::string> atoms;
  std::istringstream in(slurp(path));
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, 6, "ATOM  ") == 0 || line.compare(0, 6, "HETATM") == 0) atoms.push_back(line);
  return atoms;
}

// The first n lines of text.
std::string first_lines(const std::string &text, int n) {
  size_t at = 0;
  for (int k = 0; k < n && at != std::string::npos; k++) at = text.find('\n', at) + 1;
  return text.substr(0, at);
}

// Opens the good file, saves it, opens the bad one over it, saves again: the
// two saves must hold the same atoms.
std::string reopen_macro(const char *slot, const std::string &good, const std::string &bad,
                         const std::string &tag) {
  return std::string("OPEN_") + slot + " " + good + "\nSAVE_" + slot + " " + tag + "_before.pdb\n" +
         "OPEN_" + slot + " " + bad + "\nSAVE_" + slot + " " + tag + "_after.pdb\n";
}

// Writes text into the FIFO at path from a child, which waits for a reader.
child_run feed_fifo(const std::string &path, const std::string &text) {
  return child_start([=](child_ends) {
    int fd = open(path.c_str(), O_WRONLY);
    if (fd < 0) _exit(1);
    bool whole = write(fd, text.data(), text.size()) == (ssize_t)text.size();
    close(fd);
    _exit(whole ? 0 : 2);
  });
}

}  // namespace

TEST(BatchReads, AFileThatCannotBeReadIsRefusedAndTheSlotKeepsItsMolecule) {
  const std::string dir = work_dir();
  const std::string pdb = slurp(kReceptor);
  const std::string whole_gz = scratch_file("whole.pdb.gz", gzip_bytes(pdb));
  const std::string cut_gz = scratch_file("cut.pdb.gz", gzip_bytes(pdb).substr(0, 20000));
  // Blocks of 100,000 bytes, cut in the second: the first still reads.
  const std::string bz = bzip2_bytes(pdb, 1);
  const std::string cut_bz = scratch_file("cut.pdb.bz2", bz.substr(0, bz.size() * 9 / 10));
  const std::string cut_sd = scratch_file("cut.sdf", first_lines(slurp(kLigandSd), 40));
  const std::string holed_mac =
      scratch_file("holed.mac", "OPEN_RECEPTOR " + kReceptor + "\n" + std::string(8, '\0') +
                                    "\nSAVE_RECEPTOR " + dir + "/holed.pdb\n");
  const std::string fifo = scratch_path("fifo.pdb");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string nul = "line 1 starts with a NUL byte: not text]\n";
  const std::string mark = "\xEF\xBB\xBF", stray(1, '\0');
  const std::string open_ligand = "OPEN_LIGAND " + kLigand + "\n";
  const std::string loaded_ligand = "Loaded PDB file: " + kLigand + ", ";
  const std::string stray_mac = scratch_file(
      "stray.mac", "OPEN_RECEPTOR " + kReceptor + "\nOPEN_LIGAND " + kLigand + stray + "\n");
  const std::string marked_mac = scratch_file("marked.mac", mark + open_ligand);
  const std::string marked_later_mac =
      scratch_file("marked_later.mac", open_ligand + mark + "OPEN_RECEPTOR " + kReceptor + "\n");

  struct read_case {
    const char *name;
    std::vector<std::string> args;  // after -noexec
    std::string input;              // standard input
    int status;
    std::vector<std::string> said;
    std::vector<std::string> not_said = {};
    std::string tag = "";        // TAG_before.pdb and TAG_after.pdb hold the same atoms
    std::string no_file = "";    // must not exist afterwards
    bool feed_fifo = false;      // the receptor arrives through the FIFO
  };
  const read_case cases[] = {
      {"a cut .gz receptor", {}, reopen_macro("RECEPTOR", whole_gz, cut_gz, "gz"), 1,
       {"*Error* Failed to read " + cut_gz + ".\n** [unexpected end of file]\n",
        "*Error* PDB file " + cut_gz + " not loaded: reading failed at line "},
       {"Loaded PDB file: " + cut_gz}, "gz"},
      {"a cut .bz2 receptor", {}, reopen_macro("RECEPTOR", whole_gz, cut_bz, "bz2"), 1,
       {"*Error* Failed to read " + cut_bz + ".\n** [compressed file ends unexpectedly]\n",
        "*Error* PDB file " + cut_bz + " not loaded: reading failed at line "},
       {"Loaded PDB file: " + cut_bz}, "bz2"},
      {"a cut SD ligand", {}, reopen_macro("LIGAND", kLigand, cut_sd, "sd"), 1,
       {"*Error* SDF file " + cut_sd + " not loaded: the record from line 1 is cut short by the "
        "end of the file.\n"},
       {}, "sd"},
      {"/dev/zero as the receptor", {}, reopen_macro("RECEPTOR", kReceptor, "/dev/zero", "zero"), 1,
       {"*Error* Failed to read /dev/zero.\n** [" + nul,
        "*Error* PDB file /dev/zero not loaded: reading failed at line 1.\n"},
       {}, "zero"},
      {"/dev/full as the complex", {}, reopen_macro("COMPLEX", kComplex, "/dev/full", "full"), 1,
       {"*Error* Failed to read /dev/full.\n** [" + nul,
        "*Error* PDB file /dev/full not loaded: reading failed at line 1.\n"},
       {}, "full"},
      // The atom types in use stay: the receptor opened next is typed whole.
      {"OPEN_DATA /dev/full", {}, "OPEN_DATA /dev/full\nOPEN_RECEPTOR " + kReceptor + "\n", 1,
       {"*Error* Failed to read /dev/full.\n** [" + nul,
        "*Error* Data file /dev/full not loaded: reading failed at line 1.\n",
        "Loaded PDB file: " + kReceptor + ", (223 residues, 2092 atoms, 1 models)\n"},
       {"unknown atom"}},
      // A macro that cannot be read whole is refused with the one reason
      // the read gave, naming the kind of file (once a second error
      // followed, "Failed to open macro file" with "** [Input/output error]").
      {"-e /dev/zero", {"-e", "/dev/zero"}, "", 1, {"*Error* Failed to read macro file: /dev/zero.\n** [" + nul},
       {"Failed to open", "Input/output"}},
      {"RUN_MACRO /dev/zero", {}, "RUN_MACRO /dev/zero\n", 1,
       {"*Error* Failed to read macro file: /dev/zero.\n** [" + nul},
       {"Failed to open", "Input/output"}},
      {"-e a folder", {"-e", dir}, "", 1, {"*Error* Failed to read macro file: " + dir + ".\n** [Is a directory]\n"},
       {"Failed to open", "Input/output"}},
      {"RUN_MACRO a folder", {}, "RUN_MACRO " + dir + "\n", 1,
       {"*Error* Failed to read macro file: " + dir + ".\n** [Is a directory]\n"}, {"Failed to open", "Input/output"}},
      {"a macro that cannot be opened", {"-e", dir + "/none.mac"}, "", 1,
       {"*Error* Failed to open macro file: " + dir + "/none.mac\n** [No such file or directory]\n"}},
      // Half a macro is not the macro: none of its lines runs.
      {"a macro with a line of NUL bytes", {"-e", holed_mac}, "", 1,
       {"*Error* Failed to read macro file: " + holed_mac + ".\n** [line 2 holds a NUL byte: not text]\n"},
       {"Loaded PDB file", "Failed to open", "Input/output"}, "", dir + "/holed.pdb"},
      // The stream alone would hand out the line cut at its NUL.
      {"a macro with a NUL after a keyword's value", {"-e", stray_mac}, "", 1,
       {"*Error* Failed to read macro file: " + stray_mac + ".\n** [line 2 holds a NUL byte: not text]\n"},
       {"Loaded PDB file"}},
      {"standard input with a NUL in its first line", {},
       "OPEN_COMPLEX " + kComplex + stray + "x\n" + open_ligand, 1,
       {"*Error* Line 1 of macro stdin: the line holds a NUL byte: it is not run.\n", loaded_ligand},
       {"Loaded PDB file: " + kComplex}},
      {"standard input of NUL bytes", {}, std::string(4096, '\0'), 1,
       {"*Error* Failed to read stream.\n** [" + nul}},
      {"a macro with a byte-order mark", {"-e", marked_mac}, "", 0, {loaded_ligand}, {"*Error*"}},
      {"standard input with a byte-order mark", {}, mark + open_ligand, 0, {loaded_ligand},
       {"*Error*"}},
      {"a byte-order mark after the first line", {"-e", marked_later_mac}, "", 1,
       {loaded_ligand, "*Error* Line 2 of macro " + marked_later_mac + ": unknown keyword "},
       {"Loaded PDB file: " + kReceptor}},
      {"a receptor through a FIFO", {}, reopen_macro("RECEPTOR", kReceptor, fifo, "fifo"), 0,
       {"Loaded PDB file: " + fifo + ", (223 residues, 2092 atoms, 1 models)\n"}, {"*Error*"}, "fifo",
       "", true},
  };
  const int file_atoms = (int)atom_records(kReceptor).size();
  for (const read_case &c : cases) {
    SCOPED_TRACE(c.name);
    child_run writer;
    if (c.feed_fifo) writer = feed_fifo(fifo, pdb);
    child_run run = start_vok(c.args, c.input);
    int status = child_finish(run, 60.0);
    // A writer whose reader came is done; one left waiting is killed.
    if (c.feed_fifo) {
      EXPECT_EQ(exit_code(child_finish(writer, status == -1 ? 0.0 : 30.0)), 0);
    }
    EXPECT_NE(status, -1) << "the run did not end:\n" << run.out;
    if (status == -1) continue;
    EXPECT_EQ(exit_code(status), c.status) << run.out;
    size_t at = 0;
    for (const std::string &s : c.said) {
      size_t found = run.out.find(s, at);
      EXPECT_NE(found, std::string::npos) << "missing, or out of order: " << s << "\nin:\n" << run.out;
      if (found != std::string::npos) at = found + s.size();
    }
    for (const std::string &s : c.not_said) EXPECT_EQ(run.out.find(s), std::string::npos) << s;
    if (!c.tag.empty()) {
      std::vector<std::string> before = atom_records(dir + "/" + c.tag + "_before.pdb");
      std::vector<std::string> after = atom_records(dir + "/" + c.tag + "_after.pdb");
      EXPECT_TRUE(before == after) << before.size() << " atoms saved before, " << after.size()
                                   << " after";
      EXPECT_GT(before.size(), 0u);
      if (c.tag != "sd" && c.tag != "full") {
        EXPECT_GE((int)after.size(), file_atoms);
      }
    }
    if (!c.no_file.empty()) {
      EXPECT_FALSE(std::filesystem::exists(c.no_file)) << c.no_file;
    }
  }
}
