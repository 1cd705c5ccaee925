// The clustering and restraint panels.
#include "vok_cluster_panel.h"

#include "vok_display.h"
#include "vok_panel_state.h"
#include "vok_post.h"
#include "vok_scene.h"
#include "vok_widgets.h"

#include <cstdlib>

namespace {

// ---------------------------------------------------------------------------
// Clustering

int mode_value = 0; // row of "Sort Solutions By"
int show_value = 0; // row of "Display Clusters"
// bumps_value holds whole numbers only, because bumps_cb truncates the slider before storing it.
double rms_value = 3.0, bumps_value = 0;
gui_panel *cluster = nullptr;

// Row labels are the numbers posted: number_cb reads the row's label with atoi, so "500" posts
// 500.
Fl_Menu_Item max_items[] = {gui_row("100"),   gui_row("200"),  gui_row("500"),   gui_row("1000"),
                            gui_row("2000"),  gui_row("5000"), gui_row("10000"), gui_row("20000"),
                            gui_row("50000"), gui_row(nullptr)};
Fl_Menu_Item sort_items[] = {gui_row("Cluster"), gui_row("Energy"), gui_row(nullptr)};
Fl_Menu_Item show_items[] = {gui_row("Best"), gui_row("All"), gui_row(nullptr)};
Fl_Menu_Item window_items[] = {gui_row("1"), gui_row("100"), gui_row("200"), gui_row("500"),
                               gui_row(nullptr)};

int row_of(Fl_Widget *w) { return ((Fl_Choice *)w)->value(); }
double value_of(Fl_Widget *w) { return ((Fl_Valuator *)w)->value(); }

// The choices whose rows are numbers post the number shown.
void number_cb(Fl_Widget *w, void *keyword) {
  // mvalue() is null when no row is picked, and then nothing is posted.
  const Fl_Menu_Item *item = ((Fl_Choice *)w)->mvalue();
  if (item && item->label())
    post_int((const char *)keyword, atoi(item->label()));
}
// Row 0 (Cluster, Best) is the setting on (1).
void sort_cb(Fl_Widget *w, void *) {
  mode_value = row_of(w);
  // Example: Energy (row 1) posts 0, Cluster (row 0) posts 1.
  post_int("DOCKING_SORT_MODE", 1 - mode_value);
}
void show_cb(Fl_Widget *w, void *) {
  show_value = row_of(w);
  post_int("DOCKING_CLUSTER_MODE", 1 - show_value);
}
void rms_cb(Fl_Widget *w, void *) {
  rms_value = value_of(w);
  post_double("DOCKING_CLUSTER_THRESHOLD", rms_value);
}
void bumps_cb(Fl_Widget *w, void *) {
  // Truncated to int, so a slider at 3.0 posts 3 with no rounding.
  bumps_value = (int)value_of(w);
  post_int("DOCKING_CLUSTER_BUMPS", (int)bumps_value);
}
// Shared by both panels: it dismisses whichever window holds the pressed button.
void dismiss_cb(Fl_Widget *w, void *) { ((gui_panel *)w->window())->dismiss(); }

// Row 0 of the two switches' choices is the setting on.
const int kOnFirst[] = {1, 0};

void build_cluster(void) {
  cluster = new gui_panel("Clustering Control", 256, 232);
  // gui_choice takes no keyword, so the keyword is set as user data on the just-added last child;
  // number_cb gets it as its data. Both numeric choices start at row 2.
  gui_show_state(new gui_choice("Max Clusters", 2, max_items, number_cb), "MAX_DOCKING_CLUSTERS", SHOWS_LABEL);
  cluster->child(cluster->children() - 1)->user_data((void *)"MAX_DOCKING_CLUSTERS");
  // kOnFirst maps rows 0 and 1 to codes 1 and 0, matching what sort_cb and show_cb post.
  gui_show_state(new gui_choice("Sort Solutions By", mode_value, sort_items, sort_cb), "DOCKING_SORT_MODE",
                 SHOWS_CODE, kOnFirst, 2);
  gui_show_state(new gui_choice("Display Clusters", show_value, show_items, show_cb), "DOCKING_CLUSTER_MODE",
                 SHOWS_CODE, kOnFirst, 2);
  gui_show_state(new gui_choice("Cluster Window", 2, window_items, number_cb), "DOCKING_CLUSTER_WINDOW",
                 SHOWS_LABEL);
  cluster->child(cluster->children() - 1)->user_data((void *)"DOCKING_CLUSTER_WINDOW");
  gui_show_state(new gui_slider("RMS Threshold", rms_value, 0.1, 10, 1, rms_cb), "DOCKING_CLUSTER_THRESHOLD");
  gui_show_state(new gui_slider("Bumps Threshold", bumps_value, 0, 10, 0, bumps_cb), "DOCKING_CLUSTER_BUMPS");
  new gui_action("Dismiss", dismiss_cb);
  cluster->end();
}

// ---------------------------------------------------------------------------
// Restraints

int restraint_enable = 0;
double energy_value = 25.0, distance_value = 2.0;
gui_panel *restraint = nullptr;

// The residue lists, with their kept texts.
enum { R_ACTIVE, L_ACTIVE, R_PASSIVE, L_PASSIVE, N_LISTS };
// text keeps the last list seen, up to GUI_TEXT_MAX characters, whether typed or mirrored from the
// core; input stays null until the restraint panel is built.
struct residue_list {
  const char *label, *keyword;
  gui_input *input;
  char text[GUI_TEXT_MAX + 1];
};
residue_list lists[N_LISTS] = {
    {"Active Receptor Residues", "RECEPTOR_ACTIVE_RESIDUES", nullptr, ""},
    {"Active Ligand Residues", "LIGAND_ACTIVE_RESIDUES", nullptr, ""},
    {"Passive Receptor Residues", "RECEPTOR_PASSIVE_RESIDUES", nullptr, ""},
    {"Passive Ligand Residues", "LIGAND_PASSIVE_RESIDUES", nullptr, ""},
};

// The flag in force flips (a macro may have set it); the button shows it.
void enable_cb(Fl_Widget *, void *) {
  // 1 - value flips 0 and 1; the button's display comes from gui_show_state, not from this
  // callback.
  restraint_enable = 1 - (int)gui_state_value("RESTRAINT_ENABLE", restraint_enable);
  post_int("RESTRAINT_ENABLE", restraint_enable);
}
void list_cb(Fl_Widget *w, void *data) {
  // data is the list's index, stored as each input's user data when the panel is built.
  residue_list &l = lists[(long)data];
  // Only the kept text is updated; the input already shows what was typed.
  gui_mirror_text(l.text, nullptr, ((Fl_Input *)w)->value());
  post_input_text(l.keyword, ((Fl_Input *)w)->value());
}
void energy_cb(Fl_Widget *w, void *) {
  energy_value = value_of(w);
  post_double("RESTRAINT_ENERGY", energy_value);
}
void distance_cb(Fl_Widget *w, void *) {
  distance_value = value_of(w);
  post_double("RESTRAINT_DISTANCE", distance_value);
}

void build_restraint(void) {
  Fl_Color white = gui_rgb_s2c("white");
  restraint = new gui_panel("Restraint Control", 396, 272);
  gui_show_state(new gui_toggle("Apply Restraints", restraint_enable, enable_cb), "RESTRAINT_ENABLE");
  restraint->large();
  for (long k = 0; k < N_LISTS; k++) {
    residue_list &l = lists[k];
    l.input = new gui_input(l.label, list_cb);
    l.input->user_data((void *)k);
    l.input->tooltip("Enter a Residue or Chain-Residue list");
    l.input->color(white);
    // Each input starts at its kept text, so lists the core posted before the build still show.
    l.input->value(l.text);
  }
  restraint->big();
  gui_show_state(new gui_slider("Restraint Energy Boost", energy_value, 0, 150, 0, energy_cb), "RESTRAINT_ENERGY");
  gui_show_state(new gui_slider("Restraint Distance Threshold", distance_value, 0.01, 6.0, 1, distance_cb),
                 "RESTRAINT_DISTANCE");
  restraint->normal();
  new gui_action("Dismiss", dismiss_cb);
  restraint->end();
}

// Updates the kept text, and the input too once it exists.
void show_list(int k, const char *text) { gui_mirror_text(lists[k].text, lists[k].input, text); }
void receptor_active_text(const char *t) { show_list(R_ACTIVE, t); }
void ligand_active_text(const char *t) { show_list(L_ACTIVE, t); }
void receptor_passive_text(const char *t) { show_list(R_PASSIVE, t); }
void ligand_passive_text(const char *t) { show_list(L_PASSIVE, t); }

} // namespace

void gui_create_cluster(void) {
  if (!cluster)
    build_cluster();
  cluster->show();
}

void gui_create_restraint(void) {
  if (!restraint)
    build_restraint();
  restraint->show();
}

void gui_install_cluster_panels(void) {
  // The core's residue-list posts are routed here through these hooks, which keeps the lists in
  // step before and after the build.
  post_receptor_active = receptor_active_text;
  post_ligand_active = ligand_active_text;
  post_receptor_passive = receptor_passive_text;
  post_ligand_passive = ligand_passive_text;
  gui_register_panel("Clustering", gui_create_cluster);
  gui_register_panel("Restraints", gui_create_restraint);
}

gui_panel *gui_cluster_panel(void) { return cluster; }
gui_panel *gui_restraint_panel(void) { return restraint; }
// Both lookups go by the widget's label within its panel.
Fl_Widget *gui_cluster_widget(const char *label) { return gui_find_labelled(cluster, label); }
Fl_Widget *gui_restraint_widget(const char *label) { return gui_find_labelled(restraint, label); }
