// A scratch directory for cache tests: made under the scratch root, named as VOK_CACHE
// (or left unset) for the next cache probe, and removed with everything in
// it afterwards. The cache module probes once per process, so each fixture
// makes it probe again. The benchmarks that fill a cache use it too.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "vok_cache.h"
#include "vok_test_util.h"

struct cache_dir : scratch_dir {
  explicit cache_dir(bool as_vok_cache = true) : scratch_dir("vok_cache_test") {
    if (as_vok_cache) setenv("VOK_CACHE", path.c_str(), 1);
    vok_cache_reset();
  }
  ~cache_dir() {
    remove();
    unsetenv("VOK_CACHE");
    vok_cache_reset();
  }
  // Names in the directory that start with prefix.
  int count(const std::string &prefix) const {
    int n = 0;
    for (auto &e : std::filesystem::directory_iterator(path))
      if (e.path().filename().string().rfind(prefix, 0) == 0) n++;
    return n;
  }
};
