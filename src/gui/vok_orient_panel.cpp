// The orientation panel.
#include "vok_orient_panel.h"

#include "vok_display.h"
#include "vok_panel_state.h"
#include "vok_pointer.h"
#include "vok_post.h"
#include "vok_scene.h"
#include "vok_view.h"
#include "vok_widgets.h"

#include <FL/Fl_Group.H>

#include <cstring>

namespace {

// The values each widget was last set to, whether posted by this panel or mirrored from the core.
// build() starts every widget from them, so values that arrive before the panel exists still show
// once it is built. Auto Positioning starts on.
int axis_value = 0, origin_value = 0, snap_value = 0, autopos_value = 1;
// This holds an index into kCentreThings, not the code that is posted. show_centre_thing maps a
// code back to its row.
int centre_thing = 0;  // row of "Scene Centre"
int motion_thing = 1;  // row of "Docking Motion"
int normal_thing = -1; // -1 scene, 0 receptor, 1 ligand
// Uses the same coding as normal_thing. The Move choice shows it at row moving_thing + 1, and
// post_moving_molecule accepts only -1 to 1.
int moving_thing = -1;
double alpha_value = 0, beta_value = 0, gamma_value = 0, shift_value = 0;
// These defaults hold until build() replaces them with the named colours, and show_marks reads
// them on every call.
Fl_Color white = FL_WHITE, yellow = FL_YELLOW;

gui_panel *panel = nullptr;
gui_toggle *axis_toggle = nullptr, *origin_toggle = nullptr, *autopos_toggle = nullptr;
gui_choice *centre_choice = nullptr, *move_choice = nullptr;
gui_slider *alpha_slider = nullptr, *beta_slider = nullptr, *gamma_slider = nullptr;
gui_slider *shift_slider = nullptr;

// The four atom inputs: receptor origin, receptor interface, ligand origin,
// ligand interface, with their kept texts and colours.
enum { R_ORIGIN, R_INTERFACE, L_ORIGIN, L_INTERFACE, N_ATOM_INPUTS };
// The kept text and mark let a mirror that arrives before the build be shown when build() calls
// show_marks.
struct atom_input {
  const char *label, *keyword;
  gui_input *input;
  // The extra byte holds the terminator that gui_mirror_text writes after at most GUI_TEXT_MAX
  // bytes.
  char text[GUI_TEXT_MAX + 1];
  int marked; // shown yellow: the identifier matched no atom
};
// The entries must stay in the enum's order: the mirrors index them by R_ORIGIN to L_INTERFACE,
// and atom_cb indexes them by the user data that build() sets.
atom_input inputs[N_ATOM_INPUTS] = {
    {"Receptor Origin", "RECEPTOR_ORIGIN", nullptr, "", 0},
    {"Receptor Interface", "RECEPTOR_INTERFACE", nullptr, "", 0},
    {"Ligand Origin", "LIGAND_ORIGIN", nullptr, "", 0},
    {"Ligand Interface", "LIGAND_INTERFACE", nullptr, "", 0},
};

// Centre rows in the choice's order, and the CENTRE_MOLECULE each posts.
const int kCentreThings[] = {-1, 0, 1, -2};

// The rows pair with kCentreThings by position, so "User" at row 3 posts -2.
Fl_Menu_Item centre_items[] = {gui_row("Scene"), gui_row("Receptor"), gui_row("Ligand"),
                               gui_row("User"), gui_row(nullptr)};
Fl_Menu_Item motion_items[] = {gui_row("Receptor"), gui_row("Ligand"), gui_row(nullptr)};
Fl_Menu_Item normal_items[] = {gui_row("Scene"), gui_row("Receptor"), gui_row("Ligand"),
                               gui_row(nullptr)};
Fl_Menu_Item move_items[] = {gui_row("Scene"), gui_row("Receptor"), gui_row("Ligand"),
                             gui_row(nullptr)};

// Also rewrites the input's text from the kept text, so a cleared status empties the input. It
// does nothing before the build.
void show_marks(atom_input &a) {
  if (!a.input)
    return;
  a.input->color(a.marked ? yellow : white);
  a.input->value(a.text);
  a.input->redraw();
}

// status 1 accepted (white), -1 not accepted (yellow), 0 cleared.
void mark_atom_input(int k, int status) {
  // For example, status 0 empties the text and clears the mark, which leaves a white, empty input.
  // Status -1 keeps the text and shows it yellow. Any status other than -1, 0 and 1 changes
  // nothing.
  atom_input &a = inputs[k];
  if (status == 0)
    a.text[0] = 0;
  else if (status != 1 && status != -1)
    return;
  a.marked = status == -1;
  show_marks(a);
}

// The angles of what the mouse moves, shown through post_molecule_rotation.
void read_rotation_back(void) { update_molecule_rotation(); }

void fit_cb(Fl_Widget *, void *) { post0("FIT_LIGAND"); }
// After the post, the new angles are read back so that the sliders follow the randomised molecule.
void randomise_cb(Fl_Widget *, void *) {
  post0("RANDOMISE_MOLECULE");
  read_rotation_back();
}
void axis_cb(Fl_Widget *w, void *) {
  axis_value = ((Fl_Button *)w)->value();
  post_int("MOLECULAR_AXIS", axis_value);
}
void origin_cb(Fl_Widget *w, void *) {
  origin_value = ((Fl_Button *)w)->value();
  post_int("MOLECULAR_ORIGIN", origin_value);
}

// The origin-edit mode shows every origin: the toggle follows.
void show_origins(int on) {
  // Unlike origin_cb this posts nothing: it only records the mode the core reports and moves the
  // toggle to match.
  origin_value = on;
  if (origin_toggle) origin_toggle->value(on);
}
void snap_cb(Fl_Widget *w, void *) {
  snap_value = ((Fl_Button *)w)->value();
  post_int("SNAP_ORIGINS", snap_value);
}
// autopos_value is kept so that post_autoposition can skip a value that has not changed.
void autopos_cb(Fl_Widget *w, void *) {
  autopos_value = ((Fl_Button *)w)->value();
  post_int("AUTO_POSITIONING", autopos_value);
}
void atom_cb(Fl_Widget *w, void *data) {
  // data is the inputs index that build() stored as user data. The typed text is kept with a null
  // input, so the widget is not written back while the user is typing, and is then posted whole.
  atom_input &a = inputs[(long)data];
  gui_mirror_text(a.text, nullptr, ((Fl_Input *)w)->value());
  post_input_text(a.keyword, ((Fl_Input *)w)->value());
}
void centre_cb(Fl_Widget *w, void *) {
  // The row is translated through kCentreThings, so row 0 "Scene" posts -1 and row 3 "User" posts
  // -2.
  centre_thing = ((Fl_Choice *)w)->value();
  post_int("CENTRE_MOLECULE", kCentreThings[centre_thing]);
}
void motion_cb(Fl_Widget *w, void *) {
  motion_thing = ((Fl_Choice *)w)->value();
  post_int("DOCKING_MOTION", motion_thing);
}
// A molecule normalised while the mouse moves it turns under the sliders.
void normal_cb(Fl_Widget *w, void *) {
  // Rows 0 to 2 become -1 to 1, so "Ligand" at row 2 posts 1.
  normal_thing = ((Fl_Choice *)w)->value() - 1;
  post_int("NORMALISE_MOLECULE", normal_thing);
  // The angles are read back only when the molecule being normalised, not the scene, is the one
  // the mouse moves.
  if (normal_thing >= 0 && normal_thing == moving_thing)
    read_rotation_back();
}
void move_cb(Fl_Widget *w, void *) {
  moving_thing = ((Fl_Choice *)w)->value() - 1;
  post_int("MOVING_THING", moving_thing);
  // Always reads back, so that the sliders show the angles of the newly chosen molecule.
  read_rotation_back();
}
void rotation_cb(Fl_Widget *w, void *data) {
  // data is the slider's index 0 to 2, set by live_slider. All three angles are posted together,
  // so the two sliders not being dragged contribute their kept values.
  double *angle[] = {&alpha_value, &beta_value, &gamma_value};
  *angle[(long)data] = ((Fl_Valuator *)w)->value();
  double d[3] = {alpha_value, beta_value, gamma_value};
  // post_args takes the three values from d, by the argument kinds of the state's row.
  post_args(kw("SET_ROTATION"), 3, nullptr, d, nullptr);
}
void shift_cb(Fl_Widget *w, void *) {
  shift_value = ((Fl_Valuator *)w)->value();
  post_double("MOLECULE_SHIFT", shift_value);
}
void commit_cb(Fl_Widget *, void *) {
  post0("COMMIT_EDITS");
  read_rotation_back();
}
void dismiss_cb(Fl_Widget *, void *) { panel->dismiss(); }

// FL_WHEN_CHANGED runs the callback on every step of a drag, so the molecule turns while the
// slider moves. which travels as user data: it is the angle index for rotation_cb and unused by
// shift_cb.
gui_slider *live_slider(const char *label, double v, double lo, double hi, int decimals,
                        Fl_Callback *cb, long which) {
  gui_slider *s = new gui_slider(label, v, lo, hi, decimals, cb);
  s->user_data((void *)which);
  s->when(FL_WHEN_CHANGED);
  return s;
}

// Runs once, through gui_create_orientation. Widgets join the open group in the order they are
// made. group->end() comes before Dismiss, so Dismiss lies outside the block passed to
// gui_register_block.
void build(void) {
  white = gui_rgb_s2c("white");
  yellow = gui_rgb_s2c("yellow3");
  panel = new gui_panel("Orientation Control", 268, 554);
  Fl_Group *group = new Fl_Group(0, 0, 268, 554);
  panel->little();
  new gui_action(10, 10, "Fit Ligand", fit_cb);
  // Right-aligns Randomise: x = 268 - 10 - the action width, which mirrors Fit Ligand's 10-pixel
  // left margin.
  new gui_action(268 - 10 - gui_get_pen().w_action, 10, "Randomise", randomise_cb);
  panel->normal();
  axis_toggle = new gui_toggle("Show Molecular Axis", axis_value, axis_cb);
  origin_toggle = new gui_toggle("Show Molecular Origin", origin_value, origin_cb);
  gui_toggle *snap = new gui_toggle("Snap Origin To Bond", snap_value, snap_cb);
  autopos_toggle = new gui_toggle("Auto Positioning", autopos_value, autopos_cb);
  // The ties let these toggles show values that a macro or a key has set since the build.
  gui_show_state(axis_toggle, "MOLECULAR_AXIS");
  gui_show_state(origin_toggle, "MOLECULAR_ORIGIN");
  gui_show_state(snap, "SNAP_ORIGINS");  // Auto Positioning has its mirror
  // k is a long so that it can travel through the void* user data and back in atom_cb.
  for (long k = 0; k < N_ATOM_INPUTS; k++) {
    atom_input &a = inputs[k];
    a.input = new gui_input(a.label, atom_cb);
    a.input->user_data((void *)k);
    a.input->tooltip("Enter atom ID as Chain-Residue:AtomName");
    show_marks(a);
  }
  // Not tied to a state: show_centre_thing keeps this choice in step.
  centre_choice = new gui_choice("Scene Centre", centre_thing, centre_items, centre_cb);
  gui_show_state(new gui_choice("Docking Motion", motion_thing, motion_items, motion_cb), "DOCKING_MOTION");
  // static, because the tie stores this pointer rather than a copy, so the array must outlive the
  // build.
  static const int kThings[] = {-1, 0, 1};  // scene, receptor, ligand
  // SHOWS_CODE shows a state value v at the row whose code in kThings is v, so -1 shows "Scene" at
  // row 0.
  gui_show_state(new gui_choice("Normalise", normal_thing + 1, normal_items, normal_cb), "NORMALISE_MOLECULE",
                 SHOWS_CODE, kThings, 3);
  move_choice = new gui_choice("Move", moving_thing + 1, move_items, move_cb);  // mirrored, as the centre
  panel->large();
  alpha_slider = live_slider("Alpha", alpha_value, 0, 360, 0, rotation_cb, 0);
  // Beta spans 0 to 180, while Alpha and Gamma span 0 to 360, all in whole degrees.
  beta_slider = live_slider("Beta", beta_value, 0, 180, 0, rotation_cb, 1);
  gamma_slider = live_slider("Gamma", gamma_value, 0, 360, 0, rotation_cb, 2);
  shift_slider = live_slider("Shift", shift_value, -15, 15, 1, shift_cb, 0);
  panel->normal();
  // Commit and Dismiss share one row, at the pen's height after the sliders.
  int y = gui_get_pen().y_pos;
  new gui_action(10, y, "Commit", commit_cb);
  group->end();
  gui_register_block(group);
  new gui_action(268 - 10 - gui_get_pen().w_action, y, "Dismiss", dismiss_cb);
  panel->end();
  // Values kept before the build may lie outside a slider's drawn range.
  if (shift_value != shift_slider->value())
    shift_slider->value(shift_value);
}

} // namespace

