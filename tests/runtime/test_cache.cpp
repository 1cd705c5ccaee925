// The matrix disk cache: choice of directory, file names, transfers, and
// what happens to files that are missing, short, ragged or half-written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "cache_fixture.h"
#include "vok_capture.h"
#include "vok_child.h"

namespace fs = std::filesystem;

namespace {

std::vector<double> ramp(int n, double scale) {
  std::vector<double> v(n);
  for (int i = 0; i < n; i++) v[i] = scale * std::sin(0.37 * i) + 1e-3 * i;
  return v;
}

void write_bytes(const std::string &name, const void *data, size_t n) {
  std::ofstream out(name, std::ios::binary);
  out.write((const char *)data, (std::streamsize)n);
}

// Runs a probe with the working directory moved to dir for the moment.
struct in_directory {
  std::string old;
  explicit in_directory(const std::string &dir) : old(fs::current_path()) { fs::current_path(dir); }
  ~in_directory() { fs::current_path(old); }
};

}  // namespace

// ---------------------------------------------------------------------------
// Directory

// A cache the user names and cannot have is an error the run counts as a
// failure (the probe says -1), and the run goes on without the cache: a
// plain file, a folder that is not there, and a folder whose name is too
// long to hold whole (cut, it would name another folder, here one made to
// exist at the cut name). Once the missing folder printed an error and the
// run still ended with status 0.
TEST(CacheProbe, VokCacheThatCannotBeUsedFailsTheRun) {
  cache_dir dir;
  std::string plain = dir.file("plain");
  write_bytes(plain, "x", 1);
  std::string deep = dir.path;
  while (deep.size() <= 256) deep += "/" + std::string(60, 'd');
  fs::create_directories(deep);
  fs::create_directories(deep.substr(0, 256));
  const struct {
    const char *name;
    std::string value, said;
  } cases[] = {
      {"a plain file", plain, "*Error* VOK_CACHE = " + plain + " is not a directory. Cache disabled.\n"},
      {"a missing folder", dir.file("none"),
       "*Error* VOK_CACHE = " + dir.file("none") + " is not a directory. Cache disabled.\n"},
      {"a folder named past 256 characters", deep,
       "*Error* Path name longer than 256 characters refused: " + deep + "\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    setenv("VOK_CACHE", c.value.c_str(), 1);
    vok_cache_reset();
    message_capture cap;
    EXPECT_EQ(vok_cache_probe(), -1);
    EXPECT_EQ(vok_cache_type(), 0);
    EXPECT_EQ(cap.text(), c.said);
    EXPECT_STREQ(vok_cache_path(), "");
    vok_cache_mode(1);
    EXPECT_EQ(vok_cache_type(), 0);
    std::vector<double> v(4, 1.0);
    EXPECT_EQ(vok_read_cache(1, 5, 0, 4, v.data()), 0);
    EXPECT_EQ(vok_cache_fcreate("table.asc"), nullptr);
  }
  EXPECT_TRUE(fs::is_empty(deep.substr(0, 256))) << "nothing written under the cut name";
  unsetenv("VOK_CACHE");
}

TEST(CacheProbe, InstallationCacheIsUsedAndExported) {
  cache_dir root(false);
  fs::create_directory(root.file("cache"));
  setenv("VOK_ROOT", root.path.c_str(), 1);
  unsetenv("VOK_CACHE");
  vok_cache_reset();
  EXPECT_EQ(vok_cache_probe(), 0);
  EXPECT_EQ(vok_cache_type(), 1);
  EXPECT_EQ(std::string(vok_cache_path()), root.file("cache"));
  EXPECT_EQ(std::string(getenv("VOK_CACHE")), root.file("cache"));
}

TEST(CacheProbe, InstallationCacheThatIsAFileDisables) {
  cache_dir root(false);
  write_bytes(root.file("cache"), "x", 1);
  setenv("VOK_ROOT", root.path.c_str(), 1);
  unsetenv("VOK_CACHE");
  vok_cache_reset();
  message_capture cap;
  // Vok's own choice failing is only a warning: the run goes on without it.
  EXPECT_EQ(vok_cache_probe(), 0);
  EXPECT_EQ(vok_cache_type(), 0);
  EXPECT_EQ(cap.text(), "*Warning* " + root.file("cache") +
                            " is not a directory. Cache disabled.\n");
}

// Without an installation cache, "vok_cache" is made in the current
// directory; a later run finds it there and must use it, not give up.
TEST(CacheProbe, LocalDirectoryIsCreatedThenReusedByALaterRun) {
  cache_dir work(false);
  setenv("VOK_ROOT", work.file("no_such_root").c_str(), 1);
  in_directory here(work.path);
  for (int run = 0; run < 2; run++) {
    unsetenv("VOK_CACHE");
    vok_cache_reset();
    message_capture cap;
    EXPECT_EQ(vok_cache_type(), 1) << "run " << run;
    EXPECT_STREQ(vok_cache_path(), "vok_cache");
    EXPECT_EQ(cap.text(), run == 0 ? "Created cache directory: vok_cache\n" : "") << "run " << run;
    EXPECT_TRUE(fs::is_directory(work.file("vok_cache")));
  }
}

// Other users must not be able to replace the matrices that every later
// run trusts: the directory and the files the cache makes follow the user's
// umask, and the umask is left as it was.
TEST(CachePermissions, DirectoryAndFilesFollowTheUsersUmask) {
  struct row {
    mode_t mask;
    fs::perms dir, file;
  } rows[] = {{022, fs::perms(0755), fs::perms(0644)},
              {077, fs::perms(0700), fs::perms(0600)},
              {002, fs::perms(0775), fs::perms(0664)}};
  for (const row &r : rows) {
    SCOPED_TRACE("umask " + std::to_string(r.mask));
    cache_dir work(false);
    setenv("VOK_ROOT", work.file("no_such_root").c_str(), 1);
    in_directory here(work.path);
    unsetenv("VOK_CACHE");
    vok_cache_reset();
    mode_t before = umask(r.mask);
    message_capture cap;
    ASSERT_EQ(vok_cache_type(), 1);
    EXPECT_EQ(fs::status(work.file("vok_cache")).permissions(), r.dir);
    file_stream *w = vok_cache_fcreate("table.asc");
    ASSERT_NE(w, nullptr);
    vok_cache_fclose(w);
    EXPECT_EQ(fs::status(work.file("vok_cache/table.asc")).permissions(), r.file) << "text file";
    int fd = vok_cache_create("table.bin");
    ASSERT_GE(fd, 0);
    vok_cache_close(fd);
    EXPECT_EQ(fs::status(work.file("vok_cache/table.bin")).permissions(), r.file) << "descriptor";
    EXPECT_EQ(umask(before), r.mask);
  }
}

TEST(CacheProbe, LocalNameTakenByAFileDisables) {
  cache_dir work(false);
  setenv("VOK_ROOT", work.file("no_such_root").c_str(), 1);
  write_bytes(work.file("vok_cache"), "x", 1);
  in_directory here(work.path);
  unsetenv("VOK_CACHE");
  vok_cache_reset();
  message_capture cap;
  EXPECT_EQ(vok_cache_probe(), 0);
  EXPECT_EQ(vok_cache_type(), 0);
  EXPECT_EQ(cap.text(),
            "*Warning* Could not create vok_cache. Cache disabled.\n");
}

// ---------------------------------------------------------------------------
// Names

TEST(CacheFile, NamesByKindKeyAndWidth) {
  cache_dir dir;
  struct row {
    int order, key, kind, single;
    const char *name;
  } rows[] = {
      {25, 150, 0, 1, "vok_e_150.dat"}, {25, 150, 0, 0, "vok_E_150.dat"}, {9, 3, 1, 1, "vok_h_3.dat"},
      {9, -25, 1, 1, "vok_h_p25.dat"},  {9, -90, 1, 0, "vok_H_p90.dat"},  {9, 7, 3, 1, "vok_l_7.dat"},
      {9, 7, 2, 1, "vok_s_7.dat"},      {9, 7, -4, 0, "vok_S_7.dat"},
  };
  for (auto &r : rows) EXPECT_EQ(std::string(vok_cache_file(r.order, r.key, r.kind, r.single)), dir.file(r.name));
  vok_cache_mode(-1);
  EXPECT_EQ(std::string(vok_cache_file(25, -25, 0, 1)), dir.file("vok_e_25_p25.dat"));
  EXPECT_EQ(vok_cache_type(), -1);
  vok_cache_mode(0);
  EXPECT_EQ(vok_cache_type(), 0);
}

// ---------------------------------------------------------------------------
// Transfers

TEST(CacheTransfer, LargeMatrixRoundTripsThroughOneSinglePrecisionFile) {
  cache_dir dir;
  auto v = ramp(20000, 3.0);
  ASSERT_EQ(vok_write_cache(25, 150, 0, 20000, v.data()), 1);
  EXPECT_EQ(fs::file_size(dir.file("vok_e_150.dat")), 80000u);
  EXPECT_EQ(dir.count(".tmp"), 0);
  std::vector<double> back(20000, 0.0);
  ASSERT_EQ(vok_read_cache(25, 150, 0, 20000, back.data()), 1);
  for (int i = 0; i < 20000; i++) ASSERT_EQ(back[i], (double)(float)v[i]) << i;
  // One file serves every order: a smaller matrix reads the first values.
  std::vector<double> part(100, 0.0);
  ASSERT_EQ(vok_read_cache(9, 150, 0, 100, part.data()), 1);
  EXPECT_EQ(part[99], (double)(float)v[99]);
}

// A file too short for the matrix, or not a whole number of values, is
// treated as missing: nothing of it reaches the caller's array.
TEST(CacheTransfer, ShortOrRaggedFilesAreIgnored) {
  cache_dir dir;
  auto v = ramp(300, 1.0);
  std::vector<float> f(v.begin(), v.end());
  struct row {
    const char *what;
    size_t bytes;
  } rows[] = {{"short", 4 * 299}, {"ragged", 4 * 300 + 2}, {"empty", 0}};
  for (auto &r : rows) {
    std::vector<char> bytes(r.bytes, 0);
    std::copy((const char *)f.data(), (const char *)f.data() + std::min(r.bytes, 4 * f.size()), bytes.begin());
    write_bytes(dir.file("vok_h_4.dat"), bytes.data(), bytes.size());
    std::vector<double> out(300, -7.0);
    EXPECT_EQ(vok_read_cache(12, 4, 1, 300, out.data()), 0) << r.what;
    EXPECT_EQ(out[0], -7.0) << r.what;
  }
}

TEST(CacheTransfer, DoublePrecisionFileIsReadWhenNoSingleFileExists) {
  cache_dir dir;
  auto v = ramp(1000, 2.0);
  write_bytes(dir.file("vok_E_p25.dat"), v.data(), 8 * v.size());
  std::vector<double> out(1000, 0.0);
  ASSERT_EQ(vok_read_cache(9, -25, 0, 1000, out.data()), 1);
  EXPECT_EQ(out, v);
  write_bytes(dir.file("vok_E_p25.dat"), v.data(), 8 * 999);
  EXPECT_EQ(vok_read_cache(9, -25, 0, 1000, out.data()), 0);
  EXPECT_EQ(vok_read_cache(9, -30, 0, 1000, out.data()), 0);
}

// A file that cannot be written leaves nothing under its name or under a
// temporary one: a folder in the way is refused at once, as opening it for
// writing is, and a write that the file size limit stops is reported.
TEST(CacheTransfer, FailedWriteLeavesNoFile) {
  cache_dir dir;
  fs::create_directories(dir.file("vok_h_9.dat/blocker"));
  auto v = ramp(5000, 1.0);
  {
    message_capture cap;
    EXPECT_EQ(vok_write_cache(9, 9, 1, 50, v.data()), 0);
    EXPECT_EQ(cap.text(), "*Error* Failed to open " + dir.file("vok_h_9.dat") + ".\n** [" + strerror(EISDIR) + "]\n");
  }
  EXPECT_TRUE(fs::is_directory(dir.file("vok_h_9.dat")));

  std::string out;
  int status = child_with_file_limit(4096, [&] {
    message_capture cap;
    int written = vok_write_cache(9, 8, 1, 5000, v.data());
    printf("%s", cap.text().c_str());
    return written;
  }, &out);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "*Error* Failed to write " + dir.file("vok_h_8.dat") + ".\n** [" + strerror(EFBIG) + "]\n");
  EXPECT_EQ(dir.count("."), 0) << "a temporary was left";
  EXPECT_EQ(dir.count("vok_h_8"), 0);
}

