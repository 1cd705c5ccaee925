// Runs of the vok program ended by signals at random moments, as a user at a
// terminal or a job scheduler ends them: ^C^C (two SIGINTs to the run's
// process group, a random gap apart), a lone ^C and ^C^C a random time after
// it, or SIGTERM to the group, sent a random time after the run has said a
// chosen text. A run's output to a pipe may also stall from that text on, as
// when its reader has stopped reading (`vok ... | less` left waiting): the
// pipe is filled to its last byte and no more is read until the run has
// ended. Several runs go at once, each in a process group and a scratch
// folder of its own; every run must end within a bound with an expected
// status, and leave no process of its group, no System V object (named by
// -debug) and no temporary file behind.
//
// Nothing here waits a fixed time for the program: the moment of a signal is
// the input of a try (a random delay after a handshake text), and every wait
// is for the program's output or its end, bounded so that a hang is reported
// rather than held.
//
// VOK_ENDING_TRIES sets the tries per case (the suite's default is small;
// tools/ending_signals.sh runs many), VOK_ENDING_SEED the random seed,
// VOK_ENDING_AT_ONCE the runs that go at once, and VOK_ENDING_ONLY a text
// the names of the cases to run must hold.
#pragma once

#include "vok_test_ipc.h"
#include <gtest/gtest.h>
#include "vok_test_procs.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <random>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace ending {