// ---------------------------------------------------------------------------

void gui_create_orientation(void) {
  // The first call builds the panel; later calls only show it again.
  if (!panel)
    build();
  panel->show();
}

// Flips the axis display in force, which a macro may have set.
void toggle_axis_display(void) {
  // The state in force wins over the kept value, so after a macro sets the axis to 1, this posts
  // 0.
  axis_value = 1 - (int)gui_state_value("MOLECULAR_AXIS", axis_value);
  post_int("MOLECULAR_AXIS", axis_value);
  if (axis_toggle)
    axis_toggle->value(axis_value);
}

// Sliders show whole degrees.
void post_molecule_rotation(double alpha, double beta, double gamma) {
  // Kept even before the build, so build() starts the sliders at these angles.
  alpha_value = alpha, beta_value = beta, gamma_value = gamma;
  gui_slider *s[] = {alpha_slider, beta_slider, gamma_slider};
  double v[] = {alpha, beta, gamma};
  // The cast truncates, so 123.7 shows as 123, while the kept value keeps the fraction for
  // rotation_cb's next post.
  for (int k = 0; k < 3; k++)
    if (s[k])
      s[k]->value((int)v[k]);
}

void post_shift_value(double shift) {
  // Clamps to ±100, wider than the slider's ±15. For example, 250 is kept as 100.
  shift_value = shift < -100 ? -100 : shift > 100 ? 100 : shift;
  if (shift_slider)
    shift_slider->value(shift_value);
}

