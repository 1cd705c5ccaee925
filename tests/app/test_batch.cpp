// Batch runs of the built program: its exit status for clean and failing
// runs, the usage text, the start-up and closing messages, the session log,
// long paths in messages, and what a run leaves of its System V objects
// however it ends (normally, with an error, in the background, by ^C^C).
#include "vok_test_util.h"
#include "../runtime/vok_child.h"
#include "vok_test_ipc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <pty.h>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

// The process's scratch directory (scratch_file's), removed when the test
// program ends.
const std::string &work_dir() {
  static const std::string dir = std::filesystem::path(scratch_path("x")).parent_path().string();
  return dir;
}


bool exists(const std::string &path) { return std::filesystem::exists(path); }

const std::string kLigand = std::string(VOK_SOURCE_DIR) + "/examples/1PPE/1PPE_l_u.pdb";
const std::string kComplex = std::string(VOK_SOURCE_DIR) + "/examples/1PPE/1PPE_target.pdb";

typedef std::vector<std::pair<std::string, std::string>> env_list;

// In the child: the scratch directory as the working directory, a start-up
// macro that does nothing (unless the case names its own), then vok.
[[noreturn]] void exec_vok(const std::vector<std::string> &args, const env_list &env) {
  if (chdir(work_dir().c_str()) != 0) _exit(126);
  setenv("VOK_STARTUP", (work_dir() + "/startup.mac").c_str(), 1);
  unsetenv("VOK_CPUS");
  for (const auto &e : env) setenv(e.first.c_str(), e.second.c_str(), 1);
  std::vector<char *> argv = {(char *)"vok"};
  for (const std::string &a : args) argv.push_back((char *)a.c_str());
  argv.push_back(nullptr);
  execv(VOK_BINARY_DIR "/vok", argv.data());
  _exit(127);
}

// Runs vok with the words, standard input read from a file holding `input`,
// standard output and error into a pipe (so not a terminal).
child_run start_vok(const std::vector<std::string> &args, const std::string &input,
                    const env_list &env = {}) {
  scratch_file("startup.mac", "# nothing\n");
  std::string in = scratch_file("stdin.mac", input);
  return child_start([=](child_ends) {
    int fd = open(in.c_str(), O_RDONLY);
    dup2(fd, 0);
    exec_vok(args, env);
  });
}

// Reads the run's output to its end of file, which comes when every process
// holding the pipe has ended (a background run included), then reaps the
// direct child. Its wait status; -1 when it had to be killed.
int finish_to_eof(child_run &c, double timeout) {
  double end = child_now() + timeout;
  for (;;) {
    pollfd p = {c.out_fd, POLLIN, 0};
    int ms = (int)((end - child_now()) * 1000);
    if (ms <= 0 || poll(&p, 1, ms) <= 0) {
      kill(c.pid, SIGKILL);
      break;
    }
    char buf[4096];
    ssize_t r = read(c.out_fd, buf, sizeof buf);
    if (r > 0) c.out.append(buf, (size_t)r);
    else if (r == 0 || (errno != EAGAIN && errno != EINTR)) break;
  }
  int st = -1;
  waitpid(c.pid, &st, 0);
  close(c.out_fd);
  close(c.report_fd);
  close(c.go_fd);
  return st;
}

int count_of(const std::string &text, const std::string &what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// Every object the run named is gone.
void expect_ipc_gone(const ipc_ids &ids) {
  ASSERT_GE(ids.sem, 0) << "the run named no semaphore set";
  semid_ds sem_info;
  EXPECT_EQ(semctl(ids.sem, 0, IPC_STAT, &sem_info), -1) << "semaphore set " << ids.sem;
  for (int id : ids.shm) {
    ASSERT_GE(id, 0);
    shmid_ds shm_info;
    EXPECT_EQ(shmctl(id, IPC_STAT, &shm_info), -1) << "segment " << id;
  }
}

}  // namespace

