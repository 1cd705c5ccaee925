// Hydrogen bonds for display.
//
// Finds the hydrogen bonds inside the receptor, inside the ligand, and
// between the two as a docking solution (or their present placement) puts
// them, as line segments: a first point at the donor end (the polar
// hydrogen, or the heavy atom carrying it when the donor's molecule does not
// show hydrogens) and a second point at the acceptor atom. Atom roles come
// from the store: a non-zero donor code (mol_atom_pr) marks a polar
// hydrogen, a non-zero acceptor code (mol_atom_lp) an acceptor; an atom may
// carry both.
//
// The module owns three cache slots (HBOND_RECEPTOR, HBOND_LIGAND,
// HBOND_COMPLEX), each a count (-1 while not computed) and two point arrays
// of that length, owned by the slot and freed when it is reset. A slot is
// recomputed only when its keys change: for the receptor and ligand slots the
// molecule's hydrogen mode and its current model (when its models come from
// the file), for the complex slot both hydrogen modes and the solution index.
// The renderer reads segments with vok_get_hbonds, the solution text counts
// with vok_num_hbonds.
//
// Frames: the receptor and ligand slots' points are in the molecule's own
// frame after its user transform and vok_model_to_origin; the complex slot's
// points are in the receptor model's docking frame, the ligand carried into
// it by the solution's pose. Lengths in Angstrom.
#pragma once

#include "vok_geom.h"
#include "vok_molecule.h"

enum { HBOND_RECEPTOR = 0, HBOND_LIGAND = 1, HBOND_COMPLEX = 2, HBOND_N_SLOTS = 3 };

// Brings every cache slot whose molecule shows hydrogen bonds (the style's
// H-bond flag of the receptor, the ligand, or the complex slot) up to date
// with its keys: a slot whose keys changed is reset, and a reset slot is
// computed when its molecules are loaded (both, for the complex slot).
// solution is the index of the solution on show in results, or -1 for the
// molecules as they are placed now.
void vok_create_hbonds(const docking_results *results, const molecule_slot *receptor,
                       const molecule_slot *ligand, const molecule_slot *complex, int solution);
// Resets slot 0, 1 or 2 (-1: all): frees its points, count -1, key 2 -1.
void vok_delete_hbonds(int slot);
// The slot's count and arrays; 0 and null arrays when it holds no bond or is
// not computed (or the slot number is bad).
int vok_get_hbonds(int slot, const point3 **first, const point3 **second);
// The slot's count, -1 when it is not computed (or the slot number is bad).
int vok_num_hbonds(int slot);

// The bonds within the slot's current model (all models when none is
// chosen; atoms of different models never bond). hmode non-zero starts each
// bond at the hydrogen, zero at its heavy atom. Returns the count, with the
// arrays (guarded blocks the caller frees) shrunk to it; 0 with null arrays
// when there is none; -1 with null arrays when memory runs out.
int vok_molecule_hbonds(const molecule_slot *slot, int hmode, point3 **first, point3 **second);
// The bonds between receptor and ligand under solution `solution` of results
// (its models, angles, and its R12 when both slots hold spawned assemblies,
// else the distance between the slots' origins), or under the present
// placement (current models, the ligand that distance up z) when solution
// is negative. Count and arrays as vok_molecule_hbonds; -1 after an error for
// a solution index past the results.
int vok_complex_hbonds(const docking_results *results, const molecule_slot *receptor, int rmode,
                       const molecule_slot *ligand, int lmode, int solution, point3 **first,
                       point3 **second);
