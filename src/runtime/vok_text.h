// Fixed-column string helpers and array searches.
//
// Structure files are column-oriented text. These helpers cut fixed columns
// out of a line, squeeze blanks out of names, trim, filter characters, and
// find an entry in a table of fixed-width names or in an array of numbers.
// They work on NUL-terminated byte strings, never allocate and keep no state;
// destinations are provided by the caller. A blank is the space character
// only: tabs are ordinary characters.
#pragma once

#include <string>

// Columns first..last (inclusive) of line without their blanks, numbering the
// line's first character as column base (1 for the structure readers); stops
// at the end of the line. first > last, or a line shorter than column first,
// gives an empty text. The destination needs last - first + 2 bytes.
void str_field(const char *line, int first, int last, int base, char *destination);
// The characters with codes 33..127 among the first size - 1 characters of
// source (no blanks or control characters); always terminated. size 1 gives
// an empty text; with size < 1 nothing is written.
void str_ljust(char *destination, const char *source, int size);
// At most size - 1 characters of source, bytes above 127 left out; always
// terminated (nothing written for size < 1).
void str_copy(char *destination, const char *source, int size);
// At most size - 1 bytes of source, every byte kept (paths and the user's own
// text, which may be UTF-8); a text cut short is cut before a UTF-8 character
// that would not fit whole, never inside it. Always terminated (nothing
// written for size < 1).
void str_copy_utf8(char *destination, const char *source, int size);
// The text as it may reach a terminal, a log or the message window: a
// control character (below 32, 127, and the C1 controls U+0080..U+009F) is
// written as an escape (\t, \r, else \xNN per byte), and so is every byte
// that is not part of a well-formed UTF-8 character; valid UTF-8 stays as
// it is. With keep_newlines a newline passes unchanged (a message's own line
// ends), else it is \x0a too. Null reads as "".
std::string str_shown(const char *text, int keep_newlines);
// Only the letters (A-Z, a-z) of source.
void str_alpha(const char *source, char *destination);
// The first non-blank character; an empty or all-blank text is returned as
// it is.
char *str_lclip(char *text);
// Cuts trailing blanks in place; an all-blank text is left as it is.
void str_rclip(char *text);
// Case conversion in place; the length of the text.
int str_lower(char *text);
int str_upper(char *text);

// The first of count strings lying stride bytes apart from table that equals
// name (an entry may fill its stride without a terminator); -1 when count < 1
// or none matches.
int find_string(const char *name, const char *table, int stride, int count);
// Index of the smallest of n values, the first on ties; 0 when n < 1. Values
// of 1e32 and above mark empty entries and are never chosen.
int find_min(const double *values, int n);
// Index of the largest, the first on ties; 0 when n < 1. Values of -1e32 and
// below are never chosen.
int find_max(const double *values, int n);
// Among indices 1..n-1 (index 0 is not considered) the first whose value is
// nearest to x; 0 when n < 2.
int find_val(const double *values, int n, double x);
// The first index holding value, or -1.
int find_int(int value, const int *integers, int n);
