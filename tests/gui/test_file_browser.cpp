// The file selection panel, built under a private X server and driven by
// setting its widgets and calling them back as a click or key would.
#include <gtest/gtest.h>  // before X11

#include "../runtime/vok_capture.h"
#include "vok_cmd.h"
#include "vok_file_browser.h"
#include "vok_gl_server.h"
#include "vok_gui_shims.h"
#include "vok_state.h"
#include "vok_test_util.h"
#include "vok_text.h"
#include "vok_widgets.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_File_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/x.H>

#include <cstring>
#include <string>
#include <vector>

namespace {

gl_server server;
std::vector<std::pair<std::string, std::string>> opened;  // (action, path)
bool ok_active_during_call = true;

void remember(const char *action, const char *path) {
  opened.push_back({action, path});
  ok_active_during_call = gui_fsb_widget(5)->active();
}

Fl_Input *input(int which) { return (Fl_Input *)gui_fsb_widget(which); }
Fl_File_Browser *list() { return (Fl_File_Browser *)gui_fsb_widget(3); }

class FileBrowser : public ::testing::Test {
protected:
  scratch_dir tree{"fsb"};
  char dir[GUI_PATH_BUFFER] = "";
  char pattern[GUI_PATH_BUFFER] = "*.pdb";

  static void SetUpTestSuite() {
    if (!server.start(64)) server.stop();
    if (server.dpy) {
      setenv("DISPLAY", server.display.c_str(), 1);
      fl_open_display();
    }
    gui_install_hooks();
  }
  static void TearDownTestSuite() { server.stop(); }
  void SetUp() override {
    ASSERT_NE(server.ctx, nullptr) << "no X server with GLX could be started";
    write_file(tree.path + "/a.pdb", "END\n");
    write_file(tree.path + "/b.txt", "text\n");
    mkdir((tree.path + "/2SNI").c_str(), 0755);
    write_file(tree.path + "/2SNI/rec.pdb", "END\n");
    str_copy(dir, tree.path.c_str(), GUI_PATH_BUFFER);
    opened.clear();
    fsb_set_sticky(0);
    gui_create_fsb("Receptor", dir, pattern, remember);
  }
  std::vector<std::string> lines() {
    std::vector<std::string> v;
    for (int i = 1; i <= list()->size(); i++) v.push_back(list()->text(i));
    return v;
  }
  bool listed(const std::string &name) {
    for (auto &l : lines())
      if (l == name) return true;
    return false;
  }
  void click(const std::string &name, int clicks) {
    for (int i = 1; i <= list()->size(); i++)
      if (name == list()->text(i)) {
        list()->select(i);
        Fl::event_clicks(clicks);
        list()->do_callback();
        return;
      }
    ADD_FAILURE() << name << " is not listed";
  }
  void type(int which, const char *text) {
    input(which)->value(text);
    input(which)->do_callback();
  }
};

}  // namespace

TEST_F(FileBrowser, ListsTheDirectoryThroughTheFilter) {
  EXPECT_STREQ(input(1)->value(), "*.pdb");
  EXPECT_EQ(std::string(input(2)->value()), tree.path);
  EXPECT_TRUE(listed("a.pdb"));
  EXPECT_TRUE(listed("2SNI/"));
  EXPECT_FALSE(listed("b.txt"));
  type(1, "");  // a cleared filter shows every file
  EXPECT_STREQ(pattern, "*");
  EXPECT_TRUE(listed("b.txt"));
}

TEST_F(FileBrowser, ClearingThePathListsTheCurrentDirectory) {
  type(2, "");
  EXPECT_STREQ(dir, ".");
  EXPECT_STREQ(input(2)->value(), ".");
  EXPECT_GT(list()->size(), 0);
}

TEST_F(FileBrowser, OneClickFillsFileAndTwoOpen) {
  click("a.pdb", 0);
  EXPECT_EQ(std::string(input(4)->value()), tree.path + "/a.pdb");
  EXPECT_TRUE(opened.empty());
  click("a.pdb", 1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].first, "Receptor");
  EXPECT_EQ(opened[0].second, tree.path + "/a.pdb");
  EXPECT_FALSE(gui_fsb_widget(7)->visible());  // dismissed first
}

