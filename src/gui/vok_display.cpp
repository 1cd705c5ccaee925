// The main window and its menu.
#include "vok_display.h"

#include "vok_cmd.h"
#include "vok_file_browser.h"
#include "vok_gui.h"
#include "vok_gui_shims.h"
#include "vok_jobs.h"
#include "vok_log.h"
#include "vok_messages.h"
#include "vok_path.h"
#include "vok_pointer.h"
#include "vok_post.h"
#include "vok_progress_panel.h"
#include "vok_state.h"
#include "vok_system.h"
#include "vok_text.h"
#include "vok_visual.h"

#include <FL/Fl.H>
#include <FL/Fl_Bitmap.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_JPEG_Image.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Value_Slider.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

// ---------------------------------------------------------------------------
// Icons: 8 x 8 drawings shown at twice their size. The greyed twins of the
// blockable buttons keep every other pixel of the drawing.

struct icon_art {
  const char *name;
  const char *rows[8];
};

const icon_art kArt[] = {
    {"Pointer", {"#.......", "##......", "###.....", "####....", "#####...", "##.#....", "#...#...", "....#..."}},
    {"ID", {"###.###.", ".#..#..#", ".#..#..#", ".#..#..#", ".#..#..#", ".#..#..#", "###.###.", "........"}},
    {"EditCentre", {"...#....", "...#....", "..###...", "###.###.", "..###...", "...#....", "...#....", "........"}},
    {"EditMolecule", {"..####..", ".#....#.", "#......#", "#....###", "#.....#.", ".#......", "..####..", "........"}},
    {"EditOrigin", {"..###...", ".#...#..", "#..#..#.", "#.###.#.", "#..#..#.", ".#...#..", "..###...", "........"}},
    {"Clip", {"########", "#......#", "#.....##", "#....#.#", "#...#..#", "#..#...#", "#.#....#", "########"}},
    {"Hammer", {"#####...", "#####...", "..#.....", "..#.....", "..#.....", "..#.....", "..#.....", "........"}},
    {"Home", {"...##...", "..####..", ".######.", "########", ".#....#.", ".#.##.#.", ".#.##.#.", ".######."}},
    {"Lock", {"..###...", ".#...#..", ".#...#..", "#######.", "#######.", "###.###.", "#######.", "#######."}},
    {"Unlock", {"..###...", ".#...#..", ".....#..", "#######.", "#######.", "###.###.", "#######.", "#######."}},
    {"Score", {"#######.", "...#....", "...#....", "...#....", "...#....", "...#....", "...#....", "........"}},
    {"Axes", {"#.......", "#.......", "#.......", "#.......", "#.......", "#.......", "########", "........"}},
    {"Axis", {"##......", "##......", "..#.....", "...#....", "....#...", ".....#..", "......##", "......##"}},
    {"Models", {"..####..", ".######.", "########", "########", "########", "########", ".######.", "..####.."}},
    {"Surface", {"..####..", ".#....#.", "#......#", "#......#", "#......#", "#......#", ".#....#.", "..####.."}},
    {"Harmonics", {"........", ".##.....", "#..#....", "....#..#", ".....##.", "........", "........", "........"}},
    {"Cartoons", {"#...#...", ".#.#.#..", "..#...#.", ".#.#...#", "#...#...", ".#.#.#..", "..#...#.", "........"}},
    {"Sidechains", {"...#....", "...#....", "...#....", "..#.#...", ".#...#..", "#.....#.", "........", "........"}},
    {"SolidMotion", {"..#.....", ".###....", "..#.....", "########", "########", ".....#..", "....###.", ".....#.."}},
};

// 16 x 16 bitmap bits (two bytes a row, leftmost pixel in the low bit).
struct icon_bits {
  unsigned char bits[32];
};

const icon_art *art_of(const char *name) {
  for (const icon_art &a : kArt)
    if (!strcmp(a.name, name)) return &a;
  return nullptr;
}

Fl_Bitmap *make_icon(const char *name, int greyed) {
  const icon_art *art = art_of(name);
  icon_bits *b = new icon_bits{};
  for (int y = 0; art && y < 16; y++)
    for (int x = 0; x < 16; x++)
      if (art->rows[y / 2][x / 2] == '#' && (!greyed || (x + y) % 2 == 0))
        b->bits[y * 2 + x / 8] |= (unsigned char)(1 << (x % 8));
  return new Fl_Bitmap(b->bits, 16, 16);
}

// State ids without a keyword.
enum { S_RUN_MACRO = 152, S_LEARNING_ON = 153, S_LEARNING_SAVE = 154, S_LEARNING_OFF = 155 };

// ---------------------------------------------------------------------------
// The window's widgets and statics

