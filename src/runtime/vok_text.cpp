// Fixed-column string helpers and array searches: see vok_text.h.
#include "vok_text.h"

#include <cmath>
#include <cstring>

// Values at or beyond this size mark empty entries of a min/max search.
static const double EMPTY_VALUE = 1e32;

// The index of the best of n values by better(a, b) (a strictly better than
// b), skipping those that usable rejects; 0 when none qualifies.
template <class Better, class Usable>
static int find_best(const double *values, int n, Better better, Usable usable) {
  int best = -1;
  for (int i = 0; i < n; i++)
    if (usable(values[i]) && (best < 0 || better(values[i], values[best]))) best = i;
  return best < 0 ? 0 : best;
}

// Bytes of the UTF-8 character a lead byte opens (1 for ASCII); 0 for a
// continuation byte, which opens none.
static int utf8_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC0) return 0;
  return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
}

void str_field(const char *line, int first, int last, int base, char *destination) {
  int n = 0;
  if (line && first <= last) {
    // Column c is line[c - base]; columns before the line's start are absent.
    int from = first - base, to = last - base;
    if (from < 0) from = 0;
    // Walk up to column first without running past the terminator.
    int i = 0;
    while (i < from && line[i]) i++;
    if (i == from)
      for (; i <= to && line[i]; i++)
        if (line[i] != ' ') destination[n++] = line[i];
  }
  destination[n] = '\0';
}

void str_ljust(char *destination, const char *source, int size) {
  if (size < 1) return;
  int n = 0;
  for (int i = 0; i < size - 1 && source && source[i]; i++) {
    unsigned char c = (unsigned char)source[i];
    if (c >= 33 && c <= 127) destination[n++] = (char)c;
  }
  destination[n] = '\0';
}

void str_copy(char *destination, const char *source, int size) {
  if (size < 1) return;
  int n = 0;
  for (const char *p = source ? source : ""; *p && n < size - 1; p++)
    if ((unsigned char)*p <= 127) destination[n++] = *p;
  destination[n] = '\0';
}

void str_copy_utf8(char *destination, const char *source, int size) {
  if (size < 1) return;
  if (!source) source = "";
  size_t n = strnlen(source, (size_t)size - 1);
  if (utf8_length((unsigned char)source[n]) == 0) {
    // The cut falls inside a character (the first byte left out continues
    // one): find its lead byte, at most three bytes back since a character
    // is at most four, and cut before it. Bytes that are not UTF-8 (a stray
    // continuation run, Latin-1) are cut where they fall.
    for (size_t k = n; k > 0 && n - k < 3;) {
      unsigned char c = (unsigned char)source[--k];
      if (utf8_length(c) == 0) continue;
      if (k + (size_t)utf8_length(c) > n) n = k;
      break;
    }
  }
  memcpy(destination, source, n);
  destination[n] = '\0';
}

// Bytes of the well-formed UTF-8 character at p (2 to 4), or 0 when the
// bytes there are not one: a stray continuation byte, a lead byte that no
// character may have (C0, C1, F5..FF), a sequence cut short, an overlong
// form, a surrogate or a code point past U+10FFFF.
static int utf8_valid(const unsigned char *p) {
  int n = utf8_length(p[0]);
  if (n < 2 || p[0] < 0xC2 || p[0] > 0xF4) return 0;
  for (int k = 1; k < n; k++)
    if ((p[k] & 0xC0) != 0x80) return 0;
  // The second byte's range that rules out overlong forms, surrogates and
  // code points past U+10FFFF.
  if ((p[0] == 0xE0 && p[1] < 0xA0) || (p[0] == 0xED && p[1] > 0x9F) ||
      (p[0] == 0xF0 && p[1] < 0x90) || (p[0] == 0xF4 && p[1] > 0x8F))
    return 0;
  return n;
}

static void add_escape(std::string &out, unsigned char c) {
  static const char kHex[] = "0123456789abcdef";
  if (c == '\t') {
    out += "\\t";
  } else if (c == '\r') {
    out += "\\r";
  } else {
    const char esc[] = {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
    out.append(esc, 4);
  }
}

std::string str_shown(const char *text, int keep_newlines) {
  std::string out;
  const unsigned char *p = (const unsigned char *)(text ? text : "");
  while (*p) {
    unsigned char c = *p;
    if (c >= 32 && c < 127) {
      out += (char)c;
      p++;
    } else if (c == '\n' && keep_newlines) {
      out += '\n';
      p++;
    } else if (c < 128) {
      add_escape(out, c);
      p++;
    } else if (int n = utf8_valid(p)) {
      // U+0080..U+009F, the C1 controls (a terminal may take U+009B as the
      // start of a command), are escaped byte by byte as well.
      bool c1 = c == 0xC2 && p[1] < 0xA0;
      for (int k = 0; k < n; k++) {
        if (c1) add_escape(out, p[k]);
        else out += (char)p[k];
      }
      p += n;
    } else {
      add_escape(out, c);
      p++;
    }
  }
  return out;
}

void str_alpha(const char *source, char *destination) {
  int n = 0;
  for (const char *p = source ? source : ""; *p; p++)
    if ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')) destination[n++] = *p;
  destination[n] = '\0';
}

char *str_lclip(char *text) {
  char *p = text;
  while (*p == ' ') p++;
  return *p ? p : text;
}

void str_rclip(char *text) {
  size_t n = strlen(text);
  while (n > 0 && text[n - 1] == ' ') n--;
  if (n > 0) text[n] = '\0';
}

// Case conversion of ASCII letters only, so bytes above 127 pass unchanged
// whatever the locale.
int str_lower(char *text) {
  int n = 0;
  for (; text[n]; n++)
    if (text[n] >= 'A' && text[n] <= 'Z') text[n] += 'a' - 'A';
  return n;
}

int str_upper(char *text) {
  int n = 0;
  for (; text[n]; n++)
    if (text[n] >= 'a' && text[n] <= 'z') text[n] -= 'a' - 'A';
  return n;
}

int find_string(const char *name, const char *table, int stride, int count) {
  if (!name || !table || stride < 1) return -1;
  // A name longer than the stride cannot equal any entry.
  if (strnlen(name, (size_t)stride + 1) > (size_t)stride) return -1;
  for (int i = 0; i < count; i++)
    if (strncmp(table + (size_t)i * (size_t)stride, name, (size_t)stride) == 0) return i;
  return -1;
}

int find_min(const double *values, int n) {
  return find_best(
      values, n, [](double a, double b) { return a < b; },
      [](double v) { return v < EMPTY_VALUE; });
}

int find_max(const double *values, int n) {
  return find_best(
      values, n, [](double a, double b) { return a > b; },
      [](double v) { return v > -EMPTY_VALUE; });
}

int find_val(const double *values, int n, double x) {
  int best = 0;
  double best_d = 0.0;
  for (int i = 1; i < n; i++) {
    double d = std::fabs(values[i] - x);
    if (best == 0 || d < best_d) {
      best = i;
      best_d = d;
    }
  }
  return best;
}

int find_int(int value, const int *integers, int n) {
  for (int i = 0; i < n; i++)
    if (integers[i] == value) return i;
  return -1;
}
