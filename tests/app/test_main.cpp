// Program start-up: reading the command line and the environment, the
// worker-task step with its exit handlers, the settings at start-up, and the
// built program run with worker tasks.
#include "../runtime/vok_capture.h"
#include "../runtime/vok_child.h"
#include "vok_app_hooks.h"
#include "vok_coeffs.h"
#include "vok_docking_settings.h"
#include "vok_general_state.h"
#include "vok_lock.h"
#include "vok_main.h"
#include "vok_molecule.h"
#include "vok_search_settings.h"
#include "vok_state.h"
#include "vok_task.h"
#include "vok_test_util.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <cstdlib>
#include <string>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct read_case {
  const char *name;
  const char *vok_cpus;  // null: unset
  std::vector<const char *> args;
  int ncpus, ntask, debug, noexec;
  std::vector<std::string> files;
  const char *said;      // expected in the messages; "" for nothing
  std::vector<std::string> macros = {};
  int go_on = 1;         // 0: the usage text is asked for
};

start_request read_line(const read_case &c, std::string *said, int *go_on) {
  if (c.vok_cpus)
    setenv("VOK_CPUS", c.vok_cpus, 1);
  else
    unsetenv("VOK_CPUS");
  std::vector<char *> argv = {(char *)"vok"};
  for (const char *a : c.args) argv.push_back((char *)a);
  message_capture cap;
  start_request req;
  *go_on = vok_read_command_line(&req, (int)argv.size(), argv.data());
  *said = cap.text();
  unsetenv("VOK_CPUS");
  return req;
}

}  // namespace

