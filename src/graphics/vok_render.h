// The main scene renderer: one frame of the OpenGL view for an eye.
//
// A frame is draw_main_scene for eye 0 (mono) or for eyes -1 and +1 (left
// and right, each into its own buffer), then finish_main_scene once. The
// same road runs in GL_SELECT (picking: wireframes only, into throw-away
// lists) and GL_FEEDBACK (vector pictures). Projection: orthographic, or a
// perspective whose stereo frusta are sheared by the eye offset
// `app.projection_width` = half the view width x parallax / viewport width.
//
// Display lists: every cached list of a slot (wireframe, solid, cartoon,
// dots, mesh, harmonic surface, normals) is built by vok_cached_list on its
// first frame with GL_COMPILE_AND_EXECUTE and called afterwards, until its
// owner drops it (the delete_*_dlist family). Transparent surfaces are
// depth-sorted when built, so one drawn while a button is held is marked
// stale and finish_main_scene drops it once the button is released.
//
// The lights are loaded every frame: a setter changes the next frame without
// any list being rebuilt. GUI thread only; a GL context must be current.
#pragma once

#include "vok_molecule.h"

// Draws the scene for an eye (-1 left, 0 mono, +1 right) into the current
// draw buffer: frame state, projection, scene and overlay.
void draw_main_scene(int eye);
// After the eyes of a frame: drops the lists that went stale.
void finish_main_scene(void);

// The steps of a frame, for picking and picture output.
void setup_main_scene(void);
// Multiplies the projection matrix in force by this eye's projection.
void setup_main_projection(int eye);
void render_main_scene(int eye);
void render_foreground(void);

// The lights: specular exponent, specular level (r = g = b), diffuse colour
// and direction of the eye-space light (w stays 0).
void vok_light_shininess(double s);
void vok_light_specular(double s);
void vok_light_diffuse(const double rgb[3]);
void vok_light_position(const double xyz[3]);
// Drops the test object's list and asks for a redraw.
void vok_remove_test_lists(void);
// The view's OpenGL context was made anew (its window was): every list the
// renderer keeps is dropped, to be compiled again in the new context. Call
// it before anything is drawn there: a context that shares the old one's
// lists frees them, in an unshared one the old ids name nothing yet.
void vok_forget_gl_lists(void);

// The one cached-list road: calls *list, or builds it by draw(slot, arg)
// with GL_COMPILE_AND_EXECUTE and keeps its id. In a pick pass nothing is
// kept: draw runs directly. Returns the list id (0 none).
typedef void (*list_drawer)(molecule_slot *slot, int arg);
unsigned vok_cached_list(unsigned *list, list_drawer draw, molecule_slot *slot, int arg);

// The model view a slot was last drawn under (its placement in the scene,
// before its store and model transforms), column-major.
void vok_slot_modelview(int slot, double m[16]);

// The text of the frame-rate line ("Frame Rate: %.0lf/s").
const char *get_frame_rate_text(void);
// Where a line of fields ("Name: value Name: value ...") is broken to fit
// `room` pixels in the window's font (vok_gl_text_width): the byte offsets at
// which its lines start, at most max of them, the first 0; returns how many.
// Lines break only before a field (a word ending in ':' after a blank), so a
// field wider than the room stays whole; a text that fits, or one measured
// without a window (width 0), is one line.
int vok_overlay_breaks(const char *text, double room, int *starts, int max);