// Writing over an existing file replaces it whole.
TEST(CacheTransfer, RewriteReplacesAnOlderFile) {
  cache_dir dir;
  auto a = ramp(10, 1.0), b = ramp(40, -2.0);
  ASSERT_EQ(vok_write_cache(3, 2, 1, 10, a.data()), 1);
  ASSERT_EQ(vok_write_cache(3, 2, 1, 40, b.data()), 1);
  EXPECT_EQ(fs::file_size(dir.file("vok_h_2.dat")), 160u);
  std::vector<double> out(40);
  ASSERT_EQ(vok_read_cache(3, 2, 1, 40, out.data()), 1);
  EXPECT_EQ(out[39], (double)(float)b[39]);
}

// Two processes filling the same cache file over and over while a third
// reads it: the reader sees either no file or one writer's whole matrix,
// never a mixture or a cut one.
TEST(CacheTransfer, ConcurrentWritersNeverExposeAPartialFile) {
  cache_dir dir;
  const int count = 30000;
  pid_t writers[2];
  for (int w = 0; w < 2; w++) {
    writers[w] = fork();
    ASSERT_GE(writers[w], 0);
    if (writers[w] == 0) {
      std::vector<double> v(count + 10000 * w, w + 1.0);
      for (int i = 0; i < 30; i++) vok_write_cache(9, 5, 1, (int)v.size(), v.data());
      _exit(0);
    }
  }
  std::vector<double> out(count);
  for (int i = 0; i < 400; i++) {
    if (!vok_read_cache(9, 5, 1, count, out.data())) continue;
    ASSERT_TRUE(out.front() == out.back() && (out.front() == 1.0 || out.front() == 2.0))
        << out.front() << " " << out.back();
  }
  for (pid_t w : writers) waitpid(w, nullptr, 0);
  EXPECT_EQ(dir.count(".tmp"), 0);
  ASSERT_EQ(vok_read_cache(9, 5, 1, count, out.data()), 1);
}

