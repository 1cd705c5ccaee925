// "Cartoon Control" (see the header).
#include "vok_cartoon_panel.h"

#include "vok_colour_panel.h"
#include "vok_colours.h"
#include "vok_display.h"
#include "vok_panel_state.h"
#include "vok_post.h"
#include "vok_widgets.h"

namespace {

// The panel and the widgets that defaults_cb, toggle_cartoon_display and the two sliders reach
// after the build; all are null or unset until gui_create_cartoon first runs, which is why the
// callbacks check panel or radius and width first.
gui_panel *panel = nullptr;
gui_toggle *enable;
gui_choice *style, *res, *mode, *apply;
gui_slider *width, *radius;

// The last value each control posted, which is also what each widget starts at when the panel is
// built; defaults_cb resets all of them except display, face and edge.
int display_value = 0;
int style_value = 0;
int res_value = 1;
double width_value = 1.8;   // Angstrom
double radius_value = 0.16;  // Angstrom
int mode_value = 0;
int face_value = 0;
int edge_value = 0;
int apply_value = 0;

// The thinnest ribbon and loop drawn: a zero would leave nothing to see.
const double kMinWidth = 0.04, kMinRadius = 0.02;

// Rows of menu_face and menu_edge index faces and edges directly, so these tables and those arrays
// must keep the same order and length.
Fl_Menu_Item menu_style[] = {gui_row("Edged Ribbon"), gui_row("Solid Ribbon"), gui_row("Tube"), gui_row(nullptr)};
Fl_Menu_Item menu_res[] = {gui_row("Low"), gui_row("Medium"), gui_row("High"), gui_row("Ultra"), gui_row(nullptr)};
Fl_Menu_Item menu_mode[] = {gui_row("Structure"), gui_row("Chains"), gui_row(nullptr)};
Fl_Menu_Item menu_face[] = {gui_row("Helix"), gui_row("Sheet"), gui_row("Turn"), gui_row("310/Pi"), gui_row("Loop"), gui_row(nullptr)};
Fl_Menu_Item menu_edge[] = {gui_row("Helix"), gui_row("Sheet"), gui_row("Turn"), gui_row("310/Pi"), gui_row(nullptr)};
Fl_Menu_Item menu_apply[] = {gui_row("Both"), gui_row("Receptor"), gui_row("Ligand"), gui_row(nullptr)};

// The colour choosers of the "Face Colour" and "Edge Colour" items, in menu
// order.
struct chooser {
  const char *title;
  int id;
};
// Each id is the colour state the fancy chooser posts for that row; for example the "Loop" row,
// row 4, opens "Cartoon Loops" with id 302.
const chooser faces[] = {{"Cartoon Helix Faces", 299},
                         {"Cartoon Sheet Faces", 300},
                         {"Cartoon Turn Faces", 301},
                         {"Cartoon 310/Pi Faces", 303},
                         {"Cartoon Loops", 302}};
const chooser edges[] = {{"Cartoon Helix Edges", 304},
                         {"Cartoon Sheet Edges", 305},
                         {"Cartoon Turn Edges", 306},
                         {"Cartoon 310/Pi Edges", 307}};

// The default colour of each cartoon colour state.
struct default_colour {
  const char *keyword, *name;
};
// The name is turned into a colour number by vok_rgb_s2n when defaults_cb posts each keyword.
const default_colour default_colours[] = {
    {"CARTOON_HELIX_COLOUR_ID", "blue"},        {"CARTOON_SHEET_COLOUR_ID", "green"},
    {"CARTOON_LOOP_COLOUR_ID", "red"},          {"CARTOON_TURN_COLOUR_ID", "orange"},
    {"CARTOON_310_COLOUR_ID", "magenta"},       {"CARTOON_HELIX_EDGE_COLOUR_ID", "white"},
    {"CARTOON_SHEET_EDGE_COLOUR_ID", "white"},  {"CARTOON_TURN_EDGE_COLOUR_ID", "white"},
    {"CARTOON_310_EDGE_COLOUR_ID", "white"}};

// Both helpers cast the callback's widget, so each may only be used as the callback of a choice or
// a valuator respectively.
int chosen(Fl_Widget *w) { return ((Fl_Choice *)w)->value(); }
double slid(Fl_Widget *w) { return ((Fl_Valuator *)w)->value(); }

void display_cb(Fl_Widget *w, void *) {
  display_value = ((Fl_Button *)w)->value();
  post_int("DISPLAY_CARTOON", display_value);
}
void style_cb(Fl_Widget *w, void *) {
  style_value = chosen(w);
  post_int("CARTOON_STYLE", style_value);
}
void res_cb(Fl_Widget *w, void *) {
  res_value = chosen(w);
  post_int("CARTOON_RESOLUTION", res_value);
}
void mode_cb(Fl_Widget *w, void *) {
  mode_value = chosen(w);
  post_int("CARTOON_COLOUR_SCHEME", mode_value);
}

// The other slider shows the value in force, which a macro may have set.
void width_cb(Fl_Widget *w, void *) {
  // Example: a drag to 0.02 is raised to kMinWidth, so 0.04 is what gets posted.
  width_value = slid(w) > kMinWidth ? slid(w) : kMinWidth;
  if (radius) radius_value = slid(radius);
  post_double("CARTOON_WIDTH", width_value);
  // Example: width dragged to 0.2 while the radius shows 0.16 gives 0.32 > 0.2, so the radius
  // becomes 0.1, its slider moves there and it is posted right after the width.
  if (2 * radius_value <= width_value) return;
  radius_value = 0.5 * width_value;
  if (radius) radius->value(radius_value);
  post_double("CARTOON_RADIUS", radius_value);
}

void rad_cb(Fl_Widget *w, void *) {
  // Example: with the radius at 0.5 and the width at 0.8, 1.0 > 0.8, so the width is raised to 1.0
  // and posted after the radius.
  radius_value = slid(w) > kMinRadius ? slid(w) : kMinRadius;
  if (width) width_value = slid(width);
  post_double("CARTOON_RADIUS", radius_value);
  if (2 * radius_value <= width_value) return;
  width_value = 2 * radius_value;
  if (width) width->value(width_value);
  post_double("CARTOON_WIDTH", width_value);
}

void face_cb(Fl_Widget *w, void *) {
  int k = chosen(w);
  // value() is -1 when no row is picked; such a release, or any row beyond the table, opens no
  // chooser and leaves face_value unchanged.
  if (k < 0 || k >= (int)(sizeof faces / sizeof *faces)) return;
  face_value = k;
  gui_fancy_colour_chooser(faces[k].title, faces[k].id);
}

void edge_cb(Fl_Widget *w, void *) {
  int k = chosen(w);
  if (k < 0 || k >= (int)(sizeof edges / sizeof *edges)) return;
  edge_value = k;
  gui_fancy_colour_chooser(edges[k].title, edges[k].id);
}

void apply_cb(Fl_Widget *w, void *) {
  apply_value = chosen(w);
  // Rows 0, 1, 2 (Both, Receptor, Ligand) post scopes -1, 0, 1, the same codes kScopes gives the
  // display and defaults_cb posts for Both.
  if (apply_value >= 0 && apply_value <= 2) post_int("CARTOON_SCOPE", apply_value - 1);
}

// The standard cartoon for both molecules: the scope goes first so every
// default that follows reaches both slots. The display switch stays.
void defaults_cb(Fl_Widget *, void *) {
  if (!panel) return;
  apply_value = 0, style_value = 0, res_value = 1, mode_value = 0, radius_value = 0.16, width_value = 1.8;
  // Every default is posted between BUNDLE_UPDATES and FLUSH_UPDATES, scope first and colours
  // last.
  post0("BUNDLE_UPDATES");
  post_int("CARTOON_SCOPE", -1);
  post_int("CARTOON_STYLE", style_value);
  post_int("CARTOON_COLOUR_SCHEME", mode_value);
  post_int("CARTOON_RESOLUTION", res_value);
  post_double("CARTOON_RADIUS", radius_value);
  post_double("CARTOON_WIDTH", width_value);
  for (const default_colour &c : default_colours) post_int(c.keyword, vok_rgb_s2n(c.name));
  post0("FLUSH_UPDATES");
  // Setting a widget's value in FLTK does not run its callback, so nothing here is posted a second
  // time.
  enable->value(display_value);
  apply->value(apply_value);
  style->value(style_value);
  mode->value(mode_value);
  res->value(res_value);
  width->value(width_value);
  radius->value(radius_value);
}

void dismiss_cb(Fl_Widget *, void *) {
  if (panel) panel->dismiss();
}

}  // namespace

