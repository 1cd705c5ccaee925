// The main scene renderer.
#include "vok_render.h"

#include "vok_backdrop.h"
#include "vok_clipping.h"
#include "vok_colours.h"
#include "vok_docking_settings.h"
#include "vok_draw_dots.h"
#include "vok_draw_mol.h"
#include "vok_general_state.h"
#include "vok_gl.h"
#include "vok_gl_geom.h"
#include "vok_gsurface.h"
#include "vok_help.h"
#include "vok_jobs.h"
#include "vok_model.h"
#include "vok_mol.h"
#include "vok_normals.h"
#include "vok_prim.h"
#include "vok_render_mesh.h"
#include "vok_reports.h"
#include "vok_scene_view.h"
#include "vok_state.h"
#include "vok_shapes.h"

#include <GL/gl.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

// A w of 0 makes LIGHT0 a directional light. Both render passes set it right after loading an
// identity modelview, so it shines along the eye's z axis whatever the scene's rotation.
static float light_position[4] = {0, 0, 1, 0};
static float ambient_light[4] = {0.1f, 0.1f, 0.1f, 1};
static float diffuse_light[4] = {0.95f, 0.95f, 0.95f, 1};
static float specular_light[4] = {0.2f, 0.2f, 0.2f, 1};
static float mat_shininess = 60;
static float mat_specular[4] = {0.72f, 0.80f, 0.93f, 1};
static float mat_diffuse[4] = {1, 1, 1, 1};
static float fog_colour[4] = {0, 0, 0, 1};
// Each slot's modelview as opaque_slot captured it in the latest frame. The origin cross, the
// hbond lines, captured_point and vok_slot_modelview read it later. A slot that is not drawn keeps
// its older matrix.
static double tmp_mol_matrix[MOL_N_SLOTS][16];
// The test object's display list, 0 when none. vok_cached_list builds it on first use, and
// vok_remove_test_lists empties it so the next frame builds it again.
static unsigned test_dlist = 0;

static int is_loaded(int slot) { return molecule && molecule[slot].loaded; }

static int any_open(void) {
  for (int s = 0; s < MOL_N_SLOTS; s++)
    if (is_loaded(s)) return 1;
  return 0;
}

// Near, far and their midpoint: the scene sits at mid.
struct depths {
  double near, far, mid;
};

// Both planes scale with the zoom. For example, z_near_far 10 and 50 at zoom 2 give near 20, far
// 100 and mid 60.
static depths scene_depths(void) {
  depths d;
  d.near = app.z_near_far[0] * app.zoom_factor;
  d.far = app.z_near_far[1] * app.zoom_factor;
  d.mid = d.near + (d.far - d.near) * 0.5;
  return d;
}

// The window width that the parallax is a fraction of: a view of no width
// counts as square; none at all gives no parallax.
static double parallax_fraction(void) {
  int w = app.viewport_width > 0 ? app.viewport_width : app.viewport_height;
  return w > 0 ? app.pixel_parallax / w : 0.0;
}

// Whether filled models and surfaces are drawn in this frame.
static int filling(void) { return !app.button_held || app.motion_fill; }

// ---------------------------------------------------------------------------
// Lists

unsigned vok_cached_list(unsigned *list, list_drawer draw, molecule_slot *slot, int arg) {
  if (*list) {
    glCallList(*list);
    return *list;
  }
  GLuint id = glGenLists(1);
  // GL_COMPILE_AND_EXECUTE draws while recording, so the first call draws the content once as well
  // as storing it.
  if (id) glNewList(id, GL_COMPILE_AND_EXECUTE);
  draw(slot, arg);
  // A 0 return makes with_symmetry draw nothing more for this call.
  if (!id) return 0;  // drawn directly: no list to keep
  glEndList();
  *list = id;
  return id;
}

static void draw_dots_list(molecule_slot *slot, int) { vok_draw_dots(slot); }

