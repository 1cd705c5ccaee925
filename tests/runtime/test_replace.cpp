// Files replaced whole: a write stream that fails, is abandoned or is cut
// short by a signal leaves the earlier file as it was and no temporary; one
// that succeeds takes the name, keeping the earlier file's mode, ACL and
// attributes, a symbolic link and a device as they were; a file that no
// rename can replace is written in place, and a link is followed only where
// the shell's ">" would follow it.
#include "vok_file.h"
#include "vok_replace.h"
#include "vok_task.h"
#include "vok_test_util.h"
#include "vok_capture.h"
#include "vok_child.h"

#include <gtest/gtest.h>

#include <linux/fs.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>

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

// Runs body in a child, where mounts, another user and limits stay: what it
// returns is empty when all held, "SKIP: <why>" when the case could not be
// made, else what went wrong.
std::string in_child(const std::function<std::string()> &body) {
  child_run c = child_start([&](child_ends) {
    std::string result = body();
    printf("\n@@%s", result.c_str());
    fflush(stdout);
    _exit(0);
  });
  int st = child_finish(c, 60.0);
  size_t at = c.out.rfind("\n@@");
  if (exit_code(st) != 0 || at == std::string::npos) return "the child ended with status " + std::to_string(st) + ": " + c.out;
  return c.out.substr(at + 3);
}

bool skipped(const std::string &result) { return result.rfind("SKIP: ", 0) == 0; }

// A file with these bytes and mode, owned by the ordinary user (nobody when
// the tests run as root); its path.
std::string user_file(const std::string &path, const std::string &text, mode_t mode) {
  write_file(path, text);
  user_ids u = ordinary_user();
  if (chown(path.c_str(), u.uid, u.gid) != 0) ADD_FAILURE() << "chown " << path;
  chmod(path.c_str(), mode);
  return path;
}

// A file's mode (octal) and bytes.
std::string file_entry(const std::string &path) {
  char mode[16];
  snprintf(mode, sizeof mode, "%04o ", (unsigned)mode_of(path));
  return mode + slurp(path);
}

// Every entry under a folder, by its path there: a file's mode and bytes, a
// link's target, or a mark for a folder. Two listings are equal when
// nothing changed.
std::map<std::string, std::string> tree_of(const std::string &dir) {
  std::map<std::string, std::string> tree;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().string().substr(dir.size() + 1);
    if (it->is_symlink())
      tree[name] = "-> " + fs::read_symlink(it->path()).string();
    else if (it->is_directory())
      tree[name] = "(folder)";
    else
      tree[name] = file_entry(it->path().string());
  }
  return tree;
}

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

// ---------------------------------------------------------------------------
// A temporary that cannot be made

// The save fails with the system's reason before anything is written, and
// the old file stays whole with nothing beside it: on a file system with no
// inode left, in a process with one descriptor left. Once such a save wrote
// the old file in place whenever the temporary could not be made, and a
// full disk left the old file cut to what fit of the new one.
TEST(FailedSaveKeepsTheOldFile, TemporaryCannotBeMade) {
  const std::string old = long_text().substr(0, 8000);
  std::vector<int> held;  // in the child: the descriptors that fill its table
  const struct {
    const char *name;
    int err;
    // In the child: makes the old file and the shortage; empty, or why not.
    std::function<std::string(const std::string &dir, const std::string &file)> make;
  } cases[] = {
      {"no inode left", ENOSPC,
       [&](const std::string &dir, const std::string &file) {
         std::string why = private_mounts();
         if (!why.empty()) return why;
         // The folder and the old file take both inodes.
         if (mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k,nr_inodes=2,mode=0700") != 0)
           return std::string("cannot mount a small file system: ") + strerror(errno);
         return std::string(write_file(file, old) ? "" : "no room for the old file");
       }},
      {"one descriptor left", EMFILE,
       [&](const std::string &, const std::string &file) {
         write_file(file, old);
         rlimit r = {64, 64};
         if (setrlimit(RLIMIT_NOFILE, &r) != 0) return std::string("cannot limit the descriptors");
         for (int fd; (fd = dup(1)) >= 0;) held.push_back(fd);
         close(held.back());
         held.pop_back();
         return std::string();
       }},
  };
  int made = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    scratch_dir dir("vok_replace");
    const std::string small = dir.file("small"), path = small + "/old.pdb";
    fs::create_directory(small);
    std::string result = in_child([&] {
      std::string why = c.make(small, path);
      if (!why.empty()) return "SKIP: " + why;
      int fd = -1;
      errno = 0;
      vok_replacement *r = vok_replace_open(path.c_str(), &fd);
      int err = errno;
      for (int h : held) close(h);
      std::string wrong;
      if (r) {
        wrong += "the save started; ";
        close(fd);
        vok_replace_abandon(r);
      } else if (err != c.err) {
        wrong += std::string("refused with ") + strerror(err) + "; ";
      }
      if (folder_files(small) != std::map<std::string, std::string>{{"old.pdb", old}})
        wrong += "the old file changed, or something came beside it";
      return wrong;
    });
    if (skipped(result)) continue;
    made++;
    EXPECT_EQ(result, "");
  }
  if (!made) GTEST_SKIP() << "no case could be made";
}