void post_origin_atom(int which, int status) {
  // A which other than 0 or 1 is ignored.
  if (which == 0 || which == 1)
    mark_atom_input(which == 0 ? R_ORIGIN : L_ORIGIN, status);
}

void post_interface_atom(int which, int status) {
  if (which == 0 || which == 1)
    mark_atom_input(which == 0 ? R_INTERFACE : L_INTERFACE, status);
}

void post_autoposition(int on) {
  // A repeated value leaves the toggle untouched.
  if (on == autopos_value)
    return;
  autopos_value = on;
  if (autopos_toggle)
    autopos_toggle->value(on);
}

void show_centre_thing(int thing) {
  // Finds the row whose code is thing, so -2 gives row 3. An unknown code such as 5 leaves row at
  // -1 and changes nothing.
  int row = -1;
  for (int k = 0; k < 4; k++)
    if (kCentreThings[k] == thing)
      row = k;
  if (row < 0 || row == centre_thing)
    return;
  centre_thing = row;
  if (centre_choice)
    centre_choice->value(row);
}

void post_moving_molecule(int slot) {
  // Ignores repeats and slots outside -1 to 1. A slot is shown at row slot + 1.
  if (slot == moving_thing || slot < -1 || slot > 1)
    return;
  moving_thing = slot;
  if (move_choice)
    move_choice->value(slot + 1);
}

