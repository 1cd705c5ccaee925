// The hetero panel.
#include "vok_hetero_panel.h"

#include "vok_display.h"
#include "vok_panel_state.h"
#include "vok_state.h"
#include "vok_widgets.h"

#include <FL/Fl_Group.H>

namespace {

enum {
  S_DISPLAY_SOLVENT = 76,
  S_SOLVENT_SCOPE = 122,
  S_ENABLE_SOLVENT = 123,
  S_CULL_SOLVENT = 124,
  S_TOGGLE_PICKS = 125,
  S_DISPLAY_HETERO = 156,
  S_ENABLE_HETERO = 178,
  S_ENABLE_ARGLYS = 197,
};

gui_panel *panel = nullptr;
int hetero_display = 1, hetero_enable = 1, solvent_display = 1, solvent_enable = 0, arglys_enable = 1;
int apply_scope = 0;

// A switch: data is its static; the state goes with it.
struct switch_row {
  const char *label;
  int *value;
  int state;
};

const switch_row kDisplay[] = {
    {"Display Hetero", &hetero_display, S_DISPLAY_HETERO},
    {"Enable Hetero", &hetero_enable, S_ENABLE_HETERO},
    {"Display Solvent", &solvent_display, S_DISPLAY_SOLVENT},
};
const switch_row kEnable[] = {
    {"Enable Solvent", &solvent_enable, S_ENABLE_SOLVENT},
    {"Enable Arg/Lys", &arglys_enable, S_ENABLE_ARGLYS},
};

void switch_cb(Fl_Widget *w, void *data) {
  const switch_row *row = (const switch_row *)data;
  *row->value = ((Fl_Button *)w)->value();
  vok_update_state(row->state, *row->value);
}

// Every press toggles the picked residues' atoms, whatever the check mark.
void id_cb(Fl_Widget *, void *) { vok_update_state(S_TOGGLE_PICKS); }

// Menu index to solvent scope: all molecules, the receptor, the ligand,
// the complex.
const int kScope[] = {-1, 0, 1, 2};
void apply_cb(Fl_Widget *w, void *) {
  int k = ((Fl_Choice *)w)->value();
  if (k < 0 || k > 3) return;
  apply_scope = k;
  vok_update_state(S_SOLVENT_SCOPE, kScope[k]);
}

void cull_cb(Fl_Widget *, void *) { vok_update_state(S_CULL_SOLVENT); }

void dismiss_cb(Fl_Widget *, void *) {
  if (panel) panel->dismiss();
}

Fl_Menu_Item menu_apply[] = {
    {"All", 0, apply_cb, nullptr, 0, 0, 0, 0, 0},     {"Receptor", 0, apply_cb, nullptr, 0, 0, 0, 0, 0},
    {"Ligand", 0, apply_cb, nullptr, 0, 0, 0, 0, 0},  {"Complex", 0, apply_cb, nullptr, 0, 0, 0, 0, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
};

gui_toggle *add_switch(const switch_row &row) {
  gui_toggle *t = new gui_toggle(row.label, *row.value, switch_cb);
  t->user_data((void *)&row);
  gui_show_id(t, row.state);
  return t;
}

}  // namespace

void gui_create_hetero(void) {
  if (panel) {
    panel->show();
    return;
  }
  panel = new gui_panel("Hetero Control", 200, 198);
  for (const switch_row &row : kDisplay) {
    gui_toggle *t = add_switch(row);
    // The calculations' switches are greyed while a job runs.
    if (row.value == &hetero_enable) gui_register_block(t);
  }
  Fl_Group *group = new Fl_Group(0, 0, 200, 198);
  for (const switch_row &row : kEnable) add_switch(row);
  new gui_toggle("Toggle Picked IDs", 0, id_cb);
  gui_show_id(new gui_choice("Apply To:", apply_scope, menu_apply, apply_cb), S_SOLVENT_SCOPE, SHOWS_CODE, kScope, 4);
  // The two buttons share the last row; the fixed widths keep them apart
  // whatever width the panel built before this one left.
  panel->normal();
  int y = panel->ypos();
  gui_action *cull = new gui_action(10, y, "Cull Solvent", cull_cb);
  group->end();
  gui_register_block(group);
  new gui_action(200 - 10 - cull->w(), y, "Dismiss", dismiss_cb);
  panel->end();
  panel->show();
}

void gui_install_hetero_panel(void) { gui_register_panel("Hetero", gui_create_hetero); }