gui_display *vok_display = nullptr;
Fl_Box *current_mode = nullptr;
Fl_Slider *zoom_slider = nullptr;
Fl_Value_Slider *r12_slider = nullptr;
Fl_Slider *normal_slider = nullptr;
Fl_Menu_Bar *menu_bar = nullptr;
Fl_Button *messages_button = nullptr;
double normal_current_value = 0;
double distance_value = 0;
int normal_shown = 0;
int display_score = 1;
int display_axes = 1;
int motion_fill = 0;
Fl_Bitmap *bmp_ptr, *bmp_id, *bmp_cc, *bmp_dag, *bmp_edo, *bmp_clip;

// The file browser's remembered places, one per kind of file.
struct browser_place {
  char dir[GUI_PATH_BUFFER];
  char pattern[GUI_PATH_BUFFER];
};
browser_place mol_dir = {"", "*.pdb"}, data_dir = {"", "*.dat"}, save_dir = {"", "*.pdb"},
              summ_dir = {"", "*.sum"}, dock_dir = {"", "*.vok"}, dmp_dir = {"", "*.dmp"},
              mac_dir = {"", "*.mac"}, lrn_dir = {"", "*.mac"}, pipe_dir = {"", "*"},
              prt_ps = {"", "*.ps"}, prt_eps = {"", "*.eps"}, prt_jpg = {"", "*.jpg"}, prt_png = {"", "*.png"};
// The picture kinds share one directory.
char prt_dir[GUI_PATH_BUFFER] = "";

struct named_widget {
  const char *word;
  Fl_Widget *widget;
};
named_widget named[40];
int nnamed = 0;

void name_widget(const char *word, Fl_Widget *w) {
  if (nnamed < 40) named[nnamed++] = {word, w};
}

struct panel_entry {
  const char *name;
  gui_panel_opener open;
};
panel_entry panels[32];
int npanels = 0;

// ---------------------------------------------------------------------------
// The menu: submenus marked 1 in their user data are greyed while a job runs.

#define B(label, word) {label, 0, button_cb, (void *)word, 0, 0, 0, 0, 0}
#define P(label) {label, 0, panel_cb, (void *)label, 0, 0, 0, 0, 0}
#define SUB(label, blocked) {label, 0, nullptr, (void *)(blocked), FL_SUBMENU, 0, 0, 0, 0}
#define END {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0}

Fl_Menu_Item main_menu[] = {
    SUB("File", 0),
    SUB("Open", 1),
    B("Receptor", "Open Receptor"), B("Ligand", "Open Ligand"), B("Complex", "Open Complex"),
    B("Dataset", "Open Data"), B("Test", "Open Test"), B("Cube", "Open Cube"), END,
    SUB("Close", 1),
    B("Receptor", "Close Receptor"), B("Ligand", "Close Ligand"), B("Complex", "Close Complex"),
    B("All", "Close All"), END,
    SUB("Save", 1),
    B("Receptor", "Save Receptor"), B("Ligand", "Save Ligand"), B("Both", "Save Both"),
    B("Complex", "Save Complex"), B("Range", "Save Range"), B("Summary", "Save Summary"),
    B("Matrix", "Save Matrix"), B("Transform", "Save Transform"),
    SUB("Symmetry", 0),
    B("None", "Symmetry None"), B("Crystal", "Symmetry Crystal"), B("Biological", "Symmetry Biological"), END,
    END,
    SUB("Print", 1),
    B("JPEG", "Print JPEG"), B("PNG", "Print PNG"), B("Postscript", "Print PS"), B("EPS", "Print EPS"),
    B("Pipe", "Pipe"), END,
    SUB("Memory", 0),
    B("Status", "Memory Status"), B("Debug On", "Memory On"), B("Debug Off", "Memory Off"),
    B("Debug Full", "Memory Debug"), END,
    SUB("Cache", 0),
    B("Status", "Cache Status"), B("Cache On", "Cache On"), B("Cache Off", "Cache Off"), END,
    SUB("Logging", 0),
    B("Status", "Log Status"), B("Logging On", "Logging On"), B("Logging Off", "Logging Off"), END,
    B("Progress", "Progress"), B("Status", "Status"), B("Exit", "Exit"),
    END,
    SUB("Controls", 0),
    P("Molecule"), P("Hetero"), P("Docking"), P("Matching"), P("Clustering"), P("Orientation"), P("Models"),
    P("Macro-Sampling"), P("Harmonic Tests"), END,
    SUB("Graphics", 0),
    P("Solid Models"), P("Solid Surfaces"), P("Dot Surfaces"), P("Harmonic Surfaces"), P("Cartoons"),
    P("Projection"), P("Animation"), P("Lighting"), B("Fog", "Fog"),
    SUB("Window", 0),
    B("Foreground", "Foreground"), B("Background", "Background"), B("Full", "XL Window"),
    B("A3", "A3 Window"), B("A4", "A4 Window"), B("A5", "A5 Window"), B("Letter", "AL Window"), END,
    SUB("Mouse", 0),
    B("3-Button", "Unix Mouse"), B("2-Button", "Windows Mouse"), END,
    END,
    SUB("Macros", 1),
    B("Run", "Run Macro"), B("Learn", "Learn Macro"), B("Save", "Save Macro"), B("Forget", "Forget Macro"), END,
    SUB("Help", 0),
    B("Manual", "Help"), B("About", "About"), END,
    END,
};

