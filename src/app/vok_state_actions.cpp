// Operations that state changes of the dispatcher run.
#include "vok_state_actions.h"

#include "vok_hbonds.h"
#include "vok_log.h"
#include "vok_molecule.h"
#include "vok_probe_coeffs.h"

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

int vok_shown_solution = -1;

void refresh_hbonds(void) {
  vok_delete_hbonds(HBOND_COMPLEX);
  if (!molecule) return;
  vok_create_hbonds(&docking, &molecule[0], &molecule[1], &molecule[2], vok_shown_solution);
}
