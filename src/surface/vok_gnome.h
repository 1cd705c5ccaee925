// Gnomonic projection: a molecule's dot surface seen from its centre.
//
// vok_gnome reduces the dots of a slot's dot surface (vok_draw_dots.h) to one
// radial distance per pole of the current sphere mesh (vok_mesh.h): each pole
// keeps the outermost surface dot of its cell, so the molecule's outer
// surface becomes a star-shaped function of direction r(theta, phi), ready
// for the harmonic expansion of vok_shs.h (component 5 of the model's
// shd_set).
//
// The radii (Angstrom, one double per pole in the mesh's pole order; 0.0 for
// a pole that received no sample) belong to the model record they were made
// for, which also keeps the probe radius, softness and grid spacing of the
// dot surface they came from; delete_molecule_gnome frees them. Spawned and
// clone-built models (kinds 2 and 3) share the atoms of the whole molecule,
// so their radii live in record 0 (vok_gnome_record).
//
// The three stages of the projection are public so that they can be run on
// dots made by hand; each works on the current mesh and allocates nothing.
// Single-threaded, lead process only.
#pragma once

#include "vok_geom.h"
#include "vok_molecule.h"

// The record index that holds model's radii: 0 for model kinds 2 and 3, else
// model itself.
int vok_gnome_record(const molecule_slot *slot, int model);

// Projection: for each of the n dots with is_dot set (all when is_dot is
// null), in order, the pole nearest its direction keeps the largest distance
// seen and is marked. radii and marked hold one entry per pole and are not
// cleared here. Returns the largest distance of all those dots (0 for none).
double vok_gnome_project(const point3 *dots, const unsigned char *is_dot, int n, double *radii,
                         unsigned char *marked);
// Pit removal: a marked pole whose neighbours all but at most one are marked
// and strictly further out, the nearest of them by more than 3 probe radii, is
// an isolated inward sample (a dot seen down a crevice): its radius becomes
// 0.0 and its mark is cleared, in pole order. Returns the number dropped.
int vok_gnome_pits(double *radii, unsigned char *marked, double probe);
// Gap filling: up to 10 sweeps in pole order; an unmarked pole with marked
// neighbours takes their mean radius and is marked at once. Returns the
// number of poles still unmarked (their radius stays 0.0).
int vok_gnome_fill(double *radii, unsigned char *marked);

// Brings the gnomonic radii of the slot's model up to date (vok_gnome_record
// says which record holds them) and prints the projection's statistics.
// Returns 1 when the radii exist afterwards (also for an unloaded slot, which
// is left alone); 0 after "No dot surface - can't sample surface.\n" when the
// dot surface has no surface dots, the old radii then untouched; 0 after an
// error for a model outside the slot, no current mesh or no memory.
int vok_gnome(molecule_slot *slot, int model);