#undef B
#undef P
#undef SUB
#undef END

void set_active(Fl_Menu_Item *item, int on) {
  if (on)
    item->activate();
  else
    item->deactivate();
}

// The menu bar works on its own copy of the table. While a job runs the
// bar opens no menu (job_menu_bar), so every title is greyed with it.
void block_menu(int on) {
  if (!menu_bar) return;
  Fl_Menu_Item *items = (Fl_Menu_Item *)menu_bar->menu();
  for (int i = 0; items && i < menu_bar->size(); i++)
    if (items[i].text && items[i].user_data() == (void *)1) set_active(&items[i], !on);
  for (Fl_Menu_Item *title = items; title && title->text; title = title->next()) set_active(title, !on);
  menu_bar->redraw();
}

// An open menu runs an event loop of its own until it closes. A job lets
// the window's events through from inside its search, so a menu opened
// then would hold the search (and its worker tasks) for as long as the
// user keeps it open; a greyed title enters that loop too, showing
// nothing. While a job runs the bar therefore opens no menu: a click on it
// brings up the progress panel instead, the one place a running job is
// answered from (Abort), which File > Progress would otherwise open.
class job_menu_bar : public Fl_Menu_Bar {
public:
  job_menu_bar(int x, int y, int w, int h) : Fl_Menu_Bar(x, y, w, h) {}
  int handle(int event) override {
    if (!gui_block_mode()) return Fl_Menu_Bar::handle(event);
    if (event != FL_PUSH) return 0;
    panel_cb(this, (void *)"Progress");
    return 1;
  }
};

// ---------------------------------------------------------------------------
// Pointer modes

void show_mode(Fl_Bitmap *bmp) {
  if (!current_mode) return;
  current_mode->image(bmp);
  current_mode->redraw();
}

// A switch pressed posts the mode; the indicator follows only when the core
// took it.
void ask_mode(int mode, Fl_Bitmap *bmp) {
  post_int("POINTER_MODE", mode);
  if (app.pointer_mode == mode) show_mode(bmp);
}

// The core's own switches (a state that enters or leaves an edit mode)
// change the mode without posting: a posted POINTER_MODE would be a second
// lesson line after the one that caused it.
void follow_mode(int mode, Fl_Bitmap *bmp) {
  if (app.pointer_mode != mode) change_pointer(mode);
  if (app.pointer_mode == mode) show_mode(bmp);
}

// ---------------------------------------------------------------------------
// The right strip's switches until their panels install their own: each
// flips the value it last posted.

void flip_post(const char *keyword, int *value) {
  *value = !*value;
  post_int(keyword, *value);
}
void axis_toggle(void) {
  static int v = 0;
  flip_post("MOLECULAR_AXIS", &v);
}
void models_toggle(void) {
  static int v = 0;
  flip_post("MODEL_DISPLAY", &v);
}
void surface_toggle(void) {
  static int v = 0;
  flip_post("MESH_DISPLAY", &v);
}
void harmonics_toggle(void) {
  static int v = 0;
  flip_post("HARMONIC_DISPLAY", &v);
}
void cartoons_toggle(void) {
  static int v = 0;
  flip_post("DISPLAY_CARTOON", &v);
}
void sidechains_toggle(void) {
  static int v = 1;
  flip_post("DISPLAY_SIDECHAIN", &v);
}

// ---------------------------------------------------------------------------
// Browsers

void fill_from(char *dir, const char *variable, const char *suffix) {
  if (*dir) return;
  const char *path = vok_make_path(variable, suffix);
  if (path && *path) str_copy_utf8(dir, path, GUI_PATH_BUFFER);
}

void browse(const char *word, browser_place *place) { gui_create_fsb(word, place->dir, place->pattern, open_file_cb); }

void browse_picture(const char *word, browser_place *place) {
  gui_create_fsb(word, prt_dir, place->pattern, open_file_cb);
}

