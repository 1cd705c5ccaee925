// Operations that state changes of the dispatcher run.
#include "vok_state_actions.h"

#include "vok_canonical.h"
#include "vok_docking_settings.h"
#include "vok_edits.h"
#include "vok_gnome.h"
#include "vok_hbonds.h"
#include "vok_log.h"
#include "vok_model.h"
#include "vok_molecule.h"
#include "vok_probe_coeffs.h"
#include "vok_state.h"

#include <cmath>

// The canonical turn becomes the slot's pending rotation edit and is
// committed like any other edit, so the pair and the complex are placed
// again after it.
//
// Turning the coordinates drops the record, but the molecule's canonical
// frame has not moved with it: the record is put back for the new pose. The
// commit turned the molecule by A (the canonical turn R, then the pair's
// turn onto the docking axis), so the turn that now leads into the frame is
// R A^T. Right after a normalisation it is the identity (or the pair's turn
// undone), and normalising again leaves the molecule as it is.
static void commit_canonical_turn(molecule_slot *slot, int model) {
  int i = (int)(slot - molecule);
  model_record saved = slot->models[model];
  rigid_transform before = tf_rtf(slot->models[0].model_tf);
  rigid_transform R = tf_rtf(saved.canonical_tf);
  app.edit_rotation[i] = R;
  app.edits_pending = 1;
  commit_mol_edits(1);
  if (!slot->loaded || model > slot->n_models) return;
  rigid_transform A = tf_tftf(tf_transpose(before), tf_rtf(slot->models[0].model_tf));
  model_record *now = &slot->models[model];
  now->canonical = 1;
  now->canonical_tf = tf_tftf(tf_transpose(A), R);
  for (int k = 0; k < 3; k++) now->ellipsoid[k] = saved.ellipsoid[k];
}

// Within rounding of the identity: the turn left after committing the
// canonical turn carries the rounding of the two transforms it comes from.
static bool is_turn_identity(const rigid_transform &t) {
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      if (std::fabs(t.m[i][j] - (i == j ? 1.0 : 0.0)) > 1e-9) return false;
  return true;
}

int vok_harmonic_integral(void) {
  if (!molecule || !molecule[0].loaded) {
    vok_wrn("A receptor must be open for this test.\n");
    return 0;
  }
  if (!molecule[1].loaded) {
    vok_wrn("A ligand must be open for this test.\n");
    return 0;
  }
  vok_test_grid_data(&molecule[0], &molecule[1]);
  return 1;
}

void refresh_hbonds(void) {
  vok_delete_hbonds(HBOND_COMPLEX);
  if (!molecule) return;
  vok_create_hbonds(&docking, &molecule[0], &molecule[1], &molecule[2], app.current_solution);
}

int canonicalise_molecule(int which) {
  static const char *const kRole[2] = {"receptor", "ligand"};
  if (which != 0 && which != 1) return 0;
  molecule_slot *slot = molecule ? &molecule[which] : nullptr;
  if (!slot || !slot->loaded) {
    vok_wrn("No open %s to be normalised.\n", kRole[which]);
    return 0;
  }
  vok_msg("Normalising %s to principle axes.\n", kRole[which]);
  int model = slot->display_model > 0 ? slot->display_model : 0;
  if (!vok_gnome(slot, model)) return 0;
  // The record holds the turn from the molecule as it now stands into its
  // canonical frame (found now, or kept from before: a change of the
  // coordinates drops it); a molecule already there turns no more.
  vok_canonical(slot, model, ys.harmonic_order[0], ys.mesh_poles, ys.mesh_nodes);
  const model_record &r = slot->models[model];
  if (!r.canonical || is_turn_identity(r.canonical_tf)) return 0;
  commit_canonical_turn(slot, model);
  return 1;
}
