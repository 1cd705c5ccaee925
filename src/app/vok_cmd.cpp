// The macro language: keywords, the interpreter, and lessons.
#include "vok_cmd.h"

#include "vok_log.h"
#include "vok_state.h"
#include "vok_system.h"
#include "vok_vm.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

// ---------------------------------------------------------------------------
// The keyword table

// Keywords sorted by their upper-case text, so that a line finds its row by
// binary search instead of comparing with every keyword in turn.
static const vok_keyword *const *sorted_keywords(void) {
  static const std::vector<const vok_keyword *> rows = [] {
    std::vector<const vok_keyword *> r;
    for (int i = 0; i < vok_n_keywords; i++) r.push_back(&vok_keywords[i]);
    // A stable sort keeps the first of two equal keywords first, so the
    // table order still decides, as a walk of the table would.
    std::stable_sort(r.begin(), r.end(), [](const vok_keyword *a, const vok_keyword *b) {
      return strcasecmp(a->keyword, b->keyword) < 0;
    });
    return r;
  }();
  return rows.data();
}

const vok_keyword *vok_find_keyword(const char *word) {
  if (!word || !*word) return nullptr;
  const vok_keyword *const *rows = sorted_keywords();
  int lo = 0, hi = vok_n_keywords;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (strcasecmp(rows[mid]->keyword, word) < 0) lo = mid + 1;
    else hi = mid;
  }
  return lo < vok_n_keywords && strcasecmp(rows[lo]->keyword, word) == 0 ? rows[lo] : nullptr;
}

const vok_keyword *vok_state_row(int id) {
  static const vok_keyword *by_id[VOK_N_STATES];
  static bool built = false;
  if (!built) {
    for (int i = vok_n_unnamed_states - 1; i >= 0; i--)
      by_id[vok_unnamed_states[i].id] = &vok_unnamed_states[i];
    for (int i = vok_n_keywords - 1; i >= 0; i--) by_id[vok_keywords[i].id] = &vok_keywords[i];
    built = true;
  }
  return id >= 0 && id < VOK_N_STATES ? by_id[id] : nullptr;
}

// ---------------------------------------------------------------------------
// One line

// The tokens converted by the kinds of the row, in token order; a missing
// token is 0 or "".
static void convert_args(state_args *a, const char *kinds, const char *const tok[VOK_MAX_ARGS]) {
  *a = state_args{};
  int n = (int)strlen(kinds);
  if (n > VOK_MAX_ARGS) n = VOK_MAX_ARGS;
  for (int k = 0; k < n; k++) {
    const char *t = tok[k] ? tok[k] : "";
    a->kinds[k] = kinds[k];
    if (kinds[k] == 'i') a->i[k] = (int)strtol(t, nullptr, 10);
    else if (kinds[k] == 'd') a->d[k] = strtod(t, nullptr);
    else a->s[k] = t;
  }
  a->n = n;
}

void vok_run_cmd(const char *keyword, const char *t1, const char *t2, const char *t3,
                 const char *t4, const char *t5) {
  const vok_keyword *row = vok_find_keyword(keyword);
  if (!row) {
    vok_msg("Macro command not recognised: %s\n", keyword ? keyword : "");
    vok_note_failure();
    return;
  }
  const char *const tok[VOK_MAX_ARGS] = {t1, t2, t3, t4, t5};
  state_args a;
  convert_args(&a, row->kinds, tok);
  vok_update_state_args(row->id, &a);
}

// ---------------------------------------------------------------------------
// The macro stack

static int n_macro = 0;
static file_stream *macro_handle[VOK_MAX_MACROS];
static std::string macro_name[VOK_MAX_MACROS];

int vok_macro_running(void) { return n_macro > 0 ? 1 : 0; }

// A name searched in the macro directories; the found path.
static std::string find_macro(const char *name) {
  std::string own = vok_getenv("VOK_MACROS");
  std::string examples = std::string(vok_getenv("VOK_ROOT")) + "/examples";
  std::string macros = std::string(vok_getenv("VOK_ROOT")) + "/macros";
  return vok_findfile(name, 3, own.c_str(), examples.c_str(), macros.c_str());
}

static void push_macro(file_stream *f, const std::string &name) {
  macro_handle[n_macro] = f;
  macro_name[n_macro] = name;
  n_macro++;
  vok_fflush(nullptr);
}

// The top macro has ended: closes it. 1 when macros remain.
static int pop_macro(void) {
  vok_fflush(nullptr);
  n_macro--;
  vok_fclose(macro_handle[n_macro]);
  macro_handle[n_macro] = nullptr;
  return n_macro > 0;
}