void gui_create_cartoon(void) {
  if (panel) return panel->show();
  // The width 236 is used again below to right-align Dismiss.
  panel = new gui_panel("Cartoon Control", 236, 312);
  enable = new gui_toggle("Display Cartoons", display_value, display_cb);
  style = new gui_choice("Style", style_value, menu_style, style_cb);
  res = new gui_choice("Resolution", res_value, menu_res, res_cb);
  width = new gui_slider("Ribbon Width", width_value, 0.0, 3.0, 2, width_cb);
  radius = new gui_slider("Loop Radius", radius_value, 0.0, 0.5, 2, rad_cb);
  mode = new gui_choice("Colour Mode", mode_value, menu_mode, mode_cb);
  // The same item again reopens its chooser.
  (new gui_choice("Face Colour", face_value, menu_face, face_cb))->when(FL_WHEN_RELEASE_ALWAYS);
  (new gui_choice("Edge Colour", edge_value, menu_edge, edge_cb))->when(FL_WHEN_RELEASE_ALWAYS);
  apply = new gui_choice("Apply To", apply_value, menu_apply, apply_cb);
  static const int kScopes[] = {-1, 0, 1};
  const struct {
    Fl_Widget *widget;
    const char *keyword;
  } kShown[] = {{enable, "DISPLAY_CARTOON"},   {style, "CARTOON_STYLE"},  {res, "CARTOON_RESOLUTION"},
                {width, "CARTOON_WIDTH"},      {radius, "CARTOON_RADIUS"}, {mode, "CARTOON_COLOUR_SCHEME"}};
  // The six widgets whose values are the state itself; the scope choice shows a code through
  // kScopes instead.
  for (const auto &s : kShown) gui_show_state(s.widget, s.keyword);
  gui_show_state(apply, "CARTOON_SCOPE", SHOWS_CODE, kScopes, 3);
  int y = panel->ypos();
  gui_action *defaults = new gui_action(panel->dx(), y, "Defaults", defaults_cb);
  // Dismiss sits at the same inset from the right edge that Defaults has from the left.
  new gui_action(236 - panel->dx() - defaults->w(), y, "Dismiss", dismiss_cb);
  panel->end();
  panel->show();
}

// Flips the display in force, which a macro may have set.
void toggle_cartoon_display(void) {
  display_value = !(int)gui_state_value("DISPLAY_CARTOON", display_value);
  post_int("DISPLAY_CARTOON", display_value);
  // Before the build, only display_value changes, and the toggle starts at it once the panel is
  // built.
  if (panel) enable->value(display_value);
}

void gui_install_cartoon_panel(void) {
  gui_register_panel("Cartoons", gui_create_cartoon);
  // Takes the strip's Cartoons switch over from the display's default switch, so both paths update
  // display_value.
  gui_toggles.cartoons = toggle_cartoon_display;
}

Fl_Window *gui_cartoon_panel(void) { return panel; }
