// Command-line options read through a table.
#include "vok_options.h"

#include "vok_log.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Strict number parsing: the whole word must be the number. The lenient
// readings keep strtol's habit of reading what leads the word (or 0).
static int parse_int(const char *word, int strict, int *out) {
  char *end = nullptr;
  errno = 0;
  long v = strtol(word, &end, 10);
  if (!strict) {
    *out = (int)v;
    return 1;
  }
  if (end == word || *end || errno || v < INT_MIN || v > INT_MAX) return 0;
  *out = (int)v;
  return 1;
}

static int parse_double(const char *word, int strict, double *out) {
  char *end = nullptr;
  double v = strtod(word, &end);
  if (!strict) {
    *out = v;
    return 1;
  }
  if (end == word || *end || !std::isfinite(v)) return 0;
  *out = v;
  return 1;
}

static const option_row *find_option(const option_row *table, int n, const char *word) {
  for (int i = 0; i < n; i++)
    if (strcmp(table[i].name, word) == 0) return &table[i];
  return nullptr;
}

// Reads the value words of option o that follow argv[*i], moving *i past
// them. 1 read, 0 stop the reading quietly (lenient, no value), -1 error.
static int read_value(const option_row *o, int strict, int argc, char **argv, int *i) {
  int need = o->kind == OPT_WORDS ? o->n_words : 1;
  if (*i + need >= argc) {
    if (!strict) return 0;
    vok_err("Option %s needs %d value%s.\n", o->name, need, need > 1 ? "s" : "");
    return -1;
  }
  const char *word = argv[*i + 1];
  int ok = 1;
  switch (o->kind) {
  case OPT_INT: {
    int v = 0;
    ok = parse_int(word, strict, &v);
    if (ok) {
      if (o->int_field) *o->int_field = v;
      if (o->int_action) ok = o->int_action(v) ? 1 : 2;
    }
    break;
  }
  case OPT_DOUBLE: {
    double v = 0.0;
    ok = parse_double(word, strict, &v);
    if (ok) {
      if (o->double_field) *o->double_field = v;
      if (o->double_action) ok = o->double_action(v) ? 1 : 2;
    }
    break;
  }
  case OPT_WORDS:
    ok = o->words_action(argv + *i + 1) ? 1 : 2;
    break;
  default:
    break;
  }
  *i += need;
  if (ok == 1) return 1;
  // An action that refused its value has said why.
  if (ok == 0) vok_err("Bad value for option %s: %s\n", o->name, word);
  return strict ? -1 : 1;
}

// Acts on option argv[*i]. 1 go on, 0 stop quietly, -1 error.
static int read_option(const option_row *table, int n, int strict, int argc, char **argv, int *i) {
  const char *word = argv[*i];
  const option_row *o = find_option(table, n, word);
  if (!o) {
    if (!strict) {
      vok_msg("Ignoring unrecognised option: %s\n", word);
      return 1;
    }
    vok_err("Unknown option: %s\n", word);
    return -1;
  }
  switch (o->kind) {
  case OPT_SET:
    *o->int_field = 1;
    return 1;
  case OPT_COUNT:
    *o->int_field += 1;
    return 1;
  case OPT_IGNORE_VALUE:
    vok_msg("Ignoring unrecognised option: %s\n", word);
    if (*i + 1 < argc) ++*i;
    return 1;
  default:
    return read_value(o, strict, argc, argv, i);
  }
}

int vok_read_options(const option_row *table, int n, int strict, int argc, char **argv,
                     const char **files, int max_files) {
  int n_files = 0;
  for (int i = 1; i < argc; i++) {
    if (argv[i][0] == '-') {
      int r = read_option(table, n, strict, argc, argv, &i);
      if (r < 0) return -1;
      if (r == 0) return n_files;
      continue;
    }
    if (n_files == max_files) {
      vok_err("A maximum of %d structure files can be given on the command line\n", max_files);
      return strict ? -1 : n_files;
    }
    files[n_files++] = argv[i];
  }
  return n_files;
}
