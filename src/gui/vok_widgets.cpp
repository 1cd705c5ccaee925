// The widget classes, the layout pen and the window registries.
#include "vok_widgets.h"

#include "vok_colours.h"
#include "vok_log.h"
#include "vok_panel_state.h"
#include "vok_visual.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

namespace {

// The pen: where the last widget left it, the next free row.
int x_pos = 0, y_pos = 0;
// w_panel is the width of the panel being built, which pen_x right-aligns against; the widths
// apply to the next widgets of each class.
int w_panel = 0, h_panel = 0;
int w_input = 120, w_slider = 120, w_choice = 120;
int w_action = 80;
// Where the next cascaded panel opens, in screen pixels.
int x_corner = 4, y_corner = 4;

// The windows that set_cursor and gui_close_windows act on; windows past the limit are left out.
Fl_Window *windows[GUI_MAX_WINDOWS];
int nwindows = 0;
Fl_Widget *blockables[GUI_MAX_BLOCKABLES];
int nblockables = 0;
// The current block mode, so that a widget registered during a job is greyed at once.
int blocking = 0;
Fl_Widget *draggables[GUI_MAX_DRAGGABLES];
int nd = 0;
// When 1, registered widgets fire while being dragged; when 0, only on release.
int drag_motion = 0;
void (*menu_blocker)(int on) = nullptr;

// The cursor last set on all windows, so repeating the same pair costs nothing.
Fl_Cursor shown_cursor = FL_CURSOR_DEFAULT;
int shown_reverse = 0;
int cursor_mode = 0;

void set_widths(int input, int action, int slider, int choice) {
  w_input = input, w_action = action, w_slider = slider, w_choice = choice;
}

// A widget without coordinates: right-aligned at the pen, which then moves
// down by the class's step.
int pen_x(int width) { return w_panel - width - 10; }

// The pen's x is set to the widget's own x, so a builder can read it to place something beside the
// widget.
void pen_advance(int x, int step) {
  x_pos = x;
  y_pos += step;
}

const Fl_Font kLabelFont = FL_HELVETICA;
const int kLabelSize = 13;

void common_label(Fl_Widget *w) {
  w->labelfont(kLabelFont);
  w->labelsize(kLabelSize);
}

// Applied both at registration and on every mode change, so each draggable follows the current
// drag mode.
void set_when(Fl_Widget *w) { w->when(drag_motion ? FL_WHEN_CHANGED : FL_WHEN_RELEASE); }

}  // namespace

// --- windows ---------------------------------------------------------------

gui_win::gui_win(const char *label, int x, int y, int w, int h) : Fl_Window(x, y, w, h, label) {
  // Registering here also hands the window the program icon, which the first window to be built
  // reads.
  box(FL_UP_BOX);
  labelfont(FL_HELVETICA);
  labelsize(14);
  gui_register_window(this);
}

gui_win::~gui_win() { gui_forget_panel(this); }

void gui_win::show() {
  // The settings in force are refreshed before the window maps, so a panel never appears showing
  // stale values.
  gui_refresh_panels(this);
  Fl_Window::show();
}

gui_panel::gui_panel(const char *label, int w, int h) : gui_win(label, x_corner, y_corner, w, h) {
  // Panels cascade down the screen 30 pixels apart; past 200 the column
  // returns to the left edge and goes on downwards.
  x_corner += 30, y_corner += 30;
  // From 4,4, panels open at 4,4 then 34,34 up to 184,184; the corner then reaches 214,214, x
  // drops to 10, and each later panel opens at x 10, 30 pixels lower than the last.
  if (x_corner > 200 || y_corner > 200) x_corner = 10;
  start(w, h);
}

// The positioned form leaves the cascade corner where it is.
gui_panel::gui_panel(const char *label, int x, int y, int w, int h) : gui_win(label, x, y, w, h) { start(w, h); }

void gui_panel::start(int w, int h) {
  box(FL_UP_BOX);
  // Resetting the widths per panel makes a preset such as large() last only until the next panel
  // starts.
  w_input = w_slider = w_choice = 120;  // w_action keeps its last value
  w_panel = w, h_panel = h;
  // The pen starts 130 pixels left of the right edge and 10 from the top.
  x_pos = w - 130, y_pos = 10;
}

