// The main window: menu bar, the two strips of icon buttons, the zoom,
// separation and normal sliders, and the OpenGL view in the middle.
//
// Every widget calls one of two dispatchers, button_cb (an action word) and
// panel_cb (a panel name), which turn the action into a state change, open a
// panel, or open the file browser, whose result comes back through
// open_file_cb.
#pragma once

#include "vok_widgets.h"

class gui_display : public gui_win {
public:
  gui_display();
  // Shows or raises the window, "Vok Progress" kept above it.
  void show() override;
  // The window's widgets follow its size; the menu bar keeps room for all
  // its titles.
  void resize(int x, int y, int w, int h) override;
  int b() const { return 32; }
  void dismiss() { iconize(); }
};

// Builds the main window once (with its OpenGL view, which it hands to the
// shell); the window.
gui_display *gui_build_main_window(void);
// The main window, null before it is built.
Fl_Window *gui_main_window(void);

void button_cb(Fl_Widget *w, void *word);
void panel_cb(Fl_Widget *w, void *name);
void open_file_cb(const char *action, const char *path);

// The core's three pointer-mode switches: change the mode (without posting
// it: the state that called them is the lesson's line) and show its bitmap
// once the core took it (a refused mode keeps the old one). The window's own
// buttons post POINTER_MODE.
void gui_display_pointer_mode(void);
void gui_display_edit_mode(void);
void gui_display_origin_mode(void);
void install_pointer_icon(void);
// The separation slider (0..100, no callback); the normal slider shown or
// hidden. Stored only before the window exists.
void post_distance_value(double d);
void activate_normal(void);
void deactivate_normal(void);
// Installs the main window's mirrors into the core: the separation slider
// (post_distance_value), the pointer icon and the normal slider, shown
// while the clipping-plane edit can move planes along their normals.
void gui_install_display_hooks(void);
// Greys (1) or restores (0) the submenus a job must not reach.
void gui_menu_block(int on);

// Panels open through a table filled as they are built; a name without one
// is reported.
typedef void (*gui_panel_opener)(void);
void gui_register_panel(const char *name, gui_panel_opener open);
// The right strip's switches; each panel that owns one installs its own.
struct gui_strip_toggles {
  void (*axis)(void), (*models)(void), (*surface)(void), (*harmonics)(void), (*cartoons)(void),
      (*sidechains)(void);
};
extern gui_strip_toggles gui_toggles;

// For tests: a widget of the window by its action word ("Zoom", "R12",
// "MoveNormal", "Axes", the icon words), the mode indicator, the menu bar.
Fl_Widget *gui_display_widget(const char *word);
Fl_Widget *gui_mode_indicator(void);
class Fl_Menu_Bar;
Fl_Menu_Bar *gui_menu_bar(void);
// The directory and pattern buffers a word's browser opens with.
const char *gui_browser_dir(const char *word);
