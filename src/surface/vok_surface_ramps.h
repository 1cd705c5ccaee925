// The five surface colour ramps of the general settings (gs.surface_ramps).
//
// Ramp 0 ("Classic") colours the harmonic surface by the polar angle of its
// vertices over 0..pi; ramps 1..4 by the properties 1..4 of a structure
// file's surface expansion. The application makes them once at start-up; the
// harmonic surface drawing refits a property ramp to the values of the
// receptor's and ligand's harmonic surfaces before it colours through it.
// Ramps are plain values: callers take copies. The ramp panel of the GUI
// learns of a refit of the current ramp through a hook it installs.
#pragma once

#include "vok_ramp.h"

// Makes the five surface ramps in gs: "Classic" over 0..pi with middle band
// 0.5, the others over -1..1 with middle band 0.15. The current surface ramp
// becomes 0.
void vok_make_sramps(void);

// Copies surface ramp n (0..4) to *out and returns out. n = -1: the current
// ramp; n = -2: the current ramp after its made colours are restored. Any
// other n outside 0..4 copies ramp 0.
colour_ramp *vok_get_sramp(colour_ramp *out, int n);

// Fits surface ramp n (0..4; others do nothing) to its data: ramp 0 to
// 0..pi; ramp k = 1..4 to the smallest minimum and largest maximum of
// property k over the harmonic surfaces of the receptor and ligand slots
// chosen by gs.poly_scope (their gsurface ranges). With no such data the
// range is the empty start (1e30, -1e30), ordered. A ramp already within
// 0.001 at both ends is left alone; otherwise, when n is the current ramp,
// the hook is told.
void vok_rescale_sramp(int n);

// Told with a copy of the current surface ramp after a refit changed it.
typedef void (*sramp_changed_hook)(const colour_ramp *ramp);
// Installs the hook; null restores the default, which does nothing.
void vok_set_sramp_hook(sramp_changed_hook hook);
