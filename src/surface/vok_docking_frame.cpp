// The docking frame of a model, set on the molecule store for a read.
#include "vok_docking_frame.h"

#include "vok_mol.h"
#include "vok_model.h"

rigid_transform vok_docking_frame_set(const molecule_slot *slot, int k) {
  mol_select(slot->store);
  rigid_transform user = mol_get_transform(), origin;
  vok_model_to_origin(&origin, slot, k);
  rigid_transform frame = tf_tftf(user, origin);
  if (slot->models && k >= 0 && k <= slot->n_models) frame = tf_tftf(frame, slot->models[k].docking_tf);
  mol_transform(frame);
  return user;
}

void vok_docking_frame_restore(const molecule_slot *slot, rigid_transform saved) {
  mol_select(slot->store);
  mol_transform(saved);
}
