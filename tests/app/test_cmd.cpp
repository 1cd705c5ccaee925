// The macro interpreter, the lesson buffer and the dispatcher's frame: lines
// of scratch macro files under $TMPDIR, read back through the settings they
// change, the messages they print and the lines a lesson records.
#include "vok_test_util.h"
#include "vok_test_states.h"
#include "app_fixture.h"
#include "vok_cmd.h"
#include "vok_log.h"
#include "vok_search_settings.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The process's scratch directory (scratch_file's), removed when the test
// program ends.
const std::string &work_dir() {
  static const std::string dir = std::filesystem::path(scratch_path("x")).parent_path().string();
  return dir;
}


std::string read_file(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int count_of(const std::string &text, const std::string &what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) n++;
  return n;
}

struct cmd_test : app_fixture {
  void TearDown() override {
    vok_close_cmd();
    app_fixture::TearDown();
  }
  // Runs the text as a macro file; what it printed.
  static std::string run_text(const std::string &text, const std::string &name = "lines.mac") {
    std::string path = scratch_file(name, text);
    message_capture out;
    vok_run_macro(path.c_str());
    return out.text();
  }
};

// One macro line and what it leaves: the field it sets and a text that the
// run prints (or must not print).
// A text a case expects, or none (null).
struct maybe_text {
  std::string text;
  bool set;
  maybe_text(const char *t) : text(t ? t : ""), set(t != nullptr) {}
  maybe_text(std::string t) : text(std::move(t)), set(true) {}
};

struct line_case {
  const char *name;
  std::string line;
  const int *field;
  int want;
  maybe_text says;
  const char *never;
};

TEST_F(cmd_test, MacroLinesTable) {
  const std::string long_path(150, 'p');
  const line_case cases[] = {
      {"keyword", "DOCKING_MAIN_SCAN 9", &ds.main_scan, 9, nullptr, "unknown keyword"},
      {"mixed case", "docking_Main_Scan 11", &ds.main_scan, 11, nullptr, "unknown keyword"},
      {"trailing comment", "DOCKING_MAIN_SCAN 7 # or 5", &ds.main_scan, 7, nullptr, nullptr},
      {"comment only", "# DOCKING_MAIN_SCAN 7", &ds.main_scan, 18, nullptr, "unknown keyword"},
      {"blank line", "", &ds.main_scan, 18, nullptr, "unknown keyword"},
      {"spaces around", "   DOCKING_MAIN_SCAN   6  ", &ds.main_scan, 6, nullptr, nullptr},
      {"missing number", "DOCKING_MAIN_SCAN", &ds.main_scan, 18,
       "*Error* Line 1 of macro " + work_dir() + "/lines.mac: DOCKING_MAIN_SCAN needs a whole "
       "number: the line is not run.\n", nullptr},
      {"not a number", "DOCKING_MAIN_SCAN abc", &ds.main_scan, 18,
       "DOCKING_MAIN_SCAN needs a whole number, not \"abc\"", nullptr},
      {"leading number", "DOCKING_MAIN_SCAN 12abc", &ds.main_scan, 18, "not \"12abc\"", nullptr},
      {"extra tokens refused", "DOCKING_MAIN_SCAN 8 9 10 11 12 13 14", &ds.main_scan, 18,
       "*Error* Line 1 of macro " + work_dir() + "/lines.mac: DOCKING_MAIN_SCAN takes 1 value, "
       "not 7: the line is not run.\n", nullptr},
      {"a value where none is taken", "CLOSE_ALL now\nDOCKING_MAIN_SCAN 3", &ds.main_scan, 3,
       "Line 1 of macro " + work_dir() + "/lines.mac: CLOSE_ALL takes 0 values, not 1", nullptr},
      {"the error names its line", "# one\nDOCKING_MAIN_SCAN 2 3", &ds.main_scan, 18,
       "Line 2 of macro ", nullptr},
      {"tab is no separator", "DOCKING_MAIN_SCAN\t9", &ds.main_scan, 18,
       "*Error* Line 1 of macro " + work_dir() + "/lines.mac: unknown keyword DOCKING_MAIN_SCAN\\t9\n", nullptr},
      {"unknown keyword", "FOO 1", &ds.main_scan, 18, "*Error* Line 1 of macro " + work_dir() + "/lines.mac: unknown keyword FOO\n",
       nullptr},
      {"windows line end", "DOCKING_MAIN_SEARCH 30\r", &ds.main_search, 30, nullptr,
       "unknown keyword"},
      {"no solutions kept is one", "MAX_DOCKING_SOLUTIONS 0", &ds.max_solutions, 1,
       "*Warning* Line 1 of macro " + work_dir() + "/lines.mac: MAX_DOCKING_SOLUTIONS 0 becomes 1",
       "*Error*"},
      {"symmetry out of range is none", "SAVE_SYMMETRY 7", &app.save_symmetry, 0,
       "*Warning* Line 1 of macro " + work_dir() + "/lines.mac: SAVE_SYMMETRY 7 becomes 0, since the "
       "value must lie within 0 to 2.\nStructures will be saved without symmetry transformations.\n",
       "*Error*"},
      {"symmetry element shares it", "SYMMETRY_ELEMENT 2", &app.save_symmetry, 2,
       "biological symmetry", nullptr},
      {"symmetry element out of range", "SYMMETRY_ELEMENT 5", &app.save_symmetry, 0,
       "Structures will be saved without symmetry transformations.\n", nullptr},
      {"open without a path", "OPEN_RECEPTOR", &molecule[0].loaded, 0, nullptr, nullptr},
      {"save range without values", "SAVE_RANGE", &ds.main_scan, 18,
       "SAVE_RANGE needs a whole number: the line is not run.\n", "no docking solutions"},
      {"picture in batch", "PRINT_PNG " + work_dir() + "/a.png", &ds.main_scan, 18,
       "there is no OpenGL view in batch mode. Run the macro with -gui", nullptr},
      {"long line refused", "PRINT_PS " + long_path + "\nDOCKING_MAIN_SCAN 4", &ds.main_scan, 4,
       "*Error* Line 1 of macro " + work_dir() + "/lines.mac: the line is longer than 131 "
       "characters: it is not run.\n", "Cannot write picture"},
      {"a line of 131 runs", "DOCKING_MAIN_SCAN 4" + std::string(112, ' '), &ds.main_scan, 4,
       nullptr, "*Error*"},
      {"a line of 132 does not", "DOCKING_MAIN_SCAN 4" + std::string(113, ' '), &ds.main_scan, 18,
       "longer than 131 characters", nullptr},
      {"run_macro without a name", "RUN_MACRO\nDOCKING_MAIN_SCAN 5", &ds.main_scan, 5,
       "Failed to open macro file", nullptr},
  };
  for (const line_case &c : cases) {
    vok_init_state();
    std::string out = run_text(c.line + "\n");
    EXPECT_EQ(*c.field, c.want) << c.name;
    if (c.says.set) {
      EXPECT_NE(out.find(c.says.text), std::string::npos) << c.name << "\n" << out;
    }
    if (c.never) {
      EXPECT_EQ(out.find(c.never), std::string::npos) << c.name << "\n" << out;
    }
  }
  EXPECT_FALSE(fopen((work_dir() + "/a.png").c_str(), "r")) << "no picture is written";
}

