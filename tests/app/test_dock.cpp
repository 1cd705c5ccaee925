// The docking command: its options, what it refuses, and the built program.
#include "../runtime/vok_capture.h"
#include "../runtime/vok_child.h"
#include "vok_dock.h"
#include "vok_dock_keys.h"
#include "vok_lock.h"
#include "vok_platonic.h"
#include "vok_search_settings.h"
#include "vok_state.h"
#include "vok_test_ipc.h"
#include "vok_test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads "vok_dock rec.pdb lig.pdb" followed by the words, from the start
// settings; the messages said go to *said.
int read_words(std::vector<const char *> words, dock_request *req, std::string *said) {
  vok_search_settings_init();
  std::vector<char *> argv = {(char *)"vok_dock", (char *)"rec.pdb", (char *)"lig.pdb"};
  for (const char *w : words) argv.push_back((char *)w);
  message_capture cap;
  int r = vok_dock_read_options(req, (int)argv.size(), argv.data());
  *said = cap.text();
  return r;
}

struct store_case {
  const char *option, *value;
  int search_params::*int_field;
  double search_params::*double_field;
  double expected;
  const char *said;
};

}  // namespace

// Each option stores its field as its docking command does.
TEST(DockOptions, EachOptionStoresItsField) {
  const store_case cases[] = {
      {"-docking_fft_type", "3", &search_params::fft_type, nullptr, 3, ""},
      {"-docking_main_scan", "0", &search_params::main_scan, nullptr, 0, ""},
      {"-docking_main_scan", "16", &search_params::main_scan, nullptr, 16, ""},
      {"-docking_main_search", "33", &search_params::main_search, nullptr, 33, ""},
      {"-docking_refine", "2", &search_params::refine, nullptr, 2, ""},
      {"-docking_r12_range", "12", &search_params::r12_range, nullptr, 12, ""},
      {"-docking_r12_substeps", "3", &search_params::r12_substeps, nullptr, 3, ""},
      {"-docking_r12_step", "0.75", nullptr, &search_params::r12_step, 0.75, ""},
      {"-docking_grid_size", "0.6", nullptr, &search_params::grid_size, 0.6, ""},
      {"-docking_correlation", "1", &search_params::electrostatics, nullptr, 1,
       "Docking with electrostatics.\n"},
      {"-docking_correlation", "4", &search_params::electrostatics, nullptr, 4,
       "Docking with PIPER potentials\n"},
      {"-docking_correlation", "7", &search_params::electrostatics, nullptr, 7, ""},
      {"-max_docking_solutions", "500", &search_params::max_solutions, nullptr, 500, ""},
      {"-max_docking_solutions", "0", &search_params::max_solutions, nullptr, 1, ""},
      {"-max_docking_solutions", "-4", &search_params::max_solutions, nullptr, 1, ""},
  };
  for (const store_case &c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.value);
    dock_request req;
    std::string said;
    ASSERT_EQ(read_words({c.option, c.value}, &req, &said), 0) << said;
    if (c.int_field)
      EXPECT_EQ(ds.*c.int_field, (int)c.expected);
    else
      EXPECT_DOUBLE_EQ(ds.*c.double_field, c.expected);
    EXPECT_EQ(said, c.said);
  }
  vok_search_settings_init();
}

// The program's own options, and the files.
TEST(DockOptions, ProgramOptionsAndFiles) {
  scratch_dir dir("vok_dock_opts");
  dock_request req;
  std::string said;
  ASSERT_EQ(read_words({"cplx.pdb", "-ntask", "4", "-r12", "27.5", "-save", "10", dir.path.c_str()},
                       &req, &said),
            0)
      << said;
  EXPECT_EQ(req.n_files, 3);
  EXPECT_STREQ(req.files[2], "cplx.pdb");
  EXPECT_EQ(req.ntask, 4);
  EXPECT_EQ(req.r12_given, 1);
  EXPECT_DOUBLE_EQ(req.r12, 27.5);
  EXPECT_EQ(req.save_count, 10);
  EXPECT_EQ(req.save_dir, dir.path);
  ASSERT_EQ(read_words({}, &req, &said), 0);
  EXPECT_EQ(req.r12_given, 0) << "default: the origins' distance";
  EXPECT_EQ(req.save_count, 0);
}

