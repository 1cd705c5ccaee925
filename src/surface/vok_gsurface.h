// Harmonic surface display: the surface record's release.
//
// The slot's gsurface_record holds the harmonic surface laid on the sphere
// mesh (vertices, normals, colours and values per pole and per node), every
// array owned by the record. The drawing joins this module later; the release
// is here already because the slots drop the surface.
#pragma once

#include "vok_molecule.h"

// Frees the eight owned arrays and clears the whole record, counts, ranges
// and keys included; a null record is allowed.
void free_gsurface(gsurface_record *surface);