// ---------------------------------------------------------------------------
// The new file, the old one's equal

namespace {

// POSIX ACLs as the kernel keeps them in the attributes
// system.posix_acl_access and system.posix_acl_default: a version word (2),
// then entries of a tag, permission bits and an id, little-endian, in tag
// order.
const char kAclAccess[] = "system.posix_acl_access", kAclDefault[] = "system.posix_acl_default";
enum : uint16_t { USER_OBJ = 1, USER = 2, GROUP_OBJ = 4, MASK = 16, OTHER = 32 };
const uint32_t kNoId = 0xffffffffu;
struct acl_entry {
  uint16_t tag, perm;
  uint32_t id;
};
std::string acl_bytes(std::initializer_list<acl_entry> entries) {
  std::string b;
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; i++) b += (char)((v >> (8 * i)) & 0xff);
  };
  put(2, 4);
  for (const acl_entry &e : entries) {
    put(e.tag, 2);
    put(e.perm, 2);
    put(e.id, 4);
  }
  return b;
}

// Sets an attribute; false (said) unless it was set. *unsupported when the
// file system keeps no such attribute.
bool set_attr(const std::string &path, const char *name, const std::string &value, bool *unsupported) {
  if (setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0) return true;
  if (errno == ENOTSUP) *unsupported = true;
  else ADD_FAILURE() << "cannot set " << name << " on " << path << ": " << strerror(errno);
  return false;
}

std::string attr_of(const std::string &path, const char *name) {
  char value[4096];
  ssize_t n = getxattr(path.c_str(), name, value, sizeof value);
  return n < 0 ? "(none)" : std::string(value, (size_t)n);
}

// What decides who may use a file.
struct access_of {
  mode_t mode;
  std::string acl, origin;
  bool operator==(const access_of &o) const { return mode == o.mode && acl == o.acl && origin == o.origin; }
};
access_of access_of_file(const std::string &path) {
  return {mode_of(path), attr_of(path, kAclAccess), attr_of(path, "user.origin")};
}
std::ostream &operator<<(std::ostream &out, const access_of &a) {
  return out << std::oct << a.mode << std::dec << ", ACL of " << a.acl.size() << " bytes, origin " << a.origin;
}

}  // namespace