// How a batch run ends: 0 when everything it was asked to do after start-up
// worked, 1 when anything failed, 1 after the usage text. Once every file
// failed to load and the run still said 0.
TEST(BatchRun, ExitStatus) {
  const std::string dir = work_dir();
  std::filesystem::create_directories(dir + "/out");
  const std::string self = dir + "/self.mac";
  scratch_file("self.mac", "RUN_MACRO " + self + "\n");
  const std::string quiet = scratch_file("quiet.mac", "# a macro that changes nothing\n");
  const std::string missing_startup = dir + "/no_startup.mac";
  const std::string empty = scratch_file("empty.pdb", "");
  const std::string no_atoms = scratch_file("no_atoms.pdb", "REMARK nothing here\nEND\n");
  const std::string empty_sd = scratch_file("empty.sdf", "");
  const std::string plain = scratch_file("plain", "not a directory\n");
  const std::string file_root = dir + "/file_root";  // its "cache" is a file
  const std::string kData = std::string(VOK_SOURCE_DIR) + "/data";
  std::filesystem::create_directories(file_root);
  ASSERT_TRUE(write_file(file_root + "/cache", "not a directory\n"));
  struct status_case {
    const char *name;
    std::vector<std::string> args;  // after -noexec
    std::string input;              // standard input
    int status;
    std::vector<std::string> said;
    std::vector<std::string> not_said = {};
    env_list env = {};
    std::string no_file = "";       // must not exist afterwards
  };
  const status_case cases[] = {
      {"a clean run", {}, "OPEN_RECEPTOR " + kLigand + "\n", 0,
       {"Vok 5.1 starting at ", " on host ", "Vok subtasks:    0\n",
        "Reading commands from stdin ...\n", ">> OPEN_RECEPTOR " + kLigand + "\n",
        "Max application memory used: ", " MB virtual + ", "\nVok stopping: "},
       {"Colour buffer:", "*Error* "}},
      {"a structure file on the command line that is missing", {dir + "/none.pdb"}, "", 1,
       {"none.pdb"}},
      {"OPEN_LIGAND of a missing file", {}, "OPEN_LIGAND " + dir + "/none.pdb\n", 1,
       {"none.pdb"}},
      {"an unknown command", {}, "FOO\n", 1, {"*Error* Line 1 of macro stdin: unknown keyword FOO\n"}},
      {"an unknown command before EXIT", {}, "FOO\nEXIT\n", 1, {"unknown keyword FOO"}},
      {"a missing -e macro", {"-e", dir + "/none.mac"}, "", 1, {"none.mac"}},
      {"a macro that runs itself", {"-e", self}, "", 1,
       {"*Error* Maximum number of macros loaded - "}},
      {"docking without a ligand", {kLigand}, "ACTIVATE_DOCKING\n", 1,
       {"*Error* Docking needs both a Receptor and a Ligand to be open.\n"}},
      {"a picture without a view says how to get one", {}, "PRINT_PNG out/a.png\n", 1,
       {"*Error* Cannot write picture out/a.png: ", " -gui ", "xvfb-run -a"}, {"Picture written"}, {},
       dir + "/out/a.png"},
      // A structure file without atoms fails as a missing one does.
      {"an empty structure file on the command line", {empty}, "", 1,
       {"*Error* No atom data found in PDB file: " + empty + "\n"}},
      {"OPEN_LIGAND of a file without atoms", {}, "OPEN_LIGAND " + no_atoms + "\n", 1,
       {"*Error* No atom data found in PDB file: " + no_atoms + "\n"}},
      {"OPEN_RECEPTOR of an empty SD file", {}, "OPEN_RECEPTOR " + empty_sd + "\n", 1,
       {"*Error* No molecule found in SDF file: " + empty_sd + "\n"}},
      {"SAVE_RANGE without its names", {}, "SAVE_RANGE 1 2\n", 1,
       {"*Error* SAVE_RANGE 1 2 needs a file prefix or an extension: nothing is saved.\n"}},
      // A save from an empty slot says why nothing was written (once it
      // only set the status).
      {"SAVE_RECEPTOR with nothing open", {}, "SAVE_RECEPTOR out/r.pdb\n", 1,
       {"*Error* No receptor to save: out/r.pdb not written.\n"}, {}, {}, dir + "/out/r.pdb"},
      {"SAVE_LIGAND with only a receptor", {kLigand}, "SAVE_LIGAND out/l.pdb\n", 1,
       {"*Error* No ligand to save: out/l.pdb not written.\n"}, {}, {}, dir + "/out/l.pdb"},
      {"SAVE_COMPLEX with nothing open", {}, "SAVE_COMPLEX out/c.pdb\n", 1,
       {"*Error* No complex to save: out/c.pdb not written.\n"}, {}, {}, dir + "/out/c.pdb"},
      {"SAVE_BOTH with nothing open", {}, "SAVE_BOTH out/b.pdb\n", 1,
       {"*Error* No receptor or ligand to save: out/b.pdb not written.\n"}, {}, {},
       dir + "/out/b.pdb"},
      // The start-up's error ends its line (the next message starts on a
      // line of its own), and the cache asked for and not had fails the run.
      {"a cache that is not a directory", {}, "DISC_CACHE 1\n", 1,
       {"*Error* VOK_CACHE = " + plain + " is not a directory. Cache disabled.\nVok 5.1 starting",
        "*Error* Cannot enable Disc Cache"},
       {}, {{"VOK_CACHE", plain}}},
      // One rule for the cache: one the user asked for (VOK_CACHE, DISC_CACHE
      // 1) and cannot have is an error that fails the run, which goes on
      // without it; the folder Vok picks itself failing is a warning. Once a
      // missing VOK_CACHE folder said *Error* and the run ended with 0.
      {"VOK_CACHE naming a missing folder", {}, "", 1,
       {"*Error* VOK_CACHE = " + dir + "/no_cache is not a directory. Cache disabled.\n"}, {},
       {{"VOK_CACHE", dir + "/no_cache"}}},
      {"the cache Vok picks cannot be had", {}, "", 0,
       {"*Warning* " + file_root + "/cache is not a directory. Cache disabled.\n"},
       {"*Error*"}, {{"VOK_CACHE", ""}, {"VOK_ROOT", file_root}, {"VOK_DATA", kData}}},
      {"DISC_CACHE 1 when the cache Vok picks cannot be had", {}, "DISC_CACHE 1\n", 1,
       {"*Error* Cannot enable Disc Cache because VOK_CACHE is not set."}, {},
       {{"VOK_CACHE", ""}, {"VOK_ROOT", file_root}, {"VOK_DATA", kData}}},
      {"a summary without a job", {}, "SAVE_SUMMARY out/summary.txt\n", 1,
       {"*Error* There are no docking solutions to save - no file written.\n"}, {}, {},
       dir + "/out/summary.txt"},
      {"a setting a job cannot use", {}, "DOCKING_R12_STEP 0\n", 1,
       {"*Error* Line 1 of macro stdin: DOCKING_R12_STEP 0 is refused"}},
      {"a path among other values with a blank", {},
       "SAVE_RANGE 1 10 out/sp dir dock pdb\n", 1,
       {"SAVE_RANGE takes 5 values, not 6: the line is not run."}, {}, {}, dir + "/out/sp"},
      {"a missing start-up macro alone", {}, "", 0,
       {"*Error* Failed to open VOK_STARTUP file: " + missing_startup +
        "\n** [No such file or directory]\n"},
       {}, {{"VOK_STARTUP", missing_startup}}},
      // One that cannot be read says which file it was, in one message.
      {"a start-up macro that is a folder", {}, "", 0,
       {"*Error* Failed to read VOK_STARTUP file: " + dir + ".\n** [Is a directory]\n"}, {}, {{"VOK_STARTUP", dir}}},
      {"an unknown option is a warning", {"-kill"}, "", 0,
       {"*Warning* Ignoring unrecognised option: -kill\n"}},
      {"-nopos before the files", {"-nopos", kLigand}, "", 0,
       {"Auto positioning molecules off.\n"}},
      {"-2: the second file is the complex", {"-2", kLigand, kComplex}, "", 0,
       {"Complex fitted to Receptor model-1"}},
      // Lines judged and none run: no start-up, silence for lines that
      // would run, vok's own error for each it would refuse, and status 1.
      {"-check of lines that would run", {"-check", "DOCKING_MAIN_SEARCH 25", "ZOOM_FACTOR 20"}, "", 0, {},
       {"starting at", "*Error*", "*Warning*", "Usage"}},
      {"-check of lines vok refuses", {"-check", "DOCKING_MAIN_SEARCH 250", "DOCKING_MAIN_SCAN 4",
                                       "MOLECULE_SEPARATION 1e400"}, "", 1,
       {"*Error* DOCKING_MAIN_SEARCH 250 is refused: the value must lie within 1 to 33.",
        "*Error* MOLECULE_SEPARATION needs a number, not \"1e400\""},
       {"starting at", "SCAN"}},
      {"help", {"help"}, "", 1,
       {"\nUsage: vok [-options] [file(s)]\n\n", "print this text and exit\n"}, {"starting at"}},
      {"-HELP", {"-HELP"}, "", 1, {"\nUsage: vok [-options] [file(s)]\n\n"}, {"starting at"}},
      // What the command line lacks is said before the usage text (once
      // the usage text came alone).
      {"-e as the last word", {"-batch", "-e"}, "", 1,
       {"*Error* -e must be followed by at least one macro file.\n\nUsage: vok [-options] [file(s)]\n\n"},
       {"starting at"}},
      {"-pdb as the last word", {"-pdb"}, "", 1,
       {"*Error* -pdb must be followed by at least one structure file.\n\nUsage: "}, {"starting at"}},
      {"-log as the last word", {"-log"}, "", 1,
       {"*Error* -log must be followed by the name of the log file.\n\nUsage: "}, {"starting at"}},
      // Too many files is a failure of the run, which goes on with the
      // first three (it once ended with 0).
      {"a fourth macro", {"-batch", "-e", quiet, quiet, quiet, quiet}, "", 1,
       {"*Error* A maximum of 3 macro files can be given on the command line\n", "Vok stopping: "}},
      {"a fourth structure file", {kLigand, kLigand, kLigand, kLigand}, "", 1,
       {"*Error* A maximum of 3 structure files can be given on the command line\n", "Vok stopping: "}},
      // A task count or priority that is no whole number within range runs
      // as the value the warning names (once it was taken without a word).
      {"-ntask of a word", {"-ntask", "abc"}, "", 0, {"*Warning* -ntask \"abc\" is not a whole number: using 0.\n",
                                                       "Vok subtasks:    0\n"}},
      {"-ntask with a tail", {"-ntask", "2x"}, "", 0, {"*Warning* -ntask \"2x\" is not a whole number: using 2.\n",
                                                       "Vok subtasks:    2\n"}},
      {"-ncpu of a word", {"-ncpu", "banana"}, "", 0,
       {"*Warning* -ncpu \"banana\" is not a whole number: using 0.\n", "Vok subtasks:    0\n"}},
      {"-nice of a word", {"-nice", "abc"}, "", 0, {"*Warning* -nice \"abc\" is not a whole number: using 0.\n"}},
      {"a negative -ntask", {"-ntask", "-5"}, "", 0, {"*Warning* -ntask -5 is outside 0 to 16: using 0.\n"}},
      {"-ntask past any integer", {"-ntask", "99999999999999999999"}, "", 0,
       {"*Warning* -ntask 99999999999999999999 is outside 0 to 16: using 16.\n", "Vok subtasks:    16\n"}},
  };
  for (const status_case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"-noexec"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    child_run run = start_vok(args, c.input, c.env);
    int status = child_finish(run, 60.0);
    EXPECT_EQ(exit_code(status), c.status) << run.out;
    for (const std::string &s : c.said) EXPECT_NE(run.out.find(s), std::string::npos) << s;
    for (const std::string &s : c.not_said) EXPECT_EQ(run.out.find(s), std::string::npos) << s;
    if (!c.no_file.empty()) {
      EXPECT_FALSE(exists(c.no_file)) << c.no_file;
    }
  }
}

