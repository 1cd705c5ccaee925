// The settings blocks at start-up, and the state dispatcher's frame.
#include "vok_state.h"

#include "vok_browser.h"
#include "vok_docking_settings.h"
#include "vok_edits.h"
#include "vok_general_state.h"
#include "vok_geom.h"
#include "vok_jobs.h"
#include "vok_log.h"
#include "vok_path.h"
#include "vok_rnl.h"
#include "vok_scene.h"
#include "vok_search_settings.h"
#include "vok_state_actions.h"
#include "vok_state_cases.h"
#include "vok_view.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>

app_state app;

static void app_state_init(void) {
  clear_mol_transformations(-1);
  app.edits_pending = 0;
  app.auto_positioning = 1;
  app.molecule_separation = app.start_separation = app.molecule_shift = 0.0;
  app.reference_rms = -1.0f;
  app.job_kind = 0;
  app.selected_solution = -1;
  app.current_solution = -1;
  app.no_logo = 2;
  app.pointer_mode = 1;
  app.unify_models = 0;
  app.moving_molecule = -1;
  app.save_symmetry = 0;
  app.batch_mode = 0;
  app.colour_distance = 1.75;
  app.viewport_width = app.viewport_height = 0;
  static const float kBox[6] = {-5.0f, 5.0f, -5.0f, 5.0f, 10.0f, 10.0f};
  for (int i = 0; i < 6; i++) app.ortho_width[i] = kBox[i];
  app.z_near_far[0] = 5.0f, app.z_near_far[1] = 20.0f;
  app.view_changed = 0;
  app.surface_density = 14;
  app.scene_rotation = app.scene_translation = tf_identity();
  app.home_rotation = app.home_translation = tf_identity();
  app.zoom_factor = 1.0;
  app.translation_scale_x = app.translation_scale_y = 0.0;
  app.solid_resolution = 1;
  app.feedback_size = 16000000;
  app.keyboard_space = 1;
  app.button_held = app.motion_fill = app.projection_type = 0;
  app.movie_running = app.movie_type = app.movie_cycle = 0;
  app.movie_rate = 10.0;
  app.enable_spin = app.spin_running = app.activate_spin = 0;
  app.spin_axis[0] = app.spin_axis[1] = 0.0;
  app.spin_angle = 0.17453;
  app.pixel_parallax = 7.0f;
  app.projection_width = 0.0f;
  app.full_screen = app.toggle_fog = app.enable_parallax = app.vok_mesh = 0;
  app.solid_order = 25;
  app.display_background = 0;
  app.display_axes = 2;
  app.display_score = 1;
  app.moving_origin = -1;
  app.pointer_edit = 0;
  app.surface_display = 0;
  app.surface_style = 1;
  app.molecular_axis = 0;
  app.solid_scope = app.molecule_scope = app.solvent_scope = app.dot_scope = -1;
  app.keyboard_equal = app.edit_model_scope = 0;
  app.cartoon_scope = -1;
  app.snap_origins = 0;
  app.font_changed = 1;
  snprintf(app.font_name, sizeof app.font_name, "%s", "courier");
  snprintf(app.font_weight, sizeof app.font_weight, "%s", "medium");
  snprintf(app.font_size, sizeof app.font_size, "%s", "12");
  app.background_colour = app.foreground_colour = 0;
  app.scene_colour_1 = app.scene_colour_2 = app.scene_colour_3 = 0;
  app.scene_colour_4 = app.scene_colour_5 = 0;
}

static void forget_values_in_force(void);

void vok_init_state(void) {
  forget_values_in_force();
  // The ETO radial scale of the translation matrices back at its standard
  // value, whatever a test or an earlier job left.
  tnl_factor(0.5);
  vok_general_state_init();
  vok_search_settings_init();
  vok_docking_settings_init();
  app_state_init();
  vok_browser_defaults();
  delete_docking_solutions(&docking);
}

// ---------------------------------------------------------------------------
// Hooks

static void no_redraw(void) {}

// Without windows the program ends here: the last words, then the status
// of the run (a run that failed somewhere ends with 1, so that a script can
// tell).
static void leave(void) {
  shutdown_main_scene();
  vok_fflush(nullptr);
  exit(vok_exit_status());
}

