// The program with its window, run end to end on a private X server.
#include <gtest/gtest.h>  // before X11

#include "gui_run.h"
#include "vok_test_ipc.h"

#include <fstream>

#include <sys/sem.h>
#include <sys/shm.h>

namespace {

const std::string k2SNI = std::string(VOK_SOURCE_DIR) + "/examples/2SNI/2SNI_";

struct quit_case {
  const char *name;
  int how;  // 0 the Q key, 1 Escape, 2 the window manager's close
};

}  // namespace

// However the user leaves, the program ends with status 0 and its worker
// tasks take their semaphores and segments with them.
TEST(GuiRun, OpensTheWindowAndEveryWayOutEndsCleanly) {
  for (quit_case c : {quit_case{"Q", 0}, quit_case{"Escape", 1}, quit_case{"close", 2}}) {
    SCOPED_TRACE(c.name);
    gui_run run;
    ASSERT_TRUE(run.start_server()) << "no Xvfb";
    ASSERT_TRUE(run.launch({"-gui", "-nomessages", "-debug", "-ntask", "2", k2SNI + "r_u.pdb", k2SNI + "l_u.pdb"}));
    Window w = run.wait_mapped("Vok 5.1");
    ASSERT_NE(w, 0u) << run.out;
    int width, height;
    run.size_of(w, &width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    if (c.how == 2) {
      run.close_window(w);
    } else {
      run.move_to(w, 400, 300);  // focus follows the pointer into the view
      run.key(c.how ? XK_Escape : XK_q);
    }
    EXPECT_EQ(run.finish(), 0) << run.out;
    ipc_ids ids = named_ipc(run.out);
    ASSERT_GE(ids.sem, 0) << run.out;
    semid_ds sem_info;
    EXPECT_EQ(semctl(ids.sem, 0, IPC_STAT, &sem_info), -1);
    for (int id : ids.shm) {
      shmid_ds shm_info;
      EXPECT_EQ(shmctl(id, IPC_STAT, &shm_info), -1);
    }
    run.stop();
  }
}

TEST(GuiRun, AServerWithoutOpenGLEndsWithStatusOne) {
  gui_run run;
  ASSERT_TRUE(run.start_server({"-extension", "GLX"}));
  ASSERT_TRUE(run.launch({"-gui", "-nomessages"}));
  EXPECT_EQ(run.finish(), 1);
  EXPECT_NE(run.out.find("*Error* The X server does not seem to have OpenGL. Exiting."), std::string::npos)
      << run.out;
  run.stop();
}

// Xvfb offers no stereo visual: a stereo request opens on the plain one.
TEST(GuiRun, StereoRequestOpensOnThePlainVisual) {
  gui_run run;
  ASSERT_TRUE(run.start_server());
  std::string mac = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/vok_status_" +
                    std::to_string(getpid()) + ".mac";
  FILE *f = fopen(mac.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("print_info\nexit\n", f);
  fclose(f);
  ASSERT_TRUE(run.launch({"-gui", "-nomessages", "-stereo", "-e", mac}));
  EXPECT_EQ(run.finish(), 0);
  unlink(mac.c_str());
  EXPECT_NE(run.out.find("Double buffer:   True"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Stereo:          False"), std::string::npos);
  run.stop();
}

namespace {

// Opens a submenu of the menu bar and picks a row of it; a row that is a
// submenu itself opens that, and `sub_row` of `sub_rows` is picked there.
void pick_menu(gui_run &run, Window main, const menu_titles &titles, const std::string &title, int row, int rows,
               int sub_row = -1, int sub_rows = 0) {
  run.click(main, titles.centre_of(title), titles.bar_y + titles.bar_h / 2);
  Window popup = run.wait_any_mapped();
  ASSERT_NE(popup, 0u) << title;
  run.pick_row(popup, row, rows, sub_row < 0);
  if (sub_row < 0) return;
  Window sub = run.wait_any_mapped();
  ASSERT_NE(sub, 0u) << title << " submenu";
  run.pick_row(sub, sub_row, sub_rows);
}

void drag(gui_run &run, Window w, int b, int x0, int y0, int x1, int y1) {
  run.move_to(w, x0, y0);
  run.button(b, true);
  for (int k = 1; k <= 4; k++) run.move_to(w, x0 + (x1 - x0) * k / 4, y0 + (y1 - y0) * k / 4);
  run.button(b, false);
}

}  // namespace

// A lesson made with the menu, keys and mouse of the window: each gesture
// leaves the lines that replay it.
TEST(GuiRun, LessonMadeInTheWindowRecordsEachGesture) {
  gui_run run;
  ASSERT_TRUE(run.start_server());
  menu_titles titles;
  titles.measure(run.server.display, {"File", "Controls", "Graphics", "Macros", "Help"});
  std::string lesson = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/voklesson" +
                       std::to_string(getpid()) + ".mac";
  unlink(lesson.c_str());
  ASSERT_TRUE(run.launch({"-gui", "-nomessages", k2SNI + "r_u.pdb", k2SNI + "l_u.pdb"}));
  Window main = run.wait_mapped("Vok 5.1");
  ASSERT_NE(main, 0u) << run.out;
  // The first draw opens the molecules; the user starts once they show.
  ASSERT_TRUE(run.wait_output(">2SNI_l_u")) << run.out;
  pick_menu(run, main, titles, "Macros", 1, 4);  // Learn
  ASSERT_TRUE(run.wait_output("Learning on")) << run.out;
  run.move_to(main, 400, 300);
  run.key(XK_p);
  run.key(XK_p);
  drag(run, main, 1, 300, 300, 340, 320);  // translate
  drag(run, main, 3, 300, 300, 360, 280);  // rotate
  run.click(main, 420, 260);               // pick
  {
    KeyCode ctrl = XKeysymToKeycode(run.server.dpy, XK_Control_L);
    XTestFakeKeyEvent(run.server.dpy, ctrl, True, CurrentTime);
    run.click(main, 430, 270);  // Ctrl with the left button picks as button 2
    XTestFakeKeyEvent(run.server.dpy, ctrl, False, CurrentTime);
  }
  pick_menu(run, main, titles, "Graphics", 9, 11, 5, 7);  // Window > A5
  EXPECT_TRUE(run.wait_resized(main, 595 + 68, 420 + 68));
  pick_menu(run, main, titles, "Macros", 2, 4);          // Save
  Window browser = run.wait_mapped("Save Macro");
  ASSERT_NE(browser, 0u) << run.out;
  run.click(browser, 150, 422);  // the File input
  run.type(lesson);
  run.key(XK_Return);
  run.move_to(main, 400, 300);
  run.key(XK_q);
  EXPECT_EQ(run.finish(), 0) << run.out;
  std::string out = run.out;
  run.stop();
  std::ifstream in(lesson);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  unlink(lesson.c_str());
  auto count = [&](const std::string &prefix) {
    int n = 0;
    for (auto &l : lines) n += l.rfind(prefix, 0) == 0;
    return n;
  };
  auto index = [&](const std::string &prefix) {
    for (size_t i = 0; i < lines.size(); i++)
      if (lines[i].rfind(prefix, 0) == 0) return (int)i;
    return -1;
  };
  std::string all;
  for (auto &l : lines) all += l + "\n";
  EXPECT_EQ(index("projection_type 1") + 1, index("projection_type 0")) << all;
  EXPECT_EQ(count("translate "), 1) << all;
  EXPECT_LT(index("button_active 1"), index("translate ")) << all;
  EXPECT_EQ(count("rotate "), 1) << all;
  EXPECT_EQ(count("button_pick 1 "), 1) << all;
  EXPECT_EQ(count("button_pick 2 "), 1) << all;
  EXPECT_EQ(count("resize_window 595 420"), 1) << all << out;
  EXPECT_EQ(count("button_active 0"), 4) << all;
}

// A docking macro given with -e runs inside the first draw, and the job lets
// events through while it runs: the draw that asks for is not a second
// start-up, so the job runs once.
TEST(GuiRun, DockingMacroRunsOnce) {
  gui_run run;
  ASSERT_TRUE(run.start_server());
  const std::string pair = std::string(VOK_SOURCE_DIR) + "/examples/1PPE/1PPE_";
  std::string mac = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/vok_dock_" +
                    std::to_string(getpid()) + ".mac";
  FILE *f = fopen(mac.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fprintf(f,
          "OPEN_RECEPTOR %sr_b-matched.pdb\nOPEN_LIGAND %sl_b-matched.pdb\nDOCKING_MAIN_SCAN 0\n"
          "DOCKING_MAIN_SEARCH 6\nDOCKING_GRID_SIZE 1.2\nDOCKING_FFT_TYPE 1\nDOCKING_R12_RANGE 16\n"
          "DOCKING_R12_STEP 1.5\nDOCKING_R12_SUBSTEPS 0\nDOCKING_RECEPTOR_SAMPLES 12\n"
          "DOCKING_LIGAND_SAMPLES 12\nACTIVATE_DOCKING\nEXIT\n",
          pair.c_str(), pair.c_str());
  fclose(f);
  ASSERT_TRUE(run.launch({"-gui", "-nomessages", "-e", mac}));
  EXPECT_EQ(run.finish(), 0) << run.out;
  unlink(mac.c_str());
  size_t first = run.out.find("Clustering found");
  ASSERT_NE(first, std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Clustering found", first + 1), std::string::npos) << run.out;
  run.stop();
}

// A macro's BUTTON_PICK in the window picks through the view: zoomed far
// out, the receptor lies under the view's centre and its atom is reported.
TEST(GuiRun, MacroPickInTheWindowIdentifiesAnAtom) {
  gui_run run;
  ASSERT_TRUE(run.start_server());
  std::string mac = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/vok_pick_" +
                    std::to_string(getpid()) + ".mac";
  FILE *f = fopen(mac.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fprintf(f, "OPEN_RECEPTOR %sr_u.pdb\nZOOM_FACTOR 0.1\nPOINTER_MODE 3\nBUTTON_PICK 1 366 266\nEXIT\n", k2SNI.c_str());
  fclose(f);
  ASSERT_TRUE(run.launch({"-gui", "-nomessages", "-e", mac}));
  EXPECT_EQ(run.finish(), 0) << run.out;
  unlink(mac.c_str());
  size_t at = run.out.find("Receptor: ");
  ASSERT_NE(at, std::string::npos) << run.out;
  EXPECT_NE(run.out.find(" Q=", at), std::string::npos) << run.out;
  run.stop();
}