namespace {

const std::string kBoundPair = std::string(VOK_SOURCE_DIR) + "/examples/1PPE/1PPE_";

// The bound 1PPE pair opened and docked at the smallest setting: no scan, a
// low order, the 12-point rotation sets and three separations. About a
// second.
std::vector<std::string> tiny_docking_lines(void) {
  return {"OPEN_RECEPTOR " + kBoundPair + "r_b-matched.pdb",
          "OPEN_LIGAND " + kBoundPair + "l_b-matched.pdb",
          "DOCKING_MAIN_SCAN 0",
          "DOCKING_MAIN_SEARCH 6",
          "DOCKING_RECEPTOR_SAMPLES 12",
          "DOCKING_LIGAND_SAMPLES 12",
          "DOCKING_R12_RANGE 2",
          "DOCKING_R12_STEP 1",
          "MAX_DOCKING_SOLUTIONS 10"};
}

// A macro's lines, each with what must follow its echo (">> LINE") on
// standard input: a message, or nothing to look for when empty.
struct line_said {
  std::string line, said;
};

std::string macro_of(const std::vector<line_said> &lines) {
  std::string text;
  for (const line_said &l : lines) text += l.line + "\n";
  return text;
}

// Each line's echo in turn, and right after it what the line must say.
void expect_each_says(const std::string &out, const std::vector<line_said> &lines) {
  size_t at = 0;
  for (const line_said &l : lines) {
    size_t echo = out.find(">> " + l.line + "\n", at);
    ASSERT_NE(echo, std::string::npos) << l.line << "\n" << out;
    at = echo + l.line.size() + 4;
    if (!l.said.empty()) {
      EXPECT_EQ(out.compare(at, l.said.size(), l.said), 0) << l.line << "\n" << out;
    }
  }
}

}  // namespace