// The saved file lets in whom the old one let in, as the shell's ">" (which
// writes the file in place) leaves it: its ACL, no ACL taken from the
// folder's default, its user attributes; a new file gets what ">" gives one.
// Once the ACL and the attributes were dropped, and a private file in a
// folder whose default ACL lets another user in was opened to that user.
TEST(ReplacedFile, KeepsAclAndAttributes) {
  const uint32_t them = getuid() == 65534 ? 65533 : 65534;  // another user
  const std::string shut_out = acl_bytes({{USER_OBJ, 6, kNoId}, {USER, 0, them}, {GROUP_OBJ, 4, kNoId},
                                          {MASK, 4, kNoId}, {OTHER, 4, kNoId}}),
                    let_in = acl_bytes({{USER_OBJ, 7, kNoId}, {USER, 6, them}, {GROUP_OBJ, 5, kNoId},
                                        {MASK, 7, kNoId}, {OTHER, 0, kNoId}});
  const struct {
    const char *name, *file;
    // Makes the folder and the old file (none for a new file); false when
    // the file system keeps no such attribute.
    std::function<bool(const std::string &dir, bool *unsupported)> make;
    bool new_file;
  } cases[] = {
      {"an ACL entry that shuts another user out", "acl.pdb",
       [&](const std::string &d, bool *u) {
         write_file(d + "/acl.pdb", kEarlier);
         chmod((d + "/acl.pdb").c_str(), 0644);
         return set_attr(d + "/acl.pdb", kAclAccess, shut_out, u);
       },
       false},
      {"a folder's default ACL that lets another user in", "private.pdb",
       [&](const std::string &d, bool *u) {
         write_file(d + "/private.pdb", kEarlier);
         chmod((d + "/private.pdb").c_str(), 0640);
         return set_attr(d, kAclDefault, let_in, u);
       },
       false},
      {"a user attribute", "origin.pdb",
       [&](const std::string &d, bool *u) {
         write_file(d + "/origin.pdb", kEarlier);
         return set_attr(d + "/origin.pdb", "user.origin", "1ppe", u);
       },
       false},
      {"a new file in a folder with a default ACL", "new.pdb",
       [&](const std::string &d, bool *u) { return set_attr(d, kAclDefault, let_in, u); }, true},
  };
  mode_t mask = umask(022);
  int made = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    scratch_dir dir("vok_replace");
    const std::string path = dir.file(c.file);
    bool unsupported = false;
    if (!c.make(dir.path, &unsupported)) continue;  // said, unless unsupported
    made++;
    access_of expected;
    if (c.new_file) {  // what ">" makes of a new name there
      int fd = open(dir.file("shell.pdb").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      close(fd);
      expected = access_of_file(dir.file("shell.pdb"));
    } else {
      expected = access_of_file(path);
    }
    EXPECT_EQ(write_stream(path, "new text\n"), 0);
    EXPECT_EQ(slurp(path), "new text\n");
    EXPECT_EQ(access_of_file(path), expected);
    EXPECT_EQ(folder_files(dir.path).size(), c.new_file ? 2u : 1u) << "a temporary was left";
  }
  umask(mask);
  if (!made) GTEST_SKIP() << "the file system keeps no ACL nor user attribute";
}

// An attribute that the temporary cannot be given (one the user may not
// read) keeps the file in place, written as ">" writes it, attribute and
// all. Made as an ordinary user, in a folder open to that user.
TEST(ReplacedFile, AttributeItCannotCopyKeepsTheFileInPlace) {
  scratch_dir dir("vok_replace");
  chmod(dir.path.c_str(), 0777);
  const std::string path = dir.file("unreadable.pdb");
  write_file(path, kEarlier);
  bool unsupported = false;
  if (!set_attr(path, "user.origin", "1ppe", &unsupported)) {
    if (unsupported) GTEST_SKIP() << "the file system keeps no user attribute";
    return;
  }
  user_file(path, kEarlier, 0200);
  struct stat before;
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  std::string result = in_child([&] {
    if (!become_ordinary_user()) return std::string("SKIP: cannot become an ordinary user");
    if (access(dir.path.c_str(), W_OK | X_OK) != 0) return std::string("SKIP: the user cannot reach the folder");
    int status = write_stream(path, "new text\n");
    return status == 0 ? std::string() : std::string("the save failed: ") + strerror(errno);
  });
  if (skipped(result)) GTEST_SKIP() << result;
  EXPECT_EQ(result, "");
  chmod(path.c_str(), 0600);
  struct stat after;
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
  EXPECT_EQ(slurp(path), "new text\n");
  EXPECT_EQ(attr_of(path, "user.origin"), "1ppe");
  EXPECT_EQ(folder_files(dir.path).size(), 1u);
}

