// States of the view: zoom, projection, depth range, stereo, fog, the
// window's size, the home view, the logo, the pointer and what the mouse
// moves, picking, the keys of the OpenGL window, movies and spinning; and
// the animation timer's frame step.
//
// The view itself belongs to the renderer and the window. Without them the
// states keep their settings and their lesson lines, and reach the rest
// through the hooks of vok_view.h, which then do nothing.
#include "vok_view.h"

#include "vok_edits.h"
#include "vok_jobs.h"
#include "vok_log.h"
#include "vok_model.h"
#include "vok_molecule.h"
#include "vok_reports.h"
#include "vok_scene.h"
#include "vok_state_cases.h"

#include <cmath>

enum { SLOT_RECEPTOR = 0, SLOT_LIGAND = 1, SLOT_CLONE = 3 };
enum { MOVIE_SOLUTIONS = 0, MOVIE_RECEPTOR = 1, MOVIE_LIGAND = 2 };
enum { STATE_ACTIVATE_MOVIE = 271 };

// ---------------------------------------------------------------------------
// Hooks

// Without a window the switches change the mode themselves. Posting
// POINTER_MODE as the window's switches do would record a second line
// after the one that caused it, which a lesson does not need (the first
// line replays the switch) and which a lesson typed in again records twice.
static void to_pointer_mode(int mode) {
  if (app.pointer_mode != mode) change_pointer(mode);
}
static void scene_mode(void) { to_pointer_mode(1); }
static void edit_mode(void) { to_pointer_mode(4); }
static void origin_mode(void) { to_pointer_mode(6); }
static void no_call(void) {}
static void no_pick(int, double, double) {}
static void no_slot(int) {}
static void no_grow(int) {}
static void no_size(double) {}
static int midpoint_centre(void) { return -1; }
static void no_turns(rigid_transform, rigid_transform) {}
static void no_drag(rigid_transform, double, double) {}
static void no_move(double, double, double) {}
static int no_planes(void) { return 0; }

void (*post_animation_mode)(int on) = nullptr;
void (*post_frame_rate)(double rate) = nullptr;
void (*post_resize_window)(int width, int height) = nullptr;
void (*gui_set_screenmode)(int full) = nullptr;
void (*gui_set_projection)(int type) = nullptr;
void (*gui_set_parallax)(int on) = nullptr;
void (*gui_set_background)(int on) = nullptr;
void (*post_centre_thing)(int slot) = nullptr;
void (*gui_pointer_mode)(void) = scene_mode;
void (*gui_edit_mode)(void) = edit_mode;
void (*gui_origin_mode)(void) = origin_mode;
void (*vok_setup_scene)(void) = no_call;
void (*vok_rotate_scene)(const rigid_transform *q) = turn_slot_origins;
void (*vok_set_scene_centre)(int slot) = no_slot;
int (*vok_get_centre_thing)(void) = midpoint_centre;
void (*render_main_selection)(int button, double x, double y) = no_pick;
void (*scale_clipping_planes)(int grow) = no_grow;
void (*swap_clipping_sense)(void) = no_call;
void (*cancel_clipping_edits)(double size) = no_size;
void (*open_clipping_planes)(double size) = no_size;
void (*hide_clipping_planes)(void) = no_call;
void (*commit_clipping_edits)(void) = no_call;
void (*shift_clipping_planes)(double distance) = no_size;
void (*rotate_clipping_planes)(rigid_transform scene, rigid_transform R) = no_turns;
void (*translate_clipping_plane)(rigid_transform scene, double dx, double dy) = no_drag;
void (*translate_clipping_world)(double dx, double dy, double dz) = no_move;
int (*any_active_planes)(void) = no_planes;
void (*vok_delete_axes)(void) = no_call;

static void animation(int on) {
  if (post_animation_mode) post_animation_mode(on);
}

// ---------------------------------------------------------------------------
// Zoom, projection and the window

static double clamp(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }

