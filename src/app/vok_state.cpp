// The settings blocks at start-up.
#include "vok_state.h"

#include "vok_docking_settings.h"
#include "vok_general_state.h"
#include "vok_molecule.h"
#include "vok_search_settings.h"

void vok_init_state(void) {
  vok_general_state_init();
  vok_search_settings_init();
  vok_docking_settings_init();
  delete_docking_solutions(&docking);
}