static void leave_after(const char *message) {
  shutdown_main_scene();
  if (message) vok_msg("%s", message);
  vok_fflush(nullptr);
  exit(1);
}

void (*post_redraw)(void) = no_redraw;
int (*vok_print_scene)(const char *path, int kind, int eps) = nullptr;
void (*gui_exit)(void) = leave;
void (*gui_abort)(const char *message) = leave_after;
void (*gui_sticky_fsb)(int on) = nullptr;
void (*post_windows_mouse)(int on) = nullptr;
void (*post_progress_enable)(int on) = nullptr;
void (*post_progress_popup)(int on) = nullptr;
void (*vok_set_scene_motion)(int molecule) = nullptr;
void (*post_state_changed)(int id) = nullptr;

// ---------------------------------------------------------------------------
// Failures of a run

static int counting = 0;      // 1 once start-up is over
static int noted = 0;         // failures that are not error messages
static int noted_before = 0;  // noted when counting began
static int errors_before = 0; // vok_err's count when counting began

void vok_count_failures(void) {
  counting = 1;
  noted_before = noted;
  errors_before = vok_error_count();
}

void vok_note_failure(void) { noted++; }

int vok_counted_failures(void) { return noted; }

int vok_failure_count(void) {
  return counting ? noted - noted_before + vok_error_count() - errors_before : 0;
}

int vok_exit_status(void) { return vok_failure_count() > 0 ? 1 : 0; }

// Wherever a job starts (a macro line, a widget through the event loop), a
// job that kept nothing is counted once, here.
int vok_run_counted_job(int job) {
  int kept = vok_run_job(job);
  if (kept < 1) vok_note_failure();
  return kept;
}

int state_slot_open(int slot) { return molecule && molecule[slot].loaded; }

void state_redraw(void) {
  if (post_redraw) post_redraw();
}

// ---------------------------------------------------------------------------
// Values in force

// The arguments a state last recorded, texts copied (the caller's go when
// the call returns).
struct kept_args {
  state_args a;
  std::string s[5];
};
static std::map<std::pair<int, int>, kept_args> in_force;

static void forget_values_in_force(void) { in_force.clear(); }

static void keep_in_force(int id, int which, const state_args *a) {
  kept_args &k = in_force[{id, which}];
  k.a = *a;
  for (int j = 0; j < a->n && j < 5; j++)
    if (a->kinds[j] == 's') {
      k.s[j] = a->s[j] ? a->s[j] : "";
      k.a.s[j] = k.s[j].c_str();
    }
}

static void note_in_force(const vok_keyword *row, const state_args *a) {
  if (!row || !a || row->id < 0) return;
  keep_in_force(row->id, -1, a);
  if (a->n >= 2 && a->kinds[0] == 'i') keep_in_force(row->id, a->i[0], a);
}

const state_args *vok_state_in_force(int id, int which) {
  auto it = in_force.find({id, which});
  return it == in_force.end() ? nullptr : &it->second.a;
}

double vok_state_number(int id, double fallback) {
  const state_args *a = vok_state_in_force(id, -1);
  if (!a || a->n < 1) return fallback;
  return a->kinds[0] == 'i' ? a->i[0] : a->kinds[0] == 'd' ? a->d[0] : fallback;
}

// ---------------------------------------------------------------------------
// Recording

// The value of argument k as a conversion of kind c ('d' integer, 'f' real,
// 's' text) wants it; a missing argument is 0 or "".
static void format_value(std::string &out, const char *conv, char c, const state_args *a, int k) {
  char piece[300];
  bool have = a && k >= 0 && k < a->n;
  char kind = have ? a->kinds[k] : 0;
  if (c == 's') {
    const char *s = kind == 's' && a->s[k] ? a->s[k] : "";
    snprintf(piece, sizeof piece, conv, s);
  } else if (c == 'f') {
    double v = kind == 'd' ? a->d[k] : kind == 'i' ? (double)a->i[k] : 0.0;
    snprintf(piece, sizeof piece, conv, v);
  } else {
    int v = kind == 'i' ? a->i[k] : kind == 'd' ? (int)a->d[k] : 0;
    snprintf(piece, sizeof piece, conv, v);
  }
  out += piece;
}

