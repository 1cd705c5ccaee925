// "Harmonic Surface Control" and "Harmonic Test".
#include "vok_harmonic_panel.h"

#include "vok_display.h"
#include "vok_panel_state.h"
#include "vok_post.h"
#include "vok_widgets.h"

#include <FL/Fl_Group.H>

namespace {

// A plain menu row.
#define ITEM(label) {label, 0, nullptr, nullptr, 0, 0, 0, 0, 0}

// An empty default, so ramp_cb can call gui_open_sramp before any ramp panel opener is installed;
// gui_install_hooks replaces it with gui_open_harmonic_ramp.
void no_ramp_panel(void) {}

// ---------------------------------------------------------------------------
// Harmonic Surface Control

// sh_or_gs: which surface the strip's button flips (0 harmonic, 1 gnomonic).
int sh = 0, gs_on = 0, sh_or_gs = 0, trans = 0, vokmesh = 0, culling = 1, ellipse = 0, axes = 0;
// Starting values of the sliders: L and M are the surface order and degree, j the property order,
// and k the mesh order (-1 to 50).
int l = 12, m = 0, j = 25, k = 14;
double a = 0.75;
// mode, colour and apply are menu row indices, not the codes posted; ramp keeps the last ramp
// type, which Atoms and Chains leave unchanged.
int mode = 0, colour = 0, apply = 0, ramp = 0;
// Null until the panel is first opened, which is why toggle_harmonic_display checks the toggles
// before touching them.
gui_panel *panel = nullptr;
gui_toggle *sh_toggle = nullptr, *gs_toggle = nullptr;
gui_slider *lorder = nullptr, *morder = nullptr;

int value_of(Fl_Widget *w) { return ((Fl_Button *)w)->value(); }
// The valuator holds a double; the cast truncates it toward zero.
int whole(Fl_Widget *w) { return (int)((Fl_Valuator *)w)->value(); }

// The two surfaces exclude each other: switching one on (or off) switches
// a shown other one off first, so the core never draws both.
void surface_switch(int harmonic, int value) {
  // The pointers pick which of the pair is "mine" and which is "other", so one body serves both
  // toggles.
  int *mine = harmonic ? &sh : &gs_on, *other = harmonic ? &gs_on : &sh;
  gui_toggle *other_toggle = harmonic ? gs_toggle : sh_toggle;
  const char *my_state = harmonic ? "HARMONIC_DISPLAY" : "SURFACE_DISPLAY";
  const char *other_state = harmonic ? "SURFACE_DISPLAY" : "HARMONIC_DISPLAY";
  *mine = value;
  *other = (int)gui_state_value(other_state, *other);  // a macro may have set it
  int which = harmonic ? 0 : 1;
  // The other surface is turned off only when the surface in force changes. For example, with
  // sh_or_gs 0 and sh 1, pressing the gnomonic toggle makes which 1, clears sh and its toggle,
  // posts HARMONIC_DISPLAY 0 and then SURFACE_DISPLAY 1; pressing it again leaves sh alone.
  if (sh_or_gs != which) {
    sh_or_gs = which;
    if (*other) {
      *other = 0;
      if (other_toggle) other_toggle->value(0);
      post_int(other_state, 0);
    }
  }
  post_int(my_state, *mine);
}

void sh_cb(Fl_Widget *w, void *) { surface_switch(1, value_of(w)); }
void gs_cb(Fl_Widget *w, void *) { surface_switch(0, value_of(w)); }

// A panel flag: its label, the variable it keeps and the keyword it posts. flag_cb reaches its row
// through the widget's user_data.
struct flag_row {
  const char *label;
  int *value;
  const char *keyword;
};
// A file-scope const array, so the row addresses given to the toggles stay valid for the program's
// life.
const flag_row kFlags[] = {{"Transparency", &trans, "SURFACE_TRANSPARENCY"},
                           {"Vok Mesh", &vokmesh, "VOK_MESH"},
                           {"Back Face Culling", &culling, "SURFACE_CULLING"},
                           {"Show Ellipsoid", &ellipse, "ELLIPSOID_ARCS"},
                           {"Show Ellipsoid Axes", &axes, "ELLIPSOID_AXES"}};

void flag_cb(Fl_Widget *w, void *row) {
  const flag_row *f = (const flag_row *)row;
  *f->value = value_of(w);
  post_int(f->keyword, *f->value);
}

// |M| never exceeds L: the degree follows the order down.
void order_cb(Fl_Widget *, void *) {
  // The degree is clamped into [-L, L] and the slider is corrected before posting; for example, L
  // 5 with M -8 becomes M -5, and HARMONIC_ORDER 5 -5 is posted.
  l = whole(lorder), m = whole(morder);
  if (m > l) m = l;
  if (m < -l) m = -l;
  morder->value(m);
  post_ints("HARMONIC_ORDER", l, m);
}

void property_cb(Fl_Widget *w, void *) {
  j = whole(w);
  post_int("HARMONIC_PROPERTY", j);
}

const Fl_Menu_Item kModes[] = {ITEM("Polygons"), ITEM("Polywire"), ITEM("Wireframe"), ITEM("Dots"), ITEM(nullptr)};
// Style code for each menu row: Polygons 1, Polywire 2, Wireframe 0, Dots 3. The same table is
// handed to gui_show_state for SURFACE_STYLE.
const int kModeStyle[] = {1, 2, 0, 3};

void mode_cb(Fl_Widget *w, void *) {
  mode = ((Fl_Choice *)w)->value();
  post_int("SURFACE_STYLE", kModeStyle[mode]);
}

const Fl_Menu_Item kColours[] = {ITEM("Atoms"),  ITEM("Chains"), ITEM("Classic"), ITEM("PS-Classic"), ITEM("PS-MEP"),
                                 ITEM("PS-IEL"), ITEM("PS-EAL"), ITEM("PS-ALPHA"), ITEM(nullptr)};
// Surface data of each row, and the ramp it brings (-1: Atoms and Chains
// keep the ramp in use).
const int kColourData[] = {1, 2, 0, 10, 11, 12, 13, 14};
// Picking PS-MEP (row 4), for example, posts SURFACE_DATA 11 and sets and posts ramp 1. Atoms
// posts data 1 and reposts the ramp already in use.
const int kColourRamp[] = {-1, -1, 0, 0, 1, 2, 3, 4};

void colour_cb(Fl_Widget *w, void *) {
  colour = ((Fl_Choice *)w)->value();
  post_int("SURFACE_DATA", kColourData[colour]);
  if (kColourRamp[colour] >= 0) ramp = kColourRamp[colour];
  post_int("SURFACE_RAMP_TYPE", ramp);
}

void alpha_cb(Fl_Widget *w, void *) {
  double v = ((Fl_Valuator *)w)->value();
  // The value is clamped into [0, 1] before posting.
  a = v < 0 ? 0 : v > 1 ? 1 : v;
  post_double("SURFACE_ALPHA", a);
}

void density_cb(Fl_Widget *w, void *) {
  k = whole(w);
  post_int("SURFACE_DENSITY", k);
}

const Fl_Menu_Item kApply[] = {ITEM("Both"), ITEM("Receptor"), ITEM("Ligand"), ITEM(nullptr)};

void apply_cb(Fl_Widget *w, void *) {
  apply = ((Fl_Choice *)w)->value();
  // Rows Both, Receptor and Ligand post -1, 0 and 1, the values kScopes gives gui_show_state.
  post_int("POLY_SCOPE", apply - 1);
}

void ramp_cb(Fl_Widget *, void *) {
  // The current ramp type is posted before the ramp panel opens.
  post_int("SURFACE_RAMP_TYPE", ramp);
  gui_open_sramp();
}

void dismiss_cb(Fl_Widget *, void *) { panel->dismiss(); }

void build(void) {
  const int w = 266;
  // Widgets made after the panel, until panel->end(), are added to it in creation order.
  panel = new gui_panel("Harmonic Surface Control", w, 453);
  sh_toggle = new gui_toggle("Enable Harmonic Surface", sh, sh_cb);
  gs_toggle = new gui_toggle("Enable Gnomonic Surface", gs_on, gs_cb);
  gui_show_state(sh_toggle, "HARMONIC_DISPLAY");
  gui_show_state(gs_toggle, "SURFACE_DISPLAY");
  for (const flag_row &f : kFlags) {
    gui_toggle *t = new gui_toggle(f.label, *f.value, flag_cb);
    // The row's address replaces the toggle's user_data, so flag_cb knows which variable and
    // keyword it serves.
    t->user_data((void *)&f);
    gui_show_state(t, f.keyword);
  }
  lorder = new gui_slider("Surface Order (L)", l, 0, 30, 0, order_cb);
  morder = new gui_slider("Surface Degree (M)", m, -30, 30, 0, order_cb);
  gui_show_state(lorder, "HARMONIC_ORDER");
  // M is the second value that order_cb posts with HARMONIC_ORDER, so morder watches the same
  // keyword as lorder, with the extra arguments 1.
  gui_show_state(morder, "HARMONIC_ORDER", SHOWS_ROW, nullptr, 0, 1);
  gui_show_state(new gui_slider("Property Order (J)", j, 0, 30, 0, property_cb), "HARMONIC_PROPERTY");
  gui_show_state(new gui_choice("Display Mode", mode, kModes, mode_cb), "SURFACE_STYLE", SHOWS_CODE, kModeStyle, 4);
  gui_show_state(new gui_choice("Surface Colour", colour, kColours, colour_cb), "SURFACE_DATA", SHOWS_CODE,
                 kColourData, 8);
  gui_show_state(new gui_slider("Transparency Alpha", a, 0.1, 0.95, 2, alpha_cb), "SURFACE_ALPHA");
  gui_show_state(new gui_slider("Surface Mesh Order", k, -1, 50, 0, density_cb), "SURFACE_DENSITY");
  static const int kScopes[] = {-1, 0, 1};
  gui_show_state(new gui_choice("Apply To", apply, kApply, apply_cb), "POLY_SCOPE", SHOWS_CODE, kScopes, 3);
  // Both action buttons share the row below the last widget.
  int y = panel->ypos();
  int action_w = gui_get_pen().w_action;
  new gui_action(10, y, gui_fit_label("Colour Ramp", action_w), 20, "Colour Ramp", ramp_cb);
  new gui_action(w - 10 - action_w, y, "Dismiss", dismiss_cb);
  panel->end();
}

// ---------------------------------------------------------------------------
// Harmonic Test

enum { S_ROTATE_COEFFICIENTS = 88 };  // no macro keyword

// The Alpha, Beta and Gamma angles and the Rotate Coefficients flag of the test panel.
int ta = 0, tb = 0, tg = 0, rotate = 0;
gui_panel *test_panel = nullptr;

void angle_cb(Fl_Widget *w, void *which) {
  // which holds 1, 2 or 3 from the slider's user_data; any other value selects tg. It is posted as
  // the angle's index, followed by its value.
  int *angle = which == (void *)1 ? &ta : which == (void *)2 ? &tb : &tg;
  *angle = whole(w);
  post_ints("HARMONIC_ANGLE", (int)(long)which, *angle);
}

void rotate_cb(Fl_Widget *w, void *) {
  rotate = value_of(w);
  // Posted by state number, with one int argument, since this state has no keyword.
  post_args(S_ROTATE_COEFFICIENTS, 1, &rotate, nullptr, nullptr);
}

void integral_cb(Fl_Widget *, void *) { post0("HARMONIC_INTEGRAL"); }
void dismiss_test_cb(Fl_Widget *, void *) { test_panel->dismiss(); }

void build_test(void) {
  const int w = 266, h = 168;
  test_panel = new gui_panel("Harmonic Test", w, h);
  test_panel->large();
  // The group wraps the sliders, the toggle and Test for gui_register_block; Dismiss, made after
  // group->end(), stays outside it.
  Fl_Group *group = new Fl_Group(0, 0, w, h);
  const struct {
    const char *label;
    int *value;
  } kAngles[] = {{"Alpha", &ta}, {"Beta", &tb}, {"Gamma", &tg}};
  for (long i = 0; i < 3; i++) {
    gui_slider *s = new gui_slider(kAngles[i].label, *kAngles[i].value, 0, 360, 0, angle_cb);
    s->user_data((void *)(i + 1));
    gui_show_state(s, "HARMONIC_ANGLE", SHOWS_ROW, nullptr, 0, 1, (int)(i + 1));
  }
  new gui_toggle("Rotate Coefficients", rotate, rotate_cb);
  int y = test_panel->ypos();
  gui_action *test = new gui_action(10, y, "Test", integral_cb);
  group->end();
  gui_register_block(group);
  new gui_action(w - 10 - test->w(), y, "Dismiss", dismiss_test_cb);
  test_panel->end();
}

}  // namespace

