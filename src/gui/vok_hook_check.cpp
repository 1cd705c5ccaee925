// The table of hooks the window and the graphics layer install: see
// vok_hook_check.h.
#include "vok_hook_check.h"

#include "vok_browser.h"
#include "vok_busy.h"
#include "vok_display_hooks.h"
#include "vok_draw_hooks.h"
#include "vok_gl.h"
#include "vok_jobs.h"
#include "vok_log.h"
#include "vok_main.h"
#include "vok_normal_hooks.h"
#include "vok_pointer.h"
#include "vok_print.h"
#include "vok_render_pick.h"
#include "vok_scene.h"
#include "vok_state.h"
#include "vok_state_surface.h"
#include "vok_task.h"
#include "vok_view.h"

// Every hook is read as one function-pointer type: only its identity is
// compared, it is never called through.
typedef void (*hook_fn)(void);
// Hooks of different signatures are cast to one pointer type so that a single table column can
// hold them all; the result is only compared with ==, so the cast never has to lead back to a
// callable type.
template <class F>
static hook_fn as_fn(F f) {
  return reinterpret_cast<hook_fn>(f);
}

// One row per hook: the name printed in reports, the installer named as a string and never called,
// a reader that fetches the hook's value at the moment of asking, and a reason that, when set,
// exempts the row from the check while keeping it listed for gui_hook_left_default.
struct hook_row {
  const char *name;
  const char *installer;
  hook_fn (*read)(void);     // the hook's value now; null for a row left at its default
  const char *left_default;  // why the window leaves it alone; null: it must be installed
};

// A global function pointer, a member of a hook record, a hook behind a
// getter.
#define HOOK(h, installer) {#h, installer, [] { return as_fn(h); }, nullptr}
// The record is fetched through its getter each time the reader runs, so the check sees whatever
// record is in force at that time rather than at start-up. The name is stringized:
// MEMBER(job_view_hooks, vok_job_view_hooks, redraw, kShell) is reported as
// "job_view_hooks.redraw".
#define MEMBER(record, getter, m, installer) {#record "." #m, installer, [] { return as_fn(getter()->m); }, nullptr}
// For hooks reachable only through a call, the name is passed in, because the stringized
// expression would not read as a hook's name.
#define GETTER(name, expr, installer) {name, installer, [] { return as_fn(expr); }, nullptr}

// The installers' names are kept once here so the rows share one spelling; they appear only in
// reports and in gui_hook_installer.
static const char kShell[] = "gui_install_shell_hooks", kHooks[] = "gui_install_hooks",
                  kMessages[] = "gui_messages_install_hooks", kProgress[] = "gui_progress_install_hooks",
                  kDisplay[] = "gui_install_display_hooks", kDocking[] = "gui_install_docking_panel",
                  kMatching[] = "gui_install_matching_panel", kOrient[] = "gui_install_orientation_panel",
                  kCluster[] = "gui_install_cluster_panels", kModels[] = "gui_install_models_panel",
                  kProjection[] = "gui_install_projection_panel", kRamps[] = "gui_install_ramp_panels",
                  kGraphics[] = "vok_graphics_install_hooks";