// A sample count acts as the docking command does: capped at 1280 and
// turned into step, set size and FFT size, with the command's message.
TEST(DockOptions, SampleCountsActAsTheirCommand) {
  setup_platonic();
  const struct {
    const char *option;
    int role;
    int search_params::*samples;
    double search_params::*step;
    int search_params::*bandlimit;
  } roles[] = {
      {"-docking_receptor_samples", 0, &search_params::receptor_samples,
       &search_params::receptor_stepsize, &search_params::receptor_bandlimit},
      {"-docking_ligand_samples", 1, &search_params::ligand_samples, &search_params::ligand_stepsize,
       &search_params::ligand_bandlimit},
  };
  for (const auto &r : roles) {
    for (int n : {1442, 5000, 362, 12}) {
      SCOPED_TRACE(std::string(r.option) + " " + std::to_string(n));
      dock_request req;
      std::string said;
      std::string word = std::to_string(n);
      ASSERT_EQ(read_words({r.option, word.c_str()}, &req, &said), 0) << said;
      search_params by_option = ds;
      vok_search_settings_init();
      message_capture cap;
      docking_samples(r.role, n);
      EXPECT_EQ(said, cap.text());
      EXPECT_EQ(by_option.*r.samples, ds.*r.samples);
      EXPECT_EQ(by_option.*r.bandlimit, ds.*r.bandlimit);
      EXPECT_DOUBLE_EQ(by_option.*r.step, ds.*r.step);
      // The step is the spacing of the (capped) set, and the count a pole set.
      int capped = n > DOCK_SAMPLES_CAP ? DOCK_SAMPLES_CAP : n;
      EXPECT_NEAR(by_option.*r.step, platonic_angle(capped) * 180.0 / M_PI, 1e-12);
      EXPECT_EQ(platonic_poles(by_option.*r.samples), by_option.*r.samples);
    }
  }
  // 1442 and 5000 are capped to 1280, so all give the same sampling.
  vok_search_settings_init();
  message_capture cap;
  docking_samples(0, 1442);
  search_params a = ds;
  docking_samples(0, 1280);
  EXPECT_EQ(a.receptor_samples, ds.receptor_samples);
  EXPECT_DOUBLE_EQ(a.receptor_stepsize, ds.receptor_stepsize);
  vok_search_settings_init();
}

// Bad input: a message naming the option or word, and the reading fails
// with the settings as they were.
TEST(DockOptions, BadInputIsRefusedWithAMessage) {
  const struct {
    const char *name;
    std::vector<const char *> words;
    const char *said;
  } cases[] = {
      {"unknown option", {"-bogus"}, "*Error* Unknown option: -bogus\n"},
      {"no number", {"-docking_main_scan", "x"}, "*Error* Bad value for option -docking_main_scan: x\n"},
      {"trailing text", {"-docking_r12_step", "1.5A"},
       "*Error* Bad value for option -docking_r12_step: 1.5A\n"},
      {"missing value", {"-ntask"}, "*Error* Option -ntask needs 1 value.\n"},
      {"order too high", {"-docking_main_search", "40"},
       "*Error* Option -docking_main_search: order 40 is outside 1..33.\n"},
      {"scan order too high", {"-docking_main_scan", "34"},
       "*Error* Option -docking_main_scan: order 34 is outside 1..33.\n"},
      {"search order 0", {"-docking_main_search", "0"},
       "*Error* Option -docking_main_search: order 0 is outside 1..33.\n"},
      {"a count that is no set size", {"-docking_receptor_samples", "100"},
       "*Error* Option -docking_receptor_samples: 100 is not the size of a sample set.\n"},
      {"a ligand count that is no set size", {"-docking_ligand_samples", "13"},
       "*Error* Option -docking_ligand_samples: 13 is not the size of a sample set.\n"},
      {"negative separation", {"-r12", "-3"},
       "*Error* Option -r12: a separation cannot be negative (-3).\n"},
      {"save nothing", {"-save", "0", "."},
       "*Error* Option -save: 0 is not a number of solutions (1..9999).\n"},
      {"save into no directory", {"-save", "3", "/nonexistent/vok"},
       "*Error* Cannot Save: directory /nonexistent/vok does not exist.\n"},
      {"save with one word", {"-save", "3"}, "*Error* Option -save needs 2 values.\n"},
      {"a fourth file", {"c.pdb", "d.pdb"},
       "*Error* A maximum of 3 structure files can be given on the command line\n"},
  };
  search_params start;
  vok_search_defaults(&start, SEARCH_DOCKING);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    dock_request req;
    std::string said;
    EXPECT_EQ(read_words(c.words, &req, &said), -1);
    EXPECT_EQ(said, c.said);
    EXPECT_EQ(ds.main_scan, start.main_scan);
    EXPECT_EQ(ds.main_search, start.main_search);
    EXPECT_EQ(ds.receptor_samples, start.receptor_samples);
    EXPECT_EQ(ds.ligand_samples, start.ligand_samples);
  }
}