// order -1 draws the gnomonic radii themselves at zero angles (the general
// harmonic display); otherwise the shape expansion of the harmonic settings.
static void draw_gsurface_list(molecule_slot *slot, int order) {
  vok_gl_linewidth(gs.projection_scale);
  const double *a = ys.harmonic_angle;
  if (order < 0)
    vok_draw_gsurface(slot, -1, ys.harmonic_property, ys.mesh_poles, ys.mesh_nodes, 0.0, 0.0, 0.0);
  else
    vok_draw_gsurface(slot, order, ys.harmonic_property, ys.mesh_poles, ys.mesh_nodes, a[0], a[1], a[2]);
}

static void draw_normals_list(molecule_slot *, int) { display_macro_normals(); }

// ---------------------------------------------------------------------------
// Lights

void vok_light_shininess(double s) { mat_shininess = (float)s; }

// Only the grey level of red, green and blue changes; alpha keeps its value. The new value reaches
// GL at the next setup_lights.
void vok_light_specular(double s) { specular_light[0] = specular_light[1] = specular_light[2] = (float)s; }

void vok_light_diffuse(const double rgb[3]) {
  for (int i = 0; i < 3; i++) diffuse_light[i] = (float)rgb[i];
}

void vok_light_position(const double xyz[3]) {
  for (int i = 0; i < 3; i++) light_position[i] = (float)xyz[i];
}

// post_redraw is optional and is called only when set.
void vok_remove_test_lists(void) {
  if (test_dlist) glDeleteLists(test_dlist, 1);
  test_dlist = 0;
  if (post_redraw) post_redraw();
}

void vok_forget_gl_lists(void) {
  remove_molecule_lists(-1);
  vok_remove_test_lists();
  vok_axes_delete();
  vok_delete_background();
  vok_delete_primitives();
}

// ---------------------------------------------------------------------------
// Frame state and projection

static void setup_lights(void) {
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient_light);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse_light);
  glLightfv(GL_LIGHT0, GL_SPECULAR, specular_light);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, mat_shininess);
  glMaterialfv(GL_FRONT, GL_SPECULAR, mat_specular);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, mat_diffuse);
  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glShadeModel(GL_SMOOTH);
  glHint(GL_FOG_HINT, GL_NICEST);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogfv(GL_FOG_COLOR, fog_colour);
}

// Every frame resets the viewport, clear values, depth test, polygon offset and lights, then
// clears both buffers. The clipping planes start each frame disabled.
void setup_main_scene(void) {
  glViewport(0, 0, app.viewport_width, app.viewport_height);
  vok_gl_linewidth(gs.projection_scale);
  double rgba[4];
  vok_rgba_n2d(app.background_colour, rgba);
  glClearColor((float)rgba[0], (float)rgba[1], (float)rgba[2], (float)rgba[3]);
  glClearDepth(1.0);
  glDepthFunc(GL_LEQUAL);
  glCullFace(GL_BACK);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glPolygonOffset(1.0f, 0.5f);
  setup_lights();
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHTING);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glEnable(GL_RESCALE_NORMAL);
  glDisable(GL_AUTO_NORMAL);
  glDisable(GL_NORMALIZE);
  glDisable(GL_FOG);
  glDisable(GL_CULL_FACE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  disable_clipping_planes();
  vok_create_primitives(app.solid_resolution);
  depths d = scene_depths();
  // The background's two depths lie just inside the volume, at 99% of the half-span on each side
  // of mid. Near 20 and far 100 (mid 60) give 39.6 and -39.6.
  vok_create_background(app.ortho_width[4], app.ortho_width[5], (d.mid - d.near) * 0.99, (d.mid - d.far) * 0.99);
}

// A volume OpenGL accepts: glOrtho and glFrustum reject equal bounds, and a
// frustum also a near plane at or behind the eye.
static int usable_volume(double l, double r, double b, double t, double n, double f, int frustum) {
  if (!(l != r && b != t && n != f)) return 0;
  if (frustum && !(n > 0.0 && f > 0.0)) return 0;
  return std::isfinite(l + r + b + t + n + f);
}

