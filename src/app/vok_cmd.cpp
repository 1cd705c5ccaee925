// The macro language: keywords, the interpreter, and lessons.
#include "vok_cmd.h"

#include "vok_log.h"
#include "vok_state.h"
#include "vok_system.h"
#include "vok_task.h"
#include "vok_text.h"
#include "vok_vm.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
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

void vok_list_keywords(void) {
  auto say = [](const char *keyword, const char *kinds) {
    vok_msg("%s%s%s\n", keyword, *kinds ? " " : "", kinds);
  };
  for (int i = 0; i < vok_n_keywords; i++) say(vok_keywords[i].keyword, vok_keywords[i].kinds);
  say("RUN_MACRO", vok_state_row(STATE_RUN_MACRO)->kinds);
}

// ---------------------------------------------------------------------------
// Texts as shown

// The text as it may go to a terminal, a newline included: a macro's line,
// or a word of one, shown inside a message.
static std::string shown(const char *text) { return str_shown(text, 0); }

static std::string shown(const std::string &text) { return shown(text.c_str()); }

// ---------------------------------------------------------------------------
// The macro stack

// A running macro. A file is read whole when it is opened, so that it is
// listed and then run even when it cannot be read twice (a pipe, a process
// substitution, /dev/stdin); standard input ("-") is read a line at a time,
// as a user may still be typing it.
struct macro_entry {
  file_stream *f = nullptr;        // standard input; null for a file read whole
  int terminal = -1;               // standard input's descriptor when it is a terminal
  std::vector<std::string> lines;  // the file's lines, read when it was opened
  size_t next = 0;                 // the next of those lines
  int line_no = 0;                 // the line last read, from 1
  std::string name;
};

static int n_macro = 0;
static macro_entry macro_stack[VOK_MAX_MACROS];

int vok_macro_running(void) { return n_macro > 0 ? 1 : 0; }

// "Line N of macro NAME: " for the line that runs, "" outside any macro.
static std::string where(void) {
  if (n_macro < 1) return "";
  const macro_entry &m = macro_stack[n_macro - 1];
  return "Line " + std::to_string(m.line_no) + " of macro " + shown(m.name) + ": ";
}

// A name searched in the macro directories; the found path, "" when the
// path is refused as too long to hold.
static std::string find_macro(const char *name) {
  std::string own = vok_getenv("VOK_MACROS");
  std::string examples = std::string(vok_getenv("VOK_ROOT")) + "/examples";
  std::string macros = std::string(vok_getenv("VOK_ROOT")) + "/macros";
  const char *found = vok_findfile(name, 3, own.c_str(), examples.c_str(), macros.c_str());
  return found ? found : "";
}

// A line as read: its "\r" dropped (a file written on another platform ends
// its lines in "\r\n"). The reader keeps one character more than a line may
// hold, so a line that is too long stays recognisable.
static std::string line_text(const char *buf, int n) {
  if (n > 0 && buf[n - 1] == '\r') n--;
  return std::string(buf, (size_t)n);
}

enum { LINE_KEPT = VOK_MACRO_LINE + 2 };  // buffer size: one character over, and the zero

// Opens the macro file at path into the next entry of the stack and reads it
// whole. False when it cannot be opened (name as the user gave it) or cannot
// be read to its end (a folder, a device, a cut .gz file), either said as a
// failure of the kind of file `what` names, with its reason: the first part
// of a macro run alone is not what the macro does. Nor is a macro with a
// line that a NUL byte cut: the stream is strict, and any NUL makes the read
// fail.
static bool load_macro(const std::string &path, const char *what, const std::string &name) {
  file_stream *f = vok_fopen(path.c_str(), "r");
  if (!f) {
    vok_err("Failed to open %s: %s\n** [%s]\n", what, shown(name).c_str(), strerror(errno));
    return false;
  }
  vok_fstrict(f);
  vok_fwhat(f, what);
  macro_entry &m = macro_stack[n_macro];
  m = macro_entry{};
  m.name = path;
  char buf[LINE_KEPT];
  for (int n; (n = vok_freadln(f, (int)sizeof buf, buf)) >= 0;) m.lines.push_back(line_text(buf, n));
  bool whole = !vok_ferror(f);
  vok_fclose(f);
  if (whole) return true;
  m = macro_entry{};
  return false;
}

