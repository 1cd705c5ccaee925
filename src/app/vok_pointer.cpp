// The pointer: what a mouse drag moves, the pointer modes, and pending edits.
#include "vok_pointer.h"

#include "vok_edits.h"
#include "vok_jobs.h"
#include "vok_log.h"
#include "vok_molecule.h"
#include "vok_platonic.h"
#include "vok_search_settings.h"
#include "vok_special.h"
#include "vok_state.h"
#include "vok_system.h"
#include "vok_view.h"

#include <cmath>

enum { RECEPTOR = 0, LIGAND = 1 };

static pointer_hooks hooks;
static int docking_motion = LIGAND;

void vok_set_pointer_hooks(const pointer_hooks *h) { hooks = h ? *h : pointer_hooks{}; }

const pointer_hooks *vok_pointer_hooks(void) { return &hooks; }

static int is_open(int slot) {
  return molecule && slot >= 0 && slot < MOL_N_SLOTS && molecule[slot].loaded;
}

static int pair_open(void) { return is_open(RECEPTOR) && is_open(LIGAND); }

// The highlight of the moving molecule or origin, and the labels of atom
// identification, live in the atom lists.
static void drop_atom_lists(void) {
  for (int s = 0; molecule && s < MOL_N_SLOTS; s++) delete_atom_dlist(&molecule[s]);
}

// A move of the window's plane in the scene's frame: the scene is drawn
// turned by scene_rotation, so a screen direction v is the scene direction
// scene_rotation^T v.
static vector3 screen_to_scene(vector3 v) { return v_tfv(tf_inverse(app.scene_rotation), v); }

// The separation of the pair as the pending edits place the origins.
static void measure_separation(void) {
  if (!pair_open()) return;
  app.molecule_separation = d_ptpt(edited_origin(RECEPTOR), edited_origin(LIGAND));
  show_distance_value(app.molecule_separation);
}

// ---------------------------------------------------------------------------
// Pointer modes

static const char *const kClipEditWords[] = {
    "Clip-plane edit mode - mouse moves clipping planes.\n\n",
    "   Button 1 picks/moves a plane, 2 activates, 3 marks.\n",
    "   Define a clipping wedge with 1 marked and 1 current plane.\n",
    "   Keyboard +/- re-sizes the current clip plane(s).\n",
    "   Keyboard Del toggles the sense of the clip plane.\n",
    "   Keyboard =   toggles surface or surface+molecule clipping.\n",
    "   The spacebar toggles moving the planes or the scene.\n",
    "   The right slider moves the current/marked planes.\n",
};

// The plain mode messages are for the window's user; a batch run keeps its
// log to what the clipping and editing modes say.
static void say(const char *text) {
  if (!app.batch_mode) vok_msg("%s", text);
}

// Side length of the clipping planes: half the geometric mean of the view's
// half extents.
static double clip_plane_size(void) {
  return 0.5 * sqrt(0.25 * app.translation_scale_x * app.translation_scale_y);
}

// The origin-edit mode marks every molecule's origin, the point a drag
// moves.
static void show_all_origins(void) {
  for (int s = 0; molecule && s < MOL_N_SLOTS; s++) molecule[s].style.molecular_origin = 1;
  if (hooks.molecular_origin) hooks.molecular_origin(1);
}

static void leave_mode(int mode) {
  switch (mode) {
    case 2:
      if (hooks.plane_normals && !any_active_planes())
        hooks.plane_normals(0);
      commit_clipping_edits();
      hide_clipping_planes();
      app.keyboard_space = 1;
      break;
    case 3: drop_atom_lists(); break;
    case 4:
      commit_mol_edits(0);
      update_moving_molecule(-1);
      drop_atom_lists();
      break;
    case 5:
      // An origin moved by hand replaces the atom chosen as the origin:
      // the atom would otherwise be applied again at the next opening.
      for (int s = 0; molecule && s < MOL_N_SLOTS; s++) molecule[s].origin_atom = -1;
      app.pointer_edit = 0;
      commit_mol_edits(0);
      update_moving_origin(-1);
      drop_atom_lists();
      break;
    case 6: drop_atom_lists(); break;
    default: break;
  }
}

