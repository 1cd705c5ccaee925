// Runs a scenario in a forked child process, so that exits, signals and exit
// handlers happen there and the test runner survives. The child's standard
// output and error go to a pipe the parent collects; a second pipe lets the
// child report values (ids, pids, "ready") and a third lets the parent say go.
#pragma once

#include "vok_test_procs.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <set>
#include <poll.h>
#include <string>
#include <vector>
#include <map>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

struct child_run {
  pid_t pid = -1;
  int out_fd = -1;     // the child's stdout and stderr
  int report_fd = -1;  // what the child reports
  int go_fd = -1;      // the parent's go-ahead
  std::string out;
  int status = -1;     // wait status once finished; -1 when it had to be killed
};

// In the child: the ends of the report and go pipes.
struct child_ends {
  int report;
  int go;
};

inline double child_now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

// Starts body in a child. The body normally ends the process itself; if it
// returns, the child leaves with _exit(0).
inline child_run child_start(const std::function<void(child_ends)> &body) {
  int out[2], rep[2], go[2];
  child_run c;
  if (pipe(out) || pipe(rep) || pipe(go)) return c;
  fflush(nullptr);
  c.pid = fork();
  if (c.pid == 0) {
    close(out[0]);
    close(rep[0]);
    close(go[1]);
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[1]);
    body(child_ends{rep[1], go[0]});
    fflush(nullptr);
    _exit(0);
  }
  close(out[1]);
  close(rep[1]);
  close(go[0]);
  c.out_fd = out[0];
  c.report_fd = rep[0];
  c.go_fd = go[1];
  fcntl(c.out_fd, F_SETFL, O_NONBLOCK);
  return c;
}

// Child side: report n bytes / wait for the parent's go-ahead.
inline void child_report(child_ends e, const void *p, size_t n) {
  if (write(e.report, p, n) != (ssize_t)n) _exit(99);
}
inline void child_wait_go(child_ends e) {
  char b;
  while (read(e.go, &b, 1) == -1 && errno == EINTR) {
  }
}

// Parent side: n bytes of report within the timeout; false when they did not come.
inline bool child_read(child_run &c, void *p, size_t n, double timeout = 10.0) {
  size_t got = 0;
  double end = child_now() + timeout;
  while (got < n) {
    pollfd pf = {c.report_fd, POLLIN, 0};
    int ms = (int)((end - child_now()) * 1000);
    if (ms <= 0 || poll(&pf, 1, ms) <= 0) return false;
    ssize_t r = read(c.report_fd, (char *)p + got, n - got);
    if (r <= 0) return false;
    got += (size_t)r;
  }
  return true;
}

inline void child_go(child_run &c) {
  char b = 'g';
  if (write(c.go_fd, &b, 1) != 1) perror("child_go");
}

inline void child_drain(child_run &c) {
  char buf[4096];
  ssize_t r;
  while ((r = read(c.out_fd, buf, sizeof buf)) > 0) c.out.append(buf, (size_t)r);
}

// True while the child has not ended.
inline bool child_alive(child_run &c) {
  child_drain(c);
  int st;
  pid_t r = waitpid(c.pid, &st, WNOHANG);
  if (r == c.pid) c.status = st;
  return r == 0;
}

// Blocks until the child has ended or has more output, or the deadline
// passes: the child's pidfd becomes readable when it exits, its output pipe
// when it writes (it stops being watched once it reports end of file).
inline void child_wait_event(child_run &c, int pidfd, bool *out_open, double end) {
  pollfd p[2] = {{pidfd, POLLIN, 0}, {*out_open ? c.out_fd : -1, POLLIN, 0}};
  int ms = (int)((end - child_now()) * 1000) + 1;
  if (poll(p, 2, ms > 0 ? ms : 0) <= 0) return;
  if (p[1].revents) {
    char buf[4096];
    ssize_t r = read(c.out_fd, buf, sizeof buf);
    if (r > 0)
      c.out.append(buf, (size_t)r);
    else if (r == 0 || (errno != EAGAIN && errno != EINTR))
      *out_open = false;
  }
}

// Waits for the child (killing it after the timeout), collects its output and
// returns its wait status (-1 when killed for taking too long). The wait is
// the child's own exit, seen through a pidfd, not a polling interval.
inline int child_finish(child_run &c, double timeout = 20.0) {
  double end = child_now() + timeout;
  int pidfd = (int)syscall(SYS_pidfd_open, c.pid, 0);
  bool out_open = true;
  int st = 0;
  for (;;) {
    pid_t r = waitpid(c.pid, &st, WNOHANG);
    if (r == c.pid) break;
    if (r == -1) {
      st = c.status;  // reaped earlier by child_alive
      break;
    }
    if (child_now() > end || pidfd < 0) {
      // No pidfd (a kernel before 5.3): the deadline is the only wait left.
      if (pidfd < 0 && child_now() <= end) {
        waitpid(c.pid, &st, 0);
        break;
      }
      kill(c.pid, SIGKILL);
      waitpid(c.pid, &st, 0);
      st = -1;
      break;
    }
    child_wait_event(c, pidfd, &out_open, end);
  }
  if (pidfd >= 0) close(pidfd);
  child_drain(c);
  close(c.out_fd);
  close(c.report_fd);
  close(c.go_fd);
  c.status = st;
  return st;
}

