// Posting states from widgets by keyword.
#include "vok_post.h"

#include "vok_cmd.h"
#include "vok_state.h"
#include "vok_text.h"

#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>

#include <cstring>

// Gives -1 for an unknown keyword, and post_args then posts nothing.
int kw(const char *keyword) {
  const vok_keyword *k = vok_find_keyword(keyword);
  return k ? k->id : -1;
}

void post_args(int id, int n, const int *iv, const double *dv, const char *text) {
  if (id < 0)
    return;
  const vok_keyword *row = vok_state_row(id);
  state_args a{};
  a.n = n;
  // Fills at most n arguments and stops at the first empty kind in the row. Arguments that are not
  // filled keep their zero values, while a.n stays n.
  for (int k = 0; k < n && row && row->kinds[k]; k++) {
    a.kinds[k] = vok_arg_kind(row->kinds[k]);
    if (a.kinds[k] == 'i')
      a.i[k] = iv ? iv[k] : 0;
    if (a.kinds[k] == 'd')
      a.d[k] = dv ? dv[k] : 0;
    if (a.kinds[k] == 's')
      a.s[k] = text;
  }
  vok_update_state_args(id, &a);
}

void post0(const char *keyword) { post_args(kw(keyword), 0, nullptr, nullptr, nullptr); }
void post_int(const char *keyword, int v) { post_args(kw(keyword), 1, &v, nullptr, nullptr); }
void post_ints(const char *keyword, int a, int b) {
  int v[2] = {a, b};
  post_args(kw(keyword), 2, v, nullptr, nullptr);
}
void post_double(const char *keyword, double d) { post_args(kw(keyword), 1, nullptr, &d, nullptr); }
void post_text(int id, const char *text) { post_args(id, 1, nullptr, nullptr, text); }

void post_input_text(const char *keyword, const char *text) { post_text(kw(keyword), text ? text : ""); }

void gui_mirror_text(char kept[GUI_TEXT_MAX + 1], Fl_Input *input, const char *text) {
  // The size passed includes the terminator, so at most GUI_TEXT_MAX bytes of text are kept.
  str_copy_utf8(kept, text ? text : "", GUI_TEXT_MAX + 1);
  if (input)
    input->value(kept);
}

Fl_Widget *gui_find_labelled(Fl_Group *group, const char *label) {
  for (int k = 0; group && k < group->children(); k++) {
    Fl_Widget *w = group->child(k);
    // A widget's own label is checked before the search descends into its children.
    if (w->label() && !strcmp(w->label(), label))
      return w;
    Fl_Widget *inner = w->as_group() ? gui_find_labelled(w->as_group(), label) : nullptr;
    if (inner)
      return inner;
  }
  return nullptr;
}
