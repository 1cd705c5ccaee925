// What the docking layer gives the layers below it.
#include "vok_docking_hooks.h"

#include "vok_colours.h"
#include "vok_complex.h"

void vok_docking_install_hooks(void) { vok_set_deviations_hook(vok_deviations); }
