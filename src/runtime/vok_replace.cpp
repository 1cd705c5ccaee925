// Files replaced whole: see vok_replace.h.
#include "vok_replace.h"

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

// A record is taken under the lock; the exit handler reads armed and temp
// without it (it may run inside a signal handler that interrupted the lock's
// holder), so temp is complete before armed is set.
struct record {
  int used;
  volatile sig_atomic_t armed;  // temp names a file of ours to remove at exit
  pid_t owner;
  int fd;        // our own descriptor of the temporary, for fsync; -1 in place
  char temp[PATH_MAX];
  char target[PATH_MAX];
};

record slots[SLOTS];
pthread_mutex_t slots_lock = PTHREAD_MUTEX_INITIALIZER;
unsigned serial = 0;
bool handler_installed = false;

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

// The file that the name stands for: a symbolic link's destination, so that
// the rename replaces that file and the link survives. A dangling link
// (*dangling, out empty) is written through in place, creating the file it
// names; false for a name that cannot be resolved (a loop of links).
static bool resolve_target(const char *path, char *out, bool *dangling) {
  struct stat st;
  *dangling = false;
  if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
    if (!realpath(path, out)) {
      out[0] = '\0';
      *dangling = errno == ENOENT;
      return *dangling;
    }
    return true;
  }
  if (strlen(path) >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return false;
  }
  strcpy(out, path);
  return true;
}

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

// The earlier file's permission bits and, where allowed, its owner: the
// new version is the same file to everyone who could use the old one. A
// failed chown is of no account (only root may give a file away).
static void keep_mode(int fd, const struct stat &old) {
  if ((old.st_uid != geteuid() || old.st_gid != getegid()) && fchown(fd, old.st_uid, old.st_gid) != 0)
    (void)!fchown(fd, (uid_t)-1, old.st_gid);  // a user may still keep the group
  fchmod(fd, old.st_mode & 0777);
}

// Creates the temporary beside r->target: our descriptor in r->fd.
static bool create_temp(vok_replacement *r, const struct stat *old) {
  for (int attempt = 0; attempt < 100; attempt++) {
    if (!temp_name(r->temp, r->target, next_serial())) return false;
    // Armed before it exists: the name carries our pid and serial, so the
    // exit handler can only ever remove a file of ours.
    r->armed = 1;
    int fd = open(r->temp, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      r->fd = fd;
      if (old) keep_mode(fd, *old);
      return true;
    }
    r->armed = 0;
    // A name left by an earlier process of the same pid: try the next one.
    if (errno != EEXIST) return false;
  }
  return false;
}

static void remove_temp(vok_replacement *r) {
  if (r->fd >= 0) close(r->fd);
  r->fd = -1;
  if (r->armed) unlink(r->temp);
  r->armed = 0;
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
  bool dangling = false;
  if (!resolve_target(path, r->target, &dangling)) {
    int err = errno;
    free_slot(r);
    errno = err;
    return nullptr;
  }
  struct stat st;
  bool exists = stat(r->target, &st) == 0;
  bool in_place = dangling || (exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode));
  if (in_place) {
    // A device or a FIFO is written as it is; a directory goes the usual
    // way, and its rename fails as opening it would.
    *fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } else if (create_temp(r, exists && S_ISREG(st.st_mode) ? &st : nullptr)) {
    *fd = fcntl(r->fd, F_DUPFD_CLOEXEC, 0);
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
  if (r->fd < 0 && !r->armed) {  // written in place
    free_slot(r);
    return 0;
  }
  // On disk before it takes the name: a crash just after the rename leaves
  // the new file or the old one, never an empty one.
  bool ok = fsync(r->fd) == 0;
  int err = errno;
  // The last close of the file reports what a network file system kept back.
  if (close(r->fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  r->fd = -1;
  if (ok && rename(r->temp, r->target) != 0) {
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