// The logo holds the screen: zoom, drags and spinning do nothing under it.
static int logo_shown(void) { return app.no_logo == 2; }

static void zoom_state(int, const state_args *a, const vok_keyword *row) {
  if (logo_shown()) return;
  app.zoom_factor = clamp(a->d[0], 0.1, 12.0);
  state_record_double(row, app.zoom_factor);
  app.view_changed = 0;
  state_redraw();
}

static void no_logo_state(int, const state_args *, const vok_keyword *) {
  if (app.no_logo == 2) app.no_logo = -2;
}

static void home_view_state(int id, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  if (id == 11) {
    clear_mol_transformations(-1);
    app.scene_rotation = app.home_rotation;
    app.scene_translation = app.home_translation;
    vok_setup_scene();
    update_molecule_rotation();
    app.button_held = 0;
  } else if (id == 62) {
    app.scene_rotation = tf_identity();
  } else if (a->i[0]) {  // 91, LOCK_HOME_VIEW
    app.home_rotation = app.scene_rotation;
    app.home_translation = app.scene_translation;
    return;
  } else {
    app.home_rotation = app.home_translation = tf_identity();
    return;
  }
  state_redraw();
}

// The box keeps its shape: the height follows the width by the old ratio,
// taken whichever way round is defined, and the box stays centred.
static void ortho_width_state(int, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  float *box = app.ortho_width;
  double w = a->d[0], h;
  if (box[5] > 0.0f) h = w / (box[4] / box[5]);
  else if (box[4] > 0.0f) h = w * (box[5] / box[4]);
  else return;
  box[4] = (float)w, box[5] = (float)h;
  box[0] = (float)(-0.5 * w), box[1] = (float)(0.5 * w);
  box[2] = (float)(-0.5 * h), box[3] = (float)(0.5 * h);
  state_redraw();
}

static void z_near_far_state(int, const state_args *a, const vok_keyword *row) {
  app.z_near_far[0] = (float)a->d[0];
  app.z_near_far[1] = (float)a->d[1];
  state_args kept = *a;
  kept.d[0] = app.z_near_far[0], kept.d[1] = app.z_near_far[1];
  state_record(row, &kept);
  state_redraw();
}

// Id 22 is the window telling its new size (recorded, so that a lesson
// resizes); id 98 the same size told again, which only redraws.
static void viewport_state(int id, const state_args *a, const vok_keyword *row) {
  int w = a->i[0], h = a->i[1];
  if (id == 22 || w != app.viewport_width || h != app.viewport_height) {
    app.viewport_width = w, app.viewport_height = h;
    state_record(row, a);
    setup_space();
  }
  state_redraw();
}

static void resize_window_state(int, const state_args *a, const vok_keyword *) {
  if (post_resize_window) post_resize_window(a->i[0], a->i[1]);
}

// The switches that flip, each mirrored to its widget where it has one.
static void toggle_state(int id, const state_args *, const vok_keyword *row) {
  switch (id) {
    case 37:
      state_record(row, nullptr);
      app.toggle_fog = 1 - app.toggle_fog;
      break;
    case 139:
      app.projection_type = 1 - app.projection_type;
      state_record_int(row, app.projection_type);
      if (gui_set_projection) gui_set_projection(app.projection_type);
      break;
    case 282:
      app.enable_parallax = 1 - app.enable_parallax;
      state_record(row, nullptr);
      if (gui_set_parallax) gui_set_parallax(app.enable_parallax);
      break;
    default:  // 284, key B
      app.display_background = 1 - app.display_background;
      state_record_int(row, app.display_background);
      if (gui_set_background) gui_set_background(app.display_background);
      break;
  }
  state_redraw();
}

