// Panels built in-process on the private X server: widgets found by their
// labels and worked as a click or a keystroke would, what they post read
// back from the lesson.
#pragma once

#include <gtest/gtest.h>  // before X11

#include "gui_fixture.h"
#include "vok_display.h"
#include "vok_widgets.h"

#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Valuator.H>
#include <FL/Fl_Window.H>

#include <cstring>

// The widget of a window (searched through its groups) with that label.
inline Fl_Widget *find_widget(Fl_Group *g, const char *label) {
  for (int i = 0; g && i < g->children(); i++) {
    Fl_Widget *w = g->child(i);
    if (w->label() && !strcmp(w->label(), label)) return w;
    if (Fl_Group *inner = w->as_group())
      if (Fl_Widget *found = find_widget(inner, label)) return found;
  }
  return nullptr;
}

using panel_test = window_test;

// What a user does to a widget: each then calls it back.
inline void press(Fl_Widget *w) {
  ASSERT_NE(w, nullptr);
  w->do_callback();
}
inline void set_toggle(Fl_Widget *w, int v) {
  ASSERT_NE(w, nullptr);
  ((Fl_Button *)w)->value(v);
  w->do_callback();
}
inline void set_valuator(Fl_Widget *w, double v) {
  ASSERT_NE(w, nullptr);
  ((Fl_Valuator *)w)->value(v);
  w->do_callback();
}
inline void set_choice(Fl_Widget *w, int row) {
  ASSERT_NE(w, nullptr);
  ((Fl_Choice *)w)->value(row);
  w->do_callback();
}
inline void set_text(Fl_Widget *w, const char *text) {
  ASSERT_NE(w, nullptr);
  ((Fl_Input *)w)->value(text);
  w->do_callback();
}
// One keystroke at the cursor, as typing it calls back.
inline void type_key(Fl_Widget *w, char c) {
  ASSERT_NE(w, nullptr);
  char text[2] = {c, 0};
  ((Fl_Input *)w)->insert(text);
  w->do_callback();
}

// A panel opened by name closes by its window manager's close (which hides
// only that window) and by "Dismiss", and opens again as the same window.
inline void expect_opens_closes_reopens(const char *name, Fl_Window *(*panel)(void)) {
  SCOPED_TRACE(name);
  panel_cb(nullptr, (void *)name);
  Fl_Window *w = panel();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->shown() && w->visible());
  w->do_callback();  // what WM_DELETE_WINDOW does
  EXPECT_FALSE(w->visible());
  panel_cb(nullptr, (void *)name);
  EXPECT_EQ(panel(), w);
  EXPECT_TRUE(w->visible());
  press(find_widget(w, "Dismiss"));
  EXPECT_FALSE(w->visible());
  panel_cb(nullptr, (void *)name);
  EXPECT_EQ(panel(), w);
  EXPECT_TRUE(w->visible());
}
