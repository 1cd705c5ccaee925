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

// The canonical turn becomes the slot's pending rotation edit and is
// committed like any other edit, so the pair and the complex are placed
// again after it.
static void commit_canonical_turn(molecule_slot *slot, rigid_transform R) {
  int i = (int)(slot - molecule);
  app.edit_rotation[i] = tf_rtf(R);
  app.edits_pending = 1;
  commit_mol_edits(1);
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
  // Only a turn found now is committed: a model already canonical keeps its
  // old turn in the record, and committing that again would turn the
  // molecule a second time.
  int known = slot->models[model].canonical;
  vok_canonical(slot, model, ys.harmonic_order[0], ys.mesh_poles, ys.mesh_nodes);
  if (known || !slot->models[model].canonical) return 0;
  commit_canonical_turn(slot, slot->models[model].canonical_tf);
  return 1;
}