static void push_macro(void) {
  n_macro++;
  vok_fflush(nullptr);
}

// The top macro has ended: closes it. 1 when macros remain.
static int pop_macro(void) {
  vok_fflush(nullptr);
  n_macro--;
  macro_entry &m = macro_stack[n_macro];
  if (m.f) vok_fclose(m.f);
  m = macro_entry{};
  return n_macro > 0;
}

// Prints every line of the entry behind ">> " repeated depth + 1 times, then
// such a line holding ".".
static void list_macro(const macro_entry &m, int depth) {
  std::string lead;
  for (int k = 0; k <= depth; k++) lead += ">> ";
  for (const std::string &line : m.lines) vok_msg("%s%s\n", lead.c_str(), shown(line).c_str());
  vok_msg("%s.\n", lead.c_str());
}

// Opens a RUN_MACRO line's file on top of the stack, listed at its depth.
// Past the nesting limit the whole nest ends: a macro that runs itself
// twice would otherwise go on with each caller's next line, and run its
// lines about a million times.
static void nest_macro(const char *name) {
  if (n_macro >= VOK_MAX_MACROS) {
    vok_err("Maximum number of macros loaded - %s%s not run: every running macro stops.\n",
            where().c_str(), shown(name).c_str());
    while (pop_macro()) {
    }
    return;
  }
  std::string path = find_macro(name);
  if (path.empty()) return;  // refused by name: too long to hold
  if (!load_macro(path, "macro file", name)) return;
  vok_msg("Running macro: %s\n", shown(path).c_str());
  list_macro(macro_stack[n_macro], n_macro);
  push_macro();
}

// The next line of the top macro into line; false at its end. *nul tells
// that a NUL byte ended the line's text: a line of standard input, which is
// run a line at a time (a file holding one is refused whole when opened).
static bool next_line(std::string *line, bool *nul) {
  macro_entry &m = macro_stack[n_macro - 1];
  *nul = false;
  if (m.f) {
    char buf[LINE_KEPT];
    // At a terminal the run waits for its user's next line: ^C^C must end
    // it meanwhile. A terminal hands over one line a read, so nothing waits
    // in the stream while the descriptor has nothing.
    if (m.terminal >= 0) vok_wait_input(m.terminal);
    int n = vok_freadln(m.f, (int)sizeof buf, buf);
    if (n < 0) return false;
    *line = line_text(buf, n);
    *nul = vok_fnul(m.f) != 0;
  } else {
    if (m.next >= m.lines.size()) return false;
    *line = m.lines[m.next++];
  }
  m.line_no++;
  return true;
}

// ---------------------------------------------------------------------------
// One line

// A whole number that fits an int, and nothing after it.
static bool parse_int(const char *t, int *v) {
  char *end = nullptr;
  errno = 0;
  long x = strtol(t, &end, 10);
  if (end == t || *end || errno == ERANGE || x < INT_MIN || x > INT_MAX) return false;
  *v = (int)x;
  return true;
}

// A finite real number, and nothing after it.
static bool parse_real(const char *t, double *v) {
  char *end = nullptr;
  double x = strtod(t, &end);
  if (end == t || *end || !std::isfinite(x)) return false;
  *v = x;
  return true;
}

// What the state makes of a value outside its limit, said once every value
// of the line has been checked: a line refused for a later value says only
// why it was refused.
static std::string outside_note(const vok_keyword *row, const char *t, int outcome, double used,
                                const vok_limit &limit) {
  char value[32];
  snprintf(value, sizeof value, "%.10g", used);
  std::string what = outcome == VOK_VALUE_NO_CHANGE ? "changes nothing" : std::string("becomes ") + value;
  return where() + row->keyword + " " + shown(t) + " " + what + ", since the value must " +
         vok_limit_words(limit) + ".\n";
}

