// Canonical orientation of a molecule from its harmonic shape.
//
// The shape is the spherical-harmonic expansion (component 5 of the model's
// shd_set, vok_shs.h) of the molecule's gnomonic radii (vok_gnome.h): r(theta,
// phi), the distance from the centre to the outer surface. The canonical frame
// puts the direction in which r is largest on +z and the largest r
// perpendicular to it on +x; the surface radii along the new x, y and z axes
// are reported as the molecule's ellipsoidal radii.
//
// The result lives in the model record (vok_molecule.h): the canonical flag,
// the three radii (Angstrom) and the rotation (zero translation) that takes
// the molecule, in its docking frame, into the canonical frame. While the flag
// is set nothing is recomputed; a change of the model's placement clears it
// (vok_model.h), and so does the record's owner. Component 5 may
// be raised to the requested order as a side effect. Uses the harmonic
// scratch of vok_ylm.h / vok_jab.h, so it is not re-entrant.
#pragma once

#include "vok_molecule.h"

// The eccentricity printed with the radii: sqrt(c^2 - b^2) / b for the
// ellipse of semi-axes b <= c. Where that is no number (c < b, or b = 0) it
// is 0, so a near-sphere whose radii differ by rounding does not print NaN.
double vok_eccentricity(double b, double c);

// Computes the canonical orientation of the slot's model at shape order L
// (0..32); n_poles and n_nodes are the counts of the current sphere mesh
// (those of the harmonic settings). Does nothing for an unloaded slot or a
// model already done. Without surface samples it warns "No surface samples -
// Can't canonicalise.\n" and leaves the record alone; an order or mesh count
// that does not fit, or memory running out, is reported with vok_err.
void vok_canonical(molecule_slot *slot, int model, int L, int n_poles, int n_nodes);
