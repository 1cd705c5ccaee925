// Environment, system queries, interval timers and the version: see vok_system.h.
#include "vok_system.h"

#include "vok_path.h"
#include "vok_log.h"
#include "vok_vm.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <ctime>
#include <pwd.h>
#include <sys/time.h>
#include <unistd.h>

// ---------------------------------------------------------------------------
// Environment
// ---------------------------------------------------------------------------

static const char *env_or_null(const char *name) {
  // A null or empty name never reaches getenv, so every reader below treats it exactly like an
  // unset variable.
  if (!name || !*name) return nullptr;
  const char *v = getenv(name);
  return v;
}

// Gives "" rather than null for an unset variable, so a caller can test the first character
// without a null check, as vok_check_root does with VOK_ROOT.
const char *vok_getenv(const char *name) {
  const char *v = env_or_null(name);
  return v ? v : "";
}

// Gives the word "NULL" for an unset variable, the same word that vok_char_env reads back as
// meaning the default.
const char *vok_null_env(const char *name) {
  const char *v = env_or_null(name);
  return v ? v : "NULL";
}

const char *vok_char_env(const char *name, const char *def) {
  const char *v = env_or_null(name);
  // A value of exactly "NULL" (case counts here) counts as unset: vok_char_env("X", "d") gives "d"
  // both when X is missing and when X=NULL.
  return (!v || strcmp(v, "NULL") == 0) ? def : v;
}

int vok_int_env(const char *name, int def) {
  const char *v = env_or_null(name);
  // Only plain digits are accepted: "42" gives 42, while "-3", " 7" or "4k" give def, so this
  // never returns a negative number read from the environment.
  if (!v || !*v) return def;
  for (const char *c = v; *c; c++)
    if (!isdigit((unsigned char)*c)) return def;
  return atoi(v);
}

int vok_bool_env(const char *name, int def) {
  static const struct {
    const char *word;
    int value;
  } words[] = {{"yes", 1}, {"y", 1}, {"true", 1}, {"t", 1},
               {"no", 0},  {"n", 0}, {"false", 0}, {"f", 0}};
  const char *v = env_or_null(name);
  // Case is ignored, so "null" means unset here too; known words win before atoi, so "Yes" gives 1
  // and "F" gives 0, "2" gives 1, and an unknown word like "maybe" gives 0.
  if (!v || strcasecmp(v, "null") == 0) return def;
  for (const auto &w : words)
    if (strcasecmp(v, w.word) == 0) return w.value;
  return atoi(v) != 0;
}

void vok_putenv(const char *name, const char *value) {
  // putenv keeps the text itself, so it is never released.
  size_t n = strlen(name) + strlen(value) + 2;
  // The two extra bytes hold '=' and the terminator; when allocation fails the environment is left
  // unchanged without a message.
  char *text = (char *)malloc(n);
  if (!text) return;
  snprintf(text, n, "%s=%s", name, value);
  putenv(text);
}

// The program's path made absolute, so that its directory's directory is
// a real place: "build/vok" run from the source tree must give that tree,
// not "build". A name with no directory was found on the search path, so
// the running executable itself says where it is.
static const char *program_path(const char *program) {
  static char path[PATH_MAX];
  // An absolute name is used as given; readlink adds no terminator, hence the room kept and the
  // explicit '\0', and any failure falls back to the name as typed.
  if (program[0] == '/') return program;
  if (!strchr(program, '/')) {
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return program;
    path[n] = '\0';
    return path;
  }
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return program;
  // A relative name with a slash is joined to the working folder, e.g. "build/vok" run in /src
  // gives "/src/build/vok"; a result that would not fit falls back to the name.
  int n = snprintf(path, sizeof path, "%s/%s", cwd, program);
  return n > 0 && (size_t)n < sizeof path ? path : program;
}

void vok_check_root(const char *program) {
  // Runs once per process, which also keeps a second call from putting the two folders in front of
  // PATH again.
  static int done = 0;
  if (done) return;
  done = 1;
  if (!*vok_getenv("VOK_ROOT")) {
    vok_wrn("The environment variable VOK_ROOT is not set.\n");
    // Copied out of vok_dirname's buffer before the second call reuses it.
    const char *bin = vok_dirname(program_path(program ? program : ""));
    std::string dir = bin ? bin : "";
    const char *root = bin ? vok_dirname(dir.c_str()) : nullptr;
    if (root) {
      vok_wrn("Guessing VOK_ROOT = %s\n", root);
      vok_putenv("VOK_ROOT", root);
    }
  }
  const char *root = vok_getenv("VOK_ROOT");
  const char *path = vok_getenv("PATH");
  // The 16 spare bytes cover "/exe:", "/bin:" and the terminator; vok_putenv makes its own copy,
  // so this buffer can be freed.
  size_t n = 2 * strlen(root) + strlen(path) + 16;
  char *value = (char *)malloc(n);
  if (!value) return;
  snprintf(value, n, "%s/exe:%s/bin:%s", root, root, path);
  vok_putenv("PATH", value);
  free(value);
}

// ---------------------------------------------------------------------------
// Machine and process
// ---------------------------------------------------------------------------

int vok_cpus_configured(void) { return (int)sysconf(_SC_NPROCESSORS_CONF); }

int vok_cpus_online(void) { return (int)sysconf(_SC_NPROCESSORS_ONLN); }

static int mb_override = 0;

// Zero or a negative number clears the override, so the measured size is used again.
void vok_set_mb_memory(int mb) { mb_override = mb > 0 ? mb : 0; }

