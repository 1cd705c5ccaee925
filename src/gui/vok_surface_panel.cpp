// "Solid Surface Control" (see the header).
#include "vok_surface_panel.h"

#include "vok_display.h"
#include "vok_panel_state.h"
#include "vok_post.h"
#include "vok_ramp_panel.h"
#include "vok_tm.h"
#include "vok_widgets.h"

namespace {

// Null until the first gui_create_surfaces call; after that the panel is kept and only shown
// again, so the widgets are built once.
gui_panel *panel = nullptr;
// Kept so that toggle_surface_display can set the toggle from the strip switch; while it is null
// only the static and the posted state change.
gui_toggle *display_toggle = nullptr;

// The settings last chosen on the panel; each widget starts from its static when the panel is
// built, so a panel opened late shows what earlier callbacks stored.
int display_value = 0;
int culling_value = 1;
int trans_value = 0;
double viewing_value = 0.0;
double polar_value = 1.4;
double apolar_value = 1.4;
double smoothing_value = 1.0;
double grid_value = 0.75;
double alpha_value = 0.75;
// Menu indices as the choices report them, not the codes that are posted; the code tables below
// translate them.
int colour_value = 0, mode_value = 0, draw_value = 0, type_value = 0, apply_value = 0;
int order_value = 25;
double shift_value = 0.0;
// Set only by colour_cb as the colour index minus 2, so 0 to 5 runs Classic through Probe 3 in
// menu order.
int ramp_type = 0;  // the colour ramp in use

// Eight rows, in the same order as colour_codes, which colour_cb and the state display index by
// position.
Fl_Menu_Item menu_colour[] = {gui_row("Atoms"),   gui_row("Chains"),  gui_row("Classic"), gui_row("Potential"),
                              gui_row("Charge"),  gui_row("Probe 1"), gui_row("Probe 2"), gui_row("Probe 3"), gui_row(nullptr)};
Fl_Menu_Item menu_mode[] = {gui_row("Polygons"), gui_row("PolyWire"), gui_row("WireFrame"), gui_row("Dots"), gui_row(nullptr)};
Fl_Menu_Item menu_draw[] = {gui_row("Primary"), gui_row("Secondary"), gui_row("Both"), gui_row(nullptr)};
Fl_Menu_Item menu_type[] = {gui_row("Gaussian"), gui_row("Tau"),        gui_row("Sigma"),
                            gui_row("Rho"),      gui_row("Del2-tau"),   gui_row("Del2-sigma"), gui_row(nullptr)};
Fl_Menu_Item menu_apply[] = {gui_row("Both"), gui_row("Receptor"), gui_row("Ligand"), gui_row(nullptr)};

// The codes each choice posts, in menu order.
const int colour_codes[] = {1, 2, 0, 3, 4, 5, 6, 7};
// Display Mode index to MESH_STYLE code: Polygons 1, PolyWire 2, WireFrame 0, Dots 3.
const int style_codes[] = {1, 2, 0, 3};
const int draw_codes[] = {1, 2, 0};
// Surface Type index to MESH_TYPE code: Gaussian 0, Tau 2, Sigma 1, Rho 4, Del2-tau 3, Del2-sigma
// 5.
const int type_codes[] = {0, 2, 1, 4, 3, 5};

// These casts assume the callback is attached to a choice or a valuator respectively, which each
// builder line below pairs up.
int chosen(Fl_Widget *w) { return ((Fl_Choice *)w)->value(); }
double slid(Fl_Widget *w) { return ((Fl_Valuator *)w)->value(); }

// A slider's callback: its static and the state it posts.
struct slider_row {
  double *value;
  const char *keyword;
};
// One callback serves six sliders; the row in the widget's user data says which static to store
// and which keyword to post.
void slider_cb(Fl_Widget *w, void *data) {
  const slider_row *row = (const slider_row *)data;
  *row->value = slid(w);
  post_double(row->keyword, *row->value);
}
// Static constants, because each widget keeps a pointer to its row for as long as the widget
// lives.
const slider_row viewing_row = {&viewing_value, "MESH_VIEWING_PROBE"};
const slider_row polar_row = {&polar_value, "DOCKING_POLAR_PROBE"};
const slider_row apolar_row = {&apolar_value, "DOCKING_APOLAR_PROBE"};
const slider_row smoothing_row = {&smoothing_value, "MESH_SOFTNESS"};
const slider_row grid_row = {&grid_value, "MESH_GRID"};
const slider_row shift_row = {&shift_value, "SIGMA_TAU_SHIFT"};

// A choice's callback: its static, the state and the codes it posts.
struct choice_row {
  int *value;
  const char *keyword;
  const int *codes;
  int n;
};
void choice_cb(Fl_Widget *w, void *data) {
  const choice_row *row = (const choice_row *)data;
  *row->value = chosen(w);
  // Fl_Choice reports -1 when no item is selected; the bound check posts nothing then, or for any
  // index past the code table, though the static still takes the index.
  if (*row->value >= 0 && *row->value < row->n) post_int(row->keyword, row->codes[*row->value]);
}
// Apply To index to MESH_SCOPE code: Both -1, Receptor 0, Ligand 1.
const int apply_codes[] = {-1, 0, 1};
const choice_row mode_row = {&mode_value, "MESH_STYLE", style_codes, 4};
const choice_row draw_row = {&draw_value, "MESH_DRAW", draw_codes, 3};
const choice_row type_row = {&type_value, "MESH_TYPE", type_codes, 6};
const choice_row apply_row = {&apply_value, "MESH_SCOPE", apply_codes, 3};

// Hands a widget the row its callback reads, and shows the row's state.
Fl_Widget *with_row(Fl_Widget *w, const slider_row *row) {
  w->user_data((void *)row);
  // The slider posts and shows the same keyword, so what it shows cannot drift from what it sets.
  return gui_show_state(w, row->keyword);
}
Fl_Widget *with_row(Fl_Widget *w, const choice_row *row) {
  w->user_data((void *)row);
  // The state is shown through the same code table and count that choice_cb posts from.
  return gui_show_state(w, row->keyword, SHOWS_CODE, row->codes, row->n);
}

// The panel toggle and the strip switch share one path, so both stay in step.
void display_cb(Fl_Widget *, void *) { toggle_surface_display(); }
void culling_cb(Fl_Widget *w, void *) {
  culling_value = ((Fl_Button *)w)->value();
  post_int("MESH_CULLING", culling_value);
}
void trans_cb(Fl_Widget *w, void *) {
  trans_value = ((Fl_Button *)w)->value();
  post_int("MESH_TRANSPARENCY", trans_value);
}

// An opacity outside 0..1 means nothing to the renderer.
void alpha_cb(Fl_Widget *w, void *) {
  alpha_value = slid(w);
  // Only the posted value is clamped; alpha_value keeps the slider's own reading, which its
  // 0.25..1 range already bounds.
  post_double("MESH_ALPHA", alpha_value < 0 ? 0.0 : alpha_value > 1 ? 1.0 : alpha_value);
}

void order_cb(Fl_Widget *w, void *) {
  // The slider has no decimals, so the cast only drops a fractional part of the dragged value.
  order_value = (int)slid(w);
  post_int("SOLID_ORDER", order_value);
}

// The ramp colourings ("Classic" on) choose the ramp too; atom and chain
// colours keep the ramp last chosen, which is posted again so the ramp
// editor and the mesh agree.
void colour_cb(Fl_Widget *w, void *) {
  int k = chosen(w);
  // Guards colour_codes, which has eight entries; -1 for no selection returns here without
  // posting.
  if (k < 0 || k > 7) return;
  colour_value = k;
  post_int("MESH_COLOUR", colour_codes[k]);
  // For example "Charge" (index 4) posts MESH_COLOUR 4 and ramp 2, while "Chains" (index 1) posts
  // code 2 and re-posts the ramp already in force.
  if (k >= 2) ramp_type = k - 2;
  post_int("MESH_RAMP_TYPE", ramp_type);
}

void ramp_cb(Fl_Widget *, void *) {
  // The ramp is posted before the editor opens, so the editor starts from the ramp the mesh uses.
  post_int("MESH_RAMP_TYPE", ramp_type);
  gui_create_mramp();
}

void dismiss_cb(Fl_Widget *, void *) {
  if (panel) panel->dismiss();
}

}  // namespace

