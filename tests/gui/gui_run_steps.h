// Steps of a user at the running program's window, for the end-to-end tests:
// the menu bar's titles measured once, a menu row picked, a drag, a lesson
// saved through the browser, the program's output waited for, the "R:"
// slider read, what an ended run left checked. Include gtest and gui_run.h
// first.
#pragma once

#include "vok_test_ipc.h"
#include "vok_test_util.h"
#include "../runtime/vok_child.h"

#include <sys/shm.h>

#include <iterator>
#include <map>
#include <regex>
#include <string>

const std::string k2SNI = std::string(VOK_SOURCE_DIR) + "/examples/2SNI/2SNI_";

// The 2SNI pair opened and set for a docking of some twenty seconds on two
// worker tasks, each of its 41 distances reported by a task as it starts
// it: long enough for the window to be used while it runs.
inline std::string long_job_settings(void) {
  return "OPEN_RECEPTOR " + k2SNI + "r_u.pdb\nOPEN_LIGAND " + k2SNI + "l_u.pdb\n" +
         "DOCKING_MAIN_SCAN 0\nDOCKING_GRID_SIZE 1.0\nDOCKING_FFT_TYPE 1\nDOCKING_R12_STEP 1.0\n"
         "DOCKING_R12_SUBSTEPS 0\nDOCKING_MAIN_SEARCH 16\nDOCKING_R12_RANGE 40\n"
         "DOCKING_RECEPTOR_SAMPLES 362\nDOCKING_LIGAND_SAMPLES 362\n";
}

// The menu bar's titles, measured on the first server the test process
// meets: FLTK keeps its first display, and the fonts are the same on every
// private server, so later runs reuse the measure rather than reopen.
inline const menu_titles &main_titles(gui_run &run) {
  static menu_titles titles;
  if (titles.labels.empty()) titles.measure(run.server.display, {"File", "Controls", "Graphics", "Macros", "Help"});
  return titles;
}

// Opens a submenu of the menu bar and picks a row of it; a row that is a
// submenu itself opens that, and `sub_row` of `sub_rows` is picked there.
inline void pick_menu(gui_run &run, Window main, const std::string &title, int row, int rows, int sub_row = -1,
                      int sub_rows = 0) {
  const menu_titles &titles = main_titles(run);
  run.click(main, titles.centre_of(title), titles.bar_y + titles.bar_h / 2);
  Window popup = run.wait_any_mapped();
  ASSERT_NE(popup, 0u) << title;
  run.pick_row(popup, row, rows, sub_row < 0);
  if (sub_row < 0) return;
  Window sub = run.wait_any_mapped();
  ASSERT_NE(sub, 0u) << title << " submenu";
  run.pick_row(sub, sub_row, sub_rows);
}

// A drag in four steps, released where the last step went.
inline void drag(gui_run &run, Window w, int b, int x0, int y0, int x1, int y1) {
  run.move_to(w, x0, y0);
  run.button(b, true);
  for (int k = 1; k <= 4; k++) run.move_to(w, x0 + (x1 - x0) * k / 4, y0 + (y1 - y0) * k / 4);
  run.button(b, false);
}

// Macros > Learn, and the word that learning has begun.
inline void start_learning(gui_run &run, Window main) {
  pick_menu(run, main, "Macros", 1, 4);
  ASSERT_TRUE(run.wait_output("Learning on")) << run.out;
}

// A menu row that opens the file browser titled `browser` (row `sub_row`
// of a submenu when given), the path typed into the browser's File and
// Enter.
inline void choose_file(gui_run &run, Window main, const std::string &title, int row, int rows, int sub_row,
                        int sub_rows, const std::string &browser_title, const std::string &path) {
  pick_menu(run, main, title, row, rows, sub_row, sub_rows);
  Window browser = run.wait_mapped(browser_title);
  ASSERT_NE(browser, 0u) << run.out;
  run.click(browser, 150, 422);  // the File input
  run.type(path);
  run.key(XK_Return);
}

// Macros > Save, the path typed into the browser's File and Enter.
inline void save_lesson(gui_run &run, Window main, const std::string &path) {
  choose_file(run, main, "Macros", 2, 4, -1, 0, "Save Macro", path);
}