// The keyword's values converted by its kinds and checked, then, with run
// set, its state. A line with more values than the keyword takes, a number
// that does not parse or fit, or a setting outside what its job can use is
// refused with an error naming the line, the keyword and the value: nothing
// changes. A value outside its limit that the state gives a meaning of its
// own runs as the value the state takes, with a warning naming it. Without
// run the line is only judged, ahead of the run it belongs to: a limit that
// hangs on what that run will have opened (a model number) is left to it,
// and nothing is said of a value that would run. False when refused.
static bool run_row(const vok_keyword *row, const char *const *tok, int n, bool run) {
  const int want = (int)strlen(row->kinds);
  if (n > want) {
    vok_err("%s%s takes %d value%s, not %d: the line is not run.\n", where().c_str(), row->keyword,
            want, want == 1 ? "" : "s", n);
    return false;
  }
  state_args a{};
  a.n = want;
  std::vector<std::string> notes;
  for (int k = 0; k < want; k++) {
    const vok_limit *limit = vok_keyword_limit(row->id, k);
    const bool ignored = limit && (limit->flags & VOK_LIMIT_IGNORED);
    const char kind = row->kinds[k];
    const char *t = k < n ? tok[k] : nullptr;
    a.kinds[k] = vok_arg_kind(kind);
    if (a.kinds[k] == 's') {
      a.s[k] = t ? t : "";
      continue;
    }
    if (ignored) continue;
    const char *need = kind == 'i' ? "a whole number" : "a number";
    if (!t) {
      vok_err("%s%s needs %s: the line is not run.\n", where().c_str(), row->keyword, need);
      return false;
    }
    if (kind == 'i' ? !parse_int(t, &a.i[k]) : !parse_real(t, &a.d[k])) {
      vok_err("%s%s needs %s, not \"%s\": the line is not run.\n", where().c_str(), row->keyword,
              need, shown(t).c_str());
      return false;
    }
    if (!limit || (!run && limit->last)) continue;
    double used;
    int outcome = vok_limit_take(*limit, kind == 'i' ? (double)a.i[k] : a.d[k], &used);
    if (outcome == VOK_VALUE_REFUSED) {
      vok_err("%s%s %s is refused: the value must %s. The setting is unchanged.\n",
              where().c_str(), row->keyword, shown(t).c_str(), vok_limit_words(*limit).c_str());
      return false;
    }
    if (outcome == VOK_VALUE_WITHIN) continue;
    notes.push_back(outside_note(row, t, outcome, used, *limit));
    if (kind == 'i') a.i[k] = (int)used;
    else a.d[k] = used;
  }
  if (!run) return true;
  for (const std::string &note : notes) vok_wrn("%s", note.c_str());
  vok_update_state_args(row->id, &a);
  return true;
}

// An error, so that it stands out among the listing and names where the
// mistyped line is.
static void not_recognised(const char *keyword) {
  vok_err("%s%s %s\n", where().c_str(), n_macro > 0 ? "unknown keyword" : "Unknown keyword",
          shown(keyword).c_str());
}

// A keyword whose one value is a text running to the end of the line (a
// path, which may hold blanks).
static bool takes_rest(const vok_keyword *row) { return strcmp(row->kinds, "r") == 0; }

void vok_run_cmd(const char *keyword, const char *t1, const char *t2, const char *t3,
                 const char *t4, const char *t5) {
  const vok_keyword *row = vok_find_keyword(keyword);
  if (!row) {
    not_recognised(keyword ? keyword : "");
    return;
  }
  const char *tok[VOK_MAX_ARGS] = {t1, t2, t3, t4, t5};
  int n = 0;
  while (n < VOK_MAX_ARGS && tok[n]) n++;
  if (takes_rest(row) && n > 1) {
    // Words already split are one text again, as the line held them.
    std::string text = tok[0];
    for (int k = 1; k < n; k++) text += std::string(" ") + tok[k];
    const char *one = text.c_str();
    run_row(row, &one, 1, true);
    return;
  }
  run_row(row, tok, n, true);
}

