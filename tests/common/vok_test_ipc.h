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
// /proc/sysvipc/shm) is this process. A run that freed all it made leaves 0.
inline int segments_made_here(void) {
  std::ifstream f("/proc/sysvipc/shm");
  std::string line;
  std::getline(f, line);  // header
  int n = 0;
  while (std::getline(f, line)) {
    std::istringstream w(line);
    long key, id, perms, size, cpid;
    if (w >> key >> id >> perms >> size >> cpid && cpid == getpid()) n++;
  }
  return n;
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