// Settings outside their range that the design gives a meaning to run as it
// says, each with a warning naming the value used, and the run ends with 0:
// a clamp, a floor, a fall-back and a ramp or an angle that does not exist
// (no change). So do values that mean something of their own: a window of
// 0 x 0 pixels is the screen's size (what the window's "XL Window" posts),
// and the models to dock may be set before the molecules are opened. Each
// of these lines was once refused, and the run ended with 1.
TEST(BatchRun, SettingsTheDesignDefinesRunWithAWarning) {
  std::vector<line_said> lines;
  // A line, and the warning it gives (after the macro and line it names)
  // with what the state then says; none when empty.
  auto add = [&lines](const std::string &line, const std::string &warning, const std::string &then) {
    std::string where = "*Warning* Line " + std::to_string(lines.size() + 1) + " of macro stdin: ";
    lines.push_back({line, warning.empty() ? "" : where + warning + then});
  };
  add("SAVE_SYMMETRY 7", "SAVE_SYMMETRY 7 becomes 0, since the value must lie within 0 to 2.\n",
      "Structures will be saved without symmetry transformations.\n");
  add("HARMONIC_ANGLE 4 30", "HARMONIC_ANGLE 4 changes nothing, since the value must lie within 1 to 3.\n", "");
  add("MESH_RAMP_TYPE 6", "MESH_RAMP_TYPE 6 changes nothing, since the value must lie within 0 to 5.\n", "");
  add("SURFACE_RAMP_TYPE 5", "SURFACE_RAMP_TYPE 5 changes nothing, since the value must lie within 0 to 4.\n", "");
  add("MAX_MATCHING_SOLUTIONS -5", "MAX_MATCHING_SOLUTIONS -5 becomes 1, since the value must lie within 1 to 1000000.\n",
      "");
  add("MAX_DOCKING_CLUSTERS 0", "MAX_DOCKING_CLUSTERS 0 becomes 1, since the value must lie within 1 to 1000000.\n", "");
  add("DOCKING_CLUSTER_WINDOW 0", "DOCKING_CLUSTER_WINDOW 0 becomes 1, since the value must lie within 1 to 1000000.\n",
      "");
  add("DOCKING_RECEPTOR_STEPSIZE 400",
      "DOCKING_RECEPTOR_STEPSIZE 400 becomes 30, since the value must lie within 5.5 to 30.\n",
      "Receptor step size: 30.00 deg.");
  add("RESIZE_WINDOW 0 0", "", "");
  add("DOCK_RECEPTOR_MODEL 1", "", "");
  add("DOCK_LIGAND_MODEL 1", "", "");
  for (const std::string &line : tiny_docking_lines()) add(line, "", "");
  add("ACTIVATE_DOCKING", "", "");
  add("MAX_DOCKING_SOLUTIONS 0", "MAX_DOCKING_SOLUTIONS 0 becomes 1, since the value must lie within 1 to 1000000.\n",
      "");
  // A range that starts below 1 saves from 1 on (once without a word).
  std::filesystem::create_directories(work_dir() + "/out");
  add("SAVE_RANGE 0 2 out low pdb", "SAVE_RANGE 0 becomes 1, since the value must be at least 1.\n",
      "Saving orientation 1 ");
  add("SAVE_RANGE -3 1 out neg pdb", "SAVE_RANGE -3 becomes 1, since the value must be at least 1.\n",
      "Saving orientation 1 ");
  child_run run = start_vok({"-noexec"}, macro_of(lines));
  EXPECT_EQ(exit_code(child_finish(run, 120.0)), 0) << run.out;
  EXPECT_EQ(run.out.find("*Error*"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Clst Soln"), std::string::npos) << "the models set first were docked\n" << run.out;
  expect_each_says(run.out, lines);
  for (const char *name : {"low0001.pdb", "neg0001.pdb"}) EXPECT_TRUE(exists(work_dir() + "/out/" + name)) << name;
}

// A run that ends with 1 says why on a line starting *Error*, right after
// the line that failed. Once a job without both molecules said so on an
// untagged line, a save with no results to save only warned, and
// SAVE_RANGE 3 1 after a job said nothing at all. A model to dock that the
// molecule opened later does not have fails the job that would dock it.
TEST(BatchRun, EveryFailureSaysWhyOnAnErrorLine) {
  std::filesystem::create_directories(work_dir() + "/out");
  std::vector<line_said> lines = {
      {"ACTIVATE_DOCKING", "*Error* Docking needs both a Receptor and a Ligand to be open.\n"},
      {"ACTIVATE_MATCHING", "*Error* Matching needs both a Receptor and a Ligand to be open.\n"},
      {"SAVE_DOCKING out/none.vok", "*Error* There are no docking results to save.\n"},
      {"SAVE_TRANSFORM out/none.vok", "*Error* There are no docking results to save.\n"},
      {"SAVE_SUMMARY out/none.sum", "*Error* There are no docking solutions to save - no file written.\n"},
      {"SAVE_RANGE 1 3 out none pdb", "*Error* There are no docking solutions to save.\n"},
      {"DOCK_LIGAND_MODEL 2", ""},
  };
  for (const std::string &line : tiny_docking_lines()) lines.push_back({line, ""});
  const std::vector<line_said> after = {
      {"ACTIVATE_DOCKING", "*Error* The ligand has no model 2 to dock: it has 1. Docking is not run.\n"},
      {"DOCK_LIGAND_MODEL 0", ""},
      {"ACTIVATE_DOCKING", ""},
      {"SAVE_RANGE 3 1 out rev pdb",
       "*Error* SAVE_RANGE 3 1 names no orientation: the first comes after the last. Nothing is saved.\n"},
      {"SAVE_RANGE 40 50 out far pdb",
       "*Error* SAVE_RANGE 40 50 names no orientation of the results, which are numbered 1 to "},
  };
  lines.insert(lines.end(), after.begin(), after.end());
  child_run run = start_vok({"-noexec"}, macro_of(lines));
  EXPECT_EQ(exit_code(child_finish(run, 120.0)), 1) << run.out;
  expect_each_says(run.out, lines);
  for (const char *name : {"none.vok", "none.sum", "none0001.pdb", "rev0001.pdb", "far0040.pdb"})
    EXPECT_FALSE(exists(work_dir() + "/out/" + name)) << name;
}

// The usage text answers every word a user tries for help, ends the run as
// -help does, and lists every option the command line takes with what it
// does (once -ntask was missing, and --help and -h were warned about and the
// run went on).
TEST(BatchRun, HelpListsEveryOption) {
  const char *const words[] = {"help", "-help", "-HELP", "--help", "-h"};
  const std::set<std::string> options = {
      "-nice", "-ncpu", "-ntask", "-debug", "-messages", "-nomessages", "-stdout", "-noexec", "-gui",
      "-nobatch", "-nogui", "-batch", "-browse", "-browser", "-pdb", "-e", "-log", "-l", "-pos",
      "-nopos", "-noligand", "-2", "-stereo", "-s", "-nostereo", "-nos", "help", "-help"};
  // An option line: the words, two spaces or more, what they do.
  const std::regex option_line("^ ([-a-z].*?)  +(\\S.*)$");
  for (const char *word : words) {
    SCOPED_TRACE(word);
    child_run run = start_vok({"-noexec", word}, "");
    EXPECT_EQ(exit_code(child_finish(run, 60.0)), 1) << run.out;
    EXPECT_NE(run.out.find("\nUsage: vok [-options] [file(s)]\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Ignoring unrecognised option"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("starting at"), std::string::npos) << "the run went on";
    std::set<std::string> listed;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      std::smatch m;
      if (!std::regex_match(line, m, option_line)) continue;
      std::istringstream names(std::regex_replace(m[1].str(), std::regex(","), " "));
      for (std::string name; names >> name;) listed.insert(name);
    }
    for (const std::string &o : options) EXPECT_TRUE(listed.count(o)) << o << " not listed:\n" << run.out;
    // The text promised once that "-" read standard input after -e, which
    // the reader never did (it warns about "-" as about any unknown option).
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\n -e macfile\\(s\\) +execute up to 3 macro files\n")))
        << run.out;
    EXPECT_EQ(run.out.find("standard input"), std::string::npos) << run.out;
  }
}

// A batch run's messages reach a pipe line by line while the run goes on
// (once they came in blocks of 4 KB, a short run's all at its end, so a
// user watching through tee or a scheduler's log saw nothing for minutes).
// The run reads its commands from a pipe the test holds open, so it is still
// there, waiting for more, when its lines are looked for.
TEST(BatchRun, LinesReachAPipeWhileTheRunGoesOn) {
  scratch_file("startup.mac", "# nothing\n");
  child_run run = child_start([](child_ends e) {
    dup2(e.go, 0);
    exec_vok({"-noexec"}, {});
  });
  // A command that starts no child program: starting one flushes the
  // output on the way.
  std::string line = "MEMORY_STATUS\n";
  ASSERT_EQ(write(run.go_fd, line.data(), line.size()), (ssize_t)line.size());
  EXPECT_TRUE(child_says(run, "Memory high water mark:", 30.0)) << run.out;
  EXPECT_TRUE(child_alive(run)) << "the run ended before its lines came";
  close(run.go_fd);  // the end of its commands
  run.go_fd = -1;
  EXPECT_EQ(exit_code(child_finish(run, 60.0)), 0) << run.out;
}

// The three macros that fit run, in order, after the error about the fourth.
TEST(BatchRun, ThreeMacrosRun) {
  std::string m[4];
  for (int i = 0; i < 4; i++) m[i] = scratch_file("m" + std::to_string(i) + ".mac", "# m\n");
  child_run run = start_vok({"-noexec", "-e", m[0], m[1], m[2], m[3]}, "");
  child_finish(run, 60.0);
  size_t at = run.out.find("A maximum of 3 macro files");
  ASSERT_NE(at, std::string::npos) << run.out;
  for (int i = 0; i < 3; i++) {
    size_t next = run.out.find("Running macro: " + m[i] + "\n", at);
    EXPECT_NE(next, std::string::npos) << m[i];
    at = next == std::string::npos ? at : next;
  }
  EXPECT_EQ(count_of(run.out, "Running macro: "), 3) << run.out;
  EXPECT_EQ(run.out.find(m[3]), std::string::npos) << "the fourth never runs: " << run.out;
}

// -log: the log is opened at start-up with its banner, session logging is
// said to be on, and the log is closed with its banner at the end.
TEST(BatchRun, SessionLog) {
  std::filesystem::remove(work_dir() + "/run.log");
  child_run run = start_vok({"-noexec", "-log", "run.log"}, "");
  EXPECT_EQ(exit_code(child_finish(run, 60.0)), 0) << run.out;
  EXPECT_NE(run.out.find("Session logging is on. Using file: run.log\n"), std::string::npos)
      << run.out;
  std::ifstream in(work_dir() + "/run.log");
  std::stringstream log;
  log << in.rdbuf();
  const std::string rule(78, '-');
  EXPECT_EQ(log.str().rfind(rule + "\nVok 5.1 log starting at ", 0), 0u) << log.str();
  EXPECT_NE(log.str().find("Session logging is on."), std::string::npos);
  EXPECT_NE(log.str().find("Vok 5.1 log stopping at "), std::string::npos) << log.str();
}

// A reader's complaint about a file under a long path keeps the line number
// and the reason that follow the path, however long the whole line grows
// (messages were once cut at 256 characters). The path stays under the 256
// characters that file names may have.
TEST(BatchRun, LongPathKeepsTheLineAndTheReason) {
  // Two directories fill the path up to about 250 characters.
  int room = 250 - (int)work_dir().size() - (int)sizeof "/long//bad.pdb";
  ASSERT_GT(room, 2);
  std::string sub = "long";
  for (int i = 0; i < 2; i++) sub += "/" + std::string((size_t)room / 2, (char)('a' + i));
  std::filesystem::create_directories(work_dir() + "/" + sub);
  std::string path = scratch_file(
      sub + "/bad.pdb",
      "ATOM      1  N   ALA A   1      11.104   6.134  -6.504  1.00  0.00           N\n"
      "ATOM      2  CA  ALA A   1      11.639   6.071  -5.147  1.00  0.00           C\n"
      "ATOM      3  C   ALA A   1      1x.000   5.000  -4.000  1.00  0.00           C\n");
  ASSERT_LE(path.size(), 256u);
  child_run run = start_vok({"-noexec", path}, "");
  child_finish(run, 60.0);
  std::string line = "*Warning* Skipping ATOM record in PDB file " + path +
                     ", line 3: x (columns 31-38) is not a number: \"1x.000\"\n";
  ASSERT_GT(line.size(), 300u);
  EXPECT_NE(run.out.find(line), std::string::npos) << run.out;
}

// A path is never cut to fit: cut, it names another file. Wherever a path
// comes in at the start of a run (the command line's log, structures and
// macros, the variables that name files and folders, and what Vok makes
// under VOK_ROOT), one longer than 256 characters ends the run with an error
// naming it whole, status 1, before anything is opened or written. Each long
// path here has a file at its first 256 characters that a cut would reach:
// once the log overwrote it, the structure loaded it, and -e ran the log
// just written as a macro.
TEST(BatchRun, PathsLongerThan256AreRefusedWhole) {
  const std::string deep = work_dir() + "/long_" + std::string(200 - work_dir().size(), 'd');
  std::filesystem::create_directories(deep);
  const std::string tail = "/" + std::string(80, 'n');
  const std::string log = deep + tail + "_session.log", pdb = deep + tail + ".pdb",
                    mac = deep + tail + ".mac";
  ASSERT_GT(log.size(), 256u);
  const std::string decoy_log = "keep me\n", decoy_mac = "MEMORY_STATUS\n";
  const std::string ok = scratch_file("ok.mac", "# nothing\n");
  const std::string root = work_dir() + "/root_" + std::string(250 - work_dir().size() - 6, 'r');
  std::filesystem::create_directories(root);
  const std::string cache = deep + tail;
  const struct {
    const char *name;
    std::vector<std::string> args;
    env_list env;
    std::string refused;
    std::string decoy;  // the text of the file at the cut name
  } cases[] = {
      {"-l", {"-l", log, "-e", ok}, {}, log, decoy_log},
      {"a structure file", {pdb}, {}, pdb, slurp(kLigand)},
      {"-e", {"-e", mac}, {}, mac, decoy_mac},
      {"-l and -e naming one file", {"-l", mac, "-e", mac}, {}, mac, decoy_mac},
      {"VOK_LOG", {}, {{"VOK_LOG", log}}, log, decoy_log},
      {"VOK_CACHE", {}, {{"VOK_CACHE", cache}}, cache, ""},
      // Once the check named VOK_PIPE, which nothing reads.
      {"VOK_PIPES", {}, {{"VOK_PIPES", cache}}, cache, ""},
      {"VOK_ROOT: its examples folder", {}, {{"VOK_ROOT", root}}, root + "/examples", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string cut = c.refused.substr(0, 256);
    if (!c.decoy.empty()) ASSERT_TRUE(write_file(cut, c.decoy));
    std::vector<std::string> args = {"-noexec"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    child_run run = start_vok(args, "MEMORY_STATUS\n", c.env);
    EXPECT_EQ(exit_code(child_finish(run, 60.0)), 1) << run.out;
    EXPECT_NE(run.out.find("*Error* Path name longer than 256 characters refused: " + c.refused + "\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("starting at"), std::string::npos) << "the run went on: " << run.out;
    EXPECT_EQ(run.out.find("Memory high water mark"), std::string::npos) << "a macro ran";
    if (!c.decoy.empty()) EXPECT_EQ(slurp(cut), c.decoy) << "the file at the cut name changed";
    EXPECT_FALSE(exists(c.refused));
    std::filesystem::remove(cut);
  }
}

// Names that came from files and macros reach the terminal escaped: a path
// holding ESC ] 0; ... BEL (which sets a terminal's title) and residue and
// atom names holding control bytes were once echoed raw.
TEST(BatchRun, ControlBytesFromFilesAreShownEscaped) {
  std::string atom = slurp(kLigand);
  atom = atom.substr(0, atom.find('\n') + 1);
  atom.replace(12, 4, " Q\x07 ");
  atom.replace(17, 3, "Z\x1bZ");
  const std::string name = work_dir() + "/esc\x1b]0;owned\x07";
  const std::string shown = work_dir() + "/esc\\x1b]0;owned\\x07";
  ASSERT_TRUE(write_file(name + ".pdb", atom + "END\n"));
  child_run run = start_vok({"-noexec"}, "OPEN_RECEPTOR " + name + ".pdb\nOPEN_LIGAND " + name +
                                             "_none.pdb\n");
  child_finish(run, 60.0);
  for (const std::string &s :
       {"Assuming " + shown + ".pdb is a PDB file", "Failed to open PDB file: " + shown + "_none.pdb",
        std::string("to unknown atom B 1:Z\\x1bZ(Q\\x07)")})
    EXPECT_NE(run.out.find(s), std::string::npos) << s << "\n" << run.out;
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find('\x07'), std::string::npos) << run.out;
}

// The README's examples of how a run says what failed and how it shows a
// text from a macro are what the run prints: a line refused as written
// names its macro and line, a failure met while a line runs does not, and a
// control byte is shown as \t, \r or \xNN. The README once said that every
// error named its line and every control byte was \xNN.
TEST(BatchRun, ReadmeShowsErrorsAndEscapesAsTheyArePrinted) {
  const std::string readme = slurp(std::string(VOK_SOURCE_DIR) + "/README.md");
  ASSERT_FALSE(readme.empty());
  // The README's lines run together, as a sentence broken over two lines
  // reads.
  const std::string prose = std::regex_replace(readme, std::regex("\n *"), " ");
  const std::string bytes = work_dir() + "/a\tb\rc\x01.pdb";
  const struct {
    const char *name;
    std::string documented;  // in the README
    std::string input;       // the macro, on standard input
    std::string printed;     // in the run's output
  } cases[] = {
      {"a line refused as written", "`*Error* Line N of macro F: unknown keyword ECHO`", "ECHO hello\n",
       "\n*Error* Line 1 of macro stdin: unknown keyword ECHO\n"},
      {"a failure while a line runs",
       "`*Error* The ligand has no model 2 to dock: it has 1. Docking is not run.`",
       "OPEN_RECEPTOR " + kLigand + "\nOPEN_LIGAND " + kLigand + "\nDOCK_LIGAND_MODEL 2\nACTIVATE_DOCKING\n",
       "\n*Error* The ligand has no model 2 to dock: it has 1. Docking is not run.\n"},
      {"control bytes", "a tab as `\\t`, a carriage return as `\\r`, any other as `\\xNN`",
       "OPEN_RECEPTOR " + bytes + "\n", "Failed to open PDB file: " + work_dir() + "/a\\tb\\rc\\x01.pdb"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(prose.find(c.documented), std::string::npos) << "the README does not say " << c.documented;
    child_run run = start_vok({"-noexec"}, c.input);
    EXPECT_EQ(exit_code(child_finish(run, 60.0)), 1) << run.out;
    EXPECT_NE(run.out.find(c.printed), std::string::npos) << c.printed << "\n" << run.out;
  }
}

// However a run with worker tasks ends, its semaphore set and shared memory
// go with it. A redirected run without -noexec moves into the background:
// the command returns 0 at once and the background run finishes its work
// (its output ends with the closing lines) before the objects go.
TEST(BatchRun, NoSystemVObjectOutlivesARun) {
  struct ipc_case {
    const char *name;
    std::vector<std::string> args;
    std::string input;
    int status;
  };
  const ipc_case cases[] = {
      {"a normal run", {"-noexec"}, "OPEN_RECEPTOR " + kLigand + "\n", 0},
      {"an error exit", {"-noexec"}, "FOO\n", 1},
      {"in the background", {}, "OPEN_RECEPTOR " + kLigand + "\nSAVE_RECEPTOR out/bg.pdb\n", 0},
  };
  std::filesystem::create_directories(work_dir() + "/out");
  for (const ipc_case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"-ntask", "2", "-debug"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    child_run run = start_vok(args, c.input);
    EXPECT_EQ(exit_code(finish_to_eof(run, 60.0)), c.status) << run.out;
    EXPECT_NE(run.out.find("Vok stopping: "), std::string::npos) << run.out;
    expect_ipc_gone(named_ipc(run.out));
  }
  std::ifstream saved(work_dir() + "/out/bg.pdb");
  std::stringstream text;
  text << saved.rdbuf();
  EXPECT_NE(text.str().find("ATOM "), std::string::npos) << "the background run saved its file";
}

// A run whose standard input, output and error are a terminal. Its pidfd
// wakes every wait the moment the run ends.
struct terminal_run {
  pid_t pid = -1;
  int master = -1;
  int pidfd = -1;
  std::string out;
  // Waits up to ms for the run to write or to end, reading what it wrote;
  // true when something came.
  bool read_some(int ms) {
    pollfd p[2] = {{master, POLLIN, 0}, {pidfd, POLLIN, 0}};
    if (poll(p, 2, ms) <= 0 || !(p[0].revents & POLLIN)) return false;
    char buf[4096];
    ssize_t r = read(master, buf, sizeof buf);
    if (r > 0) out.append(buf, (size_t)r);
    return r > 0;
  }
  // True once the run has ended; it is left to be reaped by finish.
  bool ended() {
    siginfo_t info = {};
    return waitid(P_PID, (id_t)pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0;
  }
  // Waits for the run to end (killing it at the deadline); its wait status,
  // -1 when killed. Everything it wrote is read.
  int finish(double end) {
    while (!ended() && child_now() < end) read_some((int)((end - child_now()) * 1000) + 1);
    int st = -1;
    if (!ended()) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    } else {
      waitpid(pid, &st, 0);
    }
    while (read_some(0)) {
    }
    close(master);
    close(pidfd);
    return st;
  }
};

terminal_run start_on_terminal(const std::vector<std::string> &args) {
  scratch_file("startup.mac", "# nothing\n");
  terminal_run t;
  t.pid = forkpty(&t.master, nullptr, nullptr, nullptr);
  if (t.pid == 0) exec_vok(args, {});
  if (t.pid > 0) t.pidfd = (int)syscall(SYS_pidfd_open, t.pid, 0);
  return t;
}

// At a terminal without -batch the run would open its windows; this build
// has none, so it says how to run without them and ends with 1.
TEST(TerminalRun, NoWindowsToOpen) {
  unsetenv("DISPLAY");  // nowhere to open the window
  terminal_run t = start_on_terminal({});
  ASSERT_GT(t.pid, 0);
  EXPECT_EQ(exit_code(t.finish(child_now() + 30.0)), 1) << t.out;
  EXPECT_NE(t.out.find("-batch"), std::string::npos) << t.out;
}

// One ^@ (a NUL byte) typed at a terminal once ended the session: the line
// reader took the stream for no text, and the next typed line never ran.
// Now a typed line holding a NUL, alone or after a keyword, is one bad line,
// named in an error and not run, and the session reads on to its end (^D).
TEST(TerminalRun, ATypedNulIsOneBadLineAndTheSessionGoesOn) {
  terminal_run t = start_on_terminal({"-batch", "-noexec", "-e", "-"});
  ASSERT_GT(t.pid, 0);
  double end = child_now() + 30.0;
  auto wait_for = [&](const std::string &text) {
    while (t.out.find(text) == std::string::npos && child_now() < end)
      if (!t.read_some(1000) && t.ended()) break;
    return t.out.find(text) != std::string::npos;
  };
  EXPECT_TRUE(wait_for("Reading commands from stdin")) << t.out;
  const std::string nul(1, '\0');
  const std::string typed =
      nul + "\nOPEN_COMPLEX " + kComplex + nul + "x\nOPEN_LIGAND " + kLigand + "\n";
  ASSERT_EQ(write(t.master, typed.data(), typed.size()), (ssize_t)typed.size());
  const std::string loaded = "Loaded PDB file: " + kLigand + ", ";
  EXPECT_TRUE(wait_for(loaded)) << t.out;
  ASSERT_EQ(write(t.master, "\x04", 1), 1);  // ^D: the end of the session's input
  EXPECT_EQ(exit_code(t.finish(end)), 1) << t.out;
  for (int line : {1, 2})
    EXPECT_NE(t.out.find("*Error* Line " + std::to_string(line) +
                         " of macro stdin: the line holds a NUL byte: it is not run."),
              std::string::npos)
        << t.out;
  EXPECT_EQ(t.out.find("Loaded PDB file: " + kComplex), std::string::npos) << t.out;
}

// ^C^C at a terminal ends a batch run with 130, the shell's status for an
// interrupt (once it said 0, as if the run had finished), and its objects go
// with it. The run waits for commands on the terminal; once it says so,
// interrupts are sent in pairs until it ends: two that arrive while the
// handler is busy merge into one, the next pair then makes the double.
TEST(TerminalRun, DoubleInterruptEndsWith130) {
  terminal_run t = start_on_terminal({"-batch", "-noexec", "-ntask", "2", "-debug"});
  ASSERT_GT(t.pid, 0);
  double end = child_now() + 30.0;
  while (t.out.find("Reading commands from stdin") == std::string::npos && child_now() < end)
    if (!t.read_some(1000) && t.ended()) break;
  EXPECT_NE(t.out.find("Reading commands from stdin"), std::string::npos) << t.out;
  while (!t.ended() && child_now() < end) {
    kill(t.pid, SIGINT);
    kill(t.pid, SIGINT);
    t.read_some(20);  // the next pair after the handler's reply, or at once when the run ends
  }
  EXPECT_EQ(exit_code(t.finish(end)), 130) << t.out;
  EXPECT_NE(t.out.find("Vok stopping: "), std::string::npos) << t.out;
  expect_ipc_gone(named_ipc(t.out));
}

// A job as a shell starts one (fork_job), on the program.
terminal_run start_job(const std::vector<std::string> &args, bool terminal) {
  scratch_file("startup.mac", "# nothing\n");
  terminal_run t;
  t.pid = fork_job(terminal, &t.master);
  if (t.pid == 0) exec_vok(args, {});
  if (t.pid > 0) t.pidfd = (int)syscall(SYS_pidfd_open, t.pid, 0);
  return t;
}

// A docking of a few seconds over two worker tasks: the 2SNI pair, small.
std::string small_docking_macro(void) {
  const std::string pair = std::string(VOK_SOURCE_DIR) + "/examples/2SNI/2SNI_";
  return scratch_file("search.mac",
                      "OPEN_RECEPTOR " + pair + "r_u.pdb\nOPEN_LIGAND " + pair + "l_u.pdb\n"
                      "DOCKING_MAIN_SCAN 0\nDOCKING_MAIN_SEARCH 16\nDOCKING_GRID_SIZE 1.0\n"
                      "DOCKING_FFT_TYPE 1\nDOCKING_R12_RANGE 16\nDOCKING_R12_STEP 1.0\n"
                      "DOCKING_R12_SUBSTEPS 0\nDOCKING_RECEPTOR_SAMPLES 252\n"
                      "DOCKING_LIGAND_SAMPLES 252\nACTIVATE_DOCKING\n");
}

// ^C^C during a search over worker tasks, as a terminal sends it: SIGINT to
// the whole process group, tasks included. The lead waits on its tasks for
// most of a search, and that wait once ignored SIGINT: the interrupts were
// lost and the run went on to its end with status 0. Now the run ends with
// 130 at any moment, with output to a terminal (two interrupts close
// together) or redirected (one is enough), and leaves no worker and no
// System V object behind. Each interrupt is sent once the lead has taken
// the one before (two pending at once merge into one); should the machine
// be so slow that two come too far apart to count as a pair, the run says
// so, and one more is sent.
TEST(InterruptedSearch, EndsWith130AndLeavesNothingBehind) {
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  const std::string macro = small_docking_macro();
  const std::set<pid_t> before = children_of_this_process();
  const char *const kAgain = "** Use ^C^C to really abort.";
  for (bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "output to a terminal" : "output to a pipe");
    terminal_run job = start_job({"-batch", "-noexec", "-ntask", "2", "-debug", "-e", macro}, terminal);
    ASSERT_GT(job.pid, 0);
    double end = child_now() + 120.0;
    // Each task's first distance: both tasks exist and the search runs (the
    // first task may start before the lead has forked the second).
    auto searching = [&] {
      return job.out.find("(Task 0)") != std::string::npos && job.out.find("(Task 1)") != std::string::npos;
    };
    while (!searching() && child_now() < end)
      if (!job.read_some(1000) && job.ended()) break;
    ASSERT_TRUE(searching()) << job.out;
    // The tasks seen now must end with the run; any other the run left
    // would be adopted by this process, the subreaper, and is looked for
    // below.
    std::vector<pid_t> tasks = children_of(job.pid);
    EXPECT_FALSE(tasks.empty());
    process_watch watch(tasks);

    double stop = child_now() + 20.0;
    for (int sent = 0; sent < 6 && !job.ended() && child_now() < stop; sent++) {
      size_t warned = count_of(job.out, kAgain);
      kill(-job.pid, SIGINT);
      while (signal_pending(job.pid, SIGINT) && child_now() < stop) job.read_some(1);
      if (sent == 0) continue;
      // Taken: the run ends, or says the pair was too far apart.
      while (!job.ended() && count_of(job.out, kAgain) == (int)warned && child_now() < stop)
        job.read_some(100);
    }
    EXPECT_EQ(exit_code(job.finish(child_now() + 20.0)), 130) << job.out;
    EXPECT_EQ(job.out.find("Docked structures "), std::string::npos) << "the search ran to its end";
    EXPECT_TRUE(watch.all_end(10.0)) << "a worker task outlived the run";
    std::set<pid_t> left = live_children_named("vok", before);
    EXPECT_TRUE(left.empty()) << left.size() << " process(es) of the run left";
    for (pid_t p : left) kill(p, SIGKILL), waitpid(p, nullptr, 0);
    expect_ipc_gone(named_ipc(job.out));
  }
}
