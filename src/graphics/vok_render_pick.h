// Picking: a click in the view drawn once more in OpenGL selection mode.
//
// A pick draws the scene's wireframes and clipping planes through a 6 x 6
// pixel pick window about the pointer (gluPickMatrix), for the right eye in
// stereo and the mono eye otherwise, and chooses one hit record: the atom
// hits of the lowest slot win, the nearest among them; a plane wins only
// while no atom has been seen or when it lies in front of the chosen atom.
// The record then acts by `app.pointer_mode`: atom identification, label,
// molecule, model or origin to edit, scene centre, or clipping plane.
//
// Name stack (pushed by the drawing code): an atom or bond of a molecule
// carries five names, slot (0-3), model, chain (1-based), residue (1-based
// within its chain) and atom (an index of the slot's store); a clipping
// plane carries one, its index 0..5.
//
// The selection buffer is taken from the guarded allocator for each pick.
// GL reports a full buffer only as a hit count of -1, after the pass: the
// pass is then run again with a buffer eight times as large, up to a limit;
// a pick that overflows even that picks nothing and says so. GUI thread
// only; a GL context must be current.
#pragma once

// Whether the window has a stereo visual; the window installs its answer
// (default: none).
extern int (*vok_window_stereo)(void);
// 1 when the window has stereo, `app.enable_parallax` is on and
// `app.pixel_parallax` is not 0.
int vok_using_stereo(void);

// Picks at window pixel (x, y), y counted from the top, and acts on the hit
// for `button`. Returns what process_main_pick returned (1: the scene
// changed), or 0 when the pick overflowed every buffer. The application's
// render_main_selection hook points here.
int vok_render_selection(int button, double x, double y);

// The chosen record of `hits` records in buffer (OpenGL's layout: name
// count, minimum depth, maximum depth, names); null for no hits.
const unsigned *find_top_selection(int hits, const unsigned *buffer);

// Acts on a pick of `count` names (0: empty space) for `button` in the
// present pointer mode, as the module comment says. Prints "Receptor:",
// "Ligand:  ", "Complex: " or "Clone:   " and the atom's label, charge,
// Lennard-Jones sigma and epsilon and position for an atom. 1 when the
// scene changed (a redraw is wanted), 0 otherwise.
int process_main_pick(int button, int count, const unsigned *names);

// A listing of the records for debugging: "Hits = %d\n", then per record
// "No. names = %d, z1 = %u, z2 = %u  " and the names.
void print_gl_picks(int hits, const unsigned *buffer);

// The selection buffer: first size and the largest one tried, in 32-bit
// words (defaults 4096 and 4M, 16 MB). Values below 64 are taken as 64.
void vok_pick_buffer_limits(int first_words, int max_words);
