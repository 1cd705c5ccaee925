// The six mesh colour ramps of the general settings (gs.mesh_ramps).
//
// Ramp 0 ("Classic") colours a displayed surface by the polar angle of its
// vertices over 0..pi; ramps 1..5 by the electrostatic potential, the charge
// density and the energies of probes 1..3 at its vertices. The application
// makes them once at start-up; the mesh colouring rescales a ramp to the
// values on show just before it colours through it. Ramps are plain values:
// callers take copies. The ramp panel of the GUI learns of a refit of the
// current ramp through a hook it installs.
#pragma once

#include "vok_ramp.h"

// Makes the six mesh ramps in gs: "Classic" over 0..pi with middle band 0.5,
// the others over -1..1 with middle band 0.15; red at the low end, light grey
// in the band, blue at the high end. The current mesh ramp becomes 0.
void vok_make_mramps(void);

// Copies mesh ramp n (0..5) to *out and returns out. n = -1: the current
// ramp; n = -2: the current ramp after its made colours are restored. Any
// other n outside 0..5 copies ramp 0.
colour_ramp *vok_get_mramp(colour_ramp *out, int n);

// Fits mesh ramp n (0..5; others do nothing) to its data: ramp 0 to 0..pi;
// ramp k = 1..5 to the smallest minimum and largest maximum of property
// k - 1 (potential, charge density, probes 1..3) over the displayed surfaces
// of the receptor and ligand slots chosen by gs.mesh_scope that hold that
// property. With no such data the range is the empty start (1e30, -1e30),
// ordered. A ramp already within 0.001 at both ends is left alone;
// otherwise, when n is the current ramp, the hook is told.
void vok_rescale_mramp(int n);

// Told with a copy of the current mesh ramp after a refit changed it.
typedef void (*mramp_changed_hook)(const colour_ramp *ramp);
// Installs the hook; null restores the default, which does nothing.
void vok_set_mramp_hook(mramp_changed_hook hook);
