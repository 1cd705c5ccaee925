// The docking script examples/vok_dock.sh: what it refuses before anything
// runs, the macro it writes, its exit status, and real runs of the built
// program through it (ranked lists that do not depend on the task count, the
// separation a docking searches about, saved solutions); a docking ended by
// ending the script; and a docking run of the built program ended from
// outside.
#include "../runtime/vok_child.h"
#include "vok_cmd.h"
#include "vok_lock.h"
#include "vok_test_ipc.h"
#include "vok_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sched.h>
#include <sstream>
#include <string>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const std::string kScript = VOK_SOURCE_DIR "/examples/vok_dock.sh";
const std::string kExamples = VOK_SOURCE_DIR "/examples/1PPE/1PPE_";

typedef std::vector<std::pair<std::string, std::string>> env_list;

// The folder the script runs in, which holds the molecule files the
// command lines of the stand-in runs name (empty: the stand-ins open
// nothing, and the script only asks that it could read them).
std::string molecule_folder() {
  static const std::string folder = [] {
    for (const char *name : {"a.pdb", "b.pdb", "c.pdb", "r.pdb", "l.pdb"}) scratch_file(name, "");
    return std::filesystem::path(scratch_path("r.pdb")).parent_path().string();
  }();
  return folder;
}

// Runs the script with the words and the environment: the test's, without
// the two variables that change the script's defaults (CTest sets VOK_ROOT),
// and with env added, in the molecule folder. The script runs in a session
// of its own, away from any terminal the tests were started from, and
// makes no core file (a stand-in ended by SIGQUIT would). A stand-in for vok
// can say on the run's report pipe (STUB_READY_FD) that it has started, and
// wait on its go pipe (STUB_GO_FD), which stays silent until the run is
// finished. Without DAC override, a run as root reads only what its modes
// let it (where the capabilities cannot be dropped, it ends 77 at once).
child_run start_script(const std::vector<std::string> &args, const env_list &env, bool without_override = false) {
  const std::string folder = molecule_folder();
  return child_start([=](child_ends ends) {
    setsid();
    if (without_override && geteuid() == 0 && (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE) != 0 ||
                             prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH) != 0))
      _exit(77);
    const rlimit no_core = {0, 0};
    if (setrlimit(RLIMIT_CORE, &no_core) != 0 || chdir(folder.c_str()) != 0) _exit(126);
    unsetenv("VOK_ROOT");
    unsetenv("VOK_CPUS");
    setenv("STUB_READY_FD", std::to_string(ends.report).c_str(), 1);
    setenv("STUB_GO_FD", std::to_string(ends.go).c_str(), 1);
    for (const auto &e : env) setenv(e.first.c_str(), e.second.c_str(), 1);
    std::vector<char *> argv = {(char *)"vok_dock.sh"};
    for (const std::string &a : args) argv.push_back((char *)a.c_str());
    argv.push_back(nullptr);
    execv(kScript.c_str(), argv.data());
    _exit(127);
  });
}