void state_record(const vok_keyword *row, const state_args *a) {
  // Every case records what it settled on, refused values never: what is
  // recorded is what is in force.
  note_in_force(row, a);
  if (!row || !row->record) return;
  for (int k = 0; row->keyword && a && k < a->n && row->kinds[k]; k++)
    if (a->kinds[k] == 's') vok_check_recorded_text(row->keyword, row->kinds[k], a->s[k]);
  std::string out;
  int k = 0;
  for (const char *p = row->record; *p;) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    // One conversion: an optional argument number ("%1$d" takes the first
    // argument again, for a line that holds one value twice), flags, width
    // and precision, an optional 'l', the letter.
    p++;
    int arg = k;
    const char *digits = p;
    while (*p >= '0' && *p <= '9') p++;
    if (*p == '$' && p > digits) arg = atoi(digits) - 1, p++;
    else p = digits, k++;
    const char *start = p;
    while (*p && strchr("-+ #0123456789.", *p)) p++;
    if (*p == 'l') p++;
    char letter = *p ? *p++ : 'd';
    std::string conv = "%" + std::string(start, (size_t)(p - start));
    char c = letter == 's' ? 's' : strchr("fFeEgG", letter) ? 'f' : 'd';
    format_value(out, conv.c_str(), c, a, arg);
  }
  vok_write_cmd("%s", out.c_str());
}

void state_record_int(const vok_keyword *row, int v) {
  state_args a{};
  a.n = 1, a.kinds[0] = 'i', a.i[0] = v;
  state_record(row, &a);
}

void state_record_double(const vok_keyword *row, double v) {
  state_args a{};
  a.n = 1, a.kinds[0] = 'd', a.d[0] = v;
  state_record(row, &a);
}

// ---------------------------------------------------------------------------
// Mouse drags

enum { STATE_CURSOR_ROTATION = 24, STATE_CURSOR_TRANSLATION = 25, STATE_ROTATE = 180,
       STATE_TRANSLATE = 181 };

static int old_thing = -1;
static rigid_transform old_tr = tf_identity();
static double old_x = 0.0, old_y = 0.0;

// Closes an open drag when another id arrives: one summary line of the
// whole drag, then the accumulator starts afresh. 1 when id continues the
// drag.
static int close_drag(int id) {
  if (old_thing == STATE_CURSOR_ROTATION) {
    if (id == STATE_CURSOR_ROTATION) return 1;
    double alpha, beta, gamma;
    euler_tf(old_tr, alpha, beta, gamma);
    vok_write_cmd("%s %.4f %.4f %.4f", "rotate", alpha, beta, gamma);
    old_tr = tf_identity();
  } else if (old_thing == STATE_CURSOR_TRANSLATION) {
    if (id == STATE_CURSOR_TRANSLATION) return 1;
    vok_write_cmd("%s %.3f %.3f", "translate", old_x, old_y);
    old_x = old_y = 0.0;
  } else if (old_thing == -1) {
    old_x = old_y = 0.0;
    old_tr = tf_identity();
  }
  return 0;
}

// A drag event turns or moves what the pointer moves and adds to the drag's
// account; ROTATE and TRANSLATE, the lesson's form of a whole drag, turn or
// move by the account at once.
static void drag_state(int id, const state_args *a, const vok_keyword *) {
  if (app.no_logo == 2) return;
  if (id == STATE_CURSOR_ROTATION) {
    double dx = a->d[1], dy = a->d[2];
    double angle = 2.0 * M_PI * sqrt(dx * dx + dy * dy);
    rigid_transform R = cursor_rotation(a->i[0], angle, dx, dy);
    old_tr = tf_tftf(old_tr, R);
    apply_rotation(R);
  } else if (id == STATE_CURSOR_TRANSLATION) {
    old_x += a->d[0];
    old_y += a->d[1];
    apply_translation(a->d[0], a->d[1]);
  } else if (id == STATE_ROTATE) {
    apply_rotation(tf_euler(a->d[0], a->d[1], a->d[2]));
  } else {
    apply_translation(a->d[0], a->d[1]);
  }
  state_redraw();
}