// ---------------------------------------------------------------------------
// Text files

TEST(CacheText, CreatedFileAppearsOnlyWhenClosed) {
  cache_dir dir;
  file_stream *w = vok_cache_fcreate("notes.asc");
  ASSERT_NE(w, nullptr);
  vok_fprintf(w, "%d\n", 42);
  EXPECT_FALSE(fs::exists(dir.file("notes.asc")));
  vok_cache_fclose(w);
  file_stream *r = vok_cache_fopen("notes.asc");
  ASSERT_NE(r, nullptr);
  char line[16];
  EXPECT_EQ(vok_freadln(r, sizeof line, line), 2);
  EXPECT_STREQ(line, "42");
  vok_cache_fclose(r);
  // A discarded rewrite leaves the earlier file as it was.
  w = vok_cache_fcreate("notes.asc");
  vok_fprintf(w, "half");
  vok_cache_fdiscard(w);
  EXPECT_EQ(fs::file_size(dir.file("notes.asc")), 3u);
  EXPECT_EQ(dir.count(".tmp"), 0);
  EXPECT_EQ(vok_cache_fopen("missing.asc"), nullptr);
  vok_cache_fclose(nullptr);
}

// ---------------------------------------------------------------------------
// Descriptors

namespace {

std::string read_all(int fd) {
  std::string text;
  char buf[64];
  ssize_t r;
  while ((r = read(fd, buf, sizeof buf)) > 0) text.append(buf, (size_t)r);
  return text;
}

}  // namespace