struct word_state {
  const char *word;
  const char *keyword;
  int n;
  int a, b;
};

// Words that post one state with fixed values.
const word_state kWordStates[] = {
    {"Exit", "EXIT", 0, 0, 0},
    {"Help", "LAUNCH_BROWSER", 0, 0, 0},
    {"Print A4", "PRINT_SIZE", 1, 0, 0},
    {"Print US", "PRINT_SIZE", 1, 1, 0},
    {"A3 Window", "RESIZE_WINDOW", 2, 1190, 841},
    {"A4 Window", "RESIZE_WINDOW", 2, 841, 595},
    {"A5 Window", "RESIZE_WINDOW", 2, 595, 420},
    {"AL Window", "RESIZE_WINDOW", 2, 792, 612},
    {"XL Window", "RESIZE_WINDOW", 2, 0, 0},
    {"Windows Mouse", "WINDOWS_MOUSE", 1, 1, 0},
    {"Unix Mouse", "WINDOWS_MOUSE", 1, 0, 0},
    {"Open Test", "OPEN_TEST", 0, 0, 0},
    {"Open Cube", "OPEN_CUBE", 0, 0, 0},
    {"Close Receptor", "CLOSE_RECEPTOR", 0, 0, 0},
    {"Close Ligand", "CLOSE_LIGAND", 0, 0, 0},
    {"Close Complex", "CLOSE_COMPLEX", 0, 0, 0},
    {"Close All", "CLOSE_ALL", 0, 0, 0},
    {"Status", "PRINT_INFO", 0, 0, 0},
    {"Memory Status", "MEMORY_STATUS", 0, 0, 0},
    {"Memory Off", "MEMORY_REPORTS", 1, 0, 0},
    {"Memory On", "MEMORY_REPORTS", 1, 1, 0},
    {"Memory Debug", "MEMORY_REPORTS", 1, 2, 0},
    {"Cache Off", "DISC_CACHE", 1, 0, 0},
    {"Cache On", "DISC_CACHE", 1, 1, 0},
    {"Cache Status", "DISC_CACHE", 1, -1, 0},
    {"Logging Off", "SESSION_LOG", 1, 0, 0},
    {"Logging On", "SESSION_LOG", 1, 1, 0},
    {"Log Status", "SESSION_LOG", 1, -1, 0},
    {"Stencil", "TOGGLE_STENCIL", 0, 0, 0},
    {"Fog", "TOGGLE_FOG", 0, 0, 0},
    {"Symmetry None", "SAVE_SYMMETRY", 1, 0, 0},
    {"Symmetry Crystal", "SAVE_SYMMETRY", 1, 1, 0},
    {"Symmetry Biological", "SAVE_SYMMETRY", 1, 2, 0},
    {"Home", "SELECT_HOME_VIEW", 1, 0, 0},
    {"Lock", "LOCK_HOME_VIEW", 1, 1, 0},
    {"Unlock", "LOCK_HOME_VIEW", 1, 0, 0},
    {"Hammer", "HAMMER_POINTER_MODE", 0, 0, 0},
    {"Default R12", "DEFAULT_SEPARATION", 0, 0, 0},
};

int word_state_action(const char *word) {
  for (const word_state &w : kWordStates) {
    if (strcmp(w.word, word)) continue;
    if (w.n == 0)
      post0(w.keyword);
    else if (w.n == 1)
      post_int(w.keyword, w.a);
    else
      post_ints(w.keyword, w.a, w.b);
    return 1;
  }
  return 0;
}

struct word_browser {
  const char *word;
  browser_place *place;
  const char *variable, *suffix;  // where an empty directory starts, or null
};

const word_browser kWordBrowsers[] = {
    {"Open Receptor", &mol_dir, "VOK_PDB", "/examples"},
    {"Open Ligand", &mol_dir, "VOK_PDB", "/examples"},
    {"Open Complex", &mol_dir, "VOK_PDB", "/examples"},
    {"Open Data", &data_dir, "VOK_DATA", "/examples"},
    {"Save Receptor", &save_dir, nullptr, nullptr},
    {"Save Ligand", &save_dir, nullptr, nullptr},
    {"Save Complex", &save_dir, nullptr, nullptr},
    {"Save Both", &save_dir, nullptr, nullptr},
    {"Save Summary", &summ_dir, nullptr, nullptr},
    {"Save Matrix", &dock_dir, nullptr, nullptr},
    {"Save Transform", &dock_dir, nullptr, nullptr},
    {"Dump Receptor", &dmp_dir, nullptr, nullptr},
    {"Dump Ligand", &dmp_dir, nullptr, nullptr},
    {"Run Macro", &mac_dir, "VOK_MACROS", "/examples"},
    {"Pipe", &pipe_dir, "VOK_PIPES", "/pipes"},
};

