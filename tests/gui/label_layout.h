// Where a panel's labels fall, measured with fl_measure in each label's own
// font on the test's X server, as FLTK draws them: a label inside its widget
// is centred in it; one aligned left ends 3 pixels before its widget; one
// aligned right starts 3 pixels after it. A label that leaves the window is
// cut, and one that runs into another widget or label is drawn over it.
// A choice shows its item left of its arrow box, which FLTK's default scheme
// makes as high as the choice less its frame (at most 20 pixels) and sets
// inside the frame; the item, drawn from 3 pixels inside the frame, is cut
// at the box.
#pragma once

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <string>
#include <vector>

struct layout_box {
  int x0, y0, x1, y1;  // x1, y1 exclusive
  bool meets(const layout_box &o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

struct placed_label {
  const Fl_Widget *widget;
  layout_box widget_box, label_box;
  bool inside;
};

// Every visible widget of the window that shows a label, with both boxes in
// the window's coordinates.
inline void collect_labels(Fl_Group *g, std::vector<placed_label> *out) {
  for (int i = 0; i < g->children(); i++) {
    Fl_Widget *w = g->child(i);
    if (!w->visible()) continue;
    if (Fl_Group *inner = w->as_group()) {
      collect_labels(inner, out);
      continue;
    }
    layout_box own = {w->x(), w->y(), w->x() + w->w(), w->y() + w->h()};
    const char *label = w->label();
    if (!label || !*label || w->labeltype() == FL_NO_LABEL) {
      out->push_back({w, own, {0, 0, 0, 0}, true});
      continue;
    }
    fl_font(w->labelfont(), w->labelsize());
    int lw = 0, lh = 0;
    fl_measure(label, lw, lh, 0);
    int top = w->y() + (w->h() - lh) / 2;
    Fl_Align a = w->align();
    layout_box box;
    bool inside = (a & FL_ALIGN_INSIDE) || !(a & (FL_ALIGN_LEFT | FL_ALIGN_RIGHT | FL_ALIGN_TOP | FL_ALIGN_BOTTOM));
    if (inside)
      box = {w->x() + (w->w() - lw) / 2, top, w->x() + (w->w() - lw) / 2 + lw, top + lh};
    else if (a & FL_ALIGN_LEFT)
      box = {w->x() - 3 - lw, top, w->x() - 3, top + lh};
    else
      box = {w->x() + w->w() + 3, top, w->x() + w->w() + 3 + lw, top + lh};
    out->push_back({w, own, box, inside});
  }
}

// The items of the window's choices that their choice cuts, one line each.
inline void choice_item_faults(Fl_Group *g, std::vector<std::string> *faults) {
  for (int i = 0; i < g->children(); i++) {
    Fl_Widget *w = g->child(i);
    if (!w->visible()) continue;
    if (Fl_Group *inner = w->as_group()) {
      choice_item_faults(inner, faults);
      continue;
    }
    Fl_Choice *c = dynamic_cast<Fl_Choice *>(w);
    if (!c || !c->menu()) continue;
    int dx = Fl::box_dx(FL_DOWN_BOX), arrow = std::min(c->h() - 2 * Fl::box_dy(FL_DOWN_BOX), 20);
    int room = c->w() - arrow - 2 * dx - 3;
    for (const Fl_Menu_Item *item = c->menu(); item->text; item = item->next()) {
      fl_font(item->labelsize() || item->labelfont() ? item->labelfont() : c->textfont(),
              item->labelsize() ? item->labelsize() : c->textsize());
      int lw = 0, lh = 0;
      fl_measure(item->text, lw, lh, 0);
      if (lw > room)
        faults->push_back(std::string("\"") + item->text + "\" is cut by the arrow of \"" +
                          (c->label() ? c->label() : "an unlabelled choice") + "\"");
    }
  }
}

// What is wrong with the window's labels, one line a fault: a label cut by
// the window's edge or its own widget's, or one that meets another widget or
// another label. Empty when every label shows whole.
inline std::vector<std::string> label_faults(Fl_Window *win) {
  std::vector<placed_label> all;
  collect_labels(win, &all);
  std::vector<std::string> faults;
  layout_box window = {0, 0, win->w(), win->h()};
  for (const placed_label &p : all) {
    if (!p.widget->label() || !*p.widget->label()) continue;
    std::string name = std::string("\"") + p.widget->label() + "\"";
    const layout_box &b = p.label_box;
    if (b.x0 < window.x0 || b.x1 > window.x1 || b.y0 < window.y0 || b.y1 > window.y1)
      faults.push_back(name + " leaves the window");
    if (p.inside && (b.x0 < p.widget_box.x0 || b.x1 > p.widget_box.x1))
      faults.push_back(name + " is wider than its widget");
    for (const placed_label &o : all) {
      if (o.widget == p.widget) continue;
      std::string other = o.widget->label() && *o.widget->label() ? o.widget->label() : "an unlabelled widget";
      if (!p.inside && b.meets(o.widget_box)) faults.push_back(name + " runs into the widget of \"" + other + "\"");
      if (!o.inside && &o < &p && b.meets(o.label_box))
        faults.push_back(name + " runs into the label \"" + other + "\"");
    }
  }
  return faults;
}