static void enter_mode(int mode) {
  switch (mode) {
    case 1: say("Pointer mode - mouse moves scene.\n"); break;
    case 2:
      app.keyboard_space = 2;
      if (hooks.plane_normals) hooks.plane_normals(1);
      open_clipping_planes(clip_plane_size());
      for (const char *line : kClipEditWords) vok_msg("%s", line);
      break;
    case 3: say("Atom ID mode - mouse toggles labels.\n"); break;
    case 4:
      if (app.job_kind > 0) vok_wrn("Editing will cause docked/matched orientations to be lost.\n");
      vok_msg("Edit molecular orientation: pick a molecule.\n");
      break;
    case 5:
      if (app.job_kind > 0)
        vok_wrn("Warning: Editing will cause docked/superposed orientations to be lost.\n");
      say("Edit molecular origin: pick an atom.\n");
      app.pointer_edit = 1;
      show_all_origins();
      break;
    case 6:
      say("Set scene origin mode: pick an atom.\n");
      vok_set_scene_centre(-2);
      if (post_centre_thing) post_centre_thing(-2);
      break;
    default: break;
  }
}

void change_pointer(int mode) {
  if (mode < 0) {
    if (app.pointer_mode == 1) return;
    if (hooks.restore_pointer_icon) hooks.restore_pointer_icon();
    mode = 1;
  }
  if (mode == app.pointer_mode) return;
  // A refused change leaves everything as it was, so refusals come before
  // the old mode is left (leaving commits its edits).
  if (mode < 1 || mode > 6) {
    if (!app.batch_mode) vok_msg("Dont know about Pointer Mode: %d\n", mode);
    return;
  }
  if ((mode == 4 || mode == 5) && app.current_solution >= 0) {
    vok_wrn("Editing docked/superposed orientations is not allowed.\n");
    return;
  }
  leave_mode(app.pointer_mode);
  enter_mode(mode);
  app.pointer_mode = mode;
}

// ---------------------------------------------------------------------------
// Drags

rigid_transform cursor_rotation(int button, double angle, double dx, double dy) {
  if (dx == 0.0 && dy == 0.0) return tf_identity();
  vector3 u = button == 3 ? v_make(dy, 0.0, dx) : v_make(0.0, -dy, -dx);
  vector3 e = button == 3 ? v_make(0.0, 1.0, 0.0) : v_make(1.0, 0.0, 0.0);
  return tf_rotv(cross_product(u, e), -angle);
}

// The molecule turns about the same axis on the screen whatever the scene's
// turn: R's axis is carried into the scene's frame and the turn rebuilt
// there.
static void turn_molecule(int slot, rigid_transform R) {
  if (!is_open(slot)) return;
  axis_angle aa = axis_tf(R);
  if (aa.angle == 0.0) return;
  rigid_transform turn = tf_rotv(screen_to_scene(aa.axis), aa.angle);
  app.edit_rotation[slot] = tf_tftf(app.edit_rotation[slot], turn);
  app.edits_pending = 1;
}

void apply_rotation(rigid_transform R) {
  if (app.keyboard_space == 1 && app.moving_molecule >= 0) {
    turn_molecule(app.moving_molecule, R);
  } else if (app.keyboard_space == 2) {
    rotate_clipping_planes(app.scene_rotation, R);
  } else {
    app.scene_rotation = tf_tftf(app.scene_rotation, R);
  }
  update_molecule_rotation();
}

static void move_scene(double dx, double dy) {
  vector3 v = v_make(dx * app.zoom_factor, dy * app.zoom_factor, 0.0);
  app.scene_translation = tf_tftf(app.scene_translation, tf_v(v));
}

void apply_translation(double dx, double dy) {
  dx *= app.translation_scale_x;
  dy *= app.translation_scale_y;
  if (app.keyboard_space == 2) {
    translate_clipping_plane(app.scene_rotation, dx, dy);
    return;
  }
  if (app.keyboard_space != 1) {
    move_scene(dx, dy);
    return;
  }
  rigid_transform move = tf_v(screen_to_scene(v_make(dx, dy, 0.0)));
  if (is_open(app.moving_molecule)) {
    int s = app.moving_molecule;
    app.edit_translation[s] = tf_tftf(app.edit_translation[s], move);
  } else if (is_open(app.moving_origin)) {
    int s = app.moving_origin;
    app.edit_origin[s] = tf_tftf(app.edit_origin[s], move);
  } else {
    move_scene(dx, dy);
    if (app.pointer_mode == 2) translate_clipping_world(dx, dy, 0.0);
    return;
  }
  app.edits_pending = 1;
  measure_separation();
}

