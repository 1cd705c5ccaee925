// The widget classes every window is built from, the layout pen that places
// them, and the registries that act on all windows at once.
//
// A panel's build routine is a plain list of constructor calls: each widget
// built without coordinates sits right-aligned at the pen and moves the pen
// down by its class's step, so the rows of a panel follow one another. The
// pen, widths and cascade corner are file statics shared by every panel and
// valid while one panel is being built (panels are built one at a time, on
// the GUI thread).
//
// Mirror routines (post_*, a few gui_set_*) follow one convention: they keep
// the value in a static of their panel's file and touch a widget only once
// the panel exists; a panel built later starts from the kept values. So the
// core can call every mirror in batch, with no window.
#pragma once

#include "vok_ramp.h"

#include <FL/Enumerations.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_File_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Value_Slider.H>
#include <FL/Fl_Window.H>

// Registry sizes: every window the program builds (the main window and all
// its panels) must fit, or the last ones miss cursors and closing.
enum { GUI_MAX_WINDOWS = 32, GUI_MAX_BLOCKABLES = 50, GUI_MAX_DRAGGABLES = 50 };

class gui_win : public Fl_Window {
public:
  gui_win(const char *label, int x, int y, int w, int h);
  ~gui_win() override;
  // Shows the settings in force first (vok_panel_state.h).
  void show() override;
  int b() const { return 32; }  // width of the main window's icon strips
  void dismiss() { iconize(); }
};

class gui_panel : public gui_win {
public:
  // At the cascade corner, which then moves on (see gui_cascade).
  gui_panel(const char *label, int w, int h);
  gui_panel(const char *label, int x, int y, int w, int h);
  int dx() const { return 10; }
  int dy() const { return 10; }
  int xpos() const;
  int ypos() const;
  void xpos(int x);
  void ypos(int y);
  // Width presets for the widgets that follow.
  void large();
  void big();
  void normal();
  void little();
  void tiny();
  void dismiss() {
    iconize();
    hide();
  }

private:
  void start(int w, int h);
};

class gui_action : public Fl_Button {
public:
  gui_action(const char *label, Fl_Callback *cb);
  gui_action(int x, int y, const char *label, Fl_Callback *cb);
  gui_action(int x, int y, int w, int h, const char *label, Fl_Callback *cb);
  int dx() const { return w() + 10; }
  int dy() const { return h() + 10; }
  void init(Fl_Callback *cb);
};

class gui_toggle : public Fl_Button {
public:
  gui_toggle(const char *label, int value, Fl_Callback *cb);
  gui_toggle(int x, int y, const char *label, int value, Fl_Callback *cb);
  int w() const { return 11; }
  int h() const { return 11; }
  int dx() const { return 21; }
  int dy() const { return 21; }
  void init(int value, Fl_Callback *cb);
};

class gui_button : public Fl_Button {
public:
  // An image button: no label text; the callback's user data is `name`, the
  // action word the callback dispatches on.
  gui_button(int x, int y, int w, int h, const char *name, const char *tooltip, Fl_Image *image,
             Fl_Callback *cb);
};

class gui_choice : public Fl_Choice {
public:
  gui_choice(const char *label, int value, const Fl_Menu_Item *menu, Fl_Callback *cb);
  gui_choice(int x, int y, const char *label, int value, const Fl_Menu_Item *menu, Fl_Callback *cb);
  int w() const;
  int h() const { return 20; }
  int dx() const { return w() + 10; }
  int dy() const { return 30; }
  void init(int value, const Fl_Menu_Item *menu, Fl_Callback *cb);
};

class gui_input : public Fl_Input {
public:
  gui_input(const char *label, Fl_Callback *cb);
  gui_input(int x, int y, const char *label, Fl_Callback *cb);
  gui_input(int x, int y, int w, int h, const char *label, Fl_Callback *cb);
  int w() const;
  int h() const { return 25; }
  int dx() const { return w() + 10; }
  int dy() const { return 35; }
  void init(Fl_Callback *cb);
};

class gui_slider : public Fl_Value_Slider {
public:
  gui_slider(const char *label, double value, double min, double max, int precision, Fl_Callback *cb);
  gui_slider(int x, int y, const char *label, double value, double min, double max, int precision,
             Fl_Callback *cb);
  int w() const;
  int h() const { return 25; }
  int dx() const { return w() + 10; }
  int dy() const { return 35; }
  void init(double value, double min, double max, int precision, Fl_Callback *cb);
};

