// States of molecule files, pictures, learning, the log, memory and the
// program's end.
#include "vok_state_cases.h"

#include "vok_browser.h"
#include "vok_chem.h"
#include "vok_complex.h"
#include "vok_edits.h"
#include "vok_jobs.h"
#include "vok_lock.h"
#include "vok_log.h"
#include "vok_molecule.h"
#include "vok_pdb_write.h"
#include "vok_reports.h"
#include "vok_scene.h"
#include "vok_state_actions.h"
#include "vok_view.h"
#include "vok_vm.h"

enum { SLOT_RECEPTOR = 0, SLOT_LIGAND = 1, SLOT_COMPLEX = 2, SLOT_CLONE = 3 };

// ---------------------------------------------------------------------------
// Opening and closing

// The slot of an open, close or save state.
static int slot_of(int id) {
  switch (id) {
    case 17: case 18: case 34: return SLOT_RECEPTOR;
    case 19: case 20: case 35: return SLOT_LIGAND;
    default: return SLOT_COMPLEX;
  }
}

// The line is recorded before the file is read, so a lesson replays an
// opening even when it failed while learning. A file that cannot be read
// changes nothing, so nothing is drawn again.
static void open_state(int id, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  int (*open_fn)(const char *) = id == 17 ? open_the_receptor
                                 : id == 19 ? open_the_ligand
                                            : open_the_complex;
  if (open_fn(a->s[0] ? a->s[0] : "")) state_redraw();
}

static void release_moving(int slot) {
  if (app.moving_molecule == slot) update_moving_molecule(-1);
}

// Closing the receptor or the ligand discards the docking results, which
// were made with it. The ligand's solution is let go before its lists are
// dropped, since the lists show the ligand where the solution put it. The
// view's text names what is open: it is made again once the slot is empty
// (letting the solution go made it while the molecule was still there).
static void close_state(int id, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  int slot = slot_of(id);
  if (!molecule) return;
  stop_animation();
  if (slot == SLOT_COMPLEX) {
    vok_complex_close();
  } else {
    app.job_kind = 0;
    if (slot == SLOT_RECEPTOR) remove_molecule_lists(slot);
    select_solution(-1);
    if (slot == SLOT_LIGAND) remove_molecule_lists(slot);
    delete_docking_solutions(&docking);
  }
  close_molecule(&molecule[slot]);
  release_moving(slot);
  format_solution();
  state_redraw();
}

// Everything closes and the view goes back to where it started: the scene
// centre at the origin, no turn or shift of the scene or of the home view.
static void close_all_state(int, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  if (!molecule) return;
  stop_animation();
  app.job_kind = 0;
  vok_complex_close();
  select_solution(-1);
  remove_molecule_lists(-1);
  delete_docking_solutions(&docking);
  for (int slot = 0; slot < MOL_N_SLOTS; slot++) close_molecule(&molecule[slot]);
  format_solution();
  vok_set_user_centre(pt_zero());
  app.scene_rotation = app.scene_translation = tf_identity();
  app.home_rotation = app.home_translation = tf_identity();
  clear_mol_transformations(-1);
  if (app.moving_molecule >= 0) update_moving_molecule(-1);
  state_redraw();
}

// The test object (OPEN_TEST) or the test cube (OPEN_CUBE) in place of the
// molecules: the pointer goes back to moving the scene, the clipping planes
// close, and the view is fitted to the object.
static void open_test_state(int id, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  change_pointer(-1);
  app.job_kind = 0;
  stop_solution_movie();
  app.no_logo = id == 21 ? 0 : -1;
  close_clipping_planes();
  if (app.moving_molecule == 0 || app.moving_molecule == 1) update_moving_molecule(-1);
  setup_space();
  state_redraw();
}

