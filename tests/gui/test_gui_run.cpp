// The program with its window, run end to end on a private X server.
#include <gtest/gtest.h>  // before X11

#include "gui_run.h"
#include "gui_run_steps.h"
#include "vok_test_ipc.h"

#include <fstream>

#include <sys/sem.h>
#include <sys/shm.h>

namespace {

struct quit_case {
  const char *name;
  int how;  // 0 the Q key, 1 Escape, 2 the window manager's close, 3 File > Exit
};

}  // namespace

// The window opens with the molecules drawn in its view. However the user
// leaves, the program ends with status 0 and its worker tasks take their
// semaphores and segments with them.
TEST(GuiRun, OpensTheWindowAndEveryWayOutEndsCleanly) {
  for (quit_case c : {quit_case{"Q", 0}, quit_case{"Escape", 1}, quit_case{"close", 2}, quit_case{"File > Exit", 3}}) {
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
    ASSERT_TRUE(run.wait_output(">2SNI_l_u")) << run.out;
    // The start-up checks that the window installed every hook of the core.
    EXPECT_EQ(run.out.find("was never installed"), std::string::npos) << run.out;
    gui_run::shot view = run.grab_view(w);
    EXPECT_EQ(view.width, 732);
    EXPECT_EQ(view.height, 532);
    // The pair fills a good part of the view: far more than the stray
    // pixels of an empty scene.
    EXPECT_GT((long)view.width * view.height - view.background(), 5000) << "molecules not drawn";
    if (c.how == 2) {
      run.close_window(w);
    } else if (c.how == 3) {
      pick_menu(run, w, "File", 9, 10);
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

// Without OpenGL the program says so and ends before any window opens.
TEST(GuiRun, AServerWithoutOpenGLEndsWithStatusOne) {
  gui_run run;
  ASSERT_TRUE(run.start_server({"-extension", "GLX"}));
  ASSERT_TRUE(run.launch({"-gui", "-nomessages"}));
  EXPECT_EQ(run.finish(), 1);
  EXPECT_NE(run.out.find("*Error* The X server does not seem to have OpenGL. Exiting."), std::string::npos)
      << run.out;
  XSync(run.server.dpy, False);
  bool mapped = false;
  while (XPending(run.server.dpy)) {
    XEvent e;
    XNextEvent(run.server.dpy, &e);
    mapped = mapped || e.type == MapNotify;
  }
  EXPECT_FALSE(mapped) << "a window opened";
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


// A lesson made with the menu, keys and mouse of the window: each gesture
// leaves the lines that replay it, and the lesson replayed in a fresh run
// gives the view's size and picture back.
TEST(GuiRun, LessonMadeInTheWindowRecordsEachGestureAndReplays) {
  std::string lesson = scratch_path("window_lesson.mac");
  gui_run::shot made;
  {
    gui_run run;
    ASSERT_TRUE(run.start_server());
    ASSERT_TRUE(run.launch({"-gui", "-nomessages", k2SNI + "r_u.pdb", k2SNI + "l_u.pdb"}));
    Window main = run.wait_mapped("Vok 5.1");
    ASSERT_NE(main, 0u) << run.out;
    // The first draw opens the molecules; the user starts once they show.
    ASSERT_TRUE(run.wait_output(">2SNI_l_u")) << run.out;
    start_learning(run, main);
    run.move_to(main, 400, 300);
    run.key(XK_p);
    run.key(XK_p);
    // The picks come first: what they pick depends on the picture to the
    // pixel, which the moves below replay only to their printed precision.
    run.click(main, 420, 260);  // pick
    {
      KeyCode ctrl = XKeysymToKeycode(run.server.dpy, XK_Control_L);
      XTestFakeKeyEvent(run.server.dpy, ctrl, True, CurrentTime);
      run.click(main, 430, 270);  // Ctrl with the left button picks as button 2
      XTestFakeKeyEvent(run.server.dpy, ctrl, False, CurrentTime);
    }
    drag(run, main, 1, 300, 300, 340, 320);  // translate
    drag(run, main, 3, 300, 300, 360, 280);  // rotate
    pick_menu(run, main, "Graphics", 9, 11, 5, 7);  // Window > A5
    EXPECT_TRUE(run.wait_resized(main, 595 + 68, 420 + 68));
    save_lesson(run, main, lesson);
    made = run.grab_view(main);
    run.move_to(main, 400, 300);
    run.key(XK_q);
    EXPECT_EQ(run.finish(), 0) << run.out;
    run.stop();
  }
  std::vector<std::string> lines = file_lines(lesson);
  auto index = [&](const std::string &prefix) {
    for (size_t i = 0; i < lines.size(); i++)
      if (lines[i].rfind(prefix, 0) == 0) return (int)i;
    return -1;
  };
  std::string all;
  for (auto &l : lines) all += l + "\n";
  EXPECT_EQ(index("projection_type 1") + 1, index("projection_type 0")) << all;
  EXPECT_EQ(count_prefix(lines, "translate "), 1) << all;
  EXPECT_LT(index("button_active 1"), index("translate ")) << all;
  EXPECT_EQ(count_prefix(lines, "rotate "), 1) << all;
  EXPECT_EQ(count_prefix(lines, "button_pick 1 "), 1) << all;
  EXPECT_EQ(count_prefix(lines, "button_pick 2 "), 1) << all;
  EXPECT_EQ(count_prefix(lines, "resize_window 595 420"), 1) << all;
  EXPECT_EQ(count_prefix(lines, "button_active 0"), 4) << all;
  ASSERT_EQ(made.width, 595);
  ASSERT_EQ(made.height, 420);

  gui_run run;
  ASSERT_TRUE(run.start_server());
  ASSERT_TRUE(run.launch({"-gui", "-nomessages", k2SNI + "r_u.pdb", k2SNI + "l_u.pdb", "-e", lesson}));
  Window main = run.wait_mapped("Vok 5.1");
  ASSERT_NE(main, 0u) << run.out;
  ASSERT_TRUE(run.wait_resized(main, 595 + 68, 420 + 68)) << run.out;
  // The window takes its size inside the first draw, which goes on at the
  // old one: the picture is read once two frames agree.
  gui_run::shot replayed = run.grab_view(main);
  replayed = grab_until(run, main, [&](const gui_run::shot &s) {
    bool settled = scene_difference(s, replayed) == 0;
    replayed = s;
    return settled;
  });
  EXPECT_EQ(replayed.width, 595);
  EXPECT_EQ(replayed.height, 420);
  // The same scene drawn by the same renderer: the molecules cover the same
  // area and reach the same edges, within a few pixels of rounding.
  long drawn = (long)made.width * made.height - made.background();
  long again = (long)replayed.width * replayed.height - replayed.background();
  EXPECT_GT(drawn, 5000);
  EXPECT_NEAR(again, drawn, drawn / 50 + 20);
  std::array<int, 4> box = made.extents(), box_again = replayed.extents();
  for (int k = 0; k < 4; k++) EXPECT_NEAR(box_again[k], box[k], 3) << "edge " << k;
  run.move_to(main, 300, 200);
  run.key(XK_q);
  EXPECT_EQ(run.finish(), 0) << run.out;
  run.stop();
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
