// Files replaced whole: a write stream that fails, is abandoned or is cut
// short by a signal leaves the earlier file as it was and no temporary; one
// that succeeds takes the name, keeping the earlier file's mode, a symbolic
// link and a device as they were.
#include "vok_file.h"
#include "vok_replace.h"
#include "vok_task.h"
#include "vok_test_util.h"
#include "vok_capture.h"
#include "vok_child.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

const char kEarlier[] = "the earlier version, which must survive\n";

// Many lines, far more than the room a failing case leaves.
std::string long_text(void) {
  std::string text;
  for (int i = 0; i < 4000; i++) text += "line " + std::to_string(i) + " of the new version\n";
  return text;
}

// Writes the text through a write stream and closes it: vok_fclose's result.
int write_stream(const std::string &path, const std::string &text) {
  file_stream *fs = vok_fopen(path.c_str(), "w");
  if (!fs) return -2;
  vok_fwrite(fs, text.data(), (int)text.size());
  return vok_fclose(fs);
}

// The whole text of a file as a read stream gives it (compressed or not).
std::string read_stream(const std::string &path) {
  file_stream *fs = vok_fopen(path.c_str(), "r");
  std::string text;
  char buf[4096];
  for (int n; fs && (n = vok_fread(fs, buf, sizeof buf)) > 0;) text.append(buf, (size_t)n);
  vok_fclose(fs);
  return text;
}

mode_t mode_of(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

const struct {
  const char *name, *suffix;
} kKinds[] = {{"plain", ""}, {"gzip", ".gz"}, {"bzip2", ".bz2"}};

}  // namespace

// A disk that fills during the save: the stream reports the failure at the
// close, as before, and now the earlier file is still there, whole, with no
// temporary beside it. Once there is room the same save replaces it.
TEST(FailedSaveKeepsTheOldFile, EveryStreamKind) {
  const std::string text = long_text();
  for (const auto &k : kKinds) {
    SCOPED_TRACE(k.name);
    scratch_dir dir("vok_replace");
    const std::string path = dir.file(std::string("saved.txt") + k.suffix);
    ASSERT_TRUE(write_file(path, kEarlier));
    const auto before = folder_files(dir.path);
    int status = child_with_file_limit(512, [&] {
      errno = 0;
      return write_stream(path, text) == -1 && errno == EFBIG ? 1 : 0;
    });
    EXPECT_EQ(status, 1) << "the close did not report the full disk";
    EXPECT_EQ(folder_files(dir.path), before);

    EXPECT_EQ(write_stream(path, text), 0);
    EXPECT_EQ(read_stream(path), text);
    EXPECT_EQ(folder_files(dir.path).size(), 1u);
  }
}

// A writer that gives up half-way drops what it wrote.
TEST(FailedSaveKeepsTheOldFile, AbandonedStream) {
  for (const auto &k : kKinds) {
    SCOPED_TRACE(k.name);
    scratch_dir dir("vok_replace");
    const std::string path = dir.file(std::string("saved.txt") + k.suffix);
    ASSERT_TRUE(write_file(path, kEarlier));
    const auto before = folder_files(dir.path);
    file_stream *fs = vok_fopen(path.c_str(), "w");
    ASSERT_NE(fs, nullptr);
    vok_fprintf(fs, "half of it\n");
    errno = EPIPE;
    vok_fabandon(fs);
    EXPECT_EQ(errno, EPIPE) << "the writer's own reason is kept for its report";
    EXPECT_EQ(folder_files(dir.path), before);
  }
}

// ^C or SIGTERM while a file is being written: the run ends with the shell's
// status for the signal, through the exit handlers, which remove the
// temporary; the earlier file stays. The child says when the temporary is
// there and waits, so the signal comes in the middle of the save.
TEST(FailedSaveKeepsTheOldFile, InterruptedSave) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    scratch_dir dir("vok_replace");
    const std::string path = dir.file("saved.pdb");
    ASSERT_TRUE(write_file(path, kEarlier));
    const auto before = folder_files(dir.path);
    child_run c = child_start([&](child_ends e) {
      vok_setup_signals(1);  // output redirected: one ^C ends the run
      file_stream *fs = vok_fopen(path.c_str(), "w");
      vok_fprintf(fs, "ATOM      1  N   ALA A   1\n");
      vok_fflush(fs);
      char ready = fs ? 'r' : 'x';
      child_report(e, &ready, 1);
      child_wait_go(e);  // the signal ends the run in here
      _exit(0);
    });
    char ready = 0;
    ASSERT_TRUE(child_read(c, &ready, 1, 60.0));
    EXPECT_EQ(ready, 'r');
    EXPECT_EQ(folder_files(dir.path).size(), 2u) << "no temporary while saving";
    kill(c.pid, sig);
    EXPECT_EQ(exit_code(child_finish(c, 60.0)), 128 + sig) << c.out;
    EXPECT_EQ(folder_files(dir.path), before);
  }
}