int word_browser_action(const char *word) {
  static const struct {
    const char *word;
    browser_place *place;
  } kPictures[] = {{"Print PS", &prt_ps}, {"Print EPS", &prt_eps}, {"Print JPEG", &prt_jpg}, {"Print PNG", &prt_png}};
  for (auto &p : kPictures)
    if (!strcmp(p.word, word)) {
      browse_picture(word, p.place);
      return 1;
    }
  for (const word_browser &b : kWordBrowsers) {
    if (strcmp(b.word, word)) continue;
    if (b.variable) fill_from(b.place->dir, b.variable, b.suffix);
    browse(word, b.place);
    return 1;
  }
  return 0;
}

// Relative moves along the surface normal: the slider springs back to the
// middle at either end, so a drag is not limited by its range.
void move_normal(void) {
  double v = normal_slider->value();
  post_double("MOVE_NORMAL", (v - normal_current_value) * 0.01);
  if (v > 99 || v < -99) {
    normal_slider->value(0);
    normal_current_value = 0;
  } else {
    normal_current_value = v;
  }
}

int strip_action(const char *word) {
  if (!strcmp(word, "Pointer")) return ask_mode(1, bmp_ptr), 1;
  if (!strcmp(word, "ID")) return ask_mode(3, bmp_id), 1;
  if (!strcmp(word, "EditCentre")) return ask_mode(6, bmp_cc), 1;
  if (!strcmp(word, "EditMolecule")) return ask_mode(4, bmp_dag), 1;
  if (!strcmp(word, "EditOrigin")) return ask_mode(5, bmp_edo), 1;
  if (!strcmp(word, "Clip")) return ask_mode(2, bmp_clip), 1;
  if (!strcmp(word, "Score")) {
    display_score = 1 - display_score;
    post_int("DISPLAY_SCORE", display_score);
    return 1;
  }
  if (!strcmp(word, "Axes")) {
    display_axes = display_axes - 1;
    if (display_axes < 0) display_axes = 1;
    post_int("DISPLAY_AXES", display_axes);
    return 1;
  }
  struct {
    const char *word;
    void (**toggle)(void);
  } toggles[] = {{"Axis", &gui_toggles.axis},         {"Models", &gui_toggles.models},
                 {"Surface", &gui_toggles.surface},   {"Harmonics", &gui_toggles.harmonics},
                 {"Cartoons", &gui_toggles.cartoons}, {"Sidechains", &gui_toggles.sidechains}};
  for (auto &t : toggles)
    if (!strcmp(word, t.word)) {
      if (*t.toggle) (*t.toggle)();
      return 1;
    }
  if (!strcmp(word, "SolidMotion")) {
    motion_fill = 1 - motion_fill;
    post_drag_mode(motion_fill);
    post_int("MOTION_FILL", motion_fill);
    return 1;
  }
  return 0;
}

int other_action(const char *word) {
  if (!strcmp(word, "About")) return panel_cb(nullptr, (void *)"About"), 1;
  if (!strcmp(word, "Save Range")) return panel_cb(nullptr, (void *)"Save Range"), 1;
  if (!strcmp(word, "Progress")) return panel_cb(nullptr, (void *)"Progress"), 1;
  if (!strcmp(word, "Background") || !strcmp(word, "Foreground"))
    return panel_cb(nullptr, (void *)word), 1;
  if (!strcmp(word, "Learn Macro")) return vok_update_state(S_LEARNING_ON), 1;
  if (!strcmp(word, "Forget Macro")) return vok_update_state(S_LEARNING_OFF), 1;
  if (!strcmp(word, "Save Macro")) {
    if (!vok_query_cmd())
      vok_wrn("You need to select \"Learn\" before you can \"Save\".\n");
    else
      browse(word, &lrn_dir);
    return 1;
  }
  if (!strcmp(word, "Zoom")) {
    post_double("ZOOM_FACTOR", pow(10.0, zoom_slider->value() * 0.01));
    return 1;
  }
  if (!strcmp(word, "DefaultZoom")) {
    zoom_slider->value(0);
    post_double("ZOOM_FACTOR", 1.0);
    return 1;
  }
  if (!strcmp(word, "R12")) {
    post_double("MOLECULE_SEPARATION", r12_slider->value());
    return 1;
  }
  if (!strcmp(word, "MoveNormal")) {
    move_normal();
    return 1;
  }
  return 0;
}

void messages_cb(Fl_Widget *, void *) { gui_raise_messages(); }

// ---------------------------------------------------------------------------
// Building the window