// Keeps the text even before the build, and shows it in the input once there is one.
static void show_text(int k, const char *text) {
  gui_mirror_text(inputs[k].text, inputs[k].input, text);
}
static void receptor_origin_text(const char *t) { show_text(R_ORIGIN, t); }
static void receptor_interface_text(const char *t) { show_text(R_INTERFACE, t); }
static void ligand_origin_text(const char *t) { show_text(L_ORIGIN, t); }
static void ligand_interface_text(const char *t) { show_text(L_INTERFACE, t); }

void gui_install_orientation_panel(void) {
  // Starts from a copy of the current hooks, so any hooks not set here keep their values.
  pointer_hooks h = *vok_pointer_hooks();
  h.molecule_rotation = post_molecule_rotation;
  h.moving_molecule = post_moving_molecule;
  h.shift_value = post_shift_value;
  h.autoposition = post_autoposition;
  h.origin_atom = post_origin_atom;
  h.interface_atom = post_interface_atom;
  h.molecular_origin = show_origins;
  vok_set_pointer_hooks(&h);
  post_centre_thing = show_centre_thing;
  post_receptor_origin = receptor_origin_text;
  post_receptor_interface = receptor_interface_text;
  post_ligand_origin = ligand_origin_text;
  post_ligand_interface = ligand_interface_text;
  gui_toggles.axis = toggle_axis_display;
  gui_register_panel("Orientation", gui_create_orientation);
}

// Null until gui_create_orientation has built the panel.
gui_panel *gui_orientation_panel(void) { return panel; }

// Null before the build, because gui_find_labelled returns null for a null group.
Fl_Widget *gui_orientation_widget(const char *label) { return gui_find_labelled(panel, label); }