// What takes the name keeps what the earlier file gave it: a new file has
// the user's umask mode, a replaced one its old mode, a symbolic link stays
// a link to the file that now holds the text (a dangling one comes to lead
// to a new file), and a device is written in place rather than replaced by
// a file.
TEST(ReplacedFile, KeepsModeLinkAndDevice) {
  scratch_dir dir("vok_replace");
  const std::string text = "new text\n";
  mode_t mask = umask(022);
  EXPECT_EQ(write_stream(dir.file("new.txt"), text), 0);
  EXPECT_EQ(mode_of(dir.file("new.txt")), 0644u) << "new file";

  ASSERT_TRUE(write_file(dir.file("private.txt"), kEarlier));
  chmod(dir.file("private.txt").c_str(), 0600);
  EXPECT_EQ(write_stream(dir.file("private.txt"), text), 0);
  EXPECT_EQ(mode_of(dir.file("private.txt")), 0600u) << "replaced file";
  EXPECT_EQ(slurp(dir.file("private.txt")), text);

  fs::create_directory(dir.file("real"));
  ASSERT_TRUE(write_file(dir.file("real/target.txt"), kEarlier));
  fs::create_symlink("real/target.txt", dir.file("link.txt"));
  EXPECT_EQ(write_stream(dir.file("link.txt"), text), 0);
  EXPECT_TRUE(fs::is_symlink(dir.file("link.txt")));
  EXPECT_EQ(slurp(dir.file("real/target.txt")), text);
  fs::create_symlink("real/later.txt", dir.file("dangling.txt"));
  EXPECT_EQ(write_stream(dir.file("dangling.txt"), text), 0);
  EXPECT_TRUE(fs::is_symlink(dir.file("dangling.txt")));
  EXPECT_EQ(slurp(dir.file("real/later.txt")), text);
  EXPECT_EQ(folder_files(dir.file("real")).size(), 2u);

  if (access("/dev/null", W_OK) == 0) {
    EXPECT_EQ(write_stream("/dev/null", text), 0);
    struct stat st;
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "/dev/null was replaced by a file";
  }
  umask(mask);
  EXPECT_EQ(folder_files(dir.path).size(), 5u);  // new, private, real, link, dangling
}

// The descriptor form, as a picture writer uses it: nothing takes the name
// until the commit; a folder is refused at once, as opening it for writing
// is; a commit that cannot rename (a folder took the name meanwhile) fails
// and leaves nothing.
TEST(ReplacedFile, DescriptorCommitAndFailedRename) {
  scratch_dir dir("vok_replace");
  const std::string path = dir.file("picture.png");
  int fd = -1;
  vok_replacement *r = vok_replace_open(path.c_str(), &fd);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(write(fd, "png", 3), 3);
  EXPECT_EQ(close(fd), 0);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(vok_replace_commit(r), 0);
  EXPECT_EQ(slurp(path), "png");

  fs::create_directories(dir.file("folder/inside"));
  errno = 0;
  EXPECT_EQ(vok_replace_open(dir.file("folder").c_str(), &fd), nullptr);
  EXPECT_EQ(errno, EISDIR);

  r = vok_replace_open(dir.file("later.png").c_str(), &fd);
  ASSERT_NE(r, nullptr);
  close(fd);
  fs::create_directories(dir.file("later.png/inside"));
  errno = 0;
  EXPECT_EQ(vok_replace_commit(r), -1);
  EXPECT_NE(errno, 0);
  EXPECT_TRUE(fs::is_directory(dir.file("folder/inside")));
  EXPECT_TRUE(fs::is_directory(dir.file("later.png/inside")));
  EXPECT_EQ(folder_files(dir.path).size(), 3u);
}

// The names of temporaries, as the cache reads them to find those of
// processes that are gone: only ".<name>.<pid>-<n>.tmp" gives its pid.
TEST(ReplacedFile, TemporaryOwnerFromItsName) {
  const struct {
    const char *name;
    pid_t owner;
  } cases[] = {
      {".vok_e_150.dat.1234-0.tmp", 1234},
      {".vok_wigner.asc.77-12.tmp", 77},
      {".2.5-1.tmp", 5},           // a name of digits and dots
      {".a.b.c.42-7.tmp", 42},     // dots in the name
      {"vok_e_150.dat.1234-0.tmp", 0},  // no leading dot
      {"..1234-0.tmp", 0},         // no name
      {".x.1234.tmp", 0},          // no serial
      {".x.-0.tmp", 0},            // no pid
      {".x.0-0.tmp", 0},
      {".x.1234-0.tmp~", 0},
      {".x.1234-0.tmpx", 0},
      {".x1234-0.tmp", 0},         // no dot before the pid
      {".x.99999999999-0.tmp", 0},  // no pid of a machine
      {"", 0},
  };
  for (const auto &c : cases) EXPECT_EQ(vok_replace_temp_owner(c.name), c.owner) << c.name;
  EXPECT_EQ(vok_replace_temp_owner(nullptr), 0);
}
