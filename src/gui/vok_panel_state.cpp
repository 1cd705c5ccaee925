// Panels show the settings in force.
#include "vok_panel_state.h"

#include "vok_post.h"
#include "vok_state.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Valuator.H>
#include <FL/Fl_Window.H>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Each tie links one widget to one value: arg picks the value within the state, which picks the
// setting, and how, codes and n_codes say how a choice shows it. codes is stored as a pointer, so
// the array must outlive the tie.
struct tie {
  Fl_Widget *widget;
  int id, arg, which;
  gui_shows how;
  const int *codes;
  int n_codes;
};

struct refresher {
  Fl_Window *panel;
  void (*refresh)(void *);
  void *data;
};

// Never freed: a window deleted at exit still forgets its ties here.
std::vector<tie> &ties = *new std::vector<tie>;
std::vector<refresher> &refreshers = *new std::vector<refresher>;

// The tolerance grows with a: for a = 1000, a difference up to about 1e-6 counts as equal.
bool same(double a, double b) { return std::fabs(a - b) <= 1e-9 * (1.0 + std::fabs(a)); }

// The choice's row for the value; -1 when none shows it.
int row_for(const tie &t, Fl_Choice *c, double v) {
  // size() counts the menu's closing null row, so one is subtracted.
  int rows = c->size() - 1;  // the menu's closing null row
  for (int r = 0; r < rows; r++) {
    const char *label = c->menu()[r].label();
    // SHOWS_LABEL reads the label with atof, so a row labelled "2.5" shows 2.5, and a label that
    // does not start with a number reads as 0.
    if (t.how == SHOWS_ROW ? same(r, v)
        : t.how == SHOWS_CODE ? r < t.n_codes && same(t.codes[r], v)
        : label && same(atof(label), v))
      return r;
  }
  return -1;
}

// Each kind of widget is written only when its shown value differs. Inputs compare text, so the
// value 0.5 is compared as "0.5".
void show_number(const tie &t, double v) {
  Fl_Widget *w = t.widget;
  if (Fl_Choice *c = dynamic_cast<Fl_Choice *>(w)) {
    int r = row_for(t, c, v);
    if (r >= 0 && r != c->value()) c->value(r);
  } else if (Fl_Valuator *s = dynamic_cast<Fl_Valuator *>(w)) {
    if (!same(s->value(), v)) s->value(v);
  } else if (Fl_Input *in = dynamic_cast<Fl_Input *>(w)) {
    char text[64];
    snprintf(text, sizeof text, "%g", v);
    if (strcmp(in->value(), text)) in->value(text);
  } else if (Fl_Button *b = dynamic_cast<Fl_Button *>(w)) {
    int on = v != 0.0;
    if (b->value() != on) b->value(on);
  }
}

void show_tie(const tie &t) {
  const state_args *a = vok_state_in_force(t.id, t.which);
  // A state never set, or an arg beyond its count, leaves the widget's own value.
  if (!a || t.arg >= a->n) return;
  char kind = a->kinds[t.arg];
  if (kind == 's') {
    Fl_Input *in = dynamic_cast<Fl_Input *>(t.widget);
    const char *text = a->s[t.arg] ? a->s[t.arg] : "";
    if (in && strcmp(in->value(), text)) in->value(text);
    return;
  }
  // An 'i' argument is widened to double; any other non-text kind is read from d.
  show_number(t, kind == 'i' ? a->i[t.arg] : a->d[t.arg]);
}

void state_changed(int) { gui_refresh_panels(nullptr); }

}  // namespace

Fl_Widget *gui_show_id(Fl_Widget *w, int id, gui_shows how, const int *codes, int n_codes, int arg, int which) {
  // A null widget or an unknown keyword (id -1) ties nothing, and w is returned either way.
  if (w && id >= 0) ties.push_back({w, id, arg, which, how, codes, n_codes});
  return w;
}

Fl_Widget *gui_show_state(Fl_Widget *w, const char *keyword, gui_shows how, const int *codes, int n_codes, int arg,
                          int which) {
  return gui_show_id(w, kw(keyword), how, codes, n_codes, arg, which);
}

void gui_on_refresh(Fl_Window *panel, void (*refresh)(void *), void *data) {
  if (panel && refresh) refreshers.push_back({panel, refresh, data});
}

double gui_state_value(const char *keyword, double fallback) {
  int id = kw(keyword);
  return id < 0 ? fallback : vok_state_number(id, fallback);
}

void gui_refresh_panels(Fl_Window *panel) {
  for (const tie &t : ties)
    if (!panel || t.widget->window() == panel) show_tie(t);
  for (const refresher &r : refreshers)
    if (!panel || r.panel == panel) r.refresh(r.data);
}

void gui_forget_panel(Fl_Window *panel) {
  std::vector<tie> kept;
  for (const tie &t : ties)
    if (t.widget != panel && !t.widget->inside(panel)) kept.push_back(t);
  ties.swap(kept);
  std::vector<refresher> others;
  for (const refresher &r : refreshers)
    if (r.panel != panel) others.push_back(r);
  refreshers.swap(others);
}

void gui_install_panel_state(void) { post_state_changed = state_changed; }