// The result also stores the eye offset in app.projection_width, which render_main_scene turns
// into a sideways shift of the scene.
void setup_main_projection(int eye) {
  depths d = scene_depths();
  const float *o = app.ortho_width;
  double left = o[0], right = o[1], bottom = o[2], top = o[3];
  double half_w = (right - left) / 2.0, half_h = (top - bottom) / 2.0;
  double s = half_w * parallax_fraction();
  int stereo = eye != 0 && app.enable_parallax;
  // no_logo 2 is the value under which render_foreground draws the logo.
  if (app.no_logo == 2 || app.projection_type == 0) {
    // Orthographic stereo keeps the eye offset for the scene's shift but
    // looks through the same volume.
    app.projection_width = stereo ? (float)s : 0.0f;
    if (usable_volume(left, right, bottom, top, d.near, d.far, 0)) glOrtho(left, right, bottom, top, d.near, d.far);
    return;
  }
  // k maps the ortho window, which is sized at mid, to the near plane. Near 20, mid 60 and
  // half-width 10 give k = 1/3, so the window runs from -3.33 to 3.33.
  double k = d.mid != 0.0 ? d.near / d.mid : 0.0;
  double t = k * half_h;
  double l, r;
  if (!stereo) {
    app.projection_width = 0.0f;
    l = -k * half_w;
    r = k * half_w;
  } else if (eye == -1) {
    app.projection_width = (float)s;
    l = k * (s - half_w);
    r = k * (half_w + s);
  } else if (eye == 1) {
    app.projection_width = (float)s;
    l = -k * (half_w + s);
    r = k * (half_w - s);
  } else {
    return;
  }
  if (usable_volume(l, r, -t, t, d.near, d.far, 1)) glFrustum(l, r, -t, t, d.near, d.far);
}

// ---------------------------------------------------------------------------
// Scene

// Calls a slot's list and then its symmetry copies.
static void with_symmetry(int slot, unsigned list) {
  // A list of 0 (none built) draws nothing.
  if (list) redraw_symmetry_zero(slot, molecule[slot].style.symmetry_type, list);
}

// Transparent meshes and surfaces drawn while a button is held are only marked here.
// finish_main_scene drops their lists after the button is released.
static void mark_stale_transparent(molecule_slot *m) {
  if (m->mesh.mesh_display && m->mesh.mesh_transparency) m->mesh_stale = 1;
  if ((m->poly.harmonic_display || app.surface_display) && m->poly.surface_transparency) m->gnome_stale = 1;
}

// A pick pass: the wireframe with its names, in a list thrown away at once.
static void pick_wireframe(int slot) {
  molecule_slot *m = &molecule[slot];
  if (!m->style.molecule_display) return;
  GLuint id = glGenLists(1);
  if (!id) return;
  glNewList(id, GL_COMPILE_AND_EXECUTE);
  draw_molecule(m, 0);
  glEndList();
  with_symmetry(slot, id);
  glDeleteLists(id, 1);
}

static void draw_slot_models(int slot) {
  molecule_slot *m = &molecule[slot];
  // While a button is held without motion_fill, a slot whose own wireframe is off still gets one,
  // through the cached atom_list[0].
  int wire = m->style.molecule_display || (app.button_held && !app.motion_fill);
  if (wire) {
    if (m->style.molecule_display) with_symmetry(slot, draw_mol_list(m, 0));
    else with_symmetry(slot, vok_cached_list(&m->atom_list[0], draw_molecule, m, 0));
    if (app.button_held) mark_stale_transparent(m);
  }
  if (!filling()) return;
  if (m->solid.model_display) with_symmetry(slot, draw_mol_list(m, m->solid.solid_style));
  if (m->cartoon.display_cartoon) with_symmetry(slot, draw_mol_list(m, 4));
  if (ms.macro_normal_display) {
    vok_gl_linewidth(gs.projection_scale);
    with_symmetry(slot, vok_cached_list(&m->normals_list, draw_normals_list, m, 0));
  }
}