// Opens a RUN_MACRO line's file on top of the stack, listed at its depth.
static void nest_macro(const char *name) {
  if (!name || !*name) {
    vok_err("Failed to open macro file: %s\n** [%s]\n", "", "RUN_MACRO needs a file name");
    return;
  }
  if (n_macro >= VOK_MAX_MACROS) {
    vok_err("Maximum number of macros loaded - %s not run.\n", name);
    return;
  }
  std::string path = find_macro(name);
  file_stream *f = vok_fopen(path.c_str(), "r");
  if (!f) {
    vok_err("Failed to open macro file: %s\n** [%s]\n", name, strerror(errno));
    return;
  }
  vok_msg("Running macro: %s\n", path.c_str());
  vok_copy_macro(f, n_macro);
  push_macro(f, path);
}

// Reads the next line of the top macro into line (VOK_MACRO_LINE + 1
// bytes). A longer line keeps its first VOK_MACRO_LINE characters, and the
// warning names the macro and the line. -1 at the end of the file.
static int read_macro_line(char *line) {
  char buf[VOK_MACRO_LINE + 2];
  file_stream *f = macro_handle[n_macro - 1];
  int n = vok_freadln(f, (int)sizeof buf, buf);
  if (n < 0) return -1;
  if (n > VOK_MACRO_LINE) {
    vok_wrn("Line %d of macro %s is longer than %d characters: only its first %d are read.\n",
            vok_fline(f), macro_name[n_macro - 1].c_str(), VOK_MACRO_LINE, VOK_MACRO_LINE);
    n = VOK_MACRO_LINE;
  }
  // A file written on another platform ends its lines in "\r\n".
  if (n > 0 && buf[n - 1] == '\r') n--;
  memcpy(line, buf, (size_t)n);
  line[n] = '\0';
  return n;
}

// Splits a line at single spaces (a tab belongs to its token) and runs it.
static void run_line(char *line) {
  char *hash = strchr(line, '#');
  if (hash) *hash = '\0';
  char *save = nullptr;
  char *keyword = strtok_r(line, " ", &save);
  if (!keyword) return;
  if (strcasecmp(keyword, "RUN_MACRO") == 0) {
    nest_macro(strtok_r(nullptr, " ", &save));
    return;
  }
  const char *tok[VOK_MAX_ARGS] = {nullptr, nullptr, nullptr, nullptr, nullptr};
  for (int k = 0; k < VOK_MAX_ARGS; k++) {
    tok[k] = strtok_r(nullptr, " ", &save);
    if (!tok[k]) break;
  }
  vok_run_cmd(keyword, tok[0], tok[1], tok[2], tok[3], tok[4]);
}

void execute_command_stream(int echo) {
  char line[VOK_MACRO_LINE + 1];
  while (n_macro > 0) {
    if (read_macro_line(line) < 0) {
      if (!pop_macro()) return;
      continue;
    }
    if (echo && n_macro == 1) vok_msg(">> %s\n", line);
    run_line(line);
  }
}

void vok_copy_macro(file_stream *f, int depth) {
  std::string lead;
  for (int k = 0; k <= depth; k++) lead += ">> ";
  char line[VOK_MACRO_LINE + 1];
  while (vok_freadln(f, (int)sizeof line, line) >= 0) vok_msg("%s%s\n", lead.c_str(), line);
  vok_msg("%s.\n", lead.c_str());
  vok_rewind(f);
}

// Standard input as the next macro, read through a copy of descriptor 0 so
// that closing the macro leaves the process's own standard input open.
static int run_stdin(void) {
  int fd = dup(0);
  file_stream *f = fd < 0 ? nullptr : vok_fdopen(fd, "r", 0);
  if (!f) {
    if (fd >= 0) close(fd);
    execute_command_stream(0);
    return 0;
  }
  vok_msg("\n\nReading commands from stdin ...\n");
  push_macro(f, "stdin");
  execute_command_stream(1);
  return 1;
}

int vok_run_macro(const char *name) {
  if (n_macro >= VOK_MAX_MACROS) {
    vok_err("Maximum number of macros loaded - increase MAX_MACROS.\n");
    return 0;
  }
  if (!name) name = "";
  vok_write_cmd("RUN_MACRO %s", name);
  std::string path = find_macro(name);
  if (path == "-") return run_stdin();
  file_stream *f = *name ? vok_fopen(path.c_str(), "r") : nullptr;
  if (!f) {
    vok_err("Failed to open macro file: %s\n** [%s]\n", path.c_str(),
            *name ? strerror(errno) : "no file name given");
    return 0;
  }
  vok_msg("\nRunning macro: %s\n", path.c_str());
  vok_copy_macro(f, n_macro);
  push_macro(f, path);
  execute_command_stream(0);
  return 1;
}