// ---------------------------------------------------------------------------
// Links, mounts and watchers

namespace {

// In a child: the folder mounted on itself with these flags added, in a
// mount namespace of the child's own. Empty, or why not.
std::string remount_folder(const std::string &dir, unsigned long flags) {
  std::string why = private_mounts();
  if (!why.empty()) return why;
  // The flags it has stay (in a user namespace they may not be dropped).
  struct statvfs sv;
  if (statvfs(dir.c_str(), &sv) == 0)
    flags |= sv.f_flag & (ST_RDONLY | ST_NOSUID | ST_NODEV | ST_NOEXEC | ST_NOATIME | ST_NODIRATIME | ST_RELATIME);
  if (mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
      mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | flags, nullptr) != 0)
    return std::string("cannot mount the folder: ") + strerror(errno);
  return "";
}

// A symbolic link made by the ordinary user (nobody, the tests running as
// root); false when that user cannot reach the folder.
bool link_as_ordinary_user(const std::string &target, const std::string &link) {
  return in_child([&] {
           return become_ordinary_user() && symlink(target.c_str(), link.c_str()) == 0 ? "" : "no link";
         }) == "";
}

}  // namespace

// A link is followed only where the shell's ">" follows it: not on a mount
// made nosymfollow, nor, where fs.protected_symlinks is on, one that another
// user put in a sticky folder open to all (root's save would follow it into
// a folder of root's own). Each case is made twice, saved once by Vok and
// once by ">", and both must end alike; where the kernel is known to refuse,
// both are refused. Once the save read the links itself and followed every
// one of them.
TEST(SaveThroughLink, FollowedOnlyWhereTheShellWould) {
  const bool protected_links = slurp("/proc/sys/fs/protected_symlinks") == "1\n";
  const bool root = geteuid() == 0;
  auto nosymfollow = [](const std::string &d) { return remount_folder(d, MS_NOSYMFOLLOW); };
  auto planted = [](bool existing) {
    return [existing](const std::string &d) {
      chmod(d.c_str(), 0755);
      fs::create_directory(d + "/sticky");
      chmod((d + "/sticky").c_str(), 01777);
      fs::create_directory(d + "/victim");
      chmod((d + "/victim").c_str(), 0700);
      if (existing) write_file(d + "/victim/planted.pdb", kEarlier);
      return link_as_ordinary_user("../victim/planted.pdb", d + "/sticky/out.pdb");
    };
  };
  const struct {
    const char *name;
    bool needs_root;  // another user's link
    std::function<bool(const std::string &dir)> make;  // false: the case cannot be made
    std::function<std::string(const std::string &dir)> enter;  // in the child: empty, or why not
    const char *save;
    bool refused;  // the kernel is known to refuse the link
  } cases[] = {
      {"a link to a file, on a nosymfollow mount", false,
       [](const std::string &d) {
         write_file(d + "/real.pdb", kEarlier);
         fs::create_symlink("real.pdb", d + "/link.pdb");
         return true;
       },
       nosymfollow, "link.pdb", true},
      {"a dangling link, on a nosymfollow mount", false,
       [](const std::string &d) {
         fs::create_symlink("later.pdb", d + "/link.pdb");
         return true;
       },
       nosymfollow, "link.pdb", true},
      {"another user's link in a sticky folder, to a file", true, planted(true),
       [](const std::string &) { return std::string(); }, "sticky/out.pdb", protected_links},
      {"another user's link in a sticky folder, to no file", true, planted(false),
       [](const std::string &) { return std::string(); }, "sticky/out.pdb", protected_links},
  };
  const std::string text = "new text\n";
  int made = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_root && !root) continue;  // only root can act as another user
    scratch_dir by_vok("vok_replace"), by_shell("vok_replace");
    if (!c.make(by_vok.path) || !c.make(by_shell.path)) continue;
    auto save = [&](const std::string &dir, bool shell) {
      return in_child([&] {
        std::string why = c.enter(dir);
        if (!why.empty()) return "SKIP: " + why;
        const std::string path = dir + "/" + c.save;
        if (shell) return std::string(system(("printf 'new text\\n' > '" + path + "' 2>/dev/null").c_str()) == 0 ? "saved" : "refused");
        return std::string(write_stream(path, text) == 0 ? "saved" : "refused");
      });
    };
    std::string vok = save(by_vok.path, false), shell = save(by_shell.path, true);
    if (skipped(vok)) continue;
    made++;
    EXPECT_EQ(vok, shell);
    if (c.refused) {
      EXPECT_EQ(vok, "refused");
    }
    EXPECT_EQ(tree_of(by_vok.path), tree_of(by_shell.path));
  }
  if (!made) GTEST_SKIP() << "no case could be made";
}

