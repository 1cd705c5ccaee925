// Files replaced whole: see vok_replace.h.
#include "vok_replace.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "vok_vm.h"

namespace {

// Replacements open at once in one process: a multi-model save, the cache's
// text tables and a picture at most, with room to spare.
enum { SLOTS = 32 };
// Bytes of the target's name kept in the temporary's name, so that the
// temporary stays within a folder entry's 255 bytes.
enum { BASE_KEEP = 200 };
// Symbolic links followed in one name before it counts as a loop, as the
// kernel counts them.
enum { LINK_HOPS = 40 };
// Folders whose stale temporaries this process remembers, and how many of
// them it keeps for one folder (a folder with more is read on every save).
enum { FOLDERS_KEPT = 4, STALE_KEPT = 32 };
// Lookups of one name while other processes' saves keep replacing the file
// it names, before the save gives up.
enum { LOOKUPS = 16 };

// A record is taken under the lock; the exit handler reads armed, temp,
// made and target without it (it may run inside a signal handler that
// interrupted the lock's holder), so the names and the placeholder's
// identity are complete before their flag is set.
struct record {
  int used;
  volatile sig_atomic_t armed;  // temp names a file of ours to remove at exit
  volatile sig_atomic_t made;   // target is an empty file this save made, to
                                // remove unless the save takes its place
  dev_t made_dev;
  ino_t made_ino;
  pid_t owner;
  int fd;       // our own descriptor of the temporary or of a file written
                // in place, for fsync; -1 for a descriptor name or a device
  int renames;  // the temporary takes the target's name at commit
  char temp[PATH_MAX];
  char target[PATH_MAX];
};

record slots[SLOTS];
pthread_mutex_t slots_lock = PTHREAD_MUTEX_INITIALIZER;
unsigned serial = 0;
bool handler_installed = false;

// The temporaries of gone processes found in a folder when this process
// read it (entry names), and not yet removed; count -1 when there were more
// than it keeps. ctime is the folder's change time as this process last
// left it: another time means that another process changed the folder (or
// that the folder is another one, of the same inode), so it is read again.
struct stale_folder {
  int used;
  dev_t dev;
  ino_t ino;
  struct timespec ctime;
  int count;
  char names[STALE_KEPT][NAME_MAX + 1];
};

stale_folder folders[FOLDERS_KEPT];
int folders_next = 0;
pthread_mutex_t folders_lock = PTHREAD_MUTEX_INITIALIZER;

// What a name stands for.
enum target_kind { UNRESOLVED, FILE_NAME, DESCRIPTOR_NAME };

// How the temporary came out: made, the old file's equal; not to be had
// where writing in place is the way (the folder refuses a new file for want
// of permission, or the temporary cannot be what the old file is to its
// users); or failed for another reason, errno telling which.
enum temp_result { TEMP_MADE, TEMP_IN_PLACE, TEMP_FAILED };

}  // namespace

struct vok_replacement : record {};

static void cleanup_at_exit(void) { vok_replace_cleanup(); }

static vok_replacement *take_slot(void) {
  vok_replacement *r = nullptr;
  pthread_mutex_lock(&slots_lock);
  if (!handler_installed) handler_installed = atexit(cleanup_at_exit) == 0;
  for (record &s : slots) {
    if (s.used) continue;
    s.used = 1;
    s.armed = 0;
    s.made = 0;
    s.owner = getpid();
    s.fd = -1;
    s.renames = 0;
    s.temp[0] = s.target[0] = '\0';
    r = static_cast<vok_replacement *>(&s);
    break;
  }
  pthread_mutex_unlock(&slots_lock);
  if (!r) errno = EMFILE;
  return r;
}

static void free_slot(vok_replacement *r) {
  pthread_mutex_lock(&slots_lock);
  r->armed = 0;
  r->made = 0;
  r->used = 0;
  pthread_mutex_unlock(&slots_lock);
}

static unsigned next_serial(void) {
  pthread_mutex_lock(&slots_lock);
  unsigned n = serial++;
  pthread_mutex_unlock(&slots_lock);
  return n;
}

// ---------------------------------------------------------------------------
// What a name stands for

