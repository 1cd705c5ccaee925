// The settings blocks at start-up.
#include "vok_state.h"

#include "vok_docking_settings.h"
#include "vok_edits.h"
#include "vok_general_state.h"
#include "vok_search_settings.h"
#include "vok_state_actions.h"

app_state app;

static void app_state_init(void) {
  clear_mol_transformations(-1);
  app.edits_pending = 0;
  app.auto_positioning = 1;
  app.molecule_separation = app.start_separation = app.molecule_shift = 0.0;
  app.reference_rms = -1.0f;
  app.job_kind = 0;
  app.selected_solution = -1;
  app.current_solution = -1;
}

void vok_init_state(void) {
  vok_general_state_init();
  vok_search_settings_init();
  vok_docking_settings_init();
  app_state_init();
  delete_docking_solutions(&docking);
}
