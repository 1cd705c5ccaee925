// Models of a slot and their transforms.
//
// A molecule slot (vok_molecule.h) shows its structure as one or more models:
// the models of an NMR file (model kind 1), orientations spawned for
// multi-body start positions (kind 2), or clones committed back into their
// source (kind 3); kind 0 is a single model. Each model_record k = 1..n has
// its own transforms; record 0 stands for the whole molecule.
//
// Transform chain, each step applied after the one before it (tf_tftf order):
//   store coordinates -> T(-slot centre) -> Rk -> R0          (vok_mol_to_origin)
// where Rk is record k's model transform and R0 record 0's; the molecule's
// origin, the model's docking transform and the slot's PDB frame (which maps
// the docking frame back into the receptor file's coordinates) are applied
// by the callers that need them. Spawned and committed records are appended
// at the end with id = their index.
//
// Every operation does nothing (or returns its neutral value) on an unloaded
// slot. Texts from vok_model_name live in one shared buffer, valid until the
// next call. The label flags (one byte per atom) belong to the slot and are
// freed by close_molecule.
#pragma once

#include "vok_geom.h"
#include "vok_molecule.h"
#include "vok_transform.h"

// The model count, 1 for an unloaded slot.
int vok_n_models(const molecule_slot *slot);
// The models to dock: 1..n when the docking model is 0 or less (and n > 0),
// k..k for a docking model k in 1..n, else 0..0. Returns the model count.
int vok_docking_model_range(const molecule_slot *slot, int *first, int *last);
// Label and id of record k (record 0 when k < 0); "N/A" and 0 for an
// unloaded slot or a record that does not exist.
const char *vok_model_label(const molecule_slot *slot, int k);
int vok_model_id(const molecule_slot *slot, int k);
// Record k's atom range; -1, -1 when the slot is unloaded or k is outside 0..n.
void vok_model_atoms(const molecule_slot *slot, int k, int *first, int *last);
// "N/A" (unloaded, unknown kind, no such record), the code (kind 0), else
// "code-[id:label]" for k > 0 and "code-ALL" otherwise. Shared buffer.
const char *vok_model_name(const molecule_slot *slot, int k);

// Rk then R0; k < 1 takes record 1 (record 0 alone when there is none).
void vok_model_transform(rigid_transform *out, const molecule_slot *slot, int k);
// T(-slot centre), then vok_model_transform(slot, k).
void vok_mol_to_origin(rigid_transform *out, const molecule_slot *slot, int k);
// vok_mol_to_origin, except that spawned orientations (kind 2) always use
// model 1: the atoms of every orientation are model 1's.
void vok_model_to_origin(rigid_transform *out, const molecule_slot *slot, int k);
// The inverse of vok_mol_to_origin(slot, k), then the slot's PDB frame.
void vok_origin_to_pdb(rigid_transform *out, const molecule_slot *slot, int k);
// Record k's centre mapped by vok_model_transform(slot, k).
void vok_model_centroid(point3 *out, const molecule_slot *slot, int k);
// Applies X about record k's centre: to R0 for kind 0 or k < 1, else to Rk;
// then drops every model's expansions, surfaces and the lists built on them.
void vok_transform_model(molecule_slot *slot, int k, rigid_transform X);

// Places one molecule for display: store transform identity, centre its
// centroid, origin zero, PDB frame identity, model records reset, derived
// surfaces and lists dropped, symmetric volume recomputed.
void vok_model_setup_one(molecule_slot *slot);
// Places receptor and ligand for docking: each centred with the line of
// their centroids turned onto +z, the receptor's origin at -s/2 and the
// ligand's at +s/2 on z, s their separation (0.8 times the sum of their
// radii when pull is set and they lie further apart), and both PDB frames
// leading back to the receptor file's frame.
void vok_model_setup_two(molecule_slot *receptor, molecule_slot *ligand, int pull);

// Adds one orientation to both slots from the points p and q (direction
// q - p): a new record in b, enabled, placed along that direction at q, and
// one in a, disabled, whose docking frame looks along it from p. Refused
// with a warning when either slot holds NMR models or committed clones.
// 1 when the records were added, else 0.
int vok_model_spawn(molecule_slot *a, molecule_slot *b, point3 p, point3 q);
// Makes `clone` a copy of record k of `source` (k < 1 means 1), drawn where
// the source draws that model; source_model is the record a commit goes back
// to. A clone already open is closed first and its source model enabled again.
void vok_model_make_clone(molecule_slot *source, int k, int source_model, molecule_slot *clone,
                          int role);
// Puts the clone's placement back into its source as the record of its source
// model (1..n) or as a new record, then closes the clone.
void vok_model_commit_clone(molecule_slot *clone);

// Label flags: 0 when the slot has none.
int molecule_atom_label(const molecule_slot *slot, int atom);
// Sets one atom's flag (atoms outside the store are ignored).
void post_molecule_label(molecule_slot *slot, int atom, int value);
// Sets the flag of every backbone atom named "CA" or "C1*" (one per residue).
void post_molecule_residues(molecule_slot *slot, int value);
void clear_molecule_labels(molecule_slot *slot);
// Names of a picked atom: the chain id (2 bytes), the name (5) and number
// text (6) of residue `residue` (1-based) of chain `chain`, and the name (5)
// of atom `atom` (an index of the store). Returns atom, or -1 when the chain
// has no residues or the residue no atoms (or the slot is unloaded).
int lookup_molecule_id(molecule_slot *slot, int chain, int residue, int atom, char *chain_name,
                       char *residue_name, char *residue_number, char *atom_name);
