// What the surface layer gives the layers below it.
#include "vok_surface_hooks.h"

#include "vok_contour.h"
#include "vok_gnome.h"
#include "vok_gsurface.h"
#include "vok_mol.h"
#include "vok_grid_data.h"

void vok_surface_install_hooks(void) {
  vok_set_surface_hooks(vok_surface_free, free_gsurface);
  mol_set_probe_name_hook(probe_num_to_name);
  // The harmonic display takes its radii from the gnomonic projection.
  vok_gsurface_set_gnome(vok_gnome);
}