inline double now(void) {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

// How a try signals its run.
enum how { interrupt_pair, lone_interrupt_then_pair, terminate };

// A lone ^C and the pair after it are at least this far apart, so that the
// run never takes them for a pair (0.2 s).
const double kLoneApart = 0.3;

// When: a random time in [lo, hi] seconds after the run first says `after`.
struct moment {
  std::string after;
  double lo, hi;
};

// One kind of try.
struct ending_case {
  std::string name;
  std::vector<std::string> args;  // vok's words (the scratch folder is the working folder)
  std::string macro;              // written to run.mac in the scratch folder, "" for none
  how signal;
  moment when;
  bool terminal;                  // output to a terminal (a pty) rather than a pipe
  std::vector<int> statuses;      // the statuses the run may end with
  int weight = 1;                 // tries of this case per try asked for
  bool stalled = false;           // from `after` on the output pipe (not a terminal) is full and unread
};

// What one try saw.
struct try_result {
  std::string problem;    // empty when the try passed
  bool hung = false;      // still running at the bound after its signal
  int status = -2;        // exit status; -1 when a signal ended it
  double ending = -1;     // seconds from the first signal to the run's end
  bool signalled = false; // false when the run ended before the moment came
  std::string out;
};

// The bound on a run's ending, signals sent to end: a run still there after
// it hangs. The program's own fallback ends any run within a few seconds;
// the rest is room for a machine loaded to twice its cores.
const double kEndingBound = 20.0;
// The bound on reaching the handshake text and the moment after it.
const double kStartBound = 180.0;

inline int tries_per_case(int fallback) {
  const char *v = getenv("VOK_ENDING_TRIES");
  int n = v ? atoi(v) : 0;
  return n > 0 ? n : fallback;
}

inline int runs_at_once(int fallback) {
  const char *v = getenv("VOK_ENDING_AT_ONCE");
  int n = v ? atoi(v) : 0;
  return n > 0 ? n : fallback;
}

inline bool chosen(const std::string &name) {
  const char *v = getenv("VOK_ENDING_ONLY");
  return !v || !*v || name.find(v) != std::string::npos;
}

inline unsigned seed(void) {
  const char *v = getenv("VOK_ENDING_SEED");
  return v && *v ? (unsigned)strtoul(v, nullptr, 10) : (unsigned)std::random_device{}();
}

inline std::string scratch_root(void) {
  const char *t = getenv("TMPDIR");
  return std::string(t && *t ? t : "/tmp");
}

inline void write_text(const std::string &path, const std::string &text) { std::ofstream(path) << text; }

// The temporaries a save leaves while it runs: ".<name>.<pid>-<n>.tmp".
inline std::vector<std::string> temporaries_in(const std::string &dir) {
  std::vector<std::string> found;
  DIR *d = opendir(dir.c_str());
  while (dirent *e = d ? readdir(d) : nullptr) {
    std::string n = e->d_name;
    if (n.size() > 5 && n[0] == '.' && n != ".." && n.compare(n.size() - 4, 4, ".tmp") == 0) found.push_back(n);
  }
  if (d) closedir(d);
  return found;
}

// The run's folder and all it made there (its matrix cache is a folder).
inline void remove_folder(const std::string &dir) {
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// The live (not zombie) processes of process group pgid, from /proc.
inline std::vector<pid_t> group_members(pid_t pgid) {
  std::vector<pid_t> live;
  for (const proc_entry &p : proc_entries())
    if (p.pgrp == pgid && p.state != 'Z') live.push_back(p.pid);
  return live;
}

// True while signal sig waits to be taken by process pid.
inline bool pending(pid_t pid, int sig) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  unsigned long long bits = 0, bit = 1ull << (sig - 1);
  while (std::getline(f, line)) {
    unsigned long long v;
    if ((line.rfind("ShdPnd:", 0) == 0 || line.rfind("SigPnd:", 0) == 0) && sscanf(line.c_str() + 7, "%llx", &v) == 1)
      bits |= v;
  }
  return (bits & bit) != 0;
}

// One run in flight.
struct run {
  const ending_case *c = nullptr;
  std::string dir;
  pid_t pid = -1;
  int pidfd = -1, out_fd = -1;
  std::string out;
  bool exited = false;
  int wait_status = 0;
  double started = -1, said_at = -1, signal_at = -1, first_signal = -1, ended_at = -1;
  double gap = 0, first_taken = -1;  // a ^C pair: the gap, and when the first was taken
  double lone_at = -1, lone_taken = -1;  // a lone ^C before the pair: sent, taken
  double last_taken = -1;         // stalled output: when the last interrupt was taken
  bool stalled = false;           // the output pipe is full and no longer read
  size_t hints_seen = 0;
  int interrupts_sent = 0;

  // Starts vok in its own process group, in its own scratch folder.
  bool start(const ending_case &kase, int index, const std::string &display) {
    c = &kase;
    started = now();
    char name[64];
    snprintf(name, sizeof name, "/vok_ending_%d_%d", (int)getpid(), index);
    dir = scratch_root() + name;
    mkdir(dir.c_str(), 0700);
    write_text(dir + "/startup.mac", "# nothing\n");
    if (!kase.macro.empty()) write_text(dir + "/run.mac", kase.macro);
    pid = fork_job(kase.terminal, &out_fd);
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
      setenv("VOK_ROOT", VOK_SOURCE_DIR, 1);
      setenv("VOK_STARTUP", (dir + "/startup.mac").c_str(), 1);
      unsetenv("VOK_CPUS");
      std::vector<std::string> words = {VOK_BINARY_DIR "/vok"};
      words.insert(words.end(), kase.args.begin(), kase.args.end());
      std::vector<char *> argv;
      for (auto &w : words) argv.push_back(&w[0]);
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    if (pid < 0) return false;
    fcntl(out_fd, F_SETFL, O_NONBLOCK);
    pidfd = (int)syscall(SYS_pidfd_open, pid, 0);
    return pidfd >= 0;
  }

  void read_output(void) {
    if (stalled && !exited) return;
    char buf[4096];
    ssize_t n;
    while (out_fd >= 0 && (n = read(out_fd, buf, sizeof buf)) > 0) out.append(buf, (size_t)n);
  }

  // Reaps the run once it has ended; true when it has.
  bool reap(void) {
    if (exited) return true;
    int st = 0;
    if (waitpid(pid, &st, WNOHANG) != pid) return false;
    exited = true;
    wait_status = st;
    ended_at = now();
    read_output();
    return true;
  }

  size_t hints(void) const {
    static const std::string hint = "** Use ^C^C to really abort.";
    size_t n = 0;
    for (size_t at = out.find(hint); at != std::string::npos; at = out.find(hint, at + 1)) n++;
    return n;
  }

  void send(int sig) {
    if (first_signal < 0) first_signal = now();
    kill(-pid, sig);
  }

  // Fills the output pipe through a non-blocking description of its own
  // (the run's stays blocking) until not one more byte goes in; from then
  // on every write of the run waits. False for a terminal, or when the pipe
  // cannot be opened.
  bool stall(void) {
    if (c->terminal) return false;
    int fill = open(("/proc/self/fd/" + std::to_string(out_fd)).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fill < 0) return false;
    static const std::string block(65536, '.');
    while (write(fill, block.data(), block.size()) > 0) {
    }
    while (write(fill, ".", 1) > 0) {
    }
    close(fill);
    stalled = true;
    return true;
  }
};

// Drives runs to their ends, up to `at_once` at a time: waits for each
// one's handshake, signals it at its moment, and for ^C^C sends the second
// interrupt a random gap after the first was taken (two pending at once
// merge into one); a pair the run found too far apart (it says so) gets one
// more interrupt, which pairs with the one before. Every wait is for output,
// an end, or the moment chosen.
class driver {
public:
  driver(int at_once, std::mt19937 &random, const std::string &display)
      : at_once_(at_once), random_(random), display_(display) {}

  // Runs the tries (a case each) and returns their results in that order.
  std::vector<try_result> go(const std::vector<const ending_case *> &tries) {
    std::vector<try_result> results(tries.size());
    std::vector<std::pair<run *, size_t>> live;
    size_t next = 0;
    while (next < tries.size() || !live.empty()) {
      while (next < tries.size() && (int)live.size() < at_once_) {
        run *r = new run;
        if (r->start(*tries[next], (int)next, display_)) {
          live.push_back({r, next});
        } else {
          results[next].problem = "could not start the program";
          delete r;
        }
        next++;
      }
      wait_for_something(live);
      for (size_t i = 0; i < live.size();) {
        if (step(*live[i].first)) {
          results[live[i].second] = finish(*live[i].first);
          delete live[i].first;
          live.erase(live.begin() + (long)i);
        } else {
          i++;
        }
      }
    }
    return results;
  }

private:
  // Sleeps until some run writes or ends, or the next moment comes; while a
  // pair's first interrupt is pending, it looks again soon.
  void wait_for_something(const std::vector<std::pair<run *, size_t>> &live) {
    std::vector<pollfd> fds;
    double wake = now() + 1.0;
    for (auto &l : live) {
      run *r = l.first;
      fds.push_back({r->pidfd, POLLIN, 0});
      if (r->out_fd >= 0 && !r->stalled) fds.push_back({r->out_fd, POLLIN, 0});
      if (r->signal_at > 0 && r->first_signal < 0) wake = std::min(wake, r->signal_at);
      if (r->c->signal != terminate && r->interrupts_sent == 1) wake = std::min(wake, now() + 0.002);
      if (r->lone_at > 0 && r->lone_taken < 0) wake = std::min(wake, now() + 0.002);
    }
    int ms = (int)std::max(0.0, (wake - now()) * 1000.0);
    poll(fds.data(), fds.size(), ms);
  }

  double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random_); }

  // One look at a run: true once it is done with (ended, or given up).
  bool step(run &r) {
    r.read_output();
    if (r.reap()) return true;
    double t = now();
    if (r.said_at < 0) {
      if (r.out.find(r.c->when.after) == std::string::npos) return t - r.started > kStartBound;
      if (r.c->stalled && !r.stall()) return true;
      r.said_at = t;
      r.signal_at = t + uniform(r.c->when.lo, r.c->when.hi);
      r.gap = uniform(0.0, 0.15);
      return false;
    }
    if (r.first_signal < 0) {
      if (t < r.signal_at) return false;
      if (r.c->signal == lone_interrupt_then_pair && !lone_interrupt_taken(r, t))
        return r.lone_at > 0 && t - r.lone_at > kEndingBound;
      r.hints_seen = r.hints();
      r.send(r.c->signal == terminate ? SIGTERM : SIGINT);
      r.interrupts_sent = 1;
      return false;
    }
    if (r.c->signal != terminate) more_interrupts(r);
    return t - r.first_signal > kEndingBound;
  }

  // The lone ^C before a pair: sent at the moment; once the run has taken
  // it, the pair's moment is set a random time later, as far again as the
  // moment's range, at least kLoneApart on. True once that moment has come.
  bool lone_interrupt_taken(run &r, double t) {
    if (r.lone_at < 0) {
      kill(-r.pid, SIGINT);
      r.lone_at = t;
      return false;
    }
    if (r.lone_taken < 0) {
      if (pending(r.pid, SIGINT)) return false;
      r.lone_taken = t;
      r.signal_at = t + kLoneApart + uniform(0.0, r.c->when.hi - r.c->when.lo);
      return false;
    }
    return true;
  }

  // A run whose output stalls says nothing more, so the hint cannot be
  // seen: one more interrupt goes a second after the last was taken.
  void more_interrupts(run &r) {
    if (r.interrupts_sent >= 8 || pending(r.pid, SIGINT)) return;
    double t = now();
    if (r.last_taken < 0) r.last_taken = t;
    if (r.interrupts_sent == 1) {
      if (r.first_taken < 0) r.first_taken = t;
      if (t - r.first_taken < r.gap) return;
      r.send(SIGINT);
      r.interrupts_sent = 2;
      r.last_taken = -1;
    } else if (r.hints() > r.hints_seen || (r.stalled && t - r.last_taken > 1.0)) {
      r.hints_seen = r.hints();
      r.send(SIGINT);
      r.interrupts_sent++;
      r.last_taken = -1;
    }
  }

  // What the run left and how it ended.
  try_result finish(run &r) {
    try_result t;
    const ending_case &c = *r.c;
    t.signalled = r.first_signal >= 0;
    if (!r.exited) {
      // VOK_ENDING_STACKS=1: the hung run's stacks, for the report.
      if (r.said_at >= 0 && getenv("VOK_ENDING_STACKS")) {
        std::string cmd = "gdb -p " + std::to_string(r.pid) + " -batch -ex 'thread apply all bt' 2>/dev/null";
        if (FILE *p = popen(cmd.c_str(), "r")) {
          char line[512];
          r.out += "\n--- stacks of the hung run:\n";
          while (fgets(line, sizeof line, p)) r.out += line;
          pclose(p);
        }
      }
      kill(-r.pid, SIGKILL);
      int st;
      waitpid(r.pid, &st, 0);
      r.read_output();
      t.hung = r.said_at >= 0;
      t.problem = r.said_at < 0 ? "never said \"" + c.when.after + "\""
                                : "still running " + std::to_string((int)kEndingBound) + " s after the signal: hung";
    } else {
      t.status = WIFEXITED(r.wait_status) ? WEXITSTATUS(r.wait_status) : -1;
      t.ending = t.signalled ? r.ended_at - r.first_signal : -1;
      bool expected = std::find(c.statuses.begin(), c.statuses.end(), t.status) != c.statuses.end();
      if (!WIFEXITED(r.wait_status))
        t.problem = "killed by signal " + std::to_string(WTERMSIG(r.wait_status));
      else if (!t.signalled && !(expected && t.status == 0))
        t.problem = "ended with status " + std::to_string(t.status) + " before its signal";
      else if (t.signalled && !expected)
        t.problem = "ended with status " + std::to_string(t.status);
      else
        t.problem = leftovers(r);
    }
    kill(-r.pid, SIGKILL);  // whatever the run left, once it has been looked for
    t.out = r.out;
    if (r.out_fd >= 0) close(r.out_fd);
    close(r.pidfd);
    remove_folder(r.dir);
    return t;
  }

  // Processes of the run's group still alive (its worker tasks end with it,
  // by the kernel's hand, a moment after it), its System V objects, its
  // temporaries.
  std::string leftovers(run &r) {
    std::vector<pid_t> left = running_after(group_members(r.pid), 10.0);
    if (!left.empty()) return std::to_string(left.size()) + " process(es) of the run left";
    ipc_ids ids = named_ipc(r.out);
    if (ids.sem >= 0 && semctl(ids.sem, 0, GETVAL) != -1) return "semaphore set left";
    for (int id : ids.shm) {
      shmid_ds ds;
      if (id >= 0 && shmctl(id, IPC_STAT, &ds) != -1) return "segment left";
    }
    std::vector<std::string> temps = temporaries_in(r.dir);
    if (!temps.empty()) return "temporary left: " + temps[0];
    return "";
  }

  int at_once_;
  std::mt19937 &random_;
  std::string display_;
};