// The origin cross of a slot under its captured matrix and origin edit.
static void draw_origin_cross(int slot) {
  glPushMatrix();
  glLoadMatrixd(tmp_mol_matrix[slot]);
  vok_gl_mult_tf(app.edit_origin[slot]);
  vok_rgb_setn(slot == app.moving_origin ? app.scene_colour_4 : app.foreground_colour);
  vok_gl_linewidth(1.0f);
  vok_draw_cross(pt_zero(), 1.0);
  glPopMatrix();
}

// The matrix is captured after orientation and Euler rotation, but before the origin and ellipsoid
// drawing. Culling is forced off under clipping planes so that cut solids show their inside faces.
// The caller's cull state is restored afterwards.
static void opaque_slot(int slot, int selecting) {
  molecule_slot *m = &molecule[slot];
  mol_select(m->store);
  glPushMatrix();
  orient_the_molecule(slot, 0);
  rotate_euler(slot);
  glGetDoublev(GL_MODELVIEW_MATRIX, tmp_mol_matrix[slot]);
  glPushMatrix();
  if (m->style.molecular_origin) draw_molecular_origin(slot);
  if (m->style.ellipsoid_arcs || m->style.ellipsoid_axes) draw_molecular_ellipsoid(slot);
  GLboolean culled = glIsEnabled(GL_CULL_FACE);
  if (enabled_clipping_planes()) glDisable(GL_CULL_FACE);
  else glEnable(GL_CULL_FACE);
  if (selecting) pick_wireframe(slot);
  else draw_slot_models(slot);
  if (culled) glEnable(GL_CULL_FACE);
  else glDisable(GL_CULL_FACE);
  glPopMatrix();
  if (app.pointer_edit && !selecting) draw_origin_cross(slot);
  glPopMatrix();
}

// Slot 2's hbonds are drawn under slot 0's captured matrix. The push and pop of GL_LINE_BIT keeps
// the wider line from leaking into later drawing.
static void draw_hbond_lines(void) {
  if (!is_loaded(2) || !is_loaded(0) || !molecule[2].style.display_hbonds) return;
  glPushAttrib(GL_LINE_BIT);
  glPushMatrix();
  glLoadMatrixd(tmp_mol_matrix[0]);
  vok_gl_linewidth((float)(molecule[2].style.molecule_bondwidth + 1));
  vok_draw_hbonds(2);
  glPopMatrix();
  glPopAttrib();
}

// Blending and culling of one harmonic surface, then its list and copies.
static void harmonic_surface(int slot, int order) {
  // Culling is turned on only when the surface asks for it, but it is always off afterwards.
  molecule_slot *m = &molecule[slot];
  if (m->poly.surface_culling) glEnable(GL_CULL_FACE);
  if (m->poly.surface_transparency) {
    vok_gl_blend(1);
    if (app.button_held) m->gnome_stale = 1;
  }
  with_symmetry(slot, vok_cached_list(&m->gnome_list, draw_gsurface_list, m, order));
  // gnome_built is set only when a list exists, so a surface drawn directly after a failed
  // glGenLists leaves it unset.
  if (m->gnome_list) m->gnome_built = 1;
  if (m->poly.surface_transparency) vok_gl_blend(0);
  glDisable(GL_CULL_FACE);
}

static void surface_slot(int slot) {
  molecule_slot *m = &molecule[slot];
  mol_select(m->store);
  if (m->dots.dot_display) {
    glPushMatrix();
    orient_the_molecule(slot, 1);
    with_symmetry(slot, vok_cached_list(&m->dots_list, draw_dots_list, m, 0));
    glPopMatrix();
  }
  if (m->mesh.mesh_display) {
    glPushMatrix();
    orient_the_molecule(slot, 1);
    render_slot_mesh(m, enabled_clipping_planes());
    with_symmetry(slot, m->mesh_list);
    if (m->mesh.mesh_transparency && app.button_held) m->mesh_stale = 1;
    glDisable(GL_CULL_FACE);
    glPopMatrix();
  }
  if (m->poly.harmonic_display) {
    glPushMatrix();
    orient_the_molecule(slot, 1);
    harmonic_surface(slot, ys.harmonic_order[0]);
    glPopMatrix();
  }
  if (app.surface_display) {
    glPushMatrix();
    orient_the_molecule(slot, 1);
    // Unlike the other surfaces, the general harmonic surface also takes the slot's Euler
    // rotation.
    rotate_euler(slot);
    harmonic_surface(slot, -1);
    glPopMatrix();
  }
}