// A second create starts a new, empty file, while a descriptor of the old
// one still reads what it held.
TEST(CacheDescriptor, CreateWriteReopenAndReplace) {
  cache_dir dir;
  int w = vok_cache_create("table.bin");
  ASSERT_GE(w, 0);
  ASSERT_EQ(write(w, "abcdef", 6), 6);
  EXPECT_EQ(vok_cache_close(w), 0);
  EXPECT_EQ(fcntl(w, F_GETFD), -1) << "descriptor still open";

  int old = vok_cache_open("table.bin");
  ASSERT_GE(old, 0);
  EXPECT_EQ(lseek(old, 0, SEEK_CUR), 0);
  int again = vok_cache_create("table.bin");
  ASSERT_GE(again, 0);
  EXPECT_EQ(fs::file_size(dir.file("table.bin")), 0u);
  EXPECT_EQ(read_all(old), "abcdef");
  EXPECT_EQ(vok_cache_close(old), 0);
  EXPECT_EQ(vok_cache_close(again), 0);
  EXPECT_EQ(vok_cache_close(-1), 0);
}

TEST(CacheDescriptor, MissingFileOrDisabledCacheGivesMinusOne) {
  cache_dir dir;
  EXPECT_EQ(vok_cache_open("missing.bin"), -1);
  EXPECT_EQ(errno, ENOENT);
  std::string plain = dir.file("plain");
  write_bytes(plain, "x", 1);
  setenv("VOK_CACHE", plain.c_str(), 1);
  vok_cache_reset();
  message_capture quiet;
  // A disabled cache has no directory: nothing may land at "/" + name.
  const char *name = "vok_cache_descriptor_test.bin";
  EXPECT_EQ(vok_cache_create(name), -1);
  EXPECT_FALSE(fs::exists(std::string("/") + name));
  EXPECT_EQ(vok_cache_open(name), -1);
}
