// "Molecule Control" (see the header).
#include "vok_molecule_panel.h"

#include "vok_colour_panel.h"
#include "vok_display.h"
#include "vok_file_browser.h"
#include "vok_panel_state.h"
#include "vok_path.h"
#include "vok_post.h"
#include "vok_text.h"
#include "vok_widgets.h"

#include <cstdio>

namespace {

// Null until gui_create_molecule builds the panel; the widget pointers below are set in that same
// call, so code that may run earlier (flip, defaults_cb, dismiss_cb) checks it before touching a
// widget.
gui_panel *panel = nullptr;
gui_toggle *toggle_enable, *toggle_schains, *toggle_hydrogens, *toggle_hbonds, *toggle_id, *toggle_rc;
gui_slider *slider_rc;
gui_choice *choice_symmetry, *choice_colour, *choice_bonds, *choice_apply;

// The values the widgets start from when built and that show_values puts back; choice values are
// menu rows, so bonds_value 1 is the row labelled "2".
int enable_value = 1;
int sidechain_display = 1;
int hydrogen_display = 0;
int hbond_display = 0;
int id_value = 0;
int cut_value = 0;
double radial_value = 20.0;
int symmetry_value = 0;
int colour_value = 0;
int bonds_value = 1;
int apply_value = 0;
// Stays empty until the first colour-file browse fills it from vok_make_path; the pattern limits
// that browser to ".col" files.
char col_dir[GUI_PATH_BUFFER] = "";
char col_pat[GUI_PATH_BUFFER] = "*.col";

Fl_Menu_Item menu_symmetry[] = {gui_row("None"), gui_row("Crystal"), gui_row("Biological"), gui_row(nullptr)};
Fl_Menu_Item menu_colour[] = {gui_row("Atom Colours"),  gui_row("Chain Colours"), gui_row("Colour Chart"),
                              gui_row("Colour Selector"), gui_row("Colour File"),  gui_row("Model Colours"),
                              gui_row("Sidechain RMS"), gui_row(nullptr)};
Fl_Menu_Item menu_bonds[] = {gui_row("1"), gui_row("2"), gui_row("3"), gui_row("4"), gui_row(nullptr)};
Fl_Menu_Item menu_apply[] = {gui_row("Both"), gui_row("Receptor"), gui_row("Ligand"), gui_row("Complex"), gui_row(nullptr)};

int toggled(Fl_Widget *w) { return ((Fl_Button *)w)->value(); }
int chosen(Fl_Widget *w) { return ((Fl_Choice *)w)->value(); }

// Flips a display switch and posts it; the toggle follows once built.
void flip(int *value, const char *keyword, gui_toggle *toggle) {
  *value = !(int)gui_state_value(keyword, *value);
  post_int(keyword, *value);
  if (panel && toggle) toggle->value(*value);
}

void enable_cb(Fl_Widget *w, void *) { post_int("DISPLAY_SKELETON", toggled(w)); }
void schain_cb(Fl_Widget *, void *) { flip(&sidechain_display, "DISPLAY_SIDECHAIN", toggle_schains); }
void hydrogen_cb(Fl_Widget *, void *) { flip(&hydrogen_display, "DISPLAY_HYDROGEN", toggle_hydrogens); }
void hbonds_cb(Fl_Widget *, void *) { flip(&hbond_display, "DISPLAY_HBONDS", toggle_hbonds); }
void id_cb(Fl_Widget *w, void *) { post_int("MOLECULE_RESIDUE_ID", toggled(w)); }
void cut_cb(Fl_Widget *w, void *) { post_int("RADIAL_CUTOFF", toggled(w)); }
void radial_cb(Fl_Widget *w, void *) { post_double("RADIAL_DISTANCE", ((Fl_Valuator *)w)->value()); }
void symmetry_cb(Fl_Widget *w, void *) { post_int("SYMMETRY_TYPE", chosen(w)); }
// Row k means width k+1: picking "3", row 2, posts 3.
void bonds_cb(Fl_Widget *w, void *) { post_int("MOLECULE_BONDWIDTH", chosen(w) + 1); }

// A picked colour file is the slot's file, then its colouring.
void col_file_cb(const char *, const char *path) {
  post_text(kw("SET_COLOUR_FILE"), path);
  // -3 is the same file scheme id that scheme_ids gives row 4.
  post_int("MOLECULE_COLOUR_ID", -3);
}

void browse_colour_files(void) {
  // Filled only while empty, so later browses reuse whatever the buffer then holds.
  if (!col_dir[0]) str_copy_utf8(col_dir, vok_make_path("VOK_COLOURS", "/examples"), sizeof col_dir);
  gui_create_fsb("Molecule Colours", col_dir, col_pat, col_file_cb);
}

// The colour ids of the menu's plain schemes: atom, chain, (chooser,
// chooser, file,) model, side-chain deviation.
const int scheme_ids[] = {-1, -2, 0, 0, -3, -6, -5};

void colour_cb(Fl_Widget *w, void *) {
  int k = chosen(w);
  if (k == 2)
    gui_simple_colour_chooser(100);
  else if (k == 3)
    gui_fancy_colour_chooser("Molecule Colours", 100);
  else if (k == 4)
    browse_colour_files();
  else if (k >= 0 && k <= 6)
    post_int("MOLECULE_COLOUR_ID", scheme_ids[k]);
}

void apply_cb(Fl_Widget *w, void *) {
  int k = chosen(w);
  // Rows 0..3 post -1..2, so "Both" is -1 and "Complex" is 2; kScopes in gui_create_molecule holds
  // the same codes for showing the value in force.
  if (k >= 0 && k <= 3) post_int("MOLECULE_SCOPE", k - 1);
}

// Dereferences every widget pointer, so it may run only after the panel is built.
void show_values(void) {
  toggle_enable->value(enable_value);
  toggle_schains->value(sidechain_display);
  toggle_hydrogens->value(hydrogen_display);
  toggle_hbonds->value(hbond_display);
  toggle_id->value(id_value);
  toggle_rc->value(cut_value);
  choice_bonds->value(bonds_value);
  slider_rc->value(radial_value);
  choice_symmetry->value(symmetry_value);
  choice_colour->value(colour_value);
  choice_apply->value(apply_value);
}

// The standard display. Distance, symmetry, colouring and scope are only
// shown at their defaults, not posted: the molecules keep them.
void defaults_cb(Fl_Widget *, void *) {
  // colour_value 2 shows the "Colour Chart" row, and bonds_value 1 shows width 2.
  apply_value = 0, colour_value = 2, sidechain_display = 1, hydrogen_display = 0, hbond_display = 0;
  id_value = 0, cut_value = 0, bonds_value = 1, radial_value = 20.0, enable_value = 1, symmetry_value = 0;
  post0("BUNDLE_UPDATES");
  post_int("MOLECULE_DISPLAY", 1);
  // Posts 2, the width the "2" row stands for.
  post_int("MOLECULE_BONDWIDTH", bonds_value + 1);
  post_int("MOLECULE_RESIDUE_ID", 0);
  post_int("DISPLAY_SIDECHAIN", 1);
  post_int("DISPLAY_HYDROGEN", 0);
  post_int("DISPLAY_HBONDS", 0);
  post_int("RADIAL_CUTOFF", 0);
  post_text(kw("SET_COLOUR_FILE"), "");
  post0("FLUSH_UPDATES");
  if (panel) show_values();
}

void dismiss_cb(Fl_Widget *, void *) {
  if (panel) panel->dismiss();
}

}  // namespace