static void line_between(point3 a, point3 b) {
  glBegin(GL_LINES);
  vok_glVertex(a);
  vok_glVertex(b);
  glEnd();
}

// A point of a slot's frame in eye space, through its captured matrix.
static point3 captured_point(int slot, rigid_transform extra, point3 p) {
  return pt_tfpt(tf_gl(tmp_mol_matrix[slot]), pt_tfpt(extra, p));
}

// With both slots 0 and 1 loaded, lines join model centroids. A current_model above 0 picks that
// model alone; otherwise every model from 1 to n_models (at least 1) is used. For example, cr = 0,
// three models and cl = 2 give three lines, and only the first (1, 2) is in the foreground colour.
static void draw_model_axes(void) {
  glPushMatrix();
  glLoadIdentity();
  vok_gl_linewidth(1.0f);
  rigid_transform I = tf_identity();
  int r = is_loaded(0), l = is_loaded(1);
  if (r && l) {
    int cr = molecule[0].current_model, cl = molecule[1].current_model;
    int r0 = cr > 0 ? cr : 1, r1 = cr > 0 ? cr : (molecule[0].n_models > 0 ? molecule[0].n_models : 1);
    int l0 = cl > 0 ? cl : 1, l1 = cl > 0 ? cl : (molecule[1].n_models > 0 ? molecule[1].n_models : 1);
    for (int i = r0; i <= r1; i++)
      for (int j = l0; j <= l1; j++) {
        point3 a, b;
        vok_model_centroid(&a, &molecule[0], i);
        vok_model_centroid(&b, &molecule[1], j);
        vok_rgb_setn(i == r0 && j == l0 ? app.foreground_colour : app.scene_colour_4);
        line_between(captured_point(0, I, a), captured_point(1, I, b));
      }
  } else if (r || l) {
    int s = r ? 0 : 1;
    vok_rgb_setn(app.foreground_colour);
    // A single loaded slot gets a line from its origin 20 units along its z: +z for slot 0, -z for
    // slot 1.
    line_between(captured_point(s, I, pt_zero()), captured_point(s, I, pt_make(0, 0, r ? 20.0 : -20.0)));
  }
  glPopMatrix();
}

// Lighting is switched off so the lines take their set colour unshaded, then restored only if it
// was on.
static void draw_overlay_lines(void) {
  GLboolean lit = glIsEnabled(GL_LIGHTING);
  glDisable(GL_LIGHTING);
  if (app.pointer_edit && app.edits_pending && is_loaded(0) && is_loaded(1)) {
    glPushMatrix();
    glLoadIdentity();
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, 0xF3F3);
    vok_rgb_setn(app.scene_colour_4);
    line_between(captured_point(0, app.edit_origin[0], pt_zero()), captured_point(1, app.edit_origin[1], pt_zero()));
    glDisable(GL_LINE_STIPPLE);
    glPopMatrix();
  }
  if (app.molecular_axis > 0) draw_model_axes();
  if (lit) glEnable(GL_LIGHTING);
}

// mode is app.no_logo as draw_test_object passes it: 0 draws the shape, any other value the cube
// variant.
static void draw_test_list(molecule_slot *, int mode) {
  vok_gl_linewidth(gs.projection_scale);
  int style = app.surface_style;
  if (ys.harmonic_display) {
    if (mode == 0) draw_harmonic_shape(style);
    else draw_harmonic_cube(style);
  } else if (mode == 0) {
    draw_polar_mesh(style);
  } else {
    draw_cube_shape(style);
  }
}

