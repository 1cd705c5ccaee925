// "Model Control" and "Macro-Sampling Control".
#include "vok_models_panel.h"

#include "vok_display.h"
#include "vok_model.h"
#include "vok_molecule.h"
#include "vok_normal_hooks.h"
#include "vok_panel_state.h"
#include "vok_post.h"
#include "vok_state.h"
#include "vok_text.h"
#include "vok_widgets.h"

#include <FL/Fl_Group.H>

#include <cstdlib>
#include <cstring>

namespace {

// A plain menu row.
#define ITEM(label) {label, 0, nullptr, nullptr, 0, 0, 0, 0, 0}

enum { SLOT_RECEPTOR = 0, SLOT_LIGAND = 1, CHAINS_MAX = 256 };

// ---------------------------------------------------------------------------
// Model Control

Fl_Menu_Item *r_menu = nullptr, *l_menu = nullptr;
int r_length = 0, l_length = 0;
gui_panel *model_panel = nullptr;
gui_choice *r_display = nullptr, *l_display = nullptr, *r_docking = nullptr, *l_docking = nullptr;

void free_menu(Fl_Menu_Item *menu) {
  for (int k = 0; menu && menu[k].text; k++) free((void *)menu[k].text);
  delete[] menu;
}

// A slot's model count: 0 when it is closed, else its models and the row
// that stands for all of them when there are several.
int model_rows(int slot) {
  if (!molecule || !molecule[slot].loaded) return 0;
  int n = vok_n_models(&molecule[slot]);
  return n >= 2 ? n + 1 : n;
}

void model_cb(Fl_Widget *w, void *keyword) { post_int((const char *)keyword, ((Fl_Choice *)w)->value()); }

const Fl_Menu_Item kEditMode[] = {ITEM("Ensemble"), ITEM("Picked"), ITEM(nullptr)};

void edit_mode_cb(Fl_Widget *w, void *) { post_int("EDIT_MODEL_SCOPE", ((Fl_Choice *)w)->value()); }

void dismiss_model_cb(Fl_Widget *, void *) { model_panel->dismiss(); }

void set_menu(gui_choice *c, const Fl_Menu_Item *menu) {
  c->menu(menu);
  if (menu && menu[0].text) c->value(0);
}

// The choices keep their width; the panel grows from its usual 204 pixels
// when the system's font needs more room for their labels.
void build_model_panel(void) {
  static const char *const kLabels[] = {"Receptor Display", "Ligand Display", "Receptor Docking", "Ligand Docking",
                                        "Edit Mode (Exptl)"};
  const int w = gui_fit_panel(kLabels, 5, 80, 204), h = 192;
  model_panel = new gui_panel("Model Control", w, h);
  model_panel->little();
  r_display = new gui_choice("Receptor Display", 0, r_menu, model_cb);
  r_display->user_data((void *)"DISPLAY_RECEPTOR_MODEL");
  l_display = new gui_choice("Ligand Display", 0, l_menu, model_cb);
  l_display->user_data((void *)"DISPLAY_LIGAND_MODEL");
  Fl_Group *group = new Fl_Group(0, model_panel->ypos(), w, h - model_panel->ypos());
  r_docking = new gui_choice("Receptor Docking", 0, r_menu, model_cb);
  r_docking->user_data((void *)"DOCK_RECEPTOR_MODEL");
  l_docking = new gui_choice("Ligand Docking", 0, l_menu, model_cb);
  l_docking->user_data((void *)"DOCK_LIGAND_MODEL");
  gui_show_state(new gui_choice("Edit Mode (Exptl)", 0, kEditMode, edit_mode_cb), "EDIT_MODEL_SCOPE");
  group->end();
  gui_register_block(group);
  new gui_action(w - 80, model_panel->ypos(), "Dismiss", dismiss_model_cb);
  model_panel->end();
}

// ---------------------------------------------------------------------------
// Macro-Sampling Control

int norm_display = 0, norm_auto = 1, num_samples = 25;
gui_panel *macro_panel = nullptr;
gui_toggle *norm = nullptr, *autosamp = nullptr;
gui_slider *samples = nullptr;

int clamp_samples(int n) { return n < 2 ? 2 : n > 100 ? 100 : n; }

void toggle_cb(Fl_Widget *w, void *keyword) { post_int((const char *)keyword, ((Fl_Button *)w)->value()); }

void norm_cb(Fl_Widget *w, void *) {
  norm_display = ((Fl_Button *)w)->value();
  post_int("MACRO_NORMAL_DISPLAY", norm_display);
}

void auto_cb(Fl_Widget *w, void *) {
  norm_auto = ((Fl_Button *)w)->value();
  post_int("MACRO_AUTO_COVERAGE", norm_auto);
}

void samples_cb(Fl_Widget *w, void *) {
  num_samples = (int)((Fl_Valuator *)w)->value();
  post_int("MACRO_MIN_COVERAGE", num_samples);
}

void length_cb(Fl_Widget *w, void *keyword) { post_double((const char *)keyword, ((Fl_Valuator *)w)->value()); }

// Chain labels are upper case; an empty text posts nothing.
void chains_cb(Fl_Widget *w, void *) {
  char text[CHAINS_MAX + 1];
  str_copy_utf8(text, ((Fl_Input *)w)->value(), sizeof text);
  if (!*text) return;
  for (char *c = text; *c; c++)
    if (*c >= 'a' && *c <= 'z') *c = (char)(*c - 'a' + 'A');
  post_text(kw("MACRO_CHANGE_CHAINS"), text);
}

void commit_cb(Fl_Widget *, void *) { post0("ACTIVATE_MACRO_MODEL"); }
void delete_cb(Fl_Widget *, void *) { post0("DELETE_MODELS"); }
void dismiss_macro_cb(Fl_Widget *, void *) { macro_panel->hide(); }

// The sliders and the input keep their width; the panel grows from its
// usual 244 pixels when the system's font needs more room for their labels.
void build_macro_panel(void) {
  static const char *const kLabels[] = {"Samples", "Sphere Radius", "Docking Distance", "Match Chains"};
  const int w = gui_fit_panel(kLabels, 4, 120, 244), h = 244;
  macro_panel = new gui_panel("Macro-Sampling Control", w, h);
  Fl_Group *group = new Fl_Group(0, 0, w, h);
  norm = new gui_toggle("Enable Sampling", norm_display, norm_cb);
  gui_toggle *spheres = new gui_toggle("Show Spheres", 0, toggle_cb);
  spheres->user_data((void *)"MACRO_SPHERE_DISPLAY");
  gui_show_state(spheres, "MACRO_SPHERE_DISPLAY");
  autosamp = new gui_toggle("Auto Sampling", norm_auto, auto_cb);
  samples = new gui_slider("Samples", num_samples, 2, 100, 0, samples_cb);
  gui_slider *radius = new gui_slider("Sphere Radius", 15, 5, 30, 0, length_cb);
  radius->user_data((void *)"MACRO_SPHERE_RADIUS");
  gui_show_state(radius, "MACRO_SPHERE_RADIUS");
  gui_slider *distance = new gui_slider("Docking Distance", 25, 0, 40, 0, length_cb);
  distance->user_data((void *)"MACRO_DOCKING_SEPARATION");
  gui_show_state(distance, "MACRO_DOCKING_SEPARATION");
  gui_input *chains = new gui_input("Match Chains", chains_cb);
  chains->tooltip("Enter residue-atom ID");
  chains->maximum_size(CHAINS_MAX);
  macro_panel->tiny();
  int y = macro_panel->ypos();
  new gui_action(10, y, "Commit", commit_cb);
  gui_action *del = new gui_action(0, y, "Delete", delete_cb);
  del->position((w - del->w()) / 2, y);
  group->end();
  gui_register_block(group);
  gui_action *dismiss = new gui_action(0, y, "Dismiss", dismiss_macro_cb);
  dismiss->position(w - 10 - dismiss->w(), y);
  macro_panel->end();
}

// Whether a slot's menu still names its models (a new molecule may have
// another count or other names).
bool menu_follows(int slot, const Fl_Menu_Item *menu, int length) {
  if (length != model_rows(slot)) return false;
  for (int k = 0; k < length; k++)
    if (strcmp(menu[k].text, vok_model_name(&molecule[slot], k))) return false;
  return true;
}

// A slot's choice set to its model (row k is model k, row 0 all of them).
void show_model(gui_choice *c, int length, int model) {
  if (c && length > 0) c->value(model < 0 ? 0 : model < length ? model : length - 1);
}

// The panel follows a slot: its menu built again when the molecule
// changed (the choices get the new table before the old one goes), its
// choices set to what the slot shows and docks.
void follow_slot(int slot, bool docking) {
  if (!model_panel || !molecule) return;
  bool receptor = slot == SLOT_RECEPTOR;
  Fl_Menu_Item **menu = receptor ? &r_menu : &l_menu;
  int *length = receptor ? &r_length : &l_length;
  gui_choice *display = receptor ? r_display : l_display, *dock = receptor ? r_docking : l_docking;
  if (!menu_follows(slot, *menu, *length)) {
    Fl_Menu_Item *old = *menu;
    *menu = nullptr;
    create_model_strings(slot, menu, length);
    set_menu(display, *menu), set_menu(dock, *menu);
    free_menu(old);
  }
  if (docking)
    show_model(dock, *length, molecule[slot].dock_model);
  else
    show_model(display, *length, molecule[slot].display_model);
}

void display_model_mirror(int slot) { follow_slot(slot, false); }
void docking_model_mirror(int slot) { follow_slot(slot, true); }

}  // namespace