// A file mounted on its name (a container's result file is given so) is
// written in place, as ">" writes it: into the file that is mounted there.
// Once the rename failed with "Device or resource busy".
TEST(ReplacedFile, BindMountedFileWrittenInPlace) {
  const struct {
    const char *name, *mounted;  // the file mounted on out.pdb
  } cases[] = {{"mounted on itself", "out.pdb"}, {"mounted from another folder", "elsewhere/result.pdb"}};
  int made = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    scratch_dir dir("vok_replace");
    fs::create_directory(dir.file("elsewhere"));
    write_file(dir.file("out.pdb"), kEarlier);
    write_file(dir.file(c.mounted), kEarlier);
    const auto before = tree_of(dir.path);
    std::string result = in_child([&] {
      std::string why = private_mounts();
      if (!why.empty()) return "SKIP: " + why;
      if (mount(dir.file(c.mounted).c_str(), dir.file("out.pdb").c_str(), nullptr, MS_BIND, nullptr) != 0)
        return std::string("SKIP: cannot mount the file: ") + strerror(errno);
      return write_stream(dir.file("out.pdb"), "new text\n") == 0 ? std::string()
                                                                : std::string("the save failed: ") + strerror(errno);
    });
    if (skipped(result)) continue;
    made++;
    EXPECT_EQ(result, "");
    auto expected = before;
    expected[c.mounted] = file_entry(dir.file(c.mounted));
    EXPECT_EQ(slurp(dir.file(c.mounted)), "new text\n");
    EXPECT_EQ(tree_of(dir.path), expected) << "not written into the mounted file, or a temporary was left";
  }
  if (!made) GTEST_SKIP() << "no file could be mounted";
}

