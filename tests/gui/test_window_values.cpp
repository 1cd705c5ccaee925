// Everything the window posts is a line a macro may give: every item of the
// menu, and every control of the main window and of every panel at each of
// its choices, both ends of its range and both states of its switch, posts
// states; each state that carries numbers, written as its keyword's macro
// line, runs through the interpreter without being refused, and without
// an error or a failure of the run. Once the menu's "XL Window" posted
// RESIZE_WINDOW 0 0 (the screen's size), which the interpreter refused, so
// a macro could not do what the window does.
//
// The posts are caught on their way into the dispatcher: the test binary is
// linked with the dispatcher's two entry points wrapped (CMakeLists), so
// that while the walk goes on a post is only kept, and nothing it asks for
// (ending the program, starting a web browser, a job) happens.
#include "panel_fixture.h"  // gtest before X11

#include "vok_cache.h"
#include "vok_log.h"
#include "vok_test_util.h"
#include "vok_vm.h"

#include <FL/Fl_Browser_.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Input_.H>
#include <FL/Fl_Menu_Bar.H>

#include <cstdarg>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

// A post as the window made it; texts are copied, as the window's buffers
// change.
struct post {
  int id;
  state_args a;
  std::string text[VOK_MAX_ARGS];
};

bool catching = false;
std::vector<post> posts;

void keep(int id, const state_args *a) {
  post p{id, a ? *a : state_args{}, {}};
  for (int k = 0; k < p.a.n && k < VOK_MAX_ARGS; k++)
    if (p.a.kinds[k] == 's' && p.a.s[k]) p.text[k] = p.a.s[k];
  posts.push_back(p);
}

}  // namespace

// The wrapped entry points (their C++ names as the linker sees them).
extern "C" void __real__Z21vok_update_state_argsiPK10state_args(int id, const state_args *a);

extern "C" void __wrap__Z21vok_update_state_argsiPK10state_args(int id, const state_args *a) {
  if (catching) keep(id, a);
  else __real__Z21vok_update_state_argsiPK10state_args(id, a);
}

// The variadic form gathers its values by the row's kinds, as the
// dispatcher's own does, and goes on as the gathered form.
extern "C" void __wrap__Z16vok_update_stateiz(int id, ...) {
  state_args a{};
  va_list ap;
  va_start(ap, id);
  vok_state_gather(&a, id, ap);
  va_end(ap);
  __wrap__Z21vok_update_state_argsiPK10state_args(id, &a);
}

