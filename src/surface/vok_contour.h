// Iso-surface contouring: the surface records it fills and their release.
//
// A molecular surface record (msurface_record, declared with the molecule
// slots) starts with the contoured mesh: its kind (-1 when there is no
// surface), vertex and triangle counts and arrays, all from the guarded
// allocator and owned by the record. The contourer itself joins this module
// later; the release is here already because the slots drop surfaces.
#pragma once

#include "vok_molecule.h"

// Frees the vertex, triangle and normal arrays (pointers null), sets the kind
// to -1 and both counts to 0; null is allowed.
void vok_surface_free(msurface_record *surface);
