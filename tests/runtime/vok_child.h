// Runs a scenario in a forked child process, so that exits, signals and exit
// handlers happen there and the test runner survives. The child's standard
// output and error go to a pipe the parent collects; a second pipe lets the
// child report values (ids, pids, "ready") and a third lets the parent say go.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <string>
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

// A wait whose length is itself what a test checks (a gap between two
// signals), or the interval between reads of a state no process can announce
// (a semaphore's count of blocked waiters). Never a stand-in for "the other
// process is ready" or "has finished": those are pipes and waitpid.
inline void child_sleep(double seconds) {
  timespec t = {(time_t)seconds, (long)((seconds - (double)(time_t)seconds) * 1e9)};
  while (nanosleep(&t, &t) == -1 && errno == EINTR) {
  }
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
