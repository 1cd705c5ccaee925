// Settings blocks of the docking layer and their start values.
#include "vok_docking_settings.h"

static const cluster_params kClusters = {500, 200, 1, 1, 0, 3.0};
static const macro_settings kMacro = {0, 0, 1, 25, 15.0, 1.0, 25.0};
static const harmonic_settings kHarmonic = {0, 0, 0, 0, {12, 0}, 0, 25, {0.0, 0.0, 0.0}};

cluster_params cs = kClusters;
macro_settings ms = kMacro;
harmonic_settings ys = kHarmonic;

void vok_docking_settings_init(void) {
  cs = kClusters;
  ms = kMacro;
  ys = kHarmonic;
}
