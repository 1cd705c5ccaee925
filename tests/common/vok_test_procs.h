// The processes of the machine as /proc lists them, for tests that check
// what a run left behind.
#pragma once

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

struct proc_entry {
  pid_t pid;
  char state;  // 'Z' for a zombie
  int ppid, pgrp;
};

// Every process /proc shows now; one that goes while it is read is left out.
inline std::vector<proc_entry> proc_entries(void) {
  std::vector<proc_entry> all;
  DIR *d = opendir("/proc");
  while (dirent *e = d ? readdir(d) : nullptr) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    std::ifstream f(std::string("/proc/") + e->d_name + "/stat");
    std::string stat;
    std::getline(f, stat);
    // "pid (command) state ppid pgrp ...": the command may hold spaces or ')'.
    size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    proc_entry p = {(pid_t)atoi(e->d_name), 0, 0, 0};
    if (sscanf(stat.c_str() + close + 1, " %c %d %d", &p.state, &p.ppid, &p.pgrp) == 3) all.push_back(p);
  }
  if (d) closedir(d);
  return all;
}

// Forks as a shell starts a job: the child in a process group of its own,
// SIGINT at its default action (a job started with & from a script would
// ignore it, which hides what ^C does), its output to a new terminal or to
// a pipe, its input from /dev/null when not a terminal. Returns 0 in the
// child, which goes on to exec; in the parent the child's pid, with the
// terminal's master side or the pipe's read end in *out_fd; -1 on failure.
inline pid_t fork_job(bool terminal, int *out_fd) {
  int out[2] = {-1, -1};
  pid_t pid;
  *out_fd = -1;
  if (terminal) {
    pid = forkpty(out_fd, nullptr, nullptr, nullptr);  // a new session: its own group
  } else {
    if (pipe(out) != 0) return -1;
    pid = fork();
  }
  if (pid == 0) {
    if (!terminal) {
      setpgid(0, 0);
      int in = open("/dev/null", O_RDONLY);
      dup2(in, 0);
      dup2(out[1], 1);
      dup2(out[1], 2);
      close(out[0]);
      close(out[1]);
    }
    signal(SIGINT, SIG_DFL);
    return 0;
  }
  if (!terminal) {
    if (pid > 0) setpgid(pid, pid);  // either side may come first
    close(out[1]);
    if (pid > 0) *out_fd = out[0]; else close(out[0]);
  }
  return pid;
}

// Waits until every process of `pids` has ended (a zombie has) or `seconds`
// pass, woken by each one's pidfd as it ends; the ones still running then.
// One that cannot be watched (gone already) counts as ended.
inline std::vector<pid_t> running_after(const std::vector<pid_t> &pids, double seconds) {
  timespec t0, now;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  std::vector<pid_t> running;
  for (pid_t p : pids) {
    int fd = (int)syscall(SYS_pidfd_open, p, 0);
    if (fd < 0) continue;
    clock_gettime(CLOCK_MONOTONIC, &now);
    double spent = (double)(now.tv_sec - t0.tv_sec) + 1e-9 * (double)(now.tv_nsec - t0.tv_nsec);
    int ms = (int)((seconds - spent) * 1000);
    pollfd w = {fd, POLLIN, 0};
    if (poll(&w, 1, ms > 0 ? ms : 0) != 1) running.push_back(p);
    close(fd);
  }
  return running;
}