// The blanks at both ends of a text dropped, in place.
static char *trimmed(char *s) {
  while (*s == ' ') s++;
  char *e = s + strlen(s);
  while (e > s && e[-1] == ' ') e--;
  *e = '\0';
  return s;
}

// Cuts the comment, splits the line at single spaces (a tab belongs to its
// token) and runs it, or with run unset only judges it (run_row). A path
// runs to the end of the line, blanks included. False when refused.
static bool run_line(char *line, bool run) {
  char *hash = strchr(line, '#');
  if (hash) *hash = '\0';
  char *p = line;
  while (*p == ' ') p++;
  if (!*p) return true;
  char *keyword = p;
  while (*p && *p != ' ') p++;
  if (*p) *p++ = '\0';
  char *rest = trimmed(p);
  if (strcasecmp(keyword, "RUN_MACRO") == 0) {
    if (!*rest) {
      vok_err("Failed to open macro file: %s\n** [%s]\n", "", "RUN_MACRO needs a file name");
      return false;
    }
    if (run) nest_macro(rest);
    return true;
  }
  const vok_keyword *row = vok_find_keyword(keyword);
  if (!row) {
    not_recognised(keyword);
    return false;
  }
  std::vector<const char *> tok;
  if (takes_rest(row)) {
    if (*rest) tok.push_back(rest);
  } else {
    char *save = nullptr;
    for (char *t = strtok_r(rest, " ", &save); t; t = strtok_r(nullptr, " ", &save)) tok.push_back(t);
  }
  return run_row(row, tok.data(), (int)tok.size(), run);
}

// Run cut, a line over the limit would name another file than the one meant.
// A line of a macro is named by its number, a line judged alone by its text.
static bool fits_line(const std::string &text) {
  if ((int)text.size() <= VOK_MACRO_LINE) return true;
  const std::string at = n_macro > 0 ? where() : "\"" + shown(text) + "\": ";
  vok_err("%sthe line is longer than %d characters: it is not run.\n", at.c_str(), (int)VOK_MACRO_LINE);
  return false;
}

int vok_check_line(const char *text) {
  // A text holding newlines is the lines a macro file holding it would
  // have, each read as the run reads it: without the "\r" of a "\r\n".
  const std::string all = text ? text : "";
  int runs = 1;
  size_t start = 0;
  do {
    size_t end = std::min(all.find('\n', start), all.size());
    std::string line = line_text(all.data() + start, (int)(end - start));
    if (!fits_line(line) || !run_line(&line[0], false)) runs = 0;
    start = end + 1;
  } while (start < all.size());
  return runs;
}

void execute_command_stream(int echo) {
  std::string text;
  char line[VOK_MACRO_LINE + 1];
  while (n_macro > 0) {
    // A run asked to end by a signal ends between two lines.
    vok_signal_look();
    bool nul = false;
    if (!next_line(&text, &nul)) {
      if (!pop_macro()) return;
      continue;
    }
    if (echo && n_macro == 1) vok_msg(">> %s\n", shown(text).c_str());
    if (nul) {
      // A ^@ typed at a terminal, or a NUL piped in: what the line would run
      // is cut there, so it runs nothing, and the next line is read.
      vok_err("%sthe line holds a NUL byte: it is not run.\n", where().c_str());
      continue;
    }
    if (!fits_line(text)) continue;
    memcpy(line, text.c_str(), text.size() + 1);
    run_line(line, true);
  }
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
  macro_entry &m = macro_stack[n_macro];
  m = macro_entry{};
  m.f = f;
  m.terminal = isatty(fd) ? fd : -1;
  m.name = "stdin";
  push_macro();
  execute_command_stream(1);
  return 1;
}

