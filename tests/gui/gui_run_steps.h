// Steps of a user at the running program's window, for the end-to-end tests:
// the menu bar's titles measured once, a menu row picked, a drag, a lesson
// saved through the browser. Include gtest and gui_run.h first.
#pragma once

#include "vok_test_util.h"

#include <iterator>
#include <regex>
#include <string>

const std::string k2SNI = std::string(VOK_SOURCE_DIR) + "/examples/2SNI/2SNI_";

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

// Macros > Save, the path typed into the browser's File and Enter.
inline void save_lesson(gui_run &run, Window main, const std::string &path) {
  pick_menu(run, main, "Macros", 2, 4);
  Window browser = run.wait_mapped("Save Macro");
  ASSERT_NE(browser, 0u) << run.out;
  run.click(browser, 150, 422);  // the File input
  run.type(path);
  run.key(XK_Return);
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

