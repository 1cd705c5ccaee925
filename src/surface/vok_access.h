// Solvent accessibility, water culling and the atom access switches.
//
// Every atom of the store carries an access byte (mol_atom_access): an atom
// whose byte is 0 is left out of surfaces, expansions, refinement energies and
// hydrogen bonds. This module switches groups of atoms on and off (hetero
// groups, solvent, the side chains of arginine and lysine, picked atoms) and
// culls the waters that a solvent probe can reach, using a point-sampling
// accessibility test.
//
// Accessibility: each considered atom's sphere, grown by the probe radius, is
// sampled at the m unit directions of point set m (unit_sphere_points); a
// sample is covered when it lies strictly inside another considered atom's
// grown sphere, and an atom is accessible when any of its samples is left.
// The point sets are those that setup_platonic builds at start-up.
//
// The slot record holds the pick flags (one byte per atom, for the picking
// code to set; made here on first use, freed when the molecule closes) and
// the water-culled mark.
//
// After a switch that changes anything, the slot's derived data (atom and
// mesh display lists, surface samples, mesh, all expansion coefficients) are
// dropped. Every operation does nothing on an unloaded slot. The switches act
// on the store record of the slot and leave that record selected.
#pragma once

#include "vok_geom.h"
#include "vok_molecule.h"

// Marks which of n atoms have at least one exposed sample of the m-point set.
// flags in: atoms to consider (non-zero); out: 1 accessible, 0 not (atoms
// not considered come out 0). Positions and radii in Angstrom, box holding
// every considered atom. Returns the number of accessible atoms; -1 (flags
// untouched) for an m outside the point-set table or when memory runs out.
int vok_accessibility(int n, int m, bounding_box box, const float (*positions)[3],
                      const float *radii, unsigned char *flags, double probe);

// Sets the access byte of every hetero atom (class 'h' or 'H') or every
// solvent atom (class 'w') to on (0 or 1). enable_solvent also clears the
// water-culled mark.
void vok_enable_hetero(molecule_slot *slot, int on);
void vok_enable_solvent(molecule_slot *slot, int on);
// Sets the side-chain atoms (internal name none of CA, CB, C, O, N, H) of
// every residue named ARG or LYS to on; switching off reports the count.
void vok_enable_arglys(molecule_slot *slot, int on);
// Inverts the access byte of every picked atom and clears its pick flag;
// clears the water-culled mark.
void vok_toggle_picks(molecule_slot *slot);
// Switches off, layer by layer from the outside, every water that a 1.4
// Angstrom probe can reach (92 samples per atom), until only buried waters
// are left; runs once until the solvent is switched again or picks toggled.
void vok_cull_solvent(molecule_slot *slot);

// The slot's pick flags (one byte per atom of its store, zero at first);
// null for an unloaded slot or when memory runs out.
unsigned char *vok_pick_flags(molecule_slot *slot);
// Non-zero once vok_cull_solvent has run on the slot.
int vok_solvent_culled(const molecule_slot *slot);