void (*gui_open_sramp)(void) = no_ramp_panel;

void gui_create_harmonics(void) {
  // The panel is built once, on first open; later calls only show it again.
  if (!panel) build();
  panel->show();
}

void gui_create_test(void) {
  if (!test_panel) build_test();
  test_panel->show();
}

void toggle_harmonic_display(void) {
  // The switch flipped is the one in force, which a macro may have set.
  if (sh_or_gs == 1) {
    // The flip starts from the posted state rather than the local copy, so 1 becomes 0 even when a
    // macro set it.
    gs_on = 1 - (int)gui_state_value("SURFACE_DISPLAY", gs_on);
    post_int("SURFACE_DISPLAY", gs_on);
    if (gs_toggle) gs_toggle->value(gs_on);
  } else {
    sh = 1 - (int)gui_state_value("HARMONIC_DISPLAY", sh);
    post_int("HARMONIC_DISPLAY", sh);
    if (sh_toggle) sh_toggle->value(sh);
  }
}

// A count found in the table is returned unchanged; any other, such as 100, gives 80.
int gui_get_beta(int n) {
  static const int kTessellations[] = {12,  20,  32,  42,  60,  80,  92,  162, 180,
                                       252, 320, 362, 492, 500, 642, 720, 980, 1280};
  for (int t : kTessellations)
    if (n == t) return n;
  return 80;
}

void gui_install_harmonic_panel(void) {
  // Gives the core the display toggle and registers both panel openers under their menu names.
  gui_toggles.harmonics = toggle_harmonic_display;
  gui_register_panel("Harmonic Surfaces", gui_create_harmonics);
  gui_register_panel("Harmonic Tests", gui_create_test);
}

// Null until the panel has first been opened.
Fl_Window *gui_harmonic_panel(void) { return panel; }
Fl_Window *gui_harmonic_test_panel(void) { return test_panel; }