TEST(CommandLine, OptionsEnvironmentAndFiles) {
  const char *kUnknown = "*Warning* Ignoring unrecognised option: -kill\n";
  const read_case cases[] = {
      {"nothing asked: no tasks", nullptr, {}, 0, 0, 0, 0, {}, ""},
      {"VOK_CPUS is the processor request", "4", {}, 4, 0, 0, 0, {}, ""},
      {"an empty VOK_CPUS reads as 0", "", {}, 0, 0, 0, 0, {}, ""},
      {"-ncpu overrides VOK_CPUS", "4", {"-ncpu", "2"}, 2, 0, 0, 0, {}, ""},
      {"a negative request", nullptr, {"-ncpu", "-1"}, -1, 0, 0, 0, {}, ""},
      {"-ntask with files around it", nullptr, {"a.pdb", "-ntask", "3", "b.pdb"}, 0, 3, 0, 0,
       {"a.pdb", "b.pdb"}, ""},
      {"-ntask last keeps its value and ends the reading", "2", {"-ncpu", "8", "-ntask"}, 8, 0, 0, 0,
       {}, ""},
      {"-ncpu last ends the reading", "5", {"a.pdb", "-ncpu"}, 5, 0, 0, 0, {"a.pdb"}, ""},
      {"-debug counts", nullptr, {"-debug", "x.pdb", "-debug"}, 0, 0, 2, 0, {"x.pdb"}, ""},
      {"-noexec is known", nullptr, {"-noexec"}, 0, 0, 0, 1, {}, ""},
      {"an unknown option is a warning and the next word is read as usual", nullptr,
       {"-kill", "a.pdb", "-ntask", "2"}, 0, 2, 0, 0, {"a.pdb"}, kUnknown},
      {"options of the usage text that the reader does not know", nullptr, {"-v2d"}, 0, 0, 0, 0,
       {}, "*Warning* Ignoring unrecognised option: -v2d\n"},
      {"the value of -nice and -log is never taken for a file", nullptr,
       {"-nice", "5", "a.pdb", "-log", "run.log"}, 0, 0, 0, 0, {"a.pdb"}, ""},
      // A value that is not a whole number within the option's range is read
      // as far as it is a number and brought into the range, with a warning
      // naming the value used; once each was taken without a word.
      {"a value that is no number reads as 0", nullptr, {"-ntask", "many"}, 0, 0, 0, 0, {},
       "*Warning* -ntask \"many\" is not a whole number: using 0.\n"},
      {"a number with a tail reads as far as it goes", nullptr, {"-ntask", "4x"}, 0, 4, 0, 0, {},
       "*Warning* -ntask \"4x\" is not a whole number: using 4.\n"},
      {"-ncpu of a word", "4", {"-ncpu", "banana"}, 0, 0, 0, 0, {},
       "*Warning* -ncpu \"banana\" is not a whole number: using 0.\n"},
      {"-nice of a word", nullptr, {"-nice", "abc"}, 0, 0, 0, 0, {},
       "*Warning* -nice \"abc\" is not a whole number: using 0.\n"},
      {"an empty value", nullptr, {"-ntask", ""}, 0, 0, 0, 0, {}, "*Warning* -ntask \"\" is not a whole number: using 0.\n"},
      {"a negative task count", nullptr, {"-ntask", "-5"}, 0, 0, 0, 0, {},
       "*Warning* -ntask -5 is outside 0 to 16: using 0.\n"},
      {"more tasks than are forked", nullptr, {"-ntask", "17"}, 0, 16, 0, 0, {},
       "*Warning* -ntask 17 is outside 0 to 16: using 16.\n"},
      {"a task count past any integer", nullptr, {"-ntask", "99999999999999999999"}, 0, 16, 0, 0, {},
       "*Warning* -ntask 99999999999999999999 is outside 0 to 16: using 16.\n"},
      {"a processor count past any integer", nullptr, {"-ncpu", "99999999999999999999"}, 2147483647, 0, 0,
       0, {}, "*Warning* -ncpu 99999999999999999999 is outside -2147483648 to 2147483647: using 2147483647.\n"},
      {"a processor count below any integer", nullptr, {"-ncpu", "-99999999999999999999"}, -2147483647 - 1, 0,
       0, 0, {}, "using -2147483648.\n"},
      {"whole numbers within range say nothing", nullptr, {"-ntask", "16", "-ncpu", "+3", "-nice", "-20"}, 3,
       16, 0, 0, {}, ""},
      {"a control byte in a value is shown escaped", nullptr, {"-nice", "1\x1b"}, 0, 0, 0, 0, {},
       "*Warning* -nice \"1\\x1b\" is not a whole number: using 1.\n"},
      {"a fourth file ends the reading", nullptr, {"a", "b", "c", "d", "-ntask", "4"}, 0, 0, 0, 0,
       {"a", "b", "c"}, "*Error* A maximum of 3 structure files can be given on the command line\n"},
      {"-e turns to macro files, -pdb back", nullptr, {"r.pdb", "-e", "m1", "m2", "-pdb", "l.pdb"},
       0, 0, 0, 0, {"r.pdb", "l.pdb"}, "", {"m1", "m2"}},
      {"-browse turns back to structure files", nullptr, {"-e", "m", "-browse", "x.pdb"}, 0, 0, 0,
       0, {"x.pdb"}, "", {"m"}},
      {"a fourth macro ends the reading", nullptr, {"-e", "a", "b", "c", "d", "-ntask", "2"}, 0, 0,
       0, 0, {}, "*Error* A maximum of 3 macro files can be given on the command line\n",
       {"a", "b", "c"}},
      {"help", nullptr, {"a.pdb", "help"}, 0, 0, 0, 0, {"a.pdb"}, "", {}, 0},
      {"-HELP in any case", nullptr, {"-HELP"}, 0, 0, 0, 0, {}, "", {}, 0},
      {"--help, as other programs take it", nullptr, {"--help"}, 0, 0, 0, 0, {}, "", {}, 0},
      {"-h", nullptr, {"a.pdb", "-h", "b.pdb"}, 0, 0, 0, 0, {"a.pdb"}, "", {}, 0},
      // The usage text follows an error saying what is missing (once it came
      // alone).
      {"-e as the last word", nullptr, {"-e"}, 0, 0, 0, 0, {},
       "*Error* -e must be followed by at least one macro file.\n", {}, 0},
      {"-pdb as the last word", nullptr, {"-pdb"}, 0, 0, 0, 0, {},
       "*Error* -pdb must be followed by at least one structure file.\n", {}, 0},
      {"-log without its file", nullptr, {"-l"}, 0, 0, 0, 0, {},
       "*Error* -l must be followed by the name of the log file.\n", {}, 0},
  };
  for (const read_case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string said;
    int go_on;
    start_request req = read_line(c, &said, &go_on);
    EXPECT_EQ(go_on, c.go_on);
    EXPECT_EQ(req.ncpus_requested, c.ncpus);
    EXPECT_EQ(req.ntask_requested, c.ntask);
    EXPECT_EQ(req.debug, c.debug);
    EXPECT_EQ(req.noexec, c.noexec);
    ASSERT_EQ(req.n_files, (int)c.files.size());
    for (int i = 0; i < req.n_files; i++) EXPECT_EQ(req.mol_files[i], c.files[i]);
    ASSERT_EQ(req.n_macros, (int)c.macros.size());
    for (int i = 0; i < req.n_macros; i++) EXPECT_EQ(req.mac_files[i], c.macros[i]);
    if (*c.said)
      EXPECT_NE(said.find(c.said), std::string::npos) << said;
    else
      EXPECT_EQ(said, "");
  }
}