// Settings stored as given, then recorded and drawn.
static void view_setting_state(int id, const state_args *a, const vok_keyword *row) {
  switch (id) {
    case 14: app.projection_type = a->i[0]; break;
    case 280: app.enable_parallax = a->i[0]; break;
    // The B key records its new value as this line, which replays it.
    case 248: app.display_background = a->i[0] ? 1 : 0; break;
    default: app.pixel_parallax = (float)a->d[0]; break;  // 281
  }
  state_record(row, a);
  state_redraw();
}

static void full_screen_state(int id, const state_args *a, const vok_keyword *row) {
  app.full_screen = id == 266 ? 1 - app.full_screen : a->i[0] != 0;
  state_record_int(row, app.full_screen);
  if (gui_set_screenmode) gui_set_screenmode(app.full_screen);
}

// ---------------------------------------------------------------------------
// The pointer

static void centre_state(int, const state_args *a, const vok_keyword *row) {
  int slot = a->i[0];
  state_record(row, a);
  vok_set_scene_centre(slot);
  if (post_centre_thing) post_centre_thing(slot);
  if (vok_get_centre_thing() == -2 && app.pointer_mode != 6) gui_origin_mode();
  // Atoms hidden by their distance from the centre are hidden afresh.
  for (int s = 0; molecule && s < MOL_N_SLOTS; s++)
    if (molecule[s].style.radial_cutoff) delete_atom_dlist(&molecule[s]);
  state_redraw();
}

static void button_state(int id, const state_args *a, const vok_keyword *row) {
  if (id == 61) {
    app.button_held = a->i[0];
    if (app.button_held > 0) app.spin_running = 0;
    state_record(row, a);
  } else {  // 70, BUTTON_PICK
    state_record(row, a);
    // A batch run has no view: its pick is recorded and picks nothing.
    if (!app.batch_mode && app.pointer_mode >= 2 && app.pointer_mode <= 6)
      render_main_selection(a->i[0], a->d[1], a->d[2]);
  }
  state_redraw();
}

// Leaving an editing mode through the window's switch commits its edits.
static void commit_state(int id, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  if (app.pointer_mode == 4 || app.pointer_mode == 5) gui_pointer_mode();
  else if (id == 96) commit_mol_edits(1);
  state_redraw();
}

static void moving_thing_state(int, const state_args *a, const vok_keyword *row) {
  int thing = a->i[0];
  state_record(row, a);
  if (thing == -1 && app.pointer_mode != 1) {
    gui_pointer_mode();
    state_redraw();
  } else if (thing != -1 && app.pointer_mode != 4) {
    gui_edit_mode();
    state_redraw();
  }
  update_moving_molecule(thing);
  state_redraw();
}

static void pointer_mode_state(int, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  if (a->i[0] == app.pointer_mode) return;
  change_pointer(a->i[0]);
  state_redraw();
}

// The clone is given back: its source model takes part again.
static void hammer_clone(void) {
  if (!state_slot_open(SLOT_CLONE)) return;
  vok_model_make_clone(nullptr, 0, 0, &molecule[SLOT_CLONE], SLOT_CLONE);
  vok_msg("Clone hammered.\n");
  update_moving_molecule(-1);
}

static void hammer_labels(void) {
  vok_msg("Atom IDs hammered.\n");
  for (int s = 0; molecule && s < MOL_N_SLOTS; s++) {
    if (app.moving_molecule >= 0 && s != app.moving_molecule) continue;
    clear_molecule_labels(&molecule[s]);
    delete_atom_dlist(&molecule[s]);
  }
}

static void hammer_state(int, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  switch (app.pointer_mode) {
    case 2: {
      double size = 0.5 * sqrt(0.25 * app.translation_scale_x * app.translation_scale_y);
      cancel_clipping_edits(size);
      break;
    }
    case 3: hammer_labels(); break;
    case 4: hammer_clone(); cancel_mol_edits(); break;
    case 5: cancel_mol_edits(); break;
    case 6:
      vok_msg("Scene origin hammered.\n");
      vok_set_user_centre(pt_make(0.0, 0.0, 0.0));
      break;
    default: vok_msg("Nothing to hammer.\n"); return;
  }
  state_redraw();
}

