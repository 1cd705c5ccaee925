// "Save Docking Range".
#include "vok_range_panel.h"

#include "vok_display.h"
#include "vok_log.h"
#include "vok_post.h"
#include "vok_state.h"
#include "vok_widgets.h"

#include <FL/Fl_Group.H>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

enum { TEXT_MAX = 256, DIGITS = 0, PREFIX = 1, EXTENSION = 2, DIRECTORY = 3 };

gui_panel *panel = nullptr;
gui_input *first_in = nullptr, *last_in = nullptr, *prefix_in = nullptr, *ext_in = nullptr, *dir_in = nullptr;
int multi_set = 0;

// Printable characters from '!' to '~', less those that would break the
// file name the field is part of.
bool allowed(int kind, unsigned char c) {
  if (kind == DIGITS) return c >= '0' && c <= '9';
  if (c < '!' || c > '~') return false;
  static const char *const kBanned[] = {nullptr, ",./\\?*%", "./\\?*%", "?*%"};
  return !strchr(kBanned[kind], c);
}

// The input shows its text cut at the first character it does not allow.
void check_cb(Fl_Widget *w, void *kind) {
  Fl_Input *in = (Fl_Input *)w;
  const char *text = in->value();
  if (!*text) return;
  int n = gui_range_clean_length((int)(long)kind, text);
  if (n < (int)strlen(text)) in->value(std::string(text, (size_t)n).c_str());
}

void multi_cb(Fl_Widget *w, void *) {
  multi_set = ((Fl_Button *)w)->value();
  post_int("UNIFY_MODELS", multi_set ? 1 : 0);
}

bool is_directory(const char *path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

void save_cb(Fl_Widget *, void *) {
  int first = atoi(first_in->value());
  if (first < 1) first = 1;
  int last = atoi(last_in->value());
  if (last < first) last = first;
  const char *dir = dir_in->value();
  if (!is_directory(dir)) {
    vok_err("Cannot Save: directory %s does not exist.\n", dir);
    return;
  }
  vok_update_state(kw("SAVE_RANGE"), first, last, dir, prefix_in->value(), ext_in->value());
}

void dismiss_cb(Fl_Widget *, void *) { panel->dismiss(); }

gui_input *field(const char *label, const char *value, const char *tip, long kind) {
  gui_input *in = new gui_input(label, check_cb);
  in->user_data((void *)kind);
  in->value(value);
  in->tooltip(tip);
  in->maximum_size(TEXT_MAX);
  in->when(FL_WHEN_CHANGED);
  return in;
}

void build(void) {
  const int w = 230, h = 234;
  panel = new gui_panel("Save Docking Range", w, h);
  Fl_Group *group = new Fl_Group(0, 0, w, h);
  first_in = field("First Orientation", "1", "solution number (integer)", DIGITS);
  last_in = field("Last Orientation", "100", "solution number (integer)", DIGITS);
  prefix_in = field("Prefix", "dock", "alphanumeric prefix (string)", PREFIX);
  ext_in = field("Extension", "pdb", "filename extension (string)", EXTENSION);
  dir_in = field("Directory", "./", "directory name (string)", DIRECTORY);
  gui_toggle *multi = new gui_toggle(10, panel->ypos(), " Unified Multi-Model File", multi_set, multi_cb);
  multi->tooltip("save as: multi-model or multi-file");
  int y = panel->ypos();
  gui_action *save = new gui_action(10, y, "Save", save_cb);
  save->tooltip("save to: <dir>/<prefix>NNNN.<ext>");
  group->end();
  gui_register_block(group);
  new gui_action(w - 10 - save->w(), y, "Dismiss", dismiss_cb);
  panel->end();
}

}  // namespace

int gui_range_clean_length(int kind, const char *text) {
  int n = 0;
  while (n < TEXT_MAX && text[n] && allowed(kind, (unsigned char)text[n])) n++;
  return n;
}

void gui_create_save(void) {
  if (!panel) build();
  panel->show();
}

void gui_install_range_panel(void) { gui_register_panel("Save Range", gui_create_save); }

Fl_Window *gui_range_panel(void) { return panel; }
