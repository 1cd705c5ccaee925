// The reference complex: superposition onto it and RMS scores against it.
//
// When a known structure of the complex is loaded (slot 2), the docking layer
// measures molecules and solutions against it. vok_complex_receptor puts the
// complex into the receptor's frame; vok_complex_ligand then collects the
// reference points, the complex's atoms that match the ligand's backbone
// reference atoms ("CA" of amino acids, "C1*" of nucleotides, every heavy
// atom of a hetero residue) with the matching atoms of every ligand model;
// vok_complex_orientation_rms scores each docking or matching solution
// against them, in the frames the solution's models were docked in.
// tf_fit_ligand_complex gives the transform that puts the ligand on its place
// in the complex, and vok_deviations lists and colours the residues whose
// backbone or side chains lie away from the complex.
//
// Frames: apart from vok_complex_receptor, every operation reads positions
// in each molecule's docking frame (its user transform, then the transform
// that brings model 1 to the docking origin) and gives the user transforms
// back afterwards. In that frame the receptor and the ligand both sit at the
// origin; a docked ligand lies a separation R further along +z, which is why
// the complex's points are shifted by -R along z before they are compared.
//
// Module state: the matched-pair lists (rebuilt by each operation) and the
// reference points, which live from a successful vok_complex_ligand until
// vok_complex_close or the next vok_complex_ligand, vok_complex_receptor or
// tf_fit_ligand_complex. The module owns both; vok_complex_close frees them.
// Lengths are Angstrom, angles radians (z-y-z Euler angles).
#pragma once

#include "vok_molecule.h"
#include "vok_transform.h"

// Fills the pair lists with the atoms of model a of slot A and model b of
// slot B that match (chains by id, residues by number string, atoms by
// name; a hetero residue of the ligand slot that the complex numbers
// differently is found by its name when that name is unique in the chain).
// Positions are read under each store's current transform. Returns the pair
// count, or -1 when memory runs out (the lists are then empty).
int collect_matching_atoms(const molecule_slot *A, int a, const molecule_slot *B, int b);
// Superposes the complex onto receptor model 1 over the atoms they share:
// the complex takes the receptor's centre, origin and model-1 placement and
// the fit as its user transform, and the fit's RMS is printed. When nothing
// matches it warns and leaves the complex as it was. Drops the reference
// points; does nothing unless both slots are loaded.
void vok_complex_receptor(molecule_slot *complex, molecule_slot *receptor);
// Collects the reference points of the complex and of every ligand model
// with the ligand a separation R from the receptor, printing each model's
// RMS from the complex. Returns the last RMS printed (single precision), or
// -1 when a slot is empty, nothing matches or memory runs out (the
// reference points are then dropped).
double vok_complex_ligand(molecule_slot *complex, molecule_slot *ligand, double R);
// The RMS distance (single precision) between the reference points of
// ligand model k placed by one solution and those of the complex: the
// complex's points under Lr, then the receptor turn (0, beta_r, gamma_r),
// then a shift of -R along z, then the inverse of the ligand turn (alpha,
// beta_l, gamma_l), then the inverse of Ll. Lr and Ll take the reference
// frame to the docked models' frames (vok_complex_model_frame). A model
// outside 1..reference models is measured with model 1's points. -1 when
// there are no reference points. Allocates nothing.
double vok_complex_rms(rigid_transform Lr, rigid_transform Ll, int k, double R, double beta_r,
                       double gamma_r, double alpha, double beta_l, double gamma_l);
// The transform that takes a point of the slot read in the reference frame
// (model 1's docking frame without any model's docking transform, where
// vok_complex_ligand reads the reference points) to the same point in model
// k's docking frame, the frame in which model k's expansions were taken and
// a solution's angles apply. Identity for model 1 whatever the record
// transforms hold; a spawned orientation's docking transform; for other
// models the difference of their placements from model 1's.
void vok_complex_model_frame(rigid_transform *out, const molecule_slot *slot, int k);
// The RMS of one docking or matching orientation of receptor model rm and
// ligand model lm against the reference complex: vok_complex_rms with each
// model's vok_complex_model_frame. angles: ligand alpha, ligand beta, ligand
// gamma, receptor beta, receptor gamma (radians); r12 in Angstrom. -1
// without reference points.
double vok_complex_orientation_rms(const molecule_slot *receptor, const molecule_slot *ligand, int rm, int lm,
                                   double r12, const float *angles);
// Drops the reference points and the pair lists.
void vok_complex_close(void);
// The transform, in the ligand's docking frame, that superposes ligand
// model 1 onto its place in the complex shifted by -shift along z; written
// into *out (when not null) and returned. Identity when a slot is empty,
// nothing matches (with a warning) or memory runs out. Drops the reference
// points.
rigid_transform tf_fit_ligand_complex(rigid_transform *out, molecule_slot *complex,
                                      molecule_slot *ligand, double shift);
// Per-residue RMS deviations of the slot's atoms, moved by T after the
// docking frame, from the same-named atoms of the same residues of the
// complex (chains matched by id, residues by number string, glycines
// skipped): backbone (BB), side chain (SC), and side chain after the
// complex residue's backbone is fitted onto the slot's (SCfit, 0 with fewer
// than 3 backbone pairs). Residues with any of the three over the threshold
// are listed under "Backbone & Sidechain RMS deviations wrt complex
// (threshold=%4.2lf).\n"; those whose SCfit is over it get their side-chain
// atoms coloured "white" in the slot and "pink1" in the complex. Does
// nothing unless both slots are loaded.
void vok_deviations(molecule_slot *complex, molecule_slot *slot, rigid_transform T, double threshold);
