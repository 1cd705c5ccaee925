// The file selection panel.
#include "vok_file_browser.h"

#include "vok_path.h"
#include "vok_state.h"
#include "vok_text.h"
#include "vok_widgets.h"

#include <FL/Fl.H>
#include <FL/filename.H>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

const char *user_act = "";
gui_fsb_callback user_cb = nullptr;
char *user_dir = nullptr;  // the caller's buffers, GUI_PATH_BUFFER bytes
char *user_pat = nullptr;
char the_filename[GUI_PATH_BUFFER];
int gtog_value = 0;
// Whether the click that began the pointer's current run of clicks changed
// the folder: the rest of a double or triple click lands on the new list
// (on the row under the pointer, or on none when it comes before the list
// is laid out), which it was never aimed at, and must not act there.
int changed_folder = 0;

gui_panel *panel = nullptr;
gui_toggle *gtog = nullptr;
gui_input *gpat = nullptr, *gdir = nullptr, *gnam = nullptr;
gui_browser *gsel = nullptr;
gui_action *gok = nullptr, *gdismiss = nullptr;

int is_directory(const char *path) {
  struct stat st;
  return path && *path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

void reload(void) {
  gsel->clear();
  gsel->filter(user_pat);
  gsel->load(user_dir, fl_numericsort);
}

// Paths are kept byte for byte (a folder may be named in UTF-8), and whole:
// one too long for the buffers is refused by name, never cut, since a cut
// path names some other file or folder.

// The directory becomes `path`: "Path" shows it, the list reloads and "File"
// empties. A path too long to hold leaves the directory as it was.
void enter_directory(const char *path) {
  if (!path || !vok_path_fits(path)) return;
  str_copy_utf8(user_dir, path, GUI_PATH_BUFFER);
  gdir->value(user_dir);
  reload();
  gnam->value("");
}

// The caller's action, keeping the panel up (with OK greyed while the action
// runs, which may be a whole job) or dismissing it first.
void open_path(const char *path) {
  if (!path || !vok_path_fits(path)) return;
  str_copy_utf8(the_filename, path, GUI_PATH_BUFFER);
  if (gtog_value) {
    gok->deactivate();
    Fl::flush();
    if (user_cb) user_cb(user_act, the_filename);
    gok->activate();
    Fl::flush();
  } else {
    panel->dismiss();
    if (user_cb) user_cb(user_act, the_filename);
  }
}

void toggle_cb(Fl_Widget *w, void *) {
  gtog_value = ((Fl_Button *)w)->value() ? 1 : 0;
  vok_update_state(229, gtog_value);
}

void filter_cb(Fl_Widget *, void *) {
  str_copy_utf8(user_pat, gpat->value(), GUI_PATH_BUFFER);
  if (!*user_pat) strcpy(user_pat, "*");
  reload();
  gnam->value("");
}

void path_cb(Fl_Widget *, void *) {
  if (!vok_path_fits(gdir->value())) {
    gdir->value(user_dir);
    return;
  }
  str_copy_utf8(user_dir, gdir->value(), GUI_PATH_BUFFER);
  if (!*user_dir) {
    strcpy(user_dir, ".");
    gdir->value(user_dir);
  }
  if (is_directory(user_dir)) {
    reload();
    gnam->value("");
  }
}

// A name typed or picked: absolute when it starts with a separator, else in
// the directory.
void ok_cb(Fl_Widget *, void *) {
  const char *name = gnam->value();
  if (!name || !*name) return;
  if (name[0] == '/' || name[0] == '\\') {
    open_path(name);
    return;
  }
  // Joined whole, then held whole or refused.
  std::string path = std::string(user_dir) + vok_fileslash() + name;
  open_path(path.c_str());
}

// A click that changes folder, down into one or up by "../", ends there.
void enter_by_click(const char *dir) {
  enter_directory(dir);
  changed_folder = 1;
}

// A click of the same run as the one before it (FLTK counts a press close
// to the last one in place and time as the next click of a double or
// triple click); keys that move the selection are none.
bool continues_clicks(void) {
  int e = Fl::event();
  return (e == FL_PUSH || e == FL_RELEASE || e == FL_DRAG) && Fl::event_clicks() > 0;
}

void list_cb(Fl_Widget *, void *) {
  if (changed_folder && continues_clicks()) {
    gsel->deselect();
    return;
  }
  changed_folder = 0;
  int line = gsel->value();
  const char *text = line > 0 ? gsel->text(line) : nullptr;
  if (!text || !*text) return;
  size_t n = strlen(text);
  bool dir_entry = text[n - 1] == '/' || strcmp(text, "../") == 0;
  if (!dir_entry) {
    const char *joined = vok_catpath(user_dir, text);
    if (!joined) return;
    str_copy_utf8(the_filename, joined, GUI_PATH_BUFFER);
    if (is_directory(the_filename)) {
      char dir[GUI_PATH_BUFFER];
      str_copy_utf8(dir, the_filename, GUI_PATH_BUFFER);
      the_filename[0] = 0;
      enter_by_click(dir);
      return;
    }
    gnam->value(the_filename);
    if (Fl::event_clicks()) {
      Fl::event_clicks(0);
      open_path(the_filename);
    }
    return;
  }
  if (strcmp(text, "./") == 0) return;
  // The entry's trailing separator is not part of the name ("../" keeps its
  // own, which the join reads as the parent).
  char name[GUI_PATH_BUFFER];
  str_copy_utf8(name, text, GUI_PATH_BUFFER);
  if (strcmp(name, "../") != 0 && n > 1) name[strlen(name) - 1] = 0;
  const char *joined = vok_catpath(user_dir, name);
  if (!joined) return;
  char dir[GUI_PATH_BUFFER];
  str_copy_utf8(dir, joined, GUI_PATH_BUFFER);
  if (is_directory(dir)) enter_by_click(dir);
}

void dismiss_cb(Fl_Widget *, void *) { panel->dismiss(); }

void build(const char *title) {
  panel = new gui_panel(title, 320, 475);
  gtog = new gui_toggle(10, 10, "Keep Panel Visible", gtog_value, toggle_cb);
  gpat = new gui_input(40, 30, "Filter", filter_cb);
  gpat->tooltip("filename pattern");
  gpat->when(FL_WHEN_CHANGED);
  gdir = new gui_input(40, 65, 270, 25, "Path", path_cb);
  gdir->tooltip("directory pathname");
  gdir->when(FL_WHEN_CHANGED);
  gsel = new gui_browser(10, 100, 300, 300, list_cb);
  // A second click on the selected line must reach the callback too: it is
  // the double click that opens.
  gsel->when(FL_WHEN_RELEASE_ALWAYS);
  gnam = new gui_input(40, 410, 270, 25, "File", ok_cb);
  gnam->tooltip("selected filename");
  gnam->when(FL_WHEN_ENTER_KEY_ALWAYS);
  gok = new gui_action(10, 445, "OK", ok_cb);
  gdismiss = new gui_action(230, 445, "Dismiss", dismiss_cb);
  // Space that only grows when the panel is resized.
  new gui_box(0, 100, 10, 300);
  new gui_box(310, 100, 10, 300);
  new gui_box(10 + gok->w(), 445, 230 - 10 - gok->w(), 20);
  panel->resizable(gsel);
  panel->end();
  Fl_Widget *blockable[] = {gpat, gdir, gsel, gnam, gok};
  for (Fl_Widget *w : blockable) gui_register_block(w);
  panel->callback(dismiss_cb);
}

}  // namespace

void gui_create_fsb(const char *title, char *dir, char *pattern, gui_fsb_callback cb) {
  user_act = title ? title : "";
  user_dir = dir, user_pat = pattern, user_cb = cb;
  if (!*user_dir) str_copy_utf8(user_dir, vok_cwdname(), GUI_PATH_BUFFER);
  if (!panel) build(user_act);
  panel->copy_label(user_act);
  gpat->value(user_pat);
  gdir->value(user_dir);
  gnam->value("");
  reload();
  panel->show();
}

void fsb_set_sticky(int on) {
  gtog_value = on ? 1 : 0;
  if (gtog && gtog->value() != gtog_value) gtog->value(gtog_value);
}

Fl_Widget *gui_fsb_widget(int which) {
  Fl_Widget *parts[] = {gtog, gpat, gdir, gsel, gnam, gok, gdismiss, panel};
  return which >= 0 && which < 8 ? parts[which] : nullptr;
}
