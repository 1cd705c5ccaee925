// Progress and abort hook: see vok_progress.h.
#include "vok_progress.h"

#include "vok_task.h"

#include <atomic>
#include <csignal>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace {

progress_callback progress_cb = nullptr;
int depth = 0;                       // computations open in this process
// The last stage report, for a poll; before the first, the first phase (5)
// at its start: a poll must never repeat a start report, which would lower
// the flag in the window.
const int kFirstStage = 5;
int last_stage = kFirstStage;
float last_percent = 0.0f;

// The flag's page is mapped shared, so that the tasks forked while a
// computation runs read the word their lead writes. Made by the process that
// opens a computation: a forked child (a test's, or a run moving into the
// background) that opens its own gets a page of its own, never its parent's.
std::atomic<int> local_flag{0};
std::atomic<int> *flag = &local_flag;
pid_t flag_owner = 0;
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler raises the flag");

// Raised in the lead when a computation lost a worker task; the outermost
// start lowers it with the flag.
int failed = 0;

// Raised by a signal handler when the run is to end; nothing lowers it.
volatile sig_atomic_t run_ending = 0;

// Should the mapping fail, the flag stays private: the lead still hears an
// abort, and its tasks finish their share first.
void own_flag(void) {
  pid_t me = getpid();
  if (flag_owner == me) return;
  void *page = mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  // A handler may raise the flag at any moment: the pointer moves to the new
  // page before the old one is unmapped.
  std::atomic<int> *old = flag;
  flag = page == MAP_FAILED ? &local_flag : new (page) std::atomic<int>(run_ending);
  if (old != &local_flag) munmap(old, sizeof(std::atomic<int>));
  flag_owner = me;
}

int raised(void) { return flag->load(std::memory_order_relaxed); }

// A non-zero answer of the callback raises the flag, so that the tasks hear
// it too.
int answer(int r) {
  if (r) vok_progress_abort();
  return r || vok_progress_aborted();
}

// fraction x 100 + 0.5 truncated: 0.994 gives 99 and 0.995 gives 100. The
// clamps come before the conversion, so a huge or undefined fraction never
// reaches an int (a NaN reports 0).
int percent_of(double fraction) {
  double x = fraction * 100.0 + 0.5;
  if (!(x > 0.0)) return 0;
  if (x >= 100.0) return 100;
  return (int)x;
}

}  // namespace

void vok_progress_callback(progress_callback cb) { progress_cb = cb; }

int vok_progress_start(void) {
  vok_signal_look();
  if (depth++ > 0) return vok_progress_aborted();
  own_flag();
  failed = 0;
  flag->store(0, std::memory_order_relaxed);
  // A handler that raised it meanwhile keeps it up.
  if (run_ending) flag->store(1, std::memory_order_relaxed);
  last_stage = kFirstStage, last_percent = 0.0f;
  if (!progress_cb) return -1;
  return answer(progress_cb(-1, 0.0f));
}

int vok_progress_end(void) {
  vok_signal_look();
  if (depth > 1) {
    depth--;
    return vok_progress_aborted();
  }
  depth = 0;
  return progress_cb ? progress_cb(0, 100.0f) : 0;
}

int vok_progress1(int stage, double fraction) {
  vok_signal_look();
  if (!progress_cb) return vok_progress_aborted();
  last_stage = stage, last_percent = (float)percent_of(fraction);
  return answer(progress_cb(stage, last_percent));
}

// Nothing left to do is all done: without this a total of 0 would divide
// to infinity or NaN.
int vok_progress2(int stage, double done, double total) {
  return vok_progress1(stage, total == 0.0 ? 1.0 : done / total);
}

int vok_progress_poll(void) {
  vok_signal_look();
  if (!progress_cb || depth < 1) return vok_progress_aborted();
  return answer(progress_cb(last_stage, last_percent));
}

void vok_progress_abort(void) { flag->store(1, std::memory_order_relaxed); }

void vok_progress_fail(void) {
  failed = 1;
  vok_progress_abort();
}

int vok_progress_failed(void) { return failed; }

int vok_progress_aborted(void) {
  if (run_ending) {
    vok_signal_look();
    return 1;
  }
  return depth > 0 && raised();
}

int vok_progress_abort_asked(void) { return raised(); }

void vok_progress_stop_run(void) {
  run_ending = 1;
  flag->store(1, std::memory_order_relaxed);
}
