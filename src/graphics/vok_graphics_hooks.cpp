// The graphics layer's hooks into the layers below.
#include "vok_graphics_hooks.h"

#include "vok_backdrop.h"
#include "vok_browser.h"
#include "vok_clipping.h"
#include "vok_display_hooks.h"
#include "vok_draw_hooks.h"
#include "vok_edits.h"
#include "vok_help.h"
#include "vok_jobs.h"
#include "vok_print.h"
#include "vok_prim.h"
#include "vok_render.h"
#include "vok_render_pick.h"
#include "vok_scene.h"
#include "vok_scene_view.h"
#include "vok_state.h"
#include "vok_state_surface.h"
#include "vok_view.h"

static void install_clipping(void) {
  open_clipping_planes = vok_clip_open;
  close_clipping_planes = vok_clip_close;
  hide_clipping_planes = vok_clip_hide;
  commit_clipping_edits = vok_clip_commit;
  cancel_clipping_edits = vok_clip_cancel;
  scale_clipping_planes = vok_clip_scale;
  swap_clipping_sense = vok_clip_swap;
  shift_clipping_planes = vok_clip_shift;
  rotate_clipping_planes = vok_clip_rotate;
  translate_clipping_plane = vok_clip_translate_plane;
  translate_clipping_world = vok_clip_translate_world;
  any_active_planes = vok_clip_any_active;
}

// The application's light setters take loose numbers.
static void light_position(double x, double y, double z) {
  const double v[3] = {x, y, z};
  vok_light_position(v);
}

static void light_diffuse(double r, double g, double b) {
  const double v[3] = {r, g, b};
  vok_light_diffuse(v);
}

// The view states only ask for a pick; whether the scene changed, they
// redraw anyway.
static void pick_at(int button, double x, double y) { vok_render_selection(button, x, y); }

// The renderer's turn keeps the picture; while its scene is closed (a
// batch run, or before the first molecules) only the origins turn.
static void rotate_scene(const rigid_transform *q) {
  if (vok_scene_is_open())
    vok_scene_rotate(q);
  else
    turn_slot_origins(q);
}

static void install_renderer(void) {
  vok_setup_scene = vok_scene_setup;
  vok_rotate_scene = rotate_scene;
  vok_set_scene_centre = vok_scene_set_centre;
  vok_get_centre_thing = vok_scene_centre_thing;
  vok_set_user_centre = vok_scene_set_user_centre;
  vok_set_scene_motion = vok_scene_set_motion;
  job_view_hooks jobs = *vok_job_view_hooks();
  jobs.scene_distance = vok_set_scene_distance;
  vok_set_job_view_hooks(&jobs);
  light_position_hook = light_position;
  light_diffuse_hook = light_diffuse;
  light_shininess_hook = vok_light_shininess;
  light_specular_hook = vok_light_specular;
  delete_axes_hook = vok_axes_delete;
  remove_test_lists = vok_remove_test_lists;
  render_main_selection = pick_at;
}

void vok_graphics_install_hooks(void) {
  vok_set_unit_mesh_hook(prim_draw_unit_mesh);
  install_clipping();
  vok_delete_axes = vok_axes_delete;
  vok_setup_logo = vok_logo_setup;
  vok_start_browser = vok_help_start_browser;
  delete_primitives_hook = vok_delete_primitives;
  install_renderer();
  vok_print_scene = vok_print_scene_gl;
}
