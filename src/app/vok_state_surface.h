// The surface states' partners: the colour ramps shown again after a ramp
// state, and the hooks through which the surface states reach the ramp
// panels and the renderer.
//
// A ramp state changes the current mesh or surface ramp in gs; update_mramp
// and update_sramp then show that ramp on its panel and drop what was
// coloured through it, so that the next frame colours afresh. The surface
// layer refits a ramp to its data while it draws; vok_install_ramp_hooks
// passes a refit of the current ramp on to the same panel hooks. Every hook
// is harmless until its owner installs one: the panels' mirrors are null and
// skipped, and the renderer's test-list drop does nothing (a batch run draws
// no test shape).
#pragma once

#include "vok_ramp.h"

// The ramp panels: shown a copy of the current mesh or surface ramp. Null
// until the panels exist.
extern void (*post_mramp_gui)(const colour_ramp *ramp);
extern void (*post_sramp_gui)(const colour_ramp *ramp);
// The renderer: drops the display list of the harmonic test shape and asks
// for a redraw.
extern void (*remove_test_lists)(void);

// After a change of the current mesh ramp: the panel is shown a copy; the
// receptor and ligand that gs.mesh_scope selects and whose mesh is coloured
// through that ramp (mesh_colour 0 for ramp 0, 3..7 for ramps 1..5) lose
// their mesh list and vertex colours, and a redraw is asked for; last the
// test list goes.
void update_mramp(void);
// The same for the current surface ramp, gs.poly_scope and the harmonic
// surfaces it colours (surface_data 0 or 10 for ramp 0, 11..14 for ramps
// 1..4): their list goes.
void update_sramp(void);

// Installs the surface layer's refit hooks, which show the refitted
// current ramp through post_mramp_gui and post_sramp_gui.
void vok_install_ramp_hooks(void);
