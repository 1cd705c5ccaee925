// The macro language: keywords, the interpreter, and lessons.
//
// A macro line is a keyword followed by its values separated by single
// spaces; "#" starts a comment and case is ignored. Each line becomes one
// call of the state dispatcher (vok_state.h) with the keyword's state id and
// its values converted to the kinds of its row: i (base-10 integer), d
// (real), s (one word of text) or r (a text that runs to the end of the
// line, blanks included: a path, which may hold blanks; leading and trailing
// blanks are dropped). A line is refused, with an error naming the macro,
// the line and the keyword, and nothing runs when: it holds more than
// VOK_MACRO_LINE characters, or more values than its keyword takes; a
// number is missing, does not parse whole or does not fit; or a number lies
// outside its keyword's limit (vok_keyword_limit) and its state has no use
// for it, then with "*Error* Line N of macro F: KEYWORD VALUE is refused:
// the value must ... The setting is unchanged.". Where the state gives such
// a value a meaning of its own (a clamp, a floor, another value, or no
// change) the line runs and a warning says what became of it: "*Warning*
// Line N of macro F: KEYWORD VALUE becomes USED, since the value must ..."
// or "... KEYWORD VALUE changes nothing, since ...". A missing text is "".
// RUN_MACRO NAME runs another macro file, nesting up to VOK_MAX_MACROS deep
// (one level more ends every running macro with an error); "-" names
// standard input. What the interpreter echoes of a line shows control
// characters as escapes (\x1b).
//
// A macro file is read whole when it is opened, then listed and run, so a
// pipe serves as well as a file; standard input is read a line at a time.
//
// The module owns the macro stack and the lesson buffer: while learning is
// on, the dispatcher records each state change of the outermost level (no
// macro running) as a lower-case command line, and the buffer is saved as a
// macro file that replays that work. Everything runs on the lead process's
// one thread.
#pragma once

#include "vok_file.h"

#include <string>

enum { VOK_MAX_MACROS = 20, VOK_MACRO_LINE = 131, VOK_MAX_ARGS = 5 };

// A row of the keyword table: the upper-case keyword (null for states that
// only the window or the code post), its state id, the kinds of its
// arguments in order ("" none, else letters i, d, s; or "r" alone), and the
// line the state
// records: the lower-case keyword and the printf format of its values
// ("zoom_factor %.4lf"; "%1$d" repeats the first value), null when it
// records nothing.
struct vok_keyword {
  const char *keyword;
  int id;
  const char *kinds;
  const char *record;
};

// The kind a state receives for a kind of the table: a text to the end of
// the line ('r') is a text ('s').
inline char vok_arg_kind(char kind) { return kind == 'r' ? 's' : kind; }

extern const vok_keyword vok_keywords[];
extern const int vok_n_keywords;
extern const vok_keyword vok_unnamed_states[];
extern const int vok_n_unnamed_states;

// What a numeric value of a keyword can be: within low..high (above low,
// not at it, with VOK_LIMIT_ABOVE), the high end read from last() when it
// is set (a slot's model count); with `only`, a bit per allowed whole value
// below 32 and `said` those values in words. VOK_LIMIT_IGNORED: the state
// does not read the value, which may be absent.
//
// A value outside is refused unless a flag says what its state makes of it:
// VOK_LIMIT_CLAMP_LOW or VOK_LIMIT_CLAMP_HIGH, a value past that end is the
// end; VOK_LIMIT_OTHERWISE, any value outside is `otherwise`; and
// VOK_LIMIT_NO_CHANGE, the state takes the value and changes nothing.
enum {
  VOK_LIMIT_ABOVE = 1,
  VOK_LIMIT_IGNORED = 2,
  VOK_LIMIT_CLAMP_LOW = 4,
  VOK_LIMIT_CLAMP_HIGH = 8,
  VOK_LIMIT_OTHERWISE = 16,
  VOK_LIMIT_NO_CHANGE = 32
};
struct vok_limit {
  double low, high;
  int flags;
  unsigned only;
  const char *said;
  double (*last)(void);
  double otherwise;
};

// What a limit makes of a value (vok_limit_take).
enum { VOK_VALUE_WITHIN, VOK_VALUE_BECOMES, VOK_VALUE_NO_CHANGE, VOK_VALUE_REFUSED };

