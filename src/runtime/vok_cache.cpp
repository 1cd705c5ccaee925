// The matrix disk cache.
#include "vok_cache.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vok_log.h"
#include "vok_path.h"
#include "vok_replace.h"
#include "vok_system.h"
#include "vok_vm.h"

enum {
  CACHE_CHUNK = 8192,  // values per transfer
  CACHE_NAME_MAX = 2 * VOK_PATH_MAX,  // a file name: the directory and a short name
};

static int cache_mode = 1;
static int cache_probed = 0;
static int cache_refused = 0;  // VOK_CACHE names a cache that cannot be used
static char cache_name[VOK_PATH_MAX + 1];

// ---------------------------------------------------------------------------
// Directory

static int is_directory(const char *path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

static void disable(void) {
  cache_name[0] = '\0';
  cache_mode = -2;
}

// The directory as the cache, unless its name is too long to hold whole
// (refused by name, and the cache disabled): 1 when it is used.
static int use_directory(const char *dir, int export_it) {
  if (vok_path_format(cache_name, sizeof cache_name, "%s", dir) != 0) {
    disable();
    return 0;
  }
  if (export_it) vok_putenv("VOK_CACHE", cache_name);
  return 1;
}

// "vok_cache" in the current directory: created under the user's umask, as
// any directory of the user's is, so that no other user can replace the
// matrices every later run trusts (a cache shared between users is made so
// by hand); one that an earlier run left there is used as it is.
static void local_directory(void) {
  const char *dir = "vok_cache";
  int made = vok_make_dir(dir, 0777) == 0;
  int err = errno;
  if (made) {
    use_directory(dir, 1);
    vok_msg("Created cache directory: %s\n", dir);
  } else if (err == EEXIST && is_directory(dir)) {
    use_directory(dir, 1);
  } else {
    vok_wrn("Could not create %s. Cache disabled.\n", dir);
    disable();
  }
}

// A cache the user named with VOK_CACHE and cannot have is an error that
// fails the run (it goes on without the cache); when the directory Vok
// chose itself is not to be had, a warning says so and the run goes on.
static void choose_directory(void) {
  const char *env = vok_getenv(cache_mode == -1 ? "VOK_CACHE_DIR" : "VOK_CACHE");
  if (env[0]) {
    if (!is_directory(env)) {
      vok_err("VOK_CACHE = %s is not a directory. Cache disabled.\n", env);
      disable();
    }
    if (cache_mode == -2 || !use_directory(env, 0)) cache_refused = 1;
    return;
  }
  // The installation's cache; without VOK_ROOT there is no installation.
  const char *root = vok_getenv("VOK_ROOT");
  char dir[VOK_PATH_MAX + 1];
  struct stat st;
  if (root[0] && vok_path_format(dir, sizeof dir, "%s/cache", root) != 0) {
    disable();
    return;
  }
  if (root[0] && stat(dir, &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      use_directory(dir, 1);
    } else {
      vok_wrn("%s is not a directory. Cache disabled.\n", dir);
      disable();
    }
    return;
  }
  local_directory();
}

// Worker tasks still running a second after their lead ends are killed
// outright, with no chance to remove the temporary of a cache file they
// were writing. Such temporaries of the cache's own files
// (".vok_<name>.<pid>-<n>.tmp") whose process is gone are removed; nothing
// else in the directory is touched, and no live process's temporary.
static void remove_stale_temporaries(const char *dir) {
  int saved = errno;  // a look that found nothing to remove changes nothing
  DIR *d = opendir(dir);
  if (!d) {
    errno = saved;
    return;
  }
  while (struct dirent *e = readdir(d))
    if (strncmp(e->d_name, ".vok_", 5) == 0 && vok_replace_stale(dirfd(d), e->d_name))
      unlinkat(dirfd(d), e->d_name, 0);
  closedir(d);
  errno = saved;
}

static void cache_probe(void) {
  if (cache_probed) return;
  cache_probed = 1;
  choose_directory();
  if (cache_name[0]) remove_stale_temporaries(cache_name);
}

// ---------------------------------------------------------------------------
// Transfers

static const char kind_letters[] = "ehsl";  // kinds 0, 1, (other), 3

static char kind_letter(int kind, int single) {
  char c = kind == 0 || kind == 1 || kind == 3 ? kind_letters[kind] : 's';
  return single ? c : (char)(c - 'a' + 'A');
}

// Reads exactly n bytes unless the file ends or fails first; the count read.
static size_t read_full(int fd, void *buf, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = read(fd, (char *)buf + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += (size_t)r;
  }
  return got;
}

static size_t write_full(int fd, const void *buf, size_t n) {
  size_t put = 0;
  while (put < n) {
    ssize_t r = write(fd, (const char *)buf + put, n - put);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    put += (size_t)r;
  }
  return put;
}

// A file that holds at least count values of the given width and a whole
// number of them; anything else is treated as missing.
static int usable_size(int fd, int count, size_t width) {
  struct stat st;
  if (fstat(fd, &st) != 0) return 0;
  size_t size = (size_t)st.st_size;
  return size % width == 0 && size >= width * (size_t)count;
}

// Single values in chunks, widened into the caller's array; the array is
// only written once the whole file is known to be long enough.
static int read_single(int fd, int count, double *values, float *buf) {
  if (!usable_size(fd, count, sizeof(float)) || lseek(fd, 0, SEEK_SET) != 0) return 0;
  for (int done = 0; done < count;) {
    int n = count - done < CACHE_CHUNK ? count - done : CACHE_CHUNK;
    if (read_full(fd, buf, sizeof(float) * (size_t)n) != sizeof(float) * (size_t)n) return 0;
    for (int i = 0; i < n; i++) values[done + i] = buf[i];
    done += n;
  }
  return 1;
}

static int read_double(int fd, int count, double *values) {
  if (!usable_size(fd, count, sizeof(double)) || lseek(fd, 0, SEEK_SET) != 0) return 0;
  size_t n = sizeof(double) * (size_t)count;
  return read_full(fd, values, n) == n;
}

// The directory + "/" + name into path; false when the cache is disabled.
static bool cache_member(char *path, size_t size, const char *name) {
  const char *dir = vok_cache_path();
  if (!dir[0]) {
    errno = ENOENT;
    return false;
  }
  if (vok_path_format(path, (int)size, "%s/%s", dir, name) != 0) {
    errno = ENAMETOOLONG;
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------

void vok_cache_mode(int m) {
  if (cache_mode == -2) return;
  cache_mode = m > 0 ? 1 : m == 0 ? 0 : -1;
}

int vok_cache_probe(void) {
  cache_probe();
  return cache_refused ? -1 : 0;
}

int vok_cache_type(void) {
  cache_probe();
  return cache_mode == -2 ? 0 : cache_mode;
}

const char *vok_cache_path(void) {
  cache_probe();
  return cache_name;
}

const char *vok_cache_file(int order, int key, int kind, int single) {
  static char name[CACHE_NAME_MAX];
  char keytext[32], ordertext[16] = "";
  if (key < 0)
    snprintf(keytext, sizeof keytext, "p%d", -key);
  else
    snprintf(keytext, sizeof keytext, "%d", key);
  if (cache_mode == -1) snprintf(ordertext, sizeof ordertext, "%d_", order);
  snprintf(name, sizeof name, "%s/vok_%c_%s%s.dat", vok_cache_path(), kind_letter(kind, single), ordertext,
           keytext);
  return name;
}

int vok_read_cache(int order, int key, int kind, int count, double *values) {
  float *buf = (float *)vok_vm_get(sizeof(float) * CACHE_CHUNK);
  if (!buf) return 0;
  int ok = 0;
  int fd = open(vok_cache_file(order, key, kind, 1), O_RDONLY);
  if (fd >= 0) {
    ok = read_single(fd, count, values, buf);
  } else if ((fd = open(vok_cache_file(order, key, kind, 0), O_RDONLY)) >= 0) {
    ok = read_double(fd, count, values);
  }
  if (fd >= 0) close(fd);
  vok_vm_free(buf);
  return ok;
}

int vok_write_cache(int order, int key, int kind, int count, const double *values) {
  float *buf = (float *)vok_vm_get(sizeof(float) * CACHE_CHUNK);
  if (!buf) return 0;
  char name[CACHE_NAME_MAX];
  snprintf(name, sizeof name, "%s", vok_cache_file(order, key, kind, 1));
  int fd;
  vok_replacement *r = vok_replace_open(name, &fd);
  if (!r) {
    vok_err("Failed to open %s.\n** [%s]\n", name, strerror(errno));
    vok_vm_free(buf);
    return 0;
  }
  int done = 0;
  while (done < count) {
    int n = count - done < CACHE_CHUNK ? count - done : CACHE_CHUNK;
    for (int i = 0; i < n; i++) buf[i] = (float)values[done + i];
    if (write_full(fd, buf, sizeof(float) * (size_t)n) != sizeof(float) * (size_t)n) break;
    done += n;
  }
  int ok = done == count;
  int err = errno;
  if (close(fd) != 0 && ok) {
    ok = 0;
    err = errno;
  }
  if (ok && vok_replace_commit(r) != 0) {
    ok = 0;
    err = errno;
  } else if (!ok) {
    vok_replace_abandon(r);
  }
  if (!ok) vok_err("Failed to write %s.\n** [%s]\n", name, strerror(err));
  vok_vm_free(buf);
  return ok;
}

void vok_cache_round(int count, double *values) {
  for (int i = 0; i < count; i++) values[i] = (double)(float)values[i];
}

file_stream *vok_cache_fopen(const char *name) {
  char path[CACHE_NAME_MAX];
  return cache_member(path, sizeof path, name) ? vok_fopen(path, "r") : nullptr;
}

// Under the user's umask: a table that later runs trust is not left
// writable by everyone. The stream replaces the file whole, so a reader never
// sees half a table.
file_stream *vok_cache_fcreate(const char *name) {
  char path[CACHE_NAME_MAX];
  return cache_member(path, sizeof path, name) ? vok_fopen(path, "w") : nullptr;
}

int vok_cache_fclose(file_stream *fs) { return fs ? vok_fclose(fs) : 0; }

void vok_cache_fdiscard(file_stream *fs) { vok_fabandon(fs); }

int vok_cache_open(const char *name) {
  char path[CACHE_NAME_MAX];
  if (!cache_member(path, sizeof path, name)) return -1;
  int fd = open(path, O_RDONLY);
  if (fd >= 0 && lseek(fd, 0, SEEK_SET) != 0) {
    int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

// The earlier file is unlinked rather than truncated, so a process still
// reading it keeps what it opened.
int vok_cache_create(const char *name) {
  char path[CACHE_NAME_MAX];
  if (!cache_member(path, sizeof path, name)) return -1;
  unlink(path);
  return open(path, O_RDWR | O_CREAT | O_TRUNC, 0666);
}

int vok_cache_close(int fd) {
  if (fd == -1) return 0;
  int synced = fsync(fd) == 0;
  int err = errno;
  int closed = close(fd) == 0;
  if (!synced) errno = err;
  return synced && closed ? 0 : -1;
}

void vok_cache_reset(void) {
  cache_probed = 0;
  cache_refused = 0;
  cache_mode = 1;
  cache_name[0] = '\0';
}
