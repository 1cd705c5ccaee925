// What a test can see of the System V objects a run leaves behind: the
// segments this process created, the ids "ipcs" lists and whether a
// semaphore set still exists. Nothing here uses GoogleTest, so a benchmark
// or a forked child can include it too.
#pragma once

#include <sys/sem.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

// The shared-memory segments whose creator (cpid, the fifth column of
// /proc/sysvipc/shm) is process pid, still there (a segment marked for
// removal stays listed while a process has it attached). A run that freed
// all it made leaves 0.
inline int segments_made_by(pid_t pid) {
  std::ifstream f("/proc/sysvipc/shm");
  std::string line;
  std::getline(f, line);  // header
  int n = 0;
  while (std::getline(f, line)) {
    std::istringstream w(line);
    long key, id, perms, size, cpid;
    if (w >> key >> id >> perms >> size >> cpid && cpid == pid) n++;
  }
  return n;
}

inline int segments_made_here(void) { return segments_made_by(getpid()); }

// The id of the semaphore set with System V key key, or -1.
inline int semaphore_set_of_key(int key) {
  std::ifstream f("/proc/sysvipc/sem");
  std::string line;
  std::getline(f, line);  // header
  while (std::getline(f, line)) {
    std::istringstream w(line);
    long k, id;
    if (w >> k >> id && k == key) return (int)id;
  }
  return -1;
}

// True once semaphore set id has been removed: semctl on a removed set fails.
inline bool semaphore_set_gone(int id) { return semctl(id, 0, GETVAL) == -1; }

// The ids listed by "ipcs -m" (segments) or "ipcs -s" (semaphore sets).
inline std::set<int> ipcs_ids(const char *option) {
  std::set<int> ids;
  std::string cmd = std::string("ipcs ") + option + " 2>/dev/null";
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return ids;
  char line[512];
  while (fgets(line, sizeof line, p)) {
    std::istringstream in(line);
    std::string key;
    int id;
    if (in >> key >> id && key.rfind("0x", 0) == 0) ids.insert(id);
  }
  pclose(p);
  return ids;
}

// The System V objects a run names with -debug ("semaphore set %d; shared
// memory %d %d %d").
struct ipc_ids {
  int sem = -1;
  int shm[3] = {-1, -1, -1};
};

inline ipc_ids named_ipc(const std::string &out) {
  ipc_ids ids;
  size_t at = out.find("semaphore set ");
  if (at != std::string::npos) {
    std::istringstream in(out.substr(at + 14));
    char semi;
    std::string words[2];
    in >> ids.sem >> semi >> words[0] >> words[1] >> ids.shm[0] >> ids.shm[1] >> ids.shm[2];
  }
  return ids;
}