// A row's index here is also its index in defaults[] and in the gui_hook_* queries, so a row added
// anywhere shifts the rows after it consistently. The closing row has no reader, so neither noting
// nor checking ever calls through it.
static const hook_row kHookTable[] = {
    // The shell: ways out, redraws, jobs, the animation timer, the roads.
    HOOK(gui_exit, kShell), HOOK(gui_abort, kShell), HOOK(post_redraw, kShell),
    MEMBER(job_view_hooks, vok_job_view_hooks, redraw, kShell), HOOK(post_vok_job, kShell),
    MEMBER(job_view_hooks, vok_job_view_hooks, job_running, kShell),
    HOOK(gui_enabled, kShell), HOOK(post_frame_rate, kShell), HOOK(post_animation_mode, kShell),
    HOOK(post_windows_mouse, kShell), HOOK(post_resize_window, kShell), HOOK(gui_set_screenmode, kShell),
    GETTER("busy_cursor_hook", vok_busy_cursor_hook(), kShell), HOOK(vok_gui_road, kShell),
    HOOK(vok_files_opened, kShell), HOOK(print_info_graphics, kShell),
    GETTER("print_drawer", vok_print_drawer(), kShell), GETTER("print_preparer", vok_print_preparer(), kShell),
    // The window's services and pointer-mode switches.
    GETTER("gl_text_hook", vok_gl_text_hook(), kHooks),
    GETTER("gl_text_width_hook", vok_gl_text_width_hook(), kHooks),
    GETTER("gl_text_height_hook", vok_gl_text_height_hook(), kHooks), HOOK(gui_sticky_fsb, kHooks),
    HOOK(post_state_changed, kHooks),
    HOOK(gui_pointer_mode, kHooks), HOOK(gui_edit_mode, kHooks), HOOK(gui_origin_mode, kHooks),
    HOOK(vok_window_stereo, kHooks), HOOK(render_main_selection, kHooks),
    // The message window and the progress panel.
    HOOK(vok_spawn_messages, kMessages), HOOK(vok_message_monitor, kMessages),
    GETTER("close_messages_hook", vok_task_close_messages_hook(), kMessages),
    HOOK(post_progress_enable, kProgress), HOOK(post_progress_popup, kProgress),
    // The main window's sliders and pointer icon.
    MEMBER(job_view_hooks, vok_job_view_hooks, distance_value, kDisplay),
    MEMBER(pointer_hooks, vok_pointer_hooks, restore_pointer_icon, kDisplay),
    MEMBER(pointer_hooks, vok_pointer_hooks, plane_normals, kDisplay),
    // The panels.
    MEMBER(job_view_hooks, vok_job_view_hooks, docking_solution, kDocking),
    MEMBER(job_view_hooks, vok_job_view_hooks, docking_max, kDocking),
    MEMBER(job_view_hooks, vok_job_view_hooks, matching_solution, kMatching),
    MEMBER(job_view_hooks, vok_job_view_hooks, matching_max, kMatching),
    MEMBER(pointer_hooks, vok_pointer_hooks, molecule_rotation, kOrient),
    MEMBER(pointer_hooks, vok_pointer_hooks, moving_molecule, kOrient),
    MEMBER(pointer_hooks, vok_pointer_hooks, shift_value, kOrient),
    MEMBER(pointer_hooks, vok_pointer_hooks, autoposition, kOrient),
    MEMBER(pointer_hooks, vok_pointer_hooks, origin_atom, kOrient),
    MEMBER(pointer_hooks, vok_pointer_hooks, interface_atom, kOrient),
    MEMBER(pointer_hooks, vok_pointer_hooks, molecular_origin, kOrient), HOOK(post_centre_thing, kOrient),
    HOOK(post_receptor_origin, kOrient), HOOK(post_receptor_interface, kOrient), HOOK(post_ligand_origin, kOrient),
    HOOK(post_ligand_interface, kOrient), HOOK(post_receptor_active, kCluster), HOOK(post_ligand_active, kCluster),
    HOOK(post_receptor_passive, kCluster), HOOK(post_ligand_passive, kCluster),
    GETTER("normal_hooks.coverage", vok_normal_hook(0), kModels),
    GETTER("normal_hooks.display", vok_normal_hook(1), kModels), HOOK(post_normal_auto, kModels),
    HOOK(post_display_model, kModels), HOOK(post_docking_model, kModels), HOOK(gui_set_projection, kProjection),
    HOOK(gui_set_background, kProjection), HOOK(gui_set_parallax, kProjection), HOOK(gui_set_viewport, kProjection),
    HOOK(post_mramp_gui, kRamps), HOOK(post_sramp_gui, kRamps),
    // The graphics layer: the renderer, the clipping planes, lights, lists.
    GETTER("unit_mesh_hook", vok_unit_mesh_hook(), kGraphics), HOOK(open_clipping_planes, kGraphics),
    HOOK(close_clipping_planes, kGraphics), HOOK(hide_clipping_planes, kGraphics),
    HOOK(commit_clipping_edits, kGraphics), HOOK(cancel_clipping_edits, kGraphics),
    HOOK(scale_clipping_planes, kGraphics), HOOK(swap_clipping_sense, kGraphics),
    HOOK(shift_clipping_planes, kGraphics), HOOK(rotate_clipping_planes, kGraphics),
    HOOK(translate_clipping_plane, kGraphics), HOOK(translate_clipping_world, kGraphics),
    HOOK(any_active_planes, kGraphics), HOOK(vok_delete_axes, kGraphics), HOOK(vok_setup_logo, kGraphics),
    HOOK(vok_start_browser, kGraphics), HOOK(delete_primitives_hook, kGraphics), HOOK(vok_print_scene, kGraphics),
    HOOK(vok_setup_scene, kGraphics), HOOK(vok_set_scene_centre, kGraphics), HOOK(vok_get_centre_thing, kGraphics),
    HOOK(vok_set_user_centre, kGraphics), HOOK(vok_set_scene_motion, kGraphics), HOOK(vok_rotate_scene, kGraphics),
    MEMBER(job_view_hooks, vok_job_view_hooks, scene_distance, kGraphics), HOOK(light_position_hook, kGraphics),
    HOOK(light_diffuse_hook, kGraphics), HOOK(light_shininess_hook, kGraphics),
    HOOK(light_specular_hook, kGraphics), HOOK(delete_axes_hook, kGraphics), HOOK(remove_test_lists, kGraphics),
    // Left alone on purpose.
    {"socket_refusal_hook", "none", nullptr,
     "tells a test that a connection was refused; the message link retries without it"},
};