class gui_vscale : public Fl_Slider {
public:
  gui_vscale(int x, int y, int w, int h, const char *label, double value, double min, double max,
             Fl_Callback *cb);
};

class gui_box : public Fl_Box {
public:
  gui_box(int x, int y, int w, int h, const char *label = nullptr);
};

// A box showing a colour ramp from its minimum (bottom) to its maximum (top).
class gui_gradient : public gui_box {
public:
  gui_gradient(int x, int y, int w, int h, const char *label = nullptr);
  void set_ramp(const colour_ramp &r) { ramp = r; }
  const colour_ramp &get_ramp() const { return ramp; }

protected:
  void draw() override;

private:
  colour_ramp ramp{};
};

// A box filled with one colour.
class gui_colbox : public Fl_Widget {
public:
  gui_colbox(int x, int y, int w, int h, const char *label = nullptr);
  void rgb(const unsigned char bytes[3]);
  const unsigned char *rgb() const { return colour; }

protected:
  void draw() override;

private:
  unsigned char colour[3] = {0, 0, 0};
};

class gui_browser : public Fl_File_Browser {
public:
  gui_browser(int x, int y, int w, int h, Fl_Callback *cb);
};

// Registries. Windows register themselves (gui_win's constructor) and get
// the program icon; a full registry warns and leaves the window out.
void gui_register_window(Fl_Window *w);
int gui_window_count(void);
// Iconizes every registered window, in registration order.
void gui_close_windows(void);
// Widgets greyed while a job runs; registering one while a job runs greys it.
void gui_register_block(Fl_Widget *w);
// The main window's menu greys its blocked items with the blockables
// through this function (called with the flag; null: no menu).
void gui_set_menu_blocker(void (*blocker)(int on));
// Greys (1) or restores (0) every blockable and blockable menu item.
void post_block_mode(int on);
int gui_block_mode(void);
// Sliders whose callback fires while dragging (drag mode 1) or on release.
void gui_register_drag(Fl_Widget *w);
void post_drag_mode(int on);
int gui_drag_mode(void);

// The cursor of every registered window; the same pair again does nothing.
void set_cursor(Fl_Cursor cursor, int reverse);
// Cursor modes: 1 move, 2 exchange, 3 up-down, 4 wait; anything else the
// default (mode 0). While the wait cursor shows, only a negative mode ends it.
void gui_set_cursor(int mode);
int gui_cursor_mode(void);
// The cursor a mode shows.
Fl_Cursor gui_mode_cursor(int mode);

// Colours: bytes R, G, B[, A] in 0..255; an FLTK colour is an index or
// 0xRRGGBB00.
void gui_rgb_b2d(const unsigned char bytes[3], double *r, double *g, double *b);
void gui_rgb_d2b(double r, double g, double b, unsigned char bytes[3]);
Fl_Color gui_rgba_b2c(const unsigned char bytes[3]);
void gui_rgba_c2b(Fl_Color colour, unsigned char bytes[4]);
Fl_Color gui_rgb_s2c(const char *name);
int gui_rgb_c2i(Fl_Color colour);
int gui_rgb_c2n(Fl_Color colour);

// The GL font shims of the renderer and the print path: there is one font,
// FLTK's, so making and deleting it do nothing (both return 1).
int gui_make_glfont(void);
int gui_delete_glfont(void);
// A callback that does nothing.
void gui_despatch_cb(Fl_Widget *w, void *data);
// The width in pixels of a label drawn in the font every widget labels with
// (FLTK's display must be open): panels measure their labels to place the
// widgets beside them, since the fonts differ from one system to another.
int gui_label_width(const char *label);
// The width a button needs to show its label whole, at least `width`.
int gui_fit_label(const char *label, int width);
// The width a form panel needs for widgets of `width` right-aligned at its
// pen, each with its label on its left: at least `panel_width`.
int gui_fit_panel(const char *const *labels, int n, int width, int panel_width);

// Layout state, for tests and for builders that must read it.
struct gui_pen {
  int x_pos, y_pos, w_panel, h_panel;
  int w_input, w_slider, w_choice, w_action;
  int x_corner, y_corner;
};
gui_pen gui_get_pen(void);
// Puts the cascade corner back to where the first panel opens.
void gui_reset_cascade(void);
