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
    // The start-up opens the molecules; the user starts once they show.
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
  // The window takes its size in the start-up, and a frame may still come
  // at the old one: the picture is read once two frames agree.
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

// A docking macro given with -e runs in the start-up, and the job lets
// events through while it runs: the frames drawn meanwhile start no second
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

namespace {

// Waits until the window is unmapped or destroyed (false if the program
// ended first).
bool wait_gone(gui_run &run, Window w) {
  XEvent e;
  while (run.next_event(&e))
    if ((e.type == UnmapNotify && e.xunmap.window == w) || (e.type == DestroyNotify && e.xdestroywindow.window == w))
      return true;
  return false;
}

}  // namespace

// FLTK squeezed the menu bar with the window: after RESIZE_WINDOW 480 460 it
// ended inside "Macros", and "Help" was drawn outside it, where a click did
// nothing; at the window's minimum size (415 x 440) "Graphics" was cut off.
// Each title, clicked where it is drawn, opens its own menu below it (the
// menu's left edge under the title), with the "Messages" button in the row
// and without it; Escape closes the menu again.
TEST(GuiRun, EveryMenuTitleOpensItsMenuInASmallWindow) {
  const struct {
    const char *name;
    bool messages;       // messages to the message window: the button in the row
    bool by_macro;       // RESIZE_WINDOW in a start-up macro, else the user's resize
    int width, height;  // the main window's
  } kCases[] = {
      {"RESIZE_WINDOW 480 460, Messages button", true, true, 480 + 68, 460 + 68},
      {"minimum size, Messages button", true, false, 415, 440},
      {"RESIZE_WINDOW 480 460", false, true, 480 + 68, 460 + 68},
      {"minimum size", false, false, 415, 440},
  };
  const std::vector<std::string> kTitles = {"File", "Controls", "Graphics", "Macros", "Help"};
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    gui_run run;
    ASSERT_TRUE(run.start_server()) << "no Xvfb";
    std::vector<std::string> args = {"-gui", c.messages ? "-messages" : "-nomessages"};
    if (c.by_macro) args.insert(args.end(), {"-e", scratch_file("small.mac", "RESIZE_WINDOW 480 460\n")});
    ASSERT_TRUE(run.launch(args));
    // The message window maps beside the main one, in either order: no
    // later window is taken for a menu.
    Window main = 0, monitor = 0;
    for (XEvent e; (!main || (c.messages && !monitor)) && run.next_event(&e);) {
      if (e.type != MapNotify) continue;
      std::string title = run.title(e.xmap.window);
      if (title == "Vok 5.1") main = e.xmap.window;
      if (title == "Vok Messages") monitor = e.xmap.window;
    }
    ASSERT_NE(main, 0u) << run.out;
    // The message window opens over the main window: the user puts the two
    // side by side, the main one in the top left corner (and takes it down
    // to the minimum size by its corner).
    Display *dpy = run.server.dpy;
    Window view = run.wait_view(main);
    if (monitor) {
      XWindowAttributes m;
      XGetWindowAttributes(dpy, monitor, &m);
      XMoveWindow(dpy, monitor, WidthOfScreen(DefaultScreenOfDisplay(dpy)) - m.width,
                  HeightOfScreen(DefaultScreenOfDisplay(dpy)) - m.height);
    }
    if (c.by_macro)
      XMoveWindow(dpy, main, 0, 0);
    else
      XMoveResizeWindow(dpy, main, 0, 0, (unsigned)c.width, (unsigned)c.height);
    XSync(dpy, False);
    // The view follows the window once the program has laid it out anew
    // (wait_view watches it, so a change after this look is reported).
    int view_w = 0, view_h = 0;
    run.size_of(view, &view_w, &view_h);
    if (view_w != c.width - 68 || view_h != c.height - 68) {
      ASSERT_TRUE(run.wait_resized(view, c.width - 68, c.height - 68)) << run.out;
    }
    const menu_titles &titles = main_titles(run);
    int main_x, main_y;
    Window child;
    XTranslateCoordinates(run.server.dpy, main, DefaultRootWindow(run.server.dpy), 0, 0, &main_x, &main_y, &child);
    for (size_t i = 0; i < kTitles.size(); i++) {
      SCOPED_TRACE(kTitles[i]);
      int centre = titles.centre_of(kTitles[i]);
      ASSERT_LT(centre, c.width - 32) << "the title lies outside the window";
      run.click(main, centre, titles.bar_y + titles.bar_h / 2);
      Window popup = run.wait_any_mapped();
      ASSERT_NE(popup, 0u) << "no menu opened\n" << run.out;
      XWindowAttributes a;
      XGetWindowAttributes(run.server.dpy, popup, &a);
      // Between this title's centre and the previous title's.
      int previous = i ? titles.centre_of(kTitles[i - 1]) : titles.bar_x;
      EXPECT_GT(a.x - main_x, previous) << "another title's menu";
      EXPECT_LE(a.x - main_x, centre) << "another title's menu";
      run.key(XK_Escape);
      ASSERT_TRUE(wait_gone(run, popup)) << run.out;
    }
    run.close_window(main);
    EXPECT_EQ(run.finish(), 0) << run.out;
    run.stop();
  }
}