int gui_panel::xpos() const { return x_pos; }
int gui_panel::ypos() const { return y_pos; }
void gui_panel::xpos(int x) { x_pos = x; }
void gui_panel::ypos(int y) { y_pos = y; }
// Presets set the input, action, slider and choice widths; large() makes inputs, sliders and
// choices 200 pixels wide and actions 100.
void gui_panel::large() { set_widths(200, 100, 200, 200); }
void gui_panel::big() { set_widths(140, 80, 140, 140); }
void gui_panel::normal() { set_widths(120, 80, 120, 120); }
void gui_panel::little() { set_widths(80, 75, 80, 80); }
void gui_panel::tiny() { set_widths(55, 70, 55, 55); }

// --- actions and toggles -----------------------------------------------------

gui_action::gui_action(const char *label, Fl_Callback *cb) : Fl_Button(pen_x(w_action), y_pos, w_action, 20, label) {
  // With a 256-pixel panel and actions of 80, x is 256 - 80 - 10 = 166; the pen then drops 30, the
  // button's 20 plus a 10 gap.
  pen_advance(x(), 30);
  init(cb);
}

gui_action::gui_action(int x, int y, const char *label, Fl_Callback *cb) : Fl_Button(x, y, w_action, 20, label) {
  // The positioned form moves the pen to just below this button, whatever the pen was before.
  x_pos = x, y_pos = y + 30;
  init(cb);
}

gui_action::gui_action(int x, int y, int w, int h, const char *label, Fl_Callback *cb)
    : Fl_Button(x, y, w, h, label) {
  // The gap below a sized button is 10 pixels, whatever its height.
  x_pos = x, y_pos = y + h + 10;
  init(cb);
}

void gui_action::init(Fl_Callback *cb) {
  common_label(this);
  align(FL_ALIGN_INSIDE);
  when(FL_WHEN_RELEASE);
  callback(cb);
}

// Toggles sit at the left margin with their label on the right; the pen drops 21 and keeps its x.
gui_toggle::gui_toggle(const char *label, int value, Fl_Callback *cb) : Fl_Button(10, y_pos, 11, 11, label) {
  y_pos += 21;
  init(value, cb);
}

// The positioned form advances from the old pen, not from y.
gui_toggle::gui_toggle(int x, int y, const char *label, int value, Fl_Callback *cb) : Fl_Button(x, y, 11, 11, label) {
  x_pos = x;
  y_pos += 21;
  init(value, cb);
}

void gui_toggle::init(int v, Fl_Callback *cb) {
  common_label(this);
  type(FL_TOGGLE_BUTTON);
  align(FL_ALIGN_RIGHT);
  when(FL_WHEN_RELEASE);
  value(v);
  callback(cb);
}

gui_button::gui_button(int x, int y, int w, int h, const char *name, const char *tip, Fl_Image *img,
                       Fl_Callback *cb)
    : Fl_Button(x, y, w, h) {
  common_label(this);
  image(img);
  align(FL_ALIGN_INSIDE);
  when(FL_WHEN_RELEASE);
  tooltip(tip);
  // The action word travels as user data, so one callback can serve many image buttons.
  callback(cb, (void *)name);
}

// --- choices, inputs and sliders -------------------------------------------------

gui_choice::gui_choice(const char *label, int value, const Fl_Menu_Item *menu, Fl_Callback *cb)
    : Fl_Choice(pen_x(w_choice), y_pos, w_choice, 20, label) {
  pen_advance(x(), 30);
  init(value, menu, cb);
}

gui_choice::gui_choice(int x, int y, const char *label, int value, const Fl_Menu_Item *menu, Fl_Callback *cb)
    : Fl_Choice(x, y, w_choice, 20, label) {
  x_pos = x, y_pos = y + 30;
  init(value, menu, cb);
}

int gui_choice::w() const { return w_choice; }

void gui_choice::init(int v, const Fl_Menu_Item *items, Fl_Callback *cb) {
  common_label(this);
  textsize(13);
  menu(items);
  // The initial value is applied only when a menu is given and the index lies within it; otherwise
  // the choice keeps Fl_Choice's default.
  if (items && v >= 0 && v < size()) value(v);
  // Choices fire as soon as the selection changes, unlike the sliders and toggles, which fire on
  // release.
  when(FL_WHEN_CHANGED);
  callback(cb);
}