gui_button *icon_button(int x, int y, const char *word, const char *tip, int blockable) {
  gui_button *b = new gui_button(x, y, 22, 22, word, tip, make_icon(word, 0), button_cb);
  if (blockable) {
    b->deimage(make_icon(word, 1));
    gui_register_block(b);
  }
  name_widget(word, b);
  return b;
}

// The top row, from the strip's 32 pixels to the logo's in the last 32: the
// menu bar, 316 wide, and "Messages", 95 wide, right of it. FLTK stretches
// and squeezes a widget that lies over the view's span with the window, and
// the bar squeezed so lost its last titles, which could then not be
// clicked (Help at 480 x 460, Graphics at the minimum size). The bar keeps
// its width and never gets narrower than its titles; where the row is too
// short for both, "Messages" gives up the room, its label made smaller to
// fit.
const int kBarX = 32, kBarWidth = 316, kMessagesWidth = 95, kRowGap = 2;

// The width the bar's titles take: FLTK lays them out from 6 pixels in, each
// as wide as its label and 16 more; as much again is kept at the end.
int titles_width(void) {
  int width = 12;
  for (const Fl_Menu_Item *t = menu_bar->menu(); t && t->text; t = t->next()) width += t->measure(nullptr, menu_bar) + 16;
  return width;
}

// The largest label size, up to 14, at which the label fits the width.
int label_size_within(const Fl_Widget *w, int width) {
  int size = 14;
  for (; size > 8; size--) {
    fl_font(w->labelfont(), size);
    if (fl_width(w->label()) + 8 <= width) break;
  }
  return size;
}

void place_top_row(int w) {
  if (!menu_bar) return;
  int right = w - 32 - kRowGap;
  int room = right - kBarX - (messages_button ? kMessagesWidth + kRowGap : 0);
  int bar = std::max(titles_width(), std::min(kBarWidth, room));
  menu_bar->resize(kBarX, 1, bar, 30);
  if (!messages_button) return;
  int x = std::max(right - kMessagesWidth, kBarX + bar + kRowGap);
  messages_button->resize(x, 1, std::max(right - x, 0), 30);
  messages_button->labelsize(label_size_within(messages_button, messages_button->w()));
}

void add_logo(int w) {
  char path[1024];
  snprintf(path, sizeof path, "%s/data/vok22x22.jpg", vok_getenv("VOK_ROOT"));
  struct stat st;
  Fl_Box *logo = new Fl_Box(w - 32, 0, 32, 32);
  if (stat(path, &st) == 0 && st.st_size > 0) {
    Fl_JPEG_Image *jpg = new Fl_JPEG_Image(path);
    if (jpg->w() > 0) logo->image(jpg);
  }
}

}  // namespace

gui_strip_toggles gui_toggles = {axis_toggle,      models_toggle,   surface_toggle,
                                 harmonics_toggle, cartoons_toggle, sidechains_toggle};

static int centred(int screen, int size) { return screen > size ? (screen - size) / 2 : 0; }