static bool copy_path(char *out, const char *text) {
  if (strlen(text) >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return false;
  }
  strcpy(out, text);
  return true;
}

// A run of decimal digits from text: its value, and *end after it; -1 when
// no digit comes first or the value passes INT_MAX.
static long leading_number(const char *text, const char **end) {
  long n = 0;
  const char *p = text;
  for (; isdigit((unsigned char)*p); p++)
    if ((n = n * 10 + (*p - '0')) > INT_MAX) break;
  *end = p;
  return p == text || n > INT_MAX ? -1 : n;
}

// Whether a canonical folder is a process's folder of open descriptors,
// /proc/<pid>/fd or /proc/<pid>/task/<tid>/fd (where /proc/self/fd and
// /dev/fd lead); *pid gets the process.
static bool descriptor_folder(const char *dir, long *pid) {
  const char *p;
  if (strncmp(dir, "/proc/", 6) != 0 || (*pid = leading_number(dir + 6, &p)) < 0) return false;
  if (strncmp(p, "/task/", 6) == 0 && leading_number(p + 6, &p) < 0) return false;
  return strcmp(p, "/fd") == 0;
}

// The folder part of a name into dir ("." for a bare name, "/" at the top),
// and where its last part starts.
static const char *split_name(const char *name, char *dir) {
  const char *slash = strrchr(name, '/');
  if (!slash) strcpy(dir, ".");
  else if (slash == name) strcpy(dir, "/");
  else snprintf(dir, PATH_MAX, "%.*s", (int)(slash - name), name);
  return slash ? slash + 1 : name;
}

// The canonical folder of a name into dir, and where its last part starts.
static bool canonical_folder(const char *name, char *dir, const char **base) {
  char folder[PATH_MAX];
  *base = split_name(name, folder);
  return realpath(folder, dir) != nullptr;
}

// Joins a folder and a name into out; false when too long.
static bool join(char *out, const char *dir, const char *name) {
  int n = snprintf(out, PATH_MAX, "%s%s%s", dir, strcmp(dir, "/") == 0 ? "" : "/", name);
  if (n < 0 || n >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return false;
  }
  return true;
}

// Where a name leads, into out. A symbolic link is read hop by hop to the
// name it leads to, whether that exists or not, so that the rename replaces
// that file and the link stays; *through_link says a link was read. This
// only finds the name: whether the link may be followed is the kernel's to
// say, by its own lookup of the name as given (open_named). Each hop's
// folder is made canonical, and one that is a process's folder of
// descriptors ends the walk: /dev/stdout leads there, and the file that such
// a link names (the log standard output is redirected to) is not to be
// replaced. *fd gets the descriptor when it is one of this process's, else
// -1. A name that is no link is kept as given.
static target_kind resolve_target(const char *path, char *out, int *fd, bool *through_link) {
  char cur[PATH_MAX], dir[PATH_MAX], link[PATH_MAX];
  *fd = -1;
  *through_link = false;
  if (!copy_path(cur, path)) return UNRESOLVED;
  for (int hop = 0; hop <= LINK_HOPS; hop++) {
    const char *base;
    long pid;
    struct stat st;
    *through_link = hop > 0;
    // A folder that cannot be had is the writer's to report, by the name.
    if (!canonical_folder(cur, dir, &base)) return hop == 0 && copy_path(out, path) ? FILE_NAME : UNRESOLVED;
    if (!join(out, dir, base)) return UNRESOLVED;
    if (descriptor_folder(dir, &pid)) {
      const char *end;
      long n = leading_number(base, &end);
      if (pid == (long)getpid() && n >= 0 && !*end) *fd = (int)n;
      return DESCRIPTOR_NAME;
    }
    if (lstat(out, &st) != 0 || !S_ISLNK(st.st_mode))
      return hop > 0 || copy_path(out, path) ? FILE_NAME : UNRESOLVED;
    ssize_t len = readlink(out, link, sizeof link - 1);
    if (len < 0) return UNRESOLVED;
    link[len] = '\0';
    if (link[0] == '/' ? !copy_path(cur, link) : !join(cur, dir, link)) return UNRESOLVED;
  }
  errno = ELOOP;
  return UNRESOLVED;
}