int vok_run_startup(void) {
  std::string path = vok_make_path("VOK_STARTUP", "/data/startup_v5.mac");
  if (n_macro >= VOK_MAX_MACROS) return 0;
  file_stream *f = vok_fopen(path.c_str(), "r");
  if (!f) {
    vok_err("Failed to open VOK_STARTUP file: %s\n** [%s]\n", path.c_str(), strerror(errno));
    return 0;
  }
  vok_msg("\nRunning VOK_STARTUP file: %s\n", path.c_str());
  push_macro(f, path);
  execute_command_stream(0);
  return 1;
}

// ---------------------------------------------------------------------------
// Lessons

enum { LESSON_STEP = 4096, LESSON_LINE = 256 };

static char *buffer_str = nullptr;
static int buffer_len = 0;
static int buffer_dim = 0;

void vok_open_cmd(void) {
  static bool once = true;
  if (buffer_str) {
    buffer_str[0] = '\0';
    buffer_len = 0;
    return;
  }
  buffer_str = (char *)vok_vm_get_0(LESSON_STEP);
  if (!buffer_str) return;
  buffer_len = 0;
  buffer_dim = LESSON_STEP;
  if (once) {
    atexit(vok_close_cmd);
    once = false;
  }
}

// The interpreter keeps 131 characters of a line, so a longer recorded line
// would replay with its end (most often a file name) cut off.
static void warn_long_line(const char *line, int n) {
  int k = (int)strcspn(line, " ");
  std::string word(line, (size_t)k);
  for (char &ch : word) ch = (char)toupper((unsigned char)ch);
  vok_wrn("The lesson line for %s is %d characters long: it will replay cut to %d.\n",
          word.c_str(), n, (int)VOK_MACRO_LINE);
}

void vok_write_cmd(const char *format, ...) {
  if (!buffer_str || n_macro > 0) return;
  char line[LESSON_LINE + 1];
  va_list ap;
  va_start(ap, format);
  int n = vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  if (n < 0) return;
  if (n > VOK_MACRO_LINE) warn_long_line(line, n);
  if (n > LESSON_LINE) n = LESSON_LINE;
  if (buffer_len + 2 + n > buffer_dim) {
    // Grow by a page, or by the line when it is longer than a page holds.
    int grow = n > LESSON_STEP - 3 ? n + 2 : LESSON_STEP;
    char *p = (char *)vok_vm_mod(buffer_str, (size_t)(buffer_dim + grow));
    if (!p) return;
    buffer_str = p;
    buffer_dim += grow;
  }
  memcpy(buffer_str + buffer_len, line, (size_t)n);
  buffer_len += n;
  buffer_str[buffer_len++] = '\n';
  buffer_str[buffer_len] = '\0';
}

// Writes all n bytes to the descriptor; 0, or -1 with errno set.
static int write_all(int fd, const char *p, int n) {
  while (n > 0) {
    ssize_t w = write(fd, p, (size_t)n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return -1;
    p += w;
    n -= (int)w;
  }
  return 0;
}

int vok_save_cmd(const char *path) {
  if (!buffer_str || buffer_len < 1) {
    vok_msg("Nothing learnt to save.\n");
    return 0;
  }
  if (!path) path = "";
  int fd = open(path, O_RDWR | O_CREAT | O_TRUNC, 0644);
  int bad = fd < 0 || write_all(fd, buffer_str, buffer_len) < 0;
  int err = errno;
  if (fd >= 0 && close(fd) < 0 && !bad) {
    bad = 1;
    err = errno;
  }
  if (bad) {
    // The lesson stays in the buffer, so the work is not lost with the file.
    vok_wrn("Failed to save macro file: %s\n** [%s]\n", path, strerror(err));
    return 0;
  }
  vok_msg("Saved lesson to macro file: %s\n", path);
  buffer_str[0] = '\0';
  buffer_len = 0;
  return 1;
}

void vok_close_cmd(void) {
  if (buffer_str) vok_vm_free(buffer_str);
  buffer_str = nullptr;
  buffer_len = buffer_dim = 0;
}

int vok_query_cmd(void) { return buffer_str ? 1 : 0; }

const char *vok_lesson_text(void) { return buffer_str; }