// ---------------------------------------------------------------------------
// Dispatch

static state_fn case_of[VOK_N_STATES];

static void bind_cases(const state_case *rows, int n) {
  for (int k = 0; k < n; k++)
    if (rows[k].id >= 0 && rows[k].id < VOK_N_STATES) case_of[rows[k].id] = rows[k].fn;
}

static void bind_all_cases(void) {
  static bool bound = false;
  if (bound) return;
  static const state_case drags[] = {{STATE_CURSOR_ROTATION, drag_state},
                                     {STATE_CURSOR_TRANSLATION, drag_state},
                                     {STATE_ROTATE, drag_state},
                                     {STATE_TRANSLATE, drag_state}};
  bind_cases(drags, (int)(sizeof drags / sizeof drags[0]));
  bind_cases(vok_setting_states, vok_n_setting_states);
  bind_cases(vok_file_states, vok_n_file_states);
  bind_cases(vok_docking_states, vok_n_docking_states);
  bind_cases(vok_view_states, vok_n_view_states);
  bind_cases(vok_cluster_states, vok_n_cluster_states);
  bind_cases(vok_position_states, vok_n_position_states);
  bind_cases(vok_surface_states, vok_n_surface_states);
  bind_cases(vok_display_states, vok_n_display_states);
  bound = true;
}

// Every text a state takes (a path, a list, a name) is held in fields of
// 256 characters; one cut to fit would name another file, so a longer text
// is refused whole, before anything is recorded or done.
static bool texts_fit(int id, const state_args *a) {
  for (int k = 0; k < a->n && k < VOK_MAX_ARGS; k++) {
    if (a->kinds[k] != 's' || !a->s[k] || strlen(a->s[k]) <= VOK_PATH_MAX) continue;
    const vok_keyword *row = vok_state_row(id);
    const char *word = row && row->keyword ? row->keyword : id == STATE_RUN_MACRO ? "RUN_MACRO" : "";
    vok_err("%s%s text longer than %d characters is refused: %s\n", word, *word ? ": a" : "A",
            VOK_PATH_MAX, a->s[k]);
    return false;
  }
  return true;
}

static void run_case(int id, const state_args *a) {
  if (!texts_fit(id, a)) return;
  if (id == STATE_RUN_MACRO) {
    vok_run_macro(a->n > 0 && a->kinds[0] == 's' ? a->s[0] : "");
    return;
  }
  if ((unsigned)id >= VOK_N_STATES) return;
  bind_all_cases();
  const vok_keyword *row = vok_state_row(id);
  if (case_of[id]) case_of[id](id, a, row);
  else state_record(row, a);
}

void vok_update_state_args(int id, const state_args *a) {
  static const state_args none{};
  if (!a) a = &none;
  int continues = close_drag(id);
  // The drag is closed before the case runs: a state that the case posts
  // in turn (a pointer mode, a movie restarted) must not close it again.
  old_thing = id;
  if (!continues) {
    run_case(id, a);
  } else {
    bind_all_cases();
    drag_state(id, a, nullptr);
  }
  old_thing = id;
  if (post_state_changed && id != STATE_CURSOR_ROTATION && id != STATE_CURSOR_TRANSLATION) post_state_changed(id);
}

void vok_state_gather(state_args *a, int id, va_list ap) {
  const vok_keyword *row = vok_state_row(id);
  for (const char *k = row ? row->kinds : ""; *k && a->n < VOK_MAX_ARGS; k++, a->n++) {
    a->kinds[a->n] = vok_arg_kind(*k);
    if (*k == 'i') a->i[a->n] = va_arg(ap, int);
    else if (*k == 'd') a->d[a->n] = va_arg(ap, double);
    else a->s[a->n] = va_arg(ap, const char *);
  }
}

void vok_update_state(int id, ...) {
  state_args a{};
  va_list ap;
  va_start(ap, id);
  vok_state_gather(&a, id, ap);
  va_end(ap);
  vok_update_state_args(id, &a);
}