gui_input::gui_input(const char *label, Fl_Callback *cb) : Fl_Input(pen_x(w_input), y_pos, w_input, 25, label) {
  // Inputs are 25 high, so the pen drops 35 to keep a 10-pixel gap.
  pen_advance(x(), 35);
  init(cb);
}

gui_input::gui_input(int x, int y, const char *label, Fl_Callback *cb) : Fl_Input(x, y, w_input, 25, label) {
  x_pos = x, y_pos = y + 35;
  init(cb);
}

gui_input::gui_input(int x, int y, int w, int h, const char *label, Fl_Callback *cb) : Fl_Input(x, y, w, h, label) {
  x_pos = x, y_pos = y + h + 10;
  init(cb);
}

int gui_input::w() const { return w_input; }

void gui_input::init(Fl_Callback *cb) {
  common_label(this);
  tooltip("Press enter to activate");
  // The callback runs only on Enter, which the tooltip tells the user.
  when(FL_WHEN_ENTER_KEY);
  align(FL_ALIGN_LEFT);
  callback(cb);
}

gui_slider::gui_slider(const char *label, double value, double min, double max, int precision, Fl_Callback *cb)
    : Fl_Value_Slider(pen_x(w_slider), y_pos, w_slider, 25, label) {
  pen_advance(x(), 35);
  init(value, min, max, precision, cb);
}

gui_slider::gui_slider(int x, int y, const char *label, double value, double min, double max, int precision,
                       Fl_Callback *cb)
    : Fl_Value_Slider(x, y, w_slider, 25, label) {
  x_pos = x, y_pos = y + 35;
  init(value, min, max, precision, cb);
}

int gui_slider::w() const { return w_slider; }

void gui_slider::init(double v, double min, double max, int decimals, Fl_Callback *cb) {
  common_label(this);
  textsize(13);
  type(FL_HOR_NICE_SLIDER);
  align(FL_ALIGN_LEFT);
  when(FL_WHEN_RELEASE);
  minimum(min);
  maximum(max);
  // The range is set first so that clamp() uses it: a value of 7 on a 0..5 slider starts at 5.
  value(clamp(v));
  precision(decimals);
  callback(cb);
}

gui_vscale::gui_vscale(int x, int y, int w, int h, const char *label, double v, double min, double max,
                       Fl_Callback *cb)
    : Fl_Slider(x, y, w, h, label) {
  common_label(this);
  type(FL_VERT_NICE_SLIDER);
  when(FL_WHEN_CHANGED);
  // The value is clamped before the range is set: on the default range 0..1
  // clamp() would cut it wrongly, so clamp by hand.
  value(v < min ? min : v > max ? max : v);
  minimum(min);
  maximum(max);
  callback(cb);
}

// --- boxes -----------------------------------------------------------------

gui_box::gui_box(int x, int y, int w, int h, const char *label) : Fl_Box(x, y, w, h, label) {
  common_label(this);
  box(FL_NO_BOX);
  labeltype(FL_NORMAL_LABEL);
  align(FL_ALIGN_INSIDE);
}

gui_gradient::gui_gradient(int x, int y, int w, int h, const char *label) : gui_box(x, y, w, h, label) {}

// One row per value from the ramp's minimum at the bottom to its maximum at
// the top.
void gui_gradient::draw() {
  // The frame is redrawn only on full damage; the rows are drawn every time.
  if (damage() & FL_DAMAGE_ALL) draw_box();
  int ix = x() + Fl::box_dx(box()), iy = y() + Fl::box_dy(box());
  int iw = w() - Fl::box_dw(box()), ih = h() - Fl::box_dh(box());
  // At least one row, so that an empty interior never divides by zero.
  int rows = ih < 1 ? 1 : ih;
  // The loop runs to rows inclusive, so both ends are drawn: for a 100-pixel interior and a 0..1
  // ramp, i = 0 draws the minimum on the bottom line, i = 50 draws 0.5 halfway up, and i = 100
  // draws the maximum on the top line.
  for (int i = 0; i <= rows; i++) {
    colour_ramp r = ramp;  // the evaluation may touch its copy
    double value = r.min + i * (r.max - r.min) / rows;
    unsigned char bytes[4];
    vok_rgba_i2b(vok_ramp_value(&r, 0.0, value), bytes);
    fl_color(bytes[0], bytes[1], bytes[2]);
    fl_xyline(ix, iy + rows - i, ix + iw - 1);
  }
}