TEST(DockOptions, TwoFilesAreNeeded) {
  vok_search_settings_init();
  char *argv[] = {(char *)"vok_dock", (char *)"rec.pdb", (char *)"-docking_refine", (char *)"1"};
  dock_request req;
  message_capture cap;
  EXPECT_EQ(vok_dock_read_options(&req, 4, argv), -1);
  EXPECT_EQ(cap.text(), "*Error* Usage: vok_dock REC LIG [COMPLEX] [options]\n");
}

// -match sets the matching kind and, with it, the matching correlation
// (electrostatic for charge densities and potentials); the problem type and
// the docking settings stay as they were. Any kind is read: the job says
// when one runs no search.
TEST(DockOptions, MatchSetsTheMatchingKindAndCorrelation) {
  const struct {
    const char *kind;
    int electrostatics;
  } cases[] = {{"0", 0}, {"1", 0}, {"2", 1}, {"3", 1}, {"4", 0}, {"7", 0}};
  search_params start_ss, start_ds;
  vok_search_defaults(&start_ss, SEARCH_MATCHING);
  vok_search_defaults(&start_ds, SEARCH_DOCKING);
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string("-match ") + c.kind);
    dock_request req;
    std::string said;
    ASSERT_EQ(read_words({"-match", c.kind, "-r12", "10"}, &req, &said), 0) << said;
    EXPECT_EQ(req.match_given, 1);
    EXPECT_EQ(ss.search_mode, atoi(c.kind));
    EXPECT_EQ(ss.electrostatics, c.electrostatics);
    EXPECT_EQ(ss.problem_type, start_ss.problem_type);
    EXPECT_EQ(ds.search_mode, start_ds.search_mode);
    EXPECT_EQ(ds.electrostatics, start_ds.electrostatics);
  }
  dock_request req;
  std::string said;
  ASSERT_EQ(read_words({"-matching_main_scan", "4", "-matching_main_search", "8"}, &req, &said), 0) << said;
  EXPECT_EQ(req.match_given, 0) << "docking unless -match is given";
  EXPECT_EQ(ss.main_scan, 4);
  EXPECT_EQ(ss.main_search, 8);
  EXPECT_EQ(ds.main_search, start_ds.main_search);
  EXPECT_EQ(read_words({"-matching_main_search", "34"}, &req, &said), -1);
  EXPECT_EQ(said, "*Error* Option -matching_main_search: order 34 is outside 1..33.\n");
  EXPECT_EQ(read_words({"-match", "two"}, &req, &said), -1);
  EXPECT_EQ(said, "*Error* Bad value for option -match: two\n");
  vok_search_settings_init();
}

// ---------------------------------------------------------------------------
// The built program

namespace {
child_run run_dock(std::vector<const char *> args) {
  return child_start([args](child_ends) {
    std::vector<char *> argv = {(char *)"vok_dock"};
    for (const char *a : args) argv.push_back((char *)a);
    argv.push_back(nullptr);
    setenv("VOK_ROOT", VOK_SOURCE_DIR, 1);
    execv(VOK_BINARY_DIR "/vok_dock", argv.data());
    _exit(127);
  });
}
}  // namespace

