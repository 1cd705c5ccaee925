// What the surface layer gives the layers below it.
//
// The molecule layer frees surfaces and names probes through hooks; this
// installs the surface layer's functions into them. The program entry calls
// it once at start-up, before any molecule is opened.
#pragma once

// Installs vok_surface_free, free_gsurface and probe_num_to_name.
void vok_surface_install_hooks(void);