namespace {

// Whether a post carries numbers and no text: what the interpreter checks
// against the limits. A text (a path, a name) is checked where it is used.
bool numbers_only(const post &p) {
  bool any = false;
  for (int k = 0; k < p.a.n; k++) {
    if (p.a.kinds[k] == 's') return false;
    any = true;
  }
  return any;
}

// The macro line of a post, and its words as the interpreter takes them.
std::vector<std::string> words_of(const post &p, const vok_keyword *row) {
  std::vector<std::string> words = {row->keyword};
  for (int k = 0; k < p.a.n; k++) {
    char v[40];
    if (p.a.kinds[k] == 'i') snprintf(v, sizeof v, "%d", p.a.i[k]);
    else snprintf(v, sizeof v, "%.17g", p.a.d[k]);
    words.push_back(v);
  }
  return words;
}

// What a user does to each kind of control: every row of a choice, both
// ends of a slider, a switch off and on, a button pressed. Texts, lists and
// the menu bar (walked on its own) are left alone.
void work(Fl_Widget *w) {
  if (dynamic_cast<Fl_Input_ *>(w) || dynamic_cast<Fl_Browser_ *>(w) || dynamic_cast<Fl_Menu_Bar *>(w))
    return;
  if (Fl_Choice *c = dynamic_cast<Fl_Choice *>(w)) {
    for (int row = 0; c->menu() && row < c->size() && c->menu()[row].text; row++) {
      c->value(row);
      c->do_callback();
    }
  } else if (Fl_Valuator *v = dynamic_cast<Fl_Valuator *>(w)) {
    for (double end : {v->minimum(), v->maximum()}) {
      v->value(end);
      v->do_callback();
    }
  } else if (Fl_Button *b = dynamic_cast<Fl_Button *>(w)) {
    if (b->type() == FL_TOGGLE_BUTTON || b->type() == FL_RADIO_BUTTON) {
      for (int on : {0, 1}) {
        b->value(on);
        b->do_callback();
      }
    } else {
      b->do_callback();
    }
  }
}

// Every control of a group and of the groups inside it; a window inside
// (the OpenGL view) is a window of its own.
void work_all(Fl_Group *g) {
  std::vector<Fl_Widget *> children(g->array(), g->array() + g->children());
  for (Fl_Widget *w : children) {
    if (w->as_window()) continue;
    if (Fl_Group *inner = w->as_group(); inner && !dynamic_cast<Fl_Browser_ *>(w)) work_all(inner);
    else work(w);
  }
}

// A colour button pops up the colour map, which holds the program in a loop
// of its own until a colour is picked: this picks the one it offers, as
// Enter does, once the map has the pointer grabbed.
void pick_offered_colour(void *) {
  Fl_Window *map = Fl::grab();
  if (!map) return;
  Fl::e_keysym = FL_Enter;
  map->handle(FL_KEYBOARD);
}

// Every item of the menu bar that does something.
void pick_every_item(Fl_Menu_Bar *bar) {
  const Fl_Menu_Item *items = bar->menu();
  for (int i = 0; items && i < bar->size(); i++) {
    const Fl_Menu_Item &item = items[i];
    if (item.text && !item.submenu() && item.callback()) item.do_callback(bar);
  }
}

// The windows up now that have not been walked yet.
std::vector<Fl_Window *> new_windows(const std::set<Fl_Window *> &walked) {
  std::vector<Fl_Window *> found;
  for (Fl_Window *w = Fl::first_window(); w; w = Fl::next_window(w))
    if (!walked.count(w)) found.push_back(w);
  return found;
}

struct window_values : window_test {
  static void SetUpTestSuite() {
    // What the menu's Cache and Logging items ask for is there to be had.
    static scratch_dir cache("vok_walk_cache");
    setenv("VOK_CACHE", cache.path.c_str(), 1);
    window_test::SetUpTestSuite();
    message_capture quiet;
    vok_cache_probe();
    vok_logger_name(scratch_path("walk.log").c_str());
  }
};

}  // namespace

TEST_F(window_values, EveryValueTheWindowPostsIsOneAMacroMayGive) {
  Fl_Menu_Bar *bar = gui_menu_bar();
  ASSERT_NE(bar, nullptr);
  {
    message_capture quiet;
    catching = true;
    Fl::add_idle(pick_offered_colour);
    pick_every_item(bar);  // which opens the panels too
    panel_cb(nullptr, (void *)"Restraints");  // the one panel no menu item opens
    // Panels open others (the colour ramps, the restraints): until no new
    // window comes up.
    std::set<Fl_Window *> walked;
    for (std::vector<Fl_Window *> up = new_windows(walked); !up.empty(); up = new_windows(walked))
      for (Fl_Window *w : up) {
        walked.insert(w);
        work_all(w);
      }
    Fl::remove_idle(pick_offered_colour);
    catching = false;
    EXPECT_GT(walked.size(), 20u) << "the panels did not come up";
  }
  bool whole_screen = false;
  int replayed = 0;
  std::vector<std::string> refused;
  for (const post &p : posts) {
    if (!numbers_only(p)) continue;
    const vok_keyword *row = vok_state_row(p.id);
    if (!row) continue;  // an id that does nothing
    int errors = vok_error_count(), failures = vok_counted_failures();
    std::string line, said;
    {
      message_capture out;
      if (row->keyword) {
        std::vector<std::string> words = words_of(p, row);
        for (const std::string &w : words) line += (line.empty() ? "" : " ") + w;
        words.resize(VOK_MAX_ARGS + 1);
        auto at = [&](int k) { return words[k].empty() ? nullptr : words[k].c_str(); };
        vok_run_cmd(at(0), at(1), at(2), at(3), at(4), at(5));
      } else {
        // A state only the window posts: no macro line names it.
        line = "state " + std::to_string(p.id);
        __real__Z21vok_update_state_argsiPK10state_args(p.id, &p.a);
      }
      said = out.text();
    }
    replayed++;
    whole_screen = whole_screen || line == "RESIZE_WINDOW 0 0";
    if (vok_error_count() != errors || vok_counted_failures() != failures) refused.push_back(line + "\n" + said);
  }
  vok_vm_debug(0);
  EXPECT_TRUE(whole_screen) << "the walk never reached XL Window";
  EXPECT_GT(replayed, 200) << "the walk posted too little";
  for (const std::string &r : refused) ADD_FAILURE() << r;
}