// Whether a name is, by itself and not through a link, the file st
// describes: the name found by resolve_target against what the kernel's own
// lookup reached.
static bool same_file(const char *name, const struct stat &st) {
  struct stat now;
  return lstat(name, &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino;
}

// Whether a file is mounted on its name (a bind mount of a single file, as
// a container is given its result files): a rename cannot replace it.
static bool mount_point(const char *name) {
  struct statx sx;
  if (statx(AT_FDCWD, name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &sx) != 0) return false;
  if (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) return (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  // A kernel that does not say: a file of another file system than its
  // folder's is mounted there at least.
  char dir[PATH_MAX];
  struct stat folder;
  split_name(name, dir);
  return stat(dir, &folder) == 0 && makedev(sx.stx_dev_major, sx.stx_dev_minor) != folder.st_dev;
}

// Whether the folder of a name is append-only (chattr +a): files may be
// made and written there, but none renamed or removed, so a temporary would
// be made and then stay, its rename refused. statx says so without reading
// the folder; a kernel or file system that does not is asked by ioctl.
static bool append_only_folder(const char *name) {
  char dir[PATH_MAX];
  split_name(name, dir);
  struct statx sx;
  if (statx(AT_FDCWD, dir, 0, STATX_BASIC_STATS, &sx) == 0 && (sx.stx_attributes_mask & STATX_ATTR_APPEND))
    return (sx.stx_attributes & STATX_ATTR_APPEND) != 0;
  int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool append = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL);
  close(fd);
  return append;
}

// Whether ">" could open the file for writing, asked without opening it for
// writing, which a watcher would hear of as a write of the old contents: the
// permissions, a read-only file system and an immutable file answer here.
// Only a file that may run can be a running program (ETXTBSY), which no
// call but an open for writing tells; such a one is opened as ">" would.
static bool may_write(const char *name, const struct stat &st) {
  if (faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) != 0) return false;
  if (!(st.st_mode & 0111)) return true;
  int fd = open(name, O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// ---------------------------------------------------------------------------
// The temporary's name, and those that gone processes left

// "<folder>/.<name>.<pid>-<n>.tmp" beside the target; false when too long.
static bool temp_name(char *out, const char *target, pid_t pid, unsigned n) {
  const char *slash = strrchr(target, '/');
  int dir_len = slash ? (int)(slash - target) + 1 : 0;
  int written = snprintf(out, PATH_MAX, "%.*s.%.*s.%d-%u.tmp", dir_len, target, (int)BASE_KEEP,
                         target + dir_len, (int)pid, n);
  if (written < 0 || written >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return false;
  }
  return true;
}

// The pid in a folder entry's name ".<name>.<pid>-<n>.tmp", and *kept the
// length of the name kept in it; 0 for a name of any other form.
static pid_t temp_parts(const char *name, size_t *kept) {
  // Read from the end, since the name kept in front may hold dots and digits.
  size_t len = name ? strlen(name) : 0;
  if (len < 8 || name[0] != '.' || strcmp(name + len - 4, ".tmp") != 0) return 0;
  const char *p = name + len - 4;  // at ".tmp"
  const char *digits_end = p;
  while (p > name && isdigit((unsigned char)p[-1])) p--;
  if (p == digits_end || p[-1] != '-') return 0;  // the serial
  digits_end = --p;
  while (p > name && isdigit((unsigned char)p[-1])) p--;
  if (p == digits_end || p - 1 <= name + 1 || p[-1] != '.') return 0;  // the pid, a name before it
  const char *end;
  long pid = leading_number(p, &end);
  *kept = (size_t)(p - 1 - (name + 1));
  return end == digits_end && pid > 0 ? (pid_t)pid : 0;
}

// Whether a temporary's entry name keeps the name base (as temp_name cuts
// it).
static bool temp_of(const char *entry, const char *base) {
  size_t kept;
  size_t want = strnlen(base, BASE_KEEP);
  return temp_parts(entry, &kept) > 0 && kept == want && strncmp(entry + 1, base, want) == 0;
}

// Whether a process of that pid runs (another user's included).
static bool process_lives(pid_t pid) { return pid == getpid() || kill(pid, 0) == 0 || errno == EPERM; }

// Reads the folder for stale temporaries: those of base go at once, the
// others are kept in f for later saves of their names (count -1 when they
// do not fit, so that every save reads the folder).
static void read_stale(int dir_fd, stale_folder *f, const char *base) {
  f->count = 0;
  int copy = fcntl(dir_fd, F_DUPFD_CLOEXEC, 0);
  DIR *d = copy >= 0 ? fdopendir(copy) : nullptr;
  if (!d) {
    if (copy >= 0) close(copy);
    f->count = -1;
    return;
  }
  while (struct dirent *e = readdir(d)) {
    if (!vok_replace_stale(dir_fd, e->d_name)) continue;
    if (temp_of(e->d_name, base)) unlinkat(dir_fd, e->d_name, 0);
    else if (f->count >= 0 && f->count < STALE_KEPT) strcpy(f->names[f->count++], e->d_name);
    else f->count = -1;
  }
  closedir(d);
}

static bool same_time(const struct timespec &a, const struct timespec &b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

static stale_folder *find_folder(dev_t dev, ino_t ino) {
  for (stale_folder &f : folders)
    if (f.used && f.dev == dev && f.ino == ino) return &f;
  return nullptr;
}

// The record of a folder, read unless it is as this process last left it.
static stale_folder *folder_record(int dir_fd, const struct stat &st, const char *base) {
  stale_folder *f = find_folder(st.st_dev, st.st_ino);
  if (f && f->count >= 0 && same_time(f->ctime, st.st_ctim)) return f;
  if (!f) {
    f = &folders[folders_next];
    folders_next = (folders_next + 1) % FOLDERS_KEPT;
    f->used = 1;
    f->dev = st.st_dev;
    f->ino = st.st_ino;
  }
  read_stale(dir_fd, f, base);
  return f;
}

// A folder as this process leaves it after changing it (a save's rename, a
// stale temporary removed): its record, if it has one, takes its time.
static void folder_left(int dir_fd) {
  struct stat st;
  if (fstat(dir_fd, &st) != 0) return;
  const struct timespec now = st.st_ctim;
  pthread_mutex_lock(&folders_lock);
  stale_folder *f = find_folder(st.st_dev, st.st_ino);
  if (f) f->ctime = now;
  pthread_mutex_unlock(&folders_lock);
}

// A process killed outright (SIGKILL, or a signal such as SIGQUIT that ends
// it without its exit handlers) leaves its temporaries. A save removes
// those of its own target whose process is gone. So that a run saving
// thousands of files into one folder does not read the folder for each, a
// process remembers what it found there while no other process changes the
// folder.
static void remove_stale(const char *target) {
  int saved = errno;  // what the save reports is not about these
  char dir[PATH_MAX];
  const char *base = split_name(target, dir);
  int dir_fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st;
  if (dir_fd >= 0 && fstat(dir_fd, &st) == 0) {
    pthread_mutex_lock(&folders_lock);
    stale_folder *f = folder_record(dir_fd, st, base);
    for (int i = 0; i < f->count;) {
      if (!temp_of(f->names[i], base)) {
        i++;
        continue;
      }
      if (vok_replace_stale(dir_fd, f->names[i])) unlinkat(dir_fd, f->names[i], 0);
      strcpy(f->names[i], f->names[--f->count]);
    }
    pthread_mutex_unlock(&folders_lock);
    folder_left(dir_fd);
  }
  if (dir_fd >= 0) close(dir_fd);
  errno = saved;
}

// ---------------------------------------------------------------------------
// The temporary, the old file's equal

// A file's extended attribute names (each ending in a NUL), in a new block
// of *len bytes: null when it has none or its file system keeps none. False
// when they cannot be read.
static bool attribute_names(const char *path, int fd, char **names, ssize_t *len) {
  *names = nullptr;
  *len = 0;
  for (;;) {
    ssize_t n = path ? llistxattr(path, nullptr, 0) : flistxattr(fd, nullptr, 0);
    if (n <= 0) return n == 0 || errno == ENOTSUP;
    char *buf = (char *)vok_vm_get((size_t)n);
    if (!buf) return false;
    ssize_t got = path ? llistxattr(path, buf, (size_t)n) : flistxattr(fd, buf, (size_t)n);
    if (got >= 0) {
      *names = buf;
      *len = got;
      return true;
    }
    vok_vm_free(buf);
    if (errno != ERANGE) return false;  // else one came meanwhile: again
  }
}

static bool listed(const char *names, ssize_t len, const char *name) {
  for (const char *p = names; p < names + len; p += strlen(p) + 1)
    if (strcmp(p, name) == 0) return true;
  return false;
}

// Sets on the temporary each attribute of the earlier file that it lacks or
// holds otherwise. An equal one is left, so that only what differs needs the
// right to set it.
static bool set_attributes(const char *from, int to, const char *names, ssize_t len) {
  char *want = (char *)vok_vm_get(XATTR_SIZE_MAX), *have = (char *)vok_vm_get(XATTR_SIZE_MAX);
  bool ok = want && have;
  for (const char *p = names; ok && p < names + len; p += strlen(p) + 1) {
    ssize_t n = lgetxattr(from, p, want, XATTR_SIZE_MAX);
    if (n < 0) {
      ok = errno == ENODATA;  // gone meanwhile
      continue;
    }
    ssize_t m = fgetxattr(to, p, have, XATTR_SIZE_MAX);
    if (m != n || memcmp(want, have, (size_t)n) != 0) ok = fsetxattr(to, p, want, (size_t)n, 0) == 0;
  }
  vok_vm_free(want);
  vok_vm_free(have);
  return ok;
}

// The earlier file's extended attributes on the temporary, and none other.
// A POSIX ACL is one (system.posix_acl_access), and so is the one that a
// temporary takes from its folder's default ACL, which goes. False when one
// cannot be read, set or removed.
static bool copy_attributes(const char *from, int to) {
  char *old_names, *new_names;
  ssize_t old_len, new_len;
  if (!attribute_names(from, -1, &old_names, &old_len)) return false;
  bool ok = attribute_names(nullptr, to, &new_names, &new_len);
  if (ok && old_len > 0) ok = set_attributes(from, to, old_names, old_len);
  for (const char *p = new_names; ok && p && p < new_names + new_len; p += strlen(p) + 1)
    if (!listed(old_names, old_len, p)) ok = fremovexattr(to, p) == 0 || errno == ENODATA;
  vok_vm_free(old_names);
  vok_vm_free(new_names);
  return ok;
}

// Gives the temporary what decides who may use the earlier file: its owner
// and group, its extended attributes (its ACL among them), and last its
// mode, which opens the new file to others only once it has the rest. False
// when it cannot have them: only root may give a file away, a user may give
// one only to a group of their own, and an attribute may be unreadable or
// not to be set.
static bool make_equal(int fd, const char *target, const struct stat &old) {
  struct stat now;
  if (fstat(fd, &now) != 0) return false;
  // A umask that takes the owner's write bit would keep a user's attribute
  // off the temporary.
  if ((now.st_mode & 0600) != 0600 && fchmod(fd, 0600) != 0) return false;
  if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && fchown(fd, old.st_uid, old.st_gid) != 0)
    return false;
  return copy_attributes(target, fd) && fchmod(fd, old.st_mode & 07777) == 0;
}

static void remove_temp(vok_replacement *r) {
  if (r->fd >= 0) close(r->fd);
  r->fd = -1;
  if (r->armed) unlink(r->temp);
  r->armed = 0;
}

// The empty file this save made for a link to lead to, while it is still
// that file (a rename put the new one there once it has another inode).
// Safe in a signal handler.
static void remove_made(record &r) {
  struct stat st;
  if (r.made && lstat(r.target, &st) == 0 && st.st_dev == r.made_dev && st.st_ino == r.made_ino)
    unlink(r.target);
  r.made = 0;
}

// Creates the temporary beside r->target: our descriptor in r->fd. A new
// file is made as ">" makes one (the umask, or the folder's default ACL);
// one that replaces a file starts open to its owner alone and becomes the
// old file's equal before it opens to others.
static temp_result create_temp(vok_replacement *r, const struct stat *old) {
  for (int attempt = 0; attempt < 100; attempt++) {
    if (!temp_name(r->temp, r->target, getpid(), next_serial())) return TEMP_FAILED;
    // Armed before it exists: the name carries our pid and serial, so the
    // exit handler can only ever remove a file of ours.
    r->armed = 1;
    int fd = open(r->temp, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, old ? 0600 : 0666);
    if (fd >= 0) {
      r->fd = fd;
      if (old && !make_equal(fd, r->target, *old)) {
        remove_temp(r);
        return TEMP_IN_PLACE;
      }
      r->renames = 1;
      return TEMP_MADE;
    }
    r->armed = 0;
    if (errno == EACCES || errno == EPERM) return TEMP_IN_PLACE;
    // A name left by an earlier process of the same pid: try the next one.
    // Any other failure (no room, no inode, a quota, no descriptor) is the
    // save's, which leaves the old file as it is.
    if (errno != EEXIST) return TEMP_FAILED;
  }
  return TEMP_FAILED;
}

// ---------------------------------------------------------------------------
// Opening

// A descriptor for the caller of the file kept in r->fd.
static int caller_fd(vok_replacement *r) { return fcntl(r->fd, F_DUPFD_CLOEXEC, 0); }

// A name of an open descriptor: one of ours open for writing is written
// through a duplicate, which shares its place in the file (and its append
// mode), after what the program's own streams still hold for it. Any other
// is opened and written as ">" would.
static int open_descriptor(const char *path, int n) {
  int flags = n >= 0 ? fcntl(n, F_GETFL) : -1;
  if (flags != -1 && (flags & O_ACCMODE) != O_RDONLY) {
    fflush(nullptr);
    return fcntl(n, F_DUPFD_CLOEXEC, 0);
  }
  return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

// The target in place: emptied now, as ">" would, and kept in r->fd; made,
// as ">" makes it, when it is new.
static int open_in_place(vok_replacement *r, bool create) {
  int flags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT : 0);
  if ((r->fd = open(r->target, flags, 0666)) < 0) return -1;
  if (ftruncate(r->fd, 0) != 0) return -1;
  return caller_fd(r);
}

// What the name as given reaches by the kernel's own lookup, which follows
// links only where ">" would (not one that another user put in a shared
// sticky folder, with fs.protected_symlinks; none on a nosymfollow mount):
// *st, true. False with errno ENOENT where there is nothing yet; false with
// another errno where ">" would be refused.
static bool look_up(const char *path, struct stat *st) {
  int fd = open(path, O_PATH | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fstat(fd, st) == 0;
  int err = errno;
  close(fd);
  errno = err;
  return ok;
}

// A link that leads to no file: the kernel makes the file it names, as ">"
// would, by its own lookup; the save then replaces that empty file, whose
// mode and ACL are the ones ">" gives a new file, and a failed save removes
// it. Opened for reading, so that no watcher hears of an empty file written.
static bool make_placeholder(vok_replacement *r, const char *path, struct stat *st) {
  int fd = open(path, O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = fstat(fd, st) == 0;
  close(fd);
  if (!ok) return false;
  if (S_ISREG(st->st_mode) && st->st_size == 0) {  // else a file came meanwhile
    r->made_dev = st->st_dev;
    r->made_ino = st->st_ino;
    r->made = 1;
  }
  return true;
}

// A name of a file (or of what a link leads to): a new file or a regular
// one goes through a temporary where it can, anything else is written as it
// is. What the user could not write in place is refused here, with the
// system's reason, and so is a name the kernel's lookup refuses.
static int open_named(vok_replacement *r, const char *path, bool through_link) {
  struct stat st;
  bool exists = false;
  // The name found by hand must be the file the kernel reached. Another
  // run saving the same name may replace the file between the two looks:
  // while the name still stands for a regular file, look again.
  for (int look = 0; look < LOOKUPS; look++) {
    if (!(exists = look_up(path, &st))) {
      if (errno != ENOENT) return -1;
      remove_stale(r->target);
      if (!through_link) {
        if (append_only_folder(r->target)) return open_in_place(r, true);
        return create_temp(r, nullptr) == TEMP_MADE ? caller_fd(r) : -1;
      }
      if (!make_placeholder(r, path, &st)) return -1;
    }
    struct stat now;
    if (same_file(r->target, st)) break;
    if (r->made || lstat(r->target, &now) != 0 || !S_ISREG(now.st_mode) || look == LOOKUPS - 1) {
      errno = EAGAIN;
      return -1;
    }
  }
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) return open(r->target, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  // A file the save made itself is the user's to write, whatever the umask.
  if (!r->made && !may_write(r->target, st)) return -1;
  if (exists) remove_stale(r->target);
  if (st.st_nlink > 1 || mount_point(r->target) || append_only_folder(r->target)) return open_in_place(r, false);
  switch (create_temp(r, &st)) {
    case TEMP_MADE: return caller_fd(r);
    case TEMP_IN_PLACE: return open_in_place(r, false);
    case TEMP_FAILED: break;
  }
  return -1;
}

// After the rename: the folder's entry on disk too, so that a save reported
// done stays done through a power cut. A folder the user may write but not
// read cannot be opened to sync, and a file system that keeps no folder
// sync says EINVAL; neither is a failure of the save.
static int sync_folder(const char *target) {
  char dir[PATH_MAX];
  split_name(target, dir);
  int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno == EACCES ? 0 : -1;
  int rc = fsync(fd) == 0 || errno == EINVAL ? 0 : -1;
  int err = errno;
  folder_left(fd);
  close(fd);
  errno = err;
  return rc;
}

// Ends a record that failed or is done: its temporary and a placeholder of
// its own go (a committed save has disarmed both).
static void release(vok_replacement *r) {
  remove_temp(r);
  remove_made(*r);
  free_slot(r);
}

// ---------------------------------------------------------------------------

vok_replacement *vok_replace_open(const char *path, int *fd) {
  *fd = -1;
  if (!path || !path[0]) {
    errno = ENOENT;
    return nullptr;
  }
  vok_replacement *r = take_slot();
  if (!r) return nullptr;
  int n = -1;
  bool through_link = false;
  switch (resolve_target(path, r->target, &n, &through_link)) {
    case DESCRIPTOR_NAME: *fd = open_descriptor(path, n); break;
    case FILE_NAME: *fd = open_named(r, path, through_link); break;
    case UNRESOLVED: break;
  }
  if (*fd < 0) {
    int err = errno;
    release(r);
    errno = err;
    return nullptr;
  }
  return r;
}

int vok_replace_commit(vok_replacement *r) {
  if (!r) {
    errno = EINVAL;
    return -1;
  }
  // On disk before it takes the name: a crash just after the rename leaves
  // the new file or the old one, never an empty one. A file written in
  // place is forced too, so that a late failure is still reported.
  bool ok = r->fd < 0 || fsync(r->fd) == 0;
  int err = errno;
  // The last close of the file reports what a network file system kept back.
  if (r->fd >= 0 && close(r->fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  r->fd = -1;
  if (ok && r->renames) {
    if (rename(r->temp, r->target) != 0) {
      ok = false;
      err = errno;
    } else {
      r->armed = 0;  // the name now belongs to the new file
      r->made = 0;
      if (sync_folder(r->target) != 0) {
        ok = false;
        err = errno;
      }
    }
  }
  if (ok) {
    r->armed = 0;
    r->made = 0;
  }
  release(r);
  if (ok) return 0;
  errno = err;
  return -1;
}

void vok_replace_abandon(vok_replacement *r) {
  if (!r) return;
  int saved = errno;
  release(r);
  errno = saved;
}

void vok_replace_cleanup(void) {
  int saved = errno;
  pid_t self = getpid();
  for (record &s : slots) {
    if (s.owner != self) continue;
    if (s.armed) unlink(s.temp);
    remove_made(s);
  }
  errno = saved;
}

pid_t vok_replace_temp_owner(const char *name) {
  size_t kept;
  return temp_parts(name, &kept);
}

bool vok_replace_stale(int dir_fd, const char *name) {
  pid_t pid = vok_replace_temp_owner(name);
  struct stat st;
  return pid > 0 && !process_lives(pid) && fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(st.st_mode);
}