// The row of a keyword, ignoring case; null when none matches.
const vok_keyword *vok_find_keyword(const char *word);
// The first row of a state id, keywords first, then the unnamed states;
// null for an id without a row (the ids that do nothing, or out of range).
const vok_keyword *vok_state_row(int id);
// Prints every macro keyword and the kinds of its values, one a line
// ("HARMONIC_ANGLE id", "NO_LOGO" for none), RUN_MACRO among them, which the
// interpreter reads itself: what vok -keywords answers, so that a script
// that writes macro lines takes each keyword's values as the program will.
void vok_list_keywords(void);
// The limit of value k (from 0) of the state a keyword names; every numeric
// value of every keyword has one. Null for a text value, a value the state
// does not take, or an id no keyword names.
const vok_limit *vok_keyword_limit(int id, int k);
// Whether v lies within the limit.
bool vok_limit_allows(const vok_limit &l, double v);
// What the limit makes of v: VOK_VALUE_WITHIN or VOK_VALUE_NO_CHANGE with
// *used = v, VOK_VALUE_BECOMES with *used the value the state takes
// instead, VOK_VALUE_REFUSED.
int vok_limit_take(const vok_limit &l, double v, double *used);
// The limit's high end as it stands now.
double vok_limit_high(const vok_limit &l);
// The allowed values in words, after "the value must ": "lie within 1 to
// 33", "be at least 1", "be above 0", "be 1, 3 or 5".
std::string vok_limit_words(const vok_limit &l);

// Runs one line already split: the keyword and up to five argument tokens,
// null when absent (the tokens of a keyword of kind "r" are joined again by
// blanks). An unknown keyword is an error ("*Error* Line N of macro F:
// unknown keyword K" within a macro, else "*Error* Unknown keyword K") and
// does nothing else; values are checked as for a macro line.
void vok_run_cmd(const char *keyword, const char *t1, const char *t2, const char *t3,
                 const char *t4, const char *t5);
// Judges one macro line as the interpreter would read and run it, and runs
// nothing: a text holding newlines is the lines a macro file would make of
// it, and a line's closing "\r" is dropped. The same error as the run's,
// without "Line N of macro F: ", for an unknown keyword, too many values, a
// number that does not parse or fit, a value its limit refuses or RUN_MACRO
// without a name; a line too long is named by its text. A value the state
// would clamp or replace passes, unsaid (the run warns of it); so does a
// model number, whose limit hangs on the molecules the run will have
// opened, and a RUN_MACRO's file, which is not looked for. 1 when every
// line would run, 0 after an error.
int vok_check_line(const char *text);
// Runs the macro stack until it is empty (at once when no macro runs).
// With echo set, each line of the outermost macro is printed as ">> LINE"
// before it runs.
void execute_command_stream(int echo);
// Starts a macro from outside the interpreter: records "RUN_MACRO name",
// finds the file (the name itself when it is "-", has a directory or exists;
// else in VOK_MACROS, $VOK_ROOT/examples, $VOK_ROOT/macros), lists it and
// runs it to its end; "-" reads standard input with echo. 1 when it ran, 0
// after an error (the file cannot be opened, or 20 macros already run).
int vok_run_macro(const char *name);
// The start-up macro: VOK_STARTUP, else $VOK_ROOT/data/startup_v5.mac. Runs
// it unlisted; a file that cannot be opened is reported and start-up goes
// on. 1 when it ran, else 0.
int vok_run_startup(void);
// That macro's path (vok_make_path's static text); null after an error when
// it is longer than 256 characters.
const char *vok_startup_path(void);
// 1 while a macro runs, else 0.
int vok_macro_running(void);

// Learning on: an empty lesson buffer (emptied when it exists).
void vok_open_cmd(void);
// Records one line (printf-style, whole however long: a line longer than a
// macro line may be is warned about, as it will not replay) while learning
// is on and no macro runs; otherwise does nothing.
void vok_write_cmd(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Writes the lesson to path (mode 0644) and empties the buffer; learning
// stays on. A file that cannot be written is a warning naming it, and the
// lesson is kept for another try. With nothing learnt: "Nothing learnt to
// save.\n". 1 when saved, else 0.
int vok_save_cmd(const char *path);
// Learning off: the buffer is freed.
void vok_close_cmd(void);
// 1 while learning is on, else 0.
int vok_query_cmd(void);
// 1 while a line would be recorded: learning is on and no macro runs.
int vok_recording(void);
// While recording, warns when a text value of the keyword's line (kind 's'
// or 'r') would not read back as given: a "#", a control character, a
// blank inside a one-word value, or blanks at the ends.
void vok_check_recorded_text(const char *keyword, char kind, const char *text);
// The lesson text so far (null when learning is off).
const char *vok_lesson_text(void);