int vok_mb_memory(void) {
  static int mb = -1;
  // The override is checked on every call, so it takes effect even after the size was measured and
  // cached.
  if (mb_override > 0) return mb_override;
  if (mb < 0) {
    // Divided in steps so the product never overflows a 32-bit int.
    long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    // For example 2,097,152 pages of 4096 bytes: 16384 * 32 / 64 = 8192 MB.
    mb = (int)((pages / 128) * (size / 128) / 64);
  }
  return mb;
}

int vok_endian(void) {
  static int order = -2;
  // -2 means not yet checked; the result is 1 for big-endian, 0 for little-endian, -1 for any
  // other order, worked out once.
  if (order == -2) {
    unsigned char bytes[4] = {1, 2, 3, 4};
    uint32_t word;
    memcpy(&word, bytes, 4);
    if (word == 0x01020304u)
      order = 1;
    else if (word == 0x04030201u)
      order = 0;
    else {
      vok_msg("**\n** Unexpected byte order: %8.8X\n**\n", word);
      order = -1;
    }
  }
  return order;
}

const char *vok_hostname(void) {
  static char host[48];
  // The name is cut at 25 characters whatever gethostname gave, and "unknown" stands in when it
  // fails.
  if (gethostname(host, sizeof host) != 0) snprintf(host, sizeof host, "unknown");
  host[25] = 0;
  return host;
}

const char *vok_username(void) {
  struct passwd *pw = getpwuid(geteuid());
  return pw && pw->pw_name ? pw->pw_name : "Unknown";
}

const char *vok_datetime(void) {
  static char text[26];
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  // %e pads a one-digit day with a space, so the text always takes 24 characters and fits the
  // buffer.
  strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &local);
  return text;
}

const char *vok_defpath(void) {
  static char dir[257];
  // The static buffer is rewritten on each call; a folder longer than 256 characters, or one that
  // cannot be read, gives "".
  if (!getcwd(dir, sizeof dir)) dir[0] = 0;
  return dir;
}

void vok_nice(int increment) {
  if (nice(increment) == -1) { /* the priority stays as it was */
  }
}

const char *vok_version(void) { return "Vok 5.1"; }

const char *vok_version_only(void) { return "5.1"; }

// ---------------------------------------------------------------------------
// Memory and characters
// ---------------------------------------------------------------------------

void vok_copy(const void *src, void *dst, size_t n) { memmove(dst, src, n); }

void vok_zero(void *dst, size_t n) { memset(dst, 0, n); }

const char *vok_index(const char *s, int c) { return strchr(s, c); }

// ---------------------------------------------------------------------------
// Time
// ---------------------------------------------------------------------------

namespace {
// At most 20 timers run at once; a slot number indexes this table.
const int kTimers = 20;
struct timer_slot {
  int used;
  struct timeval start;
};
timer_slot timers[kTimers];
int timers_ready = 0;
}  // namespace

static double seconds_since(const struct timeval &t0) {
  struct timeval now;
  gettimeofday(&now, nullptr);
  return (double)(now.tv_sec - t0.tv_sec) + 1e-6 * (double)(now.tv_usec - t0.tv_usec);
}

// The table is zeroed lazily on the first call; the first free slot is marked used and stamped,
// and when none is free the result is -1 after a warning.
int note_time(void) {
  if (!timers_ready) {
    memset(timers, 0, sizeof timers);
    timers_ready = 1;
  }
  for (int i = 0; i < kTimers; i++) {
    if (timers[i].used) continue;
    timers[i].used = 1;
    gettimeofday(&timers[i].start, nullptr);
    return i;
  }
  vok_wrn("** note_time(): Too many active timers. Timings unreliable...\n");
  return -1;
}

// A slot k reads and frees; -k reads slot k without freeing it, as a lap time; slot 0 has no such
// form, since -0 is 0.
double delta_time(int slot) {
  // Range first: negating INT_MIN would overflow and index before the table.
  if (slot <= -kTimers || slot >= kTimers) return 0.0;
  int k = slot < 0 ? -slot : slot;
  double dt = seconds_since(timers[k].start);
  if (slot >= 0) timers[k].used = 0;
  return dt;
}

// Unaffected by changes to the wall clock, unlike the gettimeofday timers above.
double vok_monotonic_seconds(void) {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

// The first call starts the clock and gives 0; each later call gives the seconds since the
// previous call and restarts.
double vok_elapsed_time(void) {
  static int started = 0;
  static struct timeval last;
  if (!started) {
    started = 1;
    gettimeofday(&last, nullptr);
    return 0.0;
  }
  double dt = seconds_since(last);
  gettimeofday(&last, nullptr);
  return dt;
}

// For example 3725.6 gives hr 1, min 2, sec 5.6 rounded to 6: "1 hr, 2 min, 6 sec".
const char *elapsed_time_string(double seconds) {
  static char text[48];  // room for the widest three ints
  int hr = (int)(seconds / 3600.0);
  int min = (int)((seconds - 3600.0 * hr) / 60.0);
  int sec = (int)(seconds - 3600.0 * hr - 60.0 * min + 0.5);
  if (hr >= 1)
    snprintf(text, sizeof text, "%d hr, %d min, %d sec", hr, min, sec);
  else
    snprintf(text, sizeof text, "%d min, %d sec", min, sec);
  return text;
}

// The fixed seed makes every run give the same sequence; the value is lo plus rand() scaled into
// the span hi - lo.
double ran_range(double lo, double hi) {
  static int seeded = 0;
  if (!seeded) {
    srand(1971);
    seeded = 1;
  }
  return lo + (double)rand() * (hi - lo) / 2147483647.0;
}
