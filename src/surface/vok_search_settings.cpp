// Search settings: the default blocks and the two global ones.
#include "vok_search_settings.h"

#include "vok_log.h"

static const double kPi = 3.141592653589793;

// Start-up blocks, rows indexed by SEARCH_DOCKING and SEARCH_MATCHING, fields
// in record order. The matching block searches coarse receptor and finer
// ligand sets (92 and 162 samples) at lower orders than docking does.
static const search_params kDefaults[2] = {
    {2000, 0, 0, 0, 18, 25, 12, 3, 0, 0, 0, 812, 812, 64, 24, 24, 32, 40, 2, 0,
     7.5, 7.5, 5.5, 25.0, 2.0, 0.75, 0.0, 0.6, 0.8, 35.0, kPi, kPi, 2.0 * kPi},
    {50, 1, 0, 0, 6, 12, 0, 1, 0, 0, 0, 92, 162, 64, 8, 12, 32, 10, 0, 0,
     45.0, 15.0, 5.6, 0.0, 0.0, 0.25, 0.0, 0.6, 0.8, 35.0, kPi, kPi, 2.0 * kPi},
};

search_params ds = kDefaults[SEARCH_DOCKING];
search_params ss = kDefaults[SEARCH_MATCHING];

int vok_search_defaults(search_params *p, int kind) {
  if (kind != SEARCH_DOCKING && kind != SEARCH_MATCHING) {
    vok_err("Unknown search block kind %d.\n", kind);
    return -1;
  }
  *p = kDefaults[kind];
  return 0;
}

void vok_search_settings_init(void) {
  ds = kDefaults[SEARCH_DOCKING];
  ss = kDefaults[SEARCH_MATCHING];
}