// Culling follows slot 0's surface setting, but never while clipping planes are active.
static void draw_test_object(void) {
  int cull = molecule && molecule[0].poly.surface_culling && !enabled_clipping_planes();
  if (cull) glEnable(GL_CULL_FACE);
  vok_cached_list(&test_dlist, draw_test_list, nullptr, app.no_logo);
  glDisable(GL_CULL_FACE);
}

// All opaque passes run before any surface, so transparent surfaces blend over finished models.
// Unless keyboard_equal is 1, the clipping planes are applied only after the models and hbond
// lines, and so cut just the surfaces. Pick passes and motion without filling skip the surfaces.
static void molecule_passes(int selecting) {
  for (int s = 0; s < MOL_N_SLOTS; s++)
    if (is_loaded(s)) opaque_slot(s, selecting);
  draw_hbond_lines();
  if (app.keyboard_equal != 1) apply_clipping_planes();
  if (!selecting && filling())
    for (int s = 0; s < MOL_N_SLOTS; s++)
      if (is_loaded(s)) surface_slot(s);
  disable_clipping_planes();
  draw_overlay_lines();
}

void render_main_scene(int eye) {
  depths d = scene_depths();
  int selecting = vok_gl_get_mode() == GL_SELECT;
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // The light is positioned under the identity modelview, before any scene transform, so it stays
  // fixed to the viewer.
  glLightfv(GL_LIGHT0, GL_POSITION, light_position);
  glDisable(GL_FOG);
  // The fog range follows the scene depth: mid 60 gives 48 to 81.
  glFogf(GL_FOG_START, (float)(d.mid * 0.8));
  glFogf(GL_FOG_END, (float)(d.mid * 1.35));
  if (app.toggle_fog) glEnable(GL_FOG);
  glTranslated(0, 0, -d.mid);
  // The background shifts by the bare eye offset and the scene by the offset times the zoom. The
  // opposite signs for the two eyes match the asymmetric frusta of setup_main_projection.
  double pw = eye == -1 ? -app.projection_width : eye == 1 ? app.projection_width : 0.0;
  if (app.no_logo == 1 && app.display_background == 1) {
    glPushMatrix();
    glTranslated(pw, 0, 0);
    vok_draw_background();
    glPopMatrix();
  }
  glTranslated(pw * app.zoom_factor, 0, 0);
  vok_gl_mult_tf(app.scene_translation);
  glScaled(app.zoom_factor, app.zoom_factor, app.zoom_factor);
  glRotated(90.0, 0, 1, 0);
  vok_gl_mult_tf(app.scene_rotation);
  // The world scale is measured once after view_changed is reset to 0, and only in a render pass,
  // so pick and feedback passes leave it alone.
  if (vok_gl_get_mode() == GL_RENDER && app.view_changed == 0) {
    get_world_scale(&app.translation_scale_x, &app.translation_scale_y);
    app.view_changed = 1;
  }
  vector3 shift;
  vok_get_scene_shift(&shift);
  glTranslated(shift.x, shift.y, shift.z);
  // Polygon offset is off while the clipping planes' own drawing runs. A zoom of 0 passes an
  // inverse of 1 instead of dividing by zero.
  glDisable(GL_POLYGON_OFFSET_FILL);
  double inv_zoom = app.zoom_factor != 0.0 ? 1.0 / app.zoom_factor : 1.0;
  draw_clipping_planes(app.scene_rotation, app.foreground_colour, app.scene_colour_3, app.scene_colour_4, inv_zoom);
  glEnable(GL_POLYGON_OFFSET_FILL);
  if (app.keyboard_equal == 1) apply_clipping_planes();
  // no_logo 0 or -1 draws the test object and 1 the molecules. Under 2 the scene stays empty,
  // since render_foreground draws the logo.
  if (app.no_logo == 0 || app.no_logo == -1) {
    if (!selecting) draw_test_object();
  } else if (app.no_logo == 1) {
    molecule_passes(selecting);
  }
  disable_clipping_planes();
}