// A watcher of the folder hears of the saved file once, when it takes its
// name whole: no write of the old contents comes first, and a dangling
// link's new file is not announced empty. Once the check that the file may
// be written opened it for writing, and a watcher acting on each close after
// a write picked up the old contents.
TEST(ReplacedFile, WatcherHearsOnlyOfTheWholeFile) {
  const struct {
    const char *name, *save, *file;  // the name saved, the file that gets the text
    bool link;
  } cases[] = {{"a file", "out.pdb", "out.pdb", false}, {"a dangling link", "link.pdb", "made.pdb", true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    scratch_dir dir("vok_replace");
    if (c.link) fs::create_symlink(c.file, dir.file(c.save));
    else write_file(dir.file(c.file), kEarlier);
    int in = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(in, 0);
    ASSERT_GE(inotify_add_watch(in, dir.path.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO), 0);
    EXPECT_EQ(write_stream(dir.file(c.save), "new text\n"), 0);
    std::vector<std::string> heard;  // of the file's own name
    alignas(inotify_event) char buf[4096];
    for (ssize_t n; (n = read(in, buf, sizeof buf)) > 0;)
      for (char *p = buf; p < buf + n; p += sizeof(inotify_event) + ((inotify_event *)p)->len) {
        const inotify_event *e = (const inotify_event *)p;
        if (e->len && std::string(e->name) == c.file)
          heard.push_back(e->mask & IN_MOVED_TO ? "moved in" : "closed after writing");
      }
    close(in);
    EXPECT_EQ(heard, std::vector<std::string>{"moved in"});
    EXPECT_EQ(slurp(dir.file(c.file)), "new text\n");
  }
}

// What ">" may not write is refused with its reason and left as it was,
// root included: a running program (asked apart, since only an open for
// writing tells), a file on a read-only mount.
TEST(ReplacedFile, RefusedWhereTheShellIsRefused) {
  scratch_dir dir("vok_replace");
  // A program from PATH (sleep), copied and run from the copy.
  std::string program, folder;
  for (std::stringstream parts(getenv("PATH") ? getenv("PATH") : ""); program.empty() && std::getline(parts, folder, ':');)
    if (access((folder + "/sleep").c_str(), X_OK) == 0) program = folder + "/sleep";
  if (!program.empty()) {
    const std::string copy = dir.file("runs");
    fs::copy_file(program, copy);
    chmod(copy.c_str(), 0755);
    const std::string bytes = slurp(copy);
    // The report pipe closes on exec: its end of file says the program runs
    // (the kernel refuses writes to it from then on); a byte says it could not.
    child_run c = child_start([&](child_ends ends) {
      fcntl(ends.report, F_SETFD, FD_CLOEXEC);
      execl(copy.c_str(), "runs", "60", (char *)nullptr);
      char failed = 1;
      if (write(ends.report, &failed, 1) != 1) _exit(126);
      _exit(127);
    });
    char failed;
    EXPECT_EQ(read(c.report_fd, &failed, 1), 0) << "the program did not start";
    errno = 0;
    EXPECT_EQ(write_stream(copy, "new text\n"), -2);
    EXPECT_EQ(errno, ETXTBSY);
    kill(c.pid, SIGKILL);
    child_finish(c);
    EXPECT_EQ(slurp(copy), bytes);
  }

  const std::string path = dir.file("kept.pdb");
  write_file(path, kEarlier);
  const auto before = folder_files(dir.path);
  std::string result = in_child([&] {
    std::string why = remount_folder(dir.path, MS_RDONLY);
    if (!why.empty()) return "SKIP: " + why;
    errno = 0;
    int status = write_stream(path, "new text\n");
    return status == -2 && errno == EROFS ? std::string() : "saved, or refused with " + std::string(strerror(errno));
  });
  if (!skipped(result)) {
    EXPECT_EQ(result, "");
  }
  EXPECT_EQ(folder_files(dir.path), before);
}

// A save killed outright (SIGKILL, or SIGQUIT, whose default ends the
// process without its exit handlers) leaves its temporary; the next save of
// that name removes it, and nothing else: not a live process's temporary of
// that name, not a gone process's temporary of another name. Once they
// stayed for ever beside the file.
TEST(FailedSaveKeepsTheOldFile, KilledSaveTemporaryGoesWithTheNextSave) {
  // No process ever has the pid pid_max.
  long pid_max = 0;
  std::ifstream("/proc/sys/kernel/pid_max") >> pid_max;
  ASSERT_GT(pid_max, 1);
  for (int sig : {SIGKILL, SIGQUIT}) {
    SCOPED_TRACE(strsignal(sig));
    scratch_dir dir("vok_replace");
    const std::string path = dir.file("big.pdb.bz2");
    ASSERT_TRUE(write_file(path, kEarlier));
    child_run c = child_start([&](child_ends e) {
      prctl(PR_SET_DUMPABLE, 0);  // no core file
      file_stream *fs = vok_fopen(path.c_str(), "w");
      vok_fprintf(fs, "half of it\n");
      vok_fflush(fs);
      char ready = fs ? 'r' : 'x';
      child_report(e, &ready, 1);
      child_wait_go(e);
      _exit(0);
    });
    char ready = 0;
    ASSERT_TRUE(child_read(c, &ready, 1, 60.0));
    EXPECT_EQ(ready, 'r');
    kill(c.pid, sig);
    EXPECT_TRUE(WIFSIGNALED(child_finish(c, 60.0)));
    EXPECT_EQ(folder_files(dir.path).size(), 2u) << "the killed save left no temporary";
    const std::string live = ".big.pdb.bz2." + std::to_string(getpid()) + "-999999.tmp",
                      other = ".other.pdb." + std::to_string(pid_max) + "-0.tmp";
    write_file(dir.file(live), "x");
    write_file(dir.file(other), "x");

    EXPECT_EQ(write_stream(path, "new text\n"), 0);
    EXPECT_EQ(read_stream(path), "new text\n");
    std::set<std::string> names;
    for (const auto &f : folder_files(dir.path)) names.insert(f.first);
    EXPECT_EQ(names, (std::set<std::string>{"big.pdb.bz2", live, other}));
  }
}

// Runs saving one name at the same moment (three batch runs writing their
// poses to one file) each replace it whole, and none is refused: once a
// save failed with "Resource temporarily unavailable" when another run's
// rename replaced the file between the kernel's lookup of the name and the
// check that the name is the file reached.
TEST(ReplacedFile, RivalSavesOfOneNameAreNeverRefused) {
  enum { RUNS = 3, SAVES = 400 };
  scratch_dir dir("vok_replace");
  const std::string path = dir.file("same.pdb");
  ASSERT_TRUE(write_file(path, kEarlier));
  auto text_of = [](int run) { return std::string(2000, (char)('a' + run)) + "\n"; };
  std::vector<child_run> runs;
  for (int k = 0; k < RUNS; k++)
    runs.push_back(child_start([&, k](child_ends e) {
      child_wait_go(e);
      int refused = 0;
      for (int i = 0; i < SAVES; i++)
        if (write_stream(path, text_of(k)) != 0) {
          if (!refused++) printf("save %d: %s\n", i, strerror(errno));
        }
      child_report(e, &refused, sizeof refused);
    }));
  for (child_run &c : runs) child_go(c);
  for (child_run &c : runs) {
    int refused = -1;
    EXPECT_TRUE(child_read(c, &refused, sizeof refused, 300.0));
    EXPECT_EQ(refused, 0) << "saves refused";
    EXPECT_EQ(exit_code(child_finish(c, 60.0)), 0) << c.out;
  }
  const std::string last = slurp(path);
  bool whole = false;
  for (int k = 0; k < RUNS; k++) whole = whole || last == text_of(k);
  EXPECT_TRUE(whole) << "the file is no run's whole text: " << last.size() << " bytes";
  EXPECT_EQ(folder_files(dir.path).size(), 1u) << "a temporary was left";
}

// A folder where files may be made and written but none renamed or removed
// (chattr +a) is written in place, as ">" writes there, and no temporary is
// made: once both a save over a file and a new file failed with "Operation
// not permitted", each leaving a temporary nothing could remove.
TEST(ReplacedFile, AppendOnlyFolderWrittenInPlace) {
  scratch_dir dir("vok_replace");
  const std::string folder = dir.file("kept");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  ASSERT_TRUE(write_file(folder + "/f.pdb", kEarlier));
  // The flag comes off before the scratch folder goes, whatever fails.
  struct append_only {
    int fd;
    bool set = false;
    explicit append_only(const std::string &dir) : fd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
      int flags = 0;
      if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags |= FS_APPEND_FL;
        set = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
      }
    }
    ~append_only() {
      int flags = 0;
      if (set && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags &= ~FS_APPEND_FL;
        ioctl(fd, FS_IOC_SETFLAGS, &flags);
      }
      if (fd >= 0) close(fd);
    }
  } flag(folder);
  if (!flag.set) GTEST_SKIP() << "the file system or the user cannot make a folder append-only";
  const struct {
    const char *name, *file;
  } cases[] = {{"over a file", "f.pdb"}, {"a new file", "new.pdb"}, {"a compressed new file", "new.pdb.gz"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder + "/" + c.file;
    EXPECT_EQ(write_stream(path, "new text\n"), 0) << strerror(errno);
    EXPECT_EQ(read_stream(path), "new text\n");
  }
  std::set<std::string> names;
  for (const auto &f : folder_files(folder)) names.insert(f.first);
  EXPECT_EQ(names, (std::set<std::string>{"f.pdb", "new.pdb", "new.pdb.gz"})) << "a temporary was left";
}
