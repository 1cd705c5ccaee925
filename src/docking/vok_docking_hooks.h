// What the docking layer gives the layers below it.
//
// The molecule layer colours by deviation from the complex through a hook;
// this installs the docking layer's function into it. The program entry
// calls it once at start-up.
#pragma once

// Installs vok_deviations.
void vok_docking_install_hooks(void);