// A wait status as a shell gives it: the exit code, or 128 + the signal
// that ended the process; -1 for a run given up on.
int shell_status(int status) {
  if (status == -1) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void write_text(const std::string &path, const std::string &text) {
  std::ofstream(path) << text;
}

bool exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::string read_text(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A stand-in for vok that records that it ran (with the VOK_ROOT it was
// given), prints its words and the macro it was given (the last word), and
// exits with $STUB_STATUS. Asked for the keywords, or to judge macro lines,
// it passes the question to the built program.
struct stub_vok {
  scratch_dir dir{"vok_dock_stub"};
  std::string bin = dir.path + "/vok", ran = dir.path + "/ran";
  stub_vok() {
    write_text(bin, "#!/bin/sh\n"
                    "case $1 in -keywords | -check) exec '" VOK_BINARY_DIR "/vok' \"$@\" ;; esac\n"
                    "printf '%s' \"${VOK_ROOT-unset}\" > '" + ran + "'\n"
                    "echo \"words: $*\"\n"
                    "for w; do last=$w; done\n"
                    "cat \"$last\"\n"
                    "[ -z \"${STUB_SIGNAL:-}\" ] || kill -$STUB_SIGNAL $$\n"
                    "exit ${STUB_STATUS:-0}\n");
    chmod(bin.c_str(), 0755);
  }
};

}  // namespace

// A bad command line ends with status 2 and a message naming the word at
// fault, before vok is started.
TEST(DockScript, BadCommandLinesAreRefusedBeforeAnythingRuns) {
  stub_vok stub;
  scratch_dir save("vok_dock_save");
  const std::string long_name = std::string(120, 'm') + ".mac";
  const std::string hash_dir = save.path + "/a#b";
  mkdir(hash_dir.c_str(), 0755);
  const struct {
    const char *name;
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {"no file", {}, "a receptor and a ligand are needed"},
      {"one file", {"rec.pdb"}, "a receptor and a ligand are needed"},
      {"a fourth file", {"a.pdb", "b.pdb", "c.pdb", "d.pdb"}, "too many files: d.pdb"},
      {"a keyword without value", {"a.pdb", "b.pdb", "-docking_main_search"},
       "option -docking_main_search needs a value"},
      {"-ntask without value", {"a.pdb", "b.pdb", "-ntask"}, "option -ntask needs a value"},
      {"an empty value", {"a.pdb", "b.pdb", "-docking_refine", "", "-ntask", "2"},
       "option -docking_refine needs a value"},
      {"-ntask not a number", {"a.pdb", "b.pdb", "-ntask", "four"}, "-ntask: four is not a number"},
      // Task counts that vok would not take as they are (it once ran with
      // no tasks).
      {"-ntask below 0", {"a.pdb", "b.pdb", "-ntask", "-5"}, "-ntask: -5 is not a number of tasks (0 or more)"},
      {"-ntask past any integer", {"a.pdb", "b.pdb", "-ntask", "99999999999999999999"},
       "-ntask: 99999999999999999999 is not a number of tasks"},
      {"-ncpu past any integer", {"a.pdb", "b.pdb", "-ncpu", "-2147483649"},
       "-ncpu: -2147483649 is not a number of processors"},
      // A keyword takes as many values as it has (its second value was once
      // taken for the complex, and the mistake showed after the docking).
      {"a keyword short of its second value", {"a.pdb", "b.pdb", "-harmonic_angle", "1"},
       "option -harmonic_angle needs 2 values"},
      {"a file where a keyword's number goes", {"a.pdb", "b.pdb", "-harmonic_angle", "1", "c.pdb"},
       "HARMONIC_ANGLE needs a whole number, not \"c.pdb\""},
      {"an empty second value", {"a.pdb", "b.pdb", "-harmonic_angle", "1", ""},
       "option -harmonic_angle needs a value"},
      // A keyword's values are vok's to judge, in vok's words (once the
      // script judged them by copies of vok's rules, and a number too long
      // for bash drew bash's own error first).
      {"a real where a whole number goes", {"a.pdb", "b.pdb", "-docking_main_search", "1.5"},
       "DOCKING_MAIN_SEARCH needs a whole number, not \"1.5\""},
      {"a whole number past any integer", {"a.pdb", "b.pdb", "-max_docking_solutions", "2147483648"},
       "MAX_DOCKING_SOLUTIONS needs a whole number, not \"2147483648\""},
      {"the largest integer", {"a.pdb", "b.pdb", "-max_docking_solutions", "2147483647"},
       "MAX_DOCKING_SOLUTIONS 2147483647 is refused: the value must lie within 1 to 1000000."},
      {"a word where a real goes", {"a.pdb", "b.pdb", "-rotate", "1", "x", "3"}, "ROTATE needs a number, not \"x\""},
      {"a space in a text value", {"a.pdb", "b.pdb", "-run_macro", "my job.mac"}, "'my job.mac' holds a space"},
      {"-save without directory", {"a.pdb", "b.pdb", "-save", "3"},
       "option -save needs a count and a directory"},
      {"-save 0", {"a.pdb", "b.pdb", "-save", "0", save.path}, "-save: 0 is not a number"},
      {"-save 10000", {"a.pdb", "b.pdb", "-save", "10000", save.path}, "-save: 10000 is not a number"},
      {"-save a word", {"a.pdb", "b.pdb", "-save", "three", save.path}, "-save: three is not a number"},
      {"-save past any integer", {"a.pdb", "b.pdb", "-save", "99999999999999999999", save.path},
       "vok_dock.sh: -save: 99999999999999999999 is not a number of solutions (1-9999)\n"},
      {"-save to no directory", {"a.pdb", "b.pdb", "-save", "3", save.path + "/none"},
       "-save: directory " + save.path + "/none does not exist"},
      {"a space in a path", {"my rec.pdb", "b.pdb"}, "'my rec.pdb' holds a space"},
      {"a # in a path", {"a.pdb", "b#2.pdb"}, "'b#2.pdb' holds a space or '#'"},
      {"a # in the save directory", {"a.pdb", "b.pdb", "-save", "3", hash_dir}, "holds a space or '#'"},
      {"a space in a value", {"a.pdb", "b.pdb", "-docking_main_search", "1 6"}, "'1 6' holds a space"},
      {"a line over 131 characters", {"a.pdb", "b.pdb", "-run_macro", long_name},
       "\"RUN_MACRO " + long_name + "\": the line is longer than 131 characters: it is not run."},
      {"an unknown keyword", {"a.pdb", "b.pdb", "-docking_speed", "3"},
       "unknown option -docking_speed: Vok has no keyword DOCKING_SPEED"},
      {"a keyword as a pattern", {"a.pdb", "b.pdb", "-docking_main_searc.", "3"},
       "unknown option -docking_main_searc.: Vok has no keyword DOCKING_MAIN_SEARC."},
      {"a dash alone", {"a.pdb", "b.pdb", "-", "3"}, "unknown option -: Vok has no keyword \n"},
      {"part of a keyword", {"a.pdb", "b.pdb", "-docking_main", "3"}, "Vok has no keyword DOCKING_MAIN\n"},
      {"a start separation that is no number", {"a.pdb", "b.pdb", "-r12", "far"},
       "-r12: far is not a separation in Angstrom"},
      {"a negative start separation", {"a.pdb", "b.pdb", "-r12", "-3"}, "-r12: -3 is not a separation"},
      {"correlation 5", {"a.pdb", "b.pdb", "-docking_correlation", "5"},
       "DOCKING_CORRELATION 5 is refused: the value must lie within 0 to 4."},
      {"correlation -1", {"a.pdb", "b.pdb", "-docking_correlation", "-1"},
       "DOCKING_CORRELATION -1 is refused"},
      {"correlation a word", {"a.pdb", "b.pdb", "-docking_correlation", "shape"},
       "DOCKING_CORRELATION needs a whole number, not \"shape\""},
      {"matching kind 5", {"a.pdb", "b.pdb", "-match", "5"},
       "MATCHING_SEARCH_MODE 5 is refused: the value must lie within 0 to 4."},
      {"matching kind -1", {"a.pdb", "b.pdb", "-match", "-1"}, "MATCHING_SEARCH_MODE -1 is refused"},
      {"matching kind 2.0", {"a.pdb", "b.pdb", "-match", "2.0"},
       "MATCHING_SEARCH_MODE needs a whole number, not \"2.0\""},
      // Values vok itself refuses, judged by vok before anything runs (once
      // the docking ran to its end on the setting as it was, and then the
      // script ended 1): out of the keyword's range, a number no double
      // holds, one value of two, and a line the script makes of its own
      // option.
      {"an order past vok's limit", {"a.pdb", "b.pdb", "-docking_main_search", "250"},
       "DOCKING_MAIN_SEARCH 250 is refused: the value must lie within 1 to 33."},
      {"a number too large for vok", {"a.pdb", "b.pdb", "-molecule_separation", "1e400"},
       "MOLECULE_SEPARATION needs a number, not \"1e400\""},
      {"a value vok has no use for", {"a.pdb", "b.pdb", "-docking_fft_type", "2"},
       "DOCKING_FFT_TYPE 2 is refused: the value must be 1, 3 or 5."},
      {"the second of two values", {"a.pdb", "b.pdb", "-make_tm", "8", "0"},
       "MAKE_TM 0 is refused: the value must lie above 0, up to 64."},
      {"a start separation past any vok places", {"a.pdb", "b.pdb", "-r12", "2000000"},
       "MOLECULE_SEPARATION 2000000 is refused"},
      {"each refused line is said", {"a.pdb", "b.pdb", "-docking_r12_step", "0", "-docking_main_scan", "40"},
       "DOCKING_R12_STEP 0 is refused: the value must lie within 0.05 to 64. The setting is unchanged.\n"
       "*Error* DOCKING_MAIN_SCAN 40 is refused: the value must lie within 0 to 33. The setting is unchanged.\n"
       "vok_dock.sh: vok refuses the macro line(s) above: nothing was run\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    unlink(stub.ran.c_str());  // a case that failed leaves the others their own say
    child_run run = start_script(c.args, {{"VOK_BIN", stub.bin}});
    EXPECT_EQ(exit_code(child_finish(run, 20.0)), 2) << run.out;
    EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(": line "), std::string::npos) << "bash's own error\n" << run.out;
    EXPECT_FALSE(exists(stub.ran)) << "vok was started";
  }
}

// A molecule file vok could not read is a bad command line too, refused
// before anything runs: once a missing reference complex let the whole
// docking run, and the script then ended 1. A bare name that is not in the
// working folder is looked for where vok looks (VOK_PDB, the examples),
// and a readable device is a file vok may read. Run without DAC override,
// so that root too meets the file it may not read.
TEST(DockScript, MoleculeFilesVokCannotReadAreRefused) {
  child_run probe = start_script({"--help"}, {}, true);
  if (exit_code(child_finish(probe, 20.0)) == 77) GTEST_SKIP() << "root's DAC override cannot be dropped here";
  stub_vok stub;
  scratch_dir dir("vok_dock_files");
  const std::string locked = dir.path + "/locked.pdb", pdb_dir = dir.path + "/pdb";
  write_text(locked, "ATOM\n");
  chmod(locked.c_str(), 0);
  mkdir(pdb_dir.c_str(), 0755);
  write_text(pdb_dir + "/elsewhere.pdb", "ATOM\n");
  const struct {
    const char *name;
    std::vector<std::string> args;
    int status;
    std::string said;
  } cases[] = {
      {"a receptor that does not exist", {"none.pdb", "b.pdb"}, 2, "the receptor none.pdb does not exist"},
      {"a ligand that is a folder", {"a.pdb", dir.path}, 2, "the ligand " + dir.path + " is a folder"},
      {"a complex that does not exist", {"a.pdb", "b.pdb", "/nonexistent/c.pdb"}, 2,
       "the complex /nonexistent/c.pdb does not exist"},
      {"a complex that is an empty word", {"a.pdb", "b.pdb", ""}, 2,
       "the complex is an empty word, which names no file"},
      {"a receptor you may not read", {locked, "b.pdb"}, 2, "the receptor " + locked + " cannot be read"},
      {"a readable device", {"a.pdb", "/dev/null"}, 0, "OPEN_LIGAND /dev/null\n"},
      {"a bare name found in VOK_PDB", {"a.pdb", "elsewhere.pdb"}, 0, "OPEN_LIGAND elsewhere.pdb\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    unlink(stub.ran.c_str());
    child_run run = start_script(c.args, {{"VOK_BIN", stub.bin}, {"VOK_PDB", pdb_dir}}, true);
    EXPECT_EQ(exit_code(child_finish(run, 20.0)), c.status) << run.out;
    EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
    EXPECT_EQ(exists(stub.ran), c.status == 0) << run.out;
  }
}

// A good command line becomes one macro: the files, a line per setting in
// the order given (keywords in any case, aliases as they are), the job and
// the save; the task options go to vok itself. The script becomes vok, so
// its status is vok's, a signal's end included (once a status other than
// 0, 1 and 128 + N became 1).
TEST(DockScript, WritesTheMacroAndPassesTheTasksToVok) {
  stub_vok stub;
  scratch_dir save("vok_dock_save");
  const struct {
    const char *name;
    std::vector<std::string> args;
    const char *stub_status;
    int status;
    std::string said;
  } cases[] = {
      {"two files",
       {"r.pdb", "l.pdb"},
       "0",
       0,
       "\nOPEN_RECEPTOR r.pdb\nOPEN_LIGAND l.pdb\nACTIVATE_DOCKING\n"},
      {"docking with settings",
       {"r.pdb", "l.pdb", "c.pdb", "-Docking_Main_Search", "16", "-ntask", "4", "-r12_range", "8",
        "-docking_correlation", "1", "-save", "3", save.path},
       "0",
       0,
       "OPEN_RECEPTOR r.pdb\nOPEN_LIGAND l.pdb\nOPEN_COMPLEX c.pdb\nDOCKING_MAIN_SEARCH 16\n"
       "R12_RANGE 8\nDOCKING_CORRELATION 1\nACTIVATE_DOCKING\nSAVE_RANGE 1 3 " +
           save.path + " dock pdb\n"},
      {"matching", {"r.pdb", "l.pdb", "-match", "2", "-matching_main_search", "6", "-ncpu", "-1"}, "0", 0,
       "OPEN_RECEPTOR r.pdb\nOPEN_LIGAND l.pdb\nMATCHING_MAIN_SEARCH 6\nMATCHING_SEARCH_MODE 2\n"
       "ACTIVATE_MATCHING\n"},
      {"a start separation, set after every opening",
       {"r.pdb", "l.pdb", "c.pdb", "-r12", "26.5", "-docking_main_search", "16"},
       "0",
       0,
       "OPEN_COMPLEX c.pdb\nMOVING_THING 1\nMOLECULE_SEPARATION 26.5\nCOMMIT_EDITS\n"
       "DOCKING_MAIN_SEARCH 16\nACTIVATE_DOCKING\n"},
      // Each keyword with as many values as its row of the program's table
      // has: two, none, three with signs and exponents, a text; and
      // RUN_MACRO, which the interpreter reads itself (once these were cut
      // at one value, made one out of the next option, or refused).
      {"keywords of two, none and three values",
       {"r.pdb", "l.pdb", "-harmonic_angle", "1", "30", "-no_logo", "-rotate", "-1", "+2.5", "3e1",
        "-docking_main_search", "16"},
       "0",
       0,
       "OPEN_LIGAND l.pdb\nHARMONIC_ANGLE 1 30\nNO_LOGO\nROTATE -1 +2.5 3e1\nDOCKING_MAIN_SEARCH 16\n"
       "ACTIVATE_DOCKING\n"},
      {"RUN_MACRO", {"r.pdb", "l.pdb", "-run_macro", "setup.mac"}, "0", 0,
       "OPEN_LIGAND l.pdb\nRUN_MACRO setup.mac\nACTIVATE_DOCKING\n"},
      // Ranges are vok's: correlation type 4 is one (once the script's own
      // copy of the range stopped at 3).
      {"correlation type 4, matching kind 4", {"r.pdb", "l.pdb", "-docking_correlation", "4", "-match", "4"}, "0", 0,
       "OPEN_LIGAND l.pdb\nDOCKING_CORRELATION 4\nMATCHING_SEARCH_MODE 4\nACTIVATE_MATCHING\n"},
      // Values vok runs as another (a floor, a cap, a fall-back) with a
      // warning are no bad command line, nor is a model number, which vok
      // judges once the files are open.
      {"values vok clamps or replaces",
       {"r.pdb", "l.pdb", "-max_docking_solutions", "0", "-docking_receptor_samples", "5000", "-save_symmetry",
        "7", "-display_ligand_model", "2"},
       "0",
       0,
       "OPEN_LIGAND l.pdb\nMAX_DOCKING_SOLUTIONS 0\nDOCKING_RECEPTOR_SAMPLES 5000\nSAVE_SYMMETRY 7\n"
       "DISPLAY_LIGAND_MODEL 2\nACTIVATE_DOCKING\n"},
      {"vok fails", {"r.pdb", "l.pdb"}, "1", 1, "ACTIVATE_DOCKING\n"},
      {"vok fails otherwise", {"r.pdb", "l.pdb"}, "3", 3, "ACTIVATE_DOCKING\n"},
      // An interrupted run ends the script with the interrupt's status, as
      // vok gives it (^C^C: 130), not as a failure.
      {"vok interrupted", {"r.pdb", "l.pdb"}, "130", 130, "ACTIVATE_DOCKING\n"},
      {"vok terminated", {"r.pdb", "l.pdb"}, "143", 143, "ACTIVATE_DOCKING\n"},
      {"vok killed by a signal", {"r.pdb", "l.pdb"}, "TERM", 143, "ACTIVATE_DOCKING\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const bool by_signal = !isdigit((unsigned char)c.stub_status[0]);
    child_run run = start_script(c.args, {{"VOK_BIN", stub.bin},
                                          {by_signal ? "STUB_SIGNAL" : "STUB_STATUS", c.stub_status}});
    EXPECT_EQ(shell_status(child_finish(run, 20.0)), c.status) << run.out;
    EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
  }
  // The words and the whole macro of the second case.
  child_run run = start_script(cases[1].args, {{"VOK_BIN", stub.bin}});
  child_finish(run, 20.0);
  size_t macro = run.out.find('\n') + 1;
  EXPECT_EQ(run.out.substr(0, run.out.find(" -e ")), "words: -noexec -batch -ntask 4");
  EXPECT_EQ(run.out.substr(macro), cases[1].said);
  // A vok that is not there is a failed run.
  child_run none = start_script({"r.pdb", "l.pdb"}, {{"VOK_BIN", stub.dir.path + "/missing"}});
  EXPECT_EQ(exit_code(child_finish(none, 20.0)), 1) << none.out;
  EXPECT_NE(none.out.find("cannot run " + stub.dir.path + "/missing"), std::string::npos) << none.out;
}

// Help, asked for anywhere on the line, is the script's usage text and
// status 0, and nothing runs. Otherwise vok runs over every processor unless
// told the task count (by an option or VOK_CPUS), and with VOK_ROOT set to
// the checkout unless it is set already.
TEST(DockScript, HelpAndTheRunsDefaults) {
  stub_vok stub;
  const std::string checkout = VOK_SOURCE_DIR;
  const struct {
    const char *name;
    std::vector<std::string> args;
    env_list env;
    int status;
    std::string said, root;  // root "" when vok must not run
  } cases[] = {
      {"--help", {"--help"}, {}, 0, "Usage: vok_dock.sh REC LIG", ""},
      {"-h", {"-h"}, {}, 0, "uses every processor", ""},
      {"help after other words", {"r.pdb", "l.pdb", "-ntask", "2", "--help"}, {}, 0, "-h or --help prints", ""},
      {"help before a bad word", {"-h", "-docking_speed", "3"}, {}, 0, "Usage: vok_dock.sh", ""},
      {"no task option", {"r.pdb", "l.pdb"}, {}, 0, "words: -noexec -batch -ncpu -1 -e ", checkout},
      {"-ntask", {"r.pdb", "l.pdb", "-ntask", "3"}, {}, 0, "words: -noexec -batch -ntask 3 -e ", checkout},
      {"-ncpu 0", {"r.pdb", "l.pdb", "-ncpu", "0"}, {}, 0, "words: -noexec -batch -ncpu 0 -e ", checkout},
      {"VOK_CPUS", {"r.pdb", "l.pdb"}, {{"VOK_CPUS", "2"}}, 0, "words: -noexec -batch -e ", checkout},
      {"VOK_ROOT of the caller", {"r.pdb", "l.pdb"}, {{"VOK_ROOT", "/opt/vok"}}, 0, "words: -noexec -batch -ncpu -1 -e ",
       "/opt/vok"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    unlink(stub.ran.c_str());
    env_list env = c.env;
    env.push_back({"VOK_BIN", stub.bin});
    child_run run = start_script(c.args, env);
    EXPECT_EQ(exit_code(child_finish(run, 20.0)), c.status) << run.out;
    EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
    if (c.root.empty()) {
      EXPECT_FALSE(exists(stub.ran)) << "vok was started";
    } else {
      EXPECT_EQ(read_text(stub.ran), c.root);
    }
  }
}

namespace {

// A stand-in for vok that takes every line it is asked to judge and, run,
// says that it has started ("r"), then waits until the signal it is sent
// ends it. With STUB_SLOW_CHECK set, asked to judge lines it says so ("c")
// and waits in the same way. It starts no process of its own (a nap started
// with & could miss the signal that ends it and outlive the test), and sets
// no trap (a shell may take a signal just before its read begins and then
// read on); a run the test gives up on ends it with 1.
struct waiting_vok {
  scratch_dir dir{"vok_dock_waiting"};
  std::string bin = dir.path + "/vok";
  waiting_vok() {
    write_text(bin, "#!/bin/sh\n"
                    "if [ \"$1\" = -check ]; then\n"
                    "  [ -n \"${STUB_SLOW_CHECK:-}\" ] || exit 0\n"
                    "  printf c >&\"$STUB_READY_FD\"\n"
                    "  read -r never <&\"$STUB_GO_FD\"\n"
                    "  exit 1\n"
                    "fi\n"
                    "printf r >&\"$STUB_READY_FD\"\n"
                    "read -r never <&\"$STUB_GO_FD\"\n"
                    "exit 1\n");
    chmod(bin.c_str(), 0755);
  }
};

// Picks the random moment at which a try sends its signal: the try's input,
// not a wait for the script or the stand-in (the stand-in's start is known
// from its report). Whatever signal the test process takes, the pause
// keeps its length.
void pause_for(double seconds) {
  timespec t = {(time_t)seconds, (long)((seconds - (double)(time_t)seconds) * 1e9)};
  while (nanosleep(&t, &t) == -1 && errno == EINTR) {
  }
}

// Sends sig to the process group the run's first step makes, once it has
// made it.
void signal_group(pid_t pid, int sig) {
  while (kill(-pid, sig) == -1 && errno == ESRCH && kill(pid, 0) == 0) sched_yield();
}

// Whether a wait status is an end by signal sig: the status vok or the
// script's trap gives it, 128 + sig, or the signal itself, when it came
// before the script had set its first trap or after it had cleared them
// for vok.
bool ended_by(int status, int sig) { return shell_status(status) == 128 + sig; }

}  // namespace

// The script's process group signalled (kill -- -PGID, ^C, ^C^C, a quit,
// a hang-up) at random moments: once vok judges the macro's lines, once
// the docking has started (up to 2 ms after the stand-in for vok says so),
// or at any moment up to the longest the docking took to start; ^C^C with
// its second ^C up to 10 ms after the first. Whatever the moment, the
// script ends with the status 128 + N and leaves nothing in its TMPDIR.
// Once about one end in six was 1: a signal just after vok had ended sent
// the script back to wait on a vok it had already waited for; a temporary
// macro stayed behind; a SIGQUIT (^\ at a terminal) ended the judging
// program alone, after which the script said it could not run vok and
// ended 1; and a trap taken while bash read a command substitution of the
// script was misread and lost. (bash ignores a SIGQUIT that comes before
// the script's first line has run: that one is not sent at any moment.)
TEST(DockScript, EndsWithVoksStatusAndLeavesNothingWhateverTheMoment) {
  const waiting_vok stand_in;
  scratch_dir tmp("vok_dock_tmp");
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("random seed " + std::to_string(seed));
  std::mt19937 random(seed);
  auto up_to = [&](double seconds) { return std::uniform_real_distribution<double>(0.0, seconds)(random); };
  const struct {
    const char *name;
    std::vector<int> sigs;
  } rows[] = {{"SIGTERM", {SIGTERM}}, {"^C", {SIGINT}}, {"^C^C", {SIGINT, SIGINT}}, {"SIGQUIT", {SIGQUIT}},
              {"SIGHUP", {SIGHUP}}};
  enum moment { JUDGING, DOCKING, ANY };
  const char *const moment_names[] = {"while the lines are judged", "once the docking has started",
                                      "at any moment"};
  const int kTries = 30;
  for (const auto &r : rows) {
    double longest_start = 0.0;
    for (int t = 0; t < kTries; t++) {
      moment m = (moment)(t % 3);  // a start is measured before any moment is picked
      if (m == ANY && r.sigs[0] == SIGQUIT) m = JUDGING;
      SCOPED_TRACE(std::string(r.name) + " " + moment_names[m] + ", try " + std::to_string(t));
      env_list env = {{"VOK_BIN", stand_in.bin}, {"TMPDIR", tmp.path}};
      if (m == JUDGING) env.push_back({"STUB_SLOW_CHECK", "1"});
      child_run run = start_script({"r.pdb", "l.pdb"}, env);
      const double t0 = child_now();
      char ready;
      if (m == ANY) {
        pause_for(up_to(longest_start));
      } else if (child_read(run, &ready, 1, 60.0)) {
        if (m == DOCKING) longest_start = std::max(longest_start, child_now() - t0);
        pause_for(up_to(0.002));
      } else {
        ADD_FAILURE() << "the stand-in never started";
      }
      for (size_t k = 0; k < r.sigs.size(); k++) {
        if (k > 0) pause_for(up_to(0.010));
        signal_group(run.pid, r.sigs[k]);
      }
      const int status = child_finish(run, 30.0);
      EXPECT_TRUE(ended_by(status, r.sigs[0])) << "wait status " << status << "\n" << run.out;
      EXPECT_EQ(run.out.find("cannot run"), std::string::npos) << run.out;
      std::vector<std::filesystem::path> left;
      for (const auto &entry : std::filesystem::directory_iterator(tmp.path)) left.push_back(entry.path());
      for (const auto &path : left) {
        ADD_FAILURE() << "left behind: " << path;
        std::filesystem::remove_all(path);  // the next try starts clean
      }
    }
  }
}

// A SIGTERM sent to the script's pid ends it at once with 143, even when
// VOK_BIN names a wrapper that runs vok without exec: the signal ends the
// wrapper, vok is left to its own end (here the stand-in's, once the test
// lets it go). Once the script spun at full speed waiting for its child to
// become vok, and the docking ran to its end, the script reporting 0.
TEST(DockScript, ATermToTheScriptEndsItWhateverVokBinNames) {
  waiting_vok stand_in;
  const std::string wrapper = stand_in.dir.path + "/wrapper";
  write_text(wrapper, "#!/usr/bin/env bash\n'" + stand_in.bin + "' \"$@\"\n");
  chmod(wrapper.c_str(), 0755);
  child_run run = start_script({"r.pdb", "l.pdb"}, {{"VOK_BIN", wrapper}});
  char ready;
  ASSERT_TRUE(child_read(run, &ready, 1, 60.0)) << "the stand-in never started";
  kill(run.pid, SIGTERM);
  const int status = child_finish(run, 10.0);
  EXPECT_TRUE(ended_by(status, SIGTERM)) << "wait status " << status << "\n" << run.out;
}

// A SIGHUP that reaches the script's group just as vok ends, which vok
// ignores (its output is a pipe), leaves vok's status, 0. The stand-in
// sends it to its own group as it leaves. Once the script took the signal,
// waited for a vok already gone and ended 129 in about one run in five.
TEST(DockScript, AHangupAsVokEndsLeavesItsStatus) {
  scratch_dir dir("vok_dock_hup");
  const std::string bin = dir.path + "/vok";
  write_text(bin, "#!/bin/sh\n"
                  "[ \"$1\" != -check ] || exit 0\n"
                  "trap '' HUP\n"
                  "kill -HUP 0\n"
                  "exit 0\n");
  chmod(bin.c_str(), 0755);
  for (int t = 0; t < 20; t++) {
    SCOPED_TRACE("try " + std::to_string(t));
    child_run run = start_script({"r.pdb", "l.pdb"}, {{"VOK_BIN", bin}});
    const int status = child_finish(run, 20.0);
    EXPECT_EQ(shell_status(status), 0) << run.out;
  }
}

// `make run BUILD=DIR` runs DIR's program and saves into DIR/dock_1PPE,
// a folder given relative to the checkout or as an absolute path, where it
// once ran ./DIR/vok and saved into build/dock_1PPE. The stand-in program
// prints the macro it was given; make is told the program is built.
TEST(MakeRun, FollowsTheBuildFolder) {
  stub_vok stub;
  const std::string relative = std::filesystem::relative(stub.dir.path, VOK_SOURCE_DIR).string();
  for (const std::string &build : {stub.dir.path, relative}) {
    SCOPED_TRACE(build);
    child_run run = child_start([=](child_ends) {
      std::vector<std::string> words = {"make", "-s", "-o", "program", "-C", VOK_SOURCE_DIR,
                                        "run", "BUILD=" + build};
      std::vector<char *> argv;
      for (const std::string &w : words) argv.push_back((char *)w.c_str());
      argv.push_back(nullptr);
      execvp("make", argv.data());
      _exit(127);
    });
    EXPECT_EQ(exit_code(child_finish(run, 60.0)), 0) << run.out;
    EXPECT_TRUE(exists(stub.ran)) << run.out;
    EXPECT_NE(run.out.find("SAVE_RANGE 1 10 " + build + "/dock_1PPE dock pdb\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("SAVE_SUMMARY " + build + "/dock_1PPE/dock_1PPE.summary\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find(" build/dock_1PPE"), std::string::npos) << run.out;
    EXPECT_TRUE(std::filesystem::is_directory(stub.dir.path + "/dock_1PPE"));
    unlink(stub.ran.c_str());
  }
}

// Every keyword of Vok's table is taken as an option, in lower case, with
// as many values as its row has, and becomes its macro line (once every
// keyword took one value, whatever its row).
TEST(DockScript, KnowsEveryKeywordOfTheTable) {
  stub_vok stub;
  std::vector<std::string> args = {"r.pdb", "l.pdb"};
  std::string lines;
  for (int i = 0; i < vok_n_keywords; i++) {
    std::string k = vok_keywords[i].keyword;
    // A keyword listed twice runs as its first row.
    if (vok_find_keyword(k.c_str()) != &vok_keywords[i]) continue;
    std::string option = "-" + k;
    for (char &ch : option) ch = (char)tolower((unsigned char)ch);
    args.push_back(option);
    lines += k;
    for (size_t v = 0; v < strlen(vok_keywords[i].kinds); v++) {
      args.push_back("1");
      lines += " 1";
    }
    lines += "\n";
  }
  child_run run = start_script(args, {{"VOK_BIN", stub.bin}});
  EXPECT_EQ(exit_code(child_finish(run, 60.0)), 0) << run.out.substr(0, 2000);
  EXPECT_NE(run.out.find("OPEN_LIGAND l.pdb\n" + lines + "ACTIVATE_DOCKING\n"), std::string::npos)
      << run.out.substr(0, 2000);
}

// ---------------------------------------------------------------------------
// Real runs through the built program

namespace {

// The settings of the quick re-docking: no scan, order 16, 162 receptor
// samples, separations 1.5 A apart over 8 A either side of the start.
const std::vector<std::string> kQuickDocking = {
    "-docking_main_scan", "0",   "-docking_main_search", "16",  "-docking_receptor_samples", "162",
    "-docking_r12_range", "16",  "-docking_r12_step",    "1.5", "-docking_r12_substeps",     "0",
    "-max_docking_solutions", "200"};

struct real_run {
  int status;
  std::string out;
};

// One matrix cache for every run of the test program: the runs share the
// matrices they have in common (its files are put in place whole, so runs
// side by side may fill it).
const std::string &shared_cache() {
  static scratch_dir cache("vok_dock_cache");
  return cache.path;
}

// Runs the script on the built program, each command line in a process of
// its own, all side by side; their statuses and output in order.
std::vector<real_run> run_real(const std::vector<std::vector<std::string>> &lines) {
  std::vector<child_run> runs;
  for (const auto &args : lines)
    runs.push_back(start_script(args, {{"VOK_BIN", VOK_BINARY_DIR "/vok"},
                                       {"VOK_ROOT", VOK_SOURCE_DIR},
                                       {"VOK_CACHE", shared_cache()}}));
  std::vector<real_run> out;
  for (child_run &run : runs) {
    int status = child_finish(run, 240.0);
    out.push_back({exit_code(status), run.out});
  }
  return out;
}

// The ranked solutions of a run: every row of the table after clustering,
// up to the cluster summary.
std::string ranked_rows(const std::string &out) {
  size_t from = out.find("Clst Soln"), to = out.find("Cluster summary", from);
  if (from == std::string::npos) return "";
  std::istringstream in(out.substr(from, to == std::string::npos ? std::string::npos : to - from));
  std::string line, rows;
  int clst, soln;
  while (std::getline(in, line))
    if (sscanf(line.c_str(), "%d %d", &clst, &soln) == 2) rows += line + "\n";
  return rows;
}

std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

// The bound pair of 1PPE, docked at the quick setting with the complex as
// reference, serially and over 4 tasks, the second run saving the 3 best:
// the macro is listed, the ranked lists agree row for row, the summary
// follows them, the files are written. The separations searched lie about
// the start separation: the distance of the placed origins, rounded to the
// 1.5 A grid, with trunc(8 / 1.5) = 5 steps either side.
TEST(DockScript, BoundPairDocksTheSameOverAnyTaskCount) {
  scratch_dir save("vok_dock_save");
  const std::vector<std::string> files = {kExamples + "r_b-matched.pdb", kExamples + "l_b-matched.pdb",
                                          kExamples + "target.pdb"};
  std::vector<real_run> runs = run_real({plus(plus(files, kQuickDocking), {"-ntask", "0"}),
                                         plus(plus(files, kQuickDocking), {"-ntask", "4", "-save", "3", save.path})});
  const real_run &serial = runs[0], &tasks = runs[1];
  for (const real_run *r : {&serial, &tasks}) {
    ASSERT_EQ(r->status, 0) << r->out;
    EXPECT_NE(r->out.find(">> OPEN_RECEPTOR " + files[0] + "\n"), std::string::npos) << r->out;
    EXPECT_NE(r->out.find(">> DOCKING_MAIN_SEARCH 16\n>> DOCKING_RECEPTOR_SAMPLES 162\n"), std::string::npos);
    EXPECT_NE(r->out.find(">> ACTIVATE_DOCKING\n"), std::string::npos);
    EXPECT_NE(r->out.find("Cluster summary for the top solutions"), std::string::npos) << r->out;
    EXPECT_NE(r->out.find("Cluster rank of 1st top within  3A = "), std::string::npos) << r->out;
    double r12 = 0, rounded = -1, low = 0, high = 0, step = 0;
    size_t at = r->out.find("Using intermolecular distance R12 = ");
    ASSERT_NE(at, std::string::npos) << r->out;
    ASSERT_EQ(sscanf(r->out.c_str() + at,
                     "Using intermolecular distance R12 = %lf, rounded to %lf\n"
                     "Setting distance range = %lf to %lf, with steps of %lf",
                     &r12, &rounded, &low, &high, &step),
              5);
    EXPECT_GT(r12, 10.0) << "the pair is docked about its placed separation";
    EXPECT_NEAR(rounded, 1.5 * std::floor(r12 / 1.5 + 0.5), 1e-9);
    EXPECT_NEAR(low, rounded - 7.5, 1e-9);
    EXPECT_NEAR(high, rounded + 7.5, 1e-9);
    EXPECT_EQ(step, 1.5);
  }
  std::string rows = ranked_rows(serial.out);
  EXPECT_GT(std::count(rows.begin(), rows.end(), '\n'), 10) << serial.out;
  EXPECT_EQ(rows, ranked_rows(tasks.out));
  EXPECT_NE(tasks.out.find(">> SAVE_RANGE 1 3 " + save.path + " dock pdb\n"), std::string::npos);
  for (const char *f : {"dock0001.pdb", "dock0002.pdb", "dock0003.pdb"})
    EXPECT_TRUE(exists(save.path + "/" + f)) << f;
  EXPECT_FALSE(exists(save.path + "/dock0004.pdb"));
}

// The separations a docking searches lie about the placed pair's separation
// R12 (the same in every case), however the range is set: the start
// rounded to the grid step d, trunc((range / 2) / d) steps either side, none
// below 0. The grid step is the R12 step with a scan, a sub-step without.
TEST(DockScript, SeparationRangeIsAboutThePlacedPair) {
  const std::vector<std::string> files = {kExamples + "r_b-matched.pdb", kExamples + "l_b-matched.pdb"};
  const std::vector<std::string> quick = {"-docking_main_search", "8", "-docking_receptor_samples", "162",
                                          "-docking_ligand_samples", "162", "-ntask", "4"};
  const struct {
    std::vector<std::string> settings;
    int range;
    double d;
  } cases[] = {
      {{"-docking_r12_range", "4", "-docking_main_scan", "6"}, 4, 0.75},
      {{"-r12_range", "41", "-docking_main_scan", "6"}, 41, 0.75},
      {{"-docking_r12_range", "4", "-docking_main_scan", "0"}, 4, 0.375},
  };
  std::vector<std::vector<std::string>> lines;
  for (const auto &c : cases) lines.push_back(plus(plus(files, c.settings), quick));
  std::vector<real_run> runs = run_real(lines);
  double first_r12 = -1.0;
  for (size_t i = 0; i < runs.size(); i++) {
    const auto &c = cases[i];
    const real_run &r = runs[i];
    SCOPED_TRACE(c.settings[0] + " " + c.settings[1] + " " + c.settings[2] + " " + c.settings[3]);
    ASSERT_EQ(r.status, 0) << r.out;
    double r12 = 0, rounded = -1, low = 0, high = 0, step = 0;
    size_t at = r.out.find("Using intermolecular distance R12 = ");
    ASSERT_NE(at, std::string::npos) << r.out;
    ASSERT_EQ(sscanf(r.out.c_str() + at,
                     "Using intermolecular distance R12 = %lf, rounded to %lf\n"
                     "Setting distance range = %lf to %lf, with steps of %lf",
                     &r12, &rounded, &low, &high, &step),
              5);
    if (first_r12 < 0.0) first_r12 = r12;
    EXPECT_EQ(r12, first_r12);
    EXPECT_GT(r12, 10.0) << "the pair apart, as placed";
    EXPECT_NEAR(step, c.d, 0.0051) << "printed to 2 decimals";
    EXPECT_NEAR(rounded, c.d * std::floor(r12 / c.d + 0.5), 0.005);
    double reach = std::trunc((c.range / 2) / c.d) * c.d;
    EXPECT_NEAR(low, std::max(0.0, rounded - reach), 0.005);
    EXPECT_NEAR(high, rounded + reach, 0.005);
  }
}

// A second docking in the same macro starts from the placed separation
// again, not from the R12 of the solution the first one left on show; and a
// range set after a job takes effect in the next one.
TEST(DockScript, ASecondJobStartsFromThePlacedSeparation) {
  scratch_dir dir("vok_dock_two_jobs");
  const std::string macro = dir.path + "/two.mac";
  write_text(macro, "OPEN_RECEPTOR " + kExamples + "r_b-matched.pdb\nOPEN_LIGAND " + kExamples +
                        "l_b-matched.pdb\nDOCKING_MAIN_SCAN 6\nDOCKING_MAIN_SEARCH 8\n"
                        "DOCKING_RECEPTOR_SAMPLES 162\nDOCKING_LIGAND_SAMPLES 162\nACTIVATE_DOCKING\n"
                        "DOCKING_R12_RANGE 4\nACTIVATE_DOCKING\n");
  child_run run = child_start([&](child_ends) {
    setenv("VOK_ROOT", VOK_SOURCE_DIR, 1);
    setenv("VOK_CACHE", shared_cache().c_str(), 1);
    const char *argv[] = {"vok", "-noexec", "-batch", "-ntask", "4", "-e", macro.c_str(), nullptr};
    execv(VOK_BINARY_DIR "/vok", (char **)argv);
    _exit(127);
  });
  ASSERT_EQ(exit_code(child_finish(run, 120.0)), 0) << run.out;
  const char *kLine = "Using intermolecular distance R12 = ";
  size_t first = run.out.find(kLine), second = run.out.find(kLine, first + 1);
  ASSERT_NE(second, std::string::npos) << run.out;
  double r12[2], rounded[2], low[2], high[2], step[2];
  for (int j = 0; j < 2; j++)
    ASSERT_EQ(sscanf(run.out.c_str() + (j ? second : first),
                     "Using intermolecular distance R12 = %lf, rounded to %lf\n"
                     "Setting distance range = %lf to %lf, with steps of %lf",
                     &r12[j], &rounded[j], &low[j], &high[j], &step[j]),
              5);
  EXPECT_EQ(r12[1], r12[0]);
  EXPECT_GT(r12[0], 10.0) << "the pair apart, as placed";
  // Default range 40: 26 steps of 0.75 either side, none below 0; then 2.
  EXPECT_NEAR(low[0], std::max(0.0, rounded[0] - 26 * 0.75), 0.005);
  EXPECT_NEAR(high[0], rounded[0] + 26 * 0.75, 0.005);
  EXPECT_NEAR(low[1], rounded[1] - 2 * 0.75, 0.005);
  EXPECT_NEAR(high[1], rounded[1] + 2 * 0.75, 0.005);
}

// The bound 1PPE pair docked from a start separation 6 A past its true one
// (18.6115 A between the two files' centres, from
// tools/make_pair_separation_oracle.py): the docking searches about the
// separation given, and a range of 16 A still reaches back to the bound
// place, which ranks first within 3 A of the complex.
TEST(DockScript, DocksFromAStartSeparationOffTheTrueOne) {
  const double kTrue = 18.6115;
  char start[16];
  snprintf(start, sizeof start, "%.2f", kTrue + 6.0);
  const std::vector<std::string> files = {kExamples + "r_b-matched.pdb", kExamples + "l_b-matched.pdb",
                                          kExamples + "target.pdb"};
  std::vector<real_run> runs = run_real({plus(plus(files, {"-r12", start}), plus(kQuickDocking, {"-ntask", "4"}))});
  const real_run &r = runs[0];
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find(">> MOVING_THING 1\n>> MOLECULE_SEPARATION " + std::string(start) + "\n>> COMMIT_EDITS\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Using intermolecular distance R12 = " + std::string(start) + ","), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Cluster rank of 1st top within  3A = 1 "), std::string::npos) << r.out;
}

// The inhibitor matched against itself, by shape and by charge density,
// serially and over 4 tasks: a matching starts from coincident centres,
// and the ranked lists agree row for row.
TEST(DockScript, SelfMatchIsTheSameOverAnyTaskCount) {
  const std::string lig = kExamples + "l_u.pdb";
  const struct {
    const char *kind, *mode_line;
  } rows[] = {{"0", "Matching shapes: 6D rotation/translation (optimal).\n"},
              {"2", "Matching charge densites: 6D rotation/translation (optimal).\n"}};
  for (const auto &r : rows) {
    SCOPED_TRACE(std::string("-match ") + r.kind);
    std::vector<std::string> args = {lig, lig, lig, "-match", r.kind, "-matching_main_search", "6"};
    std::vector<real_run> runs = run_real({plus(args, {"-ntask", "0"}), plus(args, {"-ntask", "4"})});
    const real_run &serial = runs[0], &tasks = runs[1];
    for (const real_run *run : {&serial, &tasks}) {
      ASSERT_EQ(run->status, 0) << run->out;
      EXPECT_NE(run->out.find(std::string(">> MATCHING_SEARCH_MODE ") + r.kind + "\n>> ACTIVATE_MATCHING\n"),
                std::string::npos);
      EXPECT_NE(run->out.find(r.mode_line), std::string::npos) << run->out;
      EXPECT_NE(run->out.find("Using intermolecular distance R12 = 0.00, rounded to 0.00\n"), std::string::npos);
      EXPECT_EQ(run->out.find("Docking receptor:"), std::string::npos);
    }
    std::string ranked = ranked_rows(serial.out);
    EXPECT_FALSE(ranked.empty()) << serial.out;
    EXPECT_EQ(ranked, ranked_rows(tasks.out));
  }
}

// A file that holds no molecule fails the run: status 1.
TEST(DockScript, AFailedRunExitsWithOne) {
  real_run r = run_real({{kExamples + "r_u.pdb", "l.pdb"}})[0];  // an empty file of the molecule folder
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("*Error* No atom data found in PDB file: l.pdb"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Docking needs both a Receptor and a Ligand to be open."), std::string::npos) << r.out;
}

// A docking over 2 tasks told to end from outside once its search has begun
// (the first "R = " line of each task, so both are forked; the program runs
// line-buffered through stdbuf so that a line arrives when it is written):
// SIGTERM ends it through the exit handlers with status 143, SIGKILL at
// once. Either way its tasks end with it and its segments go; the semaphore
// set that a killed run cannot remove is removed by the next run.
TEST(DockProgram, EndedFromOutsideLeavesNoProcessOrIpcBehind) {
  scratch_dir cache("vok_dock_end_cache");
  const std::string macro = cache.path + "/end.mac";
  // A small order and no scan reach the search sooner; it still runs for a
  // minute.
  write_text(macro, "OPEN_RECEPTOR " + kExamples + "r_u.pdb\nOPEN_LIGAND " + kExamples +
                        "l_u.pdb\nDOCKING_MAIN_SEARCH 12\nDOCKING_MAIN_SCAN 0\nACTIVATE_DOCKING\n");
  const struct {
    const char *name;
    int sig;
  } rows[] = {{"SIGTERM", SIGTERM}, {"SIGKILL", SIGKILL}};
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    child_run run = child_start([&](child_ends) {
      const char *argv[] = {"stdbuf", "-oL", VOK_BINARY_DIR "/vok", "-noexec", "-batch", "-ntask", "2",
                            "-e", macro.c_str(), nullptr};
      setenv("VOK_ROOT", VOK_SOURCE_DIR, 1);
      setenv("VOK_CACHE", cache.path.c_str(), 1);
      // stdbuf preloads its own library ahead of everything; a sanitizer
      // build would refuse to start behind it.
      const char *asan = getenv("ASAN_OPTIONS");
      setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":verify_asan_link_order=0").c_str(), 1);
      execvp(argv[0], (char **)argv);
      _exit(127);
    });
    if (!child_says(run, "(Task 0)", 120.0) || !child_says(run, "(Task 1)", 120.0)) {
      child_finish(run, 0.0);  // killed: its tasks end with it
      ADD_FAILURE() << "the search never began\n" << run.out;
      continue;
    }
    pid_t lead = run.pid;
    std::vector<pid_t> tasks = children_of(lead);
    EXPECT_EQ(tasks.size(), 2u);
    process_watch watch(tasks);
    EXPECT_NE(semaphore_set_of_key(vok_lock_key(lead)), -1) << "the run's locks are named by its pid";
    kill(lead, r.sig);
    int status = child_finish(run, 30.0);
    if (r.sig == SIGTERM) {
      EXPECT_EQ(exit_code(status), 143) << run.out;
      EXPECT_NE(run.out.find("\n** SIGTERM received.\n"), std::string::npos) << run.out;
    } else {
      EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    }
    EXPECT_TRUE(watch.all_end(10.0)) << "a task outlived its lead";
    EXPECT_EQ(segments_made_by(lead), 0) << "segments left behind";
    if (r.sig == SIGKILL) {
      child_run next = child_start([](child_ends) {
        vok_alloc_locks();
        vok_free_locks();
        exit(0);
      });
      EXPECT_EQ(exit_code(child_finish(next, 10.0)), 0) << next.out;
    }
    EXPECT_EQ(semaphore_set_of_key(vok_lock_key(lead)), -1) << "semaphore set left behind";
  }
}

namespace {

// The script run as a job a user starts at a terminal: a session of its own
// on a new terminal, whose master side is the run's out_fd.
child_run start_script_on_terminal(const std::vector<std::string> &args, const env_list &env) {
  child_run run;
  run.pid = fork_job(true, &run.out_fd);
  if (run.pid == 0) {
    unsetenv("VOK_ROOT");
    unsetenv("VOK_CPUS");
    for (const auto &e : env) setenv(e.first.c_str(), e.second.c_str(), 1);
    std::vector<char *> argv = {(char *)"vok_dock.sh"};
    for (const std::string &a : args) argv.push_back((char *)a.c_str());
    argv.push_back(nullptr);
    execv(kScript.c_str(), argv.data());
    _exit(127);
  }
  if (run.out_fd >= 0) fcntl(run.out_fd, F_SETFL, O_NONBLOCK);
  return run;
}

}  // namespace

// The script's docking over 2 tasks, ended through the script once its
// search has begun (the first "R = " line of each task, so both are forked).
// The script's process is vok by then: SIGTERM or SIGINT sent to its pid,
// as a workflow manager or Python's terminate() sends it, ends the run with
// vok's status for the signal. At a terminal, a single ^C typed there does
// not end the docking (vok wants ^C^C there), and a SIGTERM still ends it
// with 143. However it ends, vok and its tasks are gone when the script is,
// and so are its System V objects. Once the script ended at once and left
// vok docking.
TEST(DockScript, EndingTheScriptEndsItsDocking) {
  const std::vector<std::string> args = {kExamples + "r_u.pdb", kExamples + "l_u.pdb", "-docking_main_search", "12",
                                         "-docking_main_scan", "0", "-ntask", "2"};
  const env_list env = {{"VOK_BIN", VOK_BINARY_DIR "/vok"}, {"VOK_ROOT", VOK_SOURCE_DIR},
                        {"VOK_CACHE", shared_cache()}};
  const struct {
    const char *name;
    bool at_terminal;  // run at a terminal, and ^C typed there first
    int sig;           // then sent to the script's pid
    int status;
  } rows[] = {
      {"SIGTERM", false, SIGTERM, 143},
      {"SIGINT", false, SIGINT, 130},
      {"^C at the terminal, then SIGTERM", true, SIGTERM, 143},
  };
  // The runs go side by side, each told to end once its search has begun.
  std::vector<child_run> runs;
  for (const auto &r : rows) runs.push_back(r.at_terminal ? start_script_on_terminal(args, env) : start_script(args, env));
  for (size_t i = 0; i < runs.size(); i++) {
    const auto &r = rows[i];
    child_run &run = runs[i];
    SCOPED_TRACE(r.name);
    if (!child_says(run, "(Task 0)", 120.0) || !child_says(run, "(Task 1)", 120.0)) {
      kill(run.pid, SIGTERM);
      child_finish(run, 30.0);
      ADD_FAILURE() << "the search never began\n" << run.out;
      continue;
    }
    // The script has become vok, the lead of the tasks.
    const pid_t lead = run.pid;
    EXPECT_EQ(proc_comm(lead), "vok");
    std::vector<pid_t> all = children_of(lead);
    EXPECT_EQ(all.size(), 2u) << "two tasks";
    all.push_back(lead);
    process_watch watch(all);
    if (r.at_terminal) {
      EXPECT_EQ(write(run.out_fd, "\x03", 1), 1);
    }
    kill(run.pid, r.sig);
    int status = child_finish(run, 30.0);
    EXPECT_EQ(exit_code(status), r.status) << run.out;
    EXPECT_TRUE(watch.all_end(10.0)) << "vok or a task outlived the script";
    EXPECT_EQ(segments_made_by(lead), 0) << "segments left behind";
    EXPECT_EQ(semaphore_set_of_key(vok_lock_key(lead)), -1) << "semaphore set left behind";
  }
}

// A SIGHUP sent to the script goes on to vok, which ignores it in a batch
// run whose output goes to a file or a pipe (a closed terminal does not end
// such a docking): the docking runs to its end and the script ends 0, as
// its help says. Once the help said that a SIGHUP ended the docking.
TEST(DockScript, AHangupLeavesARedirectedDockingRunning) {
  child_run help = start_script({"--help"}, {});
  child_finish(help, 20.0);
  EXPECT_NE(help.out.find("vok ignores it, so that a closed terminal does not end the docking"), std::string::npos)
      << help.out;
  std::vector<std::string> args = {kExamples + "r_b-matched.pdb", kExamples + "l_b-matched.pdb", "-ntask", "2"};
  args.insert(args.end(), kQuickDocking.begin(), kQuickDocking.end());
  child_run run = start_script(args, {{"VOK_BIN", VOK_BINARY_DIR "/vok"}, {"VOK_ROOT", VOK_SOURCE_DIR},
                                      {"VOK_CACHE", shared_cache()}});
  if (!child_says(run, "(Task 0)", 120.0)) {
    kill(run.pid, SIGTERM);
    child_finish(run, 30.0);
    FAIL() << "the search never began\n" << run.out;
  }
  kill(run.pid, SIGHUP);
  EXPECT_EQ(exit_code(child_finish(run, 240.0)), 0) << run.out;
  EXPECT_FALSE(ranked_rows(run.out).empty()) << run.out;
}