// An out-of-range slot gets the identity: i % 5 == 0 holds for indices 0, 5, 10 and 15, the
// diagonal of a 4x4 matrix.
void vok_slot_modelview(int slot, double m[16]) {
  for (int i = 0; i < 16; i++) m[i] = slot >= 0 && slot < MOL_N_SLOTS ? tmp_mol_matrix[slot][i] : (i % 5 == 0);
}

// ---------------------------------------------------------------------------
// Overlay

static char frame_rate_text[64] = "Frame Rate: 0/s";

// The rate of the frames drawn so far, from the time since the last one.
static void count_frame(void) {
  using clock = std::chrono::steady_clock;
  static clock::time_point last;
  static int started = 0;
  clock::time_point now = clock::now();
  // The first frame only records its time. After that the rate is that of the last interval alone,
  // so 0.02 s gives "Frame Rate: 50/s".
  if (started) {
    double dt = std::chrono::duration<double>(now - last).count();
    if (dt > 0.0) std::snprintf(frame_rate_text, sizeof frame_rate_text, "Frame Rate: %.0lf/s", 1.0 / dt);
  }
  started = 1;
  last = now;
}

const char *get_frame_rate_text(void) { return frame_rate_text; }

static void overlay_text(double x, double y, const char *text) {
  glRasterPos3d(x, y, 0.0);
  vok_gl_string(text);
}

// A field starts after a blank with a word that ends in ':' ("Bumps:").
static bool field_starts(const char *text, int i) {
  if (i == 0 || text[i] == ' ' || text[i] == '\0' || text[i - 1] != ' ') return false;
  int j = i;
  while (text[j] && text[j] != ' ') j++;
  return text[j - 1] == ':';
}

// The width of text[from, to) less its trailing blanks.
static double run_width(const char *text, int from, int to) {
  while (to > from && text[to - 1] == ' ') to--;
  return vok_gl_text_width(text + from, to - from);
}

// Breaks greedily and fills starts with the offset of each line. The last line allowed by max
// takes the rest, however wide it is. A text with no field start after the line's beginning stays
// one line, even when too wide.
int vok_overlay_breaks(const char *text, double room, int *starts, int max) {
  if (max < 1) return 0;
  int len = text ? (int)strlen(text) : 0, n = 0, from = 0;
  while (n < max) {
    starts[n++] = from;
    if (n == max || run_width(text, from, len) <= room) break;
    // The last field start that leaves the line within the room; the
    // first one when even that line is too wide.
    int cut = -1;
    for (int i = from + 1; i < len; i++) {
      if (!field_starts(text, i)) continue;
      // Each candidate is tested on the line ending just before it. The first field start is taken
      // even when that line overflows, so every pass moves forward.
      if (cut >= 0 && run_width(text, from, i) > room) break;
      cut = i;
    }
    if (cut < 0) break;
    from = cut;
  }
  return n;
}

// Text of fields from (x, y) down, broken to fit `room` pixels, one line a
// row `step` lower; the y of the row after the last.
static double overlay_fields(double x, double y, double step, double room, const char *text) {
  enum { MAX_LINES = 8 };
  int starts[MAX_LINES + 1];
  int n = vok_overlay_breaks(text, room, starts, MAX_LINES);
  // The sentinel at the text's end gives the last line its end, which is why starts holds
  // MAX_LINES + 1 entries.
  starts[n] = (int)strlen(text);
  char line[512];
  for (int k = 0; k < n; k++, y -= step) {
    int from = starts[k], to = starts[k + 1];
    while (to > from && text[to - 1] == ' ') to--;
    // A line longer than the local buffer is cut to 511 characters.
    int len = to - from < (int)sizeof line - 1 ? to - from : (int)sizeof line - 1;
    memcpy(line, text + from, (size_t)len);
    line[len] = '\0';
    overlay_text(x, y, line);
  }
  return y;
}

