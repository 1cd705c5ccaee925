// "Save Docking Range" in-process: the checkers that clean each input as it
// is typed, the range and directory that "Save" posts, and the files it
// writes after a job.
#include "panel_fixture.h"  // gtest before X11

#include "label_layout.h"

#include "../app/app_fixture.h"
#include "vok_jobs.h"
#include "vok_range_panel.h"
#include "vok_test_util.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

enum { DIGITS, PREFIX, EXTENSION, DIRECTORY };

struct range_panel : panel_test {
  void SetUp() override {
    panel_test::SetUp();
    gui_create_save();
    set_text(widget("First Orientation"), "1");
    set_text(widget("Last Orientation"), "100");
    set_text(widget("Prefix"), "dock");
    set_text(widget("Extension"), "pdb");
    set_text(widget("Directory"), "./");
  }
  void TearDown() override {
    app.job_kind = 0;
    delete_docking_solutions(&docking);
    for (int i = 0; i < MOL_N_SLOTS; i++) close_molecule(&molecule[i]);
    for (int store = 1; store <= 3; store++) mol_close(store);
    panel_test::TearDown();
  }
  static Fl_Widget *widget(const char *label) { return find_widget(gui_range_panel(), label); }
  static std::string text(const char *label) { return ((Fl_Input *)widget(label))->value(); }
};

}  // namespace

// Each text is cut at its first character the field does not allow; blanks
// end every text.
TEST(RangeCheckers, CutAtTheFirstCharacterNotAllowed) {
  struct clean_case {
    const char *name;
    int kind;
    const char *text;
    int kept;
  } cases[] = {
      {"digits", DIGITS, "123", 3},          {"letter in a number", DIGITS, "1a2", 1},
      {"sign", DIGITS, "-5", 0},             {"word", PREFIX, "dock run", 4},
      {"dot in a prefix", PREFIX, "a.b", 1}, {"comma in a prefix", PREFIX, "a,b", 1},
      {"tab", PREFIX, "ab\tc", 2},           {"dot in an extension", EXTENSION, "p.db", 1},
      {"comma in an extension", EXTENSION, "p,db", 4},
      {"path", DIRECTORY, "../out/x_1", 10}, {"wild card", DIRECTORY, "out*", 3},
      {"percent", EXTENSION, "pd%b", 2},     {"non-ASCII", DIRECTORY, "caf\xc3\xa9", 3},
      {"empty", PREFIX, "", 0},
  };
  for (const clean_case &c : cases) EXPECT_EQ(gui_range_clean_length(c.kind, c.text), c.kept) << c.name;
  std::string longer(300, 'x');
  EXPECT_EQ(gui_range_clean_length(DIRECTORY, longer.c_str()), 256);
}

// Each keystroke is cleaned as it comes, and a text cut at a character the
// field refuses ends there: what is typed on after it goes too, so two
// words typed into Prefix leave the first one, not both run together.
// Deleting back into the text lets typing go on.
TEST_F(range_panel, TypingIsCleanedOnEveryKey) {
  const struct {
    const char *label;
    const char *keys;  // '\b' deletes the character before the cursor
    const char *kept;
  } cases[] = {
      {"First Orientation", "12a3", "12"},
      {"Prefix", "my prefix", "my"},
      {"Prefix", "run1", "run1"},
      {"Prefix", "ab.c\bxy", "axy"},
      {"Extension", " pdb", "pdb"},  // a cut to nothing does not end the text
      {"Directory", "out/run two", "out/run"},
  };
  for (const auto &c : cases) {
    Fl_Input *in = (Fl_Input *)widget(c.label);
    set_text(in, "");
    for (const char *k = c.keys; *k; k++) {
      if (*k == '\b') {
        in->position(in->size());
        in->cut(-1);
        in->do_callback();
      } else {
        type_key(in, *k);
      }
    }
    EXPECT_EQ(text(c.label), c.kept) << c.label << " typed \"" << c.keys << "\"";
  }
  set_text(widget("First Orientation"), "1a2");
  EXPECT_EQ(text("First Orientation"), "1");
  set_text(widget("Prefix"), "two words");
  EXPECT_EQ(text("Prefix"), "two");
  set_text(widget("Extension"), "");
  EXPECT_EQ(text("Extension"), "");
  EXPECT_TRUE(lesson_lines().empty()) << "typing posts nothing";
}

TEST_F(range_panel, SavePostsTheRangeRaisedToOne) {
  {
    message_capture quiet;  // no job: nothing to save
    press(widget("Save"));
    set_text(widget("First Orientation"), "0");
    set_text(widget("Last Orientation"), "-5");
    set_text(widget("Prefix"), "run");
    press(widget("Save"));
    set_text(widget("First Orientation"), "7");
    set_text(widget("Last Orientation"), "3");
    press(widget("Save"));
  }
  set_toggle(widget(" Unified Multi-Model File"), 1);
  set_toggle(widget(" Unified Multi-Model File"), 0);
  EXPECT_EQ(lesson_lines(), (std::vector<std::string>{"save_range 1 100 ./ dock pdb", "save_range 1 1 ./ run pdb",
                                                      "save_range 7 7 ./ run pdb", "unify_models 1",
                                                      "unify_models 0"}));
}

TEST_F(range_panel, MissingDirectoryIsReportedAndNothingPosted) {
  message_capture said;
  set_text(widget("Directory"), "nodir");
  press(widget("Save"));
  EXPECT_NE(said.text().find("*Error* Cannot Save: directory nodir does not exist.\n"), std::string::npos)
      << said.text();
  EXPECT_TRUE(lesson_lines().empty());
}

// After a job the range is written one file per solution, and each reads
// back as a structure.
TEST_F(range_panel, SavedFilesReadBackAfterAJob) {
  place_bound_pair(true);
  scratch_dir dir("vok_range_panel");
  {
    message_capture quiet;
    apply_clustering(1);
    set_text(widget("Directory"), dir.path.c_str());
    set_text(widget("Last Orientation"), "2");
    press(widget("Save"));
  }
  for (const char *name : {"/dock0001.pdb", "/dock0002.pdb"}) {
    std::string path = dir.path + name;
    message_capture quiet;
    EXPECT_EQ(open_molecule(&molecule[2], 2, 3, path.c_str()), 1) << path;
    EXPECT_TRUE(molecule[2].loaded) << path;
    close_molecule(&molecule[2]);
    mol_close(3);
  }
  std::ifstream third(dir.path + "/dock0003.pdb");
  EXPECT_FALSE(third.good());
}

TEST_F(range_panel, BlockedDuringAJobButDismiss) {
  post_block_mode(1);
  for (const char *label : {"First Orientation", "Directory", " Unified Multi-Model File", "Save"})
    EXPECT_FALSE(widget(label)->active_r()) << label;
  EXPECT_TRUE(widget("Dismiss")->active_r());
  post_block_mode(0);
}

TEST_F(range_panel, PanelOpensClosesAndReopensFromTheMenu) {
  expect_opens_closes_reopens("Save Range", gui_range_panel);
  gui_range_panel()->hide();
  button_cb(nullptr, (void *)"Save Range");
  EXPECT_TRUE(gui_range_panel()->visible());
}

// Every label shows whole inside the panel, clear of the inputs and buttons
// beside it, in whatever width the system's font gives it.
TEST_F(range_panel, EveryLabelShowsWhole) {
  EXPECT_EQ(label_faults(gui_range_panel()), std::vector<std::string>{});
}
