// The pointer: what a mouse drag moves, the pointer modes, and the pending
// edits that drags and the orientation states build up on the molecules.
//
// A drag turns or moves, by `app.keyboard_space` and the pointer mode, the
// scene (`app.scene_rotation`, `app.scene_translation`), the molecule the
// pointer moves (`app.moving_molecule`: its rotation and translation edits),
// a molecule's origin (`app.moving_origin`: its origin edit) or the clipping
// planes. Edits stay pending in the per-slot transforms of `app` until a
// commit (vok_edits.h) writes them into the coordinates or cancel_mol_edits
// drops them. Angles in radians unless a message says degrees; lengths in
// Angstrom; a drag's displacement in fractions of the window.
//
// The pointer mode (`app.pointer_mode`) changes only through change_pointer:
// 1 the scene, 2 clipping-plane edit, 3 atom identification, 4 edit a
// molecule's orientation, 5 edit a molecule's origin, 6 edit the scene's
// origin. Without a window (`app.batch_mode`) the plain mode messages are
// not printed; those of the clipping and editing modes always are.
//
// What the window, the renderer and the clipping planes show of all this
// goes through pointer_hooks, which do nothing until their owners install
// them: a batch run has no planes to clip with and no panel to mirror into.
#pragma once

#include "vok_transform.h"

struct pointer_hooks {
  // The window: the plain pointer icon back, the orientation panel's angles
  // (degrees), moving molecule, separation shift, automatic-positioning
  // toggle, and the origin and interface inputs of a molecule (which 0
  // receptor, 1 ligand; status 1 accepted, -1 not accepted, 0 cleared).
  void (*restore_pointer_icon)(void);
  void (*molecule_rotation)(double alpha, double beta, double gamma);
  void (*moving_molecule)(int slot);
  void (*shift_value)(double shift);
  void (*autoposition)(int on);
  void (*origin_atom)(int which, int status);
  void (*interface_atom)(int which, int status);
  // The window's "show molecular origin" switch, on when the origin-edit
  // mode shows every molecule's origin.
  void (*molecular_origin)(int on);
  // The renderer's display of the clipping planes' normals. The planes
  // themselves are reached through the clipping hooks of vok_view.h, which
  // the view states share.
  void (*plane_normals)(int on);
};
// Installs the hooks (copied); null puts back the do-nothing defaults.
void vok_set_pointer_hooks(const pointer_hooks *hooks);
// The hooks in force (every member may be null).
const pointer_hooks *vok_pointer_hooks(void);

// The pointer-mode state machine. A negative mode returns to mode 1 (and
// nothing happens in mode 1); the present mode again does nothing. Leaving
// a mode commits what it edited (leaving the origin mode also forgets the
// atoms chosen as origins: an origin placed by hand replaces them);
// entering 4 or 5 while a solution is shown
// warns "Editing docked/superposed orientations is not allowed.\n" and the
// mode stays; an unknown mode says "Dont know about Pointer Mode: %d\n".
void change_pointer(int mode);

// Turns what a drag moves by R: in keyboard space 1 the moving molecule
// (its rotation edit, R's axis taken into the scene's frame; an empty slot
// only updates the angles shown) or, with none, the scene; in space 2 the
// clipping planes; otherwise the scene (scene_rotation then R).
void apply_rotation(rigid_transform R);
// Moves what a drag moves by (dx, dy) of the window, scaled by the
// translation scales: the moving molecule's translation edit, else the
// moving origin's origin edit (both in the screen plane, carried into the
// scene's frame), else the scene (by the zoom as well; the clipping box
// follows in mode 2); in keyboard space 2 only the current clipping plane.
// Moving a molecule or an origin makes the separation the distance between
// the receptor's and the ligand's origins.
void apply_translation(double dx, double dy);
// The turn of a drag by (dx, dy) of the window through `angle` radians
// (the caller passes 2 pi |(dx, dy)|): about the axis normal to the drag in
// the screen plane, or for button 3 about the one in the plane of the
// screen's x and the view direction. No displacement gives the identity.
rigid_transform cursor_rotation(int button, double angle, double dx, double dy);

// The Euler angles (degrees; alpha and gamma in [0, 360), beta in [0, 180))
// of the moving molecule's rotation edit, or of the scene's rotation when no
// molecule moves; update_molecule_rotation shows them on the orientation
// panel.
void get_molecule_rotation(double *alpha, double *beta, double *gamma);
void update_molecule_rotation(void);
// The slot the pointer moves (-1 none): a new one is stored and shown with
// its angles; every slot's atom list is dropped for the new highlight.
void update_moving_molecule(int slot);
// The slot whose origin the pointer moves (-1 none); every slot's atom list
// is dropped.
void update_moving_origin(int slot);
// Drops every pending edit. When some were pending the separation is
// measured again between the receptor's and the ligand's origins.
void cancel_mol_edits(void);
// Turns the moving receptor or ligand to a random orientation of its
// docking sample set within its range angle (ds), reported as "Randomising
// ligand: (beta,gamma)[i] = (b,g)\n" in degrees, and leaves the turn pending.
// 1 when it turned, 0 when no molecule moves or no sample lies in range
// (200 draws).
int randomise_molecule(void);

// Where the scene's renderer is closed (a batch run, or before the scene
// is set up) the separation is still kept in the slots: the moving partner
// of the docking (DOCKING_MOTION: 1 the ligand, 0 the receptor) is placed
// distance d from the other's origin along +z (d below 0 counts as 0),
// with receptor and ligand both open; otherwise nothing happens.
void vok_place_partner(double d);
// Notes which partner DOCKING_MOTION moves; 1 at start.
void vok_note_docking_motion(int slot);
