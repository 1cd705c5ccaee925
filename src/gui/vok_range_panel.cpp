// "Save Docking Range".
#include "vok_range_panel.h"

#include "vok_display.h"
#include "vok_log.h"
#include "vok_panel_state.h"
#include "vok_post.h"
#include "vok_state.h"
#include "vok_widgets.h"

#include <FL/Fl_Group.H>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

enum { TEXT_MAX = 256, DIGITS = 0, PREFIX = 1, EXTENSION = 2, DIRECTORY = 3 };

// One input of the panel: its label, first text, tooltip and checker, and
// where a cut left its text.
struct range_field {
  const char *label, *value, *tip;
  int kind;
  gui_input *input;
  int ended;         // the text was cut: what is typed after its end goes too
  std::string kept;  // the text as the cut left it
};

enum { FIRST, LAST, PREFIX_IN, EXTENSION_IN, DIRECTORY_IN, N_FIELDS };

range_field fields[N_FIELDS] = {
    {"First Orientation", "1", "solution number (integer)", DIGITS, nullptr, 0, ""},
    {"Last Orientation", "100", "solution number (integer)", DIGITS, nullptr, 0, ""},
    {"Prefix", "dock", "alphanumeric prefix (string)", PREFIX, nullptr, 0, ""},
    {"Extension", "pdb", "filename extension (string)", EXTENSION, nullptr, 0, ""},
    {"Directory", "./", "directory name (string)", DIRECTORY, nullptr, 0, ""},
};

gui_panel *panel = nullptr;
int multi_set = 0;

const char *text_of(int field) { return fields[field].input->value(); }

// Printable characters from '!' to '~', less those that would break the
// file name the field is part of.
bool allowed(int kind, unsigned char c) {
  if (kind == DIGITS) return c >= '0' && c <= '9';
  if (c < '!' || c > '~') return false;
  static const char *const kBanned[] = {nullptr, ",./\\?*%", "./\\?*%", "?*%"};
  return !strchr(kBanned[kind], c);
}

// The input shows its text cut at the first character it does not allow,
// and a cut text ends there: typing "my prefix" keeps "my", as a blank ends
// the word, rather than joining the words into "myprefix". Deleting back
// into the text, or a change inside it, lets typing go on; an empty text is
// left alone and never ends.
void check_cb(Fl_Widget *w, void *data) {
  range_field *f = (range_field *)data;
  Fl_Input *in = (Fl_Input *)w;
  std::string text = in->value();
  if (f->ended && text.size() >= f->kept.size() && text.compare(0, f->kept.size(), f->kept) == 0) {
    if (text.size() > f->kept.size()) in->value(f->kept.c_str());
    return;
  }
  f->ended = 0;
  size_t keep = (size_t)gui_range_clean_length(f->kind, text.c_str());
  if (text.empty() || keep >= text.size()) return;
  f->kept = text.substr(0, keep);
  f->ended = keep > 0;
  in->value(f->kept.c_str());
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
  int first = atoi(text_of(FIRST));
  if (first < 1) first = 1;
  int last = atoi(text_of(LAST));
  if (last < first) last = first;
  const char *dir = text_of(DIRECTORY_IN);
  if (!is_directory(dir)) {
    vok_err("Cannot Save: directory %s does not exist.\n", dir);
    return;
  }
  vok_update_state(kw("SAVE_RANGE"), first, last, dir, text_of(PREFIX_IN), text_of(EXTENSION_IN));
}

void dismiss_cb(Fl_Widget *, void *) { panel->dismiss(); }

void add_field(range_field *f, int x) {
  gui_input *in = new gui_input(x, panel->ypos(), f->label, check_cb);
  in->user_data(f);
  in->value(f->value);
  in->tooltip(f->tip);
  in->maximum_size(TEXT_MAX);
  in->when(FL_WHEN_CHANGED);
  f->input = in;
}

// The inputs keep their width and stand right of the widest label (labels
// sit 3 pixels left of their input); the panel grows from its usual 230
// pixels when the system's font needs more room than that leaves.
void build(void) {
  const int input_w = 120, h = 234, gap = 3;
  int label_w = 0;
  for (const range_field &f : fields) label_w = std::max(label_w, gui_label_width(f.label));
  const int x = std::max(230 - 10 - input_w, 10 + label_w + gap);
  const int w = x + input_w + 10;
  panel = new gui_panel("Save Docking Range", w, h);
  Fl_Group *group = new Fl_Group(0, 0, w, h);
  for (range_field &f : fields) add_field(&f, x);
  gui_toggle *multi = new gui_toggle(10, panel->ypos(), " Unified Multi-Model File", multi_set, multi_cb);
  multi->tooltip("save as: multi-model or multi-file");
  gui_show_state(multi, "UNIFY_MODELS");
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