// The switches: each option against the field it sets, from the start
// values the reader gives them.
TEST(CommandLine, Switches) {
  struct switch_case {
    std::vector<const char *> args;
    int start_request::*field;
    int expect;
  };
  const switch_case cases[] = {
      {{}, &start_request::nice_val, 10},
      {{"-nice", "3"}, &start_request::nice_val, 3},
      {{"-batch"}, &start_request::gui_mode, 0},
      {{"-nogui"}, &start_request::gui_mode, 0},
      {{"-gui"}, &start_request::gui_mode, 1},
      {{"-nobatch"}, &start_request::gui_mode, 1},
      {{"-browser"}, &start_request::gui_mode, 1},
      {{"-stdout"}, &start_request::message_window, 0},
      {{"-nomessages", "-messages"}, &start_request::message_window, 1},
      {{}, &start_request::auto_pos, 1},
      {{"-nopos"}, &start_request::auto_pos, 0},
      {{"-nopos", "-pos"}, &start_request::auto_pos, 1},
      {{"-2"}, &start_request::no_ligand, 1},
      {{"-noligand"}, &start_request::no_ligand, 1},
      {{"-nos"}, &start_request::stereo, 0},
      {{"-nostereo", "-s"}, &start_request::stereo, 1},
      {{"-log", "x.log"}, &start_request::logging, 1},
      {{"-message_monitor", "4321"}, &start_request::message_port, 4321},
      // The last word still takes the role, with the port unchanged.
      {{"-gui", "-message_monitor"}, &start_request::message_monitor, 1},
      {{"-gui", "-message_monitor"}, &start_request::gui_mode, 0},
  };
  unsetenv("VOK_MESSAGES");
  unsetenv("VOK_STEREO");
  for (const switch_case &c : cases) {
    std::vector<char *> argv = {(char *)"vok"};
    std::string line;
    for (const char *a : c.args) argv.push_back((char *)a), line += std::string(" ") + a;
    SCOPED_TRACE(line);
    message_capture quiet;
    start_request req;
    EXPECT_EQ(vok_read_command_line(&req, (int)argv.size(), argv.data()), 1);
    EXPECT_EQ(req.*c.field, c.expect);
  }
}

// The task step runs in a child, which then exits normally: its exit
// handlers must remove the semaphore set and the shared work blocks it made.
const int kSharedBlocks[] = {2, 3, 4};

struct task_step {
  int count;
  int lock_id;
  int segment_ids[3];  // of shared work blocks 2, 3 and 4; -1 when not made
};

task_step run_task_step(int ntask, int ncpus, int *exit_status) {
  child_run c = child_start([=](child_ends e) {
    task_step s;
    s.count = vok_task_startup(ntask, ncpus);
    s.lock_id = vok_lock_id();
    for (int i = 0; i < 3; i++) s.segment_ids[i] = vok_sm_id(vok_shared_mem(kSharedBlocks[i]));
    child_report(e, &s, sizeof s);
    exit(0);  // the lead's exit handlers run here
  });
  task_step s = {-1, -1, {-1, -1, -1}};
  EXPECT_TRUE(child_read(c, &s, sizeof s));
  *exit_status = exit_code(child_finish(c));
  return s;
}

TEST(TaskStartup, TasksGetALockSetThatExitRemoves) {
  int status;
  task_step s = run_task_step(2, 0, &status);
  EXPECT_EQ(s.count, 2);
  ASSERT_GE(s.lock_id, 0);
  EXPECT_EQ(status, 0);
  semid_ds ds_info;
  errno = 0;
  EXPECT_EQ(semctl(s.lock_id, 0, IPC_STAT, &ds_info), -1) << "semaphore set " << s.lock_id << " left behind";
  EXPECT_TRUE(errno == EINVAL || errno == EIDRM) << errno;
}

TEST(TaskStartup, TasksGetTheSharedWorkBlocksThatExitRemoves) {
  int status;
  task_step s = run_task_step(2, 0, &status);
  EXPECT_EQ(status, 0);
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE("block " + std::to_string(kSharedBlocks[i]));
    ASSERT_GE(s.segment_ids[i], 0) << "made at start-up";
    shmid_ds info;
    errno = 0;
    EXPECT_EQ(shmctl(s.segment_ids[i], IPC_STAT, &info), -1) << "segment " << s.segment_ids[i] << " left behind";
    EXPECT_TRUE(errno == EINVAL || errno == EIDRM) << errno;
  }
}

TEST(TaskStartup, NoTasksMakeNoLocks) {
  // A request of one processor, or none, means the lead works alone.
  for (int ncpus : {0, 1}) {
    int status;
    task_step s = run_task_step(0, ncpus, &status);
    EXPECT_EQ(s.count, 0) << ncpus;
    EXPECT_EQ(s.lock_id, -1) << ncpus;
    for (int id : s.segment_ids) EXPECT_EQ(id, -1) << ncpus;
    EXPECT_EQ(status, 0);
  }
}

