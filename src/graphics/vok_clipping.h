// Clipping planes: the clipping box, editing its faces, and applying and
// drawing them.
//
// Up to six OpenGL clipping planes cut the scene. They start as the faces of
// a cube, the clipping box, which is drawn around the scene while the planes
// are edited and stays fixed to the viewer unless it is turned or moved
// itself. A face is activated (its corners fixed in the scene's frame, so it
// turns with the molecules from then on), then moved, turned, resized,
// marked and switched on or off. Pending edits of a plane are held as a
// shift, a rotation about its centre and a translation, and are folded into
// its corners when the edits are committed.
//
// The module owns one box per process; nothing is allocated. Transforms act
// on points as operators: A . B applies B first. The scene transform passed
// in is the scene rotation; the eye looks along the scene's x axis after a
// quarter turn about y, as the renderer draws it.
//
// A plane is the quadrilateral of corners q0..q3; its clip equation is the
// plane through q0, q3, q1 (unit normal (q3 - q0) x (q1 - q0)), and OpenGL
// keeps the side where n.x + d >= 0: the inside of the box for a fresh face.
// A degenerate plane (a box of size 0) has the equation 0 0 0 0, which keeps
// everything, and is never moved along its normal.
//
// The operations the application reaches through its hooks (vok_view.h,
// vok_scene.h) keep their design names for those hooks; the functions here
// that serve them are named vok_clip_*, and vok_graphics_install_hooks points
// the hooks at them.
#pragma once

#include "vok_geom.h"
#include "vok_transform.h"

enum { CLIP_PLANES = 6 };

// One plane of the box.
struct clip_plane {
  int plane_enabled;               // 1: an OpenGL clip plane (only an activated plane)
  int plane_status;                // 0: box face, in the box's frame; 1: activated, in the scene's
  int plane_edits;                 // 1: the shift, rotation or translation below is pending
  int plane_marked;                // activated: moves with the current plane; face: hidden
  point3 plane_corners[4];
  point3 plane_centres;            // the centre of the corners
  vector3 plane_shifts;            // pending displacement
  rigid_transform pln_rot_matrix;  // pending turn about the (shifted) centre
  rigid_transform pln_trn_matrix;  // pending translation, applied last
};

// ---------------------------------------------------------------------------
// The box

// Builds the box once (faces of half-size `size`, pulled in to 0.6 size)
// and shows the outlines; a later call with another size keeps the box.
void vok_clip_open(double size);
// Clipping off, outlines hidden, the box forgotten: the next open builds it.
void vok_clip_close(void);
// Hides the outlines; enabled planes go on clipping.
void vok_clip_hide(void);
// Resets face k (-1: every face, the box's own turn and move, and the
// current plane) to its place in a box of half-size `size`.
void setup_clipping_planes(int k, double size);
// No current plane: edits then act on the box.
void clear_current_plane(void);
// 1 while the box exists and some plane is enabled.
int vok_clip_any_active(void);
// 1 while clipping is in force (between apply and disable).
int enabled_clipping_planes(void);

// ---------------------------------------------------------------------------
// Editing

// Makes plane i current; a box face is first fixed in the scene's frame
// where it is drawn now (scale: the outlines' scale, 1 / zoom). Nothing for
// an i outside 0..5.
void activate_clipping_plane(rigid_transform scene, int i, double scale);
// Flips the enabled switch of the current plane, or of every activated plane
// when none is current; a box face is never enabled.
void toggle_current_plane(void);
// Flips the mark of every box face.
void toggle_unmarked_planes(void);
// Flips the mark of plane i, or of all six for -1.
void toggle_plane_marking(int i);
// Reverses the kept side of the current plane, or of every box face when
// none is current.
void vok_clip_swap(void);
// A pointer drag by (dx, dy) in the screen plane: moves the current plane,
// or the whole box when none is current.
void vok_clip_translate_plane(rigid_transform scene, double dx, double dy);
// Moves the whole box by (dx, dy, dz) in the viewer's frame.
void vok_clip_translate_world(double dx, double dy, double dz);
// Moves the whole box by (dx, dy, dz) of the scene's frame.
void translate_clipping_scene(rigid_transform scene, double dx, double dy, double dz);
// Turns the current plane about its centre by rot (a turn in the viewer's
// frame), or the whole box when none is current.
void vok_clip_rotate(rigid_transform scene, rigid_transform rot);
// Grows (up non-zero) by 1.05 or shrinks by 0.95 about its centre the
// current plane, or every box face when none is current.
void vok_clip_scale(int up);
// Moves the current plane and every marked activated plane by d along its
// outward normal (a marked one against it), so a slab keeps its width.
void vok_clip_shift(double d);
// Folds every activated plane's pending edits into its corners; the plane
// stays where it is drawn.
void vok_clip_commit(void);
// Undoes: with no current plane the whole box is rebuilt at `size`; else the
// current plane's pending edits are dropped, or, with none, a plane that is
// not enabled goes back to its box face and one that is is switched off.
void vok_clip_cancel(double size);

// ---------------------------------------------------------------------------
// OpenGL

// Sets every enabled plane as an OpenGL clip plane in the frame of the
// current model view (the scene's), with two-sided lighting for the cut
// surfaces. Nothing while the box does not exist.
void apply_clipping_planes(void);
// Switches the six clip planes and two-sided lighting off.
void disable_clipping_planes(void);
// Draws the outlines while they are shown, in the scene's frame: the current
// plane and marked activated planes wide and filled in front, box faces
// stippled. Colours are colour numbers; scale is 1 / zoom. In selection
// mode each plane carries its index as its name.
void draw_clipping_planes(rigid_transform scene, int c_current, int c_active, int c_box, double scale);

// ---------------------------------------------------------------------------
// Reading the box

// Plane i, null outside 0..5.
const clip_plane *vok_clip_plane(int i);
// The current plane (-1 none), whether the box exists, whether the outlines
// are shown.
int vok_clip_current(void);
int vok_clip_defined(void);
int vok_clip_display(void);
// The box's own turn and move.
rigid_transform vok_clip_box_rotation(void);
rigid_transform vok_clip_box_translation(void);
// The clip equation of plane i as apply_clipping_planes sets it, with its
// pending edits: (a, b, c) the unit normal towards the kept side. A box face
// gives it in the box's frame (unscaled, shifted), an activated plane in the
// scene's; 0 0 0 0 for a degenerate plane or an i outside 0..5.
plane_eq vok_clip_equation(int i);
