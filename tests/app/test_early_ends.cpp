// Runs of the built program that end early: a job that loses a worker task
// in its search, and a run told to end while its output is stuck in a pipe
// that nobody reads. Each run goes in a process group and a scratch folder of
// its own (vok_ending_runs.h); the moments come from what the run says, never
// from a fixed wait.
#include "vok_ending_runs.h"
#include "vok_test_util.h"

#include <gtest/gtest.h>

namespace {

const std::string k2SNI = std::string(VOK_SOURCE_DIR) + "/examples/2SNI/2SNI_";

// Reads the run's output until it holds `text` (true), the run ends or the
// bound passes.
bool wait_for(ending::run &r, const std::string &text, double seconds) {
  double end = ending::now() + seconds;
  for (;;) {
    r.read_output();
    if (r.out.find(text) != std::string::npos) return true;
    if (r.reap() || ending::now() > end) return r.out.find(text) != std::string::npos;
    pollfd fds[2] = {{r.out_fd, POLLIN, 0}, {r.pidfd, POLLIN, 0}};
    poll(fds, 2, 200);
  }
}

// Waits for the run's end, reading its output; false when it is still
// running at the bound (it is then killed with its group).
bool wait_end(ending::run &r, double seconds) {
  double end = ending::now() + seconds;
  while (!r.reap()) {
    if (ending::now() > end) {
      kill(-r.pid, SIGKILL);
      waitpid(r.pid, nullptr, 0);
      return false;
    }
    pollfd fds[2] = {{r.out_fd, POLLIN, 0}, {r.pidfd, POLLIN, 0}};
    poll(fds, 2, 200);
    r.read_output();
  }
  return true;
}

// The run's worker tasks now: its children still running.
std::vector<pid_t> tasks_of(pid_t lead) {
  std::vector<pid_t> tasks;
  for (const proc_entry &p : proc_entries())
    if (p.ppid == lead && p.state != 'Z') tasks.push_back(p.pid);
  std::sort(tasks.begin(), tasks.end());
  return tasks;
}

// Nothing of the run is left: no process of its group (its tasks end with
// it, a moment after it), none of the System V objects it named.
void expect_nothing_left(ending::run &r) {
  EXPECT_TRUE(running_after(ending::group_members(r.pid), 10.0).empty()) << "a process of the run is left";
  ipc_ids ids = named_ipc(r.out);
  ASSERT_GE(ids.sem, 0) << "the run named no semaphore set";
  EXPECT_EQ(semctl(ids.sem, 0, GETVAL), -1) << "semaphore set " << ids.sem << " left";
  for (int id : ids.shm) {
    shmid_ds ds;
    EXPECT_TRUE(id < 0 || shmctl(id, IPC_STAT, &ds) == -1) << "segment " << id << " left";
  }
}

// A search over two worker tasks that takes seconds (17 distances each
// second or so apart per task), of the 2SNI pair: a docking in 1D, or a
// matching of the inhibitor's two conformations.
std::string docking_job(void) {
  return "OPEN_RECEPTOR " + k2SNI + "r_u.pdb\nOPEN_LIGAND " + k2SNI + "l_u.pdb\n" +
         "DOCKING_MAIN_SCAN 0\nDOCKING_MAIN_SEARCH 16\nDOCKING_GRID_SIZE 1.0\nDOCKING_FFT_TYPE 1\n"
         "DOCKING_R12_RANGE 16\nDOCKING_R12_STEP 1.0\nDOCKING_R12_SUBSTEPS 0\n"
         "DOCKING_RECEPTOR_SAMPLES 252\nDOCKING_LIGAND_SAMPLES 252\nACTIVATE_DOCKING\n";
}

std::string matching_job(void) {
  return "OPEN_RECEPTOR " + k2SNI + "l_b-matched.pdb\nOPEN_LIGAND " + k2SNI + "l_u.pdb\n" +
         "MATCHING_MAIN_SCAN 0\nMATCHING_MAIN_SEARCH 16\n"
         "MATCHING_RECEPTOR_SAMPLES 1212\nMATCHING_LIGAND_SAMPLES 1212\nACTIVATE_MATCHING\n";
}

const std::vector<std::string> kArgs = {"-batch", "-noexec", "-ntask", "2", "-debug", "-e", "run.mac"};

// The results files of an earlier good run, which the job's saves would
// replace: each holds its own name.
const char *const kEarlier[] = {"res.summary", "res.dock", "res.trans", "pose0001.pdb", "pose0002.pdb"};

std::string saves_into(const std::string &dir) {
  return "SAVE_SUMMARY " + dir + "/res.summary\nSAVE_DOCKING " + dir + "/res.dock\nSAVE_TRANSFORM " + dir +
         "/res.trans\nSAVE_RANGE 1 2 " + dir + " pose pdb\n";
}

// Lines that say a search, a pair or the job is done, or give its results:
// a job that lost a worker has none of them.
const char *const kResultLines[] = {"search found", "Main search found", "Docked structures", "Matched structures",
                                    "Docking done", "Matching done", "in a total of", "correlation summary",
                                    "Saving top", "Clustering found"};

// A worker task of a search killed (SIGKILL), or stopped as ^Z stops it
// (SIGTSTP, on which a task leaves with status 1), once both tasks are
// searching. The job's results would be a part of the search passed off as
// the whole: once a lone pose with every energy 0 (two tasks), or a partial
// ranking, replaced the files of an earlier run. The job fails as an aborted
// one does: it says so, keeps no solution and prints no done line or table,
// the saves after it refuse for want of results, the earlier files stay
// byte for byte, and the run ends with 1.
TEST(LostWorker, TheJobFailsAndTheEarlierResultsStayWhole) {
  struct row {
    const char *name;
    std::string job;
    int sig;
    const char *report;   // the lead's line about the lost task
    const char *closing;  // the job's closing line
  } rows[] = {
      {"docking, a worker killed", docking_job(), SIGKILL, "was killed by signal 9.\n", "\nDocking failed after "},
      {"docking, a worker stopped by ^Z", docking_job(), SIGTSTP, "ended with status 1.\n", "\nDocking failed after "},
      {"matching, a worker killed", matching_job(), SIGKILL, "was killed by signal 9.\n", "\nMatching failed after "},
  };
  for (const row &c : rows) {
    SCOPED_TRACE(c.name);
    scratch_dir results("vok_lost_worker");
    ASSERT_FALSE(results.path.empty());
    for (const char *f : kEarlier) ASSERT_TRUE(write_file(results.path + "/" + f, std::string(f) + " of a good run\n"));
    ending::ending_case kase = {c.name, kArgs, c.job + saves_into(results.path), ending::terminate, {}, false, {1}};
    ending::run r;
    ASSERT_TRUE(r.start(kase, 0, ""));
    // Both tasks have begun their first distance.
    bool searching = wait_for(r, "(Task 0)", 180.0) && wait_for(r, "(Task 1)", 180.0);
    std::vector<pid_t> tasks = tasks_of(r.pid);
    EXPECT_TRUE(searching) << r.out;
    EXPECT_EQ(tasks.size(), 2u) << r.out;
    size_t lost_at = r.out.size();
    if (searching && !tasks.empty()) kill(tasks[0], c.sig);
    ASSERT_TRUE(wait_end(r, 120.0)) << "still running 120 s after its worker was lost\n" << r.out;

    ASSERT_TRUE(WIFEXITED(r.wait_status)) << r.wait_status;
    EXPECT_EQ(WEXITSTATUS(r.wait_status), 1) << r.out;
    EXPECT_NE(r.out.find(c.report), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(std::string(c.closing)), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(": a worker task was lost, no solutions kept.\n"), std::string::npos) << r.out;
    std::string after = r.out.substr(lost_at);
    for (const char *line : kResultLines) EXPECT_EQ(after.find(line), std::string::npos) << line << "\n" << after;
    EXPECT_EQ(occurrences(after, "*Error* There are no docking "), 4u) << after;  // solutions or results to save
    for (const char *f : kEarlier)
      EXPECT_TRUE(slurp(results.path + "/" + f) == std::string(f) + " of a good run\n") << f << " was replaced";
    expect_nothing_left(r);
    close(r.out_fd);
    close(r.pidfd);
    ending::remove_folder(r.dir);
  }
}

// A run whose output goes to a pipe that nobody reads (`vok ... | less` left
// waiting): once the pipe is full, every write of the run waits, so its main
// flow never looks at a SIGTERM, and the alarm must end the run. The alarm's
// own line once went out through a blocking write too, and the run stayed
// there until the reader went. Now it ends with 143 soon after the alarm's
// 3 s: the bound below only tells a run that ended from one that never
// will, whatever the machine's load.
TEST(FullPipe, SigtermEndsTheRunThroughItsAlarm) {
  ending::ending_case kase = {"SIGTERM with a full pipe", kArgs, docking_job(), ending::terminate, {}, false, {143}};
  ending::run r;
  ASSERT_TRUE(r.start(kase, 1, ""));
  ASSERT_TRUE(wait_for(r, "(Task 1)", 180.0)) << r.out;
  // The pipe filled to its last byte: nothing the run writes can go in.
  ASSERT_TRUE(r.stall());
  kill(r.pid, SIGTERM);
  // Nothing is read meanwhile: the run's end shows on its pidfd alone.
  pollfd done = {r.pidfd, POLLIN, 0};
  bool ended = poll(&done, 1, 60000) == 1;
  EXPECT_TRUE(ended) << "still running 60 s after SIGTERM";
  ASSERT_TRUE(wait_end(r, ended ? 10.0 : 0.0));
  ASSERT_TRUE(WIFEXITED(r.wait_status)) << r.wait_status;
  EXPECT_EQ(WEXITSTATUS(r.wait_status), 143);
  expect_nothing_left(r);
  close(r.out_fd);
  close(r.pidfd);
  ending::remove_folder(r.dir);
}

}  // namespace
