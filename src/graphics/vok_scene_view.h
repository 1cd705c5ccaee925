// The scene's centre of rotation and motion, and each slot's placement.
//
// The scene turns about one point: the receptor's origin, the ligand's, their
// midpoint or a point the user picked (`centre_thing` -2 user, -1 midpoint,
// 0 receptor, 1 ligand). The renderer draws every frame with
//   scene_translation . Z . Y . scene_rotation . T(-scene_centre)
// (Z the zoom, Y a quarter turn about y, products applied right to left), so
// a change of centre is paired with a move of `app.scene_translation` that
// leaves the picture where it was.
//
// Until vok_setup_scene has run (and always in a batch run) the scene is
// closed: every call here does nothing, centre and shift read as zero, and
// the scene distance only places the moving partner (vok_place_partner).
//
// Placement: orient_the_molecule multiplies the GL model view by a slot's
// edit transforms and the transform of the shown solution, which agrees with
// vok_solution_pose, the pose the structure writers use. Symmetry copies
// are redrawn from a slot's display list. Lengths in Angstrom; angles in
// radians unless named degrees. GUI thread only.
#pragma once

#include "vok_geom.h"
#include "vok_transform.h"

// What moves when the separation is set (0 receptor, 1 ligand), and what
// the scene turns about.
int vok_get_docking_motion(void);
int vok_scene_centre_thing(void);
// The centre of rotation, and minus it as a vector; zero while closed.
void vok_get_scene_centre(point3 *out);
void vok_get_scene_shift(vector3 *out);
// Moves the scene so that a centre moved by v keeps the picture in place;
// the clipping box follows. Nothing for |v| < 1e-6.
void translate_scene(const vector3 *v);
// Chooses the centre again from the stored points and moves to it.
void recentre_scene(void);
// Store the setting, then recentre. (The application's hooks of the design
// names vok_set_user_centre, vok_set_scene_motion, vok_set_scene_centre,
// vok_setup_scene and vok_get_centre_thing point at these.)
void vok_scene_set_user_centre(point3 p);
void vok_scene_set_motion(int m);
void vok_scene_set_centre(int thing);
// Opens the scene (not in a batch run) with the slots' current origins.
void vok_scene_setup(void);
// Places the moving partner's origin d from the other's along z (d < 0 is
// 0) and recentres; while closed only the partner is placed.
void vok_set_scene_distance(double d);
// Turns the scene by q about the scene centre, keeping the chosen centre:
// the loaded slots' origins and the user's point are carried by the turn
// and the view turns with them. (The application reaches it through its
// hook vok_rotate_scene.)
void vok_scene_rotate(const rigid_transform *q);
// 1 while the scene is open.
int vok_scene_is_open(void);
// Closes the scene and forgets its points (tests and a new session).
void vok_reset_scene(void);

// ---------------------------------------------------------------------------
// Placement of slots

// Multiplies the model view by the slot's edit translation, docking
// transform and edit rotation (the complex follows the receptor while the
// receptor is loaded).
void orient_the_molecule(int slot, int pass);
// The slot's Euler angles: z by alpha, y by beta, z by gamma (degrees to GL).
void rotate_euler(int slot);
// The slot's placement for a solution (index into docking.solutions, < 0
// none): the translation to its origin, or the docked pose.
void get_docking_transform(rigid_transform *out, int slot, int solution, int pass);
// Calls `list` once per extra symmetry operator of the kind (1 crystal,
// 2 biological) under that operator relative to the first; nothing with one
// operator or none. Operators that are no rotation (singular, scaled, not
// finite) or repeat the first are skipped.
void redraw_symmetry_zero(int slot, int symmetry_kind, unsigned list);
// Scene units per window width and height at the current matrices; 0 for
// a view that cannot be un-projected.
void get_world_scale(double *sx, double *sy);
// The scene centre seen from the slot's frame, as the last
// orient_the_molecule stored it.
point3 vok_slot_view_centre(int slot);
