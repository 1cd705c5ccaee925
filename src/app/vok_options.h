// Command-line options read through a table.
//
// Each program of Vok (the viewer, the docking command) lists its options as
// rows: the word, how it acts and where its value goes. vok_read_options walks
// the words of argv once, acts on the options and collects the other words as
// file names. Two readings exist: the lenient one of the viewer, which reports
// an unknown option and goes on and reads a value that is no number as 0, and
// the strict one of the docking command, for which an unknown option, a
// missing or bad value, or a value its action refuses ends the reading with
// an error. Values are base-10 integers or decimal reals, the whole word.
#pragma once

enum option_kind {
  OPT_SET,           // sets *int_field to 1
  OPT_COUNT,         // adds 1 to *int_field
  OPT_INT,           // the next word into *int_field and/or int_action
  OPT_DOUBLE,        // the next word into *double_field and/or double_action
  OPT_IGNORE_VALUE,  // reported and ignored together with the word it takes
  OPT_WORDS          // the next n_words words handed to words_action
};

struct option_row {
  const char *name;
  option_kind kind;
  int *int_field;
  double *double_field;
  // Act on a value after it is stored (OPT_INT, OPT_DOUBLE); 0 refuses it,
  // after a message naming what is wrong. May be null.
  int (*int_action)(int value);
  int (*double_action)(double value);
  int n_words;
  // Acts on the words of an OPT_WORDS option; 0 refuses them.
  int (*words_action)(char **words);
};

// Reads argv[1..argc-1] by the n rows of table. Other words beginning with
// '-' are unknown options; the rest are files, stored in files[] up to
// max_files ("A maximum of %d structure files can be given on the command
// line\n" ends the reading past that). Lenient (strict 0): an unknown option
// gives "Ignoring unrecognised option: %s\n" and the reading goes on; a value
// option with no word after it ends the reading, keeping its old value; a
// value that is no number reads as 0. Strict: each of those is an error
// naming the option or the word. Returns the file count, or -1 after an
// error in the strict reading.
int vok_read_options(const option_row *table, int n, int strict, int argc, char **argv,
                     const char **files, int max_files);
