// "Dot Surface Control" (see the header).
#include "vok_dots_panel.h"

#include "vok_colour_panel.h"
#include "vok_display.h"
#include "vok_panel_state.h"
#include "vok_post.h"
#include "vok_widgets.h"

namespace {

// Null until gui_create_dot first builds the panel; the panel is never freed, so later calls only
// show it again.
gui_panel *panel = nullptr;
// Null before the panel is built, which is why toggle_dot_display checks it before setting it.
gui_toggle *enable = nullptr;

// Each value below is the row or level a widget starts from; its callback stores the latest pick
// here, so the panel opens on the last choice made.
int surface_display = 0;
int mode_value = 0;
int size_value = 0;
double probe_value = 0.0;
double skin_value = 1.0;
// Row 2 of menu_grid, the "1.0" grid.
int grid_value = 2;
int apply_value = 0;

// Passed to both colour choosers, so either one posts its pick under the same id.
enum { DOT_COLOUR_ID = 117 };

Fl_Menu_Item menu_mode[] = {gui_row("Dots"), gui_row("Vectors"), gui_row(nullptr)};
Fl_Menu_Item menu_size[] = {gui_row("1"), gui_row("2"), gui_row("3"), gui_row(nullptr)};
Fl_Menu_Item menu_colour[] = {gui_row("Atom Colours"), gui_row("Chain Colours"), gui_row("Colour Chart"),
                              gui_row("Colour Selector"), gui_row(nullptr)};
Fl_Menu_Item menu_grid[] = {gui_row("0.5"), gui_row("0.75"), gui_row("1.0"), gui_row("1.25"), gui_row("1.5"), gui_row(nullptr)};
Fl_Menu_Item menu_apply[] = {gui_row("Both"), gui_row("Receptor"), gui_row("Ligand"), gui_row(nullptr)};

// Maps a row of menu_mode to the code posted. The same table and its count go to gui_show_state,
// which links the row to the code in force.
const int styles[] = {3, 0};  // "Dots", "Vectors"
const int kScopes[] = {-1, 0, 1};  // "Both", "Receptor", "Ligand"
const double grids[] = {0.5, 0.75, 1.0, 1.25, 1.5};

int chosen(Fl_Widget *w) { return ((Fl_Choice *)w)->value(); }
double slid(Fl_Widget *w) { return ((Fl_Valuator *)w)->value(); }

void enable_cb(Fl_Widget *, void *) { toggle_dot_display(); }

void mode_cb(Fl_Widget *w, void *) {
  mode_value = chosen(w);
  // The range check keeps the index inside styles; picking "Vectors" (row 1) posts 0.
  if (mode_value >= 0 && mode_value <= 1) post_int("DOT_STYLE", styles[mode_value]);
}
void size_cb(Fl_Widget *w, void *) {
  size_value = chosen(w);
  // Posts the row plus one: row 2, labelled "3", posts 3.
  if (size_value >= 0 && size_value <= 2) post_int("DOT_SIZE", size_value + 1);
}

// The choosers post the colour when one is picked; choosing them posts
// nothing.
void colour_cb(Fl_Widget *w, void *) {
  // Rows 0 and 1 post the codes -1 and -2; rows 2 and 3 only open a chooser.
  int k = chosen(w);
  if (k == 0 || k == 1)
    post_int("DOT_COLOUR_ID", -1 - k);
  else if (k == 2)
    gui_simple_colour_chooser(DOT_COLOUR_ID);
  else if (k == 3)
    gui_fancy_colour_chooser("Dot Colours", DOT_COLOUR_ID);
}

void probe_cb(Fl_Widget *w, void *) {
  probe_value = slid(w);
  post_double("DOT_PROBE", probe_value);
}
void skin_cb(Fl_Widget *w, void *) {
  skin_value = slid(w);
  post_double("DOT_SKIN", skin_value);
}
void grid_cb(Fl_Widget *w, void *) {
  grid_value = chosen(w);
  // Row 2 posts 1.0 from grids.
  if (grid_value >= 0 && grid_value <= 4) post_double("DOT_GRID", grids[grid_value]);
}
void apply_cb(Fl_Widget *w, void *) {
  apply_value = chosen(w);
  // "Both" (row 0) posts -1.
  if (apply_value >= 0 && apply_value <= 2) post_int("DOT_SCOPE", kScopes[apply_value]);
}

void dismiss_cb(Fl_Widget *, void *) {
  if (panel) panel->dismiss();
}

}  // namespace

void gui_create_dot(void) {
  // Later calls only show the panel again; the widgets keep their state.
  if (panel) return panel->show();
  panel = new gui_panel("Dot Surface Control", 230, 282);
  enable = new gui_toggle("Enable Surface", surface_display, enable_cb);
  gui_show_state(enable, "DOT_DISPLAY");
  gui_show_state(new gui_choice("Display Mode", mode_value, menu_mode, mode_cb), "DOT_STYLE", SHOWS_CODE, styles, 2);
  gui_show_state(new gui_choice("Dot Size", size_value, menu_size, size_cb), "DOT_SIZE", SHOWS_LABEL);
  // Shows "Colour Chart" on every build; the colour chosen is the core's.
  new gui_choice("Dot Colours", 2, menu_colour, colour_cb);
  gui_show_state(new gui_slider("Probe Radius", probe_value, 0.0, 5.0, 1, probe_cb), "DOT_PROBE");
  gui_show_state(new gui_slider("Skin Factor", skin_value, 0.0, 1.0, 1, skin_cb), "DOT_SKIN");
  gui_show_state(new gui_choice("Sampling Grid", grid_value, menu_grid, grid_cb), "DOT_GRID", SHOWS_LABEL);
  gui_show_state(new gui_choice("Apply To", apply_value, menu_apply, apply_cb), "DOT_SCOPE", SHOWS_CODE, kScopes, 3);
  new gui_action("Dismiss", dismiss_cb);
  // Closes the panel's group, so widgets built after this are not added to it.
  panel->end();
  panel->show();
}

// Flips the display in force, which a macro may have set.
void toggle_dot_display(void) {
  // Flips the value gui_state_value returns for DOT_DISPLAY, not just the local flag, so a display
  // a macro turned on is turned off here.
  surface_display = !(int)gui_state_value("DOT_DISPLAY", surface_display);
  post_int("DOT_DISPLAY", surface_display);
  // Keeps the toggle matching the posted value once the panel exists.
  if (enable) enable->value(surface_display);
}

void gui_install_dots_panel(void) { gui_register_panel("Dot Surfaces", gui_create_dot); }

Fl_Window *gui_dots_panel(void) { return panel; }
