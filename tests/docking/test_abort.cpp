// An abort asked for in the middle of each phase of a docking, by the lead
// alone and by two worker tasks: the phase stops at its next item, no later
// phase starts, the run says it was aborted and keeps no solution, says
// nothing is done, and no worker task or System V object is left.
//
// The flag goes up the moment the run prints the line that opens the phase
// (for the distance engines, the first "R = " line, which a worker task
// prints as it starts its first distance), through the same call the
// window's Abort button makes. The message sink runs in whichever process
// prints, so the lines that measure the work done after the flag are counted
// in a page shared with the tasks: the distances begun ("R = "), the
// refinement's ticks (".") and the lines that say a phase, a pair or the run
// is done, or sum a pass up (its hits, rank, times and rates: a pass cut
// short has none to give). Without the abort the small molecules below give each phase more
// distances, spans or ticks than the bound, so a phase that ignores the flag
// shows as work done after it; the coefficient rotations, a few rows here,
// show by their closing line.
#include "../runtime/vok_capture.h"
#include "small_docking.h"
#include "vok_cache.h"
#include "vok_coeffs.h"
#include "vok_docker.h"
#include "vok_lock.h"
#include "vok_progress.h"
#include "vok_search_params.h"
#include "vok_surface_hooks.h"
#include "vok_task.h"
#include "vok_test_ipc.h"
#include "vok_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>

namespace {

// Counted across the lead and its tasks.
struct shared_counts {
  std::atomic<int> armed;     // the phase's opening line was printed
  std::atomic<int> distances; // "R = " lines from then on
  std::atomic<int> ticks;     // "." ticks from then on
  std::atomic<int> done;      // lines that say something is done, from then on
};

// What a phase, a model pair or the run prints as it completes, and what a
// pass prints to sum itself up.
const char *const kDoneLines[] = {
    "Coefficient rotations done", " scan done in", " search done in", " pass done in", " FFTs for ",
    "Molecular mechanics done",   "steric overlaps in", "Docked structures", "in a total of",
    " scan found ", " search found ", " pass found ", " -> rank ", "GF phase-", "GF: ", "FFT Rate: ",
    "main-chain bumps", "energy evaluations",
};

bool says_done(const char *text) {
  for (const char *d : kDoneLines)
    if (strstr(text, d)) return true;
  return false;
}

shared_counts *counts = nullptr;
const char *trigger = nullptr;

int abort_sink(const char *text) {
  captured_text() += text;
  if (trigger && strstr(text, trigger) && !counts->armed.exchange(1)) vok_progress_abort();
  if (counts->armed.load()) {
    if (strncmp(text, "R = ", 4) == 0) counts->distances++;
    if (strcmp(text, ".") == 0) counts->ticks++;
    if (says_done(text)) counts->done++;
  }
  return 0;
}

// The window's progress callback answers with its Abort flag from the click
// on; in the lead only, as there (the tasks report nothing).
int panel_answer(int, float) { return counts->armed.load(); }

// One phase: the settings that make it run, the line that opens it, and a
// line that the phase's end or a later phase would print after it.
struct phase {
  const char *name;
  std::function<void(search_params &)> set;
  const char *opens;
  const char *later;
};

const phase kPhases[] = {
    {"coefficients", [](search_params &) {}, "Calculating skin coefficients", "Starting docking"},
    {"rotations", [](search_params &) {}, "Loading all coefficient", "Starting docking"},
    {"rotations of the scan's survivors", [](search_params &p) { p.main_scan = 6, p.main_search = 8; },
     "Surviving rotational steps", "Starting docking search"},
    {"scan", [](search_params &p) { p.main_scan = 6, p.main_search = 8; }, "R = ", "Main pass"},
    {"scan 3D", [](search_params &p) { p.main_scan = 6, p.main_search = 8, p.fft_type = 3; }, "R = ", "Main pass"},
    {"search 1D", [](search_params &) {}, "R = ", "Saving top"},
    {"search 3D", [](search_params &p) { p.fft_type = 3; }, "R = ", "Saving top"},
    {"search 5D", [](search_params &p) { p.fft_type = 5; }, "R = ", "Saving top"},
    {"search 5D at its start", [](search_params &p) { p.fft_type = 5; }, "Starting 5D FFT", "Saving top"},
    {"refinement", [](search_params &p) { p.refine = 3; }, "soft molecular mechanics", "overlaps for top"},
    {"rescoring", [](search_params &p) { p.refine = 1; }, "overlaps for top", "Saving top"},
};

struct abort_run : ::testing::Test {
  search_params p;
  molecule_slot *rec = nullptr, *lig = nullptr;
  docking_results res{};

