// Helpers shared by the tests and the benchmarks: reproducible random data,
// whole-file reads and writes, scratch directories (under $TMPDIR when it is
// set, /tmp otherwise) and a message
// sink that drops everything. Nothing here uses GoogleTest, so a benchmark can
// include it; the expectations on points and transforms are in
// vok_test_geom.h, the message capture in tests/runtime/vok_capture.h.
//
// A scratch_dir owns its directory and removes it, with everything in it, when
// it goes. scratch_path and scratch_file name files in one directory per
// process, made on first use and removed at exit, so test binaries running in
// parallel never share a file.
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

// ---------------------------------------------------------------------------
// Numbers

// n values drawn uniformly from [-1, 1) by g, which advances.
inline std::vector<double> random_vector(std::mt19937 &g, size_t n) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> v(n);
  for (double &x : v) x = u(g);
  return v;
}

// The same from a generator seeded with seed: one seed, one vector.
inline std::vector<double> random_vector(int n, unsigned seed) {
  std::mt19937 g(seed);
  return random_vector(g, (size_t)n);
}

// The largest |x[i] - y[i]| over x's length (y at least as long).
inline double max_diff(const std::vector<double> &x, const std::vector<double> &y) {
  double d = 0.0;
  for (size_t i = 0; i < x.size(); i++) d = std::fmax(d, std::fabs(x[i] - y[i]));
  return d;
}

// ---------------------------------------------------------------------------
// Text

// Non-overlapping occurrences of what in text, as a reader counts repeated
// messages.
inline size_t occurrences(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) n++;
  return n;
}

// ---------------------------------------------------------------------------
// Files

// The bytes of the file at path; empty when it cannot be read.
inline std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes text to path, replacing the file; false unless all of it was written.
inline bool write_file(const std::string &path, const std::string &text) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool whole = fwrite(text.data(), 1, text.size(), f) == text.size();
  return fclose(f) == 0 && whole;
}

// Where scratch files go: $TMPDIR when it is set and not empty, /tmp
// otherwise; no trailing slash.
inline std::string scratch_root() {
  const char *dir = getenv("TMPDIR");
  std::string root = dir && *dir ? dir : "/tmp";
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

// A fresh directory <scratch root>/<prefix>_XXXXXX; path is empty when it
// could not be made (said on standard error), and so are the names of files
// in it, so that nothing lands in the root directory instead.
struct scratch_dir {
  std::string path;
  pid_t owner = getpid();  // a forked child that exits must not remove it

  explicit scratch_dir(const std::string &prefix = "vok_test") {
    std::string pattern = scratch_root() + "/" + prefix + "_XXXXXX";
    if (mkdtemp(&pattern[0]))
      path = pattern;
    else
      fprintf(stderr, "Cannot make the scratch directory %s (is TMPDIR right?)\n", pattern.c_str());
  }
  ~scratch_dir() {
    if (getpid() == owner) remove();
  }
  scratch_dir(const scratch_dir &) = delete;
  scratch_dir &operator=(const scratch_dir &) = delete;

  std::string file(const std::string &name) const { return path.empty() ? path : path + "/" + name; }

  // Removes the directory and everything in it; false when some of it stays.
  bool remove() const {
    if (path.empty()) return true;
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    return !ec;
  }
};

// A path in this process's scratch directory; the file is not made.
// Without the directory (said on standard error) nothing the caller goes on
// to do could be right, so the process stops.
inline std::string scratch_path(const std::string &name) {
  static const scratch_dir dir;
  if (dir.path.empty()) abort();
  return dir.file(name);
}

// A file in this process's scratch directory holding text; its path.
inline std::string scratch_file(const std::string &name, const std::string &text) {
  std::string path = scratch_path(name);
  write_file(path, text);
  return path;
}

// ---------------------------------------------------------------------------
// Messages

// A message callback that drops every message, for runs that must be quiet;
// install it with vok_logger_callback.
inline int quiet_sink(const char *) { return 0; }