// The count follows the table, so adding a row resizes defaults[] with no other edit.
enum { N_HOOKS = sizeof kHookTable / sizeof kHookTable[0] };
// These are static, so a row without a reader keeps a null entry that is never compared.
static hook_fn defaults[N_HOOKS];
// Set once the defaults are taken; it blocks a second noting and makes the check report nothing
// until the defaults exist.
static int noted = 0;

// Must run before any installer. Noting after installation would store the installed values as the
// defaults, and the check would then report every installed hook as missing, because each value
// would equal what was noted.
void gui_note_hook_defaults(void) {
  if (noted) return;
  for (int i = 0; i < N_HOOKS; i++)
    if (kHookTable[i].read) defaults[i] = kHookTable[i].read();
  noted = 1;
}

// A row is reported only when it has a reader, has no reason to stay at its default, and its value
// still equals the noted one. Example: if post_redraw was never reassigned, its reader returns the
// noted pointer, one message names it with gui_install_shell_hooks, and the result is 1.
int gui_check_hooks(void) {
  if (!noted) return 0;
  int missing = 0;
  for (int i = 0; i < N_HOOKS; i++) {
    const hook_row &r = kHookTable[i];
    // Only identity is tested, so an installer that stores the same function the hook already held
    // is reported as missing.
    if (r.left_default || !r.read || r.read() != defaults[i]) continue;
    vok_err("Hook %s was never installed (%s should install it).\n", r.name, r.installer);
    missing++;
  }
  return missing;
}

int gui_hook_count(void) { return N_HOOKS; }

// Bounds are checked here once for the three queries below. Any i below 0 or at N_HOOKS or beyond
// gives null, so each of them returns null past the end.
static const hook_row *row(int i) { return i >= 0 && i < N_HOOKS ? &kHookTable[i] : nullptr; }
const char *gui_hook_name(int i) { return row(i) ? row(i)->name : nullptr; }
const char *gui_hook_installer(int i) { return row(i) ? row(i)->installer : nullptr; }
const char *gui_hook_left_default(int i) { return row(i) ? row(i)->left_default : nullptr; }