  static void SetUpTestSuite() {
    vok_surface_install_hooks();
    ASSERT_TRUE(vok_molecule_slots());
    static scratch_dir cache("vok_abort_cache");
    setenv("VOK_CACHE", cache.path.c_str(), 1);
    vok_cache_reset();
    void *page = mmap(nullptr, sizeof(shared_counts), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    counts = new (page) shared_counts{};
  }
  void SetUp() override {
    small_docking_search(&p, 8);  // five distances
    p.refine = 0;
    p.max_solutions = 100;
    rec = &molecule[0];
    lig = &molecule[1];
    small_docking_pair(rec, lig);
    vok_correlation_reset();
  }
  void TearDown() override {
    trigger = nullptr;
    vok_progress_callback(nullptr);
    vok_logger_callback(nullptr);
    vok_correlation_reset();
    delete_docking_solutions(&res);
    close_molecule(rec);
    close_molecule(lig);
  }
  // Docks with the flag raised at the phase's opening line; what was said.
  std::string run(const phase &ph) {
    counts->armed = counts->distances = counts->ticks = counts->done = 0;
    trigger = ph.opens;
    captured_text().clear();
    vok_logger_callback(abort_sink);
    vok_progress_callback(panel_answer);
    vok_docker(&p, &res, rec, lig);
    vok_progress_callback(nullptr);
    vok_logger_callback(nullptr);
    trigger = nullptr;
    return captured_text();
  }
};

bool has(const std::string &text, const char *what) { return text.find(what) != std::string::npos; }

TEST_F(abort_run, AbortEndsEachPhaseAtItsNextItemWithOrWithoutTasks) {
  for (int ntask : {0, 2}) {
    for (const phase &ph : kPhases) {
      SCOPED_TRACE(std::string(ph.name) + ", tasks " + std::to_string(ntask));
      TearDown();
      SetUp();
      ph.set(p);
      vok_alloc_locks();
      int sem = vok_lock_id();
      vok_alloc_shared_mem();
      vok_setup_tasks(ntask, 0);
      int errors = vok_error_count();
      std::string said = run(ph);

      ASSERT_EQ(counts->armed.load(), 1) << "the phase never opened\n" << said;
      EXPECT_TRUE(has(said, "Docking aborted after")) << said;
      EXPECT_EQ(counts->done.load(), 0) << "said something was done\n" << said;
      // The opening line, when the lead printed it, marks where the phase began.
      size_t opened = said.find(ph.opens);
      EXPECT_FALSE(has(said.substr(opened == std::string::npos ? 0 : opened), ph.later))
          << "the phase went on\n" << said;
      EXPECT_FALSE(has(said, "Stage stopped")) << said;
      EXPECT_EQ(vok_error_count(), errors) << said;
      EXPECT_EQ(res.n_solutions, 0);
      // Each process stops within the distance, span or tick it was in.
      int bound = ntask > 0 ? ntask : 1;
      EXPECT_LE(counts->distances.load(), bound) << said;
      EXPECT_LE(counts->ticks.load(), bound) << said;
      if (!strcmp(ph.name, "coefficients")) {
        // Sums over part of the grid are no expansion: nothing is kept.
        EXPECT_EQ(rec->models[1].coeffs.shape[0], nullptr);
        EXPECT_EQ(lig->models[1].coeffs.shape[0], nullptr);
        EXPECT_FALSE(has(said, "Skin integration to N")) << said;
      }

      int status;
      EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1) << "a worker task is left";
      EXPECT_EQ(errno, ECHILD);
      EXPECT_EQ(segments_made_here(), 3) << "only the program's three work blocks";
      vok_setup_tasks(0, 0);
      vok_free_shared_mem();
      vok_free_locks();
      EXPECT_TRUE(semaphore_set_gone(sem));
      EXPECT_EQ(segments_made_here(), 0);
    }
  }
}

// The next run after an abort is a whole one: the flag goes down as a
// computation opens.
TEST_F(abort_run, TheNextRunIsNotAborted) {
  const phase *search = std::find_if(std::begin(kPhases), std::end(kPhases),
                                     [](const phase &ph) { return !strcmp(ph.name, "search 1D"); });
  (void)run(*search);
  ASSERT_EQ(res.n_solutions, 0);
  message_capture cap;
  vok_docker(&p, &res, rec, lig);
  EXPECT_TRUE(has(cap.text(), "Docking done")) << cap.text();
  EXPECT_GT(res.n_solutions, 0);
}

}  // namespace