TEST(DockProgram, BadInputEndsWithANonZeroStatus) {
  const std::string ex = std::string(VOK_SOURCE_DIR) + "/examples/1PPE/1PPE_";
  const std::string rec = ex + "r_u.pdb", lig = ex + "l_u.pdb";
  const struct {
    const char *name;
    std::vector<const char *> args;
    int status;
    const char *said;
  } cases[] = {
      {"unknown option", {rec.c_str(), lig.c_str(), "-fast"}, 2, "Unknown option: -fast"},
      {"bad value", {rec.c_str(), lig.c_str(), "-docking_fft_type", "five"}, 2,
       "Bad value for option -docking_fft_type: five"},
      {"one file", {rec.c_str()}, 2, "Usage: vok_dock REC LIG [COMPLEX] [options]"},
      {"unreadable file", {rec.c_str(), "/nonexistent/lig.pdb"}, 1,
       "vok_dock: cannot read /nonexistent/lig.pdb."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    child_run run = run_dock(c.args);
    int status = child_finish(run, 60.0);
    EXPECT_EQ(exit_code(status), c.status) << run.out;
    EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
  }
}

// -match 2 -r12 10: the inhibitor matched against itself by charge density,
// from separation 0 whatever -r12 says, at a small order; the solutions are
// clustered and listed. A kind outside 0..4 runs no search and says so.
TEST(DockProgram, MatchRunsTheMatchingJob) {
  scratch_dir cache("vok_dock_match_cache");
  setenv("VOK_CACHE", cache.path.c_str(), 1);
  const std::string lig = std::string(VOK_SOURCE_DIR) + "/examples/1PPE/1PPE_l_u.pdb";
  const struct {
    const char *kind;
    int status;
    std::vector<const char *> said, not_said;
  } cases[] = {
      {"2",
       0,
       {"Matching charge densites: 6D rotation/translation (optimal).\n",
        "Using intermolecular distance R12 = 0.00, rounded to 0.00\n", "Clst Soln  Models  Etotal"},
       {"Docking receptor:", "*Error*"}},
      {"7", 1, {"*Error* Matching kind 7 is not one of 0 to 4: no search run.\n"}, {"Matching receptor:", "Clst"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string("-match ") + c.kind);
    child_run run =
        run_dock({lig.c_str(), lig.c_str(), "-match", c.kind, "-r12", "10", "-matching_main_search", "6"});
    int status = child_finish(run, 120.0);
    EXPECT_EQ(exit_code(status), c.status) << run.out;
    for (const char *w : c.said) EXPECT_NE(run.out.find(w), std::string::npos) << w << "\n" << run.out;
    for (const char *w : c.not_said) EXPECT_EQ(run.out.find(w), std::string::npos) << w << "\n" << run.out;
  }
  unsetenv("VOK_CACHE");
}

// A docking over 2 tasks told to end from outside once its search has begun
// (the first "R = " line of each task, so both are forked; the program runs
// line-buffered through stdbuf so that a line arrives when it is written):
// SIGTERM ends it through the
// exit handlers with status 143, SIGKILL at once. Either way its tasks end
// with it and its segments go; the semaphore set that a killed run cannot
// remove is removed by the next run.
TEST(DockProgram, EndedFromOutsideLeavesNoProcessOrIpcBehind) {
  scratch_dir cache("vok_dock_end_cache");
  setenv("VOK_CACHE", cache.path.c_str(), 1);
  const std::string ex = std::string(VOK_SOURCE_DIR) + "/examples/1PPE/1PPE_";
  const std::string rec = ex + "r_u.pdb", lig = ex + "l_u.pdb";
  const struct {
    const char *name;
    int sig;
  } rows[] = {{"SIGTERM", SIGTERM}, {"SIGKILL", SIGKILL}};
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    child_run run = child_start([&](child_ends) {
      // A small order and no scan reach the search sooner; it still runs
      // for a minute.
      const char *argv[] = {"stdbuf", "-oL", VOK_BINARY_DIR "/vok_dock", rec.c_str(), lig.c_str(), "-ntask", "2",
                            "-docking_main_search", "12", "-docking_main_scan", "0", nullptr};
      setenv("VOK_ROOT", VOK_SOURCE_DIR, 1);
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
  unsetenv("VOK_CACHE");
}