// Saving first commits pending edits, so that the file holds what the
// screen shows, placed as the solution on show places it. An empty slot
// writes nothing, and says so: the run's status alone would leave a user
// looking for the file.
static void save_state(int id, const state_args *a, const vok_keyword *row) {
  static const char *const kSlotNames[] = {"receptor", "ligand", "complex"};
  state_record(row, a);
  int slot = slot_of(id);
  if (!state_slot_open(slot)) {
    vok_err("No %s to save: %s not written.\n", kSlotNames[slot], a->s[0] ? a->s[0] : "");
    return;
  }
  commit_mol_edits(0);
  if (slot == SLOT_COMPLEX)
    vok_save_pdb(a->s[0], nullptr, 0, &molecule[SLOT_COMPLEX], &molecule[SLOT_LIGAND], -1,
                 app.save_symmetry, app.molecule_shift);
  else
    vok_save_pdb(a->s[0], &docking, slot, &molecule[SLOT_RECEPTOR], &molecule[SLOT_LIGAND],
                 app.current_solution, app.save_symmetry, app.molecule_shift);
}

// New atom data make every product derived from the old ones stale.
static void open_data_state(int, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  vok_open_atom_data(a->s[0]);
  if (!molecule) return;
  for (int slot = SLOT_RECEPTOR; slot <= SLOT_LIGAND; slot++) {
    molecule_slot *m = &molecule[slot];
    delete_molecule_gsurface(m);
    delete_molecule_gnome(m, -1);
    delete_gnome_dlist(m);
    delete_molecule_gto(m, -1);
    delete_molecule_eto(m, -1);
    delete_molecule_ylm(m, -1);
    delete_molecule_mesh(m);
    delete_mesh_dlist(m);
    delete_cartoon_dlist(m);
    delete_molecule_samples(m);
    delete_molecule_normals(m);
    delete_dots_dlist(m);
  }
}

// SAVE_SYMMETRY, and SYMMETRY_ELEMENT, which shares its setting: the
// structure writers receive no other symmetry choice.
static void save_symmetry_state(int, const state_args *a, const vok_keyword *row) {
  static const char *const kSaid[3] = {
      "Structures will be saved without symmetry transformations.\n",
      "Structures will be saved using crystal symmetry transformations.\n",
      "Structures will be saved using biological symmetry transformations.\n"};
  int mode = a->i[0];
  if (mode < 0 || mode > 2) mode = 0;
  vok_msg("%s", kSaid[mode]);
  state_record_int(row, mode);
  app.save_symmetry = mode;
}

// ---------------------------------------------------------------------------
// Pictures

// Without a window there is no OpenGL view to read a picture from: the
// state records its line, says so and how to get one, and no file is
// written. A picture written is named, so a macro's user knows where it went.
static void print_state(int id, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  const char *path = a->s[0] ? a->s[0] : "";
  if (!vok_print_scene || app.batch_mode) {
    vok_err("Cannot write picture %s: there is no OpenGL view in batch mode. Run the macro "
            "with -gui (under \"xvfb-run -a\" where there is no display) to write pictures.\n",
            path);
    return;
  }
  int ok;
  switch (id) {
    case 175: ok = vok_print_scene(path, 0, 0); break;
    case 177: ok = vok_print_scene(path, 0, 1); break;
    case 249: ok = vok_print_scene(path, 1, 0); break;
    default: ok = vok_print_scene(path, 2, 0); break;
  }
  if (ok > 0) vok_msg("Picture written to %s.\n", path);
  state_redraw();
}

// ---------------------------------------------------------------------------
// Learning, the log and memory

static void learning_on_state(int, const state_args *, const vok_keyword *) {
  vok_open_cmd();
  vok_msg("Learning on (select Save when done).\n");
}

static void learning_save_state(int, const state_args *a, const vok_keyword *) {
  vok_save_cmd(a->s[0]);
}

static void learning_off_state(int, const state_args *, const vok_keyword *) {
  vok_close_cmd();
  vok_msg("Learning off.\n");
}