gui_colbox::gui_colbox(int x, int y, int w, int h, const char *label) : Fl_Widget(x, y, w, h, label) {
  box(FL_DOWN_BOX);
}

void gui_colbox::rgb(const unsigned char bytes[3]) {
  colour[0] = bytes[0], colour[1] = bytes[1], colour[2] = bytes[2];
}

void gui_colbox::draw() {
  if (damage() & FL_DAMAGE_ALL) draw_box();
  // The interior inside the box frame is filled with the stored colour, black until rgb() sets
  // one.
  fl_rectf(x() + Fl::box_dx(box()), y() + Fl::box_dy(box()), w() - Fl::box_dw(box()), h() - Fl::box_dh(box()),
           colour[0], colour[1], colour[2]);
}

gui_browser::gui_browser(int x, int y, int w, int h, Fl_Callback *cb) : Fl_File_Browser(x, y, w, h) {
  type(FL_HOLD_BROWSER);
  callback(cb);
}

// --- registries --------------------------------------------------------------

void gui_register_window(Fl_Window *w) {
  // The icon is set before the capacity check, so even a window left out of the registry gets it.
  Pixmap icon = gui_icon();
  if (icon) w->icon((const void *)icon);
  if (nwindows >= GUI_MAX_WINDOWS) {
    vok_wrn("Too many windows created!!\n");
    return;
  }
  windows[nwindows++] = w;
}

int gui_window_count(void) { return nwindows; }

void gui_close_windows(void) {
  // Windows are iconized rather than hidden.
  for (int i = 0; i < nwindows; i++) windows[i]->iconize();
}

void gui_register_block(Fl_Widget *w) {
  if (nblockables >= GUI_MAX_BLOCKABLES) {
    vok_wrn("Too many blockables created!!\n");
    return;
  }
  blockables[nblockables++] = w;
  // A new blockable takes the current mode, so it matches those already registered.
  if (blocking)
    w->deactivate();
  else
    w->activate();
}

void gui_set_menu_blocker(void (*blocker)(int on)) { menu_blocker = blocker; }

void post_block_mode(int on) {
  blocking = on;
  for (int i = 0; i < nblockables; i++) {
    if (on)
      blockables[i]->deactivate();
    else
      blockables[i]->activate();
  }
  if (menu_blocker) menu_blocker(on);
  // Flushing draws the greying at once, before the job that set it starts working.
  Fl::flush();
}

int gui_block_mode(void) { return blocking; }

void gui_register_drag(Fl_Widget *w) {
  if (nd >= GUI_MAX_DRAGGABLES) {
    vok_wrn("Too many draggables created!!\n");
    return;
  }
  draggables[nd++] = w;
  set_when(w);
}

void post_drag_mode(int on) {
  drag_motion = on;
  for (int i = 0; i < nd; i++) set_when(draggables[i]);
}

int gui_drag_mode(void) { return drag_motion; }

// --- cursors -----------------------------------------------------------------

void set_cursor(Fl_Cursor cursor, int reverse) {
  if (cursor == shown_cursor && reverse == shown_reverse) return;
  // Reverse swaps the colours to a white cursor on black.
  Fl_Color fg = reverse ? FL_WHITE : FL_BLACK, bg = reverse ? FL_BLACK : FL_WHITE;
  for (int i = 0; i < nwindows; i++) windows[i]->cursor(cursor, fg, bg);
  shown_cursor = cursor, shown_reverse = reverse;
  Fl::flush();
}

// The exchange cursor of mode 2 (two turning arrows) has no FLTK 1.3
// equivalent; the cross is the nearest it offers.
Fl_Cursor gui_mode_cursor(int mode) {
  switch (mode) {
  case 1: return FL_CURSOR_MOVE;
  case 2: return FL_CURSOR_CROSS;
  case 3: return FL_CURSOR_NS;
  case 4: return FL_CURSOR_WAIT;
  default: return FL_CURSOR_DEFAULT;
  }
}

void gui_set_cursor(int mode) {
  if (mode == cursor_mode) return;
  // While the wait cursor (mode 4) shows, any non-negative mode is ignored; a negative one ends
  // the wait.
  if (cursor_mode == 4 && mode >= 0) return;
  // Modes outside 1..4, negatives included, become 0: after wait, -1 restores the default cursor,
  // and 7 also gives 0.
  cursor_mode = mode >= 1 && mode <= 4 ? mode : 0;
  set_cursor(gui_mode_cursor(cursor_mode), 0);
}

