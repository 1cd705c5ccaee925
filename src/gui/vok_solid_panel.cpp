// The solid model panel.
#include "vok_solid_panel.h"

#include "vok_colour_panel.h"
#include "vok_display.h"
#include "vok_panel_state.h"
#include "vok_state.h"
#include "vok_widgets.h"

namespace {

// The core's state numbers this panel reads and posts.
enum {
  S_MOLECULE_STYLE = 28,
  S_MODEL_DISPLAY = 36,
  S_SOLID_SCOPE = 232,
  S_DISPLAY_SOLID_PEPTIDES = 233,
  S_DISPLAY_SOLID_AROMATICS = 234,
  S_SOLID_PEPTIDE_COLOUR = 235,
  S_SOLID_AROMATIC_COLOUR = 236,
  S_SOLID_AROMATIC_FACETS = 237,
  S_SOLID_AROMATIC_THICKNESS = 238,
  S_SOLID_PEPTIDE_THICKNESS = 239,
  S_SOLID_COLOUR_SCHEME = 240,
  S_SOLID_RESOLUTION = 241,
  S_SOLID_SPHERE_SIZE = 242,
  S_SOLID_CYLINDER_SIZE = 243,
};

// The smallest sphere, cylinder or peptide size posted.
const double kMinSize = 0.02;

// enable is kept so that toggle_model_display can set its mark from outside the panel.
gui_panel *panel = nullptr;
gui_toggle *enable = nullptr;
int model_display = 0;
// Each static holds its widget's last value, which the widget starts from when the panel is built.
// The choices hold menu indexes.
int model_value = 0, colourby_value = 0, resolution_value = 1;
double radius_value = 1.0, cylinder_value = 0.3;
int aromatic_toggle = 0, facet_toggle = 1, peptide_toggle = 0;
int ringcolour_value = 0, pepcolour_value = 0;
double ringthick_value = 0.3, pepthick_value = 0.1;
// The menu index of Apply To, not the scope that apply_cb posts.
int apply_value = 0;

// The switch in force flips (a macro may have set it), whatever the
// toggle's mark.
void display_cb(Fl_Widget *, void *) {
  // The state in force is read rather than the toggle, e.g. a display in force of 1 posts 0 even
  // if the toggle shows 0.
  model_display = 1 - (int)vok_state_number(S_MODEL_DISPLAY, model_display);
  vok_update_state(S_MODEL_DISPLAY, model_display);
}

// Model Type posts the style, 1 spheres, 2 ball and stick, 3 licorice.
void model_cb(Fl_Widget *w, void *) {
  model_value = ((Fl_Choice *)w)->value();
  // Menu index 0..2 is posted as style 1..3.
  vok_update_state(S_MOLECULE_STYLE, model_value + 1);
}

void colourby_cb(Fl_Widget *w, void *) {
  colourby_value = ((Fl_Choice *)w)->value();
  vok_update_state(S_SOLID_COLOUR_SCHEME, colourby_value);
}

void resolution_cb(Fl_Widget *w, void *) {
  resolution_value = ((Fl_Choice *)w)->value();
  vok_update_state(S_SOLID_RESOLUTION, resolution_value);
}

// A slider: its static, its state, and whether its size has a floor.
struct size_row {
  const char *label;
  double *value;
  double max;
  int state;
  int floored;
};

const size_row kRadius = {"Atom Radius Scale", &radius_value, 3.0, S_SOLID_SPHERE_SIZE, 1};
const size_row kCylinder = {"Cylinder Thickness", &cylinder_value, 1.0, S_SOLID_CYLINDER_SIZE, 1};
const size_row kRingThick = {"Ring Thickness", &ringthick_value, 0.6, S_SOLID_AROMATIC_THICKNESS, 0};
const size_row kPepThick = {"Peptide Thickness", &pepthick_value, 0.6, S_SOLID_PEPTIDE_THICKNESS, 1};

void size_cb(Fl_Widget *w, void *data) {
  const size_row *row = (const size_row *)data;
  double v = ((Fl_Valuator *)w)->value();
  // For example, 0.01 on a floored slider posts 0.02. Ring Thickness has no floor and may post 0.
  if (row->floored && v <= kMinSize) v = kMinSize;
  *row->value = v;
  vok_update_state(row->state, v);
}

// A switch: its static and its state.
struct switch_row {
  const char *label;
  int *value;
  int state;
};

// One callback serves all three switches; each toggle's user data points at its row here.
const switch_row kSwitches[] = {
    {"Aromatic Ring Polygons", &aromatic_toggle, S_DISPLAY_SOLID_AROMATICS},
    {"Aromatic Facet Lighting", &facet_toggle, S_SOLID_AROMATIC_FACETS},
    {"Peptide Plane Polygons", &peptide_toggle, S_DISPLAY_SOLID_PEPTIDES},
};

void switch_cb(Fl_Widget *w, void *data) {
  const switch_row *row = (const switch_row *)data;
  *row->value = ((Fl_Button *)w)->value();
  vok_update_state(row->state, *row->value);
}

// The colour choices: the chart (FLTK's colour map), the selector (the RGB
// chooser), or a fixed colour: -1 the atoms' own colours, -2 DNA colours.
// Both call back on every pick, so the same chooser opens again when its
// item is picked twice.
void pick_colour(int k, int state, const char *title) {
  // Index 0 opens the chart and 1 the selector. Index 3 posts -2, and any other index (2) posts
  // -1.
  if (k == 0)
    gui_simple_colour_chooser(state);
  else if (k == 1)
    gui_fancy_colour_chooser(title, state);
  else
    vok_update_state(state, k == 3 ? -2 : -1);
}

void ringcolour_cb(Fl_Widget *w, void *) {
  ringcolour_value = ((Fl_Choice *)w)->value();
  pick_colour(ringcolour_value, S_SOLID_AROMATIC_COLOUR, "Aromatic Colours");
}

// The peptide menu has no DNA colours: anything past the choosers is the
// atoms' colours.
void pepcolour_cb(Fl_Widget *w, void *) {
  pepcolour_value = ((Fl_Choice *)w)->value();
  // Index 2 maps to 2, so Atom Colours posts -1.
  pick_colour(pepcolour_value > 1 ? 2 : pepcolour_value, S_SOLID_PEPTIDE_COLOUR, "Peptide Colours");
}

// Both molecules, the receptor or the ligand.
void apply_cb(Fl_Widget *w, void *) {
  int k = ((Fl_Choice *)w)->value();
  apply_value = k;
  // Menu index 0, 1 or 2 posts scope -1, 0 or 1. Any other index is stored but posts nothing.
  if (k >= 0 && k <= 2) vok_update_state(S_SOLID_SCOPE, k - 1);
}

void solid_dismiss_cb(Fl_Widget *, void *) {
  if (panel) panel->dismiss();
}

// Fills an Fl_Menu_Item in order: label, no shortcut, callback, null user data, and zero flags and
// label type, font, size and colour. END's null label ends a menu.
#define ITEM(label, cb) {label, 0, cb, nullptr, 0, 0, 0, 0, 0}
#define END {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0}
// The item order fixes the indexes that each callback receives.
Fl_Menu_Item menu_model[] = {ITEM("VDW Spheres", model_cb), ITEM("Ball And Stick", model_cb),
                             ITEM("Licorice", model_cb), END};
Fl_Menu_Item menu_colourby[] = {ITEM("Atom Colours", colourby_cb), ITEM("Atom Distance", colourby_cb),
                                ITEM("Inverse Distance", colourby_cb), END};
Fl_Menu_Item menu_resolution[] = {ITEM("Low", resolution_cb), ITEM("Medium", resolution_cb),
                                  ITEM("High", resolution_cb), ITEM("Ultra", resolution_cb), END};
Fl_Menu_Item menu_ringcolour[] = {ITEM("Colour Chart", ringcolour_cb), ITEM("Colour Selector", ringcolour_cb),
                                  ITEM("Atom Colours", ringcolour_cb), ITEM("DNA Colours", ringcolour_cb), END};
Fl_Menu_Item menu_pepcolour[] = {ITEM("Colour Chart", pepcolour_cb), ITEM("Colour Selector", pepcolour_cb),
                                 ITEM("Atom Colours", pepcolour_cb), END};
Fl_Menu_Item menu_apply[] = {ITEM("Both", apply_cb), ITEM("Receptor", apply_cb), ITEM("Ligand", apply_cb), END};
#undef ITEM
#undef END

// The rows are const statics, so the pointer left in the slider's user data stays valid for
// size_cb.
void add_size(const size_row &row) {
  gui_slider *s = new gui_slider(row.label, *row.value, 0.0, row.max, 2, size_cb);
  s->user_data((void *)&row);
  gui_show_id(s, row.state);
}

// Unlike the other choices, the colour choices are not tied to a state through gui_show_id.
void add_colour_choice(const char *label, int value, const Fl_Menu_Item *menu, Fl_Callback *cb) {
  gui_choice *c = new gui_choice(label, value, menu, cb);
  // Picking the item already shown must still open its chooser.
  c->when(FL_WHEN_RELEASE_ALWAYS);
}

}  // namespace