inline int exit_code(int status) { return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// ---------------------------------------------------------------------------
// A disk that fills up

// Runs body in a child whose files cannot grow past limit bytes, as on a
// disk with that little room left: a write past it fails with EFBIG (SIGXFSZ
// is ignored, so the writer sees the error instead of dying), with no mount
// or privilege needed. The child leaves with body's result as its status,
// which is returned (-1 when it did not exit); what it printed goes to out.
inline int child_with_file_limit(rlim_t limit, const std::function<int()> &body, std::string *out = nullptr) {
  child_run c = child_start([&](child_ends) {
    rlimit r = {limit, limit};
    signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &r) != 0) _exit(98);
    int status = body();
    fflush(nullptr);
    _exit(status);
  });
  int st = child_finish(c, 120.0);
  if (out) *out = c.out;
  return exit_code(st);
}

// Every entry of a folder, by name, with the bytes of the regular files: two
// listings are equal when no file changed and none came or went (a
// temporary left behind included).
inline std::map<std::string, std::string> folder_files(const std::string &dir) {
  std::map<std::string, std::string> files;
  DIR *d = opendir(dir.c_str());
  if (!d) return files;
  while (dirent *e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    if (lstat((dir + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      files[name] = "(not a regular file)";
      continue;
    }
    std::ifstream in(dir + "/" + name, std::ios::binary);
    files[name] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  closedir(d);
  return files;
}

// ---------------------------------------------------------------------------
// The processes of a run

// The processes whose parent is pid (its worker tasks), read from /proc while
// it lives.
inline std::vector<pid_t> children_of(pid_t pid) {
  std::vector<pid_t> kids;
  for (const proc_entry &p : proc_entries())
    if (p.ppid == pid) kids.push_back(p.pid);
  return kids;
}

// Watches processes that are not this process's children (a run's tasks)
// through pidfds opened while they are known to live, so that a reused pid
// can never stand for one of them.
struct process_watch {
  std::vector<int> fds;
  explicit process_watch(const std::vector<pid_t> &pids) {
    for (pid_t p : pids) fds.push_back((int)syscall(SYS_pidfd_open, p, 0));
  }
  // Whatever a failed test left running is killed, through its pidfd.
  ~process_watch() {
    for (int fd : fds) {
      if (fd < 0) continue;
      syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0);
      close(fd);
    }
  }
  // True once every watched process has ended (a zombie has ended), false
  // when one still runs at the deadline or could not be watched.
  bool all_end(double timeout) {
    double end = child_now() + timeout;
    for (int fd : fds) {
      if (fd < 0) return false;
      pollfd p = {fd, POLLIN, 0};
      int ms = (int)((end - child_now()) * 1000);
      if (poll(&p, 1, ms > 0 ? ms : 0) != 1) return false;
    }
    return true;
  }
};

// Reads the child's output until it holds text (the handshake of a run that
// announces a stage); false when the child ends or the deadline passes first.
inline bool child_says(child_run &c, const std::string &text, double timeout) {
  double end = child_now() + timeout;
  while (c.out.find(text) == std::string::npos) {
    pollfd p = {c.out_fd, POLLIN, 0};
    int ms = (int)((end - child_now()) * 1000);
    if (ms <= 0 || poll(&p, 1, ms) <= 0) return false;
    char buf[4096];
    ssize_t r = read(c.out_fd, buf, sizeof buf);
    if (r == 0 || (r < 0 && errno != EAGAIN && errno != EINTR)) return false;
    if (r > 0) c.out.append(buf, (size_t)r);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Signals seen from outside

// A field of /proc/<pid>/status or /proc/<pid>/stat; false once pid is gone.
inline bool proc_status_hex(pid_t pid, const char *field, unsigned long long *value) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line, key = std::string(field) + ":";
  while (std::getline(f, line))
    if (line.compare(0, key.size(), key) == 0) return sscanf(line.c_str() + key.size(), "%llx", value) == 1;
  return false;
}

inline char proc_state(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(f, stat);
  size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

// Polls a condition on /proc until it holds or the deadline passes. What it
// waits for is a state of the other process, never a length of time.
template <class Cond>
inline bool proc_poll(Cond cond, double timeout) {
  double end = child_now() + timeout;
  timespec pause = {0, 200000};
  while (!cond()) {
    if (child_now() > end) return false;
    nanosleep(&pause, nullptr);
  }
  return true;
}

// True while signal sig waits to be delivered to process pid (sent but not
// yet taken: its handler has not begun, or it is held back); false once it
// has been taken or discarded, or pid is gone. Two signals of one kind sent
// while the first is still pending merge into one, so a test that means two
// waits for the first to be taken.
inline bool process_gone(pid_t pid) {
  char state = proc_state(pid);
  return state == 0 || state == 'Z';
}

// A zombie keeps what was pending when it ended, which it never takes.
inline bool signal_pending(pid_t pid, int sig) {
  unsigned long long shared = 0, own = 0, bit = 1ull << (sig - 1);
  if (!proc_status_hex(pid, "ShdPnd", &shared) || !proc_status_hex(pid, "SigPnd", &own)) return false;
  return ((shared | own) & bit) != 0 && !process_gone(pid);
}

// True once process pid has taken signal sig; false when pid ended first.
inline bool signal_taken(pid_t pid, int sig, double timeout = 10.0) {
  return proc_poll([&] { return !signal_pending(pid, sig); }, timeout) && !process_gone(pid);
}

// The processes this one has adopted or started and not yet reaped, zombies
// included. A test that is a child subreaper (PR_SET_CHILD_SUBREAPER) adopts
// what a run leaves orphaned, so a worker task that outlived its lead shows
// up here.
inline std::set<pid_t> children_of_this_process(void) {
  std::set<pid_t> kids;
  DIR *d = opendir("/proc/self/task");
  while (dirent *e = d ? readdir(d) : nullptr) {
    if (e->d_name[0] == '.') continue;
    std::ifstream in(std::string("/proc/self/task/") + e->d_name + "/children");
    for (pid_t p; in >> p;) kids.insert(p);
  }
  if (d) closedir(d);
  return kids;
}

// The command name the kernel keeps for process pid: the name of the file
// it was started from (cut to 15 characters), which a forked copy inherits
// and a zombie keeps; empty once pid is gone.
inline std::string proc_comm(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(f, stat);
  size_t open = stat.find('('), close = stat.rfind(')');
  return open == std::string::npos || close == std::string::npos ? "" : stat.substr(open + 1, close - open - 1);
}

// The processes of children_of_this_process() that are copies of the
// program named `name` (its worker tasks, forked from it, carry its name).
// What the program started under another name is left out: the sanitizers'
// symbolizer, which the leak checker starts as the program ends and which
// this process adopts when it is the subreaper, is not a worker task.
inline std::set<pid_t> children_named(const std::string &name) {
  std::set<pid_t> kids;
  for (pid_t p : children_of_this_process())
    if (proc_comm(p) == name) kids.insert(p);
  return kids;
}

// The processes of children_named(name), less those in `before`, still
// running once those ending have ended: a worker task killed as its lead
// went (or a copy the leak checker made, between its fork and its exec) is
// adopted by this process, the subreaper, and may take a moment to die or
// to take its own name. Waits on each for at most `seconds` in all, reaps
// the dead and names what still runs as a copy of the program: what
// outlived the run.
inline std::set<pid_t> live_children_named(const std::string &name, const std::set<pid_t> &before = {},
                                           double seconds = 10.0) {
  std::vector<pid_t> candidates;
  for (pid_t p : children_named(name))
    if (!before.count(p)) candidates.push_back(p);
  std::vector<pid_t> running = running_after(candidates, seconds);
  for (pid_t p : candidates) waitpid(p, nullptr, WNOHANG);
  std::set<pid_t> live;
  for (pid_t p : running)
    if (proc_comm(p) == name) live.insert(p);
  return live;
}

// True once process pid sleeps (state S: blocked in a call such as a
// semaphore wait).
inline bool process_sleeping(pid_t pid, double timeout = 10.0) {
  return proc_poll([&] { return proc_state(pid) == 'S'; }, timeout);
}

// ---------------------------------------------------------------------------
// Another user, other mounts

// The user a child made "as an ordinary user" becomes: nobody when the tests
// run as root, else the user they run as.
struct user_ids {
  uid_t uid;
  gid_t gid;
};
inline user_ids ordinary_user() {
  if (geteuid() != 0) return {getuid(), getgid()};
  const passwd *pw = getpwnam("nobody");
  return pw ? user_ids{pw->pw_uid, pw->pw_gid} : user_ids{65534, 65534};
}

// In a child: becomes the ordinary user for good; false when it cannot.
inline bool become_ordinary_user() {
  if (geteuid() != 0) return true;
  user_ids u = ordinary_user();
  return setgroups(0, nullptr) == 0 && setresgid(u.gid, u.gid, u.gid) == 0 && setresuid(u.uid, u.uid, u.uid) == 0;
}

inline bool write_proc(const char *file, const std::string &text) {
  int fd = open(file, O_WRONLY);
  bool ok = fd >= 0 && write(fd, text.data(), text.size()) == (ssize_t)text.size();
  if (fd >= 0) close(fd);
  return ok;
}

// In a child: a mount namespace of its own, every mount in it private, so
// that what the child mounts goes when it ends and nothing outside sees it.
// Where the tests do not run as root, a user namespace too, in which the
// user is root. Empty, or why it could not be had.
inline std::string private_mounts() {
  uid_t uid = geteuid();
  gid_t gid = getegid();
  if (uid != 0) {
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !write_proc("/proc/self/setgroups", "deny") ||
        !write_proc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !write_proc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      return "no user and mount namespace";
  } else if (unshare(CLONE_NEWNS) != 0) {
    return "no mount namespace";
  }
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("cannot make the mounts private: ") + strerror(errno);
  return "";
}