static void session_log_state(int, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  int on = a->i[0];
  if (on == 1) {
    vok_msg("Session logging is on. Using file: %s\n", vok_logger_file());
    vok_logger_state(1);
  } else if (on == 0) {
    if (vok_logger_status() == 1) {
      vok_msg("Stopping output to session log.\n");
      vok_logger_state(0);
    } else {
      vok_msg("Session logging off. Log file is: %s\n", vok_logger_file());
    }
  } else if (vok_logger_status() == 1) {
    vok_msg("Session logging is on. Using file: %s\n", vok_logger_file());
  } else {
    vok_msg("Session logging is off. Log file is: %s\n", vok_logger_file());
  }
}

static void memory_status_state(int, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  vok_msg("\nCurrent memory allocation:%6.2lf MB virtual + %7.2lf KB shared.\n",
          (double)vok_vm_total() / 1024.0, (double)vok_sm_total());
  vok_msg("Memory high water mark:   %6.2lf MB virtual + %7.2lf KB shared.\n",
          (double)vok_vm_max() / 1024.0, (double)vok_sm_max());
}

static void memory_reports_state(int, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  vok_vm_debug(a->i[0]);
}

static void small_memory_state(int, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  vok_wrn("SMALL_MEMORY is no longer used.\n");
}

static void trig_cache_state(int, const state_args *, const vok_keyword *) {
  vok_wrn("TRIG_CACHE is obsolete.\n");
}

// EXIT, and the Q key: the line goes into the lesson before the program ends.
static void exit_state(int, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  if (gui_exit) gui_exit();
}

// STICKY_FSB, WINDOWS_MOUSE, ENABLE_PROGRESS, POPUP_PROGRESS: options the
// window keeps; without a window they are only recorded.
static void gui_option_state(int id, const state_args *a, const vok_keyword *row) {
  state_record(row, a);
  void (*hook)(int) = id == 229   ? gui_sticky_fsb
                      : id == 289 ? post_windows_mouse
                      : id == 290 ? post_progress_enable
                                  : post_progress_popup;
  if (hook) hook(a->i[0]);
}

// ---------------------------------------------------------------------------
// The help browser

static void launch_browser_state(int, const state_args *, const vok_keyword *) {
  vok_start_browser();
}

// BROWSER_NAME and the six platform names replace one command each.
static void browser_name_state(int id, const state_args *a, const vok_keyword *row) {
  static const struct {
    int id;
    char *(*set)(const char *);
  } kSetters[] = {{191, vok_set_browser0},  {285, vok_set_browseru1}, {286, vok_set_browseru2},
                  {287, vok_set_browserw1}, {288, vok_set_browserw2}, {322, vok_set_browserd1},
                  {323, vok_set_browserd2}};
  state_record(row, a);
  for (const auto &s : kSetters)
    if (s.id == id) s.set(a->s[0]);
}

// PRINT_INFO: the general information report; nothing is recorded.
static void print_info_state(int, const state_args *, const vok_keyword *) {
  print_info_general();
}

const state_case vok_file_states[] = {
    {17, open_state},          {19, open_state},          {146, open_state},
    {18, close_state},         {20, close_state},         {147, close_state},
    {74, close_all_state},     {21, open_test_state},     {73, open_test_state},
    {34, save_state},          {35, save_state},          {148, save_state},
    {71, open_data_state},     {170, save_symmetry_state}, {187, save_symmetry_state},
    {175, print_state},        {177, print_state},        {249, print_state},
    {250, print_state},        {153, learning_on_state},  {154, learning_save_state},
    {155, learning_off_state}, {202, session_log_state},  {163, memory_status_state},
    {164, memory_reports_state}, {167, small_memory_state}, {64, trig_cache_state},
    {159, exit_state},         {168, exit_state},
    {229, gui_option_state},   {289, gui_option_state},   {290, gui_option_state},
    {291, gui_option_state},   {120, print_info_state},   {190, launch_browser_state},
    {191, browser_name_state}, {285, browser_name_state}, {286, browser_name_state},
    {287, browser_name_state}, {288, browser_name_state}, {322, browser_name_state},
    {323, browser_name_state},
};
const int vok_n_file_states = (int)(sizeof vok_file_states / sizeof vok_file_states[0]);
