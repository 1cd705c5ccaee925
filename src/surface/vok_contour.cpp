// Iso-surface contouring.
#include "vok_contour.h"

#include "vok_vm.h"

void vok_surface_free(msurface_record *surface) {
  if (!surface) return;
  vok_vm_free(surface->vertices);
  vok_vm_free(surface->normals);
  vok_vm_free(surface->triangles);
  surface->vertices = nullptr;
  surface->normals = nullptr;
  surface->triangles = nullptr;
  surface->kind = -1;
  surface->n_vertices = surface->n_triangles = 0;
}