void gui_create_solid(void) {
  if (panel) {
    panel->show();
    return;
  }
  panel = new gui_panel("Solid Model Control", 260, 444);
  enable = new gui_toggle("Enable Solid Models", model_display, display_cb);
  gui_show_id(enable, S_MODEL_DISPLAY);
  static const int kStyles[] = {1, 2, 3};
  // Passed with the style codes in menu order, the same codes model_cb posts.
  gui_show_id(new gui_choice("Model Type", model_value, menu_model, model_cb), S_MOLECULE_STYLE, SHOWS_CODE, kStyles, 3);
  gui_show_id(new gui_choice("Colour By", colourby_value, menu_colourby, colourby_cb), S_SOLID_COLOUR_SCHEME);
  gui_show_id(new gui_choice("Resolution", resolution_value, menu_resolution, resolution_cb), S_SOLID_RESOLUTION);
  add_size(kRadius);
  add_size(kCylinder);
  for (const switch_row &row : kSwitches) {
    gui_toggle *t = new gui_toggle(row.label, *row.value, switch_cb);
    t->user_data((void *)&row);
    gui_show_id(t, row.state);
  }
  add_colour_choice("Ring Colours", ringcolour_value, menu_ringcolour, ringcolour_cb);
  add_size(kRingThick);
  add_colour_choice("Peptide Colours", pepcolour_value, menu_pepcolour, pepcolour_cb);
  add_size(kPepThick);
  // The scopes in menu order, matching apply_cb's index minus one.
  static const int kScopes[] = {-1, 0, 1};
  gui_show_id(new gui_choice("Apply To", apply_value, menu_apply, apply_cb), S_SOLID_SCOPE, SHOWS_CODE, kScopes, 3);
  new gui_action("Dismiss", solid_dismiss_cb);
  panel->end();
  panel->show();
}

// Installed as gui_toggles.models. It performs the same flip as display_cb and updates the
// toggle's mark only once the panel exists.
void toggle_model_display(void) {
  model_display = 1 - (int)vok_state_number(S_MODEL_DISPLAY, model_display);
  if (enable) enable->value(model_display);
  vok_update_state(S_MODEL_DISPLAY, model_display);
}

// Registers the opener as "Solid Models" and installs the toggle hook.
void gui_install_solid_panel(void) {
  gui_register_panel("Solid Models", gui_create_solid);
  gui_toggles.models = toggle_model_display;
}
