// Files replaced whole: see vok_replace.h.
#include "vok_replace.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A record is taken under the lock; the exit handler reads armed and temp
// without it (it may run inside a signal handler that interrupted the lock's
// holder), so temp is complete before armed is set.
struct record {
  int used;
  volatile sig_atomic_t armed;  // temp names a file of ours to remove at exit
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

// What a name stands for.
enum target_kind { UNRESOLVED, FILE_NAME, DESCRIPTOR_NAME };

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

// The canonical folder of a name into dir, and where its last part starts.
static bool canonical_folder(const char *name, char *dir, const char **base) {
  const char *slash = strrchr(name, '/');
  *base = slash ? slash + 1 : name;
  char folder[PATH_MAX];
  if (!slash) strcpy(folder, ".");
  else if (slash == name) strcpy(folder, "/");
  else snprintf(folder, sizeof folder, "%.*s", (int)(slash - name), name);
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

// The file a name stands for, into out. A symbolic link is followed hop by
// hop to the name it leads to, whether that exists or not, so that the
// rename replaces that file and the link stays. Each hop's folder is made
// canonical, and one that is a process's folder of descriptors ends the
// walk: /dev/stdout leads there, and the file that such a link names (the
// log standard output is redirected to) is not to be replaced. *fd gets the
// descriptor when it is one of this process's, else -1. A name that is no
// link is kept as given.
static target_kind resolve_target(const char *path, char *out, int *fd) {
  char cur[PATH_MAX], dir[PATH_MAX], link[PATH_MAX];
  *fd = -1;
  if (!copy_path(cur, path)) return UNRESOLVED;
  for (int hop = 0; hop <= LINK_HOPS; hop++) {
    const char *base;
    long pid;
    struct stat st;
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

// ---------------------------------------------------------------------------
// The temporary

// "<folder>/.<name>.<pid>-<n>.tmp" beside the target; false when too long.
static bool temp_name(char *out, const char *target, unsigned n) {
  const char *slash = strrchr(target, '/');
  int dir_len = slash ? (int)(slash - target) + 1 : 0;
  int written = snprintf(out, PATH_MAX, "%.*s.%.*s.%d-%u.tmp", dir_len, target, (int)BASE_KEEP,
                         target + dir_len, (int)getpid(), n);
  if (written < 0 || written >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return false;
  }
  return true;
}

// Gives the temporary the earlier file's owner, group and mode, so that the
// new version is the same file to everyone who could use the old one. False
// when it cannot have them: only root may give a file away, and a user may
// give one only to a group of their own.
static bool keep_owner(int fd, const struct stat &old) {
  struct stat now;
  if (fstat(fd, &now) != 0) return false;
  if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && fchown(fd, old.st_uid, old.st_gid) != 0)
    return false;
  return fchmod(fd, old.st_mode & 07777) == 0;
}

static void remove_temp(vok_replacement *r) {
  if (r->fd >= 0) close(r->fd);
  r->fd = -1;
  if (r->armed) unlink(r->temp);
  r->armed = 0;
}

// Creates the temporary beside r->target, with the earlier file's owner and
// mode when there is one: our descriptor in r->fd. False (errno tells why)
// with nothing left.
static bool create_temp(vok_replacement *r, const struct stat *old) {
  for (int attempt = 0; attempt < 100; attempt++) {
    if (!temp_name(r->temp, r->target, next_serial())) return false;
    // Armed before it exists: the name carries our pid and serial, so the
    // exit handler can only ever remove a file of ours.
    r->armed = 1;
    int fd = open(r->temp, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      r->fd = fd;
      if (old && !keep_owner(fd, *old)) {
        remove_temp(r);
        errno = EPERM;
        return false;
      }
      r->renames = 1;
      return true;
    }
    r->armed = 0;
    // A name left by an earlier process of the same pid: try the next one.
    if (errno != EEXIST) return false;
  }
  return false;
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

// The target in place: emptied now, as ">" would, and kept in r->fd.
static int open_in_place(vok_replacement *r, int own) {
  r->fd = own;
  if (ftruncate(own, 0) != 0) return -1;
  return caller_fd(r);
}

// A name of a file (or of what a link leads to): a new file or a regular
// one goes through a temporary where it can, anything else is written as it
// is. A regular file is first opened for writing as it stands: what the user
// could not write in place is refused here, with the system's reason.
static int open_named(vok_replacement *r) {
  struct stat st;
  if (stat(r->target, &st) != 0) {
    if (errno != ENOENT) return -1;
    return create_temp(r, nullptr) ? caller_fd(r) : -1;
  }
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) return open(r->target, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  int own = open(r->target, O_WRONLY | O_CLOEXEC);
  if (own < 0) return -1;
  if (st.st_nlink > 1 || !create_temp(r, &st)) return open_in_place(r, own);
  close(own);
  return caller_fd(r);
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
  switch (resolve_target(path, r->target, &n)) {
    case DESCRIPTOR_NAME: *fd = open_descriptor(path, n); break;
    case FILE_NAME: *fd = open_named(r); break;
    case UNRESOLVED: break;
  }
  if (*fd < 0) {
    int err = errno;
    remove_temp(r);
    free_slot(r);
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
  if (ok && r->renames && rename(r->temp, r->target) != 0) {
    ok = false;
    err = errno;
  }
  if (ok) r->armed = 0;  // the name now belongs to the file
  remove_temp(r);
  free_slot(r);
  if (ok) return 0;
  errno = err;
  return -1;
}

void vok_replace_abandon(vok_replacement *r) {
  if (!r) return;
  int saved = errno;
  remove_temp(r);
  free_slot(r);
  errno = saved;
}

void vok_replace_cleanup(void) {
  int saved = errno;
  pid_t self = getpid();
  for (record &s : slots)
    if (s.armed && s.owner == self) unlink(s.temp);
  errno = saved;
}

pid_t vok_replace_temp_owner(const char *name) {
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
  return end == digits_end && pid > 0 ? (pid_t)pid : 0;
}