void create_model_strings(int slot, Fl_Menu_Item **menu, int *length) {
  int count = model_rows(slot);
  Fl_Menu_Item *table = new Fl_Menu_Item[count + 1];
  memset((void *)table, 0, sizeof(Fl_Menu_Item) * (count + 1));
  for (int k = 0; k < count; k++) table[k].text = strdup(vok_model_name(&molecule[slot], k));
  free_menu(*menu);
  *menu = table;
  *length = count;
}

void gui_create_model(void) {
  // The choices keep pointing at the old tables until they get the new
  // ones, so the old ones go only after.
  Fl_Menu_Item *old_r = r_menu, *old_l = l_menu;
  r_menu = l_menu = nullptr;
  create_model_strings(SLOT_RECEPTOR, &r_menu, &r_length);
  create_model_strings(SLOT_LIGAND, &l_menu, &l_length);
  if (!model_panel) {
    build_model_panel();
  } else {
    set_menu(r_display, r_menu), set_menu(r_docking, r_menu);
    set_menu(l_display, l_menu), set_menu(l_docking, l_menu);
  }
  free_menu(old_r);
  free_menu(old_l);
  model_panel->show();
}

void gui_create_macrosampling(void) {
  if (!macro_panel) build_macro_panel();
  macro_panel->show();
}

void gui_normal_coverage(int n) {
  num_samples = clamp_samples(n);
  if (samples) samples->value(num_samples);
}

void gui_normal_auto(int on) {
  norm_auto = on;
  if (autosamp) autosamp->value(on);
}

void gui_normal_display(int flag) {
  norm_display = flag;
  post_int("MACRO_NORMAL_DISPLAY", flag);
  if (norm) norm->value(flag);
}

int gui_normal_samples(void) { return num_samples; }

void gui_install_models_panel(void) {
  vok_set_normal_hooks(gui_normal_coverage, gui_normal_display);
  post_normal_auto = gui_normal_auto;
  post_display_model = display_model_mirror;
  post_docking_model = docking_model_mirror;
  gui_register_panel("Models", gui_create_model);
  gui_register_panel("Macro-Sampling", gui_create_macrosampling);
}

Fl_Window *gui_models_panel(void) { return model_panel; }
Fl_Window *gui_macrosampling_panel(void) { return macro_panel; }
