// Harmonic (Gaussian) surface display.
#include "vok_gsurface.h"

#include "vok_vm.h"

template <typename T> static void release(T *&p) {
  vok_vm_free((void *)p);
  p = nullptr;
}

void free_gsurface(gsurface_record *surface) {
  if (!surface) return;
  release(surface->points);
  release(surface->normals);
  release(surface->values);
  release(surface->colours);
  release(surface->triangles);
  surface->n_points = surface->n_triangles = 0;
}
