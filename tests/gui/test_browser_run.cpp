// The file browser of the running program, driven with the mouse and keys
// on its private X server: paths keep their bytes from the list or the
// "File" input to the file opened.
#include <gtest/gtest.h>  // before X11

#include "gui_run.h"
#include "gui_run_steps.h"
#include "vok_widgets.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <string>
#include <sys/stat.h>

namespace {

// The browser's list as the program builds it, loaded here with the same
// font on the same server, to find where a name's row lies.
struct list_probe : gui_browser {
  list_probe() : gui_browser(10, 100, 300, 300, nullptr) {}
  // The centre of the row holding name, in the panel's coordinates; -1 when
  // the name is not listed.
  int row_centre(const std::string &dir, const std::string &name) {
    load(dir.c_str(), fl_numericsort);
    void *item = nullptr;
    for (int line = 1; line <= size(); line++)
      if (name == text(line)) item = find_line(line);
    int x, y, w, h, first = -1, last = -1;
    bbox(x, y, w, h);
    for (int at = y; at < y + h; at++)
      if (item && find_item(at) == item) {
        if (first < 0) first = at;
        last = at;
      }
    return first < 0 ? -1 : (first + last) / 2;
  }
};

// Waits until the program has drawn the browser's row at y (dark text in
// it): a click that comes before the browser's first draw is lost. Woken by
// each frame the program puts into the window; false if the program ended.
bool wait_row_drawn(gui_run &run, Window browser, int y) {
  return wait_pixel_drawn(run, browser, 12, y - 4, 280, 9,
                          [](unsigned long p) { return ((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255) < 200; });
}

// The program started with VOK_PDB naming `folder` (where the Open browsers
// start) and File > Open > Receptor's browser mapped; 0 if it did not get
// there. The main window in `main`.
Window open_receptor_browser(gui_run &run, const std::string &folder, Window *main) {
  setenv("VOK_PDB", folder.c_str(), 1);
  bool launched = run.start_server() && run.launch({"-gui", "-nomessages"});
  unsetenv("VOK_PDB");
  *main = launched ? run.wait_mapped("Vok 5.1") : 0;
  if (!*main) return 0;
  main_titles(run);  // FLTK's display here is the program's server
  pick_menu(run, *main, "File", 0, 10, 0, 6);  // Open > Receptor
  return run.wait_mapped("Open Receptor");
}

}  // namespace

// A receptor in a folder named in UTF-8 opens by a double click on its row:
// the path reaches the reader whole.
TEST(BrowserRun, FileInAUtf8FolderOpensFromTheList) {
  scratch_dir tree("browser_run");
  std::string folder = tree.path + "/Donn\xc3\xa9" "es";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  std::string pair = std::string(VOK_SOURCE_DIR) + "/examples/1PPE/1PPE_";
  ASSERT_TRUE(write_file(folder + "/lig.pdb", slurp(pair + "l_b-matched.pdb")));

  gui_run run;
  Window main, browser = open_receptor_browser(run, folder, &main);
  ASSERT_NE(browser, 0u) << run.out;
  list_probe probe;
  int y = probe.row_centre(folder, "lig.pdb");
  ASSERT_GT(y, 100);
  ASSERT_TRUE(wait_row_drawn(run, browser, y)) << run.out;
  run.click(browser, 150, y);
  run.click(browser, 150, y);
  ASSERT_TRUE(run.wait_output(">lig")) << run.out;
  EXPECT_NE(run.out.find("Opened PDB file: " + folder + "/lig.pdb"), std::string::npos) << run.out;

  EXPECT_EQ(run.out.find("*Error*"), std::string::npos) << run.out;
  run.move_to(main, 400, 300);
  run.key(XK_q);
  EXPECT_EQ(run.finish(), 0) << run.out;
  run.stop();
}

// A double click on a folder's row enters the folder and ends there: its
// second click lands on the new list's row under the pointer (here the
// inhibitor's file) and must not open it. The panel is kept up, so the test
// can go on to open the other file of the folder with a double click of its
// own, and see which files were opened.
TEST(BrowserRun, DoubleClickOnAFolderOpensNothingInside) {
  const std::string pair = std::string(VOK_SOURCE_DIR) + "/examples/1PPE/1PPE_";
  for (const char *name : {"1PPE", "Donn\xc3\xa9" "es"}) {
    SCOPED_TRACE(name);
    scratch_dir tree("browser_folder");
    std::string folder = tree.path + "/" + name;
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    for (const char *file : {"l_b-matched.pdb", "r_b-matched.pdb"})
      ASSERT_TRUE(write_file(folder + "/1PPE_" + file, slurp(pair + file)));

    gui_run run;
    Window main, browser = open_receptor_browser(run, tree.path, &main);
    ASSERT_NE(browser, 0u) << run.out;
    list_probe probe;
    int folder_y = probe.row_centre(tree.path, std::string(name) + "/");
    int ligand_y = probe.row_centre(folder, "1PPE_l_b-matched.pdb");
    int receptor_y = probe.row_centre(folder, "1PPE_r_b-matched.pdb");
    ASSERT_GT(folder_y, 100);
    ASSERT_EQ(ligand_y, folder_y);  // the second click's row in the folder
    ASSERT_GT(receptor_y, ligand_y);
    ASSERT_TRUE(wait_row_drawn(run, browser, folder_y)) << run.out;
    run.click(browser, 15, 15);  // Keep Panel Visible
    // The second click comes once the folder's list shows (its last row
    // drawn), well within a double click's time, as a user's does.
    run.click(browser, 150, folder_y);
    ASSERT_TRUE(wait_row_drawn(run, browser, receptor_y)) << run.out;
    run.click(browser, 150, folder_y);
    run.click(browser, 150, receptor_y);
    run.click(browser, 150, receptor_y);
    ASSERT_TRUE(run.wait_output("Opened PDB file: ")) << run.out;
    ASSERT_TRUE(run.wait_output(">1PPE_r_b-matched")) << run.out;
    EXPECT_NE(run.out.find("Opened PDB file: " + folder + "/1PPE_r_b-matched.pdb"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("1PPE_l_b-matched"), std::string::npos) << run.out;

    run.move_to(main, 400, 300);
    run.key(XK_q);
    EXPECT_EQ(run.finish(), 0) << run.out;
    run.stop();
  }
}

// A triple click on a folder's row, down into it or up by "../", changes
// folder once: the click that changes folder ends there, and the rest of
// the run of clicks lands on the new list, where it must not act (once the
// third click started afresh: it entered the folder under the pointer, or
// went up a second time). A name typed into "File" then opens from the
// folder reached.
TEST(BrowserRun, TripleClickOnAFolderChangesFolderOnce) {
  const struct {
    const char *name;
    const char *start;  // under the tree
    const char *row;    // the row clicked three times
  } kCases[] = {{"down", "", "A/"}, {"up", "/A/B", "../"}};
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    // tree: A/; A: B/, mid.pdb; B: B/ (so that B's row "B/" lies where
    // A's does, under the pointer of a third click that goes on down). Under
    // "../" each list holds two rows but A's.
    scratch_dir tree("browser_triple");
    std::string a = tree.path + "/A", b = a + "/B";
    for (const std::string &dir : {a, b, b + "/B"}) ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    ASSERT_TRUE(write_file(a + "/mid.pdb", slurp(std::string(VOK_SOURCE_DIR) + "/examples/1PPE/1PPE_l_b-matched.pdb")));
    std::string start = tree.path + c.start;

    gui_run run;
    Window main, browser = open_receptor_browser(run, start, &main);
    ASSERT_NE(browser, 0u) << run.out;
    list_probe probe;
    int row_y = probe.row_centre(start, c.row), third_y = probe.row_centre(a, "mid.pdb");
    ASSERT_GT(row_y, 100);
    ASSERT_GT(third_y, row_y);
    ASSERT_TRUE(wait_row_drawn(run, browser, row_y)) << run.out;
    // The second and third clicks come once A's list shows (its third row
    // drawn, a row the first folder has not), well within a double click's
    // time, as a user's do.
    run.click(browser, 150, row_y);
    ASSERT_TRUE(wait_row_drawn(run, browser, third_y)) << run.out;
    run.click(browser, 150, row_y);
    run.click(browser, 150, row_y);
    run.click(browser, 150, 422);  // the File input
    run.type("mid.pdb");
    run.key(XK_Return);
    ASSERT_TRUE(wait_output_until(run, [](const std::string &out) {
      return out.find("Opened PDB file: ") != std::string::npos || out.find("*Error*") != std::string::npos;
    })) << run.out;
    EXPECT_NE(run.out.find("Opened PDB file: " + a + "/mid.pdb"), std::string::npos) << run.out;

    run.move_to(main, 400, 300);
    run.key(XK_q);
    EXPECT_EQ(run.finish(), 0) << run.out;
    run.stop();
  }
}
