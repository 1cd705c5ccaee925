// Saves seen at the system calls they make. This program has its own open
// and fsync, which every call in it reaches (the runtime library is linked
// into it): they note the mode a temporary has at the moment it appears,
// which is what another user watching the folder could open it with, and
// the folder's sync after the rename, whose failure they can make.
#include "vok_file.h"
#include "vok_test_util.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

struct creation {
  std::string path;
  mode_t mode;  // when it appeared
};
std::vector<creation> *created = nullptr;  // files made new (O_EXCL), while a test looks

struct folder_sync {
  dev_t dev;
  ino_t ino;
  std::string target_then;  // what the saved name held at the sync
};
std::vector<folder_sync> *synced = nullptr;  // folders synced, while a test looks
std::string saved_name;
int folder_sync_error = 0;  // the errno a folder's sync fails with; 0: it works

}  // namespace

extern "C" int open(const char *path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list ap;
    va_start(ap, flags);
    mode = (mode_t)va_arg(ap, int);
    va_end(ap);
  }
  int fd = (int)syscall(SYS_openat, AT_FDCWD, path, flags, mode);
  struct stat st;
  if (fd >= 0 && created && (flags & O_CREAT) && (flags & O_EXCL) && fstat(fd, &st) == 0) {
    int err = errno;
    created->push_back({path, st.st_mode & 07777});
    errno = err;
  }
  return fd;
}

extern "C" int fsync(int fd) {
  struct stat st;
  if (synced && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    synced->push_back({st.st_dev, st.st_ino, slurp(saved_name)});
    if (folder_sync_error) {
      errno = folder_sync_error;
      return -1;
    }
  }
  return (int)syscall(SYS_fsync, fd);
}

namespace {

const char kEarlier[] = "the earlier version\n", kNew[] = "the new version\n";

int write_stream(const std::string &path, const std::string &text) {
  file_stream *fs = vok_fopen(path.c_str(), "w");
  if (!fs) return -2;
  vok_fwrite(fs, text.data(), (int)text.size());
  return vok_fclose(fs);
}

mode_t mode_of(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

// A temporary that replaces a file appears open to its owner alone, and
// gets the old file's mode only once it is the old file's equal; a new
// file's appears as ">" makes one. Once it appeared with 0666 under the
// umask, and another user who opened it then kept a descriptor on the new
// contents of a private file.
TEST(SaveSeenAtItsCalls, TemporaryAppearsPrivate) {
  const struct {
    const char *name;
    mode_t old;  // the old file's mode; 0: no old file
  } cases[] = {{"a private file", 0600}, {"a file all may read", 0644}, {"a new file", 0}};
  mode_t mask = umask(022);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    scratch_dir dir("vok_replace");
    const std::string path = dir.file("saved.pdb");
    if (c.old) {
      ASSERT_TRUE(write_file(path, kEarlier));
      chmod(path.c_str(), c.old);
    }
    std::vector<creation> made;
    created = &made;
    EXPECT_EQ(write_stream(path, kNew), 0);
    created = nullptr;
    ASSERT_EQ(made.size(), 1u) << "one temporary";
    EXPECT_EQ(made[0].path.rfind(dir.file(".saved.pdb."), 0), 0u) << made[0].path;
    if (c.old) {
      EXPECT_EQ(made[0].mode & 077, 0u) << std::oct << made[0].mode;
      EXPECT_EQ(mode_of(path), c.old);
    } else {
      EXPECT_EQ(made[0].mode, 0644u) << std::oct << made[0].mode;  // 0666 under the umask
      EXPECT_EQ(mode_of(path), 0644u);
    }
    EXPECT_EQ(slurp(path), kNew);
  }
  umask(mask);
}

// After the rename the folder is forced to disk, so that a save reported
// done stays done through a power cut; a failure there fails the save as a
// failed write does, with its reason. Once the folder was never synced.
TEST(SaveSeenAtItsCalls, FolderSyncedAfterTheRename) {
  for (int err : {0, EIO}) {
    SCOPED_TRACE(err ? "the sync fails" : "the sync works");
    scratch_dir dir("vok_replace");
    const std::string path = dir.file("saved.pdb");
    ASSERT_TRUE(write_file(path, kEarlier));
    struct stat folder;
    ASSERT_EQ(stat(dir.path.c_str(), &folder), 0);
    std::vector<folder_sync> syncs;
    saved_name = path;
    folder_sync_error = err;
    synced = &syncs;
    errno = 0;
    int status = write_stream(path, kNew);
    int why = errno;
    synced = nullptr;
    folder_sync_error = 0;
    ASSERT_EQ(syncs.size(), 1u) << "the folder was not synced once";
    EXPECT_TRUE(syncs[0].dev == folder.st_dev && syncs[0].ino == folder.st_ino) << "another folder was synced";
    EXPECT_EQ(syncs[0].target_then, kNew) << "synced before the rename";
    EXPECT_EQ(status, err ? -1 : 0);
    if (err) {
      EXPECT_EQ(why, err);
    }
  }
}