TEST_F(FileBrowser, DirectoriesAreEnteredAndLeft) {
  click("2SNI/", 1);
  EXPECT_EQ(std::string(dir), tree.path + "/2SNI");
  EXPECT_EQ(std::string(input(2)->value()), tree.path + "/2SNI");
  EXPECT_TRUE(listed("rec.pdb"));
  EXPECT_STREQ(input(4)->value(), "");
  click("../", 1);
  EXPECT_EQ(std::string(dir), tree.path);
  EXPECT_TRUE(opened.empty());
}

TEST_F(FileBrowser, TypedNamesJoinTheDirectoryUnlessAbsolute) {
  type(4, "");
  EXPECT_TRUE(opened.empty());
  type(4, "new.pdb");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].second, tree.path + "/new.pdb");
  gui_create_fsb("Ligand", dir, pattern, remember);
  type(4, "/elsewhere/lig.pdb");
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1].first, "Ligand");
  EXPECT_EQ(opened[1].second, "/elsewhere/lig.pdb");
}

TEST_F(FileBrowser, KeptPanelGreysOkWhileTheActionRunsAndStays) {
  Fl_Button *toggle = (Fl_Button *)gui_fsb_widget(0);
  toggle->value(1);
  {
    message_capture quiet;
    vok_open_cmd();
    toggle->do_callback();
    EXPECT_NE(std::string(vok_lesson_text()).find("sticky_fsb 1"), std::string::npos);
    vok_close_cmd();
  }
  click("a.pdb", 0);
  gui_fsb_widget(5)->do_callback();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_FALSE(ok_active_during_call);
  EXPECT_TRUE(gui_fsb_widget(5)->active());
  EXPECT_TRUE(gui_fsb_widget(7)->visible());
  fsb_set_sticky(0);
  EXPECT_EQ(toggle->value(), 0);
}

// A path longer than 256 characters is refused by name, never cut: cut, a
// typed folder listed another one, and a typed file name opened the file
// its first 256 characters named. The folder stays as it was and nothing
// opens.
TEST_F(FileBrowser, OverlongPathsAreRefusedWhole) {
  const std::string deep = "/" + std::string(300, 'd');
  message_capture said;
  type(2, deep.c_str());
  EXPECT_EQ(std::string(dir), tree.path);
  EXPECT_EQ(std::string(input(2)->value()), tree.path);
  EXPECT_EQ(said.text(), "*Error* Path name longer than 256 characters refused: " + deep + "\n");
  said.clear();
  const std::string name(256 - tree.path.size(), 'n');  // the joined path: 257 characters
  type(4, name.c_str());
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(said.text(),
            "*Error* Path name longer than 256 characters refused: " + tree.path + "/" + name + "\n");
}

// Paths keep every byte: a folder named in UTF-8 is entered from the list,
// and a file in it opens by a double click or by its name typed into
// "File".
TEST_F(FileBrowser, Utf8FolderNamesKeepTheirBytes) {
  const std::string folder = "Donn\xc3\xa9" "es";
  mkdir((tree.path + "/" + folder).c_str(), 0755);
  write_file(tree.path + "/" + folder + "/lig.pdb", "END\n");
  gui_create_fsb("Receptor", dir, pattern, remember);
  click(folder + "/", 1);
  EXPECT_EQ(std::string(dir), tree.path + "/" + folder);
  EXPECT_EQ(std::string(input(2)->value()), tree.path + "/" + folder);
  click("lig.pdb", 1);
  type(4, "typed.pdb");
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].second, tree.path + "/" + folder + "/lig.pdb");
  EXPECT_EQ(opened[1].second, tree.path + "/" + folder + "/typed.pdb");
  // 255 ASCII bytes and an "é" across byte 256: refused whole, not cut
  // before the "é".
  std::string at_cut = "/" + std::string(254, 'd') + "\xc3\xa9";
  message_capture said;
  type(2, at_cut.c_str());
  EXPECT_EQ(std::string(dir), tree.path + "/" + folder);
}