// Runs `tries` (times its weight) of each case, all cases mixed and up to
// `at_once` at a time, and returns each case's results.
inline std::vector<std::vector<try_result>> run_cases(const std::vector<ending_case> &cases, int tries, int at_once,
                                                      std::mt19937 &random, const std::string &display = "") {
  std::vector<const ending_case *> order;
  std::vector<size_t> which;
  int most = 0;
  for (const ending_case &c : cases) most = std::max(most, tries * c.weight);
  for (int k = 0; k < most; k++)
    for (size_t i = 0; i < cases.size(); i++)
      if (k < tries * cases[i].weight && chosen(cases[i].name)) order.push_back(&cases[i]), which.push_back(i);
  driver d(runs_at_once(at_once), random, display);
  std::vector<try_result> flat = d.go(order);
  std::vector<std::vector<try_result>> by_case(cases.size());
  for (size_t i = 0; i < flat.size(); i++) by_case[which[i]].push_back(flat[i]);
  return by_case;
}

// A summary line of a case's tries: counts by outcome and the slowest ending.
inline std::string summary(const ending_case &c, const std::vector<try_result> &results) {
  int hung = 0, bad = 0, early = 0, by_status[256] = {0};
  double slowest = 0;
  std::vector<double> times;
  for (const try_result &t : results) {
    if (t.hung) hung++;
    else if (!t.problem.empty()) bad++;
    else if (!t.signalled) early++;
    if (t.status >= 0 && t.status < 256) by_status[t.status]++;
    if (t.ending >= 0) times.push_back(t.ending), slowest = std::max(slowest, t.ending);
  }
  std::sort(times.begin(), times.end());
  std::ostringstream s;
  if (results.empty()) return c.name + ": not run";
  s << c.name << ": " << results.size() << " tries, " << hung << " hung, " << bad << " other failures";
  if (early) s << ", " << early << " finished before the signal";
  s << "; statuses";
  for (int k = 0; k < 256; k++)
    if (by_status[k]) s << " " << k << " x" << by_status[k];
  if (!times.empty())
    s << "; ending after the signal: median " << times[times.size() / 2] << " s, slowest " << slowest << " s";
  return s.str();
}

// Runs the cases (on `display` when one is named) with a seed from
// VOK_ENDING_SEED, prints the seed and each case's summary, and fails the
// test once for each try that saw a problem, with the end of its output.
inline void check_cases(const std::vector<ending_case> &cases, int tries, const std::string &display = "") {
  unsigned s = seed();
  std::mt19937 random(s);
  printf("seed %u (VOK_ENDING_SEED repeats it), %d tries per case\n", s, tries);
  std::vector<std::vector<try_result>> results = run_cases(cases, tries, 4, random, display);
  for (size_t i = 0; i < cases.size(); i++) {
    printf("%s\n", summary(cases[i], results[i]).c_str());
    for (const try_result &t : results[i])
      if (!t.problem.empty())
        ADD_FAILURE() << cases[i].name << ": " << t.problem << "\n--- the run's output, last part:\n"
                      << t.out.substr(t.out.size() > 3000 ? t.out.size() - 3000 : 0);
  }
}

}  // namespace ending