void gui_create_molecule(void) {
  // A second call only shows the panel built the first time.
  if (panel) return panel->show();
  panel = new gui_panel("Molecule Control", 220, 322);
  toggle_enable = new gui_toggle("Display Molecule Skeleton", enable_value, enable_cb);
  toggle_schains = new gui_toggle("Show Sidechains", sidechain_display, schain_cb);
  toggle_hydrogens = new gui_toggle("Show Hydrogens", hydrogen_display, hydrogen_cb);
  toggle_hbonds = new gui_toggle("Show H-Bonds", hbond_display, hbonds_cb);
  toggle_id = new gui_toggle("Residue ID", id_value, id_cb);
  toggle_rc = new gui_toggle("Apply Radial Cutoff", cut_value, cut_cb);
  slider_rc = new gui_slider("Radial Cutoff", radial_value, 0.0, 100.0, 1, radial_cb);
  const struct {
    Fl_Widget *widget;
    const char *keyword;
  } kShown[] = {{toggle_enable, "DISPLAY_SKELETON"},   {toggle_schains, "DISPLAY_SIDECHAIN"},
                {toggle_hydrogens, "DISPLAY_HYDROGEN"}, {toggle_hbonds, "DISPLAY_HBONDS"},
                {toggle_id, "MOLECULE_RESIDUE_ID"},     {toggle_rc, "RADIAL_CUTOFF"},
                {slider_rc, "RADIAL_DISTANCE"}};
  // Each of these widgets then shows the value in force for its keyword rather than only this
  // file's copy.
  for (const auto &s : kShown) gui_show_state(s.widget, s.keyword);
  slider_rc->when(FL_WHEN_CHANGED);  // the cut-off follows the drag
  choice_symmetry = new gui_choice("Symmetry", symmetry_value, menu_symmetry, symmetry_cb);
  choice_colour = new gui_choice("Colour By", colour_value, menu_colour, colour_cb);
  choice_colour->when(FL_WHEN_RELEASE_ALWAYS);  // the same scheme again reopens its chooser
  choice_bonds = new gui_choice("Bond Widths", bonds_value, menu_bonds, bonds_cb);
  choice_apply = new gui_choice("Apply To", apply_value, menu_apply, apply_cb);
  gui_show_state(choice_symmetry, "SYMMETRY_TYPE");
  // Widths and rows differ by one, so this choice is matched through its row labels rather than
  // its row numbers.
  gui_show_state(choice_bonds, "MOLECULE_BONDWIDTH", SHOWS_LABEL);
  static const int kScopes[] = {-1, 0, 1, 2};
  // Maps rows 0..3 to the scope codes -1, 0, 1 and 2 that apply_cb posts.
  gui_show_state(choice_apply, "MOLECULE_SCOPE", SHOWS_CODE, kScopes, 4);
  int y = panel->ypos();
  gui_action *defaults = new gui_action(panel->dx(), y, "Defaults", defaults_cb);
  // Placed so its right edge sits dx from the panel's 220-pixel width, as Defaults sits dx from
  // the left.
  new gui_action(220 - panel->dx() - defaults->w(), y, "Dismiss", dismiss_cb);
  panel->end();
  panel->show();
}

// Callable with or without the panel, since flip touches the toggle only once the panel exists;
// the side-chain one is installed as a hook below, the hydrogen one is only exported.
void toggle_sidechain_display(void) { flip(&sidechain_display, "DISPLAY_SIDECHAIN", toggle_schains); }
void toggle_hydrogen_display(void) { flip(&hydrogen_display, "DISPLAY_HYDROGEN", toggle_hydrogens); }

void gui_install_molecule_panel(void) {
  gui_register_panel("Molecule", gui_create_molecule);
  // Lets the sidechains entry in gui_toggles flip the display as the Show Sidechains toggle does.
  gui_toggles.sidechains = toggle_sidechain_display;
}

Fl_Window *gui_molecule_panel(void) { return panel; }