TEST(StartState, InitGivesEveryBlockItsStartValues) {
  ds.main_search = 40, ss.max_solutions = 1, gs.harmonic_order = 3;
  cs.max_clusters = 9, ms.macro_min_coverage = 2, ys.harmonic_property = 7;
  ASSERT_EQ(allocate_docking_solutions(&docking, 5), 1);
  docking.n_solutions = 5;
  vok_init_state();
  EXPECT_EQ(ds.main_search, 25);
  EXPECT_EQ(ss.max_solutions, 50);
  EXPECT_EQ(gs.harmonic_order, 12);
  EXPECT_EQ(cs.max_clusters, 500);
  EXPECT_EQ(ms.macro_min_coverage, 25);
  EXPECT_EQ(ys.harmonic_property, 25);
  EXPECT_EQ(docking.n_solutions, 0);
  EXPECT_EQ(docking.solutions, nullptr);
}

// What a slot starts with for its dot, harmonic and displayed surfaces.
TEST(StartState, SlotsTakeTheSurfaceDefaults) {
  molecule_slot slot{};
  vok_default_styles(&slot);
  const dots_block &d = slot.dots;
  EXPECT_EQ(d.dot_display, 0);
  EXPECT_EQ(d.dot_size, 1);
  EXPECT_EQ(d.dot_colour, -1);  // by atom
  EXPECT_EQ(d.dot_style, 3);    // points
  EXPECT_EQ(d.probe_radius, 0.0);
  EXPECT_EQ(d.dot_skin, 1.0);
  EXPECT_EQ(d.dot_grid, 1.0);
  const poly_block &p = slot.poly;
  EXPECT_EQ(p.harmonic_display, 0);
  EXPECT_EQ(p.surface_style, 1);  // filled
  EXPECT_EQ(p.poly_colour, -1);
  EXPECT_EQ(p.surface_data, 1);   // atom colours
  EXPECT_EQ(p.vok_mesh, 0);       // triangles on the poles
  EXPECT_EQ(p.surface_alpha, 0.75);
  EXPECT_EQ(slot.style.display_hydrogen, 0);
  EXPECT_EQ(slot.style.display_hbonds, 0);
  // The docking skin: a water-sized probe on every atom, on the surface grid.
  EXPECT_EQ(slot.mesh.apolar_probe, 1.4);
  EXPECT_EQ(slot.mesh.polar_probe, 1.4);
  EXPECT_EQ(slot.mesh.mesh_grid, 0.75);
  EXPECT_EQ(slot.mesh.mesh_softness, 1.0);
  const mesh_block &m = slot.mesh;
  EXPECT_EQ(m.mesh_style, 1);   // solid
  EXPECT_EQ(m.mesh_draw, 0);    // every segment
  EXPECT_EQ(m.mesh_colour, 1);  // atom colours
  EXPECT_EQ(m.mesh_alpha, 1.0);
  EXPECT_EQ(m.mesh_culling, 0);
  EXPECT_EQ(m.mesh_transparency, 0);
}

// The built program with two worker tasks and an option it does not know:
// it starts, says so, and ends with status 0.
TEST(Program, RunsWithWorkerTasks) {
  child_run c = child_start([](child_ends) {
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    execl(VOK_BINARY_DIR "/vok", "vok", "-noexec", "-ntask", "2", "-bogus", (char *)nullptr);
    _exit(127);
  });
  int status = child_finish(c, 60.0);
  EXPECT_EQ(exit_code(status), 0) << c.out;
  EXPECT_NE(c.out.find("Ignoring unrecognised option: -bogus\n"), std::string::npos) << c.out;
  EXPECT_NE(c.out.find(" starting at "), std::string::npos) << c.out;
}

// Start-up decides the cache directory before any job needs it: with no
// VOK_CACHE and no cache directory in the installation, a run that does
// nothing at all still makes "vok_cache" where it runs and says so.
TEST(Program, ProbesTheCacheDirectoryAtStartUp) {
  std::string here = scratch_path("cache_probe_run");
  std::string root = scratch_path("cache_probe_root");
  ASSERT_EQ(system(("rm -rf '" + here + "' '" + root + "' && mkdir -p '" + here + "' '" + root + "'").c_str()), 0);
  child_run c = child_start([&](child_ends) {
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    if (chdir(here.c_str()) != 0) _exit(126);
    setenv("VOK_ROOT", root.c_str(), 1);
    unsetenv("VOK_CACHE");
    execl(VOK_BINARY_DIR "/vok", "vok", "-noexec", (char *)nullptr);
    _exit(127);
  });
  int status = child_finish(c, 60.0);
  EXPECT_EQ(exit_code(status), 0) << c.out;
  EXPECT_NE(c.out.find("Created cache directory: vok_cache"), std::string::npos) << c.out;
  struct stat st;
  EXPECT_EQ(stat((here + "/vok_cache").c_str(), &st), 0);
}
