// Harmonic (Gaussian) surface display: the surface record's release.
//
// The slot's gsurface_record holds the display mesh of its harmonic surface,
// every array owned by the record. The drawing joins this module later; the
// release is here already because the slots drop the surface.
#pragma once

#include "vok_molecule.h"

// Frees every owned array (each when not null, then null) and the counts;
// a null record is allowed.
void free_gsurface(gsurface_record *surface);