// ---------------------------------------------------------------------------
// The moving molecule and its edits

void get_molecule_rotation(double *alpha, double *beta, double *gamma) {
  int s = app.moving_molecule;
  rigid_transform R = s >= 0 && s < MOL_N_SLOTS ? app.edit_rotation[s] : app.scene_rotation;
  double a, b, g;
  euler_tf(R, a, b, g);
  *alpha = rad2deg(mod_angle(a, 2.0 * M_PI));
  *beta = rad2deg(mod_angle(b, M_PI));
  *gamma = rad2deg(mod_angle(g, 2.0 * M_PI));
}

void update_molecule_rotation(void) {
  double alpha, beta, gamma;
  get_molecule_rotation(&alpha, &beta, &gamma);
  if (hooks.molecule_rotation) hooks.molecule_rotation(alpha, beta, gamma);
}

void update_moving_molecule(int slot) {
  if (app.moving_molecule != slot) {
    app.moving_molecule = slot;
    if (hooks.moving_molecule) hooks.moving_molecule(slot);
    update_molecule_rotation();
  }
  drop_atom_lists();
}

void update_moving_origin(int slot) {
  app.moving_origin = slot;
  drop_atom_lists();
}

void cancel_mol_edits(void) {
  clear_mol_transformations(-1);
  if (!app.edits_pending) return;
  measure_separation();
  update_molecule_rotation();
  app.edits_pending = 0;
}

// An index drawn uniformly from 0..m-1 until the sample's beta lies within
// the range angle; -1 after 200 draws without one.
static int draw_sample(const float *bg, int m, double range) {
  for (int draw = 0; draw < 200; draw++) {
    int i = (int)ran_range(0.0, (double)(m - 1));
    if (i > m - 1) i = m - 1;
    if (bg[2 * i] <= range) return i;
  }
  return -1;
}

int randomise_molecule(void) {
  static const char *const kWords[2] = {"Randomising receptor: (beta,gamma)[%d] = (%.2lf,%.2lf)\n",
                                        "Randomising ligand: (beta,gamma)[%d] = (%.2lf,%.2lf)\n"};
  int s = app.moving_molecule;
  if (s != RECEPTOR && s != LIGAND) return 0;
  int m = platonic_dual(s == RECEPTOR ? ds.receptor_samples : ds.ligand_samples);
  if (m < 1) return 0;
  // Drawn from the table as it stands: without its set built it is the
  // one-point fallback, whatever the set's size.
  const float *bg = platonic_vertices(m);
  m = platonic_vertex_count(m);
  int i = draw_sample(bg, m, s == RECEPTOR ? ds.receptor_range_angle : ds.ligand_range_angle);
  if (i < 0) return 0;
  double beta = bg[2 * i], gamma = bg[2 * i + 1];
  vok_msg(kWords[s], i, rad2deg(beta), rad2deg(gamma));
  app.edit_rotation[s] = tf_tftf(app.edit_rotation[s], tf_euler(0.0, beta, gamma));
  // The panel shows a separation just off the present one, so that its
  // slider moves and the user sees the pair was disturbed.
  if (pair_open()) {
    double d = d_ptpt(edited_origin(RECEPTOR), edited_origin(LIGAND));
    show_distance_value(d + (ran_range(0.0, 1.0) < 0.5 ? -0.5 : 0.5));
  }
  app.edits_pending = 1;
  return 1;
}

// ---------------------------------------------------------------------------
// The separation without a renderer

void vok_note_docking_motion(int slot) { docking_motion = slot == RECEPTOR ? RECEPTOR : LIGAND; }

void vok_place_partner(double d) {
  if (!pair_open()) return;
  if (d < 0.0) d = 0.0;
  molecule_slot *r = &molecule[RECEPTOR], *l = &molecule[LIGAND];
  if (docking_motion == RECEPTOR)
    r->origin = pt_make(l->origin.x, l->origin.y, l->origin.z - d);
  else
    l->origin = pt_make(r->origin.x, r->origin.y, r->origin.z + d);
}