// ---------------------------------------------------------------------------
// Keys of the OpenGL window

// Plus and minus show the present solution again in the scene's mode, and
// grow or shrink the clipping planes while they are edited.
static void plus_minus_state(int id, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  if (app.pointer_mode == 1) {
    if (app.job_kind <= 0) return;
    clear_mol_transformations(-1);
    select_solution(app.selected_solution);
    print_solution();
  } else if (app.pointer_mode == 2) {
    scale_clipping_planes(id == 129 ? 1 : 0);
  } else {
    return;
  }
  state_redraw();
}

static void clip_key_state(int id, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  if (app.pointer_mode != 2) return;
  if (id == 127) {
    if (app.keyboard_space == 2) app.keyboard_space = 1;
    else if (app.keyboard_space == 1) app.keyboard_space = 2;
  } else if (id == 128) {
    swap_clipping_sense();
  } else {  // 131
    app.keyboard_equal = 1 - app.keyboard_equal;
  }
  state_redraw();
}

// ---------------------------------------------------------------------------
// Movies and spinning

struct model_movie_words {
  const char *closed, *single;
};
static const model_movie_words kMovieWords[2] = {
    {"A receptor must be open to play a receptor model movie.\n",
     "No receptor models: cannot play receptor model movie.\n"},
    {"A ligand must be open to play a ligand model movie.\n",
     "No ligand models: cannot play ligand model movie.\n"},
};

// The timer stops with the movie unless a spin still needs it.
static void stop_movie(void) {
  app.movie_running = 0;
  if (!app.spin_running) animation(0);
}

void stop_animation(void) {
  app.spin_running = 0;
  stop_movie();
}

void stop_solution_movie(void) {
  if (app.movie_running && app.movie_type == MOVIE_SOLUTIONS) stop_movie();
}

static void start_movie(void) {
  app.movie_running = 1;
  animation(1);
}

// Shows model k of a slot, and the same model of its partner when the two
// slots' models are paired orientation by orientation.
static void show_model(int slot, int k) {
  molecule_slot *m = &molecule[slot];
  m->display_model = k;
  remove_molecule_lists(slot);
  if (m->model_kind == 2 && state_slot_open(1 - slot)) {
    molecule[1 - slot].display_model = k;
    remove_molecule_lists(1 - slot);
  }
}

// 1 when the movie of the slot's models can play; else says why.
static int model_movie_ready(int slot) {
  if (!state_slot_open(slot)) {
    vok_wrn("%s", kMovieWords[slot].closed);
    return 0;
  }
  if (vok_n_models(&molecule[slot]) <= 1) {
    vok_wrn("%s", kMovieWords[slot].single);
    return 0;
  }
  return 1;
}

// Stopping always stops, whatever the movie had left to show: a movie whose
// results or models went away must not run on unseen.
static void activate_movie(int on) {
  if (!on) return stop_animation();
  if (app.movie_type == MOVIE_SOLUTIONS) {
    if (app.job_kind <= 0) {
      vok_wrn("No docking solutions: cannot play docking movie.\n");
      return;
    }
    select_solution(0);
    print_solution();
    start_movie();
  } else if (app.movie_type == MOVIE_RECEPTOR || app.movie_type == MOVIE_LIGAND) {
    int slot = app.movie_type == MOVIE_RECEPTOR ? SLOT_RECEPTOR : SLOT_LIGAND;
    if (!model_movie_ready(slot)) return;
    show_model(slot, 1);
    select_solution(app.selected_solution);
    start_movie();
  }
}

static void movie_state(int id, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  switch (id) {
    case 268:
      if (app.movie_running && a->i[0] != app.movie_type) {
        app.movie_type = a->i[0];
        vok_update_state(STATE_ACTIVATE_MOVIE, 1);
      } else {
        app.movie_type = a->i[0];
      }
      break;
    case 269: app.movie_cycle = a->i[0] != 0; break;
    default: activate_movie(a->i[0]); break;  // 271
  }
}