// The lines of a text file.
inline std::vector<std::string> file_lines(const std::string &path) {
  std::vector<std::string> lines;
  std::istringstream in(slurp(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Lines that begin with prefix.
inline int count_prefix(const std::vector<std::string> &lines, const std::string &prefix) {
  int n = 0;
  for (auto &l : lines) n += l.rfind(prefix, 0) == 0;
  return n;
}

// Pictures of the view until one shows what `wanted` asks of it, at most
// `frames` of them: a frame asked for may follow frames asked for before,
// so a change shows in one of the next few. The last picture read.
template <class Want>
inline gui_run::shot grab_until(gui_run &run, Window main, Want wanted, int frames = 8) {
  gui_run::shot s;
  for (int k = 0; k < frames; k++)
    if (wanted(s = run.grab_view(main))) break;
  return s;
}

// The frames the program draws by itself after a user's action, until one
// shows what `wanted` asks of it, at most `frames` of them (a frame asked
// for before the action may come first). Call run.begin_frames(main)
// before the action. The last picture read: empty when the program drew
// no frame in time, so a redraw it never asked for fails the test.
template <class Want>
inline gui_run::shot next_frame_until(gui_run &run, Window main, Want wanted, int frames = 8) {
  gui_run::shot s;
  for (int k = 0; k < frames; k++) {
    s = run.next_frame(main);
    if (getenv("VOK_TEST_DEBUG")) fprintf(stderr, "frame %d: %s\n", k, s.rgb.empty() ? "none" : "drawn");
    if (s.rgb.empty() || wanted(s)) break;
  }
  return s;
}

// The program with the 2SNI pair and a start-up macro (none when empty),
// its main window mapped and the pair opened; 0 when it did not get there.
inline Window open_pair(gui_run &run, const std::string &macro_name, const std::string &macro) {
  if (!run.start_server()) return 0;
  std::vector<std::string> args = {"-gui", "-nomessages", k2SNI + "r_u.pdb", k2SNI + "l_u.pdb"};
  if (!macro.empty()) args.insert(args.end(), {"-e", scratch_file(macro_name, macro)});
  if (!run.launch(args)) return 0;
  Window main = run.wait_mapped("Vok 5.1");
  return main && run.wait_output(">2SNI_l_u") ? main : 0;
}

// Q over the view, as a user ends the program: it ends with 0.
inline void quit(gui_run &run, Window main) {
  run.move_to(main, 300, 200);
  run.key(XK_q);
  EXPECT_EQ(run.finish(), 0) << run.out;
  run.stop();
}

// Lines of the text that show one docking solution, as the table and each
// frame of a docking movie print it ("   1    3 001:001  -120.5 ...").
inline int solution_lines(const std::string &text) {
  static const std::regex line("(^|\n) *[0-9]+ +[0-9]+ [0-9]{3}:[0-9]{3}");
  return (int)std::distance(std::sregex_iterator(text.begin(), text.end(), line), std::sregex_iterator());
}

// Waits until the program's output passes the test `done` (false if the
// program ended first).
template <class Done>
inline bool wait_output_until(gui_run &run, Done done) {
  run.drain();
  while (!done(run.out)) {
    pollfd p[2] = {{run.out_fd, POLLIN, 0}, {run.pidfd, POLLIN, 0}};
    if (poll(p, 2, 120000) <= 0) return false;
    if (p[1].revents && !(p[0].revents & POLLIN)) return run.drain(), done(run.out);
    run.drain();
  }
  return true;
}

// The value the main window's "R:" slider shows, read from where its knob
// sits. The slider is 400 x 28 at (64, height - 30) of the main window, its
// value box the left 35 pixels; the knob, 17 pixels wide in the 361 inside
// the frame, moves 344 pixels over the bounds 0..100. The knob is what
// differs from the groove's row in a row above the groove.
inline double separation_slider(gui_run &run, Window main) {
  int width, height;
  run.size_of(main, &width, &height);
  const int x0 = 64 + 35 + 2, inside = 400 - 35 - 4, knob = 17, y = height - 30 + 2 + 4;
  XImage *image = XGetImage(run.server.dpy, main, x0, y, (unsigned)inside, 1, AllPlanes, ZPixmap);
  if (!image) return -1;
  // The groove's colour is the one most of the row has.
  std::map<unsigned long, int> counts;
  for (int x = 0; x < inside; x++) counts[XGetPixel(image, x, 0)]++;
  unsigned long groove = 0;
  int most = 0;
  for (auto &c : counts)
    if (c.second > most) most = c.second, groove = c.first;
  int left = -1, right = -1;
  for (int x = 0; x < inside; x++)
    if (XGetPixel(image, x, 0) != groove) {
      if (left < 0) left = x;
      right = x;
    }
  XDestroyImage(image);
  if (left < 0) return -1;
  return 100.0 * ((left + right) / 2.0 - (knob - 1) / 2.0) / (inside - knob);
}

// Waits until a pixel of the w x h area at (x0, y0) of the window passes
// `wanted` (a pixel value of the 24-bit screen). Woken by each frame the
// program draws into the window; false if the program ended first.
template <class Want>
inline bool wait_pixel_drawn(gui_run &run, Window window, int x0, int y0, int w, int h, Want wanted) {
  int damage_base, error_base;
  if (!XDamageQueryExtension(run.server.dpy, &damage_base, &error_base)) return false;
  Damage damage = XDamageCreate(run.server.dpy, window, XDamageReportNonEmpty);
  XSync(run.server.dpy, False);
  bool drawn = false;
  for (;;) {
    XImage *area = XGetImage(run.server.dpy, window, x0, y0, w, h, AllPlanes, ZPixmap);
    for (int j = 0; area && !drawn && j < h; j++)
      for (int i = 0; !drawn && i < w; i++) drawn = wanted(XGetPixel(area, i, j));
    if (area) XDestroyImage(area);
    if (drawn) break;
    XEvent e;
    do
      if (!run.next_event(&e)) return false;
    while (e.type != damage_base + XDamageNotify);
    XDamageSubtract(run.server.dpy, damage, None, None);
  }
  XDamageDestroy(run.server.dpy, damage);
  return true;
}

// Whether a window mapped above `main` overlaps the box (x, y, w, h) of
// the screen. Without a window manager every window is the root's child,
// and the root lists its children bottom first.
inline bool covered_above(gui_run &run, Window main, int x, int y, int w, int h) {
  Display *dpy = run.server.dpy;
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) return false;
  bool above = false, covered = false;
  for (unsigned i = 0; i < n && !covered; i++) {
    if (children[i] == main) {
      above = true;
      continue;
    }
    XWindowAttributes a;
    if (!above || !XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable) continue;
    int b = 2 * a.border_width;
    covered = a.x < x + w && x < a.x + a.width + b && a.y < y + h && y < a.y + a.height + b;
  }
  if (children) XFree(children);
  return covered;
}

// Waits until the main window's menu bar is live again, as it is once a job
// has ended (during one its titles are greyed): a title drawn in black
// rather than grey. The title read is the first that no window covers (a
// panel over the bar would give its own pixels there; the docking panel
// opens over "File"); false when all are covered.
inline bool wait_controls_live(gui_run &run, Window main, const menu_titles &titles) {
  Window child;
  int rx, ry;
  XTranslateCoordinates(run.server.dpy, main, DefaultRootWindow(run.server.dpy), 0, 0, &rx, &ry, &child);
  const int w = 24, y = titles.bar_y + 8, h = titles.bar_h - 16;
  for (const std::string &label : titles.labels) {
    int x = titles.centre_of(label) - w / 2;
    if (covered_above(run, main, rx + x, ry + y, w, h)) continue;
    return wait_pixel_drawn(run, main, x, y, w, h, [](unsigned long p) {
      return ((p >> 16) & 255) < 60 && ((p >> 8) & 255) < 60 && (p & 255) < 60;
    });
  }
  return false;
}

// The program, run with -debug, has ended: the semaphore set and segments
// it named in `out` are gone, and no worker task is left behind.
inline void expect_run_clean(const std::string &out) {
  ipc_ids ids = named_ipc(out);
  ASSERT_GE(ids.sem, 0) << out;
  EXPECT_TRUE(semaphore_set_gone(ids.sem)) << "semaphore set left";
  for (int id : ids.shm) {
    shmid_ds ds;
    EXPECT_EQ(shmctl(id, IPC_STAT, &ds), -1) << "segment " << id << " left";
  }
  std::set<pid_t> left = live_children_named("vok");
  EXPECT_TRUE(left.empty()) << left.size() << " worker task(s) outlived the program";
}

// Q pressed at (x, y) of the main window's view: the program ends with
// `status` (1 once a job of the run was aborted, a failure) and leaves
// nothing behind.
inline void quit_and_expect_clean(gui_run &run, Window main, int x, int y, int status) {
  run.move_to(main, x, y);
  run.key(XK_q);
  EXPECT_EQ(run.finish(), status) << run.out;
  expect_run_clean(run.out);
}
