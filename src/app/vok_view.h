// The view states' partners: the frame step of movies and spinning, and the
// hooks through which the view states reach the window, the renderer, the
// clipping planes and picking (the pointer itself: vok_pointer.h).
//
// Every hook is harmless until its owner installs one: the window's mirrors
// and timers are null and skipped, the renderer's scene set-up, centre,
// picking and clipping do nothing (a batch run has no view to pick from or
// clip), and the three pointer-mode switches of the window change the
// pointer mode themselves, so that editing modes are entered and left
// without one.
#pragma once

#include "vok_pointer.h"
#include "vok_transform.h"

// One step of the animation timer: the next model or solution of a running
// movie, and one turn of a running spin. 1 when another frame is wanted, 0
// when nothing plays any more (a movie without cycling that showed its last
// frame stops itself).
int vok_next_frame(void);
// Stops a running movie and spin, and the window's timer with them (opening
// or closing a molecule, ACTIVATE_MOVIE 0).
void stop_animation(void);
// Stops a movie of docking solutions, whose results are being discarded; a
// model movie or a spin plays on.
void stop_solution_movie(void);

// The window: the animation timer on or off and its rate (frames a second),
// a new size of the OpenGL view, full screen, and the mirrors of the
// projection, stereo and backdrop switches. Null until the window exists.
extern void (*post_animation_mode)(int on);
extern void (*post_frame_rate)(double rate);
extern void (*post_resize_window)(int width, int height);
extern void (*gui_set_screenmode)(int full);
extern void (*gui_set_projection)(int type);
extern void (*gui_set_parallax)(int on);
extern void (*gui_set_background)(int on);
extern void (*post_centre_thing)(int slot);
// The window's pointer-mode switches: back to the scene (1), editing a
// molecule (4), editing the scene origin (6). The defaults call
// change_pointer with that mode when it differs from the present one; the
// line of the state that called them replays the switch.
extern void (*gui_pointer_mode)(void);
extern void (*gui_edit_mode)(void);
extern void (*gui_origin_mode)(void);

// The renderer: the scene set up again after the home view returns, the
// scene centre (slot, -1 the midpoint, -2 the user's point) and which one
// holds, and picking at a window position.
extern void (*vok_setup_scene)(void);
// The scene turned by q: every open slot's origin is carried by q about the
// scene's centre, and the renderer turns its view with it, so that a commit
// that turns the coordinates leaves the picture where it was. The default,
// for a run without a view, turns the origins about the frame's origin.
extern void (*vok_rotate_scene)(const rigid_transform *q);
extern void (*vok_set_scene_centre)(int slot);
extern int (*vok_get_centre_thing)(void);
extern void (*render_main_selection)(int button, double x, double y);

// The clipping planes: grown (1) or shrunk (0), their sense swapped, and
// their edits undone back to planes of the given size; opened at a size,
// hidden, their edits committed, moved along their normals, turned by R or
// moved by a drag (the scene rotation given), the whole box moved in the
// viewer's frame, and whether any plane clips. The axes' list dropped.
extern void (*scale_clipping_planes)(int grow);
extern void (*swap_clipping_sense)(void);
extern void (*cancel_clipping_edits)(double size);
extern void (*open_clipping_planes)(double size);
extern void (*hide_clipping_planes)(void);
extern void (*commit_clipping_edits)(void);
extern void (*shift_clipping_planes)(double distance);
extern void (*rotate_clipping_planes)(rigid_transform scene, rigid_transform R);
extern void (*translate_clipping_plane)(rigid_transform scene, double dx, double dy);
extern void (*translate_clipping_world)(double dx, double dy, double dz);
extern int (*any_active_planes)(void);
extern void (*vok_delete_axes)(void);
