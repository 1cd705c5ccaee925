// Fixed-column string helpers and array searches.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vok_text.h"

namespace {

// A PDB atom record: the atom name " CA " sits in columns 13-16, the residue
// name in 18-20, the chain in 22.
const char kAtom[] =
    "ATOM      2  CA  GLY A   1      12.345  -6.789   1.000  1.00 20.00           C";

struct field_case {
  const char *what;
  const char *line;
  int first, last, base;
  const char *expect;
};

TEST(StrField, CutsColumnsAndDropsBlanks) {
  const field_case cases[] = {
      {"atom name", kAtom, 13, 16, 1, "CA"},
      {"residue name", kAtom, 18, 20, 1, "GLY"},
      {"record type", kAtom, 1, 6, 1, "ATOM"},
      {"coordinate keeps sign", kAtom, 39, 46, 1, "-6.789"},
      {"base 0 shifts columns", kAtom, 12, 15, 0, "CA"},
      {"runs past the line end", "ATOM  12", 5, 20, 1, "12"},
      {"line shorter than first", "ATOM", 5, 10, 1, ""},
      {"first after last", kAtom, 16, 13, 1, ""},
      {"empty line", "", 1, 4, 1, ""},
      {"tab is not a blank", "a\tb c", 1, 5, 1, "a\tbc"},
      {"columns before the line start", "ABCD", -2, 2, 1, "AB"},
  };
  for (const auto &c : cases) {
    char out[128];
    str_field(c.line, c.first, c.last, c.base, out);
    EXPECT_STREQ(out, c.expect) << c.what;
  }
}

struct copy_case {
  const char *what;
  const char *source;
  int size;
  const char *ljust, *copy;
};

TEST(StrCopy, LjustAndCopyKeepWithinSize) {
  const copy_case cases[] = {
      // str_ljust looks at size - 1 source characters, blanks included.
      {"leading blanks use up the window", "  CA", 5, "CA", "  CA"},
      {"window cuts the text", "  CAXYZ", 5, "CA", "  CA"},
      {"control characters dropped", "A\tB\nC", 10, "ABC", "A\tB\nC"},
      {"bytes above 127", "a\xc3\xa9z", 10, "az", "az"},
      {"size 1 gives empty text", "abc", 1, "", ""},
      {"exact fit", "abc", 4, "abc", "abc"},
  };
  for (const auto &c : cases) {
    char out[32];
    memset(out, 'x', sizeof out);
    str_ljust(out, c.source, c.size);
    EXPECT_STREQ(out, c.ljust) << c.what;
    memset(out, 'x', sizeof out);
    str_copy(out, c.source, c.size);
    EXPECT_STREQ(out, c.copy) << c.what;
  }
}

TEST(StrCopy, SizeBelowOneWritesNothing) {
  char out[4] = "xyz";
  str_ljust(out, "abc", 0);
  str_copy(out, "abc", 0);
  EXPECT_STREQ(out, "xyz");
}

TEST(StrCopy, CopyKeepsSizeMinusOneCharacters) {
  // Bytes above 127 do not count towards the limit: they are not copied.
  char out[8];
  str_copy(out, "\xff\xff" "abcdefghij", 5);
  EXPECT_STREQ(out, "abcd");
}

// Paths and typed text keep every byte; a cut never splits a UTF-8
// character ("é" is 2 bytes, "€" 3, "😀" 4), and bytes that are not UTF-8
// are cut where they fall.
TEST(StrCopyUtf8, KeepsEveryByteAndCutsOnlyBetweenCharacters) {
  const struct {
    const char *what;
    const char *source;
    int size;
    const char *copy;
  } cases[] = {
      {"UTF-8 folder kept whole", "examples/Donn\xc3\xa9" "es/lig.pdb", 64, "examples/Donn\xc3\xa9" "es/lig.pdb"},
      {"exact fit", "ab\xc3\xa9", 5, "ab\xc3\xa9"},
      {"cut after a whole character", "ab\xc3\xa9z", 5, "ab\xc3\xa9"},
      {"two-byte character at the cut", "abc\xc3\xa9", 5, "abc"},
      {"three-byte character at the cut", "a\xe2\x82\xac", 4, "a"},
      {"four-byte character at the cut", "ab\xf0\x9f\x98\x80", 5, "ab"},
      {"four-byte character fits", "ab\xf0\x9f\x98\x80", 7, "ab\xf0\x9f\x98\x80"},
      {"Latin-1 byte is a byte", "caf\xe9!", 5, "caf\xe9"},
      {"stray continuation bytes", "\x80\x80\x80\x80\x80", 4, "\x80\x80\x80"},
      {"size 1", "\xc3\xa9", 1, ""},
      {"null source", nullptr, 8, ""},
  };
  for (const auto &c : cases) {
    char out[64];
    memset(out, 'x', sizeof out);
    str_copy_utf8(out, c.source, c.size);
    EXPECT_STREQ(out, c.copy) << c.what;
  }
  char untouched[4] = "xyz";
  str_copy_utf8(untouched, "abc", 0);
  EXPECT_STREQ(untouched, "xyz");
}

// What a terminal would act on is shown as an escape; the user's own UTF-8
// text ("Données", "€", "😀") is shown as it is.
TEST(StrShown, EscapesControlBytesAndBrokenUtf8KeepsValidUtf8) {
  const struct {
    const char *what;
    const char *text;
    const char *kept_lines, *one_line;  // with and without keep_newlines
  } cases[] = {
      {"plain text", "open r.pdb", "open r.pdb", "open r.pdb"},
      {"a title-setting escape", "\x1b]0;owned\x07.pdb", "\\x1b]0;owned\\x07.pdb",
       "\\x1b]0;owned\\x07.pdb"},
      {"tab, return, DEL", "a\tb\rc\x7f", "a\\tb\\rc\\x7f", "a\\tb\\rc\\x7f"},
      {"newline", "line\n", "line\n", "line\\x0a"},
      {"UTF-8 kept", "Donn\xc3\xa9" "es \xe2\x82\xac \xf0\x9f\x98\x80",
       "Donn\xc3\xa9" "es \xe2\x82\xac \xf0\x9f\x98\x80", "Donn\xc3\xa9" "es \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"a C1 control (CSI, U+009B)", "a\xc2\x9b" "2J", "a\\xc2\\x9b" "2J", "a\\xc2\\x9b" "2J"},
      {"Latin-1 byte", "caf\xe9", "caf\\xe9", "caf\\xe9"},
      {"stray continuation byte", "\x80x", "\\x80x", "\\x80x"},
      {"character cut short at the end", "ab\xe2\x82", "ab\\xe2\\x82", "ab\\xe2\\x82"},
      {"overlong form of '/'", "\xc0\xaf", "\\xc0\\xaf", "\\xc0\\xaf"},
      {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80", "\\xed\\xa0\\x80"},
      {"null", nullptr, "", ""},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(str_shown(c.text, 1), c.kept_lines) << c.what;
    EXPECT_EQ(str_shown(c.text, 0), c.one_line) << c.what;
  }
}

TEST(StrClip, LeftRightAndAllBlank) {
  const struct {
    const char *text;
    size_t skip;           // str_lclip's result points this far in
    const char *rclipped;  // the text after str_rclip
  } cases[] = {
      {"   ", 0, "   "},  // all blank: left as it is
      {"", 0, ""},
      {"  a b  ", 2, "  a b"},
      {"\tx\t", 0, "\tx\t"},  // a tab is not a blank
  };
  for (const auto &c : cases) {
    std::string buf = c.text;
    char *text = &buf[0];
    const char *left = str_lclip(text);
    EXPECT_EQ(left, text + c.skip) << '"' << c.text << '"';
    EXPECT_STREQ(left, c.text + c.skip);
    str_rclip(text);
    EXPECT_STREQ(text, c.rclipped);
  }
}

TEST(StrCase, AlphaLowerUpper) {
  char out[16];
  str_alpha("1aB-c 2\xe9", out);
  EXPECT_STREQ(out, "aBc");

  char text[] = "Ca2+ \xc3\x89";
  EXPECT_EQ(str_upper(text), 7);
  EXPECT_STREQ(text, "CA2+ \xc3\x89");
  EXPECT_EQ(str_lower(text), 7);
  EXPECT_STREQ(text, "ca2+ \xc3\x89");
}

TEST(FindString, FixedWidthTable) {
  // Entries 4 bytes apart; "HETA" fills its width without a terminator.
  const char table[] = "ALA\0GLY\0HETAC\0\0\0";
  struct {
    const char *name;
    int count, expect;
  } cases[] = {
      {"ALA", 4, 0},  {"GLY", 4, 1}, {"HETA", 4, 2}, {"C", 4, 3},
      {"HETAT", 4, -1}, {"GL", 4, -1}, {"", 4, -1},  {"GLY", 1, -1},
      {"ALA", 0, -1},   {"ALA", -3, -1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(find_string(c.name, table, 4, c.count), c.expect) << c.name << " " << c.count;
}

TEST(FindNumbers, MinMaxValInt) {
  const double v[] = {3, 1, 1};
  EXPECT_EQ(find_min(v, 3), 1);
  EXPECT_EQ(find_min(v, 0), 0);
  EXPECT_EQ(find_max(v, 3), 0);

  // Values of +-1e32 mark empty entries and are never chosen.
  const double marked[] = {1e32, 5, 2e32, 4};
  EXPECT_EQ(find_min(marked, 4), 3);
  const double all_empty[] = {1e32, 1e33};
  EXPECT_EQ(find_min(all_empty, 2), 0);
  const double neg[] = {-1e32, -5, -7, -5};
  EXPECT_EQ(find_max(neg, 4), 1);
  EXPECT_EQ(find_max(neg, 1), 0);

  // find_val never looks at index 0.
  const double w[] = {2.0, 10.0, 2.5, 1.5, 3.0};
  EXPECT_EQ(find_val(w, 5, 2.0), 2);  // 2.5 and 1.5 tie: the first wins
  EXPECT_EQ(find_val(w, 5, 100.0), 1);
  EXPECT_EQ(find_val(w, 1, 2.0), 0);

  const int k[] = {4, 7, 7};
  EXPECT_EQ(find_int(7, k, 3), 1);
  EXPECT_EQ(find_int(5, k, 3), -1);
  EXPECT_EQ(find_int(4, k, 0), -1);
}

}  // namespace