int gui_cursor_mode(void) { return cursor_mode; }

// --- colours -----------------------------------------------------------------

void gui_rgb_b2d(const unsigned char bytes[3], double *r, double *g, double *b) {
  *r = bytes[0] / 255.0, *g = bytes[1] / 255.0, *b = bytes[2] / 255.0;
}

static unsigned char unit_byte(double v) {
  v = v < 0 ? 0 : v > 1 ? 1 : v;
  // Out-of-range values are clamped first, then rounded to the nearest byte: 0.5 gives 127.5 +
  // 0.5, which truncates to 128.
  return (unsigned char)(int)(v * 255 + 0.5);
}

void gui_rgb_d2b(double r, double g, double b, unsigned char bytes[3]) {
  bytes[0] = unit_byte(r), bytes[1] = unit_byte(g), bytes[2] = unit_byte(b);
}

// Packed black would be 0, which FLTK reads as colour index 0.
Fl_Color gui_rgba_b2c(const unsigned char bytes[3]) {
  if (!bytes[0] && !bytes[1] && !bytes[2]) return FL_BLACK;
  // For example, bytes 255, 128, 0 pack to 0xFF800000, with the low byte left 0.
  return ((Fl_Color)bytes[0] << 24) | ((Fl_Color)bytes[1] << 16) | ((Fl_Color)bytes[2] << 8);
}

void gui_rgba_c2b(Fl_Color colour, unsigned char bytes[4]) {
  Fl::get_color(colour, bytes[0], bytes[1], bytes[2]);
  // FLTK reports no alpha, so the fourth byte is set to 0.
  bytes[3] = 0;
}

Fl_Color gui_rgb_s2c(const char *name) {
  unsigned char bytes[3];
  // The name goes through a colour number and bytes, so it gets the same black handling as any
  // byte triple.
  vok_rgb_n2b(vok_rgb_s2n(name), bytes);
  return gui_rgba_b2c(bytes);
}

int gui_rgb_c2i(Fl_Color colour) {
  unsigned char bytes[4];
  gui_rgba_c2b(colour, bytes);
  return vok_rgba_b2i(bytes);
}

int gui_rgb_c2n(Fl_Color colour) {
  unsigned char bytes[4];
  gui_rgba_c2b(colour, bytes);
  return vok_rgb_b2n(bytes);
}

// --- shims -------------------------------------------------------------------

int gui_make_glfont(void) { return 1; }
int gui_delete_glfont(void) { return 1; }
void gui_despatch_cb(Fl_Widget *, void *) {}

int gui_label_width(const char *label) {
  // A null or empty label measures 0 without setting any font.
  if (!label || !*label) return 0;
  // The font is set to the one every widget labels with, so the width matches what the label will
  // draw.
  fl_font(kLabelFont, kLabelSize);
  int w = 0, h = 0;
  fl_measure(label, w, h, 0);
  return w;
}

// A button's box takes a few pixels on each side.
int gui_fit_label(const char *label, int width) {
  // For example, a label 90 pixels wide needs 102, which beats an 80-pixel preset; a 50-pixel
  // label keeps the 80.
  int need = gui_label_width(label) + 12;
  return need > width ? need : width;
}

// The pen puts a widget 10 pixels from the right edge, and a label ends 3
// pixels left of its widget; 10 pixels stay free at the left edge.
int gui_fit_panel(const char *const *labels, int n, int width, int panel_width) {
  int widest = 0;
  for (int k = 0; k < n; k++) {
    int lw = gui_label_width(labels[k]);
    if (lw > widest) widest = lw;
  }
  // For example, a widest label of 100 with widgets of 120 needs 10 + 100 + 3 + 120 + 10 = 243, so
  // a 256-pixel panel stays 256.
  int need = 10 + widest + 3 + width + 10;
  return need > panel_width ? need : panel_width;
}

gui_pen gui_get_pen(void) {
  // A snapshot of the pen, widths and cascade corner as they are at the moment of the call.
  return {x_pos, y_pos, w_panel, h_panel, w_input, w_slider, w_choice, w_action, x_corner, y_corner};
}

// Returns the corner to 4,4, its starting value.
void gui_reset_cascade(void) { x_corner = 4, y_corner = 4; }