gui_display::gui_display() : gui_win("Vok 5.1", centred(Fl::w(), 800), centred(Fl::h(), 600), 800, 600) {
  int w = 800, h = 600;
  size_range(415, 440);
  bmp_ptr = make_icon("Pointer", 0), bmp_id = make_icon("ID", 0), bmp_cc = make_icon("EditCentre", 0);
  bmp_dag = make_icon("EditMolecule", 0), bmp_edo = make_icon("EditOrigin", 0), bmp_clip = make_icon("Clip", 0);

  menu_bar = new job_menu_bar(32, 1, 316, 30);
  menu_bar->menu(main_menu);
  menu_bar->down_box(FL_BORDER_BOX);
  menu_bar->textsize(13);
  gui_set_menu_blocker(block_menu);
  if (gui_redirect_messages()) {
    Fl_Button *messages = messages_button = new Fl_Button(w - 129, 1, 95, 30, "Messages");
    messages->shortcut(FL_ALT + 'm');
    messages->tooltip("show message window (Alt/m)");
    messages->callback(messages_cb);
    messages->align(FL_ALIGN_CLIP);
    new Fl_Box(w - 127, 0, 2, 600);
  }
  current_mode = new Fl_Box(5, 5, 22, 22);
  current_mode->box(FL_PLASTIC_UP_BOX);
  current_mode->image(bmp_ptr);
  current_mode->tooltip("current mode");

  static const struct {
    const char *word, *tip;
    int blockable;
  } kLeft[] = {{"Pointer", "pointer mode", 0},   {"ID", "atom picking", 0},
               {"EditCentre", "edit scene centre", 0}, {"EditMolecule", "edit molecular orientations", 1},
               {"EditOrigin", "edit molecular origins", 1}, {"Clip", "scene clipping", 0},
               {"Hammer", "hammer (undo)", 0}},
    kRight[] = {{"Home", "home view", 0},           {"Lock", "set home view", 0},
                {"Unlock", "reset home view", 0},   {"Score", "graphics text", 0},
                {"Axes", "graphical axes", 0},      {"Axis", "intermolecular axis", 0},
                {"Models", "solid models", 0},      {"Surface", "solid surfaces", 1},
                {"Harmonics", "harmonic surfaces", 0}, {"Cartoons", "cartoons", 0},
                {"Sidechains", "sidechains", 0},    {"SolidMotion", "solid motion", 0}};
  for (int i = 0; i < 7; i++) icon_button(5, 32 + 32 * i, kLeft[i].word, kLeft[i].tip, kLeft[i].blockable);

  zoom_slider = new Fl_Slider(2, h - 232, 28, 200);
  zoom_slider->type(FL_VERT_NICE_SLIDER);
  // Zooming in is up: the top of a vertical slider holds its first bound.
  zoom_slider->bounds(120, -80);
  zoom_slider->value(0);
  zoom_slider->tooltip("zoom (scale)");
  zoom_slider->callback(button_cb, (void *)"Zoom");
  name_widget("Zoom", zoom_slider);
  Fl_Button *zoom_default = new Fl_Button(10, h - 22, 12, 12);
  zoom_default->tooltip("default zoom factor");
  zoom_default->callback(button_cb, (void *)"DefaultZoom");
  name_widget("DefaultZoom", zoom_default);

  add_logo(w);
  for (int i = 0; i < 12; i++) icon_button(w - 27, 32 + 32 * i, kRight[i].word, kRight[i].tip, kRight[i].blockable);

  Fl_Box *r_label = new Fl_Box(32, h - 32, 32, 32, "R:");
  r_label->labelsize(14);
  r12_slider = new Fl_Value_Slider(64, h - 30, 400, 28);
  r12_slider->type(FL_HOR_NICE_SLIDER);
  r12_slider->bounds(0, 100);
  r12_slider->value(distance_value);
  r12_slider->precision(1);
  r12_slider->textsize(13);
  r12_slider->tooltip("intermolecular separation");
  r12_slider->callback(button_cb, (void *)"R12");
  name_widget("R12", r12_slider);
  Fl_Button *r12_default = new Fl_Button(474, h - 22, 12, 12);
  r12_default->tooltip("default intermolecular separation");
  r12_default->callback(button_cb, (void *)"Default R12");
  name_widget("Default R12", r12_default);
  // A running search works from the separation it started at: moving the
  // ligand meanwhile would show a pose the search knows nothing of.
  gui_register_block(r12_slider);
  gui_register_block(r12_default);

  normal_slider = new Fl_Slider(w - 132, h - 30, 100, 28);
  normal_slider->type(FL_HOR_NICE_SLIDER);
  normal_slider->bounds(-100, 100);
  normal_slider->step(1);
  normal_slider->when(FL_WHEN_CHANGED);
  normal_slider->callback(button_cb, (void *)"MoveNormal");
  if (!normal_shown) normal_slider->hide();
  name_widget("MoveNormal", normal_slider);

  Fl_Group *ogl_win_group = new Fl_Group(32, 32, w - 64, h - 64);
  Fl_Box *frame = new Fl_Box(32, 32, w - 64, h - 64);
  frame->box(FL_DOWN_FRAME);
  gui_ogl *view = new gui_ogl(34, 34, w - 68, h - 68);
  view->mode(FL_RGB | FL_DOUBLE | FL_DEPTH | (gui_have_stereo() ? FL_STEREO : 0));
  ogl_win_group->end();
  ogl_win_group->resizable(view);
  gui_set_view(view);
  resizable(ogl_win_group);
  end();
}

void gui_display::resize(int x, int y, int w, int h) {
  gui_win::resize(x, y, w, h);
  place_top_row(w);
}

// Shown, made anew (Ctrl+B switches its border so) or raised by a click that
// no widget took (FLTK raises the window then, and a greyed control takes
// none), the window comes above the others. "Vok Progress" is raised back
// above it: during a job its Abort is the one way to stop the search.
void gui_display::show() {
  gui_win::show();
  Fl_Window *progress = (Fl_Window *)gui_progress_widget(9);
  if (progress && progress->shown() && progress->visible()) progress->show();
}

gui_display *gui_build_main_window(void) {
  if (!vok_display) vok_display = new gui_display();
  return vok_display;
}

Fl_Window *gui_main_window(void) { return vok_display; }

