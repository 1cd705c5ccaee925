// A scratch directory for cache tests: made under /tmp, named as VOK_CACHE
// (or left unset) for the next cache probe, and removed with everything in
// it afterwards. The cache module probes once per process, so each fixture
// makes it probe again.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "vok_cache.h"

struct cache_dir {
  std::string path;
  explicit cache_dir(bool as_vok_cache = true) {
    char pattern[] = "/tmp/vok_cache_test_XXXXXX";
    path = mkdtemp(pattern) ? pattern : "";
    if (as_vok_cache) setenv("VOK_CACHE", path.c_str(), 1);
    vok_cache_reset();
  }
  ~cache_dir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    unsetenv("VOK_CACHE");
    vok_cache_reset();
  }
  std::string file(const std::string &name) const { return path + "/" + name; }
  // Names in the directory that start with prefix.
  int count(const std::string &prefix) const {
    int n = 0;
    for (auto &e : std::filesystem::directory_iterator(path))
      if (e.path().filename().string().rfind(prefix, 0) == 0) n++;
    return n;
  }
};