// The rate is recorded as kept, and the timer told it.
static void movie_rate_state(int, const state_args *a, const vok_keyword *row) {
  app.movie_rate = clamp(a->d[0], 0.1, 100.0);
  state_record_double(row, app.movie_rate);
  if (post_frame_rate) post_frame_rate(app.movie_rate);
}

static void spin_state(int id, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  switch (id) {
    case 272:
      if (!app.enable_spin || app.pointer_mode > 1 || logo_shown()) return;
      app.activate_spin = a->i[0];
      app.spin_axis[0] = a->d[1], app.spin_axis[1] = a->d[2];
      app.spin_running = 1;
      animation(1);
      break;
    case 273: app.spin_angle = a->d[0] * M_PI / 180.0; break;
    default: app.enable_spin = a->i[0] != 0; break;  // 274
  }
}

// The next model of a model movie: past the last one back to the first
// when cycling, else the movie stops on the last.
static void next_model(int slot) {
  if (!state_slot_open(slot)) {
    app.movie_running = 0;  // its molecule went away: nothing left to play
    return;
  }
  int k = molecule[slot].display_model + 1;
  if (k > vok_n_models(&molecule[slot])) {
    if (!app.movie_cycle) {
      app.movie_running = 0;
      return;
    }
    k = 1;
  }
  show_model(slot, k);
  select_solution(app.selected_solution);
}

// The next solution: past the last one back to the first, and the movie
// stops there unless it cycles.
static void next_solution(void) {
  if (app.job_kind <= 0 || docking.n_solutions < 1) {
    app.movie_running = 0;  // the results went away: nothing left to play
    return;
  }
  clear_mol_transformations(-1);
  select_solution(app.selected_solution + 1);
  if (app.current_solution < 0) {
    select_solution(0);
    if (!app.movie_cycle) app.movie_running = 0;
  }
  print_solution();
}

int vok_next_frame(void) {
  int more = 0;
  if (app.movie_running && (app.pointer_mode == 1 || app.pointer_mode == 3)) {
    switch (app.movie_type) {
      case MOVIE_RECEPTOR: next_model(SLOT_RECEPTOR); break;
      case MOVIE_LIGAND: next_model(SLOT_LIGAND); break;
      case MOVIE_SOLUTIONS: next_solution(); break;
      default: break;
    }
    more = app.movie_running;
  }
  if (app.spin_running) {
    apply_rotation(cursor_rotation(app.activate_spin, app.spin_angle, app.spin_axis[0],
                                   app.spin_axis[1]));
    more = 1;
  }
  return more;
}

// ---------------------------------------------------------------------------

const state_case vok_view_states[] = {
    {5, zoom_state},          {6, no_logo_state},       {11, home_view_state},
    {14, view_setting_state}, {15, ortho_width_state},  {16, z_near_far_state},
    {22, viewport_state},     {37, toggle_state},       {55, centre_state},
    {61, button_state},       {62, home_view_state},    {63, commit_state},
    {68, moving_thing_state}, {70, button_state},       {77, pointer_mode_state},
    {84, hammer_state},       {91, home_view_state},    {96, commit_state},
    {98, viewport_state},     {127, clip_key_state},    {128, clip_key_state},
    {129, plus_minus_state},  {130, plus_minus_state},  {131, clip_key_state},
    {139, toggle_state},      {179, resize_window_state}, {265, full_screen_state},
    {266, full_screen_state}, {268, movie_state},       {269, movie_state},
    {270, movie_rate_state},  {271, movie_state},       {272, spin_state},
    {273, spin_state},        {274, spin_state},        {280, view_setting_state},
    {281, view_setting_state}, {282, toggle_state},     {284, toggle_state},
    {248, view_setting_state},
};
const int vok_n_view_states = (int)(sizeof vok_view_states / sizeof vok_view_states[0]);