void gui_create_surfaces(void) {
  // A second call only shows the kept panel.
  if (panel) return panel->show();
  // Width 256 is also used below to right-align Dismiss; the widgets that follow stack at the pen
  // in the order they are built.
  panel = new gui_panel("Solid Surface Control", 256, 534);
  display_toggle = new gui_toggle("Display Surface", display_value, display_cb);
  // Registered as a blockable, so it greys while a job runs.
  gui_register_block(gui_show_state(display_toggle, "MESH_DISPLAY"));
  gui_show_state(new gui_toggle("Back Face Culling", culling_value, culling_cb), "MESH_CULLING");
  gui_show_state(new gui_toggle("Transparency", trans_value, trans_cb), "MESH_TRANSPARENCY");
  with_row(new gui_slider("Viewing Probe", viewing_value, 0.0, 5.0, 1, slider_cb), &viewing_row);
  with_row(new gui_slider("Polar Probe", polar_value, 0.0, 5.0, 1, slider_cb), &polar_row);
  with_row(new gui_slider("Apolar Probe", apolar_value, 0.0, 5.0, 1, slider_cb), &apolar_row);
  with_row(new gui_slider("Smoothing Factor", smoothing_value, 1.0, 5.0, 1, slider_cb), &smoothing_row);
  // Two decimals for the grid, since its range of 0.25 to 2.0 is finer than the probe sliders' one
  // decimal.
  with_row(new gui_slider("Grid Size", grid_value, 0.25, 2.0, 2, slider_cb), &grid_row);
  gui_show_state(new gui_slider("Surface Alpha", alpha_value, 0.25, 1.0, 2, alpha_cb), "MESH_ALPHA");
  gui_show_state(new gui_choice("Colour Mode", colour_value, menu_colour, colour_cb), "MESH_COLOUR", SHOWS_CODE,
                 colour_codes, 8);
  with_row(new gui_choice("Display Mode", mode_value, menu_mode, choice_cb), &mode_row);
  with_row(new gui_choice("Draw Surface", draw_value, menu_draw, choice_cb), &draw_row);
  gui_register_block(with_row(new gui_choice("Surface Type", type_value, menu_type, choice_cb), &type_row));
  // tm_top() is read once here, so the upper end stays as it was when the panel was built.
  gui_show_state(new gui_slider("Solid Order", order_value, 1, tm_top(), 0, order_cb), "SOLID_ORDER");
  with_row(new gui_slider("Sigma/Tau Shift", shift_value, 0.0, 30.0, 1, slider_cb), &shift_row);
  with_row(new gui_choice("Apply To", apply_value, menu_apply, choice_cb), &apply_row);
  // Both buttons share this pen row: Colour Ramp at the left margin, Dismiss right-aligned 10
  // pixels from the 256-pixel edge.
  int y = panel->ypos();
  int action_w = gui_get_pen().w_action;
  // The width grows to fit the label but is never below the preset action width.
  new gui_action(panel->dx(), y, gui_fit_label("Colour Ramp", action_w), 20, "Colour Ramp", ramp_cb);
  new gui_action(256 - panel->dx() - action_w, y, "Dismiss", dismiss_cb);
  // Closes the panel's group, so that widgets built afterwards are not added to it.
  panel->end();
  panel->show();
}

// Flips the display in force, which a macro may have set.
void toggle_surface_display(void) {
  // The new value negates what gui_state_value reports for MESH_DISPLAY, given display_value, and
  // the static, the posted state and the toggle all take it.
  display_value = !(int)gui_state_value("MESH_DISPLAY", display_value);
  post_int("MESH_DISPLAY", display_value);
  if (display_toggle) display_toggle->value(display_value);
}

void gui_install_surface_panel(void) {
  gui_register_panel("Solid Surfaces", gui_create_surfaces);
  // Hooks the main window's surface switch to this panel's flip routine.
  gui_toggles.surface = toggle_surface_display;
  gui_install_ramp_panels();
}

// Returns the gui_panel as its Fl_Window base.
Fl_Window *gui_surface_panel(void) { return panel; }
