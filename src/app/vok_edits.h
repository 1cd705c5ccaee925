// Placing the molecules: pending edits, their commit, and fitting the ligand
// onto a reference complex.
//
// Edits are kept per slot in `app` (vok_state.h) until a commit writes them
// into the coordinates: the rotation edit turns the molecule about its
// centre, the translation edit moves its origin point, and the origin edit
// moves the origin within the molecule. Every commit then turns the whole
// scene so that the ligand's origin lies on the receptor's +z axis, the
// frame in which the searches place the ligand a separation R12 along z,
// and takes that distance as the separation. Committed coordinates make any
// docking results stale, so a commit drops them.
//
// All operations act on the global slots (`molecule`) and do nothing to
// slots that are not open. Lengths in Angstrom, angles in radians.
#pragma once

#include "vok_geom.h"
#include "vok_transform.h"

// Sets the edit transforms of a slot (-1: of all four) to the identity.
void clear_mol_transformations(int slot);
// Turns the origin point of every open slot by q about the frame's origin
// (0, 0, 0): the scene's turn when no view keeps a centre of its own.
void turn_slot_origins(const rigid_transform *q);
// Where the slot's origin point lies once its pending edits are written:
// moved by the origin edit's shift and then by the translation edit.
point3 edited_origin(int slot);
// Writes the pending edits into the coordinates; with force 0 only when an
// edit is pending. With `app.snap_origins` on, an origin moved within the
// receptor or the ligand first settles on the middle of the nearest bond
// ("Setting ligand origin between B-ARG:1-CA and B-ARG:1-C\n"). Then turns the ligand's origin onto the receptor's +z
// axis, takes the separation, re-places the complex on the receptor and
// measures the ligand against it, and drops the docking results.
void commit_mol_edits(int force);
// Fits the ligand onto its place in the complex and commits the fit. The
// ligand's interface atom is dropped (the fit decides which side faces the
// receptor), so its interface radius becomes its radius. With the ligand or
// the complex not open it warns "Fitting ligand to complex requires both to
// be open.\n" and returns 0; 1 when it fitted.
int apply_ligand_fitting(void);
// Places the open molecules afresh: each centred, receptor and ligand set on
// the z axis facing each other (`app.auto_positioning` pulls them to 0.8 of
// their radii), edits cleared, the renderer's scene set up about them
// (vok_setup_scene), and everything committed.
void setup_molecules(void);

// The origin and interface atoms of the receptor (n 0) or ligand (n 1),
// origin_atom and interface_atom of its slot. set_the_origin makes the
// origin atom the molecule's centre; with an interface atom as well, the
// molecule turns so that the line from origin to interface atom lies on the
// docking axis (the receptor's interface towards +z, the ligand's towards
// -z, facing each other), and interface_radius becomes their distance
// (without one, the molecule's radius). set_the_interface turns the molecule
// about its present centre in the same way. With automatic positioning and
// both interfaces set, the molecule also moves along the line between the
// centres until these lie the two interface radii plus 4 Angstrom apart.
// Each commits its edits; nothing happens for a slot that is not open or an
// atom that is not set (-1).
void set_the_origin(int n);
void set_the_interface(int n);