// A line over the length limit once ran cut at 131 characters, and wrote
// under the cut name: now nothing of it runs, and the run fails.
TEST_F(cmd_test, LongLineWritesNothing) {
  std::filesystem::create_directories(work_dir() + "/long");
  const std::string head = "SAVE_RECEPTOR " + work_dir() + "/long/";
  ASSERT_LT(head.size(), 120u);
  const std::string cut = work_dir() + "/long/" + std::string(131 - head.size(), 'q');
  const std::string line = "SAVE_RECEPTOR " + cut + "-whole.pdb";
  ASSERT_EQ(("SAVE_RECEPTOR " + cut).size(), 131u);
  int errors = vok_error_count();
  std::string out = run_text("OPEN_RECEPTOR " + k1PPE + "l_u.pdb\n" + line + "\n", "long.mac");
  ASSERT_EQ(molecule[0].loaded, 1) << out;
  EXPECT_FALSE(std::filesystem::exists(cut)) << out;
  EXPECT_FALSE(std::filesystem::exists(cut + "-whole.pdb")) << out;
  EXPECT_NE(out.find("Line 2 of macro " + work_dir() + "/long.mac: the line is longer"),
            std::string::npos) << out;
  EXPECT_EQ(vok_error_count(), errors + 1);
}

// A line judged ahead of its run (what vok -check does for a script that
// writes a macro) is refused in the words the run would use, without the
// macro's line, and nothing of it runs: no setting, file or macro. A value
// the run would clamp passes unsaid, and so does a model number, which the
// run judges against the molecules it will have opened (none are here).
TEST_F(cmd_test, JudgedLinesRunNothing) {
  const std::string sets = scratch_file("sets.mac", "DOCKING_MAIN_SCAN 9\n");
  const std::string rec = k1PPE + "r_u.pdb";
  const struct {
    const char *name;
    std::string line;
    int runs;
    std::string says;  // "" when nothing
  } cases[] = {
      {"a value within", "DOCKING_MAIN_SEARCH 20", 1, ""},
      {"a value the state makes its floor", "max_docking_solutions 0 # none kept", 1, ""},
      {"a model number", "DISPLAY_RECEPTOR_MODEL 3", 1, ""},
      {"a file to open", "OPEN_RECEPTOR " + rec, 1, ""},
      {"another macro", "RUN_MACRO " + sets, 1, ""},
      // A line is read as the run reads it: the "\r" of a "\r\n" line is
      // no part of its value, and a text holding a newline is two lines.
      {"a line ended in \\r\\n", "DOCKING_MAIN_SEARCH 20\r", 1, ""},
      {"two lines, the second refused", "SAVE_LIGAND a\nDOCKING_MAIN_SEARCH 250", 0,
       "*Error* DOCKING_MAIN_SEARCH 250 is refused"},
      {"RUN_MACRO without a name", "RUN_MACRO", 0, "** [RUN_MACRO needs a file name]\n"},
      {"a blank line", "  ", 1, ""},
      {"a value out of range", "DOCKING_MAIN_SEARCH 250", 0,
       "*Error* DOCKING_MAIN_SEARCH 250 is refused: the value must lie within 1 to 33. The setting "
       "is unchanged.\n"},
      {"the second value out of range", "MAKE_TM 8 0", 0, "*Error* MAKE_TM 0 is refused"},
      {"a number no double holds", "MOLECULE_SEPARATION 1e400", 0,
       "*Error* MOLECULE_SEPARATION needs a number, not \"1e400\": the line is not run.\n"},
      {"too many values", "DOCKING_MAIN_SCAN 4 5", 0,
       "*Error* DOCKING_MAIN_SCAN takes 1 value, not 2: the line is not run.\n"},
      {"an unknown keyword", "DOCKING_SPEED 3", 0, "*Error* Unknown keyword DOCKING_SPEED\n"},
      {"a line over 131 characters, named by its text", "OPEN_RECEPTOR " + std::string(120, 'p'), 0,
       "*Error* \"OPEN_RECEPTOR " + std::string(120, 'p') + "\": the line is longer than 131 characters: it is not run.\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    vok_init_state();
    const int search = ds.main_search, scan = ds.main_scan, kept = ds.max_solutions;
    message_capture out;
    EXPECT_EQ(vok_check_line(c.line.c_str()), c.runs);
    if (c.says.empty()) {
      EXPECT_EQ(out.text(), "");
    } else {
      EXPECT_NE(out.text().find(c.says), std::string::npos) << out.text();
    }
    EXPECT_EQ(ds.main_search, search);
    EXPECT_EQ(ds.main_scan, scan);
    EXPECT_EQ(ds.max_solutions, kept);
    EXPECT_EQ(molecule[0].loaded, 0);
  }
}

TEST_F(cmd_test, FileMacroIsListedAndNestedListingIsIndented) {
  scratch_file("inner_vok.mac", "DOCKING_MAIN_SEARCH 6\n");
  setenv("VOK_MACROS", work_dir().c_str(), 1);
  std::string out = run_text("DOCKING_MAIN_SCAN 4 # four\nRUN_MACRO inner_vok.mac\n", "outer.mac");
  unsetenv("VOK_MACROS");
  EXPECT_NE(out.find(">> DOCKING_MAIN_SCAN 4 # four\n>> RUN_MACRO inner_vok.mac\n>> .\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Running macro: " + work_dir() + "/inner_vok.mac\n"), std::string::npos)
      << "found through VOK_MACROS\n" << out;
  EXPECT_NE(out.find(">> >> DOCKING_MAIN_SEARCH 6\n>> >> .\n"), std::string::npos) << out;
  EXPECT_EQ(ds.main_scan, 4);
  EXPECT_EQ(ds.main_search, 6);
  EXPECT_EQ(vok_macro_running(), 0);
}

// Past the nesting limit the whole nest ends with one error: a macro that
// runs itself twice once ran a million times, each caller going on with
// its next line.
TEST_F(cmd_test, NestingPastTheLimitEndsTheWholeNest) {
  const std::string path = work_dir() + "/self.mac";
  const struct {
    const char *name;
    std::string text;
  } cases[] = {
      {"runs itself once", "RUN_MACRO " + path + "\nFOO\n"},
      {"runs itself twice", "RUN_MACRO " + path + "\nRUN_MACRO " + path + "\nFOO\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    int errors = vok_error_count();
    std::string out = run_text(c.text, "self.mac");
    EXPECT_EQ(count_of(out, "Running macro: "), VOK_MAX_MACROS);
    EXPECT_EQ(count_of(out, "*Error* Maximum number of macros loaded - "), 1) << out;
    EXPECT_NE(out.find("Maximum number of macros loaded - Line 1 of macro " + path + ": " + path +
                       " not run: every running macro stops.\n"),
              std::string::npos) << out;
    EXPECT_EQ(count_of(out, "unknown keyword"), 0) << "no caller goes on";
    EXPECT_EQ(vok_error_count(), errors + 1);
    EXPECT_EQ(vok_macro_running(), 0);
  }
  // The next macro runs as usual.
  run_text("DOCKING_MAIN_SCAN 6\n", "after.mac");
  EXPECT_EQ(ds.main_scan, 6);
}

TEST_F(cmd_test, MissingMacroFileIsAnError) {
  message_capture out;
  EXPECT_EQ(vok_run_macro((work_dir() + "/no_such.mac").c_str()), 0);
  EXPECT_NE(out.text().find("*Error* Failed to open macro file: "), std::string::npos);
  EXPECT_NE(out.text().find("No such file or directory"), std::string::npos);
}

TEST_F(cmd_test, StandardInputIsEchoed) {
  std::string path = scratch_file("stdin.mac", "DOCKING_MAIN_SCAN 8\nFOO\n");
  int saved = dup(0);
  int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  dup2(fd, 0);
  close(fd);
  std::string text;
  {
    message_capture out;
    EXPECT_EQ(vok_run_macro("-"), 1);
    text = out.text();
  }
  dup2(saved, 0);
  close(saved);
  EXPECT_NE(text.find("Reading commands from stdin ...\n"), std::string::npos);
  EXPECT_NE(text.find(">> DOCKING_MAIN_SCAN 8\n>> FOO\n*Error* Line 2 of macro stdin: unknown keyword FOO\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(ds.main_scan, 8);
}

// A macro read from a pipe cannot be read twice: it was listed, never run,
// and the run said nothing. It is now read once, listed, then run.
TEST_F(cmd_test, MacroFromAPipeIsListedThenRun) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  const std::string text = "DOCKING_MAIN_SCAN 7\nDOCKING_MAIN_SEARCH 30\n";
  ASSERT_EQ(write(p[1], text.data(), text.size()), (ssize_t)text.size());
  close(p[1]);
  std::string out;
  {
    message_capture capture;
    EXPECT_EQ(vok_run_macro(("/dev/fd/" + std::to_string(p[0])).c_str()), 1);
    out = capture.text();
  }
  close(p[0]);
  EXPECT_NE(out.find(">> DOCKING_MAIN_SCAN 7\n>> DOCKING_MAIN_SEARCH 30\n>> .\n"), std::string::npos)
      << out;
  EXPECT_EQ(ds.main_scan, 7);
  EXPECT_EQ(ds.main_search, 30);
  EXPECT_EQ(vok_macro_running(), 0);
}

// Control characters in a macro once went raw to the terminal (an escape
// sequence could clear it or recolour it): every echo of a line shows them
// as escapes, in a listing, in the echo of standard input and in the
// message about an unknown keyword.
TEST_F(cmd_test, ControlCharactersAreEchoedEscaped) {
  const std::string text = "DOCKING_MAIN_SCAN 7 # \x1b[2J\x07\x7f\nFOO\x1b[31m\n";
  std::string listed = run_text(text, "control.mac");
  std::string path = scratch_file("control_stdin.mac", text);
  int saved = dup(0);
  int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  dup2(fd, 0);
  close(fd);
  std::string echoed;
  {
    message_capture out;
    vok_run_macro("-");
    echoed = out.text();
  }
  dup2(saved, 0);
  close(saved);
  for (const std::string &out : {listed, echoed}) {
    EXPECT_EQ(out.find_first_of("\x1b\x07\x7f"), std::string::npos) << out;
    EXPECT_NE(out.find(">> DOCKING_MAIN_SCAN 7 # \\x1b[2J\\x07\\x7f\n"), std::string::npos) << out;
    EXPECT_NE(out.find("unknown keyword FOO\\x1b[31m\n"), std::string::npos) << out;
  }
  EXPECT_EQ(ds.main_scan, 7);
}

// A path runs to the end of the line, blanks and all: the reader once
// dropped everything after the first blank without a word, and wrote a file
// under the cut name. A line with a path among other values cannot say
// where the path ends, so extra words refuse it whole.
TEST_F(cmd_test, PathWithBlanksNamesTheFileWritten) {
  const std::string dir = work_dir() + "/sp dir";
  std::filesystem::create_directories(dir);
  scratch_file("sp dir/inner run.mac", "DOCKING_MAIN_SCAN 9\n");
  run_text("OPEN_RECEPTOR " + k1PPE + "r_u.pdb\nOPEN_LIGAND " + k1PPE + "l_u.pdb\n");
  ASSERT_EQ(molecule[1].loaded, 1);
  const struct {
    const char *name;
    std::string line;
    std::string written;  // must exist afterwards, "" for none
    std::string says;
  } cases[] = {
      {"a structure", "SAVE_RECEPTOR " + dir + "/r.pdb", dir + "/r.pdb", ""},
      {"blanks around, a comment", "SAVE_LIGAND   " + dir + "/l two.pdb   # the ligand",
       dir + "/l two.pdb", ""},
      {"a macro", "RUN_MACRO " + dir + "/inner run.mac", "",
       "Running macro: " + dir + "/inner run.mac\n"},
      {"a path among other values", "SAVE_RANGE 1 1 " + dir + " dock pdb", "",
       "*Error* Line 1 of macro " + work_dir() + "/lines.mac: SAVE_RANGE takes 5 values, not 6: "
       "the line is not run.\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    int errors = vok_error_count();
    std::string out = run_text(c.line + "\n");
    if (!c.written.empty()) {
      EXPECT_TRUE(std::filesystem::exists(c.written)) << out;
      EXPECT_EQ(vok_error_count(), errors) << out;
    } else {
      EXPECT_NE(out.find(c.says), std::string::npos) << out;
    }
    EXPECT_FALSE(std::filesystem::exists(work_dir() + "/sp")) << "written under the cut name";
  }
  EXPECT_EQ(ds.main_scan, 9);
}

TEST_F(cmd_test, StartupMacroFromVokStartup) {
  std::string path = scratch_file("start.mac", "DOCKING_MAIN_SCAN 13\n");
  setenv("VOK_STARTUP", path.c_str(), 1);
  {
    message_capture out;
    EXPECT_EQ(vok_run_startup(), 1);
    EXPECT_NE(out.text().find("Running VOK_STARTUP file: " + path), std::string::npos);
    EXPECT_EQ(out.text().find(">> "), std::string::npos) << "not listed";
  }
  EXPECT_EQ(ds.main_scan, 13);
  setenv("VOK_STARTUP", (work_dir() + "/none.mac").c_str(), 1);
  {
    message_capture out;
    EXPECT_EQ(vok_run_startup(), 0);
    EXPECT_NE(out.text().find("*Error* Failed to open VOK_STARTUP file: "), std::string::npos);
  }
  unsetenv("VOK_STARTUP");
  // The shipped start-up macro runs and changes nothing.
  vok_init_state();
  {
    message_capture out;
    EXPECT_EQ(vok_run_startup(), 1);
    EXPECT_EQ(out.text().find("unknown keyword"), std::string::npos) << out.text();
  }
  EXPECT_EQ(ds.main_scan, 18);
}

// ---------------------------------------------------------------------------
// Lessons

TEST_F(cmd_test, LessonRoundTripOfSettings) {
  message_capture quiet;
  vok_update_state(state_id("LEARNING_ON"));
  app.no_logo = 1;
  vok_update_state(state_id("DOCKING_MAIN_SCAN"), 9);
  vok_update_state(state_id("MAX_DOCKING_SOLUTIONS"), -4);
  vok_update_state(state_id("SAVE_SYMMETRY"), 2);
  vok_update_state(state_id("DOCKING_MAIN_SEARCH"), 30);
  vok_update_state(state_id("TRANSLATION_DRAG"), 0.5, -0.25);  // a translation drag of two events
  vok_update_state(state_id("TRANSLATION_DRAG"), 0.25, 0.5);
  vok_update_state(state_id("MATCHING_MAIN_SCAN"), 3);
  vok_update_state(state_id("FLUSH_UPDATES"));  // does nothing and records nothing
  vok_update_state(362, 1);  // out of range
  vok_update_state(-5, 1);
  const std::string want =
      "docking_main_scan 9\n"
      "max_docking_solutions 1\n"
      "save_symmetry 2\n"
      "docking_main_search 30\n"
      "translate 0.750 0.250\n"
      "matching_main_scan 3\n";
  ASSERT_TRUE(vok_lesson_text());
  EXPECT_EQ(vok_lesson_text(), want);
  umask(022);
  std::string path = work_dir() + "/lesson.mac";
  unlink(path.c_str());
  quiet.clear();
  vok_update_state(state_id("LEARNING_SAVE"), path.c_str());
  EXPECT_NE(quiet.text().find("Saved lesson to macro file: " + path), std::string::npos);
  EXPECT_EQ(read_file(path), want);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_STREQ(vok_lesson_text(), "") << "emptied after the save, learning still on";
  EXPECT_EQ(vok_query_cmd(), 1);

  vok_init_state();
  std::string replay = scratch_file("replay.mac", read_file(path));
  vok_run_macro(replay.c_str());
  EXPECT_EQ(ds.main_scan, 9);
  EXPECT_EQ(ds.max_solutions, 1);
  EXPECT_EQ(app.save_symmetry, 2);
  EXPECT_EQ(ds.main_search, 30);
  EXPECT_EQ(ss.main_scan, 3);
  EXPECT_EQ(vok_lesson_text(), "RUN_MACRO " + replay + "\n") << "a macro's own lines are not recorded";
}

TEST_F(cmd_test, FailedSaveKeepsTheLesson) {
  vok_open_cmd();
  vok_update_state(state_id("DOCKING_MAIN_SCAN"), 7);
  const char *bad[] = {"/nonexistent_vok_dir/lesson.mac", "/dev/full"};
  for (const char *path : bad) {
    message_capture out;
    EXPECT_EQ(vok_save_cmd(path), 0) << path;
    EXPECT_NE(out.text().find(std::string("*Warning* Failed to save macro file: ") + path),
              std::string::npos)
        << out.text();
    EXPECT_STREQ(vok_lesson_text(), "docking_main_scan 7\n") << path;
  }
  std::string good = work_dir() + "/kept.mac";
  message_capture out;
  EXPECT_EQ(vok_save_cmd(good.c_str()), 1);
  EXPECT_EQ(read_file(good), "docking_main_scan 7\n");
  out.clear();
  EXPECT_EQ(vok_save_cmd(good.c_str()), 0);
  EXPECT_EQ(out.text(), "Nothing learnt to save.\n");
}

TEST_F(cmd_test, LessonGrowsPastItsFirstPage) {
  vok_open_cmd();
  std::string want;
  for (int k = 0; k < 100; k++) {
    std::string line = std::to_string(k) + std::string(240, 'x');
    vok_write_cmd("%s", line.c_str());
    want += line.substr(0, 256) + "\n";
  }
  // Kept whole: cut, the line would replay as another command.
  std::string longest(400, 'y');
  vok_write_cmd("%s", longest.c_str());
  want += longest + "\n";
  EXPECT_EQ(vok_lesson_text(), want);
  vok_close_cmd();
  EXPECT_EQ(vok_query_cmd(), 0);
  vok_write_cmd("ignored");
  EXPECT_EQ(vok_lesson_text(), nullptr);
}

// A drag leaves one summary line when the next other state arrives. Button
// 1 dragged right by a quarter of the window turns a quarter turn about +y:
// Euler angles (0, pi/2, 0), however many events make up the drag.
TEST_F(cmd_test, DragSummaries) {
  struct drag_case {
    const char *name;
    int no_logo;
    int events;
    const char *want;
  };
  const drag_case cases[] = {
      {"one event", 1, 1, "rotate 0.0000 1.5708 0.0000\nzoom_factor "},
      {"two halves", 1, 2, "rotate 0.0000 1.5708 0.0000\nzoom_factor "},
      // Under the logo zoom does nothing either, so it leaves no line.
      {"logo showing", 2, 2, "rotate 0.0000 0.0000 0.0000\n"},
  };
  for (const drag_case &c : cases) {
    vok_open_cmd();
    app.no_logo = c.no_logo;
    for (int k = 0; k < c.events; k++) vok_update_state(state_id("CURSOR_ROTATION"), 1, 0.25 / c.events, 0.0);
    EXPECT_EQ(vok_lesson_text(), std::string()) << c.name << ": nothing while the drag is open";
    vok_update_state(state_id("ZOOM_FACTOR"), 2.0);
    std::string lesson = vok_lesson_text();
    if (c.no_logo == 2) EXPECT_EQ(lesson, c.want) << c.name;
    else EXPECT_EQ(lesson.substr(0, strlen(c.want)), c.want) << c.name;
    vok_close_cmd();
  }
  // RUN_MACRO from the window closes the drag first.
  std::string path = scratch_file("after_drag.mac", "DOCKING_MAIN_SCAN 2\n");
  message_capture quiet;
  vok_open_cmd();
  app.no_logo = 1;
  vok_update_state(state_id("TRANSLATION_DRAG"), 0.5, 0.0);
  vok_update_state(state_id("RUN_MACRO"), path.c_str());
  EXPECT_EQ(vok_lesson_text(), "translate 0.500 0.000\nRUN_MACRO " + path + "\n");
  EXPECT_EQ(ds.main_scan, 2);
}

TEST_F(cmd_test, StatesWithoutTheirWorkStillRecord) {
  message_capture quiet;
  vok_open_cmd();
  app.no_logo = 1;  // zoom needs the logo gone
  vok_update_state(state_id("ZOOM_FACTOR"), 3.5);
  vok_update_state(state_id("SAVE_RANGE"), 1, 3, "out", "dock", "pdb");    // nothing to save
  vok_update_state(state_id("DOCKING_ALPHA_SAMPLES"), 10);                 // fixed twist
  vok_update_state(state_id("MOLECULE_DISPLAY"), 2);                       // two lines
  vok_update_state(state_id("PRINT_PNG"), "x.png");                        // refused
  vok_update_state(state_id("PRINT_INFO"));                                // records nothing
  EXPECT_STREQ(vok_lesson_text(),
               "zoom_factor 3.5000\n"
               "save_range 1 3 out dock pdb\n"
               "docking_alpha_stepsize 5.60\n"
               "## molecule_display 2\ndisplay_skeleton 2\n"
               "print_png x.png\n");
}

// States that report: what each prints and the line it leaves in a lesson.
TEST_F(cmd_test, ReportingStatesTable) {
  struct report_case {
    const char *line;
    const char *says;
    const char *records;
  };
  const report_case cases[] = {
      {"SESSION_LOG 3", "Session logging is off. Log file is: ", "session_log 3\n"},
      {"SESSION_LOG 0", "Session logging off. Log file is: ", "session_log 0\n"},
      {"SMALL_MEMORY 4", "*Warning* SMALL_MEMORY is no longer used.\n", "small_memory 4\n"},
      {"TRIG_CACHE 1", "*Warning* TRIG_CACHE is obsolete.\n", ""},
      {"MEMORY_STATUS", "\nCurrent memory allocation:", "memory_status\n"},
      {"MEMORY_STATUS", "Memory high water mark:   ", "memory_status\n"},
      {"SAVE_SYMMETRY 1", "using crystal symmetry transformations.\n", "save_symmetry 1\n"},
      {"save_symmetry 0", "without symmetry transformations.\n", "save_symmetry 0\n"},
      {"save_symmetry -1", "*Warning* SAVE_SYMMETRY -1 becomes 0", "save_symmetry 0\n"},
  };
  for (const report_case &c : cases) {
    vok_open_cmd();
    std::string line = c.line;
    std::string keyword = line.substr(0, line.find(' '));
    std::string value = line.find(' ') == std::string::npos ? "" : line.substr(line.find(' ') + 1);
    message_capture out;
    vok_run_cmd(keyword.c_str(), value.empty() ? nullptr : value.c_str(), nullptr, nullptr,
                nullptr, nullptr);
    EXPECT_NE(out.text().find(c.says), std::string::npos) << c.line << "\n" << out.text();
    EXPECT_EQ(vok_lesson_text(), std::string(c.records)) << c.line;
  }
  EXPECT_EQ(vok_logger_status(), 0) << "SESSION_LOG 3 changed nothing";
}

// EXIT records its line before the program ends, so a lesson saved at exit
// holds it.
static std::string lesson_at_exit;
static void note_exit(void) { lesson_at_exit = vok_lesson_text() ? vok_lesson_text() : "(none)"; }

TEST_F(cmd_test, ExitRecordsBeforeItEnds) {
  void (*saved)(void) = gui_exit;
  gui_exit = note_exit;
  vok_open_cmd();
  vok_update_state(state_id("EXIT"));
  vok_update_state(state_id("KEY_Q"));
  gui_exit = saved;
  EXPECT_EQ(lesson_at_exit, "exit\nexit\n");
}

TEST_F(cmd_test, OpenAndCloseMolecules) {
  std::string out = run_text("OPEN_RECEPTOR " + k1PPE + "r_u.pdb\nOPEN_LIGAND " + k1PPE +
                             "l_u.pdb # the inhibitor\nCLOSE_LIGAND\n");
  EXPECT_EQ(molecule[0].loaded, 1) << out;
  EXPECT_EQ(molecule[1].loaded, 0);
  EXPECT_EQ(app.no_logo, 1);
  EXPECT_EQ(app.job_kind, 0);
  {
    message_capture quiet;
    vok_update_state(state_id("ACTIVATE_DOCKING"));  // without a ligand
    EXPECT_NE(quiet.text().find("Docking needs both a Receptor and a Ligand to be open."),
              std::string::npos);
  }
  run_text("CLOSE_ALL\n");
  EXPECT_EQ(molecule[0].loaded, 0);
}

// A text a state takes (a path, a residue list, a name) is held in fields
// of 256 characters; cut to fit, a path names another file. Whether it comes
// from a keyword, a panel or a lesson, a longer text is refused whole by
// every state that takes one, before anything is recorded or done, and the
// file its first 256 characters name is left alone.
TEST_F(cmd_test, TextsLongerThan256AreRefusedByEveryState) {
  const std::string folder = work_dir() + "/" + std::string(150, 'f');
  std::filesystem::create_directories(folder);
  const std::string text = folder + "/" + std::string(299 - folder.size(), 't');
  const std::string cut = text.substr(0, 256);
  ASSERT_TRUE(write_file(cut, "decoy\n"));
  std::vector<const vok_keyword *> rows;
  for (int i = 0; i < vok_n_keywords; i++) rows.push_back(&vok_keywords[i]);
  for (int i = 0; i < vok_n_unnamed_states; i++) rows.push_back(&vok_unnamed_states[i]);
  int texts = 0;
  vok_open_cmd();
  for (const vok_keyword *row : rows) {
    state_args a{};
    a.n = (int)strlen(row->kinds);
    for (int k = 0; k < a.n; k++) {
      a.kinds[k] = vok_arg_kind(row->kinds[k]);
      a.i[k] = 1, a.d[k] = 1.0, a.s[k] = text.c_str();
    }
    if (!strpbrk(row->kinds, "sr")) continue;
    texts++;
    const std::string word = row->keyword ? row->keyword : row->id == 152 ? "RUN_MACRO" : "";
    SCOPED_TRACE(word.empty() ? "state " + std::to_string(row->id) : word);
    message_capture out;
    vok_update_state_args(row->id, &a);
    EXPECT_EQ(out.text(), (word.empty() ? "*Error* A" : "*Error* " + word + ": a") +
                              " text longer than 256 characters is refused: " + text + "\n");
  }
  EXPECT_GT(texts, 40);
  EXPECT_STREQ(vok_lesson_text(), "") << "a refused state records nothing";
  EXPECT_EQ(slurp(cut), "decoy\n");
  EXPECT_FALSE(std::filesystem::exists(text));
}

// Every keyword finds its own row, ignoring case, and its kinds are ones
// the interpreter converts.
TEST(cmd_table, EveryKeywordFindsItsRow) {
  for (int k = 0; k < vok_n_keywords; k++) {
    const vok_keyword &row = vok_keywords[k];
    std::string lower = row.keyword;
    for (char &ch : lower) ch = (char)tolower(ch);
    EXPECT_EQ(vok_find_keyword(lower.c_str()), &row) << row.keyword;
    // A text to the end of the line is the keyword's only value.
    EXPECT_TRUE(strspn(row.kinds, "ids") == strlen(row.kinds) || strcmp(row.kinds, "r") == 0)
        << row.keyword;
    EXPECT_LE(strlen(row.kinds), (size_t)VOK_MAX_ARGS) << row.keyword;
    EXPECT_TRUE(row.id >= 0 && row.id < VOK_N_STATES) << row.keyword;
  }
  EXPECT_EQ(vok_find_keyword("ACTIVATE_SPIN")->id, 272);
  EXPECT_STREQ(vok_find_keyword("ACTIVATE_SPIN")->kinds, "idd");
  EXPECT_EQ(vok_find_keyword("RECEPTOR_ORIGIN")->id, 223);
  EXPECT_EQ(vok_find_keyword("R12_SAMPLES")->id, 205);
  EXPECT_EQ(vok_find_keyword("RUN_MACRO"), nullptr);
  EXPECT_EQ(vok_find_keyword(""), nullptr);
}

}  // namespace
