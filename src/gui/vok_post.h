// Posting states from widgets by keyword: each call turns into one
// vok_update_state with the keyword's state id and the argument kinds of its
// row (an unknown keyword posts nothing).
#pragma once

int kw(const char *keyword);
// n arguments of state id, taken by kind from iv, dv or text.
void post_args(int id, int n, const int *iv, const double *dv, const char *text);
void post0(const char *keyword);
void post_int(const char *keyword, int v);
void post_ints(const char *keyword, int a, int b);
void post_double(const char *keyword, double d);
void post_text(int id, const char *text);

// Texts typed into an input: posted whole, byte for byte (the user may type
// UTF-8); the core refuses a text longer than its 256-byte fields, by name.
enum { GUI_TEXT_MAX = 256 };
void post_input_text(const char *keyword, const char *text);
// A text mirror: keeps text (cut on a character boundary to GUI_TEXT_MAX) in
// kept, and shows it in the input once there is one.
class Fl_Input;
void gui_mirror_text(char kept[GUI_TEXT_MAX + 1], Fl_Input *input, const char *text);

// The first widget in group (searched depth first) with that label; null
// for a null group or none.
class Fl_Group;
class Fl_Widget;
Fl_Widget *gui_find_labelled(Fl_Group *group, const char *label);

// A plain row of a choice's menu (null text ends the menu).
#include <FL/Fl_Menu_Item.H>
constexpr Fl_Menu_Item gui_row(const char *text) {
  return {text, 0, nullptr, nullptr, 0, 0, 0, 0, 0};
}