int vok_run_macro(const char *name) {
  if (n_macro >= VOK_MAX_MACROS) {
    vok_err("Maximum number of macros loaded - increase MAX_MACROS.\n");
    return 0;
  }
  if (!name) name = "";
  vok_check_recorded_text("RUN_MACRO", 'r', name);
  vok_write_cmd("RUN_MACRO %s", name);
  std::string path = find_macro(name);
  if (*name && path.empty()) return 0;  // refused by name: too long to hold
  if (path == "-") return run_stdin();
  if (!*name) {
    vok_err("Failed to open macro file: %s\n** [%s]\n", "", "no file name given");
    return 0;
  }
  if (!load_macro(path, "macro file", path)) return 0;
  vok_msg("\nRunning macro: %s\n", shown(path).c_str());
  list_macro(macro_stack[n_macro], n_macro);
  push_macro();
  execute_command_stream(0);
  return 1;
}

const char *vok_startup_path(void) { return vok_make_path("VOK_STARTUP", "/data/startup_v5.mac"); }

int vok_run_startup(void) {
  const char *found = vok_startup_path();
  if (!found || n_macro >= VOK_MAX_MACROS) return 0;
  std::string path = found;
  if (!load_macro(path, "VOK_STARTUP file", path)) return 0;
  vok_msg("\nRunning VOK_STARTUP file: %s\n", shown(path).c_str());
  push_macro();
  execute_command_stream(0);
  return 1;
}

// ---------------------------------------------------------------------------
// Lessons

enum { LESSON_STEP = 4096 };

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

// A macro line holds at most 131 characters, so a longer recorded line
// would not replay.
static void warn_long_line(const char *line, int n) {
  int k = (int)strcspn(line, " ");
  std::string word(line, (size_t)k);
  for (char &ch : word) ch = (char)toupper((unsigned char)ch);
  vok_wrn("The lesson line for %s is %d characters long: it will not replay, as a macro line "
          "holds at most %d.\n",
          word.c_str(), n, (int)VOK_MACRO_LINE);
}

int vok_recording(void) { return buffer_str && n_macro == 0 ? 1 : 0; }

void vok_check_recorded_text(const char *keyword, char kind, const char *text) {
  if (!vok_recording() || !text) return;
  const char *why = nullptr;
  size_t n = strlen(text);
  if (strchr(text, '#'))
    why = "a \"#\" starts a comment in a macro line";
  else if (std::any_of(text, text + n, [](char c) { return (unsigned char)c < 32 || c == 127; }))
    why = "it holds a control character";
  else if (kind != 'r' && strchr(text, ' '))
    why = "a blank ends the value in a macro line";
  else if (n > 0 && (text[0] == ' ' || text[n - 1] == ' '))
    why = "a macro line drops the blanks at its ends";
  if (why)
    vok_wrn("The lesson line for %s will not replay the text \"%s\": %s.\n", keyword,
            shown(text).c_str(), why);
}

void vok_write_cmd(const char *format, ...) {
  if (!buffer_str || n_macro > 0) return;
  // Formatted whole: a line cut short would replay as another command, or
  // name another file.
  va_list ap, again;
  va_start(ap, format);
  va_copy(again, ap);
  int n = vsnprintf(nullptr, 0, format, ap);
  va_end(ap);
  if (n < 0) {
    va_end(again);
    return;
  }
  std::string text((size_t)n + 1, '\0');
  vsnprintf(&text[0], text.size(), format, again);
  va_end(again);
  const char *line = text.c_str();
  if (n > VOK_MACRO_LINE) warn_long_line(line, n);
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

int vok_save_cmd(const char *path) {
  if (!buffer_str || buffer_len < 1) {
    vok_msg("Nothing learnt to save.\n");
    return 0;
  }
  if (!path) path = "";
  // The stream replaces the file whole: a failed save keeps the earlier
  // lesson of that name.
  file_stream *fs = vok_fopen(path, "w");
  int bad = !fs;
  if (fs && vok_fwrite(fs, buffer_str, buffer_len) != buffer_len) {
    vok_fabandon(fs);
    bad = 1;
  } else if (fs && vok_fclose(fs) != 0) {
    bad = 1;
  }
  int err = errno;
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