void render_foreground(void) {
  // A view of no width or height is taken as square.
  int w = app.viewport_width > 0 ? app.viewport_width : app.viewport_height;
  int h = app.viewport_height > 0 ? app.viewport_height : app.viewport_width;
  // An example view of 800 x 600 gives D = 800 and a = 24. The ortho volume spans pixels around
  // the centre, and the translation by -(D + 2a) = -848 puts z = 0 just past the near plane at
  // 800.
  double D = w > h ? w : h;
  if (D <= 0) return;
  double a = 0.03 * D;
  int selecting = vok_gl_get_mode() == GL_SELECT;
  glOrtho(-w / 2.0, w / 2.0, -h / 2.0, h / 2.0, D, 5 * D);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glLightfv(GL_LIGHT0, GL_POSITION, light_position);
  glEnable(GL_LIGHTING);
  glTranslated(0, 0, -(D + 2 * a));
  // Under no_logo 2 the frame rate is always shown. Otherwise it needs display_score.
  if (app.no_logo == 2) {
    vok_draw_logo(w, h);
    vok_rgb_setn(app.foreground_colour);
    overlay_text(-0.95 * w / 2, -0.95 * h / 2, get_frame_rate_text());
  } else {
    vok_close_logo();
  }
  int axes = app.display_axes > 0 && any_open() && !selecting;
  if (axes) {
    glPushMatrix();
    glTranslated(-0.85 * w / 2, 0.8 * h / 2, 0);
    glRotated(90.0, 0, 1, 0);
    vok_gl_mult_tf(app.scene_rotation);
    vok_draw_axes(2, app.foreground_colour, app.background_colour, (float)a);
    glPopMatrix();
  }
  glDisable(GL_LIGHTING);
  if (!app.display_score || selecting) return;
  vok_rgb_setn(app.foreground_colour);
  overlay_text(-0.95 * w / 2, -0.95 * h / 2, get_frame_rate_text());
  if (!any_open()) return;
  // The score lines start right of the axes (or at the left margin) and
  // keep the same margin at the right edge, wrapping between fields. The
  // axes follow the view's size, the font does not: in a small view the
  // text's unit stays a line of the font, or the wrapped lines would be
  // drawn over each other and the axes' legend (its letters as large as
  // the text's) would crowd the first of them.
  double t = std::max(a, vok_gl_text_height());
  // For example, w 800, h 600, a 24 and a text height of 14 give t = 24. With the axes shown, x =
  // -268, y = 264 and the room = 644 pixels, the same margin t from the right edge.
  double x = axes ? -0.85 * w / 2 + 3 * t : -w / 2.0 + t;
  double y = axes ? 0.8 * h / 2 + a : h / 2.0 - t;
  double room = w / 2.0 - t - x;
  y = overlay_fields(x, y, t, room, get_solution_text1());
  overlay_fields(x, y, t, room, get_solution_text2());
}

// ---------------------------------------------------------------------------
// Frame

void draw_main_scene(int eye) {
  // Only render passes count, so picks and feedback renders leave the frame rate alone.
  if (vok_gl_get_mode() == GL_RENDER) count_frame();
  setup_main_scene();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  setup_main_projection(eye);
  render_main_scene(eye);
  // The projection is reset between the two passes, because render_foreground multiplies its own
  // ortho volume onto the current matrix.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  render_foreground();
}

void finish_main_scene(void) {
  // Stale lists are dropped only once no button is held, and only slots 0 and 1 are checked.
  // post_redraw, when set, asks for another frame in which the lists are drawn again.
  if (app.button_held || !molecule) return;
  for (int s = 0; s < 2; s++) {
    molecule_slot *m = &molecule[s];
    if (m->gnome_stale) {
      delete_gnome_dlist(m);
      m->gnome_stale = 0;
      if (post_redraw) post_redraw();
    }
    if (m->mesh_stale) {
      delete_mesh_dlist(m);
      delete_molecule_vcolours(m);
      m->mesh_stale = 0;
      if (post_redraw) post_redraw();
    }
  }
}
