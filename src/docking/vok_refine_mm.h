// The soft molecular-mechanics model of the refinement: tables, atoms, energy.
//
// mm_setup reads the atoms of one receptor and one ligand model in their
// docking frames and builds the soft tables; mm_free releases everything. In
// between, each orientation places the receptor in the ligand's frame and
// builds the pair list (mm_pairs), after which mm_energy, mm_ligand_fn and
// bumps_check read that list as often as they like. All of it is module
// state of one refinement call (a forked task works on its own copy).
//
// Soft curves. A Lennard-Jones or 12-10 curve diverges at r = 0, so a rigid
// docking pose that overlaps a little would score absurdly. Each curve is
// replaced by a three-term Gaussian-Laguerre fit
//     f(r) = sum_k c_k exp(-x^2/2) L_k^(1/2)(x^2),  x = r / w,  k = 0..2,
// through five anchors: the core capped at -3 Q E_m (E_m the well depth, Q
// the caller's factor), the curve's zero, the well and the tail at 2 and 4
// times the well's distance. The fit is sampled at the midpoints of 0.1 A
// bins (90 bins, 9 A, for Lennard-Jones; 50 bins, 5 A, for H-bonds). A pair
// finds its bin from the truncated squared distance trunc(10 d^2) through a
// table, so no square root is taken per pair.
//
// Table sizes follow the data: OPLS types 0..max(99, largest type of any
// selected atom) and donor and acceptor codes 0..max(9, largest code), so
// every code an atom carries reads its parameters from the chemistry tables
// (vok_opls_data, vok_hbond_data); a code without parameters (or with a zero
// one) contributes nothing.
//
// Energies in kJ/mol, distances in Angstrom. Side 0 is the receptor, 1 the
// ligand.
#pragma once

#include "vok_molecule.h"
#include "vok_transform.h"

#include <cstdint>

// Reads both models' atoms (accessible, alternate location blank or 'A', in
// residues lying inside the model) and, when `tables` is set, builds the soft
// tables with the core factor q. 0, or -1 when memory runs out (reported;
// everything is freed again).
int mm_setup(const molecule_slot *receptor, const molecule_slot *ligand, int receptor_model, int ligand_model,
             double q, int tables);
// Frees the tables, the atoms and the pair list.
void mm_free(void);

// Atoms read for a side, their docking-frame positions and the side's moved
// positions (receptor: in the ligand's frame after mm_pairs; ligand: after
// mm_ligand_fn or mm_place_ligand).
int mm_atoms(int side);
const point3 *mm_positions(int side);
const point3 *mm_moved(int side);
// Energy evaluations since mm_setup.
uint32_t mm_evaluations(void);

// Moves the receptor into the ligand's frame by `to_ligand` and rebuilds the
// pair list of every receptor-ligand pair that may lie within 9 A. Returns
// the pair count, or -1 when memory runs out.
int mm_pairs(rigid_transform to_ligand);
// Moves the ligand's docking-frame positions by tf into its moved positions.
void mm_place_ligand(rigid_transform tf);

// Interaction energy of the pair list with receptor positions P and ligand
// positions L, each pair's atoms in the list's index order; counts one
// evaluation.
double mm_energy(const point3 *P, const point3 *L);
// Pairs of the list whose atoms are both main-chain and closer than 1.5 A.
int bumps_check(const point3 *P, const point3 *L);

// Rotation tf_euler(p0, p1, p2), then the translation (p3, p4, p5).
rigid_transform mm_ligand_tf(const double *p);
// The minimiser's objective: the ligand moved by mm_ligand_tf(p) against the
// receptor's moved positions (the iteration arguments are ignored).
double mm_ligand_fn(int n, const double *p, int iteration);

// sum_k c_k g_k(r / width), g_k the unnormalised Gaussian-Laguerre radial
// values (hn_all_bar), k = 0..2. fn_gto2 takes the width from record[0] and
// the coefficients from record[1..3].
double fn_gto(const double *c, double r, double width);
double fn_gto2(const double *record, double r);
// The atom's class byte, but 'b' (main chain) for atoms named O, CB, O1P and
// O2P too. Reads the current store record.
char get_atom_class(int atom);
