// The docking frame of a model, set on the molecule store for a read.
#include "vok_docking_frame.h"

#include "vok_mol.h"
#include "vok_model.h"

void vok_docking_frame(rigid_transform *out, const molecule_slot *slot, int k) {
  vok_model_to_origin(out, slot, k);
  if (slot->models && k >= 0 && k <= slot->n_models) *out = tf_tftf(*out, slot->models[k].docking_tf);
}

rigid_transform vok_docking_frame_set(const molecule_slot *slot, int k) {
  mol_select(slot->store);
  rigid_transform user = mol_get_transform(), frame;
  vok_docking_frame(&frame, slot, k);
  mol_transform(tf_tftf(user, frame));
  return user;
}

void vok_docking_frame_restore(const molecule_slot *slot, rigid_transform saved) {
  mol_select(slot->store);
  mol_transform(saved);
}