void button_cb(Fl_Widget *, void *data) {
  const char *word = (const char *)data;
  if (!word) return;
  if (strip_action(word) || word_state_action(word) || word_browser_action(word) || other_action(word)) return;
  vok_err("Unimplemented action in despatch_button():\n");
  vok_err("%s\n", word);
}

void panel_cb(Fl_Widget *, void *data) {
  const char *name = (const char *)data;
  if (!name) return;
  for (int i = 0; i < npanels; i++)
    if (!strcmp(panels[i].name, name)) {
      panels[i].open();
      return;
    }
  if (!strcmp(name, "Rotamers")) {
    vok_err("Rotamers not implemented yet.\n");
    return;
  }
  vok_err("Unimplemented action in despatch_panel():\n");
  vok_err("%s\n", name);
}

void gui_register_panel(const char *name, gui_panel_opener open) {
  for (int i = 0; i < npanels; i++)
    if (!strcmp(panels[i].name, name)) {
      panels[i].open = open;
      return;
    }
  if (npanels < 32) panels[npanels++] = {name, open};
}

void open_file_cb(const char *action, const char *path) {
  static const struct {
    const char *action;
    const char *keyword;
    int id;
  } kOpen[] = {
      {"Open Receptor", "OPEN_RECEPTOR", 0}, {"Open Ligand", "OPEN_LIGAND", 0},
      {"Open Complex", "OPEN_COMPLEX", 0},  {"Open Data", "OPEN_DATA", 0},
      {"Save Receptor", "SAVE_RECEPTOR", 0}, {"Save Ligand", "SAVE_LIGAND", 0},
      {"Save Complex", "SAVE_COMPLEX", 0},  {"Save Both", "SAVE_BOTH", 0},
      {"Save Summary", "SAVE_SUMMARY", 0},  {"Save Matrix", "SAVE_MATRIX", 0},
      {"Save Transform", "SAVE_TRANSFORM", 0}, {"Dump Receptor", "DUMP_RECEPTOR", 0},
      {"Dump Ligand", "DUMP_LIGAND", 0},    {"Run Macro", nullptr, S_RUN_MACRO},
      {"Save Macro", nullptr, S_LEARNING_SAVE}, {"Pipe", "PIPE_BOTH", 0},
      {"Print PS", "PRINT_PS", 0},          {"Print EPS", "PRINT_EPS", 0},
      {"Print JPEG", "PRINT_JPEG", 0},      {"Print PNG", "PRINT_PNG", 0},
  };
  for (auto &o : kOpen)
    if (!strcmp(o.action, action)) {
      post_text(o.keyword ? kw(o.keyword) : o.id, path);
      return;
    }
  vok_msg("Unhandled action in open_file_cb(): %s\n", action);
}

void gui_display_pointer_mode(void) { follow_mode(1, bmp_ptr); }
void gui_display_edit_mode(void) { follow_mode(4, bmp_dag); }
void gui_display_origin_mode(void) { follow_mode(6, bmp_cc); }
void install_pointer_icon(void) { show_mode(bmp_ptr); }

void post_distance_value(double d) {
  distance_value = d < 0 ? 0 : d > 100 ? 100 : d;
  if (r12_slider) r12_slider->value(distance_value);
}

void activate_normal(void) {
  normal_shown = 1;
  if (normal_slider) normal_slider->show();
}

void deactivate_normal(void) {
  normal_shown = 0;
  if (normal_slider) normal_slider->hide();
}

// The plane-normal display of the clipping-plane edit is the slider that
// moves the planes along their normals.
static void show_plane_normals(int on) {
  if (on)
    activate_normal();
  else
    deactivate_normal();
}

void gui_install_display_hooks(void) {
  job_view_hooks jobs = *vok_job_view_hooks();
  jobs.distance_value = post_distance_value;
  vok_set_job_view_hooks(&jobs);
  pointer_hooks pointer = *vok_pointer_hooks();
  pointer.restore_pointer_icon = install_pointer_icon;
  pointer.plane_normals = show_plane_normals;
  vok_set_pointer_hooks(&pointer);
}

void gui_menu_block(int on) { block_menu(on); }

Fl_Widget *gui_display_widget(const char *word) {
  for (int i = 0; i < nnamed; i++)
    if (!strcmp(named[i].word, word)) return named[i].widget;
  return nullptr;
}

Fl_Widget *gui_mode_indicator(void) { return current_mode; }
Fl_Menu_Bar *gui_menu_bar(void) { return menu_bar; }

const char *gui_browser_dir(const char *word) {
  for (const word_browser &b : kWordBrowsers)
    if (!strcmp(b.word, word)) return b.place->dir;
  return prt_dir;
}
