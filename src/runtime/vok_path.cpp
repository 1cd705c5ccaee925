// Path names and file search: see vok_path.h.
#include "vok_path.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "vok_log.h"

// A static result buffer: VOK_PATH_MAX characters and the terminator.
typedef char path_buffer[VOK_PATH_MAX + 1];

static bool is_sep(char c) { return c == '/' || c == '\\'; }

// The last separator of the path, or null.
static const char *last_sep(const char *path) {
  const char *s = nullptr;
  for (const char *p = path; *p; p++)
    if (is_sep(*p)) s = p;
  return s;
}

// The last component: the text after the last separator.
static const char *last_component(const char *path) {
  const char *s = last_sep(path);
  return s ? s + 1 : path;
}

// A result under construction, built whole; it reaches the caller's static
// buffer only when all of it fits. A path cut to fit would name some other
// file, so a longer one is refused, named whole.
struct path_text {
  char *buf;
  std::string text;
};

static path_text text_begin(char *buf) { return path_text{buf, std::string()}; }

static void text_add(path_text *t, const char *s, size_t n) { t->text.append(s, n); }

static void text_adds(path_text *t, const char *s) { text_add(t, s, strlen(s)); }

static const char *text_end(const path_text *t) {
  if (!vok_path_fits(t->text.c_str())) return nullptr;
  memcpy(t->buf, t->text.c_str(), t->text.size() + 1);
  return t->buf;
}

// A copy of n bytes of s in buf; null when it does not fit.
static const char *put_text(char *buf, const char *s, size_t n) {
  path_text t = text_begin(buf);
  text_add(&t, s, n);
  return text_end(&t);
}

static const char *or_empty(const char *s) { return s ? s : ""; }

// The directory part of the first n characters of path, into buf; null when
// it does not fit.
static const char *dir_part(char *buf, const char *path, size_t n) {
  if (n == 0 || (n == 1 && path[0] == '.')) {
    const char *cwd = vok_cwdname();
    return put_text(buf, cwd, strlen(cwd));
  }
  size_t i = n;
  while (i > 0 && !is_sep(path[i - 1])) i--;
  if (i == 0) return put_text(buf, path, n);  // no separator
  if (i == 1) return put_text(buf, "/", 1);   // only the leading one
  return put_text(buf, path, i - 1);
}

const char *vok_fileslash(void) { return "/"; }

const char *vok_endname(const char *path) {
  path = or_empty(path);
  const char *dot = strrchr(path, '.');
  return dot ? dot : path + strlen(path);
}

const char *vok_basename(const char *path) {
  path = or_empty(path);
  size_t n = strlen(path);
  if (n <= 1) return path;
  // The final character is left out of the search, so "dir/" stays whole.
  for (size_t i = n - 1; i-- > 0;)
    if (is_sep(path[i])) return path + i + 1;
  return path;
}

const char *vok_extname(const char *path) {
  path = or_empty(path);
  const char *comp = last_component(path);
  if (comp[0] == '.') return comp;
  const char *dot = strchr(comp, '.');
  return dot ? dot : comp + strlen(comp);
}

const char *vok_rootname(const char *path) {
  static path_buffer buf;
  const char *comp = last_component(or_empty(path));
  if (comp[0] == '.') return put_text(buf, comp, 0);
  const char *dot = strchr(comp, '.');
  return put_text(buf, comp, dot ? (size_t)(dot - comp) : strlen(comp));
}

const char *vok_dirname(const char *path) {
  static path_buffer buf;
  path = or_empty(path);
  return dir_part(buf, path, strlen(path));
}

const char *vok_catpath(const char *dir, const char *name) {
  static path_buffer buf;
  dir = or_empty(dir);
  name = or_empty(name);
  size_t n = strlen(dir);
  if (n >= 2 && is_sep(dir[n - 1])) n--;

  if (name[0] == '.' && name[1] == '.' &&
      (name[2] == '\0' || (is_sep(name[2]) && name[3] == '\0')))
    return dir_part(buf, dir, n);
  path_text t = text_begin(buf);
  text_add(&t, dir, n);
  if (strcmp(name, ".") != 0) {
    if (n == 0 || !is_sep(dir[n - 1])) text_adds(&t, "/");
    text_adds(&t, name);
  }
  return text_end(&t);
}

const char *vok_cwdname(void) {
  static path_buffer buf;
  if (!getcwd(buf, sizeof buf)) {
    vok_wrn("Failed to get the current directory.\n** [%s]\n", strerror(errno));
    strcpy(buf, ".");
  }
  return buf;
}

int vok_make_dir(const char *path, int mode) {
  return mkdir(or_empty(path), (mode_t)mode) == 0 ? 0 : -1;
}

const char *vok_make_path(const char *variable, const char *suffix) {
  static path_buffer buf;
  const char *value = variable ? getenv(variable) : nullptr;
  path_text t = text_begin(buf);
  if (value && value[0]) {
    text_adds(&t, value);
  } else {
    text_adds(&t, or_empty(getenv("VOK_ROOT")));
    text_adds(&t, or_empty(suffix));
  }
  return text_end(&t);
}

int64_t vok_filesize(const char *path) {
  struct stat st;
  if (!path || stat(path, &st) != 0) return -1;
  return (int64_t)st.st_size;
}

const char *vok_findfile(const char *name, int n, ...) {
  static path_buffer buf;
  name = or_empty(name);
  if (strcmp(name, "-") == 0 || vok_basename(name) != name || vok_filesize(name) >= 0)
    return put_text(buf, name, strlen(name));

  va_list ap;
  va_start(ap, n);
  std::string found;
  for (int i = 0; i < n && found.empty(); i++) {
    const char *dir = va_arg(ap, const char *);
    if (!dir || !dir[0]) continue;
    // Looked for whole: a file found under a name too long to hold is
    // refused by name below, never cut to one that could name another.
    std::string candidate = std::string(dir) + "/" + name;
    if (vok_filesize(candidate.c_str()) > 0) found = candidate;
  }
  va_end(ap);
  if (found.empty()) found = name;
  return put_text(buf, found.c_str(), found.size());
}

int vok_path_fits(const char *path) {
  path = or_empty(path);
  if (strlen(path) <= VOK_PATH_MAX) return 1;
  vok_err("Path name longer than %d characters refused: %s\n", VOK_PATH_MAX, path);
  return 0;
}

int vok_path_format(char *destination, int size, const char *format, ...) {
  va_list ap, again;
  va_start(ap, format);
  va_copy(again, ap);
  int n = vsnprintf(destination, (size_t)size, format, ap);
  va_end(ap);
  if (n >= 0 && n < size) {
    va_end(again);
    return 0;
  }
  // Formatted again whole, only to name it.
  std::string whole(n > 0 ? (size_t)n + 1 : 1, '\0');
  if (n > 0) vsnprintf(&whole[0], whole.size(), format, again);
  va_end(again);
  vok_err("Path name longer than %d characters refused: %s\n", size - 1, whole.c_str());
  if (size > 0) destination[0] = '\0';
  return -1;
}
