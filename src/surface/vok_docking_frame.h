// The docking frame of a model, set on the molecule store for a read.
//
// Every position that an expansion of model k takes (atoms, probe energy
// points) is read in the model's docking frame: the molecule's current user
// transform, then vok_model_to_origin(slot, k) (slot centre to the origin,
// the model's and the molecule's placements), then model record k's docking
// transform. vok_docking_frame_set makes the slot's store record current and
// sets that composition as its user transform, so that mol_atom_pt and
// mol_energy_pt answer in the docking frame; vok_docking_frame_restore puts
// the transform it returned back. The pair brackets each calculator's read,
// and nothing between them may select another store record.
#pragma once

#include "vok_molecule.h"
#include "vok_transform.h"

// Model k's docking frame without the user transform: vok_model_to_origin
// (slot, k), then record k's docking transform (none for k outside 0..model
// count).
void vok_docking_frame(rigid_transform *out, const molecule_slot *slot, int k);
// Selects the slot's store record, sets its user transform to model k's
// docking frame (k outside 0..model count: no docking transform) and returns
// the user transform it replaced.
rigid_transform vok_docking_frame_set(const molecule_slot *slot, int k);
// Selects the slot's store record again and gives it back the saved transform.
void vok_docking_frame_restore(const molecule_slot *slot, rigid_transform saved);
